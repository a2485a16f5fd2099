// The photo displayer's dialog as a user reaches it: Image > Photo Displayer…, the
// Choose Folder button (the program's folder chooser, which remembers the folder),
// the snapshot button saving the settings under a name and bringing them back, and
// the dialog reopening where the user left it. Clicks and keys come through the X
// server (xdotool).
#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/menubar.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Foundation/AppUtilsCommon.h"
#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"
#include "Settings/DiskUtilsChoosers.h"
#include "Slideshow/SlideshowSettings.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/SnapshotNameDialog.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Source_GTK/Shell/ShellServicesSeam.h"
#include "Source_GTK/Slideshow/SlideDialog.h"
#include "Source_GTK/Slideshow/SlideshowClutter.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using sktest::ClickWidget;
using sktest::FindProgram;
using sktest::MappedMenuOf;
using sktest::WaitFor;
using sktest::XidOf;

// Answers the folder panel with one folder and notes what it was asked.
class FolderPanel : public DiskUtils::ChooserPanels {
 public:
  bool ChooseDirectory(std::string& out, const std::string& defaultPath, const std::string& title, bool) override {
    askedTitle = title;
    askedStart = defaultPath;
    out = answer;
    return true;
  }
  bool ChooseFile(std::string&, const std::string&, const std::string&, const std::vector<std::string>*,
                  bool) override {
    return false;
  }
  bool ChooseFiles(std::vector<std::string>&, const std::string&, const std::string&, const std::vector<std::string>*,
                   bool) override {
    return false;
  }
  bool SaveFile(std::string&, const std::string&, const std::string&, const std::string&,
                const std::vector<std::string>*) override {
    return false;
  }
  std::string answer, askedTitle, askedStart;
};

template <typename T>
T* Named(Gtk::Widget* root, const std::string& name) {
  std::vector<T*> all;
  sktest::CollectWidgets(root, all);
  for (T* w : all)
    if (w->get_name() == name) return w;
  return nullptr;
}

Gtk::CheckButton* CheckLabelled(Gtk::Widget* root, const std::string& label) {
  std::vector<Gtk::CheckButton*> all;
  sktest::CollectWidgets(root, all);
  for (Gtk::CheckButton* w : all)
    if (w->get_label() == label) return w;
  return nullptr;
}

// Runs the action once the displayer's dialog is shown (at most 30 s).
void WhenDisplayerShown(std::function<void(PhotoDisplayerDialog&)> action) {
  auto pending = std::make_shared<std::function<void(PhotoDisplayerDialog&)>>(std::move(action));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  Glib::signal_timeout().connect(
      [pending, deadline] {
        PhotoDisplayerDialog* dialog = PhotoDisplayerDialog::Current();
        if (dialog && dialog->window().get_visible() && dialog->window().get_window()) {
          (*pending)(*dialog);
          return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
          ADD_FAILURE() << "the Photo Displayer dialog did not show";
          if (dialog) dialog->window().response(Gtk::RESPONSE_CANCEL);
          return false;
        }
        return true;
      },
      20);
}

}  // namespace

class PhotoDisplayerWalkTest : public sktest::ShellBrowserFixture {
 protected:
  void TearDown() override {
    DiskUtils::SetChooserPanels(nullptr);
    sktest::ShellBrowserFixture::TearDown();
  }
};

TEST_F(PhotoDisplayerWalkTest, ChoosesTheFolderKeepsSnapshotsAndReopensWhereLeft) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  const std::string photos = sktest::MakeTempDir("photos");
  const std::string watched = sktest::MakeTempDir("watched");
  ASSERT_NE(controller.NewDocumentFromPath(photos, nullptr), nullptr);
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);
  Gtk::MenuItem* item = sktest::MenuBarItem(window, "Image", "Photo Displayer…");
  ASSERT_NE(item, nullptr);
  FolderPanel panel;
  panel.answer = watched;
  DiskUtils::SetChooserPanels(&panel);
  const std::string snapshot =
      AppUtils::GetPreferencesFolderPath() + kPhotoDisplayerSnapshotFolder + "/gallery.snap";
  std::filesystem::remove(snapshot);

  int leftX = -1, leftY = -1;
  WhenDisplayerShown([&](PhotoDisplayerDialog& dialog) {
    Gtk::Window& w = dialog.window();
    sktest::XdotoolOk({"windowfocus", "--sync", XidOf(w)});
    // Choose Folder: the program's chooser with its title, remembering the folder.
    auto* choose = Named<Gtk::Button>(&w, "displayerChooseFolder");
    ASSERT_NE(choose, nullptr);
    ClickWidget(*choose);
    ASSERT_TRUE(WaitFor([&] { return dialog.CurrentSettings().folder == watched; }, 5));
    EXPECT_EQ(panel.askedTitle, "Choose display photos folder:");
    EXPECT_EQ(CPreferences::GetPreferences()->GetString("{4254368F-041D-415A-80B4-53675ED52AF9}", ""), watched);
    EXPECT_TRUE(sktest::FindButton(&w, "Start")->is_sensitive());

    // Fade off, redisplay on with 12 seconds, then Save... from the snapshot button.
    PhotoDisplayerSettings s = dialog.CurrentSettings();
    s.fade = 0;
    s.redisplay = 1;
    s.redisplaySeconds = "12";
    s.delaySeconds = "3";
    dialog.ApplySettings(s);
    dialog.UpdateControlStates();
    auto* snapshots = Named<Gtk::Button>(&w, "displayerSnapshots");
    ASSERT_NE(snapshots, nullptr);
    ClickWidget(*snapshots);
    ASSERT_TRUE(WaitFor([&] { return MappedMenuOf(*snapshots) != nullptr; }, 5));
    sktest::WhenModal(
        [](Gtk::Window& names) {
          sktest::XdotoolOk({"windowfocus", "--sync", XidOf(names)});
          sktest::XdotoolOk({"type", "--delay", "20", "gallery"});
          sktest::XdotoolOk({"key", "Return"});
        },
        5000, 1);
    sktest::XdotoolOk({"key", "Down", "Return"});
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(snapshot); }, 10)) << snapshot;
    EXPECT_EQ(w.get_title(), "Photo Displayer : gallery");

    // Other settings, then the snapshot chosen from the same menu brings them back.
    PhotoDisplayerSettings other = dialog.CurrentSettings();
    other.folder = "/elsewhere";
    other.fade = 1;
    other.fadeSpeed = 7000;
    other.redisplay = 0;
    other.redisplaySeconds = "99";
    other.delaySeconds = "8";
    dialog.ApplySettings(other);
    ClickWidget(*snapshots);
    ASSERT_TRUE(WaitFor([&] { return MappedMenuOf(*snapshots) != nullptr; }, 5));
    sktest::XdotoolOk({"key", "Down", "Down", "Return"});
    ASSERT_TRUE(WaitFor([&] { return dialog.CurrentSettings().folder == watched; }, 5))
        << dialog.CurrentSettings().folder;
    const PhotoDisplayerSettings back = dialog.CurrentSettings();
    EXPECT_EQ(back.redisplay, 1);
    EXPECT_EQ(back.redisplaySeconds, "12");
    EXPECT_EQ(back.delaySeconds, "3");
    EXPECT_EQ(back.fade, 0);
    // Written with fade off, the snapshot leaves the fade speed as it was.
    EXPECT_EQ(back.fadeSpeed, 7000);
    // The controls follow: the redisplay seconds are enabled again.
    auto* shuffle = CheckLabelled(&w, "Shuffle");
    ASSERT_NE(shuffle, nullptr);
    EXPECT_TRUE(shuffle->is_sensitive());

    // Moved by the user, then closed with Escape.
    EXPECT_TRUE(sktest::MoveWindowTo(w, 211, 133));
    w.get_position(leftX, leftY);
    sktest::XdotoolOk({"windowfocus", "--sync", XidOf(w)});
    sktest::XdotoolOk({"key", "Escape"});
  });
  item->activate();
  sktest::PumpEvents(100);
  ASSERT_EQ(PhotoDisplayerDialog::Current(), nullptr);
  XMLDocument written;
  ASSERT_TRUE(written.LoadFromFile(snapshot));
  EXPECT_EQ(written.GetNodeName(written.GetRootElement()), kPhotoDisplayerSnapshotRoot);
  EXPECT_EQ(written.FindChild(written.GetRootElement(), "FadeSpeedSlider"), nullptr);
  EXPECT_NE(written.FindChild(written.GetRootElement(), "RedisplaySeconds"), nullptr);
  // Escape cancels: the folder chosen is not stored as the dialog's setting.
  EXPECT_NE(CPreferences::GetPreferences()->GetString("PhotoDisplayerDisplayFolder", ""), watched);

  // Opened again, the dialog is where the user left it.
  ASSERT_EQ(leftX, 211);
  int againX = -1, againY = -1;
  WhenDisplayerShown([&](PhotoDisplayerDialog& dialog) {
    dialog.window().get_position(againX, againY);
    dialog.window().response(Gtk::RESPONSE_CANCEL);
  });
  item->activate();
  EXPECT_EQ(againX, leftX);
  EXPECT_EQ(againY, leftY);
}
