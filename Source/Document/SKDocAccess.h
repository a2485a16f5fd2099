// The plain functions through which the portable core reaches an open contact
// sheet and its items without knowing the document class. Each takes the document
// as a pointer that may be null and then does nothing and answers the neutral
// value (false, 0, "", an empty pointer). Argument order: (prefs, doc, cell, ...)
// where the operation needs image-library settings, else (doc, cell, ...).
//
// Threads: the image cache calls the query and bitmap functions on the main thread;
// batch tools call the per-item functions from their worker threads while their
// background run holds the busy counter (so the document does not rescan).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Cache/SKCacheDocuments.h"
#include "KIV/KIVBitmapBase.h"

class CCachedImage;
class CSKDoc;
class CSequence;
class IPTCRec;
class KIVImageInfoRec;
struct KIVFileNote;
class KIVNormalizedCrop;
class KIVPrefs;
class VTDateTime;
class XMLDocument;
struct CCachedImageGPSValues;
struct KIVMaskUnmaskReport;

using SKDocImageInfoPtr = std::shared_ptr<KIVImageInfoRec>;

void SKDoc_FlushItemIPTCRec(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell);
bool SKDoc_LoadItemIntoIPTCRec(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, IPTCRec* rec);
bool SKDoc_LoadMainItemIntoIPTCRec(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, IPTCRec* rec);
bool SKDoc_LoadCompanionItemIntoIPTCRec(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, IPTCRec* rec);
void SKDoc_ItemImageInfoPtr(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, SKDocImageInfoPtr& out);
bool SKDoc_ContainsPath(CSKDoc* doc, const std::string& path);
bool SKDoc_ContainsChildOfPath(CSKDoc* doc, const std::string& path);
std::string SKDoc_ItemPathname(CSKDoc* doc, uint32_t cell);
std::string SKDoc_ItemCompanionPathname(CSKDoc* doc, uint32_t cell);
std::string SKDoc_ItemName(CSKDoc* doc, uint32_t cell);
bool SKDoc_ItemIsAMovie(CSKDoc* doc, KIVPrefs* prefs, uint32_t cell);
// which 0: the pair's combined name, 2: the companion's name, else the item's
// (always the item's name when the document does not combine pairs).
std::string SKDoc_ItemNameWithCompanion(CSKDoc* doc, uint32_t cell, int which);
CCachedImage* SKDoc_CachedImageAt(CSKDoc* doc, uint32_t cell);
CCachedImage* SKDoc_GetCachedImage(CSKDoc* doc, uint32_t cell);
bool SKDoc_ItemRenderRequestsHighQuality(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell);
bool SKDoc_SetItemName(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, const std::string& name, bool exactName = false);
void SKDoc_SetItemSelected(CSKDoc* doc, uint32_t cell, bool selected);
// Deselects the cell and redraws it (or every cell with `all`).
void SKDoc_DeselectItemAndUpdate(CSKDoc* doc, uint32_t cell, bool all);
bool SKDoc_ItemCanUpdateIPTC(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell);
// Why the photo cannot take IPTC, in words; empty when it can.
std::string SKDoc_ItemWhyCannotUpdateIPTC(CSKDoc* doc, uint32_t cell);
// Why the photo cannot be read, in words; "" when it reads.
std::string SKDoc_ItemWhyUnreadable(CSKDoc* doc, uint32_t cell);
// False when nothing was written; `why`, when given, then holds the words of a refusal.
bool SKDoc_SaveItemIPTCRecord(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, IPTCRec* rec,
                              std::string* why = nullptr);
bool SKDoc_SaveItemMainOnlyIPTCRecord(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, IPTCRec* rec,
                                      std::string* why = nullptr);
bool SKDoc_SaveItemCompanionOnlyIPTCRecord(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, IPTCRec* rec,
                                           std::string* why = nullptr);
KIVBitmapBasePtr SKDoc_ItemThumbnailBitmap(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, int32_t size, uint8_t hints,
                                           uint32_t displayProfileID);
KIVBitmapBasePtr SKDoc_ItemPreviewBitmap(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, int32_t size, uint8_t hints,
                                         uint32_t displayProfileID);
bool SKDoc_ItemMaxRenderImageSize(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, int32_t* width, int32_t* height,
                                  bool draftQuality, bool forPreview);
uint16_t SKDoc_ItemRotation(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell);
void SKDoc_QueryNeededDocumentItems(CSKDoc* doc, std::vector<DocumentItem>& items);
void SKDoc_QueryPrecachedDocumentItems(CSKDoc* doc, std::vector<DocumentItem>& items);
void SKDoc_PauseSpotlightSearchQuery(CSKDoc* doc);
void SKDoc_ResumeSpotlightSearchQuery(CSKDoc* doc);
bool SKDoc_ItemHasSound(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell);
uint8_t SKDoc_ItemSelection(CSKDoc* doc, uint32_t cell);
bool SKDoc_IsItemSelected(CSKDoc* doc, uint32_t cell);
void SKDoc_SetItemSelection(CSKDoc* doc, uint32_t cell, uint8_t selection);
bool SKDoc_ItemIsAProxy(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell);
bool SKDoc_ItemIsRAW(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell);
uint32_t SKDoc_ItemCapabilities(CSKDoc* doc, uint32_t cell);
bool SKDoc_ItemTag(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell);
void SKDoc_SetItemTag(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, bool tag);
int16_t SKDoc_ItemColorClass(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell);
// With notes, each file written (or left, and why) is added to them.
void SKDoc_SetItemColorClass(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, int16_t colorClass,
                             std::vector<KIVFileNote>* notes = nullptr);
int16_t SKDoc_ItemRating(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell);
void SKDoc_SetItemRating(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, int16_t rating, bool writeThrough,
                         std::vector<KIVFileNote>* notes = nullptr);
// The item first, then its companion when the item succeeded. 0 when the position
// was written, else the image library's reason (KIVGPSRefusalText words it).
int SKDoc_SetItemGPSInfo(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, const CCachedImageGPSValues& values);
// What each file met goes into `reports` when given (see CCachedImage::MaskUnmask).
bool SKDoc_MaskUnmaskItem(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, bool doMask, bool exif, bool iptc, bool xmp,
                          bool icc, std::vector<KIVMaskUnmaskReport>* reports = nullptr);
// Units before resolution (the document takes them the other way round).
bool SKDoc_SetItemResolution(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, int16_t units, int16_t resolution,
                             std::vector<KIVFileNote>* notes = nullptr);
bool SKDoc_DeleteItemMetadata(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, bool exif, bool iptc, bool xmp,
                              bool imageDescription, bool artist, bool icc, bool imagePrefs);
bool SKDoc_RevertItemChanges(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, bool createBackup);
void SKDoc_ItemCaptureTime(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, VTDateTime* out);
// *moved (when given) adds the dates moved or set in the photo's files; *why (when
// given) says in words why the photo was left whole (true) or its write failed (false).
bool SKDoc_SetItemCaptureTime(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, const VTDateTime* time,
                              bool applyToCreation, bool applyToModification, bool applyToIPTC, int* moved = nullptr,
                              std::string* why = nullptr);
bool SKDoc_CombinesRawPlusJPEG(CSKDoc* doc);
bool SKDoc_IsMultiFolderFavorite(CSKDoc* doc);
bool SKDoc_ItemCanExtractPreview(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell);
bool SKDoc_ItemExtractPreview(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, const std::string& destinationFolder,
                              bool copyIPTCAndXMP, bool embedICC, bool preserveImagePrefs, bool preserveEXIF);
void SKDoc_Rescan(CSKDoc* doc);
void SKDoc_UpdateAllObservers(CSKDoc* doc);
void SKDoc_GetPaths(CSKDoc* doc, std::vector<std::string>& out);
// The first folder; "" when there is none.
std::string SKDoc_GetPrimaryPath(CSKDoc* doc);
bool SKDoc_LoadMultiFolderFavorite(CSKDoc* doc, XMLDocument* definition);
bool SKDoc_SaveMultiFolderFavorite(CSKDoc* doc, XMLDocument* definition);
void SKDoc_MessageUpdateItem(CSKDoc* doc, uint32_t cell, uint32_t why);
void SKDoc_GetDocumentIDs(CSKDoc* doc, std::vector<unsigned long>& out);
void SKDoc_FlushIPTCRecords(CSKDoc* doc);
void SKDoc_AddCachedImage(CSKDoc* doc, CCachedImage* item);
// The 16 digest bytes of the last rescan; null without a document.
uint8_t* SKDoc_LastRescanDigest(CSKDoc* doc);
void SKDoc_ClearLastRescanDigest(CSKDoc* doc);
void SKDoc_BuildDocumentItemIDs(CSKDoc* doc);
bool SKDoc_ItemCopyWithCompanion(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, const std::string& destinationFolder,
                                 CSequence* sequence, bool rename, const std::string& renameTemplate,
                                 bool applyStationery, IPTCRec* stationery, int which, bool copyOption1,
                                 bool moveInsteadOfCopy, bool copyOption3, std::string& newName,
                                 std::string& companionNewName);
bool SKDoc_ItemHasCompanion(CSKDoc* doc, uint32_t cell);
// The companion's file name without its folder; "" without one.
std::string SKDoc_GetCompanionPath(CSKDoc* doc, uint32_t cell);
// 0xFFFFFFFF when the cell has no item (or no companion).
uint32_t SKDoc_GetItemUniqueID(CSKDoc* doc, uint32_t cell);
uint32_t SKDoc_GetCompanionUniqueID(CSKDoc* doc, uint32_t cell);
// False for an empty cell and for a remote ("am://") item.
bool SKDoc_ItemIsLocalFile(CSKDoc* doc, uint32_t cell);
void SKDoc_GetCompanionImageInfo(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, SKDocImageInfoPtr& out);
// Copies tag, colour class and rating between the pair (item to companion with
// fromItem) and saves the target's image prefs; true when that save succeeded.
bool SKDoc_SyncCompanionImagePrefs(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, bool fromItem);
// The info output should render from: the companion's for a combined pair unless
// ownOnly. Sets *cannotRenderRaw for a RAW file the library cannot render, and
// never clears it, so a caller can collect it over a batch.
void SKDoc_GetRenderImageInfo(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, SKDocImageInfoPtr& out, bool ownOnly,
                              bool* usedCompanion, bool* cannotRenderRaw);
bool SKDoc_ItemNormalizedCrop(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, KIVNormalizedCrop* out, bool forPreview);
bool SKDoc_SetItemNormalizedCrop(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, const KIVNormalizedCrop* crop,
                                 bool forPreview, bool writeThrough);
