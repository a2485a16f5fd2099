// The fixed windows of the classic (and military) IPTC Info and Stationery Pad: the
// layouts are "classicIPTCInfo.ui" and "classicIPTCStationeryPad.ui", their fields
// bound both ways to the dialog's editors and, in the pad, the apply and merge boxes
// to the pad's; Tab and Shift-Tab run the classic cycle; the country code keeps
// three upper-case letters; the caption is spell-checked; Alt-click or a right-click
// on Clear opens the Clear IPTC Fields chooser. Modal; the position is kept under
// the dialog's own name. Main thread only.
#pragma once

#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/textview.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "IPTCDialogs/IPTCPickListCommands.h"
#include "Source_GTK/Framework/CPopupMenuButton.h"
#include "Source_GTK/Framework/SKWindowController.h"

class CIPTCBaseDialog;
class CIPTCClassicInfo;
class CIPTCClassicStationeryPad;
struct CIPTCButton;
struct CIPTCCheckField;
struct CIPTCEditField;
class IPTCDialogFrameButtons;
class IPTCInfoThumbnail;
class SKDatePicker;

class ClassicIPTCDialogWindow : public SKWindowController, public PopupMenuHandler {
 public:
  // Exactly one of the two dialogs.
  ClassicIPTCDialogWindow(CIPTCClassicInfo* info, CIPTCClassicStationeryPad* pad);
  ~ClassicIPTCDialogWindow() override;

  // 1 OK, 2 Cancel.
  int RunModal();
  CIPTCBaseDialog& Dialog() const { return *m_dialog; }
  const std::string& PositionName() const { return m_positionName; }
  // The widget of a field id of the layout (the country code: its entry), or null.
  Gtk::Widget* FieldWidget(const std::string& id) const;
  // The pad's box of a layout id ("m_cityCheckbox", "m_addKeywordsCheck"...), or null.
  Gtk::CheckButton* Box(const std::string& id) const;
  // Where Tab (Shift-Tab with `backwards`) goes from a field's widget.
  Gtk::Widget* TabTarget(Gtk::Widget* from, bool backwards) const;
  static ClassicIPTCDialogWindow* Current();
  // Classic Info's picture of the photo, or null.
  IPTCInfoThumbnail* Thumbnail() const { return m_thumbnail.get(); }
  // The pick-list pop-up button beside a field of the layout, or null.
  PopupMenuButton* PopupButtonOf(const std::string& id) const;
  // The snapshot, Job and Variables buttons, or null.
  IPTCDialogFrameButtons* FrameButtons() const { return m_frameButtons.get(); }

  // PopupMenuHandler: the fields' pick lists.
  std::vector<PopupMenuItem>* GetPopupMenuItems(uint32_t commandID) override;
  void OnPopupMenuCommand(uint32_t commandID, int index) override;

  void OnBnClickedOk() override;
  void OnBnClickedCancel() override;

  // Runs a button's action between reading and showing the dialog's values.
  void RunAction(const std::function<void()>& action);
  // Told after each action and each timer tick (the news-agency part refreshes).
  std::function<void()> afterAction;
  // Keeps `object` alive as long as the window.
  void Keep(std::shared_ptr<void> object) { m_kept.push_back(std::move(object)); }

 private:
  struct Binding;
  void BindFields();
  void BindBoxes();
  void BindDates();
  void AddPopupButtons();
  // Classic Info's picture of the photo and its Play, Stop and Delete buttons.
  void AddPhotoRow();
  bool ReplaceSelection(CIPTCEditField& field, const std::string& text);
  CIPTCEditField* FocusedField() const;
  void ShowValues();
  void ReadValues();
  void AfterAction();
  void EndDialog(int code);
  bool OnFieldKey(GdkEventKey* event, Gtk::Widget* from);
  void FieldChanged(Binding& binding);
  void CountryCodeChanged();
  void ConnectButton(const char* id, std::function<void()> action);
  bool Ended() const;
  int EndResult() const;

  class Position;
  CIPTCClassicInfo* m_info;
  CIPTCClassicStationeryPad* m_pad;
  CIPTCBaseDialog* m_dialog;
  bool m_military;
  std::string m_positionName;
  std::string m_frameName;
  std::map<std::string, std::unique_ptr<Binding>> m_fields;
  std::map<Gtk::Widget*, std::string> m_widgetIDs;
  std::vector<std::pair<Gtk::CheckButton*, CIPTCCheckField*>> m_boxes;
  Gtk::ComboBoxText* m_urgency = nullptr;
  Gtk::ComboBoxText* m_countryCode = nullptr;
  SKDatePicker* m_datePicker = nullptr;
  SKDatePicker* m_timePicker = nullptr;
  std::unique_ptr<Position> m_position;
  std::unique_ptr<IPTCDialogPopups> m_popups;
  std::map<std::string, std::unique_ptr<CPopupMenuButton>> m_popupButtons;
  std::unique_ptr<IPTCDialogFrameButtons> m_frameButtons;
  std::unique_ptr<IPTCInfoThumbnail> m_thumbnail;
  std::vector<std::pair<Gtk::Button*, const CIPTCButton*>> m_soundButtons;
  std::string m_shownTitle;
  ClassicIPTCDialogWindow* m_outer = nullptr;
  int m_endCode = 2;
  // Ended once: the dialog's timer may tick again before its loop returns, and a
  // second end would keep the hidden window's corner (0, 0) as its frame.
  bool m_closed = false;
  bool m_filling = false;
  bool m_filteringCode = false;
  std::vector<std::shared_ptr<void>> m_kept;
};

// The window hook's classic branch: runs the (set-up) dialog in its window.
int RunClassicIPTCDialogWindow(CIPTCClassicInfo* info, CIPTCClassicStationeryPad* pad);
// A second set-up step, run after the window's own: the news-agency forms add their
// custom-field part here. Null removes it.
using ClassicIPTCDialogWindowExtension = void (*)(ClassicIPTCDialogWindow& window);
void SetClassicIPTCDialogWindowExtension(ClassicIPTCDialogWindowExtension extension);
