// Apply to Selected: the stationery goes into every selected photo that can take
// IPTC, one photo after the other on a worker thread behind the progress window.
// The selection is taken on the main thread (the view's bridges are main-thread
// only); the worker reaches the document through the SKDoc_ bridges alone.
#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Browser/ContactSheetGridModel.h"
#include "Cache/SKCache.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AppUtils.h"
#include "Foundation/CProgressInfo.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadedWorker.h"
#include "BatchTools/BatchToolFrame.h"
#include "IPTCDialogs/CIPTCStationeryPad.h"
#include "KIV/KIVNoImageData.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IPTCStationery.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"

namespace {

// A photo the apply leaves, named, with why: the library's words keep the name
// they already give.
std::string LeftLine(const std::string& name, const std::string& why) {
  const std::string quoted = "\"" + name + "\"";
  if (why.rfind(quoted, 0) == 0) return why;
  return quoted + " was left unchanged: " + why + (why.empty() || why.back() == '.' ? "" : ".");
}

// The record's IIM as it would be written: the same bytes mean nothing to write.
// None when it does not pack (a text the IIM's encoding cannot hold).
std::optional<std::string> PackedIIM(const KIVPrefs& prefs, IPTCRec* record) {
  const IPTCCodingPrefs coding = IPTCCodingFromKIVPrefs(prefs);
  uint8_t* block = nullptr;
  uint32_t length = 0;
  std::optional<std::string> out;
  if (IPTCPackRecToBinary(&coding, record, &block, &length, false) == 0)
    out = block ? std::string(reinterpret_cast<const char*>(block), length) : std::string();
  std::free(block);
  return out;
}

class ApplyToSelectedThread : public CProgressInfo {
 public:
  // `counted`: the photos the selection counted as able to take IPTC.
  ApplyToSelectedThread(CSKDoc* document, std::vector<uint32_t> cells, std::set<uint32_t> counted, const IPTCRec* record,
                        const KIVPrefs& prefs)
      : CProgressInfo(0),
        m_document(document),
        m_cells(std::move(cells)),
        m_counted(std::move(counted)),
        m_record(record),
        m_prefs(prefs) {}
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
  bool UserStopped() const { return m_userStopped.load(); }
  // Every photo the run was to write and left, in order, each named with why.
  std::vector<std::string> Left() {
    std::lock_guard<std::mutex> lock(m_leftMutex);
    return m_left;
  }

 private:
  void ApplyAll();
  void Leave(uint32_t cell, const std::string& why) {
    const std::string line = LeftLine(SKDoc_ItemName(m_document, cell), why);
    std::lock_guard<std::mutex> lock(m_leftMutex);
    m_left.push_back(line);
  }
  void Stopped(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_leftMutex);
    m_left.push_back(text);
  }

  CSKDoc* m_document;
  const std::vector<uint32_t> m_cells;
  const std::set<uint32_t> m_counted;
  const IPTCRec* m_record;
  KIVPrefs m_prefs;
  CSequence m_sequence;
  std::unique_ptr<std::thread> m_thread;
  std::atomic<unsigned long> m_unreadable{0};
  std::atomic<bool> m_userStopped{false};
  std::mutex m_leftMutex;
  std::vector<std::string> m_left;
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
    Stopped(std::string("The apply stopped on an unexpected error: ") + e.what());
  } catch (...) {
    SKLog("Unexpected exception in ApplyToSelectedThread::operator()");
    ProgressDialogSetErrorCode(m_dialog, 8);
    Stopped("The apply stopped on an unexpected error.");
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
  uint32_t next = count;  // the first photo the run did not reach
  const char* notReached = nullptr;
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
        const std::string why = SKDoc_ItemWhyUnreadable(m_document, cell);
        Leave(cell, why.empty() ? "its IPTC could not be read" : "its IPTC could not be read: " + why);
      } else {
        const std::string message = "Applying to " + SKDoc_ItemName(m_document, cell);
        SKDocImageInfoPtr info;
        SKDoc_ItemImageInfoPtr(&m_prefs, m_document, cell, info);
        if (!info) {
          ProgressDialogSetErrorCode(m_dialog, 4);
          Leave(cell, "the file could not be read");
          stop = true;
        } else if (KIVHasNoImageData(info.get())) {
          // Refused before any write; the run goes on with the next photo.
          Leave(cell, "it has no image data, only metadata; its metadata was not changed");
          ProgressDialogSetErrorCode(m_dialog, 4);
        } else {
          ProgressDialogSetMessage(m_dialog, message);
          const std::optional<std::string> was = PackedIIM(m_prefs, record);
          ApplyIPTCStationeryPad(&m_prefs, const_cast<IPTCRec*>(m_record), record, info.get(), &m_sequence, 1, 1, 1);
          const std::optional<std::string> now = PackedIIM(m_prefs, record);
          const bool changes = !was || !now || *now != *was;
          const std::string path = info->GetFullPath();
          // The photo, its companion and sidecars: a save that says it wrote and leaves
          // all of them as they were wrote nothing.
          const BatchFilesState before = BatchFilesState::Of(m_document, cell);
          // The image library answers success for a file it leaves alone; refuse first.
          std::string why;
          const bool writable = IPTCCanWritePhoto(path);
          if (!writable || !SKDoc_SaveItemIPTCRecord(&m_prefs, m_document, cell, record, &why)) {
            if (why.empty()) why = writable ? "the save failed" : "the file or its folder may not be changed";
            Leave(cell, why);
            ProgressDialogSetErrorCode(m_dialog, 4);
            stop = true;
          } else if (changes && BatchFilesState::Of(m_document, cell) == before) {
            Leave(cell, "the save wrote nothing into it or its sidecar");
          }
        }
      }
      IPTCDisposeRecord(&record);
      if (stop) {
        next = i + 1;
        notReached = "the apply stopped at the error before it";
        break;
      }
    } else if (m_counted.count(cell)) {
      // A photo found unfit only now (its read failed since the selection was
      // counted) is named too: no photo is passed over in silence.
      Leave(cell, SKDoc_ItemWhyCannotUpdateIPTC(m_document, cell));
    }
    ProgressDialogSetPercent(m_dialog, static_cast<int32_t>((uint64_t{i} + 1) * 100 / count));
    // The user's own stop needs no message; the run still did not write them all.
    if (ProgressDialogDidUserAbort(m_dialog)) {
      m_userStopped = i + 1 < count;
      break;
    }
  }
  for (uint32_t i = next; notReached && i < count; ++i)
    if (SKDoc_ItemCanUpdateIPTC(&global, m_document, m_cells[i])) Leave(m_cells[i], notReached);
  ProgressDialogSetPercent(m_dialog, 100);
}

}  // namespace

void ApplyStationeryToSelectedPhotos(KIVPrefs* prefs, void* /*parent*/, ContactSheetViewRef view, IPTCRec* record) {
  ApplyStationeryToSelection(prefs, view, record);
}

bool ApplyStationeryToSelection(KIVPrefs* prefs, ContactSheetViewRef view, IPTCRec* record) {
  if (!record) return false;
  CSKDoc* document = view ? view->Document() : nullptr;
  std::vector<unsigned long> selected;
  if (view) view->SelectedCellsInSortedOrder(&selected);
  // The photos left, each named with why: those it cannot caption, then the run's.
  std::vector<std::string> left;
  std::set<uint32_t> counted;
  if (!selected.empty()) {
    KIVPrefs& global = KIVPrefs::GetGlobalKIVPrefs();
    unsigned long updatable = 0;
    for (unsigned long cell : selected) {
      if (SKDoc_ItemCanUpdateIPTC(&global, document, static_cast<uint32_t>(cell))) {
        ++updatable;
        counted.insert(static_cast<uint32_t>(cell));
      } else
        left.push_back(LeftLine(SKDoc_ItemName(document, static_cast<uint32_t>(cell)),
                                SKDoc_ItemWhyCannotUpdateIPTC(document, static_cast<uint32_t>(cell))));
    }
    const unsigned long total = static_cast<unsigned long>(selected.size());
    if (updatable == 0) {
      // Each photo named with why, after the sentence, as the box after a run names them.
      std::string text = "None of the selected photos are in a format\nthat can be captioned by this version of\nSkarda.";
      for (const std::string& line : left) text += "\n" + line;
      AppUtils::MessageBoxFromAnyThread(text, kIPTCBoxOK, 0);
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
  bool userStopped = false;
  {
    ApplyToSelectedThread worker(document, std::move(cells), std::move(counted), record, usePrefs);
    SKDoc_PauseSpotlightSearchQuery(document);
    AppUtils::SetBusy(true);
    result = RunProgressDialog(&worker, nullptr);
    AppUtils::SetBusy(false);
    SKDoc_ResumeSpotlightSearchQuery(document);
    unreadable = worker.Unreadable();
    userStopped = worker.UserStopped();
    const std::vector<std::string> run = worker.Left();
    left.insert(left.end(), run.begin(), run.end());
  }
  std::string names;
  for (const std::string& line : left) names += "\n" + line;
  if (result >= 2) {
    const std::string text = "There were errors during the apply to selected operation." + names;
    AppUtils::MessageBox(text.c_str(), kIPTCBoxOK, 0);
  } else if (!left.empty()) {
    char count[128];
    std::snprintf(count, sizeof count, "%zu of %zu of the selected photos %s left unchanged:", left.size(),
                  selected.size(), left.size() > 1 ? "were" : "was");
    AppUtils::MessageBox((count + names).c_str(), kIPTCBoxOK, 0);
  }
  if (unreadable) {
    char text[160];
    std::snprintf(text, sizeof text, kIPTCUnreadableSelected, unreadable);
    AppUtils::MessageBox(text, kIPTCBoxOK, 0);
  }
  if (view) view->UpdateAll();
  // Success only when every selected photo took the stationery.
  return result < 2 && left.empty() && !userStopped;
}
