#include "Settings/SKNotificationCenter.h"

#include <map>
#include <utility>
#include <vector>

namespace SKNotificationCenter {
namespace {

struct Entry {
  std::string name;
  Observer observer;
};

std::map<int, Entry>& Observers() {
  static std::map<int, Entry> observers;
  return observers;
}

int gNextId = 1;

}  // namespace

int AddObserver(const std::string& name, Observer observer) {
  const int id = gNextId++;
  Observers()[id] = Entry{name, std::move(observer)};
  return id;
}

void RemoveObserver(int id) { Observers().erase(id); }

void PostNotification(const std::string& name) {
  // Copied first: an observer may add or remove observers while it runs.
  std::vector<Observer> targets;
  for (const auto& [id, entry] : Observers())
    if (entry.name == name) targets.push_back(entry.observer);
  for (const Observer& o : targets) o(name);
}

}  // namespace SKNotificationCenter
