// The window of the classic Clear IPTC Fields chooser ("classicClearIPTCFields.ui"):
// one clear box per entry and, beside it, the box that unticks the pad's apply box;
// boxes outside the chooser's set are disabled, those the military form lacks
// hidden. Modal. Main thread only.
#pragma once

#include <gtkmm/checkbutton.h>

#include "Source_GTK/Framework/SKWindowController.h"

class CClearIPTCFieldsDialog;

class ClassicClearIPTCFieldsWindow : public SKWindowController {
 public:
  explicit ClassicClearIPTCFieldsWindow(CClearIPTCFieldsDialog& dialog);
  // 1 OK, 2 Cancel.
  int RunModal();
  Gtk::CheckButton* ClearBox(int entry) const;
  Gtk::CheckButton* ApplyClearBox(int entry) const;
  static ClassicClearIPTCFieldsWindow* Current();

  void OnBnClickedOk() override;
  void OnBnClickedCancel() override;

 private:
  void Show();
  void Read();
  void End(int code);
  CClearIPTCFieldsDialog& m_dialog;
  int m_endCode = 2;
};

// Opens the chooser for a pad or IPTC Info and runs it to its end.
void RunClassicClearIPTCFieldsChooser(bool isStationeryPad, bool military);
