// The Code Replacement dialog's Help button opens the help window over the dialog
// with the dialog's help text.
#include <gtest/gtest.h>
#include <gtkmm/textview.h>

#include <string>
#include <vector>

#include "GtkTestSupport.h"
#include "Source_GTK/VariablesDialogs/CodeReplacementDialogController.h"
#include "Variables/CCodeReplacementDialog.h"

namespace {

// Walks the widget tree depth first with its own stack and returns the text of the first text view
// it meets, or an empty string if there is none. Children go on the stack in order, so the last
// child is visited first.
std::string TextViewText(Gtk::Widget* root) {
  std::vector<Gtk::Widget*> stack = {root};
  while (!stack.empty()) {
    Gtk::Widget* w = stack.back();
    stack.pop_back();
    if (auto* view = dynamic_cast<Gtk::TextView*>(w)) return view->get_buffer()->get_text();
    if (auto* container = dynamic_cast<Gtk::Container*>(w))
      for (Gtk::Widget* child : container->get_children()) stack.push_back(child);
  }
  return "";
}

struct CodeReplacementHelpTest : sktest::GtkReady, ::testing::Test {};

}  // namespace

TEST_F(CodeReplacementHelpTest, HelpButtonShowsTheHelpWindow) {
  CodeReplacementDialog* dialog = CreateCodeReplacementDialog();
  ASSERT_NE(dialog, nullptr);
  std::string title, text;
  sktest::WhenModal([&](Gtk::Window& w) {
    // The handler for the help window is queued before Help is clicked, so it is already waiting
    // when that window opens over the dialog.
    sktest::WhenModal(
        [&](Gtk::Window& help) {
          title = help.get_title();
          text = TextViewText(&help);
          sktest::ClickButton(help, "OK");
        },
        5000, 2);
    sktest::ClickButton(w, "Help");
    sktest::ClickButton(w, "Cancel");
  });
  EXPECT_EQ(dialog->DoModal(), IDCANCEL);
  ReleaseCodeReplacementDialog(dialog);
  EXPECT_EQ(title, "Help");
  EXPECT_EQ(text, CCodeReplacementDialog::HelpText());
  // The heading is 22 characters long. This also rules out a match of two empty texts above.
  EXPECT_EQ(text.compare(0, 22, "About Code Replacement"), 0);
}
