/*
 * Connects the widgets of the keywords window to a KeywordsDialogState, which holds the lists,
 * selections, edits and button states. The controller's constructor finds the widgets and wires
 * their signals to the dialog's handlers. A handler passes the event to the state, and ShowState
 * then copies the result back to the widgets, so widgets are not changed directly by list logic.
 * RunIPTCKeywordsDialog puts the text into the state before the modal run and reads it back
 * afterwards.
 */
#include "Source_GTK/IPTCDialogs/KeywordsDialogController.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>

#include <vector>

#include "Foundation/AppUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Source_GTK/Framework/Pickers.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Variables/Autocomplete.h"

namespace {
const std::vector<std::string> kTextTypes = {"txt", "TXT"};
using Which = KeywordsDialogState::Which;
constexpr Which kCurrent = KeywordsDialogState::kCurrent;
constexpr Which kMaster = KeywordsDialogState::kMaster;
}  // namespace

const std::string& CIPTCKeywordsDialog::GetPositionName() {
  static const std::string name = "IPTCKeywordsDialog";
  return name;
}

bool CIPTCKeywordsDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // RunIPTCKeywordsDialog has stored the text in m_state.keywords by now; setting it after this
  // call would leave the lists without it.
  m_state.Init(m_state.keywords);
  ShowState(true);
  if (m_current.edit) m_current.edit->grab_focus();
  m_snapshotMenuButton.SetSnapshotHandler(this, this);
  m_snapshotMenuButton.SetSnapshotFolder("IPTCKeywordsSettings");
  // Both snapshot buttons use this dialog as handler, so the ID, 0 here and 1 below, is what tells
  // LoadSnapshot and SaveSnapshot which one asked.
  m_snapshotMenuButton.m_snapshotID = 0;
  m_snapshotMenu2Button.SetSnapshotHandler(this, this);
  m_snapshotMenu2Button.SetSnapshotFolder("IPTCCurrentKeywordsSettings");
  m_snapshotMenu2Button.m_snapshotID = 1;
  RestoreWindowPosition();
  return false;
}

// Setting widgets can raise the same signals as the user does. m_showing makes OnSelectionChanged
// and OnEditChanged ignore them, so the state is not fed half-copied values. Pass false when only
// selection, edit or button states changed; the list is then left alone.
void CIPTCKeywordsDialog::ShowState(bool rows) {
  m_showing = true;
  for (Which which : {kCurrent, kMaster}) {
    const KeywordsListSide& side = m_state.Side(which);
    SideWidgets& w = Widgets(which);
    if (rows) {
      w.list.SetRows(side.rows);
      // Follows SetRows because the selection refers to the new rows.
      w.list.SetSelected(side.selected);
    }
    // Writing equal text again would disturb the cursor while the user types.
    if (w.edit && w.edit->get_text() != side.edit) w.edit->set_text(side.edit);
    if (w.add) w.add->set_sensitive(side.states.add);
    if (w.del) w.del->set_sensitive(side.states.del);
    if (w.change) w.change->set_sensitive(side.states.change);
    if (w.move) w.move->set_sensitive(side.states.move);
  }
  SetDefID(m_state.defaultID);
  m_showing = false;
}

// Passes the new selection to the state and shows the edit text and buttons that follow from it.
// The focus moves to the edit field only when exactly one row is selected; SingleSelection is
// negative otherwise.
void CIPTCKeywordsDialog::OnSelectionChanged(Which which) {
  if (m_showing) return;
  m_state.SelectionChanged(which, Widgets(which).list.Selected());
  ShowState(false);
  if (m_state.Side(which).SingleSelection() >= 0 && Widgets(which).edit) Widgets(which).edit->grab_focus();
}

void CIPTCKeywordsDialog::OnDoubleClick(Which which) {
  m_state.DoubleClick(which);
  ShowState(true);
}

void CIPTCKeywordsDialog::OnEditChanged(Which which) {
  if (m_showing || !Widgets(which).edit) return;
  m_state.EditChanged(which, Widgets(which).edit->get_text());
  ShowState(false);
}

void CIPTCKeywordsDialog::OnMove(Which from) {
  m_state.Move(from);
  ShowState(true);
}

void CIPTCKeywordsDialog::OnAdd(Which which) {
  m_state.Add(which);
  ShowState(true);
  if (Widgets(which).edit) Widgets(which).edit->grab_focus();
}

void CIPTCKeywordsDialog::OnDelete(Which which) {
  m_state.Delete(which);
  ShowState(true);
}

void CIPTCKeywordsDialog::OnChange(Which which) {
  m_state.Change(which);
  ShowState(true);
}

void CIPTCKeywordsDialog::OnBnClickedImportButton() {
  std::string path, error;
  // Cancelling the picker leaves the state untouched.
  if (!Pickers::chooseFile(path, "", "Choose a file to load:", &kTextTypes, true)) return;
  // The Option key is read after the picker has closed, so it must be down at that moment.
  // ShowState follows a failed import too, so the lists match whatever the state then holds.
  if (!m_state.Import(path, AppUtils::IsOptionKeyDown(), error)) AppUtils::MessageBox(error.c_str(), MB_OK, 0);
  ShowState(true);
}

void CIPTCKeywordsDialog::OnBnClickedExportButton() {
  std::string path;
  if (!Pickers::saveFile(path, "", "Keywords.txt", "Choose a file name to save into", &kTextTypes)) return;
  if (!m_state.Export(path)) AppUtils::MessageBox(kListFileCreateError, MB_OK, 0);
}

void CIPTCKeywordsDialog::OnOK() {
  // Must come before the dialog closes, because RunIPTCKeywordsDialog reads m_state.keywords right
  // after the modal run. Cancel has no such step here.
  m_state.OK();
  CDialog::OnOK();
}

void CIPTCKeywordsDialog::OnDestroy() {
  // Saved before the base class tears the dialog down.
  SaveWindowPosition();
  CDialog::OnDestroy();
}

bool CIPTCKeywordsDialog::LoadSnapshot(XMLDocument& document, int snapshotID) {
  m_state.LoadSnapshot(document, snapshotID, GetSnapshotMenuServices().IsOptionKeyDown());
  ShowState(true);
  return true;
}

bool CIPTCKeywordsDialog::SaveSnapshot(XMLDocument& document, int snapshotID) {
  return m_state.SaveSnapshot(document, snapshotID);
}

std::string CIPTCKeywordsDialog::GetSnapshotTitle() {
  std::string title;
  GetWindowText(title);
  return title;
}

void CIPTCKeywordsDialog::SetSnapshotTitle(const std::string& title) { SetWindowText(title); }

// Without a window the constructor stops early and the widget pointers stay null;
// RunIPTCKeywordsDialog checks for this before running the dialog. Single missing widgets are
// tolerated too, each being tested before use.
IPTCKeywordsDialogController::IPTCKeywordsDialogController() : SKWindowController("IPTCKeywordsDialog") {
  auto* dialog = new CIPTCKeywordsDialog;
  SetDialog(dialog);
  Gtk::Window* window = GetWindow();
  if (!window) return;
  if (!RestoreFrame()) window->move(0, 0);
  using D = CIPTCKeywordsDialog;
  auto button = [this](int32_t tag) { return dynamic_cast<Gtk::Button*>(GetOutletWithTag(tag)); };
  // One row per list. The move button belongs to the list it copies from, so kCurrent has
  // kMoveToMasterID and kMaster has kMoveToCurrentID.
  struct Binding {
    Which which;
    const char* table;
    int32_t edit, add, del, change, move;
  };
  const Binding bindings[] = {
      {kCurrent, "currentKeywordsList", D::kCurrentEditID, D::kAddCurrentID, D::kDeleteCurrentID,
       D::kChangeCurrentID, D::kMoveToMasterID},
      {kMaster, "masterKeywordsList", D::kMasterEditID, D::kAddMasterID, D::kDeleteMasterID, D::kChangeMasterID,
       D::kMoveToCurrentID}};
  for (const Binding& b : bindings) {
    D::SideWidgets& w = dialog->Widgets(b.which);
    // A copy for the lambdas to capture by value; a reference to b would dangle once the
    // constructor returns.
    const Which which = b.which;
    w.list.Bind(dynamic_cast<Gtk::TreeView*>(GetOutlet(b.table)), "Keywords");
    w.list.selectionChanged = [dialog, which] { dialog->OnSelectionChanged(which); };
    w.list.rowActivated = [dialog, which] { dialog->OnDoubleClick(which); };
    w.edit = dynamic_cast<Gtk::Entry*>(GetOutletWithTag(b.edit));
    if (w.edit) {
      // Return clicks the default button.
      w.edit->signal_activate().connect([this, dialog] {
        // defaultID is looked up at each Return, since the state can change it while the user
        // works. An insensitive default button makes Return do nothing.
        if (auto* b = dynamic_cast<Gtk::Button*>(GetOutletWithTag(static_cast<int32_t>(dialog->m_state.defaultID))))
          if (b->is_sensitive()) b->clicked();
      });
      w.edit->signal_changed().connect([dialog, which] { dialog->OnEditChanged(which); });
    }
    w.add = button(b.add);
    w.del = button(b.del);
    w.change = button(b.change);
    w.move = button(b.move);
    if (w.add) w.add->signal_clicked().connect([dialog, which] { dialog->OnAdd(which); });
    if (w.del) w.del->signal_clicked().connect([dialog, which] { dialog->OnDelete(which); });
    if (w.change) w.change->signal_clicked().connect([dialog, which] { dialog->OnChange(which); });
    if (w.move) w.move->signal_clicked().connect([dialog, which] { dialog->OnMove(which); });
  }
  if (Gtk::Button* b = button(D::kImportButtonID))
    b->signal_clicked().connect([dialog] { dialog->OnBnClickedImportButton(); });
  if (Gtk::Button* b = button(D::kExportButtonID))
    b->signal_clicked().connect([dialog] { dialog->OnBnClickedExportButton(); });
  AttachOutlet(dialog->m_snapshotMenuButton, D::kSnapshotButtonID);
  AttachOutlet(dialog->m_snapshotMenu2Button, D::kSnapshot2ButtonID);
  SKTheme::skinWindow(*window);
}

void RunIPTCKeywordsDialog(std::string& text) {
  IPTCKeywordsDialogController controller;
  if (controller.GetWindow()) {
    controller.Dialog()->m_state.keywords = text;
    AppUtils::RunModalDialog(controller.Dialog());
    text = controller.Dialog()->m_state.keywords;
  }
  // Also reached when no window could be made, so the caller gets normalised text in that case
  // too.
  text = KeywordsDialogState::Normalised(text);
}
