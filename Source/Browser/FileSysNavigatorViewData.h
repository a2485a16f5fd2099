// The one model behind every folder navigator pane: the mounted volumes and the
// desktop's sidebar folders at the top, their folders below. It keeps nothing on
// disk; panes learn of changes only from the notifications it posts.
//
// Threads: main thread only. Volume notifications are acted on 0.01 s later on the
// main context.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Browser/NavigatorFavoritesCommonCore.h"
#include "Document/FileSysNode.h"

// Notifications posted through SKNotificationCenter (no payload; the object is the
// one model).
inline constexpr char VTNavigatorViewDataChanged[] = "VTNavigatorViewDataChanged";
inline constexpr char VTNavigatorViewPrepareRefreshVisible[] = "VTNavigatorViewPrepareRefreshVisible";
inline constexpr char VTNavigatorViewRefreshVisible[] = "VTNavigatorViewRefreshVisible";
// The models also observe "VT_VolumeMounted" and "VT_VolumeUnmounted", which the
// shell's volume monitor posts through SKNotificationCenter.

// One mounted volume or sidebar folder as the model sees it.
struct NavigatorPlace {
  std::string displayName;
  std::string path;
};

class FileSysNavigatorViewData {
 public:
  // Where the top level comes from. The defaults read DiskUtils::GetVolumes and the
  // desktop's sidebar (the home folder, then the GTK bookmarks file).
  struct Sources {
    std::function<std::vector<NavigatorPlace>()> volumes;
    // False when the sidebar list cannot be read.
    std::function<bool(std::vector<NavigatorPlace>&)> sidebarItems;
    // The setting FavoritesNavigatorShowFinderSidebarItemsInNavigator.
    bool showSidebarItems = true;
  };
  static Sources DefaultSources();
  // The volumes DiskUtils lists, in its order.
  static std::vector<NavigatorPlace> MountedVolumes();
  // The home folder, then each local folder of the GTK bookmarks file with its label
  // (else the folder's display name). False when there is no home folder.
  static bool ReadDesktopSidebarItems(std::vector<NavigatorPlace>& items);

  // Builds the top level and becomes the shared instance.
  explicit FileSysNavigatorViewData(Sources sources);
  ~FileSysNavigatorViewData();
  FileSysNavigatorViewData(const FileSysNavigatorViewData&) = delete;
  FileSysNavigatorViewData& operator=(const FileSysNavigatorViewData&) = delete;

  // The shared instance; the first call creates it with the default sources.
  static FileSysNavigatorViewData* sharedNavigatorViewData();
  // The shared instance, or null.
  static FileSysNavigatorViewData* sharedInstanceIfAny();
  // Deletes the shared instance when there is one.
  static void sharedNavigatorViewDataTerminate();

  FileSysNode* rootNode() { return m_rootNode.get(); }
  // Posts PrepareRefreshVisible, RefreshVisible, then DataChanged.
  void refresh();
  void propagateChanges();
  // Appends one sidebar folder when it lies on a listed volume (for paths under a
  // volumes folder), exists, is a folder and is no application bundle, "rtfd" or
  // "cannedsearch" item.
  void addItemWithName(const std::string& name, const std::string& path, const std::vector<NavigatorPlace>& volumes);
  void addSidebarFavorites();

  // Schedule volumeMounted / volumeUnmounted 0.01 s later.
  void handleVolumeMounted();
  void handleVolumeUnmounted();
  // Appends the volumes that are not yet top-level items.
  void volumeMounted();
  // Drops the top-level items whose folder has gone.
  void volumeUnmounted();
  void handleNodeRenamed(const std::string& oldPath, const std::string& newPath);
  void handleNodeNewFolder(const FileSysNode* newNode);
  void handlePathTrashed(const std::string& path);

 private:

  Sources m_sources;
  std::unique_ptr<FileSysNode> m_rootNode;
  std::vector<int> m_notificationIDs;
  int m_nodeObserverID = 0;
  DelayedVolumeCalls m_volumeCalls{[this](bool mounted) { mounted ? volumeMounted() : volumeUnmounted(); }};
};
