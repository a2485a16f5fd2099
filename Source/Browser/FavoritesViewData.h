// The one model behind every favourites pane: the user's favourite folders, saved
// searches and multi-folders, loaded from the setting FavoritePaths and saved back
// after every change; saved searches and multi-folders are XML files in the
// preferences folder. Views learn of changes only from the notifications it posts.
//
// Threads: main thread only. Volume notifications are acted on 0.01 s later on the
// main context.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Browser/FavoritesNode.h"
#include "Browser/FileSysNavigatorViewData.h"
#include "Browser/NavigatorFavoritesCommonCore.h"
#include "Document/FileSysNode.h"
#include "Document/MultiFolderFavorites.h"

class CPreferences;
class XMLDocument;

// Posted through SKNotificationCenter (no payload; the object is the one model).
inline constexpr char VTFavoritesViewDataChanged[] = "VTFavoritesViewDataChanged";
inline constexpr char VTFavoritesViewPrepareRefreshVisible[] = "VTFavoritesViewPrepareRefreshVisible";
inline constexpr char VTFavoritesViewRefreshVisible[] = "VTFavoritesViewRefreshVisible";

inline constexpr char kFavoritePathsKey[] = "FavoritePaths";

class FavoritesViewData {
 public:
  // Asks for a multi-folder's name, pre-filled; "" when cancelled. The shell installs
  // the real dialog; the null one cancels.
  using MultiFolderNameDialog = std::function<std::string(const std::string& proposedName)>;
  static void SetMultiFolderNameDialog(MultiFolderNameDialog dialog);

  // Where the model reads and writes. The defaults are the current settings store's
  // preferences, the preferences folder and the volumes DiskUtils lists.
  struct Sources {
    CPreferences* preferences = nullptr;
    // Without `preferences`: the current store's, asked at each use (the shared model
    // outlives the stores of the tests that made it).
    bool currentPreferences = false;
    std::string preferencesFolder;  // trailing "/" optional
    std::function<std::vector<NavigatorPlace>()> volumes;
  };
  static Sources DefaultSources();

  // Loads the list and becomes the shared instance.
  explicit FavoritesViewData(Sources sources);
  ~FavoritesViewData();
  FavoritesViewData(const FavoritesViewData&) = delete;
  FavoritesViewData& operator=(const FavoritesViewData&) = delete;

  // The shared instance; the first call creates it with the default sources.
  static FavoritesViewData* sharedFavoritesViewData();
  static FavoritesViewData* sharedInstanceIfAny();
  // What documents reach of the shared instance while it exists (the program's
  // multi-folder favourites service); without one nothing is added or found.
  static MultiFolderFavoritesSeam& DocumentsSeam();
  // Writes FavoritePaths when the instance exists.
  static void saveSharedFavoritesViewData();
  // Saves, then deletes the instance.
  static void saveSharedFavoritesViewDataAndTerminate();
  // Copies FavoritePaths between preferences (an absent key gives an empty list).
  static void importExportPreferencesFrom(CPreferences* source, CPreferences* target);

  FileSysNode* rootNode() { return m_rootNode.get(); }
  void refresh();
  void propagateChanges();
  bool pathExists(const std::string& path) const;
  void addPathToFavorites(const std::string& path);
  // Stores the search's settings under the name (asking before replacing a
  // favourite's file); nothing is added when the file cannot be written.
  void addSearchToFavorites(const std::string& name, XMLDocument& searchSettings);
  // The new node's identifier, or 0 when nothing was added.
  uint32_t addMultiFolderToFavorites(const std::string& proposedName, XMLDocument& multiFolders);
  bool loadMultiFolderFavorite(uint32_t nodeID, XMLDocument& document);
  bool saveMultiFolderFavorite(uint32_t nodeID, const XMLDocument& document);
  // Removes the favourite with the node's path (a saved search or multi-folder also
  // loses its file); nothing for a node that is no favourite itself.
  void removeNodeFromFavorites(const FileSysNode* node);
  // Text of the root's InternalName child of the XML file, else the default name.
  static std::string getInternalDocumentName(const std::string& path, const std::string& defaultName);

  // The file paths saved searches and multi-folders get for a name.
  std::string savedSearchPathForName(const std::string& name) const;
  std::string multiFolderPathForName(const std::string& name) const;

  void handleVolumeMounted();
  void handleVolumeUnmounted();
  void volumeMounted();
  void volumeUnmounted();
  void handleNodeRenamed(const std::string& oldPath, const std::string& newPath);
  void handleNodeNewFolder(const FileSysNode* newNode);
  void handlePathTrashed(const std::string& path);

  // Writes FavoritePaths from the list.
  void save();

 private:
  std::string storedPathOf(const FileSysNode& node) const;
  FileSysNode* favoriteWithExactPath(const std::string& path) const;

  CPreferences* Preferences() const;

  Sources m_sources;
  std::unique_ptr<FileSysNode> m_rootNode;
  std::vector<int> m_notificationIDs;
  int m_nodeObserverID = 0;
  DelayedVolumeCalls m_volumeCalls{[this](bool mounted) { mounted ? volumeMounted() : volumeUnmounted(); }};
};
