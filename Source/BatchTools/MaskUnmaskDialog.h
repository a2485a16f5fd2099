// Mask/Unmask Metadata: hides (or restores) whole kinds of embedded data -- Exif,
// IPTC, XMP, the ICC profile -- by changing their tags, after asking whether to go
// on when some photos would conflict (the kind present both masked and unmasked).
#pragma once

#include <string>
#include <vector>

#include "BatchTools/BatchToolFrame.h"
#include "KIV/Formats/KIVInPlaceEdits.h"

extern const char kMaskUnmaskHelp[];

// Why a file's report leaves asked kinds as they were, in words: empty when every
// asked kind that the file holds was changed. *nothingToDo when it held none of them,
// *partly when other asked kinds were changed.
std::string MaskUnmaskReason(const KIVMaskUnmaskReport& report, bool mask, bool* nothingToDo, bool* partly);

class MaskUnmaskThread : public BatchToolThread {
 public:
  MaskUnmaskThread(BatchSelection selection, const KIVPrefs& prefs, bool mask, bool exif, bool iptc, bool xmp,
                   bool icc);

 protected:
  const char* ClassName() const override { return "MaskUnmaskThread"; }
  std::string Title() const override { return "Modifying data..."; }
  int ProcessItem(KIVPrefs* prefs, uint32_t cell) override;
  bool NamesUnchanged() const override { return true; }
  // A file of a format the program cannot mask.
  std::string PlaceholderReason(uint32_t cell, bool* nothingToDo) const override;

 private:
  bool m_mask, m_exif, m_iptc, m_xmp, m_icc;
};

// The conflict check over the cells: photos counted (a pair counts 2) and those
// that can be changed.
struct MaskUnmaskCount {
  long total = 0;
  long possible = 0;
};
MaskUnmaskCount CountMaskUnmaskable(KIVPrefs* prefs, CSKDoc* document, const std::vector<uint32_t>& cells, bool iptc,
                                    bool xmp, bool icc);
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
