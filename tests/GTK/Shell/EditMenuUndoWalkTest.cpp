// The Edit menu's Undo and Redo walked on the browser's quick-search field: typed
// with the real keyboard, the menu checks the focused field's history as it opens,
// shows Ctrl+Z and Shift+Ctrl+Z without owning those keys, and undoes and redoes.
#include <gtest/gtest.h>
#include <gtkmm/accellabel.h>
#include <gtkmm/menubar.h>
#include <gtkmm/searchentry.h>

#include <string>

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

class EditMenuUndoWalkTest : public sktest::ShellBrowserFixture {};

TEST_F(EditMenuUndoWalkTest, UndoAndRedoActOnTheQuickSearchFieldBeingTyped) {
  if (sktest::FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed (scripts/deps adds it)";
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

}  // namespace
