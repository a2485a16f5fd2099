// The Copy Options window: loads "CopyOptionsDialog", binds its widgets to a
// CCopyOptions, runs timer 523 every 100 ms for the Alt-key title of the sequence
// button, and shows the rename section only while renaming is on. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Browser/ContactSheetViewBridges.h"
#include "Output/CCopyOptions.h"
#include "Source_GTK/Framework/SKWindowController.h"
#include "Source_GTK/Output/OutputDialogWindow.h"

class CopyOptionsWindow : public OutputDialogWindow {
 public:
  enum : uint32_t { kTimerID = 523 };
  CopyOptionsWindow(CSKDoc* document, const std::vector<uint32_t>& items, long singleCell);

  bool OnInitDialog() override;
  void OnOK() override { Run([this] { m_logic.OnBnClickedOk(); }); }
  void OnCancel() override { Run([this] { m_logic.OnCancel(); }); }
  void OnTimer(uint32_t timerID) override;
  std::string* LogicTitle() override { return &m_logic.m_windowTitle; }
  void OnSetSequenceClicked();

  bool LoadSnapshot(XMLDocument& document, int snapshotID) override;
  bool SaveSnapshot(XMLDocument& document, int snapshotID) override;

  CCopyOptions m_logic;
};

class CopyOptionsDialogController : public SKWindowController {
 public:
  CopyOptionsDialogController(CSKDoc* document, const std::vector<uint32_t>& items, long singleCell);
  CopyOptionsWindow* Dialog() const { return static_cast<CopyOptionsWindow*>(GetDialog()); }
};

// The grid's Copy command: a cell of 0xFFFFFFFF means the selected local photos.
// With Alt held after a first successful copy it copies at once with the stored
// settings; otherwise (and when that copy fails) the dialog opens.
void RunCopyOptionsDialog(ContactSheetViewRef view, uint32_t documentCell);
// The open dialog while it runs (tests), else null.
CopyOptionsDialogController* GetRunningCopyOptionsDialog();
