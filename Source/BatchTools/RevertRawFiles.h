// Revert RAW Files: restores the earlier IPTC block of selected RAW files whose
// metadata normally lives in a sidecar, first saving the current metadata into
// the XMP sidecar when asked.
#pragma once

#include "BatchTools/BatchToolFrame.h"

class CPreferences;

class RevertRawFilesThread : public BatchToolThread {
 public:
  RevertRawFilesThread(BatchSelection selection, const KIVPrefs& prefs, bool backupToXMP);

 protected:
  const char* ClassName() const override { return "RevertRawFilesThread"; }
  std::string Title() const override { return "Reverting RAW files..."; }
  std::string ItemMessage(uint32_t cell) const override;
  int ProcessItem(KIVPrefs* prefs, uint32_t cell) override;

 private:
  bool m_backupToXMP;
};

class CRevertRawFilesDialog : public BatchToolDialog {
 public:
  using BatchToolDialog::BatchToolDialog;
  const char* PositionName() const override { return "RevertRAWFilesDialog"; }
  void OnInitDialog() override;
  void OnOK() override;

  OutputButton m_backupToXMP;  // tag 1598
};
