/*
 * Masks or unmasks the chosen kinds of metadata and explains in words what stayed as it was. OnOK
 * reads the controls, counts the photos that can be changed and asks before going on if some
 * cannot. It then runs a MaskUnmaskThread over the selection. ProcessItem gets one report for each
 * file handled, and MaskUnmaskReason turns its per-kind states into a sentence stored in
 * m_unchanged. After the run the dialog passes those notes to ReportUnchanged.
 */
#include "BatchTools/MaskUnmaskDialog.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "Document/SKDocAccess.h"
#include "Foundation/PathUtils.h"
#include "KIV/KIV.h"
#include "KIV/Formats/KIVInPlaceEdits.h"
#include "KIV/KIVStatusText.h"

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

// The result code follows the success of the masking call alone. A file can have a note about
// kinds left as they were while its item still counts as done.
int MaskUnmaskThread::ProcessItem(KIVPrefs* prefs, uint32_t cell) {
  CSKDoc* doc = m_selection.document;
  // Checked before the masking call, so a locked item is noted and fails without being touched.
  const std::string locked = BatchWhyNotModifiable(doc, cell);
  if (!locked.empty()) {
    m_unchanged.Add(doc, cell, locked + "; nothing was written");
    return kBatchItemFailed;
  }
  std::vector<KIVMaskUnmaskReport> reports;
  const bool ok = SKDoc_MaskUnmaskItem(prefs, doc, cell, m_mask, m_exif, m_iptc, m_xmp, m_icc, &reports);
  for (const KIVMaskUnmaskReport& report : reports) {
    bool nothingToDo = false, partly = false;
    // A readable file with a non-zero status failed during the change, so the status text is the
    // reason and both flags stay false. In the other cases MaskUnmaskReason works it out from the
    // states.
    const std::string reason =
        report.readable && report.status != 0
            ? "it could not be " + std::string(m_mask ? "masked: " : "unmasked: ") + KIVStatusText(report.status)
            : MaskUnmaskReason(report, m_mask, &nothingToDo, &partly);
    if (!reason.empty()) m_unchanged.AddFile(cell, report.fileName, reason, nothingToDo, partly);
  }
  return ok ? kBatchDone : kBatchItemFailed;
}

namespace {

constexpr char kFormatsThatMask[] = "masking works on JPEG, TIFF, PSD and TIFF-based RAW photos only";

}  // namespace

std::string MaskUnmaskThread::PlaceholderReason(uint32_t, bool* nothingToDo) const {
  *nothingToDo = false;
  // nothingToDo is false here because the format stands in the way, which differs from a file that
  // simply holds none of the asked kinds.
  return std::string("nothing was ") + (m_mask ? "masked: " : "unmasked: ") + kFormatsThatMask + ".";
}

namespace {

// Indexed by kind number, like the asked and states arrays of a report, so the order must match
// the kMask constants.
const char* const kKindNames[kMaskKindCount] = {"Exif info", "IPTC", "XMP", "ICC profile"};

// "A", "A and B", "A, B and C" (or "or").
std::string ListOf(const std::vector<std::string>& names, const char* last) {
  // For example, IPTC, XMP and ICC profile with "or" give "IPTC, XMP or ICC profile". One name
  // comes back alone and an empty list gives an empty string.
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += i + 1 == names.size() ? std::string(" ") + last + " " : ", ";
    out += names[i];
  }
  return out;
}

// Names the asked kinds in the given state, each with "the " in front, ready for use as the
// subject of a sentence.
std::vector<std::string> KindsIn(const KIVMaskUnmaskReport& r, KIVMaskState state) {
  std::vector<std::string> names;
  for (int k = 0; k < kMaskKindCount; ++k)
    if (r.asked[k] && r.states[k] == state) names.push_back(std::string("the ") + kKindNames[k]);
  return names;
}

// Why the format keeps a kind as it is.
std::string NotInFormatReason(uint32_t type, int kind) {
  // The specific reasons cover Exif and ICC in RAW files and Exif in Photoshop files. Any other
  // pairing, or a type the RAW test cannot judge, falls through to the general sentence about
  // formats.
  bool raw = false;
  if (KIVIsRawType(type, &raw) == 0 && raw && (kind == kMaskExif || kind == kMaskICC))
    return "Exif info and ICC profiles cannot be masked in RAW photos";
  if (type == KIVFourCC("APSD") && kind == kMaskExif) return "Exif info cannot be masked in Photoshop files";
  return kFormatsThatMask;
}

}  // namespace

// Builds one note from up to three sorts of clause: kinds the format keeps, kinds present in both
// forms, and nothing found at all. Example: masking Exif and XMP in a RAW file whose XMP is ready
// gives "the Exif info was not masked: Exif info and ICC profiles cannot be masked in RAW photos."
// with *partly true and *nothingToDo false.
std::string MaskUnmaskReason(const KIVMaskUnmaskReport& r, bool mask, bool* nothingToDo, bool* partly) {
  *nothingToDo = *partly = false;
  const std::string verb = mask ? "mask" : "unmask", done = mask ? "masked" : "unmasked";
  // The states are not consulted for an unreadable file. Both flags stay false, and the status
  // number is added only when it is not zero.
  if (!r.readable) {
    std::string note = "nothing was " + done + ": the file could not be read as a photo";
    if (r.status) note += " (status " + std::to_string(r.status) + ")";
    return note + ".";
  }
  std::vector<std::string> parts;
  bool changed = false, left = false;
  for (int k = 0; k < kMaskKindCount; ++k) {
    if (!r.asked[k]) continue;
    // `changed` means at least one asked kind was ready, `left` that at least one was held back. A
    // kind that is merely absent sets neither.
    changed = changed || r.states[k] == kMaskReady;
    left = left || r.states[k] == kMaskBothForms || r.states[k] == kMaskNotInFormat;
  }
  // The kinds the format keeps, grouped by the reason.
  std::vector<std::pair<std::string, std::vector<std::string>>> kept;
  for (int k = 0; k < kMaskKindCount; ++k) {
    if (!r.asked[k] || r.states[k] != kMaskNotInFormat) continue;
    const std::string reason = NotInFormatReason(r.typeCode, k);
    // Kinds with the same reason share a clause, and the groups keep the order in which their
    // first kind came up. Exif and ICC in a RAW file thus become one "were not masked" clause.
    auto group = std::find_if(kept.begin(), kept.end(), [&](const auto& g) { return g.first == reason; });
    if (group == kept.end()) group = kept.insert(kept.end(), {reason, {}});
    group->second.push_back(std::string("the ") + kKindNames[k]);
  }
  // If every asked kind is kept for the general format reason, one short sentence replaces the
  // list of kinds.
  const long askedCount = std::count(r.asked, r.asked + kMaskKindCount, true);
  if (kept.size() == 1 && kept[0].first == kFormatsThatMask && long(kept[0].second.size()) == askedCount)
    return "nothing was " + done + ": " + kFormatsThatMask + ".";
  for (const auto& [reason, names] : kept)
    parts.push_back(ListOf(names, "and") + (names.size() > 1 ? " were" : " was") + " not " + done + ": " + reason);
  // These kinds are reported apart from the format limits because the obstacle is in this file's
  // content, not its type.
  const std::vector<std::string> both = KindsIn(r, kMaskBothForms);
  if (!both.empty())
    parts.push_back(ListOf(both, "and") + (both.size() > 1 ? " were" : " was") + " not " + done +
                    ": the file holds " + (both.size() > 1 ? "each" : "it") +
                    " both masked and unmasked, and a change would merge the two for good");
  // Reached when every asked kind is absent in the form needed. Unmasking with IPTC and XMP asked
  // gives "nothing was unmasked: it has no masked IPTC or XMP to unmask."
  if (!changed && !left) {
    *nothingToDo = true;
    std::vector<std::string> asked;
    for (int k = 0; k < kMaskKindCount; ++k)
      if (r.asked[k]) asked.push_back(kKindNames[k]);
    parts.push_back(std::string("nothing was ") + done + ": it has no " + (mask ? "" : "masked ") +
                    ListOf(asked, "or") + " to " + verb);
  }
  // No clause means something was changed and nothing held back, so the file needs no note. Asked
  // kinds that were absent go unmentioned in that case.
  if (parts.empty()) return std::string();
  *partly = changed;
  std::string note;
  for (size_t i = 0; i < parts.size(); ++i) note += (i ? "; " : "") + parts[i];
  return note + ".";
}

MaskUnmaskCount CountMaskUnmaskable(KIVPrefs* prefs, CSKDoc* document, const std::vector<uint32_t>& cells, bool iptc,
                                    bool xmp, bool icc) {
  MaskUnmaskCount count;
  // A missing record, a failed check and a plain "no" all leave `possible` alone. The photo still
  // counts in the total, so it shows up as one that cannot be changed.
  auto check = [&](const SKDocImageInfoPtr& info) {
    bool can = false;
    if (info && KIVCanMaskUnmask(prefs, info.get(), iptc, xmp, icc, &can) == 0 && can) ++count.possible;
  };
  for (uint32_t cell : cells) {
    // Proxies are left out of both numbers and so cannot trigger the question.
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

// Takes the difference of the two counts: a total of 10 with 7 possible reads "There are 3 out of
// 10 photos that cannot be masked."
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
  const MaskUnmaskCount count =
      CountMaskUnmaskable(&KIVPrefs::Of(m_store), selection.document, selection.cells, iptc, xmp, icc);
  // An empty selection skips the question. Answering no closes the dialog as cancelled and leaves
  // m_lastResult as it was.
  if (!selection.cells.empty() && count.total != count.possible && !m_host->AskYesNo(MaskUnmaskQuestion(count, mask))) {
    m_host->EndDialog(false);
    return;
  }
  m_host->EndDialog(true);
  // Must be read before the selection is moved into the worker on the next line, since the final
  // report still needs the count.
  const unsigned long selected = selection.selectedCount;
  MaskUnmaskThread worker(std::move(selection), KIVPrefs::Of(m_store), mask, exif, iptc, xmp, icc);
  m_lastResult = RunBatchToolThread(worker);
  if (m_lastResult > 1) m_host->MessageBox("There were errors during the Mask/Unmask operation.");
  ReportUnchanged(worker.m_unchanged, selected);
}
