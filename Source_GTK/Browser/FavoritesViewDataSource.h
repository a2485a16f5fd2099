// The data source, delegate and action target of the favourites pane: the
// favourites in list order with their sub-folders, opening favourites, saved
// searches and multi-folders, the contextual menu and its commands, reordering
// and adding favourites by dragging, and drops onto folders. Main thread only.
#pragma once

#include <sigc++/connection.h>

#include <string>
#include <vector>

#include "Source_GTK/Browser/NavigatorFavoritesCommon.h"
#include "Source_GTK/Browser/SKOutlineView.h"

class FavoritesView;
class FileSysNode;

class FavoritesViewDataSource : public SKOutlineViewDelegate, public NavigatorFolderMenuTarget {
 public:
  explicit FavoritesViewDataSource(FavoritesView& view);
  ~FavoritesViewDataSource() override;

  void awakeFromNib();
  FavoritesView& outlineView() const { return m_view; }
  unsigned sortType() const { return m_sortType; }
  void setSortType(unsigned sortType);
  void propagateChanges();
  // The sender's node when it is a menu item of the pane's menus.
  static FileSysNode* nodeFromSender(Gtk::MenuItem* sender);
  void beginEditRow(int row);
  void closePath(const std::string& path);
  void moveDraggedItemToTrash();
  FileSysNode* draggedItem() const { return m_draggedItem; }
  // True for a top-level node (a favourite itself).
  bool isFavorite(const FileSysNode* node) const;

  // ---- Actions ----
  void singleClick(FileSysNode* clicked) override;
  void doubleClick(FileSysNode* clicked) override;
  void userLaunchActionWithNode(FileSysNode* node, bool openInNew);
  void setColorLabelIgnore(FileSysNode*) {}
  void setNodeLabelColor(FileSysNode* node, int label) override;
  void executeSearch(FileSysNode* node);
  void executeSearchNewCSheet(FileSysNode* node);
  void editSearch(FileSysNode* node);
  void renameItem(FileSysNode* node);
  void openInNewContactSheet(FileSysNode* node) override;
  void openInExistingContactSheet(FileSysNode* node) override;
  void newFolder(FileSysNode* node) override;
  void revealInFinder(FileSysNode* node) override;
  void openSubFoldersInNewContactSheet(FileSysNode* node) override;
  void openSubFoldersReplacingContactSheet(FileSysNode* node) override;
  void copySelectionHere(FileSysNode* node) override;
  void moveSelectionHere(FileSysNode* node) override;
  void refreshItem(FileSysNode* node) override;
  void moveItemToTrash(FileSysNode* node);
  void removeFromFavorites(FileSysNode* node);
  void runPreferencesDialog(FileSysNode* node);

  // ---- Outline data source and delegate ----
  long numberOfChildrenOfItem(FileSysNode* item) override;
  FileSysNode* childOfItem(long index, FileSysNode* item) override;
  bool isItemExpandable(FileSysNode* item) override;
  void setObjectValueForItem(const std::string& value, FileSysNode* item) override;
  void willDisplayCell(ImageAndTextCell& cell, FileSysNode* item) override;
  bool shouldExpandItem(FileSysNode* item) override;
  void itemWillExpand(FileSysNode* item) override;
  Gtk::Menu* contextMenuForItem(FileSysNode* item) override;
  bool writeItems(const std::vector<FileSysNode*>& items, std::vector<std::string>& paths) override;
  unsigned validateDrop(const SKOutlineDrop& drop, FileSysNode* item, long childIndex) override;
  bool acceptDrop(const SKOutlineDrop& drop, FileSysNode* item, long childIndex) override;
  void draggedItemsDeleted() override { moveDraggedItemToTrash(); }

 private:
  void openFolder(FileSysNode* node, const char* notification);
  bool confirmNetworkDelete(const std::string& path, const std::string& name);

  FavoritesView& m_view;
  // The dragged node is found again by its path: the model may have replaced it meanwhile.
  FileSysNode* m_draggedItem = nullptr;
  std::string m_draggedPath;
  unsigned m_sortType = 0;
  sigc::connection m_pendingPropagate;
  sigc::connection m_pendingEdit;
  sigc::connection m_pendingClose;
};
