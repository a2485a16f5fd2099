/*
 * Resolves the favourites service on each call, falling back to a do-nothing object, and keeps a
 * process-wide id-ordered table of observers that Post walks after telling the notification
 * centre.
 */
#include "Document/MultiFolderFavorites.h"

#include <map>
#include <vector>

#include "Foundation/ProgramServices.h"
#include "Settings/SKNotificationCenter.h"

namespace {
MultiFolderFavoritesSeam gNullSeam;

// Built on first use, so it exists whenever an observer registers.
std::map<int, FavoriteNodeNotifications::Observer>& Observers() {
  static std::map<int, FavoriteNodeNotifications::Observer> observers;
  return observers;
}
int gNextObserverID = 1;
}  // namespace

MultiFolderFavoritesSeam& GetMultiFolderFavoritesSeam() {
  MultiFolderFavoritesSeam* program = GetProgramServices().multiFolderFavorites;
  return program ? *program : gNullSeam;
}

namespace FavoriteNodeNotifications {

int AddObserver(Observer observer) {
  const int id = gNextObserverID++;
  Observers()[id] = std::move(observer);
  return id;
}

void RemoveObserver(int id) { Observers().erase(id); }

void Post(const FavoriteNodeNameNotification& note) {
  SKNotificationCenter::PostNotification(note.name);
  // A copy: an observer may remove itself (a document that closes) while being told.
  std::vector<std::pair<int, Observer>> observers(Observers().begin(), Observers().end());
  // Each id is looked up again because an observer told earlier may have removed this one, whose
  // copy remains here.
  for (auto& [id, observer] : observers)
    if (Observers().count(id)) observer(note);
}

}  // namespace FavoriteNodeNotifications
