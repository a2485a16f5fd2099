// A linear progress from 0 to 1 over a duration in wall-clock time. It calls
// nobody: its user reads CurrentProgress() whenever it redraws. Its timer stops it
// at the end; GLib timers also fire inside menus, drags and nested modal loops.
// Main thread only (the timer fires on the default main context).
#pragma once

#include <sigc++/connection.h>

#include <functional>
#include <string>

class SKAnimation {
 public:
  // Seconds on a wall clock; GetTimeSeconds unless a test gives its own.
  using Clock = std::function<double()>;

  // The curve is ignored: progress is always linear.
  explicit SKAnimation(double durationSeconds, int animationCurve = 0, Clock clock = Clock());
  ~SKAnimation();
  SKAnimation(const SKAnimation&) = delete;
  SKAnimation& operator=(const SKAnimation&) = delete;

  // Restarts the timer (every 0.05 s) and lays the time line through the current progress.
  void StartAnimation();
  void StopAnimation();
  // One tick of the timer: stops the animation once the end time is reached.
  void TimerCallback();
  // start = now - progress x duration; end = start + duration.
  void SetTimes();
  // (now - start) / (end - start), stored and answered; not clamped, so above 1
  // once the end has passed. Before the first start or SetCurrentProgress the time
  // line is empty and the answer is not a number.
  float CurrentProgress();
  float CurrentValue() { return CurrentProgress(); }
  bool IsAnimating() const { return m_timer.connected(); }
  // The animation never blocks.
  void SetAnimationBlockingMode(int) {}
  // Clamps to 0..1, so that a running animation continues from that point.
  void SetCurrentProgress(float progress);
  double Duration() const { return m_duration; }
  double StartTime() const { return m_startTime; }
  double EndTime() const { return m_endTime; }
  std::string Description() const;

 private:
  double Now() const;

  Clock m_clock;
  float m_currentProgress = 0;
  sigc::connection m_timer;
  double m_duration = 0;
  double m_startTime = 0;
  double m_endTime = 0;
};
