// The Rename window: loads "RenamePhotosDialog", binds its widgets to a
// CRenamePhotos and runs timer 524 every 100 ms for the Alt-key title of the
// sequence button. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Browser/ContactSheetViewBridges.h"
#include "Output/CRenamePhotos.h"
#include "Source_GTK/Framework/SKWindowController.h"
#include "Source_GTK/Output/OutputDialogWindow.h"

class RenamePhotosWindow : public OutputDialogWindow {
 public:
  enum : uint32_t { kTimerID = 524 };
  RenamePhotosWindow(CSKDoc* document, const std::vector<unsigned long>& cells, long singleCell);

  bool OnInitDialog() override;
  void OnOK() override { Run([this] { m_logic.OnBnClickedOk(); }); }
  void OnCancel() override { Run([this] { m_logic.OnCancel(); }); }
  void OnTimer(uint32_t timerID) override;
  void OnSetSequenceClicked();

  bool LoadSnapshot(XMLDocument& document, int snapshotID) override;
  bool SaveSnapshot(XMLDocument& document, int snapshotID) override;

  CRenamePhotos m_logic;
};

class RenamePhotosDialogController : public SKWindowController {
 public:
  RenamePhotosDialogController(CSKDoc* document, const std::vector<unsigned long>& cells, long singleCell);
  RenamePhotosWindow* Dialog() const { return static_cast<RenamePhotosWindow*>(GetDialog()); }
};

// The grid's Rename command: a cell of 0xFFFFFFFF means the selected local photos.
// With Alt held after a first successful rename from the dialog it renames at once
// with the stored template; otherwise (and when that fails) the dialog opens.
void RunRenamePhotosDialog(ContactSheetViewRef view, uint32_t documentCell);
// The open dialog while it runs (tests), else null.
RenamePhotosDialogController* GetRunningRenamePhotosDialog();
