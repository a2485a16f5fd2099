/*
 * Carries state between a dialog's GTK widgets and the plain value controls its logic works on.
 * Signals connected here lead to Run, which reads the widgets into the values, calls the logic's
 * handler and writes the values back. Two counters and a flag, m_syncing, m_inHandler and
 * m_windowGone, guard that path: they drop signals raised by the write-back, by a handler's nested
 * event loop or after the dialog has ended. A widget must be bound before Run can read or write
 * it.
 */
#include "Source_GTK/Output/OutputDialogWindow.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>

#include <algorithm>

#include "Foundation/AppUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Source_GTK/Framework/SKWindowController.h"
#include "Source_GTK/VariablesDialogs/SetSequenceDialogController.h"
#include "Source_GTK/VariablesDialogs/UserClientVariablesDialogController.h"

namespace {

// GTK counts entry positions in characters, the values in UTF-8 bytes. In "é1" character 1 is byte
// 2, as é takes two bytes. The count is checked first because g_utf8_offset_to_pointer must not
// walk past the end; larger positions give the full size.
size_t CharsToBytes(const std::string& text, int chars) {
  if (chars <= 0) return 0;
  const glong count = g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size()));
  if (chars >= count) return text.size();
  return static_cast<size_t>(g_utf8_offset_to_pointer(text.c_str(), chars) - text.c_str());
}

// The way back: in "é1" byte 2 gives character 1. An offset past the end is cut to the text's
// size.
int BytesToChars(const std::string& text, size_t bytes) {
  return static_cast<int>(g_utf8_strlen(text.c_str(), static_cast<gssize>(std::min(bytes, text.size()))));
}

}  // namespace

OutputDialogWindow::OutputDialogWindow(const std::string& positionName, uint32_t timerID)
    : m_timerID(timerID), m_positionName(positionName) {}

// Left raised, so a widget signal during the rest of the teardown returns from Run at once.
OutputDialogWindow::~OutputDialogWindow() { ++m_syncing; }

std::function<bool()>& OutputDialogWindow::OptionKeyForTests() {
  static std::function<bool()> hook;
  return hook;
}

void OutputDialogWindow::OnDestroy() {
  // Set first, so a handler still on the stack skips its WriteControls.
  m_windowGone = true;
  KillTimer(m_timerID);
  SaveWindowPosition();
  CDialog::OnDestroy();
}

// Keeps both pointers without owning them. The control's type must suit the widget, because the
// copying uses static_cast: OutputButton for buttons and toggles, OutputText for entries and
// labels, OutputCombo for combos.
void OutputDialogWindow::Bind(Gtk::Widget* widget, OutputControl* control) {
  if (widget) m_bindings.push_back({widget, control});
}

void OutputDialogWindow::BindRadio(Gtk::ToggleButton* radio, OutputCombo* group, int value, OutputControl* state) {
  if (radio) m_radios.push_back({radio, group, value, state});
}

void OutputDialogWindow::ReadControls() {
  // If no radio of a group is active, the group keeps its old index.
  for (const RadioBinding& binding : m_radios)
    if (binding.radio->get_active()) binding.group->index = binding.value;
  for (auto& [widget, control] : m_bindings) {
    if (auto* toggle = dynamic_cast<Gtk::ToggleButton*>(widget)) {
      static_cast<OutputButton*>(control)->checked = toggle->get_active();
    } else if (auto* entry = dynamic_cast<Gtk::Entry*>(widget)) {
      auto* text = static_cast<OutputText*>(control);
      text->text = entry->get_text();
      int start = 0, end = 0;
      // Without a selection both ends take the caret position, giving an empty range there.
      if (!entry->get_selection_bounds(start, end)) start = end = entry->get_position();
      text->selStart = CharsToBytes(text->text, start);
      text->selEnd = CharsToBytes(text->text, end);
      // Cleared on each read, so WriteControls moves the focus only when the handler has just
      // asked for it.
      text->focused = false;
    } else if (auto* combo = dynamic_cast<Gtk::ComboBoxText*>(widget)) {
      static_cast<OutputCombo*>(control)->index = combo->get_active_row_number();
    }
  }
}

void OutputDialogWindow::WriteControls() {
  // The setters below emit the same signals as the user's actions; while this is raised, Run
  // ignores them.
  ++m_syncing;
  for (auto& [widget, control] : m_bindings) {
    if (widget->get_sensitive() != control->enabled) widget->set_sensitive(control->enabled);
    if (widget->get_visible() != control->shown) widget->set_visible(control->shown);
    if (auto* toggle = dynamic_cast<Gtk::ToggleButton*>(widget)) {
      auto* button = static_cast<OutputButton*>(control);
      if (toggle->get_active() != button->checked) toggle->set_active(button->checked);
    }
    // Not an else of the toggle test: a ToggleButton is also a Button, and its title is written
    // here. An empty title keeps the layout's label.
    if (auto* button = dynamic_cast<Gtk::Button*>(widget)) {
      const std::string& title = static_cast<OutputButton*>(control)->title;
      if (!title.empty() && button->get_label() != title) button->set_label(title);
    } else if (auto* entry = dynamic_cast<Gtk::Entry*>(widget)) {
      auto* text = static_cast<OutputText*>(control);
      // Text is set only when it differs, because set_text loses the caret and would disturb
      // typing.
      if (entry->get_text() != text->text) {
        entry->set_text(text->text);
        entry->set_position(BytesToChars(text->text, text->selEnd));
      }
      if (text->focused) {
        entry->grab_focus();
        // Comes after grab_focus, which by default selects the whole entry and would override this
        // range.
        entry->select_region(BytesToChars(text->text, text->selStart), BytesToChars(text->text, text->selEnd));
        text->focused = false;
      }
    } else if (auto* label = dynamic_cast<Gtk::Label*>(widget)) {
      const std::string& text = static_cast<OutputText*>(control)->text;
      if (label->get_text() != text) label->set_text(text);
    } else if (auto* combo = dynamic_cast<Gtk::ComboBoxText*>(widget)) {
      const int index = static_cast<OutputCombo*>(control)->index;
      if (combo->get_active_row_number() != index) combo->set_active(index);
    }
  }
  for (const RadioBinding& binding : m_radios) {
    if (binding.radio->get_sensitive() != binding.state->enabled) binding.radio->set_sensitive(binding.state->enabled);
    const bool chosen = binding.group->index == binding.value;
    // A radio is only ever switched on here; releasing the others is left to the GTK radio group.
    if (chosen && !binding.radio->get_active()) binding.radio->set_active(true);
  }
  if (std::string* title = LogicTitle())
    if (Gtk::Window* window = GetDialogWindow())
      if (!title->empty() && window->get_title() != *title) window->set_title(*title);
  --m_syncing;
}

void OutputDialogWindow::Run(const std::function<void()>& handler) {
  // Refused calls are dropped, not queued.
  if (m_syncing || m_inHandler || m_windowGone) return;
  ReadControls();
  ++m_inHandler;
  handler();
  --m_inHandler;
  // The handler may have ended the dialog, so the flag is tested again. This object must still
  // exist here, so a handler must not delete it.
  if (!m_windowGone) WriteControls();
}

std::string OutputDialogWindow::GetSnapshotTitle() {
  Gtk::Window* window = GetDialogWindow();
  return window ? std::string(window->get_title()) : std::string();
}

void OutputDialogWindow::SetSnapshotTitle(const std::string& title) {
  // Both copies change together; otherwise the next WriteControls would put the logic's old title
  // back.
  if (std::string* logic = LogicTitle()) *logic = title;
  if (Gtk::Window* window = GetDialogWindow()) window->set_title(title);
}

bool OutputDialogWindow::IsOptionKeyDown() { return CurrentOptionKey(); }

bool OutputDialogWindow::CurrentOptionKey() {
  if (OptionKeyForTests()) return OptionKeyForTests()();
  // Outside an event, as in a timer tick, GTK has no state to give and the keyboard is asked
  // instead.
  GdkModifierType state{};
  if (gtk_get_current_event_state(&state) && (state & GDK_MOD1_MASK)) return true;
  return AppUtils::IsOptionKeyDown();
}

void OutputDialogWindow::RunSetSequence() { RunSetSequenceDialog(nullptr); }
void OutputDialogWindow::RunUserClientVariables() { RunUserClientVariablesDialog(this); }
void OutputDialogWindow::StopTimer() { KillTimer(m_timerID); }

void OutputDialogWindow::EndDialog(bool ok) {
  // Set before the base call, so a Run in progress leaves the widgets alone once its handler
  // returns.
  m_windowGone = true;
  KillTimer(m_timerID);
  CDialog::EndDialog(ok ? IDOK : IDCANCEL);
}

void OutputDialogWindow::ConnectToggled(SKWindowController& controller, const std::string& id,
                                        std::function<void()> handler, bool radio) {
  auto* toggle = dynamic_cast<Gtk::ToggleButton*>(controller.GetOutlet(id));
  if (!toggle) return;
  // Changing a radio choice toggles two buttons, the released and the chosen one; the test lets
  // the handler run once. An id that is missing or not a toggle connects nothing.
  toggle->signal_toggled().connect([this, toggle, radio, handler] {
    // A radio acts only when it becomes the chosen one.
    if (radio && !toggle->get_active()) return;
    Run(handler);
  });
}

void OutputDialogWindow::ConnectClicked(SKWindowController& controller, const std::string& id,
                                        std::function<void()> handler) {
  if (auto* button = dynamic_cast<Gtk::Button*>(controller.GetOutlet(id)))
    button->signal_clicked().connect([this, handler] { Run(handler); });
}

void OutputDialogWindow::ConnectChanged(SKWindowController& controller, const std::string& id,
                                        std::function<void()> handler) {
  if (auto* entry = dynamic_cast<Gtk::Entry*>(controller.GetOutlet(id)))
    entry->signal_changed().connect([this, handler] { Run(handler); });
  else if (auto* combo = dynamic_cast<Gtk::ComboBoxText*>(controller.GetOutlet(id)))
    combo->signal_changed().connect([this, handler] { Run(handler); });
}

void RunOutputDialog(SKWindowController& controller) {
  if (!controller.GetWindow() || !controller.GetDialog()) return;
  // With no saved frame to restore, the window is centred. The frame is saved after the modal run,
  // so it holds the user's last placement.
  if (!controller.RestoreFrame()) controller.CenterWindow();
  AppUtils::RunModalDialog(controller.GetDialog());
  controller.SaveFrame();
}
