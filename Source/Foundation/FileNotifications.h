// Folder-change notifications: while watching is on, every folder an open
// contact sheet shows has one subscription (a GIO file monitor), and a change
// made there by another program makes every document that contains the folder
// rescan it (AppUtils::RescanPath, force false). Bursts of events are folded into
// one rescan per folder per tick. Folders on removable or ejectable media are
// never watched. Main thread only: the monitors deliver to the main context.
#pragma once

#include <memory>
#include <string>
#include <vector>

typedef struct _GFileMonitor GFileMonitor;

class FileNotifications;

// One watched folder.
class FileNotificationSubscription {
 public:
  // Watches the folder unless it lies on removable media or cannot be watched; the
  // subscription exists either way.
  FileNotificationSubscription(const std::string& folderPath, FileNotifications* watcher);
  ~FileNotificationSubscription();
  FileNotificationSubscription(const FileNotificationSubscription&) = delete;
  FileNotificationSubscription& operator=(const FileNotificationSubscription&) = delete;

  bool ContainsFolderPath(const std::string& path) const { return m_subscriptionPath == path; }
  bool ContainsSubscriptionRef(const GFileMonitor* ref) const { return ref && m_subscriptionRef == ref; }
  // Rescans the folder in every document that contains it.
  void Notify();

  const std::string& GetFolderPath() const { return m_subscriptionPath; }
  // False when the folder produces no notifications (removable media, refused).
  bool IsWatching() const { return m_subscriptionRef != nullptr; }

 private:
  GFileMonitor* m_subscriptionRef = nullptr;
  unsigned long m_handlerID = 0;
  std::string m_subscriptionPath;
};

class FileNotifications {
 public:
  // The watching switch (the contact-sheet preference AutoRescanContactSheet,
  // default off); read once, when watching starts.
  static void SetAutoRescanContactSheet(bool on);
  static bool GetAutoRescanContactSheet();

  // Starts watching when the switch is on and no watcher exists yet.
  static void InitializeFileNotifications();
  // Ends every subscription and watching.
  static void TerminateFileNotifications();
  // Nothing while watching is off or the exact path text has a subscription.
  static void AddFolderForNotifications(const char* folderPath);
  // Removes every subscription of the exact path text.
  static void RemoveFolderForNotifications(const char* folderPath);
  // The shared watcher; null while watching is off.
  static FileNotifications* GetShared();

  FileNotificationSubscription* FindSubscriptionWithFolderPath(const std::string& path) const;
  FileNotificationSubscription* FindSubscriptionWithSubscriptionRef(const GFileMonitor* ref) const;
  size_t SubscriptionCount() const { return m_fileNotificationSubscriptions.size(); }

  // A monitor saw a change: the folder rescans at the next tick.
  void DirectoryChanged(const GFileMonitor* ref);
  // Rescans every folder that changed since the last tick, each once.
  void FlushPendingChanges();

  // Milliseconds between a folder's first change and its rescan.
  static constexpr unsigned kTickMilliseconds = 100;

  FileNotifications();
  ~FileNotifications();
  FileNotifications(const FileNotifications&) = delete;
  FileNotifications& operator=(const FileNotifications&) = delete;

 private:
  std::vector<std::unique_ptr<FileNotificationSubscription>> m_fileNotificationSubscriptions;
  std::vector<std::string> m_pendingPaths;
  unsigned m_tickSource = 0;
};
