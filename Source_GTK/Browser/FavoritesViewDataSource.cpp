/*
 * Feeds the favourites model to the outline and turns clicks, menu commands, renames and drops
 * into changes of the model or the disk. Top-level rows are the root's children in list order,
 * while deeper rows follow the current sort. After a change, propagateChanges passes it on through
 * the model. Node pointers may not outlive such a change, so code that continues afterwards, or
 * runs from a timer, carries a path and looks the row up again. The delayed steps are held in
 * connections that the destructor cuts.
 */
#include "Source_GTK/Browser/FavoritesViewDataSource.h"

#include <glibmm/main.h>

#include <algorithm>

#include "Browser/FavoritesNode.h"
#include "Browser/FavoritesViewData.h"
#include "Browser/MultiFolderNode.h"
#include "Browser/NavigatorFavoritesCommonCore.h"
#include "Browser/NavigatorNotifications.h"
#include "Browser/SearchNode.h"
#include "Document/FileSysNode.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/PathUtils.h"
#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/PreferencesNative.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Browser/FavoritesView.h"
#include "Source_GTK/Browser/FileSysNavigatorViewDataSource.h"
#include "Source_GTK/Framework/AfxMessageBox.h"

namespace {

const char kLocationGone[] = "The location specified by the Favorite no longer exists.";

// Can be null, so each caller tests the result before using it.
FavoritesViewData* Model() { return FavoritesViewData::sharedInstanceIfAny(); }

uint32_t NodeIdentifier(const FileSysNode* node) {
  // The identifier comes from the node's real type; a plain folder has none and yields 0.
  if (auto* search = dynamic_cast<const SearchNode*>(node)) return search->nodeID();
  if (auto* multi = dynamic_cast<const MultiFolderNode*>(node)) return multi->nodeID();
  return 0;
}

bool IsPlainFolder(const FileSysNode* node) { return node && !node->isSearchNode() && !node->isMultiFolderNode(); }

}  // namespace

FavoritesViewDataSource::FavoritesViewDataSource(FavoritesView& view) : m_view(view) {
  m_sortType = static_cast<unsigned>(GetFavoritesNavigatorSettings().defaultFavoritesSort);
}

FavoritesViewDataSource::~FavoritesViewDataSource() {
  // The timers capture this object, so none may fire once it is gone.
  m_pendingPropagate.disconnect();
  m_pendingEdit.disconnect();
  m_pendingClose.disconnect();
  if (m_view.delegate() == this) m_view.setDelegate(nullptr);
}

void FavoritesViewDataSource::awakeFromNib() {
  // The view must be awake by now: before that, currentSortType returns the saved preference and
  // ignores the pop-up.
  m_sortType = static_cast<unsigned>(m_view.currentSortType());
  m_view.setDelegate(this);
  m_view.reloadData();
}

bool FavoritesViewDataSource::isFavorite(const FileSysNode* node) const {
  FavoritesViewData* model = Model();
  // A favourite is recognised by its parent being the model's root, not by its path: the same
  // folder shown below another favourite does not count.
  return node && model && node->parentNode() == model->rootNode();
}

void FavoritesViewDataSource::setSortType(unsigned sortType) {
  if (sortType == m_sortType) return;
  m_sortType = sortType;
  FileSysNode* selected = m_view.itemAtRow(m_view.selectedRow());
  // The path is copied before the model propagates, because the selected node may be replaced by
  // it. The row is then found again by path, since the new sort may have moved it.
  const std::string path = selected ? selected->pathName() : std::string();
  propagateChanges();
  if (path.empty()) return;
  const int row = m_view.rowForPath(path);
  if (row >= 0) {
    m_view.selectRow(row);
    m_view.scrollRowToVisible(row);
  }
}

void FavoritesViewDataSource::propagateChanges() {
  // A propagation still waiting from itemWillExpand is covered by this one, so it is cancelled
  // rather than run twice.
  m_pendingPropagate.disconnect();
  if (FavoritesViewData* model = Model()) model->propagateChanges();
}

FileSysNode* FavoritesViewDataSource::nodeFromSender(Gtk::MenuItem* sender) {
  return NavigatorFavoritesCommon::representedNode(sender);
}

void FavoritesViewDataSource::beginEditRow(int row) {
  if (row >= 0) m_view.editRow(row);
}

void FavoritesViewDataSource::closePath(const std::string& path) { AppUtils::CloseAllContactSheetsWithParentPath(path); }

bool FavoritesViewDataSource::confirmNetworkDelete(const std::string& path, const std::string& name) {
  // Items on local volumes pass without a question; on a network volume the user must press OK,
  // and any other answer cancels the delete.
  if (!DiskUtils::IsNetworkVolume(path)) return true;
  const std::string message =
      StringPrintf("The item \"%s\" will be deleted immediately.\nAre you sure you want to continue?", name.c_str());
  return AfxMessageBox(message.c_str(), MB_OKCANCEL) == IDOK;
}

void FavoritesViewDataSource::moveDraggedItemToTrash() {
  const std::string path = m_draggedPath;
  // The drag is forgotten before anything else happens, so a second call without a new drag stops
  // at the empty path below.
  m_draggedItem = nullptr;
  m_draggedPath.clear();
  FavoritesViewData* model = Model();
  if (path.empty() || !model) return;
  std::vector<FileSysNode*> nodes;
  model->rootNode()->findNodesWithPath(path, nodes);
  if (nodes.empty()) return;
  FileSysNode* node = nodes.front();
  // A dragged favourite only leaves the list; its folder on disk is not moved to the trash. Just
  // plain sub-folders get past the next checks, and a volume's root never does.
  if (isFavorite(node)) {
    model->removeNodeFromFavorites(node);
    return;
  }
  if (!IsPlainFolder(node) || node->isRootVolume()) return;
  if (!confirmNetworkDelete(path, PathUtils::GetLastPathComponent(PathUtils::RemoveTrailingSlash(path)))) return;
  DiskUtils::MakeWritable(path);
  FileSysNode::moveFilesToTrash({path});
  m_pendingClose.disconnect();
  // The contact sheets close half a second after the move. The timer holds its own copy of the
  // path, as the node may be gone by then, and returning false makes it run once.
  m_pendingClose = Glib::signal_timeout().connect(
      [this, path] {
        closePath(path);
        return false;
      },
      500);
  AppUtils::RefreshFavorites();
  AppUtils::RefreshNavigator();
}

// ---- Opening ----

void FavoritesViewDataSource::singleClick(FileSysNode* clicked) {
  if (!clicked || clicked->isOffline()) return;
  // The style picks both the click and the target: 0 and 1 act on a double click, 2 and 3 on a
  // single one, and the even values ask for a new contact sheet. With style 3, for example, a
  // single click opens without asking for a new one and a double click does nothing.
  const int style = GetLaunchingSettings().openContactSheetStyle;
  if (style == 2 || style == 3) userLaunchActionWithNode(clicked, style == 2);
}

void FavoritesViewDataSource::doubleClick(FileSysNode* clicked) {
  if (!clicked || clicked->isOffline()) return;
  const int style = GetLaunchingSettings().openContactSheetStyle;
  if (style == 0 || style == 1) userLaunchActionWithNode(clicked, style == 0);
}

void FavoritesViewDataSource::userLaunchActionWithNode(FileSysNode* node, bool openInNew) {
  if (!node) return;
  // Searches and multi-folders are handled before the disk check, which applies to plain folders
  // only.
  if (node->isSearchNode()) {
    if (openInNew)
      executeSearchNewCSheet(node);
    else
      executeSearch(node);
    return;
  }
  if (node->isMultiFolderNode()) {
    auto* multi = static_cast<MultiFolderNode*>(node);
    XMLDocument document;
    // When the stored data cannot be loaded, nothing opens and no message appears here.
    if (multi->loadData(document))
      AppUtils::LoadMultiFolderPaths(document, static_cast<int>(multi->nodeID()), multi->itemName(), openInNew);
    return;
  }
  if (!node->doesExistOnDisk()) {
    AfxMessageBox(kLocationGone);
    return;
  }
  // The Option key wins over openInNew: while it is down the request is for an existing sheet,
  // whatever the click style says.
  const char* name = AppUtils::IsOptionKeyDown() ? VT_NavigatorNodeOpenExisting
                     : openInNew                 ? VT_NavigatorNodeOpenInNew
                                                 : VT_NavigatorNodeOpenReplacing;
  PostNavigatorOpenRequest(name, node, &m_view);
}

void FavoritesViewDataSource::openFolder(FileSysNode* node, const char* notification) {
  if (!node) return;
  // Same disk check as in userLaunchActionWithNode, but the caller fixes the notification, so the
  // Option key has no influence on menu commands that come through here.
  if (!node->doesExistOnDisk()) {
    AfxMessageBox(kLocationGone);
    return;
  }
  PostNavigatorOpenRequest(notification, node, &m_view);
}

// ---- Menu actions ----

void FavoritesViewDataSource::setNodeLabelColor(FileSysNode* node, int label) {
  if (!node) return;
  node->setLabelColor(label);
  // The favourites are refreshed through their model; the navigator is a separate view that may
  // show the same folder, so it is told on its own.
  propagateChanges();
  AppUtils::RefreshNavigator();
}

void FavoritesViewDataSource::executeSearch(FileSysNode* node) {
  if (node)
    GetNavigatorPaneServices().executeSearchFromPath(node->pathName(), node->itemName(), NodeIdentifier(node), false);
}

void FavoritesViewDataSource::executeSearchNewCSheet(FileSysNode* node) {
  if (node)
    GetNavigatorPaneServices().executeSearchFromPath(node->pathName(), node->itemName(), NodeIdentifier(node), true);
}

void FavoritesViewDataSource::editSearch(FileSysNode* node) {
  if (node) GetNavigatorPaneServices().restoreSettingsFromPath(node->pathName(), node->itemName());
}

void FavoritesViewDataSource::renameItem(FileSysNode* node) {
  if (!node) return;
  // An edit in progress is abandoned first, so that two edits never compete for the outline.
  m_view.abortEditing();
  const int row = m_view.rowForItem(node);
  if (row < 0) return;
  m_view.scrollRowToVisible(row);
  const std::string path = node->pathName();
  m_pendingEdit.disconnect();
  // Editing starts 100 ms later, after the scroll. The row is looked up again at that moment, and
  // beginEditRow ignores a negative row if the item has vanished meanwhile.
  m_pendingEdit = Glib::signal_timeout().connect(
      [this, path] {
        beginEditRow(m_view.rowForPath(path));
        return false;
      },
      100);
}

void FavoritesViewDataSource::openInNewContactSheet(FileSysNode* node) {
  // A multi-folder takes the launch path, which loads its list of folders; openFolder would test
  // it on disk like a single folder.
  if (node && node->isMultiFolderNode()) {
    userLaunchActionWithNode(node, true);
    return;
  }
  openFolder(node, VT_NavigatorNodeOpenInNew);
}

void FavoritesViewDataSource::openInExistingContactSheet(FileSysNode* node) {
  if (node && node->isMultiFolderNode()) {
    userLaunchActionWithNode(node, false);
    return;
  }
  openFolder(node, VT_NavigatorNodeOpenExisting);
}

void FavoritesViewDataSource::newFolder(FileSysNode* node) {
  if (!node) return;
  m_view.abortEditing();
  // The parent is closed while its children change and opened again after the reload, so the new
  // folder's row can be found.
  m_view.collapseItem(node);
  FileSysNode* made = node->addUntitledFolder();
  // Both paths are copied before the reload, after which the node pointers are no longer used. An
  // empty path means that no folder was made: the parent is still opened again, but no edit
  // starts.
  const std::string madePath = made ? made->pathName() : std::string();
  const std::string nodePath = node->pathName();
  m_view.reloadData();
  if (FileSysNode* shown = m_view.itemAtRow(m_view.rowForPath(nodePath))) m_view.expandItem(shown);
  if (madePath.empty()) return;
  const int row = m_view.rowForPath(madePath);
  if (row < 0) return;
  m_view.scrollRowToVisible(row);
  m_pendingEdit.disconnect();
  m_pendingEdit = Glib::signal_timeout().connect(
      [this, madePath] {
        beginEditRow(m_view.rowForPath(madePath));
        return false;
      },
      100);
}

void FavoritesViewDataSource::revealInFinder(FileSysNode* node) {
  if (node) AppUtils::RevealPathInFinder(node->pathName());
}

void FavoritesViewDataSource::openSubFoldersInNewContactSheet(FileSysNode* node) {
  openFolder(node, VT_NavigatorNodeOpenRecursiveInNew);
}

void FavoritesViewDataSource::openSubFoldersReplacingContactSheet(FileSysNode* node) {
  openFolder(node, VT_NavigatorNodeOpenRecursiveReplacing);
}

void FavoritesViewDataSource::copySelectionHere(FileSysNode* node) {
  if (node) NavigatorFavoritesCommon::copyMoveSelectedItemsHere(node, false);
}

void FavoritesViewDataSource::moveSelectionHere(FileSysNode* node) {
  if (node) NavigatorFavoritesCommon::copyMoveSelectedItemsHere(node, true);
}

void FavoritesViewDataSource::refreshItem(FileSysNode* node) {
  if (!node) return;
  // Two levels are read: the folder itself, then each of its children under the favourites
  // settings. Unlike itemWillExpand, this propagates at once and whether or not anything changed.
  node->rescanForChildren();
  node->rescanChildrenForChildren(SettingsStore::Current().favoritesNavigator);
  propagateChanges();
}

void FavoritesViewDataSource::moveItemToTrash(FileSysNode* node) {
  FavoritesViewData* model = Model();
  if (!node || !model) return;
  const std::string path = node->pathName();
  // The question comes before any change, so refusing it leaves both the favourites list and the
  // disk as they were.
  if (!confirmNetworkDelete(path, PathUtils::GetLastPathComponent(PathUtils::RemoveTrailingSlash(path)))) return;
  // Only the path is used from here on: the models drop the node on the way.
  if (isFavorite(node)) model->removeNodeFromFavorites(node);
  DiskUtils::MakeWritable(path);
  FileSysNode::moveFilesToTrash({path});
  AppUtils::RefreshFavorites();
  AppUtils::RefreshNavigator();
  AppUtils::CloseAllContactSheetsWithParentPath(path);
}

void FavoritesViewDataSource::removeFromFavorites(FileSysNode* node) {
  if (FavoritesViewData* model = Model()) model->removeNodeFromFavorites(node);
}

void FavoritesViewDataSource::runPreferencesDialog(FileSysNode*) { GetNavigatorPaneServices().runPreferences(); }

// ---- Outline data source and delegate ----

long FavoritesViewDataSource::numberOfChildrenOfItem(FileSysNode* item) {
  // A null item stands for the invisible root, whose children are the favourites; without a model
  // there are no rows.
  if (item) return static_cast<long>(item->childrenCount());
  FavoritesViewData* model = Model();
  return model ? static_cast<long>(model->rootNode()->childrenCount()) : 0;
}

FileSysNode* FavoritesViewDataSource::childOfItem(long index, FileSysNode* item) {
  // The index counts in sorted order, so the row at an index changes with the sort type. Changing
  // that type therefore has to be followed by a propagation, as setSortType does.
  if (item) return item->childAtIndex(index, static_cast<int>(m_sortType));
  FavoritesViewData* model = Model();
  // The root keeps the list order under every sort.
  return model ? model->rootNode()->childAtIndex(index, FileSysNode::kNameAscending) : nullptr;
}

bool FavoritesViewDataSource::isItemExpandable(FileSysNode* item) {
  if (!item) return false;
  const FavoritesNavigatorSettings& settings = GetFavoritesNavigatorSettings();
  // When looking for child folders is switched off for this kind of volume, the folder is shown as
  // expandable without asking it. A server folder with the server setting off gets its arrow even
  // if it is empty; itemWillExpand does the real scan once it is opened.
  if (item->isNetworkVolume() ? !settings.searchForChildFoldersOnServers : !settings.searchForChildFoldersOnLocalDisks)
    return true;
  return item->expandable();
}

void FavoritesViewDataSource::setObjectValueForItem(const std::string& value, FileSysNode* item) {
  if (!item) return;
  // Whether the item is a favourite is settled before the rename, and the path is read after it,
  // so that the lookup below finds the row under its current name.
  const bool favorite = isFavorite(item);
  item->renameTo(value);
  const std::string path = item->pathName();
  // A sub-folder's parent reads its children again after the rename. A favourite hangs directly
  // under the root, which is the user's list and not a folder to scan.
  if (!favorite)
    if (FileSysNode* parent = item->parentNode()) parent->rescanForChildren();
  propagateChanges();
  const int row = m_view.rowForPath(path);
  if (row >= 0) {
    m_view.selectRow(row);
    m_view.scrollRowToVisible(row);
  }
}

void FavoritesViewDataSource::willDisplayCell(ImageAndTextCell& cell, FileSysNode* item) {
  cell.setLabelColorIndex(static_cast<int>(item->labelColor()));
  cell.setDisabled(item->isOffline());
}

bool FavoritesViewDataSource::shouldExpandItem(FileSysNode*) {
  // Expansion is refused in one case only: a drag is under way and the setting for opening folders
  // during drags is off.
  return !(m_view.isDragging() && !GetFavoritesNavigatorSettings().expandSubfoldersDuringDragAndDrop);
}

void FavoritesViewDataSource::itemWillExpand(FileSysNode* item) {
  if (!item) return;
  // Both scans are stored in variables before they are tested; joined directly with ||, a change
  // in the first would skip the second.
  const bool changed = item->rescanForChildren();
  const bool childrenChanged = item->rescanChildrenForChildren(SettingsStore::Current().favoritesNavigator);
  m_pendingPropagate.disconnect();
  if (changed || childrenChanged)
    m_pendingPropagate = Glib::signal_timeout().connect(
        [this] {
          propagateChanges();
          return false;
        },
        100);
}

Gtk::Menu* FavoritesViewDataSource::contextMenuForItem(FileSysNode* node) {
  if (!node) return nullptr;
  auto* menu = new Gtk::Menu();
  using NFC = NavigatorFavoritesCommon;
  // Ties a menu title to one of this class's actions, which then receives the node when the item
  // is chosen.
  auto add = [this, menu, node](const char* title, void (FavoritesViewDataSource::*action)(FileSysNode*)) {
    NFC::addContextualMenu(*menu, title, [this, action](FileSysNode* n) { (this->*action)(n); }, node);
  };
  const bool online = !node->isOffline();
  const bool search = node->isSearchNode();
  const bool multi = node->isMultiFolderNode();
  // Only an online plain folder counts here. An offline favourite, for example, fails this and the
  // other online tests and is left with Remove and Preferences.
  const bool folder = online && !search && !multi;
  if (online) NFC::addColorLabelMenu(*menu, node, this);
  if (online && search) {
    add("Execute search", &FavoritesViewDataSource::executeSearch);
    add("Execute search in new Contact Sheet", &FavoritesViewDataSource::executeSearchNewCSheet);
    add("Edit search", &FavoritesViewDataSource::editSearch);
  }
  if (folder)
    NFC::addFolderMenuItems(*menu, node, this);
  else if (online && multi)
    NFC::addOpenMenuItems(*menu, node, this);
  const std::string path = node->pathName();
  // A mounted volume can be neither renamed nor trashed from here. The trailing slash is removed
  // before the volume test.
  const bool folderRenames = folder && !path.empty() && !DiskUtils::IsMountedVolume(PathUtils::RemoveTrailingSlash(path));
  if ((online && (search || multi)) || folderRenames) add("Rename", &FavoritesViewDataSource::renameItem);
  // Trashing is offered for sub-folders only; a favourite gets Remove instead, which takes it off
  // the list.
  if (folderRenames && !isFavorite(node)) add("Move to Trash", &FavoritesViewDataSource::moveItemToTrash);
  if (isFavorite(node)) add("Remove", &FavoritesViewDataSource::removeFromFavorites);
  add("Preferences...", &FavoritesViewDataSource::runPreferencesDialog);
  return menu;
}

bool FavoritesViewDataSource::writeItems(const std::vector<FileSysNode*>& items, std::vector<std::string>& paths) {
  if (items.empty()) return false;
  for (FileSysNode* node : items) paths.push_back(node->pathName());
  // Every path goes into the drag, but only the first item is remembered for a later drop on the
  // trash.
  m_draggedItem = items.front();
  m_draggedPath = items.front()->pathName();
  return true;
}

unsigned FavoritesViewDataSource::validateDrop(const SKOutlineDrop& drop, FileSysNode* item, long childIndex) {
  FavoritesViewData* model = Model();
  if (!drop.hasFileNames || drop.paths.empty() || !model) return kNavigatorDragNone;
  if (!item) {
    // A drag within this view is a reordering; acceptDrop decides whether the chosen gap really
    // moves the item.
    if (drop.source == &m_view) return kOutlineDragGeneric;
    for (const std::string& path : drop.paths)
      if (!DiskUtils::IsDirectory(path) || model->pathExists(path)) return kNavigatorDragNone;
    return kNavigatorDragCopy;
  }
  // Index -1 means the drop is on the row itself. Gaps between sub-folders are refused because
  // their order comes from the sort and cannot be set by hand.
  if (childIndex != -1 || !IsPlainFolder(item) || item->isOffline()) return kNavigatorDragNone;
  const std::string target = item->pathName();
  bool anyExists = false;
  for (const std::string& path : drop.paths) {
    // Missing paths are passed over here; the drop fails for that reason only when none of them
    // exists.
    if (!DiskUtils::PathExists(path)) continue;
    anyExists = true;
    // A folder must be dropped alone and not into its own subtree: /a onto /a/b is refused, and so
    // is /a together with any second item.
    if (DiskUtils::IsDirectory(path) && (NavigatorPathIsInside(target, path) || drop.paths.size() > 1))
      return kNavigatorDragNone;
    // An item that already lies directly in the target has nowhere to go, such as /a/b dropped
    // onto /a.
    if (NavigatorPathIsDirectlyIn(path, target)) return kNavigatorDragNone;
  }
  if (!anyExists) return kNavigatorDragNone;
  return NavigatorFavoritesCommon::operationForDragSourceMask(drop.sourceMask, drop.source, drop.paths, target);
}

bool FavoritesViewDataSource::acceptDrop(const SKOutlineDrop& drop, FileSysNode* item, long childIndex) {
  FavoritesViewData* model = Model();
  if (!model) return false;
  if (item) {
    const std::string target = item->pathName();
    // The operation is worked out again from the same inputs as in validateDrop, and anything but
    // a copy or a move is turned down.
    const unsigned operation =
        NavigatorFavoritesCommon::operationForDragSourceMask(drop.sourceMask, drop.source, drop.paths, target);
    if (operation != kNavigatorDragCopy && operation != kNavigatorDragMove) return false;
    // A drag from anything but an outline, including one with no source widget, is handled as a
    // list of files. A folder dragged from an outline goes to the copy or move service instead,
    // where status 0 means success.
    if (!dynamic_cast<SKOutlineView*>(drop.source))
      return NavigatorFavoritesCommon::dragCopyMoveFiles(drop.paths, target, operation);
    if (drop.paths.size() != 1) return true;
    const int status = GetNavigatorPaneServices().runCopyMoveFolder(drop.paths.front(), target,
                                                                    operation == kNavigatorDragMove);
    AppUtils::RefreshNavigator();
    AppUtils::RefreshFavorites();
    return status == 0;
  }
  if (drop.paths.empty()) return false;
  FileSysNode* root = model->rootNode();
  const std::string& first = drop.paths.front();
  if ((drop.sourceMask & kOutlineDragGeneric) && drop.source == &m_view && model->pathExists(first)) {
    const long from = root->indexOfChildWithPath(first);
    // Gaps are numbered by the list before the move. For a favourite at index 2, gaps 2 and 3 both
    // leave it where it is, so they are refused along with a drop that hits no gap.
    if (childIndex == -1 || from < 0 || !DiskUtils::PathExists(first) || childIndex == from || childIndex == from + 1)
      return false;
    std::unique_ptr<FileSysNode> moved = root->removeChildAtIndex(static_cast<size_t>(from));
    // Taking the node out shifts later entries up by one. Moving from 1 to gap 4 therefore inserts
    // at 3, while moving from 4 to gap 1 inserts at 1. The same node goes back in, so its loaded
    // children stay with it.
    root->insertChild(std::move(moved), static_cast<size_t>(childIndex > from ? childIndex - 1 : childIndex));
    model->save();
    model->propagateChanges();
    return true;
  }
  for (const std::string& path : drop.paths) {
    // Unsuitable paths are skipped one by one here, so the remaining folders are still added.
    if (!DiskUtils::IsDirectory(path) || model->pathExists(path)) continue;
    // A favourite keeps finding its folder after a rename, from the drop on.
    auto node = std::make_unique<FavoritesNode>();
    node->setItemName(NavigatorDisplayNameForPath(path), path);
    // Without a gap the new favourite goes to the end of the list; otherwise it takes the position
    // of the gap.
    if (childIndex == -1)
      root->addChild(std::move(node));
    else
      root->insertChild(std::move(node), static_cast<size_t>(childIndex));
    model->save();
    model->propagateChanges();
  }
  return true;
}
