#include "BatchTools/BatchToolFrame.h"

#include <cstdio>
#include <exception>

#include "Browser/ContactSheetViewCommon.h"
#include "Cache/SKCacheWorkersPause.h"
#include "Document/CSKDoc.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/PathUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/SKLog.h"
#include "Settings/CPreferences.h"
#include "Settings/DiskUtilsChoosers.h"

BatchSelection CaptureLocalSelection(ContactSheetViewRef view) {
  BatchSelection selection;
  selection.document = ContactSheetView_Document(view);
  if (!selection.document) return selection;
  selection.selectedCount = ContactSheetView_CalcNumItemsSelected(view);
  ContactSheetView_GetSelectedLocalCells(view, &selection.cells);
  return selection;
}

BatchSelection CaptureAllSelected(ContactSheetViewRef view) {
  BatchSelection selection;
  selection.document = ContactSheetView_Document(view);
  if (!selection.document) return selection;
  std::vector<unsigned long> cells;
  ContactSheetView_SelectedCellsInSortedOrder(view, &cells);
  selection.cells.assign(cells.begin(), cells.end());
  selection.selectedCount = ContactSheetView_CalcNumItemsSelected(view);
  return selection;
}

// The items' folders decide: a camera card is a volume. A file gone since the
// scan fails too: the writers would skip it and answer success.
bool BatchCanModifyItem(CSKDoc* document, uint32_t cell) { return BatchWhyNotModifiable(document, cell).empty(); }

std::string BatchWhyNotModifiable(CSKDoc* document, uint32_t cell) {
  const std::string path = SKDoc_ItemPathname(document, cell);
  if (path.empty()) return "it is not a local file";
  if (!DiskUtils::CanModifyPath(path)) return "its folder may not be changed";
  if (!DiskUtils::PathExists(PathUtils::AppendPathComponent(path, SKDoc_ItemName(document, cell))))
    return "the file is no longer there";
  const std::string companion = SKDoc_ItemHasCompanion(document, cell) ? SKDoc_ItemCompanionPathname(document, cell)
                                                                        : std::string();
  if (!companion.empty() && !DiskUtils::CanModifyPath(companion)) return "its companion's folder may not be changed";
  return std::string();
}

std::vector<std::string> BatchItemFiles(CSKDoc* document, uint32_t cell) {
  std::vector<std::string> files;
  const std::string path = SKDoc_ItemPathname(document, cell);
  if (path.empty()) return files;
  files.push_back(PathUtils::AppendPathComponent(path, SKDoc_ItemName(document, cell)));
  if (SKDoc_ItemHasCompanion(document, cell) && document)
    files.push_back(PathUtils::AppendPathComponent(document->ItemCompanionPathname(cell),
                                                   document->ItemCompanionName(cell)));
  return files;
}

std::string BatchUnchangedReport(const std::vector<KIVFileNote>& notes) {
  std::string lines;
  size_t unchanged = 0, photos = 0;
  for (const KIVFileNote& note : notes) {
    if (note.reason == kBatchPlaceholderReason) continue;
    ++photos;
    if (note.reason.empty()) continue;
    ++unchanged;
    lines += "\n" + PathUtils::GetLastPathComponent(note.path) + ": " + note.reason;
  }
  if (!unchanged) return std::string();
  return std::to_string(unchanged) + " of " + std::to_string(photos) + " photo files were left unchanged:" + lines;
}

bool BatchHasSelectedLocalItems(ContactSheetViewRef view) { return ContactSheetView_HasSelectedLocalItems(view); }

// ---- BatchToolThread ----

BatchToolThread::BatchToolThread(BatchSelection selection, const KIVPrefs& prefs)
    : CProgressInfo(0), m_selection(std::move(selection)), m_prefs(prefs) {}

BatchToolThread::~BatchToolThread() {
  if (m_thread && m_thread->joinable()) m_thread->join();
}

void BatchToolThread::StartWork() {
  if (m_thread) return;
  m_thread = std::make_unique<std::thread>([this] { (*this)(); });
}

std::string BatchToolThread::ItemMessage(uint32_t cell) const {
  return "Processing " + SKDoc_ItemNameWithCompanion(m_selection.document, cell, 0);
}

void BatchToolThread::operator()() {
  SKCacheWorkersPause pause;
  try {
    AppUtils::LowerThreadPriority();
    ProgressDialogSetFinished(m_dialog, false);
    ProgressDialogSetTitle(m_dialog, Title());
    if (m_selection.document) Loop();
  } catch (const std::exception& e) {
    SKLog("Unexpected exception in %s::operator()", ClassName());
    SKLog("Exception description: %s", e.what());
    ProgressDialogSetErrorCode(m_dialog, kBatchException);
  } catch (...) {
    SKLog("Unexpected exception in %s::operator()", ClassName());
    ProgressDialogSetErrorCode(m_dialog, kBatchException);
  }
  ProgressDialogSetFinished(m_dialog, true);
}

void BatchToolThread::Loop() {
  const unsigned long n = m_selection.selectedCount;
  if (n == 0) return;
  CSKDoc* doc = m_selection.document;
  unsigned long k = 0;
  for (uint32_t cell : m_selection.cells) {
    ++k;
    if (SkipsPlaceholders() && SKDoc_ItemIsAProxy(&m_prefs, doc, cell)) {
      OnPlaceholder(cell);
    } else {
      ProgressDialogSetMessage(m_dialog, ItemMessage(cell));
      if (const int code = ProcessItem(&m_prefs, cell)) {
        ProgressDialogSetErrorCode(m_dialog, code);
        return;
      }
    }
    ProgressDialogSetPercent(m_dialog, static_cast<int>(k * 100 / n));
    if (ProgressDialogDidUserAbort(m_dialog)) return;
  }
  if (FinishesAtHundred()) ProgressDialogSetPercent(m_dialog, 100);
}

int RunBatchToolThread(BatchToolThread& worker) {
  AppUtils::SetBusy(true);
  const int code = RunProgressDialog(&worker);
  AppUtils::SetBusy(false);
  return code;
}

// ---- BatchCellWorker ----

BatchCellWorker::BatchCellWorker(CSKDoc* document, std::vector<uint32_t> cells, const KIVPrefs& prefs)
    : m_document(document), m_cells(std::move(cells)), m_prefs(prefs) {}

bool BatchCellWorker::DoWork() {
  if (IsDone()) return true;
  const uint32_t cell = m_cells[m_index];
  bool ok = true;
  try {
    ok = DoCell(cell);
  } catch (const std::exception& e) {
    SKLog("Unexpected exception in %s->DoWork:", ClassName());
    SKLog("Exception description: %s", e.what());
  } catch (...) {
    SKLog("Unexpected exception in %s->DoWork:", ClassName());
  }
  ++m_index;
  return ok;
}

int BatchCellWorker::GetPercentComplete() {
  return m_cells.empty() ? 100 : static_cast<int>(m_index * 100 / m_cells.size());
}

void BatchCellWorker::GetProgressMessage(std::string& message) {
  char text[160];
  std::snprintf(text, sizeof text, "%s on %lu of %lu", ProgressText().c_str(), static_cast<unsigned long>(m_index),
                static_cast<unsigned long>(m_cells.size()));
  message = text;
}

int RunBatchCellWorker(CSKDoc* document, BatchCellWorker& worker) {
  return RunThreadedWorker(nullptr, document, &worker, 0);
}

// ---- settings ----

void TransferBatchPrefs(const BatchPrefKey* keys, size_t count, CPreferences* from, CPreferences* to) {
  if (!from || !to) return;
  for (size_t i = 0; i < count; ++i) {
    const BatchPrefKey& k = keys[i];
    switch (k.type) {
      case BatchPrefKey::kBool:
        to->SetBool(k.key, from->GetBool(k.key, k.intDefault != 0));
        break;
      case BatchPrefKey::kInt:
        to->SetInt(k.key, from->GetInt(k.key, k.intDefault));
        break;
      case BatchPrefKey::kString:
        to->SetString(k.key, from->GetString(k.key, k.stringDefault ? k.stringDefault : ""));
        break;
    }
  }
}

// ---- dialogs ----

void BatchToolHost::MessageBox(const std::string& text) { AppUtils::MessageBox(text.c_str(), 0, 0); }

bool BatchToolHost::AskYesNo(const std::string& text) { return AppUtils::MessageBoxFromAnyThread(text, 4, 0) == 6; }

bool BatchToolHost::ChooseFile(std::string& path, const std::string& filter, const std::string& title,
                               const std::string& folderKey) {
  std::string chosen;
  if (!DiskUtils::ChooseFile(path, filter, title, chosen, folderKey, true)) return false;
  path = chosen;
  return true;
}

void BatchToolHost::ShowHelp(const std::string&) {}

BatchSelection BatchToolDialog::SelectionForRun(bool localOnly) const {
  if (m_presetSelection) return *m_presetSelection;
  return localOnly ? CaptureLocalSelection(m_view) : CaptureAllSelected(m_view);
}
