/*
 * Carries out a document's per-cell operations: a caller names a photo by its cell, the index into
 * m_pItems, and CachedImageAt turns that into a record or null, so that a bad cell or a closed
 * document gets a neutral answer such as 0, false or an empty string. Operations with forPreview
 * pick their record through RecordFor, which gives the companion while the item's high-quality
 * flag is set. AddCachedImage fills the vector and BuildDocumentItemIDs has to follow it, because
 * the document-wide loops walk m_pDocumentItemIDs. DeleteMarkedItems takes the vector apart,
 * rebuilds it and ends in a rescan. The last part offers documents and their bitmaps to the image
 * cache, which holds them as DocumentHandle.
 */
#include "Document/DocumentItems.h"

#include <set>

#include "Cache/CCachedImage.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtilsTrash.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadedWorker.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/SettingsStore.h"

// Rotation counts quarter turns from 0 to 3. Stepping on from 3 gives 4, which wraps to 0. The
// input is expected to be in that range already; it is not normalized here.
int16_t DocumentRotateClockwise(int16_t rotation) {
  const int16_t next = static_cast<int16_t>(rotation + 1);
  return next >= 4 ? 0 : next;
}

// The reverse step: 2 gives 1, and 0 gives -1, which wraps to 3.
int16_t DocumentRotateCounterClockwise(int16_t rotation) {
  const int16_t next = static_cast<int16_t>(rotation - 1);
  return next < 0 ? 3 : next;
}

// Builds the one name shown for a pair: the item's name without its extension, then the
// companion's extension, then the JPEG suffix. With item "A1.JPG" and a companion extension of
// "nef", the result is "A1.nef+jpg". If no extension is found for the companion, it is "A1+jpg".
std::string DocumentCombinedName(const std::string& itemName, const std::string& companionName,
                                 uint32_t companionType, bool upperCase) {
  std::string extension;
  KIVGetExtension(companionName.c_str(), companionType, extension, upperCase);
  // The dot is added only when the extension came without one, so both "nef" and ".nef" end up as
  // ".nef".
  if (!extension.empty() && extension.front() != '.') extension.insert(extension.begin(), '.');
  return PathUtils::RemoveExtension(itemName) + extension + (upperCase ? "+JPG" : "+jpg");
}

// ---- Item vector ----

CCachedImage* CSKDoc::CachedImageAt(uint32_t cell) const {
  // A closed or still empty document answers null without a log line, since late requests for it
  // are no error. Only a cell beyond a filled vector is logged. A slot inside the range may itself
  // be null, so callers have to test the result in every case.
  if (m_documentClosed || m_pItems.empty()) return nullptr;
  if (cell < m_pItems.size()) return m_pItems[cell];
  SKLog("cachedImageAt:%lu is out of range %lu\n", static_cast<unsigned long>(cell),
        static_cast<unsigned long>(m_pItems.size()));
  return nullptr;
}

// Chooses the record that the preview renders: the companion if the item's high-quality flag is
// set and it has one, otherwise the item. Null is passed on for a bad cell.
// IsItemRenderingCompanion tests the same condition, so the two must change together.
CCachedImage* CSKDoc::CachedImageForRenderingInPreview(uint32_t cell) const {
  CCachedImage* item = CachedImageAt(cell);
  if (item && item->GetRenderRequestHighQuality() && item->HasCompanion()) return item->GetCompanion();
  return item;
}

bool CSKDoc::IsItemRenderingCompanion(uint32_t cell) const {
  const CCachedImage* item = CachedImageAt(cell);
  return item && item->GetRenderRequestHighQuality() && item->HasCompanion();
}

// Puts the item into the slot given by its own m_itemIndex, whatever the order of calls. Item 5
// added to a vector of 3 grows it to 6 and leaves slots 3 and 4 null. The ID list and the refresh
// flags are not updated here; BuildDocumentItemIDs does that once the items are in place.
void CSKDoc::AddCachedImage(CCachedImage* item) {
  if (!item) return;
  item->SetDocument(this);
  if (item->HasCompanion()) item->GetCompanion()->SetDocument(this);
  const uint32_t cell = item->m_itemIndex;
  if (m_pItems.size() <= cell) m_pItems.resize(static_cast<size_t>(cell) + 1, nullptr);
  m_pItems[cell] = item;
}

// Derives the list of occupied cells, in ascending order, and marks their items for refresh. Slots
// {A, null, C} give the IDs {0, 2} and the flags {1, 0, 1}. The flags are indexed by cell and not
// by position in the ID list, so they need a place for the empty slots too.
void CSKDoc::BuildDocumentItemIDs() {
  m_pDocumentItemIDs.clear();
  m_needsRefresh.assign(m_pItems.size(), 0);
  for (uint32_t cell = 0; cell < m_pItems.size(); ++cell) {
    CCachedImage* item = m_pItems[cell];
    if (!item) continue;
    item->SetDocument(this);
    m_pDocumentItemIDs.push_back(cell);
    m_needsRefresh[cell] = 1;
  }
}

void CSKDoc::SetItemNeedsRefresh(CCachedImage* item) {
  if (!item) return;
  const uint32_t cell = item->m_itemIndex;
  // The slot must hold this very record. A companion, or a record that has since been replaced in
  // its slot, would otherwise mark whichever photo is there now.
  if (cell >= m_pItems.size() || m_pItems[cell] != item) return;
  // AddCachedImage can have grown m_pItems since the flags were last built, so they are brought to
  // the same length before the write.
  if (m_needsRefresh.size() < m_pItems.size()) m_needsRefresh.resize(m_pItems.size(), 0);
  m_needsRefresh[cell] = 1;
}

// A cell that the flag vector does not reach yet counts as not needing a refresh.
bool CSKDoc::NeedsRefresh(uint32_t cell) const {
  return CachedImageAt(cell) && cell < m_needsRefresh.size() && m_needsRefresh[cell];
}

void CSKDoc::ClearNeedsRefresh(uint32_t cell) {
  if (cell < m_needsRefresh.size()) m_needsRefresh[cell] = 0;
}

// ---- Per-item operations ----

int16_t CSKDoc::ItemRotation(uint32_t cell, KIVPrefs* prefs) {
  CCachedImage* item = CachedImageAt(cell);
  return item ? item->GetRotation(prefs) : 0;
}

void CSKDoc::RotateItemCW(uint32_t cell, KIVPrefs* prefs) {
  if (CCachedImage* item = CachedImageAt(cell))
    item->SetRotation(prefs, DocumentRotateClockwise(item->GetRotation(prefs)));
}

void CSKDoc::RotateItemCCW(uint32_t cell, KIVPrefs* prefs) {
  if (CCachedImage* item = CachedImageAt(cell))
    item->SetRotation(prefs, DocumentRotateCounterClockwise(item->GetRotation(prefs)));
}

uint8_t CSKDoc::ItemSelection(uint32_t cell) const {
  const CCachedImage* item = CachedImageAt(cell);
  return item ? item->GetSelection() : 0;
}

void CSKDoc::SetItemSelection(uint32_t cell, uint8_t selection) {
  if (CCachedImage* item = CachedImageAt(cell)) item->SetSelection(selection);
}

// For an item with a companion this flag does more than raise the quality: it also decides whether
// the forPreview operations work on the item or on its companion.
void CSKDoc::SetItemRenderRequestHighQuality(uint32_t cell, bool on) {
  if (CCachedImage* item = CachedImageAt(cell)) item->SetRenderRequestHighQuality(on ? 1 : 0);
}

std::string CSKDoc::ItemName(uint32_t cell) const {
  const CCachedImage* item = CachedImageAt(cell);
  return item ? item->GetFileName() : std::string();
}

// Gives the folder that holds the file, without the file's name; ItemPathToFile gives the full
// path.
std::string CSKDoc::ItemPathname(uint32_t cell) const {
  const CCachedImage* item = CachedImageAt(cell);
  return item ? item->GetFolderPath().str() : std::string();
}

std::string CSKDoc::ItemPathToFile(uint32_t cell) const {
  const CCachedImage* item = CachedImageAt(cell);
  return item ? item->GetFilePath() : std::string();
}

bool CSKDoc::ItemHasCompanion(uint32_t cell) const {
  const CCachedImage* item = CachedImageAt(cell);
  return item && item->HasCompanion();
}

std::string CSKDoc::ItemCompanionName(uint32_t cell) const {
  const CCachedImage* item = CachedImageAt(cell);
  return item && item->HasCompanion() ? item->GetCompanion()->GetFileName() : std::string();
}

uint32_t CSKDoc::ItemCompanionFileType(uint32_t cell) const {
  const CCachedImage* item = CachedImageAt(cell);
  return item && item->HasCompanion() ? item->GetCompanion()->m_fileType : 0;
}

// Returns 0 when the cell has no item.
uint32_t CSKDoc::ItemUniqueID(uint32_t cell) const {
  const CCachedImage* item = CachedImageAt(cell);
  return item ? item->m_uniqueID : 0;
}

uint32_t CSKDoc::ItemCompanionUniqueID(uint32_t cell) const {
  const CCachedImage* item = CachedImageAt(cell);
  return item && item->HasCompanion() ? item->GetCompanion()->m_uniqueID : 0;
}

std::string CSKDoc::ItemPlusCompanionName(uint32_t cell) const {
  const CCachedImage* item = CachedImageAt(cell);
  if (!item) return std::string();
  if (!item->HasCompanion()) return item->GetFileName();
  const CCachedImage* companion = item->GetCompanion();
  return DocumentCombinedName(item->GetFileName(), companion->GetFileName(), companion->m_fileType,
                              m_settings.fileHandling.useUppercaseExtensions);
}

void CSKDoc::SetItemForDelete(uint32_t cell, int options, bool mark) {
  if (CCachedImage* item = CachedImageAt(cell)) item->SetDeleteMark(options, mark ? 1 : 0);
}

// Adds to the selection: items that do not match keep the state they had. A pair is matched by
// either of its two paths, but the selection is set on the main item, because the companion has no
// cell of its own.
void CSKDoc::SelectFilesInArray(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  // A set keeps each lookup short, since one or two are made for every item of the document.
  const std::set<std::string> wanted(paths.begin(), paths.end());
  bool selected = false;
  for (uint32_t cell : m_pDocumentItemIDs) {
    CCachedImage* item = CachedImageAt(cell);
    if (!item) continue;
    bool hit = wanted.count(item->GetFilePath()) != 0;
    if (!hit && item->HasCompanion()) hit = wanted.count(item->GetCompanion()->GetFilePath()) != 0;
    if (!hit) continue;
    item->SetSelection(3);
    selected = true;
  }
  // Observers are told once for the whole document after the loop, and not at all if no path
  // matched.
  if (selected) UpdateAllObserversWithDocumentCell(kAllDocumentCells, 0);
}

// Thumbnails come from the main item even while the preview renders its companion. The reference
// names the cell and the document by its identifier, not by pointer.
KIVBitmapBasePtr CSKDoc::ItemThumbnailBitmap(uint32_t cell, int32_t size, uint8_t hints, KIVPrefs* prefs,
                                             uint32_t profileID) {
  CCachedImage* item = CachedImageAt(cell);
  if (!item) return {};
  SKCache::ItemRef ref;
  ref.cell = cell;
  ref.documentID = m_documentIdentifier;
  return item->GetThumbnailBitmap(prefs, size, ref, hints, profileID);
}

KIVBitmapBasePtr CSKDoc::ItemPreviewBitmap(uint32_t cell, int32_t size, uint8_t hints, KIVPrefs* prefs,
                                           uint32_t profileID) {
  CCachedImage* item = CachedImageAt(cell);
  if (!item) return {};
  // The flag is read from the main item, also when the companion is the one asked, and it is
  // passed on as the quality wanted.
  const bool highQuality = item->GetRenderRequestHighQuality() != 0;
  CCachedImage* asked = highQuality && item->HasCompanion() ? item->GetCompanion() : item;
  SKCache::ItemRef ref;
  ref.cell = cell;
  ref.documentID = m_documentIdentifier;
  // The reference still carries the pair's cell when the companion renders. An empty bitmap here
  // leads to the second request below only if hint 4 is set; without it the caller gets the empty
  // bitmap.
  KIVBitmapBasePtr bitmap = asked->GetPreviewBitmap(prefs, size, ref, hints, profileID, highQuality);
  // Until the high-quality rendering is ready, hint 4 asks for the normal one meanwhile.
  if ((hints & 4) && !bitmap && highQuality) bitmap = item->GetPreviewBitmap(prefs, size, ref, hints, profileID, false);
  return bitmap;
}

// Copies the two quality settings into the items' flags. In a pair the main item takes `pair`,
// which makes the preview switch to the companion, and the companion takes `raw`, its own
// rendering quality. A single RAW file takes `raw` and other single files take `pair`. With raw
// false and pair true, a pair shows its companion, but the companion's own flag is off. Nothing is
// redrawn from here.
void CSKDoc::NotifyPreviewQualitySettingsChanged(bool raw, bool pair) {
  if (m_documentClosed) return;
  for (uint32_t cell : m_pDocumentItemIDs) {
    CCachedImage* item = CachedImageAt(cell);
    if (!item) continue;
    if (item->HasCompanion()) {
      item->SetRenderRequestHighQuality(pair ? 1 : 0);
      item->GetCompanion()->SetRenderRequestHighQuality(raw ? 1 : 0);
      continue;
    }
    SKImageInfoPtr info;
    // The information is asked for without loading it, so that a settings change does not read the
    // files of the whole folder. Items that have none yet keep their present flag.
    if (!item->GetShallowImageInfoPtr(info, false, false) || !info) continue;
    bool isRaw = false;
    KIVIsRawType(item->m_fileType, &isRaw);
    item->SetRenderRequestHighQuality((isRaw ? raw : pair) ? 1 : 0);
  }
}

// Deletes the marked records and their files in a fixed order: stop the cache workers, split the
// pairs, collect the paths of marked records and free them, rebuild the vector, remove the files,
// then resume the workers and rescan. The paths have to be collected first because they are read
// from the records that are freed.
void CSKDoc::DeleteMarkedItems(bool deleteNow, KIVPrefs* prefs) {
  SKCache* cache = nullptr;
  AppUtils::SetBusy(true);
  try {
    // GetCache is called only if a cache exists. The workers are held back because they could
    // otherwise reach records through the document while these are being freed and the vector is
    // rebuilt.
    if (SKCache::CacheExists()) {
      cache = SKCache::GetCache();
      cache->SuspendWorkers();
    }
    std::vector<CCachedImage*> working;
    for (uint32_t cell : m_pDocumentItemIDs) {
      CCachedImage* item = CachedImageAt(cell);
      if (!item) continue;
      working.push_back(item);
      if (item->HasCompanion()) {
        // Splitting the pair lets each half be judged by its own delete mark. If only the
        // companion is marked, its path goes into `files` and its record is freed, while the main
        // item stays in `working`. The companion takes over the pair's selection, so that it keeps
        // it when it is the half that remains.
        CCachedImage* companion = item->DetachCompanion();
        companion->SetSelection(item->GetSelection());
        working.push_back(companion);
      }
    }
    std::vector<std::string> files;
    for (auto it = working.begin(); it != working.end();) {
      CCachedImage* entry = *it;
      if (!entry->GetDeleteMark()) {
        ++it;
        continue;
      }
      files.push_back(entry->GetFilePath());
      SKImageInfoPtr info;
      // Files attached to the photo go with it. Their names come from the image information, which
      // has to be read before the record is freed. If it cannot be had, only the photo's own file
      // is listed.
      if (entry->GetImageInfoPtr(prefs, info, false) && info) {
        // Attachments are numbered from 1, and the loop ends at the first error or empty name. The
        // names are joined to the photo's folder, since DeleteOrTrashFiles is given full paths for
        // the photos as well.
        for (int n = 1;; ++n) {
          std::string attached;
          if (KIVGetNthAttachedFileName(info.get(), n, attached) != 0 || attached.empty()) break;
          files.push_back(PathUtils::AppendPathComponent(entry->GetFolderPath().str(), attached));
        }
      }
      it = working.erase(it);
      delete entry;
    }
    // The vector still holds pointers to the freed records at this point, so it is emptied before
    // anything looks up a cell, and the survivors are put back.
    m_pItems.clear();
    for (CCachedImage* entry : working) AddCachedImage(entry);
    BuildDocumentItemIDs();
    // By now the document no longer refers to the records of the files that are about to go.
    if (!files.empty()) DeleteOrTrashFiles(files, deleteNow);
  } catch (...) {
    SKLog("Unexpected exception in CSKDoc->deleteMarkedItems:");
  }
  // These steps stand after the catch so that an exception cannot leave the workers suspended or
  // the busy state on. `cache` is still null if there was none to suspend.
  if (cache) cache->ResumeWorkers();
  AppUtils::SetBusy(false);
  Rescan(true);
}

// ---- Forwarded per-item operations ----

namespace {

// The record a forPreview operation works on: the rendering item or the item.
CCachedImage* RecordFor(const CSKDoc& doc, uint32_t cell, bool forPreview) {
  return forPreview ? doc.CachedImageForRenderingInPreview(cell) : doc.CachedImageAt(cell);
}

// The preview of a RAW file shows its draft crop unless it renders at high quality.
bool PreviewCropFlag(CCachedImage* record, bool forPreview, KIVPrefs* prefs) {
  // For operations on the item itself the flag is true. For the preview it turns false once the
  // record renders at high quality. The crop methods below pass it on, so that reading, setting
  // and removing a crop mean the same one.
  return !forPreview || !record->RenderRequestsHighQuality(prefs);
}

// Tells whether the full information has already been read. Load is false in the call, so asking
// does not start a read.
bool HasDeepInfo(CCachedImage* item) {
  if (!item) return false;
  SKImageInfoPtr info;
  return item->GetShallowImageInfoPtr(info, false, false) && info && info->infoRead;
}

}  // namespace

bool CSKDoc::ItemHasDiskCachedThumbnail(uint32_t cell, int32_t size, KIVPrefs* prefs) {
  CCachedImage* item = CachedImageAt(cell);
  return item && item->HasDiskCachedThumbnail(prefs, size);
}

bool CSKDoc::ItemTag(uint32_t cell, KIVPrefs* prefs) {
  CCachedImage* item = CachedImageAt(cell);
  return item && item->GetTag(prefs);
}

void CSKDoc::SetItemTag(uint32_t cell, bool tag, KIVPrefs* prefs) {
  if (CCachedImage* item = CachedImageAt(cell)) item->SetTag(prefs, tag);
}

void CSKDoc::ToggleItemTag(uint32_t cell, KIVPrefs* prefs) {
  if (CCachedImage* item = CachedImageAt(cell)) item->SetTag(prefs, !item->GetTag(prefs));
}

// Only the upper end is limited: a stored 7 is reported as 5, while a negative rating passes
// through unchanged. SetItemRating limits the same way before it stores.
int16_t CSKDoc::ItemRating(uint32_t cell, KIVPrefs* prefs) {
  CCachedImage* item = CachedImageAt(cell);
  if (!item) return 0;
  const int16_t rating = item->GetRating(prefs);
  return rating > 5 ? 5 : rating;
}

void CSKDoc::SetItemRating(uint32_t cell, int16_t rating, bool writeThrough, KIVPrefs* prefs,
                           std::vector<KIVFileNote>* notes) {
  if (CCachedImage* item = CachedImageAt(cell)) item->SetRating(prefs, rating > 5 ? 5 : rating, writeThrough, notes);
}

int16_t CSKDoc::ItemColorClass(uint32_t cell, KIVPrefs* prefs) {
  CCachedImage* item = CachedImageAt(cell);
  return item ? item->GetColorClass(prefs) : 0;
}

void CSKDoc::SetItemColorClass(uint32_t cell, int16_t colorClass, KIVPrefs* prefs, std::vector<KIVFileNote>* notes) {
  if (CCachedImage* item = CachedImageAt(cell)) item->SetColorClass(prefs, colorClass, notes);
}

// The index counts from 0 to 2 here and from 1 to 3 in the record, so index 0 asks for label 1.
// For another index or a missing item `out` keeps what it held.
void CSKDoc::ItemLabel(uint32_t cell, std::string& out, int index, KIVPrefs*) {
  CCachedImage* item = CachedImageAt(cell);
  if (!item || index < 0 || index > 2) return;
  item->GetLabel(index + 1, out);
}

bool CSKDoc::ItemHasDeepImageInfo(uint32_t cell) const { return HasDeepInfo(CachedImageAt(cell)); }

bool CSKDoc::ItemCompanionHasDeepImageInfo(uint32_t cell) const {
  const CCachedImage* item = CachedImageAt(cell);
  return item && item->HasCompanion() && HasDeepInfo(item->GetCompanion());
}

bool CSKDoc::ItemHasSound(uint32_t cell, KIVPrefs* prefs) {
  CCachedImage* item = CachedImageAt(cell);
  return item && item->HasSound(prefs);
}

// The results are cleared first, so that a cell without an item reads as unedited rather than
// leaving the caller's old values. Each output pointer may be null if that value is not wanted.
void CSKDoc::ItemSoftEdits(uint32_t cell, KIVPrefs* prefs, uint32_t* capabilities, int16_t* rotation, bool* tag,
                           int16_t* colorClass, int16_t* rating, bool* hasSounds, bool forPreview) {
  if (capabilities) *capabilities = 0;
  if (rotation) *rotation = 0;
  if (tag) *tag = false;
  if (colorClass) *colorClass = 0;
  if (rating) *rating = 0;
  if (hasSounds) *hasSounds = false;
  if (CCachedImage* record = RecordFor(*this, cell, forPreview))
    record->GetSoftEdits(prefs, capabilities, rotation, tag, colorClass, rating, hasSounds);
}

bool CSKDoc::ItemSortData(uint32_t cell, SKSortCacheInfo* info) {
  CCachedImage* item = CachedImageAt(cell);
  return item && item->GetSortInfo(info);
}

bool CSKDoc::MaskUnmaskItem(uint32_t cell, bool doMask, bool exif, bool iptc, bool xmp, bool icc, KIVPrefs* prefs,
                            std::vector<KIVMaskUnmaskReport>* reports) {
  CCachedImage* item = CachedImageAt(cell);
  return item && item->MaskUnmask(prefs, doMask, exif, iptc, xmp, icc, reports);
}

// The units go to the record ahead of the resolution, the reverse of the order here. Both are
// int16_t, so the compiler does not notice if the two are swapped.
bool CSKDoc::SetItemResolution(uint32_t cell, int16_t resolution, int16_t units, KIVPrefs* prefs,
                               std::vector<KIVFileNote>* notes) {
  CCachedImage* item = CachedImageAt(cell);
  return item && item->SetResolution(prefs, units, resolution, notes);
}

bool CSKDoc::DeleteItemMetadata(uint32_t cell, bool exif, bool iptc, bool xmp, bool imageDescription, bool artist,
                                bool icc, bool imagePrefs, KIVPrefs* prefs) {
  CCachedImage* item = CachedImageAt(cell);
  return item && item->DeleteMetadata(prefs, exif, iptc, xmp, imageDescription, artist, icc, imagePrefs);
}

bool CSKDoc::RevertItemChanges(uint32_t cell, bool createBackup, KIVPrefs* prefs) {
  CCachedImage* item = CachedImageAt(cell);
  return item && item->RevertChanges(prefs, createBackup);
}

bool CSKDoc::ItemHasCrop(uint32_t cell, bool forPreview, KIVPrefs* prefs) {
  CCachedImage* record = RecordFor(*this, cell, forPreview);
  return record && record->HasCrop(prefs, PreviewCropFlag(record, forPreview, prefs));
}

bool CSKDoc::RemoveItemCrop(uint32_t cell, bool forPreview, KIVPrefs* prefs, bool writeThrough) {
  CCachedImage* record = RecordFor(*this, cell, forPreview);
  return record && record->RemoveCrop(prefs, PreviewCropFlag(record, forPreview, prefs), writeThrough);
}

bool CSKDoc::ItemNormalizedCrop(uint32_t cell, bool forPreview, KIVPrefs* prefs, KIVNormalizedCrop* out) {
  CCachedImage* record = RecordFor(*this, cell, forPreview);
  return record && out && record->GetNormalizedCrop(prefs, out, PreviewCropFlag(record, forPreview, prefs));
}

bool CSKDoc::SetItemNormalizedCrop(uint32_t cell, bool forPreview, KIVPrefs* prefs, const KIVNormalizedCrop* crop,
                                   bool writeThrough) {
  CCachedImage* record = RecordFor(*this, cell, forPreview);
  return record && crop &&
         record->SetNormalizedCrop(prefs, *crop, PreviewCropFlag(record, forPreview, prefs), writeThrough);
}

// Asks the record that the preview would render, and lets it weigh the preferences.
// ItemRenderHighQualityValue instead reads the bare flag of the main item.
bool CSKDoc::ItemRenderRequestsHighQuality(uint32_t cell, KIVPrefs* prefs) {
  CCachedImage* record = CachedImageForRenderingInPreview(cell);
  return record && record->RenderRequestsHighQuality(prefs);
}

bool CSKDoc::ItemRenderHighQualityValue(uint32_t cell) const {
  const CCachedImage* item = CachedImageAt(cell);
  return item && item->GetRenderRequestHighQuality() != 0;
}

bool CSKDoc::SetItemName(uint32_t cell, const std::string& name, KIVPrefs* prefs, bool exactName) {
  CCachedImage* item = CachedImageAt(cell);
  return item && item->Rename(prefs, name, exactName);
}

std::string CSKDoc::ItemDisplayPathname(uint32_t cell) const {
  const CCachedImage* item = CachedImageAt(cell);
  return item ? item->GetDisplayFolderPath().str() : std::string();
}

std::string CSKDoc::ItemDisplayPathToFile(uint32_t cell) const {
  const CCachedImage* item = CachedImageAt(cell);
  return item ? item->GetDisplayFilePath() : std::string();
}

// The pointer is cleared first, so a missing item leaves it empty and the caller cannot go on with
// the information of the photo asked for before.
void CSKDoc::ItemShallowImageInfoPtr(uint32_t cell, SKImageInfoPtr& out, bool load) {
  out.reset();
  if (CCachedImage* item = CachedImageAt(cell)) item->GetShallowImageInfoPtr(out, load, false);
}

void CSKDoc::ItemImageInfoPtr(uint32_t cell, SKImageInfoPtr& out, KIVPrefs* prefs) {
  out.reset();
  CCachedImage* item = CachedImageAt(cell);
  if (!item) {
    SKLog("itemImageInfoPtr: cachedImageAt:%lu returned NULL\n", static_cast<unsigned long>(cell));
    return;
  }
  item->GetImageInfoPtr(prefs, out, false);
}

bool CSKDoc::ItemMaxRenderImageSize(uint32_t cell, int32_t* width, int32_t* height, bool draftQuality,
                                    bool forPreview, KIVPrefs* prefs) {
  CCachedImage* record = RecordFor(*this, cell, forPreview);
  return record && record->GetMaxRenderImageSize(prefs, draftQuality, width, height);
}

int64_t CSKDoc::ItemModificationTime(uint32_t cell) {
  CCachedImage* item = CachedImageAt(cell);
  return item ? item->GetModificationTime() : 0;
}

// Without an item `out` is not written, so the caller should give it a start value.
void CSKDoc::ItemCaptureTime(uint32_t cell, VTDateTime* out, KIVPrefs* prefs) {
  CCachedImage* item = CachedImageAt(cell);
  if (item && out) item->GetCaptureTime(prefs, *out);
}

bool CSKDoc::SetItemCaptureTime(uint32_t cell, const VTDateTime* time, bool applyToCreation,
                                bool applyToModification, bool applyToIPTC, KIVPrefs* prefs, int* moved,
                                std::string* why) {
  CCachedImage* item = CachedImageAt(cell);
  return item && time &&
         item->SetCaptureTime(prefs, *time, applyToCreation, applyToModification, applyToIPTC, moved, why);
}

// Leaves the choice of source to the item, through its metadata loader. The next two methods
// bypass that choice: one reads the main item's record, the other the companion's, and fails if
// there is none.
bool CSKDoc::LoadItemIntoIPTCRec(uint32_t cell, IPTCRec* out, KIVPrefs* prefs) {
  CCachedImage* item = CachedImageAt(cell);
  return item && out && item->LoadMetadataIPTCRec(prefs, out);
}

bool CSKDoc::LoadMainItemIntoIPTCRec(uint32_t cell, IPTCRec* out, KIVPrefs* prefs) {
  CCachedImage* item = CachedImageAt(cell);
  return item && out && item->LoadIPTCRec(prefs, out);
}

bool CSKDoc::LoadCompanionItemIntoIPTCRec(uint32_t cell, IPTCRec* out, KIVPrefs* prefs) {
  CCachedImage* item = CachedImageAt(cell);
  return item && out && item->HasCompanion() && item->GetCompanion()->LoadIPTCRec(prefs, out);
}

// If the cell has no item or `iptc` is null, this returns false without writing to `why`.
bool CSKDoc::SaveItemIPTCRecord(uint32_t cell, IPTCRec* iptc, KIVPrefs* prefs, std::string* why) {
  CCachedImage* item = CachedImageAt(cell);
  return item && iptc && item->SaveIPTCRec(prefs, iptc, why);
}

bool CSKDoc::SaveItemMainOnlyIPTCRecord(uint32_t cell, IPTCRec* iptc, KIVPrefs* prefs, std::string* why) {
  CCachedImage* item = CachedImageAt(cell);
  return item && iptc && item->SaveMainIPTCRec(prefs, iptc, why);
}

// The request goes to the main item, not to the companion as in the matching load, and the case of
// a missing companion is left to that call.
bool CSKDoc::SaveItemCompanionOnlyIPTCRecord(uint32_t cell, IPTCRec* iptc, KIVPrefs* prefs, std::string* why) {
  CCachedImage* item = CachedImageAt(cell);
  return item && iptc && item->SaveCompanionIPTCRec(prefs, iptc, why);
}

void CSKDoc::FlushItemIPTCRec(uint32_t cell, KIVPrefs* prefs) {
  CCachedImage* item = CachedImageAt(cell);
  if (item) item->FlushIPTCRec(prefs);
}

// Uses the preferences of the document's own settings, since no caller hands any in.
void CSKDoc::FlushIPTCRecords() {
  for (uint32_t cell : m_pDocumentItemIDs) FlushItemIPTCRec(cell, &KIVPrefs::Of(m_settings));
}

bool CSKDoc::ItemHasIPTC(uint32_t cell, KIVPrefs* prefs) {
  CCachedImage* item = CachedImageAt(cell);
  return item && item->HasIPTC(prefs);
}

bool CSKDoc::ItemCanHaveIPTC(uint32_t cell) {
  CCachedImage* item = CachedImageAt(cell);
  return item && item->CanHaveIPTC();
}

bool CSKDoc::ItemCanUpdateIPTC(uint32_t cell, KIVPrefs*) {
  CCachedImage* item = CachedImageAt(cell);
  return item && item->CanUpdateIPTC();
}

// A missing item gets a reason too, worded as a clause so that it can follow other text in a
// message.
std::string CSKDoc::ItemWhyCannotUpdateIPTC(uint32_t cell) {
  CCachedImage* item = CachedImageAt(cell);
  return item ? item->WhyCannotUpdateIPTC() : "it is not a photo of this folder";
}

std::string CSKDoc::ItemWhyUnreadable(uint32_t cell) {
  CCachedImage* item = CachedImageAt(cell);
  return item ? item->WhyUnreadable() : "it is not a photo of this folder";
}

bool CSKDoc::ItemCanRenderRAW(uint32_t cell, bool forPreview, KIVPrefs* prefs) {
  CCachedImage* record = RecordFor(*this, cell, forPreview);
  return record && record->CanRenderRaw(prefs);
}

bool CSKDoc::ItemIsAMovie(uint32_t cell, KIVPrefs*) {
  CCachedImage* item = CachedImageAt(cell);
  return item && item->IsMovie();
}

bool CSKDoc::ItemIsAProxy(uint32_t cell, KIVPrefs* prefs) {
  CCachedImage* item = CachedImageAt(cell);
  return item && item->IsProxy(prefs);
}

uint32_t CSKDoc::ItemCapabilities(uint32_t cell, bool forPreview) {
  CCachedImage* record = RecordFor(*this, cell, forPreview);
  return record ? record->GetCapabilities() : 0;
}

bool CSKDoc::ItemWillUseCompanionForMetadata(uint32_t cell) const {
  const CCachedImage* item = CachedImageAt(cell);
  return item && item->UsesCompanionForMetadata();
}

std::string CSKDoc::ItemCompanionPathname(uint32_t cell) const {
  const CCachedImage* item = CachedImageAt(cell);
  return item && item->HasCompanion() ? item->GetCompanion()->GetFolderPath().str() : std::string();
}

void CSKDoc::ItemCompanionImageInfoPtr(uint32_t cell, SKImageInfoPtr& out, KIVPrefs* prefs) {
  out.reset();
  CCachedImage* item = CachedImageAt(cell);
  if (item && item->HasCompanion()) item->GetCompanion()->GetImageInfoPtr(prefs, out, false);
}

void CSKDoc::ItemCompanionShallowImageInfoPtr(uint32_t cell, SKImageInfoPtr& out, bool load) {
  out.reset();
  CCachedImage* item = CachedImageAt(cell);
  if (item && item->HasCompanion()) item->GetCompanion()->GetShallowImageInfoPtr(out, load, false);
}

bool CSKDoc::ItemCanExtractPreview(uint32_t cell, KIVPrefs* prefs) {
  CCachedImage* item = CachedImageAt(cell);
  return item && item->CanExtractPreview(prefs);
}

bool CSKDoc::ItemExtractPreview(uint32_t cell, const std::string& destinationFolder, bool copyIPTCAndXMP,
                                bool embedICC, bool preserveImagePrefs, bool preserveEXIF, KIVPrefs* prefs) {
  CCachedImage* item = CachedImageAt(cell);
  return item && item->ExtractPreview(prefs, destinationFolder, copyIPTCAndXMP, embedICC, preserveImagePrefs,
                                      preserveEXIF);
}

// ---- The image cache's seam ----

void CSKDocCacheDocuments::GetDocuments(std::vector<DocumentHandle*>& out) {
  // The list is made as CSKDoc pointers and then converted one by one to the base type; a vector
  // of one pointer type cannot be assigned directly to a vector of the other.
  std::vector<CSKDoc*> documents;
  ListDocuments(documents);
  out.assign(documents.begin(), documents.end());
}

void CSKDocCacheDocuments::ListDocuments(std::vector<CSKDoc*>& out) { out = OpenDocuments(); }

// Returns a snapshot of the documents open at the time of the call, in the order AppUtils lists
// them. One opened later is not in it, so the list should be fetched anew for each use.
std::vector<CSKDoc*> OpenDocuments() {
  std::vector<DocumentHandle*> handles;
  AppUtils::GetDocuments(handles);
  std::vector<CSKDoc*> documents;
  documents.reserve(handles.size());
  for (DocumentHandle* handle : handles) documents.push_back(ToDocument(handle));
  return documents;
}

// For a null document `items` is left as it was.
void CSKDocCacheDocuments::QueryNeededDocumentItems(DocumentHandle* doc, std::vector<DocumentItem>& items) {
  if (doc) ToDocument(doc)->QueryNeededDocumentItems(items);
}

void CSKDocCacheDocuments::QueryPrecachedDocumentItems(DocumentHandle* doc, std::vector<DocumentItem>& items) {
  if (doc) ToDocument(doc)->QueryPrecachedDocumentItems(items);
}

// Copies the folder and the key out as strings, so the cache keeps no pointer into a record that
// DeleteMarkedItems may free. Both outputs are written only when the result is true.
bool CSKDocCacheDocuments::CachedImageAt(DocumentHandle* doc, uint32_t cell, std::string& folderPath,
                                         std::string& pathKey) {
  const CCachedImage* item = doc ? ToDocument(doc)->CachedImageAt(cell) : nullptr;
  if (!item) return false;
  folderPath = item->GetFolderPath().str();
  pathKey = item->GetPathKey().text;
  return true;
}

// Passes the request on to the document's method of the same name, where the preferences come
// after the hints. A null document gives an empty bitmap, the same answer as a cell without an
// item.
KIVBitmapBasePtr CSKDocCacheDocuments::ItemThumbnailBitmap(KIVPrefs* prefs, DocumentHandle* doc, uint32_t cell,
                                                           int32_t size, uint8_t hints, uint32_t displayProfileID) {
  return doc ? ToDocument(doc)->ItemThumbnailBitmap(cell, size, hints, prefs, displayProfileID) : KIVBitmapBasePtr();
}

KIVBitmapBasePtr CSKDocCacheDocuments::ItemPreviewBitmap(KIVPrefs* prefs, DocumentHandle* doc, uint32_t cell,
                                                         int32_t size, uint8_t hints, uint32_t displayProfileID) {
  return doc ? ToDocument(doc)->ItemPreviewBitmap(cell, size, hints, prefs, displayProfileID) : KIVBitmapBasePtr();
}
