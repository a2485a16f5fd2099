// The search walked as a user does, from a browser window on a folder of photos:
// Edit > Search… opens the panel with one Caption row; "contains", "any of",
// "Moore" and Search open a new sheet "Search 1" holding the one photo whose
// caption names Moore; saved as "Moores" the search lands in the favourites'
// folder, runs again from there into a new sheet and refills the panel for
// editing; an unreadable saved search leaves one default row. With the debugging
// setting "SKFrameClipViews" on, the panel's rules list shows its clip view's red frame.
#include <gtest/gtest.h>
#include <gtkmm/button.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

#include "Browser/FavoritesViewData.h"
#include "Document/CSKDoc.h"
#include "Settings/CPreferences.h"
#include "Search/SKMetadataQuery.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Browser/FileSysNavigatorViewDataSource.h"
#include "Source_GTK/Framework/SKTextWidgets.h"
#include "Source_GTK/Framework/SKThemedBoxes.h"
#include "Source_GTK/Framework/SKWindowFrames.h"
#include "Source_GTK/Search/SearchPanelController.h"
#include "Source_GTK/Shell/ShellBrowserAdapter.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Source_GTK/Shell/ShellServicesSeam.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/MessageBoxTestSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/SettingsStoreSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

class SearchPanelWalkTest : public sktest::ShellBrowserFixture, protected sktest::OwnSettings {
 protected:
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    InstallMetadataSearch();
    InstallSearchPanel(OpenSearchQueryInDocument);
    sktest::SetProgramService(&ProgramServices::navigatorPanes, &SearchPanelPaneServices());
  }
  void TearDown() override {
    SearchPanelController::DestroyShared();
    sktest::SetProgramService(&ProgramServices::navigatorPanes, nullptr);
    ShellBrowserFixture::TearDown();
    SetVTSpotlightQueryFactory(nullptr);
  }
  static bool WaitFor(const std::function<bool()>& done, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      sktest::PumpEvents(20);
    }
    return true;
  }
  // A browser window on an empty folder, then Edit > Search… in it: the panel, or
  // null (the failed step recorded).
  SearchPanelController* OpenPanelOverAnEmptyFolder() {
    EXPECT_NE(controller.NewDocumentFromPath(sktest::MakeTempDir("photos"), nullptr), nullptr);
    ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
    EXPECT_NE(window, nullptr);
    if (!window) return nullptr;
    ChooseMenuItem(window, "Edit", "Search…");
    return SearchPanelController::SharedIfAny();
  }
  CSKDoc* DocumentNamed(const std::string& name) {
    for (CSKDoc* doc : controller.Documents())
      if (doc->DisplayName() == name) return doc;
    return nullptr;
  }
  std::string Names() {
    std::string names;
    for (CSKDoc* doc : controller.Documents())
      names += "{" + doc->DisplayName() + ":" + std::to_string(doc->NumItems()) + "}";
    return names;
  }
};

TEST_F(SearchPanelWalkTest, ACaptionRuleFillsANewSheetAndIsSavedAsAFavourite) {
  const char* const photos[] = {"jpeg/iptc/iptc-staff-photographer-example.jpg", "jpeg/exif/Canon_EOS_350D.jpg",
                                "jpeg/exif/Nikon_D40.jpg"};
  const std::string folder = sktest::MakeTempDir("walk") + "/photos";
  fs::create_directories(folder);
  for (const char* photo : photos) {
    const std::string source = sktest::TestDataPath(photo);
    SK_SKIP_WITHOUT_TESTDATA(source);
    fs::copy_file(source, folder + "/" + fs::path(photo).filename().string());
  }
  ASSERT_NE(controller.NewDocumentFromPath(folder, nullptr), nullptr);
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);
  sktest::PumpEvents(100);

  // Edit > Search…
  Gtk::MenuBar* bar = sktest::FindMenuBar(window);
  ASSERT_NE(bar, nullptr);
  Gtk::Menu* edit = sktest::OpenMenu(*bar, "Edit");
  ASSERT_NE(edit, nullptr);
  Gtk::MenuItem* item = sktest::FindMenuItem(*edit, "Search…");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->get_sensitive());
  bar->cancel();
  item->activate();
  sktest::PumpEvents(100);
  SearchPanelController* panel = SearchPanelController::SharedIfAny();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->Window().get_visible());
  ASSERT_EQ(panel->Rules().size(), 1u);
  RuleCriteriaController& rule = *panel->Rules()[0];
  EXPECT_EQ(rule.CriteriaButton().get_label(), "Caption");
  EXPECT_FALSE(panel->SaveButton().get_sensitive());

  rule.StringCompareMenu().set_active(0);
  rule.StringMatchModeMenu().set_active(1);
  rule.StringValueEntry().set_text("Moore");
  panel->AddFolder(folder);
  panel->FoldersCheckbox().set_active(true);
  panel->ResultsWhereMenu().set_active(0);
  // An unnamed search takes the program's next running number: 1 when it starts,
  // more when this case runs again in one process (the other cases name theirs).
  static int unnamedSearches = 0;
  const std::string unnamed = "Search " + std::to_string(++unnamedSearches);
  sktest::ClickButton(panel->Window(), "Search");
  EXPECT_FALSE(panel->Window().get_visible());
  ASSERT_TRUE(WaitFor(
      [&] {
        CSKDoc* doc = DocumentNamed(unnamed);
        return doc && doc->NumItems() == 1;
      },
      60))
      << Names();

  // Saved as "Moores".
  SearchPanelController::RunSearchPanel();
  panel->NameField().set_text("Moores");
  EXPECT_TRUE(panel->SaveButton().get_sensitive());
  // A repeated run finds the last run's favourite, whose "Replace?" is answered Yes.
  sktest::AnsweringBoxes replace(6);
  sktest::SetProgramService(&ProgramServices::messageBox, &replace);
  sktest::ClickButton(panel->Window(), "Save");
  sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
  const std::string path = FavoritesViewData::sharedFavoritesViewData()->savedSearchPathForName("Moores");
  EXPECT_NE(path.find("/Skarda/SavedSearches/Moores.savedSearch"), std::string::npos) << path;
  ASSERT_TRUE(fs::exists(path)) << path;
  SK_SKIP_WITHOUT_PROGRAM("xmllint");
  const auto raw = sktest::Run({"xmllint", "--xpath", "string(/SearchSettings/RawQuery)", path});
  EXPECT_EQ(raw.out.rfind("((kMDItemDescription == '*Moore*'cd)) && (kMDItemContentTypeTree = 'public.image' ||", 0),
            0u)
      << raw.out;

  // The favourite runs again into a new sheet named after it, and refills the panel.
  GetNavigatorPaneServices().executeSearchFromPath(path, "Moores", 100001, true);
  ASSERT_TRUE(WaitFor(
      [&] {
        CSKDoc* doc = DocumentNamed("Moores");
        return doc && doc->NumItems() == 1;
      },
      60))
      << Names();
  panel->Window().hide();
  GetNavigatorPaneServices().restoreSettingsFromPath(path, "Moores");
  EXPECT_TRUE(panel->Window().get_visible());
  ASSERT_EQ(panel->Rules().size(), 1u);
  EXPECT_EQ(panel->Rules()[0]->StringValueEntry().get_text(), "Moore");
  EXPECT_EQ(panel->Rules()[0]->StringMatchModeMenu().get_active_row_number(), 1);
  EXPECT_EQ(panel->NameField().get_text(), "Moores");

  // An unreadable saved search: one default row, the name left alone.
  sktest::WriteFile(path, "<SearchSettings><SearchRule>");
  GetNavigatorPaneServices().restoreSettingsFromPath(path, "Other");
  ASSERT_EQ(panel->Rules().size(), 1u);
  EXPECT_EQ(panel->Rules()[0]->CriteriaButton().get_label(), "Caption");
  EXPECT_EQ(panel->Rules()[0]->StringValueEntry().get_text(), "");
  EXPECT_EQ(panel->NameField().get_text(), "Moores");
}

// With no folder limit, Ctrl+Shift+F and a Caption word typed with the keyboard
// search the preference's search folders (else the home folder, as this test's
// home has no Pictures folder) and the folder open in the browser window: the
// panel says so under its check box, a word of the open folder's photo is found,
// and a word of no photo leaves a sheet that says what was searched.
TEST_F(SearchPanelWalkTest, ASearchWithNoFolderLimitLooksInTheOpenFolderAndSaysWhereItLooked) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  const std::string folder = sktest::MakeTempDir("open") + "/photos";
  fs::create_directories(folder);
  for (const char* photo : {"jpeg/iptc/iptc-staff-photographer-example.jpg", "jpeg/exif/Nikon_D40.jpg"}) {
    const std::string source = sktest::TestDataPath(photo);
    SK_SKIP_WITHOUT_TESTDATA(source);
    fs::copy_file(source, folder + "/" + fs::path(photo).filename().string());
  }
  const std::string elsewhere = sktest::MakeTempDir("scope");
  ASSERT_NE(controller.NewDocumentFromPath(folder, nullptr), nullptr);
  ContactSheetWindow* browser = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(browser, nullptr);
  sktest::PumpEvents(100);

  struct Case {
    const char* word;
    bool scopePreference;
    size_t found;
  };
  for (const Case& c : {Case{"Moore", false, 1}, Case{"Zyzzyva", true, 0}}) {
    SCOPED_TRACE(c.word);
    CPreferences* prefs = CPreferences::GetPreferences();
    if (c.scopePreference) prefs->SetStringArray("SearchScopeFolders", {elsewhere});
    else prefs->DeleteValue("SearchScopeFolders");
    const std::string base = c.scopePreference ? elsewhere : std::string(g_get_home_dir());
    const std::string scope = base + " and " + folder;

    const std::vector<CSKDoc*> before = controller.Documents();
    ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*browser)}, 0).exitCode, 0);
    sktest::Xdotool({"key", "ctrl+shift+f"}, 0);
    ASSERT_TRUE(WaitFor([] { return SearchPanelController::SharedIfAny() &&
                                    SearchPanelController::SharedIfAny()->Window().get_visible(); }, 10));
    SearchPanelController& panel = *SearchPanelController::SharedIfAny();
    EXPECT_FALSE(panel.FoldersCheckbox().get_active());
    EXPECT_EQ(panel.ScopeLabel().get_text().raw(), "With no folder limit, the search looks in " + scope + ".");
    EXPECT_TRUE(panel.ScopeLabel().get_mapped());

    RuleCriteriaController& rule = *panel.Rules()[0];
    ASSERT_EQ(rule.CriteriaButton().get_label(), "Caption");
    ASSERT_EQ(rule.StringCompareMenu().get_active_text(), "contains");
    ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(panel.Window())}, 0).exitCode, 0);
    sktest::ClickWidget(rule.StringValueEntry(), 1, 0);
    ASSERT_TRUE(WaitFor([&] { return rule.StringValueEntry().has_focus(); }, 5));
    sktest::Xdotool({"key", "ctrl+a"}, 0);
    sktest::Xdotool({"type", "--delay", "30", c.word}, 0);
    ASSERT_TRUE(WaitFor([&] { return rule.StringValueEntry().get_text() == c.word; }, 5))
        << rule.StringValueEntry().get_text();
    // Named, so that the running number of unnamed searches stays the other walks'.
    const std::string name = std::string(c.word) + " anywhere";
    sktest::ClickWidget(panel.NameField(), 1, 0);
    ASSERT_TRUE(WaitFor([&] { return panel.NameField().has_focus(); }, 5));
    sktest::Xdotool({"key", "ctrl+a"}, 0);
    sktest::Xdotool({"type", "--delay", "30", name}, 0);
    ASSERT_TRUE(WaitFor([&] { return panel.NameField().get_text() == name; }, 5)) << panel.NameField().get_text();
    Gtk::Button* search = sktest::FindButton(&panel.Window(), "Search");
    ASSERT_NE(search, nullptr);
    sktest::ClickWidget(*search, 1, 0);

    // The new sheet, once its search has finished.
    CSKDoc* doc = nullptr;
    CContactSheetView* sheet = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
          doc = DocumentNamed(name);
          if (!doc || std::find(before.begin(), before.end(), doc) != before.end()) return false;
          ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
          sheet = window ? window->selectedContactSheetView() : nullptr;
          return doc->IsSearchResultsDocument() && sheet && sheet->Document() == doc && !sheet->SearchInProgress() &&
                 doc->SpotlightSearchQuery() && !doc->SpotlightSearchQuery()->SearchedFolders().empty() &&
                 doc->NumItems() == c.found;
        },
        60))
        << Names();
    sktest::PumpEvents(300);
    EXPECT_EQ(doc->NumItems(), c.found) << Names();
    EXPECT_EQ(sheet->NoMatchesMessage(), c.found ? "" : "No photos in " + scope + " match this search.");
  }
}

TEST_F(SearchPanelWalkTest, RowsTakeFreeTypesAndKeywordsRepeats) {
  SearchPanelController::RunSearchPanel();
  SearchPanelController& panel = SearchPanelController::Shared();
  for (int i = 0; i < 6; ++i) panel.AddRow(panel.Rules().back().get());
  std::vector<std::string> names;
  for (const auto& rule : panel.Rules()) names.push_back(rule->CriteriaButton().get_label());
  EXPECT_EQ(names, (std::vector<std::string>{"Caption", "City", "State", "Country", "Object Name", "Keywords",
                                             "Keywords"}));
  EXPECT_FALSE(panel.Types().IsFree(1));
  panel.RemoveRow(*panel.Rules()[1]);
  EXPECT_TRUE(panel.Types().IsFree(1));
  panel.ChangeRuleType(*panel.Rules()[0], 1);
  EXPECT_EQ(panel.Rules()[0]->CriteriaButton().get_label(), "City");
  EXPECT_TRUE(panel.Types().IsFree(0));
  // Taken types are refused.
  panel.ChangeRuleType(*panel.Rules()[0], 2);
  EXPECT_EQ(panel.Rules()[0]->CriteriaButton().get_label(), "City");
  // The number editors take digits only.
  panel.ChangeRuleType(*panel.Rules()[0], 12);
  Gtk::Entry& iso = panel.Rules()[0]->NaturalValueEntry();
  int position = 0;
  iso.insert_text("4x0", 3, position);
  EXPECT_EQ(iso.get_text(), "");
  iso.insert_text("400", 3, position);
  EXPECT_EQ(iso.get_text(), "400");
  EXPECT_EQ(panel.Rules()[0]->SelectedRuleQuery().value_or(""), "(kMDItemISOSpeed >= 400)");
}

// An open criteria menu greys the types other rows take meanwhile and frees them
// again; the panel keeps its place when put away.
TEST_F(SearchPanelWalkTest, AnOpenCriteriaMenuFollowsTheTakenTypes) {
  SearchPanelController::RunSearchPanel();
  SearchPanelController& panel = SearchPanelController::Shared();
  ASSERT_TRUE(panel.Window().get_visible());
  RuleCriteriaController& first = *panel.Rules()[0];
  first.CriteriaButton().clicked();
  ASSERT_NE(first.CriteriaMenu(), nullptr);
  const std::vector<Gtk::MenuItem*>& items = first.CriteriaMenuItems();
  ASSERT_EQ(items.size(), 27u);
  EXPECT_EQ(items[1]->get_label(), "City");
  EXPECT_TRUE(items[0]->get_sensitive()) << "the row's own type";
  EXPECT_TRUE(items[1]->get_sensitive());
  panel.AddRow(&first);
  EXPECT_EQ(panel.Rules()[1]->CriteriaButton().get_label(), "City");
  EXPECT_FALSE(items[1]->get_sensitive()) << "taken while the menu is open";
  panel.ChangeRuleType(*panel.Rules()[1], 2);
  EXPECT_TRUE(items[1]->get_sensitive());
  EXPECT_FALSE(items[2]->get_sensitive());
  panel.RemoveRow(*panel.Rules()[1]);
  EXPECT_TRUE(items[2]->get_sensitive());
  // New rows take City to Object Name, then Keywords, which may repeat and never greys.
  for (int i = 0; i < 8; ++i) panel.AddRow(panel.Rules().back().get());
  for (size_t type = 1; type < items.size(); ++type)
    EXPECT_EQ(items[type]->get_sensitive(), type > 4) << items[type]->get_label();
  EXPECT_EQ(items[5]->get_label(), "Keywords");
  first.CriteriaMenu()->popdown();

  SearchPanelController::RunSearchPanel();
  EXPECT_FALSE(panel.Window().get_visible());
  Gtk::Window probe;
  EXPECT_TRUE(SKRestoreWindowFrame(probe, "SearchPanel"));
}

// The name field's context menu starts with Undo and Redo, each enabled by the
// field's own history: typed with the real keyboard, undone and redone from the menu.
TEST_F(SearchPanelWalkTest, TheNameFieldsContextMenuUndoesAndRedoesTyping) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SearchPanelController::RunSearchPanel();
  SearchPanelController& panel = SearchPanelController::Shared();
  ASSERT_TRUE(panel.Window().get_visible());
  Gtk::Entry& name = panel.NameField();
  ASSERT_TRUE(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(panel.Window())}, 0).exitCode == 0);
  sktest::ClickWidget(name, 1, 0);
  ASSERT_TRUE(sktest::WaitFor([&] { return name.has_focus(); }, 5));
  sktest::Xdotool({"type", "--delay", "30", "Moore"}, 0);
  ASSERT_TRUE(sktest::WaitFor([&] { return name.get_text() == "Moore"; }, 5)) << name.get_text();

  struct Step {
    const char* choose;
    bool undoEnabled, redoEnabled;
    const char* after;
  };
  for (const Step& step : {Step{"Undo", true, false, ""}, Step{"Redo", false, true, "Moore"}}) {
    sktest::ClickWidget(name, 3, 0);
    ASSERT_TRUE(sktest::WaitFor([&] { return sktest::MappedMenuOf(name) != nullptr; }, 5)) << step.choose;
    Gtk::Menu& menu = *sktest::MappedMenuOf(name);
    auto [undo, redo] = sktest::LeadingUndoRedo(menu);
    ASSERT_TRUE(undo && redo) << "the menu starts with Undo and Redo";
    EXPECT_EQ(undo->get_sensitive(), step.undoEnabled) << step.choose;
    EXPECT_EQ(redo->get_sensitive(), step.redoEnabled) << step.choose;
    // The toolkit's own items follow.
    EXPECT_NE(sktest::FindMenuItem(menu, "Paste"), nullptr);
    sktest::ClickWidget(std::string(step.choose) == "Undo" ? *undo : *redo, 1, 0);
    EXPECT_TRUE(sktest::WaitFor([&] { return sktest::MappedMenuOf(name) == nullptr; }, 5));
    EXPECT_TRUE(sktest::WaitFor([&] { return name.get_text() == step.after; }, 5))
        << step.choose << ": " << name.get_text();
  }
  // What the menu undid is the field's own history.
  SKUndoManager* history = SKUndoManagerOf(GTK_WIDGET(name.gobj()));
  ASSERT_NE(history, nullptr);
  EXPECT_TRUE(history->CanUndo());
  EXPECT_FALSE(history->CanRedo());
}

// Escape on the panel hides it, as its close box does; Return in the name field
// is the Search button's.
TEST_F(SearchPanelWalkTest, EscapeClosesThePanelAndSearchIsItsDefaultButton) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SearchPanelController::RunSearchPanel();
  SearchPanelController& panel = SearchPanelController::Shared();
  ASSERT_TRUE(sktest::WaitFor([&] { return panel.Window().get_mapped(); }, 20));
  Gtk::Widget* search = panel.Window().get_default_widget();
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(dynamic_cast<Gtk::Button*>(search)->get_label(), "Search");
  EXPECT_TRUE(panel.NameField().get_activates_default());
  ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(panel.Window())}, 0).exitCode, 0);
  ASSERT_TRUE(sktest::WaitFor([&] { return panel.Window().has_toplevel_focus(); }, 20));
  sktest::Xdotool({"key", "Escape"}, 0);
  EXPECT_TRUE(sktest::WaitFor([&] { return !panel.Window().get_visible(); }, 20)) << "Escape left the Search panel open";
  // Shown again, it is as it was left.
  SearchPanelController::RunSearchPanel();
  EXPECT_TRUE(panel.Window().get_visible());
  EXPECT_EQ(panel.Rules().size(), 1u);
}

// The editors sit in tabless tab views whose empty area lets clicks through: a
// real click beside an editor selects its row, while the editor's pop-up menu
// and date picker still take their own clicks and select nothing.
TEST_F(SearchPanelWalkTest, AClickBesideAnEditorReachesItsRowAndItsPopUpStillOpens) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SearchPanelController* panel = OpenPanelOverAnEmptyFolder();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->Window().get_visible());
  panel->Window().present();
  sktest::PumpEvents(200);
  // The keys (Escape) go to the panel.
  ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(panel->Window())}, 0).exitCode, 0);

  // Flash in the first row; "+" (a real click) adds a second, which it selects.
  RuleCriteriaController& flash = *panel->Rules()[0];
  panel->ChangeRuleType(flash, 21);
  Gtk::Button* add = sktest::FindButton(&flash.Row(), "+");
  ASSERT_NE(add, nullptr);
  ASSERT_TRUE(sktest::ClickAt(*add, add->get_allocated_width() / 2, add->get_allocated_height() / 2, 1, 0));
  ASSERT_TRUE(WaitFor([&] { return panel->Rules().size() == 2; }, 5));
  RuleCriteriaController& dates = *panel->Rules()[1];
  panel->ChangeRuleType(dates, 22);
  RuleCriteriaValues between = dates.Values();
  between.dateCompare = 10;
  dates.SetValues(between);
  sktest::PumpEvents(300);
  EXPECT_EQ(dates.CriteriaButton().get_label(), "Captured");
  EXPECT_EQ(flash.EditorsView().ShownPage(), kCriteriaFlashOnOff);
  EXPECT_EQ(dates.EditorsView().ShownPage(), kCriteriaDateCompare);
  EXPECT_EQ(dates.DateEditorView().ShownPage(), 3);
  EXPECT_TRUE(dates.Row().is_selected());
  EXPECT_FALSE(flash.Row().is_selected());

  const auto rightOf = [](Gtk::Widget& widget, Gtk::Widget& within) {
    int x = 0, y = 0;
    widget.translate_coordinates(within, widget.get_allocated_width(), 0, x, y);
    return x;
  };
  // Beside the flash pop-up, in its editor's empty area: the first row (a click
  // adds its row to the selection, so each click starts from none).
  Gtk::ListBox* rows = dynamic_cast<Gtk::ListBox*>(flash.Row().get_parent());
  ASSERT_NE(rows, nullptr);
  rows->unselect_all();
  NoHitTabView& flashView = flash.EditorsView();
  const int besideFlash = flashView.get_allocated_width() - 6;
  ASSERT_LT(rightOf(flash.FlashMenu(), flashView), besideFlash);
  ASSERT_TRUE(sktest::ClickAt(flashView, besideFlash, flashView.get_allocated_height() / 2, 1, 0));
  EXPECT_TRUE(WaitFor([&] { return flash.Row().is_selected() && !dates.Row().is_selected(); }, 5));

  // Between the two date pickers (on "and"), in the date editor's own page: the second row.
  rows->unselect_all();
  NoHitTabView& dateView = dates.DateEditorView();
  int endLeft = 0, endTop = 0;
  dates.BetweenEndPicker().translate_coordinates(dateView, 0, 0, endLeft, endTop);
  const int betweenDates = (rightOf(dates.BetweenStartPicker(), dateView) + endLeft) / 2;
  ASSERT_LT(rightOf(dates.BetweenStartPicker(), dateView) + 4, endLeft);
  ASSERT_TRUE(sktest::ClickAt(dateView, betweenDates, dateView.get_allocated_height() / 2, 1, 0));
  EXPECT_TRUE(WaitFor([&] { return dates.Row().is_selected() && !flash.Row().is_selected(); }, 5));

  // The flash pop-up opens on its click; Escape closes it; no row is selected.
  rows->unselect_all();
  Gtk::ComboBoxText& menu = flash.FlashMenu();
  ASSERT_TRUE(sktest::ClickAt(menu, menu.get_allocated_width() / 2, menu.get_allocated_height() / 2, 1, 0));
  EXPECT_TRUE(WaitFor([&] { return menu.property_popup_shown().get_value(); }, 5));
  sktest::Xdotool({"key", "Escape"}, 0);
  EXPECT_TRUE(WaitFor([&] { return !menu.property_popup_shown().get_value(); }, 5));
  EXPECT_FALSE(dates.Row().is_selected());
  EXPECT_FALSE(flash.Row().is_selected());

  // So does the first date picker's calendar.
  RuleDatePicker& start = dates.BetweenStartPicker();
  ASSERT_TRUE(sktest::ClickAt(start, start.get_allocated_width() / 2, start.get_allocated_height() / 2, 1, 0));
  EXPECT_TRUE(WaitFor([&] { return start.get_popover() && start.get_popover()->get_visible(); }, 5));
  sktest::Xdotool({"key", "Escape"}, 0);
  EXPECT_TRUE(WaitFor([&] { return !start.get_popover()->get_visible(); }, 5));
  EXPECT_FALSE(dates.Row().is_selected());
  EXPECT_FALSE(flash.Row().is_selected());
}

TEST_F(SearchPanelWalkTest, WithTheClipViewSettingOnTheRulesListShowsARedFrame) {
  // As `sktool prefs set-bool SKFrameClipViews 1` leaves it.
  CPreferences::GetPreferences()->SetBool("SKFrameClipViews", true);
  SearchPanelController* panel = OpenPanelOverAnEmptyFolder();
  ASSERT_NE(panel, nullptr);
  ASSERT_FALSE(panel->Rules().empty());
  Gtk::Widget* clip = &panel->Rules()[0]->CriteriaButton();
  while (clip && !dynamic_cast<Gtk::Viewport*>(clip)) clip = clip->get_parent();
  ASSERT_NE(dynamic_cast<SKClipView*>(clip), nullptr);
  auto red = [&](int x, int y) {
    return sktest::ShownChannel(*clip, x, y, 0) == 255 && sktest::ShownChannel(*clip, x, y, 1) == 0 &&
           sktest::ShownChannel(*clip, x, y, 2) == 0;
  };
  // The panel may still take its remembered size after it opens: the corners are
  // read at the size the list has when the frame shows.
  int w = 0, h = 0;
  EXPECT_TRUE(WaitFor([&] {
    w = clip->get_allocated_width();
    h = clip->get_allocated_height();
    return red(0, h - 1) && red(w - 1, h - 1);
  }, 10)) << w << "x" << h;
  EXPECT_FALSE(red(w / 2, h - 3));
}

}  // namespace
