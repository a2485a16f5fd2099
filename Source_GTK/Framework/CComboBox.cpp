/*
 * Builds and drives choice lists on top of GTK combo boxes: with a text field, as a closed pop-up,
 * or filled with the font families Pango knows. In CComboBox, user changes reach the dialog
 * through the ComboTarget that Create stores in m_pTarget, and methods that alter the control hold
 * a Muted guard meanwhile, because GTK emits the same signals for program changes. Create has to
 * run first; until then the other calls find no widget and change nothing. Several methods branch
 * on whether the widget has an entry, so their answers differ between the two kinds.
 */
#include "Source_GTK/Framework/CComboBox.h"

#include <gtk/gtk.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>

#include <algorithm>
#include <vector>

#include "Foundation/ControlRules.h"
#include "Foundation/StringUtils.h"
#include "Source_GTK/Framework/SKGuard.h"

namespace {

// Mutes a target's reports while the program itself changes the control.
class Muted {
 public:
  // The cast yields null when there is no target yet or it is of another type, and the guard then
  // does nothing. The earlier flag is kept and put back on destruction, so a guard nested inside
  // another does not unmute too soon.
  explicit Muted(SKActionTarget* target) : m_target(dynamic_cast<ComboTarget*>(target)) {
    if (m_target) {
      m_was = m_target->muted;
      m_target->muted = true;
    }
  }
  ~Muted() {
    if (m_target) m_target->muted = m_was;
  }

 private:
  ComboTarget* m_target;
  bool m_was = false;
};

}  // namespace

// Null before Create and for a bound widget that is not a combo box; callers have to test it.
Gtk::ComboBox* CComboBox::Combo() const { return dynamic_cast<Gtk::ComboBox*>(m_pNativeObject.AsWidget()); }

bool CComboBox::IsEditable() const {
  Gtk::ComboBox* combo = Combo();
  return combo && combo->get_has_entry();
}

int CComboBox::Create(uint32_t style, const RECT& rect, CWnd* parent, uint32_t id) {
  SKControlPlacement placement = SKBeginControlCreation(parent);
  // Compares both low bits, so style 0x102 is editable and sorted, while 0x101 or 0x103 gives a
  // closed pop-up.
  bool editable = (style & 0x3) == CBS_DROPDOWN;
  auto* combo = Gtk::manage(new Gtk::ComboBoxText(editable));
  if (placement.themed) combo->get_style_context()->add_class(kHUDControlClass);
  if (editable) combo->set_wrap_width(0);

  auto target = std::make_unique<ComboTarget>(this);
  // The signal handlers capture this plain pointer. It stays valid after the move below, since
  // moving a unique_ptr hands over the object without relocating it.
  ComboTarget* raw = target.get();
  target->Track(combo->signal_changed().connect([raw, combo] {
    // Typing in the field also raises this signal, but with row -1, so the row test keeps
    // keystrokes from being reported as list choices.
    if (!raw->muted && combo->get_active_row_number() >= 0) raw->Send(WA_SELCHANGE);
  }));
  if (editable) {
    Gtk::Entry* entry = combo->get_entry();
    target->Track(entry->signal_changed().connect([raw, combo] {
      // Typing leaves no list value chosen; choosing one also rewrites the field.
      if (!raw->muted && combo->get_active_row_number() < 0) raw->Send(WA_EDITCHANGE);
    }));
    // Return in the field counts as a choice even when the text matches no row, so a handler of
    // WA_SELCHANGE cannot assume that GetCurSel is 0 or more.
    target->Track(entry->signal_activate().connect([raw] {
      if (!raw->muted) raw->Send(WA_SELCHANGE);
    }));
  }
  // Passes on a handler that was set before the control was built.
  target->SetHandler(m_pHandler);
  m_pTarget = std::move(target);

  SKControlFrame frame = ComboFrameForRect(rect.left, rect.top, rect.right, rect.bottom);
  SKPlaceControl(placement, *combo, frame, m_orphan);
  if (editable) combo->get_entry()->show();
  TakeOwnedWidget(combo, parent, id);
  m_sorted = (style & CBS_SORT) != 0;
  SKFinishControlCreation(*this, style);
  return 1;
}

// Reads one row's title from the model. A negative index is refused before the unsigned cast, and
// one past the end gives an invalid iterator, so both come back as empty text.
std::string CComboBox::ItemText(int index) const {
  Gtk::ComboBox* combo = Combo();
  if (!combo || index < 0) return {};
  Glib::RefPtr<Gtk::TreeModel> model = combo->get_model();
  Gtk::TreeModel::iterator it = model->children()[static_cast<unsigned>(index)];
  if (!it) return {};
  Glib::ustring text;
  // Column 0 holds the text in a Gtk::ComboBoxText.
  it->get_value(0, text);
  return text;
}

int CComboBox::GetCurSel() {
  int selected = -1;
  SK_GUARD("CComboBox::GetCurSel", [&] {
    if (Gtk::ComboBox* combo = Combo()) selected = combo->get_active_row_number();
  });
  return selected;
}

// An index of -1 is refused like any other out of range, so this method cannot clear a selection.
int CComboBox::SetCurSel(int index) {
  int result = -1;
  SK_GUARD("CComboBox::SetCurSel", [&] {
    Gtk::ComboBox* combo = Combo();
    if (!combo || index < 0 || index >= GetCount()) return;
    // set_active emits "changed" before it returns, so the guard must already be in place here.
    Muted muted(m_pTarget.get());
    combo->set_active(index);
    result = combo->get_active_row_number();
  });
  return result;
}

void CComboBox::ResetContent() {
  SK_GUARD("CComboBox::ResetContent", [&] {
    Muted muted(m_pTarget.get());
    if (auto* text = dynamic_cast<Gtk::ComboBoxText*>(Combo())) text->remove_all();
  });
}

int CComboBox::GetCount() {
  int count = 0;
  SK_GUARD("CComboBox::GetCount", [&] {
    if (Gtk::ComboBox* combo = Combo()) count = static_cast<int>(combo->get_model()->children().size());
  });
  return count;
}

// In a closed pop-up the answer is the row the item landed on. An editable box answers -1 even
// though the text was appended, so -1 does not by itself mean failure.
int CComboBox::AddString(const char* text) {
  int result = -1;
  SK_GUARD("CComboBox::AddString", [&] {
    auto* combo = dynamic_cast<Gtk::ComboBoxText*>(Combo());
    if (!combo || !text) return;
    std::string value(text);
    // Cleaned before the sorted search, so that the position is worked out from the same text that
    // is inserted.
    SanitizeUTF8(value);
    Muted muted(m_pTarget.get());
    if (combo->get_has_entry()) {
      combo->append(value);
      return;
    }
    // Titles are read afresh from the model for each insertion, so the cost grows with the list.
    // When the search gives no position, the item goes to the end.
    if (m_sorted) {
      std::vector<std::string> titles;
      int count = GetCount();
      titles.reserve(static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) titles.push_back(ItemText(i));
      int at = SortedInsertIndex(titles, value);
      if (at >= 0) {
        combo->insert(at, value);
        result = at;
        return;
      }
    }
    combo->append(value);
    result = GetCount() - 1;
  });
  return result;
}

// The index is unsigned, so a caller's -1 arrives as 4294967295 and fails the range test. Deleting
// row 1 of 3 answers 2.
int CComboBox::DeleteString(uint32_t index) {
  int result = -1;
  SK_GUARD("CComboBox::DeleteString", [&] {
    auto* combo = dynamic_cast<Gtk::ComboBoxText*>(Combo());
    if (!combo || index >= static_cast<uint32_t>(GetCount())) return;
    Muted muted(m_pTarget.get());
    combo->remove_text(static_cast<int>(index));
    result = GetCount();
  });
  return result;
}

// The two kinds match differently: an editable box needs the whole title to be equal, case
// included, while a pop-up accepts a prefix in either case. With the title "Arial Black", the text
// "arial" selects it in a pop-up but not in an editable box.
int CComboBox::SelectString(int start, const char* text) {
  Gtk::ComboBox* combo = Combo();
  if (!combo || !text) return -1;
  std::string wanted(text);
  int count = GetCount();
  Muted muted(m_pTarget.get());
  if (combo->get_has_entry()) {
    for (int i = 0; i < count; ++i) {
      if (ItemText(i) != wanted) continue;
      combo->set_active(i);
      combo->get_entry()->set_text(wanted);
      break;
    }
    return -1;
  }
  int found = WrapSearch(static_cast<size_t>(count), start,
                         [&](size_t i) { return TitleHasPrefixNoCase(ItemText(static_cast<int>(i)), wanted); });
  if (found >= 0) combo->set_active(found);
  return found;
}

// The length says nothing about success: a string holding "abc" passed with a bad index is left
// alone and answers 3.
int CComboBox::GetLBText(int index, std::string& text) {
  SK_GUARD("CComboBox::GetLBText", [&] {
    if (index >= 0 && index < GetCount()) text = ItemText(index);
  });
  return static_cast<int>(text.size());
}

void CComboBox::SetWindowText(const char* text) {
  SK_GUARD("CComboBox::SetWindowText", [&] {
    Gtk::ComboBox* combo = Combo();
    if (!combo || !combo->get_has_entry()) return;
    std::string value(text ? text : "");
    Muted muted(m_pTarget.get());
    // The field is written first, because a changed text drops the active row; the search below
    // then selects the equal row. With no equal row the typed text stands alone. A null text
    // empties the field.
    combo->get_entry()->set_text(value);
    int count = GetCount();
    for (int i = 0; i < count; ++i)
      if (ItemText(i) == value) {
        combo->set_active(i);
        break;
      }
  });
}

void CComboBox::GetWindowText(std::string& text) {
  text.clear();
  SK_GUARD("CComboBox::GetWindowText", [&] {
    Gtk::ComboBox* combo = Combo();
    if (combo && combo->get_has_entry()) text = combo->get_entry()->get_text();
  });
}

// Fills the list once, at construction; fonts added later do not appear in it.
FontPopUpButton::FontPopUpButton() {
  m_store = Gtk::ListStore::create(m_columns);
  PangoFontFamily** families = nullptr;
  int count = 0;
  pango_context_list_families(get_pango_context()->gobj(), &families, &count);
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.emplace_back(pango_font_family_get_name(families[i]));
  // Pango allocates just the array for the caller. The families stay Pango's own, and their names
  // were copied above.
  g_free(families);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    int order = EqualsNoCase(a, b) ? 0 : (Glib::ustring(a).casefold() < Glib::ustring(b).casefold() ? -1 : 1);
    // Names equal but for case are ordered by their bytes, so "Arial" comes before "arial". The
    // tie-break keeps the order the same on every run.
    return order != 0 ? order < 0 : a < b;
  });
  for (const std::string& name : names) (*m_store->append())[m_columns.name] = name;
  set_model(m_store);
  auto* cell = Gtk::manage(new Gtk::CellRendererText());
  cell->property_ellipsize() = Pango::ELLIPSIZE_MIDDLE;
  pack_start(*cell, true);
  add_attribute(*cell, "text", m_columns.name);
  // Each family is shown in its own face.
  add_attribute(*cell, "family", m_columns.name);
}

// Row -1, which GTK gives when nothing is selected, lands in the empty answer; GetSelectedFontName
// depends on that.
std::string FontPopUpButton::FamilyAt(int index) const {
  if (index < 0 || index >= Count()) return {};
  return Glib::ustring((*m_store->children()[static_cast<unsigned>(index)])[m_columns.name]);
}

// Counts rows in store order, which is also the combo's row order, so the result can go straight
// to set_active.
int FontPopUpButton::IndexOfFamily(const std::string& family) const {
  int i = 0;
  for (const Gtk::TreeRow& row : m_store->children()) {
    if (Glib::ustring(row[m_columns.name]) == family) return i;
    ++i;
  }
  return -1;
}

int CFontComboBox::Create(uint32_t style, const RECT& rect, CWnd* parent, uint32_t id) {
  SKControlPlacement placement = SKBeginControlCreation(parent);
  auto* popup = Gtk::manage(new FontPopUpButton());
  if (placement.themed) popup->get_style_context()->add_class(kHUDControlClass);
  SKPlaceControl(placement, *popup, SKFrameForRect(rect), m_orphan);
  TakeOwnedWidget(popup, parent, id);
  SKFinishControlCreation(*this, style);
  return 1;
}

void CFontComboBox::SelectFontName(const char* family) {
  auto* popup = dynamic_cast<FontPopUpButton*>(m_pNativeObject.AsWidget());
  // The name is compared through Glib::ustring, which expects valid UTF-8, so other bytes are
  // turned away before the search.
  if (!popup || !family || !IsValidUTF8(family)) return;
  int index = popup->IndexOfFamily(family);
  if (index >= 0) popup->set_active(index);
}

std::string CFontComboBox::GetSelectedFontName() {
  auto* popup = dynamic_cast<FontPopUpButton*>(m_pNativeObject.AsWidget());
  return popup ? popup->FamilyAt(popup->get_active_row_number()) : std::string();
}
