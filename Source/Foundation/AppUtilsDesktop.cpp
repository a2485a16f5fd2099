// The desktop half of the application services: URLs, the file manager, volume
// ejection, process names and the login manager's inhibitors, all over GIO.
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/AppUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"

namespace {

std::string FileURI(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  gchar* uri = g_file_get_uri(file);
  std::string out(uri ? uri : "");
  g_free(uri);
  g_object_unref(file);
  return out;
}

bool LaunchDefaultForURI(const std::string& uri, const char* operation) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return true;
  SKLog("AppUtils::%s() cannot open %s: %s", operation, uri.c_str(), error ? error->message : "");
  g_clear_error(&error);
  return false;
}

// The file manager's own "show this item" call; false when no file manager answers.
bool ShowItemsInFileManager(const std::string& uri) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    return false;
  }
  const gchar* uris[] = {uri.c_str(), nullptr};
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  g_object_unref(bus);
  if (!reply) {
    SKLog("AppUtils::RevealPathInFinder() no file manager answered: %s", error ? error->message : "");
    g_clear_error(&error);
    return false;
  }
  g_variant_unref(reply);
  return true;
}

// State of one ejection, run to its end in a private main context so that the
// caller gets its answer synchronously without serving other events.
struct EjectRun {
  GMainContext* context = nullptr;
  bool done = false;
  bool ok = false;
  long dissenter = 0;
  std::string error;
};

void OnShowProcesses(GMountOperation* operation, gchar*, GArray* processes, GStrv, gpointer data) {
  auto* run = static_cast<EjectRun*>(data);
  if (processes && processes->len > 0 && run->dissenter == 0) run->dissenter = g_array_index(processes, GPid, 0);
  // Nobody is asked whether to force it: the programs in the way refuse the eject.
  g_mount_operation_reply(operation, G_MOUNT_OPERATION_ABORTED);
}

void OnEjectDone(GObject* source, GAsyncResult* result, gpointer data) {
  auto* run = static_cast<EjectRun*>(data);
  GError* error = nullptr;
  GMount* mount = G_MOUNT(source);
  run->ok = g_mount_can_eject(mount) ? g_mount_eject_with_operation_finish(mount, result, &error)
                                     : g_mount_unmount_with_operation_finish(mount, result, &error);
  if (error) run->error = error->message;
  g_clear_error(&error);
  run->done = true;
}

struct Inhibitors {
  std::mutex lock;
  int display = 0;
  int system = 0;
};
Inhibitors& GetInhibitors() {
  static Inhibitors inhibitors;
  return inhibitors;
}

// One logind inhibitor; its file descriptor is the identifier (0 when none).
int TakeInhibitor(GDBusConnection* bus, const char* what) {
  GError* error = nullptr;
  GUnixFDList* fds = nullptr;
  GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
      bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit",
      g_variant_new("(ssss)", what, "Skarda", "Skarda Slide Show is running.", "block"), G_VARIANT_TYPE("(h)"),
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &fds, nullptr, &error);
  if (!reply) {
    SKLog("AppUtils::SetSlideShowSleepAssertions() %s inhibitor refused: %s", what, error ? error->message : "");
    g_clear_error(&error);
    return 0;
  }
  gint32 index = -1;
  g_variant_get(reply, "(h)", &index);
  g_variant_unref(reply);
  int fd = fds ? g_unix_fd_list_get(fds, index, nullptr) : -1;
  if (fds) g_object_unref(fds);
  return fd > 0 ? fd : 0;
}

}  // namespace

namespace AppUtils {

bool IsLaunchableURL(const std::string& url) {
  if (url.empty() || !IsValidUTF8(url)) return false;
  gchar* scheme = g_uri_parse_scheme(url.c_str());
  if (!scheme) return false;
  gchar* down = g_ascii_strdown(scheme, -1);
  std::string lower(down);
  g_free(down);
  g_free(scheme);
  return lower == "http" || lower == "https" || lower == "mailto";
}

void LaunchURL(const std::string& url) {
  if (!IsLaunchableURL(url)) {
    SKLog("AppUtils::LaunchURL() ignores a URL that is not http, https or mailto");
    return;
  }
  LaunchDefaultForURI(url, "LaunchURL");
}

void RevealPathInFinder(const std::string& path) {
  if (path.empty()) return;
  if (ShowItemsInFileManager(FileURI(path))) return;
  std::string folder = g_file_test(path.c_str(), G_FILE_TEST_IS_DIR) ? path : PathUtils::GetParentPath(path);
  if (folder.empty()) return;
  LaunchDefaultForURI(FileURI(folder), "RevealPathInFinder");
}

bool EjectPathInFinder(const std::string& path) {
  if (path.empty() || !g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) return false;
  GFile* file = g_file_new_for_path(path.c_str());
  GMount* mount = g_file_find_enclosing_mount(file, nullptr, nullptr);
  g_object_unref(file);
  if (!mount) return false;

  EjectRun run;
  run.context = g_main_context_new();
  g_main_context_push_thread_default(run.context);
  GMountOperation* operation = g_mount_operation_new();
  g_signal_connect(operation, "show-processes", G_CALLBACK(OnShowProcesses), &run);
  if (g_mount_can_eject(mount))
    g_mount_eject_with_operation(mount, G_MOUNT_UNMOUNT_NONE, operation, nullptr, OnEjectDone, &run);
  else
    g_mount_unmount_with_operation(mount, G_MOUNT_UNMOUNT_NONE, operation, nullptr, OnEjectDone, &run);
  while (!run.done) g_main_context_iteration(run.context, TRUE);
  g_main_context_pop_thread_default(run.context);
  g_object_unref(operation);
  g_object_unref(mount);
  g_main_context_unref(run.context);
  if (run.ok) return true;

  SKLog("AppUtils::EjectPathInFinder() failed, dissenter pid:%lu", static_cast<unsigned long>(run.dissenter));
  std::optional<std::string> name = run.dissenter > 0 ? findAppWithPID(run.dissenter) : std::nullopt;
  std::string message = name ? StringPrintf("The disk could not be ejected because it is in use by the application "
                                            "\"%s\".",
                                            name->c_str())
                             : std::string("The disk could not be ejected because it is in use.");
  GetAfxMessageBoxSeam().AfxMessageBox(message, MB_OK, 0);
  return false;
}

std::optional<std::string> findAppWithPID(long pid) {
  SKLog("findAppWithPID() pid:%lu", static_cast<unsigned long>(pid));
  if (pid > 0) {
    std::string path = StringPrintf("/proc/%ld/comm", pid);
    gchar* text = nullptr;
    if (g_file_get_contents(path.c_str(), &text, nullptr, nullptr)) {
      std::string name(text);
      g_free(text);
      TrimString(name);
      if (!name.empty()) return name;
    }
  }
  SKLog("findAppWithPID() pid:%lu has no match", static_cast<unsigned long>(pid));
  return std::nullopt;
}

void SetSlideShowSleepAssertions(bool on) {
  Inhibitors& held = GetInhibitors();
  std::lock_guard<std::mutex> lock(held.lock);
  if (!on) {
    for (int* fd : {&held.display, &held.system}) {
      if (*fd != 0) close(*fd);
      *fd = 0;
    }
    return;
  }
  // An inhibitor already held is kept rather than lost (its descriptor would stay
  // open, and the machine awake, for the rest of the run).
  if (held.display != 0 || held.system != 0) return;
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
  if (!bus) {
    SKLog("AppUtils::SetSlideShowSleepAssertions() no system bus, the display and system may sleep: %s",
          error ? error->message : "");
    g_clear_error(&error);
    return;
  }
  held.display = TakeInhibitor(bus, "idle");
  held.system = TakeInhibitor(bus, "sleep");
  g_object_unref(bus);
}

void GetSleepAssertionIDs(int& display, int& system) {
  Inhibitors& held = GetInhibitors();
  std::lock_guard<std::mutex> lock(held.lock);
  display = held.display;
  system = held.system;
}

}  // namespace AppUtils
