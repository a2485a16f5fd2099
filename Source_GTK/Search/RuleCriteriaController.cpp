/*
 * Builds the widgets of one search rule and moves a RuleCriteriaValues into and out of them. The
 * menus carry their numeric codes as row ids, so Select and Tag translate between code and row
 * without depending on the display order. SetValues fills the editors of every type and Values
 * reads them all back, whichever one is showing. The row does not change its own type or add and
 * remove rows: it reports the wish through its callbacks, and the owner answers by calling
 * SetSelectedRuleCriteriaType. The date picker holds its time in m_time and keeps the calendar,
 * the spin buttons and the label in step with it.
 */
#include "Source_GTK/Search/RuleCriteriaController.h"

#include <glib.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include <cstdio>
#include <ctime>

namespace {

// The tag becomes the row's id, so rows may be listed in another order than their codes, as the
// flash menu does with 1 before 0.
void Fill(Gtk::ComboBoxText& menu, std::initializer_list<std::pair<int, const char*>> items) {
  for (const auto& [tag, title] : items) menu.append(std::to_string(tag), title);
}
// The fallback is used when no row is active.
int Tag(const Gtk::ComboBoxText& menu, int fallback) {
  const Glib::ustring id = menu.get_active_id();
  return id.empty() ? fallback : std::atoi(id.c_str());
}
// A code the menu does not list selects the first row. An orientation of 0, for example, has no
// row and shows as "Normal", which Tag then reads back as 1.
void Select(Gtk::ComboBoxText& menu, int tag) {
  if (!menu.set_active_id(std::to_string(tag))) menu.set_active(0);
}
void FillNumeric(Gtk::ComboBoxText& menu) {
  Fill(menu, {{0, "is at most"}, {1, "is less than"}, {2, "is"}, {3, "is greater than"}, {4, "is at least"}});
}

// Typing into a number field keeps digits (and, for decimals, one point) only.
void AcceptNumbers(Gtk::Entry& entry, bool decimals) {
  entry.signal_insert_text().connect(
      [&entry, decimals](const Glib::ustring& text, int*) {
        // The field's present text counts too: with "1.5" in it, inserting ".2" is refused. Within
        // one insertion, "1.2.3" fails at its second point.
        bool point = entry.get_text().find('.') != Glib::ustring::npos;
        for (gunichar c : text) {
          if (c >= '0' && c <= '9') continue;
          if (decimals && c == '.' && !point) {
            point = true;
            continue;
          }
          // One bad character refuses the whole insertion, so pasting "12a" adds nothing. This
          // works because the handler is connected to run before the entry's own (the false
          // below), which would otherwise have put the text in already.
          g_signal_stop_emission_by_name(entry.gobj(), "insert-text");
          entry.error_bell();
          return;
        }
      },
      false);
}

}  // namespace

// ---- Date picker ----

RuleDatePicker::RuleDatePicker() {
  m_hour.set_range(0, 23);
  m_minute.set_range(0, 59);
  for (Gtk::SpinButton* spin : {&m_hour, &m_minute}) {
    spin->set_increments(1, 10);
    spin->set_numeric(true);
    // Going past 59 minutes returns to 0 and leaves the hour alone, since the two buttons are not
    // linked.
    spin->set_wrap(true);
    spin->signal_value_changed().connect([this] { FromControls(); });
  }
  m_calendar.signal_day_selected().connect([this] { FromControls(); });
  m_clock.pack_start(*Gtk::manage(new Gtk::Label("Time:")), Gtk::PACK_SHRINK);
  m_clock.pack_start(m_hour, Gtk::PACK_SHRINK);
  m_clock.pack_start(*Gtk::manage(new Gtk::Label(":")), Gtk::PACK_SHRINK);
  m_clock.pack_start(m_minute, Gtk::PACK_SHRINK);
  m_box.set_border_width(6);
  m_box.pack_start(m_calendar, Gtk::PACK_SHRINK);
  m_box.pack_start(m_clock, Gtk::PACK_SHRINK);
  m_box.show_all();
  m_popover.add(m_box);
  set_popover(m_popover);
  // Comes last because it fills the calendar and spin buttons set up above. A new picker thus
  // shows the present time until its owner sets another.
  SetTime(std::time(nullptr));
}

void RuleDatePicker::SetTime(int64_t unixTime) {
  m_time = unixTime;
  const RuleLocalDate d = RuleLocalDateOf(unixTime);
  // The setters below fire the signals that lead to FromControls. Without this flag, selecting the
  // day would write m_time from the new day and the old hour.
  m_filling = true;
  // Gtk::Calendar counts months from 0 and RuleLocalDate from 1, so December goes in as 11;
  // FromControls adds the 1 again.
  m_calendar.select_month(d.month - 1, d.year);
  m_calendar.select_day(d.day);
  m_hour.set_value(d.hour);
  m_minute.set_value(d.minute);
  m_filling = false;
  ShowTime();
}

void RuleDatePicker::FromControls() {
  if (m_filling) return;
  unsigned year = 0, month = 0, day = 0;
  m_calendar.get_date(year, month, day);
  // Starts from the current time, so that whatever the controls do not show is carried over.
  RuleLocalDate d = RuleLocalDateOf(m_time);
  d.year = static_cast<int>(year);
  d.month = static_cast<int>(month) + 1;
  // The calendar reports day 0 when no day is selected; the first of the month is taken then.
  d.day = static_cast<int>(day ? day : 1);
  d.hour = m_hour.get_value_as_int();
  d.minute = m_minute.get_value_as_int();
  // A result of 0 leaves the old time in place, and the label goes on showing it.
  if (const int64_t t = RuleUnixTimeOf(d)) m_time = t;
  ShowTime();
}

// The label is written from m_time, not from the controls, so it shows what Time() returns. The
// fields are padded with zeros, as in "2024-03-05 09:07".
void RuleDatePicker::ShowTime() {
  const RuleLocalDate d = RuleLocalDateOf(m_time);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", d.year, d.month, d.day, d.hour, d.minute);
  set_label(text);
}

// ---- Rule row ----

RuleCriteriaController::RuleCriteriaController(const RuleCriteriaValues& values) {
  FillNumeric(m_naturalCompare);
  FillNumeric(m_floatCompare);
  FillNumeric(m_fileSizeCompare);
  Fill(m_stringCompare, {{0, "contains"}, {1, "begins with"}, {2, "ends with"}, {3, "is"}});
  Fill(m_stringMode, {{0, "exactly"}, {1, "any of"}, {2, "all of"}});
  Fill(m_orientation, {{1, "Normal"},
                       {2, "Mirrored"},
                       {3, "Rotated 180°"},
                       {4, "Mirrored vertically"},
                       {5, "Mirrored, rotated 90° counter-clockwise"},
                       {6, "Rotated 90° clockwise"},
                       {7, "Mirrored, rotated 90° clockwise"},
                       {8, "Rotated 90° counter-clockwise"}});
  Fill(m_flash, {{1, "Fired"}, {0, "Did not fire"}});
  Fill(m_fileSizeUnits, {{0, "KB"}, {1, "MB"}, {2, "GB"}});
  Fill(m_dateCompare, {{0, "is today"},
                       {1, "is since yesterday"},
                       {2, "is this week"},
                       {3, "is within the last two weeks"},
                       {4, "is this month"},
                       {5, "is within the last two months"},
                       {6, "is within the last"},
                       {7, "is exactly"},
                       {8, "is before"},
                       {9, "is after"},
                       {10, "is between"}});
  // The ids are lengths in days: "3 weeks" is read back as withinValue 3 with withinUnits 7.
  Fill(m_withinUnits, {{1, "days"}, {7, "weeks"}, {30, "months"}, {365, "years"}});
  m_fileSizeValue.set_range(0, 1e9);
  m_fileSizeValue.set_digits(2);
  m_fileSizeValue.set_increments(0.5, 10);
  m_fileSizeValue.set_numeric(true);
  // The range starts at 1, so a stored value of 0 is raised to 1 when SetValues puts it in.
  m_withinValue.set_range(1, 100000);
  m_withinValue.set_increments(1, 10);
  m_withinValue.set_numeric(true);
  AcceptNumbers(m_naturalValue, false);
  AcceptNumbers(m_floatValue, true);
  m_fourCharCode.set_max_length(4);
  m_fourCharCode.set_width_chars(5);
  m_stringValue.set_hexpand(true);

  // Widgets that ask for horizontal expansion get the spare width. The flag is read while packing,
  // so set_hexpand must come before the call, as it does for m_stringValue and m_dateTabs.
  auto pack = [](Gtk::Box& box, std::initializer_list<Gtk::Widget*> widgets) {
    for (Gtk::Widget* w : widgets) box.pack_start(*w, w->get_hexpand() ? Gtk::PACK_EXPAND_WIDGET : Gtk::PACK_SHRINK);
  };
  pack(m_natural, {&m_naturalCompare, &m_naturalValue});
  pack(m_float, {&m_floatCompare, &m_floatValue});
  pack(m_string, {&m_stringCompare, &m_stringMode, &m_stringValue});
  pack(m_orientationBox, {&m_orientation});
  pack(m_fourCCBox, {&m_fourCharCode});
  pack(m_flashBox, {&m_flash});
  pack(m_fileSize, {&m_fileSizeCompare, &m_fileSizeValue, &m_fileSizeUnits});
  pack(m_dateWithin, {&m_withinValue, &m_withinUnits});
  pack(m_dateOne, {&m_specific});
  m_dateTwo.pack_start(m_betweenStart, Gtk::PACK_SHRINK);
  m_dateTwo.pack_start(*Gtk::manage(new Gtk::Label("and")), Gtk::PACK_SHRINK);
  m_dateTwo.pack_start(m_betweenEnd, Gtk::PACK_SHRINK);
  m_dateTabs.MakeTabless();
  // The page order must agree with the index DateComparatorTab returns, because ShowDateTab passes
  // that straight to ShowPage.
  for (Gtk::Box* page : {&m_dateNone, &m_dateWithin, &m_dateOne, &m_dateTwo}) m_dateTabs.AddPage(*page);
  m_dateTabs.set_hexpand(true);
  pack(m_date, {&m_dateCompare, &m_dateTabs});
  // The position in this array is the editor number in RuleCriteriaType. A new editor needs its
  // box at the matching index, or the wrong page shows for the type.
  Gtk::Box* pages[kRuleEditorTypeCount] = {&m_natural,  &m_float,     &m_string,   &m_orientationBox,
                                           &m_fourCCBox, &m_flashBox, &m_fileSize, &m_date};
  m_editors.MakeTabless();
  for (Gtk::Box* page : pages) m_editors.AddPage(*page);
  m_editors.set_hexpand(true);
  m_dateCompare.signal_changed().connect([this] { ShowDateTab(); });

  m_criteria.set_size_request(170, -1);
  m_criteria.signal_clicked().connect([this] { PopUpCriteriaMenu(); });
  // The owner sets the callbacks after construction, so they are tested at click time.
  m_add.signal_clicked().connect([this] {
    if (onAdd) onAdd(*this);
  });
  m_remove.signal_clicked().connect([this] {
    if (onRemove) onRemove(*this);
  });
  m_box.set_border_width(3);
  m_box.pack_start(m_criteria, Gtk::PACK_SHRINK);
  m_box.pack_start(m_editors, Gtk::PACK_EXPAND_WIDGET);
  m_box.pack_start(m_add, Gtk::PACK_SHRINK);
  m_box.pack_start(m_remove, Gtk::PACK_SHRINK);
  m_row.add(m_box);
  m_row.show_all();
  // Needs the filled menus and the added pages, hence the last step.
  SetValues(values);
}

// Changes the display and m_type without telling the owner, who must keep its own record of taken
// types. A type out of range is ignored and the row stays as it was.
void RuleCriteriaController::SetSelectedRuleCriteriaType(int type) {
  if (type < 0 || type >= kRuleCriteriaTypeCount) return;
  m_type = type;
  const RuleCriteriaType& info = RuleCriteriaTypeAt(type);
  m_criteria.set_label(info.name);
  m_editors.ShowPage(info.editor);
}

void RuleCriteriaController::ShowDateTab() {
  const int tab = DateComparatorTab(Tag(m_dateCompare, 0));
  m_dateTabs.ShowPage(tab);
}

// Reads the hidden editors as well, so what was typed for another type is not lost. SetValues
// leaves a row active in each menu, so the fallback codes matter only if a menu loses its
// selection.
RuleCriteriaValues RuleCriteriaController::Values() const {
  RuleCriteriaValues v;
  v.type = m_type;
  v.naturalCompare = Tag(m_naturalCompare, 4);
  v.naturalValue = m_naturalValue.get_text();
  v.floatCompare = Tag(m_floatCompare, 4);
  v.floatValue = m_floatValue.get_text();
  v.stringCompare = Tag(m_stringCompare, 0);
  v.stringMatchMode = Tag(m_stringMode, 0);
  v.stringValue = m_stringValue.get_text();
  v.orientation = static_cast<unsigned>(Tag(m_orientation, 1));
  v.fourCharCode = m_fourCharCode.get_text();
  v.flash = static_cast<unsigned>(Tag(m_flash, 1));
  v.fileSizeCompare = Tag(m_fileSizeCompare, 3);
  v.fileSize = m_fileSizeValue.get_value();
  v.fileSizeUnits = Tag(m_fileSizeUnits, 1);
  v.dateCompare = Tag(m_dateCompare, 0);
  v.withinValue = static_cast<unsigned>(m_withinValue.get_value_as_int());
  v.withinUnits = static_cast<unsigned>(Tag(m_withinUnits, 1));
  v.specificDate = m_specific.Time();
  v.betweenStart = m_betweenStart.Time();
  v.betweenEnd = m_betweenEnd.Time();
  return v;
}

void RuleCriteriaController::SetValues(const RuleCriteriaValues& v) {
  Select(m_naturalCompare, v.naturalCompare);
  m_naturalValue.set_text(v.naturalValue);
  Select(m_floatCompare, v.floatCompare);
  m_floatValue.set_text(v.floatValue);
  Select(m_stringCompare, v.stringCompare);
  Select(m_stringMode, v.stringMatchMode);
  m_stringValue.set_text(v.stringValue);
  Select(m_orientation, static_cast<int>(v.orientation));
  m_fourCharCode.set_text(v.fourCharCode);
  Select(m_flash, static_cast<int>(v.flash));
  Select(m_fileSizeCompare, v.fileSizeCompare);
  m_fileSizeValue.set_value(v.fileSize);
  Select(m_fileSizeUnits, v.fileSizeUnits);
  Select(m_dateCompare, v.dateCompare);
  m_withinValue.set_value(v.withinValue);
  Select(m_withinUnits, static_cast<int>(v.withinUnits));
  m_specific.SetTime(v.specificDate);
  m_betweenStart.SetTime(v.betweenStart);
  m_betweenEnd.SetTime(v.betweenEnd);
  // The menu's changed signal does not fire when the comparison was already selected, so the page
  // is set explicitly.
  ShowDateTab();
  SetSelectedRuleCriteriaType(v.type);
}

void RuleCriteriaController::SetButtons(bool canAdd, bool canRemove) {
  m_add.set_sensitive(canAdd);
  m_remove.set_sensitive(canRemove);
}

void RuleCriteriaController::PopUpCriteriaMenu() {
  // Replacing the menu destroys the previous one together with its items, so the pointers in
  // m_menuItems are dropped right after. The menu is a member because it must live on after
  // popup_at_widget returns.
  m_menu = std::make_unique<Gtk::Menu>();
  m_menuItems.clear();
  for (int type = 0; type < kRuleCriteriaTypeCount; ++type) {
    auto* item = Gtk::manage(new Gtk::MenuItem(RuleCriteriaTypeAt(type).name));
    item->signal_activate().connect([this, type] {
      // Choosing the row's present type does nothing. For another type the owner decides, and the
      // label and editor change only when it calls back.
      if (type != m_type && onChangeType) onChangeType(*this, type);
    });
    m_menu->append(*item);
    // Items are added in type order, so the index in m_menuItems is the type; RefreshCriteriaMenu
    // depends on this.
    m_menuItems.push_back(item);
  }
  RefreshCriteriaMenu();
  m_menu->show_all();
  m_menu->popup_at_widget(&m_criteria, Gdk::GRAVITY_SOUTH_WEST, Gdk::GRAVITY_NORTH_WEST, nullptr);
}

// May be called at any time: before the first popup the list is empty and the loop does nothing.
// Without an isTypeFree callback no entry is greyed.
void RuleCriteriaController::RefreshCriteriaMenu() {
  // Types other rows hold cannot be chosen; the row's own is shown but does nothing.
  for (size_t type = 0; type < m_menuItems.size(); ++type) {
    const int t = static_cast<int>(type);
    m_menuItems[type]->set_sensitive(t == m_type || !isTypeFree || isTypeFree(t));
  }
}
