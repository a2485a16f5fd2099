/*
 * Builds and maintains a tree of folders by listing one directory level at a time and merging each
 * new listing with the nodes already held. The name-ordered vector owns the children, while the
 * date-ordered one holds plain pointers to the same nodes and is rebuilt from it on demand.
 * Sorting is lazy: adding a child sets two flags, and childAtIndex sorts before it answers.
 * Renames, new folders and moves to the Trash act on the disk first and then tell the registered
 * observers. The icon source and the observer list are shared by the whole process.
 */
#include "Document/FileSysNode.h"

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>

#include "Document/ContactSheetFileFilter.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/DiskUtilsTrash.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/FindFiles.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"
#include "Settings/PreferencesNative.h"

namespace {

// s_looks points here until SetFileSysNodeLooks installs another, and again after a null, so it is
// never null and is called through without a check.
FileSysNodeLooks s_nullLooks;
FileSysNodeLooks* s_looks = &s_nullLooks;

// Allocated on first use and never freed, so observers can still be removed while static objects
// are being destroyed. Keys rise with each registration, so walking the map gives the order of
// registration.
std::map<int, FileSysNodeNotifications::Observer>& Observers() {
  static auto* observers = new std::map<int, FileSysNodeNotifications::Observer>;
  return *observers;
}
int s_lastObserverId = 0;

void Post(const FileSysNodeNotification& notification) {
  // Works from a snapshot of the ids, so an observer may add or remove observers while being told.
  // With ids 1, 2 and 3, if 1 removes 2, the lookup of 2 fails and 3 is told next; one added
  // meanwhile first hears the next notification.
  std::vector<int> ids;
  for (const auto& entry : Observers()) ids.push_back(entry.first);
  for (int id : ids) {
    auto it = Observers().find(id);
    if (it == Observers().end()) continue;
    // The copy keeps the function object alive while it runs, even if it removes its own
    // registration and the map entry goes.
    FileSysNodeNotifications::Observer observer = it->second;
    observer(notification);
  }
}

std::string CaseFolded(const std::string& text) {
  gchar* folded = g_utf8_casefold(text.c_str(), static_cast<gssize>(text.size()));
  std::string result = folded ? folded : text;
  g_free(folded);
  return result;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  // Byte-equal strings are settled without making two folded copies.
  if (a.size() == b.size() && a == b) return true;
  return CaseFolded(a) == CaseFolded(b);
}

// The path's components as the desktop splits them: a leading "/" is a component
// of its own; a trailing "/" adds nothing.
std::vector<std::string> PathComponents(const std::string& path) {
  std::vector<std::string> parts;
  if (path.empty()) return parts;
  size_t start = 0;
  if (path[0] == '/') {
    parts.push_back("/");
    start = 1;
  }
  while (start < path.size()) {
    size_t slash = path.find('/', start);
    size_t end = slash == std::string::npos ? path.size() : slash;
    // Empty spans between repeated slashes are skipped, so no component is ever empty:
    // "/Volumes//Disk/" gives "/", "Volumes" and "Disk".
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

void SetFileSysNodeLooks(FileSysNodeLooks* looks) { s_looks = looks ? looks : &s_nullLooks; }

namespace FileSysNodeNotifications {

int AddObserver(Observer observer) {
  int id = ++s_lastObserverId;
  Observers().emplace(id, std::move(observer));
  return id;
}

void RemoveObserver(int id) { Observers().erase(id); }

}  // namespace FileSysNodeNotifications

const std::vector<std::string>& FileSysNode::IgnoreList() {
  // shouldIgnorePath compares these exactly, letter case included: "Trash" is hidden, "trash" is
  // not.
  static const std::vector<std::string> list = {
      "automount",     "bin",      "Cleanup At Startup", "cores",   "Desktop Folder", "Desktop DF",
      "dev",           "etc",      "home",               "lost+found", "mach",      "mach.sym",
      "mach_kernel",   "net",      "Network",            "opt",     "private",        "sbin",
      "System Folder", "Temporary Items", "TheFindByContentFolder", "TheVolumeSettingsFolder",
      "tmp",           "Trash",    "usr",                "var",     "Volumes"};
  return list;
}

FileSysNode::FileSysNode() = default;

FileSysNode::FileSysNode(const std::string& name, const std::string& path, int64_t modificationTime) {
  // Called during construction, this virtual method runs the version of this class; an override in
  // a subclass takes no part.
  internalSetWithName(name, path, modificationTime);
}

FileSysNode::~FileSysNode() = default;

void FileSysNode::internalSetWithName(const std::string& name, const std::string& path, int64_t modificationTime) {
  // A "/" in a desktop name is stored as ":" in the path.
  m_itemName = name;
  std::replace(m_itemName.begin(), m_itemName.end(), ':', '/');
  m_pathName = path;
  m_itemDate = modificationTime;
  // This branch reads neither label nor custom icon on a network volume; both members keep the
  // values they had.
  if (DiskUtils::IsNetworkVolume(path)) {
    m_isNetworkVolume = true;
  } else {
    bool hasCustomIcon = false;
    int label = 0;
    if (DiskUtils::GetFolderIconAndLabel(path, &hasCustomIcon, &label)) {
      m_labelColor = label;
      if (hasCustomIcon) m_customIcon = s_looks->WorkspaceIcon(path);
    }
    m_isNetworkVolume = false;
  }
  m_pathIsRootVolume = pathIsRootVolume(path);
  // A volume root gets the desktop's icon even without a custom one; loadCustomIcon asks only if
  // none was set above.
  if (m_pathIsRootVolume) loadCustomIcon();
}

void FileSysNode::setItemName(const std::string& name, const std::string& path) {
  internalSetWithName(name, path, m_itemDate);
  scanForSubdirectoriesOneLevelDeep();
}

bool FileSysNode::pathIsRootVolume(const std::string& path) {
  // Counting components tells a volume from a folder inside it: "/Volumes/Disk" has three and
  // matches, "/Volumes/Disk/Photos" has four and does not.
  std::vector<std::string> parts = PathComponents(path);
  if (parts.size() == 1 && parts[0] == "/") return true;
  if (parts.size() == 3 && parts[0] == "/" && parts[1] == "Volumes") return true;
  if (parts.size() == 2 && parts[0] == "/" && parts[1] == "Network") return true;
  // Removable volumes are mounted below /media, /run/media or /mnt here.
  std::string root = PathUtils::GetVolumeRoot(path);
  // A path is a mount root when it equals its own volume root. The path "/" was answered above, so
  // a root of "/" or an empty one means no. Trimming both sides makes a trailing slash irrelevant.
  return root != "/" && !root.empty() &&
         PathUtils::RemoveTrailingSlash(root) == PathUtils::RemoveTrailingSlash(path);
}

bool FileSysNode::doesExistOnDisk() const { return DiskUtils::PathExists(pathName()); }

FileSysNode* FileSysNode::addChild(std::unique_ptr<FileSysNode> node) {
  if (!node) return nullptr;
  const std::string path = node->pathName();
  // The comparison is exact, unlike that of childWithPath, so two folders whose names differ only
  // in letter case can both be children.
  for (const auto& child : m_childrenNameAscending)
    if (child->pathName() == path) return nullptr;
  // Taken before the move; the node itself stays where it is, so the pointer remains valid once
  // the vector owns it.
  FileSysNode* child = node.get();
  m_childrenNameAscending.push_back(std::move(node));
  // Only flagged, not sorted, so a scan that adds many folders pays for one sort at the next use.
  m_childrenNameNeedSorting = true;
  m_childrenDateNeedSorting = true;
  adopt(child);
  return child;
}

FileSysNode* FileSysNode::insertChild(std::unique_ptr<FileSysNode> node, size_t index) {
  if (!node) return nullptr;
  FileSysNode* child = node.get();
  index = std::min(index, m_childrenNameAscending.size());
  // The index fixes the place only in a node without a parent, whose children are never sorted.
  // Elsewhere performSorts below may move the child to where its name belongs.
  m_childrenNameAscending.insert(m_childrenNameAscending.begin() + static_cast<long>(index), std::move(node));
  m_childrenNameNeedSorting = true;
  m_childrenDateNeedSorting = true;
  performSorts();
  adopt(child);
  return child;
}

std::unique_ptr<FileSysNode> FileSysNode::removeChildAtIndex(size_t index) {
  if (index >= m_childrenNameAscending.size()) return nullptr;
  // Ownership passes to the caller. Taking one element out leaves the others in order, so the name
  // order needs no new sort.
  std::unique_ptr<FileSysNode> child = std::move(m_childrenNameAscending[index]);
  m_childrenNameAscending.erase(m_childrenNameAscending.begin() + static_cast<long>(index));
  // The date order is rebuilt from the name order on its next use; until then it
  // must not hold the removed child.
  m_childrenDateAscending.clear();
  m_childrenDateNeedSorting = true;
  // The detached node may outlive this one, so it must not keep a pointer to it.
  child->m_parentNode = nullptr;
  return child;
}

long FileSysNode::indexOfChildWithPath(const std::string& path) const {
  for (size_t i = 0; i < m_childrenNameAscending.size(); ++i)
    if (m_childrenNameAscending[i]->pathName() == path) return static_cast<long>(i);
  return -1;
}

FileSysNode* FileSysNode::childAtIndex(long index, int sort) {
  if (index < 0 || static_cast<size_t>(index) >= m_childrenNameAscending.size()) return nullptr;
  // A node without a parent is the top of a tree: its children keep the order they were added in,
  // and whatever sort is asked for is treated as name ascending.
  if (!m_parentNode) sort = kNameAscending;
  const size_t count = m_childrenNameAscending.size();
  const size_t i = static_cast<size_t>(index);
  switch (sort) {
    case kNameAscending:
      performNameSort();
      return m_childrenNameAscending[i].get();
    case kNameDescending:
      performNameSort();
      // Descending order reads the ascending one from the end: with 5 children, index 0 takes slot
      // 4 and index 4 takes slot 0.
      return m_childrenNameAscending[count - 1 - i].get();
    case kDateAscending:
      performDateSort();
      return m_childrenDateAscending[i];
    case kDateDescending:
      performDateSort();
      return m_childrenDateAscending[count - 1 - i];
    default:
      return nullptr;
  }
}

FileSysNode* FileSysNode::childWithPath(const std::string& path) {
  // Compares each child before looking into its subtree, and does not test this node itself. Only
  // nodes already in the tree are searched; the disk is not read.
  for (const auto& child : m_childrenNameAscending) {
    if (EqualIgnoringCase(child->pathName(), path)) return child.get();
    if (child->expandable())
      if (FileSysNode* found = child->childWithPath(path)) return found;
  }
  return nullptr;
}

FileSysNode* FileSysNode::childLikeNode(const FileSysNode* node) {
  if (!node) return nullptr;
  return childWithPath(node->pathName());
}

void FileSysNode::findNodesWithPath(const std::string& path, std::vector<FileSysNode*>& nodes) {
  // Unlike childWithPath, this tests the node itself and compares exactly. Matches are appended,
  // so whatever the vector already holds stays.
  if (pathName() == path) {
    nodes.push_back(this);
    return;
  }
  for (const auto& child : m_childrenNameAscending) child->findNodesWithPath(path, nodes);
}

void FileSysNode::performNameSort() {
  // Without a parent the flag is cleared but nothing moves, which keeps the given order at the top
  // of the tree. The stable sort leaves children with equal names in their previous order.
  if (m_childrenNameNeedSorting && m_parentNode) {
    std::stable_sort(m_childrenNameAscending.begin(), m_childrenNameAscending.end(),
                     [](const auto& a, const auto& b) { return a->compareNamesAscending(*b) < 0; });
  }
  m_childrenNameNeedSorting = false;
}

void FileSysNode::performDateSort() {
  if (!m_childrenDateNeedSorting) return;
  // Rebuilt from the owning vector as it stands, so children with equal dates keep that order, and
  // below a node without a parent the date order is simply the same order.
  m_childrenDateAscending.clear();
  for (const auto& child : m_childrenNameAscending) m_childrenDateAscending.push_back(child.get());
  if (m_parentNode) {
    std::stable_sort(m_childrenDateAscending.begin(), m_childrenDateAscending.end(),
                     [](const FileSysNode* a, const FileSysNode* b) { return a->compareDatesAscending(*b) < 0; });
  }
  m_childrenDateNeedSorting = false;
}

void FileSysNode::performSorts() {
  performNameSort();
  performDateSort();
}

int FileSysNode::compareNamesAscending(const FileSysNode& other) const {
  // The file-name collation key orders digit runs by value, as the desktop does.
  std::string a = CaseFolded(m_itemName), b = CaseFolded(other.m_itemName);
  // Plain byte order would put "Shoot 10" before "Shoot 2"; these keys put 2 first. They are made
  // to be compared with strcmp, and both are newly allocated on each call, so they must be freed
  // here.
  gchar* keyA = g_utf8_collate_key_for_filename(a.c_str(), static_cast<gssize>(a.size()));
  gchar* keyB = g_utf8_collate_key_for_filename(b.c_str(), static_cast<gssize>(b.size()));
  int result = std::strcmp(keyA, keyB);
  g_free(keyA);
  g_free(keyB);
  return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int FileSysNode::compareDatesAscending(const FileSysNode& other) const {
  if (m_itemDate < other.m_itemDate) return -1;
  return m_itemDate > other.m_itemDate ? 1 : 0;
}

void FileSysNode::scanForSubdirectoriesOneLevelDeep() {
  const std::string path = pathName();
  // The empty prefix for "/" makes a child path "/Users" rather than "//Users".
  const std::string prefix = path == "/" ? std::string() : path;
  const bool log = SKLogIsActiveFor(SKDebug::SHOW_NAV_FAV_DIRSCAN_FILTER);
  if (log) SKLog("scanForSubdirectoriesOneLevelDeep: scanning '%s'", path.c_str());
  DirectoryFilter filter;
  FindFiles finder(path, FindFiles::kTopLevelOnly | FindFiles::kNoFiles, filter);
  if (log) SKLog("scanForSubdirectoriesOneLevelDeep: complete");
  for (const DiskUtils::FileInfo& entry : finder.GetEntries()) {
    // Child paths are built without a trailing slash, because addChild and indexOfChildWithPath
    // compare them character by character.
    std::string name = PathUtils::RemoveTrailingSlash(entry.name);
    if (name.empty()) continue;
    std::string childPath = prefix + "/" + name;
    if (shouldIgnorePath(childPath, path, name)) continue;
    // addChild drops a folder whose path is already present, so scanning over existing children
    // makes no duplicates.
    addChild(std::make_unique<FileSysNode>(name, childPath, entry.modificationTime));
  }
}

bool FileSysNode::shouldIgnorePath(const std::string& path, const std::string& parentPath,
                                   const std::string& folderName) const {
  const auto& list = IgnoreList();
  const bool listed = std::find(list.begin(), list.end(), folderName) != list.end();
  // Directly under a volume root the list alone decides: "/Volumes/Disk/tmp" is hidden. In
  // "/Volumes/Disk/Photos/tmp" the parent is an ordinary folder, so that one is shown.
  if (pathIsRootVolume(parentPath)) return listed;
  std::vector<std::string> parts = PathComponents(path);
  if (parts.size() == 2 && parts[0] == "/")
    return parts[1][0] == '.' || std::find(list.begin(), list.end(), parts[1]) != list.end();
  return false;
}

bool FileSysNode::rescanForChildren() {
  if (m_isOffline) return false;
  bool hasCustomIcon = false;
  int label = 0;
  if (DiskUtils::GetFolderIconAndLabel(pathName(), &hasCustomIcon, &label)) m_labelColor = label;

  // The old nodes are set aside so the scan fills an empty vector; otherwise addChild would reject
  // every folder already known and removed folders would go unnoticed.
  std::vector<std::unique_ptr<FileSysNode>> old;
  old.swap(m_childrenNameAscending);
  // These pointers must go before the nodes they refer to can be destroyed along with the old
  // vector.
  m_childrenDateAscending.clear();
  const size_t oldCount = old.size();
  m_childrenNameAscending.reserve(oldCount);
  scanForSubdirectoriesOneLevelDeep();
  // Equal counts do not prove equal content: with one folder gone and another added the sizes
  // agree, and the unmatched new folder sets the flag in the loop below.
  bool changed = m_childrenNameAscending.size() != oldCount;

  // Keeping the old node keeps its own children, icon and date: expanded branches
  // survive without being listed again.
  for (auto& fresh : m_childrenNameAscending) {
    auto match = std::find_if(old.begin(), old.end(), [&](const std::unique_ptr<FileSysNode>& o) {
      return o && EqualIgnoringCase(o->pathName(), fresh->pathName());
    });
    if (match == old.end()) {
      changed = true;
      continue;
    }
    (*match)->m_labelColor = fresh->m_labelColor;
    // The assignment destroys the node made for the listing and puts the old one in its slot; its
    // parent pointer already refers to this node.
    fresh = std::move(*match);
    // A matched entry leaves the list, so no old node is used twice. Those left at the end belong
    // to folders no longer listed and are deleted with their subtrees on return, which ends the
    // validity of any pointer to them.
    old.erase(match);
  }
  m_childrenNameNeedSorting = true;
  m_childrenDateNeedSorting = true;
  return changed;
}

bool FileSysNode::rescanChildrenForChildren(const FavoritesNavigatorSettings& settings) {
  if (m_isOffline || m_childrenNameAscending.empty()) return false;
  // The kind of this node, not that of each child, chooses which of the two settings applies.
  if (m_isNetworkVolume ? !settings.searchForChildFoldersOnServers : !settings.searchForChildFoldersOnLocalDisks)
    return false;
  bool changed = false;
  // The loop does not stop at the first change, since each child needs its own listing.
  for (const auto& child : m_childrenNameAscending)
    if (child->rescanForChildren()) changed = true;
  return changed;
}

void FileSysNode::refresh() {
  if (m_isOffline || pathName().empty()) return;
  doRefresh();
}

void FileSysNode::doRefresh() {
  if (m_isOffline) return;
  // Lists this folder, then descends only into children that already have children, so branches
  // not yet listed stay unread. With an empty path the node is not listed, but its children are
  // still visited; refresh returns early in that case.
  if (!pathName().empty()) rescanForChildren();
  for (const auto& child : m_childrenNameAscending)
    if (child->expandable()) child->doRefresh();
}

void FileSysNode::setOffline(bool offline) {
  m_isOffline = offline;
  if (offline) {
    // Clearing the owning vector deletes the whole subtree, so the plain pointers are dropped
    // first. Pointers to descendants kept elsewhere are invalid from here on.
    m_childrenDateAscending.clear();
    m_childrenNameAscending.clear();
    return;
  }
  // Dropped first because loadCustomIcon keeps an icon that is already there, and the old one
  // would survive the return online.
  m_customIcon.reset();
  // Copies, because internalSetWithName takes references and overwrites these same members while
  // still reading its arguments.
  const std::string name = m_itemName, path = m_pathName;
  internalSetWithName(name, path, m_itemDate);
  refresh();
}

bool FileSysNode::renameTo(const std::string& requestedName) {
  // The tree shows ":" as "/", so a typed "/" means ":" on disk; the name can then
  // never reach outside the parent folder.
  std::string newName = requestedName;
  std::replace(newName.begin(), newName.end(), '/', ':');
  if (newName.empty() || newName == "." || newName == "..") {
    AppUtils::PlayAlertSound();
    return false;
  }
  // Copied now, since internalSetWithName overwrites m_pathName before the notification needs the
  // old value.
  const std::string oldPath = m_pathName;
  const std::string trimmed = PathUtils::RemoveTrailingSlash(oldPath);
  const size_t slash = trimmed.rfind('/');
  if (slash == std::string::npos) {
    AppUtils::PlayAlertSound();
    return false;
  }
  // The parent part keeps its slash: for "/Photos/Trip" the last slash is at 7, so the first 8
  // characters, "/Photos/", are joined to the new name.
  const std::string newPath = trimmed.substr(0, slash + 1) + newName;
  if (DiskUtils::PathExists(newPath)) {
    // Entering the current name again also ends here, and is refused without the sound.
    if (!EqualIgnoringCase(newPath, trimmed)) AppUtils::PlayAlertSound();
    return false;
  }
  if (!DiskUtils::Rename(trimmed, newPath)) {
    AppUtils::PlayAlertSound();
    return false;
  }
  // Updated before posting, so observers that look at the node already find the new name and path.
  internalSetWithName(newName, newPath, m_itemDate);
  FileSysNodeNotification notification;
  notification.name = VT_NodeRenamed;
  notification.node = this;
  notification.oldPath = oldPath;
  notification.newPath = newPath;
  Post(notification);
  return true;
}

FileSysNode* FileSysNode::addUntitledFolder() {
  const std::string base = "Untitled Folder";
  const std::string folder = pathName();
  std::string name = base;
  std::string candidate = folder + "/" + name;
  int counter = 1;
  // Ends at the first name that is free and can be created: "Untitled Folder", then "Untitled
  // Folder 1" and so on. A failed creation also moves on to the next number, so a folder that
  // cannot be written to costs 1000 attempts before null is answered.
  while (DiskUtils::PathExists(candidate) || !DiskUtils::CreateDirectoryPath(candidate + "/")) {
    if (counter > 999) return nullptr;
    name = base + " " + std::to_string(counter);
    candidate = folder + "/" + name;
    ++counter;
  }
  FileSysNode* child = addChild(std::make_unique<FileSysNode>(name, candidate, static_cast<int64_t>(time(nullptr))));
  if (!child) return nullptr;
  FileSysNodeNotification notification;
  notification.name = VT_NodeFolderCreated;
  notification.node = this;
  notification.newNode = child;
  notification.newPath = candidate;
  Post(notification);
  // Sorting moves the owning pointers and not the nodes, so child is still valid to return.
  performSorts();
  return child;
}

bool FileSysNode::moveFilesToTrash(const std::vector<std::string>& paths) {
  DiskUtils::MoveToTrash(paths);
  // The listeners drop the paths whatever the Trash reported.
  for (const std::string& path : paths) {
    FileSysNodeNotification notification;
    notification.name = VT_PathMovedToTrash;
    notification.path = path;
    Post(notification);
  }
  return true;
}

void FileSysNode::setLabelColor(long label) {
  DiskUtils::SetLabelColor(pathName(), static_cast<int>(label));
  m_labelColor = label;
}

void FileSysNode::loadCustomIcon() {
  // An icon already held wins; to load it afresh, m_customIcon has to be reset first, as
  // setOffline does.
  if (!m_customIcon) m_customIcon = s_looks->WorkspaceIcon(pathName());
}

std::shared_ptr<FileSysNodeIcon> FileSysNode::getIcon() const {
  if (m_customIcon) return m_customIcon;
  return s_looks->GenericFolderIcon();
}

void FileSysNode::dumpTree() const {
  SKLog("0x%lx %s", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)), pathName().c_str());
  for (const auto& child : m_childrenNameAscending) child->dumpTree();
}
