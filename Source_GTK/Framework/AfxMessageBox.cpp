/*
 * Shows a type word and a text as a modal GTK alert and returns the result code of the button that
 * ended it. The text form cleans its text and passes it to the native-string form, which builds
 * the dialog from an SKPlanMessageBox plan. A button's index in that plan is also its GTK response
 * number, so clicks, keys and the final lookup share one numbering. Notices can go to the desktop
 * notifier instead of the dialog, or as well as it. The notifier and the notifications-only query
 * are unlocked process-wide statics.
 */
#include "Source_GTK/Framework/AfxMessageBox.h"

#include <gdk/gdkkeysyms.h>
#include <giomm/application.h>
#include <giomm/notification.h>
#include <gtkmm/button.h>
#include <gtkmm/messagedialog.h>

#include <cinttypes>
#include <cstdio>

#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Source_GTK/Framework/SKGuard.h"
#include "Source_GTK/Framework/SKModal.h"

namespace {

constexpr const char* kProgramName = "Skarda";
constexpr const char* kNotificationName = "Skarda Notification";
constexpr int kNotificationPriority = 2;

// Posts through the default GIO application. Until one exists and is registered, the notice goes
// to the log, so callers need no check of their own.
class GioNotifier : public SKDesktopNotifier {
 public:
  void Post(const std::string& title, const std::string& description, const std::string& name, int priority,
            bool) override {
    Glib::RefPtr<Gio::Application> app = Gio::Application::get_default();
    if (!app || !app->is_registered()) {
      SK_FRAMEWORK_LOG("%s: %s (no desktop notifications without a registered application)", title.c_str(),
                       description.c_str());
      return;
    }
    auto notification = Gio::Notification::create(title);
    notification->set_body(description);
    notification->set_priority(priority >= 2 ? Gio::NOTIFICATION_PRIORITY_URGENT : Gio::NOTIFICATION_PRIORITY_HIGH);
    // GIO uses the name as the notification's id: a new notice with the same name replaces the
    // earlier one instead of piling up.
    app->send_notification(name, notification);
  }
};

std::shared_ptr<SKDesktopNotifier>& Notifier() {
  static std::shared_ptr<SKDesktopNotifier> notifier = std::make_shared<GioNotifier>();
  return notifier;
}

// Empty until a query is set. Calling an empty std::function throws, so test it before the call.
std::function<bool()>& NotificationsOnly() {
  static std::function<bool()> query;
  return query;
}

// Button titles would come from a translation table; the program ships English only.
std::string Localized(const char* title) { return title; }

}  // namespace

void SKSetDesktopNotifier(std::shared_ptr<SKDesktopNotifier> notifier) {
  Notifier() = notifier ? std::move(notifier) : std::make_shared<GioNotifier>();
}

void SKSetNotificationsOnlyQuery(std::function<bool()> query) { NotificationsOnly() = std::move(query); }

std::string SKNormalizeMessageBoxText(const std::string& text) {
  // Blank lines are parked as "\r\r" so that the single-break step can't touch them: "a\nb\n\nc"
  // becomes "a\nb\r\rc", then "a b\r\rc", then "a b\n\nc". Swapping the two middle steps would
  // flatten paragraphs too.
  std::string s = text;
  ReplaceAll(s, "\r\n", "\n");
  ReplaceAll(s, "\n\n", "\r\r");
  ReplaceAll(s, "\n", " ");
  ReplaceAll(s, "\r", "\n");
  return s;
}

// Works from the type word alone and opens nothing. The order of the add calls fixes each button's
// index, which defaultIndex and the alert's responses refer to. Without an icon flag the style is
// a warning.
SKAlertPlan SKPlanMessageBox(uint32_t type) {
  SKAlertPlan plan;
  uint32_t buttons = type & MB_TYPEMASK;
  if (buttons == MB_ABORTRETRYIGNORE || buttons > MB_RETRYCANCEL) {
    fprintf(stderr, "Skarda: Error -- Unsupported AfxMessageBox type:0x%" PRIx32 "\n", type);
    plan.unsupported = true;
    // Every other flag of the word goes as well.
    type = MB_OKCANCEL;
    // Both variables have to change: the switch reads buttons, while the flag tests further down
    // read type.
    buttons = MB_OKCANCEL;
  }
  auto add = [&plan](const char* title, int result, unsigned key) {
    plan.buttons.push_back({Localized(title), result, key});
  };
  switch (buttons) {
    case MB_OK:
      add("OK", IDOK, GDK_KEY_Return);
      plan.otherAnswer = IDOK;
      break;
    case MB_OKCANCEL:
      add("OK", IDOK, GDK_KEY_Return);
      add("Cancel", IDCANCEL, GDK_KEY_Escape);
      plan.otherAnswer = IDCANCEL;
      break;
    case MB_YESNOCANCEL:
      add("Yes", IDYES, GDK_KEY_Return);
      // Escape belongs to Cancel in this row, so No gets a letter. In the Yes and No row there is
      // no Cancel, and No takes Escape.
      add("No", IDNO, GDK_KEY_n);
      add("Cancel", IDCANCEL, GDK_KEY_Escape);
      plan.otherAnswer = IDCANCEL;
      break;
    case MB_YESNO:
      add("Yes", IDYES, GDK_KEY_Return);
      add("No", IDNO, GDK_KEY_Escape);
      plan.otherAnswer = IDNO;
      break;
    case MB_RETRYCANCEL:
      add("Retry", IDRETRY, GDK_KEY_Return);
      add("Cancel", IDCANCEL, GDK_KEY_Escape);
      plan.otherAnswer = IDCANCEL;
      break;
  }
  plan.systemModal = (type & MB_SYSTEMMODAL) != 0;
  // A default flag counts only when the row has that many buttons: MB_OK with MB_DEFBUTTON2 has
  // one button, so the index stays 0.
  if ((type & MB_DEFBUTTON2) && plan.buttons.size() >= 2)
    plan.defaultIndex = 1;
  else if ((type & MB_DEFBUTTON3) && plan.buttons.size() >= 3)
    plan.defaultIndex = 2;
  // The exclamation style carries the stop bit, so it shows as critical too.
  if (type & MB_ICONSTOP)
    plan.style = SKAlertStyle::kCritical;
  else if (type & (MB_ICONQUESTION | MB_ICONEXCLAMATION | MB_ICONINFORMATION))
    plan.style = SKAlertStyle::kInformational;
  else
    plan.style = SKAlertStyle::kWarning;
  return plan;
}

int AfxMessageBox(const char* text, uint32_t type, uint32_t helpID) {
  int result = IDOK;
  SK_GUARD("AfxMessageBox", [&] {
    std::string normalized = SKNormalizeMessageBoxText(text ? text : "");
    // Text that is not UTF-8 would throw inside GTK: show it with "?" instead.
    SanitizeUTF8(normalized);
    result = AfxMessageBox(nullptr, Glib::ustring(normalized), type, helpID);
  });
  return result;
}

void SKPostDesktopNotice(const std::string& text) {
  SK_GUARD("SKPostDesktopNotice", [&] {
    std::string normalized = SKNormalizeMessageBoxText(text);
    SanitizeUTF8(normalized);
    Notifier()->Post(kProgramName, normalized, kNotificationName, kNotificationPriority, false);
  });
}

int AfxMessageBox(const Glib::ustring* title, const Glib::ustring& text, uint32_t type, uint32_t) {
  int result = IDOK;
  // A notification brings no answer back, so only a system-modal notice whose sole button is OK
  // may skip the dialog. IDOK is then the one possible result.
  if ((type & MB_SYSTEMMODAL) && (type & MB_TYPEMASK) == MB_OK && NotificationsOnly() && NotificationsOnly()()) {
    Notifier()->Post(kProgramName, text, kNotificationName, kNotificationPriority, true);
    return IDOK;
  }
  SK_GUARD("AfxMessageBox", [&] {
    // What the user was told goes into the log too, where a report of a problem starts.
    SKLog("Message box: %s", text.c_str());
    SKAlertPlan plan = SKPlanMessageBox(type);
    Glib::ustring shownTitle = title ? *title : Glib::ustring(kProgramName);
    Gtk::MessageType style = plan.style == SKAlertStyle::kCritical        ? Gtk::MESSAGE_ERROR
                             : plan.style == SKAlertStyle::kInformational ? Gtk::MESSAGE_INFO
                                                                          : Gtk::MESSAGE_WARNING;
    Gtk::MessageDialog alert(shownTitle, false, style, Gtk::BUTTONS_NONE, true);
    alert.set_secondary_text(text);
    alert.set_title(kProgramName);
    alert.get_style_context()->add_class("sk-window");
    // The plan index serves as the response number. GTK's predefined responses are negative, so
    // they can't be mistaken for a button.
    for (size_t i = 0; i < plan.buttons.size(); ++i) alert.add_button(plan.buttons[i].title, static_cast<int>(i));
    alert.set_default_response(static_cast<int>(plan.defaultIndex));
    // Return and Space answer with the focused button, so the focus has to start on the default
    // one as well.
    if (Gtk::Widget* defaultButton = alert.get_widget_for_response(static_cast<int>(plan.defaultIndex)))
      defaultButton->grab_focus();
    if (plan.systemModal) alert.set_keep_above(true);

    // Stays -1 when the alert ends without a button.
    int answer = -1;
    bool ended = false;
    // The single way out for clicks, keys and closing. The first answer counts; a later signal
    // during the shutdown can't overwrite it.
    auto finish = [&](int response) {
      if (ended) return;
      ended = true;
      answer = response;
      SKModal::Abort(&alert);
    };
    alert.signal_response().connect(finish);
    // Return and Space answer with the button that has the focus, as in any GTK
    // dialog; Return without a focused button is the default button. The other keys
    // are the button that has them; a key no button has does nothing.
    alert.signal_key_press_event().connect(
        [&](GdkEventKey* event) {
          // Combinations with Ctrl, Alt or Super are left to GTK. Shift isn't in the mask, so it
          // doesn't stop a key from answering.
          if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK)) return false;
          unsigned key = event->keyval == GDK_KEY_KP_Enter || event->keyval == GDK_KEY_ISO_Enter ? GDK_KEY_Return
                                                                                                  : event->keyval;
          if (key == GDK_KEY_KP_Space) key = GDK_KEY_space;
          if (key == GDK_KEY_Return || key == GDK_KEY_space)
            if (auto* focused = dynamic_cast<Gtk::Button*>(alert.get_focus())) {
              // GTK gives a negative number for a widget that isn't one of the dialog's response
              // buttons, hence the range check.
              const int response = alert.get_response_for_widget(*focused);
              if (response >= 0 && response < static_cast<int>(plan.buttons.size())) {
                finish(response);
                return true;
              }
            }
          if (key == GDK_KEY_Return) {
            finish(static_cast<int>(plan.defaultIndex));
            return true;
          }
          for (size_t i = 0; i < plan.buttons.size(); ++i)
            if (plan.buttons[i].keyval == key) {
              finish(static_cast<int>(i));
              return true;
            }
          // Escape is swallowed even when no button has it. Otherwise GTK's own binding would
          // close an alert that offers just OK.
          return key == GDK_KEY_Escape;
        },
        false);
    alert.signal_delete_event().connect(
        [&](GdkEventAny*) {
          finish(-1);
          return true;
        },
        false);

    // Posted before the modal run, which blocks until the user has answered.
    if (plan.systemModal) Notifier()->Post(shownTitle, text, kNotificationName, kNotificationPriority, true);
    SKModal::RunForWindow(alert);
    alert.hide();
    // With Yes, No and Cancel, answer 1 gives IDNO, while -1 from closing the window falls to
    // otherAnswer, here IDCANCEL.
    result = answer >= 0 && answer < static_cast<int>(plan.buttons.size()) ? plan.buttons[answer].result
                                                                            : plan.otherAnswer;
  });
  return result;
}
