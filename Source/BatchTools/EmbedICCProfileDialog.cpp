/*
 * Embeds one ICC profile, built in or read from a file, into the selected JPEG photos. The dialog
 * resolves the profile to a pointer and a length, and a worker passes these to the image library
 * for each photo, collecting a note for every one it leaves alone. The bytes are shared, not
 * copied, so their owner has to stay alive until the run returns. The run's code, the notes and
 * the flag for kept profiles together decide which messages appear and whether the dialog closes.
 */
#include "BatchTools/EmbedICCProfileDialog.h"

#include <cstdio>

#include "BatchTools/BatchToolSettings.h"
#include "Browser/ContactSheetGridModel.h"
#include "Browser/ContactSheetViewCommon.h"
#include "Document/CSKDoc.h"
#include "Document/SKDocAccess.h"
#include "Foundation/DiskUtils.h"
#include "KIV/KIV.h"
#include "KIV/KIVICCProfiles.h"
#include "KIV/KIVStatusText.h"
#include "Settings/CPreferences.h"

namespace {

constexpr char kChooserFolderKey[] = "{DC6144DC-E51E-495D-88F2-526856448391}";
// Profile files carry either case on Linux.
constexpr char kProfileFilter[] = "ICC profiles (*.ICC;*.ICM)|*.ICC;*.ICM;*.icc;*.icm||";

// A JPEG that gives no image information counts as no JPEG here; the worker later tells the two
// apart.
bool IsJPEGCell(KIVPrefs* prefs, CSKDoc* document, uint32_t cell) {
  SKDocImageInfoPtr info;
  SKDoc_ItemImageInfoPtr(prefs, document, cell, info);
  return info && KIVIsJPEGImage(info.get());
}

// The file's bytes when they are a whole ICC profile.
bool ReadProfileFile(const std::string& path, std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  // Accepts 1 byte up to one less than 64 MiB (67,108,864 bytes). A failed seek or tell gives -1
  // and is refused by the same test. The seek back to the start is needed because measuring left
  // the position at the end, where nothing could be read.
  const long length = ok ? std::ftell(file) : -1;
  ok = ok && length > 0 && length < (64L << 20) && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    bytes.resize(static_cast<size_t>(length));
    ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
  }
  std::fclose(file);
  return ok && KIVIsValidICCProfile(bytes.data(), bytes.size());
}

// Why a file of the JPEG kind gives no image record, in words; empty when the file
// is of another kind (or none the library knows).
std::string WhyJPEGUnreadable(KIVPrefs* prefs, const std::string& path) {
  // The caller takes an empty text to mean "not a JPEG", so a file whose type cannot be determined
  // lands there too. If every step succeeds here, the text is still not empty: the caller had no
  // image information, and that is what it says.
  uint32_t type = 0;
  if (KIVGetType(prefs, path.c_str(), &type, true, true) != kKIVOK || type != kKIVJPEGType) return std::string();
  KIVImageInfoRec* rec = nullptr;
  int status = KIVGetDescription(prefs, path.c_str(), type, &rec);
  if (status == kKIVOK) status = KIVGetImageInfo(prefs, rec, 1);
  if (rec) KIVCloseImage(&rec);
  return "it could not be read: " +
         (status == kKIVOK ? std::string("its image information is missing") : KIVStatusText(status));
}

}  // namespace

// Entries 0 to 3 become types 2 to 5. Anything else, such as -1 for no selection, becomes type 2.
int EmbedICCTypeForEntry(int entry) { return entry >= 0 && entry <= 3 ? entry + 2 : 2; }
// The inverse: type 4 gives entry 2. Type 2 and every unknown type give entry 0.
int EmbedICCEntryForType(int type) { return type >= 3 && type <= 5 ? type - 2 : 0; }

size_t CountJPEGCells(KIVPrefs* prefs, CSKDoc* document, const std::vector<uint32_t>& cells) {
  size_t count = 0;
  for (uint32_t cell : cells) count += IsJPEGCell(prefs, document, cell) ? 1 : 0;
  return count;
}

// Without a view or local items this returns false and shows no message itself; the message
// belongs to the JPEG test.
bool EmbedICCCanRun(KIVPrefs* prefs, ContactSheetViewRef view, BatchToolHost& host) {
  if (!view || !view->HasSelectedLocalItems()) return false;
  return EmbedICCSelectionHasJPEGs(prefs, CaptureLocalSelection(view), host);
}

bool EmbedICCSelectionHasJPEGs(KIVPrefs* prefs, const BatchSelection& selection, BatchToolHost& host) {
  if (selection.cells.empty() || CountJPEGCells(prefs, selection.document, selection.cells) == 0) {
    host.MessageBox(kEmbedICCNoJPEGs);
    return false;
  }
  return true;
}

EmbedProfilesThread::EmbedProfilesThread(BatchSelection selection, const KIVPrefs& prefs, const uint8_t* bytes,
                                         uint32_t length, bool replace)
    : BatchToolThread(std::move(selection), prefs), m_bytes(bytes), m_length(length), m_replace(replace) {}

std::string EmbedProfilesThread::ItemMessage(uint32_t cell) const {
  return "Embedding ICC Profile into " + SKDoc_ItemName(m_selection.document, cell);
}

int EmbedProfilesThread::ProcessItem(KIVPrefs* prefs, uint32_t cell) {
  CSKDoc* doc = m_selection.document;
  SKDocImageInfoPtr info;
  // A placeholder is left without image information on purpose, so it takes the branch below,
  // where its path is examined to choose the note.
  if (!SKDoc_ItemIsAProxy(prefs, doc, cell)) SKDoc_ItemImageInfoPtr(prefs, doc, cell, info);
  if (!info || !KIVIsJPEGImage(info.get())) {
    // A JPEG the library cannot read failed; any other kind is not the tool's.
    const std::string why = info ? std::string() : WhyJPEGUnreadable(prefs, doc->ItemPathToFile(cell));
    if (why.empty()) m_unchanged.Add(doc, cell, kEmbedICCNotJPEG, true);
    else m_unchanged.Add(doc, cell, why);
    return kBatchDone;
  }
  // Tested after the kind, so a locked photo that is no JPEG is noted as such and does not count
  // as failed.
  const std::string locked = BatchWhyNotModifiable(doc, cell);
  if (!locked.empty()) {
    m_unchanged.Add(doc, cell, locked + "; nothing was written");
    return kBatchItemFailed;
  }
  // The library copies what it writes; the bytes stay ours.
  const int code = KIVEmbedICCProfile(prefs, info.get(), const_cast<uint8_t*>(m_bytes), m_length, m_replace, false);
  // A photo's own profile, kept or masked, is the photo's state, not a failed write:
  // the run goes on to the others.
  if (code == kKIVProfileAlreadyPresent) {
    // Tells the dialog to stay open and show the hint about the Replace box.
    m_keptExisting = true;
    m_unchanged.Add(doc, cell, kEmbedICCHasProfile, true);
    return kBatchDone;
  }
  if (code == kKIVMaskedProfileChunks) {
    m_unchanged.Add(doc, cell, kEmbedICCHasMaskedProfile);
    return kBatchDone;
  }
  // The library's code is returned as it is, so a failure reaches the run with its own number as
  // well as a note.
  if (code != kKIVOK) m_unchanged.Add(doc, cell, "the profile could not be embedded: " + KIVStatusText(code));
  return code;
}

void CEmbedICCProfileDialog::OnInitDialog() {
  EmbedICCSettings settings;
  SettingsRows::LoadRows(kEmbedICCSettingRows, settings, CPreferences::GetPreferences());
  m_useCustom.index = settings.useCustomProfile ? 1 : 0;
  m_customPath = settings.customPath;
  // The stored type is kept unchecked. One outside 2 to 5 shows as entry 0, and OK then derives
  // the type again from the entry shown.
  m_builtInType = settings.predefinedType;
  m_replaceExistingCheckbox.checked = settings.replaceExisting;
  m_customProfilePathStatic.text = m_customPath;
  m_predefinedProfileCombo.index = EmbedICCEntryForType(m_builtInType);
}

bool CEmbedICCProfileDialog::ChooseProfile(std::string& path) {
  return m_host->ChooseFile(path, kProfileFilter, "Choose a profile to load:", kChooserFolderKey);
}

// An existing custom file is accepted without asking. Otherwise the user must pick one, and
// cancelling the chooser moves the radio back to the built-in profile, so that the custom choice
// is not left without a file.
void CEmbedICCProfileDialog::OnBnClickedEmbedIccCustomRadio() {
  if (!m_customPath.empty() && DiskUtils::PathExists(m_customPath)) return;
  std::string path = m_customPath;
  if (ChooseProfile(path)) {
    m_customPath = path;
    m_customProfilePathStatic.text = path;
    m_useCustom.index = 1;
  } else {
    m_useCustom.index = 0;
  }
}

// Cancelling here changes nothing, unlike with the radio button; a picked file also selects the
// custom radio.
void CEmbedICCProfileDialog::OnBnClickedEmbedIccCustomButton() {
  std::string path = m_customPath;
  if (!ChooseProfile(path)) return;
  m_customPath = path;
  m_customProfilePathStatic.text = path;
  m_useCustom.index = 1;
}

// Picking a built-in profile also moves the radio away from the custom file.
void CEmbedICCProfileDialog::OnCbnSelchangeEmbedIccPredefinedCombo() {
  if (m_predefinedProfileCombo.index < 0) m_predefinedProfileCombo.index = 0;
  m_builtInType = EmbedICCTypeForEntry(m_predefinedProfileCombo.index);
  m_useCustom.index = 0;
}

// A profile that cannot be loaded returns the same code as a cancelled run; only *ran tells them
// apart, which is why it is cleared first and set after the run.
int CEmbedICCProfileDialog::EmbedProfiles(BatchUnchangedList* unchanged, bool* keptExisting, bool* ran) {
  if (ran) *ran = false;
  const bool replace = m_replaceExistingCheckbox.checked;
  // Declared outside the branch because `bytes` may point into it until the worker has finished.
  std::vector<uint8_t> fileBytes;
  const uint8_t* bytes = nullptr;
  uint32_t length = 0;
  if (m_useCustom.index == 1) {
    if (!ReadProfileFile(m_customPath, fileBytes)) return kBatchCancelled;
    bytes = fileBytes.data();
    length = static_cast<uint32_t>(fileBytes.size());
  } else if (KIVGetBuiltInProfile(static_cast<int16_t>(m_builtInType), &bytes, &length) != 0 || !bytes) {
    return kBatchCancelled;
  }
  EmbedProfilesThread worker(SelectionForRun(false), KIVPrefs::Of(m_store), bytes, length, replace);
  const int code = RunBatchToolThread(worker);
  if (ran) *ran = true;
  if (unchanged) *unchanged = worker.m_unchanged;
  if (keptExisting) *keptExisting = worker.KeptExisting();
  return code;
}

void CEmbedICCProfileDialog::OnOK() {
  if (m_predefinedProfileCombo.index < 0) m_predefinedProfileCombo.index = 0;
  m_builtInType = EmbedICCTypeForEntry(m_predefinedProfileCombo.index);
  // Saved before the run, so the settings are kept whatever its outcome.
  SettingsRows::SaveRows(kEmbedICCSettingRows,
                         EmbedICCSettings{m_useCustom.index == 1, m_customPath, m_builtInType,
                                          m_replaceExistingCheckbox.checked},
                         CPreferences::GetPreferences());
  BatchUnchangedList unchanged;
  bool keptExisting = false, ran = false;
  // Taken before the run for the count and the rescan below; EmbedProfiles captures its own
  // selection for the worker.
  const BatchSelection selection = SelectionForRun(false);
  const int code = EmbedProfiles(&unchanged, &keptExisting, &ran);
  m_lastResult = code;
  // Cancel is the user's choice; without a profile nothing ran.
  if (!ran || code > kBatchCancelled) m_host->MessageBox(kEmbedICCErrors);
  ReportUnchanged(unchanged, selection.selectedCount, keptExisting ? kEmbedICCReplaceHint : "");
  // Photos that kept their own profiles keep the dialog open for the Replace box.
  if (BatchRunOutcome(code, unchanged) == 0 && !keptExisting) m_host->EndDialog(true);
  // Runs on every outcome, since a cancelled or failed run may already have changed some photos.
  SKDoc_Rescan(selection.document);
}
