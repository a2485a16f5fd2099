/*
 * Connects the ingest window's widgets to m_logic, which works on plain control records and not on
 * GTK. User input goes through Run, which reads the widgets into the records, lets the logic act
 * and writes the records back; m_bindings pairs each widget with its record. m_syncing stops the
 * signals raised by writing back from starting another round. The logic reaches the window through
 * methods such as MessageBox, StopTimer and EndDialog. RunIngestDialog keeps to one window at a
 * time through gRunning.
 */
#include "Source_GTK/Ingest/IngestDialogController.h"

#include <glib.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/treeview.h>

#include <map>

#include "Document/VolumeNotifications.h"
#include "Foundation/AppUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Settings/SKNotificationCenter.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/VariablesPaletteController.h"
#include "Source_GTK/VariablesDialogs/SetSequenceDialogController.h"
#include "Source_GTK/VariablesDialogs/UserClientVariablesDialogController.h"

namespace {

// Points at the local controller in RunIngestDialog, so it is set only during the modal run.
IngestDialogController* gRunning = nullptr;

// GTK entries count positions in characters, the records in UTF-8 bytes. For "é1", 1 character
// gives 2 bytes, as é takes two. Zero or less gives 0, and a count at or past the end gives the
// full size.
size_t CharsToBytes(const std::string& text, int chars) {
  if (chars <= 0) return 0;
  const glong count = g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size()));
  if (chars >= count) return text.size();
  return static_cast<size_t>(g_utf8_offset_to_pointer(text.c_str(), chars) - text.c_str());
}

// The way back: for "é1", 2 bytes give 1 character. An offset beyond the text is cut to its size,
// and one inside a character does not count that character.
int BytesToChars(const std::string& text, size_t bytes) {
  return static_cast<int>(g_utf8_strlen(text.c_str(), static_cast<gssize>(std::min(bytes, text.size()))));
}

}  // namespace

IngestDialogWindow::IngestDialogWindow() : m_logic(this) {
  for (const char* name : {VT_VolumeMounted, VT_VolumeUnmounted})
    m_observers.push_back(SKNotificationCenter::AddObserver(name, [this](const std::string&) {
      OnVolumeStatusChanged();
    }));
}

IngestDialogWindow::~IngestDialogWindow() {
  // The list box reports a selection change while it goes.
  m_selectionChanged.disconnect();
  // Raised and not lowered again, so any signal still to come stops at the top of Run.
  ++m_syncing;
  // The observers capture this and must not outlive it.
  for (int id : m_observers) SKNotificationCenter::RemoveObserver(id);
}

// When set, the hook replaces the key test in IsOptionKeyDown altogether.
std::function<bool()>& IngestDialogWindow::OptionKeyForTests() {
  static std::function<bool()> hook;
  return hook;
}

// Widgets missing from the window are dropped here, so the loops over m_bindings need no null
// test. With stateOnly, just sensitivity and visibility are carried over, never text or a value.
void IngestDialogWindow::Bind(Gtk::Widget* widget, IngestControl* control, bool stateOnly) {
  if (widget) m_bindings.push_back({widget, control, stateOnly});
}

void IngestDialogWindow::ReadControls() {
  // The widget's class decides the cast, and static_cast checks nothing. The table in the
  // controller's constructor must therefore pair toggles with IngestButton, entries with
  // IngestText and combos with IngestCombo. Labels and plain buttons are not read, as the user
  // cannot alter them.
  for (auto& [widget, control, stateOnly] : m_bindings) {
    if (stateOnly) continue;
    if (auto* toggle = dynamic_cast<Gtk::ToggleButton*>(widget)) {
      static_cast<IngestButton*>(control)->checked = toggle->get_active();
    } else if (auto* entry = dynamic_cast<Gtk::Entry*>(widget)) {
      auto* text = static_cast<IngestText*>(control);
      text->text = entry->get_text();
      int start = 0, end = 0;
      // Without a selection both ends become the caret, so equal selStart and selEnd mark an
      // insertion point.
      if (!entry->get_selection_bounds(start, end)) start = end = entry->get_position();
      text->selStart = CharsToBytes(text->text, start);
      text->selEnd = CharsToBytes(text->text, end);
      text->focused = entry->has_focus();
    } else if (auto* combo = dynamic_cast<Gtk::ComboBoxText*>(widget)) {
      static_cast<IngestCombo*>(control)->index = combo->get_active_row_number();
    }
  }
  IngestList& list = m_logic.m_sourceDisksListBox;
  list.selected.clear();
  // Sized for the case that every row is selected. An empty list skips the query, and a result of
  // 0 or less adds nothing.
  std::vector<int> rows(static_cast<size_t>(std::max(0, m_sourceList.GetCount())));
  const int count = rows.empty() ? 0 : m_sourceList.GetSelItems(static_cast<int>(rows.size()), rows.data());
  for (int i = 0; i < count; ++i) list.selected.insert(static_cast<size_t>(rows[i]));
}

// Each property is compared before it is set, so unchanged widgets are not disturbed and raise no
// signals.
void IngestDialogWindow::WriteControls() {
  // A count, not a flag; Run does nothing while it is above 0.
  ++m_syncing;
  for (auto& [widget, control, stateOnly] : m_bindings) {
    if (widget->get_sensitive() != control->enabled) widget->set_sensitive(control->enabled);
    if (widget->get_visible() != control->shown) widget->set_visible(control->shown);
    if (stateOnly) continue;
    // A toggle is also a Gtk::Button, so it passes this test and the next: its checked state is
    // set here and its title below.
    if (auto* toggle = dynamic_cast<Gtk::ToggleButton*>(widget)) {
      auto* button = static_cast<IngestButton*>(control);
      if (toggle->get_active() != button->checked) toggle->set_active(button->checked);
    }
    if (auto* button = dynamic_cast<Gtk::Button*>(widget)) {
      const std::string& title = static_cast<IngestButton*>(control)->title;
      // An empty title in the record means the button keeps the label it has.
      if (!title.empty() && button->get_label() != title) button->set_label(title);
    } else if (auto* entry = dynamic_cast<Gtk::Entry*>(widget)) {
      auto* text = static_cast<IngestText*>(control);
      if (entry->get_text() != text->text) {
        entry->set_text(text->text);
        // set_text does not keep the caret, so it is put back from selStart, converted from bytes
        // to characters.
        entry->set_position(BytesToChars(text->text, text->selStart));
      }
    } else if (auto* label = dynamic_cast<Gtk::Label*>(widget)) {
      const std::string& text = static_cast<IngestText*>(control)->text;
      if (label->get_text() != text) label->set_text(text);
    } else if (auto* combo = dynamic_cast<Gtk::ComboBoxText*>(widget)) {
      const int index = static_cast<IngestCombo*>(control)->index;
      if (combo->get_active_row_number() != index) combo->set_active(index);
    }
  }
  const IngestList& list = m_logic.m_sourceDisksListBox;
  // The list is rebuilt only when its rows differ. The loop below then puts the selection right,
  // whether or not the rows were replaced.
  if (m_sourceList.DataSource().Items() != list.rows) {
    m_sourceList.ResetContent();
    for (const std::string& row : list.rows) m_sourceList.AddString(row);
  }
  for (int row = 0; row < m_sourceList.GetCount(); ++row) {
    const bool want = list.selected.count(static_cast<size_t>(row)) > 0;
    if (m_sourceList.GetSel(row) != want) m_sourceList.SetSel(row, want);
  }
  --m_syncing;
}

// Reading must come first, because the handler sees only the records. m_syncing is not raised
// during the handler, so an event arriving while it shows a message box gets a full round of its
// own. The widgets are written after the handler, even if it ended the dialog, so they must still
// exist then.
void IngestDialogWindow::Run(const std::function<void()>& handler) {
  if (m_syncing) return;
  ReadControls();
  handler();
  WriteControls();
}

bool IngestDialogWindow::OnInitDialog() {
  CDialog::OnInitDialog();
  m_snapshotMenuButton.SetSnapshotHandler(this, this);
  m_snapshotMenuButton.SetSnapshotFolder("IngestDialogSettings");
  // Going through Run carries the values that the logic sets at the start into the widgets.
  Run([this] { m_logic.OnInitDialog(); });
  RestoreWindowPosition();
  // Started only after the logic has been initialised, since each tick is passed to it.
  SetTimer(kTimerID, 100);
  for (const Binding& binding : m_bindings)
    if (binding.control == &m_logic.m_ingestButton) {
      binding.widget->grab_default();
      binding.widget->grab_focus();
    }
  return false;
}

void IngestDialogWindow::OnDestroy() {
  // Set before anything else, so that a late tick is dropped in OnTimer.
  m_windowGone = true;
  KillTimer(kTimerID);
  SaveWindowPosition();
  CDialog::OnDestroy();
}

void IngestDialogWindow::OnTimer(uint32_t timerID) {
  if (!m_windowGone) Run([this, timerID] { m_logic.OnTimer(timerID); });
}

void IngestDialogWindow::OnSetSequenceClicked() {
  // Read before Run, while the click is still GTK's current event, whose modifier state
  // IsOptionKeyDown examines.
  const bool option = IsOptionKeyDown();
  Run([this, option] { m_logic.OnBnClickedSetSeqnButton(option, [] { RunSetSequenceDialog(nullptr); }); });
}

void IngestDialogWindow::OnVolumeStatusChanged() {
  Gtk::Window* window = GetDialogWindow();
  // False while the window is hidden or once it has ended; the logic is told of the change with
  // this answer.
  const bool exists = !m_windowGone && window && window->get_visible();
  Run([this, exists] { m_logic.OnVolumeStatusChanged(exists); });
}

bool IngestDialogWindow::LoadSnapshot(XMLDocument& document, int) {
  // Read first, so that whatever ApplySnapshot leaves alone is written back as the user had it.
  ReadControls();
  m_logic.ApplySnapshot(document);
  WriteControls();
  return true;
}

bool IngestDialogWindow::SaveSnapshot(XMLDocument& document, int) {
  // Takes in what is on screen; nothing is written back, as saving is not meant to alter the
  // window.
  ReadControls();
  return m_logic.CreateSnapshot(document);
}

std::string IngestDialogWindow::GetSnapshotTitle() {
  Gtk::Window* window = GetDialogWindow();
  return window ? std::string(window->get_title()) : std::string();
}

void IngestDialogWindow::SetSnapshotTitle(const std::string& title) {
  if (Gtk::Window* window = GetDialogWindow()) window->set_title(title);
}

void IngestDialogWindow::MessageBox(const std::string& text) { AppUtils::MessageBox(text.c_str(), MB_OK, 0); }
bool IngestDialogWindow::AskYesNo(const std::string& text) {
  return AppUtils::MessageBox(text.c_str(), MB_YESNO, 0) == IDYES;
}

// Asks the hook, then the Alt bit of the event being handled. Outside an event, as in a timer
// tick, GTK has no state to give and AppUtils answers.
bool IngestDialogWindow::IsOptionKeyDown() {
  if (OptionKeyForTests()) return OptionKeyForTests()();
  GdkModifierType state{};
  if (gtk_get_current_event_state(&state) && (state & GDK_MOD1_MASK)) return true;
  return AppUtils::IsOptionKeyDown();
}

void IngestDialogWindow::RunUserClientVariables() { RunUserClientVariablesDialog(this); }

// Hiding does not set m_windowGone, so ticks still reach the logic until StopTimer or the end of
// the dialog.
void IngestDialogWindow::HideWindow() {
  if (Gtk::Window* window = GetDialogWindow()) window->hide();
}

void IngestDialogWindow::StopTimer() { KillTimer(kTimerID); }

void IngestDialogWindow::EndDialog(bool ok) {
  // OnDestroy sets the flag and stops the timer as well, which covers a window that goes without
  // passing through here.
  m_windowGone = true;
  KillTimer(kTimerID);
  CDialog::EndDialog(ok ? IDOK : IDCANCEL);
}

IngestDialogController::IngestDialogController() : SKWindowController("IngestDialog") {
  auto* dialog = new IngestDialogWindow;
  SetDialog(dialog);
  if (!GetWindow()) return;
  SKTheme::skinWindow(*GetWindow());
  AttachOutlet(dialog->m_snapshotMenuButton, IngestDialogWindow::kSnapshotButtonTag);
  AttachOutlet(dialog->m_sourceList, IngestDialogWindow::kSourceListTag);
  if (Gtk::TreeView* table = dialog->m_sourceList.Table()) {
    table->get_selection()->set_mode(Gtk::SELECTION_MULTIPLE);
    // The connection is kept so that the destructor can cut it before the list box goes.
    dialog->m_selectionChanged = table->get_selection()->signal_changed().connect(
        [dialog] { dialog->Run([dialog] { dialog->m_logic.UpdateControls(); }); });
  }
  // The logic is a member of the dialog, so handlers that capture d rely on the dialog's lifetime.
  CIngestDialog* d = &dialog->m_logic;
  auto refresh = [d] { d->UpdateControls(); };
  // The keys are outlet names. A control left out of this table is neither read nor written,
  // though it can still have a click handler below, as m_jobButton has.
  const std::map<std::string, IngestControl*> controls = {
      {"m_ingestButton", &d->m_ingestButton},
      {"m_sourceDirStructureCombo", &d->m_sourceDirStructureCombo},
      {"m_copyPhotosCombo", &d->m_copyPhotosCombo},
      {"m_folderNameStatic", &d->m_folderNameStatic},
      {"m_folderNameEdit", &d->m_folderNameEdit},
      {"m_mergeDisksCheckBox", &d->m_mergeDisksCheckBox},
      {"m_autoIncCheckBox", &d->m_autoIncCheckBox},
      {"m_autoIncrSuffixEditBox", &d->m_autoIncrSuffixEditBox},
      {"m_primaryDestPathStatic", &d->m_primaryDestPathStatic},
      {"m_secondaryDestPathLabel", &d->m_secondaryDestPathLabel},
      {"m_secondaryDestPathStatic", &d->m_secondaryDestPathStatic},
      {"m_totalTransferAmtStatic", &d->m_totalTransferAmtStatic},
      {"m_primaryDestFolderStatic", &d->m_primaryDestFolderStatic},
      {"m_secondaryFolderEnabledCheckbox", &d->m_secondaryFolderEnabledCheckbox},
      {"m_secondaryDestFolderButton", &d->m_secondaryDestFolderButton},
      {"m_secondaryDestFolderStatic", &d->m_secondaryDestFolderStatic},
      {"m_applyStationeryCheckbox", &d->m_applyStationeryCheckbox},
      {"m_stationeryUseLocalRadio", &d->m_stationeryUseLocalRadio},
      {"m_stationeryUseGlobalRadio", &d->m_stationeryUseGlobalRadio},
      {"m_stationeryPadButton", &d->m_stationeryPadButton},
      {"m_unmountDisksAfterCheckbox", &d->m_unmountDisksAfterCheckbox},
      {"m_reformatDisksAfterCheckbox", &d->m_reformatDisksAfterCheckbox},
      {"m_openContactSheetsCombo", &d->m_openContactSheetsCombo},
      {"m_ingestDisksRadio", &d->m_ingestDisksRadio},
      {"m_ingestFoldersRadio", &d->m_ingestFoldersRadio},
      {"m_rescanAddButton", &d->m_rescanAddButton},
      {"m_unmountRemoveButton", &d->m_unmountRemoveButton},
      {"m_incrementalCheckbox", &d->m_incrementalCheckbox},
      {"m_watchFoldersCheckbox", &d->m_watchFoldersCheckbox},
      {"m_removeAfterCheckbox", &d->m_removeAfterCheckbox},
      {"m_filterLockedCombo", &d->m_filterLockedCombo},
      {"m_filterRawCombo", &d->m_filterRawCombo},
      {"m_filterLockedWarningStatic", &d->m_filterLockedWarningStatic},
      {"m_filterRawWarningStatic", &d->m_filterRawWarningStatic},
      {"m_seqDisplayStatic", &d->m_seqDisplayStatic},
      {"m_renameCheck", &d->m_renameCheck},
      {"m_renameEdit", &d->m_renameEdit},
      {"m_useSeqnCheck", &d->m_useSeqnCheck},
      {"m_setSeqnButton", &d->m_setSeqnButton},
      {"m_variablesButton", &d->m_variablesButton},
      {"m_autoIngestCheck", &d->m_autoIngestCheck},
      {"m_autoCatalogCheck", &d->m_autoCatalogCheck},
  };
  // These two labels follow the logic's enabled and shown states but keep their own text.
  for (const auto& [id, control] : controls)
    dialog->Bind(GetOutlet(id), control, id == "m_folderNameStatic" || id == "m_secondaryDestPathLabel");

  // Check boxes and radios; a radio acts only when it becomes the chosen one.
  const std::map<std::string, std::function<void()>> toggled = {
      {"m_autoIngestCheck", [d] { d->OnBnClickedAutoIngest(); }},
      {"m_secondaryFolderEnabledCheckbox", [d] { d->OnBnClickedSecondaryDestCheck(); }},
      {"m_autoIncCheckBox", [d] { d->OnBnClickedAutoIncCheck(); }},
      {"m_useSeqnCheck", [d] { d->OnBnClickedSeqnCheck(); }},
      {"m_reformatDisksAfterCheckbox", [d] { d->OnBnClickedIngestReformatSrcDisksCheck(); }},
      {"m_unmountDisksAfterCheckbox", [d] { d->OnBnClickedIngestUnmountSrcDisksCheck(); }},
      {"m_ingestDisksRadio", [d] { d->OnBnClickedIngestDisksRadio(); }},
      {"m_ingestFoldersRadio", [d] { d->OnBnClickedIngestFoldersRadio(); }},
      {"m_stationeryUseLocalRadio", [d] { d->OnBnClickedIPTCUseLocal(); }},
      {"m_stationeryUseGlobalRadio", [d] { d->OnBnClickedIPTCUseGlobal(); }},
      {"m_mergeDisksCheckBox", refresh},
      {"m_applyStationeryCheckbox", refresh},
      {"m_renameCheck", refresh},
      {"m_incrementalCheckbox", refresh},
      {"m_autoCatalogCheck", refresh},
  };
  // Named copies: clang before 16 cannot capture structured bindings in a lambda.
  for (const auto& entry : toggled)
    if (auto* toggle = dynamic_cast<Gtk::ToggleButton*>(GetOutlet(entry.first))) {
      // Radios are known by their names: "m_ingestDisksRadio" contains "Radio", "m_renameCheck"
      // does not. A new radio needs the word in its outlet name, or its handler would also run
      // when it is switched off.
      const bool radio = entry.first.find("Radio") != std::string::npos;
      const std::function<void()> handler = entry.second;
      toggle->signal_toggled().connect([dialog, toggle, radio, handler, refresh] {
        if (radio && !toggle->get_active()) return;
        // Handler and refresh share one Run, so the controls are written once, after
        // UpdateControls has seen the handler's changes.
        dialog->Run([handler, refresh] {
          handler();
          refresh();
        });
      });
    }
  const std::map<std::string, std::function<void()>> clicked = {
      {"m_ingestButton", [d] { d->OnBnClickedIngest(); }},
      {"m_rescanAddButton", [d] { d->OnBnClickedRescanAdd(); }},
      {"m_unmountRemoveButton", [d] { d->OnBnClickedUnmountRemove(); }},
      {"m_primaryDestButton", [d] { d->OnBnClickedPrimaryDestButton(); }},
      {"m_secondaryDestFolderButton", [d] { d->OnBnClickedSecondaryDestButton(); }},
      {"m_stationeryPadButton", [d] { d->OnBnClickedStationeryButton(); }},
      {"m_jobButton", [d] { d->OnBnClickedJobButton(); }},
      {"m_closeButton", [d] { d->OnBnClickedClose(); }},
      {"m_variablesButton", [] { VariablesPaletteController::showVariablesPalette(); }},
  };
  // Unlike the toggles, these handlers are not followed by refresh; writing the records back shows
  // what they changed.
  for (const auto& entry : clicked)
    if (auto* button = dynamic_cast<Gtk::Button*>(GetOutlet(entry.first))) {
      const std::function<void()> handler = entry.second;
      button->signal_clicked().connect([dialog, handler] { dialog->Run(handler); });
    }
  // Kept out of the table above because the Option key has to be read before Run.
  if (auto* button = dynamic_cast<Gtk::Button*>(GetOutlet("m_setSeqnButton")))
    button->signal_clicked().connect([dialog] { dialog->OnSetSequenceClicked(); });
  for (const char* id : {"m_sourceDirStructureCombo", "m_copyPhotosCombo", "m_openContactSheetsCombo",
                         "m_filterLockedCombo", "m_filterRawCombo"})
    if (auto* combo = dynamic_cast<Gtk::ComboBoxText*>(GetOutlet(id)))
      combo->signal_changed().connect([dialog, refresh] { dialog->Run(refresh); });
  // Each keystroke starts a full round. The entry itself is rewritten only if the logic changed
  // its text, so typing is not interrupted.
  for (const char* id : {"m_folderNameEdit", "m_renameEdit", "m_autoIncrSuffixEditBox"})
    if (auto* entry = dynamic_cast<Gtk::Entry*>(GetOutlet(id)))
      entry->signal_changed().connect([dialog, refresh] { dialog->Run(refresh); });
}

void RunIngestDialog(const std::string& selectedPath) {
  // A second request only brings the running window forward; its selectedPath is not used.
  if (gRunning) {
    if (Gtk::Window* window = gRunning->GetWindow()) window->present();
    return;
  }
  IngestDialogController controller;
  if (!controller.GetWindow()) return;
  // Set before the modal run, so the path is there when the logic is initialised.
  controller.Dialog()->m_logic.SetInitialPath(selectedPath);
  controller.RestoreFrame();
  gRunning = &controller;
  AppUtils::RunModalDialog(controller.Dialog());
  // Cleared before the local controller goes out of scope, so GetRunningIngestDialog cannot return
  // a dangling pointer.
  gRunning = nullptr;
  controller.SaveFrame();
}

IngestDialogController* GetRunningIngestDialog() { return gRunning; }
