// The application timer's work: every 0.1 s the main thread fires the one-shot
// callbacks queued since the last tick, hands finished image-cache work to the
// documents, refreshes documents whose items changed upload state (at most once a
// second), flushes the preferences, reports a finished update check and serves one
// worker's message box. Main thread only, except RegisterTask,
// RequestCacheHousekeeping and RequestEarlyCacheHandOff, which any thread may call.
#pragma once

#include <cstdint>

// Work queued to run once on the main thread at the next tick. The caller owns the
// object, which must stay alive while it is queued.
class OneShotCallback {
 public:
  virtual ~OneShotCallback() {}
  virtual void Fire() = 0;
};

namespace AppUtils {

// One tick. A tick inside a tick (a message box's nested loop) does nothing. An
// exception leaves the tick with its remaining steps undone.
void ApplicationTimerTick();

// Queues the callback for the next tick; without `force` a callback already queued
// is not queued again. Any thread.
void RegisterTask(OneShotCallback* callback, bool force = false);

// Asks for one image-cache housekeeping pass at the next hand-off, however many
// requests come. Any thread.
void RequestCacheHousekeeping();

// Asks for the tick's image-cache hand-off at the main loop's next idle, between
// ticks, so that the workers need not wait up to 0.1 s for their next requests; one
// idle however many asks. It does nothing inside a tick or a busy run. Any thread.
void RequestEarlyCacheHandOff();

// Brings documents and the image cache up to date after image settings changed.
void RefreshAfterImageSettingsChange();

// Starts the 0.1 s timer on GLib's default main context (so it also fires inside
// nested modal loops); a second start does nothing.
void StartApplicationTimer();
// Stops it; from then on workers' message boxes are answered "Cancel" at once.
void StopApplicationTimer();
bool IsApplicationTimerRunning();

// The whole seconds since 1970 the upload refresh compares; tests install their
// own clock (null restores the system's).
using TimerClock = int64_t (*)();
void SetTimerClock(TimerClock clock);

}  // namespace AppUtils
