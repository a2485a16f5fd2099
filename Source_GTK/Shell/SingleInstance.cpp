/*
 * Decides whether this process may run, first by claiming a name on the session bus and then by
 * locking a file, which happens even when the bus claim succeeded. Later starts arrive through the
 * GApplication signals, become Request values and go to the open handler, or wait in a queue until
 * SetOpenHandler drains it. The application object, lock descriptor, handler and queue are shared
 * by all these functions without locking; Release resets them.
 */
#include "Source_GTK/Shell/SingleInstance.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "Foundation/AppFolders.h"
#include "Foundation/SKLog.h"

namespace SingleInstance {
namespace {

constexpr char kBaseID[] = "com.vantrell.Skarda";
// HandOver sends this text as the open hint and OnOpen compares against it, possibly in two
// different builds, so changing it breaks the recognition of cards between them.
constexpr char kCameraCardHint[] = "camera-card";

struct Request {
  std::vector<std::string> paths;
  bool cameraCard = false;
};

GApplication* gApplication = nullptr;
// -1 means no lock is held. The descriptor has to stay open for the whole run, since closing it
// gives up the lock.
int gLockFD = -1;
OpenHandler gHandler;
std::vector<Request> gWaiting;

void Deliver(Request request) {
  if (gHandler) gHandler(request.paths, request.cameraCard);
  else gWaiting.push_back(std::move(request));
}

// Files without a local path are dropped. If none is left, the request still goes out and looks
// like a bare start.
void OnOpen(GApplication*, GFile** files, gint count, gchar* hint, gpointer) {
  Request request;
  request.cameraCard = hint && std::strcmp(hint, kCameraCardHint) == 0;
  for (gint i = 0; i < count; ++i) {
    if (char* path = g_file_get_path(files[i])) {
      request.paths.push_back(path);
      g_free(path);
    }
  }
  Deliver(std::move(request));
}

void OnActivate(GApplication*, gpointer) { Deliver(Request()); }

// Only a bus that is already there: GLib would otherwise start one through
// dbus-launch, which outlives the program.
bool SessionBusReachable() {
  // A set address is taken at its word; if nothing answers there, the registration in Claim fails
  // and the lock file decides alone.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  struct stat st;
  // The usual place of the user's bus socket, for example /run/user/1000/bus.
  return stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// True when this process now holds the lock; false when another one does. A lock
// that cannot be made at all is logged and does not stop the program.
bool TakeLock() {
  const std::string path = LockFilePath();
  // O_CREAT makes the file but not its folder, so the folder comes first.
  MakeFolderPath(GetPreferencesFolder());
  // Without O_CLOEXEC a started child program would inherit the descriptor and keep the lock after
  // this program ends.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    SKLog("instance check: cannot open the lock file '%s': %s", path.c_str(), strerror(errno));
    return true;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, because close may overwrite errno.
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) return false;
    SKLog("instance check: cannot lock '%s': %s", path.c_str(), strerror(error));
    return true;
  }
  gLockFD = fd;
  return true;
}

// The paths go to the program that owns the id; the call returns once they are sent.
void HandOver(const std::vector<std::string>& paths, bool cameraCard) {
  if (paths.empty()) {
    g_application_activate(gApplication);
  } else {
    std::vector<GFile*> files;
    for (const std::string& path : paths) files.push_back(g_file_new_for_path(path.c_str()));
    g_application_open(gApplication, files.data(), static_cast<gint>(files.size()),
                       cameraCard ? kCameraCardHint : "");
    for (GFile* file : files) g_object_unref(file);
  }
  // The caller ends the process right after this, and messages still queued would be lost without
  // the flush.
  if (GDBusConnection* bus = g_application_get_dbus_connection(gApplication))
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
}

}  // namespace

// An unset or relative XDG_CONFIG_HOME counts as the default. The comparison is of text only: with
// HOME=/home/u, both /home/u/.config and /home/u/.config/ give the base id, while a symbolic link
// to that folder gets a suffix.
std::string ApplicationID() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  const std::string base = home && *home ? home : g_get_home_dir();
  if (!config || config[0] != '/' || std::string(config) == base + "/.config" ||
      std::string(config) == base + "/.config/")
    return kBaseID;
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (const char* c = config; *c; ++c) hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
  // The letter c keeps this part of the name from starting with a digit, which bus names forbid.
  // Two characters, 16 hex digits and the terminator take 19 of the 24 bytes.
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".c%016" PRIx64, hash);
  return std::string(kBaseID) + suffix;
}

std::string LockFilePath() { return GetPreferencesFolder() + "instance.lock"; }

Outcome Claim(const std::vector<std::string>& paths, bool cameraCard) {
  if (SessionBusReachable()) {
    const std::string id = ApplicationID();
    gApplication = g_application_new(id.c_str(), G_APPLICATION_HANDLES_OPEN);
    g_signal_connect(gApplication, "open", G_CALLBACK(OnOpen), nullptr);
    g_signal_connect(gApplication, "activate", G_CALLBACK(OnActivate), nullptr);
    GError* error = nullptr;
    if (!g_application_register(gApplication, nullptr, &error)) {
      SKLog("instance check: no session bus (%s); using the lock file", error ? error->message : "unknown error");
      g_clear_error(&error);
      g_clear_object(&gApplication);
    } else if (g_application_get_is_remote(gApplication)) {
      HandOver(paths, cameraCard);
      g_clear_object(&gApplication);
      return Outcome::kHandedOver;
    }
  }
  // The lock also guards against a program that runs without the bus.
  if (!TakeLock()) {
    // Gives the bus name back, so that later starts do not hand their paths to a process that is
    // about to end.
    g_clear_object(&gApplication);
    return Outcome::kAnotherRunning;
  }
  return Outcome::kFirst;
}

void SetOpenHandler(OpenHandler handler) {
  gHandler = std::move(handler);
  if (!gHandler) return;
  std::vector<Request> waiting;
  // The queue is emptied before the handler runs, so requests that arrive during the loop go
  // straight to the handler and the loop's vector does not change.
  waiting.swap(gWaiting);
  for (Request& request : waiting) gHandler(request.paths, request.cameraCard);
}

void Release() {
  gHandler = nullptr;
  gWaiting.clear();
  g_clear_object(&gApplication);
  if (gLockFD >= 0) {
    close(gLockFD);
    gLockFD = -1;
  }
}

}  // namespace SingleInstance
