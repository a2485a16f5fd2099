/*
 * Removes chosen kinds of metadata from each selected photo and reports, file by file, what stayed
 * behind. The dialog keeps its check boxes in the preferences through a table of rows, turns them
 * into flags and hands those to a worker that treats one cell at a time. The worker reads every
 * file of a photo first, makes one library call for the whole photo, then reads the files again
 * and compares. Kinds travel as bit masks, with bit i for kind i, and the messages are built from
 * the same masks.
 */
#include "BatchTools/DeleteMetadataDialog.h"

#include "Document/SKDocAccess.h"
#include "Foundation/PathUtils.h"
#include "KIV/KIV.h"
#include "KIV/KIVFileOps.h"
#include "KIV/KIVNoImageData.h"
#include "KIV/KIVStatusText.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsTable.h"

namespace {

// A switch per kind, in dialog order.
struct DeleteMetadataStored {
  DeleteMetadataFlags kinds{};
};
// Kind is a template argument because the accessor is instantiated for one fixed array element; an
// index known only at run time could not be used here.
template <size_t Kind>
constexpr SettingRow<DeleteMetadataStored> DeleteKindRow(const char* key) {
  return {key, SettingKind::Bool, false, &SettingElement<DeleteMetadataStored, &DeleteMetadataStored::kinds, Kind>,
          kSettingTransferred};
}
// The rows must stand in enum order: the key array below takes them by position, while each row's
// own Kind decides which flag it loads and saves.
constexpr SettingRow<DeleteMetadataStored> kDeleteMetadataRows[] = {
    DeleteKindRow<kDeleteExif>("DeleteMetadataExif"),
    DeleteKindRow<kDeleteIPTC>("DeleteMetadataIPTC"),
    DeleteKindRow<kDeleteXMP>("DeleteMetadataXMP"),
    DeleteKindRow<kDeleteTIFFImageDesc>("DeleteMetadataTIFFImageDesc"),
    DeleteKindRow<kDeleteTIFFArtist>("DeleteMetadataTIFFArtist"),
    DeleteKindRow<kDeleteICC>("DeleteMetadataICC"),
    DeleteKindRow<kDeletePrefs>("DeleteMetadataPrefs"),
};
// Catches a kind added without a row. Two rows in the wrong order still pass.
static_assert(std::size(kDeleteMetadataRows) == kDeleteKindCount);
constexpr SettingsTable kDeleteMetadataTable =
    MakeFeatureSettingsTable<DeleteMetadataStored, kDeleteMetadataRows>("DeleteMetadataSettings");

}  // namespace

// The entries are written out by hand, so a new kind needs one more here; a missing entry would
// compile and leave a null pointer at the end.
const char* const kDeleteMetadataKeys[kDeleteKindCount] = {
    kDeleteMetadataRows[0].key, kDeleteMetadataRows[1].key, kDeleteMetadataRows[2].key, kDeleteMetadataRows[3].key,
    kDeleteMetadataRows[4].key, kDeleteMetadataRows[5].key, kDeleteMetadataRows[6].key};

const SettingsTable& DeleteMetadataSettingsTable() { return kDeleteMetadataTable; }

DeleteMetadataWorker::DeleteMetadataWorker(CSKDoc* document, std::vector<uint32_t> cells, const KIVPrefs& prefs,
                                           const DeleteMetadataFlags& flags)
    : BatchCellWorker(document, std::move(cells), prefs), m_flags(flags) {}

// With bits 0, 1 and 2 set the result is "EXIF, IPTC and XMP"; with bits 0 and 2 it is "EXIF and
// XMP". A single kind gets no separator, and a mask of zero gives an empty text.
std::string DeleteMetadataKindsText(unsigned kinds, const char* conjunction) {
  static const char* const kNames[kDeleteKindCount] = {"EXIF",       "IPTC",           "XMP",
                                                       "image description", "artist", "ICC profile",
                                                       "image settings"};
  std::vector<std::string> names;
  for (int i = 0; i < kDeleteKindCount; ++i)
    if (kinds & (1u << i)) names.push_back(kNames[i]);
  std::string text;
  for (size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? std::string(" ") + conjunction + " " : std::string(", ")) + names[i];
  return text;
}

namespace {

// What the library reads of one file; false, with the library's words, when it
// cannot read it.
bool ReadDeletable(KIVPrefs* prefs, const std::string& path, KIVDeletableMetadata* out, std::string* why = nullptr) {
  // Each step runs only while the status is still OK, so the first failure is the one reported.
  // The record is closed outside that chain, since it may be open when a later step fails.
  uint32_t type = 0;
  KIVImageInfoRec* rec = nullptr;
  int status = KIVGetType(prefs, path.c_str(), &type, true, true);
  if (status == kKIVOK) status = KIVGetDescription(prefs, path.c_str(), type, &rec);
  if (status == kKIVOK) status = KIVGetDeletableMetadata(prefs, rec, out);
  if (rec) KIVCloseImage(&rec);
  if (status != kKIVOK && why) *why = KIVStatusText(status);
  return status == kKIVOK;
}

}  // namespace

// Each file of the photo is read before and after, so that what the run says of it
// is what the library finds in it: removed, held none of the chosen kinds, or kept
// what this tool cannot remove from its kind of file.
bool DeleteMetadataWorker::DoCell(uint32_t cell) {
  CSKDoc* doc = m_document;
  if (SKDoc_ItemIsAProxy(&m_prefs, doc, cell)) {
    m_unchanged.Add(doc, cell, kBatchPlaceholderReason);
    return true;
  }
  const std::string why = BatchWhyNotModifiable(doc, cell);
  if (!why.empty()) {
    m_unchanged.Add(doc, cell, why + "; nothing was removed");
    return false;
  }
  // Packs the flags into the bit layout of KIVDeletableMetadata::held, so that the two can be
  // combined with a plain AND.
  unsigned asked = 0;
  for (int i = 0; i < kDeleteKindCount; ++i)
    if (m_flags[i]) asked |= 1u << i;
  const std::vector<std::string> files = BatchItemFiles(doc, cell);
  // Runs parallel to `files`: the same index is used again after the change to compare each file
  // with its earlier state.
  std::vector<KIVDeletableMetadata> before(files.size());
  unsigned toRemove = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string name = PathUtils::GetLastPathComponent(files[i]);
    // One file the tool cannot change leaves the whole photo (both files of a pair) as it was.
    std::string unread;
    if (!ReadDeletable(&m_prefs, files[i], &before[i], &unread)) {
      m_unchanged.Add(doc, cell, "it could not be read: " + unread + "; nothing was removed", false, name);
      return true;
    }
    if (!before[i].typeCanDelete) {
      m_unchanged.Add(doc, cell, "this tool cannot remove metadata from " + BatchFileKind(name) + " files", false,
                      name);
      return true;
    }
    // The union over all files decides whether the photo is touched. If EXIF is asked for and only
    // the JPEG of a pair holds it, the photo goes on, and the other file gets its own "holds no"
    // note further down.
    toRemove |= before[i].held & asked;
  }
  if (!toRemove) {
    for (const std::string& file : files)
      m_unchanged.Add(doc, cell, "it holds no " + DeleteMetadataKindsText(asked, "or") + "; nothing to remove", true,
                      PathUtils::GetLastPathComponent(file));
    return true;
  }
  // A file without a picture is refused before any write; the run goes on.
  SKDocImageInfoPtr info;
  SKDoc_ItemImageInfoPtr(&m_prefs, doc, cell, info);
  if (info && KIVHasNoImageData(info.get())) {
    m_unchanged.Add(doc, cell, "it has no image data, only metadata; its metadata was not changed");
    return true;
  }
  // The switches are passed by position as plain bools, so a swapped pair would compile and remove
  // the wrong kind.
  const DeleteMetadataFlags& f = m_flags;
  if (!SKDoc_DeleteItemMetadata(&m_prefs, doc, cell, f[kDeleteExif], f[kDeleteIPTC], f[kDeleteXMP],
                                f[kDeleteTIFFImageDesc], f[kDeleteTIFFArtist], f[kDeleteICC], f[kDeletePrefs])) {
    m_unchanged.Add(doc, cell, "the image library could not remove its metadata");
    return false;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string name = PathUtils::GetLastPathComponent(files[i]);
    const unsigned held = before[i].held & asked;
    KIVDeletableMetadata after;
    if (!held) {
      m_unchanged.Add(doc, cell, "it holds no " + DeleteMetadataKindsText(asked, "or") + "; nothing to remove", true, name);
      continue;
    }
    if (!ReadDeletable(&m_prefs, files[i], &after)) {
      m_unchanged.Add(doc, cell, "the file could not be read again after the change", false, name);
      continue;
    }
    // Both masks start from what was asked for and held before, so other kinds never show up in
    // the note. Example: held is EXIF and ICC (1 + 32 = 33) and 32 is still there afterwards; left
    // is 32, removed is 1, and the note is marked partly done.
    const unsigned left = held & after.held, removed = held & ~after.held;
    // A file that lost everything asked for gets no note.
    if (!left) continue;
    BatchUnchanged note;
    note.cell = cell;
    note.name = name;
    note.partly = removed != 0;
    note.reason = "its " + DeleteMetadataKindsText(left) + " could not be removed from this " + BatchFileKind(name) +
                  " file" + (removed ? "; its " + DeleteMetadataKindsText(removed) + " was removed" : "");
    m_unchanged.Add(std::move(note));
  }
  return true;
}

void DeleteMetadataDialog::OnInitDialog() {
  DeleteMetadataStored stored;
  SettingsRows::LoadRows(kDeleteMetadataRows, stored, CPreferences::GetPreferences());
  for (int i = 0; i < kDeleteKindCount; ++i) m_checks[i].checked = stored.kinds[i];
  // Setting the boxes above does not touch the OK button, so the handler is called once to match
  // it to the loaded state.
  OnBnClickedOnADeleteCheck();
}

void DeleteMetadataDialog::OnBnClickedOnADeleteCheck() {
  bool any = false;
  for (const OutputButton& check : m_checks) any = any || check.checked;
  m_okButton.enabled = any;
}

void DeleteMetadataDialog::OnOK() {
  DeleteMetadataFlags flags{};
  for (int i = 0; i < kDeleteKindCount; ++i) flags[i] = m_checks[i].checked;
  // Saved before the selection is looked at, so the choice is kept even when there is nothing to
  // run on and the dialog stays open.
  SettingsRows::SaveRows(kDeleteMetadataRows, DeleteMetadataStored{flags}, CPreferences::GetPreferences());
  BatchSelection selection = SelectionForRun(true);
  if (!selection.document || selection.selectedCount == 0) return;
  m_host->EndDialog(true);
  DeleteMetadataWorker worker(selection.document, selection.cells, KIVPrefs::Of(m_store), flags);
  // The worker's notes are read after this call, so the worker has to live until the report below.
  // Results 0 and 1 pass without the error message.
  m_lastResult = RunBatchCellWorker(selection.document, worker);
  // Cancel is the user's choice, not an error.
  if (m_lastResult > 1) m_host->MessageBox("An error occurred while removing metadata.");
  ReportUnchanged(worker.m_unchanged, selection.selectedCount);
}
