/*
 * Lets the user edit the info template in a modal dialog and load or save it as a snapshot.
 * RunInfoVariableDialog creates a controller, which builds the dialog and connects its widgets,
 * then runs it and releases it. A map from dialog to controller lets callers hold just the dialog
 * pointer, and gRunning names the controller while the modal run lasts. The template reaches the
 * preferences through OnOK.
 */
#include "Source_GTK/Preview/InfoTextDialog.h"

#include <gtkmm/button.h>

#include <map>

#include "Foundation/MessageBoxQueue.h"
#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/VariablesPaletteController.h"
#include "Variables/InfoText.h"

namespace {

constexpr int32_t kSnapshotButtonTag = 1050;
InfoVariableDialogController* gRunning = nullptr;
// Each dialog object belongs to the controller that made it.
std::map<CDialog*, InfoVariableDialogController*>& Controllers() {
  static std::map<CDialog*, InfoVariableDialogController*> controllers;
  return controllers;
}

}  // namespace

const std::string& CInfoVariableDialog::GetPositionName() {
  static const std::string name = "InfoVariable";
  return name;
}

// A dialog whose text view was not found reads as empty text; CreateInfoVariableDialog refuses to
// hand out such a dialog, so OnOK does not store that as the template.
std::string CInfoVariableDialog::EditorText() const {
  return m_infoEdit ? std::string(m_infoEdit->get_buffer()->get_text()) : std::string();
}

void CInfoVariableDialog::SetEditorText(const std::string& text) {
  if (m_infoEdit) m_infoEdit->get_buffer()->set_text(text);
}

bool CInfoVariableDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  std::string text = InfoText::GetInfoTemplate();
  NormalizeLineEndings(text);
  SetEditorText(text);
  if (m_infoEdit) m_infoEdit->grab_focus();
  m_snapshotButton.SetSnapshotHandler(this, this);
  m_snapshotButton.SetSnapshotFolder("InfoVariableDialogSettings");
  m_snapshotButton.m_snapshotID = 0;
  RestoreWindowPosition();
  return false;
}

// The text is read and the preferences are saved before the base class handles OK. Without a
// preferences object the dialog still closes, and the text is not stored.
void CInfoVariableDialog::OnOK() {
  UpdateData(true);
  if (CPreferences* prefs = CPreferences::GetPreferences()) {
    InfoText::StoreInfoTemplate(prefs, EditorText());
    CPreferences::SavePreferences();
  }
  CDialog::OnOK();
}

void CInfoVariableDialog::OnDestroy() {
  SaveWindowPosition();
  CDialog::OnDestroy();
}

void CInfoVariableDialog::PasteText(const std::string& text) {
  Gtk::Window* window = GetDialogWindow();
  // A variable is dropped without notice unless the template has the focus, so that it cannot land
  // there while the user works in another widget.
  if (!m_infoEdit || !window || window->get_focus() != m_infoEdit) return;
  SKReplaceFieldSelection(*m_infoEdit, text);
  m_infoEdit->grab_focus();
}

bool CInfoVariableDialog::LoadSnapshot(XMLDocument& document, int) {
  xmlNodePtr root = document.GetRootElement();
  // A snapshot with another root leaves the editor as it is and still reports success. With the
  // right root but no text child, the editor is emptied.
  if (!root || document.GetNodeName(root) != InfoText::kSnapshotRoot) return true;
  std::string text;
  if (xmlNodePtr child = document.FindChild(root, InfoText::kSnapshotText)) text = XMLDocument::GetContent(child);
  SetEditorText(text);
  return true;
}

bool CInfoVariableDialog::SaveSnapshot(XMLDocument& document, int) {
  xmlNodePtr root = document.CreateRootElement(InfoText::kSnapshotRoot);
  if (root) document.AddTextChild(root, InfoText::kSnapshotText, EditorText());
  return true;
}

std::string CInfoVariableDialog::GetSnapshotTitle() {
  Gtk::Window* w = GetDialogWindow();
  return w ? std::string(w->get_title()) : std::string();
}

void CInfoVariableDialog::SetSnapshotTitle(const std::string& title) {
  if (Gtk::Window* w = GetDialogWindow()) w->set_title(title);
}

InfoVariableDialogController::InfoVariableDialogController() : SKWindowController("InfoVariableDialog") {
  // The constructor cannot report failure: without a window it returns early and m_infoEdit stays
  // null, which CreateInfoVariableDialog checks.
  auto* dialog = new CInfoVariableDialog;
  SetDialog(dialog);
  Gtk::Window* window = GetWindow();
  if (!window) return;
  // With no frame to restore, the window starts at the top left corner.
  if (!RestoreFrame()) window->move(0, 0);
  dialog->m_infoEdit = dynamic_cast<Gtk::TextView*>(GetOutlet("infoEdit"));
  AttachOutlet(dialog->m_snapshotButton, kSnapshotButtonTag);
  if (auto* palette = dynamic_cast<Gtk::Button*>(GetOutlet("variablesButton"))) {
    // The focus stays in the template, where the palette's variables go.
    palette->set_focus_on_click(false);
    palette->signal_clicked().connect([] { VariablesPaletteController::showVariablesPalette(); });
  }
  SKSetPasteTarget(*window, dialog);
  SKTheme::skinWindow(*window);
}

CDialog* CreateInfoVariableDialog() {
  auto* controller = new InfoVariableDialogController;
  if (!controller->GetWindow() || !controller->Dialog()->m_infoEdit) {
    delete controller;
    return nullptr;
  }
  Controllers()[controller->Dialog()] = controller;
  return controller->Dialog();
}

// Safe to call with null or with a dialog that was already released, since a dialog not in the map
// is ignored.
void ReleaseInfoVariableDialog(CDialog* dialog) {
  if (!dialog) return;
  auto it = Controllers().find(dialog);
  if (it == Controllers().end()) return;
  InfoVariableDialogController* controller = it->second;
  Controllers().erase(it);
  // The paste target points at the dialog, so it is cleared while the window and the dialog still
  // exist.
  if (Gtk::Window* window = controller->GetWindow()) SKSetPasteTarget(*window, nullptr);
  controller->SaveFrame();
  delete controller;
}

void RunInfoVariableDialog(Gtk::Window* parent) {
  CDialog* dialog = CreateInfoVariableDialog();
  if (!dialog) return;
  InfoVariableDialogController* controller = Controllers()[dialog];
  if (parent && controller->GetWindow()) controller->GetWindow()->set_transient_for(*parent);
  gRunning = controller;
  AppUtils::RunModalDialog(dialog);
  // Cleared before the release deletes the controller, so RunningInfoVariableDialog does not
  // return a dangling pointer.
  gRunning = nullptr;
  ReleaseInfoVariableDialog(dialog);
}

InfoVariableDialogController* RunningInfoVariableDialog() { return gRunning; }
