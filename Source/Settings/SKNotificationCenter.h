// The program's notification centre: named notifications without payload, delivered
// at once to every observer of the name, in the order they were added. Main thread
// only.
#pragma once

#include <functional>
#include <string>

namespace SKNotificationCenter {

using Observer = std::function<void(const std::string& name)>;

// Answers an id for RemoveObserver (never 0).
int AddObserver(const std::string& name, Observer observer);
// An unknown id is ignored.
void RemoveObserver(int id);
void PostNotification(const std::string& name);

}  // namespace SKNotificationCenter
