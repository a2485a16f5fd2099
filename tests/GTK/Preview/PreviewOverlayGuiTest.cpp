// The widgets over the large preview as a user clicks them through the X server:
// the tag box tags the photo, a click on the fourth star rates it four (the file
// says so to exiftool), and the sound button plays the photo's sound.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Document/CSKDoc.h"
#include "Foundation/AsyncOpenALSoundPlayer.h"
#include "Records/KIVPrefs.h"
#include "Source_GTK/Preview/PreviewWindowController.h"
#include "PreviewGuiFixture.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using sktest::WaitFor;
using sktest::XidOf;

// Clicks the view at (x, y) of its own coordinates.
void ClickView(COneUpPreview& view, int x, int y) {
  int wx = 0, wy = 0;
  view.translate_coordinates(*view.get_toplevel(), x, y, wx, wy);
  sktest::Xdotool({"mousemove", "--window", XidOf(view), std::to_string(wx), std::to_string(wy)}, 100);
  sktest::Xdotool({"click", "1"}, 200);
}

}  // namespace

class PreviewOverlayGuiTest : public PreviewGuiFixture {
 protected:
  void SetUp() override {
    setenv("ALSOFT_DRIVERS", "null", 1);
    PreviewGuiFixture::SetUp();
    ASSERT_TRUE(AsyncSoundPlayer::initSoundPlayer());
  }
  void TearDown() override {
    PreviewGuiFixture::TearDown();
    AsyncSoundPlayer::terminateSoundPlayer();
  }
};

TEST_F(PreviewOverlayGuiTest, TagBoxStarsAndSoundButtonActOnThePhoto) {
  if (sktest::FindProgram("xdotool").empty()) SK_MISSING("xdotool");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_DISPLAY();
  std::string folder;
  const std::string photo = SamplePhotos("Overlay", {"Casio_EX-Z3.jpg"}, folder).front();
  sktest::WriteFile(folder + "/Casio_EX-Z3.wav", sktest::SilentWav(60));
  OpenPreviewOn(folder, 1, "Casio_EX-Z3.jpg");
  if (HasFatalFailure()) return;
  COneUpPreview& view = PreviewWindowController::SharedPreviewWindowController().Container().OneUpViewA();
  const uint32_t cell = view.PreviewItem();
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  ASSERT_TRUE(view.ItemShowsMarks());
  const PreviewWidgetGeometry g = view.WidgetGeometry();

  // The tag box.
  ASSERT_FALSE(m_doc->ItemTag(cell, prefs));
  const OverlayRect tag = g.TagBoxRect();
  ClickView(view, (tag.left + tag.right) / 2, (tag.top + tag.bottom) / 2);
  EXPECT_TRUE(WaitFor([&] { return m_doc->ItemTag(cell, prefs); }, 30));

  // The fourth star: the first point of the stars that reads 4.
  const OverlayRect stars = g.RatingRect();
  const int y = (stars.top + stars.bottom) / 2;
  int x = stars.left;
  while (x <= stars.right && g.StarValue(x, y, false) != 4) ++x;
  ASSERT_LE(x, stars.right);
  ClickView(view, x + 2, y);
  EXPECT_TRUE(WaitFor([&] { return m_doc->ItemRating(cell, prefs) == 4; }, 30)) << m_doc->ItemRating(cell, prefs);
  std::string rating;
  EXPECT_TRUE(WaitFor([&] { return (rating = sktest::ExiftoolValue(photo, "XMP:Rating")) == "4"; }, 30)) << rating;

  // The sound button plays the photo's sound.
  ASSERT_TRUE(m_doc->ItemHasSound(cell, prefs));
  const OverlayRect sound = g.SoundButtonRect();
  ClickView(view, (sound.left + sound.right) / 2, (sound.top + sound.bottom) / 2);
  EXPECT_TRUE(WaitFor([&] { return view.LastSoundPlayedCell() == cell; }, 30));
}
