// Scope timer: logs "[TIMING] <label> <seconds>" when it goes out of scope. Make
// one only when the switch that asks for it is on. Owned by one thread.
#pragma once

#include <string>

class VTCodeTimer {
 public:
  explicit VTCodeTimer(const std::string& label);
  virtual ~VTCodeTimer();
  VTCodeTimer(const VTCodeTimer&) = delete;
  VTCodeTimer& operator=(const VTCodeTimer&) = delete;

  // Seconds since construction.
  double Elapsed() const;

 private:
  std::string m_label;
  double m_start;
};

// Logs "STOPWATCH: TIME ... EXCEEDS LIMIT ..." when `elapsed` is at least `limit`
// seconds. Any thread.
void SKLogStopwatchIfSlow(double elapsed, double limit, const char* sourcePath, int line, const char* label);
