// The Edit menu's Undo and Redo walked on the browser's quick-search field: typed
// with the real keyboard, the menu checks the focused field's history as it opens,
// shows Ctrl+Z and Shift+Ctrl+Z without owning those keys, and undoes and redoes.
// A colour class, rating or tag set from a key is written to the file at once and
// has no undo: Undo stays off after it, and shows so.
#include <gtest/gtest.h>
#include <gtkmm/accellabel.h>
#include <gtkmm/menubar.h>
#include <gtkmm/searchentry.h>

#include <functional>
#include <string>
#include <vector>

#include "KIV/Records/KIVPrefs.h"
#include "Source_GTK/Framework/SKGradientTheme.h"
#include "Source_GTK/Framework/SKTheme.h"

#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/SKTextWidgets.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace {

Gtk::SearchEntry* FindSearchEntry(Gtk::Widget* root) {
  if (auto* entry = dynamic_cast<Gtk::SearchEntry*>(root)) return entry;
  auto* container = dynamic_cast<Gtk::Container*>(root);
  if (!container) return nullptr;
  for (Gtk::Widget* child : container->get_children())
    if (Gtk::SearchEntry* entry = FindSearchEntry(child)) return entry;
  return nullptr;
}

// The key an item shows beside its title.
std::string ShownKey(Gtk::MenuItem& item) {
  auto* label = dynamic_cast<Gtk::AccelLabel*>(item.get_child());
  if (!label) return "";
  guint key = 0;
  Gdk::ModifierType mods{};
  label->get_accel(key, mods);
  gchar* text = gtk_accelerator_get_label(key, static_cast<GdkModifierType>(mods));
  std::string shown = text ? text : "";
  g_free(text);
  return shown;
}

// The colour the menu item's title is drawn in.
uint32_t TitleColour(Gtk::MenuItem& item) {
  GtkWidget* label = gtk_bin_get_child(GTK_BIN(item.gobj()));
  if (!label) return 0;
  GdkRGBA c{};
  GtkStyleContext* style = gtk_widget_get_style_context(label);
  gtk_style_context_get_color(style, gtk_style_context_get_state(style), &c);
  const auto byte = [](double v) { return static_cast<uint32_t>(v * 255 + 0.5); };
  return (byte(c.alpha) << 24) | (byte(c.red) << 16) | (byte(c.green) << 8) | byte(c.blue);
}

class EditMenuUndoWalkTest : public sktest::ShellBrowserFixture {
 protected:
  void TearDown() override {
    SKThemeRegistry::Clear();
    ShellBrowserFixture::TearDown();
  }
  // The program's colours in the light or the dark look, as start-up installs them.
  static void UseLook(bool light) {
    SKThemeRegisterAtStartup(light);
    SKGradientThemeRegisterAtStartup(light);
    ASSERT_TRUE(SKThemeApplyStoredLook(light));
    SKThemeInstallCSS();
  }
};

TEST_F(EditMenuUndoWalkTest, UndoAndRedoActOnTheQuickSearchFieldBeingTyped) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  ASSERT_NE(controller.NewDocumentFromPath(sktest::MakeTempDir("undo"), nullptr), nullptr);
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);
  sktest::PumpEvents(100);
  Gtk::SearchEntry* search = FindSearchEntry(window);
  ASSERT_NE(search, nullptr);
  ASSERT_TRUE(search->get_mapped());
  Gtk::MenuBar* bar = sktest::FindMenuBar(window);
  ASSERT_NE(bar, nullptr);

  // Undo and Redo head the Edit menu; before any typing both are off.
  Gtk::Menu* edit = sktest::OpenMenu(*bar, "Edit");
  ASSERT_NE(edit, nullptr);
  auto [undo, redo] = sktest::LeadingUndoRedo(*edit);
  ASSERT_TRUE(undo && redo) << "the Edit menu starts with Undo and Redo";
  EXPECT_EQ(ShownKey(*undo), "Ctrl+Z");
  EXPECT_EQ(ShownKey(*redo), "Shift+Ctrl+Z");
  // The field takes those keys itself: the items own no accelerator.
  for (Gtk::MenuItem* item : {undo, redo}) {
    GList* closures = gtk_widget_list_accel_closures(GTK_WIDGET(item->gobj()));
    EXPECT_EQ(closures, nullptr) << item->get_label();
    g_list_free(closures);
  }
  EXPECT_FALSE(undo->get_sensitive());
  EXPECT_FALSE(redo->get_sensitive());
  bar->cancel();

  ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}).exitCode, 0);
  sktest::ClickWidget(*search);
  ASSERT_TRUE(sktest::WaitFor([&] { return search->has_focus(); }, 5));
  sktest::Xdotool({"type", "--delay", "30", "beach"});
  ASSERT_TRUE(sktest::WaitFor([&] { return search->get_text() == "beach"; }, 5)) << search->get_text();

  struct Step {
    bool redo;
    bool undoEnabled, redoEnabled;
    const char* after;
  };
  for (const Step& step : {Step{false, true, false, ""}, Step{true, false, true, "beach"}}) {
    edit = sktest::OpenMenu(*bar, "Edit");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(undo->get_sensitive(), step.undoEnabled) << step.redo;
    EXPECT_EQ(redo->get_sensitive(), step.redoEnabled) << step.redo;
    bar->cancel();
    (step.redo ? redo : undo)->activate();
    EXPECT_TRUE(sktest::WaitFor([&] { return search->get_text() == step.after; }, 5))
        << step.redo << ": " << search->get_text();
    EXPECT_TRUE(search->is_focus());
  }

  // Ctrl+Z from the keyboard reaches the field once, as the menu's Undo did.
  sktest::Xdotool({"key", "ctrl+z"});
  EXPECT_TRUE(sktest::WaitFor([&] { return search->get_text().empty(); }, 5)) << search->get_text();
  SKUndoManager* history = SKUndoManagerOf(GTK_WIDGET(search->gobj()));
  ASSERT_NE(history, nullptr);
  EXPECT_TRUE(history->CanRedo());
  EXPECT_FALSE(history->CanUndo());
}

TEST_F(EditMenuUndoWalkTest, AColourClassRatingOrTagFromAKeyLeavesUndoOffAndShownOff) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  StartApplicationTimer();
  std::string folder;
  CSKDoc* doc = nullptr;
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet = OpenPhotoCopies({"Canon_EOS_350D.jpg", "Nikon_D40.jpg"}, "keys", folder, doc, window);
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  ASSERT_NE(sheet, nullptr);
  sheet->Grid().SelectNone();
  const uint32_t cell = sheet->VisibleCellToDocumentCell(0);
  ASSERT_TRUE(sktest::WaitFor([&] { return doc->ItemHasDeepImageInfo(cell); }, 60));
  const std::string file = doc->ItemPathToFile(cell);
  Gtk::MenuBar* bar = sktest::FindMenuBar(window);
  ASSERT_NE(bar, nullptr);
  Gtk::SearchEntry* search = FindSearchEntry(window);
  ASSERT_NE(search, nullptr);
  ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}).exitCode, 0);
  ASSERT_TRUE(sktest::WaitFor([&] { return search->get_mapped(); }, 5));

  // Typed and taken back in the quick search first: that text has an undo history.
  sktest::ClickWidget(*search);
  ASSERT_TRUE(sktest::WaitFor([&] { return search->has_focus(); }, 5));
  sktest::Xdotool({"type", "--delay", "30", "k"});
  sktest::Xdotool({"key", "BackSpace"});
  ASSERT_TRUE(sktest::WaitFor([&] { return search->get_text().empty(); }, 5));

  // The user clicks the photo; each key changes it and its file at once.
  _UnsRect r;
  sheet->DrawingRectForCell(&r, 0);
  ASSERT_TRUE(sktest::ClickAt(sheet->DrawingArea(), static_cast<int>((r.left + r.right) / 2),
                              static_cast<int>(r.top + sheet->ThumbSize() / 2)));
  ASSERT_TRUE(sktest::WaitFor([&] { return sheet->NumItemsSelected() == 1 && (doc->ItemSelection(cell) & 1); }, 5));
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  struct Change {
    const char* key;
    const char* tag;
    const char* written;
    std::function<bool()> done;
    bool lightLook;
  };
  const std::vector<Change> changes{
      {"3", "XMP-skarda:ColorClass", "3", [&] { return doc->ItemColorClass(cell, prefs) == 3; }, true},
      {"ctrl+alt+4", "XMP:Rating", "4", [&] { return doc->ItemRating(cell, prefs) == 4; }, false},
      {"t", "XMP-skarda:Tagged", "True", [&] { return doc->ItemTag(cell, prefs); }, true},
  };
  for (const Change& change : changes) {
    UseLook(change.lightLook);
    sktest::Xdotool({"key", change.key});
    ASSERT_TRUE(sktest::WaitFor([&] { return !sheet->IsBusy() && change.done(); }, 10)) << change.key;
    EXPECT_TRUE(search->get_text().empty()) << change.key << ": " << search->get_text();
    EXPECT_EQ(sktest::ExiftoolValue(file, change.tag), change.written) << change.key;

    // Undo and Redo are off, and drawn unlike the items that are on.
    Gtk::Menu* edit = sktest::OpenMenu(*bar, "Edit");
    ASSERT_NE(edit, nullptr);
    auto [undo, redo] = sktest::LeadingUndoRedo(*edit);
    ASSERT_TRUE(undo && redo);
    Gtk::MenuItem* selectAll = sktest::FindMenuItem(*edit, "Select All");
    ASSERT_NE(selectAll, nullptr);
    EXPECT_FALSE(undo->get_sensitive()) << change.key;
    EXPECT_FALSE(redo->get_sensitive()) << change.key;
    EXPECT_TRUE(selectAll->get_sensitive()) << change.key;
    EXPECT_NE(TitleColour(*undo), TitleColour(*selectAll)) << change.key;
    EXPECT_EQ(TitleColour(*undo), TitleColour(*redo)) << change.key;
    bar->cancel();

    // Ctrl+Z changes nothing: neither the photo nor its file, nor the search.
    sktest::Xdotool({"key", "ctrl+z"});
    EXPECT_TRUE(change.done()) << change.key;
    EXPECT_EQ(sktest::ExiftoolValue(file, change.tag), change.written) << change.key;
    EXPECT_TRUE(search->get_text().empty()) << change.key;
  }
}

}  // namespace
