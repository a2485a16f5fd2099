/*
 * Asks which kinds of date and which period to select photos by, then selects them in the contact
 * sheet. The window is built from the XML below, and its widgets are bound to the dialog's
 * controls by numeric tag. Settings flow into m_logic, from there into the widgets, and come back
 * on every change, so m_logic decides whether OK is enabled and whether the date pickers show.
 * Pressing OK reads the widgets once more, works out start and end, saves the settings, ends the
 * dialog and runs the selection. RunSelectDateRangeDialog keeps the controller alive for that
 * whole modal run.
 */
#include "Source_GTK/Browser/SelectDateRangeDialogController.h"

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>

#include <ctime>

#include "Foundation/MessageBoxQueue.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Framework/SKTheme.h"

namespace {

// The period pop-up lists the four periods in index order.
constexpr char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<interface>
  <requires lib="gtk+" version="3.24"/>
  <object class="GtkWindow" id="window">
    <property name="title">Select by Date Range</property>
    <property name="resizable">False</property>
    <child><object class="GtkBox"><property name="visible">True</property><property name="orientation">vertical</property><property name="spacing">8</property><property name="margin">16</property>
      <child><object class="GtkLabel"><property name="visible">True</property><property name="xalign">0</property><property name="label">Select photos by:</property></object></child>
      <child><object class="GtkCheckButton" id="tag_1001"><property name="visible">True</property><property name="label">Capture date</property></object></child>
      <child><object class="GtkCheckButton" id="tag_1002"><property name="visible">True</property><property name="label">File creation date</property></object></child>
      <child><object class="GtkCheckButton" id="tag_1003"><property name="visible">True</property><property name="label">File modification date</property></object></child>
      <child><object class="GtkCheckButton" id="tag_1004"><property name="visible">True</property><property name="label">IPTC date created</property></object></child>
      <child><object class="GtkComboBoxText" id="tag_1005"><property name="visible">True</property>
        <items><item>within the last 7 days</item><item>within the last 31 days</item><item>within the last 365 days</item><item>between these dates</item></items></object></child>
      <child><object class="GtkBox"><property name="visible">True</property><property name="orientation">horizontal</property><property name="spacing">8</property>
        <child><object class="GtkBox" id="startDateSlot"><property name="visible">True</property></object></child>
        <child><object class="GtkLabel" id="tag_1007"><property name="visible">True</property><property name="label">and</property></object></child>
        <child><object class="GtkBox" id="endDateSlot"><property name="visible">True</property></object></child>
      </object></child>
      <child><object class="GtkBox"><property name="visible">True</property><property name="orientation">horizontal</property><property name="spacing">8</property><property name="halign">end</property>
        <child><object class="GtkButton" id="tag_2"><property name="visible">True</property><property name="label">Cancel</property></object></child>
        <child><object class="GtkButton" id="tag_1"><property name="visible">True</property><property name="label">OK</property><property name="can-default">True</property></object></child>
      </object></child>
    </object></child>
  </object>
</interface>
)";

// The cast gives null when the control holds another kind of widget, so callers test the result
// and otherwise leave their values or widgets alone.
template <class T>
T* WidgetOf(CWnd& control) {
  return dynamic_cast<T*>(control.GetNativeObject().AsWidget());
}

// A control with no check button behind it counts as unchecked.
bool Checked(CWnd& box) {
  auto* button = WidgetOf<Gtk::CheckButton>(box);
  return button && button->get_active();
}

void SetChecked(CWnd& box, bool checked) {
  if (auto* button = WidgetOf<Gtk::CheckButton>(box)) button->set_active(checked);
}

// Without a picker the three numbers keep what they held, so a date loaded from the settings is
// not replaced by zeros.
void ReadDate(CDateTimeCtrl& control, int& year, int& month, int& day) {
  if (!WidgetOf<SKDatePicker>(control)) return;
  CDateTimeValue value;
  control.GetTime(value);
  year = value.GetYear();
  month = value.GetMonth();
  day = value.GetDay();
}

// The day at 00:00:00; a stored date that is no date leaves the picker as it is.
void WriteDate(CDateTimeCtrl& control, int year, int month, int day) {
  // Year 0 or month 13 returns here, before a CTime is built from it.
  if (year <= 0 || month < 1 || month > 12 || day < 1 || day > 31) return;
  control.SetTime(CTime(year, month, day, 0, 0, 0));
}

// A date picker in the layout's slot, tagged as the dialog's outlet.
void PutDatePicker(Gtk::Builder& builder, const char* slotId, int32_t tag) {
  Gtk::Box* slot = nullptr;
  builder.get_widget(slotId, slot);
  if (!slot) return;
  auto* picker = Gtk::manage(new SKDatePicker(SKDatePicker::Elements::kYearMonthDay));
  // The layout has no tag_1006 or tag_1008: these two tags exist only once the pickers are made
  // here, so this must run before AttachOutlet asks for them.
  SKSetTag(*picker, tag);
  slot->pack_start(*picker, true, true);
  // GTK 3 widgets start hidden, and the layout's visible properties cover just the objects it
  // declares itself.
  picker->show();
}

void ShowEnabled(CWnd& control, bool on) {
  control.EnableWindow(on);
  control.ShowWindow(on ? SW_SHOW : SW_HIDE);
}

}  // namespace

bool SelectDateRangeDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  m_logic.LoadSettings(CPreferences::GetPreferences());
  // Must come before UpdateControls, which reads the widgets back into m_logic: the other way
  // round, the blank widgets would overwrite the settings just loaded.
  WriteControls();
  // Needed as a call of its own because the signals raised during WriteControls were ignored.
  UpdateControls();
  RestoreWindowPosition();
  return true;
}

void SelectDateRangeDialog::OnDestroy() {
  SaveWindowPosition();
  CDialog::OnDestroy();
}

void SelectDateRangeDialog::ReadControls() {
  m_logic.m_captureDate = Checked(m_captureDateCheckbox);
  m_logic.m_creationDate = Checked(m_creationDateCheckbox);
  m_logic.m_modificationDate = Checked(m_modificationDateCheckbox);
  m_logic.m_iptcDate = Checked(m_iptcDateCheckbox);
  // The row number is the period's index: 0 for the last 7 days up to 3 for the pair of dates, and
  // -1 when no row is chosen.
  if (auto* combo = WidgetOf<Gtk::ComboBoxText>(m_dateStyleCombobox)) m_logic.m_dateStyle = combo->get_active_row_number();
  ReadDate(m_startDateCtrl, m_logic.m_startYear, m_logic.m_startMonth, m_logic.m_startDay);
  ReadDate(m_endDateCtrl, m_logic.m_endYear, m_logic.m_endMonth, m_logic.m_endDay);
}

void SelectDateRangeDialog::WriteControls() {
  // Setting the first check box can emit toggled, which leads to UpdateControls and ReadControls.
  // Without this flag the boxes not yet written would be read as they stand and replace the loaded
  // values in m_logic.
  m_filling = true;
  SetChecked(m_captureDateCheckbox, m_logic.m_captureDate);
  SetChecked(m_creationDateCheckbox, m_logic.m_creationDate);
  SetChecked(m_modificationDateCheckbox, m_logic.m_modificationDate);
  SetChecked(m_iptcDateCheckbox, m_logic.m_iptcDate);
  if (auto* combo = WidgetOf<Gtk::ComboBoxText>(m_dateStyleCombobox)) combo->set_active(m_logic.m_dateStyle);
  WriteDate(m_startDateCtrl, m_logic.m_startYear, m_logic.m_startMonth, m_logic.m_startDay);
  WriteDate(m_endDateCtrl, m_logic.m_endYear, m_logic.m_endMonth, m_logic.m_endDay);
  m_filling = false;
}

void SelectDateRangeDialog::UpdateControls() {
  if (m_filling) return;
  // Reads first, so that the two questions put to m_logic below are answered from what the widgets
  // show now.
  ReadControls();
  m_okButton.EnableWindow(m_logic.OkEnabled());
  const bool range = m_logic.ShowsDateControls();
  ShowEnabled(m_startDateCtrl, range);
  ShowEnabled(m_andStatic, range);
  ShowEnabled(m_endDateCtrl, range);
}

void SelectDateRangeDialog::OnBnClickedOk() {
  // The date pickers have no signal connected here, so a date changed last reaches m_logic through
  // this read.
  ReadControls();
  // The periods count back from the moment OK is pressed.
  int64_t start = 0, end = 0;
  m_logic.ComputePeriod(static_cast<int64_t>(::time(nullptr)), start, end);
  const int kinds = m_logic.Kinds();
  m_logic.SaveSettings(CPreferences::GetPreferences());
  // Together with start, end and kinds this puts everything the selection needs into locals, so
  // nothing is read from the dialog after OnOK has ended it.
  ContactSheetViewRef view = m_logic.m_contactSheetView;
  CDialog::OnOK();
  CSelectDateRangeDialog::RunSelection(view, start, end, kinds);
}

SelectDateRangeDialogController::SelectDateRangeDialogController()
    : SKWindowController(Gtk::Builder::create_from_string(kLayout), "SelectDateRangeDialog") {
  // The order below matters: the pickers go into their slots, then the outlets are bound, and last
  // the signals are connected through those outlets. Without a window the constructor stops early
  // and no outlet is bound.
  auto* dialog = new SelectDateRangeDialog;
  SetDialog(dialog);
  Gtk::Window* window = GetWindow();
  if (!window) return;
  if (!RestoreFrame()) window->move(0, 0);
  PutDatePicker(*GetBuilder().get(), "startDateSlot", SelectDateRangeDialog::kStartDateCtrlID);
  PutDatePicker(*GetBuilder().get(), "endDateSlot", SelectDateRangeDialog::kEndDateCtrlID);
  SKTheme::skinWindow(*window);
  AttachOutlet(dialog->m_captureDateCheckbox, SelectDateRangeDialog::kCaptureDateCheckboxID);
  AttachOutlet(dialog->m_creationDateCheckbox, SelectDateRangeDialog::kCreationDateCheckboxID);
  AttachOutlet(dialog->m_modificationDateCheckbox, SelectDateRangeDialog::kModificationDateCheckboxID);
  AttachOutlet(dialog->m_iptcDateCheckbox, SelectDateRangeDialog::kIptcDateCheckboxID);
  AttachOutlet(dialog->m_dateStyleCombobox, SelectDateRangeDialog::kDateStyleComboboxID);
  AttachOutlet(dialog->m_startDateCtrl, SelectDateRangeDialog::kStartDateCtrlID);
  AttachOutlet(dialog->m_andStatic, SelectDateRangeDialog::kAndStaticID);
  AttachOutlet(dialog->m_endDateCtrl, SelectDateRangeDialog::kEndDateCtrlID);
  AttachOutlet(dialog->m_okButton, IDOK);
  // The handlers hold the plain dialog pointer, so the dialog must outlive any signal these
  // widgets can still send.
  for (CWnd* box : {&dialog->m_captureDateCheckbox, &dialog->m_creationDateCheckbox,
                    &dialog->m_modificationDateCheckbox, &dialog->m_iptcDateCheckbox})
    if (auto* button = WidgetOf<Gtk::CheckButton>(*box))
      button->signal_toggled().connect([dialog] { dialog->UpdateControls(); });
  if (auto* combo = WidgetOf<Gtk::ComboBoxText>(dialog->m_dateStyleCombobox))
    combo->signal_changed().connect([dialog] { dialog->UpdateControls(); });
}

SelectDateRangeDialogController::~SelectDateRangeDialogController() {
  if (GetWindow()) SaveFrame();
}

void RunSelectDateRangeDialog(CContactSheetView* view) {
  // Lives on the stack for the length of the modal run; its destructor then saves the window's
  // frame on return.
  SelectDateRangeDialogController controller;
  if (!controller.GetWindow() || !controller.Dialog()) return;
  // Set before the run because OnBnClickedOk takes the sheet from here. A null view becomes a null
  // handle.
  controller.Dialog()->m_logic.m_contactSheetView = view ? view->Handle() : nullptr;
  AppUtils::RunModalDialog(controller.Dialog());
}
