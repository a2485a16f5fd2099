// The program's notification centre: named notifications, optionally with an object, delivered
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

// Notifications with an object (the poster, e.g. a window): an object observer added
// with a non-null object hears only posts with that object; with null, every post of
// the name. Plain observers hear posts with any object.
using ObjectObserver = std::function<void(const std::string& name, const void* object)>;
int AddObserver(const std::string& name, const void* object, ObjectObserver observer);
void PostNotification(const std::string& name, const void* object);

}  // namespace SKNotificationCenter
