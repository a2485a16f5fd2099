// One rule row of the search panel: the criteria menu, the editor of the chosen
// type (numbers, text with its match mode, orientation, flash, file type, size,
// dates) and the "+" and "−" buttons. The values live in the widgets; Values()
// reads them into the portable rule. The editors sit in tabless tab views whose
// empty area lets a click through to the row, which it selects.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/calendar.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/listbox.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>
#include <gtkmm/spinbutton.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Search/RuleCriteria.h"
#include "Source_GTK/Framework/SmallControls.h"

// A button showing a local date and time, with a calendar and hour and minute
// spin buttons in its popover.
class RuleDatePicker : public Gtk::MenuButton {
 public:
  RuleDatePicker();
  int64_t Time() const { return m_time; }
  void SetTime(int64_t unixTime);

 private:
  void FromControls();
  void ShowTime();
  int64_t m_time = 0;
  bool m_filling = false;
  Gtk::Popover m_popover;
  Gtk::Box m_box{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Calendar m_calendar;
  Gtk::Box m_clock{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::SpinButton m_hour, m_minute;
};

class RuleCriteriaController {
 public:
  explicit RuleCriteriaController(const RuleCriteriaValues& values);
  Gtk::ListBoxRow& Row() { return m_row; }

  int SelectedRuleCriteriaType() const { return m_type; }
  // Shows the editor of the type's editor kind; values of an editor stay while another is shown.
  void SetSelectedRuleCriteriaType(int type);
  RuleCriteriaValues Values() const;
  void SetValues(const RuleCriteriaValues& values);
  std::optional<std::string> SelectedRuleQuery() const { return RuleCriteriaFragment(Values()); }

  // The panel's answers: which types may be chosen, and what the buttons do.
  std::function<bool(int type)> isTypeFree;
  std::function<void(RuleCriteriaController&, int type)> onChangeType;
  std::function<void(RuleCriteriaController&)> onAdd, onRemove;
  void SetButtons(bool canAdd, bool canRemove);

  // The widgets the walk tests drive.
  Gtk::Button& CriteriaButton() { return m_criteria; }
  Gtk::Entry& StringValueEntry() { return m_stringValue; }
  Gtk::ComboBoxText& StringCompareMenu() { return m_stringCompare; }
  Gtk::ComboBoxText& StringMatchModeMenu() { return m_stringMode; }
  Gtk::Entry& NaturalValueEntry() { return m_naturalValue; }
  Gtk::ComboBoxText& FlashMenu() { return m_flash; }
  RuleDatePicker& BetweenStartPicker() { return m_betweenStart; }
  RuleDatePicker& BetweenEndPicker() { return m_betweenEnd; }
  // The tab view of the type editors, and the date editor's own (one page per date comparison kind).
  NoHitTabView& EditorsView() { return m_editors; }
  NoHitTabView& DateEditorView() { return m_dateTabs; }
  // The criteria menu last popped up (null before), its entries in type order.
  Gtk::Menu* CriteriaMenu() { return m_menu.get(); }
  const std::vector<Gtk::MenuItem*>& CriteriaMenuItems() const { return m_menuItems; }
  // Greys the entries of the types other rows now hold, while the menu is open too.
  void RefreshCriteriaMenu();

 private:
  void PopUpCriteriaMenu();
  void ShowDateTab();

  int m_type = 0;
  Gtk::ListBoxRow m_row;
  Gtk::Box m_box{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Button m_criteria;
  NoHitTabView m_editors;
  Gtk::Box m_natural{Gtk::ORIENTATION_HORIZONTAL, 4}, m_float{Gtk::ORIENTATION_HORIZONTAL, 4},
      m_string{Gtk::ORIENTATION_HORIZONTAL, 4}, m_orientationBox{Gtk::ORIENTATION_HORIZONTAL, 4},
      m_fourCCBox{Gtk::ORIENTATION_HORIZONTAL, 4}, m_flashBox{Gtk::ORIENTATION_HORIZONTAL, 4},
      m_fileSize{Gtk::ORIENTATION_HORIZONTAL, 4}, m_date{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::ComboBoxText m_naturalCompare, m_floatCompare, m_stringCompare, m_stringMode, m_orientation, m_flash,
      m_fileSizeCompare, m_fileSizeUnits, m_dateCompare, m_withinUnits;
  Gtk::Entry m_naturalValue, m_floatValue, m_stringValue, m_fourCharCode;
  Gtk::SpinButton m_fileSizeValue, m_withinValue;
  NoHitTabView m_dateTabs;
  Gtk::Box m_dateNone{Gtk::ORIENTATION_HORIZONTAL}, m_dateWithin{Gtk::ORIENTATION_HORIZONTAL, 4},
      m_dateOne{Gtk::ORIENTATION_HORIZONTAL, 4}, m_dateTwo{Gtk::ORIENTATION_HORIZONTAL, 4};
  RuleDatePicker m_specific, m_betweenStart, m_betweenEnd;
  Gtk::Button m_add{"+"}, m_remove{"\u2212"};
  std::unique_ptr<Gtk::Menu> m_menu;
  std::vector<Gtk::MenuItem*> m_menuItems;  // the menu's own
};
