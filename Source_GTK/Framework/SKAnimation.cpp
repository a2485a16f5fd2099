#include "Source_GTK/Framework/SKAnimation.h"

#include <glibmm/main.h>

#include <algorithm>
#include <cstdio>

#include "Foundation/ProcessUtils.h"

SKAnimation::SKAnimation(double durationSeconds, int, Clock clock)
    : m_clock(std::move(clock)), m_duration(durationSeconds) {}

SKAnimation::~SKAnimation() { StopAnimation(); }

double SKAnimation::Now() const { return m_clock ? m_clock() : GetTimeSeconds(); }

void SKAnimation::StartAnimation() {
  StopAnimation();
  m_timer = Glib::signal_timeout().connect(
      [this] {
        TimerCallback();
        return IsAnimating();
      },
      50);
  SetTimes();
}

void SKAnimation::StopAnimation() {
  if (m_timer.connected()) m_timer.disconnect();
}

void SKAnimation::TimerCallback() {
  if (Now() >= m_endTime) StopAnimation();
}

void SKAnimation::SetTimes() {
  m_startTime = Now() - m_currentProgress * m_duration;
  m_endTime = m_startTime + m_duration;
}

float SKAnimation::CurrentProgress() {
  m_currentProgress = static_cast<float>((Now() - m_startTime) / (m_endTime - m_startTime));
  return m_currentProgress;
}

void SKAnimation::SetCurrentProgress(float progress) {
  m_currentProgress = std::clamp(progress, 0.0f, 1.0f);
  SetTimes();
}

std::string SKAnimation::Description() const {
  char text[256];
  std::snprintf(text, sizeof text, "\nSKAnimation:0x%lx\n\tm_startTime:%g\n\tm_endTime:%g\n\tm_duration:%f\n\tm_currentProgress:%f",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)), m_startTime, m_endTime, m_duration,
                static_cast<double>(m_currentProgress));
  return text;
}
