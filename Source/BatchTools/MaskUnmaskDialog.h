// Mask/Unmask Metadata: hides (or restores) whole kinds of embedded data -- Exif,
// IPTC, XMP, the ICC profile -- by changing their tags, after asking whether to go
// on when some photos would conflict (the kind present both masked and unmasked).
#pragma once

#include <string>
#include <vector>

#include "BatchTools/BatchToolFrame.h"
#include "KIV/KIVInPlaceEdits.h"

extern const char kMaskUnmaskHelp[];
// The run's code when it went through but left some asked blocks or files as they
// were (a refusal, or nothing to change); the notes say which and why.
constexpr int kMaskUnmaskLeftUnchanged = 2;

// What one file's report says in words: empty when every asked kind that the file
// holds was changed; else the file, what was left and why.
std::string MaskUnmaskNote(const KIVMaskUnmaskReport& report, bool mask);

class MaskUnmaskThread : public BatchToolThread {
 public:
  MaskUnmaskThread(BatchSelection selection, const KIVPrefs& prefs, bool mask, bool exif, bool iptc, bool xmp,
                   bool icc);

 protected:
  const char* ClassName() const override { return "MaskUnmaskThread"; }
  std::string Title() const override { return "Modifying data..."; }
  int ProcessItem(KIVPrefs* prefs, uint32_t cell) override;
  // A file of a format the program cannot mask is named too.
  void OnPlaceholder(uint32_t cell) override;

 public:
  // After the run: one note per file that was left (partly) unchanged.
  const std::vector<std::string>& Notes() const { return m_notes; }

 private:
  bool m_mask, m_exif, m_iptc, m_xmp, m_icc;
  std::vector<std::string> m_notes;  // the worker's thread only, until it has ended
};
// The notes as one message, at most `limit` of them named.
std::string MaskUnmaskNotesMessage(const std::vector<std::string>& notes, size_t limit = 30);

// The conflict check over the cells: photos counted (a pair counts 2) and those
// that can be changed.
struct MaskUnmaskCount {
  long total = 0;
  long possible = 0;
};
MaskUnmaskCount CountMaskUnmaskable(CSKDoc* document, const std::vector<uint32_t>& cells, bool iptc, bool xmp,
                                    bool icc);
// The question for photos that cannot be changed.
std::string MaskUnmaskQuestion(const MaskUnmaskCount& count, bool mask);

class CMaskUnmaskDialog : public BatchToolDialog {
 public:
  using BatchToolDialog::BatchToolDialog;
  const char* PositionName() const override { return "MaskUnmaskDialog"; }
  void OnInitDialog() override;
  void OnOK() override;
  void OnBnClickedApplyToCheck() { UpdateOkButton(); }
  void OnBnClickedHelpButton() { m_host->ShowHelp(kMaskUnmaskHelp); }
  void UpdateOkButton();

  OutputCombo m_operationCombo;  // 0 mask, 1 unmask
  OutputButton m_applyToExifCheckbox;
  OutputButton m_applyToIPTCCheckbox;
  OutputButton m_applyToXMPCheckbox;
  OutputButton m_applyToICCCheckbox;
};
