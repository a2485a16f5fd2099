/*
 * Reads the metadata of each selected item into a temporary record and saves that record back
 * through the document layer. The dialog passes the chosen reading side to a worker; the worker
 * first rules out locked items and file types that take no IPTC/XMP, then loads, saves and
 * disposes of the record. Reasons for items left alone go into a list, and the first refusal text
 * is kept separately under a mutex. After the run the dialog copies both out of the worker and
 * shows them.
 */
#include "BatchTools/UpdateIptcXmpDialog.h"

#include <cstdio>

#include "BatchTools/BatchToolSettings.h"
#include "Document/SKDocAccess.h"
#include "Foundation/PathUtils.h"
#include "KIV/KIV.h"
#include "KIV/Formats/KIVMetadataSave.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/IPTCRec.h"
#include "Settings/CPreferences.h"

// Linux files have no resource forks, so the help leaves out reading the Mac
// IPTC-NAA resources.
const char kUpdateIptcXmpHelp[] =
    "This tool will update the IPTC/XMP metadata in the selected photos, according to your IPTC/XMP preferences.  "
    "Skarda will first read IPTC or XMP according to your reading preferences, the it will write IPTC and/or XMP "
    "according to your write preferences.  This tool is useful for synchronizing the metadata in RAW+JPEG pairs, or "
    "for embedding IPTC/XMP data into TIFF-based RAW photos based on IPTC/XMP metadata in a JPEG.\n\nFor example, "
    "with this tool you can:\n\n1) Update the XMP from the IPTC in JPEG, TIFF or Photoshop PSD photos.\n\n\tIPTC/XMP "
    "Preferences for JPEG, TIFF, and PSD photos:\n\tA) When reading IPTC/XMP, choose \"Read embedded IPTC\n\t\tbefore "
    "XMP.\"\n\tB) When writing IPTC/XMP, check \"Add embedded IPTC4XMP.\"\n\n2) Create XMP sidecar files from "
    "embedded IPTC in RAW photos or\n\tvice-versa.\n\n\tIPTC/XMP Preferences for RAW photos:\n\tA) When reading "
    "IPTC/XMP, choose \"Read embedded IPTC\"\n\t\tfrom the \"First:\" popup menu\n\tB) When writing IPTC/XMP, check "
    "the option to:\n\t\t\"Always create and/or update XMP sidecar files with IPTC/XMP.\"\n\n3) For RAW+JPEG pairs, "
    "update the IPTC/XMP in the RAW photos\n\tfrom the IPTC/XMP in the JPEGs (or vice versa.)\n\n\tA) To update RAW "
    "photos from JPEGs, in the Update IPTC/XMP\n\t\tdialog, choose the \"Read IPTC/XMP from JPEG\" option\n\t\t\"For "
    "RAW+JPEG pairs.\"\n\tB) To update JPEGs from RAW photos, in the Update IPTC/XMP\n\t\tdialog, choose the \"Read "
    "IPTC/XMP from RAW\" option\n\t\t\"For RAW+JPEG pairs.\"\n\n";

namespace {

// Why the library takes no IPTC/XMP for the file; empty when it does.
std::string WhyNoIPTC(KIVPrefs* prefs, const std::string& path) {
  // Each call runs only if the one before it returned kKIVOK, so status ends as the first failure
  // and the later steps never see an unusable description.
  uint32_t type = 0;
  KIVImageInfoRec* rec = nullptr;
  bool can = false;
  int status = KIVGetType(prefs, path.c_str(), &type, true, true);
  if (status == kKIVOK) status = KIVGetDescription(prefs, path.c_str(), type, &rec);
  if (status == kKIVOK) status = KIVGetImageInfo(prefs, rec, 1);
  if (status == kKIVOK) status = KIVCanUpdateIPTC(prefs, rec, &can);
  // Closed before either result is judged, so a description that was opened is released on the
  // error paths as well.
  if (rec) KIVCloseImage(&rec);
  if (status != kKIVOK) return "it could not be read: " + KIVStatusText(status);
  if (!can) return "this tool cannot write IPTC/XMP into " + BatchFileKind(path) + " files";
  return std::string();
}

}  // namespace

UpdateIPTCXMPThread::UpdateIPTCXMPThread(BatchSelection selection, const KIVPrefs& prefs, int readSource,
                                         unsigned long* skipped)
    : BatchToolThread(std::move(selection), prefs), m_readSource(readSource), m_skipped(skipped) {}

int UpdateIPTCXMPThread::ProcessItem(KIVPrefs* prefs, uint32_t cell) {
  CSKDoc* doc = m_selection.document;
  // Checked before any file is opened, so a locked item costs no reading and is listed with its
  // reason.
  const std::string locked = BatchWhyNotModifiable(doc, cell);
  if (!locked.empty()) {
    m_unchanged.Add(doc, cell, locked + "; nothing was written");
    return kBatchItemFailed;
  }
  // A file that takes no IPTC/XMP is named and passed over; the save passes over
  // such a companion by itself.
  const std::vector<std::string> files = BatchItemFiles(doc, cell);
  // The first file decides for the whole item: if it takes no IPTC/XMP, the item is listed and
  // ends as done, not as failed, with nothing written. An unsuitable later file is listed under
  // its own name, and the loop goes on so that the first file is still updated.
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string reason = WhyNoIPTC(prefs, files[i]);
    if (reason.empty()) continue;
    m_unchanged.Add(doc, cell, reason, false, PathUtils::GetLastPathComponent(files[i]));
    if (i == 0) return kBatchDone;
  }
  // From here there is no return until the record is disposed of below; an early exit added in
  // between would leak it.
  IPTCRec* record = IPTCNewRecord();
  if (!record) return kBatchItemFailed;
  bool loaded;
  if (SKDoc_ItemHasCompanion(doc, cell)) {
    // For a pair, source 0 loads the main item and any other value loads the companion. The same
    // flag steers the image settings sync, so metadata and settings come from the same side.
    const bool fromJPEG = m_readSource == 0;
    loaded = fromJPEG ? SKDoc_LoadMainItemIntoIPTCRec(prefs, doc, cell, record)
                      : SKDoc_LoadCompanionItemIntoIPTCRec(prefs, doc, cell, record);
    SKDoc_SyncCompanionImagePrefs(prefs, doc, cell, fromJPEG);
  } else {
    loaded = SKDoc_LoadItemIntoIPTCRec(prefs, doc, cell, record);
  }
  std::string why;
  // A failed load skips the save, so a record that was not filled from the file cannot replace the
  // metadata there. The reason text then stays empty and no refusal is recorded.
  const bool saved = loaded && SKDoc_SaveItemIPTCRecord(prefs, doc, cell, record, &why);
  IPTCDisposeRecord(&record);
  if (!why.empty()) {
    std::lock_guard<std::mutex> lock(m_refusalMutex);
    // Only the first refusal is kept; later ones still reach the unchanged list with their own
    // reasons.
    if (m_refusal.empty()) m_refusal = why;
  }
  if (!loaded) {
    m_unchanged.Add(doc, cell, "its IPTC/XMP could not be read; nothing was written");
  } else if (!saved) {
    // A refusal names the photo itself; the list gives the reason after the name.
    const std::string mark = "was left unchanged: ";
    // Three outcomes: with the mark present, only the words after it are listed, so "a.jpg was
    // left unchanged: disk full" becomes "disk full"; with no text at all a general reason is
    // used; any other text is added after that general reason.
    const size_t at = why.find(mark);
    m_unchanged.Add(doc, cell,
                    at != std::string::npos ? why.substr(at + mark.size())
                    : why.empty()           ? std::string("its IPTC/XMP could not be written")
                                            : "its IPTC/XMP could not be written: " + why);
  }
  return saved ? kBatchDone : kBatchItemFailed;
}

std::string UpdateIPTCXMPThread::Refusal() {
  // Takes the same lock as the writer in ProcessItem and returns a copy, so the caller holds no
  // reference into the worker.
  std::lock_guard<std::mutex> lock(m_refusalMutex);
  return m_refusal;
}

// The save went through and wrote nothing: what the file holds is already what the
// writing preferences write.
std::string UpdateIPTCXMPThread::UnchangedReason(uint32_t, bool* nothingToDo) const {
  *nothingToDo = true;
  return "its IPTC/XMP already read as the writing preferences would write them; nothing to change";
}

void CUpdateIptcXmpDialog::OnInitDialog() {
  UpdateIptcXmpSettings settings;
  SettingsRows::LoadRows(kUpdateIptcXmpSettingRows, settings, CPreferences::GetPreferences());
  // Any stored value other than 1 selects the first choice, so an odd setting cannot give an index
  // outside the two radio buttons.
  m_readSource.index = settings.readPreference == 1 ? 1 : 0;
}

void CUpdateIptcXmpDialog::OnOK() {
  SettingsRows::SaveRows(kUpdateIptcXmpSettingRows, UpdateIptcXmpSettings{m_readSource.index},
                         CPreferences::GetPreferences());
  // The worker counts up through a pointer to this member, so it has to be reset before each run
  // or the counts of earlier runs would add up.
  m_skipped = 0;
  m_host->EndDialog(true);
  BatchSelection selection = SelectionForRun(true);
  // Read now because the selection is moved into the worker below and cannot be relied on
  // afterwards.
  const unsigned long selected = selection.selectedCount;
  BatchUnchangedList unchanged;
  std::string refusal;
  {
    UpdateIPTCXMPThread worker(std::move(selection), KIVPrefs::Of(m_store), m_readSource.index, &m_skipped);
    m_lastResult = RunBatchToolThread(worker);
    // Refusal text and unchanged list are copied while the worker still exists; it is destroyed at
    // the end of this block, before any message is shown.
    refusal = worker.Refusal();
    unchanged = worker.m_unchanged;
  }
  // A result of 1 brings up no error box; such a run is explained only by the unchanged report
  // below.
  if (m_lastResult >= 2) {
    std::string text = "There were errors during the Update IPTC/XMP operation.";
    if (!refusal.empty()) text += "\n" + refusal;
    m_host->MessageBox(text.c_str());
  }
  // One message names every photo left as it was (placeholders among them) and why.
  ReportUnchanged(unchanged, selected);
}
