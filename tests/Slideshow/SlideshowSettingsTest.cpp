// The slide-show dialog's numbers from its texts, the caption counts and the
// settings archive's copies.
#include <gtest/gtest.h>

#include <memory>

#include "Settings/CPreferences.h"
#include "Settings/PreferencesGroupSeams.h"
#include "Slideshow/SlideshowSettings.h"

namespace {

TEST(SlideshowSettings, TextsBecomeTheEngineNumbers) {
  struct Case {
    const char* text;
    int lines, fontSize;
    float delay;
  } cases[] = {
      {"0", 1, 5, 0.0f},  {"", 1, 5, 0.0f},     {"-3", 1, 5, 0.0f},   {"3", 3, 5, 3.0f},
      {"200", 200, 120, 200.0f}, {"24pt", 24, 24, 24.0f}, {"1.5", 1, 5, 1.5f}, {"-4", 1, 5, 0.0f},
      {"99999999999999999999", 2147483647, 120, 1e20f}, {"abc", 1, 5, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SlideshowNumLines(c.text), c.lines);
    EXPECT_EQ(SlideshowFontSize(c.text), c.fontSize);
    EXPECT_FLOAT_EQ(SlideshowDelaySeconds(c.text), c.delay);
  }
}

TEST(SlideshowSettings, CaptionCountsSelectedPhotosOnly) {
  // Five photos, the second deselected.
  const bool selected[5] = {true, false, true, true, true};
  auto isSelected = [&](int j) { return selected[j]; };
  int position = 0, total = 0;
  SlideshowCaptionCounts(5, 3, isSelected, &position, &total);
  EXPECT_EQ(position, 3);
  EXPECT_EQ(total, 4);
  SlideshowCaptionCounts(5, 1, isSelected, &position, &total);
  EXPECT_EQ(position, 1);
}

TEST(SlideshowSettings, ArchiveCopiesEveryKeyWithTheLoadingDefaults) {
  InstallSlideshowPreferencesTransfers();
  PreferencesTransferFn slide = GetPreferencesTransfer(PreferencesTransfer::Slide);
  PreferencesTransferFn displayer = GetPreferencesTransfer(PreferencesTransfer::PhotoDisplayer);
  ASSERT_TRUE(slide && displayer);

  std::unique_ptr<CPreferences> from(CPreferences::CreateXMLPreferences()), to(CPreferences::CreateXMLPreferences());
  from->SetColor("SlideshowFadeColor", 0x11220033u);
  from->SetInt("PhotoDisplayerRedisplayCheck", 1);
  from->SetColor("PhotoDisplayerFadeColor", 0x00FF0000u);
  slide(from.get(), to.get());
  displayer(from.get(), to.get());
  EXPECT_EQ(to->GetColor("SlideshowFadeColor", 0), 0x11220033u);
  EXPECT_EQ(to->GetString("SlideshowFontName", ""), "Helvetica");
  EXPECT_EQ(to->GetColor("SlideshowFontColor", 0), kSlideshowWhite);
  EXPECT_EQ(to->GetString("SlideshowRenderTextEdit", ""), "{caption}");
  EXPECT_EQ(to->GetInt("SlideshowFadeSpeedSlider", 0), 2000);
  EXPECT_EQ(to->GetInt("PhotoDisplayerRedisplayCheck", 0), 1);
  EXPECT_EQ(to->GetColor("PhotoDisplayerFadeColor", 0), 0x00FF0000u);
  EXPECT_EQ(to->GetString("PhotoDisplayerDisplayFolder", ""), kChooseFolderText);
  EXPECT_EQ(to->GetString("PhotoDisplayerRedisplaySecondsEdit", ""), "30");
}


TEST(SlideshowSettings, PackedColoursIgnoreTheMiddleByteAndTruncate) {
  double r = 0, g = 0, b = 0;
  SlideshowUnpackColor(0xFFFFFFFFu, &r, &g, &b);
  EXPECT_EQ(r, 1.0);
  EXPECT_EQ(g, 1.0);
  EXPECT_EQ(b, 1.0);
  EXPECT_EQ(SlideshowPackColor(r, g, b), 0xFFFF00FFu);
  EXPECT_EQ(SlideshowPackColor(0.5, 0.999, 0.0), 0x7FFE0000u);
}

}  // namespace
