/*
 * Joins a portable BatchToolDialog to the GTK widgets of its .ui file. The window owns the dialog;
 * the controller builds the window, then ties widget ids to the dialog's values, radio groups and
 * handlers. Values are read from the widgets before dialog code uses them and written back after
 * it has changed them. RunBatchToolWindow admits one controller at a time through gRunning and
 * returns the dialog's last result.
 */
#include "Source_GTK/BatchTools/BatchToolWindow.h"

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/togglebutton.h>

#include "Foundation/AppUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Source_GTK/Framework/HelpDialog.h"
#include "Source_GTK/Framework/SKTheme.h"

namespace {

constexpr uint32_t kNoTimer = 0;
BatchToolWindowController* gRunning = nullptr;

}  // namespace

// The base class is built before m_logic, so PositionName() is read while the parameter still owns
// the dialog; the move follows.
BatchToolWindow::BatchToolWindow(std::unique_ptr<BatchToolDialog> dialog)
    : OutputDialogWindow(dialog->PositionName(), kNoTimer), m_logic(std::move(dialog)) {
  m_logic->SetHost(this);
}

bool BatchToolWindow::OnInitDialog() {
  CDialog::OnInitDialog();
  if (const char* folder = m_logic->SnapshotFolder()) {
    m_snapshotMenuButton.SetSnapshotHandler(this, this);
    m_snapshotMenuButton.SetSnapshotFolder(folder);
  }
  // The widgets' own starting state is read first, so a value that the dialog's OnInitDialog
  // leaves alone is not overwritten with something else. The combo lists are filled before
  // WriteControls because a selection needs its entries to exist.
  ReadControls();
  m_logic->OnInitDialog();
  FillComboEntries();
  WriteControls();
  RestoreWindowPosition();
  return false;
}

// A null widget is passed over. The stored pair lets FillComboEntries find the widget that shows a
// given control.
void BatchToolWindow::BindWidget(Gtk::Widget* widget, OutputControl* control) {
  if (!widget) return;
  Bind(widget, control);
  m_widgets.emplace_back(widget, control);
}

void BatchToolWindow::FillComboEntries() {
  for (const BatchToolDialog::ComboEntries& list : m_logic->m_comboEntries)
    for (auto& [widget, control] : m_widgets)
      if (control == list.combo)
        if (auto* combo = dynamic_cast<Gtk::ComboBoxText*>(widget)) {
          // Emptied first, so the dialog's list replaces entries from the .ui file instead of
          // following them.
          combo->remove_all();
          for (const std::string& entry : list.entries) combo->append(entry);
        }
}

bool BatchToolWindow::LoadSnapshot(XMLDocument& document, int) {
  // The values are refreshed from the widgets before the snapshot is applied, and written back
  // even when ApplySnapshot returns false.
  ReadControls();
  const bool applied = m_logic->ApplySnapshot(document);
  WriteControls();
  return applied;
}

bool BatchToolWindow::SaveSnapshot(XMLDocument& document, int) {
  ReadControls();
  return m_logic->CaptureSnapshot(document);
}

void BatchToolWindow::MessageBox(const std::string& text) { AppUtils::MessageBox(text.c_str(), MB_OK, 0); }

bool BatchToolWindow::AskYesNo(const std::string& text) {
  return AppUtils::MessageBoxFromAnyThread(text, MB_YESNO, 0) == IDYES;
}

bool BatchToolWindow::ChooseFile(std::string& path, const std::string& filter, const std::string& title,
                                 const std::string& folderKey) {
  return BatchToolHost::ChooseFile(path, filter, title, folderKey);
}

void BatchToolWindow::ShowHelp(const std::string& text) { ShowHelpDialog(text, this); }

BatchToolWindowController::BatchToolWindowController(const std::string& uiName,
                                                     std::unique_ptr<BatchToolDialog> dialog,
                                                     const std::vector<BatchToolBinding>& bindings,
                                                     const std::vector<BatchToolRadio>& radios,
                                                     const std::vector<BatchToolAction>& actions)
    : SKWindowController(uiName) {
  // Taken before the move below; the window now owns the dialog, so the pointer stays good for the
  // bindings.
  BatchToolDialog* logic = dialog.get();
  auto* window = new BatchToolWindow(std::move(dialog));
  SetDialog(window);
  if (!GetWindow()) return;
  SKTheme::skinWindow(*GetWindow());
  if (logic->SnapshotFolder()) AttachOutlet(window->m_snapshotMenuButton, OutputDialogWindow::kSnapshotButtonTag);
  window->BindWidget(GetOutlet("tag_1"), &logic->m_okButton);
  for (const BatchToolBinding& binding : bindings) window->BindWidget(GetOutlet(binding.id), binding.control);
  for (const BatchToolRadio& radio : radios)
    if (auto* toggle = dynamic_cast<Gtk::ToggleButton*>(GetOutlet(radio.id)))
      window->BindRadio(toggle, radio.group, radio.value, radio.group);
  for (const BatchToolAction& action : actions) {
    Gtk::Widget* widget = GetOutlet(action.id);
    // Gtk::ToggleButton derives from Gtk::Button, so it must be tested first, or check boxes and
    // radios would be connected as plain buttons.
    if (dynamic_cast<Gtk::ToggleButton*>(widget))
      window->ConnectToggled(*this, action.id, action.handler, dynamic_cast<Gtk::RadioButton*>(widget) != nullptr);
    else if (dynamic_cast<Gtk::Button*>(widget))
      window->ConnectClicked(*this, action.id, action.handler);
    else
      window->ConnectChanged(*this, action.id, action.handler);
  }
}

int RunBatchToolWindow(BatchToolWindowController& controller) {
  // A second tool window is refused with -1 while one is up, leaving gRunning with the first.
  if (gRunning) return -1;
  gRunning = &controller;
  RunOutputDialog(controller);
  gRunning = nullptr;
  BatchToolWindow* window = controller.Window();
  return window ? window->Logic()->m_lastResult : -1;
}

BatchToolWindowController* GetRunningBatchToolWindow() { return gRunning; }
