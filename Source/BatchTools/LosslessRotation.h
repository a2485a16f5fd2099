// Apply Rotation to JPEGs: turns the soft rotation of the selected JPEGs into a real
// one on their compressed data (no re-encoding), with a new embedded thumbnail, on a
// worker thread behind the progress window. The failure count is kept apart from
// the run's code, so a cancel never reads as a failure or as success.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "BatchTools/BatchRunThread.h"
#include "Browser/ContactSheetViewBridges.h"

// Codes: 0 done, 1 cancelled, 6 some photos failed, 8 an exception.
class LosslessJPEGRotationThread : public BatchRunThread {
 public:
  explicit LosslessJPEGRotationThread(ContactSheetViewRef view) : m_view(view) {}
  void Body() override;
  int Failures() const { return m_failures; }
  bool Threw() const { return m_threw; }

 private:
  ContactSheetViewRef m_view;
  std::atomic<int> m_failures{0};
  std::atomic<bool> m_threw{false};
};

// The closing message for a finished run; empty for none.
std::string LosslessRotationResultText(int failures, bool threw);

class CLosslessJPEGRotation {
 public:
  explicit CLosslessJPEGRotation(ContactSheetViewRef view) : m_view(view) {}
  virtual ~CLosslessJPEGRotation() = default;
  // The whole command: checks, the question (skipped with Option held), the run and
  // its message. Main thread.
  void Run();

 private:
  ContactSheetViewRef m_view;
};
