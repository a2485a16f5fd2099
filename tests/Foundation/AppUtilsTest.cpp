#include "Foundation/AppUtils.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <thread>

#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/AppServiceSeams.h"
#include "Foundation/ThreadedWorker.h"
#include "Foundation/XMLDocument.h"
#include "ProgramServiceOverride.h"
#include "TestSupport.h"
#include "Foundation/ScopedProgramService.h"

namespace {

// Stand-ins for the opaque handles: the services only store and pass them back.
struct Doc {
  uint64_t id;
  std::vector<std::string> folders;
  bool throws = false;
};
struct View {
  Doc* doc;
};
struct Window {
  std::vector<View*> views;
  View* selected;
};
DocumentHandle* H(Doc* d) { return reinterpret_cast<DocumentHandle*>(d); }
Doc* D(DocumentHandle* d) { return reinterpret_cast<Doc*>(d); }
SheetViewHandle* H(View* v) { return reinterpret_cast<SheetViewHandle*>(v); }
View* V(SheetViewHandle* v) { return reinterpret_cast<View*>(v); }
BrowserWindowHandle* H(Window* w) { return reinterpret_cast<BrowserWindowHandle*>(w); }
Window* W(BrowserWindowHandle* w) { return reinterpret_cast<Window*>(w); }

struct UtilsShell : AppShellSeam {
  std::vector<Doc*> docs;
  std::vector<Window*> windows;
  std::vector<std::string> calls;
  bool busySeen = false;

  std::vector<DocumentHandle*> GetDocuments() override {
    std::vector<DocumentHandle*> out;
    for (Doc* d : docs) out.push_back(H(d));
    return out;
  }
  uint64_t DocumentIdentifier(DocumentHandle* d) override { return D(d)->id; }
  void Rescan(DocumentHandle* d, bool force) override {
    calls.push_back("rescan " + std::to_string(D(d)->id) + (force ? " force" : ""));
  }
  void DocumentPathChanged(DocumentHandle* d, const std::string& from, const std::string& to) override {
    busySeen = AppUtils::IsBusy();
    if (D(d)->throws) throw std::runtime_error("document gone");
    calls.push_back("moved " + std::to_string(D(d)->id) + " [" + from + "] [" + to + "]");
  }
  void NotifyPreviewQualitySettingsChanged(DocumentHandle* d) override {
    calls.push_back("quality " + std::to_string(D(d)->id));
  }
  void MessageUpdateItem(DocumentHandle* d, uint32_t cell, int why) override {
    calls.push_back("update " + std::to_string(D(d)->id) + " " + std::to_string(cell) + " " + std::to_string(why));
  }
  bool LoadPaths(DocumentHandle* d, XMLDocument&, int nodeID, const std::string& name) override {
    calls.push_back("loadPaths " + std::to_string(D(d)->id) + " " + std::to_string(nodeID) + " " + name);
    return true;
  }
  DocumentHandle* NewMultiFolderDocument(XMLDocument&, int nodeID, const std::string& name) override {
    calls.push_back("new " + std::to_string(nodeID) + " " + name);
    return nullptr;
  }
  bool BringForwardDocumentWindowWithPath(const std::string& path) override {
    calls.push_back("forward " + path);
    return true;
  }
  bool ContainsPath(DocumentHandle* d, const std::string& path) override {
    for (const std::string& f : D(d)->folders)
      if (f == path) return true;
    return false;
  }
  bool ContainsChildOfPath(DocumentHandle* d, const std::string& path) override {
    for (const std::string& f : D(d)->folders)
      if (f.rfind(path, 0) == 0) return true;
    return false;
  }
  std::vector<BrowserWindowHandle*> GetContactSheetWindows() override {
    std::vector<BrowserWindowHandle*> out;
    for (Window* w : windows) out.push_back(H(w));
    return out;
  }
  std::vector<SheetViewHandle*> ContactSheetViews(BrowserWindowHandle* w) override {
    std::vector<SheetViewHandle*> out;
    for (View* v : W(w)->views) out.push_back(H(v));
    return out;
  }
  SheetViewHandle* SelectedContactSheetView(BrowserWindowHandle* w) override {
    return W(w)->selected ? H(W(w)->selected) : nullptr;
  }
  void CloseContactSheet(BrowserWindowHandle*, SheetViewHandle* v) override {
    calls.push_back("close " + std::to_string(V(v)->doc->id));
  }
  DocumentHandle* ContactSheetViewDocument(SheetViewHandle* v) override {
    return V(v)->doc ? H(V(v)->doc) : nullptr;
  }
  void Terminate() override { calls.push_back("terminate"); }
};

struct CountingBoxes : AfxMessageBoxSeam {
  std::vector<std::string> texts;
  int AfxMessageBox(const std::string& text, int, int) override {
    texts.push_back(text);
    return 1;
  }
  int DoModal(WindowHandle&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
};

struct UtilsCache : SKImageCacheSeam {
  int suspended = 0, resumed = 0;
  bool CacheExists() override { return true; }
  void SuspendWorkers() override { ++suspended; }
  void ResumeWorkers() override { ++resumed; }
};

class AppUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shellScope.emplace(&ProgramServices::shell, &shell);
    sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
  }
  void TearDown() override {
    shellScope.reset();
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
    SKSeams::SetImageCache(nullptr);
  }
  // A multi-folder definition listing the folders.
  static void Definition(XMLDocument& doc, const std::vector<std::string>& paths) {
    ASSERT_TRUE(doc.NewDocument());
    xmlNodePtr root = doc.CreateRootElement("Multi-Folder");
    ASSERT_TRUE(doc.AddStringArray(root, "PathsArray", paths));
  }
  UtilsShell shell;
  std::optional<ScopedProgramService<AppShellSeam*>> shellScope;
  CountingBoxes boxes;
};

TEST_F(AppUtilsTest, RescanAllDocumentsWaitsForTheBusyCounter) {
  Doc a{1, {}}, b{2, {}};
  shell.docs = {&a, &b};
  AppUtils::SetBusy(true);
  AppUtils::RescanAllDocuments(true);
  EXPECT_TRUE(shell.calls.empty());
  AppUtils::SetBusy(false);
  AppUtils::RescanAllDocuments(true);
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"rescan 1 force", "rescan 2 force"}));
}

TEST_F(AppUtilsTest, FrontmostContactSheetIsOnlyTheFrontWindowsSelectedTab) {
  Doc doc{1, {"/photos/"}};
  View sheet{&doc};
  Window front{{}, nullptr}, back{{&sheet}, &sheet};
  shell.windows = {&front, &back};
  EXPECT_EQ(AppUtils::GetFrontmostContactSheet(), nullptr);
  shell.windows = {&back, &front};
  EXPECT_EQ(AppUtils::GetFrontmostContactSheet(), H(&sheet));
  shell.windows.clear();
  EXPECT_EQ(AppUtils::GetFrontmostContactSheet(), nullptr);
}

TEST_F(AppUtilsTest, OpenSheetQueriesAndClosingByParent) {
  Doc a{1, {"/photos/2024/"}}, b{2, {"/other/"}}, c{3, {"/photos/2023/x/"}};
  View va{&a}, vb{&b}, vc{&c}, empty{nullptr};
  Window w1{{&va, &empty}, &va}, w2{{&vb, &vc}, &vb};
  shell.windows = {&w1, &w2};
  EXPECT_TRUE(AppUtils::IsPathOpenInAContactSheet("/other/"));
  EXPECT_FALSE(AppUtils::IsPathOpenInAContactSheet("/photos/"));
  AppUtils::CloseAllContactSheetsWithParentPath("/photos/");
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"close 1", "close 3"}));
}

TEST_F(AppUtilsTest, MultiFolderRefusesWhenOneFolderIsOpen) {
  Doc open{7, {"/b/"}};
  View view{&open};
  Window window{{&view}, &view};
  shell.windows = {&window};
  XMLDocument doc;
  Definition(doc, {"/a/", "/b/", "/c/"});
  AppUtils::LoadMultiFolderPaths(doc, 5, "Trip", true);
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"forward /b/"}));
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0],
            "One or more of the folders in the subfolder scan are already open as a contact sheet.  Operation "
            "cancelled.");
}

TEST_F(AppUtilsTest, MultiFolderGoesToTheFrontSheetOrANewDocument) {
  XMLDocument doc;
  Definition(doc, {"/a/", "/c/"});
  Doc front{4, {"/z/"}};
  View withDoc{&front}, withoutDoc{nullptr};
  Window window{{&withDoc}, &withDoc};
  shell.windows = {&window};

  AppUtils::LoadMultiFolderPaths(doc, 3, "Trip", false);
  AppUtils::LoadMultiFolderPaths(doc, 3, "Trip", true);
  window.selected = &withoutDoc;
  AppUtils::LoadMultiFolderPaths(doc, 3, "Trip", false);  // a sheet without document: nothing
  shell.windows.clear();
  AppUtils::LoadMultiFolderPaths(doc, 3, "Trip", false);
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"loadPaths 4 3 Trip", "new 3 Trip", "new 3 Trip"}));

  XMLDocument noArray;
  ASSERT_TRUE(noArray.NewDocument());
  noArray.CreateRootElement("Multi-Folder");
  shell.calls.clear();
  AppUtils::LoadMultiFolderPaths(noArray, 0, "x", true);
  EXPECT_TRUE(shell.calls.empty());
  EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(AppUtilsTest, PathChangeAddsSlashesPausesTheCacheAndHoldsBusy) {
  UtilsCache cache;
  SKSeams::SetImageCache(&cache);
  Doc a{1, {}}, b{2, {}};
  shell.docs = {&a, &b};
  AppUtils::NotifyPathChanged("/old/name", "");
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"moved 1 [/old/name/] []", "moved 2 [/old/name/] []"}));
  EXPECT_TRUE(shell.busySeen);
  EXPECT_FALSE(AppUtils::IsBusy());
  EXPECT_EQ(cache.suspended, 1);
  EXPECT_EQ(cache.resumed, 1);

  // A document that fails stops the walk, but the cache and the counter come back.
  a.throws = true;
  shell.calls.clear();
  AppUtils::NotifyPathChanged("/x/", "/y/");
  EXPECT_TRUE(shell.calls.empty());
  EXPECT_EQ(cache.resumed, 2);
  EXPECT_FALSE(AppUtils::IsBusy());

  shell.calls.clear();
  AppUtils::NotifyPreviewQualitySettingsChanged();
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"quality 1", "quality 2"}));
  EXPECT_EQ(cache.resumed, 3);
}

TEST_F(AppUtilsTest, CacheCallbackReachesTheFirstMatchingDocumentOnly) {
  Doc a{10, {}}, b{20, {}}, c{20, {}};
  shell.docs = {&a, &b, &c};
  uint32_t value = (0xABu << 24) | 77u;
  AppUtils::HandleCacheCallback(nullptr, value, 20);
  AppUtils::HandleCacheCallback(nullptr, 1, 99);
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"update 20 " + std::to_string(value) + " 0"}));
}

TEST_F(AppUtilsTest, CloseApplicationSetsQuitRequestedFirst) {
  AppUtils::CloseApplication();
  EXPECT_TRUE(AppUtils::IsQuitRequested());
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"terminate"}));
}

TEST(AppUtilsDesktop, OnlyWebAndMailURLsAreLaunchable) {
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {
      {"http://example.com/", true},  {"HTTPS://example.com/a?b", true}, {"mailto:someone@example.com", true},
      {"file:///etc/passwd", false},  {"javascript:alert(1)", false},    {"smb://server/share", false},
      {"example.com", false},         {"", false},                       {"ftp://example.com/", false},
      {"x-scheme-handler:foo", false},
  };
  for (const Case& c : cases) EXPECT_EQ(AppUtils::IsLaunchableURL(c.url), c.ok) << c.url;
}

struct FakeKeyboard : AppNativeSeam {
  std::atomic<uint16_t> word{0};
  std::atomic<int> reads{0};
  uint16_t ReadModifierWord() override {
    ++reads;
    return word;
  }
};

TEST(AppUtilsKeyboard, MainThreadReadsAfreshOtherThreadsTheSnapshot) {
  FakeKeyboard keyboard;
  sktest::SetProgramService(&ProgramServices::native, &keyboard);
  AppUtils::SetStartingUp(true);  // this thread is the main thread
  keyboard.word = AppUtils::kShiftKeyBit | AppUtils::kCommandKeyBit;
  EXPECT_TRUE(AppUtils::IsShiftKeyDown());
  EXPECT_TRUE(AppUtils::IsCommandKeyDown());
  EXPECT_FALSE(AppUtils::IsOptionKeyDown());
  EXPECT_FALSE(AppUtils::IsControlKeyDown());
  EXPECT_FALSE(AppUtils::IsCapsLockDown());
  int reads = keyboard.reads;

  keyboard.word = 0;  // released, but only the main thread has not read it yet
  bool shift = false, caps = true;
  std::thread([&] {
    shift = AppUtils::IsShiftKeyDown();
    caps = AppUtils::IsCapsLockDown();
  }).join();
  EXPECT_TRUE(shift);
  EXPECT_FALSE(caps);
  EXPECT_EQ(keyboard.reads, reads);
  keyboard.word = AppUtils::kShiftKeyBit;
  sktest::SetProgramService(&ProgramServices::native, nullptr);
  // Without the native services the main thread reads no key held.
  EXPECT_FALSE(AppUtils::IsShiftKeyDown());
  EXPECT_EQ(keyboard.reads, reads);
}

TEST(AppUtilsThreads, LowerThreadPriorityTakesThePolicysMinimum) {
  int priority = -1, lowest = -2;
  std::thread([&] {
    AppUtils::LowerThreadPriority();
    int policy;
    sched_param param{};
    pthread_getschedparam(pthread_self(), &policy, &param);
    priority = param.sched_priority;
    lowest = sched_get_priority_min(policy);
  }).join();
  EXPECT_EQ(priority, lowest);
}

TEST(AppUtilsPower, WithoutASystemBusNothingIsHeld) {
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/skarda-test-bus", 1);
  int display = -1, system = -1;
  AppUtils::SetSlideShowSleepAssertions(false);  // off without on does nothing
  AppUtils::GetSleepAssertionIDs(display, system);
  EXPECT_EQ(display, 0);
  EXPECT_EQ(system, 0);
  AppUtils::SetSlideShowSleepAssertions(true);
  AppUtils::GetSleepAssertionIDs(display, system);
  EXPECT_EQ(display, 0);
  EXPECT_EQ(system, 0);
  AppUtils::SetSlideShowSleepAssertions(false);
}

TEST(AppUtilsDesktop, EjectOfAMissingPathFailsSilently) {
  CountingBoxes boxes;
  sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
  EXPECT_FALSE(AppUtils::EjectPathInFinder(sktest::TempRoot() + "/no/such/folder"));
  EXPECT_FALSE(AppUtils::EjectPathInFinder(""));
  EXPECT_TRUE(boxes.texts.empty());
  sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
}

TEST(AppUtilsDesktop, ProcessNamesComeFromTheProcessTable) {
  std::optional<std::string> self = AppUtils::findAppWithPID(getpid());
  ASSERT_TRUE(self.has_value());
  EXPECT_FALSE(self->empty());
  EXPECT_FALSE(AppUtils::findAppWithPID(0).has_value());
  EXPECT_FALSE(AppUtils::findAppWithPID(999999999).has_value());
}

TEST(AppUtilsPaths, BundleContentsIsTheProgramsFolder) {
  std::string folder = AppUtils::GetBundleContentsPath();
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(folder.back(), '/');
  EXPECT_TRUE(g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR));
}

}  // namespace
