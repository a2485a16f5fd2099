/*
 * Free functions through which other code reads and changes a CSKDoc by cell number without
 * testing the pointer first. A null document gives a neutral result, such as false, zero or an
 * empty string, and the setters then do nothing. Many calls go straight to the document method,
 * often with the arguments in a different order. Those for GPS data, copying, unique ids and
 * companion details first fetch the cell's CCachedImage and work on that, so a cell without an
 * item has to be handled there as well. Nothing is remembered between calls here.
 */
#include "Document/SKDocAccess.h"

#include "Cache/CCachedImage.h"
#include "Document/CSKDoc.h"
#include "Foundation/PathUtils.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "KIV/Formats/KIVImagePrefsSave.h"
#include "KIV/KIVStatusText.h"
#include "KIV/KIVThumbnails.h"

namespace {

// A failed type query counts as not RAW, so the flag is believed only when the status is 0.
bool IsRawType(uint32_t type) {
  bool raw = false;
  return KIVIsRawType(type, &raw) == 0 && raw;
}

}  // namespace

void SKDoc_FlushItemIPTCRec(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell) {
  if (doc) doc->FlushItemIPTCRec(cell, prefs);
}

bool SKDoc_LoadItemIntoIPTCRec(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, IPTCRec* rec) {
  return doc && doc->LoadItemIntoIPTCRec(cell, rec, prefs);
}

bool SKDoc_LoadMainItemIntoIPTCRec(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, IPTCRec* rec) {
  return doc && doc->LoadMainItemIntoIPTCRec(cell, rec, prefs);
}

bool SKDoc_LoadCompanionItemIntoIPTCRec(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, IPTCRec* rec) {
  return doc && doc->LoadCompanionItemIntoIPTCRec(cell, rec, prefs);
}

// The result is emptied before the document is asked, so a pointer reused for several cells cannot
// keep the info of the previous one. Callers test it for null to learn whether the info could be
// had.
void SKDoc_ItemImageInfoPtr(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, SKDocImageInfoPtr& out) {
  out.reset();
  if (doc) doc->ItemImageInfoPtr(cell, out, prefs);
}

bool SKDoc_ContainsPath(CSKDoc* doc, const std::string& path) { return doc && doc->ContainsPath(path); }

bool SKDoc_ContainsChildOfPath(CSKDoc* doc, const std::string& path) {
  return doc && doc->ContainsChildOfPath(path);
}

std::string SKDoc_ItemPathname(CSKDoc* doc, uint32_t cell) { return doc ? doc->ItemPathname(cell) : std::string(); }

std::string SKDoc_ItemCompanionPathname(CSKDoc* doc, uint32_t cell) {
  return doc ? doc->ItemCompanionPathname(cell) : std::string();
}

std::string SKDoc_ItemName(CSKDoc* doc, uint32_t cell) { return doc ? doc->ItemName(cell) : std::string(); }

bool SKDoc_ItemIsAMovie(CSKDoc* doc, KIVPrefs* prefs, uint32_t cell) { return doc && doc->ItemIsAMovie(cell, prefs); }

// Only a document that combines pairs looks at which: 0 gives the joint name, 2 the companion's,
// and other values the item's own. Without combining, the item's own name is returned even for 0
// and 2.
std::string SKDoc_ItemNameWithCompanion(CSKDoc* doc, uint32_t cell, int which) {
  if (!doc) return std::string();
  if (doc->CombinesRawPlusJPEG()) {
    if (which == 0) return doc->ItemPlusCompanionName(cell);
    if (which == 2) return doc->ItemCompanionName(cell);
  }
  return doc->ItemName(cell);
}

CCachedImage* SKDoc_CachedImageAt(CSKDoc* doc, uint32_t cell) { return doc ? doc->CachedImageAt(cell) : nullptr; }

CCachedImage* SKDoc_GetCachedImage(CSKDoc* doc, uint32_t cell) { return SKDoc_CachedImageAt(doc, cell); }

bool SKDoc_ItemRenderRequestsHighQuality(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell) {
  return doc && doc->ItemRenderRequestsHighQuality(cell, prefs);
}

bool SKDoc_SetItemName(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, const std::string& name, bool exactName) {
  return doc && doc->SetItemName(cell, name, prefs, exactName);
}

// Passes the whole selection byte, 1 or 0, not just a single bit; a caller with other bits to hand
// over uses SKDoc_SetItemSelection.
void SKDoc_SetItemSelected(CSKDoc* doc, uint32_t cell, bool selected) {
  if (doc) doc->SetItemSelection(cell, selected ? 1 : 0);
}

// Only the given cell is deselected. The flag all widens just the update message, which then names
// every cell instead of this one.
void SKDoc_DeselectItemAndUpdate(CSKDoc* doc, uint32_t cell, bool all) {
  if (!doc) return;
  doc->SetItemSelection(cell, 0);
  doc->MessageUpdateItem(all ? kAllDocumentCells : cell, 0);
}

bool SKDoc_ItemCanUpdateIPTC(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell) {
  return doc && doc->ItemCanUpdateIPTC(cell, prefs);
}

// A null document also gets a reason, so the text can be shown to the user as it is.
std::string SKDoc_ItemWhyCannotUpdateIPTC(CSKDoc* doc, uint32_t cell) {
  return doc ? doc->ItemWhyCannotUpdateIPTC(cell) : "there is no document";
}

std::string SKDoc_ItemWhyUnreadable(CSKDoc* doc, uint32_t cell) {
  return doc ? doc->ItemWhyUnreadable(cell) : "there is no document";
}

bool SKDoc_SaveItemIPTCRecord(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, IPTCRec* rec, std::string* why) {
  return doc && doc->SaveItemIPTCRecord(cell, rec, prefs, why);
}

bool SKDoc_SaveItemMainOnlyIPTCRecord(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, IPTCRec* rec, std::string* why) {
  return doc && doc->SaveItemMainOnlyIPTCRecord(cell, rec, prefs, why);
}

bool SKDoc_SaveItemCompanionOnlyIPTCRecord(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, IPTCRec* rec, std::string* why) {
  return doc && doc->SaveItemCompanionOnlyIPTCRecord(cell, rec, prefs, why);
}

KIVBitmapBasePtr SKDoc_ItemThumbnailBitmap(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, int32_t size, uint8_t hints,
                                           uint32_t displayProfileID) {
  return doc ? doc->ItemThumbnailBitmap(cell, size, hints, prefs, displayProfileID) : KIVBitmapBasePtr();
}

KIVBitmapBasePtr SKDoc_ItemPreviewBitmap(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, int32_t size, uint8_t hints,
                                         uint32_t displayProfileID) {
  return doc ? doc->ItemPreviewBitmap(cell, size, hints, prefs, displayProfileID) : KIVBitmapBasePtr();
}

bool SKDoc_ItemMaxRenderImageSize(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, int32_t* width, int32_t* height,
                                  bool draftQuality, bool forPreview) {
  return doc && doc->ItemMaxRenderImageSize(cell, width, height, draftQuality, forPreview, prefs);
}

// The document's value is narrowed to 16 bits here, so callers see only its low 16 bits.
uint16_t SKDoc_ItemRotation(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell) {
  return doc ? static_cast<uint16_t>(doc->ItemRotation(cell, prefs)) : 0;
}

void SKDoc_QueryNeededDocumentItems(CSKDoc* doc, std::vector<DocumentItem>& items) {
  if (doc) doc->QueryNeededDocumentItems(items);
}

void SKDoc_QueryPrecachedDocumentItems(CSKDoc* doc, std::vector<DocumentItem>& items) {
  if (doc) doc->QueryPrecachedDocumentItems(items);
}

void SKDoc_PauseSpotlightSearchQuery(CSKDoc* doc) {
  if (doc) doc->PauseSpotlightSearchQuery();
}

void SKDoc_ResumeSpotlightSearchQuery(CSKDoc* doc) {
  if (doc) doc->ResumeSpotlightSearchQuery();
}

bool SKDoc_ItemHasSound(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell) { return doc && doc->ItemHasSound(cell, prefs); }

uint8_t SKDoc_ItemSelection(CSKDoc* doc, uint32_t cell) { return doc ? doc->ItemSelection(cell) : 0; }

// Only the lowest bit means selected: a selection byte of 3 answers true, while 2 answers false
// although it is not zero.
bool SKDoc_IsItemSelected(CSKDoc* doc, uint32_t cell) { return (SKDoc_ItemSelection(doc, cell) & 1) != 0; }

void SKDoc_SetItemSelection(CSKDoc* doc, uint32_t cell, uint8_t selection) {
  if (doc) doc->SetItemSelection(cell, selection);
}

bool SKDoc_ItemIsAProxy(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell) { return doc && doc->ItemIsAProxy(cell, prefs); }

// The shallow info is enough because only the type code is looked at. An item whose info cannot be
// had answers false, the same as an item of another format. The prefs parameter is not used and
// keeps the signature like that of its neighbours.
bool SKDoc_ItemIsRAW(KIVPrefs*, CSKDoc* doc, uint32_t cell) {
  if (!doc) return false;
  SKDocImageInfoPtr info;
  doc->ItemShallowImageInfoPtr(cell, info, true);
  return info && IsRawType(info->typeCode);
}

uint32_t SKDoc_ItemCapabilities(CSKDoc* doc, uint32_t cell) { return doc ? doc->ItemCapabilities(cell, false) : 0; }

bool SKDoc_ItemTag(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell) { return doc && doc->ItemTag(cell, prefs); }

void SKDoc_SetItemTag(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, bool tag) {
  if (doc) doc->SetItemTag(cell, tag, prefs);
}

int16_t SKDoc_ItemColorClass(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell) {
  return doc ? doc->ItemColorClass(cell, prefs) : 0;
}

void SKDoc_SetItemColorClass(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, int16_t colorClass,
                             std::vector<KIVFileNote>* notes) {
  if (doc) doc->SetItemColorClass(cell, colorClass, prefs, notes);
}

int16_t SKDoc_ItemRating(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell) { return doc ? doc->ItemRating(cell, prefs) : 0; }

// The document takes writeThrough before prefs, unlike the order here.
void SKDoc_SetItemRating(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, int16_t rating, bool writeThrough,
                         std::vector<KIVFileNote>* notes) {
  if (doc) doc->SetItemRating(cell, rating, writeThrough, prefs, notes);
}

// Works on the item itself, so a null document and a cell without an item both end in
// kKIVBadArgument.
int SKDoc_SetItemGPSInfo(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, const CCachedImageGPSValues& values) {
  CCachedImage* item = SKDoc_GetCachedImage(doc, cell);
  if (!item) return kKIVBadArgument;
  // The record's own pair handling writes the companion only after the item succeeded.
  int status = kKIVInfoNotRead;
  // The status starts as kKIVInfoNotRead, so if the call returns without setting it, the caller
  // sees that error and not a success.
  item->SetGPSInfo(prefs, values, &status);
  return status;
}

bool SKDoc_MaskUnmaskItem(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, bool doMask, bool exif, bool iptc, bool xmp,
                          bool icc, std::vector<KIVMaskUnmaskReport>* reports) {
  return doc && doc->MaskUnmaskItem(cell, doMask, exif, iptc, xmp, icc, prefs, reports);
}

// Units come before resolution here but after it in the document's method. Both are int16_t, so
// the compiler would accept them swapped; keep the crossing when changing either signature.
bool SKDoc_SetItemResolution(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, int16_t units, int16_t resolution,
                             std::vector<KIVFileNote>* notes) {
  return doc && doc->SetItemResolution(cell, resolution, units, prefs, notes);
}

// The seven flags are passed in the same order as they arrive. As they are all bool, a misplaced
// one would compile and delete a different kind of metadata.
bool SKDoc_DeleteItemMetadata(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, bool exif, bool iptc, bool xmp,
                              bool imageDescription, bool artist, bool icc, bool imagePrefs) {
  return doc && doc->DeleteItemMetadata(cell, exif, iptc, xmp, imageDescription, artist, icc, imagePrefs, prefs);
}

bool SKDoc_RevertItemChanges(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, bool createBackup) {
  return doc && doc->RevertItemChanges(cell, createBackup, prefs);
}

// Without a document the output is left untouched, so the caller should set it to a known value
// beforehand.
void SKDoc_ItemCaptureTime(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, VTDateTime* out) {
  if (doc) doc->ItemCaptureTime(cell, out, prefs);
}

bool SKDoc_SetItemCaptureTime(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, const VTDateTime* time,
                              bool applyToCreation, bool applyToModification, bool applyToIPTC, int* moved,
                              std::string* why) {
  return doc &&
         doc->SetItemCaptureTime(cell, time, applyToCreation, applyToModification, applyToIPTC, prefs, moved, why);
}

bool SKDoc_CombinesRawPlusJPEG(CSKDoc* doc) { return doc && doc->CombinesRawPlusJPEG(); }

bool SKDoc_IsMultiFolderFavorite(CSKDoc* doc) { return doc && doc->IsMultiFolderFavorite(); }

bool SKDoc_ItemCanExtractPreview(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell) {
  return doc && doc->ItemCanExtractPreview(cell, prefs);
}

bool SKDoc_ItemExtractPreview(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, const std::string& destinationFolder,
                              bool copyIPTCAndXMP, bool embedICC, bool preserveImagePrefs, bool preserveEXIF) {
  return doc && doc->ItemExtractPreview(cell, destinationFolder, copyIPTCAndXMP, embedICC, preserveImagePrefs,
                                        preserveEXIF, prefs);
}

void SKDoc_Rescan(CSKDoc* doc) {
  if (doc) doc->Rescan(true);
}

void SKDoc_UpdateAllObservers(CSKDoc* doc) {
  if (doc) doc->UpdateAllObserversWithDocumentCell(kAllDocumentCells, 0);
}

// Cleared first, so a null document leaves an empty list and not the caller's earlier contents.
void SKDoc_GetPaths(CSKDoc* doc, std::vector<std::string>& out) {
  out.clear();
  if (doc) out = doc->GetPaths();
}

// The first of the document's paths; a document that has none gives the same empty string as a
// null one.
std::string SKDoc_GetPrimaryPath(CSKDoc* doc) {
  if (!doc) return std::string();
  const std::vector<std::string> paths = doc->GetPaths();
  return paths.empty() ? std::string() : paths.front();
}

// Both pointers are tested before the definition is dereferenced, as the document's method takes a
// reference.
bool SKDoc_LoadMultiFolderFavorite(CSKDoc* doc, XMLDocument* definition) {
  return doc && definition && doc->LoadMultiFolderFavorite(*definition);
}

bool SKDoc_SaveMultiFolderFavorite(CSKDoc* doc, XMLDocument* definition) {
  return doc && definition && doc->SaveMultiFolderFavorite(*definition);
}

void SKDoc_MessageUpdateItem(CSKDoc* doc, uint32_t cell, uint32_t why) {
  if (doc) doc->MessageUpdateItem(cell, why);
}

// Copied one by one because the caller's vector holds unsigned long, a different element type from
// the document's 32-bit cells. Earlier contents are dropped even when there is no document.
void SKDoc_GetDocumentIDs(CSKDoc* doc, std::vector<unsigned long>& out) {
  out.clear();
  if (!doc) return;
  for (uint32_t cell : doc->GetDocumentIDs()) out.push_back(cell);
}

void SKDoc_FlushIPTCRecords(CSKDoc* doc) {
  if (doc) doc->FlushIPTCRecords();
}

// With a null document nothing takes the item, so it remains the caller's to delete.
void SKDoc_AddCachedImage(CSKDoc* doc, CCachedImage* item) {
  if (doc) doc->AddCachedImage(item);
}

// The pointer is writable, so a caller can store a new digest through it; it must be tested for
// null before use.
uint8_t* SKDoc_LastRescanDigest(CSKDoc* doc) { return doc ? doc->PrivateLastRescanDigest() : nullptr; }

void SKDoc_ClearLastRescanDigest(CSKDoc* doc) {
  if (doc) doc->PrivateClearLastRescanDigest();
}

void SKDoc_BuildDocumentItemIDs(CSKDoc* doc) {
  if (doc) doc->BuildDocumentItemIDs();
}

bool SKDoc_ItemCopyWithCompanion(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, const std::string& destinationFolder,
                                 CSequence* sequence, bool rename, const std::string& renameTemplate,
                                 bool applyStationery, IPTCRec* stationery, int which, bool copyOption1,
                                 bool moveInsteadOfCopy, bool copyOption3, std::string& newName,
                                 std::string& companionNewName) {
  // The lookup covers both a null document and a cell without an item. In these cases the two name
  // outputs keep what the caller had in them.
  CCachedImage* item = SKDoc_GetCachedImage(doc, cell);
  if (!item) return false;
  // No observer: the default pre-copy step does nothing.
  return item->ImageCopyWithCompanion(prefs, destinationFolder, sequence, rename, renameTemplate, applyStationery,
                                      stationery, which, copyOption1, moveInsteadOfCopy, copyOption3, newName,
                                      companionNewName, nullptr);
}

bool SKDoc_ItemHasCompanion(CSKDoc* doc, uint32_t cell) {
  const CCachedImage* item = SKDoc_GetCachedImage(doc, cell);
  return item && item->HasCompanion();
}

std::string SKDoc_GetCompanionPath(CSKDoc* doc, uint32_t cell) {
  const CCachedImage* item = SKDoc_GetCachedImage(doc, cell);
  return item && item->HasCompanion() ? item->GetCompanion()->GetFileName() : std::string();
}

// Answers 0xFFFFFFFF when there is no item, since 0 is not set apart as a missing id here.
uint32_t SKDoc_GetItemUniqueID(CSKDoc* doc, uint32_t cell) {
  const CCachedImage* item = SKDoc_GetCachedImage(doc, cell);
  return item ? item->m_uniqueID : 0xFFFFFFFFu;
}

// The same 0xFFFFFFFF stands for a missing item and for an item without a companion;
// SKDoc_ItemHasCompanion tells whether there is one.
uint32_t SKDoc_GetCompanionUniqueID(CSKDoc* doc, uint32_t cell) {
  const CCachedImage* item = SKDoc_GetCachedImage(doc, cell);
  return item && item->HasCompanion() ? item->GetCompanion()->m_uniqueID : 0xFFFFFFFFu;
}

// Judged by the form of the folder path alone, without touching the disk here. A missing item
// counts as not local.
bool SKDoc_ItemIsLocalFile(CSKDoc* doc, uint32_t cell) {
  const CCachedImage* item = SKDoc_GetCachedImage(doc, cell);
  return item && !PathUtils::IsMacAliasURL(item->GetFolderPath().str());
}

// Leaves the result null when the cell has no item or no companion, which
// SKDoc_SyncCompanionImagePrefs and SKDoc_GetRenderImageInfo rely on.
void SKDoc_GetCompanionImageInfo(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, SKDocImageInfoPtr& out) {
  out.reset();
  CCachedImage* item = SKDoc_GetCachedImage(doc, cell);
  if (item && item->HasCompanion()) item->GetCompanion()->GetImageInfoPtr(prefs, out, false);
}

// Copies the image prefs from one file of a pair to the other and saves the receiving one. With
// fromItem true the item's prefs go to the companion, with false the companion's go to the item.
// Both infos must be readable before anything is copied, and false is returned if any step fails.
bool SKDoc_SyncCompanionImagePrefs(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, bool fromItem) {
  if (!SKDoc_ItemHasCompanion(doc, cell)) return false;
  SKDocImageInfoPtr own;
  SKDocImageInfoPtr companion;
  SKDoc_ItemImageInfoPtr(prefs, doc, cell, own);
  SKDoc_GetCompanionImageInfo(prefs, doc, cell, companion);
  if (!own || !companion) return false;
  // These are bare pointers into own and companion, which must stay alive until the save is done.
  KIVImageInfoRec* source = fromItem ? own.get() : companion.get();
  KIVImageInfoRec* target = fromItem ? companion.get() : own.get();
  // A failed copy ends here, so a target that may be incomplete is not written.
  if (KIVCopyImagePrefs(source, target) != 0) return false;
  return KIVSaveImagePrefs(prefs, target, true) == 0;
}

// Chooses the info to render a cell from: the companion's when the document combines pairs and
// ownOnly is not set, otherwise the item's own. Both flag pointers may be null, but they behave
// differently: usedCompanion is reset on each call, while cannotRenderRaw is only ever raised, so
// the caller must set it to false first.
void SKDoc_GetRenderImageInfo(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, SKDocImageInfoPtr& out, bool ownOnly,
                              bool* usedCompanion, bool* cannotRenderRaw) {
  out.reset();
  if (usedCompanion) *usedCompanion = false;
  if (!doc) return;
  if (!ownOnly && doc->CombinesRawPlusJPEG() && SKDoc_ItemHasCompanion(doc, cell)) {
    SKDoc_GetCompanionImageInfo(prefs, doc, cell, out);
    // Set only when the companion's info was really obtained; if it could not be read, the next
    // step falls back to the item and the flag stays false.
    if (out && usedCompanion) *usedCompanion = true;
  }
  if (!out) SKDoc_ItemImageInfoPtr(prefs, doc, cell, out);
  // A flag that is already true skips the check, so one variable can collect the answer over
  // several cells: after a RAW that cannot be rendered it stays true whatever follows.
  if (out && cannotRenderRaw && !*cannotRenderRaw && IsRawType(out->typeCode)) {
    bool can = false;
    // A failed query counts as unable to render, the cautious answer.
    if (KIVCanRender(prefs, out.get(), &can) != 0 || !can) *cannotRenderRaw = true;
  }
}

bool SKDoc_ItemNormalizedCrop(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, KIVNormalizedCrop* out, bool forPreview) {
  return doc && doc->ItemNormalizedCrop(cell, forPreview, prefs, out);
}

// The document takes forPreview before prefs and the crop, so the arguments change places on the
// way.
bool SKDoc_SetItemNormalizedCrop(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, const KIVNormalizedCrop* crop,
                                 bool forPreview, bool writeThrough) {
  return doc && doc->SetItemNormalizedCrop(cell, forPreview, prefs, crop, writeThrough);
}
