// Snapshot buttons in GUI walks: a name dialog that answers a set name, and the
// choice of an entry of a snapshot button's menu as the user makes it.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/menu.h>

#include <deque>
#include <string>

#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "tests/support/GtkTestSupport.h"
#include "Foundation/ScopedProgramService.h"

namespace sktest {

// The snapshot name dialog answers with the next of `names`, once they are used up
// with `name` ("" is Cancel); Alt counts as never held. Installs itself for its
// lifetime and puts back what was there.
class NamedSnapshots : public SnapshotMenuServices {
 public:
  NamedSnapshots() = default;
  NamedSnapshots(const NamedSnapshots&) = delete;
  NamedSnapshots& operator=(const NamedSnapshots&) = delete;

  std::string RunNameDialog(const std::string&, const std::string&, CWnd*) override {
    if (names.empty()) return name;
    std::string next = names.front();
    names.pop_front();
    return next;
  }
  bool IsOptionKeyDown() override { return false; }
  std::deque<std::string> names;
  std::string name;

 private:
  ScopedProgramService<SnapshotMenuServices*> m_handedOver{&ProgramServices::snapshotMenus, this};
};

// Clicks the snapshot (lightning) button and activates the entry `title` of its menu.
inline void ChooseSnapshot(Gtk::Button* button, const std::string& title,
                           std::source_location where = std::source_location::current()) {
  ASSERT_NE(button, nullptr);
  button->clicked();
  PumpEvents(50);
  GList* menus = gtk_menu_get_for_attach_widget(GTK_WIDGET(button->gobj()));
  ASSERT_NE(menus, nullptr);
  Gtk::Menu* menu = Glib::wrap(GTK_MENU(menus->data));
  Gtk::MenuItem* item = FindMenuItem(*menu, title);
  ASSERT_NE(item, nullptr) << title;
  menu->popdown();
  NoteStep(("the action of the snapshot entry " + title).c_str(), where);
  item->activate();
  PumpEvents(50);
}

}  // namespace sktest
