/*
 * Observers sit in one map keyed by a rising id, so walking it gives the order of adding; a post
 * collects the matching entries, then calls them.
 */
#include "Settings/SKNotificationCenter.h"

#include <map>
#include <utility>
#include <vector>

namespace SKNotificationCenter {
namespace {

// Each AddObserver overload fills one callback and leaves the other empty, which PostNotification
// uses to choose the call.
struct Entry {
  std::string name;
  Observer observer;
  ObjectObserver objectObserver;
  const void* object = nullptr;
};

std::map<int, Entry>& Observers() {
  static std::map<int, Entry> observers;
  return observers;
}

// Only ever incremented, so a stale id cannot remove a later observer.
int gNextId = 1;

}  // namespace

int AddObserver(const std::string& name, Observer observer) {
  const int id = gNextId++;
  Observers()[id] = Entry{name, std::move(observer), {}, nullptr};
  return id;
}

int AddObserver(const std::string& name, const void* object, ObjectObserver observer) {
  const int id = gNextId++;
  Observers()[id] = Entry{name, {}, std::move(observer), object};
  return id;
}

void RemoveObserver(int id) { Observers().erase(id); }

void PostNotification(const std::string& name) { PostNotification(name, nullptr); }

void PostNotification(const std::string& name, const void* object) {
  // Copied first: an observer may add or remove observers while it runs.
  std::vector<Entry> targets;
  for (const auto& [id, entry] : Observers()) {
    if (entry.name != name) continue;
    // An entry for object A skips posts with B or null.
    if (entry.objectObserver && entry.object && entry.object != object) continue;
    targets.push_back(entry);
  }
  // An observer removed during this loop is still called; one added waits for the next post.
  for (const Entry& e : targets) {
    if (e.observer)
      e.observer(name);
    else
      e.objectObserver(name, object);
  }
}

}  // namespace SKNotificationCenter
