/*
 * Watches folders through GIO and rescans those that change, gathering bursts of events into one
 * rescan per folder. A monitor's signal reaches the shared FileNotifications, which notes the
 * folder's path as pending and starts a timer; when it fires, each pending folder still subscribed
 * is rescanned. The auto-rescan switch must be on before InitializeFileNotifications, since
 * without the shared object adding and removing folders does nothing. Signals and the timer need a
 * running GLib main loop.
 */
#include "Foundation/FileNotifications.h"

#include <gio/gio.h>

#include <algorithm>

#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/SKString.h"

namespace {

bool g_autoRescanContactSheet = false;
// Owned here, from InitializeFileNotifications to TerminateFileNotifications; null means that
// notifications are off.
FileNotifications* g_shared = nullptr;

void OnMonitorChanged(GFileMonitor* monitor, GFile*, GFile*, GFileMonitorEvent, gpointer) {
  // The watcher may be gone while GIO still has an event queued.
  if (g_shared) g_shared->DirectoryChanged(monitor);
}

}  // namespace

FileNotificationSubscription::FileNotificationSubscription(const std::string& folderPath, FileNotifications*)
    : m_subscriptionPath(folderPath) {
  // Camera cards and other removable volumes are never watched: a monitor would
  // keep them busy and stop them from being ejected.
  if (DiskUtils::IsRemovable(folderPath) || DiskUtils::IsEjectable(folderPath)) return;
  GFile* folder = g_file_new_for_path(folderPath.c_str());
  GError* error = nullptr;
  // WATCH_MOVES has a rename reported as a move instead of a deletion and a creation. A failure
  // shows as a null monitor, so the error text is dropped; the subscription then stays listed but
  // reports nothing.
  m_subscriptionRef = g_file_monitor_directory(folder, G_FILE_MONITOR_WATCH_MOVES, nullptr, &error);
  g_object_unref(folder);
  g_clear_error(&error);
  if (m_subscriptionRef)
    m_handlerID = g_signal_connect(m_subscriptionRef, "changed", G_CALLBACK(OnMonitorChanged), nullptr);
}

FileNotificationSubscription::~FileNotificationSubscription() {
  if (!m_subscriptionRef) return;
  // The handler goes before the monitor is cancelled and released, so no signal of this monitor
  // can reach it afterwards.
  if (m_handlerID) g_signal_handler_disconnect(m_subscriptionRef, m_handlerID);
  g_file_monitor_cancel(m_subscriptionRef);
  g_object_unref(m_subscriptionRef);
}

void FileNotificationSubscription::Notify() {
  std::optional<std::string> path = SKString::ExceptionHandledFileSystemRepresentation(m_subscriptionPath);
  if (!path) return;
  AppUtils::RescanPath(*path, false);
}

FileNotifications::FileNotifications() { m_fileNotificationSubscriptions.reserve(100); }

FileNotifications::~FileNotifications() {
  // The timer holds a bare pointer to this object and would fire on freed memory if it were left
  // running.
  if (m_tickSource) g_source_remove(m_tickSource);
}

void FileNotifications::SetAutoRescanContactSheet(bool on) { g_autoRescanContactSheet = on; }
bool FileNotifications::GetAutoRescanContactSheet() { return g_autoRescanContactSheet; }

void FileNotifications::InitializeFileNotifications() {
  // The switch is read only here: turning it on later starts nothing until this is called again,
  // and turning it off doesn't stop a running object.
  if (g_autoRescanContactSheet && !g_shared) g_shared = new FileNotifications;
}

void FileNotifications::TerminateFileNotifications() {
  delete g_shared;
  g_shared = nullptr;
}

FileNotifications* FileNotifications::GetShared() { return g_shared; }

void FileNotifications::AddFolderForNotifications(const char* folderPath) {
  if (!g_shared || !folderPath) return;
  std::string path(folderPath);
  if (g_shared->FindSubscriptionWithFolderPath(path)) return;
  g_shared->m_fileNotificationSubscriptions.push_back(std::make_unique<FileNotificationSubscription>(path, g_shared));
}

void FileNotifications::RemoveFolderForNotifications(const char* folderPath) {
  if (!g_shared || !folderPath) return;
  std::string path(folderPath);
  auto& list = g_shared->m_fileNotificationSubscriptions;
  list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& s) { return s->ContainsFolderPath(path); }),
             list.end());
  // A change already waiting for the timer is dropped as well.
  auto& pending = g_shared->m_pendingPaths;
  pending.erase(std::remove(pending.begin(), pending.end(), path), pending.end());
}

FileNotificationSubscription* FileNotifications::FindSubscriptionWithFolderPath(const std::string& path) const {
  if (!g_shared) return nullptr;
  for (const auto& s : m_fileNotificationSubscriptions)
    if (s->ContainsFolderPath(path)) return s.get();
  return nullptr;
}

FileNotificationSubscription* FileNotifications::FindSubscriptionWithSubscriptionRef(const GFileMonitor* ref) const {
  if (!g_shared) return nullptr;
  for (const auto& s : m_fileNotificationSubscriptions)
    if (s->ContainsSubscriptionRef(ref)) return s.get();
  return nullptr;
}

void FileNotifications::DirectoryChanged(const GFileMonitor* ref) {
  FileNotificationSubscription* subscription = FindSubscriptionWithSubscriptionRef(ref);
  if (!subscription) return;
  const std::string& path = subscription->GetFolderPath();
  // Three events in one folder and one in another before the tick leave two pending paths, hence
  // two rescans.
  if (std::find(m_pendingPaths.begin(), m_pendingPaths.end(), path) == m_pendingPaths.end())
    m_pendingPaths.push_back(path);
  // Later events don't restart a running timer, so a steady stream of changes can't put the rescan
  // off for ever.
  if (!m_tickSource)
    m_tickSource = g_timeout_add(
        kTickMilliseconds,
        [](gpointer data) -> gboolean {
          auto* self = static_cast<FileNotifications*>(data);
          // Cleared before the flush, so a change reported during a rescan can start a new timer,
          // and the destructor won't remove a source that is already ending.
          self->m_tickSource = 0;
          self->FlushPendingChanges();
          return G_SOURCE_REMOVE;
        },
        this);
}

void FileNotifications::FlushPendingChanges() {
  std::vector<std::string> paths;
  // The rescans work from a local list: paths added meanwhile wait for the next tick and can't
  // disturb the loop.
  paths.swap(m_pendingPaths);
  for (const std::string& path : paths) {
    // A rescan may add or remove folders, so each is looked up afresh.
    if (g_shared != this) return;
    if (FileNotificationSubscription* subscription = FindSubscriptionWithFolderPath(path)) subscription->Notify();
  }
}
