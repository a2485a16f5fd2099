/*
 * Runs the customizable find panels, which list their fields as rows of a check-box table, and
 * connects the find menu actions to either this kind or the classic one. The first toggle builds a
 * panel from the shared settings, the stored field set and the current layout; later showings
 * rebuild the rows if the layout has changed. The panel's contents travel as a
 * CustomFindPanelState between widgets, snapshots and search requests. Table items and m_rows are
 * matched by position, so both must be replaced together, which SetState takes care of.
 * InstallFindReplacePanels has to run before the menu actions reach these panels.
 */
#include "Source_GTK/FindReplace/CustomFindPanels.h"

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/treeviewcolumn.h>

#include <algorithm>
#include <memory>

#include "Foundation/AppUtils.h"
#include "IPTCDialogs/CustomizedIPTCLayout.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesFind.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/FindReplace/ClassicFindPanels.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CLabeledMultiColumnCheckboxTable.h"
#include "Source_GTK/Framework/SKNative.h"
#include "Source_GTK/Framework/SKPanelKeys.h"
#include "Source_GTK/Framework/SKTheme.h"

namespace {

// Slot 0 holds Find and slot 1 Find and Replace; each is empty until its first successful toggle.
std::unique_ptr<CustomFindPanelBase> gPanels[2];
// The classic panels get a copy of the same callback, so either kind reports becoming active in
// the same way.
std::function<void()> gPanelBecameKey;

std::string Text(const Gtk::TextView* view) { return view ? view->get_buffer()->get_text().raw() : std::string(); }
void SetText(Gtk::TextView* view, const std::string& text) {
  if (view) view->get_buffer()->set_text(text);
}
// Null and GTK's -1 for no active row both become 0.
int Index(const Gtk::ComboBoxText* combo) { return combo && combo->get_active_row_number() > 0 ? combo->get_active_row_number() : 0; }
void SetIndex(Gtk::ComboBoxText* combo, int index) {
  if (combo) combo->set_active(index);
}
bool On(const Gtk::CheckButton* check) { return check && check->get_active(); }
void SetOn(Gtk::CheckButton* check, bool on) {
  if (check) check->set_active(on);
}

// Tab and Shift+Tab hop to the other text with all of it selected.
bool HopBetweenTexts(GdkEventKey* event, Gtk::TextView* to) {
  // GDK reports Shift+Tab as ISO_Left_Tab, so both key values are tested. With no other text to go
  // to, the key is left to its usual handling.
  if (!to || (event->keyval != GDK_KEY_Tab && event->keyval != GDK_KEY_ISO_Left_Tab)) return false;
  to->grab_focus();
  auto buffer = to->get_buffer();
  buffer->select_range(buffer->begin(), buffer->end());
  // True ends the handling of the key, which keeps the text view from inserting a tab character.
  return true;
}

// With nothing selected in the front sheet, "Selected photos" can find nothing:
// the "In:" pop-up then offers all of them (the stored choice is kept until a search).
void InAllPhotosWithoutSelection(Gtk::ComboBoxText* inWhat) {
  CContactSheetView* sheet = ToSheetView(AppUtils::GetFrontmostContactSheet());
  // No active row (-1) is treated like row 0. Without a front sheet the choice is left alone.
  if (inWhat && sheet && sheet->NumItemsSelected() == 0 && inWhat->get_active_row_number() <= 0) inWhat->set_active(1);
}

// Makes the panel on first use, then shows or hides it. Returns null when the window could not be
// loaded.
CustomFindPanelBase* Toggle(bool replacePanel) {
  std::unique_ptr<CustomFindPanelBase>& panel = gPanels[replacePanel ? 1 : 0];
  if (!panel) {
    // The panel keeps the run's find settings.
    if (replacePanel) panel = std::make_unique<CustomFindReplacePanelController>(GetFindSettings());
    else panel = std::make_unique<CustomFindPanelController>(GetFindSettings());
    if (!panel->GetWindow()) {
      // Emptying the slot lets the next toggle try again instead of meeting a panel without a
      // window.
      panel.reset();
      return nullptr;
    }
  }
  panel->Toggle();
  return panel.get();
}

}  // namespace

const std::string& CCustomFindDialog::GetPositionName() {
  // Static because a reference is returned and must stay valid after the call.
  static const std::string name = "CustomFindDialog";
  return name;
}

const std::string& CCustomFindAndReplaceDialog::GetPositionName() {
  static const std::string name = "CustomFindAndReplaceDialog";
  return name;
}

// Binds the widgets, builds the table, fills everything and connects the signals last. If the
// window is missing it returns early with the widget pointers unset, so a caller must check
// GetWindow before using the panel.
CustomFindPanelBase::CustomFindPanelBase(FindSettings& find, const char* uiName, bool replacePanel)
    : SKWindowController(uiName), m_find(find), m_replacePanel(replacePanel) {
  Gtk::Window* window = GetWindow();
  if (!window) return;
  if (!RestoreFrame()) window->move(0, 0);
  auto outlet = [this](const char* id) { return GetOutlet(id); };
  // A missing widget or one of another type gives null; the small helpers above accept that and
  // read it as empty, 0 or off.
  m_findEdit = dynamic_cast<Gtk::TextView*>(outlet("m_findEdit"));
  m_replaceEdit = dynamic_cast<Gtk::TextView*>(outlet("m_replaceEdit"));
  m_findTypeCombo = dynamic_cast<Gtk::ComboBoxText*>(outlet("m_findTypeCombo"));
  m_findInWhatCombo = dynamic_cast<Gtk::ComboBoxText*>(outlet("m_findInWhatCombo"));
  m_selectionHandlingCombo = dynamic_cast<Gtk::ComboBoxText*>(outlet("m_selectionHandlingCombo"));
  m_findFilenamesCheck = dynamic_cast<Gtk::CheckButton*>(outlet("m_findFilenamesCheck"));
  m_findIPTCDataCheck = dynamic_cast<Gtk::CheckButton*>(outlet("m_findIPTCDataCheck"));
  m_findCaseSensitiveCheck = dynamic_cast<Gtk::CheckButton*>(outlet("m_findCaseSensitiveCheck"));
  m_findSelectedButton = dynamic_cast<Gtk::Button*>(outlet("m_findSelectedButton"));
  m_findAllButton = dynamic_cast<Gtk::Button*>(outlet("m_findAllButton"));
  m_findNoneButton = dynamic_cast<Gtk::Button*>(outlet("m_findNoneButton"));
  m_findDoFindButton = dynamic_cast<Gtk::Button*>(outlet("m_findDoFindButton"));

  // The dialog has to be set before the next steps, which restore its position and pass it to the
  // snapshot button.
  SetDialog(replacePanel ? new CCustomFindAndReplaceDialog : new CCustomFindDialog);
  PositionDialog()->RestoreWindowPosition();
  if (auto* button = dynamic_cast<Gtk::Button*>(outlet("m_snapshotMenuButton"))) {
    m_snapshotMenuButton.Attach(SKNativeObject(button));
    m_snapshotMenuButton.SetSnapshotHandler(this, GetDialog());
    m_snapshotMenuButton.SetSnapshotFolder(replacePanel ? kCustomFindReplaceSnapshotFolder : kCustomFindSnapshotFolder);
  }

  // Must exist before the first SetState, which writes its items and sensitivity without a null
  // test. Gtk::manage leaves its deletion to the container it is added to.
  m_checkListTable = Gtk::manage(new LabeledMultiColumnCheckboxTable(1));
  if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(outlet("m_fieldsScroller"))) scroller->add(*m_checkListTable);
  m_checkListTable->set_headers_visible(true);
  // Column 0 carries the field's label and column 1 its single check box.
  if (Gtk::TreeViewColumn* column = m_checkListTable->get_column(0)) column->set_title("Field");
  if (Gtk::TreeViewColumn* column = m_checkListTable->get_column(1)) column->set_title("Find");
  m_checkListTable->show();

  // What the panel shows from the shared settings and its field set.
  CustomFindPanelState state;
  state.findText = m_find.findString;
  state.replaceText = m_find.replaceString;
  // Any stored value other than 1 falls back to 0, here and for the scope.
  state.findType = m_find.findType == 1 ? 1 : 0;
  state.findInWhat = m_find.findWhat == 1 ? 1 : 0;
  state.findFilenames = m_find.findFilenames;
  state.findIPTCData = m_find.findIPTCData;
  state.caseSensitive = m_find.caseSensitive;
  state.selectionHandling = m_find.selectionHandling;
  // The ticked fields come from the preferences, with a separate set for each of the two panels;
  // the other values come from the shared settings.
  state.fields = LoadFindFieldSet(CPreferences::GetPreferences(), replacePanel);
  // Has to come before SetState, which ticks the rows in m_rows whose identifiers are in
  // state.fields.
  m_rows = BuildFindFieldRows(GetFindLayout(), replacePanel, {});
  SetState(state);

  // Connected after the first SetState, so filling the panel does not set off the handlers.
  auto update = [this] { UpdateControlStates(); };
  for (Gtk::ComboBoxText* combo : {m_findTypeCombo, m_findInWhatCombo, m_selectionHandlingCombo})
    if (combo) combo->signal_changed().connect(update);
  for (Gtk::CheckButton* check : {m_findFilenamesCheck, m_findIPTCDataCheck, m_findCaseSensitiveCheck})
    if (check) check->signal_toggled().connect(update);
  if (m_findAllButton) m_findAllButton->signal_clicked().connect([this] { SetAllFieldChecks(true); });
  if (m_findNoneButton) m_findNoneButton->signal_clicked().connect([this] { SetAllFieldChecks(false); });
  if (m_findSelectedButton) m_findSelectedButton->signal_clicked().connect([this] { TickHighlightedRows(); });
  if (m_findDoFindButton) m_findDoFindButton->signal_clicked().connect([this] { OnBnClickedFind(); });
  if (m_findEdit && m_replaceEdit) {
    // The false argument runs the handler ahead of the text view's own, which would otherwise take
    // Tab as text. Both texts must exist, as each is the other's target.
    m_findEdit->signal_key_press_event().connect([this](GdkEventKey* e) { return HopBetweenTexts(e, m_replaceEdit); },
                                                 false);
    m_replaceEdit->signal_key_press_event().connect([this](GdkEventKey* e) { return HopBetweenTexts(e, m_findEdit); },
                                                    false);
  }
  window->property_is_active().signal_changed().connect([this] {
    // The property also changes when the window loses the focus, which is ignored. On gaining it
    // the sheet's selection may be different, so the scope and the buttons are checked again.
    if (!GetWindow()->is_active()) return;
    InAllPhotosWithoutSelection(m_findInWhatCombo);
    UpdateControlStates();
    if (gPanelBecameKey) gPanelBecameKey();
  });
  SKCloseOnEscape(*window);
  if (m_findDoFindButton) SKSetDefaultButton(*window, *m_findDoFindButton);
  SKTheme::skinWindow(*window);
  UpdateControlStates();
}

// Covers a panel that is deleted while still showing, when no hide has saved its frame.
CustomFindPanelBase::~CustomFindPanelBase() { SaveFrame(); }

// Call it before hiding. Two records are kept: the controller's frame and the dialog's window
// position.
void CustomFindPanelBase::WillHide() {
  SaveFrame();
  PositionDialog()->SaveWindowPosition();
  PositionDialog()->RememberShownPosition();
}

void CustomFindPanelBase::Toggle() {
  Gtk::Window* window = GetWindow();
  if (window->get_visible()) {
    WillHide();
    window->hide();
    return;
  }
  // Done at each showing because the front sheet may be in a different window by now; with no
  // sheet the earlier parent is kept.
  if (CContactSheetView* sheet = ToSheetView(AppUtils::GetFrontmostContactSheet()))
    if (auto* top = dynamic_cast<Gtk::Window*>(sheet->get_toplevel())) window->set_transient_for(*top);
  // The field layout may have changed while the panel was hidden. The rows come first, so that the
  // states below are worked out for the new table.
  RefreshRows();
  InAllPhotosWithoutSelection(m_findInWhatCombo);
  UpdateControlStates();
  window->show();
  window->present();
}

bool CustomFindPanelBase::WindowShouldClose() {
  WillHide();
  GetWindow()->hide();
  // Refuses the close, so the panel keeps its texts and ticks for the next showing.
  return false;
}

// The loader starts from the panel's present state. A failed load changes nothing and still
// returns true. Fields in the snapshot that have no row here are not shown, since SetState goes
// through m_rows.
bool CustomFindPanelBase::LoadSnapshot(XMLDocument& document, int) {
  CustomFindPanelState state = GetState();
  if (LoadCustomFindSnapshot(document, state, m_replacePanel)) SetState(state);
  return true;
}

// Saves the panel as it stands, including changes not yet used in a search.
bool CustomFindPanelBase::SaveSnapshot(XMLDocument& document, int) {
  SaveCustomFindSnapshot(document, GetState(), m_replacePanel);
  return true;
}

// Brings the table in line with the layout while keeping texts, choices and ticks. Example: rows A
// (ticked) and B become A and C, and the stored set holds B and C. A stays ticked, C is ticked
// from the stored set, and B goes.
void CustomFindPanelBase::RefreshRows() {
  std::vector<FindFieldRow> rows = BuildFindFieldRows(GetFindLayout(), m_replacePanel, {});
  // Compares position by position, so a new order or a renamed label counts as a change as well.
  auto same = [](const std::vector<FindFieldRow>& a, const std::vector<FindFieldRow>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].identifier != b[i].identifier || a[i].label != b[i].label) return false;
    return true;
  };
  // With nothing changed the table is not rebuilt.
  if (same(rows, m_rows)) return;
  // Rows that stay keep their ticks; rows the layout brings back take the stored set's.
  CustomFindPanelState state = GetState();
  const std::vector<std::string> stored = LoadFindFieldSet(CPreferences::GetPreferences(), m_replacePanel);
  for (const FindFieldRow& row : rows) {
    // A row that was already there is skipped even if the stored set names it; otherwise a field
    // the user has just unticked would be ticked again.
    const bool had = std::any_of(m_rows.begin(), m_rows.end(), [&](const FindFieldRow& old) { return old.identifier == row.identifier; });
    if (!had && std::find(stored.begin(), stored.end(), row.identifier) != stored.end()) state.fields.push_back(row.identifier);
  }
  // The old rows were needed for the comparison above, so they are replaced only now; SetState
  // then rebuilds the table from the new ones.
  m_rows = std::move(rows);
  SetState(state);
}

// Item i of the table belongs to m_rows[i], an order SetState creates. The loop stops at the
// shorter of the two, and a row without a check state counts as unticked.
std::vector<std::string> CustomFindPanelBase::TickedFields() const {
  std::vector<std::string> fields;
  const auto& items = m_checkListTable->items();
  for (size_t i = 0; i < items.size() && i < m_rows.size(); ++i)
    if (!items[i].checkStates.empty() && items[i].checkStates[0]) fields.push_back(m_rows[i].identifier);
  return fields;
}

// Collects the widgets into one value. Ticked fields are included even while the table is greyed
// out, so switching IPTC data off does not lose them.
CustomFindPanelState CustomFindPanelBase::GetState() const {
  CustomFindPanelState state;
  state.findText = Text(m_findEdit);
  state.replaceText = Text(m_replaceEdit);
  state.findType = Index(m_findTypeCombo);
  state.findInWhat = Index(m_findInWhatCombo);
  state.findFilenames = On(m_findFilenamesCheck);
  state.findIPTCData = On(m_findIPTCDataCheck);
  state.caseSensitive = On(m_findCaseSensitiveCheck);
  state.selectionHandling = Index(m_selectionHandlingCombo);
  state.fields = TickedFields();
  return state;
}

// Writes a state to the widgets and rebuilds the table from m_rows. Signals sent on the way run
// UpdateControlStates, which changes nothing but sensitivity, so the repeats do no harm and need
// no guard.
void CustomFindPanelBase::SetState(const CustomFindPanelState& state) {
  SetText(m_findEdit, state.findText);
  SetText(m_replaceEdit, state.replaceText);
  SetIndex(m_findTypeCombo, state.findType == 1 ? 1 : 0);
  SetIndex(m_findInWhatCombo, state.findInWhat == 1 ? 1 : 0);
  // Accepts 0 to 2; a value such as 5 or -1 selects row 0.
  SetIndex(m_selectionHandlingCombo, state.selectionHandling >= 0 && state.selectionHandling <= 2 ? state.selectionHandling : 0);
  SetOn(m_findFilenamesCheck, state.findFilenames != 0);
  SetOn(m_findIPTCDataCheck, state.findIPTCData != 0);
  SetOn(m_findCaseSensitiveCheck, state.caseSensitive != 0);
  std::vector<LabeledMultiColumnCheckboxRowInfo> items;
  for (FindFieldRow& row : m_rows) {
    // The tick is decided anew for every row, so one missing from state.fields ends up unticked
    // whatever it was before.
    row.ticked = std::find(state.fields.begin(), state.fields.end(), row.identifier) != state.fields.end();
    items.push_back({{row.ticked}, row.label});
  }
  m_checkListTable->setItems(std::move(items));
  UpdateControlStates();
}

void CustomFindPanelBase::SetAllFieldChecks(bool on) {
  // A copy is changed and handed back whole, which keeps the number and order of the items and so
  // their match with m_rows.
  auto items = m_checkListTable->items();
  for (auto& item : items) item.checkStates.assign(1, on);
  m_checkListTable->setItems(std::move(items));
  UpdateControlStates();
}

// Adds ticks to the highlighted rows and leaves the others as they are; it never unticks one.
void CustomFindPanelBase::TickHighlightedRows() {
  auto items = m_checkListTable->items();
  for (size_t row : m_checkListTable->SelectedRows())
    if (row < items.size()) items[row].checkStates.assign(1, true);
  m_checkListTable->setItems(std::move(items));
  UpdateControlStates();
}

// Works out sensitivity from the widgets and the front sheet, without changing any value.
void CustomFindPanelBase::UpdateControlStates() {
  const bool fields = On(m_findIPTCDataCheck);
  m_checkListTable->set_sensitive(fields);
  for (Gtk::Button* button : {m_findSelectedButton, m_findAllButton, m_findNoneButton})
    if (button) button->set_sensitive(fields);
  CContactSheetView* sheet = ToSheetView(AppUtils::GetFrontmostContactSheet());
  // All photos (row 1) needs just an open sheet; selected photos also needs a selection. With no
  // sheet the button is off in both cases.
  const bool scope = sheet && (Index(m_findInWhatCombo) == 1 || sheet->NumItemsSelected() > 0);
  // There must be something to search in as well. Example: all photos, IPTC data off and filenames
  // on leaves the table grey but the button enabled; with filenames off too, the button is
  // disabled.
  if (m_findDoFindButton) m_findDoFindButton->set_sensitive(scope && (fields || On(m_findFilenamesCheck)));
}

// Turns one reading of the panel into a find or a replace request, so what is stored is what is
// run.
void CustomFindPanelBase::OnBnClickedFind() {
  const CustomFindPanelState state = GetState();
  CContactSheetView* sheet = ToSheetView(AppUtils::GetFrontmostContactSheet());
  if (!m_replacePanel) {
    CustomFindRequest request;
    request.findType = state.findType;
    request.findInWhat = state.findInWhat;
    request.findFilenames = state.findFilenames;
    request.findIPTCData = state.findIPTCData;
    request.caseSensitive = state.caseSensitive;
    request.findText = state.findText;
    request.fields.insert(state.fields.begin(), state.fields.end());
    // Stored whether or not there is a sheet; the run itself needs one.
    StoreCustomFindSettings(m_find, request);
    if (sheet) RunCustomFind(sheet->Handle(), request);
  } else {
    // Replace sends no findType, but adds the replacement text and the handling of the selection.
    CustomReplaceRequest request;
    request.findInWhat = state.findInWhat;
    request.selectionHandling = state.selectionHandling;
    request.findFilenames = state.findFilenames;
    request.findIPTCData = state.findIPTCData;
    request.caseSensitive = state.caseSensitive;
    request.findText = state.findText;
    request.replaceText = state.replaceText;
    request.fields.insert(state.fields.begin(), state.fields.end());
    StoreCustomReplaceSettings(m_find, request);
    if (sheet) RunCustomFindReplace(sheet->Handle(), request);
  }
  // The selection is looked at again after the run, since it decides whether the button stays
  // enabled.
  UpdateControlStates();
}

void ToggleCustomFindDialog() { Toggle(false); }
void ToggleCustomFindAndReplaceDialog() { Toggle(true); }

// Null before the first successful toggle and after DeleteCustomFindPanels.
CustomFindPanelBase* GetCustomFindPanel(bool replacePanel) { return gPanels[replacePanel ? 1 : 0].get(); }

void DeleteCustomFindPanels() {
  // Each deletion runs the panel's destructor, which saves the frame, so a panel made later can
  // restore it.
  for (std::unique_ptr<CustomFindPanelBase>& panel : gPanels) panel.reset();
}

// Sets up both kinds of panel: the callback, the preferences transfer, the source of the field
// layout and the two menu actions.
void InstallFindReplacePanels(std::function<void()> panelBecameKey) {
  gPanelBecameKey = std::move(panelBecameKey);
  // Passes on the stored copy, because the parameter was moved from in the line before.
  SetClassicFindPanelBecameKey(gPanelBecameKey);
  InstallFindReplacePreferencesTransfer();
  // Loads the customized layout afresh whenever it is asked, which is how RefreshRows gets to see
  // a changed layout.
  SetFindLayoutSource([] {
    IPTCFieldLayout layout;
    LoadCustomizedIPTCLayout(layout, kCustomizedIPTCInfoSettings);
    return layout;
  });
  // The kind of panel is chosen when the menu item is used, so a changed setting counts from the
  // next use without installing anything again.
  ContactSheetSetMenuAction("showFindPanel", [](CContactSheetView&, int) {
    if (UseClassicFindPanels(SettingsStore::Current())) ToggleFindDialog();
    else ToggleCustomFindDialog();
  });
  ContactSheetSetMenuAction("showFindReplacePanel", [](CContactSheetView&, int) {
    if (UseClassicFindPanels(SettingsStore::Current())) ToggleFindAndReplaceDialog();
    else ToggleCustomFindAndReplaceDialog();
  });
}
