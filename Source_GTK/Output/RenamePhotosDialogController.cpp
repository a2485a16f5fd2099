/*
 * Runs the Rename dialog for a contact sheet's selection or for one photo. RunRenamePhotosDialog
 * gathers the cells, lets CRenamePhotos try a run with the last settings, and otherwise builds a
 * controller and shows it modally. The controller binds the layout's widgets to the values in
 * m_logic and connects their signals, so that user actions and timer ticks reach the logic through
 * OutputDialogWindow::Run.
 */
#include "Source_GTK/Output/RenamePhotosDialogController.h"

#include <gtkmm/button.h>

#include <utility>

#include "Browser/ContactSheetGridModel.h"
#include "Browser/ContactSheetViewCommon.h"
#include "Foundation/AppUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/VariablesPaletteController.h"

namespace {

// As documentCell, this value means the command covers the selection.
constexpr uint32_t kNoCell = 0xFFFFFFFFu;
// Points at a controller on RunRenamePhotosDialog's stack, so it is set only during the modal run
// and must not be kept.
RenamePhotosDialogController* gRunning = nullptr;

}  // namespace

RenamePhotosWindow::RenamePhotosWindow(CSKDoc* document, const std::vector<unsigned long>& cells, long singleCell)
    : OutputDialogWindow(CRenamePhotos::WindowPositionName(), kTimerID),
      m_logic(SettingsStore::Current(), this, document, cells, singleCell) {}

bool RenamePhotosWindow::OnInitDialog() {
  CDialog::OnInitDialog();
  m_snapshotMenuButton.SetSnapshotHandler(this, this);
  m_snapshotMenuButton.SetSnapshotFolder(CRenamePhotos::SnapshotFolder());
  // Going through Run brings the logic's starting values into the widgets. The timer starts last,
  // so a tick finds the logic already set up.
  Run([this] { m_logic.OnInitDialog(); });
  RestoreWindowPosition();
  SetTimer(kTimerID, 100);
  return false;
}

void RenamePhotosWindow::OnTimer(uint32_t timerID) {
  if (timerID != kTimerID || m_windowGone) return;
  const bool option = IsOptionKeyDown();
  // A tick that falls inside another handler is dropped by Run; a later one catches up.
  Run([this, option] { m_logic.OnTimer(option); });
}

void RenamePhotosWindow::OnSetSequenceClicked() {
  const bool option = IsOptionKeyDown();
  Run([this, option] { m_logic.OnSetSequenceButton(option); });
}

bool RenamePhotosWindow::LoadSnapshot(XMLDocument& document, int) {
  // Read first so that ReadSnapshot starts from what is on screen. Run isn't used, so its guards
  // don't apply here.
  ReadControls();
  m_logic.ReadSnapshot(document);
  WriteControls();
  return true;
}

bool RenamePhotosWindow::SaveSnapshot(XMLDocument& document, int) {
  // Takes in the edits on screen before the values are written to the snapshot.
  ReadControls();
  return m_logic.WriteSnapshot(document);
}

RenamePhotosDialogController::RenamePhotosDialogController(CSKDoc* document, const std::vector<unsigned long>& cells,
                                                           long singleCell)
    : SKWindowController("RenamePhotosDialog") {
  auto* dialog = new RenamePhotosWindow(document, cells, singleCell);
  SetDialog(dialog);
  // Without a window there are no widgets to bind, and RunOutputDialog will return without showing
  // anything.
  if (!GetWindow()) return;
  SKTheme::skinWindow(*GetWindow());
  AttachOutlet(dialog->m_snapshotMenuButton, OutputDialogWindow::kSnapshotButtonTag);
  CRenamePhotos* d = &dialog->m_logic;
  // Pairs layout ids with the logic's values. Each value's type must suit its widget, as Bind
  // requires; an id with no widget is ignored.
  const std::pair<const char*, OutputControl*> controls[] = {
      {"m_renameEdit", &d->m_renameEdit},
      {"m_sequenceCheck", &d->m_sequenceCheck},
      {"m_sequenceStatic", &d->m_sequenceStatic},
      {"m_setSequenceButton", &d->m_setSequenceButton},
      {"m_numPhotosToRename", &d->m_numPhotosToRename},
      {"m_example1Static", &d->m_examples[0]},
      {"m_example2Static", &d->m_examples[1]},
      {"m_example3Static", &d->m_examples[2]},
      {"m_example4Static", &d->m_examples[3]},
      {"tag_1", &d->m_okButton},
  };
  for (const auto& [id, control] : controls) dialog->Bind(GetOutlet(id), control);
  dialog->ConnectToggled(*this, "m_sequenceCheck", [d] { d->OnBnClickedSequenceCheck(); });
  dialog->ConnectChanged(*this, "m_renameEdit", [d] { d->UpdateControls(); });
  dialog->ConnectClicked(*this, "m_jobButton", [d] { d->OnBnClickedJob(); });
  dialog->ConnectClicked(*this, "m_closeButton", [d] { d->OnBnClickedCloseButton(); });
  dialog->ConnectClicked(*this, "m_variablesButton", [] { VariablesPaletteController::showVariablesPalette(); });
  // Connected directly, since OnSetSequenceClicked reads the Alt key itself and then calls Run;
  // ConnectClicked would add an outer Run, and the inner one would be refused.
  if (auto* button = dynamic_cast<Gtk::Button*>(GetOutlet("m_setSequenceButton")))
    button->signal_clicked().connect([dialog] { dialog->OnSetSequenceClicked(); });
}

// For cell 12 the list is {12} and singleCell is 12. For a selection singleCell stays -1, even
// when just one photo is selected.
void RunRenamePhotosDialog(ContactSheetViewRef view, uint32_t documentCell) {
  CSKDoc* document = view ? view->Document() : nullptr;
  if (!document) return;
  std::vector<unsigned long> cells;
  long singleCell = -1;
  if (documentCell == kNoCell) {
    if (!view->HasSelectedLocalItems()) return;
    std::vector<uint32_t> selected;
    view->GetSelectedLocalCells(&selected);
    cells.assign(selected.begin(), selected.end());
  } else {
    if (!view->IsLocalCell(documentCell)) {
      AppUtils::MessageBox("The photo you're trying to rename is not locally\navailable and cannot be renamed.", MB_OK,
                           0);
      return;
    }
    cells.push_back(documentCell);
    singleCell = static_cast<long>(documentCell);
  }
  if (cells.empty()) return;
  const bool option = OutputDialogWindow::CurrentOptionKey();
  // A true result means the command has been dealt with and no dialog is needed.
  if (CRenamePhotos::RunWithLastSettings(SettingsStore::Current(), nullptr, document, cells, option)) return;
  // Allows one Rename dialog at a time.
  if (gRunning) return;
  RenamePhotosDialogController controller(document, cells, singleCell);
  gRunning = &controller;
  RunOutputDialog(controller);
  gRunning = nullptr;
}

RenamePhotosDialogController* GetRunningRenamePhotosDialog() { return gRunning; }
