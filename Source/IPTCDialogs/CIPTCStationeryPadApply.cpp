// Apply to Selected: the stationery goes into every selected photo that can take
// IPTC, one photo after the other on a worker thread behind the progress window.
// The selection is taken on the main thread (the view's bridges are main-thread
// only); the worker reaches the document through the SKDoc_ bridges alone.
#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Cache/SKCache.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AppUtils.h"
#include "Foundation/CProgressInfo.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadedWorker.h"
#include "IPTCDialogs/CIPTCStationeryPad.h"
#include "KIV/KIVImageInfo.h"
#include "KIV/KIVPrefs.h"
#include "Metadata/IPTCStationery.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"

namespace {

class ApplyToSelectedThread : public CProgressInfo {
 public:
  ApplyToSelectedThread(CSKDoc* document, std::vector<uint32_t> cells, const IPTCRec* record, const KIVPrefs& prefs)
      : CProgressInfo(0), m_document(document), m_cells(std::move(cells)), m_record(record), m_prefs(prefs) {}
  ~ApplyToSelectedThread() override {
    if (m_thread && m_thread->joinable()) m_thread->join();
  }
  ApplyToSelectedThread(const ApplyToSelectedThread&) = delete;
  ApplyToSelectedThread& operator=(const ApplyToSelectedThread&) = delete;

  void StartWork() override {
    if (!m_thread) m_thread = std::make_unique<std::thread>([this] { (*this)(); });
  }
  void operator()();

  unsigned long Unreadable() const { return m_unreadable.load(); }
  // The words of the save that stopped the run, when it was refused.
  std::string Refusal() {
    std::lock_guard<std::mutex> lock(m_refusalMutex);
    return m_refusal;
  }

 private:
  void ApplyAll();

  CSKDoc* m_document;
  const std::vector<uint32_t> m_cells;
  const IPTCRec* m_record;
  KIVPrefs m_prefs;
  CSequence m_sequence;
  std::unique_ptr<std::thread> m_thread;
  std::atomic<unsigned long> m_unreadable{0};
  std::mutex m_refusalMutex;
  std::string m_refusal;
};

void ApplyToSelectedThread::operator()() {
  const bool cachePaused = SKCache::CacheExists();
  if (cachePaused) SKCache::GetCache()->SuspendWorkers();
  try {
    AppUtils::LowerThreadPriority();
    ProgressDialogSetFinished(m_dialog, false);
    ProgressDialogSetTitle(m_dialog, "Applying IPTC Stationery Pad...");
    if (m_document && !m_cells.empty()) ApplyAll();
  } catch (const std::exception& e) {
    SKLog("Unexpected exception in ApplyToSelectedThread::operator() what: %s", e.what());
    ProgressDialogSetErrorCode(m_dialog, 8);
  } catch (...) {
    SKLog("Unexpected exception in ApplyToSelectedThread::operator()");
    ProgressDialogSetErrorCode(m_dialog, 8);
  }
  if (cachePaused) SKCache::GetCache()->ResumeWorkers();
  ProgressDialogSetFinished(m_dialog, true);
}

void ApplyToSelectedThread::ApplyAll() {
  const uint32_t count = static_cast<uint32_t>(m_cells.size());
  // Every photo's number is taken now, so a stopped run leaves no gaps among the written ones.
  const bool usesSequence = IPTCHaveSequenceVar(m_record);
  KIVPrefs global = KIVPrefs::GetGlobalKIVPrefs();
  uint32_t updatable = 0;
  for (uint32_t cell : m_cells) updatable += SKDoc_ItemCanUpdateIPTC(&global, m_document, cell) ? 1 : 0;
  CSequence::CopyGlobalSequence(&m_sequence, usesSequence ? updatable : 0);
  if (usesSequence) CSequence::SaveGlobalSequence();
  CSequence::SetTotal(&m_sequence, count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t cell = m_cells[i];
    const bool canUpdate = SKDoc_ItemCanUpdateIPTC(&global, m_document, cell);
    CSequence::SetFolderPath(&m_sequence, SKDoc_ItemPathname(m_document, cell));
    CSequence::SetIndex(&m_sequence, i + 1);
    if (canUpdate) {
      IPTCRec* record = IPTCNewRecord();
      bool stop = false;
      if (!record || !SKDoc_LoadItemIntoIPTCRec(&m_prefs, m_document, cell, record)) {
        m_unreadable.fetch_add(1);
      } else {
        const std::string message = "Applying to " + SKDoc_ItemName(m_document, cell);
        SKDocImageInfoPtr info;
        SKDoc_ItemImageInfoPtr(&m_prefs, m_document, cell, info);
        if (!info) {
          ProgressDialogSetErrorCode(m_dialog, 4);
          stop = true;
        } else {
          ProgressDialogSetMessage(m_dialog, message);
          ApplyIPTCStationeryPad(&m_prefs, const_cast<IPTCRec*>(m_record), record, info.get(), &m_sequence, 1, 1, 1);
          // The image library answers success for a file it leaves alone; refuse first.
          std::string why;
          if (!IPTCCanWritePhoto(info->GetFullPath()) ||
              !SKDoc_SaveItemIPTCRecord(&m_prefs, m_document, cell, record, &why)) {
            if (!why.empty()) {
              std::lock_guard<std::mutex> lock(m_refusalMutex);
              m_refusal = why;
            }
            ProgressDialogSetErrorCode(m_dialog, 4);
            stop = true;
          }
        }
      }
      IPTCDisposeRecord(&record);
      if (stop) break;
    }
    ProgressDialogSetPercent(m_dialog, static_cast<int32_t>((uint64_t{i} + 1) * 100 / count));
    if (ProgressDialogDidUserAbort(m_dialog)) break;
  }
  ProgressDialogSetPercent(m_dialog, 100);
}

}  // namespace

void ApplyStationeryToSelectedPhotos(KIVPrefs* prefs, void* /*parent*/, ContactSheetViewRef view, IPTCRec* record) {
  ApplyStationeryToSelection(prefs, view, record);
}

bool ApplyStationeryToSelection(KIVPrefs* prefs, ContactSheetViewRef view, IPTCRec* record) {
  if (!record) return false;
  CSKDoc* document = ContactSheetView_Document(view);
  std::vector<unsigned long> selected;
  ContactSheetView_SelectedCellsInSortedOrder(view, &selected);
  if (!selected.empty()) {
    KIVPrefs& global = KIVPrefs::GetGlobalKIVPrefs();
    unsigned long updatable = 0;
    for (unsigned long cell : selected)
      if (SKDoc_ItemCanUpdateIPTC(&global, document, static_cast<uint32_t>(cell))) ++updatable;
    const unsigned long total = static_cast<unsigned long>(selected.size());
    if (updatable == 0) {
      AppUtils::MessageBoxFromAnyThread(
          "None of the selected photos are in a format\nthat can be captioned by this version of\nSkarda.",
          kIPTCBoxOK, 0);
      return false;
    }
    if (updatable < total) {
      char text[512];
      std::snprintf(text, sizeof text,
                    "%lu of %lu of the selected photos cannot be captioned\nbecause they are in a format that "
                    "cannot be updated\nby this version of Skarda.  Would you like to\nApply the IPTC Stationery "
                    "Pad to the remaining %lu photo%s?",
                    static_cast<unsigned long>(total - updatable), total, updatable, updatable > 1 ? "s" : "");
      if (AppUtils::MessageBoxFromAnyThread(text, kIPTCBoxYesNo, 0) != kIPTCAnswerYes) return false;
    }
  }
  std::vector<uint32_t> cells;
  for (unsigned long cell : selected) cells.push_back(static_cast<uint32_t>(cell));
  const KIVPrefs& usePrefs = prefs ? *prefs : KIVPrefs::GetGlobalKIVPrefs();
  int result = 0;
  unsigned long unreadable = 0;
  std::string refusal;
  {
    ApplyToSelectedThread worker(document, std::move(cells), record, usePrefs);
    SKDoc_PauseSpotlightSearchQuery(document);
    AppUtils::SetBusy(true);
    result = RunProgressDialog(&worker, nullptr);
    AppUtils::SetBusy(false);
    SKDoc_ResumeSpotlightSearchQuery(document);
    unreadable = worker.Unreadable();
    refusal = worker.Refusal();
  }
  if (result >= 2) {
    std::string text = "There were errors during the apply to selected operation.";
    if (!refusal.empty()) text += "\n" + refusal;
    AppUtils::MessageBox(text.c_str(), kIPTCBoxOK, 0);
  }
  if (unreadable) {
    char text[160];
    std::snprintf(text, sizeof text, kIPTCUnreadableSelected, unreadable);
    AppUtils::MessageBox(text, kIPTCBoxOK, 0);
  }
  ContactSheetView_UpdateAll(view);
  return result < 2 && unreadable == 0;
}
