// Batch Remove Crop: after one question, resets the crop of every selected photo
// of a contact sheet to the whole image on a worker thread behind the progress
// window, and says whether one or several photos kept their crop. The worker
// counts its own failures, so a stop says nothing and an exception reports only
// what failed. Run is main-thread only; the worker touches no window.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Browser/ContactSheetViewBridges.h"
#include "Foundation/CProgressInfo.h"
#include "Foundation/KIVDefaults.h"

// The photos the run works on; the document's by default.
class BatchRemoveCropTarget {
 public:
  virtual ~BatchRemoveCropTarget() = default;
  virtual bool HaveDocument() = 0;
  // All selected cells, local or not.
  virtual size_t SelectedCount() = 0;
  // The selected cells of local files, in display order.
  virtual std::vector<uint32_t> SelectedLocalCells() = 0;
  // A placeholder of an unsupported file.
  virtual bool IsProxy(uint32_t cell) = 0;
  virtual bool ReadCrop(uint32_t cell, KIVNormalizedCrop* crop) = 0;
  virtual bool StoreCrop(uint32_t cell, const KIVNormalizedCrop& crop) = 0;
  virtual std::string Name(uint32_t cell) = 0;
  // Why the photo's crop may not be changed; empty when it may.
  virtual std::string WhyNotWritable(uint32_t /*cell*/) { return std::string(); }
  // Around the run (the document's search query).
  virtual void Pause() {}
  virtual void Resume() {}
};

// The contact sheet's document through the view's bridges.
std::unique_ptr<BatchRemoveCropTarget> MakeBatchRemoveCropTarget(ContactSheetViewRef view);

class BatchRemoveCropThread : public CProgressInfo {
 public:
  explicit BatchRemoveCropThread(BatchRemoveCropTarget& target) : CProgressInfo(0), m_target(target) {}
  ~BatchRemoveCropThread() override;
  BatchRemoveCropThread(const BatchRemoveCropThread&) = delete;
  BatchRemoveCropThread& operator=(const BatchRemoveCropThread&) = delete;

  // Starts the worker once; a second call does nothing.
  void Run();
  void StartWork() override { Run(); }
  // The work itself (on the worker thread).
  void operator()();
  // Waits for a started worker.
  void Join();

  int Failures() const { return m_failures.load(); }
  // "name: reason" of each photo refused before its write (read after Join).
  const std::vector<std::string>& Refused() const { return m_refused; }
  bool Stopped() const { return m_stopped.load(); }
  bool Threw() const { return m_threw.load(); }

 private:
  BatchRemoveCropTarget& m_target;
  std::unique_ptr<std::thread> m_thread;
  std::atomic<int> m_failures{0};
  std::atomic<bool> m_stopped{false};
  std::atomic<bool> m_threw{false};
  std::vector<std::string> m_refused;
};

// The closing text for a finished run; empty for none.
// The closing text for a finished run, with the refused photos' lines; empty for none.
std::string BatchRemoveCropResultText(int failures, bool stopped, const std::vector<std::string>& refused = {});

class BatchRemoveCrop {
 public:
  explicit BatchRemoveCrop(ContactSheetViewRef view) : m_view(view) {}
  virtual ~BatchRemoveCrop() = default;
  // Both answer how many photos kept their crop.
  int Run();
  // The same over another target (tools and tests).
  static int RunWith(BatchRemoveCropTarget& target);

 private:
  ContactSheetViewRef m_view;
};

// The contact sheet's "Remove Crops from selected items"; the start-up hands it to
// the grid's command services.
void RunBatchRemoveCrops(ContactSheetViewRef view);
