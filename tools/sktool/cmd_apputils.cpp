// Folder-change notifications and the proxy settings, as the program sees them.
#include <glib.h>

#include <cstdio>
#include <cstdlib>

#include "Foundation/AppUtils.h"
#include "Foundation/FileNotifications.h"
#include "Sktool.h"
#include "Foundation/ScopedProgramService.h"

namespace {

// Stands in for the program's shell, so a rescan becomes a printed line. Each line is flushed at
// once, or a reader at the end of a pipe would see nothing until the watch ends.
struct PrintingShell : AppShellSeam {
  void RescanPath(const std::string& path, bool force) override {
    printf("rescan: %s%s\n", path.c_str(), force ? " (force)" : "");
    fflush(stdout);
  }
};

}  // namespace

SKTOOL_COMMAND(cmd_watch, "watch", "watch DIR [--seconds N]  -- print one line per rescan the folder's changes cause") {
  std::string secondsText = "10";
  sktool::Option(args, "--seconds", secondsText);
  sktool::Args positional = sktool::Positional(args, {"--seconds"});
  if (positional.size() != 1) return sktool::Fail("watch needs one folder");
  char* end = nullptr;
  // Fractions are accepted, such as 0.5; trailing text is refused, and an empty value parses as 0
  // and fails the test for a positive number.
  double seconds = strtod(secondsText.c_str(), &end);
  if (!end || *end || seconds <= 0) return sktool::Fail("--seconds needs a positive number");
  const std::string& folder = positional[0];
  if (!g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) return sktool::Fail("not a folder: " + folder);

  PrintingShell shell;
  // In place before the notifications start, so no rescan can reach another shell. Declared after
  // shell, it is also destroyed before it.
  ScopedProgramService<AppShellSeam*> printing(&ProgramServices::shell, &shell);
  FileNotifications::SetAutoRescanContactSheet(true);
  FileNotifications::InitializeFileNotifications();
  FileNotifications::AddFolderForNotifications(folder.c_str());
  FileNotificationSubscription* subscription =
      FileNotifications::GetShared()->FindSubscriptionWithFolderPath(folder);
  // A missing subscription prints "no", but the command still waits out its time.
  printf("watching: %s\n", subscription && subscription->IsWatching() ? "yes" : "no");
  fflush(stdout);

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // The lambda captures nothing, as a C callback requires, so the loop travels as its data. 0.5
  // seconds becomes 500 ms, and G_SOURCE_REMOVE makes the timer fire once.
  g_timeout_add(static_cast<guint>(seconds * 1000), [](gpointer l) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(l));
    return G_SOURCE_REMOVE;
  }, loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  FileNotifications::TerminateFileNotifications();
  return 0;
}

SKTOOL_COMMAND(cmd_proxy, "proxy", "proxy  -- the HTTP proxy host and port in use (credentials are not shown)") {
  if (!sktool::Positional(args).empty()) return sktool::Fail("proxy takes no arguments");
  std::string host, user, password;
  int port = 0;
  if (!AppUtils::GetSystemHTTPProxy(host, port, user, password)) {
    printf("proxy: none\n");
    return 0;
  }
  // Only the presence of a user name is reported; neither it nor the password is printed.
  printf("host: %s\nport: %d\ncredentials: %s\n", host.c_str(), port, user.empty() ? "no" : "yes");
  return 0;
}
