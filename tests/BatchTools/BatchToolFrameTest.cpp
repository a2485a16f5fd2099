// The shared frame: result codes, where a failure or Cancel stops, placeholders,
// the percentage over every selected cell and the settings transfer.
#include <stdexcept>

#include "BatchTools/BatchToolFrame.h"
#include "BatchTools/BatchToolsInstall.h"
#include "BatchTools/SetDPIDialog.h"
#include "Document/SKDocAccess.h"
#include "Settings/PreferencesGroupSeams.h"
#include "Settings/SettingsGroupsTable.h"
#include "tests/BatchTools/BatchToolFixture.h"

namespace sktest {
namespace {

// Records the items it handles; fails, throws or presses Cancel at an item (1-based).
class FakeTool : public BatchToolThread {
 public:
  using BatchToolThread::BatchToolThread;
  int failAt = 0, failCode = kBatchItemFailed, throwAt = 0, cancelAt = 0;
  std::vector<uint32_t> handled;
  std::vector<int> percentBefore;

 protected:
  const char* ClassName() const override { return "FakeTool"; }
  std::string Title() const override { return "Faking..."; }
  int ProcessItem(KIVPrefs*, uint32_t cell) override {
    handled.push_back(cell);
    percentBefore.push_back(m_dialog->GetProgressPercent());
    const int k = static_cast<int>(handled.size());
    if (k == throwAt) throw std::runtime_error("boom");
    if (k == cancelAt) m_dialog->SetUserAborted(true);
    return k == failAt ? failCode : 0;
  }
};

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
    return handled.size() != failAt;
  }
};

class BatchToolFrameTest : public BatchToolFixture {};

TEST_F(BatchToolFrameTest, ResultCodesAndWhereTheRunStops) {
  CSKDoc* doc = MakeDocument({"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg"});
  ASSERT_NE(doc, nullptr);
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTool tool(All(doc), KIVPrefs::GetGlobalKIVPrefs());
    tool.failAt = c.failAt;
    tool.failCode = c.failCode;
    tool.throwAt = c.throwAt;
    tool.cancelAt = c.cancelAt;
    EXPECT_EQ(RunBatchToolThread(tool), c.code);
    EXPECT_EQ(tool.handled.size(), c.handled);
    EXPECT_EQ(LastRun().finalPercent == 100, c.code == kBatchDone);
  }
  FakeSteps steps(doc, All(doc).cells, KIVPrefs::GetGlobalKIVPrefs());
  steps.failAt = 2;
  std::string first;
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
  for (uint32_t cell : selection.cells) ASSERT_TRUE(SKDoc_ItemIsAProxy(&KIVPrefs::GetGlobalKIVPrefs(), doc, cell));
  CSetDPIDialog dialog(&host);
  dialog.m_presetSelection = selection;
  dialog.OnInitDialog();
  dialog.OnOK();
  EXPECT_EQ(dialog.m_lastResult, 0);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(ReadFile(folder + "a.wav"), "RIFF");
}

// Export copies the keys into the export set and marks the group "true"; import
// copies them back into the program's settings.
TEST_F(BatchToolFrameTest, SettingsExportAndImport) {
  InstallBatchToolsPreferencesTransfer();
  CPreferences* global = CPreferences::GetPreferences();
  global->SetInt("SetDPIResolution", 333);
  std::unique_ptr<CPreferences> exported(CPreferences::CreateXMLPreferences());
  ASSERT_NE(exported, nullptr);
  const PreferencesTransferFn transfer = GetPreferencesTransfer(PreferencesTransfer::SetDPI);
  ASSERT_NE(transfer, nullptr);
  transfer(global, exported.get());
  const SettingsGroup* group = FindSettingsGroup("Set DPI:Settings");
  ASSERT_NE(group, nullptr);
  ASSERT_TRUE(SettingsArchiveMarkGroup(exported.get(), *group, false));
  EXPECT_EQ(exported->GetString("HaveSetDpiPreferences", ""), "true");
  EXPECT_EQ(exported->GetInt("SetDPIResolution", 0), 333);

  global->SetInt("SetDPIResolution", 100);
  transfer(exported.get(), global);
  EXPECT_EQ(global->GetInt("SetDPIResolution", 0), 333);
  for (PreferencesTransfer which :
       {PreferencesTransfer::EmbedICCProfile, PreferencesTransfer::RevertRawFiles, PreferencesTransfer::UpdateIptcXmp,
        PreferencesTransfer::RemapRatingToColorClass, PreferencesTransfer::RemapColorClassToRating,
        PreferencesTransfer::DeleteMetadata})
    EXPECT_NE(GetPreferencesTransfer(which), nullptr) << GetPreferencesTransferName(which);
}

}  // namespace
}  // namespace sktest
