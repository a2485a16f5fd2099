// Choice lists: CComboBox over an editable combo box (a field with a drop-down
// list) or a closed pop-up, and CFontComboBox over a pop-up of font families.
// Indices start at 0; -1 means none or failure. Main thread only.
#pragma once

#include <gtkmm/combobox.h>
#include <gtkmm/liststore.h>

#include <cstdint>
#include <string>

#include "Source_GTK/Framework/CWnd.h"
#include "Source_GTK/Framework/SKControlCreation.h"

// CComboBox::Create style bits.
inline constexpr uint32_t CBS_DROPDOWN = 0x2;  // bits 0-1: editable
inline constexpr uint32_t CBS_SORT = 0x100;

// Reports a pop-up's choice and an editable box's list choice as WA_SELCHANGE and
// its typing as WA_EDITCHANGE; changes the program makes report nothing.
class ComboTarget : public SKActionTarget {
 public:
  using SKActionTarget::SKActionTarget;
  bool muted = false;
};

class CComboBox : public CWnd {
 public:
  CComboBox() = default;
  ~CComboBox() override = default;

  // Editable: sets the field's text and selects the equal list value, if any.
  // Pop-up: no effect.
  void SetWindowText(const char* text) override;
  // Editable: the field's text. Pop-up: empty.
  void GetWindowText(std::string& text) override;

  // Builds the control; answers 1.
  virtual int Create(uint32_t style, const RECT& rect, CWnd* parent, uint32_t id);

  int GetCurSel();
  // In range: selects and answers the new selection; otherwise -1, unchanged.
  int SetCurSel(int index);
  void ResetContent();
  int GetCount();
  // Pop-up: the new item's index (sorted position when sorted). Editable: -1.
  int AddString(const char* text);
  int AddString(const std::string& text) { return AddString(text.c_str()); }
  // The new count, or -1 for an index at or beyond the count.
  int DeleteString(uint32_t index);
  // Pop-up: selects the first title after `start` that begins with the text
  // (ignoring case, wrapping once) and answers it, or -1. Editable: selects the
  // equal value, sets the field, answers -1.
  int SelectString(int start, const char* text);
  int SelectString(int start, const std::string& text) { return SelectString(start, text.c_str()); }
  // Leaves the string as it was for an index out of range. Answers its length in
  // bytes afterwards.
  int GetLBText(int index, std::string& text);

  bool IsEditable() const;
  bool IsSorted() const { return m_sorted; }

 private:
  Gtk::ComboBox* Combo() const;
  std::string ItemText(int index) const;
  SKOrphanedControl m_orphan;
  bool m_sorted = false;
};

// A pop-up of every font family, each shown in its own face, sorted by name.
class FontPopUpButton : public Gtk::ComboBox {
 public:
  FontPopUpButton();
  std::string FamilyAt(int index) const;
  int IndexOfFamily(const std::string& family) const;
  int Count() const { return static_cast<int>(m_store->children().size()); }

 private:
  struct Columns : Gtk::TreeModelColumnRecord {
    Columns() { add(name); }
    Gtk::TreeModelColumn<Glib::ustring> name;
  } m_columns;
  Glib::RefPtr<Gtk::ListStore> m_store;
};

class CFontComboBox : public CWnd {
 public:
  CFontComboBox() = default;
  // Builds the pop-up; it reports no actions. Answers 1.
  virtual int Create(uint32_t style, const RECT& rect, CWnd* parent, uint32_t id);
  // Selects the item with exactly that title; an unknown name changes nothing.
  void SelectFontName(const char* family);
  // Empty when nothing is selected.
  std::string GetSelectedFontName();

 private:
  SKOrphanedControl m_orphan;
};
