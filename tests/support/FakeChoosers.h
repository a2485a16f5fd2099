// Stand-ins for what a user answers in the outside panels of a walk: the file
// choosers (each answer taken in turn, none left means Cancel) and the snapshot
// name dialog. Each installs itself for its lifetime and puts back what was there.
// Also the pick of a lightning button's menu entry.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm/button.h>

#include <deque>
#include <string>
#include <vector>

#include "Settings/DiskUtilsChoosers.h"
#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "tests/support/GtkTestSupport.h"

namespace sktest {

class QueuedChoosers : public DiskUtils::ChooserPanels {
 public:
  QueuedChoosers() : m_previous(DiskUtils::GetChooserPanels()) { DiskUtils::SetChooserPanels(this); }
  ~QueuedChoosers() override { DiskUtils::SetChooserPanels(m_previous); }
  QueuedChoosers(const QueuedChoosers&) = delete;
  QueuedChoosers& operator=(const QueuedChoosers&) = delete;

  bool ChooseDirectory(std::string& out, const std::string&, const std::string& title, bool) override {
    return Next(out, title);
  }
  bool ChooseFile(std::string& out, const std::string&, const std::string& title, const std::vector<std::string>*,
                  bool) override {
    return Next(out, title);
  }
  bool ChooseFiles(std::vector<std::string>& out, const std::string&, const std::string& title,
                   const std::vector<std::string>*, bool) override {
    std::string one;
    if (!Next(one, title)) return false;
    out.push_back(one);
    return true;
  }
  bool SaveFile(std::string& out, const std::string&, const std::string& defaultName, const std::string& title,
                const std::vector<std::string>*) override {
    defaultNames.push_back(defaultName);
    return Next(out, title);
  }

  std::deque<std::string> answers;
  std::vector<std::string> titles;        // every panel shown, in order
  std::vector<std::string> defaultNames;  // the save panels' proposed names

 private:
  bool Next(std::string& out, const std::string& title) {
    titles.push_back(title);
    if (answers.empty()) return false;
    out = answers.front();
    answers.pop_front();
    return true;
  }
  DiskUtils::ChooserPanels* m_previous;
};

// The snapshot name dialog answers `name` ("" is Cancel); the keyboard shows no Alt.
class NamedSnapshotServices : public SnapshotMenuServices {
 public:
  NamedSnapshotServices() : m_previous(&GetSnapshotMenuServices()) { SetSnapshotMenuServices(this); }
  ~NamedSnapshotServices() override { SetSnapshotMenuServices(m_previous); }
  NamedSnapshotServices(const NamedSnapshotServices&) = delete;
  NamedSnapshotServices& operator=(const NamedSnapshotServices&) = delete;

  std::string RunNameDialog(const std::string&, const std::string&, CWnd*) override { return name; }
  bool IsOptionKeyDown() override { return false; }
  std::string name;

 private:
  SnapshotMenuServices* m_previous;
};

// Clicks a lightning button as the user does and chooses the entry `title` of the
// menu it pops up.
inline void ChooseSnapshotEntry(Gtk::Button& button, const std::string& title) {
  button.clicked();
  GList* menus = gtk_menu_get_for_attach_widget(GTK_WIDGET(button.gobj()));
  ASSERT_NE(menus, nullptr);
  Gtk::Menu* menu = Glib::wrap(GTK_MENU(menus->data));
  Gtk::MenuItem* item = FindMenuItem(*menu, title);
  ASSERT_NE(item, nullptr) << title;
  menu->popdown();
  item->activate();
  PumpEvents(50);
}

}  // namespace sktest
