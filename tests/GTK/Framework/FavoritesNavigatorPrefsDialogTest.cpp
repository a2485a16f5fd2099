/*
 * Drives the preferences dialog through its real widgets, then compares the settings store and the
 * count of posted notifications with what the user's choice should leave behind. The dialog tests
 * hand their callback to sktest::WhenModal before calling Dialog::runPreferences, because the
 * callback does the clicking that ends the modal run. Outlet finds the widgets by builder id, and
 * ChangeEverything gives the OK and Cancel tests the same edits. Colours are compared in packed
 * form, and the first test pins that packing down without opening a dialog.
 */
#include "Source_GTK/Framework/FavoritesNavigatorPrefsDialog.h"

#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/colorbutton.h>
#include <gtkmm/combobox.h>

#include <functional>
#include <string>

#include "GtkTestSupport.h"
#include "Settings/PreferencesNative.h"
#include "Settings/SKNotificationCenter.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/SKThemeSkinning.h"
#include "SettingsStoreSupport.h"

namespace {

using Dialog = FavoritesNavigatorPrefsDialog;

// Searches depth first and returns null if no widget has the id or the one that has it is not a T.
// Callers use the result unchecked, so id and type must both match the dialog's layout.
template <typename T>
T* Outlet(Gtk::Window& window, const char* id) {
  // The builder ids are the widgets' names too.
  T* found = nullptr;
  // A std::function rather than auto, because the lambda has to call itself by name for the
  // children.
  std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
    if (found) return;
    const char* name = gtk_buildable_get_name(GTK_BUILDABLE(w.gobj()));
    if (name && std::string(name) == id) found = dynamic_cast<T*>(&w);
    if (auto* c = dynamic_cast<Gtk::Container*>(&w))
      for (Gtk::Widget* child : c->get_children()) walk(*child);
  };
  walk(window);
  return found;
}

Gdk::RGBA Rgba(double r, double g, double b) {
  Gdk::RGBA c;
  c.set_rgba(r, g, b, 1);
  return c;
}

// Bases are built left to right, so GtkReady is complete before the constructor body registers the
// theme and the observer.
struct PrefsDialog : sktest::GtkReady, ::testing::Test, sktest::OwnSettings {
  PrefsDialog() {
    SKThemeRegisterAtStartup(true);
    observer = SKNotificationCenter::AddObserver(VTFavoritesNavigatorColorsChanged, [this](const std::string&) { ++posts; });
  }
  ~PrefsDialog() override {
    // The observer's lambda holds this, so it must be gone before the fixture is; a later post
    // would otherwise increment a destroyed counter.
    SKNotificationCenter::RemoveObserver(observer);
  }
  // Changes every control away from the defaults.
  static void ChangeEverything(Gtk::Window& w) {
    Outlet<Gtk::ColorButton>(w, "m_selectionColor")->set_rgba(Rgba(1.0, 0.5, 0));
    Outlet<Gtk::ColorButton>(w, "m_selectedTextColor")->set_rgba(Rgba(0, 0, 1.0));
    for (const char* id : {"m_expandSubfoldersDuringDragAndDrop", "m_alwaysCheckFoldersForSubfoldersOnLocalDisks",
                           "m_alwaysCheckFoldersForSubfoldersOnServers", "m_showFinderSidebarItemsInNavigator"}) {
      auto* check = Outlet<Gtk::CheckButton>(w, id);
      // Flipped rather than set to a fixed value, so each box ends up opposite to its default
      // whichever way that default goes.
      check->set_active(!check->get_active());
    }
    // Rows are chosen by id, not by position; the stored sort codes are these ids as numbers, 3
    // and 2.
    Outlet<Gtk::ComboBox>(w, "m_defaultFavoritesSortPopup")->set_active_id("3");
    Outlet<Gtk::ComboBox>(w, "m_defaultNavigatorSortPopup")->set_active_id("2");
  }
  int observer = 0;
  int posts = 0;
};

TEST(FavoritesNavigatorPrefsColors, PackedColoursBothWays) {
  // Red is the top byte (0xF5 = 245), green the next (0xFF), blue the lowest (0xB5 = 181). The
  // remaining byte, bits 8 to 15, is not alpha: it is 0 here and the colour is still opaque.
  const Gdk::RGBA c = Dialog::colorFromColorRef(0xF5FF00B5);
  EXPECT_DOUBLE_EQ(c.get_red(), 245 / 255.0);
  EXPECT_DOUBLE_EQ(c.get_green(), 1.0);
  EXPECT_DOUBLE_EQ(c.get_blue(), 181 / 255.0);
  EXPECT_DOUBLE_EQ(c.get_alpha(), 1.0);
  struct Case {
    double r, g, b;
    uint32_t packed;
  };
  // 0.5 times 255 is 127.5 and must pack to 0x7F, so halves go down. White gives 0xFFFF00FF, with
  // the unused byte left at 0. The last case must come back as exactly 0xF5 and 0xB5, closing the
  // round trip with the value unpacked above.
  const Case cases[] = {{1.0, 0.5, 0.0, 0xFF7F0000}, {0, 0, 0, 0}, {1, 1, 1, 0xFF0000FF | 0x00FF0000},
                        {245 / 255.0, 1, 181 / 255.0, 0xF5FF00B5}};
  for (const Case& k : cases) EXPECT_EQ(Dialog::colorRefFromColor(Rgba(k.r, k.g, k.b)), k.packed) << k.r;
}

TEST_F(PrefsDialog, OkStoresPostsOnceAndAReopenedDialogShowsTheChoice) {
  sktest::WhenModal([](Gtk::Window& w) {
    // These three checks fix the defaults that the flipped values after OK are measured against.
    EXPECT_EQ(Dialog::colorRefFromColor(Outlet<Gtk::ColorButton>(w, "m_selectionColor")->get_rgba()), 0xF5FF00B5u);
    EXPECT_TRUE(Outlet<Gtk::CheckButton>(w, "m_showFinderSidebarItemsInNavigator")->get_active());
    EXPECT_FALSE(Outlet<Gtk::CheckButton>(w, "m_alwaysCheckFoldersForSubfoldersOnServers")->get_active());
    EXPECT_FALSE(SKSkinClassesOf(w).empty());  // the window is skinned
    ChangeEverything(w);
    sktest::ClickButton(w, "OK");
  });
  Dialog::runPreferences();
  // Eight controls changed, yet one OK makes a single post.
  EXPECT_EQ(posts, 1);
  const FavoritesNavigatorSettings& s = GetFavoritesNavigatorSettings();
  EXPECT_EQ(s.selectionColor, 0xFF7F0000u);
  EXPECT_EQ(s.selectedTextColor1, 0x000000FFu);
  EXPECT_FALSE(s.expandSubfoldersDuringDragAndDrop);
  EXPECT_FALSE(s.searchForChildFoldersOnLocalDisks);
  EXPECT_TRUE(s.searchForChildFoldersOnServers);
  EXPECT_FALSE(s.showFinderSidebarItemsInNavigator);
  EXPECT_EQ(s.defaultFavoritesSort, 3);
  EXPECT_EQ(s.defaultNavigatorSort, 2);

  // Reopened before any save: the values chosen.
  sktest::WhenModal([](Gtk::Window& w) {
    EXPECT_EQ(Dialog::colorRefFromColor(Outlet<Gtk::ColorButton>(w, "m_selectionColor")->get_rgba()), 0xFF7F0000u);
    EXPECT_TRUE(Outlet<Gtk::CheckButton>(w, "m_alwaysCheckFoldersForSubfoldersOnServers")->get_active());
    EXPECT_EQ(Outlet<Gtk::ComboBox>(w, "m_defaultFavoritesSortPopup")->get_active_id(), "3");
    sktest::ClickButton(w, "Cancel");
  });
  Dialog::runPreferences();
  // The counter was not reset, so staying at 1 shows that Cancel on the reopened dialog added no
  // post.
  EXPECT_EQ(posts, 1);
}

TEST_F(PrefsDialog, CancelAfterChangingEveryControlChangesAndPostsNothing) {
  sktest::WhenModal([](Gtk::Window& w) {
    ChangeEverything(w);
    sktest::ClickButton(w, "Cancel");
  });
  Dialog::runPreferences();
  EXPECT_EQ(posts, 0);
  // Declares a fresh object holding the default values and a reference to the live store, so the
  // comparisons below read the store as it is after the dialog closed.
  const FavoritesNavigatorSettings defaults, &s = GetFavoritesNavigatorSettings();
  EXPECT_EQ(s.selectionColor, defaults.selectionColor);
  EXPECT_EQ(s.selectedTextColor1, defaults.selectedTextColor1);
  EXPECT_EQ(s.expandSubfoldersDuringDragAndDrop, defaults.expandSubfoldersDuringDragAndDrop);
  EXPECT_EQ(s.searchForChildFoldersOnServers, defaults.searchForChildFoldersOnServers);
  EXPECT_EQ(s.defaultFavoritesSort, 0);
  EXPECT_EQ(s.defaultNavigatorSort, 0);
}

// Code 77 matches no row, so the pop-up stays on id 0, and OK then writes back what the pop-up
// shows: 77 becomes 0. The navigator's code 1 is valid and survives the same trip.
TEST_F(PrefsDialog, AnUnknownSortCodeKeepsTheUiSelection) {
  // The getter returns a reference that can be written through. Both codes must be in place before
  // runPreferences, since the callback expects the pop-ups to reflect them.
  GetFavoritesNavigatorSettings().defaultFavoritesSort = 77;
  GetFavoritesNavigatorSettings().defaultNavigatorSort = 1;
  sktest::WhenModal([](Gtk::Window& w) {
    EXPECT_EQ(Outlet<Gtk::ComboBox>(w, "m_defaultFavoritesSortPopup")->get_active_id(), "0");
    EXPECT_EQ(Outlet<Gtk::ComboBox>(w, "m_defaultNavigatorSortPopup")->get_active_id(), "1");
    sktest::ClickButton(w, "OK");
  });
  Dialog::runPreferences();
  EXPECT_EQ(GetFavoritesNavigatorSettings().defaultFavoritesSort, 0);
  EXPECT_EQ(GetFavoritesNavigatorSettings().defaultNavigatorSort, 1);
}

}  // namespace
