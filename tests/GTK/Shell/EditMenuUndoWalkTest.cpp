// The Edit menu's Undo and Redo walked on the browser's quick-search field: typed
// with the real keyboard, the menu checks the focused field's history as it opens,
// shows Ctrl+Z and Shift+Ctrl+Z without owning those keys, and undoes and redoes.
// A colour class, rating or tag set from a key is written to the file at once, and
// Undo (named for it) writes the old value back.
#include <gtest/gtest.h>
#include <gtkmm/accellabel.h>
#include <gtkmm/menubar.h>
#include <gtkmm/searchentry.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Records/KIVPrefs.h"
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

namespace fs = std::filesystem;

// The key an item shows beside its title.
std::string LabelKey(Gtk::MenuItem& item) {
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
  Gtk::SearchEntry* search = sktest::FindSearchEntry(window);
  ASSERT_NE(search, nullptr);
  ASSERT_TRUE(search->get_mapped());
  Gtk::MenuBar* bar = sktest::FindMenuBar(window);
  ASSERT_NE(bar, nullptr);

  // Undo and Redo head the Edit menu; before any typing both are off.
  Gtk::Menu* edit = sktest::OpenMenu(*bar, "Edit");
  ASSERT_NE(edit, nullptr);
  auto [undo, redo] = sktest::LeadingUndoRedo(*edit);
  ASSERT_TRUE(undo && redo) << "the Edit menu starts with Undo and Redo";
  EXPECT_EQ(LabelKey(*undo), "Ctrl+Z");
  EXPECT_EQ(LabelKey(*redo), "Shift+Ctrl+Z");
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

TEST_F(EditMenuUndoWalkTest, AColourClassRatingOrTagFromAKeyIsUndoneByNameAndWrittenBack) {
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
  Gtk::SearchEntry* search = sktest::FindSearchEntry(window);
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
  // What the photo holds after each key and after its undo, read back with
  // exiftool: colour class, rating, tag.
  using Held = std::vector<std::string>;
  struct Change {
    const char* key;
    Held afterKey;
    Held afterUndo;  // the old value written back through the same path
    const char* undoTitle;
    std::function<int()> value;  // the program's reading of the photo
    bool lightLook;
  };
  const std::vector<Change> changes{
      // The colour class is written with the tag stated as off.
      {"3", {"3", "", "False"}, {"0", "", "False"}, "_Undo Color Class",
       [&] { return doc->ItemColorClass(cell, prefs); }, true},
      {"ctrl+alt+4", {"0", "4", "False"}, {"0", "0", "False"}, "_Undo Rating",
       [&] { return doc->ItemRating(cell, prefs); }, false},
      {"t", {"0", "0", "True"}, {"0", "0", "False"}, "_Undo Tag", [&] { return doc->ItemTag(cell, prefs) ? 1 : 0; },
       true},
  };
  auto held = [&] {
    Held values;
    for (const char* tag : {"XMP-skarda:ColorClass", "XMP:Rating", "XMP-skarda:Tagged"})
      values.push_back(sktest::ExiftoolValue(file, tag));
    return values;
  };
  // The camera file holds none of them.
  EXPECT_EQ(held(), (Held{"", "", ""}));
  for (const Change& change : changes) {
    SCOPED_TRACE(change.key);
    UseLook(change.lightLook);
    const int before = change.value();
    sktest::Xdotool({"key", change.key});
    ASSERT_TRUE(sktest::WaitFor([&] { return !sheet->IsBusy() && change.value() != before; }, 10));
    EXPECT_TRUE(search->get_text().empty()) << search->get_text();
    EXPECT_EQ(held(), change.afterKey);

    // Undo is on and names the change; Redo stays off, drawn unlike the items that are on.
    Gtk::Menu* edit = sktest::OpenMenu(*bar, "Edit");
    ASSERT_NE(edit, nullptr);
    auto [undo, redo] = sktest::LeadingUndoRedo(*edit);
    ASSERT_TRUE(undo && redo);
    Gtk::MenuItem* selectAll = sktest::FindMenuItem(*edit, "Select All");
    ASSERT_NE(selectAll, nullptr);
    EXPECT_TRUE(undo->get_sensitive());
    EXPECT_EQ(undo->get_label(), change.undoTitle);
    EXPECT_FALSE(redo->get_sensitive());
    EXPECT_TRUE(selectAll->get_sensitive());
    EXPECT_NE(TitleColour(*redo), TitleColour(*selectAll));
    bar->cancel();

    // Ctrl+Z writes the old value back into the file; the search is left alone.
    sktest::Xdotool({"key", "ctrl+z"});
    ASSERT_TRUE(sktest::WaitFor([&] { return !sheet->IsBusy() && change.value() == before; }, 10));
    EXPECT_EQ(held(), change.afterUndo);
    EXPECT_TRUE(search->get_text().empty());
    // Nothing is left to undo: the item is off and plain again.
    edit = sktest::OpenMenu(*bar, "Edit");
    ASSERT_NE(edit, nullptr);
    Gtk::MenuItem* undoAfter = sktest::LeadingUndoRedo(*edit).undo;
    ASSERT_TRUE(undoAfter);
    EXPECT_FALSE(undoAfter->get_sensitive());
    EXPECT_EQ(undoAfter->get_label(), "_Undo");
    bar->cancel();
  }
}

// F2 renames one photo, 7 gives another a colour class; Ctrl+Z takes back the
// colour class (the last change), and the rename stays.
TEST_F(EditMenuUndoWalkTest, UndoTakesBackTheLastChangeNotAnEarlierRename) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  StartApplicationTimer();
  std::string folder;
  CSKDoc* doc = nullptr;
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet = OpenPhotoCopies({"Canon_EOS_350D.jpg", "Nikon_D40.jpg"}, "last", folder, doc, window);
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  ASSERT_NE(sheet, nullptr);
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  for (uint32_t visible : {0u, 1u})
    ASSERT_TRUE(sktest::WaitFor([&] { return doc->ItemHasDeepImageInfo(sheet->VisibleCellToDocumentCell(visible)); }, 60));
  ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}).exitCode, 0);
  auto clickPhoto = [&](uint32_t visible) {
    _UnsRect r;
    sheet->DrawingRectForCell(&r, visible);
    ASSERT_TRUE(sktest::ClickAt(sheet->DrawingArea(), static_cast<int>((r.left + r.right) / 2),
                                static_cast<int>(r.top + sheet->ThumbSize() / 2)));
    ASSERT_TRUE(sktest::WaitFor(
        [&] { return sheet->NumItemsSelected() == 1 && (doc->ItemSelection(sheet->VisibleCellToDocumentCell(visible)) & 1); },
        5));
  };
  // F2 on the first photo, a new name, Return.
  clickPhoto(0);
  const uint32_t renamed = sheet->VisibleCellToDocumentCell(0);
  const std::string oldName = doc->ItemName(renamed);
  sktest::Xdotool({"key", "F2"});
  ASSERT_TRUE(sktest::WaitFor([&] { return sheet->RenameTextField() && sheet->RenameTextField()->has_focus(); }, 5));
  sktest::Xdotool({"key", "ctrl+a"});
  sktest::Xdotool({"type", "--delay", "30", "Harbour"});
  sktest::Xdotool({"key", "Return"});
  ASSERT_TRUE(sktest::WaitFor([&] { return !sheet->IsBusy() && fs::exists(folder + "/Harbour.JPG"); }, 10));
  // 7 on the other photo.
  const uint32_t other = doc->ItemName(sheet->VisibleCellToDocumentCell(0)) == "Harbour.JPG"
                             ? sheet->VisibleCellToDocumentCell(1)
                             : sheet->VisibleCellToDocumentCell(0);
  const std::string otherFile = doc->ItemPathToFile(other);
  clickPhoto(sheet->DocumentCellToVisibleCell(other));
  sktest::Xdotool({"key", "7"});
  ASSERT_TRUE(sktest::WaitFor([&] { return !sheet->IsBusy() && doc->ItemColorClass(other, prefs) == 7; }, 10));
  EXPECT_EQ(sktest::ExiftoolValue(otherFile, "XMP-skarda:ColorClass"), "7");

  Gtk::MenuBar* bar = sktest::FindMenuBar(window);
  ASSERT_NE(bar, nullptr);
  Gtk::Menu* edit = sktest::OpenMenu(*bar, "Edit");
  ASSERT_NE(edit, nullptr);
  Gtk::MenuItem* undo = sktest::LeadingUndoRedo(*edit).undo;
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(undo->get_label(), "_Undo Color Class");
  bar->cancel();
  sktest::Xdotool({"key", "ctrl+z"});
  ASSERT_TRUE(sktest::WaitFor([&] { return !sheet->IsBusy() && doc->ItemColorClass(other, prefs) == 0; }, 10));
  EXPECT_EQ(sktest::ExiftoolValue(otherFile, "XMP-skarda:ColorClass"), "0");
  // The rename stays.
  EXPECT_TRUE(fs::exists(folder + "/Harbour.JPG"));
  EXPECT_FALSE(fs::exists(folder + "/" + oldName));
}

}  // namespace
