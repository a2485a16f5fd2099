// The name dialog of a new multi-folder favourite: it shows the proposed name,
// OK answers the typed name, Cancel and an empty name answer "".
#include <gtest/gtest.h>
#include <gtkmm/entry.h>

#include <string>

#include "GtkTestSupport.h"
#include "Source_GTK/Shell/MultiFolderNameDialog.h"

namespace {

Gtk::Entry* FindEntry(Gtk::Widget* root) {
  if (auto* entry = dynamic_cast<Gtk::Entry*>(root)) return entry;
  if (auto* container = dynamic_cast<Gtk::Container*>(root))
    for (Gtk::Widget* child : container->get_children())
      if (Gtk::Entry* entry = FindEntry(child)) return entry;
  return nullptr;
}

struct NameDialogTest : sktest::GtkReady, ::testing::Test {
  // Runs the dialog; `act` types into it and presses a button.
  std::string Run(const std::string& proposed, std::function<void(Gtk::Window&, Gtk::Entry&)> act) {
    bool ran = false;
    sktest::WhenModal([&](Gtk::Window& window) {
      Gtk::Entry* entry = FindEntry(&window);
      ASSERT_NE(entry, nullptr);
      ran = true;
      act(window, *entry);
    });
    std::string result = RunMultiFolderNameDialog(proposed);
    EXPECT_TRUE(ran);
    return result;
  }
};

}  // namespace

TEST_F(NameDialogTest, OkAnswersTheTypedName) {
  std::string shown;
  EXPECT_EQ(Run("Trip", [&](Gtk::Window& window, Gtk::Entry& entry) {
              shown = entry.get_text();
              entry.set_text("Weekend: Alps");
              sktest::ClickButton(window, "OK");
            }),
            "Weekend: Alps");
  EXPECT_EQ(shown, "Trip");
  // The proposed name is taken as it is.
  EXPECT_EQ(Run("Trip", [](Gtk::Window& window, Gtk::Entry&) { sktest::ClickButton(window, "OK"); }), "Trip");
  EXPECT_EQ(SKModal::Depth(), 0);
}

TEST_F(NameDialogTest, CancelAndEmptyNameAnswerNothing) {
  EXPECT_EQ(Run("Trip", [](Gtk::Window& window, Gtk::Entry& entry) {
              entry.set_text("Other");
              sktest::ClickButton(window, "Cancel");
            }),
            "");
  EXPECT_EQ(Run("Trip", [](Gtk::Window& window, Gtk::Entry& entry) {
              entry.set_text("");
              sktest::ClickButton(window, "OK");
            }),
            "");
  EXPECT_EQ(SKModal::Depth(), 0);
}
