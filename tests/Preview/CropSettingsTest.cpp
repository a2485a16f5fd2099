// The crop settings: number formatting, the summary, snapshots read and written
// (the written one read back by xmllint), and `sktool crop-settings`.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Foundation/KIVDefaults.h"
#include "Foundation/XMLDocument.h"
#include "Preview/CropSettings.h"
#include "Preview/CropSettingsDialogModel.h"
#include "TestSupport.h"

namespace {

// Sets every field these tests compare, so the expectations don't depend on what a new
// CropSettings holds.
CropSettings Defaults() {
  CropSettings s;
  s.constrained = false, s.width = 10, s.height = 8, s.shielded = false, s.shieldOpacity = 0.5;
  s.showOverlay = false, s.showCrosshair = false;
  return s;
}

}  // namespace

// FormatCropRatioNumber also limits the number it is given, in place. That is why it gets the
// mutable copy v and not the const table value.
TEST(CropSettings, FormatCropRatioNumber) {
  const std::pair<double, const char*> cases[] = {{10, "10"},        {2.5, "2.5"}, {1.05, "1.05"},
                                                  {1.23456, "1.2346"}, {0.5, "1"},  {500, "100"}};
  for (auto [value, text] : cases) {
    double v = value;
    EXPECT_EQ(FormatCropRatioNumber(v), text) << value;
    // 0.5 and 500 start outside 1 to 100, so these checks pass only if the call wrote the limited
    // number back.
    EXPECT_GE(v, 1);
    EXPECT_LE(v, 100);
  }
}

// The argument counts quarter turns: odd ones (1 and 3) swap width and height in the text, so 3 x
// 2 reads 2 x 3. The stored numbers stay as they are.
TEST(CropSettings, SummaryFollowsTheTurnedPhoto) {
  CropSettings s = Defaults();
  EXPECT_EQ(s.GetSummaryText(0), "Unconstrained, Grid:off Shield:off");
  s.constrained = true, s.width = 3, s.height = 2;
  EXPECT_EQ(s.GetSummaryText(0), "Constrained: 3 x 2, Grid:off Shield:off");
  EXPECT_EQ(s.GetSummaryText(1), "Constrained: 2 x 3, Grid:off Shield:off");
  s.showOverlay = s.shielded = true;
  EXPECT_EQ(s.GetSummaryText(3), "Constrained: 2 x 3, Grid:on Shield:on");
}

TEST(CropSettings, ReadSnapshotTable) {
  struct Case {
    const char* xml;
    bool constrained;
    double width, height;
    bool shielded;
    double opacity;
    bool overlay;
  };
  // Two numbers without a flag mean constrained. A number out of range, such as 300, is not cut to
  // 100: the constraint is dropped and both sides become 1. An opacity of 1.5 likewise turns the
  // shield off and gives 0.75.
  const Case cases[] = {
      {"<PreviewCropSettings><CropWidth>3</CropWidth><CropHeight>2</CropHeight></PreviewCropSettings>", true, 3, 2,
       false, 0.5, false},
      {"<PreviewCropSettings><CropIsConstrained>0</CropIsConstrained><CropWidth>3</CropWidth>"
       "<CropHeight>2</CropHeight></PreviewCropSettings>",
       false, 1, 1, false, 0.5, false},
      // Neither flag nor numbers: no ratio to keep.
      {"<PreviewCropSettings><ShowOverlay>1</ShowOverlay></PreviewCropSettings>", false, 1, 1, false, 0.5, true},
      {"<PreviewCropSettings><CropIsConstrained>1</CropIsConstrained><CropWidth>300</CropWidth>"
       "<CropHeight>2</CropHeight></PreviewCropSettings>",
       false, 1, 1, false, 0.5, false},
      {"<PreviewCropSettings><CropIsShielded>1</CropIsShielded><ShieldOpacity>1.5</ShieldOpacity>"
       "</PreviewCropSettings>",
       false, 1, 1, false, 0.75, false},
      {"<PreviewCropSettings><CropIsShielded>1</CropIsShielded><ShieldOpacity>0.3</ShieldOpacity>"
       "</PreviewCropSettings>",
       false, 1, 1, true, 0.3, false},
  };
  for (const Case& c : cases) {
    XMLDocument doc;
    ASSERT_TRUE(doc.LoadFromString(c.xml));
    // Built anew for each row, with 10 x 8, so an expected 1 x 1 proves that the read replaced the
    // old ratio.
    CropSettings s = Defaults();
    // The result says that the root element matched, not that the values were usable: rows with a
    // rejected width or opacity also return true.
    EXPECT_TRUE(s.ReadSnapshot(doc));
    EXPECT_EQ(s.constrained, c.constrained) << c.xml;
    EXPECT_DOUBLE_EQ(s.width, c.width) << c.xml;
    EXPECT_DOUBLE_EQ(s.height, c.height) << c.xml;
    EXPECT_EQ(s.shielded, c.shielded) << c.xml;
    EXPECT_DOUBLE_EQ(s.shieldOpacity, c.opacity) << c.xml;
    EXPECT_EQ(s.showOverlay, c.overlay) << c.xml;
  }
  // Another root changes nothing.
  XMLDocument other;
  ASSERT_TRUE(other.LoadFromString("<InfoVariableSettings><CropWidth>3</CropWidth></InfoVariableSettings>"));
  CropSettings s = Defaults();
  // Set to differ from what a read of a lone width would leave, so that the flag shows whether
  // anything was touched.
  s.constrained = true;
  EXPECT_FALSE(s.ReadSnapshot(other));
  EXPECT_TRUE(s.constrained);
  EXPECT_DOUBLE_EQ(s.width, 10);
}

TEST(CropSettings, ConstraintFromACrop) {
  CropSettings s = Defaults();
  KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
  crop.hasRatio = true, crop.ratioWidth = 3, crop.ratioHeight = 2;
  s.SetConstraintFromCrop(crop);
  EXPECT_TRUE(s.constrained);
  EXPECT_DOUBLE_EQ(s.width, 3);
  // Losing the ratio ends the constraint but keeps the width of 3, unlike a snapshot without a
  // ratio, which resets it to 1.
  crop.hasRatio = false;
  s.SetConstraintFromCrop(crop);
  EXPECT_FALSE(s.constrained);
  EXPECT_DOUBLE_EQ(s.width, 3);
}

TEST(CropSettings, SktoolWritesASnapshotXmllintReadsAndSummarises) {
  if (!sktest::HaveProgram("xmllint")) SK_MISSING("xmllint");
  const std::string dir = sktest::MakeTempDir("crop");
  const std::string snap = dir + "/c.snap";
  sktest::RunResult r = sktest::RunSktool({"crop-settings", "write", snap});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The width is written with six decimals; the line break at the end comes from xmllint.
  r = sktest::Run({"xmllint", "--xpath", "string(/PreviewCropSettings/CropWidth)", snap});
  EXPECT_EQ(r.out, "10.000000\n");
  // One element for each of the seven fields set in Defaults(). A setting added to the snapshot
  // changes this count.
  r = sktest::Run({"xmllint", "--xpath", "count(/PreviewCropSettings/*)", snap});
  EXPECT_EQ(r.out, "7\n");
  r = sktest::RunSktool({"crop-settings", "--snapshot", snap});
  EXPECT_EQ(r.out, "Unconstrained, Grid:off Shield:off\n");

  const std::string e = dir + "/e.snap";
  // The unnamed stream is destroyed at the end of the statement, so the file is flushed and closed
  // before sktool opens it.
  std::ofstream(e) << "<PreviewCropSettings><ShowOverlay>1</ShowOverlay></PreviewCropSettings>";
  r = sktest::RunSktool({"crop-settings", "--snapshot", e});
  EXPECT_EQ(r.out, "Unconstrained, Grid:on Shield:off\n");
  const std::string q = dir + "/q.snap";
  std::ofstream(q) << "<PreviewCropSettings><CropWidth>3</CropWidth><CropHeight>2</CropHeight></PreviewCropSettings>";
  r = sktest::RunSktool({"crop-settings", "--snapshot", q, "--rot", "1"});
  EXPECT_EQ(r.out, "Constrained: 2 x 3, Grid:off Shield:off\n");
  r = sktest::RunSktool({"crop-settings", "--snapshot", dir + "/missing.snap"});
  EXPECT_NE(r.exitCode, 0);
}

// Messages come back width first, joined by a line break, and empty when nothing is wrong. The
// whole text must be a number, so "3x" and an empty field both fail.
TEST(CropSettingsDialog, ConstraintCheckAndFieldReading) {
  const char* const kW = "Constrained Width must be between 1.0 and 100.0";
  const char* const kH = "Constrained Height must be between 1.0 and 100.0";
  struct Case {
    bool constrained;
    const char *width, *height;
    std::string messages;
  } cases[] = {
      {true, "3", "2", ""},
      {true, "0", "2", kW},
      {true, "3", "500", kH},
      {true, "0", "500", std::string(kW) + "\n" + kH},
      {true, "abc", "2", kW},  // not a number
      {true, "3x", "", std::string(kW) + "\n" + kH},
      {false, "0", "500", ""},  // unconstrained: not checked
  };
  for (const Case& c : cases)
    EXPECT_EQ(ValidateCropConstraint(c.constrained, c.width, c.height), c.messages) << c.width << " " << c.height;
  // Unconstrained fields of 0 and 500 are stored clamped.
  EXPECT_EQ(CropRatioFromText("0"), 1);
  EXPECT_EQ(CropRatioFromText("500"), 100);
  EXPECT_EQ(CropRatioFromText("2.5"), 2.5);
  // Text that is no number gives the lower limit, so a stored ratio side is never 0.
  EXPECT_EQ(CropRatioFromText("junk"), 1);
  // The slider runs from 1 to 100 as a percentage, and both directions hold its lower end: opacity
  // 0 becomes 1, and slider 0 becomes 0.01.
  EXPECT_EQ(CropOpacityToSlider(1.5), 100);
  EXPECT_EQ(CropOpacityToSlider(0.5), 50);
  EXPECT_EQ(CropOpacityToSlider(0), 1);
  EXPECT_DOUBLE_EQ(CropSliderToOpacity(75), 0.75);
  EXPECT_DOUBLE_EQ(CropSliderToOpacity(0), 0.01);
}
