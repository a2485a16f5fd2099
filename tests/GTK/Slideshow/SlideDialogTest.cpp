// The slide-show dialog's own controls: the font and colour adapters over the
// font sample, and the snapshot button saving the dialog's settings under a name
// and loading them back (title and control states follow).
#include <gtest/gtest.h>

#include <gtkmm/textview.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/AppUtilsCommon.h"
#include "Foundation/XMLDocument.h"
#include "GtkTestSupport.h"
#include "GuiWalkSupport.h"
#include "Slideshow/SlideshowSettings.h"
#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "Source_GTK/Slideshow/SlideDialog.h"
#include "TestSupport.h"
#include "Foundation/ScopedProgramService.h"

namespace {

class NamingServices : public SnapshotMenuServices {
 public:
  std::string RunNameDialog(const std::string&, const std::string&, CWnd*) override { return name; }
  bool IsOptionKeyDown() override { return false; }
  void RevealPath(const std::string&) override {}
  void Beep() override {}
  int MessageBox(const std::string&, int) override { return 6; }
  std::string name = "Quick";
};

class SlideDialogTest : public sktest::GtkReady, public testing::Test {};

TEST_F(SlideDialogTest, TheAdaptersReadAndWriteTheFontSample) {
  Gtk::TextView sample;
  sample.get_buffer()->set_text("Caption");
  SlideshowFakeColorButton colour(sample);
  struct Case {
    uint32_t set, read;
  } colours[] = {{0xFFFFFFFFu, 0xFFFF00FFu}, {0x12345678u, 0x12340078u}, {0, 0}, {0xFF0000FFu, 0xFF0000FFu}};
  for (const Case& c : colours) {
    colour.SetColor(c.set);
    EXPECT_EQ(colour.GetColor(), c.read) << std::hex << c.set;
  }
  SlideshowFakeFontComboBox font(sample);
  // The size takes effect at the next font by name; the text reads the font's size.
  font.SetWindowText("30");
  EXPECT_EQ(font.GetWindowText(), "12");
  font.SetFontByName("DejaVu Sans");
  EXPECT_EQ(font.GetWindowText(), "30");
  EXPECT_EQ(font.GetFontFamilyName(), "DejaVu Sans");
  // A size chosen in the font panel is what the text reads.
  font.SetFont("Serif Bold 200");
  EXPECT_EQ(font.GetWindowText(), "200");
  EXPECT_EQ(SlideshowFontSize(font.GetWindowText()), 120);
  EXPECT_EQ(font.GetFontFamilyName(), "Serif");
  // An empty name changes nothing.
  font.SetFontByName("");
  EXPECT_EQ(font.GetFontFamilyName(), "Serif");
  // A family the system does not have leaves font and size as they were; one that
  // the font configuration stands in for is taken.
  font.SetFontByName("DejaVu Sans");
  font.SetWindowText("40");
  font.SetFontByName("No Such Family Qwxz");
  EXPECT_EQ(font.GetFontFamilyName(), "DejaVu Sans");
  EXPECT_EQ(font.GetWindowText(), "30");
  font.SetFontByName("dejavu serif");
  EXPECT_EQ(font.GetWindowText(), "40");
}

TEST_F(SlideDialogTest, TheSnapshotButtonSavesTheSettingsAndLoadsThemBack) {
  NamingServices services;
  ScopedProgramService naming(&ProgramServices::snapshotMenus, &services);
  SlideDialog dialog(nullptr, {});
  SlideDialogSettings s;
  s.renderText = 1;
  s.text = "{filename}";
  s.numLines = "1";
  s.fade = 1;
  s.fadeSpeed = 500;
  s.waitKey = 1;
  s.delayRadio = 0;
  s.loop = 1;
  dialog.ApplySettings(s);
  dialog.UpdateControlStates();
  CSnapshotMenuButton& button = dialog.SnapshotButton();
  button.SaveSnapshot();
  const std::string file = AppUtils::GetPreferencesFolderPath() + kSlideShowSnapshotFolder + "/Quick.snap";
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  XMLDocument written;
  ASSERT_TRUE(written.LoadFromFile(file));
  EXPECT_EQ(written.GetNodeName(written.GetRootElement()), kSlideShowSnapshotRoot);

  // Other settings, then the snapshot from the menu.
  SlideDialogSettings other = s;
  other.text = "changed";
  other.fadeSpeed = 9000;
  other.loop = 0;
  other.waitKey = 0;
  other.delayRadio = 1;
  dialog.ApplySettings(other);
  button.BuildMenu();
  const SnapshotMenuItem* quick = nullptr;
  for (const SnapshotMenuItem& item : button.m_items)
    if (item.title == "Quick") quick = &item;
  ASSERT_NE(quick, nullptr);
  button.OnMenuItemChosen(*quick);
  const SlideDialogSettings back = dialog.CurrentSettings();
  EXPECT_EQ(back.text, "{filename}");
  EXPECT_EQ(back.fadeSpeed, 500);
  EXPECT_EQ(back.loop, 1);
  EXPECT_EQ(back.waitKey, 1);
  EXPECT_EQ(back.delayRadio, 0);
  EXPECT_EQ(dialog.window().get_title(), "Slide Show : Quick");
  EXPECT_TRUE(dialog.wait_for_key());
}

TEST_F(SlideDialogTest, TheDialogReopensWhereTheUserLeftIt) {
  {
    SlideDialog dialog(nullptr, {});
    dialog.window().show();
    ASSERT_TRUE(sktest::WaitFor([&] { return dialog.window().get_mapped(); }, 10));
    EXPECT_TRUE(sktest::MoveWindowTo(dialog.window(), 173, 121));
    // Cancel (or the close box) ends the dialog where it stands.
    dialog.window().response(Gtk::RESPONSE_CANCEL);
    dialog.window().hide();
  }
  SlideDialog again(nullptr, {});
  again.window().show();
  ASSERT_TRUE(sktest::WaitFor([&] { return again.window().get_mapped(); }, 10));
  int x = -1, y = -1;
  again.window().get_position(x, y);
  EXPECT_EQ(x, 173);
  EXPECT_EQ(y, 121);
}

}  // namespace
