// Every dialog of the program on a laptop's screen of 1280 by 800, its panels and its
// questions among them: each is opened as a user opens it (its menu item with the
// real pointer, or its key), and then the window and its buttons must lie on what a
// desktop's top bar leaves of the screen, its closing button must take a real click
// (a window without one closes by its key, a panel by its menu item), and the
// dialogs that lay out their controls by hand (the template upload dialogs) must
// show no two controls overlapping and no label cut. One table of
// dialogs, one check over all of them: a case names every fault it finds. The
// replace question comes as it does to a user, at a photo dragged onto a folder
// that holds one of the same name, and its buttons are answered with the keys.
// The leak checker takes stacks by the frame pointers (many large windows), as the
// day's walks do; their stacks end inside the libraries that keep none, so what the
// process keeps to its end is named there: GLib's quarks and GIO's tables, and the
// state of OpenSSL, which only the interpreter's https client loads, and what the
// GPS windows' web view keeps; the checker skips dynamic TLS, which it misreads for
// that engine's threads (as the GPS walk says).
#define SK_TEST_ASAN_OPTIONS ":fast_unwind_on_malloc=1:intercept_tls_get_addr=0"
#define SK_TEST_LSAN_SUPPRESSIONS                                                                             \
  "leak:g_quark_from_static_string\nleak:g_quark_from_string\nleak:g_intern_static_string\nleak:libgio-2.0.so\n" \
  "leak:g_malloc\nleak:libcrypto.so.3\nleak:libjavascriptcoregtk-4.1.so\nleak:libwebkit2gtk-4.1.so\n"
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubar.h>
#include <gtkmm/menuitem.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AppDialogs/UpdateCheck.h"
#include "Output/DiscBurnerStatus.h"
#include "Foundation/AppFolders.h"
#include "IPTCDialogs/CIPTCInfo.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "IPTCDialogs/IPTCPickListCommands.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Framework/CPopupMenuButton.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/FindReplace/ClassicFindPanels.h"
#include "Source_GTK/FindReplace/CustomFindPanels.h"
#include "Source_GTK/Framework/SKTabBar.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/IPTCDialogs/CustomClearIPTCFieldsDialogController.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindow.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindows.h"
#include "Source_GTK/IPTCDialogs/PickListEditorInstall.h"
#include "Source_GTK/Output/PhotoOutputInstall.h"
#include "Source_GTK/Preview/PreviewWindowController.h"
#include "Source_GTK/Print/PrintSettingsDialogController.h"
#include "Source_GTK/Shell/ShellServicesSeam.h"
#include "Variables/CSequence.h"
#include "VariablesEngineSupport.h"
#include "tests/support/DialogFitSupport.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/PhotoDragSupport.h"
#include "tests/support/PhotographersDaySupport.h"
#include "tests/support/PrefsTestSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/ProgramWalkFixture.h"
#include "tests/support/SecretServiceSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TemplateUploadTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;
// What a desktop's top bar leaves of it (GNOME's is 32 pixels high).
constexpr int kWorkAreaHeight = kScreenHeight - 32;

// The program's own X server is a laptop's screen (tests/support/TestMain.cpp reads
// this before it starts one).
[[maybe_unused]] const bool kLaptopScreen = setenv("SK_OWN_DISPLAY", "1280x800", 1) == 0;

using sktest::WaitFor;
using namespace sktest::day;

// How a window is opened: a key, or an item of the browser's menu bar, or a step
// inside the window opened before it.
struct Opener {
  const char* menu = nullptr;  // with item: the menu bar's menu
  const char* item = nullptr;  // the menu's item, or with no menu the xdotool key
  std::function<void(Gtk::Window& parent)> within;
};
Opener Menu(const char* menu, const char* item) { return {menu, item, {}}; }
Opener Key(const char* key) { return {nullptr, key, {}}; }

// One window on the way to the dialog: how it opens, the start of its title, and
// the button that closes it (or, for a window without one, the key that does).
struct Step {
  Opener open;
  const char* title;
  const char* close;
  const char* closeKey = nullptr;
  const char* closeMenu = nullptr;  // with closeKey the item of this menu that closes a panel
};

// A dialog of the table: the windows on the way to it, the last one checked.
struct DialogCase {
  const char* name;
  std::vector<Step> steps;
  // Controls laid out by hand: no two overlap and no label is cut.
  bool handLaidOut = false;
};

// In IPTC Info, the Keywords row's pop-up and its "Edit Keywords..." entry, with the
// real pointer.
void EditKeywordsFromIPTCInfo(Gtk::Window&) {
  IPTCDialogWindow* info = IPTCDialogWindow::Current();
  ASSERT_NE(info, nullptr);
  PopupMenuButton* popup = nullptr;
  for (int row = 0; row < 40 && !popup; ++row) {
    PopupMenuButton* p = info->PopupButton(IPTCPopupControlID(row, 0));
    if (!p) continue;
    p->WillPopupMenu();
    for (Gtk::Widget* child : p->Menu().get_children())
      if (auto* i = dynamic_cast<Gtk::MenuItem*>(child); i && i->get_label() == "Edit Keywords...") popup = p;
  }
  ASSERT_NE(popup, nullptr) << "no pop-up of IPTC Info offers Edit Keywords...";
  sktest::ClickWidget(popup->Button(), 1, 200);
  Gtk::MenuItem* item = nullptr;
  ASSERT_TRUE(WaitFor(
      [&] {
        if (!popup->Menu().get_mapped()) return false;
        for (Gtk::Widget* child : popup->Menu().get_children())
          if (auto* i = dynamic_cast<Gtk::MenuItem*>(child); i && i->get_label() == "Edit Keywords...") item = i;
        return item && item->get_allocated_height() > 1;
      },
      10));
  sktest::ClickWidget(*item, 1, 0);
}

// In IPTC Info, a caption typed and Escape: the program asks whether to save it.
void ChangeTheCaptionAndEscape(Gtk::Window& infoWindow) {
  IPTCDialogWindow* info = IPTCDialogWindow::Current();
  ASSERT_NE(info, nullptr);
  SKTextView* caption = info->TextViewOf(dynamic_cast<CIPTCInfo&>(info->Dialog()).m_captionEdit);
  ASSERT_NE(caption, nullptr);
  sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(infoWindow)});
  sktest::ClickWidget(*caption, 1, 100);
  ASSERT_TRUE(WaitFor([&] { return caption->has_focus(); }, 10));
  ASSERT_TRUE(TypeIntoView(*caption, "Gulls"));
  sktest::Xdotool({"key", "Escape"}, 0);
}

const std::vector<DialogCase>& Dialogs() {
  static const std::vector<DialogCase> table = {
      {"Ingest", {{Key("ctrl+g"), "Ingest", "Cancel"}}},
      {"Save As", {{Key("ctrl+s"), "Save As", "Cancel"}}},
      {"IPTC Info", {{Key("i"), "IPTC Info", "Cancel"}}},
      {"Keywords",
       {{Key("i"), "IPTC Info", "Cancel"}, {{nullptr, nullptr, &EditKeywordsFromIPTCInfo}, "IPTC Keywords", "Cancel"}}},
      {"IPTC Stationery Pad", {{Key("ctrl+shift+i"), "IPTC Stationery Pad", "Cancel"}}},
      {"Upload", {{Key("ctrl+alt+u"), "Upload Photos", "Cancel"}}, true},
      {"FTP As", {{Menu("File", "FTP As…"), "Upload Photos", "Cancel"}}, true},
      {"Upload to PhotoShelter", {{Menu("File", "Upload to PhotoShelter…"), "Upload Photos", "Cancel"}}, true},
      {"Export Web Gallery", {{Menu("File", "Export Web Gallery…"), "Export Web Gallery", "Cancel"}}, true},
      {"Preferences", {{Key("ctrl+comma"), "Preferences", "Cancel"}}},
      {"Print", {{Key("ctrl+p"), "Print", "Cancel"}}},
      {"Set Sequence", {{Menu("Tools", "Set Sequence…"), "Set Sequence", "Cancel"}}},
      {"Rename Photos", {{Key("ctrl+m"), "Rename", "Cancel"}}},
      {"Send Photos via Email", {{Menu("Photos", "Send Photos via Email…"), "Send", "Cancel"}}},
      {"Set DPI", {{Menu("Photos", "Set DPI…"), "Set DPI", "Cancel"}}},
      {"Update IPTC/XMP", {{Menu("Photos", "Update IPTC/XMP…"), "Update", "Cancel"}}},
      {"Delete Metadata", {{Menu("Photos", "Delete Metadata…"), "Delete", "Cancel"}}},
      {"Convert IPTC Text Encodings",
       {{Menu("Photos", "Convert IPTC Text Encodings…"), "Convert", "Cancel"}}},
      {"Mask/Unmask", {{Menu("Photos", "Mask/Unmask…"), "Mask", "Cancel"}}},
      {"Embed ICC Profiles", {{Menu("Photos", "Embed ICC Profiles…"), "Embed", "Cancel"}}},
      {"Remap Color Class to Rating", {{Menu("Photos", "Remap Color Class to Rating…"), "Remap", "Cancel"}}},
      {"Remap Rating to Color Class", {{Menu("Photos", "Remap Rating to Color Class…"), "Remap", "Cancel"}}},
      {"Adjust Capture Times", {{Menu("Photos", "Adjust Capture Times…"), "Adjust Capture Times", "Cancel"}}},
      {"Revert RAW Files", {{Menu("Photos", "Revert RAW Files…"), "Revert RAW Files", "Cancel"}}},
      {"Extract Previews", {{Menu("Photos", "Extract Previews…"), "Extract Previews", "Cancel"}}},
      {"Set GPS Coordinates", {{Menu("Photos", "Set GPS Coordinates…"), "Set GPS Coordinates", "Close"}}},
      {"Set GPS Home", {{Menu("Photos", "Set GPS Home…"), "Set GPS Home", "Cancel"}}},
      {"Select by Date Range", {{Menu("Edit", "Select by Date Range…"), "Select by Date Range", "Cancel"}}},
      {"Customize Toolbar", {{Menu("View", "Customize Toolbar…"), "Customize Toolbar", "Cancel"}}},
      {"Editors for File Types", {{Menu("Skarda", "Editors for File Types…"), "Editors for File Types", "OK"}}},
      {"Live Ingest", {{Menu("File", "Live Ingest…"), "Live Ingest", "Cancel"}}, true},
      {"Set Info Text", {{Menu("Tools", "Set Info Text…"), "Info Text", "Cancel"}}},
      {"User/Client Variables", {{Menu("Tools", "User/Client Variables…"), "User/Client Variables", "Cancel"}}},
      {"Autocomplete Settings", {{Menu("Tools", "Autocomplete Settings…"), "Autocomplete Settings", "Cancel"}}},
      {"Code Replacements", {{Menu("Tools", "Code Replacements…"), "Code Replacement", "Cancel"}}},
      {"Copy Photos", {{Key("ctrl+y"), "Copy", "Cancel"}}},
      {"Burn to Disc", {{Menu("Photos", "Burn to Disc…"), "Burn Photos to Disc", "Cancel"}}},
      {"Convert RAW to DNG", {{Menu("Photos", "Convert RAW to DNG…"), "Convert", "Cancel"}}},
      {"Import GPS Coordinates", {{Menu("Photos", "Import GPS Coordinates…"), "Import GPS", "Cancel"}}},
      {"Find", {{Menu("Edit", "Find…"), "Find", nullptr, "Escape"}}},
      {"Find and Replace", {{Menu("Edit", "Find and Replace…"), "Find and Replace", nullptr, "Escape"}}},
      {"Check for Updates", {{Menu("Skarda", "Check for Updates…"), "Software Update", "Cancel"}}},
      {"Controlled Vocabulary", {{Menu("Image", "Controlled Vocabulary"), "Controlled Vocabulary", nullptr, "Controlled Vocabulary", "Image"}}},
      {"Photo Displayer", {{Menu("Image", "Photo Displayer…"), "Photo Displayer", "Cancel"}}},
      {"Ingest Tasks", {{Menu("File", "Ingest Tasks"), "Ingest Tasks", nullptr, "Escape"}}},
      {"About Skarda", {{Menu("Skarda", "About Skarda"), "About Skarda", "OK"}}},
      {"Skarda Help", {{Key("ctrl+shift+question"), "Skarda Help", nullptr, "Escape"}}},
      {"Quit question", {{Key("ctrl+q"), "Skarda", "No"}}},
      {"Save changes question",
       {{Key("i"), "IPTC Info", "Cancel"}, {{nullptr, nullptr, &ChangeTheCaptionAndEscape}, "Skarda", "No"}}},
  };
  return table;
}

class DialogsOnALaptopScreenWalk : public sktest::ProgramWalkFixture {
 protected:
  // What the program's start-up installs.
  DialogsOnALaptopScreenWalk()
      : ProgramWalkFixture({.programs = {"xdotool"},
                            .display = true,
                            .diskCache = true,
                            .iptcWindows = true,
                            .pickListDialogs = true,
                            .preview = true,
                            .ingest = true}) {}
  void SetUp() override {
    if (const std::string missing = sktest::SecretService::MissingProgram(); !missing.empty())
      SK_MISSING("the program " << missing);
    keyring.emplace(sktest::SecretService::Mode::kUnlocked);
    ASSERT_TRUE(keyring->ok()) << keyring->error();
    ProgramWalkFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    InstallFindReplacePanels({});
    // A disc drive of the test's own, which writes disc images into a folder.
    setenv("SKARDA_BURN_IMAGE_DIR", sktest::MakeTempDir("laptop-burn").c_str(), 1);
    DiscBurnerStatus::initializeDiscBurnerStatus();
    InstallPhotoOutput();
    AddDiscBurnerMenus(sheetMenus);
    sktest::SetProgramService(&ProgramServices::contactSheetMenus, &sheetMenus);
    // The GPS windows' map tiles come from a port of this machine where nothing
    // listens: their layout needs no tiles, and the walk never reaches the network.
    CPreferences::GetPreferences()->SetString("GPSMapTileServer", "http://127.0.0.1:9/{z}/{x}/{y}.png");
    ASSERT_EQ(sktest::StartTemplateUploads(), "");
    sktest::SetProgramService(&ProgramServices::timerHooks, &UpdateCheck::ApplicationTimerHooks());
    // The program's look, as start-up applies it.
    SKThemeRegisterAtStartup(false);
    SKThemeApplyStoredLook(false);
    StartApplicationTimer();
  }
  void TearDown() override {
    sktest::StopTemplateUploads();
    StopProgramParts();
    DeleteCustomFindPanels();
    DeleteClassicFindPanels();
    sktest::SetProgramService(&ProgramServices::contactSheetMenus, nullptr);
    DiscBurnerStatus::terminateDiscBurnerStatus();
    unsetenv("SKARDA_BURN_IMAGE_DIR");
    ShellBrowserFixture::TearDown();
    keyring.reset();
  }

  // Three photos, shown as RAW+JPEG pairs would be (the upload dialogs then ask what
  // a pair sends), all selected, the browser in front.
  void OpenThePhotos() {
    sheet = OpenPhotoCopies({"Nikon_E950_exif-org.jpg", "Olympus_E-P3.jpg", "Canon_EOS_1000D.jpg"}, "laptop",
                            folder, doc, window);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sktest::MoveWindowTo(*window, 0, 0));
    FocusBrowser();
    ASSERT_TRUE(ChooseFromMenuBar(*window, "View", "Combine RAW + JPEG"));
    ASSERT_TRUE(WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == 3; }, 60));
    sheet->SelectAll();
    sktest::PumpEvents(100);
  }

  static Gtk::Window* ShownWindow(const std::string& title, Gtk::Window* besides) {
    for (Gtk::Window* w : sktest::VisibleWindows())
      if (w != besides && w->get_mapped() && w->get_title().raw().rfind(title, 0) == 0 &&
          w->get_type_hint() != Gdk::WINDOW_TYPE_HINT_TOOLTIP && dynamic_cast<ContactSheetWindow*>(w) == nullptr)
        return w;
    return nullptr;
  }

  // Opens step `at` of the case from `parent`; the last step's window is checked,
  // every window is closed by a real click on its closing button.
  void Walk(const DialogCase& c, size_t at, Gtk::Window& parent, std::vector<std::string>& faults) {
    const Step& step = c.steps[at];
    std::optional<bool> done;
    Gtk::Window* opened = nullptr;
    sigc::connection late;
    const auto start = std::chrono::steady_clock::now();
    sigc::connection watch = Glib::signal_timeout().connect(
        [&] {
          if (done) return false;
          Gtk::Window* w = ShownWindow(step.title, &parent);
          if (!w) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) {
              std::string shown;
              for (Gtk::Window* v : sktest::VisibleWindows())
                if (v->get_mapped()) shown += " \"" + v->get_title() + "\"";
              faults.push_back(std::string("no window \"") + step.title + "\" showed up; shown:" + shown);
              done = false;
              return false;
            }
            return true;
          }
          opened = w;
          done = true;
          // Laid out and drawn before it is measured.
          sktest::WaitFor([&] { return w->get_window() && w->get_window()->is_viewable(); }, 10);
          sktest::PumpEvents(300);
          if (at + 1 < c.steps.size()) {
            Walk(c, at + 1, *w, faults);
          } else {
            // The size each dialog takes, in the run's report.
            testing::Test::RecordProperty("window", sktest::WindowOnScreen(*w).Text());
            for (const std::string& f : sktest::DialogFitFaults(*w, kScreenWidth, kWorkAreaHeight))
              faults.push_back(f);
            if (c.handLaidOut)
              for (const std::string& f : sktest::DialogLayoutFaults(*w)) faults.push_back(f);
          }
          Gtk::Button* close = step.close ? sktest::FindButton(w, step.close) : nullptr;
          if (at + 1 < c.steps.size() && !w->get_visible()) {
            // The answer in the window above closed this one too (No in "save
            // your changes?").
          } else if (step.closeMenu) {
            // Off the browser's menu bar, which the panel may cover, and still on the
            // work area: the panel opens again where it was closed.
            sktest::MoveWindowTo(*w, kScreenWidth - w->get_width(), kWorkAreaHeight - w->get_height());
            FocusBrowser();
            if (!ChooseFromMenuBar(*window, step.closeMenu, step.closeKey))
              faults.push_back(std::string("no enabled item ") + step.closeMenu + " > " + step.closeKey);
          } else if (!step.close) {
            sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*w)});
            sktest::Xdotool({"key", step.closeKey});
          } else if (!close || !sktest::Shown(*close)) {
            faults.push_back(std::string("no shown button ") + step.close + " in \"" + w->get_title() + "\"");
          } else {
            sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*w)});
            sktest::ClickWidget(*close, 1, 0);
          }
          // A click that missed (a button off the screen) leaves the window open: it
          // is closed ten seconds on. (A modal window goes once this returns.)
          late = Glib::signal_timeout().connect(
              [&, w] {
                if (ShownWindow(step.title, &parent) == w) {
                  faults.push_back(std::string("a click on ") + (step.close ? step.close : step.closeKey) +
                                   " did not close \"" + w->get_title() + "\"");
                  if (SKModal::Depth() > static_cast<int>(at)) SKModal::AbortInnermost();
                  w->hide();
                }
                return false;
              },
              10000);
          return false;
        },
        20);
    if (step.open.within) {
      step.open.within(parent);
    } else if (step.open.menu) {
      if (!ChooseFromMenuBar(*window, step.open.menu, step.open.item))
        faults.push_back(std::string("no enabled item ") + step.open.menu + " > " + step.open.item);
    } else {
      sktest::Xdotool({"key", step.open.item});
    }
    const bool closed = sktest::WaitForStep(std::string("the window ") + step.title + " came and went", [&] {
      return done.has_value() && (!*done || !ShownWindow(step.title, &parent));
    }, 90);
    watch.disconnect();
    late.disconnect();
    if (!closed) {
      faults.push_back(std::string("the window \"") + step.title + "\" did not close on " +
                       (step.close ? step.close : step.closeKey));
      while (SKModal::Depth() > static_cast<int>(at)) SKModal::AbortInnermost();
      if (opened) opened->hide();
    }
  }

  std::optional<sktest::SecretService> keyring;
  ContactSheetContextMenuServices sheetMenus;
  std::string folder;
};

// The display's one screen.
GdkRectangle ScreenArea() {
  GdkRectangle area{0, 0, 0, 0};
  if (GdkMonitor* monitor = gdk_display_get_monitor(gdk_display_get_default(), 0))
    gdk_monitor_get_geometry(monitor, &area);
  return area;
}

TEST_F(DialogsOnALaptopScreenWalk, TheScreenIsALaptops) {
  const GdkRectangle screen = ScreenArea();
  EXPECT_EQ(screen.width, kScreenWidth);
  EXPECT_EQ(screen.height, kScreenHeight);
}

// The replace question as a user meets it: a photo dragged onto another tab's label,
// whose folder holds a photo of the same name. The question must fit the screen,
// carry a title, name the photo and what the drop does (a move, or with Ctrl held a
// copy), and do what the button says that the keys reach (Tab until the focus ring
// is on it, then the key; the focus left where the question put it is the default
// button, Replace): the photo moved or copied over the other, or both kept.
TEST_F(DialogsOnALaptopScreenWalk, TheReplaceQuestionFitsAndItsButtonsDoWhatTheySay) {
  namespace fs = std::filesystem;
  const struct Row {
    const char* button;
    const char* key;
    bool replaced;
    bool ctrl = false;  // held through the drop: a copy
  } rows[] = {
      {"Replace", "Return", true},        {"Don't Replace", "Return", false},       {"Stop", "Return", false},
      {"", "Return", true},               {"Don't Replace", "space", false},        {"Stop", "space", false},
      {"Replace", "space", true, true},   {"Don't Replace", "Return", false, true}, {"Stop", "Return", false, true},
      {"", "Return", true, true},
  };
  constexpr size_t kRows = sizeof rows / sizeof rows[0];
  const std::string mine = sktest::TestDataPath("jpeg/exif/Nikon_E950_exif-org.jpg");
  const std::string theirs = sktest::TestDataPath("jpeg/exif/Olympus_E-P3.jpg");
  if (mine.empty() || theirs.empty()) SK_MISSING_TESTDATA();
  // "Pier N.jpg" of each row in both folders, with other bytes in each.
  const std::string root = sktest::MakeTempDir("laptop-replace");
  const std::string from = root + "/Today", onto = root + "/Archive";
  fs::create_directories(from);
  fs::create_directories(onto);
  auto name = [](size_t row) { return "Pier " + std::to_string(row + 1) + ".jpg"; };
  for (size_t row = 0; row < kRows; ++row) {
    fs::copy_file(mine, from + "/" + name(row));
    fs::copy_file(theirs, onto + "/" + name(row));
  }
  CSKDoc* archive = controller.NewDocumentFromPath(onto, nullptr);
  ASSERT_NE(archive, nullptr);
  doc = controller.NewDocumentFromPath(from, nullptr);
  ASSERT_NE(doc, nullptr);
  window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);
  ContactSheetWindowController* tabs = window->windowController();
  ASSERT_EQ(tabs->numberOfTabs(), 2);
  CContactSheetView* archiveSheet = tabs->viewAtIndex(0);
  sheet = tabs->viewAtIndex(1);
  ASSERT_EQ(window->selectedContactSheetView(), sheet);
  ASSERT_TRUE(sktest::MoveWindowTo(*window, 0, 0));
  ASSERT_TRUE(WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == kRows; }, 60));
  const std::string mineBytes = sktest::ReadFile(mine), theirBytes = sktest::ReadFile(theirs);
  for (size_t row = 0; row < kRows; ++row) {
    const Row& r = rows[row];
    SCOPED_TRACE(std::string(r.button[0] ? r.button : "(the focus where the question put it)") + ", " + r.key +
                 (r.ctrl ? ", a copy (Ctrl)" : ", a move"));
    WatchTheStep(150);
    FocusBrowser();
    ASSERT_TRUE(WaitFor([&] { return !sheet->IsBusy() && !archiveSheet->IsBusy(); }, 30));
    // The photo scrolled into sight (more rows than the laptop's sheet shows at
    // once), selected alone as the user clicks it, then dragged onto the tab.
    const auto photo = sktest::PhotoPointInSight(*sheet, name(row));
    sktest::Xdotool({"mousemove", "--sync", std::to_string(photo.first), std::to_string(photo.second)}, 50);
    sktest::Xdotool({"click", "1"}, 200);
    ASSERT_TRUE(WaitFor([&] { return sheet->NumItemsSelected() == 1; }, 5));
    bool asked = false;
    std::string words, title;
    sktest::WhenModal([&](Gtk::Window& box) {
      asked = true;
      // The hand leaves Ctrl once the photo is dropped: the answer's keys go alone.
      if (r.ctrl) sktest::Xdotool({"keyup", "ctrl"}, 50);
      title = box.get_title();
      sktest::WaitFor([&] { return box.get_window() && box.get_window()->is_viewable(); }, 10);
      sktest::PumpEvents(300);
      for (const std::string& f : sktest::DialogFitFaults(box, kScreenWidth, kWorkAreaHeight))
        ADD_FAILURE() << f;
      std::vector<Gtk::Label*> labels;
      sktest::CollectWidgets(&box, labels);
      for (Gtk::Label* l : labels)
        if (l->get_text().find("already exists") != Glib::ustring::npos) words = l->get_text();
      PressWithKeys(box, r.button, r.key);
    });
    sktest::DragTo(photo, sktest::MiddleOf(*SKTabBar::CellOf(window->tabView(), *archiveSheet)), r.ctrl);
    ASSERT_TRUE(WaitFor([&] { return asked && SKModal::Depth() == 0; }, 60)) << "no replace question came and went";
    EXPECT_EQ(title, "File Conflict");
    EXPECT_EQ(words, "An item named \"" + name(row) +
                         "\" already exists in this location. Do you want to replace it with the one you are " +
                         (r.ctrl ? "copying?" : "moving?"));
    const std::string source = from + "/" + name(row), target = onto + "/" + name(row);
    if (r.replaced && r.ctrl) {
      EXPECT_TRUE(WaitFor([&] { return sktest::ReadFile(target) == mineBytes; }, 30))
          << "the photo was not copied over the other";
      sktest::PumpEvents(500);
      EXPECT_TRUE(sktest::ReadFile(source) == mineBytes) << "the copied photo left its folder or changed";
    } else if (r.replaced) {
      EXPECT_TRUE(WaitFor([&] { return !fs::exists(source) && sktest::ReadFile(target) == mineBytes; }, 30))
          << "the photo was not moved over the other";
    } else {
      sktest::PumpEvents(500);
      EXPECT_TRUE(sktest::ReadFile(source) == mineBytes) << "the dragged photo changed";
      EXPECT_TRUE(sktest::ReadFile(target) == theirBytes) << "the photo of the same name changed";
    }
  }
}

class EveryDialog : public DialogsOnALaptopScreenWalk, public testing::WithParamInterface<size_t> {};

TEST_P(EveryDialog, FitsTheScreenAndItsButtonsTakeAClick) {
  const GdkRectangle screen = ScreenArea();
  ASSERT_EQ(screen.width, kScreenWidth);
  ASSERT_EQ(screen.height, kScreenHeight);
  OpenThePhotos();
  const DialogCase& c = Dialogs()[GetParam()];
  WatchTheStep(150);
  std::vector<std::string> faults;
  Walk(c, 0, *window, faults);
  std::string all;
  for (const std::string& f : faults) all += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << c.name << ":" << all;
}

INSTANTIATE_TEST_SUITE_P(Table, EveryDialog, testing::Range<size_t>(0, Dialogs().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                           std::string name;
                           for (const char ch : std::string(Dialogs()[info.param].name))
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           return name;
                         });

}  // namespace
