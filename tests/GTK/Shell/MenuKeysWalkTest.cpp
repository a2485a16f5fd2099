// The menu bar's items show their keys as GTK menus do, and the shown keys, typed
// on the grid with the real keyboard, do what the items do: Image > Set Color Class
// (Ctrl+digit), Set Rating (Ctrl+Alt+digit), Tag and Untag, the Photos and File
// commands.
#include <gtest/gtest.h>
#include <gtkmm/accellabel.h>
#include <gtkmm/menubar.h>

#include <string>
#include <vector>

#include "Document/CSKDoc.h"
#include "Foundation/ColorClasses.h"
#include "KIV/Records/KIVPrefs.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using sktest::WaitFor;

Gtk::AccelLabel* AccelLabelOf(Gtk::Widget* widget) {
  if (auto* label = dynamic_cast<Gtk::AccelLabel*>(widget)) return label;
  if (auto* container = dynamic_cast<Gtk::Container*>(widget))
    for (Gtk::Widget* child : container->get_children())
      if (Gtk::AccelLabel* label = AccelLabelOf(child)) return label;
  return nullptr;
}

gboolean IsClosure(GtkAccelKey*, GClosure* closure, gpointer data) { return closure == data; }

// The key the item shows at its end: one set on its label, or its visible
// accelerator; "" when the label draws none.
std::string ShownKey(Gtk::MenuItem& item) {
  Gtk::AccelLabel* label = AccelLabelOf(&item);
  if (!label || label->get_accel_width() == 0) return "";
  guint key = 0;
  Gdk::ModifierType mods{};
  label->get_accel(key, mods);
  GList* closures = gtk_widget_list_accel_closures(GTK_WIDGET(item.gobj()));
  for (GList* l = closures; l && !key; l = l->next) {
    auto* closure = static_cast<GClosure*>(l->data);
    GtkAccelGroup* group = gtk_accel_group_from_accel_closure(closure);
    GtkAccelKey* found = group ? gtk_accel_group_find(group, IsClosure, closure) : nullptr;
    if (found && (found->accel_flags & GTK_ACCEL_VISIBLE)) {
      key = found->accel_key;
      mods = static_cast<Gdk::ModifierType>(found->accel_mods);
    }
  }
  g_list_free(closures);
  gchar* text = gtk_accelerator_get_label(key, static_cast<GdkModifierType>(mods));
  std::string shown = text ? text : "";
  g_free(text);
  return shown;
}

class MenuKeysWalkTest : public sktest::ShellBrowserFixture {};

TEST_F(MenuKeysWalkTest, TheItemsShowTheirKeysAndTheKeysDoWhatTheItemsDo) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  std::string folder;
  CSKDoc* doc = nullptr;
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet = OpenPhotoCopies({"Nikon_D90.jpg", "Pentax_istD.jpg"}, "menukeys", folder, doc, window);
  ASSERT_NE(sheet, nullptr) << sktest::LastMissingTestData();
  Gtk::MenuBar* bar = sktest::FindMenuBar(window);
  ASSERT_NE(bar, nullptr);

  struct Row {
    const char* menu;
    const char* submenu;
    std::string title;
    const char* shown;
  };
  std::vector<Row> rows;
  for (int n = 1; n <= 8; ++n)
    rows.push_back({"Image", "Set Color Class", GetColorClassName(n), nullptr});
  const char* const colorKeys[] = {"Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+5", "Ctrl+6", "Ctrl+7", "Ctrl+8"};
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
    bar->cancel();
  }

  // The keys as shown, typed on the grid with both photos selected.
  ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}).exitCode, 0);
  ASSERT_TRUE(WaitFor([&] { return window->is_active(); }, 10));
  sheet->SetFocus();
  sktest::PumpEvents();
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  const uint32_t cells[] = {sheet->VisibleCellToDocumentCell(0), sheet->VisibleCellToDocumentCell(1)};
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
  EXPECT_TRUE(all(rating, 4));
  auto tagged = [&](uint32_t cell) { return int(doc->ItemTag(cell, prefs)); };
  ASSERT_TRUE(all(tagged, 0));
  sktest::Xdotool({"key", "ctrl+shift+t"});
  EXPECT_TRUE(all(tagged, 1)) << tagged(cells[0]) << " " << tagged(cells[1]);
  sktest::Xdotool({"key", "ctrl+shift+alt+t"});
  EXPECT_TRUE(all(tagged, 0)) << tagged(cells[0]) << " " << tagged(cells[1]);
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  for (uint32_t cell : cells)
    EXPECT_EQ(sktest::Run({"exiftool", "-s3", "-XMP-xmp:Rating", doc->ItemPathToFile(cell)}).out, "4\n");
}

}  // namespace
