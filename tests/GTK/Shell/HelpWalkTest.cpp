// The help window as a user meets it: Tools > Code Replacements…, its Help button
// shows the dialog's help text read-only over it, and the help window moved and
// closed opens again where it was.
#include <gtest/gtest.h>
#include <gtkmm/menubar.h>
#include <gtkmm/textview.h>

#include <string>
#include <vector>

#include "Settings/CPreferences.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Variables/CCodeReplacementDialog.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// Depth-first search in child order that tests the widget itself before its children, so the first
// match wins. Returns null when the tree holds no text view.
Gtk::TextView* FindTextView(Gtk::Widget* root) {
  if (auto* view = dynamic_cast<Gtk::TextView*>(root)) return view;
  if (auto* container = dynamic_cast<Gtk::Container*>(root))
    for (Gtk::Widget* child : container->get_children())
      if (Gtk::TextView* view = FindTextView(child)) return view;
  return nullptr;
}

}  // namespace

class HelpWalkTest : public sktest::ShellBrowserFixture {};

TEST_F(HelpWalkTest, CodeReplacementsHelpShowsItsTextAndReopensWhereItWasClosed) {
  const std::string photos = sktest::MakeTempDir("photos");
  ASSERT_NE(controller.NewDocumentFromPath(photos, nullptr), nullptr);
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);
  Gtk::MenuItem* replacements = sktest::MenuBarItem(window, "Tools", "Code Replacements…");
  ASSERT_NE(replacements, nullptr);

  // Opens Help in the Code Replacements window; `inHelp` runs on the help window.
  auto runHelp = [&](const std::function<void(Gtk::Window&)>& inHelp) {
    // Stays false if the inner handler never runs; without it, the checks inside `inHelp` would be
    // skipped and the test would still pass.
    bool helpShown = false;
    sktest::WhenModal([&](Gtk::Window& dialog) {
      // Each handler is set before the action that opens its window: this one before the Help
      // click, the outer one before the menu item is activated.
      sktest::WhenModal(
          [&](Gtk::Window& help) {
            helpShown = true;
            sktest::PumpEvents(100);
            inHelp(help);
            sktest::ClickButton(help, "OK");
          },
          30000, 2);
      sktest::ClickButton(dialog, "Help");
      sktest::ClickButton(dialog, "Cancel");
    });
    replacements->activate();
    EXPECT_TRUE(helpShown);
    EXPECT_EQ(SKModal::Depth(), 0);
  };

  runHelp([](Gtk::Window& help) {
    Gtk::TextView* text = FindTextView(&help);
    // A failed ASSERT leaves just this lambda, so `runHelp` still clicks OK and Cancel and no
    // dialog stays open.
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->get_buffer()->get_text(), CCodeReplacementDialog::HelpText());
    EXPECT_FALSE(text->get_editable());
    help.move(300, 220);
    // A window move takes effect asynchronously; OK must not close the window before the new
    // position reads back, or the old one could be stored.
    sktest::WaitFor([&] {
      int x = 0, y = 0;
      help.get_position(x, y);
      return x == 300 && y == 220;
    }, 5);
  });
  EXPECT_EQ(CPreferences::GetPreferences()->GetString("HelpDialog_Position", ""), "300, 220");
  // Starting at -1 makes the checks below fail if the second help window never appears.
  int x = -1, y = -1;
  runHelp([&](Gtk::Window& help) { help.get_position(x, y); });
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 220);
}
