/*
 * Builds push buttons, check boxes, radios and group boxes as GTK widgets and reports their clicks
 * through a ButtonTarget. GTK emits clicked for state changes made in code too, so code that
 * changes a state raises the target's muted flag around the change. Radios with the same parent
 * and handler are joined into one group, with a hidden member that lets all visible ones be off. A
 * default button also installs a Return key handler on its window.
 */
#include "Source_GTK/Framework/CButton.h"

#include <gdk/gdkkeysyms.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/container.h>
#include <gtkmm/frame.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/textview.h>

#include "Source_GTK/Framework/SKGuard.h"

namespace {

constexpr const char* kRadioHandlerKey = "sk-radio-handler";
constexpr const char* kRadioPlaceholderKey = "sk-radio-placeholder";

// A push button that is not a check box or a radio.
bool IsPushButton(const Gtk::Widget* widget) {
  return dynamic_cast<const Gtk::Button*>(widget) && !dynamic_cast<const Gtk::ToggleButton*>(widget);
}

// Return presses the window's default button, except where another push button has
// the focus (that one answers, as in any GTK dialog) or a multi-line text takes
// Return itself.
bool PressDefaultOnReturn(GdkEventKey* event, const SKNativeObject& button) {
  if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter) return false;
  if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SHIFT_MASK | GDK_SUPER_MASK)) return false;
  auto* widget = dynamic_cast<Gtk::Button*>(button.AsWidget());
  if (!widget || !widget->is_sensitive() || !widget->is_visible()) return false;
  auto* window = dynamic_cast<Gtk::Window*>(widget->get_toplevel());
  // The button answers only while it is still the window's default widget.
  if (!window || window->get_default_widget() != widget) return false;
  Gtk::Widget* focus = window->get_focus();
  if (dynamic_cast<Gtk::TextView*>(focus)) return false;
  // A focused push button keeps Return for itself, but an insensitive one can't answer, so the
  // default button does.
  if (focus != widget && IsPushButton(focus) && focus->is_sensitive()) return false;
  widget->clicked();
  return true;
}

}  // namespace

// Muted clicks come from changes made in code, which the handler must not take for the user's.
void ButtonTarget::OnButtonAction() {
  if (!muted) Send(WA_CLICKED);
}

// The low four bits of the style choose the kind of control. A group box returns early: it gets no
// target and id 0, as it has no clicks to report.
int CButton::Create(const char* caption, uint32_t style, const RECT& rect, CWnd* parent, uint32_t id) {
  SKControlPlacement placement = SKBeginControlCreation(parent);
  SKControlFrame frame = SKFrameForRect(rect);
  uint32_t kind = style & 0x0F;
  Glib::ustring title(caption ? caption : "");

  if (kind == BS_GROUPBOX) {
    auto* box = Gtk::manage(new Gtk::Frame(title));
    if (placement.themed)
      if (Gtk::Widget* label = box->get_label_widget()) label->get_style_context()->add_class("sk-label");
    SKPlaceControl(placement, *box, frame, m_orphan);
    TakeOwnedWidget(box, parent, 0);
    SKFinishControlCreation(*this, style);
    return 1;
  }

  Gtk::Button* button = nullptr;
  bool themedLook = placement.themed;
  if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX) {
    button = Gtk::manage(new Gtk::CheckButton(title));
  } else if (kind == BS_RADIOBUTTON) {
    button = Gtk::manage(new Gtk::RadioButton(title));
  } else {
    button = Gtk::manage(new Gtk::Button(title));
    if (kind == BS_OWNERDRAW) button->set_relief(Gtk::RELIEF_NONE);
    // Owner-drawn and unknown kinds keep the plain look.
    if (kind != BS_PUSHBUTTON && kind != BS_DEFPUSHBUTTON) themedLook = false;
  }
  if (themedLook) button->get_style_context()->add_class(kHUDControlClass);

  auto target = std::make_unique<ButtonTarget>(this);
  // The signal handlers keep this raw pointer. It stays valid after the move into m_pTarget,
  // because moving a unique_ptr doesn't move the object.
  ButtonTarget* raw = target.get();
  target->Track(button->signal_clicked().connect([raw, button] {
    // A radio that is switched off by its group reports nothing.
    if (auto* radio = dynamic_cast<Gtk::RadioButton*>(button); radio && !radio->get_active()) return;
    // GTK doesn't clear the mixed mark on a click, so a user's click does it here. While muted the
    // mark stays, since SetCheck is then setting it.
    if (auto* check = dynamic_cast<Gtk::CheckButton*>(button); check && !raw->muted && check->get_inconsistent())
      check->set_inconsistent(false);
    raw->OnButtonAction();
  }));
  // A handler set before Create reaches the new target here.
  target->SetHandler(m_pHandler);
  // A lone GTK radio starts switched on. Joining the hidden member's group switches it off, and
  // muting keeps that change from being reported.
  if (auto* radio = dynamic_cast<Gtk::RadioButton*>(button)) {
    raw->muted = true;
    raw->MakeRadioPlaceholder(*radio);
    raw->muted = false;
  }
  m_pTarget = std::move(target);

  // GTK would activate a focused check box on Return. This handler runs before that and ends the
  // event.
  if (kind != BS_DEFPUSHBUTTON && !IsPushButton(button)) {
    // A check box or radio with the focus leaves Return to the default button.
    raw->Track(button->signal_key_press_event().connect(
        [](GdkEventKey* event) { return event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter; },
        false));
  }
  if (kind == BS_DEFPUSHBUTTON) {
    // GTK accepts a widget as the window's default only if it can be one, so this has to come
    // before set_default.
    button->set_can_default(true);
    SKNativeObject handle(button);
    auto install = [handle, raw] {
      auto* widget = dynamic_cast<Gtk::Button*>(handle.AsWidget());
      auto* window = widget ? dynamic_cast<Gtk::Window*>(widget->get_toplevel()) : nullptr;
      // The first default button installed in a window keeps the place. The result tells whether a
      // window was found: true also when another button holds the place, false while there is none
      // and the caller has to wait.
      if (!window || window->get_data("sk-default-return")) return window != nullptr;
      window->set_default(*widget);
      window->set_data("sk-default-return", widget->gobj());
      raw->Track(window->signal_key_press_event().connect(
          [window](GdkEventKey* event) {
            auto* current = static_cast<GtkWidget*>(window->get_data("sk-default-return"));
            return current && PressDefaultOnReturn(event, SKNativeObject(Glib::wrap(current)));
          },
          false));
      return true;
    };
    // Placed before install runs, because the window is found through the widget's parents.
    SKPlaceControl(placement, *button, frame, m_orphan);
    if (!install()) {
      // Not in a window yet: become the default once it is.
      raw->Track(button->signal_hierarchy_changed().connect([install](Gtk::Widget*) { install(); }));
    }
  } else {
    SKPlaceControl(placement, *button, frame, m_orphan);
  }
  TakeOwnedWidget(button, parent, id);
  SKFinishControlCreation(*this, style);
  return 1;
}

// Emits the same signal as a user's click, so a check box changes state and the handler is told.
void CButton::PerformClick() {
  SK_GUARD("CButton::PerformClick", [&] {
    if (auto* button = dynamic_cast<Gtk::Button*>(m_pNativeObject.AsWidget())) button->clicked();
  });
}

void CButton::SetWindowText(const char* text) {
  SK_GUARD("CButton::SetWindowText", [&] {
    Glib::ustring value(text ? text : "");
    if (auto* box = dynamic_cast<Gtk::Frame*>(m_pNativeObject.AsWidget()))
      box->set_label(value);
    else if (auto* button = dynamic_cast<Gtk::Button*>(m_pNativeObject.AsWidget()))
      button->set_label(value);
  });
}

void CButton::GetWindowText(std::string& text) {
  text.clear();
  SK_GUARD("CButton::GetWindowText", [&] {
    if (auto* box = dynamic_cast<Gtk::Frame*>(m_pNativeObject.AsWidget()))
      text = box->get_label();
    else if (auto* button = dynamic_cast<Gtk::Button*>(m_pNativeObject.AsWidget()))
      text = button->get_label();
  });
}

int CButton::GetCheck() {
  int state = BST_UNCHECKED;
  SK_GUARD("CButton::GetCheck", [&] {
    auto* toggle = dynamic_cast<Gtk::ToggleButton*>(m_pNativeObject.AsWidget());
    if (!toggle) return;
    // The mixed mark is tested first, because a toggle can be mixed and active at once.
    if (toggle->get_inconsistent())
      state = BST_INDETERMINATE;
    else if (toggle->get_active())
      state = BST_CHECKED;
  });
  return state;
}

// Sets the state without telling the handler. Does nothing when the widget isn't a toggle.
void CButton::SetCheck(int state) {
  SK_GUARD("CButton::SetCheck", [&] {
    auto* toggle = dynamic_cast<Gtk::ToggleButton*>(m_pNativeObject.AsWidget());
    if (!toggle) return;
    auto* target = dynamic_cast<ButtonTarget*>(m_pTarget.get());
    if (target) target->muted = true;
    toggle->set_inconsistent(state == BST_INDETERMINATE);
    auto* radio = dynamic_cast<Gtk::RadioButton*>(toggle);
    // The mixed state leaves the active flag as it was: a checked box stays active under the mark.
    // A radio that is on can't simply be set off, since its group needs one member on, so the
    // hidden member is switched on instead.
    if (state == BST_CHECKED || state == BST_INDETERMINATE)
      toggle->set_active(state == BST_CHECKED || toggle->get_active());
    else if (radio && target && radio->get_active())
      target->TurnRadioOff(*radio);
    else
      toggle->set_active(false);
    if (target) target->muted = false;
  });
}

// The handler is also what groups radios, so a change of handler has to look for a group again.
void CButton::SetWindowActionCallbackHandler(WindowActionCallbackHandler* handler) {
  m_pHandler = handler;
  if (m_bOwnsNativeObject && m_pTarget) m_pTarget->SetHandler(handler);
  JoinRadioGroup(handler);
}

void CButton::ClearWindowActionCallbackHandler() {
  m_pHandler = nullptr;
  if (m_bOwnsNativeObject && m_pTarget) m_pTarget->SetHandler(nullptr);
  JoinRadioGroup(nullptr);
}

// Radios built in code on one parent that report to one handler form one group.
// A GTK radio group always has one member on, so each radio brings a hidden
// member that is on while none of the visible ones is.
void CButton::JoinRadioGroup(WindowActionCallbackHandler* handler) {
  if (!m_bOwnsNativeObject) return;
  auto* radio = dynamic_cast<Gtk::RadioButton*>(m_pNativeObject.AsWidget());
  auto* target = dynamic_cast<ButtonTarget*>(m_pTarget.get());
  if (!radio || !target || !target->placeholder) return;
  // Siblings find each other by this mark. It is set even when no match exists yet, so that a
  // radio joining later can find this one.
  radio->set_data(kRadioHandlerKey, handler);
  // Falls back to the radio's own hidden member. If A and then B get the same handler, A finds no
  // match and stays with its own hidden member; B finds A and joins both, leaving B's hidden
  // member outside.
  Gtk::RadioButton* join = target->placeholder;
  auto* parent = dynamic_cast<Gtk::Container*>(radio->get_parent());
  if (handler && parent) {
    for (Gtk::Widget* sibling : parent->get_children()) {
      auto* other = dynamic_cast<Gtk::RadioButton*>(sibling);
      if (other && other != radio && other->get_data(kRadioHandlerKey) == handler) {
        join = other;
        break;
      }
    }
  }
  // Joining switches the radio off, so its state is remembered and put back. Putting it back on
  // switches off whichever member was on in the joined group.
  bool active = radio->get_active();
  target->muted = true;
  gtk_radio_button_join_group(radio->gobj(), join->gobj());
  if (active) radio->set_active(true);
  target->muted = false;
}

ButtonTarget::~ButtonTarget() {
  if (!placeholder) return;
  // The raw pointer is taken first because destroying the widget may take its C++ wrapper along.
  // Destroying removes it from the radio group; the unref then gives back the reference taken in
  // MakeRadioPlaceholder.
  GtkWidget* widget = GTK_WIDGET(placeholder->gobj());
  gtk_widget_destroy(widget);
  g_object_unref(widget);
}

void ButtonTarget::MakeRadioPlaceholder(Gtk::RadioButton& radio) {
  placeholder = Gtk::manage(new Gtk::RadioButton());
  // The hidden member is never put into a container, so this reference is what keeps it alive.
  g_object_ref_sink(placeholder->gobj());
  placeholder->set_data(kRadioPlaceholderKey, placeholder);
  gtk_radio_button_join_group(radio.gobj(), placeholder->gobj());
}

// Looks for the mark instead of using its own placeholder, which may lie outside the group after a
// join. Switching the marked member on makes GTK switch the visible radio off.
void ButtonTarget::TurnRadioOff(Gtk::RadioButton& radio) {
  for (GSList* l = gtk_radio_button_get_group(radio.gobj()); l; l = l->next) {
    Gtk::RadioButton* member = Glib::wrap(GTK_RADIO_BUTTON(l->data));
    if (member->get_data(kRadioPlaceholderKey)) {
      member->set_active(true);
      return;
    }
  }
}

// Returns 1 on success. A null path, a missing button or an unreadable file gives 0 and leaves the
// button as it was, because the image is loaded before anything changes.
int CAlphaImageButton::LoadImageFromFile(const char* path) {
  auto* button = dynamic_cast<Gtk::Button*>(m_pNativeObject.AsWidget());
  if (!path || !button) return 0;
  Glib::RefPtr<Gdk::Pixbuf> pixbuf;
  try {
    pixbuf = Gdk::Pixbuf::create_from_file(path);
  } catch (const Glib::Error&) {
    return 0;
  }
  if (!pixbuf) return 0;
  auto* image = Gtk::manage(new Gtk::Image(pixbuf));
  button->set_label("");
  button->set_image(*image);
  // GTK may hide button images depending on the desktop's settings; this shows the image
  // regardless.
  button->set_always_show_image(true);
  button->set_relief(Gtk::RELIEF_NONE);
  return 1;
}
