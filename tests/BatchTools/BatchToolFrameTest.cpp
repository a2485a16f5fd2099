// The shared frame: result codes, where a failure or Cancel stops, placeholders,
// the percentage over every selected cell and the settings transfer.
#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "BatchTools/BatchToolFrame.h"
#include "BatchTools/BatchToolsInstall.h"
#include "BatchTools/SetDPIDialog.h"
#include "Document/SKDocAccess.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/SettingsStore.h"
#include "Settings/SettingsTransferSteps.h"
#include "Settings/SettingsGroupsTable.h"
#include "tests/BatchTools/BatchToolFixture.h"

namespace sktest {
namespace {

// Records the items it handles; fails, throws or presses Cancel at an item (1-based).
class FakeTool : public BatchToolThread {
 public:
  using BatchToolThread::BatchToolThread;
  // Positions count from 1 and are compared with the number of items handled so far, which is at
  // least 1 inside ProcessItem, so 0 switches a failure, throw or cancel off.
  int failAt = 0, failCode = kBatchItemFailed, throwAt = 0, cancelAt = 0;
  std::vector<uint32_t> handled;
  // The percentage as it stood when each item began, so an item's own share is not yet in its
  // entry.
  std::vector<int> percentBefore;

 protected:
  const char* ClassName() const override { return "FakeTool"; }
  std::string Title() const override { return "Faking..."; }
  // The item is recorded before anything can go wrong, so the one that fails, throws or cancels is
  // counted in handled too. A throw leaves before the cancel and failure checks.
  int ProcessItem(KIVPrefs*, uint32_t cell) override {
    handled.push_back(cell);
    percentBefore.push_back(m_dialog->GetProgressPercent());
    const int k = static_cast<int>(handled.size());
    if (k == throwAt) throw std::runtime_error("boom");
    // Pressing Cancel does not change this item's own result: it still returns 0 or failCode, and
    // it is left to the frame to stop before the next item.
    if (k == cancelAt) m_dialog->SetUserAborted(true);
    return k == failAt ? failCode : 0;
  }
};

// The step-wise counterpart of FakeTool. A step can report no more than true or false, so the test
// expects the one code kBatchStepFailed, where a tool's own status, such as 16, comes through as
// it is.
class FakeSteps : public BatchCellWorker {
 public:
  using BatchCellWorker::BatchCellWorker;
  size_t failAt = 0;
  std::vector<uint32_t> handled;

 protected:
  const char* ClassName() const override { return "FakeSteps"; }
  std::string ProgressText() const override { return "Faking"; }
  bool DoCell(uint32_t cell) override {
    handled.push_back(cell);
    // The size is at least 1 here, so the default failAt of 0 lets every step succeed.
    return handled.size() != failAt;
  }
};

// A tool that names what it leaves: changes the files of the items it is told to
// (1-based), fails or presses Cancel at an item.
class NamingTool : public BatchToolThread {
 public:
  using BatchToolThread::BatchToolThread;
  // Which calls append to their files. An item in neither writes nor failAt returns success
  // without touching anything, the case in which the frame has to notice by itself that nothing
  // was written.
  std::vector<int> writes;
  int failAt = 0, cancelAt = 0;

 protected:
  const char* ClassName() const override { return "NamingTool"; }
  std::string Title() const override { return "Naming..."; }
  bool NamesUnchanged() const override { return true; }
  // The position k counts calls of this method, not places in the selection. Writing comes before
  // the cancel and failure checks, so an item given in both writes and failAt would change its
  // files and still report failure.
  int ProcessItem(KIVPrefs*, uint32_t cell) override {
    const int k = ++m_count;
    if (std::find(writes.begin(), writes.end(), k) != writes.end())
      for (const std::string& file : BatchItemFiles(m_selection.document, cell)) AppendByte(file);
    if (k == cancelAt) m_dialog->SetUserAborted(true);
    return k == failAt ? kBatchItemFailed : 0;
  }

 private:
  // Rewrites the file one byte longer, so both its size and its content differ from what they were
  // before the run.
  static void AppendByte(const std::string& path) { WriteFile(path, ReadFile(path) + "x"); }
  // Goes up before it is compared, so the first item is 1. Nothing sets it back, so each run needs
  // a new tool object.
  int m_count = 0;
};

// NamingTool's behaviour on the step-wise worker. Its failure carries no number, so the expected
// reason is "it could not be written", without the "(error 4)" that a failed tool item gets.
class NamingSteps : public BatchCellWorker {
 public:
  using BatchCellWorker::BatchCellWorker;
  std::vector<size_t> writes;
  size_t failAt = 0;

 protected:
  const char* ClassName() const override { return "NamingSteps"; }
  std::string ProgressText() const override { return "Naming"; }
  bool NamesUnchanged() const override { return true; }
  bool DoCell(uint32_t cell) override {
    const size_t k = ++m_count;
    if (std::find(writes.begin(), writes.end(), k) != writes.end())
      for (const std::string& file : BatchItemFiles(m_document, cell)) WriteFile(file, ReadFile(file) + "x");
    return k != failAt;
  }

 private:
  size_t m_count = 0;
};

// Writes a byte into each photo the frame's checks let through; the photos given
// (1-based) are already as asked.
class CheckedSteps : public BatchCellWorker {
 public:
  using BatchCellWorker::BatchCellWorker;
  // The inputs are positions from 1; the output below holds names, added after the write, so a
  // photo that the checks stop does not appear in it.
  std::vector<size_t> already;
  std::vector<std::string> written;

 protected:
  const char* ClassName() const override { return "CheckedSteps"; }
  std::string ProgressText() const override { return "Checking"; }
  bool NamesUnchanged() const override { return true; }
  // Leaves the decision to MayWrite, which has two answers: whether to write, and through ok
  // whether the run may go on when there is no write.
  bool DoCell(uint32_t cell) override {
    const size_t k = ++m_count;
    bool ok = true;
    // The callback gives the reason for leaving the photo, and an empty string lets the write go
    // ahead. The flag tells a photo that needs nothing from one that could not be changed; without
    // it, "it is already so" would count against the run.
    const bool write = MayWrite(cell, [&](bool* nothingToDo) -> std::string {
      *nothingToDo = std::find(already.begin(), already.end(), k) != already.end();
      return *nothingToDo ? "it is already so" : "";
    }, &ok);
    // Passing over a photo that is already so, or a placeholder, returns true and the run goes on
    // to the next. A file that has gone returns false, which ends the run with kBatchStepFailed.
    if (!write) return ok;
    for (const std::string& file : BatchItemFiles(m_document, cell)) WriteFile(file, ReadFile(file) + "x");
    written.push_back(SKDoc_ItemName(m_document, cell));
    return true;
  }

 private:
  size_t m_count = 0;
};

// "name: reason" per entry, in order.
std::vector<std::string> Lines(const BatchUnchangedList& list) {
  // The nothingToDo and partly flags are not part of these lines, so tests that depend on them
  // check AnyNotWritten or the outcome as well.
  std::vector<std::string> lines;
  for (const BatchUnchanged& item : list.Items()) lines.push_back(item.name + ": " + item.reason);
  return lines;
}

class BatchToolFrameTest : public BatchToolFixture {};

TEST_F(BatchToolFrameTest, ResultCodesAndWhereTheRunStops) {
  CSKDoc* doc = MakeDocument({"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg"});
  ASSERT_NE(doc, nullptr);
  // The last two fields are what is expected: the run's code, and how many items were handled,
  // counting the one at which it stopped. Failing at item 3 of 5 thus gives 3.
  struct Case {
    const char* what;
    int failAt, failCode, throwAt, cancelAt;
    int code;
    size_t handled;
  };
  const Case cases[] = {
      {"all done", 0, 0, 0, 0, kBatchDone, 5},
      {"item 3 fails", 3, kBatchItemFailed, 0, 0, kBatchItemFailed, 3},
      {"a library status passes", 2, 16, 0, 0, 16, 2},
      {"Cancel finishes the current item", 0, 0, 0, 2, kBatchCancelled, 2},
      {"an exception", 0, 0, 4, 0, kBatchException, 4},
  };
  // FakeTool writes no files, so one document serves all the cases; the tool is new each time
  // because its record of handled items would otherwise carry over.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTool tool(All(doc), KIVPrefs::GetGlobalKIVPrefs());
    tool.failAt = c.failAt;
    tool.failCode = c.failCode;
    tool.throwAt = c.throwAt;
    tool.cancelAt = c.cancelAt;
    EXPECT_EQ(RunBatchToolThread(tool), c.code);
    EXPECT_EQ(tool.handled.size(), c.handled);
    // Compares two conditions, so it checks both ways: a finished run ends at 100, and a failed,
    // cancelled or throwing one must not.
    EXPECT_EQ(LastRun().finalPercent == 100, c.code == kBatchDone);
  }
  FakeSteps steps(doc, All(doc).cells, KIVPrefs::GetGlobalKIVPrefs());
  steps.failAt = 2;
  std::string first;
  // Asked before the run starts, so the count of finished steps is still 0.
  steps.GetProgressMessage(first);
  EXPECT_EQ(first, "Faking on 0 of 5");
  EXPECT_EQ(RunBatchCellWorker(doc, steps), kBatchStepFailed);
  EXPECT_EQ(steps.handled.size(), 2u);
}

// Percentages count every selected cell (also those that are not local files), so
// they reach 100 only after the loop.
TEST_F(BatchToolFrameTest, PercentCountsEverySelectedCell) {
  CSKDoc* doc = MakeDocument({"1.jpg", "2.jpg", "3.jpg"});
  ASSERT_NE(doc, nullptr);
  BatchSelection selection = All(doc);
  // One more than the three cells, as if a fourth selected photo were not a local file. The items
  // then begin at 0/4, 1/4 and 2/4, which is 0, 25 and 50; dividing by the three cells would give
  // 33 for the second.
  selection.selectedCount = 4;
  FakeTool tool(selection, KIVPrefs::GetGlobalKIVPrefs());
  ASSERT_EQ(RunBatchToolThread(tool), kBatchDone);
  EXPECT_EQ(tool.percentBefore, (std::vector<int>{0, 25, 50}));
  EXPECT_EQ(LastRun().finalPercent, 100);
}

TEST_F(BatchToolFrameTest, PlaceholdersOnlyChangeNothing) {
  CSKDoc* doc = MakeDocument({"a.wav:RIFF", "b.wav:RIFF"});
  ASSERT_NE(doc, nullptr);
  BatchSelection selection = All(doc);
  ASSERT_EQ(selection.cells.size(), 2u);
  // Makes sure the files really are placeholders; otherwise the messages expected below would be
  // testing something else.
  for (uint32_t cell : selection.cells) ASSERT_TRUE(SKDoc_ItemIsAProxy(&KIVPrefs::GetGlobalKIVPrefs(), doc, cell));
  CSetDPIDialog dialog(SettingsStore::Current(), &host);
  dialog.m_presetSelection = selection;
  dialog.OnInitDialog();
  dialog.OnOK();
  // The run itself ends without an error. That neither photo got its resolution shows in Outcome,
  // further down, and not in this code.
  EXPECT_EQ(dialog.m_lastResult, 0);
  // Named as every tool names them, and no success: neither could take a resolution.
  EXPECT_EQ(host.messages, (std::vector<std::string>{"2 of 2 photos were left unchanged:\n\n"
                                                     "a.wav: the program cannot read this kind of file\n\n"
                                                     "b.wav: the program cannot read this kind of file"}));
  EXPECT_EQ(dialog.Outcome(), kBatchLeftUnchanged);
  EXPECT_EQ(ReadFile(folder + "a.wav"), "RIFF");
}

// A tool that names what it leaves gets, from the frame alone, every photo the run did
// not change: steps that wrote nothing, the step that failed, those after a failure
// or Cancel, and placeholders; a photo whose file changed is not named.
TEST_F(BatchToolFrameTest, NamesEveryPhotoTheRunLeftUnchanged) {
  struct Case {
    const char* what;
    std::vector<int> writes;
    int failAt, cancelAt, code;
    std::vector<std::string> named;
  };
  const Case cases[] = {
      {"every step writes", {1, 2, 3}, 0, 0, kBatchDone, {}},
      {"a step writes nothing", {1, 3}, 0, 0, kBatchDone, {"2.jpg: nothing was written"}},
      {"a step fails",
       {1},
       2,
       0,
       kBatchItemFailed,
       {"2.jpg: it could not be written (error 4)", "3.jpg: not reached: the run stopped at an earlier photo's error"}},
      {"Cancel after the first",
       {1},
       0,
       1,
       kBatchCancelled,
       {"2.jpg: not reached: the run was cancelled", "3.jpg: not reached: the run was cancelled"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each case, because NamingTool changes the files and the next case has to start
    // from untouched copies.
    CSKDoc* doc = MakeDocument({"1.jpg", "2.jpg", "3.jpg"});
    ASSERT_NE(doc, nullptr);
    NamingTool tool(All(doc), KIVPrefs::GetGlobalKIVPrefs());
    tool.writes = c.writes;
    tool.failAt = c.failAt;
    tool.cancelAt = c.cancelAt;
    EXPECT_EQ(RunBatchToolThread(tool), c.code);
    EXPECT_EQ(Lines(tool.m_unchanged), c.named);
    // Holds for these cases because every photo named here still needed the change. A list with
    // nothing but photos already as asked would have entries and yet answer false.
    EXPECT_EQ(tool.m_unchanged.AnyNotWritten(), !c.named.empty());
  }
  // The step-wise worker, the same way.
  CSKDoc* doc = MakeDocument({"1.jpg", "2.jpg", "3.jpg", "4.jpg"});
  ASSERT_NE(doc, nullptr);
  NamingSteps steps(doc, All(doc).cells, KIVPrefs::GetGlobalKIVPrefs());
  // Four photos for four fates: the first is written, the second succeeds without writing, the
  // third fails, and the fourth is not reached.
  steps.writes = {1};
  steps.failAt = 3;
  EXPECT_EQ(RunBatchCellWorker(doc, steps), kBatchStepFailed);
  EXPECT_EQ(Lines(steps.m_unchanged),
            (std::vector<std::string>{"2.jpg: nothing was written", "3.jpg: it could not be written",
                                      "4.jpg: not reached: the run stopped at an earlier photo's error"}));
}

TEST_F(BatchToolFrameTest, PlaceholdersAreNamedByToolsThatNameWhatTheyLeave) {
  CSKDoc* doc = MakeDocument({"a.jpg", "b.wav:RIFF"});
  ASSERT_NE(doc, nullptr);
  NamingTool tool(All(doc), KIVPrefs::GetGlobalKIVPrefs());
  // All sorts by name, so position 1 is a.jpg, and b.wav is the one left to be named.
  tool.writes = {1};
  ASSERT_EQ(RunBatchToolThread(tool), kBatchDone);
  EXPECT_EQ(Lines(tool.m_unchanged), (std::vector<std::string>{"b.wav: the program cannot read this kind of file"}));
  // The argument is the total for the heading; the list itself supplies the 1.
  EXPECT_EQ(tool.m_unchanged.Text(2), "1 of 2 photos were left unchanged:\n\nb.wav: the program cannot read this kind of file");
  EXPECT_EQ(ReadFile(folder + "b.wav"), "RIFF");
}

// The checks a step takes before it writes: a placeholder is passed over, one already
// as asked needs nothing, a photo that may not be changed fails the run.
TEST_F(BatchToolFrameTest, StepsWriteOnlyWhatTheChecksLetThrough) {
  struct Case {
    const char* what;
    bool removeLast;
    int code, outcome;
    std::vector<std::string> named, written;
  };
  const Case cases[] = {
      {"already so and a placeholder", false, kBatchDone, kBatchLeftUnchanged,
       {"2.jpg: it is already so", "3.wav: the program cannot read this kind of file"}, {"1.jpg", "4.jpg", "5.jpg"}},
      {"a photo gone since the scan", true, kBatchStepFailed, kBatchStepFailed,
       {"2.jpg: it is already so", "3.wav: the program cannot read this kind of file",
        "5.jpg: the file is no longer there"},
       {"1.jpg", "4.jpg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSKDoc* doc = MakeDocument({"1.jpg", "2.jpg", "3.wav:RIFF", "4.jpg", "5.jpg"});
    ASSERT_NE(doc, nullptr);
    const std::string kept = ReadFile(folder + "2.jpg");
    // Removed after the document has read the folder, so the photo is still among its cells.
    // Removed earlier, it would not be in the selection and the check for a missing file would not
    // be met.
    if (c.removeLast) std::filesystem::remove(folder + "5.jpg");
    CheckedSteps steps(doc, All(doc).cells, KIVPrefs::GetGlobalKIVPrefs());
    steps.already = {2};
    EXPECT_EQ(RunBatchCellWorker(doc, steps), c.code);
    // In the first case the code is kBatchDone, but the unreadable 3.wav turns the outcome into
    // kBatchLeftUnchanged. In the second the failure code is kept, although the list has entries
    // too.
    EXPECT_EQ(BatchRunOutcome(c.code, steps.m_unchanged), c.outcome);
    EXPECT_EQ(Lines(steps.m_unchanged), c.named);
    EXPECT_EQ(steps.written, c.written);
    EXPECT_TRUE(ReadFile(folder + "2.jpg") == kept);
    EXPECT_EQ(ReadFile(folder + "3.wav"), "RIFF");
  }
}

// The one rule: a run is a success when every photo left needed nothing.
TEST(BatchRunOutcomeTest, OnlyAPhotoThatNeededTheChangeFailsARun) {
  BatchUnchangedList none, nothingToDo, failed;
  nothingToDo.Add(nullptr, 1, "it already holds 300 pixels per inch", true, "a.jpg");
  // Starts as a copy, so it holds one photo that needed nothing and one that failed: a single
  // failure is enough to spoil an otherwise finished run.
  failed = nothingToDo;
  failed.Add(nullptr, 2, "it could not be read", false, "b.jpg");
  struct Case {
    int code;
    const BatchUnchangedList* list;
    int outcome;
  } cases[] = {{kBatchDone, &none, 0},         {kBatchDone, &nothingToDo, 0},
               {kBatchDone, &failed, kBatchLeftUnchanged}, {kBatchCancelled, &nothingToDo, kBatchCancelled},
               {kBatchItemFailed, &none, kBatchItemFailed}, {16, &failed, 16}};
  // The list matters just for kBatchDone. A cancelled or failed run keeps its own code whatever
  // the list holds, as 16 does here with a failed photo in it.
  for (const Case& c : cases) EXPECT_EQ(BatchRunOutcome(c.code, *c.list), c.outcome) << c.code;
}

// The closing text: photos counted once however many of their files are named; a
// photo written in part changes the heading; nothing to do is no failure.
TEST(BatchUnchangedListTest, TextCountsPhotosAndSaysWhatWasLeft) {
  BatchUnchangedList list;
  EXPECT_EQ(list.Text(3), "");
  EXPECT_FALSE(list.AnyNotWritten());
  list.Add(nullptr, 7, "it holds no XMP; nothing to remove", true, "a.jpg");
  EXPECT_FALSE(list.AnyNotWritten());
  // The wording follows the total as well: "1 of 1 photo was" here, but "photos were" for the
  // totals above one below.
  EXPECT_EQ(list.Text(1), "1 of 1 photo was left unchanged:\n\na.jpg: it holds no XMP; nothing to remove");
  // Both entries have cell 8, as for a raw file and its JPEG. With cell 7 that makes two photos in
  // the heading but three lines under it.
  list.Add(nullptr, 8, "this tool cannot remove metadata from CR2 files", false, "b.cr2");
  list.Add(nullptr, 8, "this tool cannot remove metadata from CR2 files", false, "b.jpg");
  EXPECT_TRUE(list.AnyNotWritten());
  EXPECT_EQ(list.Text(5), "2 of 5 photos were left unchanged:\n\na.jpg: it holds no XMP; nothing to remove\n\n"
                          "b.cr2: this tool cannot remove metadata from CR2 files\n\n"
                          "b.jpg: this tool cannot remove metadata from CR2 files");
  BatchUnchanged partly;
  // A cell not used before, so the count goes from 2 to 3.
  partly.cell = 9;
  partly.name = "c.nef";
  partly.reason = "its EXIF could not be removed from this NEF file; its XMP was removed";
  partly.partly = true;
  list.Add(partly);
  // The heading is exactly 40 characters long, so the comparison stops at its colon. One partly
  // written photo changes the heading for the whole list, since "left unchanged" would no longer
  // be true of all.
  EXPECT_EQ(list.Text(5).substr(0, 40), "3 of 5 photos were not changed as asked:");
  EXPECT_EQ(BatchFileKind("x/IMG_1.cr2"), "CR2");
  // Without an extension the word still fits a sentence such as "cannot remove metadata from such
  // files".
  EXPECT_EQ(BatchFileKind("noext"), "such");
}

// Export copies the keys into the export set and marks the group "true"; import
// copies them back into the program's settings.
TEST_F(BatchToolFrameTest, SettingsExportAndImport) {
  // Has to come before the FindSettingsTransfer lookups in this test, which look for the batch
  // tools' entries by name.
  InstallBatchToolsPreferencesTransfer();
  CPreferences* global = CPreferences::GetPreferences();
  global->SetInt("SetDPIResolution", 333);
  std::unique_ptr<CPreferences> exported(CPreferences::CreateXMLPreferences());
  ASSERT_NE(exported, nullptr);
  const PreferencesTransferFn transfer = FindSettingsTransfer("SetDPISettings");
  ASSERT_NE(transfer, nullptr);
  // The same function serves both directions: the first argument is read and the second written,
  // so the import below just swaps them.
  transfer(global, exported.get());
  const SettingsGroup* group = FindSettingsGroup("Set DPI:Settings");
  ASSERT_NE(group, nullptr);
  ASSERT_TRUE(SettingsArchiveMarkGroup(exported.get(), *group, false));
  EXPECT_EQ(exported->GetString("HaveSetDpiPreferences", ""), "true");
  EXPECT_EQ(exported->GetInt("SetDPIResolution", 0), 333);

  // Overwrites the setting first, so the 333 read afterwards can have come from nowhere but the
  // exported set.
  global->SetInt("SetDPIResolution", 100);
  transfer(exported.get(), global);
  EXPECT_EQ(global->GetInt("SetDPIResolution", 0), 333);
  // For the other tools this checks that a transfer is found under each name; none of them is run.
  for (const char* which :
       {"EmbedICCSettings", "RevertRawSettings", "UpdateIptcXmpSettings", "RemapRatingToColorClassSettings",
        "RemapColorClassToRatingSettings", "DeleteMetadataSettings"})
    EXPECT_NE(FindSettingsTransfer(which), nullptr) << which;
}

}  // namespace
}  // namespace sktest
