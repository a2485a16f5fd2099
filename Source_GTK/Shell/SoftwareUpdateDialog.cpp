/*
 * Shows the update settings in a modal window and writes them back when the user confirms. The
 * constructor builds the widgets, loads their state and only then connects the toggle handlers, so
 * loading sets off neither of them. The static run method keeps the controller on its stack while
 * the modal loop runs, and the button and close box handlers end that loop through SKModal::Abort.
 * The stored settings change in the OK handler alone, which Check Now also uses, so Cancel has
 * nothing to undo.
 */
#include "Source_GTK/Shell/SoftwareUpdateDialog.h"

#include <gtkmm/box.h>

#include "AppDialogs/UpdateCheck.h"
#include "Foundation/MessageBoxQueue.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesApplication.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKWindowPlacement.h"
#include "Source_GTK/Shell/SmallDialogWindows.h"

SoftwareUpdateDialogController::SoftwareUpdateDialogController() {
  m_window.set_title("Software Update");
  m_window.set_resizable(false);
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10));
  content->set_border_width(16);
  m_messageText.set_text(
      "Skarda can ask the Skarda update server whether a newer release is available. Only the program's version "
      "is sent.");
  m_messageText.set_line_wrap(true);
  m_messageText.set_max_width_chars(56);
  m_messageText.set_xalign(0);
  content->pack_start(m_messageText, Gtk::PACK_SHRINK);
  auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  line->pack_start(m_doCheckUpdatesCheckbox, Gtk::PACK_SHRINK);
  for (const char* entry : {"Every day", "Every 7 days", "Every 14 days", "Every 30 days"})
    m_updateCheckCombo.append(entry);
  line->pack_start(m_updateCheckCombo, Gtk::PACK_SHRINK);
  content->pack_start(*line, Gtk::PACK_SHRINK);
  content->pack_start(m_receiveEmailUpdatesCheckbox, Gtk::PACK_SHRINK);
  // The callbacks hold this, so the controller must stay in place while the window runs. OK comes
  // last because the row makes its last button the default.
  SmallDialogs::AddButtonRow(*content, {{"Check Now", [this] { OnBnClickedCheckNowButton(); }},
                                        {"Cancel", [this] { OnBnClickedCancel(); }},
                                        {"OK", [this] { OnBnClickedOk(); }}});
  m_window.add(*content);
  SmallDialogs::OnCloseBox(m_window, [this] { OnBnClickedCancel(); });

  const ApplicationSettings& s = GetApplicationSettings();
  // updateCheck2 is the row of the interval list, 0 to 3, or 4 for no automatic check.
  const bool automatic = s.updateCheck2 != 4;
  m_doCheckUpdatesCheckbox.set_active(automatic);
  // A value that names no row falls back to row 3, "Every 30 days". A stored 4 gives an unticked
  // box and row 3 greyed out; a stored 7 gives a ticked box and row 3.
  m_updateCheckCombo.set_active(automatic && s.updateCheck2 >= 0 && s.updateCheck2 <= 3 ? s.updateCheck2 : 3);
  m_receiveEmailUpdatesCheckbox.set_active(s.updateEmails);
  m_updateCheckCombo.set_sensitive(automatic);
  m_doCheckUpdatesCheckbox.signal_toggled().connect([this] { OnBnClickedDoCheckUpdatesCheck(); });
  m_receiveEmailUpdatesCheckbox.signal_toggled().connect([this] { OnBnClickedReceiveEmailCheck(); });
  content->show_all();
}

void SoftwareUpdateDialogController::OnBnClickedDoCheckUpdatesCheck() {
  m_updateCheckCombo.set_sensitive(m_doCheckUpdatesCheckbox.get_active());
}

void SoftwareUpdateDialogController::OnBnClickedReceiveEmailCheck() {
  // The set_active below emits the toggled signal again; without this flag the nested call would
  // ask the question a second time.
  if (m_togglingBack) return;
  const std::string text = std::string("In order to change your email notification\n") +
                           "preferences you'll need to click on the Check Now\n" + "button.";
  if (AppUtils::MessageBoxFromAnyThread(text, MB_OKCANCEL, 0) != IDOK) {
    m_togglingBack = true;
    // The signal arrives after the box has changed, so refusing means flipping it back.
    m_receiveEmailUpdatesCheckbox.set_active(!m_receiveEmailUpdatesCheckbox.get_active());
    m_togglingBack = false;
  }
}

void SoftwareUpdateDialogController::OnBnClickedOk() {
  ApplicationSettings& s = GetApplicationSettings();
  if (m_doCheckUpdatesCheckbox.get_active()) {
    s.updateCheck2 = m_updateCheckCombo.get_active_row_number();
    // The combo reports -1 when no row is selected; that is stored as 0, "Every day".
    if (s.updateCheck2 < 0) s.updateCheck2 = 0;
    // Comes after the interval is stored, because the settings passed here must already hold the
    // new one.
    CCheckForUpdatesDialog::SetNextCheckDate(s);
  } else {
    s.updateCheck2 = 4;
  }
  s.updateEmails = m_receiveEmailUpdatesCheckbox.get_active();
  // Without a preferences object the new values stay in the settings in memory, and the window
  // still closes.
  if (CPreferences* prefs = CPreferences::GetPreferences()) SaveApplicationPreferences(prefs);
  SKModal::Abort(&m_window);
}

void SoftwareUpdateDialogController::OnBnClickedCheckNowButton() {
  UpdateCheck::UpdateChecker::Start(true);
  OnBnClickedOk();
}

void SoftwareUpdateDialogController::OnBnClickedCancel() { SKModal::Abort(&m_window); }

void SoftwareUpdateDialogController::RunSoftwareUpdateDialog() {
  SoftwareUpdateDialogController controller;
  // Declared after the controller and so destroyed before it, while the window it was given still
  // exists.
  SKWindowPlacement placement(controller.m_window, "SoftwareUpdateDialog", "CheckForUpdatesDialog");
  SmallDialogs::RunCentred(controller.m_window, &placement);
}
