/*
 * Runs the two classic find panels from one shared dialog class, with a flag telling Find from
 * Find and Replace. The first toggle builds a controller, whose constructor binds the widgets,
 * connects their signals and then calls OnInitDialog to fill them from the settings. After that,
 * user changes lead to UpdateControlStates, which reads the widgets into a ClassicFindPanelState,
 * asks the rules what may be enabled and applies the answer. The Find button stores the state and
 * runs it on the front contact sheet. The m_updating flag keeps changes made by the code from
 * being taken for the user's.
 */
#include "Source_GTK/FindReplace/ClassicFindPanels.h"

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/expander.h>
#include <gtkmm/progressbar.h>

#include <memory>

#include "Foundation/AppUtils.h"
#include "Foundation/SKLog.h"
#include "Settings/PreferencesFind.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Framework/SKNative.h"
#include "Source_GTK/Framework/SKPanelKeys.h"
#include "Source_GTK/Framework/SKTheme.h"

namespace {

// Kept for the whole run: never destroyed after GTK has gone.
ClassicFindPanelController* gControllers[2] = {};
// Shared by both panels and read at the moment one becomes active, so a callback set after a panel
// was made still takes effect.
std::function<void()> gPanelBecameKey;

// With nothing selected in the front sheet, "Selected photos" can find nothing:
// the "In:" pop-up then offers all of them (the stored choice is kept until a search).
void InAllPhotosWithoutSelection(Gtk::ComboBoxText* inWhat) {
  CContactSheetView* sheet = ToSheetView(AppUtils::GetFrontmostContactSheet());
  // GTK reports -1 when no row is active, so that case is treated like row 0. Changing the row
  // emits the combo's changed signal, which in turn refreshes the control states.
  if (inWhat && sheet && sheet->NumItemsSelected() == 0 && inWhat->get_active_row_number() <= 0) inWhat->set_active(1);
}

// A null combo and GTK's -1 for no active row both give 0, so callers get a usable row index.
int Index(const Gtk::ComboBoxText* combo) {
  return combo && combo->get_active_row_number() > 0 ? combo->get_active_row_number() : 0;
}
bool On(const Gtk::CheckButton* check) { return check && check->get_active(); }
std::string Text(const Gtk::Entry* entry) { return entry ? entry->get_text().raw() : std::string(); }

// kLeave keeps the box's present sensitivity; the other states set it outright.
void Apply(Gtk::CheckButton* check, ClassicControlStates::BoxState state) {
  if (check && state != ClassicControlStates::kLeave) check->set_sensitive(state == ClassicControlStates::kEnabled);
}

// Selected photos as the scope needs a selection in the front sheet.
bool SearchPossible(int32_t findInWhat) {
  // Scope 1 covers all photos and so needs no selection.
  if (findInWhat == 1) return true;
  CContactSheetView* sheet = ToSheetView(AppUtils::GetFrontmostContactSheet());
  // Without a front sheet this answers true; OnBnClickedFind then stores the settings and returns
  // before any run.
  return !sheet || sheet->NumItemsSelected() > 0;
}

}  // namespace

const std::string& CFindDialog::GetPositionName() {
  // A function-local static, because the caller receives a reference that must outlive the call.
  static const std::string name = "FindDialog";
  return name;
}

const std::string& CFindAndReplaceDialog::GetPositionName() {
  static const std::string name = "FindAndReplaceDialog";
  return name;
}

// Called at the end of the controller's constructor: the widget pointers must be bound by then, or
// SetState would skip the null ones and the loaded settings would not show.
bool ClassicFindDialogBase::OnInitDialog() {
  CDialog::OnInitDialog();
  ClassicFindPanelState state;
  LoadClassicPanelState(m_find, state, m_replacePanel, ClassicFindMilitaryMode(SettingsStore::Current().general));
  // SetState fills widgets only, so the wanted country code is copied by hand. GetState later
  // reads it back from this member.
  m_countryCodeWanted = state.countryCodeWanted;
  SetState(state);
  // Set here because SetState silences the handler that normally opens or folds the expander along
  // with the IPTC-data box.
  if (m_iptcFieldsDisclosable) m_iptcFieldsDisclosable->set_expanded(state.findIPTCData);
  m_snapshotMenuButton.SetSnapshotHandler(this, this);
  m_snapshotMenuButton.SetSnapshotFolder(m_replacePanel ? kClassicFindReplaceSnapshotFolder
                                                        : kClassicFindSnapshotFolder);
  m_snapshotMenuButton.m_snapshotID = 0;
  RestoreWindowPosition();
  UpdateControlStates();
  return true;
}

// Runs on every way out of view: the toggle, the close box and the dialog's destruction.
void ClassicFindDialogBase::WillHide() {
  // A disabled country-code box is unticked; the setting keeps what the user wanted.
  if (m_replacePanel) m_find.fieldFlags[24] = m_countryCodeWanted ? 1 : 0;
  SaveWindowPosition();
  RememberShownPosition();
}

// Saves what a hide would save, ahead of the base class's own teardown.
void ClassicFindDialogBase::OnDestroy() {
  WillHide();
  CDialog::OnDestroy();
}

// Reads the widgets into a plain value. A missing widget counts as empty text, row 0 or unticked,
// so a field box the replace panel lacks comes back false.
ClassicFindPanelState ClassicFindDialogBase::GetState() const {
  ClassicFindPanelState state;
  state.findText = Text(m_findEdit);
  state.replaceText = Text(m_replaceEdit);
  state.findType = Index(m_findTypeCombo);
  state.findInWhat = Index(m_findInWhatCombo);
  state.findFilenames = On(m_findFilenamesCheck);
  state.findIPTCData = On(m_findIPTCDataCheck);
  state.caseSensitive = On(m_findCaseSensitiveCheck);
  // Taken from the member and not from the box, since the rules may have unticked the box while
  // the user still wants it.
  state.countryCodeWanted = m_countryCodeWanted;
  for (int box = 0; box < kClassicFindBoxCount; ++box) state.boxes[box] = On(m_fieldChecks[box]);
  return state;
}

// Fills the widgets without running their handlers, which would otherwise work on a mix of old and
// new values. The control states are therefore stale afterwards, and the caller has to run
// UpdateControlStates.
void ClassicFindDialogBase::SetState(const ClassicFindPanelState& state) {
  m_updating = true;
  if (m_findEdit) m_findEdit->set_text(state.findText);
  if (m_replaceEdit) m_replaceEdit->set_text(state.replaceText);
  // Anything other than 1 selects row 0, so a stored 7 shows the first choice instead of an
  // invalid row.
  if (m_findTypeCombo) m_findTypeCombo->set_active(state.findType == 1 ? 1 : 0);
  if (m_findInWhatCombo) m_findInWhatCombo->set_active(state.findInWhat == 1 ? 1 : 0);
  if (m_findFilenamesCheck) m_findFilenamesCheck->set_active(state.findFilenames);
  if (m_findIPTCDataCheck) m_findIPTCDataCheck->set_active(state.findIPTCData);
  if (m_findCaseSensitiveCheck) m_findCaseSensitiveCheck->set_active(state.caseSensitive);
  for (int box = 0; box < kClassicFindBoxCount; ++box)
    if (m_fieldChecks[box]) m_fieldChecks[box]->set_active(state.boxes[box]);
  m_updating = false;
}

// Recomputes what is enabled from what the widgets show now. It can be called at any time, and
// does nothing while the code itself is changing widgets.
void ClassicFindDialogBase::UpdateControlStates() {
  if (m_updating) return;
  ClassicFindPanelState state = GetState();
  const bool military = ClassicFindMilitaryMode(SettingsStore::Current().general);
  const bool possible = SearchPossible(state.findInWhat);
  // The replace rules may also change ticks in the state passed in. It was just read from the
  // widgets, so a box that differs from it below was changed by the rules.
  const ClassicControlStates states = m_replacePanel ? ClassicReplaceControlStates(state, military, possible)
                                                     : ClassicFindControlStates(state, military, possible);
  // Setting a tick emits toggled. Without the flag that would re-enter this method, and
  // OnBnClickedCountryCode would record the rule's tick as the user's wish.
  m_updating = true;
  for (int box = 0; box < kClassicFindBoxCount; ++box) {
    Apply(m_fieldChecks[box], states.boxes[box]);
    // The replace panel's rules may tick or untick the country code.
    if (m_fieldChecks[box] && m_fieldChecks[box]->get_active() != state.boxes[box])
      m_fieldChecks[box]->set_active(state.boxes[box]);
  }
  // The array holds plain pointers, and either may be null when the panel has no such button.
  for (Gtk::Button* button : {m_findAllButton, m_findNoneButton})
    if (button) button->set_sensitive(states.allNoneEnabled);
  if (m_findDoFindButton) m_findDoFindButton->set_sensitive(states.actionEnabled);
  m_updating = false;
}

// Edits a copy of the state and writes it back in one go, so the control states are worked out
// once and not after every box.
void ClassicFindDialogBase::SetAllFieldChecks(bool on) {
  ClassicFindPanelState state = GetState();
  SetAllClassicBoxes(state, m_replacePanel, ClassicFindMilitaryMode(SettingsStore::Current().general), on);
  // SetState keeps the toggled handlers quiet, so the wanted value has to be taken over here; All
  // and None count as the user's own choice.
  if (m_replacePanel) m_countryCodeWanted = state.countryCodeWanted;
  SetState(state);
  UpdateControlStates();
}

void ClassicFindDialogBase::OnBnClickedIPTCData() {
  // While SetState fills the widgets the expander is left alone; OnInitDialog sets it separately.
  if (m_updating) return;
  if (m_iptcFieldsDisclosable) m_iptcFieldsDisclosable->set_expanded(On(m_findIPTCDataCheck));
  UpdateControlStates();
}

void ClassicFindDialogBase::OnBnClickedCountryCode() {
  if (m_updating) return;
  // Reached for the user's clicks only. Example: the user ticks the box and the wanted value
  // becomes true; if a rule then unticks it, the value stays true and WillHide stores 1.
  if (m_replacePanel) m_countryCodeWanted = On(m_fieldChecks[kClassicCountryCodeBox]);
  UpdateControlStates();
}

void ClassicFindDialogBase::SetProgress(int percent) {
  // GTK wants a fraction from 0 to 1, so 37 becomes 0.37; the divisor is a double to avoid integer
  // division.
  if (m_findProgressCtrl) m_findProgressCtrl->set_fraction(percent / 100.0);
}

// Takes the state and the military mode once, so the stored settings and the run use the same
// values.
void ClassicFindDialogBase::OnBnClickedFind() {
  const ClassicFindPanelState state = GetState();
  const bool military = ClassicFindMilitaryMode(SettingsStore::Current().general);
  // Stored before the sheet is looked up, so the choices are kept even when there is nothing to
  // search.
  if (m_replacePanel) StoreClassicReplaceSettings(m_find, state, military);
  else StoreClassicFindSettings(m_find, state, military);
  CContactSheetView* sheet = ToSheetView(AppUtils::GetFrontmostContactSheet());
  if (!sheet) return;
  auto progress = [this](int percent) { SetProgress(percent); };
  if (m_replacePanel) RunClassicFindReplace(sheet->Handle(), state, military, progress);
  else RunClassicFind(sheet->Handle(), state, military, progress);
  // Checks the front sheet's selection afresh, as the button may no longer apply once the run is
  // over.
  UpdateControlStates();
}

// Starts from the panel's present state and lets the loader change it. When loading fails the
// panel stays as it was, yet the result is still true.
bool ClassicFindDialogBase::LoadSnapshot(XMLDocument& document, int) {
  ClassicFindPanelState state = GetState();
  if (LoadClassicFindSnapshot(document, state, m_replacePanel)) {
    SetState(state);
    UpdateControlStates();
  }
  return true;
}

bool ClassicFindDialogBase::SaveSnapshot(XMLDocument& document, int) {
  SaveClassicFindSnapshot(document, GetState(), m_replacePanel);
  return true;
}

// The order matters: the dialog and window first, then the widget pointers, then the signals that
// use them, and OnInitDialog last.
ClassicFindPanelController::ClassicFindPanelController(const char* uiName, ClassicFindDialogBase* dialog)
    : SKWindowController(uiName) {
  SetDialog(dialog);
  Gtk::Window* window = GetWindow();
  // Leaves the controller without a window; TogglePanel checks for this and discards it.
  if (!window) return;
  window->set_type_hint(Gdk::WINDOW_TYPE_HINT_UTILITY);
  if (!RestoreFrame()) window->move(0, 0);
  auto outlet = [this](const std::string& id) { return GetOutlet(id); };
  // A dynamic_cast gives null when the outlet is missing or is another kind of widget, which is
  // why the dialog's methods test these pointers before use.
  dialog->m_findEdit = dynamic_cast<Gtk::Entry*>(outlet("m_findEdit"));
  dialog->m_replaceEdit = dynamic_cast<Gtk::Entry*>(outlet("m_replaceEdit"));
  dialog->m_findTypeCombo = dynamic_cast<Gtk::ComboBoxText*>(outlet("m_findTypeCombo"));
  dialog->m_findInWhatCombo = dynamic_cast<Gtk::ComboBoxText*>(outlet("m_findInWhatCombo"));
  dialog->m_findFilenamesCheck = dynamic_cast<Gtk::CheckButton*>(outlet("m_findFilenamesCheck"));
  dialog->m_findIPTCDataCheck = dynamic_cast<Gtk::CheckButton*>(outlet("m_findIPTCDataCheck"));
  dialog->m_findCaseSensitiveCheck = dynamic_cast<Gtk::CheckButton*>(outlet("m_findCaseSensitiveCheck"));
  dialog->m_findAllButton = dynamic_cast<Gtk::Button*>(outlet("m_findAllButton"));
  dialog->m_findNoneButton = dynamic_cast<Gtk::Button*>(outlet("m_findNoneButton"));
  dialog->m_findDoFindButton = dynamic_cast<Gtk::Button*>(outlet("m_findDoFindButton"));
  dialog->m_findProgressCtrl = dynamic_cast<Gtk::ProgressBar*>(outlet("m_findProgressCtrl"));
  dialog->m_iptcFieldsDisclosable = dynamic_cast<Gtk::Expander*>(outlet("m_iptcFieldsDisclosable"));
  // Find looks up every field in the table, while Replace skips those not marked inReplace and
  // leaves their slots null. The field's key doubles as the widget's name.
  for (int box = 0; box < kClassicFindBoxCount; ++box)
    if (!dialog->IsReplacePanel() || kClassicFindBoxes[box].inReplace)
      dialog->m_fieldChecks[box] = dynamic_cast<Gtk::CheckButton*>(outlet(kClassicFindBoxes[box].key));
  if (auto* button = dynamic_cast<Gtk::Button*>(outlet("m_snapshotMenuButton")))
    dialog->m_snapshotMenuButton.Attach(SKNativeObject(button));

  auto update = [dialog] { dialog->UpdateControlStates(); };
  for (Gtk::ComboBoxText* combo : {dialog->m_findTypeCombo, dialog->m_findInWhatCombo})
    if (combo) combo->signal_changed().connect(update);
  for (Gtk::Entry* entry : {dialog->m_findEdit, dialog->m_replaceEdit})
    if (entry) entry->signal_changed().connect(update);
  for (Gtk::CheckButton* check : {dialog->m_findFilenamesCheck, dialog->m_findCaseSensitiveCheck})
    if (check) check->signal_toggled().connect(update);
  if (dialog->m_findIPTCDataCheck)
    dialog->m_findIPTCDataCheck->signal_toggled().connect([dialog] { dialog->OnBnClickedIPTCData(); });
  for (int box = 0; box < kClassicFindBoxCount; ++box) {
    Gtk::CheckButton* check = dialog->m_fieldChecks[box];
    if (!check) continue;
    // This box needs its own handler, because the user's tick has to be remembered apart from what
    // the rules make of it.
    if (box == kClassicCountryCodeBox) check->signal_toggled().connect([dialog] { dialog->OnBnClickedCountryCode(); });
    else check->signal_toggled().connect(update);
  }
  if (dialog->m_findAllButton) dialog->m_findAllButton->signal_clicked().connect([dialog] { dialog->SetAllFieldChecks(true); });
  if (dialog->m_findNoneButton)
    dialog->m_findNoneButton->signal_clicked().connect([dialog] { dialog->SetAllFieldChecks(false); });
  if (dialog->m_findDoFindButton) dialog->m_findDoFindButton->signal_clicked().connect([dialog] { dialog->OnBnClickedFind(); });
  window->property_is_active().signal_changed().connect([this, dialog] {
    // The property changes on losing the focus too; only gaining it matters. The sheet's selection
    // may have changed while another window was active, so scope and buttons are checked again.
    if (!GetWindow()->is_active()) return;
    InAllPhotosWithoutSelection(dialog->m_findInWhatCombo);
    dialog->UpdateControlStates();
    if (gPanelBecameKey) gPanelBecameKey();
  });
  SKCloseOnEscape(*window);
  if (dialog->m_findDoFindButton) SKSetDefaultButton(*window, *dialog->m_findDoFindButton);
  // Enter in either text field then presses the window's default button, set just above.
  for (Gtk::Entry* entry : {dialog->m_findEdit, dialog->m_replaceEdit})
    if (entry) entry->set_activates_default(true);
  SKTheme::skinWindow(*window);
  dialog->OnInitDialog();
}

void ClassicFindPanelController::Toggle() {
  Gtk::Window* window = GetWindow();
  if (window->get_visible()) {
    // Saved before the hide, while the window is still on the screen.
    Panel()->WillHide();
    SaveFrame();
    window->hide();
    return;
  }
  // Set again at each showing, since the front sheet may now be in another window. With no sheet
  // the earlier parent stays.
  if (CContactSheetView* sheet = ToSheetView(AppUtils::GetFrontmostContactSheet()))
    if (auto* top = dynamic_cast<Gtk::Window*>(sheet->get_toplevel())) window->set_transient_for(*top);
  InAllPhotosWithoutSelection(Panel()->m_findInWhatCombo);
  // Needed even though a changed combo triggers the same update: when the scope stays as it is, no
  // signal is sent.
  Panel()->UpdateControlStates();
  window->show();
  window->present();
}

bool ClassicFindPanelController::WindowShouldClose() {
  Panel()->WillHide();
  SaveFrame();
  GetWindow()->hide();
  // False turns the close down, so the window and its widgets survive for the next toggle.
  return false;
}

namespace {

void TogglePanel(bool replacePanel) {
  // A reference to the slot, so that the assignment below fills the array itself.
  ClassicFindPanelController*& controller = gControllers[replacePanel ? 1 : 0];
  if (!controller) {
    // Held by a unique_ptr until the window is known to exist. A failed load frees the controller
    // and leaves the slot null, so the next toggle tries again.
    std::unique_ptr<ClassicFindPanelController> made;
    // The panel keeps the run's find settings.
    if (replacePanel) made = std::make_unique<FindReplacePanelController>(GetFindSettings());
    else made = std::make_unique<FindPanelController>(GetFindSettings());
    if (!made->GetWindow()) {
      SKLog("find panel: its window could not be loaded");
      return;
    }
    // Ownership passes to the raw slot; from here DeleteClassicFindPanels is what frees it.
    controller = made.release();
  }
  controller->Toggle();
}

}  // namespace

void ToggleFindDialog() { TogglePanel(false); }
void ToggleFindAndReplaceDialog() { TogglePanel(true); }

ClassicFindPanelController* GetClassicFindPanel(bool replacePanel) { return gControllers[replacePanel ? 1 : 0]; }

void DeleteClassicFindPanels() {
  // Iterates by reference so that the slots themselves become null. Deleting a slot that was never
  // filled does nothing.
  for (ClassicFindPanelController*& controller : gControllers) {
    delete controller;
    controller = nullptr;
  }
}

// Replaces any earlier callback; an empty function turns the notice off.
void SetClassicFindPanelBecameKey(std::function<void()> callback) { gPanelBecameKey = std::move(callback); }
