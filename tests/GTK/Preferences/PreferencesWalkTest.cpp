// Skarda > Preferences… in a browser window: a change closed with OK is stored and
// read back; one closed with Cancel leaves the store as it was.
#include <gtest/gtest.h>
#include <gtkmm/spinbutton.h>

#include <string>

#include "Settings/CPreferences.h"
#include "Settings/PreferencesCaching.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace {

Gtk::Widget* FindNamed(Gtk::Widget* root, const std::string& name) {
  if (root->get_name() == name) return root;
  if (auto* container = dynamic_cast<Gtk::Container*>(root))
    for (Gtk::Widget* child : container->get_children())
      if (Gtk::Widget* found = FindNamed(child, name)) return found;
  return nullptr;
}

}  // namespace

class PreferencesWalkTest : public sktest::ShellBrowserFixture {};

TEST_F(PreferencesWalkTest, OkStoresTheChangeAndCancelDiscardsIt) {
  ASSERT_NE(controller.NewDocumentFromPath(sktest::MakeTempDir("photos"), nullptr), nullptr);
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);
  Gtk::MenuBar* bar = sktest::FindMenuBar(window);
  ASSERT_NE(bar, nullptr);
  Gtk::MenuItem* skarda = sktest::FindMenuItem(*bar, "Skarda");
  ASSERT_TRUE(skarda && skarda->get_submenu());
  Gtk::MenuItem* item = sktest::FindMenuItem(*skarda->get_submenu(), "Preferences…");
  ASSERT_NE(item, nullptr);

  struct Step {
    const char* button;
    int typed;
    int stored;
  };
  const Step steps[] = {{"OK", 40, 40}, {"Cancel", 99, 40}};
  for (const Step& step : steps) {
    std::string title;
    sktest::WhenModal([&](Gtk::Window& prefs) {
      title = prefs.get_title();
      auto* spin = dynamic_cast<Gtk::SpinButton*>(FindNamed(&prefs, "CacheAgeDays"));
      ASSERT_NE(spin, nullptr);
      spin->set_value(step.typed);
      sktest::ClickButton(prefs, step.button);
    });
    item->activate();
    EXPECT_EQ(title, "Preferences");
    EXPECT_EQ(SKModal::Depth(), 0);
    EXPECT_EQ(GetCachingSettings().cacheAgeDays, step.stored) << step.button;
    CPreferences::FlushPreferencesDB();
    EXPECT_EQ(CPreferences::GetPreferences()->GetInt("CacheAgeDays", 0), step.stored) << step.button;
  }
}
