// What documents need of the favourites: adding a multi-folder favourite, reading
// and writing its file by node id, and the renaming notices of the favourite nodes
// (multi-folder and saved-search), which carry the node id and the new name. The
// program's start-up hands over the favourites model's half as a program service;
// without it nothing is added and no favourite is found. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class XMLDocument;

inline constexpr char VTMultiFolderNodeNameChanged[] = "VTMultiFolderNodeNameChanged";
inline constexpr char VTMultiFolderNodeNameKey[] = "VTMultiFolderNodeNameKey";
// The saved-search node's notice is "VTSearchNodeNameChanged" with "VTSearchNodeNameKey"
// (the browser's SearchNode names them).
inline constexpr char kSearchNodeNameChangedNotice[] = "VTSearchNodeNameChanged";

class MultiFolderFavoritesSeam {
 public:
  virtual ~MultiFolderFavoritesSeam() = default;
  // Stores the definition as a new favourite named `name`; its node id, 0 when none was added.
  virtual uint32_t AddMultiFolderToFavorites(const std::string& /*name*/, XMLDocument& /*definition*/) { return 0; }
  // Reads / writes the favourite's file; false when there is no such node or the file failed.
  virtual bool LoadMultiFolderFavorite(uint32_t /*nodeID*/, XMLDocument& /*definition*/) { return false; }
  virtual bool SaveMultiFolderFavorite(uint32_t /*nodeID*/, const XMLDocument& /*definition*/) { return false; }
};
// The program's favourites, or the null one that adds and finds nothing.
MultiFolderFavoritesSeam& GetMultiFolderFavoritesSeam();

// One renaming notice: VTMultiFolderNodeNameChanged or VTSearchNodeNameChanged,
// object = the node id, user info = the new name under the node kind's key.
struct FavoriteNodeNameNotification {
  std::string name;
  uint32_t nodeID = 0;
  bool hasNewName = false;
  std::string newName;
};

namespace FavoriteNodeNotifications {
using Observer = std::function<void(const FavoriteNodeNameNotification&)>;
// Answers an id for RemoveObserver (never 0).
int AddObserver(Observer observer);
void RemoveObserver(int id);
// Posts the name on the default centre, then tells the observers in the order they were added.
void Post(const FavoriteNodeNameNotification& note);
}  // namespace FavoriteNodeNotifications
