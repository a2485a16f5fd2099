// Update IPTC/XMP: reads each selected photo's metadata as the reading settings
// say and writes it back as the writing settings say; a RAW+JPEG pair takes the
// metadata and image settings of the side the user chose into both files.
#pragma once

#include <mutex>
#include <string>

#include "BatchTools/BatchToolFrame.h"

class CPreferences;

extern const char kUpdateIptcXmpHelp[];

class UpdateIPTCXMPThread : public BatchToolThread {
 public:
  // readSource 0: a pair reads from the JPEG, 1 from the RAW. The skipped counter
  // (placeholders) is read after the run.
  UpdateIPTCXMPThread(BatchSelection selection, const KIVPrefs& prefs, int readSource, unsigned long* skipped);
  // The words of the first save that was refused before writing; "" when none was.
  std::string Refusal();

 protected:
  const char* ClassName() const override { return "UpdateIPTCXMPThread"; }
  std::string Title() const override { return "Updating IPTC/XMP..."; }
  int ProcessItem(KIVPrefs* prefs, uint32_t cell) override;
  void OnPlaceholder(uint32_t) override { ++*m_skipped; }
  bool NamesUnchanged() const override { return true; }
  std::string UnchangedReason(uint32_t cell, bool* nothingToDo) const override;

 private:
  int m_readSource;
  unsigned long* m_skipped;
  std::mutex m_refusalMutex;
  std::string m_refusal;
};

class CUpdateIptcXmpDialog : public BatchToolDialog {
 public:
  using BatchToolDialog::BatchToolDialog;
  const char* PositionName() const override { return "UpdateIptcXmpDialog"; }
  void OnInitDialog() override;
  void OnOK() override;
  void OnBnClickedHelpButton() { m_host->ShowHelp(kUpdateIptcXmpHelp); }

  OutputCombo m_readSource;  // radio group, tag 1641
  unsigned long m_skipped = 0;
};
