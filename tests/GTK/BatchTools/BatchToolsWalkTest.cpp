// The batch tools walked as a user does, from a browser window on a folder of
// camera photos: Photos > Set DPI… opens "Set DPI", OK with 300 runs behind the
// progress window and exiftool reads the new resolution; Cancel in the progress
// window of a second run finishes the photo in hand and touches no later one.
#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/menubar.h>
#include <gtkmm/messagedialog.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <algorithm>

#include "tests/support/GuiWalkSupport.h"
#include "Browser/ContactSheetCommandServices.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesFileHandling.h"
#include "Source_GTK/BatchTools/BatchToolWindow.h"
#include "Source_GTK/BatchTools/BatchToolsWindows.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using sktest::WaitFor;

namespace fs = std::filesystem;

const char* const kPhotos[] = {"Canon_EOS_350D.jpg", "Canon_EOS_1000D.jpg", "Nikon_D40.jpg", "Samsung_S730.jpg"};

class BatchToolsWalkTest : public sktest::ShellBrowserFixture {
 protected:
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    InstallBatchTools();
    GetFileHandlingSettings().pixelsPerInch = true;
    m_watchdog = WatchModalWindows(180);
  }
  void TearDown() override {
    m_watchdog.disconnect();
    ShellBrowserFixture::TearDown();
  }
  CContactSheetView* OpenFolder() {
    return OpenPhotoCopies({std::begin(kPhotos), std::end(kPhotos)}, "batchwalk", m_folder, m_doc, m_window);
  }
  void Choose(const std::string& title) { ChooseMenuItem(m_window, "Photos", title); }
  // Runs Set DPI through its window with the text; with `cancel` presses Cancel
  // in the progress window as soon as it shows.
  static std::string Texts(Gtk::Widget& widget) {
    std::string all;
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) all += label->get_text() + "\n";
    if (auto* c = dynamic_cast<Gtk::Container*>(&widget))
      for (Gtk::Widget* child : c->get_children()) all += Texts(*child);
    return all;
  }
  // The closing note of a run that left photos as they were: its text, and OK, the
  // way a user reads and closes it.
  void RunSetDPI(const std::string& text, bool cancel, std::string* title, std::string* note = nullptr) {
    auto open = std::make_shared<bool>(true);
    auto seen = std::make_shared<std::string>();
    sktest::WhenModal([=](Gtk::Window& dialog) {
      Gtk::Window* setDPI = &dialog;
      Glib::signal_timeout().connect(
          [open, seen, setDPI] {
            if (!*open) return false;
            Gtk::Window* w = SKModal::InnermostWindow();
            if (!w || w == setDPI || !w->get_visible() || !sktest::FindButton(w, "OK") || sktest::FindButton(w, "Cancel"))
              return true;
            *seen += Texts(*w);
            sktest::ClickButton(*w, "OK");
            return true;
          },
          20);
      *title = dialog.get_title();
      BatchToolWindowController* tool = GetRunningBatchToolWindow();
      ASSERT_NE(tool, nullptr);
      auto* entry = dynamic_cast<Gtk::Entry*>(tool->GetOutlet("m_resolutionEdit"));
      ASSERT_NE(entry, nullptr);
      entry->set_text(text);
      if (cancel) {
        Glib::signal_timeout().connect(
            [&dialog] {
              Gtk::Window* progress = SKModal::InnermostWindow();
              if (!progress || progress == &dialog || !progress->get_visible()) return true;
              sktest::ClickButton(*progress, "Cancel");
              return false;
            },
            1);
      }
      sktest::ClickButton(dialog, "OK");
    });
    Choose("Set DPI…");
    *open = false;
    if (note) *note = *seen;
  }
  std::string Resolution(const char* name) {
    return sktest::ExiftoolValues(m_folder + "/" + name, {"XResolution", "ResolutionUnit"});
  }

  std::string m_folder;
  CSKDoc* m_doc = nullptr;
  ContactSheetWindow* m_window = nullptr;
  sigc::connection m_watchdog;
};

TEST_F(BatchToolsWalkTest, SetDPIFromThePhotosMenu) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  CContactSheetView* sheet = OpenFolder();
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  ASSERT_NE(sheet, nullptr);
  std::string title, note;
  RunSetDPI("300", false, &title, &note);
  EXPECT_EQ(title, "Set DPI");
  EXPECT_EQ(SKModal::Depth(), 0);
  for (const char* name : kPhotos) EXPECT_EQ(Resolution(name), "300\ninches\n") << name;
  // The photo that already had 300 is named, not passed over in silence.
  EXPECT_NE(note.find("Nikon_D40.jpg"), std::string::npos) << note;
  EXPECT_EQ(CPreferences::GetPreferences()->GetInt("SetDPIResolution", 0), 300);

  // Cancel: the photo in hand ends whole and no later photo (display order) changes.
  RunSetDPI("123", true, &title);
  EXPECT_EQ(SKModal::Depth(), 0);
  bool untouchedSeen = false;
  for (uint32_t i = 0; i < sheet->GetNumItems(); ++i) {
    const std::string name = m_doc->ItemName(sheet->VisibleCellToDocumentCell(i));
    const std::string value = Resolution(name.c_str());
    EXPECT_TRUE(value == "300\ninches\n" || value == "123\ninches\n") << name << ": " << value;
    if (value == "300\ninches\n")
      untouchedSeen = true;
    else
      EXPECT_FALSE(untouchedSeen) << name << " changed after an untouched photo";
  }
}

// Every tool of the Photos menu opens its window; Cancel runs nothing and leaves
// every photo byte for byte. Each window comes back where the user left it and Set
// DPI with its last resolution after the settings were written and read again, as
// after a restart.
TEST_F(BatchToolsWalkTest, EveryToolOpensFromThePhotosMenuAndComesBackWhereItWasLeft) {
  CContactSheetView* sheet = OpenFolder();
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  ASSERT_NE(sheet, nullptr);
  std::string title;
  RunSetDPI("275", false, &title);
  std::vector<std::string> before;
  for (const char* name : kPhotos) before.push_back(sktest::ReadFile(m_folder + "/" + name));

  struct Tool {
    const char* menu;
    const char* title;
    int x, y;
  };
  const Tool kTools[] = {
      {"Embed ICC Profiles…", "Embed ICC Profile", 40, 30},
      {"Mask/Unmask…", "Mask/Unmask Metadata", 60, 50},
      {"Set DPI…", "Set DPI", 80, 70},
      {"Update IPTC/XMP…", "Update IPTC/XMP", 100, 90},
      {"Revert RAW Files…", "Revert RAW Files", 120, 110},
      {"Remap Color Class to Rating…", "Remap Color Class to Rating", 140, 130},
      {"Remap Rating to Color Class…", "Remap Rating to Color Class", 160, 150},
      {"Delete Metadata…", "Delete Metadata", 180, 170},
  };
  for (const Tool& tool : kTools) {
    SCOPED_TRACE(tool.menu);
    std::string shown;
    sktest::WhenModal([&](Gtk::Window& dialog) {
      shown = dialog.get_title();
      dialog.move(tool.x, tool.y);
      sktest::PumpEvents(100);
      sktest::ClickButton(dialog, "Cancel");
    });
    ASSERT_TRUE(WaitFor([&] { return !sheet->IsBusy(); }, 30));
    Choose(tool.menu);
    EXPECT_EQ(shown, tool.title);
    EXPECT_EQ(SKModal::Depth(), 0);
  }
  for (size_t i = 0; i < std::size(kPhotos); ++i)
    EXPECT_TRUE(sktest::ReadFile(m_folder + "/" + kPhotos[i]) == before[i]) << kPhotos[i] << " changed on Cancel";

  CPreferences::TerminatePreferences();
  CPreferences::GetPreferences();
  CPreferences::LoadPreferences();
  for (const Tool& tool : kTools) {
    SCOPED_TRACE(tool.menu);
    int x = -1, y = -1;
    std::string resolution;
    sktest::WhenModal([&](Gtk::Window& dialog) {
      sktest::PumpEvents(100);
      dialog.get_position(x, y);
      if (auto* entry = dynamic_cast<Gtk::Entry*>(GetRunningBatchToolWindow()->GetOutlet("m_resolutionEdit")))
        resolution = entry->get_text();
      sktest::ClickButton(dialog, "Cancel");
    });
    ASSERT_TRUE(WaitFor([&] { return !sheet->IsBusy(); }, 30));
    Choose(tool.menu);
    EXPECT_EQ(x, tool.x);
    EXPECT_EQ(y, tool.y);
    if (std::string(tool.title) == "Set DPI") {
      EXPECT_EQ(resolution, "275");
    }
  }
}


// Delete Metadata chosen with the pointer over a JPEG with an image description, one
// without and a BMP: the closing message names the two it left, a line each, and
// only the first photo changes.
TEST_F(BatchToolsWalkTest, DeleteMetadataNamesThePhotosItLeftInItsClosingMessage) {
  for (const char* tool : {"exiftool", "xdotool"}) SK_SKIP_WITHOUT_PROGRAM(tool);
  CContactSheetView* sheet = OpenPhotoCopies({"Epson_PhotoPC_3000Z.jpg", "Canon_EOS_350D.jpg", "bmp/hopper.bmp"},
                                             "deletewalk", m_folder, m_doc, m_window);
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  ASSERT_NE(sheet, nullptr);
  const std::string kept = sktest::ReadFile(m_folder + "/Canon_EOS_350D.jpg");
  const std::string bmp = sktest::ReadFile(m_folder + "/hopper.bmp");
  std::string message, toolTitle;
  bool messageShown = false;
  // The closing message, whenever it shows over the run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  sigc::connection answer = Glib::signal_timeout().connect(
      [&] {
        auto* alert = dynamic_cast<Gtk::MessageDialog*>(SKModal::InnermostWindow());
        if (alert && alert->get_visible()) {
          message = alert->property_secondary_text().get_value();
          messageShown = true;
          if (Gtk::Button* ok = sktest::FindButton(alert, "OK")) sktest::ClickWidget(*ok, 1, 0);
          return false;
        }
        return std::chrono::steady_clock::now() < deadline;
      },
      20);
  sktest::WhenModal([&](Gtk::Window& dialog) {
    toolTitle = dialog.get_title();
    BatchToolWindowController* tool = GetRunningBatchToolWindow();
    ASSERT_NE(tool, nullptr);
    for (const char* box : {"m_tiffImageDescCheck", "m_tiffArtistCheck"}) {
      auto* check = dynamic_cast<Gtk::ToggleButton*>(tool->GetOutlet(box));
      ASSERT_NE(check, nullptr) << box;
      // Ticked with a click; the tool keeps its boxes, so a repeated run finds them ticked.
      if (!check->get_active()) sktest::ClickWidget(*check, 1, 0);
      ASSERT_TRUE(WaitFor([&] { return check->get_active(); }, 20)) << box;
    }
    Gtk::Button* remove = sktest::FindButton(&dialog, "Delete");
    if (!remove || !remove->get_sensitive()) {
      ADD_FAILURE() << "no Delete button to press";
      sktest::ClickButton(dialog, "Cancel");
      return;
    }
    sktest::ClickWidget(*remove, 1, 0);
  });
  Choose("Delete Metadata…");
  ASSERT_TRUE(WaitFor([&] { return messageShown && SKModal::Depth() == 0; }, 120));
  answer.disconnect();
  EXPECT_EQ(toolTitle, "Delete Metadata");
  // One line a photo: the message box keeps paragraphs, not single line breaks.
  std::vector<std::string> lines;
  for (size_t at = 0; at <= message.size();) {
    const size_t end = std::min(message.find('\n', at), message.size());
    if (end > at) lines.push_back(message.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 3u) << message;
  EXPECT_EQ(lines[0], "2 of 3 photos were left unchanged:");
  std::sort(lines.begin() + 1, lines.end());
  EXPECT_EQ(lines[1], "Canon_EOS_350D.jpg: it holds no image description or artist; nothing to remove");
  EXPECT_EQ(lines[2], "hopper.bmp: this tool cannot remove metadata from BMP files");
  EXPECT_EQ(sktest::ExiftoolValue(m_folder + "/Epson_PhotoPC_3000Z.jpg", "IFD0:ImageDescription"), "");
  EXPECT_EQ(sktest::ExiftoolValue(m_folder + "/Epson_PhotoPC_3000Z.jpg", "Model"), "PhotoPC 3000Z");
  EXPECT_TRUE(sktest::ReadFile(m_folder + "/Canon_EOS_350D.jpg") == kept);
  EXPECT_TRUE(sktest::ReadFile(m_folder + "/hopper.bmp") == bmp);
}

}  // namespace
