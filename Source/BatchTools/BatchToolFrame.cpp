/*
 * Captures a selection, runs a tool's step over its cells and collects a reason for photos that
 * stay as they were. The thread worker loops by itself, while the step-wise worker is driven one
 * cell per call; for tools that name their unchanged photos, both compare digests of a photo's
 * files before and after the step. The list of unchanged photos is filled without a lock, so it is
 * to be read once the worker has ended. A stopped run adds its remaining cells last, and the list
 * and the run's code together then decide the outcome.
 */
#include "BatchTools/BatchToolFrame.h"

#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string_view>

#include "Browser/ContactSheetGridModel.h"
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
#include "KIV/KIVNoImageData.h"
#include "Settings/CPreferences.h"
#include "Settings/DiskUtilsChoosers.h"

// The count and the work list come from separate calls: with 10 cells selected and 4 of them
// local, cells holds 4 while selectedCount is 10. The loop's percentage then reaches only 40
// before the final step to 100. A null view or document gives an empty selection.
BatchSelection CaptureLocalSelection(ContactSheetViewRef view) {
  BatchSelection selection;
  selection.document = view ? view->Document() : nullptr;
  if (!selection.document) return selection;
  selection.selectedCount = view->CalcNumItemsSelected();
  view->GetSelectedLocalCells(&selection.cells);
  return selection;
}

BatchSelection CaptureAllSelected(ContactSheetViewRef view) {
  BatchSelection selection;
  selection.document = view ? view->Document() : nullptr;
  if (!selection.document) return selection;
  std::vector<unsigned long> cells;
  view->SelectedCellsInSortedOrder(&cells);
  selection.cells.assign(cells.begin(), cells.end());
  selection.selectedCount = view->CalcNumItemsSelected();
  return selection;
}

namespace {

// The item's file holds metadata and no picture: every tool refuses it.
bool ItemHasNoImageData(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell) {
  // An item whose info stays null is not refused here; it goes on to the tool's own step.
  SKDocImageInfoPtr info;
  SKDoc_ItemImageInfoPtr(prefs, doc, cell, info);
  return info && KIVHasNoImageData(info.get());
}

}  // namespace

// The items' folders decide: a camera card is a volume. A file gone since the
// scan fails too: the writers would skip it and answer success.
bool BatchCanModifyItem(CSKDoc* document, uint32_t cell) { return BatchWhyNotModifiable(document, cell).empty(); }

// The first check that fails supplies the reason, so the later ones may rely on a non-empty path.
// The companion is tested on its own because it can lie in another folder.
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

// ---- the photos a run left unchanged ----

void BatchUnchangedList::Add(CSKDoc* document, uint32_t cell, const std::string& reason, bool nothingToDo,
                             const std::string& name) {
  BatchUnchanged item;
  item.cell = cell;
  // A given name wins over the item's own; without a document the entry keeps an empty name and no
  // paths.
  item.name = !name.empty() ? name : document ? SKDoc_ItemNameWithCompanion(document, cell, 0) : std::string();
  item.reason = reason;
  item.nothingToDo = nothingToDo;
  // With a name given, only the file so called is kept: for a.cr2 with the companion a.jpg and the
  // name "a.jpg", paths holds just the JPEG. Find then does not match the untouched entry to the
  // other file.
  for (const std::string& file : document ? BatchItemFiles(document, cell) : std::vector<std::string>())
    if (name.empty() || PathUtils::GetLastPathComponent(file) == name) item.paths.push_back(file);
  m_items.push_back(std::move(item));
}

void BatchUnchangedList::AddFile(uint32_t cell, const std::string& path, const std::string& reason, bool nothingToDo,
                                 bool partly) {
  BatchUnchanged item;
  item.cell = cell;
  item.name = PathUtils::GetLastPathComponent(path);
  item.paths.push_back(path);
  item.reason = reason;
  item.nothingToDo = nothingToDo;
  item.partly = partly;
  m_items.push_back(std::move(item));
}

void BatchUnchangedList::AddNotes(uint32_t cell, const std::vector<KIVFileNote>& notes) {
  for (const KIVFileNote& note : notes)
    if (!note.reason.empty()) AddFile(cell, note.path, note.reason, note.nothingToDo);
}

// Compares spellings only: lexically_normal does not consult the disk, so links are not resolved.
// The first match wins, and the pointer leads into the list's vector, so a later Add can
// invalidate it.
const BatchUnchanged* BatchUnchangedList::Find(const std::string& path) const {
  // The writers and the document may spell one path differently ("a//b", "./").
  const std::filesystem::path wanted = std::filesystem::path(path).lexically_normal();
  for (const BatchUnchanged& item : m_items)
    for (const std::string& p : item.paths)
      if (std::filesystem::path(p).lexically_normal() == wanted) return &item;
  return nullptr;
}

bool BatchUnchangedList::Has(uint32_t cell) const {
  for (const BatchUnchanged& item : m_items)
    if (item.cell == cell) return true;
  return false;
}

bool BatchUnchangedList::AnyNotWritten() const {
  for (const BatchUnchanged& item : m_items)
    if (!item.nothingToDo) return true;
  return false;
}

std::string BatchUnchangedList::Text(unsigned long selected, const char* left) const {
  if (m_items.empty()) return std::string();
  // Photos are counted by cell, paragraphs by entry. Two entries for cell 3 and one for cell 7
  // with 5 selected give "2 of 5 photos were left unchanged:" and three paragraphs.
  std::set<uint32_t> cells;
  std::string lines;
  bool partly = false;
  for (const BatchUnchanged& item : m_items) {
    cells.insert(item.cell);
    // One partly written file changes the heading for the whole message, and `left` is then not
    // used.
    partly = partly || item.partly;
    // A paragraph each: the desktop's message box joins single line breaks.
    lines += "\n\n" + item.name + ": " + item.reason;
  }
  const size_t n = cells.size();
  // The maximum keeps the total from falling below the number of photos named, should a caller
  // pass a smaller count.
  return std::to_string(n) + " of " + std::to_string(std::max<unsigned long>(selected, n)) +
         (selected == 1 ? " photo was" : " photos were") +
         (partly ? std::string(" not changed as asked:") : " " + std::string(left) + ":") + lines;
}

int BatchRunOutcome(int code, const BatchUnchangedList& unchanged) {
  // A failed or cancelled run keeps its own code, whatever the list holds.
  if (code != kBatchDone) return code;
  return unchanged.AnyNotWritten() ? kBatchLeftUnchanged : kBatchDone;
}

std::string BatchFileKind(const std::string& name) {
  std::string kind = PathUtils::GetExtension(name);
  if (!kind.empty() && kind[0] == '.') kind.erase(0, 1);
  // The cast matters: toupper is undefined for a negative char, which bytes above 127 can be.
  for (char& c : kind) c = char(std::toupper(static_cast<unsigned char>(c)));
  return kind.empty() ? std::string("such") : kind;
}

namespace {

// A digest of the file's bytes; false when it cannot be read.
bool FileDigest(const std::string& path, uint64_t* digest) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // Reading in pieces of 1 MiB keeps a large photo from being held in memory whole.
  std::string chunk(1 << 20, '\0');
  uint64_t h = 1469598103934665603ull;
  while (in) {
    in.read(chunk.data(), std::streamsize(chunk.size()));
    const std::streamsize got = in.gcount();
    // Reached at once for an empty file, which still succeeds with the start value, and after a
    // file whose length is an exact multiple of the chunk.
    if (got <= 0) break;
    // std::hash is only sure to repeat its values within one execution of the program, so digests
    // may be compared during a run but not stored. Each chunk is folded into the previous result,
    // which makes the order of chunks count.
    h = (h ^ std::hash<std::string_view>()(std::string_view(chunk.data(), size_t(got)))) * 1099511628211ull;
    h ^= uint64_t(got);
  }
  *digest = h;
  return true;
}

}  // namespace

BatchFilesState BatchFilesState::Of(CSKDoc* document, uint32_t cell) {
  BatchFilesState state;
  std::vector<std::string> paths;
  // For a.jpg the candidates are a.jpg, a.jpg.xmp, a.jpg.XMP, a.xmp and a.XMP; a companion adds
  // its own five.
  for (const std::string& file : BatchItemFiles(document, cell)) {
    paths.push_back(file);
    // The XMP sidecars the writers keep beside a file: NAME.xmp and STEM.xmp.
    const std::string stem = PathUtils::RemoveExtension(file);
    for (const std::string& base : {file, stem})
      for (const char* ext : {".xmp", ".XMP"}) paths.push_back(base + ext);
  }
  for (const std::string& path : paths) {
    uint64_t digest = 0;
    // Files that cannot be opened are left out, so a sidecar that a step creates or deletes
    // changes the list and the two states compare unequal.
    if (FileDigest(path, &digest)) state.m_files.emplace_back(path, digest);
  }
  return state;
}

bool BatchHasSelectedLocalItems(ContactSheetViewRef view) { return view && view->HasSelectedLocalItems(); }

// ---- BatchToolThread ----

BatchToolThread::BatchToolThread(BatchSelection selection, const KIVPrefs& prefs)
    : CProgressInfo(0), m_selection(std::move(selection)), m_prefs(prefs) {}

BatchToolThread::~BatchToolThread() {
  // Destroying a joinable std::thread would end the program. Derived members are already gone at
  // this point, so the run must be over before a tool object is destroyed.
  if (m_thread && m_thread->joinable()) m_thread->join();
}

void BatchToolThread::StartWork() {
  // The thread pointer is not reset after a run, so one object serves one run.
  if (m_thread) return;
  m_thread = std::make_unique<std::thread>([this] { (*this)(); });
}

std::string BatchToolThread::ItemMessage(uint32_t cell) const {
  return "Processing " + SKDoc_ItemNameWithCompanion(m_selection.document, cell, 0);
}

void BatchToolThread::operator()() {
  // Declared outside the try block, so the pause also covers the handlers and the final progress
  // update.
  SKCacheWorkersPause pause;
  try {
    AppUtils::LowerThreadPriority();
    ProgressDialogSetFinished(m_dialog, false);
    ProgressDialogSetTitle(m_dialog, Title());
    if (m_selection.document) Loop();
  } catch (const std::exception& e) {
    SKLog("Unexpected exception in %s::operator()", ClassName());
    SKLog("Exception description: %s", e.what());
    m_threw = true;
    ProgressDialogSetErrorCode(m_dialog, kBatchException);
    // The index still points at the cell being worked on when the exception came, so that cell is
    // listed too unless it already has an entry.
    NoteNotReached(m_next, kBatchException);
  } catch (...) {
    // An exception that left the thread's body would terminate the program, hence the catch for
    // everything else.
    SKLog("Unexpected exception in %s::operator()", ClassName());
    m_threw = true;
    ProgressDialogSetErrorCode(m_dialog, kBatchException);
    NoteNotReached(m_next, kBatchException);
  }
  // Set last and on each path, after the error code, so the window does not see a finished run
  // before its code is in place.
  ProgressDialogSetFinished(m_dialog, true);
}

void BatchToolThread::Loop() {
  const unsigned long n = m_selection.selectedCount;
  // Also guards the division by n in the percentage below.
  if (n == 0) return;
  CSKDoc* doc = m_selection.document;
  const bool names = NamesUnchanged();
  unsigned long k = 0;
  for (m_next = 0; m_next < m_selection.cells.size(); ++m_next) {
    const uint32_t cell = m_selection.cells[m_next];
    // Counted before the branches, so placeholders and refused photos move the percentage as well.
    ++k;
    if (SkipsPlaceholders() && SKDoc_ItemIsAProxy(&m_prefs, doc, cell)) {
      if (names) {
        bool nothingToDo = false;
        const std::string reason = PlaceholderReason(cell, &nothingToDo);
        m_unchanged.Add(doc, cell, reason, nothingToDo);
      }
      OnPlaceholder(cell);
    } else if (WritesThePhotos() && ItemHasNoImageData(&m_prefs, doc, cell)) {
      // Refused before the tool starts on it, and the run goes on with the next photo.
      static const std::string kWhy = "it has no image data, only metadata; its metadata was not changed";
      if (names) m_unchanged.Add(doc, cell, kWhy);
      // OnRefused is called in either mode, but its answer counts only for tools that go on past
      // failures. For the others a refused photo neither stops the run nor sets a code.
      if (OnRefused(cell, kWhy) && !StopsAtFirstFailure()) ++m_failures;
    } else {
      if (const std::string message = ItemMessage(cell); !message.empty()) ProgressDialogSetMessage(m_dialog, message);
      // Taking the state reads the photo's files in full, so it is done only for tools that name
      // unchanged photos.
      const BatchFilesState before = names ? BatchFilesState::Of(doc, cell) : BatchFilesState();
      const int code = ProcessItem(&m_prefs, cell);
      // A reason the step itself recorded stands; the general ones below only fill the gap.
      if (names && !m_unchanged.Has(cell)) {
        if (code) m_unchanged.Add(doc, cell, "it could not be written (error " + std::to_string(code) + ")");
        else if (BatchFilesState::Of(doc, cell) == before) {
          bool nothingToDo = false;
          const std::string reason = UnchangedReason(cell, &nothingToDo);
          m_unchanged.Add(doc, cell, reason, nothingToDo);
        }
      }
      if (code && StopsAtFirstFailure()) {
        ProgressDialogSetErrorCode(m_dialog, code);
        // The failing cell got its entry above, so the listing starts one further on.
        NoteNotReached(m_next + 1, code);
        return;
      }
      if (code) ++m_failures;
    }
    ProgressDialogSetPercent(m_dialog, static_cast<int>(k * 100 / n));
    // Asked after the item is complete, so no photo is abandoned midway. A Cancel during the last
    // item still marks the run as cancelled, with no cells left to list.
    if (ProgressDialogDidUserAbort(m_dialog)) {
      m_cancelled = true;
      if (!StopsAtFirstFailure()) ProgressDialogSetErrorCode(m_dialog, kBatchCancelled);
      NoteNotReached(m_next + 1, kBatchCancelled);
      return;
    }
  }
  if (FinishesAtHundred()) ProgressDialogSetPercent(m_dialog, 100);
  if (!StopsAtFirstFailure()) ProgressDialogSetErrorCode(m_dialog, m_failures ? kBatchStepFailed : kBatchDone);
}

void BatchToolThread::NoteNotReached(size_t from, int code) {
  if (!NamesUnchanged()) return;
  for (size_t i = from; i < m_selection.cells.size(); ++i)
    if (!m_unchanged.Has(m_selection.cells[i]))
      m_unchanged.Add(m_selection.document, m_selection.cells[i],
                      code == kBatchCancelled ? "not reached: the run was cancelled"
                                              : "not reached: the run stopped at an earlier photo's error");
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
  const bool names = NamesUnchanged();
  const BatchFilesState before = names ? BatchFilesState::Of(m_document, cell) : BatchFilesState();
  bool ok = true;
  bool threw = false;
  try {
    // When DoCell throws, ok keeps its true value, so the exception is logged and the run goes on
    // with the next cell.
    ok = DoCell(cell);
  } catch (const std::exception& e) {
    SKLog("Unexpected exception in %s->DoWork:", ClassName());
    SKLog("Exception description: %s", e.what());
    threw = true;
  } catch (...) {
    SKLog("Unexpected exception in %s->DoWork:", ClassName());
    threw = true;
  }
  if (names && !m_unchanged.Has(cell) && BatchFilesState::Of(m_document, cell) == before)
    m_unchanged.Add(m_document, cell,
                    threw ? "an unexpected error stopped its change" : ok ? "nothing was written" : "it could not be written");
  // Advanced after a failure too, so NoteNotReached starts behind the cell that failed.
  ++m_index;
  return ok;
}

bool BatchCellWorker::MayWrite(uint32_t cell, const std::function<std::string(bool* nothingToDo)>& leave, bool* ok) {
  *ok = true;
  // A placeholder leaves *ok true and the run continues, whereas a photo that may not be changed
  // sets it to false. `leave` is asked last, only for photos that passed both checks.
  if (SKDoc_ItemIsAProxy(&m_prefs, m_document, cell)) {
    m_unchanged.Add(m_document, cell, kBatchPlaceholderReason);
    return false;
  }
  const std::string why = BatchWhyNotModifiable(m_document, cell);
  if (!why.empty()) {
    m_unchanged.Add(m_document, cell, why);
    *ok = false;
    return false;
  }
  bool nothingToDo = false;
  const std::string reason = leave(&nothingToDo);
  if (reason.empty()) return true;
  m_unchanged.Add(m_document, cell, reason, nothingToDo);
  return false;
}

void BatchCellWorker::NoteNotReached(int code) {
  if (!NamesUnchanged() || code == kBatchDone) return;
  for (size_t i = m_index; i < m_cells.size(); ++i)
    if (!m_unchanged.Has(m_cells[i]))
      m_unchanged.Add(m_document, m_cells[i],
                      code == kBatchCancelled ? "not reached: the run was cancelled"
                                              : "not reached: the run stopped at an earlier photo's error");
}

int BatchCellWorker::GetPercentComplete() {
  // An empty list counts as complete, which also avoids a division by zero. The result is rounded
  // down: 2 of 3 cells give 66.
  return m_cells.empty() ? 100 : static_cast<int>(m_index * 100 / m_cells.size());
}

void BatchCellWorker::GetProgressMessage(std::string& message) {
  char text[160];
  // The index counts finished cells, so the first text for 12 cells ends in "on 0 of 12". Longer
  // text is cut to fit the buffer.
  std::snprintf(text, sizeof text, "%s on %lu of %lu", ProgressText().c_str(), static_cast<unsigned long>(m_index),
                static_cast<unsigned long>(m_cells.size()));
  message = text;
}

int RunBatchCellWorker(CSKDoc* document, BatchCellWorker& worker) {
  const int code = RunThreadedWorker(nullptr, document, &worker, 0);
  worker.NoteNotReached(code);
  return code;
}

// ---- dialogs ----

void BatchToolHost::MessageBox(const std::string& text) { AppUtils::MessageBox(text.c_str(), MB_OK, 0); }

bool BatchToolHost::AskYesNo(const std::string& text) {
  return AppUtils::MessageBoxFromAnyThread(text, MB_YESNO, 0) == IDYES;
}

bool BatchToolHost::ChooseFile(std::string& path, const std::string& filter, const std::string& title,
                               const std::string& folderKey) {
  std::string chosen;
  // On Cancel `path` keeps its starting value; only a made choice replaces it.
  if (!DiskUtils::ChooseFile(path, filter, title, chosen, folderKey, true)) return false;
  path = chosen;
  return true;
}

void BatchToolHost::ShowHelp(const std::string&) {}

void BatchToolDialog::ReportUnchanged(const BatchUnchangedList& unchanged, unsigned long selected,
                                      const std::string& extra) {
  // Stored even when empty, so that entries of an earlier run do not linger and Outcome judges the
  // latest one. `extra` is shown only along with unchanged photos.
  m_unchanged = unchanged;
  if (!unchanged.empty()) m_host->MessageBox(unchanged.Text(selected) + (extra.empty() ? "" : "\n\n" + extra));
}

BatchSelection BatchToolDialog::SelectionForRun(bool localOnly) const {
  // A preset selection is taken as it stands, and localOnly then has no effect.
  if (m_presetSelection) return *m_presetSelection;
  return localOnly ? CaptureLocalSelection(m_view) : CaptureAllSelected(m_view);
}
