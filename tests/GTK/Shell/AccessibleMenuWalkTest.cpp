// Menu commands as a screen reader gives them, with the real program on an
// accessibility bus: the action call on Tools > Set Sequence… and two more items
// that open modal windows answers while the window is still open, and each window
// comes up under its title; the same items typed on the keyboard open the same
// windows as before.
#include <atspi/atspi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/LaunchSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using sktest::BesideTest;

// How long an action call may take before it counts as hung. A call that waits
// for its window to close never answers, since nobody closes the window.
constexpr int kActionDeadlineMs = 20000;

struct ModalItem {
  const char* title;   // under the Tools menu, as the screen reader reads it
  const char* key;     // its mnemonic in the open Tools menu
  const char* window;  // the title of the window it opens
};

const ModalItem kItems[] = {
    {"Set Sequence…", "s", "Set Sequence"},
    {"User/Client Variables…", "u", "User/Client Variables"},
    {"Code Replacements…", "c", "Code Replacement"},
};

std::string NameOf(AtspiAccessible* node) {
  gchar* name = atspi_accessible_get_name(node, nullptr);
  std::string text = name ? name : "";
  g_free(name);
  return text;
}

// The children of `node`, each with a reference the caller gives back.
std::vector<AtspiAccessible*> ChildrenOf(AtspiAccessible* node) {
  std::vector<AtspiAccessible*> children;
  const gint count = atspi_accessible_get_child_count(node, nullptr);
  for (gint i = 0; i < count; ++i)
    if (AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr)) children.push_back(child);
  return children;
}

void Release(std::vector<AtspiAccessible*>& nodes) {
  for (AtspiAccessible* node : nodes) g_object_unref(node);
  nodes.clear();
}

// The first node below `root` (breadth first) with `role` and, unless empty, `name`;
// a new reference or null.
AtspiAccessible* FindBelow(AtspiAccessible* root, AtspiRole role, const std::string& name) {
  std::vector<AtspiAccessible*> level{static_cast<AtspiAccessible*>(g_object_ref(root))};
  AtspiAccessible* found = nullptr;
  while (!level.empty() && !found) {
    std::vector<AtspiAccessible*> next;
    for (AtspiAccessible* node : level) {
      if (found) break;
      if (atspi_accessible_get_role(node, nullptr) == role && (name.empty() || NameOf(node) == name)) {
        found = static_cast<AtspiAccessible*>(g_object_ref(node));
        break;
      }
      std::vector<AtspiAccessible*> children = ChildrenOf(node);
      next.insert(next.end(), children.begin(), children.end());
    }
    Release(level);
    level = next;
  }
  Release(level);
  return found;
}

// The program's application node on the accessibility bus; a new reference or null.
AtspiAccessible* ApplicationOf(pid_t pid) {
  AtspiAccessible* desktop = atspi_get_desktop(0);
  AtspiAccessible* app = nullptr;
  std::vector<AtspiAccessible*> apps = ChildrenOf(desktop);
  for (AtspiAccessible* candidate : apps)
    if (!app && atspi_accessible_get_process_id(candidate, nullptr) == static_cast<guint>(pid))
      app = static_cast<AtspiAccessible*>(g_object_ref(candidate));
  Release(apps);
  g_object_unref(desktop);
  return app;
}

// The top-level windows of the program as the accessibility bus lists them; false
// when a call did not answer in time.
bool WindowsOnBus(AtspiAccessible* app, std::vector<std::string>& titles) {
  titles.clear();
  GError* error = nullptr;
  const gint count = atspi_accessible_get_child_count(app, &error);
  for (gint i = 0; !error && i < count; ++i) {
    AtspiAccessible* window = atspi_accessible_get_child_at_index(app, i, &error);
    if (!window) continue;
    gchar* name = error ? nullptr : atspi_accessible_get_name(window, &error);
    if (name) titles.push_back(name);
    g_free(name);
    g_object_unref(window);
  }
  if (error) ADD_FAILURE() << "the program did not answer on the accessibility bus: " << error->message;
  const bool answered = error == nullptr;
  if (error) g_error_free(error);
  return answered;
}

// The visible window of `pid` titled `title`, "" when none comes up in time.
std::string WindowTitled(pid_t pid, const std::string& title, int seconds = 60) {
  const sktest::RunResult found = sktest::Run({"timeout", std::to_string(seconds), "xdotool", "search", "--sync",
                                               "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name",
                                               "^" + title + "$"});
  return found.exitCode == 0 ? found.out.substr(0, found.out.find('\n')) : "";
}

bool WindowGone(pid_t pid, const std::string& title) {
  return sktest::WaitUntil([&] {
    return sktest::Run({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name",
                        "^" + title + "$"})
               .exitCode != 0;
  }, 60);
}

// Escape closes the window as Cancel does.
void CloseWithEscape(const std::string& window) {
  sktest::Run({"xdotool", "windowfocus", "--sync", window});
  sktest::Run({"xdotool", "key", "--clearmodifiers", "Escape"});
}

class AccessibleMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    SK_SKIP_WITHOUT_PROGRAM("xdotool");
    program = BesideTest("Skarda");
    ASSERT_EQ(access(program.c_str(), X_OK), 0) << "Skarda is not built beside the test: " << program;
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run GUI tests under xvfb-run";
    log = sktest::PrepareWatchedStart("leak:libatk-bridge-2.0.so\nleak:libatspi.so\n");
    // The program speaks to the accessibility bus, as under a screen reader.
    unsetenv("NO_AT_BRIDGE");
    folder = sktest::MakeTempDir("access") + "/Harbour";
    std::filesystem::create_directories(folder);
    sktest::WriteFile(folder + "/notes.txt", "not a photo");
  }
  // Starts the program on the folder and answers its browser window.
  std::string Start(sktest::SpawnedProgram& running) {
    EXPECT_TRUE(sktest::WaitUntil([&] {
      return sktest::ReadFile(log).find("browser: tab for '" + folder) != std::string::npos;
    }, 90)) << sktest::ReadFile(log);
    return running.Window();
  }
  std::string program, log, folder;
};

constexpr char kBusLauncher[] = "/usr/libexec/at-spi-bus-launcher";

// The accessibility bus, started on this process's own session bus (which starts
// nothing on demand) as a desktop session starts it for a screen reader; it ends
// with the process. False when it did not come up.
bool StartAccessibilityBus() {
  if (sktest::SpawnTied({kBusLauncher, "--launch-immediately"}) <= 0) return false;
  return sktest::WaitUntil([] {
    return sktest::Run({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                        "org.a11y.Bus.GetAddress"})
               .out.find("string \"unix:") != std::string::npos;
  }, 60);
}

// Runs the named case in a process of its own, which starts its accessibility bus.
void RunAlone(const std::string& inner) {
  SK_SKIP_WITHOUT_PROGRAM("dbus-send");
  if (access(kBusLauncher, X_OK) != 0) SK_MISSING("at-spi2-core's " << kBusLauncher);
  const sktest::RunResult r = sktest::RunThisProgram("AccessibleMenu." + inner);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

}  // namespace

TEST_F(AccessibleMenu, DISABLED_ActionsAnswerWhileTheirWindowsAreOpen) {
  ASSERT_TRUE(StartAccessibilityBus()) << "the accessibility bus did not start";
  sktest::SpawnedProgram running({program, folder});
  ASSERT_FALSE(Start(running).empty());
  ASSERT_EQ(atspi_init(), 0);
  atspi_set_timeout(kActionDeadlineMs, kActionDeadlineMs);
  AtspiAccessible* app = nullptr;
  ASSERT_TRUE(sktest::WaitUntil([&] { return (app = ApplicationOf(running.pid)) != nullptr; }, 60))
      << "the program did not come up on the accessibility bus";
  AtspiAccessible* bar = FindBelow(app, ATSPI_ROLE_MENU_BAR, "");
  ASSERT_NE(bar, nullptr);
  AtspiAccessible* tools = FindBelow(bar, ATSPI_ROLE_MENU, "Tools");
  ASSERT_NE(tools, nullptr);
  for (const ModalItem& item : kItems) {
    SCOPED_TRACE(item.title);
    AtspiAccessible* node = FindBelow(tools, ATSPI_ROLE_MENU_ITEM, item.title);
    ASSERT_NE(node, nullptr);
    AtspiAction* action = atspi_accessible_get_action_iface(node);
    ASSERT_NE(action, nullptr);
    GError* error = nullptr;
    // The call answers although the window it opened is still open.
    const gboolean done = atspi_action_do_action(action, 0, &error);
    EXPECT_TRUE(error == nullptr) << "the action call did not answer: " << (error ? error->message : "");
    EXPECT_TRUE(done);
    if (error) g_error_free(error);
    // While it is open, the reader goes on asking the program: it finds the window.
    std::vector<std::string> titles;
    bool answered = true;
    EXPECT_TRUE(sktest::WaitUntil([&] {
      answered = WindowsOnBus(app, titles);
      return !answered || std::find(titles.begin(), titles.end(), item.window) != titles.end();
    }, 60) && answered) << "no window titled " << item.window << " on the accessibility bus";
    const std::string window = WindowTitled(running.pid, item.window);
    EXPECT_FALSE(window.empty()) << "no window titled " << item.window;
    if (!window.empty()) CloseWithEscape(window);
    EXPECT_TRUE(WindowGone(running.pid, item.window));
    g_object_unref(action);
    g_object_unref(node);
  }
  g_object_unref(tools);
  g_object_unref(bar);
  g_object_unref(app);
  kill(running.pid, SIGTERM);
  EXPECT_EQ(running.Wait(), 0);
}

TEST_F(AccessibleMenu, DISABLED_TheSameItemsByKeysOpenTheirWindows) {
  ASSERT_TRUE(StartAccessibilityBus()) << "the accessibility bus did not start";
  sktest::SpawnedProgram running({program, folder});
  const std::string browser = Start(running);
  ASSERT_FALSE(browser.empty());
  for (const ModalItem& item : kItems) {
    SCOPED_TRACE(item.title);
    // Alt+T opens the Tools menu; the item's letter chooses it.
    sktest::Run({"xdotool", "windowfocus", "--sync", browser});
    sktest::Run({"xdotool", "key", "--clearmodifiers", "alt+t"});
    sktest::Run({"xdotool", "key", "--clearmodifiers", item.key});
    const std::string window = WindowTitled(running.pid, item.window);
    EXPECT_FALSE(window.empty()) << "no window titled " << item.window;
    if (!window.empty()) CloseWithEscape(window);
    EXPECT_TRUE(WindowGone(running.pid, item.window));
  }
  kill(running.pid, SIGTERM);
  EXPECT_EQ(running.Wait(), 0);
}

TEST_F(AccessibleMenu, ActionCallsOnModalItemsAnswerAtOnce) { RunAlone("DISABLED_ActionsAnswerWhileTheirWindowsAreOpen"); }

TEST_F(AccessibleMenu, ModalItemsStillOpenByKeys) { RunAlone("DISABLED_TheSameItemsByKeysOpenTheirWindows"); }
