/*
 * Runs the periodic main-thread work from a GLib timer, with an idle callback that can do the
 * cache hand-off between ticks. Both go through RunLogged and share s_inTick, so neither starts
 * inside the other when a nested main loop runs. Other threads only leave requests behind: a
 * queued callback, a housekeeping count or a posted idle. A tick fires the callbacks first and
 * serves message boxes last, and skips the cache, upload and preferences steps while the program
 * is busy.
 */
#include "Foundation/AppTimerWork.h"

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <deque>
#include <exception>
#include <mutex>
#include <set>
#include <vector>

#include "Foundation/AppServiceSeams.h"
#include "Foundation/AppUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadedWorker.h"

namespace {

constexpr guint kTickMilliseconds = 100;

// Nonzero while a tick or an early hand-off runs. It needs no atomic because only the main thread
// touches it.
int32_t s_inTick = 0;
std::atomic<int32_t> s_housekeepingRequests{0};
int64_t s_lastUploadRefresh = 0;
guint s_timerSource = 0;
AppUtils::TimerClock s_clock = nullptr;

std::recursive_mutex& OneShotLock() {
  static auto* lock = new std::recursive_mutex;
  return *lock;
}

std::deque<OneShotCallback*>& OneShotQueue() {
  static auto* queue = new std::deque<OneShotCallback*>;
  return *queue;
}

int64_t NowSeconds() { return s_clock ? s_clock() : static_cast<int64_t>(time(nullptr)); }

void FireOneShotCallbacks() {
  std::lock_guard<std::recursive_mutex> lock(OneShotLock());
  // Held menus and drags keep the queue for the first tick after they end.
  if (AppUtils::IsEventTrackingRunLoop()) return;
  std::deque<OneShotCallback*> due;
  // The queue is emptied before firing, so a callback registered by a firing one waits for the
  // next tick and cannot prolong this loop. The lock is recursive to allow that call; other
  // threads wait in RegisterTask until the batch is done.
  due.swap(OneShotQueue());
  while (!due.empty()) {
    OneShotCallback* callback = due.front();
    due.pop_front();
    try {
      callback->Fire();
    } catch (...) {
      // The ones not yet fired run at the next tick, ahead of newer ones.
      OneShotQueue().insert(OneShotQueue().begin(), due.begin(), due.end());
      throw;
    }
  }
}

void HandOffCacheWork() {
  SKImageCacheSeam& cache = SKSeams::ImageCache();
  std::vector<SKCacheCompletedEntry> completed;
  cache.TakeCompletedRequests(completed);
  std::lock_guard<std::recursive_mutex> lock(cache.GetLock());
  for (const SKCacheCompletedEntry& entry : completed) {
    // The cell keeps the low 24 bits and the attached byte takes the top 8: cell 0x12 with extra 3
    // gives 0x03000012.
    uint32_t cellValue = (entry.cell & 0xFFFFFFu) | (static_cast<uint32_t>(entry.extra) << 24);
    AppUtils::HandleCacheCallback(nullptr, cellValue, entry.documentID);
  }
  if (s_housekeepingRequests.load() > 0) {
    cache.Housekeeping();
    s_housekeepingRequests = 0;
  }
  cache.ScheduleDocumentRequests();
}

void RefreshUploadState() {
  // Whole seconds are compared: after a refresh at 100, further ticks at 100 return here and the
  // first at 101 goes on.
  if (s_lastUploadRefresh >= NowSeconds()) return;
  std::set<std::string> keys;
  SKSeams::Upload().TakeChangedItems(keys);
  std::vector<DocumentHandle*> documents;
  for (const std::string& key : keys) {
    DocumentHandle* document = SKSeams::Upload().FindDocumentForItem(key);
    if (!document) document = SKSeams::ImageCache().FindDocumentForKey(key);
    // A document is listed once however many of its items changed, so it gets a single update
    // message.
    if (document && std::find(documents.begin(), documents.end(), document) == documents.end())
      documents.push_back(document);
  }
  // Cell -1: every cell; reason 2: the upload state changed.
  for (DocumentHandle* document : documents) AppUtils::GetShellSeam().MessageUpdateItem(document, 0xFFFFFFFFu, 2);
  s_lastUploadRefresh = NowSeconds();
}

// Runs one of the main loop's callbacks; an exception is logged, never let into GLib.
template <typename Step>
void RunLogged(const char* what, Step step) {
  try {
    step();
  } catch (const std::exception& e) {
    SKLog("Unexpected exception in %s what: %s", what, e.what());
  } catch (...) {
    SKLog("Unexpected exception in %s", what);
  }
}

std::atomic<bool> s_earlyHandOffPosted{false};

gboolean FireEarlyHandOff(gpointer) {
  // Cleared before the work, so a request that arrives during the hand-off posts another idle.
  s_earlyHandOffPosted = false;
  if (s_inTick != 0 || AppUtils::IsBusy()) return G_SOURCE_REMOVE;
  s_inTick = 1;
  // RunLogged catches what the hand-off throws, so the reset below is still reached.
  RunLogged("the early cache hand-off", HandOffCacheWork);
  s_inTick = 0;
  return G_SOURCE_REMOVE;
}

gboolean FireApplicationTimer(gpointer) {
  RunLogged("AppUtils::ApplicationTimerTick", AppUtils::ApplicationTimerTick);
  return G_SOURCE_CONTINUE;
}

}  // namespace

namespace AppUtils {

void ApplicationTimerTick() {
  if (s_inTick != 0) return;
  s_inTick = 1;
  try {
    FireOneShotCallbacks();
    // A busy run puts these steps off to a later tick; the update report and the workers' message
    // boxes go on regardless.
    if (!IsBusy()) {
      HandOffCacheWork();
      RefreshUploadState();
      SKSeams::TimerHooks().FlushPreferencesDB();
    }
    SKSeams::TimerHooks().ReportUpdateCheckResult();
    ServiceMessageBoxRequests();
  } catch (...) {
    s_inTick = 0;
    throw;
  }
  s_inTick = 0;
}

void RegisterTask(OneShotCallback* callback, bool force) {
  if (!callback) return;
  std::lock_guard<std::recursive_mutex> lock(OneShotLock());
  std::deque<OneShotCallback*>& queue = OneShotQueue();
  // Only waiting callbacks are compared, by address. One that is being fired has already left the
  // queue and can be queued again, even by itself.
  if (!force && std::find(queue.begin(), queue.end(), callback) != queue.end()) return;
  queue.push_back(callback);
}

void RequestCacheHousekeeping() { ++s_housekeepingRequests; }

void RequestEarlyCacheHandOff() {
  // The exchange lets only the first of several simultaneous callers post the idle.
  if (s_earlyHandOffPosted.exchange(true)) return;
  g_idle_add(&FireEarlyHandOff, nullptr);
}

void RefreshAfterImageSettingsChange() {
  SetBusy(true);
  SKImageCacheSeam& cache = SKSeams::ImageCache();
  bool paused = false;
  if (cache.CacheExists()) {
    cache.SuspendWorkers();
    paused = true;
  }
  // The destructor undoes the pause and the busy count when a step below throws as well; the
  // workers go on before the count drops.
  struct Undo {
    SKImageCacheSeam& cache;
    bool paused;
    ~Undo() {
      if (paused) cache.ResumeWorkers();
      SetBusy(false);
    }
  } undo{cache, paused};
  std::vector<DocumentHandle*> documents;
  GetDocuments(documents);
  for (DocumentHandle* document : documents) SKSeams::Documents().FlushIPTCRecords(document);
  cache.RefreshImageSettings();
}

void StartApplicationTimer() {
  if (s_timerSource != 0) return;
  s_timerSource = g_timeout_add(kTickMilliseconds, &FireApplicationTimer, nullptr);
}

void StopApplicationTimer() {
  if (s_timerSource != 0) {
    g_source_remove(s_timerSource);
    // The zero keeps a second stop from removing the same source id again and lets a later start
    // make a new timer.
    s_timerSource = 0;
  }
  // Nobody serves the queue any more: a waiting worker must not wait for ever.
  SetMessageBoxServiceStopped(true);
}

bool IsApplicationTimerRunning() { return s_timerSource != 0; }

void SetTimerClock(TimerClock clock) {
  s_clock = clock;
  // A time read from the old clock means nothing on the new one.
  s_lastUploadRefresh = 0;
}

}  // namespace AppUtils
