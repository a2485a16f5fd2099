// Apply Rotation to JPEGs: turns the soft rotation of the selected JPEGs into a real
// one on their compressed data (no re-encoding), with a new embedded thumbnail, on a
// worker thread behind the progress window. The failure count is kept apart from
// the run's code, so a cancel never reads as a failure or as success.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "BatchTools/BatchToolFrame.h"
#include "Browser/ContactSheetViewBridges.h"

class SettingsStore;

// What a run did, photo by photo: the photos rotated (full paths) and the ones left
// as they were, with the reason in words.
struct LosslessRotationReport {
  struct Left {
    std::string path, name, reason;
  };
  std::vector<std::string> rotated;
  std::vector<Left> left;
  bool ran = false;  // the user went ahead (and the worker ran)
  bool threw = false;
  bool cancelled = false;
};

// Codes: 0 done, 1 cancelled, 6 some photos failed, 8 an exception. A photo that
// fails is counted and the run goes on.
class LosslessJPEGRotationThread : public BatchToolThread {
 public:
  LosslessJPEGRotationThread(ContactSheetViewRef view, const KIVPrefs& prefs);
  LosslessRotationReport Report() const;

 protected:
  const char* ClassName() const override { return "LosslessJPEGRotationThread"; }
  std::string Title() const override { return "Losslessly Rotating JPEGs..."; }
  std::string ItemMessage(uint32_t) const override { return std::string(); }
  bool StopsAtFirstFailure() const override { return false; }
  int ProcessItem(KIVPrefs* prefs, uint32_t cell) override;
  bool OnRefused(uint32_t cell, const std::string& reason) override;

 private:
  mutable std::mutex m_lock;
  LosslessRotationReport m_report;
};

// The closing message for a finished run; empty for none.
std::string LosslessRotationResultText(int failures, bool threw);
// The same followed by each photo left and why.
std::string LosslessRotationResultText(const LosslessRotationReport& report, bool threw);

class CLosslessJPEGRotation {
 public:
  // The checks and the run take the image-library snapshot of `store`.
  CLosslessJPEGRotation(SettingsStore& store, ContactSheetViewRef view) : m_store(store), m_view(view) {}
  virtual ~CLosslessJPEGRotation() = default;
  // The whole command: checks, the question (skipped with Option held), the run and
  // its message. Main thread.
  void Run(LosslessRotationReport* report = nullptr);

 private:
  SettingsStore& m_store;
  ContactSheetViewRef m_view;
};
