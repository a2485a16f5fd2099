#include "BatchTools/MaskUnmaskDialog.h"

#include <cstdio>

#include "Document/SKDocAccess.h"
#include "KIV/KIVInPlaceEdits.h"

const char kMaskUnmaskHelp[] =
    "This tool will mask or unmask certain types of information from JPEG, TIFF, PSD, and TIFF-based RAW photos.  "
    "Data that is masked is not deleted, and can be unmasked to retrieve the original info (except as noted below).  "
    "Masking simply hides the data from most applications by changing the normal tags or resource IDs to something "
    "different.  Unmasking restores the normal tags or resource IDs.\n\nMasking data can be useful to diagnose "
    "certain workflow problems.  For example, if you suspect that some other application is having problems with "
    "embedded XMP data within a photo, you can mask the XMP data for a photo (or group of photos) and see if this "
    "fixes the problem.  If masking XMP data fixes the problem, you can choose to not embed XMP into photos in the "
    "IPTC/XMP preferences.  If that didn't fix the problem, you can unmask the XMP and look for another cause.\n\n"
    "Special notes:\n\n1) Exif info and ICC profiles cannot be masked in RAW photos.\n\n2) If you mask IPTC and/or "
    "XMP in a photo and then add new IPTC info,\n\tyou won't be able to mask or unmask IPTC and/or XMP because both"
    "\tmasked and unmasked data exist.  The same is true for ICC profiles\tin JPEGs.\n";

MaskUnmaskThread::MaskUnmaskThread(BatchSelection selection, const KIVPrefs& prefs, bool mask, bool exif, bool iptc,
                                   bool xmp, bool icc)
    : BatchToolThread(std::move(selection), prefs), m_mask(mask), m_exif(exif), m_iptc(iptc), m_xmp(xmp), m_icc(icc) {}

int MaskUnmaskThread::ProcessItem(KIVPrefs* prefs, uint32_t cell) {
  CSKDoc* doc = m_selection.document;
  if (!BatchCanModifyItem(doc, cell)) return kBatchItemFailed;
  return SKDoc_MaskUnmaskItem(prefs, doc, cell, m_mask, m_exif, m_iptc, m_xmp, m_icc) ? 0 : kBatchItemFailed;
}

MaskUnmaskCount CountMaskUnmaskable(CSKDoc* document, const std::vector<uint32_t>& cells, bool iptc, bool xmp,
                                    bool icc) {
  MaskUnmaskCount count;
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  auto check = [&](const SKDocImageInfoPtr& info) {
    bool can = false;
    if (info && KIVCanMaskUnmask(prefs, info.get(), iptc, xmp, icc, &can) == 0 && can) ++count.possible;
  };
  for (uint32_t cell : cells) {
    if (SKDoc_ItemIsAProxy(prefs, document, cell)) continue;
    SKDocImageInfoPtr info;
    SKDoc_ItemImageInfoPtr(prefs, document, cell, info);
    check(info);
    if (SKDoc_ItemHasCompanion(document, cell)) {
      SKDocImageInfoPtr companion;
      SKDoc_GetCompanionImageInfo(prefs, document, cell, companion);
      count.total += 2;
      check(companion);
    } else {
      count.total += 1;
    }
  }
  return count;
}

std::string MaskUnmaskQuestion(const MaskUnmaskCount& count, bool mask) {
  char text[512];
  std::snprintf(text, sizeof text,
                "There are %ld out of %ld photos that cannot be %s.\nSome of these photos may already contain "
                "masked/unmasked\ndata that would cause a conflict when the data is\nmasked/unmasked.\n\nWould you "
                "like to %s the other files anyway?",
                static_cast<long>(count.total - count.possible), static_cast<long>(count.total),
                mask ? "masked" : "unmasked", mask ? "mask" : "unmask");
  return text;
}

void CMaskUnmaskDialog::OnInitDialog() {
  m_operationCombo.index = 0;
  UpdateOkButton();
}

void CMaskUnmaskDialog::UpdateOkButton() {
  m_okButton.enabled = m_applyToExifCheckbox.checked || m_applyToIPTCCheckbox.checked ||
                       m_applyToXMPCheckbox.checked || m_applyToICCCheckbox.checked;
}

void CMaskUnmaskDialog::OnOK() {
  const bool exif = m_applyToExifCheckbox.checked, iptc = m_applyToIPTCCheckbox.checked;
  const bool xmp = m_applyToXMPCheckbox.checked, icc = m_applyToICCCheckbox.checked;
  const bool mask = m_operationCombo.index == 0;
  BatchSelection selection = SelectionForRun(true);
  const MaskUnmaskCount count = CountMaskUnmaskable(selection.document, selection.cells, iptc, xmp, icc);
  if (!selection.cells.empty() && count.total != count.possible && !m_host->AskYesNo(MaskUnmaskQuestion(count, mask))) {
    m_host->EndDialog(false);
    return;
  }
  m_host->EndDialog(true);
  MaskUnmaskThread worker(std::move(selection), KIVPrefs::GetGlobalKIVPrefs(), mask, exif, iptc, xmp, icc);
  m_lastResult = RunBatchToolThread(worker);
  if (m_lastResult > 1) m_host->MessageBox("There were errors during the Mask/Unmask operation.");
}
