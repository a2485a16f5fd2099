// The program's one message box: a type word of flags chooses buttons, keys, the
// default button, the alert style and whether the notice floats and also goes to
// the desktop notifications; the pressed button comes back as a result code.
// Main thread only (workers use the foundation's message-box queue).
#pragma once

#include <glibmm/ustring.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/MessageBoxCodes.h"
#include "Source_GTK/Framework/SKResultCodes.h"

// The text form: the text's line breaks are normalised first (a single break flows
// into a space, a blank line stays a paragraph break). Answers IDOK after an
// unexpected exception.
int AfxMessageBox(const char* text, uint32_t type = MB_OK, uint32_t helpID = 0);
// The native-string form: a null title shows "Skarda".
int AfxMessageBox(const Glib::ustring* title, const Glib::ustring& text, uint32_t type, uint32_t helpID);

enum class SKAlertStyle { kWarning, kInformational, kCritical };

struct SKAlertButton {
  std::string title;
  int result = IDOK;
  unsigned keyval = 0;  // its own key (GDK key value), 0 for none
};

// What a type word shows, decided without a display.
struct SKAlertPlan {
  std::vector<SKAlertButton> buttons;
  size_t defaultIndex = 0;  // the button Return presses
  SKAlertStyle style = SKAlertStyle::kWarning;
  bool systemModal = false;
  bool unsupported = false;  // the button bits named no supported row: OK and Cancel shown
  int otherAnswer = IDOK;    // the result when the alert ends without a button
};
SKAlertPlan SKPlanMessageBox(uint32_t type);

// "\r\n" -> "\n", "\n\n" -> "\r\r", "\n" -> " ", "\r" -> "\n", in that order.
std::string SKNormalizeMessageBoxText(const std::string& text);

// The desktop notification service.
class SKDesktopNotifier {
 public:
  virtual ~SKDesktopNotifier() = default;
  virtual void Post(const std::string& title, const std::string& description, const std::string& name,
                    int priority, bool sticky) = 0;
};
// A notice that must not stop the program: a desktop notification (a log line when
// the desktop takes none).
void SKPostDesktopNotice(const std::string& text);
// Installs the notifier (null: GIO notifications of the running application).
void SKSetDesktopNotifier(std::shared_ptr<SKDesktopNotifier> notifier);
// Where the notifications-only setting is read; null answers false.
void SKSetNotificationsOnlyQuery(std::function<bool()> query);
