/*
 * Builds small modal windows. Ask and ShowText fill a window on the stack and pass it to the
 * private Run, which adds the buttons, blocks in the modal loop and reports the choice; the
 * widgets can be locals because Run returns only after the loop has ended. AddButtonRow,
 * OnCloseBox and RunCentred offer similar steps singly for windows that callers build themselves.
 */
#include "Source_GTK/Shell/SmallDialogWindows.h"

#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <memory>

#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/SKWindowPlacement.h"

namespace SmallDialogs {

namespace {

// Answers the index of the clicked button, or -1 when the window was closed by its close box: with
// "Save" and "Cancel", a click on "Cancel" gives 1.
int Run(Gtk::Window& window, Gtk::Box& content, const std::vector<std::string>& buttons) {
  int chosen = -1;
  Gtk::ButtonBox row(Gtk::ORIENTATION_HORIZONTAL);
  row.set_layout(Gtk::BUTTONBOX_END);
  row.set_spacing(8);
  std::vector<std::unique_ptr<Gtk::Button>> made;
  for (size_t i = 0; i < buttons.size(); ++i) {
    made.push_back(std::make_unique<Gtk::Button>(buttons[i]));
    Gtk::Button& button = *made.back();
    // The index is captured by value because it changes with the loop; window and chosen outlive
    // the modal run.
    button.signal_clicked().connect([&window, &chosen, i] {
      chosen = static_cast<int>(i);
      SKModal::Abort(&window);
    });
    row.pack_start(button, Gtk::PACK_SHRINK);
  }
  content.pack_end(row, Gtk::PACK_SHRINK);
  window.add(content);
  window.signal_delete_event().connect([&window](GdkEventAny*) {
    SKModal::Abort(&window);
    // True stops GTK from destroying the window, which the caller still owns.
    return true;
  });
  window.set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
  SKTheme::skinWindow(window);
  window.show_all();
  if (!made.empty()) {
    // The first button answers the Return key, so callers list the preferred answer first;
    // AddButtonRow uses the last one. This waits until the row is inside the window, as a default
    // needs a top-level window.
    made.front()->set_can_default(true);
    made.front()->grab_default();
    made.front()->grab_focus();
  }
  SKModal::RunForWindow(window);
  window.hide();
  return chosen;
}

}  // namespace

int Ask(const std::string& title, const std::string& message, const std::vector<std::string>& buttons) {
  Gtk::Window window;
  window.set_title(title);
  window.set_resizable(false);
  Gtk::Box content(Gtk::ORIENTATION_VERTICAL, 12);
  content.set_border_width(16);
  Gtk::Label heading;
  // The title becomes markup, so characters such as & and < must be escaped. The message is a
  // plain label and needs none of this.
  heading.set_markup("<b>" + Glib::Markup::escape_text(title) + "</b>");
  heading.set_xalign(0);
  Gtk::Label text(message);
  text.set_line_wrap(true);
  text.set_max_width_chars(60);
  text.set_xalign(0);
  text.set_selectable(true);
  content.pack_start(heading, Gtk::PACK_SHRINK);
  if (!message.empty()) content.pack_start(text, Gtk::PACK_SHRINK);
  return Run(window, content, buttons);
}

void ShowText(const std::string& title, const std::string& text) {
  Gtk::Window window;
  window.set_title(title);
  window.set_default_size(640, 480);
  Gtk::Box content(Gtk::ORIENTATION_VERTICAL, 8);
  content.set_border_width(12);
  Gtk::ScrolledWindow scroller;
  Gtk::TextView view;
  view.set_editable(false);
  view.set_monospace(true);
  view.get_buffer()->set_text(text);
  scroller.add(view);
  content.pack_start(scroller, Gtk::PACK_EXPAND_WIDGET);
  Run(window, content, {"Close"});
}

// The row and its buttons are managed, so their containers own them and they outlive this call.
void AddButtonRow(Gtk::Box& content, const std::vector<ButtonAction>& buttons) {
  auto* row = Gtk::manage(new Gtk::ButtonBox(Gtk::ORIENTATION_HORIZONTAL));
  row->set_layout(Gtk::BUTTONBOX_END);
  row->set_spacing(8);
  Gtk::Button* last = nullptr;
  for (const auto& [title, action] : buttons) {
    last = Gtk::manage(new Gtk::Button(title));
    last->signal_clicked().connect(action);
    row->pack_start(*last, Gtk::PACK_SHRINK);
  }
  content.pack_end(*row, Gtk::PACK_SHRINK);
  if (last) {
    last->set_can_default(true);
    // The content may not be in a window yet, so the default is claimed only when the button is
    // realized.
    last->signal_realize().connect([last] { last->grab_default(); });
  }
}

// The window stays open unless the action itself ends the modal run.
void OnCloseBox(Gtk::Window& window, std::function<void()> action) {
  window.signal_delete_event().connect([action](GdkEventAny*) {
    action();
    return true;
  });
}

// The placement may be null; the window is centred then, and also when nothing could be restored.
void RunCentred(Gtk::Window& window, SKWindowPlacement* placement) {
  if (!placement || !placement->Restore()) window.set_position(Gtk::WIN_POS_CENTER);
  SKTheme::skinWindow(window);
  SKModal::RunForWindow(window);
  // Saved before hiding, while the window still has its place on the screen.
  if (placement) placement->Save();
  window.hide();
}

}  // namespace SmallDialogs
