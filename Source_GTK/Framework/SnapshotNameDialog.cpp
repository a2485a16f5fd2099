/*
 * Prompts for a snapshot name in a modal dialog. RunSnapshotNameDialog has a controller build the
 * dialog and connect its signals, sets the folder and initial name that OnInitDialog reads, runs
 * the dialog, copies the result and releases everything. Typing and choosing from the list both
 * end in ValidateName, which cleans the text and sets the OK button. The m_validating flag keeps
 * changes made by the code itself from being handled as the user's.
 */
#include "Source_GTK/Framework/SnapshotNameDialog.h"

#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include <map>
#include <memory>

#include "Foundation/MessageBoxQueue.h"
#include "Foundation/PathUtils.h"
#include "Settings/SnapshotFiles.h"
#include "Source_GTK/Framework/CDataExchange.h"
#include "Source_GTK/Framework/SKTheme.h"

namespace {

// Owns the live controllers, keyed by dialog, so that a caller holding only the dialog pointer can
// release the pair.
std::map<CSnapshotNameDialog*, std::unique_ptr<SnapshotNameDialogController>>& Controllers() {
  static std::map<CSnapshotNameDialog*, std::unique_ptr<SnapshotNameDialogController>> controllers;
  return controllers;
}

}  // namespace

Gtk::Entry* CSnapshotNameDialog::NameEntry() const {
  return dynamic_cast<Gtk::Entry*>(m_snapshotNameEdit.GetNativeObject().AsWidget());
}

void CSnapshotNameDialog::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  // Copies in the saving direction only; until then m_enteredName stays empty.
  if (dx->m_bSaveAndValidate) m_snapshotNameEdit.GetWindowText(m_enteredName);
}

bool CSnapshotNameDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  m_snapshotNamesCombo.ResetContent();
  for (const std::string& file : ListSnapshotFiles(m_folder))
    m_snapshotNamesCombo.AddString(PathUtils::RemoveExtension(file));
  if (m_snapshotNamesCombo.GetCount() > 0) {
    // Selecting here must not copy the name into the field.
    m_validating = true;
    m_snapshotNamesCombo.SetCurSel(0);
    m_validating = false;
  }
  m_snapshotNameEdit.SetWindowText(m_initialName.c_str());
  if (Gtk::Entry* entry = NameEntry()) entry->grab_focus();
  // Comes after the initial name is set, because that change can reach ValidateName, which enables
  // OK for any text that is not empty. The dialog thus opens with OK off until the user edits or
  // picks a name.
  m_okButton.EnableWindow(false);
  return false;
}

void CSnapshotNameDialog::OnSnapshotNamesComboSelChange() {
  if (m_validating) return;
  const int selected = m_snapshotNamesCombo.GetCurSel();
  if (selected < 0) return;
  std::string name;
  m_snapshotNamesCombo.GetLBText(selected, name);
  m_snapshotNameEdit.SetWindowText(name.c_str());
  // Called directly so that OK is updated even when the chosen name equals the field's text and
  // GTK signals no change.
  ValidateName();
}

void CSnapshotNameDialog::ValidateName() {
  if (m_validating) return;
  Gtk::Entry* entry = NameEntry();
  if (!entry) return;
  const std::string text = entry->get_text();
  const std::string fixed = CleanSnapshotName(text);
  if (fixed != text) {
    // Each replaced byte is a whole character (all are ASCII), so the character
    // offsets of the selection stay right.
    int start = 0, end = 0;
    if (!entry->get_selection_bounds(start, end)) start = end = entry->get_position();
    // Setting the text raises the changed signal, which leads back here; the flag makes that
    // nested call return at once.
    m_validating = true;
    entry->set_text(fixed);
    // Setting the text loses the selection and caret, so both are put back from the saved offsets.
    entry->select_region(start, end);
    if (start == end) entry->set_position(start);
    m_validating = false;
  }
  m_okButton.EnableWindow(!fixed.empty());
}

SnapshotNameDialogController::SnapshotNameDialogController() : SKWindowController("SnapshotNameDialog") {
  auto* dialog = new CSnapshotNameDialog;
  SetDialog(dialog);
  Gtk::Window* window = GetWindow();
  // Without a window nothing is connected; CreateSnapshotNameDialog makes the same test and drops
  // the controller.
  if (!window) return;
  // The fixed position is used only when no saved frame could be restored.
  if (!RestoreFrame()) window->move(20, 40);
  SKTheme::skinWindow(*window);
  AttachOutlet(dialog->m_okButton, IDOK);
  AttachOutlet(dialog->m_snapshotNameEdit, CSnapshotNameDialog::kNameEditID);
  AttachOutlet(dialog->m_snapshotNamesCombo, CSnapshotNameDialog::kNamesComboID);
  // The handlers capture the bare dialog pointer, so the dialog must live as long as these widgets
  // can signal.
  if (auto* entry = dynamic_cast<Gtk::Entry*>(GetOutletWithTag(CSnapshotNameDialog::kNameEditID)))
    entry->signal_changed().connect([dialog] { dialog->ValidateName(); });
  if (auto* combo = dynamic_cast<Gtk::ComboBox*>(GetOutletWithTag(CSnapshotNameDialog::kNamesComboID)))
    combo->signal_changed().connect([dialog] { dialog->OnSnapshotNamesComboSelChange(); });
}

// Runs before the base class is destroyed, while its window state can still be read.
SnapshotNameDialogController::~SnapshotNameDialogController() { SaveFrame(); }

CSnapshotNameDialog* CreateSnapshotNameDialog() {
  auto controller = std::make_unique<SnapshotNameDialogController>();
  if (!controller->GetWindow()) return nullptr;
  CSnapshotNameDialog* dialog = controller->Dialog();
  // The map takes ownership here; on the failure path above, the controller is deleted on return
  // and never enters it.
  Controllers()[dialog] = std::move(controller);
  return dialog;
}

// The dialog pointer is dead afterwards. A pointer not in the map is ignored.
void ReleaseSnapshotNameDialog(CSnapshotNameDialog* dialog) { Controllers().erase(dialog); }

std::string RunSnapshotNameDialog(const std::string& folder, const std::string& initialName, CWnd* ownerDialog) {
  CSnapshotNameDialog* dialog = CreateSnapshotNameDialog();
  if (!dialog) return std::string();
  dialog->m_initialName = initialName;
  dialog->m_folder = folder;
  if (ownerDialog)
    if (Gtk::Window* owner = ownerDialog->GetNativeObject().OwningWindow())
      if (Gtk::Window* window = dialog->GetDialogWindow()) window->set_transient_for(*owner);
  std::string name;
  // The name is copied out before the release, since it is a member of the dialog. Any answer but
  // IDOK leaves it empty.
  if (AppUtils::RunModalDialog(dialog) == IDOK) name = dialog->m_enteredName;
  ReleaseSnapshotNameDialog(dialog);
  return name;
}
