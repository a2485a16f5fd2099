// The fixed window of the classic (and military) IPTC Info: the layout is
// "classicIPTCInfo.ui", its fields bound both ways to the dialog's editors; Tab and
// Shift-Tab run the classic cycle; the country code keeps three upper-case letters;
// Alt-click or a right-click on Clear opens the Clear IPTC Fields chooser. Modal and
// transient; the position is kept under the dialog's own name. Main thread only.
#pragma once

#include <gtkmm/comboboxtext.h>
#include <gtkmm/textview.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Source_GTK/Framework/SKWindowController.h"

class CIPTCClassicInfo;
class SKDatePicker;

class ClassicIPTCInfoWindow : public SKWindowController {
 public:
  explicit ClassicIPTCInfoWindow(CIPTCClassicInfo& dialog);
  ~ClassicIPTCInfoWindow() override;

  // 1 OK, 2 Cancel.
  int RunModal();
  CIPTCClassicInfo& Dialog() const { return m_dialog; }
  // The widget of a field id of the layout (the country code: its combo), or null.
  Gtk::Widget* FieldWidget(const std::string& id) const;
  // Where Tab (Shift-Tab with `backwards`) goes from a field's widget.
  Gtk::Widget* TabTarget(Gtk::Widget* from, bool backwards) const;
  static ClassicIPTCInfoWindow* Current();

  void OnBnClickedOk() override;
  void OnBnClickedCancel() override;

 private:
  struct Binding;
  void ShowValues();
  void ReadValues();
  void RunAction(const std::function<void()>& action);
  void AfterAction();
  void EndDialog(int code);
  bool OnFieldKey(GdkEventKey* event, Gtk::Widget* from);
  void CountryCodeChanged();
  void ConnectButton(const char* id, std::function<void()> action);

  class Position;
  CIPTCClassicInfo& m_dialog;
  std::map<std::string, std::unique_ptr<Binding>> m_fields;
  std::map<Gtk::Widget*, std::string> m_widgetIDs;
  Gtk::ComboBoxText* m_urgency = nullptr;
  Gtk::ComboBoxText* m_countryCode = nullptr;
  SKDatePicker* m_datePicker = nullptr;
  SKDatePicker* m_timePicker = nullptr;
  std::unique_ptr<Position> m_position;
  ClassicIPTCInfoWindow* m_outer = nullptr;
  int m_endCode = 2;
  bool m_filling = false;
  bool m_filteringCode = false;
};

// The window hook's classic branch: runs the (set-up) dialog in its window.
int RunClassicIPTCInfoWindow(CIPTCClassicInfo& dialog);
// Installs the classic Clear IPTC Fields chooser; at start-up.
void InstallClassicIPTCWindows();
