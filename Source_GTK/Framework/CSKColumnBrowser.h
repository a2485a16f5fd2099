// The column browser: a hierarchy shown as side-by-side columns. It knows nothing
// of the hierarchy; every row count, cell, menu and click goes to the owner's
// delegate. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/menu.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>
#include <pangomm/attrlist.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/CMenu.h"
#include "Source_GTK/Framework/CWnd.h"
#include "Source_GTK/Framework/SKControlCreation.h"
#include "Source_GTK/Framework/SKTextWidgets.h"

// What a delegate fills for one cell.
class CSKColumnBrowserCell {
 public:
  virtual ~CSKColumnBrowserCell() = default;
  std::string text;
  bool leaf = true;  // no child column
  bool bold = false;
  uint32_t color = 0;  // red bits 24-31, green 16-23, blue 0-7; bits 8-15 ignored
  uintptr_t reserved = 0;
};

class CSKColumnBrowserDelegate {
 public:
  virtual ~CSKColumnBrowserDelegate() = default;
  virtual void GetRootTitle(std::string& title) = 0;
  virtual int GetNumberOfRowsInColumn(int16_t column) = 0;
  virtual void GetCellAtRowColumn(CSKColumnBrowserCell& cell, int16_t row, int16_t column) = 0;
  // Row -1, column 0: the empty area of the first column.
  virtual void BuildContextMenu(CMenu& menu, int16_t row, int16_t column) = 0;
  virtual void OnItemClicked() = 0;
  virtual void OnItemDoubleClicked() = 0;
  virtual void OnContextMenuCommand(int32_t commandID, int16_t row, int16_t column) = 0;
  // True accepts the new name.
  virtual bool RenameItem(int16_t row, int16_t column, const std::string& newName) = 0;
  virtual void ClearCache() = 0;
};

class CSKColumnBrowser;
class SKColumnBrowser;

// The style cache key of a cell: "<bold 0|1>:<colour as eight hex digits>".
std::string ColumnBrowserStyleKey(bool bold, uint32_t color);

// One cell as a column shows it.
struct ColumnBrowserDisplayedCell {
  std::string text;
  bool leaf = true;
  std::string styleKey;
};

// The cell under a right-click: builds and answers the cell's menu.
class ColumnBrowserCell {
 public:
  ColumnBrowserCell() = default;
  ~ColumnBrowserCell();
  ColumnBrowserCell(const ColumnBrowserCell&) = delete;
  ColumnBrowserCell& operator=(const ColumnBrowserCell&) = delete;
  void setColumnBrowser(CSKColumnBrowser* browser) { m_columnBrowser = browser; }
  void setColumn(int column) { m_column = column; }
  void setRow(int row) { m_row = row; }
  int getColumn() const { return m_column; }
  int getRow() const { return m_row; }
  // The delegate's menu for this cell (it may be empty); kept until the next one.
  Gtk::Menu* menu();
  void onContextItemChosen(int32_t tag);

 private:
  int m_column = 0;
  int m_row = 0;
  Gtk::Menu* m_menu = nullptr;
  CSKColumnBrowser* m_columnBrowser = nullptr;
};

// One column: its rows, selection and context menus.
class ColumnMatrix : public Gtk::TreeView {
 public:
  ColumnMatrix();
  ~ColumnMatrix() override;
  SKColumnBrowser* browser() const;
  // The browser's index of this column; -1 when it is not one of its columns.
  int matrixColumn() const;
  // The menu a right-click at (x, y) of the widget gets; null for none.
  Gtk::Menu* menuForEvent(double x, double y);
  void onContextItemChosen(int32_t tag);
  // The row under the widget point, -1 below the rows.
  int RowAtPoint(double x, double y);

  struct Columns : Gtk::TreeModelColumnRecord {
    Columns() {
      add(text);
      add(leaf);
      add(styleKey);
    }
    Gtk::TreeModelColumn<Glib::ustring> text;
    Gtk::TreeModelColumn<bool> leaf;
    Gtk::TreeModelColumn<Glib::ustring> styleKey;
  };
  static const Columns& GetColumns();
  Glib::RefPtr<Gtk::ListStore> Store() const { return m_store; }
  // Whether the selection changes only because the column takes the focus.
  bool Focusing() const { return m_focusing; }

 protected:
  void on_grab_focus() override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  Glib::RefPtr<Gtk::ListStore> m_store;
  Gtk::Menu* m_menu = nullptr;  // the last empty-area menu
  ColumnBrowserCell m_cell;     // the cell of the last right-click
  bool m_focusing = false;
};

class ColumnBrowserInternalDelegate;

class SKColumnBrowser : public Gtk::ScrolledWindow {
 public:
  SKColumnBrowser();
  ~SKColumnBrowser() override;
  void setSKColumnBrowser(CSKColumnBrowser* browser) { m_columnBrowser = browser; }
  CSKColumnBrowser* getSKColumnBrowser() const { return m_columnBrowser; }
  void SetInternalDelegate(ColumnBrowserInternalDelegate* delegate) { m_internal = delegate; }
  ColumnBrowserInternalDelegate* InternalDelegate() const { return m_internal; }

  void loadColumnZero();
  // Reloads the column's rows; it becomes the last column.
  void reloadColumn(int column);
  // -1 when no column is loaded.
  int lastColumn() const { return static_cast<int>(m_columns.size()) - 1; }
  int selectedRowInColumn(int column) const;
  // Selects the row, shows its child column when it has one, and scrolls the column into view.
  void selectRow(int row, int column);
  void scrollColumnToVisible(int column);
  int ScrollCount() const { return m_scrollCount; }
  // The column's matrix; null when it is not loaded.
  ColumnMatrix* matrixInColumn(int column) const;
  Gtk::Overlay* overlayInColumn(int column) const;
  // The title above the column: the text of the row chosen in the column before it.
  std::string titleOfColumn(int column) const;
  int columnOfMatrix(const ColumnMatrix* matrix) const;
  // A user click or arrow key chose the row.
  void UserSelected(int column, int row);
  // Every column's rows answer clicks, or none do (during a rename).
  void SetColumnsEnabled(bool enabled);
  int ColumnWidth(int column) const;
  // The user's new width of a column, at least the minimum; saved at once.
  void SetColumnWidth(int column, int width);

  static constexpr int kMinColumnWidth = 180;
  static constexpr int kMaxColumnWidth = 10000;
  static constexpr const char* kAutosaveName = "ColumnBrowserSettings";

 protected:
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  struct Column {
    Gtk::Box* box = nullptr;  // overlay and resize handle
    Gtk::Overlay* overlay = nullptr;
    Gtk::ScrolledWindow* scroller = nullptr;
    ColumnMatrix* matrix = nullptr;
    Gtk::Label* title = nullptr;
  };
  void AddColumn();
  void FillColumn(int column);
  void RemoveColumnsFrom(int column);
  void LoadWidths();
  void SaveWidths() const;
  CSKColumnBrowser* m_columnBrowser = nullptr;
  ColumnBrowserInternalDelegate* m_internal = nullptr;
  Gtk::Box m_box;
  std::vector<Column> m_columns;
  std::vector<int> m_widths;  // saved widths by column index
  int m_muted = 0;
  int m_scrollCount = 0;
};

// The browser's delegate and target: forwards to the owner's delegate, keeps the
// cell styles and runs the inline rename.
class ColumnBrowserInternalDelegate : public InlineRenameDelegate {
 public:
  ColumnBrowserInternalDelegate(CSKColumnBrowser* columnBrowser, SKColumnBrowser* nsBrowser);
  ~ColumnBrowserInternalDelegate() override;
  ColumnBrowserInternalDelegate(const ColumnBrowserInternalDelegate&) = delete;
  ColumnBrowserInternalDelegate& operator=(const ColumnBrowserInternalDelegate&) = delete;

  int numberOfRowsInColumn(int column);
  ColumnBrowserDisplayedCell willDisplayCell(int row, int column);
  bool shouldEditItem() const { return false; }
  void itemClicked();
  void itemDoubleClicked();
  // The text attributes of a style key made by willDisplayCell; null for another key.
  const Pango::AttrList* StyleAttributes(const std::string& key) const;
  size_t StyleCount() const { return m_stylesCache.size(); }

  void beginEditInRow(int row, int column);
  void stopAndReleaseInlineRename();
  bool IsRenaming() const { return m_renamingRow >= 0; }
  InlineRenameTextField& RenameField() { return m_renameTextField; }
  // How a rename edit ended: Return and Tab commit.
  enum TextMovement { kReturnTextMovement = 16, kTabTextMovement = 17 };
  void controlTextDidEndEditing(int movement);
  void controlTextDidCancelEditing(InlineRenameTextField* field) override;

 private:
  // Null once GTK has destroyed the view.
  SKColumnBrowser* NSBrowser() const { return dynamic_cast<SKColumnBrowser*>(m_nsBrowser.AsWidget()); }
  CSKColumnBrowser* m_columnBrowser;
  SKNativeObject m_nsBrowser;
  InlineRenameTextField m_renameTextField;
  std::map<std::string, Pango::AttrList> m_stylesCache;
  int m_renamingRow = -1;
  int m_renamingCol = -1;
};

class CSKColumnBrowser : public CWnd {
 public:
  CSKColumnBrowser(CSKColumnBrowserDelegate* delegate, bool ownsDelegate);
  ~CSKColumnBrowser() override;

  // Binds the SKColumnBrowser tagged `id` in the parent's window; false when none.
  virtual bool SubclassDlgItem(CWnd* parent, uint32_t id);
  // Builds the browser at the rectangle (inclusive, y down) of the parent.
  virtual bool Create(uint32_t style, const RECT& rect, CWnd* parent, uint32_t id);

  void LoadColumnZero();
  void ReloadColumn(int16_t column);
  int16_t GetColumnCount();
  int16_t GetSelectedRowInColumn(int16_t column);
  bool SelectRowInColumn(int16_t row, int16_t column);
  void GetSelectionPath(std::vector<int16_t>& path);
  void SetSelectionPath(const std::vector<int16_t>& path);
  bool ReportSelection(CSKColumnBrowserCell& cell);
  void WillDisplayCell(CSKColumnBrowserCell& cell, int16_t row, int16_t column);

  CSKColumnBrowserDelegate* Delegate() const { return m_delegate; }
  ColumnBrowserInternalDelegate* InternalDelegate() const { return m_internalDelegate.get(); }
  SKColumnBrowser* Browser() const;

 private:
  void Bind(SKColumnBrowser& browser);
  CSKColumnBrowserDelegate* m_delegate;
  std::unique_ptr<ColumnBrowserInternalDelegate> m_internalDelegate;
  bool m_ownsDelegate;
  SKOrphanedControl m_orphan;
};
