// The slide-show dialog's numbers from its texts, the caption counts and the
// settings archive's copies.
#include <gtest/gtest.h>

#include <memory>

#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsTable.h"
#include "Settings/SettingsTransferSteps.h"
#include "Slideshow/SlideshowSettings.h"

namespace {

// Checks the slide show's settings code from dialog text to stored form. Number texts go through
// three parsing functions, and caption counts come from a selection callback. The archive's copy
// functions are looked up by name after an install call and run between two preference stores.
// Snapshots are written into an XMLDocument and read back over a settings struct that already
// holds values. Those starting values are picked to differ from what a read would give, so a field
// that was left alone can be told from one that was overwritten.
TEST(SlideshowSettings, TextsBecomeTheEngineNumbers) {
  // Each text runs through all three functions, so a row shows how they part ways: "1.5" is 1 line
  // because the whole number stops at the dot, size 5 because 1 is below the minimum, and a delay
  // of 1.5 seconds.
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
    // Below 1 the count becomes 1, and there is no upper limit but the int range: the twenty-digit
    // text stops at 2147483647 instead of wrapping.
    EXPECT_EQ(SlideshowNumLines(c.text), c.lines);
    // Sizes are held between 5 and 120: "3" gives 5, "200" gives 120, and "24pt" gives 24 because
    // trailing letters are ignored.
    EXPECT_EQ(SlideshowFontSize(c.text), c.fontSize);
    // Negative and unreadable texts mean no delay; large values pass through without a cap.
    EXPECT_FLOAT_EQ(SlideshowDelaySeconds(c.text), c.delay);
  }
}

TEST(SlideshowSettings, CaptionCountsSelectedPhotosOnly) {
  // Five photos, the second deselected.
  const bool selected[5] = {true, false, true, true, true};
  auto isSelected = [&](int j) { return selected[j]; };
  int position = 0, total = 0;
  // The second argument is a zero-based index. Up to index 3 the selected photos are 0, 2 and 3,
  // so the position is 3 of 4.
  SlideshowCaptionCounts(5, 3, isSelected, &position, &total);
  EXPECT_EQ(position, 3);
  EXPECT_EQ(total, 4);
  // Photo 1 is itself deselected, so the position counts just photo 0 before it.
  SlideshowCaptionCounts(5, 1, isSelected, &position, &total);
  EXPECT_EQ(position, 1);
}

TEST(SlideshowSettings, ArchiveCopiesEveryKeyWithTheLoadingDefaults) {
  // The lookups below find the copy functions by name, so installing comes first.
  InstallSlideshowPreferencesTransfers();
  PreferencesTransferFn slide = FindSettingsTransfer("SlideDialogSettings");
  PreferencesTransferFn displayer = FindSettingsTransfer("PhotoDisplayerSettings");
  ASSERT_TRUE(slide && displayer);

  std::unique_ptr<CPreferences> from(CPreferences::CreateXMLPreferences()), to(CPreferences::CreateXMLPreferences());
  // Just three keys are set in the source; the remaining expected values must come from the
  // defaults.
  from->SetColor("SlideshowFadeColor", 0x11220033u);
  from->SetInt("PhotoDisplayerRedisplayCheck", 1);
  from->SetColor("PhotoDisplayerFadeColor", 0x00FF0000u);
  slide(from.get(), to.get());
  displayer(from.get(), to.get());
  // The fallbacks passed here differ from the expected values, so a key that was not copied fails
  // the check.
  EXPECT_EQ(to->GetColor("SlideshowFadeColor", 0), 0x11220033u);
  // The source has no such key: the copy writes the loading default out instead of leaving a gap.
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
  // Red is the top byte, green the next and blue the lowest. Bits 8 to 15 come back as zero, so
  // white does not survive the round trip bit for bit.
  EXPECT_EQ(SlideshowPackColor(r, g, b), 0xFFFF00FFu);
  // 0.5 * 255 is 127.5 and becomes 7F; 0.999 * 255 is 254.7 and becomes FE. Rounding would give 80
  // and FF.
  EXPECT_EQ(SlideshowPackColor(0.5, 0.999, 0.0), 0x7FFE0000u);
}

TEST(SlideshowSettings, SnapshotsWriteAndReadOnlyTheGroupsThatAreOn) {
  SlideDialogSettings shown;
  shown.renderText = 1;
  shown.text = "{caption} <b>_x_</b>";
  shown.numLines = "3";
  shown.fontSize = "30";
  shown.fontColor = 0xFFFFFFFFu;
  shown.fontName = "DejaVu Sans";
  shown.fade = 0;
  // A speed that would be easy to find in the XML if the fade group were written despite fading
  // being off.
  shown.fadeSpeed = 777;
  shown.delayRadio = 1;
  shown.delaySeconds = "1.5";
  shown.loop = 1;
  shown.crop = 0;
  shown.playSounds = 1;
  XMLDocument out;
  ASSERT_TRUE(out.NewDocument());
  WriteSlideShowSnapshot(out, shown);
  std::string xml;
  ASSERT_TRUE(out.SaveToString(xml));
  // Colours are unsigned decimals; no fade group with fading off; no sound setting.
  EXPECT_NE(xml.find("<FontColor>4294967295</FontColor>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("FadeSpeedSlider"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("Sound"), std::string::npos) << xml;

  // Read over other values: the fade group keeps the reader's own.
  SlideDialogSettings other;
  // Neither the writer's 777 nor the default 2000, so a speed that was read or reset would show.
  other.fadeSpeed = 4000;
  other.fadeColor = 0x12003400u;
  XMLDocument in;
  ASSERT_TRUE(in.LoadFromString(xml));
  ASSERT_TRUE(ReadSlideShowSnapshot(in, other));
  EXPECT_EQ(other.renderText, 1);
  EXPECT_EQ(other.text, shown.text);
  EXPECT_EQ(other.numLines, "3");
  EXPECT_EQ(other.fontSize, "30");
  EXPECT_EQ(other.fontColor, 0xFFFFFFFFu);
  EXPECT_EQ(other.fontName, "DejaVu Sans");
  EXPECT_EQ(other.fade, 0);
  EXPECT_EQ(other.fadeSpeed, 4000);
  EXPECT_EQ(other.fadeColor, 0x12003400u);
  EXPECT_EQ(other.delaySeconds, "1.5");
  EXPECT_EQ(other.loop, 1);
  EXPECT_EQ(other.crop, 0);
  // The writer had 1, but the snapshot carries no sound element to bring it over.
  EXPECT_EQ(other.playSounds, 0);
}

TEST(SlideshowSettings, SnapshotReadingDefaultsAndAnotherRoot) {
  struct Case {
    const char* xml;
    bool read;
    int renderText, fade, fadeSpeed, crop;
    std::string text;
  } cases[] = {
      // Missing elements take the reading defaults: crop off, unlike the preference.
      {"<SlideShowSettings/>", true, 0, 1, 2000, 0, "keep"},
      {"<SlideShowSettings><FadeSpeedSlider>x</FadeSpeedSlider><ApplyCropCheckbox>1</ApplyCropCheckbox>"
       "</SlideShowSettings>", true, 0, 1, 2000, 1, "keep"},
      // The caption on without a text element empties the text.
      {"<SlideShowSettings><RenderTextCheckbox>1</RenderTextCheckbox></SlideShowSettings>", true, 1, 1, 2000, 0, ""},
      {"<PreviewCropSettings><RenderTextCheckbox>1</RenderTextCheckbox></PreviewCropSettings>", false, 0, 1, 2000, 1,
       "keep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    // A fresh struct has crop on, as the last row shows, so the 0 in the first row is set by the
    // reader.
    SlideDialogSettings s;
    // The text survives while the caption is off, since it is read just when the caption is on.
    s.text = "keep";
    XMLDocument d;
    ASSERT_TRUE(d.LoadFromString(c.xml));
    // With a foreign root the result is false and the fields checked below stay as they were.
    EXPECT_EQ(ReadSlideShowSnapshot(d, s), c.read);
    EXPECT_EQ(s.renderText, c.renderText);
    EXPECT_EQ(s.fade, c.fade);
    EXPECT_EQ(s.fadeSpeed, c.fadeSpeed);
    EXPECT_EQ(s.crop, c.crop);
    EXPECT_EQ(s.text, c.text);
  }
}

TEST(SlideshowSettings, DisplayerSnapshotsKeepTheGroupsThatAreOff) {
  struct Case {
    const char* xml;
    bool read;
    std::string folder;
    int fade, fadeSpeed, redisplay, shuffle;
    std::string redisplaySeconds;
  } cases[] = {
      // No redisplay elements at all: redisplay and shuffle on, the seconds empty.
      {"<PhotoDisplayerSettings><DisplayFolder>/p</DisplayFolder></PhotoDisplayerSettings>", true, "/p", 1, 2000, 1, 1,
       ""},
      // Fade and redisplay off: the speed, shuffle and seconds keep their values.
      {"<PhotoDisplayerSettings><FadeCheckbox>0</FadeCheckbox><FadeSpeedSlider>900</FadeSpeedSlider>"
       "<RedisplayPhotosCheckbox>0</RedisplayPhotosCheckbox><RedisplaySeconds>7</RedisplaySeconds>"
       "</PhotoDisplayerSettings>",
       true, "", 0, 4000, 0, 0, "45"},
      {"<PhotoDisplayerSettings><FadeSpeedSlider>900</FadeSpeedSlider><RedisplaySeconds>7</RedisplaySeconds>"
       "</PhotoDisplayerSettings>",
       true, "", 1, 900, 1, 1, "7"},
      // Another dialog's snapshot changes nothing.
      {"<SlideShowSettings><FadeCheckbox>0</FadeCheckbox></SlideShowSettings>", false, "keep", 1, 4000, 0, 0, "45"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    PhotoDisplayerSettings s;
    // These three differ from the struct's defaults, so the rows can tell kept values from reset
    // ones: a missing folder becomes empty, while a missing speed with fading on becomes 2000.
    s.folder = "keep";
    s.fadeSpeed = 4000;
    s.redisplaySeconds = "45";
    XMLDocument d;
    ASSERT_TRUE(d.LoadFromString(c.xml));
    EXPECT_EQ(ReadPhotoDisplayerSnapshot(d, s), c.read);
    EXPECT_EQ(s.folder, c.folder);
    EXPECT_EQ(s.fade, c.fade);
    EXPECT_EQ(s.fadeSpeed, c.fadeSpeed);
    EXPECT_EQ(s.redisplay, c.redisplay);
    EXPECT_EQ(s.shuffle, c.shuffle);
    EXPECT_EQ(s.redisplaySeconds, c.redisplaySeconds);
  }
  // Written with fade and redisplay on, a snapshot reads back whole.
  PhotoDisplayerSettings on;
  // Fading is not set here because the struct starts with it on; redisplay starts off and has to
  // be switched on.
  on.folder = "/watched";
  on.fadeSpeed = 3100;
  on.fadeColor = 0x11220033u;
  on.redisplay = 1;
  on.redisplaySeconds = "9";
  on.delaySeconds = "2.5";
  XMLDocument d;
  ASSERT_TRUE(d.NewDocument());
  WritePhotoDisplayerSnapshot(d, on);
  PhotoDisplayerSettings back;
  // Off beforehand, so the seconds can arrive only if the snapshot's own redisplay flag is obeyed.
  back.redisplay = 0;
  ASSERT_TRUE(ReadPhotoDisplayerSnapshot(d, back));
  EXPECT_EQ(back.folder, "/watched");
  EXPECT_EQ(back.fadeSpeed, 3100);
  EXPECT_EQ(back.fadeColor, 0x11220033u);
  EXPECT_EQ(back.redisplaySeconds, "9");
  EXPECT_EQ(back.delaySeconds, "2.5");
  // A missing shuffle element would read as 1, so this 0 shows that the writer stored the flag
  // even when off.
  EXPECT_EQ(back.shuffle, 0);
}

}  // namespace
