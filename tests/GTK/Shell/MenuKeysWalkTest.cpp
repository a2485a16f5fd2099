// The menu bar's items show their keys as GTK menus do, and the shown keys, typed
// on the grid with the real keyboard, do what the items do: Image > Set Color Class
// (Ctrl+digit), Set Rating (Ctrl+Alt+digit), Tag and Untag, the Photos and File
// commands. After View > View By > Tagged the status line says how many of the
// sheet's photos it shows.
#include <gtest/gtest.h>
#include <gtkmm/accellabel.h>
#include <gtkmm/menubar.h>

#include <string>
#include <vector>

#include "Document/CSKDoc.h"
#include "Foundation/ColorClasses.h"
#include "Records/KIVPrefs.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using sktest::WaitFor;

// Searches depth first and answers the first label found, or null. A menu item is itself a
// container, so its label is found also when it sits inside a box with other widgets.
Gtk::AccelLabel* AccelLabelOf(Gtk::Widget* widget) {
  if (auto* label = dynamic_cast<Gtk::AccelLabel*>(widget)) return label;
  if (auto* container = dynamic_cast<Gtk::Container*>(widget))
    for (Gtk::Widget* child : container->get_children())
      if (Gtk::AccelLabel* label = AccelLabelOf(child)) return label;
  return nullptr;
}

// Callback for gtk_accel_group_find, which stops at the first entry answered with TRUE. The data
// pointer is the very closure being looked for.
gboolean IsClosure(GtkAccelKey*, GClosure* closure, gpointer data) { return closure == data; }

// The key the item shows at its end: one set on its label, or its visible
// accelerator; "" when the label draws none.
std::string ShownKey(Gtk::MenuItem& item) {
  Gtk::AccelLabel* label = AccelLabelOf(&item);
  // The width is 0 until the label has been measured, so an item of a menu not yet shown would
  // answer "" even if it has a key. Callers wait for the menu to be mapped first.
  if (!label || label->get_accel_width() == 0) return "";
  guint key = 0;
  Gdk::ModifierType mods{};
  // A key set directly on the label takes precedence: the loop below runs only while key is still
  // 0.
  label->get_accel(key, mods);
  // The returned list belongs to the caller and is freed below, while the closures in it stay with
  // their owners.
  GList* closures = gtk_widget_list_accel_closures(GTK_WIDGET(item.gobj()));
  for (GList* l = closures; l && !key; l = l->next) {
    auto* closure = static_cast<GClosure*>(l->data);
    GtkAccelGroup* group = gtk_accel_group_from_accel_closure(closure);
    GtkAccelKey* found = group ? gtk_accel_group_find(group, IsClosure, closure) : nullptr;
    // An accelerator without the visible flag works but is not drawn, so it is passed over and the
    // search goes on.
    if (found && (found->accel_flags & GTK_ACCEL_VISIBLE)) {
      key = found->accel_key;
      mods = static_cast<Gdk::ModifierType>(found->accel_mods);
    }
  }
  g_list_free(closures);
  // GTK writes the modifiers in its own order, hence "Shift+Ctrl+T" in the expected rows for a key
  // that is typed as ctrl+shift+t. The text is allocated for the caller and must be freed.
  gchar* text = gtk_accelerator_get_label(key, static_cast<GdkModifierType>(mods));
  std::string shown = text ? text : "";
  g_free(text);
  return shown;
}

// Chooses menu > submenu > title in the window's menu bar with the real pointer.
bool ChooseFromSubmenu(Gtk::MenuBar& bar, const std::string& menu, const std::string& submenu,
                       const std::string& title) {
  Gtk::MenuItem* top = sktest::FindMenuItem(bar, menu);
  if (!top || !top->get_submenu()) return false;
  sktest::ClickWidget(*top, 1, 100);
  // Each level has to be mapped before the next click, since the pointer needs an item that is
  // really on screen. A step that fails answers false and leaves the menus as they are.
  if (!WaitFor([&] { return top->get_submenu()->get_mapped(); }, 10)) return false;
  Gtk::MenuItem* middle = sktest::FindMenuItem(*top->get_submenu(), submenu);
  if (!middle || !middle->get_submenu()) return false;
  sktest::ClickWidget(*middle, 1, 100);
  Gtk::Menu* inner = middle->get_submenu();
  if (!WaitFor([&] { return inner->get_mapped(); }, 10)) return false;
  Gtk::MenuItem* item = sktest::FindMenuItem(*inner, title);
  // A GTK widget not yet laid out reports a height of 1, so a greater height means the item has
  // its place and the click will land on it.
  if (!item || !WaitFor([&] { return item->get_sensitive() && item->get_allocated_height() > 1; }, 10)) return false;
  sktest::ClickWidget(*item, 1, 100);
  return true;
}

class MenuKeysWalkTest : public sktest::ShellBrowserFixture {};

// One photo of three tagged with its key, then View > View By > Tagged: the status
// line counts the one shown of the three; View By > All drops the words again.
TEST_F(MenuKeysWalkTest, TheStatusLineCountsWhatTheFilterShowsOfTheSheet) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  std::string folder;
  CSKDoc* doc = nullptr;
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet =
      OpenPhotoCopies({"Nikon_D90.jpg", "Pentax_istD.jpg", "Canon_PowerShot_A85.jpg"}, "statusfilter", folder, doc, window);
  ASSERT_NE(sheet, nullptr) << sktest::LastMissingTestData();
  Gtk::MenuBar* bar = sktest::FindMenuBar(window);
  ASSERT_NE(bar, nullptr);
  // xdotool sends its keys to the window that has the X focus. The window must therefore be
  // active, and the grid hold the focus inside it, before the first key is typed.
  ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}).exitCode, 0);
  ASSERT_TRUE(WaitFor([&] { return window->is_active(); }, 10));
  sheet->SetFocus();
  sheet->Grid().SelectNone();
  // The range from 0 through 0 is the first photo alone, so the tag key reaches just one of the
  // three.
  sheet->Grid().SelectRangeFromThrough(0, 0);
  sktest::PumpEvents();
  // Taken before the filter changes, because visible numbers count only the cells the sheet shows
  // at that moment.
  const uint32_t first = sheet->VisibleCellToDocumentCell(0);
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  sktest::Xdotool({"key", "ctrl+shift+t"});
  ASSERT_TRUE(WaitFor([&] { return !sheet->IsBusy() && doc->ItemTag(first, prefs); }, 30));

  ASSERT_TRUE(ChooseFromSubmenu(*bar, "View", "View By", "Tagged"));
  // The key and the menu act while the test runs on, so each step waits until the sheet is idle
  // and the result is there.
  ASSERT_TRUE(WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == 1; }, 30)) << sheet->GetNumItems();
  // Assigned inside the waiting conditions, so a failure prints the last text that was seen.
  std::string status;
  // The window pairs raw files with their JPEGs: the files are counted as such.
  EXPECT_TRUE(WaitFor([&] { return (status = sheet->StatusText()).find("(1 of 3 shown; ") != std::string::npos; }, 10))
      << status;
  // The file count still covers the whole sheet while the filter shows one photo.
  EXPECT_NE(status.find(" 3 files, 0 unknown)"), std::string::npos) << status;
  // The tagged photo is the selected one and the only one shown, hence 1 of 1.
  EXPECT_EQ(status.rfind("1 of 1 tagged items selected, ", 0), 0u) << status;

  ASSERT_TRUE(ChooseFromSubmenu(*bar, "View", "View By", "All"));
  ASSERT_TRUE(WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == 3; }, 30)) << sheet->GetNumItems();
  // The selection outlives the filter: the same photo is still selected, now as 1 of 3.
  EXPECT_TRUE(WaitFor([&] { return (status = sheet->StatusText()).rfind("1 of 3 items selected, ", 0) == 0; }, 10))
      << status;
  EXPECT_NE(status.find(" 3 files, 0 unknown)"), std::string::npos) << status;
  EXPECT_EQ(status.find(" shown"), std::string::npos) << status;
}

TEST_F(MenuKeysWalkTest, TheItemsShowTheirKeysAndTheKeysDoWhatTheItemsDo) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  std::string folder;
  CSKDoc* doc = nullptr;
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet = OpenPhotoCopies({"Nikon_D90.jpg", "Pentax_istD.jpg"}, "menukeys", folder, doc, window);
  ASSERT_NE(sheet, nullptr) << sktest::LastMissingTestData();
  Gtk::MenuBar* bar = sktest::FindMenuBar(window);
  ASSERT_NE(bar, nullptr);

  // An empty submenu means that the item stands directly in the menu. An empty shown text means
  // that the item must draw no key.
  struct Row {
    const char* menu;
    const char* submenu;
    std::string title;
    const char* shown;
  };
  std::vector<Row> rows;
  // The titles come from the program's own class names, so the rows follow whatever names are in
  // force.
  for (int n = 1; n <= 8; ++n)
    rows.push_back({"Image", "Set Color Class", GetColorClassName(n), nullptr});
  const char* const colorKeys[] = {"Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+5", "Ctrl+6", "Ctrl+7", "Ctrl+8"};
  // rows[n] holds class n + 1: rows[2] is class 3 and gets "Ctrl+3".
  for (int n = 0; n < 8; ++n) rows[n].shown = colorKeys[n];
  const std::vector<Row> fixed = {
      {"Image", "Set Color Class", "None", "Ctrl+0"},
      {"Image", "Set Rating", "No Stars", "Ctrl+Alt+0"},
      {"Image", "Set Rating", "1 Star", "Ctrl+Alt+1"},
      {"Image", "Set Rating", "3 Stars", "Ctrl+Alt+3"},
      {"Image", "Set Rating", "5 Stars", "Ctrl+Alt+5"},
      {"Image", "", "Rotate Clockwise", "]"},
      {"Image", "", "Rotate Counter-Clockwise", "["},
      {"Image", "", "Tag", "Shift+Ctrl+T"},
      {"Image", "", "Untag", "Shift+Ctrl+Alt+T"},
      {"Photos", "", "Preview", "Space"},
      {"Photos", "", "Slideshow", "Ctrl+Alt+L"},
      {"Photos", "", "Rename Photos…", "Ctrl+M"},
      {"Photos", "", "Copy Photos…", "Ctrl+Y"},
      {"Photos", "", "Save Photos As…", "Ctrl+S"},
      {"Photos", "", "Delete Photos", "Ctrl+BackSpace"},
      {"Photos", "", "Rotate JPEGs Losslessly", "Ctrl+Alt+R"},
      {"File", "", "FTP As…", "Ctrl+U"},
      {"File", "", "Upload…", "Ctrl+Alt+U"},
      // Items without a key show none.
      {"Photos", "", "Set DPI…", ""},
      {"Edit", "Select by Color Class", "No Color Class", ""},
  };
  rows.insert(rows.end(), fixed.begin(), fixed.end());
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.menu) + " > " + row.submenu + " > " + row.title);
    Gtk::Menu* menu = sktest::OpenMenu(*bar, row.menu, row.submenu);
    ASSERT_NE(menu, nullptr);
    // A submenu opens after GTK's short delay; its labels are measured once it shows.
    ASSERT_TRUE(WaitFor([&] { return menu->get_mapped(); }, 5));
    Gtk::MenuItem* item = sktest::FindMenuItem(*menu, row.title);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(ShownKey(*item), row.shown);
    // Closes the menu again, so that the next row starts from a closed menu bar.
    bar->cancel();
  }

  // The keys as shown, typed on the grid with both photos selected.
  ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}).exitCode, 0);
  ASSERT_TRUE(WaitFor([&] { return window->is_active(); }, 10));
  sheet->SetFocus();
  sktest::PumpEvents();
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  const uint32_t cells[] = {sheet->VisibleCellToDocumentCell(0), sheet->VisibleCellToDocumentCell(1)};
  // Waits up to 30 seconds until the sheet is idle and both photos have the wanted value. It takes
  // the reader as a parameter, so color class, rating and tag share it.
  auto all = [&](auto value, int wanted) {
    return WaitFor(
        [&] {
          if (sheet->IsBusy()) return false;
          for (uint32_t cell : cells)
            if (value(cell) != wanted) return false;
          return true;
        },
        30);
  };
  auto colorClass = [&](uint32_t cell) { return int(doc->ItemColorClass(cell, prefs)); };
  auto rating = [&](uint32_t cell) { return int(doc->ItemRating(cell, prefs)); };
  sktest::Xdotool({"key", "ctrl+3"});
  EXPECT_TRUE(all(colorClass, 3)) << colorClass(cells[0]) << " " << colorClass(cells[1]);
  sktest::Xdotool({"key", "ctrl+alt+4"});
  EXPECT_TRUE(all(rating, 4)) << rating(cells[0]) << " " << rating(cells[1]);
  sktest::Xdotool({"key", "ctrl+0"});
  EXPECT_TRUE(all(colorClass, 0)) << colorClass(cells[0]) << " " << colorClass(cells[1]);
  // Clearing the color class with Ctrl+0 must leave the rating at 4, which shows that the plain
  // Ctrl digits and those with Alt do not reach each other's field.
  EXPECT_TRUE(all(rating, 4));
  auto tagged = [&](uint32_t cell) { return int(doc->ItemTag(cell, prefs)); };
  // Both photos must start untagged, otherwise the check after the key could pass without the key
  // doing anything.
  ASSERT_TRUE(all(tagged, 0));
  sktest::Xdotool({"key", "ctrl+shift+t"});
  EXPECT_TRUE(all(tagged, 1)) << tagged(cells[0]) << " " << tagged(cells[1]);
  sktest::Xdotool({"key", "ctrl+shift+alt+t"});
  EXPECT_TRUE(all(tagged, 0)) << tagged(cells[0]) << " " << tagged(cells[1]);
  // Placed this late so that the key checks above have run even where exiftool is absent.
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  // Another program reads the rating back from the photo's path, so it must have been written to
  // disk and not just kept in memory. With -s3 exiftool prints the bare value, hence "4" and a
  // line end.
  for (uint32_t cell : cells)
    EXPECT_EQ(sktest::Run({"exiftool", "-s3", "-XMP-xmp:Rating", doc->ItemPathToFile(cell)}).out, "4\n");
}

}  // namespace
