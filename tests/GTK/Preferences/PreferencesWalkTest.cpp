// Skarda > Preferences… in a browser window: the rows of the panes into their
// settings, OK and Cancel, the buttons that act at once, the layout dialogs, and the
// settings archive's Export and Import windows.
#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/colorbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/treeview.h>
#include <lcms2.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Cache/CThumbfileCache.h"
#include "Document/DocumentRunServices.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/AppServiceSeams.h"
#include "Foundation/AppUtilsCommon.h"
#include "Foundation/ColorClasses.h"
#include "Foundation/ProgramServices.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "KIV/KIVICCProfiles.h"
#include "Settings/CPreferences.h"
#include "Settings/DiskUtilsChoosers.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesCaching.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Settings/PreferencesPreview.h"
#include "Settings/SettingsTransfer.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/SKThemedBoxes.h"
#include "Source_GTK/Preferences/PreferencesDialog.h"
#include "Source_GTK/Preferences/PreferencesTexts.h"
#include "Source_GTK/Preferences/ProfileMenu.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "tests/support/GermanLocale.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/PrefsTestSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/SnapshotTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

Gtk::Widget* FindNamed(Gtk::Widget* root, const std::string& name) {
  // The widget itself is tested before its children, depth first, so the first match in layout
  // order wins. The root must not be null.
  if (root->get_name() == name) return root;
  if (auto* container = dynamic_cast<Gtk::Container*>(root))
    for (Gtk::Widget* child : container->get_children())
      if (Gtk::Widget* found = FindNamed(child, name)) return found;
  return nullptr;
}

template <class T>
T* Named(Gtk::Window& window, const std::string& name) {
  // A wrong type and a missing widget end the same way: the test is marked as failed with the
  // name, and null is returned. The expectation does not stop the test, which is why callers test
  // the pointer before they go on.
  auto* w = dynamic_cast<T*>(FindNamed(&window, name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// Records the questions; answers from the queue (No when it is empty).
class ScriptedBoxes : public AfxMessageBoxSeam {
 public:
  int AfxMessageBox(const std::string& text, int flags, int) override {
    asked.push_back(text);
    // The low four bits choose the buttons, and 0 is a plain OK box. It is answered with 1 (OK)
    // and takes nothing from the queue, so a notice in between does not shift the answers meant
    // for questions.
    if ((flags & 0xF) == 0) return 1;
    if (answers.empty()) return 7;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // Dialogs run for real here, because the walks need the windows to open and be clicked; only the
  // message boxes are scripted.
  int DoModal(WindowHandle& dialog) override { return RunDialogModal(dialog); }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
  std::vector<std::string> asked;
  std::deque<int> answers;
};

// Answers every chooser with the path the test set.
struct Panels : DiskUtils::ChooserPanels {
  // An empty path plays the user who cancels: the choosers for one file or folder then answer
  // false.
  std::string path;
  bool ChooseDirectory(std::string& out, const std::string&, const std::string&, bool) override {
    out = path;
    return !path.empty();
  }
  bool ChooseFile(std::string& out, const std::string&, const std::string&, const std::vector<std::string>*,
                  bool) override {
    out = path;
    return !path.empty();
  }
  bool ChooseFiles(std::vector<std::string>&, const std::string&, const std::string&,
                   const std::vector<std::string>*, bool) override {
    // Choosing several files at once is answered as cancelled, whatever the path is.
    return false;
  }
  bool SaveFile(std::string& out, const std::string&, const std::string&, const std::string&,
                const std::vector<std::string>*) override {
    out = path;
    return !path.empty();
  }
};

// Clicks the lightning button and chooses the entry of that title from its menu;
// answers the titles the menu showed.
std::vector<std::string> ChooseSnapshot(Gtk::Window& w, const std::string& button, const std::string& title) {
  std::vector<std::string> titles;
  auto* lightning = Named<Gtk::Button>(w, button);
  if (!lightning) return titles;
  // The click builds the menu and attaches it to the button, which is how the loop below finds it.
  lightning->clicked();
  Gtk::MenuItem* chosen = nullptr;
  // GTK owns this list, so it is walked but not freed.
  for (GList* l = gtk_menu_get_for_attach_widget(GTK_WIDGET(lightning->gobj())); l; l = l->next) {
    Gtk::Menu* menu = Glib::wrap(GTK_MENU(l->data));
    for (Gtk::Widget* child : menu->get_children())
      if (auto* item = dynamic_cast<Gtk::MenuItem*>(child)) {
        // Separators are menu items too and show up as empty titles, so a caller comparing the
        // whole list has to expect "" for them.
        titles.push_back(item->get_label());
        if (item->get_label() == title) chosen = item;
      }
    menu->popdown();
  }
  EXPECT_NE(chosen, nullptr) << title;
  // The entry is activated after the loop, once the menu is down, so its action cannot disturb the
  // list being walked. The events pumped next let that action finish before the caller looks at
  // the controls.
  if (chosen) chosen->activate();
  sktest::PumpEvents(20);
  return titles;
}

std::string XPath(const std::string& file, const std::string& path) {
  // Wrapping the path in string() gives the bare text of the first matching node. A path that
  // matches nothing gives an empty string and still exit code 0, so a missing element shows up in
  // the caller's comparison.
  sktest::RunResult r = sktest::Run({"xmllint", "--xpath", "string(" + path + ")", file});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
  return r.out;
}

void SetCombo(Gtk::Window& w, const char* key, int tag) {
  auto* combo = Named<Gtk::ComboBoxText>(w, key);
  if (combo) {
    // The row is chosen by its id, the stored number as text, and not by its position, so
    // reordered rows do not matter. GTK answers false when no row has that id.
    EXPECT_TRUE(combo->set_active_id(std::to_string(tag))) << key;
  }
}

}  // namespace

class PreferencesWalkTest : public sktest::ShellBrowserFixture {
 protected:
  void SetUp() override {
    // Each case opens the window over the defaults, not what earlier cases stored.
    sktest::StartWithoutPreferences();
    // The order matters from here on: the base fixture prepares the browser, the hook lets a
    // derived fixture add to it, and the message boxes and choosers are replaced before the
    // document opens a window that could use them.
    ShellBrowserFixture::SetUp();
    BeforeTheFirstWindow();
    IPTCDialogsInstall();
    sktest::SetProgramService(&ProgramServices::iptcFieldSets, &IPTCFieldSetFiles());
    CPreferences::GetPreferences();
    CIPTCStationeryLists::InitializeIPTCStationeryLists();
    sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
    DiskUtils::SetChooserPanels(&panels);
    // An empty folder is enough, since it is opened just to get a browser window with a menu bar.
    ASSERT_NE(controller.NewDocumentFromPath(sktest::MakeTempDir("photos"), nullptr), nullptr);
    ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
    ASSERT_NE(window, nullptr);
    Gtk::MenuBar* bar = sktest::FindMenuBar(window);
    ASSERT_NE(bar, nullptr);
    Gtk::MenuItem* skarda = sktest::FindMenuItem(*bar, "Skarda");
    ASSERT_TRUE(skarda && skarda->get_submenu());
    // The menu item is looked up once and kept, and each walk opens Preferences by activating it.
    item = sktest::FindMenuItem(*skarda->get_submenu(), "Preferences…");
    ASSERT_NE(item, nullptr);
  }
  // What a fixture sets up before the first browser window opens.
  virtual void BeforeTheFirstWindow() {}
  void TearDown() override {
    // The boxes and panels are members of this fixture, so the program has to drop its pointers to
    // them before they are destroyed.
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
    DiskUtils::SetChooserPanels(nullptr);
    // This pairs with the initialisation in SetUp and has to come before the base fixture takes
    // the rest down.
    CIPTCStationeryLists::SaveAndRelease();
    ShellBrowserFixture::TearDown();
  }

  // Opens the window from the menu, lets `act` work in it and closes it with `button`.
  void Walk(const std::function<void(Gtk::Window&)>& act, const std::string& button = "OK") {
    bool ran = false;
    // The handler must be armed before the menu item is activated, since activating it runs the
    // window's modal loop until the window closes. An ASSERT that fails inside `act` leaves just
    // that function, so the button is still clicked and the run does not hang on an open window.
    sktest::WhenModal([&](Gtk::Window& prefs) {
      ran = true;
      EXPECT_EQ(prefs.get_title(), "Preferences");
      act(prefs);
      sktest::ClickButton(prefs, button);
    });
    item->activate();
    // If the window had not opened, the checks inside the handler would have been skipped
    // silently; this flag turns that into a failure.
    EXPECT_TRUE(ran);
    EXPECT_EQ(SKModal::Depth(), 0);
  }

  int64_t Stored(const char* key) {
    // The flush brings pending changes into the store, which is what gets read here. The odd
    // default makes a key that was not written stand out, because no case expects -12345.
    CPreferences::FlushPreferencesDB();
    return CPreferences::GetPreferences()->GetInt(key, -12345);
  }

  void ControlsStoreTheirKeysTable() {
    // This has to be set before the first opening, because the slider case expects to find
    // position 4, which stands for 192.
    GetContactSheetSettings().thumbSize = 192;
    // Each case changes its own control, so one opening serves a whole round.
    struct Case {
      // Cases that touch the same control are put in different rounds, as with the disk cache at
      // 50 and then at -1; within one round the later would overwrite the earlier.
      int round;
      const char* name;
      std::function<void(Gtk::Window&)> act;
      // Sixty-four bits hold a packed colour without a sign: 0xFF0000FF stays 4278190335, where a
      // signed 32-bit number would turn negative and miss the expected value.
      std::function<int64_t()> value;
      int64_t expected;
    };
    // The helpers return functions that run later, inside the window, so they capture key and
    // value by copy; a reference would point to parameters that are gone by then.
    auto spin = [](const char* key, int v) {
      return [=](Gtk::Window& w) {
        if (auto* s = Named<Gtk::SpinButton>(w, key)) s->set_value(v);
      };
    };
    auto check = [](const char* key, bool on) {
      return [=](Gtk::Window& w) {
        if (auto* c = Named<Gtk::CheckButton>(w, key)) c->set_active(on);
      };
    };
    auto colour = [](const char* key, double r, double g, double b) {
      return [=](Gtk::Window& w) {
        Gdk::RGBA rgba;
        rgba.set_rgba(r, g, b, 1.0);
        if (auto* c = Named<Gtk::ColorButton>(w, key)) c->set_rgba(rgba);
      };
    };
    // Several cases enter a number outside the range and expect the limit: 50 becomes 100, 2048
    // becomes 1024, 0 days become 1 and 400 become 365. A disk cache of -1 is not raised to 100
    // but comes out as 4194303. Packed colours hold red in the top byte, green in the next and
    // blue in the lowest: green alone is 0x00FF0000, and grey 52 is 0x34340034, or 875823156.
    const Case cases[] = {
        {0, "thumb slider shows 4 for 192, position 0 is 64",
         [](Gtk::Window& w) {
           auto* s = Named<Gtk::Scale>(w, "ContactSheetThumbSize");
           ASSERT_NE(s, nullptr);
           // The position is read before it is moved, which checks the way from setting to slider;
           // the stored 64 then checks the way back.
           EXPECT_EQ(s->get_value(), 4);
           s->set_value(0);
         },
         [] { return GetContactSheetSettings().thumbSize; }, 64},
        {0, "disk cache 50", spin("CacheSizeDisk", 50), [this] { return Stored("CacheSizeDisk"); }, 100},
        {1, "disk cache -1", spin("CacheSizeDisk", -1), [this] { return Stored("CacheSizeDisk"); }, 4194303},
        {0, "memory cache 2048", spin("CacheSizeMemory", 2048), [] { return GetCachingSettings().cacheSizeMemory; }, 1024},
        {0, "days 0", spin("CacheAgeDays", 0), [] { return GetCachingSettings().cacheAgeDays; }, 1},
        {1, "days 400", spin("CacheAgeDays", 400), [] { return GetCachingSettings().cacheAgeDays; }, 365},
        {0, "packed colour above 2^31", colour("ContactSheetBackgroundColor", 1.0, 0.0, 1.0),
         [] { return GetContactSheetSettings().backgroundColor; }, 0xFF0000FF},
        {0, "grey colour keeps its bytes", colour("PreviewBackgroundColor", 52 / 255.0, 52 / 255.0, 52 / 255.0),
         [] { return GetPreviewSettings().backgroundColor; }, 875823156},
        {0, "colour class well", colour("ColorClass2Color", 0.0, 1.0, 0.0), [] { return GetColorClassColor(2); },
         0x00FF0000},
        {0, "digit keys set ratings", [](Gtk::Window& w) { SetCombo(w, "SingleKeyShortcutsAreColorClassCentric", 1); },
         [] { return GetAccessibilitySettings().singleKeyShortcutsAreColorClassCentric; }, 0},
        {0, "lower-case extensions", [](Gtk::Window& w) { SetCombo(w, "UseUppercaseExtensions", 0); },
         [this] { return Stored("UseUppercaseExtensions"); }, 0},
        {0, "sort by rating", [](Gtk::Window& w) { SetCombo(w, "ContactSheetSortExtended", 4); },
         [] { return GetContactSheetSettings().sortExtended; }, 4},
        {0, "reverse sort", check("ContactSheetSortReverse", true),
         [] { return GetContactSheetSettings().sortReverse; }, 1},
        {0, "JPEG resolution", spin("JPEGResolution", 300), [this] { return Stored("JPEGResolution"); }, 300},
        {0, "ask on quit off", check("AskOnQuit", false), [] { return GetAccessibilitySettings().askOnQuit; }, 0},
        {0, "preview advance", check("PreviewAdvanceWhenRated", true),
         [] { return GetPreviewSettings().advanceWhenRated; }, 1},
        {0, "label text",
         [](Gtk::Window& w) {
           if (auto* e = Named<Gtk::Entry>(w, "ColorClass3Label")) e->set_text("Third");
         },
         [] { return GetColorClassName(3) == "Third"; }, 1},
        {0, "first raw source moves the second",
         [](Gtk::Window& w) {
           SetCombo(w, "IPTCXMP_RawReadOrder1", 2);
           // The third place is a label and not a menu: it shows the source that the first two
           // leave over.
           auto* third = Named<Gtk::Label>(w, "IPTCXMP_RawReadOrder3");
           ASSERT_NE(third, nullptr);
           EXPECT_EQ(third->get_text(), "Read XMP sidecar file");
         },
         [] {
           // The three places become the digits of one number, so a single comparison covers the
           // whole order: source 2 first, 1 second and 3 third give 213.
           const int32_t* o = GetMetadataIOSettings().rawReadOrder;
           return o[0] * 100 + o[1] * 10 + o[2];
         },
         213},
        {1, "the Nikon preset embeds both and writes no sidecar",
         [](Gtk::Window& w) {
           // This runs in the second round, over what the first one saved. There raw changes were
           // switched off and the sidecar on, so the preset has to turn both round.
           SetCombo(w, "IPTCXMPPresets", 2);
           EXPECT_EQ(Named<Gtk::ComboBoxText>(w, "IPTCXMP_RawReadOrder1")->get_active_id(), "2");
           EXPECT_EQ(Named<Gtk::Label>(w, "IPTCXMP_RawReadOrder3")->get_text(), "Read XMP sidecar file");
           EXPECT_TRUE(Named<Gtk::CheckButton>(w, "IPTCXMP_RawAddXMP")->get_active());
         },
         [] {
           // Each switch gets its own digit: raw changes 1000, IPTC 100, XMP 10, sidecar 1. The
           // expected 1110 therefore means that both are embedded and no sidecar is written.
           const MetadataIOSettings& m = GetMetadataIOSettings();
           return (GetFileHandlingSettings().allowRawModification ? 1000 : 0) + (m.rawAddIPTC ? 100 : 0) +
                  (m.rawAddXMP ? 10 : 0) + (m.rawAddXMPSidecar ? 1 : 0);
         },
         1110},
        {0, "no default profile", [](Gtk::Window& w) { Named<Gtk::ComboBoxText>(w, "DefaultIccProfile")->set_active(0); },
         [this] {
           CPreferences::FlushPreferencesDB();
           return CPreferences::GetPreferences()->GetString("DefaultIccProfile", "") == "0";
         },
         1},
        {0, "no raw changes means sidecars",
         [](Gtk::Window& w) {
           if (auto* c = Named<Gtk::CheckButton>(w, "AllowRawModification")) c->set_active(false);
           auto* embed = Named<Gtk::CheckButton>(w, "IPTCXMP_RawAddXMP");
           auto* sidecar = Named<Gtk::CheckButton>(w, "IPTCXMP_RawAddXMPSidecar");
           ASSERT_TRUE(embed && sidecar);
           // Without permission to change raw files the embedding box must be greyed and the
           // sidecar switched on, already in the open window and before OK.
           EXPECT_FALSE(embed->get_sensitive());
           EXPECT_TRUE(sidecar->get_active());
         },
         [] {
           // The digits here are raw changes 1000, embedded XMP 100, leaving embedded data alone
           // 10 and sidecar 1, so 11 means that the sidecar is written and the raw file is left as
           // it is.
           const MetadataIOSettings& m = GetMetadataIOSettings();
           return (GetFileHandlingSettings().allowRawModification ? 1000 : 0) + (m.rawAddXMP ? 100 : 0) +
                  (m.rawDontUpdateEmbedded ? 10 : 0) + (m.rawAddXMPSidecar ? 1 : 0);
         },
         11},
    };
    // The values are compared after the window has closed, because OK is what stores them. The
    // second round then opens on the settings that the first one left.
    for (int round : {0, 1}) {
      Walk([&](Gtk::Window& w) {
        for (const Case& c : cases)
          if (c.round == round) c.act(w);
      });
      for (const Case& c : cases)
        if (c.round == round) {
          EXPECT_EQ(c.value(), c.expected) << c.name;
        }
    }
    // The store keeps packed colours unsigned.
    CPreferences::FlushPreferencesDB();
    EXPECT_EQ(CPreferences::GetPreferences()->GetColor("ContactSheetBackgroundColor", 0), 0xFF0000FFu);
  }

  ScriptedBoxes boxes;
  Panels panels;
  Gtk::MenuItem* item = nullptr;
};

TEST_F(PreferencesWalkTest, OkStoresTheChangeAndCancelDiscardsIt) {
  struct Step {
    const char* button;
    int typed;
    int stored;
  };
  // The order counts: OK first stores 40, so the 40 expected after Cancel shows that 99 was
  // dropped and not that a default came back.
  const Step steps[] = {{"OK", 40, 40}, {"Cancel", 99, 40}};
  for (const Step& step : steps) {
    Walk([&](Gtk::Window& prefs) {
      if (auto* spin = Named<Gtk::SpinButton>(prefs, "CacheAgeDays")) spin->set_value(step.typed);
    }, step.button);
    // Both copies are compared, the settings in memory and the value under the key, as either
    // could change without the other.
    EXPECT_EQ(GetCachingSettings().cacheAgeDays, step.stored) << step.button;
    EXPECT_EQ(Stored("CacheAgeDays"), step.stored) << step.button;
  }
}

// A sort chosen for new contact sheets holds for the next sheet opened, without a
// restart, and a later choice replaces it.
TEST_F(PreferencesWalkTest, NewContactSheetsSortAsTheWindowLastLeftIt) {
  struct Step {
    int sort;
    bool reverse;
    const char* shown;
  };
  // The second step differs from the first in sort and in direction, so anything left over from
  // the first fails the check.
  for (const Step& step : {Step{1, true, "Modification Time"}, Step{4, false, "Rating"}}) {
    Walk([&](Gtk::Window& prefs) {
      SetCombo(prefs, "ContactSheetSortExtended", step.sort);
      if (auto* c = Named<Gtk::CheckButton>(prefs, "ContactSheetSortReverse")) c->set_active(step.reverse);
    });
    // The folder is opened after the window has closed, in the same run, so the new sheet has to
    // pick up the settings as they are now.
    ASSERT_NE(controller.NewDocumentFromPath(sktest::MakeTempDir("sorted"), nullptr), nullptr);
    ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
    ASSERT_NE(window, nullptr);
    CContactSheetView* sheet = window->selectedContactSheetView();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->SortType(), step.sort) << step.shown;
    EXPECT_EQ(sheet->IsSortReversed(), step.reverse) << step.shown;
    ASSERT_NE(window->sortPopup(), nullptr);
    EXPECT_EQ(window->sortPopup()->get_active_text(), step.shown);
  }
}

// One control per row of the table; what OK stores under the key.
TEST_F(PreferencesWalkTest, ControlsStoreTheirKeys) { ControlsStoreTheirKeysTable(); }

// The same under a decimal-comma locale; the settings written out keep their points.
TEST_F(PreferencesWalkTest, ControlsStoreTheirKeysUnderAGermanLocale) {
  SK_SKIP_WITHOUT_PROGRAM("xmllint");
  // The locale holds as long as this object lives, so it covers the whole table as well as the
  // export after it.
  sktest::ScopedGermanLocale german;
  if (!german.Active()) SK_MISSING("the de_DE.UTF-8 locale");
  ControlsStoreTheirKeysTable();
  Walk([&](Gtk::Window& w) {
    Gdk::RGBA orange;
    orange.set_rgba(1.0, 0.5, 0.0, 1.0);
    Named<Gtk::ColorButton>(w, "ColorClass3Color")->set_rgba(orange);
  });
  // Half of 255 is 127.5, and the fraction is dropped: green becomes 127, or 0x7F, between red
  // 0xFF and blue 0x00.
  EXPECT_EQ(GetColorClassColor(3), 0xFF7F0000u);
  // The groups as a settings archive writes them.
  CPreferences* document = CPreferences::CreateXMLPreferences();
  // The document made here is separate from the program's own preferences and has to be given back
  // with DeletePreferences, which happens once its text has been taken.
  ASSERT_NE(document, nullptr);
  SaveGeneralPreferences(document);
  SaveCachingPreferences(document);
  std::string xml;
  EXPECT_TRUE(document->SaveToXMLString(xml));
  CPreferences::DeletePreferences(document);
  const std::string file = sktest::MakeTempDir("german") + "/prefs.xml";
  sktest::WriteFile(file, xml);
  sktest::RunResult green =
      sktest::Run({"xmllint", "--xpath", "string(/SKPreferencesRoot/ColorClass3Color/@green)", file});
  // The stored 127 is written as a fraction of 255, 0.498039, with a point. A number formatted by
  // the German locale would read 0,498039.
  EXPECT_EQ(green.out, "0.498039\n") << green.err;
  sktest::RunResult days = sktest::Run({"xmllint", "--xpath", "string(/SKPreferencesRoot/CacheAgeDays)", file});
  // The 365 is what the table's second round left after entering 400 days.
  EXPECT_EQ(days.out, "365\n") << days.err;
}

TEST_F(PreferencesWalkTest, ButtonsThatActAtOnce) {
  // These three settings are the starting point the clicks rely on: no warning switched off, the
  // trash in use and the news-agency features off.
  GetFileHandlingSettings().neverWarnWhenDeleting = false;
  GetFileHandlingSettings().moveDeletedToRecycleBin = true;
  GetApplicationSettings().qwCustomFeaturesEnabled = false;
  Walk([&](Gtk::Window& w) {
    // Previous from the first pane shows the last.
    auto* panes = Named<Gtk::ComboBoxText>(w, "PaneMenu");
    ASSERT_NE(panes, nullptr);
    // Stepping back from the first pane wraps to the last, and Next wraps from there to the first
    // again.
    sktest::ClickButton(w, "Previous");
    EXPECT_EQ(panes->get_active_text(), "Accessibility");
    sktest::ClickButton(w, "Next");
    EXPECT_EQ(panes->get_active_text(), "General");
    // The never-warn box asks; No (the default) clears it again. Without the
    // trash the question names it.
    for (bool trash : {true, false}) {
      Named<Gtk::CheckButton>(w, "MoveDeletedToRecycleBin")->set_active(trash);
      auto* never = Named<Gtk::CheckButton>(w, "NeverWarnWhenDeleting");
      never->set_active(true);
      // The answer queue is still empty, so the question gets No, and the box must already be
      // clear when set_active returns.
      EXPECT_FALSE(never->get_active());
      ASSERT_FALSE(boxes.asked.empty());
      EXPECT_EQ(boxes.asked.back(), trash ? PreferencesTexts::kNeverWarn : PreferencesTexts::kNeverWarnNoTrash);
    }
    // The camera-card box asks only when turned on; Yes keeps it.
    boxes.answers = {6};
    auto* cards = Named<Gtk::CheckButton>(w, "AllowCameraDiskModifications");
    cards->set_active(true);
    EXPECT_TRUE(cards->get_active());
    EXPECT_EQ(boxes.asked.back(), PreferencesTexts::kCameraCardWarning);
    // The number of questions is noted so that switching off can be shown to add none.
    const size_t asked = boxes.asked.size();
    cards->set_active(false);
    EXPECT_EQ(boxes.asked.size(), asked);
    // The news-agency switch: on after the terms, off without a question.
    auto* qw = Named<Gtk::Button>(w, "QWCustomFeaturesEnabled");
    ASSERT_NE(qw, nullptr);
    EXPECT_EQ(qw->get_label(), "Enable QW Custom features...");
    boxes.answers = {6};
    qw->clicked();
    EXPECT_EQ(boxes.asked.back(), PreferencesTexts::kNewsAgencyTerms);
    EXPECT_TRUE(GetApplicationSettings().qwCustomFeaturesEnabled);
    EXPECT_EQ(qw->get_label(), "Disable QW Custom features");
    EXPECT_TRUE(Named<Gtk::Widget>(w, "NewsAgencyExtras")->get_sensitive());
    const size_t before = boxes.asked.size();
    qw->clicked();
    EXPECT_FALSE(GetApplicationSettings().qwCustomFeaturesEnabled);
    EXPECT_EQ(boxes.asked.size(), before);
    // The switch is turned on a third time so that it differs from its starting value when Cancel
    // closes the window; otherwise the check after the walk could not tell whether Cancel had
    // undone it.
    boxes.answers = {6};
    qw->clicked();
    EXPECT_TRUE(GetApplicationSettings().qwCustomFeaturesEnabled);
    // A chooser fills its field; the droplets field shows only the last component.
    panels.path = sktest::MakeTempDir("choosers") + "/Droplets";
    std::filesystem::create_directories(panels.path);
    Named<Gtk::Button>(w, "ExporterTemplatesPath.Choose")->clicked();
    // Just the beginning is compared, so the field may carry something after the chosen path, such
    // as a closing slash.
    EXPECT_EQ(Named<Gtk::Entry>(w, "ExporterTemplatesPath")->get_text().substr(0, panels.path.size()), panels.path);
    Named<Gtk::Button>(w, "DropletsPath.Choose")->clicked();
    EXPECT_EQ(Named<Gtk::Entry>(w, "DropletsPath")->get_text(), "Droplets");
    // A built-in colour preset changes the wells and labels only.
    SetCombo(w, "ColorClassPresets", 1);
    // The preset shows in the field at once, but it is a control like the others: after Cancel the
    // class must not be called "Red".
    EXPECT_EQ(Named<Gtk::Entry>(w, "ColorClass1Label")->get_text(), "Red");
  }, "Cancel");
  // Cancel undoes the controls but not the switch, which acted at once.
  EXPECT_FALSE(GetFileHandlingSettings().neverWarnWhenDeleting);
  EXPECT_TRUE(GetApplicationSettings().qwCustomFeaturesEnabled);
  EXPECT_TRUE(GetApplicationSettings().dropletsPath.empty());
  EXPECT_NE(GetColorClassName(1), "Red");
  // The settings are shared by the whole run, and this one was changed outside what Cancel undoes,
  // so it is put back by hand.
  GetApplicationSettings().qwCustomFeaturesEnabled = false;

  // Saved with OK, the Lightroom preset leaves the unnamed classes their own labels.
  Walk([&](Gtk::Window& w) { SetCombo(w, "ColorClassPresets", 1); });
  const char* const labels[8] = {"Red", "Yellow", "Green", "Blue", "Purple", "Typical alt", "Extras", "Trash"};
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(GetColorClassName(n), labels[n - 1]) << n;
  // In hexadecimal this is 0x1F4E00F5: red 31, green 78 and blue 245 in the packed order.
  EXPECT_EQ(GetColorClassColor(4), 525205749u);
}

TEST_F(PreferencesWalkTest, CustomizeButtonsOpenTheLayoutDialogs) {
  // With the classic dialogs chosen the layout button is greyed, as the last part of this test
  // shows, so the choice has to be off before the clicks.
  GetAccessibilitySettings().useClassicIPTC = false;
  for (const char* button : {"Customize IPTC Info…", "Customize IPTC Stationery Pad…"}) {
    std::string title;
    Walk([&](Gtk::Window& w) {
      // The handler for the layout window is armed before the click that opens it, since that
      // window runs a modal loop of its own on top of the Preferences window.
      sktest::WhenModal(
          [&](Gtk::Window& layout) {
            title = layout.get_title();
            sktest::ClickButton(layout, "Cancel");
          },
          60000, 2);
      sktest::ClickButton(w, button);
    }, "Cancel");
    // The closing "…" takes three bytes in UTF-8, so cutting three bytes leaves exactly the
    // window's title, for example "Customize IPTC Info".
    EXPECT_EQ(title, std::string(button).substr(0, std::string(button).size() - 3)) << button;
  }
  // The classic dialogs have no layout to customise.
  Walk([&](Gtk::Window& w) {
    Named<Gtk::CheckButton>(w, "UseClassicIPTC")->set_active(true);
    EXPECT_FALSE(sktest::FindButton(&w, "Customize IPTC Info…")->get_sensitive());
  }, "Cancel");
}

TEST_F(PreferencesWalkTest, ExportAndImportThroughTheirWindows) {
  const std::string dir = sktest::MakeTempDir("archive");
  const std::string archive = dir + "/a.skx";
  // The archive is to carry true. The setting is turned to false before the import, so a true at
  // the end can come only from the archive.
  GetGeneralSettings().synchColorClassAndUrgency = true;
  // Export… stores the window first, then its window writes the chosen categories.
  panels.path = archive;
  // Three snapshots of Save Photos, offered in natural order.
  const std::string snaps = AppUtils::GetPreferencesFolderPath() + "SaveAsDialogSettings/";
  std::filesystem::create_directories(snaps);
  // Plain text order would put "Shoot 10" before "Shoot 2"; the numbers have different lengths so
  // that just an order by number gives 2, 9, 10.
  for (const char* name : {"Shoot 10", "Shoot 9", "Shoot 2"}) std::ofstream(snaps + name + ".snap") << "<x/>";
  std::vector<std::string> offered;
  sktest::WhenModal([&](Gtk::Window& prefs) {
    sktest::WhenModal([&](Gtk::Window& exportWindow) {
      EXPECT_EQ(exportWindow.get_title(), "Export Settings");
      EXPECT_TRUE(exportWindow.get_style_context()->has_class("sk-skin-window"));
      auto* list = Named<Gtk::TreeView>(exportWindow, "Categories");
      ASSERT_NE(list, nullptr);
      // All categories start out selected, so OK without further clicks exports everything in the
      // list.
      EXPECT_EQ(list->get_selection()->count_selected_rows(), list->get_model()->children().size());
      for (const auto& row : list->get_model()->children()) {
        Glib::ustring title;
        row.get_value(0, title);
        // The prefix "Save Photos:Snapshot:" is 21 characters long, so what is kept is the
        // snapshot's own name, such as "Shoot 9".
        if (title.find("Save Photos:Snapshot:") == 0) offered.push_back(title.substr(21));
      }
      // The list sits under the "Categories" strip of its box; Export has no options.
      auto* box = Named<ArchiveTabBox>(exportWindow, "ArchiveTabBox");
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->title(), "Categories");
      EXPECT_TRUE(list->is_ancestor(*box));
      int x = 0, y = 0;
      // The position is taken from the list's parent, not from the list, and measured in the box's
      // coordinates: it has to start 22 pixels below the top, under the strip.
      list->get_parent()->translate_coordinates(*box, 0, 0, x, y);
      EXPECT_EQ(y, 22);
      EXPECT_EQ(FindNamed(&exportWindow, "Options"), nullptr);
      sktest::ClickButton(exportWindow, "OK");
    });
    // No OK follows for the Preferences window: the depth of 0 after activate() returns shows that
    // Export… brings it to an end as well.
    sktest::ClickButton(prefs, "Export…");
  });
  item->activate();
  EXPECT_EQ(SKModal::Depth(), 0);
  EXPECT_EQ(offered, (std::vector<std::string>{"Shoot 2", "Shoot 9", "Shoot 10"}));
  // The snapshots were written to the preferences folder itself, so they are taken away before
  // other cases can list them.
  std::filesystem::remove_all(snaps);
  ASSERT_TRUE(std::filesystem::exists(archive));
  const sktest::RunResult zip = sktest::Run({"zipinfo", "-1", archive});
  ASSERT_EQ(zip.exitCode, 0) << zip.err;
  // zipinfo prints one name per line, so this finds the two files only when catalog.xml directly
  // follows prefs.xml in the archive.
  EXPECT_NE(zip.out.find("prefs.xml\ncatalog.xml\n"), std::string::npos) << zip.out;
  const sktest::RunResult prefs =
      sktest::Run({"sh", "-c", "unzip -p \"$1\" prefs.xml | xmllint --noout -", "sh", archive});
  EXPECT_EQ(prefs.exitCode, 0) << prefs.err;

  // Import… in merge mode asks once before replacing the general settings.
  GetGeneralSettings().synchColorClassAndUrgency = false;
  // The false value is saved too, so the store and the settings in memory agree before the import.
  CPreferences::SavePreferences();
  auto runImport = [&](bool merge) {
    sktest::WhenModal([&](Gtk::Window& prefsWindow) {
      sktest::WhenModal([&](Gtk::Window& importWindow) {
        EXPECT_EQ(importWindow.get_title(), "Import Settings");
        auto* list = Named<Gtk::TreeView>(importWindow, "Categories");
        ASSERT_NE(list, nullptr);
        // Clearing the selection first limits the import to the one category chosen next, which
        // holds the setting being checked.
        list->get_selection()->unselect_all();
        list->get_selection()->select(Gtk::TreePath("0"));  // Preferences:General
        auto* check = Named<Gtk::CheckButton>(importWindow, "DoMergeOnImport");
        ASSERT_NE(check, nullptr);
        check->set_active(merge);
        // The option sits in its bordered area under the "Options" strip, which never covers it.
        auto* options = Named<CGradientTabBox>(importWindow, "Options");
        auto* area = Named<BorderFillContainer>(importWindow, "OptionsArea");
        ASSERT_TRUE(options && area);
        EXPECT_TRUE(check->is_ancestor(*area));
        EXPECT_TRUE(area->is_ancestor(*options));
        int x = 0, y = 0;
        check->translate_coordinates(*options, 0, 0, x, y);
        EXPECT_GE(y, 15);
        // This holds with and without a themed panel colour: the area has a represented object
        // exactly when the theme supplies that colour.
        EXPECT_EQ(area->representedObject() != nullptr, SKTheme::ColorFor("PanelBackground") != nullptr);
        EXPECT_TRUE(importWindow.get_style_context()->has_class("sk-skin-window"));
        sktest::ClickButton(importWindow, "OK");
      });
      sktest::ClickButton(prefsWindow, "Import…");
    });
    item->activate();
    EXPECT_EQ(SKModal::Depth(), 0);
  };
  boxes.asked.clear();
  // 7 is No: the merge may ask, but the local false must stay. The run after it does not merge, so
  // it replaces the value with true and asks nothing.
  boxes.answers = {7};
  runImport(true);
  EXPECT_EQ(boxes.asked, std::vector<std::string>{kReplaceLocalItemsQuestion});
  EXPECT_FALSE(GetGeneralSettings().synchColorClassAndUrgency);
  boxes.asked.clear();
  runImport(false);
  EXPECT_TRUE(boxes.asked.empty());
  EXPECT_TRUE(GetGeneralSettings().synchColorClassAndUrgency);
  // The default passed here is true, so a false shows that the last import stored its choice; a
  // key that was missing would fail.
  EXPECT_FALSE(CPreferences::GetPreferences()->GetBool("DoMergeOnImport", true));

  // A file that is no archive is refused before any window.
  const std::string bogus = dir + "/bogus.skx";
  std::ofstream(bogus) << "not a zip";
  panels.path = bogus;
  boxes.asked.clear();
  // No handler is armed for an import window, because the file has to be turned down with a
  // message before one opens.
  sktest::WhenModal([&](Gtk::Window& prefsWindow) { sktest::ClickButton(prefsWindow, "Import…"); });
  item->activate();
  EXPECT_EQ(boxes.asked, std::vector<std::string>{"Unable to parse file as archive, import cancelled."});
}

namespace {

// Writes an RGB display profile (or a grey one) named `name` with lcms2.
void WriteProfile(const std::string& path, const char* name, double gamma, bool rgb = true) {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  cmsHPROFILE profile = nullptr;
  if (rgb) {
    cmsCIExyY white = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    // The three channels share one curve, so it is freed once, at the end, after the profile that
    // was built from it has been written and closed.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    profile = cmsCreateRGBProfile(&white, &primaries, curves);
  } else {
    profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
  }
  cmsMLU* text = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(text, "en", "US", name);
  // The menu lists profiles by this description and not by file name. lcms2 stores its own copy of
  // the tag, so the text can be freed right after.
  cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
  cmsMLUfree(text);
  ASSERT_TRUE(cmsSaveProfileToFile(profile, path.c_str()));
  cmsCloseProfile(profile);
  cmsFreeToneCurve(curve);
}

}  // namespace

TEST(ProfileMenuTest, ListsEachProfileOnceAndInstalledOnesHideBuiltIns) {
  const std::string a = sktest::MakeTempDir("icc-a"), b = sktest::MakeTempDir("icc-b");
  const std::string builtIn = KIVGetBuiltInProfileName(0);
  ASSERT_FALSE(builtIn.empty());
  WriteProfile(a + "/alpha.icc", "Alpha", 2.2);
  // The same bytes under another file name have the same digest, so the two files must give one
  // entry.
  std::filesystem::copy_file(a + "/alpha.icc", b + "/alpha-copy.icc");
  WriteProfile(b + "/alpha-other.icc", "ALPHA", 1.8);  // same name, other digest: kept
  WriteProfile(b + "/grey.icc", "Grey", 2.2, false);
  // This file takes the name of a built-in profile, so the file has to be listed in its place.
  WriteProfile(b + "/builtin.icc", builtIn.c_str(), 2.2);
  std::ofstream(b + "/junk.icc") << "not a profile";
  // The last folder does not exist, which must neither fail nor take anything away from the other
  // two.
  const std::vector<ICCProfileItemForEmbedding> items = BuildProfileMenu({a, b, a + "/missing"});
  std::vector<std::string> names, paths;
  for (const auto& item : items) {
    names.push_back(item.name);
    paths.push_back(item.path);
  }
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(std::count(names.begin(), names.end(), "Alpha"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "ALPHA"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Grey"), 0);
  ASSERT_EQ(std::count(names.begin(), names.end(), builtIn), 1);
  // Names and paths were filled side by side, so the position of the name also finds its path: it
  // must be that of the file.
  EXPECT_EQ(paths[std::find(names.begin(), names.end(), builtIn) - names.begin()], b + "/builtin.icc");
  // A built-in entry carries a number as its path. The "2" belongs to the one hidden by the file
  // and is gone, while "3", which no file replaces, is still there once.
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "2"), 0);
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "3"), 1);
}

namespace {

// Counts the flushes of the documents' IPTC records and passes every call on.
class CountingDocuments : public SKDocumentSeam {
 public:
  // The inner services are held by reference and not owned, so they have to outlive this object;
  // the test declares them first for that reason.
  explicit CountingDocuments(SKDocumentSeam& inner) : inner(inner) {}
  void PauseSpotlightSearchQuery(DocumentHandle* doc) override { inner.PauseSpotlightSearchQuery(doc); }
  void ResumeSpotlightSearchQuery(DocumentHandle* doc) override { inner.ResumeSpotlightSearchQuery(doc); }
  void FlushIPTCRecords(DocumentHandle* doc) override {
    ++flushes;
    inner.FlushIPTCRecords(doc);
  }
  SKDocumentSeam& inner;
  int flushes = 0;
};

}  // namespace

// Only settings that change how metadata is read make the documents read it again.
TEST_F(PreferencesWalkTest, ReadSettingsFlushTheDocumentsOnce) {
  DocumentRunServices program;
  CountingDocuments counting(program);
  const ProgramServices before = GetProgramServices();
  // Just the documents' entry is replaced in a copy of the current services, so the rest keeps
  // working. The earlier set goes back at the end, before the counter is destroyed.
  ProgramServices services = before;
  services.documents = &counting;
  SetProgramServices(services);
  struct Case {
    const char* name;
    std::function<void(Gtk::Window&)> act;
    int flushes;
  };
  const Case cases[] = {
      {"write encoding only",
       [](Gtk::Window& w) {
         auto* unicode = Named<Gtk::CheckButton>(w, "DefaultIPTCWriteEncoding");
         // The box is flipped, not set, so the setting is sure to change whatever it was; a zero
         // count then means that the change does not matter for reading.
         unicode->set_active(!unicode->get_active());
       },
       0},
      {"read encoding",
       [](Gtk::Window& w) {
         auto* encoding = Named<Gtk::ComboBoxText>(w, "DefaultIPTCReadEncoding");
         // Any row other than the current one will do: row 0 moves to 1, and every other row to 0.
         encoding->set_active(encoding->get_active_row_number() == 0 ? 1 : 0);
       },
       1},
      {"raw read order", [](Gtk::Window& w) { SetCombo(w, "IPTCXMP_RawReadOrder2", 3); }, 1},
      {"nothing", [](Gtk::Window&) {}, 0},
  };
  for (const Case& c : cases) {
    // The count starts again for each case, and the expected 1 also rules out a second flush from
    // the same OK.
    counting.flushes = 0;
    Walk(c.act);
    EXPECT_EQ(counting.flushes, c.flushes) << c.name;
  }
  SetProgramServices(before);
}

// Both lightning menus save the window's presets as ".snap" files and load them
// and the built-in ones back into the controls; OK stores them, Cancel nothing.
TEST_F(PreferencesWalkTest, PresetsSaveAndApplyThroughTheirMenus) {
  SK_SKIP_WITHOUT_PROGRAM("xmllint");
  sktest::NamedSnapshots services;
  // The names answer the save prompts in this order: the colour preset is saved first as "studio",
  // the IPTC one later as "nikon".
  services.names = {"studio", "nikon"};
  const std::string colours = AppUtils::GetPreferencesFolderPath() + "PreferencesGeneralSettings/studio.snap";
  const std::string iptc = AppUtils::GetPreferencesFolderPath() + "PreferencesIPTCXMPSettings/nikon.snap";
  // Presets an earlier run of this case saved would be listed too.
  for (const std::string& path : {colours, iptc}) {
    std::error_code error;
    // This form reports an error in the variable and does not throw; whether the file is really
    // gone is checked right after.
    std::filesystem::remove(path, error);
    ASSERT_FALSE(std::filesystem::exists(path)) << path;
  }
  const uint32_t before = GetColorClassColor(2);
  Walk([&](Gtk::Window& w) {
    Named<Gtk::Entry>(w, "ColorClass1Label")->set_text("Mine");
    Gdk::RGBA blue;
    blue.set_rgba(0.0, 0.0, 1.0, 1.0);
    Named<Gtk::ColorButton>(w, "ColorClass2Color")->set_rgba(blue);
    const std::vector<std::string> titles = ChooseSnapshot(w, "ColorClassSnapshots", "Save...");
    EXPECT_EQ(titles, (std::vector<std::string>{"Save...", "", "[Adobe Bridge]", "[Adobe Lightroom]",
                                                "[Apple Aperture]", "[Skarda 5 default]"}));
    ASSERT_TRUE(std::filesystem::exists(colours));
    EXPECT_EQ(XPath(colours, "/PrefsColorClassSettings/ColorClass1Label"), "Mine");
    // Full blue is 255 here because blue sits in the lowest byte of the packed colour, with red
    // and green 0.
    EXPECT_EQ(XPath(colours, "/PrefsColorClassSettings/ColorClass2Color"), "255");

    // Another preset is loaded in between, so "Mine" and the blue well can come back only from the
    // saved file.
    ChooseSnapshot(w, "ColorClassSnapshots", "[Adobe Lightroom]");
    EXPECT_EQ(Named<Gtk::Entry>(w, "ColorClass1Label")->get_text(), "Red");
    const std::vector<std::string> again = ChooseSnapshot(w, "ColorClassSnapshots", "studio");
    EXPECT_EQ(again.size(), 8u) << "the saved preset is listed before the built-in ones";
    EXPECT_EQ(Named<Gtk::Entry>(w, "ColorClass1Label")->get_text(), "Mine");
    const Gdk::RGBA shown = Named<Gtk::ColorButton>(w, "ColorClass2Color")->get_rgba();
    EXPECT_EQ(shown.get_blue(), 1.0);
    EXPECT_EQ(shown.get_red(), 0.0);
  }, "Cancel");
  // The preset file was written, but the window was cancelled, so the settings themselves must not
  // show its values.
  EXPECT_NE(GetColorClassName(1), "Mine");
  EXPECT_EQ(GetColorClassColor(2), before);

  Walk([&](Gtk::Window& w) {
    Named<Gtk::ComboBoxText>(w, "PaneMenu")->set_active(5);
    ChooseSnapshot(w, "IPTCXMPSnapshots", "[Nikon Capture NX/NX2]");
    EXPECT_EQ(Named<Gtk::ComboBoxText>(w, "IPTCXMP_RawReadOrder1")->get_active_id(), "2");
    EXPECT_EQ(Named<Gtk::ComboBoxText>(w, "IPTCXMP_RawReadOrder2")->get_active_id(), "1");
    EXPECT_TRUE(Named<Gtk::CheckButton>(w, "AllowRawModification")->get_active());
    EXPECT_TRUE(Named<Gtk::CheckButton>(w, "IPTCXMP_RawAddXMP")->get_active());
    EXPECT_FALSE(Named<Gtk::CheckButton>(w, "IPTCXMP_RawAddXMPSidecar")->get_active());
    ChooseSnapshot(w, "IPTCXMPSnapshots", "Save...");
    ASSERT_TRUE(std::filesystem::exists(iptc));
    // The file counts the places from 0 and the controls from 1, so this is the value of the menu
    // IPTCXMP_RawReadOrder1.
    EXPECT_EQ(XPath(iptc, "/PrefsIPTCXMPSettings/TIFFRAWReadOrder0"), "2");
    EXPECT_EQ(XPath(iptc, "/PrefsIPTCXMPSettings/RAWEmbedXMP"), "1");
    EXPECT_EQ(XPath(iptc, "/PrefsIPTCXMPSettings/RepeatingIPTCFieldSeparator"), "44");
    // "Adobe products" clears the embedding and keeps the sidecar on; the saved
    // preset brings the Nikon choices back.
    ChooseSnapshot(w, "IPTCXMPSnapshots", "[Adobe products]");
    EXPECT_FALSE(Named<Gtk::CheckButton>(w, "IPTCXMP_RawAddXMP")->get_active());
    EXPECT_TRUE(Named<Gtk::CheckButton>(w, "IPTCXMP_RawAddXMPSidecar")->get_active());
    ChooseSnapshot(w, "IPTCXMPSnapshots", "nikon");
    EXPECT_TRUE(Named<Gtk::CheckButton>(w, "IPTCXMP_RawAddXMP")->get_active());
  });
  // This walk ended with OK, so the reloaded preset must now stand in the settings, with raw
  // source 2 first and no sidecar.
  EXPECT_EQ(GetMetadataIOSettings().rawReadOrder[0], 2);
  EXPECT_TRUE(GetFileHandlingSettings().allowRawModification);
  EXPECT_TRUE(GetMetadataIOSettings().rawAddXMP);
  EXPECT_FALSE(GetMetadataIOSettings().rawAddXMPSidecar);
}

// The General pane's camera-card button makes this program the desktop's handler
// of camera cards, writing its desktop entry where the desktop lacks one.
TEST_F(PreferencesWalkTest, TheCameraCardButtonMakesSkardaTheCardHandler) {
  SK_SKIP_WITHOUT_PROGRAM("gio");
  SK_SKIP_WITHOUT_PROGRAM("desktop-file-validate");
  const std::string entry = std::string(g_get_user_data_dir()) + "/applications/" + PreferencesTexts::kCameraCardDesktopId;
  // A leftover entry would satisfy the check for existence, so the button has to write the file
  // itself.
  std::filesystem::remove(entry);
  // Cancel closes the window, and the handler must be registered all the same, since the button
  // acts at once.
  Walk([&](Gtk::Window& w) { sktest::ClickButton(w, "Open Skarda for Camera Cards"); }, "Cancel");
  ASSERT_TRUE(std::filesystem::exists(entry));
  sktest::RunResult valid = sktest::Run({"desktop-file-validate", entry});
  EXPECT_EQ(valid.exitCode, 0) << valid.out << valid.err;
  EXPECT_NE(sktest::ReadFile(entry).find("MimeType=x-content/image-dcf;"), std::string::npos);
  sktest::RunResult mime = sktest::Run({"gio", "mime", "x-content/image-dcf"});
  EXPECT_EQ(mime.exitCode, 0) << mime.err;
  EXPECT_NE(mime.out.find(PreferencesTexts::kCameraCardDesktopId), std::string::npos) << mime.out;
  // The list is searched for the failure message alone, so another message would not fail this
  // check.
  EXPECT_EQ(std::count(boxes.asked.begin(), boxes.asked.end(), std::string(PreferencesTexts::kCameraCardHandlerFailed)),
            0);
}

// The thumbnail files the image cache keeps on disk: the names under the store's
// "thumb/" and "preview/" folders. A file still being written has a hidden work name
// until it is renamed, and is not one of them yet.
class PreferencesCacheWalkTest : public PreferencesWalkTest {
 protected:
  // The base SetUp calls this before it opens the first window, so the store and the timer are in
  // place when the first sheet asks for thumbnails.
  void BeforeTheFirstWindow() override {
    UseThumbnailStore();
    StartApplicationTimer();
  }
  static std::vector<std::string> StoredFiles() {
    std::vector<std::string> names;
    const std::string store = CThumbfileCache::GetThumbfileCache()->GetCacheFolderPath();
    // The error code keeps a folder that does not exist yet, or that changes while it is read,
    // from throwing; the loop just ends for that folder. It also means that an empty result stands
    // for no files as well as for no folders.
    std::error_code ec;
    for (const char* kind : {"thumb", "preview"})
      for (auto it = std::filesystem::recursive_directory_iterator(store + kind, ec);
           !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && it->path().filename().string().rfind('.', 0) != 0)
          names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Skarda > Preferences… > Caching > "Purge Disk Cache" while a sheet shows three
// photos: their three thumbnail files go at once, the window stays open, and the
// photos are left as they were.
TEST_F(PreferencesCacheWalkTest, PurgeDiskCacheEmptiesTheThumbnailStore) {
  const std::vector<std::string> photos = {"Canon_EOS_350D.jpg", "Nikon_D40.jpg", "Olympus_E-P3.jpg"};
  std::string folder;
  CSKDoc* doc = nullptr;
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet = OpenPhotoCopies(photos, "purge", folder, doc, window);
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  ASSERT_NE(sheet, nullptr);
  // The files are written in the background, so the test waits until all three are there; purging
  // earlier could let a late one appear afterwards.
  ASSERT_TRUE(sktest::WaitFor([] { return StoredFiles().size() == 3; }, 60)) << StoredFiles().size();
  // Each file is named after its photo.
  for (const std::string& photo : photos) {
    const std::vector<std::string> names = StoredFiles();
    // The "#" on both sides makes the match cover the whole photo name, so a longer name that
    // contains it does not count.
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [&](const std::string& name) { return name.find("#" + photo + "#") != std::string::npos; }),
              1)
        << photo;
  }

  std::vector<std::string> during;
  bool stillOpen = false;
  Walk([&](Gtk::Window& w) {
    auto* panes = Named<Gtk::ComboBoxText>(w, "PaneMenu");
    ASSERT_NE(panes, nullptr);
    panes->set_active_text("Caching");
    sktest::PumpEvents(50);
    Gtk::Button* purge = sktest::FindButton(&w, "Purge Disk Cache");
    ASSERT_NE(purge, nullptr);
    EXPECT_TRUE(purge->get_mapped()) << "on the pane shown";
    purge->clicked();
    sktest::PumpEvents(200);
    // The store is read while the window is still open, which shows that the button did the work
    // and not the closing of the window.
    during = StoredFiles();
    stillOpen = w.get_visible() && SKModal::InnermostWindow() == &w;
  }, "Cancel");
  EXPECT_TRUE(during.empty()) << during.size() << (during.empty() ? "" : " first: " + during.front());
  EXPECT_TRUE(stillOpen);
  // gtest evaluates the message just when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front();
  // Nothing comes back by itself while the sheet only shows what it holds.
  sktest::PumpEvents(500);
  EXPECT_TRUE(StoredFiles().empty());
  // Each copy is compared byte for byte with the test photo it was made from.
  for (size_t i = 0; i < photos.size(); ++i)
    EXPECT_EQ(sktest::ReadFile(folder + "/" + photos[i]), sktest::ReadFile(sktest::TestDataPath("jpeg/exif/" + photos[i])))
        << photos[i];
}
