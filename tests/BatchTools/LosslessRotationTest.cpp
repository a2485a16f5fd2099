// Apply Rotation to JPEGs over a real document: the pixels equal jpegtran's lossless
// rotation, the orientation and soft rotation are cleared, the thumbnail is turned,
// and the closing message follows the failure count, never the run's code.
#include <gtest/gtest.h>

#include <cstdio>

#include "BatchSheet.h"
#include "BatchTools/LosslessRotation.h"
#include "Records/KIVPrefs.h"
#include "Settings/SettingsStore.h"

namespace {

using batchtest::BatchSheetTest;


// Applies soft rotations to photos in an open document, runs the lossless rotation and checks
// files, document state and message boxes. SoftRotate sets up the turn that the run has to carry
// out, while Pixels and Jpegtran produce the reference by decoding jpegtran's own result for the
// untouched source. The remaining tests cover photos that cannot be rotated, the report of a mixed
// run and the closing text for given counts.
class LosslessRotation : public BatchSheetTest {
 protected:
  // Looks the photo up by name because a cell's position need not follow the order of adding. Each
  // pass is one clockwise quarter, so 3 means 270 degrees. A name that is not found changes
  // nothing and raises no failure.
  void SoftRotate(const std::string& name, int quarterTurns) {
    KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
    for (unsigned long cell : sheet.Cells())
      if (document->ItemName(uint32_t(cell)) == name)
        for (int i = 0; i < quarterTurns; ++i) document->RotateItemCW(uint32_t(cell), prefs);
  }
  // The decoded pixels (PNM) of a file, or of jpegtran's output for it.
  static std::string Pixels(const std::string& path) { return sktest::Run({"djpeg", "-pnm", path}).out; }
  static std::string Jpegtran(const std::vector<std::string>& flags, const std::string& source,
                              const std::string& scratch) {
    std::vector<std::string> argv{"jpegtran"};
    argv.insert(argv.end(), flags.begin(), flags.end());
    argv.insert(argv.end(), {"-outfile", scratch, source});
    EXPECT_EQ(sktest::Run(argv).exitCode, 0);
    // Decoded before returning, so the next call may overwrite the same scratch file.
    return Pixels(scratch);
  }
};

TEST_F(LosslessRotation, EqualsJpegtranAndClearsOrientation) {
  SK_SKIP_WITHOUT_PROGRAM("jpegtran");
  SK_SKIP_WITHOUT_PROGRAM("djpeg");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  // 2048 x 1536 is whole MCUs; 70 x 100 is not and loses its partial edge.
  const std::string whole = sktest::TestDataPath("jpeg/exif/Casio_EX-Z3.jpg");
  const std::string partial = sktest::TestDataPath("jpeg/exif/KonicaMinolta_DiMAGE_Z3.jpg");
  SK_SKIP_WITHOUT_TESTDATA(whole);
  SK_SKIP_WITHOUT_TESTDATA(partial);
  ASSERT_TRUE(Add(whole, "w.jpg"));
  ASSERT_TRUE(Add(partial, "p.jpg"));
  Open({"w.jpg", "p.jpg"});
  SoftRotate("w.jpg", 1);
  SoftRotate("p.jpg", 3);
  const std::string scratch = sktest::MakeTempDir("jt") + "/out.jpg";
  // -perfect makes jpegtran fail if an edge block could not be turned, while -trim below drops
  // such blocks. The references come from the test data, not from the copies the run rewrites.
  const std::string wantWhole = Jpegtran({"-rotate", "90", "-perfect"}, whole, scratch);
  const std::string wantPartial = Jpegtran({"-rotate", "270", "-trim"}, partial, scratch);
  // Pixels returns an empty text when djpeg yields nothing, and two empty texts would compare as
  // equal.
  ASSERT_FALSE(wantWhole.empty());

  CLosslessJPEGRotation(SettingsStore::Current(), View()).Run();

  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(Pixels(folder + "w.jpg") == wantWhole);
  EXPECT_TRUE(Pixels(folder + "p.jpg") == wantPartial);
  // Orientation 1 means upright. Any other value would make viewers turn the already rotated
  // pixels again.
  EXPECT_EQ(sktest::ExiftoolValue(folder + "w.jpg", "Orientation", {"-n"}), "1");
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  // The turn is now in the pixels, so one kept in the document would be applied a second time.
  EXPECT_EQ(document->ItemRotation(uint32_t(sheet.Cells()[0]), prefs), 0);
  // The new thumbnail stands upright like the picture.
  const std::string thumb = sktest::MakeTempDir("th") + "/t.jpg";
  sktest::WriteFile(thumb, sktest::Run({"exiftool", "-b", "-ThumbnailImage", folder + "w.jpg"}).out);
  const std::string size = sktest::Run({"identify", "-format", "%w %h", thumb}).out;
  int w = 0, h = 0;
  ASSERT_EQ(std::sscanf(size.c_str(), "%d %d", &w, &h), 2) << size;
  // The source is 2048 x 1536, so after a quarter turn the thumbnail must be taller than wide.
  EXPECT_GT(h, w);
}

TEST_F(LosslessRotation, SoftRotatedTiffFailsAndStaysUnchanged) {
  const std::string jpeg = sktest::TestDataPath("jpeg/exif/Casio_EX-Z3.jpg");
  const std::string tiff = sktest::TestDataPath("tiff/quad-lzw_BE.tiff");
  SK_SKIP_WITHOUT_TESTDATA(jpeg);
  SK_SKIP_WITHOUT_TESTDATA(tiff);
  ASSERT_TRUE(Add(jpeg, "a.jpg"));
  ASSERT_TRUE(Add(tiff, "b.tiff"));
  Open({"a.jpg", "b.tiff"});
  // Only the TIFF is turned. The JPEG beside it needs no rotation and adds no failure, but it
  // keeps the selection from being refused as one without JPEGs.
  SoftRotate("b.tiff", 1);
  const std::string before = sktest::ReadFile(folder + "b.tiff");
  CLosslessJPEGRotation(SettingsStore::Current(), View()).Run();
  ASSERT_EQ(boxes.shown.size(), 1u);
  // The text for the count comes first, then a blank line and one "name: reason" entry for the
  // photo left alone.
  EXPECT_EQ(boxes.shown[0],
            "One of the selected photos failed to rotate.\nThe image is unchanged.\n\n"
            "b.tiff: it is not a JPEG, and only JPEGs are rotated losslessly.");
  EXPECT_TRUE(sktest::ReadFile(folder + "b.tiff") == before);
}

// A photo that fails does not end the run: the JPEG after it is still rotated.
TEST_F(LosslessRotation, GoesOnPastAFailingPhoto) {
  const std::string jpeg = sktest::TestDataPath("jpeg/exif/Casio_EX-Z3.jpg");
  const std::string tiff = sktest::TestDataPath("tiff/quad-lzw_BE.tiff");
  SK_SKIP_WITHOUT_TESTDATA(jpeg);
  SK_SKIP_WITHOUT_TESTDATA(tiff);
  ASSERT_TRUE(Add(tiff, "a.tiff"));
  ASSERT_TRUE(Add(jpeg, "b.jpg"));
  Open({"a.tiff", "b.jpg"});
  // If the JPEG came first, the test would pass even for a run that stops at its first failure.
  ASSERT_EQ(document->ItemName(uint32_t(sheet.Cells()[0])), "a.tiff") << "the failing photo comes first";
  SoftRotate("a.tiff", 1);
  SoftRotate("b.jpg", 1);
  LosslessRotationReport report;
  CLosslessJPEGRotation(SettingsStore::Current(), View()).Run(&report);
  // A failed photo is neither an exception nor a cancel: the run counts as carried out and the
  // photo appears only in the list of those left.
  EXPECT_TRUE(report.ran);
  EXPECT_FALSE(report.threw);
  EXPECT_FALSE(report.cancelled);
  ASSERT_EQ(report.rotated.size(), 1u);
  // Rotated photos are reported by full path, those left by name.
  EXPECT_EQ(report.rotated[0], folder + "b.jpg");
  ASSERT_EQ(report.left.size(), 1u);
  EXPECT_EQ(report.left[0].name, "a.tiff");
  // Cell 1 is the JPEG, given the order asserted above.
  EXPECT_EQ(document->ItemRotation(uint32_t(sheet.Cells()[1]), &KIVPrefs::GetGlobalKIVPrefs()), 0);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].find("One of the selected photos failed to rotate."), std::string::npos) << boxes.shown[0];
}

TEST_F(LosslessRotation, NoJpegsSaysSo) {
  const std::string tiff = sktest::TestDataPath("tiff/quad-lzw_BE.tiff");
  SK_SKIP_WITHOUT_TESTDATA(tiff);
  ASSERT_TRUE(Add(tiff, "b.tiff"));
  Open({"b.tiff"});
  CLosslessJPEGRotation(SettingsStore::Current(), View()).Run();
  ASSERT_EQ(boxes.shown.size(), 1u);
  // Without a JPEG the run gives this one message in place of a failure count.
  EXPECT_EQ(boxes.shown[0], "None of the selected photos are JPEGs.");
}

// A cancel with no failure says nothing, one failure says "One", more or an
// exception say "Some": the count decides, not the run's code.
TEST(LosslessRotationText, FollowsTheCount) {
  EXPECT_EQ(LosslessRotationResultText(0, false), "");
  EXPECT_EQ(LosslessRotationResultText(1, false), "One of the selected photos failed to rotate.\nThe image is unchanged.");
  // From two failures on, the second sentence turns plural as well.
  EXPECT_EQ(LosslessRotationResultText(2, false),
            "Some of the selected photos failed to rotate.\nThose images are unchanged.");
  // The flag gives the plural text even though no failure was counted.
  EXPECT_EQ(LosslessRotationResultText(0, true),
            "Some of the selected photos failed to rotate.\nThose images are unchanged.");
}

}  // namespace
