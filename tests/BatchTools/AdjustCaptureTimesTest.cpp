// The capture-time run over a real document: what exiftool reads afterwards, the
// file's modification time, a failed write stopping the run, and an exception
// reported as an error.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <stdexcept>

#include "BatchTools/AdjustCaptureTimes.h"
#include "BatchSheet.h"
#include "Document/SKDocAccess.h"

namespace {

using batchtest::BatchSheetTest;

class AdjustCaptureTimes : public BatchSheetTest {
 protected:
  void ThreePhotos() {
    const std::string src = sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg");
    SK_SKIP_WITHOUT_TESTDATA(src);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) ASSERT_TRUE(Add(src, name));
    Open({"a.jpg", "b.jpg", "c.jpg"});
  }
  std::string Dates(const char* name) {
    return sktest::ExiftoolValues(folder + name, {"DateTimeOriginal", "CreateDate", "ModifyDate"});
  }
};

TEST_F(AdjustCaptureTimes, WritesShiftedDatesAndModificationTime) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  ThreePhotos();
  if (IsSkipped()) return;
  AdjustCaptureTimesSettings s;
  s.offsets = {0, 0, 1, -16, 0, 6};  // 2006:10:06 15:13:54 -> 2006:10:06 23:14:00
  s.updateCreation = false;
  s.updateModification = true;
  EXPECT_EQ(RunAdjustCaptureTimes(View(), s), 0);
  EXPECT_TRUE(boxes.shown.empty());
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
    EXPECT_EQ(Dates(name), "2006:10:06 23:14:00\n2006:10:06 23:14:00\n2006:10:06 23:14:00\n") << name;
    struct stat st {};
    ASSERT_EQ(stat((folder + name).c_str(), &st), 0);
    struct tm local {};
    localtime_r(&st.st_mtime, &local);
    EXPECT_EQ(local.tm_year + 1900, 2006);
    EXPECT_EQ(local.tm_mon + 1, 10);
    EXPECT_EQ(local.tm_mday, 6);
    EXPECT_EQ(local.tm_hour, 23);
    EXPECT_EQ(local.tm_min, 14);
  }
  // The settings were saved for the next opening.
  AdjustCaptureTimesSettings again;
  again.Load(CPreferences::GetPreferences());
  EXPECT_EQ(again.offsets, s.offsets);
  EXPECT_TRUE(again.updateModification);
  EXPECT_FALSE(again.updateCreation);
}

TEST_F(AdjustCaptureTimes, FailedWriteStopsWithCode4) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  ThreePhotos();
  if (IsSkipped()) return;
  AdjustCaptureTimesSettings s;
  s.offsets.hours = 1;
  s.updateCreation = false;
  int calls = 0;
  auto secondFails = [&](KIVPrefs* p, CSKDoc* d, uint32_t cell, const VTDateTime& when, bool c, bool m, bool i,
                         int* moved) {
    if (++calls == 2) return false;
    return SKDoc_SetItemCaptureTime(p, d, cell, &when, c, m, i, moved);
  };
  EXPECT_EQ(RunAdjustCaptureTimes(View(), s, secondFails), 4);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Dates("a.jpg"), "2006:10:06 16:13:54\n2006:10:06 16:13:54\n2006:10:06 16:13:54\n");
  EXPECT_EQ(Dates("c.jpg"), "2006:10:06 15:13:54\n2006:10:06 15:13:54\n2006:10:06 15:13:54\n");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0], kAdjustCaptureTimesErrors);
}

TEST_F(AdjustCaptureTimes, ExceptionIsAnError) {
  ThreePhotos();
  if (IsSkipped()) return;
  AdjustCaptureTimesSettings s;
  auto throws = [](KIVPrefs*, CSKDoc*, uint32_t, const VTDateTime&, bool, bool, bool, int*) -> bool {
    throw std::runtime_error("disk gone");
  };
  EXPECT_EQ(RunAdjustCaptureTimes(View(), s, throws), 8);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0], kAdjustCaptureTimesErrors);
}

// The preview clamps a copy: the document's record keeps its own date.
TEST_F(AdjustCaptureTimes, PreviewLeavesTheRecordAlone) {
  ThreePhotos();
  if (IsSkipped()) return;
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  const uint32_t cell = uint32_t(sheet.selected[0]);
  VTDateTime out;
  EXPECT_FALSE(GetAdjustedCaptureTime(prefs, document.get(), cell, {-300, 0, 0, 0, 0, 0}, &out));
  EXPECT_EQ(out.year, 1753);
  VTDateTime recorded;
  SKDoc_ItemCaptureTime(prefs, document.get(), cell, &recorded);
  EXPECT_EQ(recorded.year, 2006);
}

}  // namespace
