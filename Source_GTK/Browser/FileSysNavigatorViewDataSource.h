// The data source, delegate and action target of the folder navigator: its rows,
// clicks and open requests, the contextual menu and its commands, drags and
// drops, and going to a path. Main thread only.
#pragma once

#include <sigc++/connection.h>

#include <string>
#include <vector>

#include "Source_GTK/Browser/NavigatorFavoritesCommon.h"
#include "Source_GTK/Browser/SKOutlineView.h"

class FileSysNavigatorView;
class FileSysNode;

// What the panes ask of dialogs that live elsewhere, a program service. The null
// services copy or move a dropped folder through the drop's copy worker and do
// nothing else.
class NavigatorPaneServices {
 public:
  virtual ~NavigatorPaneServices() = default;
  // Moves or copies the folder into the destination folder behind a progress
  // window; 0 on success.
  virtual int runCopyMoveFolder(const std::string& from, const std::string& toDestinationFolder, bool move);
  // The favourites and navigator preferences dialog, modal.
  virtual void runPreferences();
  // The search panel: runs a saved search, or shows it with its settings.
  virtual void executeSearchFromPath(const std::string& /*path*/, const std::string& /*name*/, uint32_t /*nodeID*/,
                                     bool /*inNewDocument*/) {}
  virtual void restoreSettingsFromPath(const std::string& /*path*/, const std::string& /*savedName*/) {}
};
// The program's, or the null services.
NavigatorPaneServices& GetNavigatorPaneServices();

// Posts one of the open requests with the node; the object is a NavigatorOpenRequest
// carrying the pane's window.
void PostNavigatorOpenRequest(const char* name, FileSysNode* node, Gtk::Widget* pane);
// True when the folder is the item itself or one of its ancestors, component-wise.
bool NavigatorPathIsInside(const std::string& path, const std::string& folder);
// True when the path lies directly in the folder.
bool NavigatorPathIsDirectlyIn(const std::string& path, const std::string& folder);

class FileSysNavigatorViewDataSource : public SKOutlineViewDelegate, public NavigatorFolderMenuTarget {
 public:
  explicit FileSysNavigatorViewDataSource(FileSysNavigatorView& view);
  ~FileSysNavigatorViewDataSource() override;

  void awakeFromNib();
  FileSysNavigatorView& outlineView() const { return m_view; }
  int sortType() const { return m_sortType; }
  void setSortType(int sortType);
  bool isBusy() const { return m_isBusy; }
  void propagateChanges();
  // The selected folder's path with one trailing "/"; "" when nothing is selected.
  std::string selectedPath();
  void navigateToPath(const std::string& path);
  // The node of a menu item of the pane's menus; null for anything else.
  static FileSysNode* nodeFromSender(Gtk::MenuItem* sender);
  // Selects the row alone and starts renaming it.
  void beginEditRow(int row);
  void closePaths(const std::vector<std::string>& paths);
  void moveDraggedItemsToTrash();
  void refreshNavigatorAndFavorites();
  const std::vector<FileSysNode*>& draggedItems() const { return m_draggedItems; }

  // ---- Actions ----
  void singleClick(FileSysNode* clicked) override;
  void doubleClick(FileSysNode* clicked) override;
  void userLaunchActionWithNode(FileSysNode* node, bool openInNew);
  void setNodeLabelColor(FileSysNode* node, int label) override;
  void newFolder(FileSysNode* node) override;
  void revealInFinder(FileSysNode* node) override;
  void openInNewContactSheet(FileSysNode* node) override;
  void openInExistingContactSheet(FileSysNode* node) override;
  void openSubFoldersInNewContactSheet(FileSysNode* node) override;
  void openSubFoldersReplacingContactSheet(FileSysNode* node) override;
  void copySelectionHere(FileSysNode* node) override;
  void moveSelectionHere(FileSysNode* node) override;
  void refreshItem(FileSysNode* node) override;
  void renameItem(FileSysNode* node);
  void moveItemToTrash(FileSysNode* node);
  void ejectVolume(FileSysNode* node);
  void unmountVolume(FileSysNode* node);
  void runPreferencesDialog(FileSysNode* node);

  // ---- Outline data source and delegate ----
  long numberOfChildrenOfItem(FileSysNode* item) override;
  FileSysNode* childOfItem(long index, FileSysNode* item) override;
  bool isItemExpandable(FileSysNode* item) override;
  void setObjectValueForItem(const std::string& value, FileSysNode* item) override;
  void willDisplayCell(ImageAndTextCell& cell, FileSysNode* item) override;
  bool shouldExpandItem(FileSysNode* item) override;
  void itemWillExpand(FileSysNode* item) override;
  // A new menu (the caller owns it); null when it would be empty.
  Gtk::Menu* contextMenuForItem(FileSysNode* item) override;
  bool writeItems(const std::vector<FileSysNode*>& items, std::vector<std::string>& paths) override;
  unsigned validateDrop(const SKOutlineDrop& drop, FileSysNode* item, long childIndex) override;
  bool acceptDrop(const SKOutlineDrop& drop, FileSysNode* item, long childIndex) override;
  void draggedItemsDeleted() override { moveDraggedItemsToTrash(); }

 private:
  bool isTopLevel(const FileSysNode* node) const;
  void scheduleBeginEdit(const std::string& path);
  void schedulePropagateChanges();

  FileSysNavigatorView& m_view;
  std::vector<FileSysNode*> m_draggedItems;
  bool m_isBusy = false;
  int m_sortType = 0;
  sigc::connection m_pendingPropagate;
  sigc::connection m_pendingEdit;
  sigc::connection m_pendingRefresh;
  sigc::connection m_pendingClose;
};
