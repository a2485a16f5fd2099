/*
 * Runs the information and stationery layout dialogs over a LayoutCustomizationState. The
 * controller binds each table to one of the state's editors, so after Open, Restore Defaults or a
 * loaded snapshot changes the state, ReloadTables is enough to show it. Only OnOK calls Store, and
 * RunLayoutDialog reports whether the modal run ended that way.
 */
#include "Source_GTK/IPTCDialogs/LayoutCustomizationDialogs.h"

#include <gtkmm/button.h>

#include "Foundation/MessageBoxQueue.h"
#include "Source_GTK/Framework/SKTheme.h"

bool CCustomizeIPTCLayoutDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  m_state.Open();
  ReloadTables();
  m_snapshotMenuButton.SetSnapshotHandler(this, this);
  m_snapshotMenuButton.SetSnapshotFolder(m_state.Name());
  m_snapshotMenuButton.m_snapshotID = 0;
  RestoreWindowSize();
  return true;
}

// EditorCount must not exceed 2, the size of m_iptcListEditors and of the table names in the
// controller's constructor.
void CCustomizeIPTCLayoutDialog::ReloadTables() {
  for (int i = 0; i < m_state.EditorCount(); ++i) m_iptcListEditors[i].Reload();
}

void CCustomizeIPTCLayoutDialog::OnOK() {
  m_state.Store();
  CDialog::OnOK();
}

void CCustomizeIPTCLayoutDialog::OnDestroy() {
  SaveWindowSize();
  CDialog::OnDestroy();
}

void CCustomizeIPTCLayoutDialog::OnBnClickedRestoreDefaults() {
  m_state.RestoreDefaults();
  ReloadTables();
}

// Answers true after a failed load as well: the error has already been shown here, and the tables
// are left as they were.
bool CCustomizeIPTCLayoutDialog::LoadSnapshot(XMLDocument& document, int) {
  if (!m_state.LoadSnapshot(document)) {
    AppUtils::MessageBox(kLayoutSnapshotLoadError, MB_OK, 0);
    return true;
  }
  ReloadTables();
  return true;
}

bool CCustomizeIPTCLayoutDialog::SaveSnapshot(XMLDocument& document, int) {
  m_state.SaveSnapshot(document);
  return true;
}

std::string CCustomizeIPTCLayoutDialog::GetSnapshotTitle() {
  std::string title;
  GetWindowText(title);
  return title;
}

void CCustomizeIPTCLayoutDialog::SetSnapshotTitle(const std::string& title) { SetWindowText(title); }

CustomizeIPTCLayoutDialogController::CustomizeIPTCLayoutDialogController(bool stationery)
    : SKWindowController(stationery ? "CustomizeIPTCStationeryDialog" : "CustomizeIPTCInfoDialog") {
  // The cast gives the conditional a common pointer type; two sibling class pointers would not
  // compile.
  CCustomizeIPTCLayoutDialog* dialog = stationery ? static_cast<CCustomizeIPTCLayoutDialog*>(new CCustomizeIPTCStationeryDialog)
                                                  : new CCustomizeIPTCInfoDialog;
  SetDialog(dialog);
  Gtk::Window* window = GetWindow();
  if (!window) return;
  if (!RestoreFrame()) window->move(0, 0);
  const char* tables[] = {"iptcListEditor1", "iptcListEditor2"};
  // Pairing is by position: editor 0 goes to iptcListEditor1, editor 1 to iptcListEditor2.
  for (int i = 0; i < dialog->m_state.EditorCount(); ++i)
    dialog->m_iptcListEditors[i].Bind(dynamic_cast<Gtk::TreeView*>(GetOutlet(tables[i])), &dialog->m_state.Editor(i));
  if (auto* restore = dynamic_cast<Gtk::Button*>(GetOutletWithTag(CCustomizeIPTCLayoutDialog::kRestoreDefaultsID)))
    restore->signal_clicked().connect([dialog] { dialog->OnBnClickedRestoreDefaults(); });
  AttachOutlet(dialog->m_snapshotMenuButton, CCustomizeIPTCLayoutDialog::kSnapshotButtonID);
  SKTheme::skinWindow(*window);
}

namespace {
bool RunLayoutDialog(bool stationery) {
  // The controller is a local, so the window lasts no longer than this call.
  CustomizeIPTCLayoutDialogController controller(stationery);
  if (!controller.GetWindow()) return false;
  return AppUtils::RunModalDialog(controller.Dialog()) == 1;
}
}  // namespace

bool RunCustomizeIPTCInfoDialog(CWnd*) { return RunLayoutDialog(false); }
bool RunCustomizeIPTCStationeryDialog(CWnd*) { return RunLayoutDialog(true); }
