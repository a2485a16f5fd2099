// The update settings window: the automatic check and its interval, e-mail notice,
// and Check Now. Main thread only.
#pragma once

#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

class SoftwareUpdateDialogController {
 public:
  SoftwareUpdateDialogController();
  static void RunSoftwareUpdateDialog();

  void OnBnClickedDoCheckUpdatesCheck();
  void OnBnClickedReceiveEmailCheck();
  void OnBnClickedOk();
  void OnBnClickedCheckNowButton();
  void OnBnClickedCancel();

  Gtk::Window m_window;
  Gtk::Label m_messageText;
  Gtk::CheckButton m_doCheckUpdatesCheckbox{"Check for updates automatically"};
  Gtk::ComboBoxText m_updateCheckCombo;
  Gtk::CheckButton m_receiveEmailUpdatesCheckbox{"Receive e-mail about updates"};

 private:
  bool m_togglingBack = false;
};
