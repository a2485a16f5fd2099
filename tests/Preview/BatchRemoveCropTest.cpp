// Batch Remove Crop over scripted photos: the question, what is written and passed
// over, the closing message by failure count, a stop, and an exception.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/AppUtils.h"
#include "Foundation/BatchResult.h"
#include "Foundation/CProgressInfo.h"
#include "Preview/BatchRemoveCrop.h"
#include "ProgramServiceOverride.h"
#include "Foundation/ScopedProgramService.h"

namespace {

// Replaces the message box, the modifier keys and the progress window with scripted versions, then
// runs BatchRemoveCrop::RunWith over crops held in a map. The fixture installs them before a test
// and takes them out after it. Runner keeps the running CProgressInfo in gRunning, so that Photos
// can raise a stop from inside the batch, and the run's result in gWindowCode. The tests then
// compare the texts shown, the cells written and the crops left behind.
class Boxes : public AfxMessageBoxSeam {
 public:
  int AfxMessageBox(const std::string& text, int flags, int) override {
    shown.push_back(text);
    // The low four flag bits choose the buttons. With none set the box has only OK and returns 1,
    // so `answer` decides questions but not plain notices.
    return (flags & 0xF) == 0 ? 1 : answer;
  }
  int DoModal(WindowHandle&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
  std::vector<std::string> shown;
  int answer = 1;
};

class Keys : public AppNativeSeam {
 public:
  uint16_t ReadModifierWord() override { return word; }
  uint16_t word = 0;
};

// Set by each run and cleared only in TearDown: null means no progress window was opened in this
// test. It is followed only while a run is under way.
CProgressInfo* gRunning = nullptr;
int gWindowCode = -1;
// gRunning has to be set before the dialog runs, because StoreCrop reads it during the run.
int Runner(CProgressInfo* info, bool navAgent) {
  gRunning = info;
  gWindowCode = RunProgressDialogWithoutWindow(info, navAgent);
  return gWindowCode;
}

KIVNormalizedCrop Crop(double l, double t, double r, double b, double angle = 0) {
  KIVNormalizedCrop c = KIVNormalizedCrop::Identity();
  c.left = l, c.top = t, c.right = r, c.bottom = b, c.angle = angle;
  return c;
}

// Photos in memory, keyed by cell. For proxies and readOnly the presence of a key counts, not its
// bool.
class Photos : public BatchRemoveCropTarget {
 public:
  bool HaveDocument() override { return true; }
  size_t SelectedCount() override { return selected; }
  std::vector<uint32_t> SelectedLocalCells() override { return cells; }
  bool IsProxy(uint32_t cell) override { return proxies.count(cell) > 0; }
  bool ReadCrop(uint32_t cell, KIVNormalizedCrop* crop) override {
    // Thrown on the read, so this cell never gets into `written`.
    if (cell == throwAt) throw std::runtime_error("scripted");
    *crop = crops[cell];
    return true;
  }
  bool StoreCrop(uint32_t cell, const KIVNormalizedCrop& crop) override {
    // Noted before the outcome is known: `written` lists the attempts, refused ones included.
    written.push_back(cell);
    // The stop is raised in the middle of a store that still completes, so the photo at stopAt
    // loses its crop.
    if (cell == stopAt && gRunning) gRunning->m_dialog->SetUserAborted(true);
    if (readOnly.count(cell)) return false;
    crops[cell] = crop;
    return true;
  }
  std::string Name(uint32_t cell) override { return "P" + std::to_string(cell) + ".jpg"; }
  void Pause() override { ++pauses; }
  void Resume() override { --pauses; }

  size_t selected = 0;
  std::vector<uint32_t> cells;
  std::map<uint32_t, KIVNormalizedCrop> crops;
  std::map<uint32_t, bool> proxies, readOnly;
  std::vector<uint32_t> written;
  // No test uses a cell with this number, so by default nothing throws or stops.
  uint32_t throwAt = 0xFFFFFFFF, stopAt = 0xFFFFFFFF;
  // Back at 0 when Pause and Resume were called equally often.
  int pauses = 0;
};

class BatchRemoveCropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
    sktest::SetProgramService(&ProgramServices::native, &keys);
    runner.emplace(&ProgramServices::progressDialog, &Runner);
  }
  void TearDown() override {
    runner.reset();
    sktest::SetProgramService(&ProgramServices::native, nullptr);
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
    gRunning = nullptr;
  }
  // Cells 1, 3 and 4 have a crop to remove; cell 2 has only an angle. A full run therefore writes
  // 1, 3, 4 in that order.
  Photos FourPhotos() {
    Photos p;
    p.selected = 4;
    p.cells = {1, 2, 3, 4};
    p.crops[1] = Crop(0.1, 0.1, 0.9, 0.9);
    p.crops[2] = Crop(0, 0, 1, 1, 10);  // turned but whole: left alone
    p.crops[3] = Crop(0.2, 0, 1, 1);
    p.crops[4] = Crop(0, 0.3, 1, 0.8);
    return p;
  }
  Boxes boxes;
  Keys keys;
  std::optional<ScopedProgramService<ProgressDialogRunner>> runner;
};

TEST_F(BatchRemoveCropTest, NothingSelectedShowsNothing) {
  Photos p;
  BatchRemoveCrop::RunWith(p);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(gRunning, nullptr);
}

TEST_F(BatchRemoveCropTest, AsksThenClearsCroppedPhotosOnly) {
  Photos p = FourPhotos();
  // Cell 3 is cropped, but as a proxy it is passed over; with cell 2 whole, only 1 and 4 remain.
  p.proxies[3] = true;
  BatchRemoveCrop::RunWith(p);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].rfind("Batch Remove Crop tool will remove any existing crops from\n", 0), 0u);
  EXPECT_EQ(p.written, (std::vector<uint32_t>{1, 4}));
  EXPECT_TRUE(p.crops[1] == KIVNormalizedCrop::Identity());
  EXPECT_EQ(p.crops[2].angle, 10);
  EXPECT_EQ(p.crops[3].left, 0.2);
  EXPECT_EQ(p.pauses, 0);
}

TEST_F(BatchRemoveCropTest, CancelLeavesEverythingAndAltSkipsTheQuestion) {
  Photos p = FourPhotos();
  // 2 is the Cancel answer.
  boxes.answer = 2;
  BatchRemoveCrop::RunWith(p);
  EXPECT_TRUE(p.written.empty());
  boxes.shown.clear();
  // The same photos serve again, since the cancelled run wrote nothing.
  keys.word = AppUtils::kOptionKeyBit;
  BatchRemoveCrop::RunWith(p);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(p.written.size(), 3u);
}

TEST_F(BatchRemoveCropTest, FailuresGiveTheSingularOrPluralText) {
  keys.word = AppUtils::kOptionKeyBit;
  struct Case {
    std::vector<uint32_t> readOnly;
    std::string text;
  } cases[] = {
      {{}, ""},
      {{4}, "One of the selected items failed to remove its crop.\nThe item is unchanged."},
      {{1, 4}, "Some of the selected items failed to remove their crop.\nThose items are unchanged."},
  };
  for (const Case& c : cases) {
    Photos p = FourPhotos();
    for (uint32_t cell : c.readOnly) p.readOnly[cell] = true;
    boxes.shown.clear();
    BatchRemoveCrop::RunWith(p);
    // An empty text stands for no box at all. The question is skipped here, so the last box shown
    // is the closing message.
    EXPECT_EQ(boxes.shown.empty() ? std::string() : boxes.shown.back(), c.text) << c.readOnly.size();
    for (uint32_t cell : c.readOnly) EXPECT_FALSE(p.crops[cell] == KIVNormalizedCrop::Identity());
  }
}

TEST_F(BatchRemoveCropTest, StopAfterTheLastPhotoSaysNothing) {
  keys.word = AppUtils::kOptionKeyBit;
  Photos p = FourPhotos();
  p.stopAt = 4;
  // All three crops are gone when the stop is seen, so there is nothing to report.
  BatchRemoveCrop::RunWith(p);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(p.crops[4] == KIVNormalizedCrop::Identity());
  // A stop part-way ends after the current photo.
  Photos q = FourPhotos();
  // Cell 1 is stored along with the stop; 3 and 4 are then not attempted.
  q.stopAt = 1;
  BatchRemoveCrop::RunWith(q);
  EXPECT_EQ(q.written, (std::vector<uint32_t>{1}));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(BatchRemoveCropTest, AnExceptionReportsOnlyWhatFailed) {
  keys.word = AppUtils::kOptionKeyBit;
  Photos p = FourPhotos();
  // Cells 1 and 3 are done and only 4 counts as failed, hence the singular text.
  p.throwAt = 4;
  BatchRemoveCrop::RunWith(p);
  // Photos done before the exception stay done; the one it stopped at failed.
  EXPECT_EQ(p.written, (std::vector<uint32_t>{1, 3}));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0], "One of the selected items failed to remove its crop.\nThe item is unchanged.");
}

// The window gets the batch tools' result codes: a count of failures is no code
// (one failure once read as Cancel).
TEST_F(BatchRemoveCropTest, TheWindowGetsTheBatchResultCode) {
  struct Case {
    const char* name;
    std::vector<uint32_t> readOnly;
    uint32_t stopAt, throwAt;
    int code;
  } cases[] = {
      {"all cleared", {}, 0xFFFFFFFFu, 0xFFFFFFFFu, kBatchDone},
      {"one failed", {3}, 0xFFFFFFFFu, 0xFFFFFFFFu, kBatchStepFailed},
      {"two failed", {1, 3}, 0xFFFFFFFFu, 0xFFFFFFFFu, kBatchStepFailed},
      {"stopped", {}, 1, 0xFFFFFFFFu, kBatchCancelled},
      {"threw", {}, 0xFFFFFFFFu, 4, kBatchException},
  };
  keys.word = AppUtils::kOptionKeyBit;
  for (const Case& c : cases) {
    Photos p = FourPhotos();
    for (uint32_t cell : c.readOnly) p.readOnly[cell] = true;
    p.stopAt = c.stopAt;
    p.throwAt = c.throwAt;
    // Reset for each case, so a run that never reached Runner can't pass on the code of the case
    // before.
    gWindowCode = -1;
    BatchRemoveCrop::RunWith(p);
    EXPECT_EQ(gWindowCode, c.code) << c.name;
  }
}

}  // namespace
