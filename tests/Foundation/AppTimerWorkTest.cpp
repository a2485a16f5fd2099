// The application timer's tick with fake image cache, documents and uploads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/AppServiceSeams.h"
#include "Foundation/AppTimerWork.h"
#include "Foundation/AppUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/ProgramServices.h"
#include "Foundation/ThreadedWorker.h"
#include "ProgramServiceOverride.h"
#include "Foundation/ScopedProgramService.h"

#include <glib.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>

namespace {

// One log shared by the fakes, so a test can compare the order of calls across the cache, the
// shell, the hooks and the callbacks. SetUp empties it.
std::vector<std::string> g_events;
// The time the fake clock answers. SetUp does not reset it, so a value set by one test stays for
// the tests that run after it in the same process.
int64_t g_now = 1000;

struct FakeCache : SKImageCacheSeam {
  std::vector<SKCacheCompletedEntry> completed;
  DocumentHandle* docForKey = reinterpret_cast<DocumentHandle*>(0x10);
  void TakeCompletedRequests(std::vector<SKCacheCompletedEntry>& out) override {
    // The swap hands the entries over once, and the clear drops whatever the caller's vector held,
    // so a second take gets nothing unless the test fills the list again.
    out.swap(completed);
    completed.clear();
    g_events.push_back("take");
  }
  void Housekeeping() override { g_events.push_back("housekeeping"); }
  void ScheduleDocumentRequests() override { g_events.push_back("schedule"); }
  DocumentHandle* FindDocumentForKey(const std::string& key) override {
    // Must come before the first-letter rule below, which would otherwise give this key to
    // document 0x20. Keys starting with 'a' belong to 0x10, others to 0x20.
    if (key == "orphan") return nullptr;
    return key[0] == 'a' ? reinterpret_cast<DocumentHandle*>(0x10) : reinterpret_cast<DocumentHandle*>(0x20);
  }
};

// Documents 0x10 (identifier 7) and 0x20 (identifier 8).
struct FakeShell : AppShellSeam {
  std::vector<DocumentHandle*> GetDocuments() override {
    // The handles are plain numbers that are never dereferenced. The log prints them in decimal,
    // so 0x10 appears as 16 and 0x20 as 32.
    return {reinterpret_cast<DocumentHandle*>(0x10), reinterpret_cast<DocumentHandle*>(0x20)};
  }
  uint64_t DocumentIdentifier(DocumentHandle* doc) override {
    return doc == reinterpret_cast<DocumentHandle*>(0x10) ? 7 : 8;
  }
  void MessageUpdateItem(DocumentHandle* doc, uint32_t cell, int reason) override {
    // The cell is logged as a signed number, so 0xFFFFFFFF reads as -1 in the expected texts.
    g_events.push_back("update " + std::to_string(reinterpret_cast<uintptr_t>(doc)) + " " +
                       std::to_string(static_cast<int32_t>(cell)) + " " + std::to_string(reason));
  }
};

struct FakeUpload : SKUploadSeam {
  std::set<std::string> changed;
  // Writes nothing to the log: a test sees the uploads only through the update messages that
  // follow from them.
  void TakeChangedItems(std::set<std::string>& out) override {
    out.swap(changed);
    changed.clear();
  }
};

struct FakeHooks : SKTimerHooksSeam {
  void FlushPreferencesDB() override { g_events.push_back("flush"); }
  void ReportUpdateCheckResult() override { g_events.push_back("update-check"); }
};

// A callback that logs its name when fired and can then run more code inside the tick. Tests
// register its address, so it has to live until it has fired.
struct Named : OneShotCallback {
  std::string name;
  std::function<void()> extra;
  explicit Named(std::string n) : name(std::move(n)) {}
  void Fire() override {
    g_events.push_back("fire " + name);
    // Runs after the name is logged, so its own events come later in the log. The check is needed
    // because calling an empty std::function throws.
    if (extra) extra();
  }
};

struct TickTest : ::testing::Test {
  FakeCache cache;
  FakeShell shell;
  FakeUpload upload;
  FakeHooks hooks;
  // Optional, so that the hand-over begins in SetUp and ends in TearDown at a chosen point, not
  // with the life of the fixture object.
  std::optional<ScopedProgramService<AppShellSeam*>> shellScope;
  std::optional<ScopedProgramService<SKTimerHooksSeam*>> hooksScope;
  void SetUp() override {
    g_events.clear();
    SKSeams::SetImageCache(&cache);
    shellScope.emplace(&ProgramServices::shell, &shell);
    SKSeams::SetUpload(&upload);
    hooksScope.emplace(&ProgramServices::timerHooks, &hooks);
    AppUtils::SetTimerClock([] { return g_now; });
  }
  // The fakes are members of the fixture, so every pointer to them is withdrawn here, before they
  // are destroyed.
  void TearDown() override {
    SKSeams::SetImageCache(nullptr);
    shellScope.reset();
    SKSeams::SetUpload(nullptr);
    hooksScope.reset();
    AppUtils::SetTimerClock(nullptr);
  }
};

}  // namespace

TEST_F(TickTest, StepsRunInOrder) {
  Named a("a");
  AppUtils::RegisterTask(&a);
  // The 7 selects document 0x10 by its identifier, and the 2 ends up in the top byte above the
  // cell number: 0x02000000 + 0x123456 = 0x02123456 in the update.
  cache.completed = {{0x123456, 2, 7}};
  AppUtils::RequestCacheHousekeeping();
  AppUtils::ApplicationTimerTick();
  EXPECT_EQ(g_events, (std::vector<std::string>{"fire a", "take", "update 16 " + std::to_string(0x02123456) + " 0",
                                                "housekeeping", "schedule", "flush", "update-check"}));
}

// The tick reaches the shell and the hooks the program services hold, none without
// them, and a case's own hand-over gives the ones before it back.
TEST_F(TickTest, TheTickReachesTheHandedOverShellAndHooksOnly) {
  FakeHooks inner;
  {
    ScopedProgramService noShell(&ProgramServices::shell, nullptr);
    ScopedProgramService noHooks(&ProgramServices::timerHooks, nullptr);
    cache.completed = {{0x123456, 2, 7}};
    AppUtils::ApplicationTimerTick();
    // The completed entry is still taken, but without a shell there is no document to tell, and
    // without hooks neither the flush nor the update check is run. Housekeeping is missing because
    // nobody asked for it.
    EXPECT_EQ(g_events, (std::vector<std::string>{"take", "schedule"}));
    // Filled beforehand to show that the call empties the vector when there is no shell, not
    // merely that it adds nothing.
    std::vector<DocumentHandle*> none{reinterpret_cast<DocumentHandle*>(0x10)};
    AppUtils::GetDocuments(none);
    EXPECT_TRUE(none.empty());
  }
  EXPECT_EQ(GetProgramServices().shell, &shell);
  EXPECT_EQ(GetProgramServices().timerHooks, &hooks);
  g_events.clear();
  // The first tick used up the entry, so it is queued again to show that the update now gets
  // through.
  cache.completed = {{0x123456, 2, 7}};
  AppUtils::ApplicationTimerTick();
  EXPECT_EQ(g_events, (std::vector<std::string>{"take", "update 16 " + std::to_string(0x02123456) + " 0", "schedule",
                                                "flush", "update-check"}));
  std::vector<DocumentHandle*> documents;
  AppUtils::GetDocuments(documents);
  EXPECT_EQ(documents.size(), 2u);
}

TEST_F(TickTest, OneShotCallbacksAreDeduplicatedUnlessForced) {
  Named a("a"), b("b");
  AppUtils::RegisterTask(&a);
  AppUtils::RegisterTask(&b);
  // Already queued, so this one is dropped; the forced second b below is kept. The tick therefore
  // fires a, b, b.
  AppUtils::RegisterTask(&a);
  AppUtils::RegisterTask(&b, true);
  AppUtils::ApplicationTimerTick();
  std::vector<std::string> fired;
  for (const auto& e : g_events)
    if (e.rfind("fire", 0) == 0) fired.push_back(e);
  EXPECT_EQ(fired, (std::vector<std::string>{"fire a", "fire b", "fire b"}));
  g_events.clear();
  AppUtils::ApplicationTimerTick();
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "fire a"), 0);
}

TEST_F(TickTest, CallbackQueuedDuringFireWaitsForTheNextTick) {
  Named later("later");
  Named first("first");
  // A tick fires only what was queued before it began firing; otherwise a callback that registers
  // another could keep one tick going without end.
  first.extra = [&] { AppUtils::RegisterTask(&later); };
  AppUtils::RegisterTask(&first);
  AppUtils::ApplicationTimerTick();
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "fire later"), 0);
  g_events.clear();
  AppUtils::ApplicationTimerTick();
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "fire later"), 1);
}

TEST_F(TickTest, ATickInsideATickDoesNothing) {
  Named inner("inner");
  Named outer("outer");
  // Starts at -1 so that the expected 0 also proves that the outer callback ran.
  int nestedEvents = -1;
  outer.extra = [&] {
    AppUtils::RegisterTask(&inner);
    size_t before = g_events.size();
    AppUtils::ApplicationTimerTick();  // as a message box's nested loop would
    nestedEvents = static_cast<int>(g_events.size() - before);
  };
  AppUtils::RegisterTask(&outer);
  AppUtils::ApplicationTimerTick();
  EXPECT_EQ(nestedEvents, 0);
  // The inner callback, queued by the outer one, fires at the next tick (and must, before it goes out of scope).
  g_events.clear();
  AppUtils::ApplicationTimerTick();
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "fire inner"), 1);
}

// Runs what the default main context has ready, without waiting.
void RunIdles() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

TEST_F(TickTest, AnEarlyHandOffRunsAtTheNextIdleBetweenTicks) {
  Named a("a");
  AppUtils::RegisterTask(&a);
  // Identifier 8 is document 0x20 and the cell is 0x10 with a zero top byte, so in the expected
  // "update 32 16 0" the 32 is the document and the 16 the cell.
  cache.completed = {{0x000010, 0, 8}};
  AppUtils::RequestCacheHousekeeping();
  AppUtils::RequestEarlyCacheHandOff();
  AppUtils::RequestEarlyCacheHandOff();  // one hand-off however many asks
  // Asking only queues the work; nothing happens until the main context runs its idles.
  EXPECT_TRUE(g_events.empty());
  RunIdles();
  // The cache's part of the tick only: callbacks, uploads and the flush wait for the tick.
  EXPECT_EQ(g_events, (std::vector<std::string>{"take", "update 32 16 0", "housekeeping", "schedule"}));

  // A busy run leaves it to the tick; a later ask runs again.
  g_events.clear();
  AppUtils::SetBusy(true);
  AppUtils::RequestEarlyCacheHandOff();
  RunIdles();
  AppUtils::SetBusy(false);
  EXPECT_TRUE(g_events.empty());
  AppUtils::RequestEarlyCacheHandOff();
  RunIdles();
  // No entry was completed and no housekeeping asked for since the last hand-off, so only these
  // two steps show.
  EXPECT_EQ(g_events, (std::vector<std::string>{"take", "schedule"}));

  // Inside a tick (a message box's nested loop runs the idles) it does nothing.
  g_events.clear();
  Named nested("nested");
  nested.extra = [] {
    AppUtils::RequestEarlyCacheHandOff();
    RunIdles();
  };
  AppUtils::RegisterTask(&nested);
  AppUtils::ApplicationTimerTick();
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "take"), 1);  // the tick's own
  // Queued at the start of the test and left alone by the hand-offs, which fire no callbacks; this
  // is the first full tick.
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "fire a"), 1);
}

TEST_F(TickTest, ManyHousekeepingRequestsGiveOnePass) {
  for (int i = 0; i < 10; ++i) AppUtils::RequestCacheHousekeeping();
  AppUtils::ApplicationTimerTick();
  AppUtils::ApplicationTimerTick();
  // The ten requests make one pass, and that pass uses them up, so the second tick has none to do.
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "housekeeping"), 1);
}

TEST_F(TickTest, BusyRunSkipsHandOffUploadAndFlush) {
  Named a("a");
  AppUtils::RegisterTask(&a);
  AppUtils::SetBusy(true);
  AppUtils::ApplicationTimerTick();
  AppUtils::SetBusy(false);
  // While busy, the take, the scheduling and the flush are left out; callbacks and the update
  // check are not.
  EXPECT_EQ(g_events, (std::vector<std::string>{"fire a", "update-check"}));
}

TEST_F(TickTest, UploadRefreshAtMostOnceASecondOneMessagePerDocument) {
  g_now = 5000;
  // a1 and a2 belong to the same document and give one message, b1 gives the other, and the orphan
  // has no document to tell. The cell -1 stands in the message where a single item's number would
  // be.
  upload.changed = {"a1", "b1", "a2", "orphan"};
  AppUtils::ApplicationTimerTick();
  std::vector<std::string> updates;
  for (const auto& e : g_events)
    if (e.rfind("update ", 0) == 0) updates.push_back(e);
  EXPECT_EQ(updates, (std::vector<std::string>{"update 16 -1 2", "update 32 -1 2"}));

  g_events.clear();
  upload.changed = {"a3"};
  AppUtils::ApplicationTimerTick();  // same second: waits
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "update 16 -1 2"), 0);
  // One second later the refresh is due again, and a3, held back by the earlier tick, is reported
  // then.
  g_now = 5001;
  AppUtils::ApplicationTimerTick();
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "update 16 -1 2"), 1);
}

TEST_F(TickTest, AThrowingCallbackLeavesTheTickAndTheNextRunsNormally) {
  struct Thrower : OneShotCallback {
    void Fire() override { throw std::runtime_error("boom"); }
  } thrower;
  Named after("after");
  AppUtils::RegisterTask(&thrower);
  AppUtils::RegisterTask(&after);
  // The exception reaches the caller. The thrower has left the queue by then, or the next tick
  // would throw again, while the callback behind it stays queued.
  EXPECT_THROW(AppUtils::ApplicationTimerTick(), std::runtime_error);
  g_events.clear();
  AppUtils::ApplicationTimerTick();  // not stuck "in a tick"; the unfired one runs now
  EXPECT_EQ(g_events.front(), "fire after");
}

TEST_F(TickTest, RefreshAfterImageSettingsChange) {
  struct Docs : SKDocumentSeam {
    void FlushIPTCRecords(DocumentHandle* doc) override {
      // Notes the busy state at the moment of each flush, since it is cleared again before the
      // test can look.
      busy.push_back(AppUtils::IsBusy());
      g_events.push_back("flush-iptc " + std::to_string(reinterpret_cast<uintptr_t>(doc)));
    }
    std::vector<bool> busy;
  } documents;
  struct Cache : FakeCache {
    bool CacheExists() override { return true; }
    void SuspendWorkers() override { g_events.push_back("suspend"); }
    void ResumeWorkers() override { g_events.push_back("resume"); }
    void RefreshImageSettings() override { g_events.push_back("refresh"); }
  } imageCache;
  // The whole set is saved and put back at the end, because the replacement points to a local
  // object.
  const ProgramServices before = GetProgramServices();
  ProgramServices services = before;
  services.documents = &documents;
  SetProgramServices(services);
  SKSeams::SetImageCache(&imageCache);
  AppUtils::RefreshAfterImageSettingsChange();
  // The workers are suspended before any record is flushed and resumed only after the settings are
  // refreshed, so they do not run in between.
  EXPECT_EQ(g_events,
            (std::vector<std::string>{"suspend", "flush-iptc 16", "flush-iptc 32", "refresh", "resume"}));
  EXPECT_EQ(documents.busy, (std::vector<bool>{true, true}));
  EXPECT_FALSE(AppUtils::IsBusy());
  SetProgramServices(before);
}

// Runs the real timer on a GLib main loop, without the fixture and its fakes.
TEST(AppTimer, StopAnswersWaitingWorkersAndFiresInsideNestedLoops) {
  AppUtils::StartApplicationTimer();
  EXPECT_TRUE(AppUtils::IsApplicationTimerRunning());
  struct Counter : OneShotCallback {
    int fired = 0;
    void Fire() override { ++fired; }
  } counter;
  AppUtils::RegisterTask(&counter);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // Ends the loop after 350 ms, time enough for the timer to tick. GLib takes a plain function
  // pointer, so the lambda captures nothing and gets the loop as its data argument.
  g_timeout_add(
      350, [](gpointer l) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(l));
        return G_SOURCE_REMOVE;
      },
      loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  EXPECT_EQ(counter.fired, 1);
  AppUtils::StopApplicationTimer();
  EXPECT_FALSE(AppUtils::IsApplicationTimerRunning());
  EXPECT_TRUE(AppUtils::IsMessageBoxServiceStopped());
  // Stopping the timer leaves this mark set for the whole process, so it is cleared for the tests
  // that follow.
  AppUtils::SetMessageBoxServiceStopped(false);
}

TEST_F(TickTest, HeldMenuKeepsCallbacksQueuedButTheHandOffRuns) {
  // Answers that an event-tracking loop is running, as while a menu is held open, until the test
  // switches it off.
  struct Tracking : AfxMessageBoxSeam {
    bool tracking = true;
    int AfxMessageBox(const std::string&, int, int) override { return 1; }
    int DoModal(WindowHandle&) override { return 2; }
    bool IsModalRunLoop() override { return false; }
    bool IsEventTrackingRunLoop() override { return tracking; }
  } seam;
  sktest::SetProgramService(&ProgramServices::messageBox, &seam);
  Named a("a");
  AppUtils::RegisterTask(&a);
  AppUtils::ApplicationTimerTick();
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "fire a"), 0);
  // The cache's part of the tick goes on although the callback is held back.
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "schedule"), 1);
  seam.tracking = false;
  AppUtils::ApplicationTimerTick();
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "fire a"), 1);
  // The seam is a local object, so the services must let go of it before the test returns.
  sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
}
