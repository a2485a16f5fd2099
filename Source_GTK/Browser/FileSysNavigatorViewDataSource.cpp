/*
 * Supplies the navigator's rows from the shared model and carries out what the user does with
 * them. Clicks and menu commands become open requests, file operations or model changes, and
 * propagateChanges then tells the model's panes. Because a reload can replace nodes, work that
 * continues after one keeps a path and looks the row up again. Four one-shot timers put off
 * propagating, editing, refreshing and closing; they capture this, so the destructor disconnects
 * them. m_isBusy marks a walk by navigateToPath, during which itemWillExpand schedules nothing.
 */
#include "Source_GTK/Browser/FileSysNavigatorViewDataSource.h"

#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <set>

#include "Browser/FileSysNavigatorViewData.h"
#include "Browser/NavigatorFavoritesCommonCore.h"
#include "Browser/NavigatorNotifications.h"
#include "Document/FileSysNode.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProgramServices.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/PreferencesNative.h"
#include "Settings/SettingsStore.h"
#include "Settings/SKNotificationCenter.h"
#include "Source_GTK/Browser/FileSysNavigatorView.h"
#include "Source_GTK/Framework/AfxMessageBox.h"
#include "Source_GTK/Framework/CopyMoveDialog.h"
#include "Source_GTK/Framework/FavoritesNavigatorPrefsDialog.h"

namespace {

NavigatorPaneServices s_nullServices;

// Drops trailing slashes but keeps a lone "/": "/a/b//" gives "/a/b", and "/" stays "/".
std::string Trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// "/a/b/" gives "/a" and "/a" gives "/". A name without a slash has no parent and gives "", while
// "/" gives itself.
std::string ParentOf(const std::string& path) {
  const std::string trimmed = Trimmed(path);
  const size_t slash = trimmed.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : trimmed.substr(0, slash);
}

// Empty parts are skipped, so "/a//b/" gives "a" and "b", and "/" gives an empty list.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

}  // namespace

int NavigatorPaneServices::runCopyMoveFolder(const std::string& from, const std::string& toDestinationFolder,
                                             bool move) {
  // The dialog's first argument is the opposite of move: true there asks for a copy.
  return CopyMoveDialogController::runCopyMove(!move, from, toDestinationFolder);
}

void NavigatorPaneServices::runPreferences() { FavoritesNavigatorPrefsDialog::runPreferences(); }

NavigatorPaneServices& GetNavigatorPaneServices() {
  NavigatorPaneServices* program = GetProgramServices().navigatorPanes;
  return program ? *program : s_nullServices;
}

void PostNavigatorOpenRequest(const char* name, FileSysNode* node, Gtk::Widget* pane) {
  if (!node) return;
  NavigatorOpenRequest request;
  request.node = node;
  request.path = node->pathName();
  if (pane) {
    Gtk::Widget* top = pane->get_toplevel();
    // For a widget that isn't in a window, get_toplevel returns the topmost container, hence the
    // second test before the cast.
    if (top && top->get_is_toplevel()) request.window = dynamic_cast<Gtk::Window*>(top);
  }
  // The request lives on this stack frame, so an observer must copy what it needs and not keep the
  // pointer.
  SKNotificationCenter::PostNotification(name, &request);
}

bool NavigatorPathIsInside(const std::string& path, const std::string& folder) {
  const std::string p = Trimmed(path), f = Trimmed(folder);
  if (p == f) return true;
  // "/" needs its own case: the test below would look for a second slash at index 1 and reject
  // "/home".
  if (f == "/") return !p.empty() && p[0] == '/';
  // The character after the prefix must be a slash, so "/a/bc" isn't inside "/a/b". The size test
  // comes first and keeps that index in range.
  return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/';
}

bool NavigatorPathIsDirectlyIn(const std::string& path, const std::string& folder) {
  return ParentOf(path) == Trimmed(folder);
}

FileSysNavigatorViewDataSource::FileSysNavigatorViewDataSource(FileSysNavigatorView& view) : m_view(view) {
  m_sortType = GetFavoritesNavigatorSettings().defaultNavigatorSort;
}

// A timer that fired after this point would use a destroyed object. The delegate is cleared only
// if it is still this one, and the view must still exist here.
FileSysNavigatorViewDataSource::~FileSysNavigatorViewDataSource() {
  m_pendingPropagate.disconnect();
  m_pendingEdit.disconnect();
  m_pendingRefresh.disconnect();
  m_pendingClose.disconnect();
  if (m_view.delegate() == this) m_view.setDelegate(nullptr);
}

void FileSysNavigatorViewDataSource::awakeFromNib() {
  m_isBusy = false;
  // The sort type is read before the delegate is set and the rows are loaded, so the first load
  // already has the right order.
  m_sortType = m_view.currentSortType();
  m_view.setDelegate(this);
  m_view.reloadData();
}

bool FileSysNavigatorViewDataSource::isTopLevel(const FileSysNode* node) const {
  // Top-level items are the direct children of the model's root. The root itself has no parent and
  // gives false.
  return node && node->parentNode() && !node->parentNode()->parentNode();
}

void FileSysNavigatorViewDataSource::setSortType(int sortType) {
  if (sortType == m_sortType) return;
  m_sortType = sortType;
  FileSysNode* selected = m_view.itemAtRow(m_view.selectedRow());
  // The selection is kept as a path because the rows are rebuilt in the new order and the row
  // number may no longer fit.
  const std::string path = selected ? selected->pathName() : std::string();
  propagateChanges();
  if (!path.empty()) {
    const int row = m_view.rowForPath(path);
    if (row >= 0) {
      m_view.selectRow(row);
      m_view.scrollRowToVisible(row);
    }
  }
}

void FileSysNavigatorViewDataSource::propagateChanges() {
  // A waiting timer would only repeat the broadcast made here.
  m_pendingPropagate.disconnect();
  FileSysNavigatorViewData::sharedNavigatorViewData()->propagateChanges();
}

// Each call restarts the 100 ms wait, so a quick run of expansions ends in one broadcast.
// Returning false makes the timer fire once.
void FileSysNavigatorViewDataSource::schedulePropagateChanges() {
  m_pendingPropagate.disconnect();
  m_pendingPropagate = Glib::signal_timeout().connect(
      [this] {
        propagateChanges();
        return false;
      },
      100);
}

std::string FileSysNavigatorViewDataSource::selectedPath() {
  FileSysNode* node = m_view.itemAtRow(m_view.selectedRow());
  if (!node) return "";
  std::string path = node->pathName();
  if (path.empty()) return "";
  if (path.back() != '/') path += "/";
  return path;
}

void FileSysNavigatorViewDataSource::navigateToPath(const std::string& path) {
  // Network volumes are not followed, and a path equal to the selected one, trailing slash
  // included, leaves the rows as they are.
  if (path.empty() || DiskUtils::IsNetworkVolume(path) || path == selectedPath()) return;
  FileSysNavigatorViewData* model = FileSysNavigatorViewData::sharedInstanceIfAny();
  if (!model) return;
  // While this is set, itemWillExpand starts no timer; the single propagateChanges at the end
  // covers the whole walk.
  m_isBusy = true;
  // The top-level item the path lies in, the longest match: "/", a mounted volume or
  // a sidebar folder such as the home folder ("/" hides "home" and "tmp", so their
  // folders are reached only from their own items).
  FileSysNode* root = model->rootNode();
  FileSysNode* current = nullptr;
  size_t bestLength = 0;
  for (size_t i = 0; i < root->childrenCount(); ++i) {
    FileSysNode* top = root->childAtIndex(static_cast<long>(i), FileSysNode::kNameAscending);
    if (!top) continue;
    const std::string topPath = Trimmed(top->pathName());
    if (!NavigatorPathIsInside(path, topPath)) continue;
    // For "/media/usb/a" with the items "/" and "/media/usb", the lengths are 1 and 10, so
    // "/media/usb" wins whichever comes first.
    if (!current || topPath.size() > bestLength) {
      current = top;
      bestLength = topPath.size();
    }
  }
  if (current) {
    m_view.expandItem(current);
    const std::vector<std::string> all = Components(Trimmed(path));
    // The walk starts after the components the top-level item covers. With "/media/usb" and the
    // path "/media/usb/a", skip is 2 and the first step looks for "/media/usb/a"; with "/" skip is
    // 0.
    const size_t skip = Components(Trimmed(current->pathName())).size();
    std::string currentPath = Trimmed(current->pathName());
    for (size_t i = skip; i < all.size(); ++i) {
      // Below "/" no separator is added, or the result would be "//home" and match no child.
      currentPath = currentPath == "/" ? "/" + all[i] : currentPath + "/" + all[i];
      // Captures by reference, so the second call below searches the children as they are after
      // the rescan. The order passed to childAtIndex doesn't matter here, since each child is
      // compared.
      auto childWithPath = [&current, &currentPath]() -> FileSysNode* {
        for (size_t c = 0; c < current->childrenCount(); ++c) {
          FileSysNode* child = current->childAtIndex(static_cast<long>(c), FileSysNode::kNameAscending);
          if (child && Trimmed(child->pathName()) == currentPath) return child;
        }
        return nullptr;
      };
      FileSysNode* next = childWithPath();
      // The disk is asked first, so a folder that doesn't exist causes no rescan and simply ends
      // the walk.
      if (!next && DiskUtils::IsDirectory(currentPath)) {
        // A folder made since the node last looked: read it again, and the rows with it.
        current->rescanForChildren();
        m_view.reloadData();
        next = childWithPath();
        if (next) m_view.expandItem(current);
      }
      // The walk stops at the deepest folder it could reach, and a row selected in an earlier step
      // stays selected.
      if (!next) break;
      m_view.expandItem(next);
      int row = m_view.rowForItem(next);
      if (row < 0) {
        // The node is there but these rows predate it: another window read the
        // shared folder again since they were made.
        m_view.reloadData();
        m_view.expandItem(current);
        m_view.expandItem(next);
        row = m_view.rowForItem(next);
      }
      if (row < 0) break;
      m_view.scrollRowToVisible(row);
      m_view.selectRow(row);
      current = next;
    }
  }
  // Cleared before the broadcast, so expansions after the walk schedule their own updates again.
  m_isBusy = false;
  propagateChanges();
}

FileSysNode* FileSysNavigatorViewDataSource::nodeFromSender(Gtk::MenuItem* sender) {
  return NavigatorFavoritesCommon::representedNode(sender);
}

void FileSysNavigatorViewDataSource::beginEditRow(int row) {
  // A row found by path is negative once that path is no longer shown, as when the folder goes
  // away before the edit timer fires.
  if (row < 0) return;
  m_view.editRow(row);
}

// Keeps the path, not the row number, because rows can move during the 100 ms. A newer request
// replaces the one still waiting.
void FileSysNavigatorViewDataSource::scheduleBeginEdit(const std::string& path) {
  m_pendingEdit.disconnect();
  m_pendingEdit = Glib::signal_timeout().connect(
      [this, path] {
        beginEditRow(m_view.rowForPath(path));
        return false;
      },
      100);
}

void FileSysNavigatorViewDataSource::closePaths(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) AppUtils::CloseAllContactSheetsWithParentPath(path);
}

// Works on the nodes that writeItems stored when the drag began. Their paths are copied out first,
// so neither the trash call nor the later timer needs the nodes.
void FileSysNavigatorViewDataSource::moveDraggedItemsToTrash() {
  if (m_draggedItems.empty()) return;
  std::vector<std::string> paths;
  bool onNetwork = false;
  for (FileSysNode* node : m_draggedItems) {
    // Root volumes are left out; if nothing else was dragged, paths stays empty and no file is
    // touched.
    if (node->isRootVolume()) continue;
    const std::string path = node->pathName();
    paths.push_back(path);
    DiskUtils::MakeWritable(path);
    if (DiskUtils::IsNetworkVolume(path)) onNetwork = true;
  }
  if (onNetwork) {
    const std::string message =
        m_draggedItems.size() == 1
            ? StringPrintf("The item \"%s\" will be deleted immediately.\nAre you sure you want to continue?",
                           m_draggedItems.front()->itemName().c_str())
            : std::string("The items will be deleted immediately.\nAre you sure you want to continue?");
    if (AfxMessageBox(message.c_str(), MB_OKCANCEL) != IDOK) return;
  }
  // The raw node pointers are dropped before the files go, since the models may delete those nodes
  // while the change is announced.
  m_draggedItems.clear();
  if (paths.empty()) return;
  FileSysNode::moveFilesToTrash(paths);
  m_pendingClose.disconnect();
  // The contact sheets are closed 500 ms later, from a copy of the paths held by the timer.
  m_pendingClose = Glib::signal_timeout().connect(
      [this, paths] {
        closePaths(paths);
        return false;
      },
      500);
  AppUtils::RefreshFavorites();
  AppUtils::RefreshNavigator();
}

void FileSysNavigatorViewDataSource::refreshNavigatorAndFavorites() {
  AppUtils::RefreshNavigator();
  AppUtils::RefreshFavorites();
}

// ---- Clicks ----

void FileSysNavigatorViewDataSource::singleClick(FileSysNode* clicked) {
  if (!clicked || clicked->isOffline()) return;
  const int style = GetLaunchingSettings().openContactSheetStyle;
  // Styles 2 and 3 launch on a single click, 0 and 1 on a double click, so the two handlers never
  // both act for one setting. The even style of each pair opens a new sheet, the odd one replaces.
  if (style == 2 || style == 3) userLaunchActionWithNode(clicked, style == 2);
}

void FileSysNavigatorViewDataSource::doubleClick(FileSysNode* clicked) {
  if (!clicked || clicked->isOffline()) return;
  const int style = GetLaunchingSettings().openContactSheetStyle;
  if (style == 0 || style == 1) userLaunchActionWithNode(clicked, style == 0);
}

void FileSysNavigatorViewDataSource::userLaunchActionWithNode(FileSysNode* node, bool openInNew) {
  if (!node) return;
  // The Option key overrides the click style and asks for the existing sheet.
  const char* name = AppUtils::IsOptionKeyDown() ? VT_NavigatorNodeOpenExisting
                     : openInNew                 ? VT_NavigatorNodeOpenInNew
                                                 : VT_NavigatorNodeOpenReplacing;
  PostNavigatorOpenRequest(name, node, &m_view);
}

// ---- Menu actions ----

void FileSysNavigatorViewDataSource::setNodeLabelColor(FileSysNode* node, int label) {
  if (!node) return;
  node->setLabelColor(label);
  // Two calls because the navigator and the favourites are refreshed separately.
  propagateChanges();
  AppUtils::RefreshFavorites();
}

void FileSysNavigatorViewDataSource::newFolder(FileSysNode* node) {
  if (!node) return;
  m_view.abortEditing();
  // The row is closed before its children change and opened again after the reload, from the node
  // then found at that path.
  m_view.collapseItem(node);
  FileSysNode* made = node->addUntitledFolder();
  // Both paths are copied before the reload, after which made and node may no longer be valid. If
  // no folder was made, madePath is empty: the rows are still reloaded, but no edit starts.
  const std::string madePath = made ? made->pathName() : std::string();
  const std::string nodePath = node->pathName();
  m_view.reloadData();
  // The reload may have replaced the row's node; find it again by its path.
  const int nodeRow = m_view.rowForPath(nodePath);
  if (FileSysNode* shown = m_view.itemAtRow(nodeRow)) m_view.expandItem(shown);
  if (madePath.empty()) return;
  const int row = m_view.rowForPath(madePath);
  if (row < 0) return;
  m_view.scrollRowToVisible(row);
  // The name is edited after a delay, by path, so the new row is looked up when the timer fires.
  scheduleBeginEdit(madePath);
}

void FileSysNavigatorViewDataSource::revealInFinder(FileSysNode* node) {
  if (node) AppUtils::RevealPathInFinder(node->pathName());
}

void FileSysNavigatorViewDataSource::openInNewContactSheet(FileSysNode* node) {
  PostNavigatorOpenRequest(VT_NavigatorNodeOpenInNew, node, &m_view);
}

void FileSysNavigatorViewDataSource::openInExistingContactSheet(FileSysNode* node) {
  PostNavigatorOpenRequest(VT_NavigatorNodeOpenExisting, node, &m_view);
}

void FileSysNavigatorViewDataSource::openSubFoldersInNewContactSheet(FileSysNode* node) {
  PostNavigatorOpenRequest(VT_NavigatorNodeOpenRecursiveInNew, node, &m_view);
}

void FileSysNavigatorViewDataSource::openSubFoldersReplacingContactSheet(FileSysNode* node) {
  PostNavigatorOpenRequest(VT_NavigatorNodeOpenRecursiveReplacing, node, &m_view);
}

void FileSysNavigatorViewDataSource::copySelectionHere(FileSysNode* node) {
  if (node) NavigatorFavoritesCommon::copyMoveSelectedItemsHere(node, false);
}

void FileSysNavigatorViewDataSource::moveSelectionHere(FileSysNode* node) {
  if (node) NavigatorFavoritesCommon::copyMoveSelectedItemsHere(node, true);
}

void FileSysNavigatorViewDataSource::refreshItem(FileSysNode* node) {
  if (!node) return;
  node->rescanForChildren();
  // Reads one level further than the line above: first the node's own children, then the children
  // of each.
  node->rescanChildrenForChildren(SettingsStore::Current().favoritesNavigator);
  propagateChanges();
}

void FileSysNavigatorViewDataSource::renameItem(FileSysNode* node) {
  if (!node) return;
  // An edit in progress is ended before another row is prepared for renaming.
  m_view.abortEditing();
  const int row = m_view.rowForItem(node);
  if (row < 0) return;
  m_view.scrollRowToVisible(row);
  scheduleBeginEdit(node->pathName());
}

// Asks first only on a network volume, where the item is deleted at once; Cancel leaves it in
// place. Unlike moveDraggedItemsToTrash, it closes the contact sheets straight away.
void FileSysNavigatorViewDataSource::moveItemToTrash(FileSysNode* node) {
  if (!node) return;
  const std::string path = node->pathName();
  if (DiskUtils::IsNetworkVolume(path)) {
    const std::string message =
        StringPrintf("The item \"%s\" will be deleted immediately.\nAre you sure you want to continue?",
                     PathUtils::GetLastPathComponent(Trimmed(path)).c_str());
    if (AfxMessageBox(message.c_str(), MB_OKCANCEL) != IDOK) return;
  }
  DiskUtils::MakeWritable(path);
  // The models drop the node while the notice goes round: only the path is used after.
  FileSysNode::moveFilesToTrash({path});
  AppUtils::RefreshFavorites();
  AppUtils::RefreshNavigator();
  AppUtils::CloseAllContactSheetsWithParentPath(path);
}

void FileSysNavigatorViewDataSource::ejectVolume(FileSysNode* node) {
  // A failed eject is only logged; the user gets no message from here.
  if (node && !AppUtils::EjectPathInFinder(node->pathName())) SKLog("ejectVolume: could not eject %s", node->pathName().c_str());
}

void FileSysNavigatorViewDataSource::unmountVolume(FileSysNode* node) { ejectVolume(node); }

void FileSysNavigatorViewDataSource::runPreferencesDialog(FileSysNode*) { GetNavigatorPaneServices().runPreferences(); }

// ---- Outline data source and delegate ----

long FileSysNavigatorViewDataSource::numberOfChildrenOfItem(FileSysNode* item) {
  // A null item stands for the model's root, whose children are the top-level rows. Without a
  // model there are no rows.
  if (item) return static_cast<long>(item->childrenCount());
  FileSysNavigatorViewData* model = FileSysNavigatorViewData::sharedInstanceIfAny();
  return model ? static_cast<long>(model->rootNode()->childrenCount()) : 0;
}

FileSysNode* FileSysNavigatorViewDataSource::childOfItem(long index, FileSysNode* item) {
  // The chosen sort type applies below the top level only; the top-level rows are in ascending
  // name order whatever the pop-up says.
  if (item) return item->childAtIndex(index, m_sortType);
  FileSysNavigatorViewData* model = FileSysNavigatorViewData::sharedInstanceIfAny();
  return model ? model->rootNode()->childAtIndex(index, FileSysNode::kNameAscending) : nullptr;
}

bool FileSysNavigatorViewDataSource::isItemExpandable(FileSysNode* item) {
  if (!item) return false;
  const FavoritesNavigatorSettings& settings = GetFavoritesNavigatorSettings();
  // The setting is picked by the kind of volume. With the search for child folders off for that
  // kind, the item counts as expandable without asking the node, so a folder with no subfolders
  // can still show as expandable.
  if (item->isNetworkVolume() ? !settings.searchForChildFoldersOnServers : !settings.searchForChildFoldersOnLocalDisks)
    return true;
  return item->expandable();
}

void FileSysNavigatorViewDataSource::setObjectValueForItem(const std::string& value, FileSysNode* item) {
  if (!item) return;
  item->renameTo(value);
  // Read after the rename so that it carries the node's current name, and before the parent's
  // rescan, which may replace the item. Only this path is used afterwards to find the row.
  const std::string path = item->pathName();
  if (FileSysNode* parent = item->parentNode()) parent->rescanForChildren();
  propagateChanges();
  const int row = m_view.rowForPath(path);
  if (row >= 0) {
    m_view.selectRow(row);
    m_view.scrollRowToVisible(row);
  }
}

void FileSysNavigatorViewDataSource::willDisplayCell(ImageAndTextCell& cell, FileSysNode* item) {
  cell.setLabelColorIndex(static_cast<int>(item->labelColor()));
  cell.setDisabled(false);
}

bool FileSysNavigatorViewDataSource::shouldExpandItem(FileSysNode*) {
  // Refuses only when a drag is under way and the preference for expanding during drags is off.
  return !(m_view.isDragging() && !GetFavoritesNavigatorSettings().expandSubfoldersDuringDragAndDrop);
}

void FileSysNavigatorViewDataSource::itemWillExpand(FileSysNode* item) {
  if (!item) return;
  const bool changed = item->rescanForChildren();
  // Stored separately from the first result so that both rescans run; joined with || the second
  // would be skipped whenever the first reported a change.
  const bool childrenChanged = item->rescanChildrenForChildren(SettingsStore::Current().favoritesNavigator);
  m_pendingPropagate.disconnect();
  // The broadcast is delayed, not made here, because the outline is still in the middle of
  // expanding this item.
  if ((changed || childrenChanged) && !m_isBusy) schedulePropagateChanges();
}

Gtk::Menu* FileSysNavigatorViewDataSource::contextMenuForItem(FileSysNode* node) {
  if (!node) return nullptr;
  auto* menu = new Gtk::Menu();
  using NFC = NavigatorFavoritesCommon;
  auto add = [this, menu, node](const char* title, void (FileSysNavigatorViewDataSource::*action)(FileSysNode*)) {
    // The handler captures this, so the menu must not be used after the data source is destroyed.
    return NFC::addContextualMenu(*menu, title, [this, action](FileSysNode* n) { (this->*action)(n); }, node);
  };
  NFC::addColorLabelMenu(*menu, node, this);
  NFC::addFolderMenuItems(*menu, node, this);
  // Top-level items can't be renamed or moved to the trash from here. A mounted volume other than
  // "/" gets Eject or Unmount instead, and a sidebar folder such as the home folder gets neither.
  if (!isTopLevel(node)) {
    add("Rename", &FileSysNavigatorViewDataSource::renameItem);
    add("Move to Trash", &FileSysNavigatorViewDataSource::moveItemToTrash);
  } else {
    const std::string path = Trimmed(node->pathName());
    if (path != "/" && DiskUtils::IsMountedVolume(path)) {
      if (DiskUtils::IsRemovable(path))
        add("Eject", &FileSysNavigatorViewDataSource::ejectVolume);
      else
        add("Unmount", &FileSysNavigatorViewDataSource::unmountVolume);
    }
  }
  add("Preferences...", &FileSysNavigatorViewDataSource::runPreferencesDialog);
  return menu;
}

bool FileSysNavigatorViewDataSource::writeItems(const std::vector<FileSysNode*>& items,
                                                std::vector<std::string>& paths) {
  if (items.empty()) return false;
  for (FileSysNode* node : items) paths.push_back(node->pathName());
  // Remembered for moveDraggedItemsToTrash, which runs if the drag ends in a deletion. Each new
  // drag replaces the list.
  m_draggedItems = items;
  return true;
}

unsigned FileSysNavigatorViewDataSource::validateDrop(const SKOutlineDrop& drop, FileSysNode* item, long childIndex) {
  // Takes drops on a row itself, which has the index -1, and refuses positions between rows, drops
  // without a source and drops without files.
  if (!item || childIndex != -1 || !drop.source || !drop.hasFileNames || drop.paths.empty()) return kNavigatorDragNone;
  const std::string target = item->pathName();
  for (const std::string& path : drop.paths) {
    if (!DiskUtils::PathExists(path)) continue;
    if (DiskUtils::IsDirectory(path)) {
      // A folder can't go into itself or a folder below it: "/a" dropped on "/a/b" is refused. A
      // folder is also refused when dragged with other items.
      if (NavigatorPathIsInside(target, path) || drop.paths.size() > 1) return kNavigatorDragNone;
    }
    // One item that already lies in the target refuses the whole drop, so "/a/x" can't be dropped
    // on "/a".
    if (NavigatorPathIsDirectlyIn(path, target)) return kNavigatorDragNone;
  }
  return NavigatorFavoritesCommon::operationForDragSourceMask(drop.sourceMask, drop.source, drop.paths, target);
}

bool FileSysNavigatorViewDataSource::acceptDrop(const SKOutlineDrop& drop, FileSysNode* item, long) {
  if (!item || !drop.source) return false;
  const std::string target = item->pathName();
  // Worked out again from the same inputs as in validateDrop, whose answer isn't kept here.
  const unsigned operation =
      NavigatorFavoritesCommon::operationForDragSourceMask(drop.sourceMask, drop.source, drop.paths, target);
  if (operation == kNavigatorDragNone) return false;
  // A drag that didn't start in an outline view goes through the general file copy; the code below
  // handles folders dragged from an outline.
  if (!dynamic_cast<SKOutlineView*>(drop.source))
    return NavigatorFavoritesCommon::dragCopyMoveFiles(drop.paths, target, operation);
  if (drop.paths.size() != 1) return true;
  const int status = GetNavigatorPaneServices().runCopyMoveFolder(drop.paths.front(), target,
                                                                  operation == kNavigatorDragMove);
  // Both panes are refreshed 100 ms later whether or not the copy or move succeeded; the result
  // only decides what is returned.
  m_pendingRefresh.disconnect();
  m_pendingRefresh = Glib::signal_timeout().connect(
      [this] {
        refreshNavigatorAndFavorites();
        return false;
      },
      100);
  return status == 0;
}
