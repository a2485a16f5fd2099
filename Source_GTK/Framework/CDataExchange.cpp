/*
 * Moves values between a dialog's controls and program variables, in the direction
 * m_bSaveAndValidate gives: set reads the control, clear writes it. Each exchange that moves a
 * value looks up its widget by tag through FindControl, then picks the conversion from the
 * widget's actual class. ReadInt and WriteInt serve the integer and check exchanges alike, and
 * fall back to text for entries and labels. A control that is not found, or of a class the
 * exchange cannot use, leaves the variable as it was.
 */
#include "Source_GTK/Framework/CDataExchange.h"

#include <glib.h>
#include <gtkmm/combobox.h>
#include <gtkmm/container.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/range.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/togglebutton.h>

#include <cctype>
#include <charconv>
#include <cinttypes>
#include <cmath>

#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/SKGuard.h"

// Reads like atoi but stops at the given limits: " 12abc" gives 12, and text without leading
// digits gives 0. The range must therefore contain 0, as the ranges passed in this code do.
int64_t SKParseLeadingInteger(const std::string& text, int64_t min, int64_t max) {
  size_t i = 0;
  while (i < text.size() && isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulate towards the limit so that long digit runs cannot overflow.
  int64_t value = 0;
  for (; i < text.size() && isdigit(static_cast<unsigned char>(text[i])); ++i) {
    int digit = text[i] - '0';
    if (!negative) {
      // The test runs before the multiplication. With max 2147483647 and value 214748364, digit 7
      // passes since (max - 7) / 10 is 214748364, while digit 8 lowers the bound to 214748363 and
      // gives max. Once at max, further digits keep it there.
      value = value > (max - digit) / 10 ? max : value * 10 + digit;
    } else {
      // Negative numbers are built downwards rather than negated at the end, so that min, one
      // further from 0 than max, can be reached exactly: "-2147483648" passes, and a last digit of
      // 9 gives min.
      value = value < (min + digit) / 10 ? min : value * 10 - digit;
    }
  }
  return value;
}

// Finds the longest decimal number at the start of the text, then converts that part alone.
// "-.5kg" gives -0.5, and "." has no digits and gives 0.
double SKParseLeadingDouble(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && isspace(static_cast<unsigned char>(text[i]))) ++i;
  size_t start = i;
  auto digits = [&] {
    size_t from = i;
    while (i < text.size() && isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i - from;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return 0;
  size_t end = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // An exponent counts only when digits follow it: "2e+" is read as 2, "1.5e3x" as 1500.
    if (digits() > 0) end = i;
  }
  // Only the decimal form is handed on: no hexadecimal, "inf" or "nan" spellings.
  std::string number = text.substr(start, end - start);
  // Takes a point as the decimal sign whatever the user's locale, which matches what
  // SKFormatDouble writes.
  return g_ascii_strtod(number.c_str(), nullptr);
}

// Gives the shortest text that reads back as the same double, such as 0.1. to_chars adds no
// terminating zero, so the string is built from the end pointer.
std::string SKFormatDouble(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

namespace {

Gtk::Widget* FindControl(CDataExchange* dx, int id) {
  if (!dx || !dx->m_pDlgWnd) return nullptr;
  SKNativeObject object = dx->m_pDlgWnd->GetNativeObject();
  Gtk::Window* window = nullptr;
  // A dialog's own window comes first; the window that holds the native object is used when there
  // is none.
  if (auto* dialog = dynamic_cast<CDialog*>(dx->m_pDlgWnd)) window = dialog->GetDialogWindow();
  if (!window) window = object.OwningWindow();
  return window ? SKFindWidgetWithTag(window->get_child(), id) : nullptr;
}

// A text the control shows as its value; false when it has none.
bool ReadText(Gtk::Widget* w, std::string& text) {
  if (auto* entry = dynamic_cast<Gtk::Entry*>(w)) {
    text = entry->get_text();
    return true;
  }
  if (auto* label = dynamic_cast<Gtk::Label*>(w)) {
    text = label->get_text();
    return true;
  }
  return false;
}

bool WriteText(Gtk::Widget* w, const std::string& text) {
  if (auto* entry = dynamic_cast<Gtk::Entry*>(w)) {
    entry->set_text(text);
    return true;
  }
  if (auto* label = dynamic_cast<Gtk::Label*>(w)) {
    label->set_text(text);
    return true;
  }
  return false;
}

// The order of the tests matters: a SpinButton is also an Entry, so it has to be caught before the
// text fallback. Fractions are cut towards zero, 2.9 to 2 and -2.9 to -2. Clamping precedes the
// cast, because converting a double outside the integer's range is undefined.
bool ReadInt(Gtk::Widget* w, int64_t min, int64_t max, int64_t& value) {
  if (auto* toggle = dynamic_cast<Gtk::ToggleButton*>(w)) {
    // A mixed button reads as -1, the value WriteInt takes for mixed; its active flag is not
    // looked at.
    value = toggle->get_inconsistent() ? -1 : (toggle->get_active() ? 1 : 0);
    return true;
  }
  if (auto* spin = dynamic_cast<Gtk::SpinButton*>(w)) {
    // Takes in text the user typed but has not yet confirmed; get_value alone would give the older
    // number.
    spin->update();
    value = static_cast<int64_t>(std::clamp<double>(std::trunc(spin->get_value()), min, max));
    return true;
  }
  if (auto* range = dynamic_cast<Gtk::Range*>(w)) {
    value = static_cast<int64_t>(std::clamp<double>(std::trunc(range->get_value()), min, max));
    return true;
  }
  std::string text;
  if (!ReadText(w, text)) return false;
  value = SKParseLeadingInteger(text, min, max);
  return true;
}

bool WriteInt(Gtk::Widget* w, int64_t value) {
  if (auto* toggle = dynamic_cast<Gtk::ToggleButton*>(w)) {
    // Any value but -1 also ends the mixed state. For -1 the active flag is left alone; any other
    // nonzero value turns the button on and reads back as 1.
    toggle->set_inconsistent(value == -1);
    if (value != -1) toggle->set_active(value != 0);
    return true;
  }
  if (auto* spin = dynamic_cast<Gtk::SpinButton*>(w)) {
    spin->set_value(static_cast<double>(value));
    return true;
  }
  if (auto* range = dynamic_cast<Gtk::Range*>(w)) {
    range->set_value(static_cast<double>(value));
    return true;
  }
  char text[32];
  snprintf(text, sizeof text, "%" PRId64, value);
  return WriteText(w, text);
}

// The radio buttons of a group in the order the container holds them.
void CollectRadios(Gtk::Widget* w, std::vector<Gtk::RadioButton*>& out) {
  if (auto* radio = dynamic_cast<Gtk::RadioButton*>(w)) {
    int32_t tag;
    // Radios without a tag are left out, since they have no value to exchange.
    if (SKGetCellTag(*radio, tag)) out.push_back(radio);
    return;
  }
  if (auto* container = dynamic_cast<Gtk::Container*>(w))
    for (Gtk::Widget* child : container->get_children()) CollectRadios(child, out);
}

}  // namespace

void DDX_Control(CDataExchange*, int, CWnd&) {}

// The value exchanged is the tag of the chosen radio, not its position: with tags 10, 20 and 30
// and the second one on, it is 20. The id may name a container or a single radio. If no tagged
// radio is on, reading leaves the variable unchanged.
void DDX_Radio(CDataExchange* dx, int id, int32_t& value) {
  SK_GUARD("DDX_Radio", [&] {
    Gtk::Widget* control = FindControl(dx, id);
    if (!control) return;
    std::vector<Gtk::RadioButton*> cells;
    CollectRadios(control, cells);
    if (cells.empty()) return;
    int32_t tag = 0;
    if (dx->m_bSaveAndValidate) {
      for (Gtk::RadioButton* cell : cells)
        if (cell->get_active() && SKGetCellTag(*cell, tag)) {
          value = tag;
          return;
        }
    } else {
      // A value that no cell carries leaves the selection as it is.
      for (Gtk::RadioButton* cell : cells)
        if (SKGetCellTag(*cell, tag) && tag == value) {
          // Turning one radio on makes GTK turn off the others of its group, so they need no loop
          // of their own.
          cell->set_active(true);
          return;
        }
    }
  });
}

void DDX_Slider(CDataExchange* dx, int id, int32_t& value) {
  SK_GUARD("DDX_Slider", [&] {
    auto* range = dynamic_cast<Gtk::Range*>(FindControl(dx, id));
    if (!range) return;
    if (dx->m_bSaveAndValidate)
      value = static_cast<int32_t>(std::clamp<double>(std::trunc(range->get_value()), INT32_MIN, INT32_MAX));
    else
      range->set_value(value);
  });
}

// Reading gives -1 when no row is selected, and writing -1 clears the selection.
void DDX_CBIndex(CDataExchange* dx, int id, int32_t& value) {
  SK_GUARD("DDX_CBIndex", [&] {
    auto* combo = dynamic_cast<Gtk::ComboBox*>(FindControl(dx, id));
    if (!combo) return;
    if (dx->m_bSaveAndValidate)
      value = combo->get_active_row_number();
    else
      combo->set_active(value);
  });
}

void DDX_Text(CDataExchange* dx, int id, int32_t& value) {
  SK_GUARD("DDX_Text", [&] {
    Gtk::Widget* control = FindControl(dx, id);
    if (!control) return;
    int64_t v = 0;
    if (dx->m_bSaveAndValidate) {
      if (ReadInt(control, INT32_MIN, INT32_MAX, v)) value = static_cast<int32_t>(v);
    } else {
      WriteInt(control, value);
    }
  });
}

void DDX_Text(CDataExchange* dx, int id, uint32_t& value) {
  SK_GUARD("DDX_Text", [&] {
    Gtk::Widget* control = FindControl(dx, id);
    if (!control) return;
    int64_t v = 0;
    // Read in 64 bits so that every unsigned value comes back; a negative text
    // wraps as a 32-bit integer would.
    if (dx->m_bSaveAndValidate) {
      // The text "4294967295" comes back whole, and "-1" becomes 4294967295. Text beyond either
      // limit stops there before the cast.
      if (ReadInt(control, INT32_MIN, UINT32_MAX, v)) value = static_cast<uint32_t>(v);
    } else {
      WriteInt(control, value);
    }
  });
}

// Unlike the integer forms, this keeps fractions. SpinButton is tested ahead of the text case, as
// it would also match as an Entry.
void DDX_Text(CDataExchange* dx, int id, double& value) {
  SK_GUARD("DDX_Text", [&] {
    Gtk::Widget* control = FindControl(dx, id);
    if (!control) return;
    if (dx->m_bSaveAndValidate) {
      if (auto* spin = dynamic_cast<Gtk::SpinButton*>(control)) {
        spin->update();
        value = spin->get_value();
      } else if (auto* range = dynamic_cast<Gtk::Range*>(control)) {
        value = range->get_value();
      } else if (std::string text; ReadText(control, text)) {
        value = SKParseLeadingDouble(text);
      }
    } else {
      if (auto* spin = dynamic_cast<Gtk::SpinButton*>(control))
        spin->set_value(value);
      else if (auto* range = dynamic_cast<Gtk::Range*>(control))
        range->set_value(value);
      else
        WriteText(control, SKFormatDouble(value));
    }
  });
}

// Carries three states: 0 off, 1 on and -1 mixed, so a mixed box survives a write followed by a
// read.
void DDX_Check(CDataExchange* dx, int id, int32_t& value) {
  SK_GUARD("DDX_Check", [&] {
    Gtk::Widget* control = FindControl(dx, id);
    if (!control) return;
    int64_t v = 0;
    if (dx->m_bSaveAndValidate) {
      if (ReadInt(control, INT32_MIN, INT32_MAX, v)) value = static_cast<int32_t>(v);
    } else {
      WriteInt(control, value);
    }
  });
}

void DDX_Check(CDataExchange* dx, int id, bool& value) {
  SK_GUARD("DDX_Check", [&] {
    Gtk::Widget* control = FindControl(dx, id);
    if (!control) return;
    int64_t v = 0;
    if (dx->m_bSaveAndValidate) {
      // A bool has no third state, so a mixed box, read as -1, becomes true; writing that back
      // turns the box fully on.
      if (ReadInt(control, INT32_MIN, INT32_MAX, v)) value = v != 0;
    } else {
      WriteInt(control, value ? 1 : 0);
    }
  });
}
