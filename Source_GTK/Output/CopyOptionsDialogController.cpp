/*
 * Connects a copy options window to the CCopyOptions object that does the work.
 * RunCopyOptionsDialog gathers the photos, offers them to RunWithLastSettings and opens the window
 * when that returns false. The controller then creates a CopyOptionsWindow, ties each listed
 * widget to a control field of m_logic and routes clicks and edits to its handlers. The window
 * passes timer ticks and the Alt state on to the same object, and its snapshot methods copy values
 * between widgets, m_logic and an XML document.
 */
#include "Source_GTK/Output/CopyOptionsDialogController.h"

#include <gtkmm/togglebutton.h>

#include <string>
#include <utility>

#include "Browser/ContactSheetGridModel.h"
#include "Browser/ContactSheetViewCommon.h"
#include "Foundation/AppUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/VariablesPaletteController.h"

namespace {

// Cell value that stands for no particular photo; RunCopyOptionsDialog then works on the
// selection.
constexpr uint32_t kNoCell = 0xFFFFFFFFu;
// Points at a controller on the stack of RunCopyOptionsDialog, so it is set just for the time the
// dialog runs and is null otherwise.
CopyOptionsDialogController* gRunning = nullptr;

}  // namespace

CopyOptionsWindow::CopyOptionsWindow(CSKDoc* document, const std::vector<uint32_t>& items, long singleCell)
    : OutputDialogWindow(CCopyOptions::WindowPositionName(), kTimerID),
      m_logic(SettingsStore::Current(), this, document, items, singleCell) {}

// The timer starts last, so the first OnTimer reaches m_logic after its own OnInitDialog has run.
bool CopyOptionsWindow::OnInitDialog() {
  CDialog::OnInitDialog();
  m_snapshotMenuButton.SetSnapshotHandler(this, this);
  m_snapshotMenuButton.SetSnapshotFolder(CCopyOptions::SnapshotFolder());
  Run([this] { m_logic.OnInitDialog(); });
  RestoreWindowPosition();
  SetTimer(kTimerID, 100);
  return false;
}

// Ticks of other timers, and ticks that arrive once the window is gone, are dropped before m_logic
// is touched.
void CopyOptionsWindow::OnTimer(uint32_t timerID) {
  if (timerID != kTimerID || m_windowGone) return;
  const bool option = IsOptionKeyDown();
  Run([this, option] { m_logic.OnTimer(option); });
}

void CopyOptionsWindow::OnSetSequenceClicked() {
  const bool option = IsOptionKeyDown();
  Run([this, option] { m_logic.OnBnClickedSetSequenceVariableButton(option); });
}

// The widgets are read first, so the snapshot is laid over what the user sees now, and
// WriteControls then shows the merged result. It reports success whatever ReadSnapshot came to.
bool CopyOptionsWindow::LoadSnapshot(XMLDocument& document, int) {
  ReadControls();
  m_logic.ReadSnapshot(document);
  WriteControls();
  return true;
}

// Edits live in the widgets until they are read, so without ReadControls the snapshot could store
// older values.
bool CopyOptionsWindow::SaveSnapshot(XMLDocument& document, int) {
  ReadControls();
  return m_logic.WriteSnapshot(document);
}

CopyOptionsDialogController::CopyOptionsDialogController(CSKDoc* document, const std::vector<uint32_t>& items,
                                                         long singleCell)
    : SKWindowController("CopyOptionsDialog") {
  auto* dialog = new CopyOptionsWindow(document, items, singleCell);
  SetDialog(dialog);
  // Without a window there are no outlets to bind, so construction stops here.
  if (!GetWindow()) return;
  SKTheme::skinWindow(*GetWindow());
  AttachOutlet(dialog->m_snapshotMenuButton, OutputDialogWindow::kSnapshotButtonTag);
  CCopyOptions* d = &dialog->m_logic;
  // Pairs outlet ids of the layout with fields of m_logic. The two names may differ:
  // m_example1Static goes to m_examples[0], and tag_1 is the OK button. An id changed in the
  // layout has to change here too.
  const std::pair<const char*, OutputControl*> controls[] = {
      {"m_rawPlusJpegCombo", &d->m_rawPlusJpegCombo},
      {"m_renameCopiedPhotosCheck", &d->m_renameCopiedPhotosCheck},
      {"m_renameEdit", &d->m_renameEdit},
      {"m_sequenceCheck", &d->m_sequenceCheck},
      {"m_sequenceStatic", &d->m_sequenceStatic},
      {"m_setSequenceButton", &d->m_setSequenceButton},
      {"m_pleaseUseSequenceStatic", &d->m_pleaseUseSequenceStatic},
      {"m_numPhotosToRename", &d->m_numPhotosToRename},
      {"m_example1Static", &d->m_examples[0]},
      {"m_example2Static", &d->m_examples[1]},
      {"m_example3Static", &d->m_examples[2]},
      {"m_example4Static", &d->m_examples[3]},
      {"m_copyWAVFilesCheck", &d->m_copyWAVFilesCheck},
      {"m_applyStationeryCheck", &d->m_applyStationeryCheck},
      {"m_movePhotosCheck", &d->m_movePhotosCheck},
      {"m_clearMoveCheck", &d->m_clearMoveCheck},
      {"m_overwritePhotosCheck", &d->m_overwritePhotosCheck},
      {"m_clearOverwriteCheck", &d->m_clearOverwriteCheck},
      {"m_originalFolderRadio", &d->m_destinationRadios[0]},
      {"m_createSubfolderRadio", &d->m_destinationRadios[1]},
      {"m_copyToFolderRadio", &d->m_destinationRadios[2]},
      {"m_pickDestinationRadio", &d->m_destinationRadios[3]},
      {"m_createSubfolderEdit", &d->m_createSubfolderEdit},
      {"m_copyToFolderPathEdit", &d->m_copyToFolderPathEdit},
      {"m_copyToFolderButton", &d->m_copyToFolderButton},
      {"m_copyToFolderEdit", &d->m_copyToFolderEdit},
      {"m_openDestinationCheck", &d->m_openDestinationCheck},
      {"tag_1", &d->m_okButton},
  };
  // The radios' checked state is the destination type; each radio control holds
  // only its enabled state, so they are bound as plain controls below.
  for (const auto& [id, control] : controls)
    if (std::string(id).find("Radio") == std::string::npos) dialog->Bind(GetOutlet(id), control);
  static const char* const kRadios[] = {"m_originalFolderRadio", "m_createSubfolderRadio", "m_copyToFolderRadio",
                                        "m_pickDestinationRadio"};
  // One number serves as the position in kRadios, the index in m_destinationRadios and the value
  // of m_destinationType, so the orders must agree. Type 2, for example, is m_copyToFolderRadio
  // and stores 2 when chosen.
  for (int type = 0; type < 4; ++type)
    if (auto* radio = dynamic_cast<Gtk::ToggleButton*>(GetOutlet(kRadios[type]))) {
      dialog->BindRadio(radio, &d->m_destinationType, type, &d->m_destinationRadios[type]);
      dialog->ConnectToggled(*this, kRadios[type], [d] { d->OnBnClickedDestinationControl(); }, true);
    }
  // The lambdas hold d, a plain pointer into the dialog, so the connections must not fire after
  // the dialog is destroyed.
  auto refresh = [d] { d->UpdateControls(); };
  dialog->ConnectToggled(*this, "m_renameCopiedPhotosCheck", [d] { d->OnBnClickedRenameCopiedPhotosCheck(); });
  dialog->ConnectToggled(*this, "m_sequenceCheck", [d] { d->OnBnClickedSequenceCheck(); });
  for (const char* id : {"m_movePhotosCheck", "m_clearMoveCheck", "m_overwritePhotosCheck", "m_clearOverwriteCheck",
                         "m_copyWAVFilesCheck", "m_applyStationeryCheck", "m_openDestinationCheck"})
    dialog->ConnectToggled(*this, id, refresh);
  for (const char* id : {"m_renameEdit", "m_createSubfolderEdit", "m_copyToFolderEdit", "m_rawPlusJpegCombo"})
    dialog->ConnectChanged(*this, id, refresh);
  dialog->ConnectClicked(*this, "m_copyToFolderButton", [d] { d->OnBnClickedPickDestination(); });
  dialog->ConnectClicked(*this, "m_stationeryPadButton", [d] { d->OnBnClickedStationeryPad(); });
  dialog->ConnectClicked(*this, "m_jobButton", [d] { d->OnBnClickedJob(); });
  dialog->ConnectClicked(*this, "m_closeButton", [d] { d->OnBnClickedCloseButton(); });
  dialog->ConnectClicked(*this, "m_variablesButton", [] { VariablesPaletteController::showVariablesPalette(); });
  // This button goes through the window and not straight to d, because OnSetSequenceClicked adds
  // the state of the Alt key.
  if (auto* button = dynamic_cast<Gtk::Button*>(GetOutlet("m_setSequenceButton")))
    button->signal_clicked().connect([dialog] { dialog->OnSetSequenceClicked(); });
}

void RunCopyOptionsDialog(ContactSheetViewRef view, uint32_t documentCell) {
  CSKDoc* document = view ? view->Document() : nullptr;
  if (!document) return;
  std::vector<uint32_t> items;
  long singleCell = -1;
  // Two ways to fill items: the selection leaves singleCell at -1, while a given cell, say 7,
  // yields items {7} and singleCell 7.
  if (documentCell == kNoCell) {
    if (!view->HasSelectedLocalItems()) return;
    view->GetSelectedLocalCells(&items);
  } else {
    if (!view->IsLocalCell(documentCell)) {
      AppUtils::MessageBox("The photo you're trying to copy is not locally\navailable and cannot be copied.", MB_OK, 0);
      return;
    }
    items.push_back(documentCell);
    singleCell = static_cast<long>(documentCell);
  }
  if (items.empty()) return;
  const bool option = OutputDialogWindow::CurrentOptionKey();
  // This comes before the gRunning test, so a direct copy with the last settings is tried even
  // while a dialog is open. True means the request is finished and no window is needed.
  if (CCopyOptions::RunWithLastSettings(SettingsStore::Current(), nullptr, document, items, singleCell, option)) return;
  if (gRunning) return;
  CopyOptionsDialogController controller(document, items, singleCell);
  // gRunning blocks a second dialog while RunOutputDialog runs, and is cleared before the
  // controller goes out of scope.
  gRunning = &controller;
  RunOutputDialog(controller);
  gRunning = nullptr;
}

CopyOptionsDialogController* GetRunningCopyOptionsDialog() { return gRunning; }
