// The browser window walked with the real keyboard and pointer: Ctrl+Alt+E and
// Image > Edit Photos open the selected photos in the editors set for their types;
// the toolbar's View-by pop-up follows View > View By; the quick-search field's icon
// opens its menu of recent searches and "Only Search Contact Sheet Items"; a new
// display profile makes the open windows draw again; View > Customize Toolbar…
// chooses the toolbar's items and their order, kept in the settings.
#include <gtest/gtest.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menubar.h>
#include <gtkmm/treeview.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Document/CSKDoc.h"
#include "KIV/CColorManagement.h"
#include "KIV/KIVStatusText.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesNative.h"
#include "Source_GTK/Browser/ContactSheetToolbarLayout.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Shell/X11DisplayProfiles.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/PhotographersDaySupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"
#include "SettingsStoreSupport.h"

#include <gdk/gdkx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using sktest::WaitFor;

// An editor that notes each start as one line: its arguments, each followed by "|".
std::string MakeRecordingEditor(const std::string& folder, const std::string& name, const std::string& record) {
  const std::string path = folder + "/" + name;
  sktest::WriteFile(path, "#!/bin/sh\nfor f in \"$@\"; do printf '%s|' \"$f\"; done >> '" + record +
                              "'\necho >> '" + record + "'\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

std::vector<std::string> FileLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Opens the bar's menu (and submenu) as the pointer would and clicks the item with
// the real pointer; the item must be enabled.
void ClickMenuBarItem(Gtk::MenuBar& bar, const std::string& menu, const std::string& submenu,
                      const std::string& title) {
  Gtk::MenuItem* item = nullptr;
  const bool enabled = WaitFor(
      [&] {
        Gtk::Menu* shown = sktest::OpenMenu(bar, menu, submenu);
        if (!shown || !WaitFor([&] { return shown->get_mapped(); }, 5)) return false;
        item = sktest::FindMenuItem(*shown, title);
        if (item && item->get_sensitive()) return true;
        bar.cancel();
        return false;
      },
      30);
  ASSERT_TRUE(enabled) << menu << " > " << submenu << " > " << title;
  sktest::ClickWidget(*item);
}

std::vector<std::string> MenuTitles(Gtk::Menu& menu) {
  std::vector<std::string> titles;
  for (Gtk::Widget* child : menu.get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(child)) titles.push_back(item->get_label());
  return titles;
}

class EditAndToolbarWalkTest : public sktest::ShellBrowserFixture, protected sktest::OwnSettings {
 protected:
  void TearDown() override {
    if (CPreferences* prefs = CPreferences::GetPreferences()) {
      prefs->DeleteValue(CPreferences::GetApplicationKeyForType(kKIVJPEGType));
      prefs->DeleteValue(CPreferences::GetApplicationKeyForType(kKIVTIFFType));
      prefs->DeleteValue("ContactSheetRecentSearches");
      prefs->DeleteValue("QuickSearchOnlyContactSheetPaths");
    }
    ShellBrowserFixture::TearDown();
  }
  void FocusSheet() {
    ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}).exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return window->is_active(); }, 10));
    sheet->SetFocus();
    sktest::PumpEvents();
  }
  std::string folder;
  CSKDoc* doc = nullptr;
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet = nullptr;
};

TEST_F(EditAndToolbarWalkTest, EditPhotosOpensTheSelectionInTheEditorOfEachType) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  sheet = OpenPhotoCopies({"Nikon_D90.jpg", "Pentax_istD.jpg", "tiff/Canon_5D3_iptc_icc_xmp.tif"}, "editphotos",
                          folder, doc, window);
  ASSERT_NE(sheet, nullptr) << sktest::LastMissingTestData();
  const std::string tools = sktest::MakeTempDir("editors");
  const std::string jpegRecord = tools + "/jpeg.txt", tiffRecord = tools + "/tiff.txt";
  CPreferences* prefs = CPreferences::GetPreferences();
  prefs->SetApplicationForType(kKIVJPEGType, MakeRecordingEditor(tools, "jpeg-editor", jpegRecord));
  prefs->SetApplicationForType(kKIVTIFFType, MakeRecordingEditor(tools, "tiff-editor", tiffRecord));
  // The photos as the sheet shows them: the editors get them in that order.
  std::vector<std::string> jpegs, tiffs;
  for (uint32_t n = 0; n < 3; ++n) {
    const std::string path = doc->ItemPathToFile(sheet->VisibleCellToDocumentCell(n));
    (path.ends_with(".tif") ? tiffs : jpegs).push_back(path);
  }
  auto joined = [](const std::vector<std::string>& paths) {
    std::string line;
    for (const std::string& path : paths) line += path + "|";
    return line;
  };

  // The key, all three selected: one start of each editor with its photos.
  FocusSheet();
  if (HasFatalFailure()) return;
  sktest::Xdotool({"key", "ctrl+alt+e"});
  EXPECT_TRUE(WaitFor([&] { return FileLines(jpegRecord).size() == 1 && FileLines(tiffRecord).size() == 1; }, 30));
  EXPECT_EQ(FileLines(jpegRecord), std::vector<std::string>{joined(jpegs)});
  EXPECT_EQ(FileLines(tiffRecord), std::vector<std::string>{joined(tiffs)});

  // Image > Edit Photos, shown with its key, on the one photo selected.
  Gtk::MenuBar* bar = sktest::FindMenuBar(window);
  ASSERT_NE(bar, nullptr);
  sheet->Grid().SelectNone();
  const uint32_t tiffCell = [&] {
    for (uint32_t n = 0; n < 3; ++n)
      if (doc->ItemPathToFile(sheet->VisibleCellToDocumentCell(n)) == tiffs[0]) return n;
    return 0u;
  }();
  sheet->Grid().SelectRangeFromThrough(tiffCell, tiffCell);
  sktest::PumpEvents();
  ClickMenuBarItem(*bar, "Image", "", "Edit Photos");
  EXPECT_TRUE(WaitFor([&] { return FileLines(tiffRecord).size() == 2; }, 30));
  EXPECT_EQ(FileLines(tiffRecord).back(), joined(tiffs));
  EXPECT_EQ(FileLines(jpegRecord).size(), 1u);

  // Nothing selected: the item is off and the key starts nothing.
  sheet->Grid().SelectNone();
  sktest::PumpEvents();
  Gtk::Menu* image = sktest::OpenMenu(*bar, "Image");
  ASSERT_NE(image, nullptr);
  Gtk::MenuItem* edit = sktest::FindMenuItem(*image, "Edit Photos");
  ASSERT_NE(edit, nullptr);
  EXPECT_FALSE(edit->get_sensitive());
  bar->cancel();
  FocusSheet();
  if (HasFatalFailure()) return;
  sktest::Xdotool({"key", "ctrl+alt+e"}, 500);
  EXPECT_EQ(FileLines(jpegRecord).size(), 1u);
  EXPECT_EQ(FileLines(tiffRecord).size(), 2u);
}

TEST_F(EditAndToolbarWalkTest, TheViewByPopupShowsTheViewModeChosenInTheViewMenu) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  sheet = OpenPhotoCopies({"Nikon_D90.jpg", "Pentax_istD.jpg"}, "viewby", folder, doc, window);
  ASSERT_NE(sheet, nullptr) << sktest::LastMissingTestData();
  Gtk::ComboBoxText* popup = window->viewByPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->get_active_text(), "All");
  Gtk::MenuBar* bar = sktest::FindMenuBar(window);
  ASSERT_NE(bar, nullptr);
  struct Row {
    const char* item;
    int viewType;
    const char* shown;  // "" : the pop-up names none of its four
  };
  const Row rows[] = {{"Tagged", 2, "Tagged"},   {"Untagged", 3, "Untagged"}, {"Selected", 1, "Selected"},
                      {"No Color Class", 100, ""}, {"All", 0, "All"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.item);
    ClickMenuBarItem(*bar, "View", "View By", row.item);
    EXPECT_TRUE(WaitFor([&] { return sheet->CurViewType() == row.viewType; }, 10)) << sheet->CurViewType();
    EXPECT_EQ(popup->get_active_text(), row.shown);
  }
}

TEST_F(EditAndToolbarWalkTest, TheSearchFieldsIconOpensTheRecentSearchesAndTheScopeSetting) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  CPreferences* prefs = CPreferences::GetPreferences();
  // Without a stored choice the quick search keeps to the sheet's own folders.
  prefs->DeleteValue("QuickSearchOnlyContactSheetPaths");
  prefs->DeleteValue("ContactSheetRecentSearches");
  GetNativeGeneralSettings().quickSearchOnlyContactSheetPaths = false;
  LoadNativeGeneralPreferences(prefs);
  EXPECT_TRUE(ContactSheetWindow::quickSearchOnlyContactSheetPaths());

  ASSERT_NE(controller.NewDocumentFromPath(sktest::MakeTempDir("quicksearch"), nullptr), nullptr);
  window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);
  Gtk::SearchEntry* field = window->searchField();
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(WaitFor([&] { return field->get_mapped(); }, 10));
  ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}).exitCode, 0);
  auto openMenu = [&]() -> Gtk::Menu* {
    Gdk::Rectangle icon = field->get_icon_area(Gtk::ENTRY_ICON_PRIMARY);
    if (icon.get_width() <= 0) return nullptr;
    sktest::ClickAt(*field, icon.get_x() + icon.get_width() / 2, icon.get_y() + icon.get_height() / 2);
    Gtk::Menu* menu = nullptr;
    WaitFor([&] { return (menu = sktest::MappedMenuOf(*field)) != nullptr; }, 5);
    return menu;
  };
  auto onlyItem = [](Gtk::Menu& menu) {
    return dynamic_cast<Gtk::CheckMenuItem*>(sktest::FindMenuItem(menu, "Only Search Contact Sheet Items"));
  };

  // No search yet: only the setting, checked.
  Gtk::Menu* menu = openMenu();
  ASSERT_NE(menu, nullptr) << "the icon opened no menu";
  EXPECT_EQ(MenuTitles(*menu), std::vector<std::string>{"Only Search Contact Sheet Items"});
  ASSERT_NE(onlyItem(*menu), nullptr);
  EXPECT_TRUE(onlyItem(*menu)->get_active());
  sktest::Xdotool({"key", "Escape"});
  ASSERT_TRUE(WaitFor([&] { return !menu->get_mapped(); }, 5));

  // Searches of an earlier session, and one typed now: the newest first, each once.
  prefs->SetStringArray("ContactSheetRecentSearches", {"beach", "harbour"});
  sktest::ClickWidget(*field);
  ASSERT_TRUE(WaitFor([&] { return field->has_focus(); }, 5));
  sktest::Xdotool({"type", "--delay", "30", "harbour"});
  ASSERT_TRUE(WaitFor([&] { return field->get_text() == "harbour"; }, 5)) << field->get_text();
  sktest::Xdotool({"key", "Return"});
  std::vector<std::string> stored;
  EXPECT_TRUE(WaitFor([&] {
    stored.clear();
    prefs->GetStringArray("ContactSheetRecentSearches", stored);
    return stored == std::vector<std::string>{"harbour", "beach"};
  }, 10)) << ::testing::PrintToString(stored);
  menu = openMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(MenuTitles(*menu), (std::vector<std::string>{"Recent Searches", "harbour", "beach", "", "Clear",
                                                         "Only Search Contact Sheet Items"}));
  EXPECT_FALSE(sktest::FindMenuItem(*menu, "Recent Searches")->get_sensitive());

  // A recent search chosen fills the field again and runs.
  sktest::ClickWidget(*sktest::FindMenuItem(*menu, "beach"));
  EXPECT_TRUE(WaitFor([&] { return field->get_text() == "beach"; }, 5)) << field->get_text();
  EXPECT_TRUE(WaitFor([&] {
    stored.clear();
    prefs->GetStringArray("ContactSheetRecentSearches", stored);
    return stored == std::vector<std::string>{"beach", "harbour"};
  }, 10)) << ::testing::PrintToString(stored);

  // The setting flips for the search and is kept.
  menu = openMenu();
  ASSERT_NE(menu, nullptr);
  sktest::ClickWidget(*onlyItem(*menu));
  EXPECT_TRUE(WaitFor([&] { return !ContactSheetWindow::quickSearchOnlyContactSheetPaths(); }, 5));
  EXPECT_FALSE(prefs->GetBool("QuickSearchOnlyContactSheetPaths", true));
  menu = openMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(onlyItem(*menu)->get_active());

  // Clear empties the list.
  sktest::ClickWidget(*sktest::FindMenuItem(*menu, "Clear"));
  EXPECT_TRUE(WaitFor([&] {
    stored.clear();
    prefs->GetStringArray("ContactSheetRecentSearches", stored);
    return stored.empty();
  }, 5));
  menu = openMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(MenuTitles(*menu), std::vector<std::string>{"Only Search Contact Sheet Items"});
  sktest::Xdotool({"key", "Escape"});
}

// A colour daemon sets the test's own root property, as it sets _ICC_PROFILE.
TEST_F(EditAndToolbarWalkTest, ANewDisplayProfileMakesTheOpenWindowDrawAgain) {
  sheet = OpenPhotoCopies({"Nikon_D90.jpg"}, "profile", folder, doc, window);
  ASSERT_NE(sheet, nullptr) << sktest::LastMissingTestData();
  GdkDisplay* display = gdk_display_get_default();
  ASSERT_TRUE(GDK_IS_X11_DISPLAY(display));
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  X11DisplayProfiles source("_SK_TEST_REDRAW_ICC_PROFILE_" + std::to_string(getpid()));
  source.Start();
  KIVSetDisplayProfileSource(&source);
  // The grid's own draw handler ends the signal: an emission hook sees every draw.
  struct Counter {
    GtkWidget* area;
    int draws = 0;
  } counter{GTK_WIDGET(sheet->DrawingArea().gobj())};
  const guint drawSignal = g_signal_lookup("draw", GTK_TYPE_WIDGET);
  const gulong hook = g_signal_add_emission_hook(
      drawSignal, 0,
      +[](GSignalInvocationHint*, guint, const GValue* params, gpointer data) -> gboolean {
        auto* c = static_cast<Counter*>(data);
        if (g_value_get_object(&params[0]) == c->area) ++c->draws;
        return TRUE;
      },
      &counter, nullptr);
  int& draws = counter.draws;
  // The window at rest: no drawing for half a second.
  int seen = -1;
  ASSERT_TRUE(WaitFor([&] {
    if (sheet->IsBusy() || draws != seen) {
      seen = draws;
      sktest::PumpEvents(500);
      return false;
    }
    return true;
  }, 30));
  const int before = draws;
  const int readsBefore = source.Reads();
  const std::string bytes = sktest::ReadFile(sktest::TestDataPath("icc/ProPhotoRGB.icc"));
  ASSERT_FALSE(bytes.empty()) << sktest::LastMissingTestData();
  const std::vector<uint8_t> profile(bytes.begin(), bytes.end());
  const Atom atom = XInternAtom(x, source.AtomName(int(source.GetMainDisplayID())).c_str(), False);
  XChangeProperty(x, DefaultRootWindow(x), atom, XA_CARDINAL, 8, PropModeReplace, profile.data(), int(profile.size()));
  XFlush(x);
  EXPECT_TRUE(WaitFor([&] { return source.Reads() > readsBefore; }, 10)) << "the change was not noticed";
  EXPECT_TRUE(WaitFor([&] { return draws > before; }, 10)) << "the window did not draw again " << before;
  g_signal_remove_emission_hook(drawSignal, hook);
  XDeleteProperty(x, DefaultRootWindow(x), atom);
  XFlush(x);
  KIVSetDisplayProfileSource(nullptr);
  CColorManagement::Shutdown();
}

// View > Customize Toolbar…: a click unticks About, Move Up twice brings Sort type
// before the thumbnail slider, OK lays the toolbar out so; the settings keep it and
// a new window has it too.
TEST_F(EditAndToolbarWalkTest, CustomizeToolbarChoosesItsItemsAndTheirOrderAndKeepsThem) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  sheet = OpenPhotoCopies({"Nikon_D90.jpg"}, "toolbar", folder, doc, window);
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  ASSERT_NE(sheet, nullptr);
  using Ids = std::vector<std::string>;
  const Ids defaults{"AboutButtonIdentifier",       "Separator",
                     "CursorModeIdentifier",        "Separator",
                     "ThumbSizeSliderIdentifier",   "SortPopupIdentifier",
                     "ReverseCheckboxIdentifier",   "ViewByPopupIdentifier",
                     "FlexibleSpace",               "PhotoShelterButtonIdentifier",
                     "SimpleSearchFieldIdentifier", "DiscBurningButtonIdentifier",
                     "ColorSpaceButton",            "PrintItemIdentifier"};
  EXPECT_EQ(window->shownToolbarItems(), defaults);
  ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}).exitCode, 0);
  bool shown = false;
  sktest::WhenModal([&](Gtk::Window& dialog) {
    shown = true;
    EXPECT_EQ(dialog.get_title(), "Customize Toolbar");
    sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(dialog)});
    auto* list = sktest::day::Find<Gtk::TreeView>(&dialog, [](Gtk::TreeView& t) { return t.get_name() == "toolbarItems"; });
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(sktest::WaitFor([&] { return list->get_mapped() && list->get_allocated_height() > 1; }, 10));
    // A click in the Show column of About's row unticks it.
    ASSERT_TRUE(sktest::ClickTreeRow(*list, 0, 1));
    // A click on the title of Sort type's row selects it.
    Gtk::TreeModel::Path path;
    path.push_back(5);
    Gdk::Rectangle cell;
    list->get_cell_area(path, *list->get_column(1), cell);
    int wx = 0, wy = 0;
    list->convert_bin_window_to_widget_coords(cell.get_x() + 10, cell.get_y() + cell.get_height() / 2, wx, wy);
    ASSERT_TRUE(sktest::ClickAt(*list, wx, wy));
    ASSERT_TRUE(sktest::WaitFor([&] { return list->get_selection()->is_selected(path); }, 5));
    Gtk::Button* up = sktest::FindButton(&dialog, "Move _Up");
    Gtk::Button* ok = sktest::FindButton(&dialog, "OK");
    ASSERT_TRUE(up && ok);
    sktest::ClickWidget(*up);
    sktest::ClickWidget(*up);
    sktest::ClickWidget(*ok);
  });
  ASSERT_TRUE(sktest::day::ChooseFromMenuBar(*window, "View", "Customize Toolbar…"));
  ASSERT_TRUE(sktest::WaitFor([&] { return shown && SKModal::Depth() == 0; }, 30));
  const Ids chosen{"Separator",
                   "CursorModeIdentifier",        "SortPopupIdentifier",
                   "Separator",                   "ThumbSizeSliderIdentifier",
                   "ReverseCheckboxIdentifier",   "ViewByPopupIdentifier",
                   "FlexibleSpace",               "PhotoShelterButtonIdentifier",
                   "SimpleSearchFieldIdentifier", "DiscBurningButtonIdentifier",
                   "ColorSpaceButton",            "PrintItemIdentifier"};
  EXPECT_EQ(window->shownToolbarItems(), chosen);
  // The settings keep it, About among the items, unticked.
  EXPECT_EQ(CPreferences::GetPreferences()->GetString(kToolbarLayoutKey, ""),
            "AboutButtonIdentifier:0,Separator:1,CursorModeIdentifier:1,SortPopupIdentifier:1,Separator:1,"
            "ThumbSizeSliderIdentifier:1,ReverseCheckboxIdentifier:1,ViewByPopupIdentifier:1,FlexibleSpace:1,"
            "PhotoShelterButtonIdentifier:1,SimpleSearchFieldIdentifier:1,DiscBurningButtonIdentifier:1,"
            "ColorSpaceButton:1,PrintItemIdentifier:1");
  // File > New Window: the new browser has the same toolbar.
  const size_t before = ContactSheetWindow::AllWindows().size();
  sktest::Xdotool({"key", "ctrl+alt+n"});
  ASSERT_TRUE(sktest::WaitFor([&] { return ContactSheetWindow::AllWindows().size() == before + 1; }, 30));
  for (ContactSheetWindow* other : ContactSheetWindow::AllWindows())
    if (other != window) EXPECT_EQ(other->shownToolbarItems(), chosen);
}

}  // namespace
