/*
 * Builds a tree whose top level is the mounted volumes followed by the sidebar folders, and keeps
 * it current. The constructor fills it from the functions in Sources, then registers for volume
 * and file notifications. File handlers look up the affected node by path, edit it directly at the
 * top level or have a deeper node's parent rescan, then announce the change. Volume events go
 * through a delayed call first, and announce only when the top level really changed. A static
 * pointer names the current model; it is set on construction and cleared on destruction.
 */
#include "Browser/FileSysNavigatorViewData.h"

#include <glib.h>

#include <algorithm>
#include <sstream>

#include "Browser/NavigatorFavoritesCommonCore.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"
#include "Foundation/XMLDocument.h"
#include "Settings/PreferencesNative.h"
#include "Settings/SKNotificationCenter.h"

namespace {

// Not an owning smart pointer: the constructor stores itself here, and
// sharedNavigatorViewDataTerminate deletes whatever it names.
FileSysNavigatorViewData* s_shared = nullptr;

// Posted by the shell's volume monitor; several headers of the program name them.
constexpr char kVolumeMounted[] = "VT_VolumeMounted";
constexpr char kVolumeUnmounted[] = "VT_VolumeUnmounted";


// Compares the start of the path with each volume's path, so a volume at "/media/usb" holds
// "/media/usb/Photos". A path shorter than the volume's cannot match, because compare clips the
// range.
bool VolumeHoldsPath(const std::vector<NavigatorPlace>& volumes, const std::string& path) {
  for (const NavigatorPlace& volume : volumes) {
    // The start-up volume "/" is a prefix of everything and proves nothing.
    if (volume.path.size() <= 1) continue;
    if (path.compare(0, volume.path.size(), volume.path) == 0) return true;
  }
  return false;
}

}  // namespace

// The sidebar setting is read once here, so a later change to it does not reach a model already
// built from these sources.
FileSysNavigatorViewData::Sources FileSysNavigatorViewData::DefaultSources() {
  Sources sources;
  sources.volumes = &FileSysNavigatorViewData::MountedVolumes;
  sources.sidebarItems = &FileSysNavigatorViewData::ReadDesktopSidebarItems;
  sources.showSidebarItems = GetFavoritesNavigatorSettings().showFinderSidebarItemsInNavigator;
  return sources;
}

std::vector<NavigatorPlace> FileSysNavigatorViewData::MountedVolumes() {
  std::vector<DiskUtils::VolInfo> volumes;
  DiskUtils::GetVolumes(volumes);
  std::vector<NavigatorPlace> places;
  for (const DiskUtils::VolInfo& volume : volumes) places.push_back({volume.GetDisplayName(), volume.GetPath()});
  return places;
}

bool FileSysNavigatorViewData::ReadDesktopSidebarItems(std::vector<NavigatorPlace>& items) {
  const char* home = g_get_home_dir();
  if (!home || !*home) return false;
  // The home folder goes in before any file is read, so a missing bookmarks file still yields one
  // item and a result of true.
  items.push_back({NavigatorDisplayNameForPath(home), home});

  std::string text;
  const std::string configured = std::string(g_get_user_config_dir()) + "/gtk-3.0/bookmarks";
  if (!ReadFileToString(configured, text) && !ReadFileToString(std::string(home) + "/.gtk-bookmarks", text))
    return true;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const size_t space = line.find(' ');
    const std::string uri = line.substr(0, space);
    const std::string label = space == std::string::npos ? std::string() : line.substr(space + 1);
    // Only local folders resolve without asking the user anything.
    gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
    if (!path) continue;
    std::string folder = path;
    g_free(path);
    // The size test keeps the root folder "/" from being stripped to an empty path.
    if (folder.size() > 1) folder = PathUtils::RemoveTrailingSlash(folder);
    items.push_back({label.empty() ? NavigatorDisplayNameForPath(folder) : label, folder});
  }
  return true;
}

FileSysNavigatorViewData::FileSysNavigatorViewData(Sources sources) : m_sources(std::move(sources)) {
  const bool log = SKLogIsActiveFor(SKDebug::NAVIGATOR_LOGGING);
  if (log) SKLog("FileSysNavigatorViewData init entered");
  // Set before the first notification goes out, so an observer that asks for the shared model gets
  // this one instead of constructing a second.
  s_shared = this;
  m_rootNode = std::make_unique<FileSysNode>();

  const std::vector<NavigatorPlace> volumes = m_sources.volumes ? m_sources.volumes() : std::vector<NavigatorPlace>();
  for (const NavigatorPlace& volume : volumes) {
    auto node = std::make_unique<FileSysNode>();
    node->setItemName(volume.displayName, volume.path);
    SKLogIf(SKDebug::NAVIGATOR_VOLUME_LOGGING, "Adding volume with display name: '%s' at path: '%s'",
            volume.displayName.c_str(), volume.path.c_str());
    m_rootNode->addChild(std::move(node));
  }
  if (m_sources.showSidebarItems) {
    if (log) SKLog("FileSysNavigatorViewData init addSidebarFavorites");
    addSidebarFavorites();
  }
  // One announcement covers the whole top level, after volumes and sidebar folders are both in
  // place.
  propagateChanges();

  // The volume observers go through the static pointer and do nothing when it is null, while the
  // node observer below captures this object and relies on the destructor to unregister it.
  m_notificationIDs.push_back(SKNotificationCenter::AddObserver(kVolumeMounted, [](const std::string&) {
    if (s_shared) s_shared->handleVolumeMounted();
  }));
  m_notificationIDs.push_back(SKNotificationCenter::AddObserver(kVolumeUnmounted, [](const std::string&) {
    if (s_shared) s_shared->handleVolumeUnmounted();
  }));
  m_nodeObserverID = FileSysNodeNotifications::AddObserver([this](const FileSysNodeNotification& n) {
    if (n.name == VT_NodeRenamed)
      handleNodeRenamed(n.oldPath, n.newPath);
    else if (n.name == VT_NodeFolderCreated)
      handleNodeNewFolder(n.newNode);
    else if (n.name == VT_PathMovedToTrash)
      handlePathTrashed(n.path);
  });
  if (log) SKLog("FileSysNavigatorViewData init exit");
}

// Observers are removed before the tree is freed, so no notification can reach a handler without a
// root node. The shared pointer is cleared only if it still names this object, since a newer model
// may have replaced it.
FileSysNavigatorViewData::~FileSysNavigatorViewData() {
  for (int id : m_notificationIDs) SKNotificationCenter::RemoveObserver(id);
  FileSysNodeNotifications::RemoveObserver(m_nodeObserverID);
  m_rootNode.reset();
  if (s_shared == this) s_shared = nullptr;
}

FileSysNavigatorViewData* FileSysNavigatorViewData::sharedNavigatorViewData() {
  // The result of new is not kept because the constructor itself stores the object in s_shared.
  if (!s_shared) new FileSysNavigatorViewData(DefaultSources());
  return s_shared;
}

FileSysNavigatorViewData* FileSysNavigatorViewData::sharedInstanceIfAny() { return s_shared; }

void FileSysNavigatorViewData::sharedNavigatorViewDataTerminate() { delete s_shared; }

void FileSysNavigatorViewData::refresh() {
  SKNotificationCenter::PostNotification(VTNavigatorViewPrepareRefreshVisible);
  SKNotificationCenter::PostNotification(VTNavigatorViewRefreshVisible);
  propagateChanges();
}

void FileSysNavigatorViewData::propagateChanges() {
  SKNotificationCenter::PostNotification(VTNavigatorViewDataChanged);
}

// Asks for the volumes afresh and passes the same list on for every item, so addItemWithName need
// not query them again.
void FileSysNavigatorViewData::addSidebarFavorites() {
  const std::vector<NavigatorPlace> volumes = m_sources.volumes ? m_sources.volumes() : std::vector<NavigatorPlace>();
  std::vector<NavigatorPlace> items;
  if (!m_sources.sidebarItems || !m_sources.sidebarItems(items)) return;
  for (const NavigatorPlace& item : items)
    if (!item.displayName.empty() && !item.path.empty()) addItemWithName(item.displayName, item.path, volumes);
}

void FileSysNavigatorViewData::addItemWithName(const std::string& name, const std::string& path,
                                               const std::vector<NavigatorPlace>& volumes) {
  if (name.empty() || path.empty()) return;
  // A path under a volumes folder needs a listed volume as well as an existing directory; the
  // directory test alone would accept a folder there that belongs to no listed volume.
  if (NavigatorPathIsUnderVolumesFolder(path) && !VolumeHoldsPath(volumes, path)) return;
  if (!DiskUtils::IsDirectory(path)) return;
  std::string extension = PathUtils::GetExtension(path);
  // Lower-casing makes the test ignore case, so "Mail.APP" is left out like "Mail.app". The ASCII
  // version does not depend on the locale.
  for (char& c : extension) c = static_cast<char>(g_ascii_tolower(c));
  if (extension == "app" || extension == "rtfd" || extension == "cannedsearch") return;
  auto node = std::make_unique<FileSysNode>();
  node->setItemName(name, path);
  node->loadCustomIcon();
  SKLogIf(SKDebug::NAVIGATOR_VOLUME_LOGGING, "Adding Sidebar item with display name: '%s' at path: '%s'", name.c_str(),
          path.c_str());
  m_rootNode->addChild(std::move(node));
}

void FileSysNavigatorViewData::handleVolumeMounted() { m_volumeCalls.Schedule(true); }

void FileSysNavigatorViewData::handleVolumeUnmounted() { m_volumeCalls.Schedule(false); }

// Compares the current volume list with the tree instead of relying on the event to name a volume.
// A repeated event therefore adds nothing and posts nothing. A model that is no longer the shared
// one ignores the call.
void FileSysNavigatorViewData::volumeMounted() {
  if (s_shared != this) return;
  bool appended = false;
  const std::vector<NavigatorPlace> volumes = m_sources.volumes ? m_sources.volumes() : std::vector<NavigatorPlace>();
  for (const NavigatorPlace& volume : volumes) {
    if (m_rootNode->indexOfChildWithPath(volume.path) >= 0) continue;
    auto node = std::make_unique<FileSysNode>();
    node->setItemName(volume.displayName, volume.path);
    if (m_rootNode->addChild(std::move(node))) appended = true;
  }
  if (appended) propagateChanges();
}

void FileSysNavigatorViewData::volumeUnmounted() {
  if (s_shared != this || m_rootNode->childrenCount() == 0) return;
  bool removed = false;
  // The loop header has no increment: a kept child advances the index, while a removal shifts the
  // children and restarts the scan at 0. A child with an empty path is kept.
  for (size_t i = 0; i < m_rootNode->childrenCount();) {
    FileSysNode* child = m_rootNode->childAtIndex(static_cast<long>(i), FileSysNode::kNameAscending);
    const std::string path = child ? child->pathName() : std::string();
    if (!path.empty() && !DiskUtils::IsDirectory(path)) {
      m_rootNode->removeChildAtIndex(i);
      removed = true;
      i = 0;
      continue;
    }
    ++i;
  }
  if (removed) propagateChanges();
}

// Tries the old path first, then the new one, since the node may already carry its new name. A
// top-level item has no folder node above it to rescan, so it is renamed in place; a deeper one is
// refreshed through its parent.
void FileSysNavigatorViewData::handleNodeRenamed(const std::string& oldPath, const std::string& newPath) {
  FileSysNode* node = m_rootNode->childWithPath(oldPath);
  if (!node) node = m_rootNode->childWithPath(newPath);
  if (!node) return;
  if (node->parentNode() == m_rootNode.get())
    node->setItemName(NavigatorDisplayNameForPath(newPath), newPath);
  else if (node->parentNode())
    node->parentNode()->rescanForChildren();
  propagateChanges();
}

void FileSysNavigatorViewData::handleNodeNewFolder(const FileSysNode* newNode) {
  if (!newNode || !newNode->parentNode()) return;
  // The new node serves only to supply its parent's path. This tree's own node for that folder is
  // looked up and rescanned, and nothing happens if the tree has none.
  FileSysNode* match = m_rootNode->childWithPath(newNode->parentNode()->pathName());
  if (!match) return;
  match->rescanForChildren();
  propagateChanges();
}

void FileSysNavigatorViewData::handlePathTrashed(const std::string& path) {
  if (path.empty()) return;
  FileSysNode* node = m_rootNode->childWithPath(path);
  if (!node) return;
  if (node->parentNode() == m_rootNode.get()) {
    // Removal works by index, so the node found by path is looked up again as a child of the root.
    // The node must not be used after that.
    const long index = m_rootNode->indexOfChildWithPath(node->pathName());
    if (index >= 0) m_rootNode->removeChildAtIndex(static_cast<size_t>(index));
  } else if (node->parentNode()) {
    node->parentNode()->rescanForChildren();
  }
  propagateChanges();
}
