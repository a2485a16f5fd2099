// Walks a snapshot as a user does: Tools > User/Client Variables, a click on the
// client lightning button, Save... named in the name dialog, then after a change
// the saved snapshot chosen from the same menu brings the values back. Mouse and
// keys come through the X server (xdotool).
#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/menubar.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "tests/support/GuiWalkSupport.h"
#include "Foundation/AppUtilsCommon.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKNative.h"
#include "Source_GTK/Framework/SnapshotNameDialog.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Source_GTK/VariablesDialogs/UserClientVariablesDialogController.h"
#include "Variables/UserClientValues.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

// Drives one modal dialog, and a second one nested in it, from inside a single menu activation.
// Each dialog's handler is handed to WhenModal before the action that opens that dialog, because
// the code behind the opening call does not run on until the dialog has closed. The outer handler
// does the whole walk and copies the dialog's title into a local of the test. The checks after
// activate() then look at what outlives the dialog: that title, the global job values and the
// modal depth.
extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

namespace {

using sktest::WaitFor;
using sktest::FindProgram;
using sktest::XidOf;
using sktest::ClickWidget;
using sktest::MappedMenuOf;

// Labels come in menu order. A separator is a Gtk::MenuItem too, so it adds an empty string:
// Save..., a separator and one snapshot give {"Save...", "", "studio-one"}.
std::vector<std::string> Titles(Gtk::Menu& menu) {
  std::vector<std::string> titles;
  for (Gtk::Widget* child : menu.get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(child)) titles.push_back(item->get_label());
  return titles;
}

}  // namespace

class SnapshotWalkTest : public sktest::ShellBrowserFixture {};

TEST_F(SnapshotWalkTest, SavesAndLoadsAClientSnapshotFromTheToolsMenu) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  const std::string photos = sktest::MakeTempDir("photos");
  ASSERT_NE(controller.NewDocumentFromPath(photos, nullptr), nullptr);
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);
  Gtk::MenuBar* bar = sktest::FindMenuBar(window);
  ASSERT_NE(bar, nullptr);
  Gtk::MenuItem* tools = sktest::FindMenuItem(*bar, "Tools");
  ASSERT_TRUE(tools && tools->get_submenu());
  Gtk::MenuItem* variables = sktest::FindMenuItem(*tools->get_submenu(), "User/Client Variables…");
  ASSERT_NE(variables, nullptr);
  // Default values go to both the preferences and the global copy, so names left by an earlier
  // test can't satisfy the checks below.
  UserClientJobValues values;
  values.SaveToPreferences();
  SetGlobalUserClientJobValues(values);

  const std::string folder = AppUtils::GetPreferencesFolderPath() + "UserClientVariablesDialogClientSettings/";
  // Stays empty unless the handler gets as far as its last steps, so the comparison after
  // activate() also shows that the walk was completed.
  std::string title;
  sktest::WhenModal([&](Gtk::Window& dialog) {
    auto* clientName = dynamic_cast<Gtk::Entry*>(SKFindWidgetWithTag(&dialog, 1016));
    auto* userName = dynamic_cast<Gtk::Entry*>(SKFindWidgetWithTag(&dialog, 1001));
    Gtk::Widget* lightning = SKFindWidgetWithTag(&dialog, UserClientVariablesDialog::kClientSnapshotButtonTag);
    // A failed ASSERT returns from this lambda only, not from the test body.
    ASSERT_TRUE(clientName && userName && lightning);
    clientName->set_text("Ann");
    userName->set_text("Me");
    sktest::XdotoolOk({"windowfocus", "--sync", XidOf(dialog)});

    // Save... names the snapshot; the name dialog cleans the slash.
    ClickWidget(*lightning);
    ASSERT_TRUE(WaitFor([&] { return MappedMenuOf(*lightning) != nullptr; }, 5));
    EXPECT_EQ(Titles(*MappedMenuOf(*lightning)), std::vector<std::string>{"Save..."});
    sktest::WhenModal(
        [](Gtk::Window& names) {
          auto* entry = dynamic_cast<Gtk::Entry*>(SKFindWidgetWithTag(&names, CSnapshotNameDialog::kNameEditID));
          ASSERT_NE(entry, nullptr);
          sktest::XdotoolOk({"windowfocus", "--sync", XidOf(names)});
          sktest::XdotoolOk({"type", "--delay", "20", "studio/one"});
          EXPECT_EQ(entry->get_text(), "studio-one");
          sktest::XdotoolOk({"key", "Return"});
        },
        5000, 2);
    sktest::XdotoolOk({"key", "Down", "Return"});
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(folder + "studio-one.snap"); }, 10));
    EXPECT_EQ(dialog.get_title(), "User/Client Variables : studio-one");

    // After a change, the saved snapshot brings the client side back only.
    clientName->set_text("Zed");
    // Both sides change, so the two can be told apart: a load that also touched the user side
    // would put "Me" back.
    userName->set_text("Other");
    ClickWidget(*lightning);
    ASSERT_TRUE(WaitFor([&] { return MappedMenuOf(*lightning) != nullptr; }, 5));
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(Titles(*MappedMenuOf(*lightning)), (std::vector<std::string>{"Save...", "", "studio-one"}));
    // The first Down lands on Save..., the second passes over the separator to studio-one.
    sktest::XdotoolOk({"key", "Down", "Down", "Return"});
    EXPECT_TRUE(WaitFor([&] { return clientName->get_text() == "Ann"; }, 5)) << clientName->get_text();
    EXPECT_EQ(userName->get_text(), "Other");
    title = dialog.get_title();
    sktest::ClickButton(dialog, "OK");
  });
  variables->activate();
  EXPECT_EQ(title, "User/Client Variables : studio-one");
  // Loading filled only the dialog's entry; OK is what carries "Ann" into the global values.
  EXPECT_EQ(GetGlobalUserClientJobValues().m_clientName, "Ann");
  EXPECT_EQ(SKModal::Depth(), 0);
}
