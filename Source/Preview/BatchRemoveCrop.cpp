/*
 * Resets the crop of the selected photos to the whole picture, after a question, on a worker
 * thread behind the progress window. RunWith asks, runs the worker, joins it and only then reads
 * its counts and shows what failed. The worker reaches the document through BatchRemoveCropTarget,
 * which DocumentTarget implements for a contact sheet view. Spotlight queries are paused around
 * the question and the job, the cache's workers during the job alone.
 */
#include "Preview/BatchRemoveCrop.h"

#include <exception>

#include "Browser/ContactSheetGridModel.h"
#include "Browser/ContactSheetViewBridges.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Foundation/AppUtils.h"
#include "Foundation/BatchResult.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadedWorker.h"
#include "Document/SKDocAccess.h"
#include "KIV/KIVNoImageData.h"
#include "Records/KIVPrefs.h"

namespace {

constexpr char kQuestion[] =
    "Batch Remove Crop tool will remove any existing crops from\nselected items in the Contact Sheet.\n"
    "Click OK to remove crops from your selected items.\nClick Cancel to leave them unchanged.";
constexpr char kOneFailed[] = "One of the selected items failed to remove its crop.\nThe item is unchanged.";
constexpr char kSomeFailed[] = "Some of the selected items failed to remove their crop.\nThose items are unchanged.";

// The methods that take a cell use the document without testing it, so they may be called only
// after HaveDocument returned true. The view may be null; the selection then counts as empty.
class DocumentTarget : public BatchRemoveCropTarget {
 public:
  explicit DocumentTarget(ContactSheetViewRef view)
      : m_view(view), m_document(view ? view->Document() : nullptr), m_prefs(KIVPrefs::GetGlobalKIVPrefs()) {}
  bool HaveDocument() override { return m_document != nullptr; }
  size_t SelectedCount() override { return m_view ? m_view->CalcNumItemsSelected() : 0; }
  // Keeps only the cells that belong to this document and have a file path, so the list can be
  // shorter than SelectedCount.
  std::vector<uint32_t> SelectedLocalCells() override {
    std::vector<unsigned long> cells;
    if (m_view) m_view->SelectedCellsInSortedOrder(&cells);
    std::vector<uint32_t> local;
    for (unsigned long c : cells)
      if (m_document && m_document->ContainsDocumentCell(uint32_t(c)) && !m_document->ItemPathToFile(uint32_t(c)).empty())
        local.push_back(uint32_t(c));
    return local;
  }
  bool IsProxy(uint32_t cell) override { return m_document->ItemIsAProxy(cell, &m_prefs); }
  bool ReadCrop(uint32_t cell, KIVNormalizedCrop* crop) override {
    return m_document->ItemNormalizedCrop(cell, true, &m_prefs, crop);
  }
  bool StoreCrop(uint32_t cell, const KIVNormalizedCrop& crop) override {
    return m_document->SetItemNormalizedCrop(cell, true, &m_prefs, &crop, true);
  }
  std::string Name(uint32_t cell) override { return m_document->ItemName(cell); }
  // An empty answer means no objection; an item whose image info cannot be had is not refused
  // here, and StoreCrop then decides.
  std::string WhyNotWritable(uint32_t cell) override {
    SKDocImageInfoPtr info;
    SKDoc_ItemImageInfoPtr(&m_prefs, m_document, cell, info);
    if (info && KIVHasNoImageData(info.get())) return "it has no image data, only metadata; its crop was not changed";
    return std::string();
  }
  void Pause() override {
    if (m_document) m_document->PauseSpotlightSearchQuery();
  }
  void Resume() override {
    if (m_document) m_document->ResumeSpotlightSearchQuery();
  }

 private:
  ContactSheetViewRef m_view;
  CSKDoc* m_document;
  // The worker's own snapshot of the image-library settings.
  KIVPrefs m_prefs;
};

// Pauses the cache's workers for the scope, also when an exception passes.
class CacheWorkersPause {
 public:
  // Remembers whether there was a cache at the start, so the destructor resumes the workers only
  // if this object suspended them.
  CacheWorkersPause() : m_paused(SKCache::CacheExists()) {
    if (m_paused) SKCache::GetCache()->SuspendWorkers();
  }
  ~CacheWorkersPause() {
    if (m_paused) SKCache::GetCache()->ResumeWorkers();
  }

 private:
  bool m_paused;
};

}  // namespace

void RunBatchRemoveCrops(ContactSheetViewRef view) { BatchRemoveCrop(view).Run(); }

std::unique_ptr<BatchRemoveCropTarget> MakeBatchRemoveCropTarget(ContactSheetViewRef view) {
  return std::make_unique<DocumentTarget>(view);
}

// The thread works on this object's members, and destroying a std::thread that is still joinable
// ends the program, so the destructor waits for it.
BatchRemoveCropThread::~BatchRemoveCropThread() { Join(); }

void BatchRemoveCropThread::Join() {
  if (m_thread && m_thread->joinable()) m_thread->join();
}

// Starts one thread per object; m_thread stays set after the join, so a second call does nothing.
// The body runs on this object and not on a copy, which is how the caller finds the results in it.
void BatchRemoveCropThread::Run() {
  if (m_thread) return;
  m_thread = std::make_unique<std::thread>([this] { (*this)(); });
}

void BatchRemoveCropThread::operator()() {
  {
    // Lives in the inner block, so the cache's workers run again before the window is told that
    // the job has finished.
    CacheWorkersPause pause;
    AppUtils::LowerThreadPriority();
    ProgressDialogSetFinished(m_dialog, false);
    ProgressDialogSetTitle(m_dialog, "Removing crop from selected items...");
    // An exception that left a thread's function would end the program, so all are caught here and
    // become an error code.
    try {
      const size_t n = m_target.HaveDocument() ? m_target.SelectedCount() : 0;
      if (n > 0) {
        const KIVNormalizedCrop whole = KIVNormalizedCrop::Identity();
        const std::vector<uint32_t> cells = m_target.SelectedLocalCells();
        size_t i = 0;
        for (uint32_t cell : cells) {
          ++i;
          // Proxies are passed over without counting as failures.
          if (!m_target.IsProxy(cell)) {
            // Starts as the whole picture, so an item for which ReadCrop fills in nothing counts
            // as uncropped and is left alone.
            KIVNormalizedCrop crop = whole;
            m_target.ReadCrop(cell, &crop);
            // Items that already show the whole picture are not written.
            if (!(crop.left == 0 && crop.top == 0 && crop.right == 1 && crop.bottom == 1)) {
              ProgressDialogSetMessage(m_dialog, "Removing crop from " + m_target.Name(cell) + "...");
              // Refused before the write, named with the reason; the run goes on.
              if (const std::string why = m_target.WhyNotWritable(cell); !why.empty()) {
                m_refused.push_back(m_target.Name(cell) + ": " + why);
                ++m_failures;
              } else if (!m_target.StoreCrop(cell, whole)) {
                // A failed write is only counted; the lines in m_refused come from the check
                // before it.
                ++m_failures;
              }
            }
          }
          // Measured against the whole selection, cells left out of the list included: with 10
          // selected and 8 in the list the loop ends at 80, and the call after it sets 100.
          ProgressDialogSetPercent(m_dialog, int32_t(double(i) / double(n) * 100));
          // Asked between items, so the current one is always completed; crops removed before the
          // stop stay removed.
          if (ProgressDialogDidUserAbort(m_dialog)) {
            m_stopped = true;
            break;
          }
        }
        ProgressDialogSetPercent(m_dialog, 100);
      }
    } catch (const std::exception& e) {
      SKLog("Unexpected exception in BatchRemoveCropThread::operator()");
      SKLog("Exception description: %s", e.what());
      m_threw = true;
    } catch (...) {
      SKLog("Unexpected exception in BatchRemoveCropThread::operator()");
      m_threw = true;
    }
  }
  // The item the exception stopped at kept its crop.
  if (m_threw) ++m_failures;
  // The window's code, as the batch tools give it (a count of failures is none).
  int code = kBatchDone;
  // A stop takes precedence over failures counted before it, and an exception over ordinary
  // failures, which it has itself raised by one.
  if (m_stopped)
    code = kBatchCancelled;
  else if (m_threw)
    code = kBatchException;
  else if (m_failures > 0)
    code = kBatchStepFailed;
  // The code is set before the finished flag, so whoever sees the job finished finds its code in
  // place.
  ProgressDialogSetErrorCode(m_dialog, code);
  ProgressDialogSetFinished(m_dialog, true);
}

// Empty when there is nothing to show, and after a stop even if items had failed. With 3 failures
// of which 2 were refused, the text is the plural headline followed by 2 lines.
std::string BatchRemoveCropResultText(int failures, bool stopped, const std::vector<std::string>& refused) {
  if (stopped || failures <= 0) return "";
  std::string text = failures == 1 ? kOneFailed : kSomeFailed;
  for (const std::string& line : refused) text += "\n" + line;
  return text;
}

// The target is declared here so that it outlives the worker, which holds a reference to it. The
// view is refreshed even when the question was declined.
int BatchRemoveCrop::Run() {
  std::unique_ptr<BatchRemoveCropTarget> target = MakeBatchRemoveCropTarget(m_view);
  const int failures = RunWith(*target);
  // The grid and everything that shows the photos draw the crops again.
  if (m_view) {
    m_view->UpdateAll();
    if (CSKDoc* document = m_view->Document()) document->MessageUpdateItem(kAllDocumentCells, 0);
  }
  return failures;
}

int BatchRemoveCrop::RunWith(BatchRemoveCropTarget& target) {
  // Leaves before Pause, so there is nothing to resume.
  if (!target.HaveDocument() || target.SelectedCount() == 0) return 0;
  int failures = 0;
  target.Pause();
  // Holding the Option key skips the question.
  if (AppUtils::IsOptionKeyDown() || AppUtils::MessageBoxFromAnyThread(kQuestion, MB_OKCANCEL, 0) == IDOK) {
    std::string text;
    {
      BatchRemoveCropThread worker(target);
      AppUtils::SetBusy(true);
      RunProgressDialog(&worker);
      AppUtils::SetBusy(false);
      // The worker writes its results without a lock; the join makes reading them on the next
      // lines correct.
      worker.Join();
      failures = worker.Failures();
      text = BatchRemoveCropResultText(worker.Failures(), worker.Stopped(), worker.Refused());
    }
    // Shown after the worker is gone and the busy state is off.
    if (!text.empty()) AppUtils::MessageBox(text.c_str(), MB_OK, 0);
  }
  // Reached both when the question was declined and when the job ran, to match the Pause above.
  target.Resume();
  return failures;
}
