// The Save As window: the "SaveAsDialog" layout over the portable dialog logic
// (CSaveAsDialog). It copies the widgets into the logic's control record on every
// change, shows the logic's answers (OK, hints, the size read-out every 100 ms),
// and on Save runs the Save As job with the window hidden. Main thread only.
#pragma once

#include <sigc++/connection.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Browser/ContactSheetViewBridges.h"
#include "Output/SaveAsDialog.h"
#include "Source_GTK/Framework/SKWindowController.h"

class JPEGSizingThread;
class XMLDocument;

class SaveAsDialogController : public SKWindowController {
 public:
  SaveAsDialogController(CSKDoc* document, const std::vector<uint32_t>& cells, long cell);
  ~SaveAsDialogController() override;

  // The dialog modally; its end code (IDOK after a saved job).
  int Run();

  CSaveAsDialog& Model() { return m_model; }
  // Widgets to the model, then the model's answers to the widgets.
  void Refresh();
  // The 100 ms tick: the estimate into the read-out.
  void Tick();
  void OnBnClickedOk() override;
  void OnBnClickedCancel() override;
  void OnBnClickedClose();
  // The snapshot button's two directions; false for a snapshot of another dialog.
  bool ApplySnapshot(const XMLDocument& document);
  bool MakeSnapshot(XMLDocument& document);

 private:
  void Fill();
  void Read();
  // Keeps the frame, then ends the modal session with `code`.
  void End(int code);
  void RequestEstimate();
  bool m_filling = false;
  CSaveAsDialog m_model;
  std::unique_ptr<JPEGSizingThread> m_estimator;
  sigc::connection m_timer;
};

// The Save As command of the grid (cell -1: the selection): Alt saves at once with
// the stored settings when they qualify, otherwise the dialog opens.
void RunSaveAsCommand(ContactSheetViewRef view, uint32_t documentCell);
