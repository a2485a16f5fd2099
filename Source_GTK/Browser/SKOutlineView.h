// The outline view of the program's node trees (folder navigator, favourites):
// one column of ImageAndTextCell rows over FileSysNode items that a delegate
// answers, rebuilt by reloadData with expanded rows and the selection kept, the
// contextual menu asked of the delegate for the clicked row, clicks, inline
// renaming with its end rules, file-name drags in and out, the rounded drop
// highlight and the column width. Main thread only.
#pragma once

#include <gtkmm/menu.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Browser/NavigatorFavoritesCommonCore.h"
#include "Source_GTK/Browser/ImageAndTextCell.h"
#include "Source_GTK/Browser/NavigatorFavoritesCommon.h"

class FileSysNode;

// Drag operations beyond copy (1) and move (16) of NavigatorFavoritesCommonCore.
inline constexpr unsigned kOutlineDragLink = 2;
inline constexpr unsigned kOutlineDragGeneric = 4;
inline constexpr unsigned kOutlineDragDelete = 32;

// What a drop brings: the file names, the widget of this program that started
// the drag (null when it came from another application) and the operations it allows.
struct SKOutlineDrop {
  bool hasFileNames = true;
  std::vector<std::string> paths;
  Gtk::Widget* source = nullptr;
  unsigned sourceMask = 0;
};

// How an inline edit ended.
enum class SKEditEnd { kNone, kReturn, kTab, kBacktab, kEscape };

class SKOutlineViewDelegate {
 public:
  virtual ~SKOutlineViewDelegate() = default;
  // The item's children (null item: the top level).
  virtual long numberOfChildrenOfItem(FileSysNode* item) = 0;
  virtual FileSysNode* childOfItem(long index, FileSysNode* item) = 0;
  virtual bool isItemExpandable(FileSysNode* item) = 0;
  virtual std::string objectValueForItem(FileSysNode* item);
  virtual void setObjectValueForItem(const std::string& /*value*/, FileSysNode* /*item*/) {}
  virtual void willDisplayCell(ImageAndTextCell& /*cell*/, FileSysNode* /*item*/) {}
  virtual bool shouldExpandItem(FileSysNode* /*item*/) { return true; }
  virtual void itemWillExpand(FileSysNode* /*item*/) {}
  // Null: the view's own menu (none).
  virtual Gtk::Menu* contextMenuForItem(FileSysNode* /*item*/) { return nullptr; }
  // Whether the delegate answers shouldSelectItem at all (a right click selects then).
  virtual bool answersShouldSelectItem() const { return false; }
  virtual bool shouldSelectItem(FileSysNode* /*item*/) { return true; }
  // The clicked row's node (null for a click on no row).
  virtual void singleClick(FileSysNode* /*clicked*/) {}
  virtual void doubleClick(FileSysNode* /*clicked*/) {}
  // Drag out: fills the paths to write; false writes nothing.
  virtual bool writeItems(const std::vector<FileSysNode*>& /*items*/, std::vector<std::string>& /*paths*/) {
    return false;
  }
  // Drop onto `item` (childIndex -1) or between the children of `item` (null: the top level).
  virtual unsigned validateDrop(const SKOutlineDrop& /*drop*/, FileSysNode* /*item*/, long /*childIndex*/) {
    return 0;
  }
  virtual bool acceptDrop(const SKOutlineDrop& /*drop*/, FileSysNode* /*item*/, long /*childIndex*/) { return false; }
  // A drag out of the view ended on the Trash.
  virtual void draggedItemsDeleted() {}
};

class SKOutlineView : public Gtk::TreeView, public NavigatorDragSource {
 public:
  explicit SKOutlineView(const std::string& columnIdentifier);
  ~SKOutlineView() override;

  void setDelegate(SKOutlineViewDelegate* delegate) { m_delegate = delegate; }
  SKOutlineViewDelegate* delegate() const { return m_delegate; }
  const std::string& columnIdentifier() const { return m_columnIdentifier; }
  ImageAndTextCell& dataCell() { return m_cell; }

  // Rebuilds the rows from the delegate, keeping expanded rows and the selection.
  virtual void reloadData();

  // ---- Rows (visible rows in display order, 0 first) ----
  int numberOfRows();
  FileSysNode* itemAtRow(int row);
  // -1 when the item has no visible row.
  int rowForItem(const FileSysNode* item);
  // The first visible row whose node had exactly this path when the rows were made
  // (a trailing "/" ignored); -1 when none.
  int rowForPath(const std::string& path);
  // The paths of the expanded rows and of the top-level rows, as the rows were made.
  std::vector<std::string> expandedPaths();
  std::vector<std::string> topLevelPaths();
  int levelForRow(int row);
  int selectedRow();
  void selectRow(int row);
  void deselectAll();
  void scrollRowToVisible(int row);
  bool isItemExpanded(const FileSysNode* item);
  void expandItem(const FileSysNode* item);
  void collapseItem(const FileSysNode* item);
  // The row under a point of the rows' window (bin-window coordinates); -1 when none.
  int rowAtPoint(double x, double y);
  // The row's rectangle in the rows' window; empty when there is no such row.
  Gdk::Rectangle rectOfRow(int row);

  // ---- Re-reading the rows' folders ----
  // Notes the expanded rows' paths (and the top-level rows' with `withTopLevel`).
  void prepareRefreshVisible(bool withTopLevel);
  // Each noted folder, found again under `root`, re-reads its children and theirs.
  void refreshVisible(FileSysNode* root);
  // Every visible row's folder re-reads its children. The folders are found by
  // path under `root` one after another: a rescan frees the nodes of folders that
  // went, and later rows may show them.
  void rescanVisibleRows(FileSysNode* root);

  // ---- Inline editing ----
  // Selects the row alone and starts editing its name with the text selected.
  void editRow(int row);
  bool isEditing() const { return m_editing; }
  // Abandons an edit in progress.
  void abortEditing();
  // Drops between rows are offered only between top-level items (and only when this
  // answers true); everywhere else a drop goes onto the row.
  virtual bool allowsTopLevelGaps() const { return false; }
  // The view's rule: whether an edit that ended so is committed.
  virtual bool commitsEditEnding(SKEditEnd end) const { return end == SKEditEnd::kNone || end == SKEditEnd::kReturn; }
  // Ends the edit with the given ending, committing or abandoning it by the rule.
  void endEditing(SKEditEnd end);

  // The contextual menu for a right click at the event's point (see the delegate).
  Gtk::Menu* menuForEvent(GdkEventButton* event);

  // ---- Drag and drop ----
  bool isDragging() const { return m_isDragInProgress; }
  void setDragInProgress(bool inProgress) { m_isDragInProgress = inProgress; }
  unsigned draggingSourceOperationMaskForLocal(bool isLocal) override;
  bool ignoreModifierKeysWhileDragging() const { return false; }
  // The row drawn with the drop highlight; -1 for none.
  void setDropHighlightRow(int row);
  int dropHighlightRow() const { return m_dropRow; }

  void calculateAndSetColumnWidth();
  void handleColorsChanged();
  // The view's top-level window when it is a window, else null.
  Gtk::Window* window();

 protected:
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_test_expand_row(const Gtk::TreeModel::iterator& iter, const Gtk::TreeModel::Path& path) override;
  void on_row_expanded(const Gtk::TreeModel::iterator& iter, const Gtk::TreeModel::Path& path) override;
  void on_row_collapsed(const Gtk::TreeModel::iterator& iter, const Gtk::TreeModel::Path& path) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_drag_begin(const Glib::RefPtr<Gdk::DragContext>& context) override;
  void on_drag_data_get(const Glib::RefPtr<Gdk::DragContext>& context, Gtk::SelectionData& data, guint info,
                        guint time) override;
  void on_drag_data_delete(const Glib::RefPtr<Gdk::DragContext>& context) override;
  void on_drag_end(const Glib::RefPtr<Gdk::DragContext>& context) override;
  bool on_drag_motion(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time) override;
  void on_drag_leave(const Glib::RefPtr<Gdk::DragContext>& context, guint time) override;
  bool on_drag_drop(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time) override;
  void on_drag_data_received(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                             const Gtk::SelectionData& data, guint info, guint time) override;

  // Operations offered to drags inside the program and to other applications.
  virtual unsigned localDragMask() const { return kNavigatorDragCopy | kOutlineDragLink | kNavigatorDragMove; }
  virtual unsigned externalDragMask() const {
    return kNavigatorDragCopy | kOutlineDragGeneric | kNavigatorDragMove | kOutlineDragDelete;
  }

 private:
  struct Columns : Gtk::TreeModel::ColumnRecord {
    Gtk::TreeModelColumn<FileSysNode*> node;
    Gtk::TreeModelColumn<Glib::ustring> path;  // kept so a reload never reads a node that may be gone
    Columns() {
      add(node);
      add(path);
    }
  };
  void appendItem(const Gtk::TreeModel::iterator& parent, FileSysNode* node);
  void fillChildren(const Gtk::TreeModel::iterator& iter);
  std::vector<Gtk::TreeModel::Path> visibleRows();
  Gtk::TreeModel::Path pathForRow(int row);
  void onCellData(Gtk::CellRenderer* cell, const Gtk::TreeModel::iterator& iter);
  void onEditingStarted(Gtk::CellEditable* editable, const Glib::ustring& path);
  void onEdited(const Glib::ustring& path, const Glib::ustring& text);
  void onEditingCanceled();
  void setUpDragAndDrop();
  SKOutlineDrop makeDrop(const Glib::RefPtr<Gdk::DragContext>& context);
  // The operation of a drop at the point; sets the highlight.
  unsigned evaluateDrop(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y);
  // Item and child index of a drop at the point (as the delegate sees them).
  bool dropTargetAt(int x, int y, FileSysNode*& item, long& childIndex, int& highlightRow);

  std::string m_columnIdentifier;
  std::vector<std::string> m_refreshPaths;
  Columns m_columns;
  Glib::RefPtr<Gtk::TreeStore> m_store;
  Gtk::TreeViewColumn m_column;
  ImageAndTextCell m_cell;
  SKOutlineViewDelegate* m_delegate = nullptr;
  bool m_reloading = false;
  bool m_clearing = false;
  unsigned m_generation = 0;
  bool m_isDragInProgress = false;
  int m_dropRow = -1;
  // Inline editing.
  bool m_editing = false;
  SKEditEnd m_editEnd = SKEditEnd::kNone;
  Glib::ustring m_editText;
  Glib::ustring m_editPath;
  Gtk::CellEditable* m_editable = nullptr;
  // Drags.
  std::unique_ptr<Gtk::Menu> m_contextMenu;
  sigc::connection m_widthIdle;
  GdkDragContext* m_motionContext = nullptr;
  int m_motionX = 0, m_motionY = 0;
  std::vector<FileSysNode*> m_dragItems;
  std::vector<std::string> m_motionPaths;
  bool m_motionPathsKnown = false;
  bool m_dropRequested = false;
  int m_pressX = 0, m_pressY = 0;
  bool m_pressMoved = false;
};

// Installs the icons of the node trees (the desktop's folder icon and the
// program's saved-search image); once per process.
void InstallNavigatorNodeLooks();
// The pixbuf of a node icon made by those looks; null for none.
Glib::RefPtr<Gdk::Pixbuf> NavigatorIconPixbuf(const std::shared_ptr<class FileSysNodeIcon>& icon);
// The file paths of a text/uri-list (file URIs only).
std::vector<std::string> NavigatorPathsFromURIs(const std::vector<Glib::ustring>& uris);
