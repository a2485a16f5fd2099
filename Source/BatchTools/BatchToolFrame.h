// What every batch tool over a contact sheet's selection shares: the selection
// captured on the main thread, the two worker kinds (a thread that loops over the
// items, and a step-wise CWorker), the run's result codes, the settings transfer by
// key table and the portable half of a tool's dialog with the host it asks for
// messages, questions and files. The workers reach the photos only through the
// SKDoc_ item functions while the run holds the busy counter.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Browser/ContactSheetViewBridges.h"
#include "Foundation/BatchResult.h"
#include "Foundation/CProgressInfo.h"
#include "Foundation/ThreadedWorker.h"
#include "KIV/Formats/KIVInPlaceEdits.h"
#include "Records/KIVPrefs.h"
#include "Output/OutputDialogControls.h"

class CPreferences;
class CSKDoc;
class SettingsStore;
class XMLDocument;

// The selection as a run sees it, taken once before the run.
struct BatchSelection {
  CSKDoc* document = nullptr;
  std::vector<uint32_t> cells;      // the work list in display order
  unsigned long selectedCount = 0;  // every selected cell: what percentages count
};
// The selected local cells (what most tools work on).
BatchSelection CaptureLocalSelection(ContactSheetViewRef view);
// Every selected cell, local or not.
BatchSelection CaptureAllSelected(ContactSheetViewRef view);
// Any thread. False when a photo's file may not be changed (camera card while
// such changes are off): the image library would skip it and answer success.
bool BatchCanModifyItem(CSKDoc* document, uint32_t cell);
// Why BatchCanModifyItem is false, in words; empty when it is true.
std::string BatchWhyNotModifiable(CSKDoc* document, uint32_t cell);
// The full paths of a cell's files: the item, then its companion.
std::vector<std::string> BatchItemFiles(CSKDoc* document, uint32_t cell);

// A photo file a run left as it was, and why in words. `nothingToDo` marks a file
// that needed no change (already so, or it holds nothing the tool changes); any
// other entry is a photo that was asked for and not written.
struct BatchUnchanged {
  uint32_t cell = 0;
  std::string name;
  std::vector<std::string> paths;  // the full paths of the files the entry is about
  std::string reason;
  bool nothingToDo = false;
  bool partly = false;  // the file was written, but not all that was asked
};

// What every batch tool reports of a run: the photos it left unchanged, each with
// the reason. The worker's thread adds to it, the dialog reads it after the run.
class BatchUnchangedList {
 public:
  // Under the item's file name; `name` given: that file of the item (a companion).
  void Add(CSKDoc* document, uint32_t cell, const std::string& reason, bool nothingToDo = false,
           const std::string& name = std::string());
  // One file of the item by its full path.
  void AddFile(uint32_t cell, const std::string& path, const std::string& reason, bool nothingToDo = false,
               bool partly = false);
  // A writer's notes on the item's files: those with a reason.
  void AddNotes(uint32_t cell, const std::vector<KIVFileNote>& notes);
  void Add(BatchUnchanged item) { m_items.push_back(std::move(item)); }
  bool Has(uint32_t cell) const;
  bool empty() const { return m_items.empty(); }
  const std::vector<BatchUnchanged>& Items() const { return m_items; }
  // The entry that names the file (full path); null when none does.
  const BatchUnchanged* Find(const std::string& path) const;
  // True when a photo that was asked for was not written for a reason other than
  // having nothing to change.
  bool AnyNotWritten() const;
  // "N of M photos were left unchanged:" (or "not changed as asked:" when one was
  // written in part; `left` gives the tool's own words) and a paragraph "name:
  // reason" per file; empty when the list is.
  std::string Text(unsigned long selected, const char* left = "left unchanged") const;

 private:
  std::vector<BatchUnchanged> m_items;
};

// The one rule of a run's outcome: 0 when every photo that needed the change got it
// and the rest are named with why they needed none; the run's own code when it
// failed or was cancelled; else kBatchLeftUnchanged.
int BatchRunOutcome(int code, const BatchUnchangedList& unchanged);

// The reason given for a placeholder of a file the program cannot read.
inline constexpr char kBatchPlaceholderReason[] = "the program cannot read this kind of file";
// "BMP" for a.bmp: how the messages name a file's kind.
std::string BatchFileKind(const std::string& name);

// What a cell's files (and their XMP sidecars) hold, to tell afterwards whether a
// step wrote anything.
class BatchFilesState {
 public:
  static BatchFilesState Of(CSKDoc* document, uint32_t cell);
  bool operator==(const BatchFilesState& other) const { return m_files == other.m_files; }
  bool operator!=(const BatchFilesState& other) const { return !(*this == other); }

 private:
  std::vector<std::pair<std::string, uint64_t>> m_files;  // path, content digest
};

// The worker that loops over the work list on its own thread. A tool gives its
// title, item message and per-item work; the loop sets the message, skips
// placeholders, stops at the first failure with its code (or, for tools that go on,
// counts the failures), counts the percentage over every selected cell and stops
// between items on Cancel.
class BatchToolThread : public CProgressInfo {
 public:
  BatchToolThread(BatchSelection selection, const KIVPrefs& prefs);
  // Waits for the thread when one was started.
  ~BatchToolThread() override;
  BatchToolThread(const BatchToolThread&) = delete;
  BatchToolThread& operator=(const BatchToolThread&) = delete;

  void StartWork() override;
  // The thread body.
  void operator()();

  const BatchSelection& Selection() const { return m_selection; }
  // Read after the run: items that failed (tools that go on past a failure), whether
  // an exception ended it, whether the user cancelled it.
  int Failures() const { return m_failures; }
  bool Threw() const { return m_threw; }
  bool Cancelled() const { return m_cancelled; }

 protected:
  // The worker's class name for the log.
  virtual const char* ClassName() const = 0;
  virtual std::string Title() const = 0;
  // The progress text for one item; empty leaves the message to the item's work.
  virtual std::string ItemMessage(uint32_t cell) const;
  // False: a failing item is counted and the loop goes on; the run then ends with
  // kBatchStepFailed (kBatchCancelled on Cancel, kBatchDone when none failed).
  virtual bool StopsAtFirstFailure() const { return true; }
  // One item: 0 when it was handled, else the run's error code.
  virtual int ProcessItem(KIVPrefs* prefs, uint32_t cell) = 0;
  // A placeholder of an unsupported file that the loop passed over.
  virtual void OnPlaceholder(uint32_t /*cell*/) {}
  // Whether the tool writes the photos it works on: the loop then refuses, before the
  // tool's work, a JPEG without image data.
  virtual bool WritesThePhotos() const { return true; }
  // Such a refused photo, with the reason in words; answers whether the tool was asked
  // to change it (a tool that goes on past failures then counts it as one).
  virtual bool OnRefused(uint32_t /*cell*/, const std::string& /*reason*/) { return true; }
  // Why the loop passed over a placeholder; *nothingToDo when that is no failure.
  virtual std::string PlaceholderReason(uint32_t /*cell*/, bool* nothingToDo) const {
    *nothingToDo = false;
    return kBatchPlaceholderReason;
  }
  // Whether the loop itself passes placeholders over.
  virtual bool SkipsPlaceholders() const { return true; }
  // Whether the percentage is set to 100 after a loop that did not fail.
  virtual bool FinishesAtHundred() const { return true; }
  // Tools that name every photo they leave unchanged: the loop adds placeholders,
  // photos a step left byte for byte as they were (unless the step said why),
  // the photo a step failed on and those the run did not reach.
  virtual bool NamesUnchanged() const { return false; }
  // Why a photo a step handled without error was left byte for byte as it was;
  // *nothingToDo when that is no failure.
  virtual std::string UnchangedReason(uint32_t /*cell*/, bool* nothingToDo) const {
    *nothingToDo = false;
    return "nothing was written";
  }

  BatchSelection m_selection;
  KIVPrefs m_prefs;

 public:
  // The photos the run left unchanged; read after the run.
  BatchUnchangedList m_unchanged;

 private:
  void Loop();
  // Names the cells from the `from`th on as not reached by a run that stopped.
  void NoteNotReached(size_t from, int code);
  std::unique_ptr<std::thread> m_thread;
  size_t m_next = 0;  // the index of the cell the loop is at
  std::atomic<int> m_failures{0};
  std::atomic<bool> m_threw{false};
  std::atomic<bool> m_cancelled{false};
};

// Main thread: runs the worker behind the progress window with the busy counter
// raised and answers its result code; the thread has ended when it returns.
int RunBatchToolThread(BatchToolThread& worker);

// The step-wise worker: one cell per DoWork, the percentage and the done test by
// the index over the cell list.
class BatchCellWorker : public CWorker {
 public:
  BatchCellWorker(CSKDoc* document, std::vector<uint32_t> cells, const KIVPrefs& prefs);
  bool DoWork() override;
  bool IsDone() override { return m_index >= m_cells.size(); }
  int GetPercentComplete() override;
  // "<ProgressFormat> on %lu of %lu" with the cells done so far and their number.
  void GetProgressMessage(std::string& message) override;

 protected:
  virtual const char* ClassName() const = 0;
  // The text before " on %lu of %lu".
  virtual std::string ProgressText() const = 0;
  // One cell; false fails the run (code 6). Exceptions are logged and pass.
  virtual bool DoCell(uint32_t cell) = 0;
  // As BatchToolThread::NamesUnchanged.
  virtual bool NamesUnchanged() const { return false; }
  // The checks before a step writes a photo: a placeholder is named and passed over,
  // a photo that may not be changed is named and fails the run, and `leave` answers
  // why the photo stays as it is (empty: write it), with *nothingToDo when it needs
  // no change. True when the photo is to be written; else *ok is the step's answer.
  bool MayWrite(uint32_t cell, const std::function<std::string(bool* nothingToDo)>& leave, bool* ok);

  CSKDoc* m_document;
  std::vector<uint32_t> m_cells;
  size_t m_index = 0;
  KIVPrefs m_prefs;

 public:
  BatchUnchangedList m_unchanged;
  // After a run that stopped (failure or Cancel): names the cells it did not reach.
  void NoteNotReached(int code);
};

// Main thread: RunThreadedWorker without a parent and with no show delay.
int RunBatchCellWorker(CSKDoc* document, BatchCellWorker& worker);

// What a tool's dialog asks of the desktop. The defaults use the program's own
// message boxes and file chooser; tests and sktool answer themselves.
class BatchToolHost {
 public:
  virtual ~BatchToolHost() = default;
  virtual void MessageBox(const std::string& text);
  // Closes the dialog (OK or Cancel).
  virtual void EndDialog(bool /*ok*/) {}
  // True for Yes.
  virtual bool AskYesNo(const std::string& text);
  // False when cancelled; `path` is the starting file and the choice.
  virtual bool ChooseFile(std::string& path, const std::string& filter, const std::string& title,
                          const std::string& folderKey);
  virtual void ShowHelp(const std::string& text);
};

// The portable half of a tool's dialog: values for the window to show, the set-up
// and OK handlers, the position name the window keeps its origin under.
class BatchToolDialog {
 public:
  // A null host answers with the program's own message boxes and chooser. A run
  // takes the image-library snapshot of `store` when it starts.
  explicit BatchToolDialog(SettingsStore& store, BatchToolHost* host = nullptr)
      : m_store(store), m_host(host ? host : &m_defaultHost) {}
  virtual ~BatchToolDialog() = default;
  void SetHost(BatchToolHost* host) { m_host = host ? host : &m_defaultHost; }
  virtual const char* PositionName() const = 0;
  // Reads the settings into the values.
  virtual void OnInitDialog() = 0;
  // Saves the settings and runs the tool; ends the dialog through the host.
  virtual void OnOK() = 0;
  virtual void OnCancel() { m_host->EndDialog(false); }
  // Snapshots of the dialog's values; a tool without them keeps the defaults.
  virtual const char* SnapshotFolder() const { return nullptr; }
  virtual bool ApplySnapshot(XMLDocument& /*document*/) { return false; }
  virtual bool CaptureSnapshot(XMLDocument& /*document*/) { return false; }

  // The selection the run takes: the preset one when given (sktool, tests), else
  // the view's.
  BatchSelection SelectionForRun(bool localOnly) const;

  // Pop-ups whose entries the dialog sets (the layout's stay for the others).
  struct ComboEntries {
    OutputCombo* combo;
    std::vector<std::string> entries;
  };
  std::vector<ComboEntries> m_comboEntries;

  ContactSheetViewRef m_view = nullptr;
  std::optional<BatchSelection> m_presetSelection;
  OutputButton m_okButton;
  // The last run's result code (-1 before a run).
  int m_lastResult = -1;
  // The photos the last run left unchanged, each with the reason.
  BatchUnchangedList m_unchanged;
  // The last run by the one rule (BatchRunOutcome); -1 before a run.
  int Outcome() const { return m_lastResult < 0 ? m_lastResult : BatchRunOutcome(m_lastResult, m_unchanged); }

 protected:
  // Keeps the run's list and shows it as one closing message when it names any photo;
  // `extra` follows it as a paragraph of its own.
  void ReportUnchanged(const BatchUnchangedList& unchanged, unsigned long selected,
                       const std::string& extra = std::string());

  SettingsStore& m_store;
  BatchToolHost* m_host;

 private:
  BatchToolHost m_defaultHost;
};

// The command entries' selection test: at least one selected local item.
bool BatchHasSelectedLocalItems(ContactSheetViewRef view);
