// The record of one file shown in a contact sheet: its name and folder, its marks,
// its place in the document, a process-wide unique id and the link that joins the
// JPEG of a RAW+JPEG pair (the primary) to its RAW (the companion, owned by the
// primary). It holds no pixels and no metadata: those live in the image library's
// record, which the image cache keeps by the item's path key. Every read, metadata
// write, rename, move, capability query, bitmap request and copy of the file goes
// through this class.
//
// Threads: a document's items are made, joined, detached and destroyed on the main
// thread; ingest does the same with its own items on its copy thread. The registry
// (ids, the id-to-item map) is guarded by its own recursive lock, taken before the
// upload queues' and the image cache's. Flags and links are plain fields written on
// the main thread and by background runs that write metadata through the document.
// Metadata writes, renames and moves suspend the cache's workers and hold the image
// load gate exclusively around the file change.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Cache/SKCache.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/StringKey.h"
#include "Foundation/VTDateTime.h"
#include "Records/InternedString.h"

class CSequence;
class IPTCRec;
class KIVImageInfoRec;
class KIVPrefs;
class SKSortCacheInfo;
struct KIVMaskUnmaskReport;
class KIVNormalizedCrop;
struct KIVFileNote;

// The eight GPS values a caller hands on to the library unchanged.
struct CCachedImageGPSValues {
  double latitude = 0;  // a float is about half a metre off
  double longitude = 0;
  bool hasAltitude = false;
  float altitude = 0;
  bool hasSpeed = false;
  float speedKnots = 0;
  bool hasTime = false;
  VTDateTime time;
};

class CCachedImage {
 public:
  // Enters the registry with the next unique id (the first is 1; ids are never reused).
  CCachedImage(const std::string& fileName, const std::string& folderPath, uint32_t fileType, uint32_t itemIndex);
  // Leaves the registry, drops the upload status and the queued cache requests of the
  // file, and deletes the companion.
  virtual ~CCachedImage();
  CCachedImage(const CCachedImage&) = delete;
  CCachedImage& operator=(const CCachedImage&) = delete;

  // ---- Registry ----
  // The document of the live item with that id; null when no live item has it.
  static void* GetDocumentForItemID(uint32_t id);
  // The live item with that id, or null (tests and diagnostics).
  static CCachedImage* GetItemForID(uint32_t id);
  // Live items in the registry.
  static size_t GetRegisteredItemCount();

  // ---- Identity and paths ----
  const std::string& GetFileName() const { return m_fileName; }
  const InternedString& GetFolderPath() const { return m_folderPath; }
  const InternedString& GetDisplayFolderPath() const { return m_displayFolderPath; }
  // Folder path followed by the file name.
  std::string GetFilePath() const;
  // The display folder joined with the file name.
  std::string GetDisplayFilePath() const;
  // The key of the item in every store of the image cache.
  string_key GetPathKey() const { return string_key(GetFilePath()); }

  // ---- Flags ----
  uint8_t GetSelection() const { return m_selection; }
  // Stored as given in the item and its companion; returns the value.
  uint8_t SetSelection(uint8_t value);
  uint8_t GetRenderRequestHighQuality() const { return m_renderHighQuality; }
  uint8_t SetRenderRequestHighQuality(uint8_t value);
  uint8_t GetDeleteMark() const { return m_deleteMark; }
  // Option 1: the item only; 2: the companion only; otherwise both. Returns the value.
  uint8_t SetDeleteMark(int option, uint8_t value);
  void* GetDocument() const { return m_document; }
  void SetDocument(void* document);

  // ---- Companion ----
  bool HasCompanion() const { return m_companion != nullptr; }
  CCachedImage* GetCompanion() const { return m_companion; }
  CCachedImage* GetPrimary() const { return m_primary; }
  // Joins the RAW item to this JPEG item, which takes ownership (an older companion is deleted).
  void SetCompanion(CCachedImage* companion);
  // Unlinks the companion and hands it to the caller; null when there is none.
  CCachedImage* DetachCompanion();
  // True when RawPlusJpegMetadataHandling is 1 and the item has a companion.
  bool UsesCompanionForMetadata() const;

  // ---- File information ----
  // The file information of a record: path, sizes and modification time; the rest 0.
  static DiskUtils::FileInfo MakeFInfo(KIVImageInfoRec* rec);
  // The file's current information after a refresh; a copy of oldInfo when the record
  // cannot be had (logged).
  DiskUtils::FileInfo TryStatCurrentFInfo(KIVPrefs* prefs, const DiskUtils::FileInfo& oldInfo);

  // ---- Image info and sort info ----
  // The cached record (loading a shallow one with load); false with an empty pointer when
  // none, also when the image cache has not been made. Load 0 never touches the disk.
  bool GetShallowImageInfoPtr(SKImageInfoPtr& out, bool load, bool staleCheck);
  // The record made deep; empty when the library failed (logged). With refresh the
  // record is re-validated and the sort data stored afterwards.
  bool GetImageInfoPtr(KIVPrefs* prefs, SKImageInfoPtr& out, bool refresh);
  // The own record, deep-read with refresh only when not deep yet; empty when none.
  bool GetDeepImageInfo(KIVPrefs* prefs, SKImageInfoPtr& out);
  // GetDeepImageInfo of the metadata source (the companion by preference).
  bool GetMetadataImageInfo(KIVPrefs* prefs, SKImageInfoPtr& out);
  void StoreSortInfo();
  // From the metadata source's deep record, else the sort cache; false when neither had it.
  bool GetSortInfo(SKSortCacheInfo* info);
  bool IsUntyped();
  void InvalidateImageInfo();
  void PurgeFromCache();

  // ---- Metadata writers (pair operations, then the one-file writers) ----
  void SetTag(KIVPrefs* prefs, bool tag);
  // With notes, each file written (or left, and why) is added to them.
  void SetRating(KIVPrefs* prefs, int16_t rating, bool writeThrough, std::vector<KIVFileNote>* notes = nullptr);
  void SetColorClass(KIVPrefs* prefs, int16_t colorClass, std::vector<KIVFileNote>* notes = nullptr);
  void SetRotation(KIVPrefs* prefs, int16_t rotation);
  // Only the kinds that can change exactly back are changed; what each file met goes
  // into `reports` (the item's file, then its companion's) when given.
  bool MaskUnmask(KIVPrefs* prefs, bool doMask, bool exif, bool iptc, bool xmp, bool icc,
                  std::vector<KIVMaskUnmaskReport>* reports = nullptr);
  bool SetResolution(KIVPrefs* prefs, int16_t units, int16_t resolution, std::vector<KIVFileNote>* notes = nullptr);
  bool DeleteMetadata(KIVPrefs* prefs, bool exif, bool iptc, bool xmp, bool imageDescription, bool artist, bool icc,
                      bool imagePrefs);
  bool RevertChanges(KIVPrefs* prefs, bool createBackup);
  // *status, when given: 0 when the item (and its companion) took the position, else why not.
  bool SetGPSInfo(KIVPrefs* prefs, const CCachedImageGPSValues& values, int* status = nullptr);
  // *moved (when given) adds the dates moved or set in the file and its companion.
  // *why (when given) says in words why a file was left whole (true) or why its
  // write failed (false).
  bool SetCaptureTime(KIVPrefs* prefs, const VTDateTime& date, bool applyToCreation, bool applyToModification,
                      bool applyToIPTC, int* moved = nullptr, std::string* why = nullptr);
  // False when nothing was written; `why`, when given, then says in words why, where
  // the save was refused before writing (an XMP packet that does not parse).
  bool SaveIPTCRec(KIVPrefs* prefs, IPTCRec* iptc, std::string* why = nullptr);
  bool SaveMainIPTCRec(KIVPrefs* prefs, IPTCRec* iptc, std::string* why = nullptr);
  bool SaveCompanionIPTCRec(KIVPrefs* prefs, IPTCRec* iptc, std::string* why = nullptr);
  bool RemoveCrop(KIVPrefs* prefs, bool draft, bool writeThrough);
  bool SetNormalizedCrop(KIVPrefs* prefs, const KIVNormalizedCrop& crop, bool draft, bool writeThrough);
  // Copies tag, colour class and rating from the pair's metadata source to the other member.
  void SyncPairImagePrefs(KIVPrefs* prefs);

  void WriteTag(KIVPrefs* prefs, bool tag);
  void WriteRating(KIVPrefs* prefs, int16_t rating, std::vector<KIVFileNote>* notes = nullptr);
  void WriteColorClass(KIVPrefs* prefs, int16_t colorClass, std::vector<KIVFileNote>* notes = nullptr);
  void WriteRotation(KIVPrefs* prefs, int16_t rotation);
  bool WriteMaskUnmask(KIVPrefs* prefs, bool doMask, bool exif, bool iptc, bool xmp, bool icc,
                       KIVMaskUnmaskReport* report);
  bool WriteResolution(KIVPrefs* prefs, int16_t units, int16_t resolution, std::vector<KIVFileNote>* notes = nullptr);
  bool WriteDeleteMetadata(KIVPrefs* prefs, bool exif, bool iptc, bool xmp, bool imageDescription, bool artist,
                           bool icc, bool imagePrefs);
  bool WriteRevertChanges(KIVPrefs* prefs, bool createBackup);
  bool WriteGPSInfo(KIVPrefs* prefs, const CCachedImageGPSValues& values, int* status = nullptr);
  bool WriteCaptureTime(KIVPrefs* prefs, const VTDateTime& date, bool applyToCreation, bool applyToModification,
                        bool applyToIPTC, int* moved = nullptr, std::string* why = nullptr);
  bool WriteIPTCRec(KIVPrefs* prefs, IPTCRec* iptc, std::string* why = nullptr);
  // True, with the words in `why`, when a save of the IPTC record would leave an XMP
  // packet that does not parse behind while writing the rest: the save is refused.
  bool RefusesIPTCSave(KIVPrefs* prefs, std::string* why);
  // True, with the words in `why`, when the photo keeps its settings in a sidecar that
  // another photo of the same name in its folder would share: no setting is written.
  bool RefusesSharedSidecar(KIVPrefs* prefs, std::string* why);
  // Whether the photo's settings or XMP sidecar is there but unread, another photo of
  // the same name in its folder sharing it; `why` then says so in words, a line for each.
  bool SharedSidecarUnread(KIVPrefs* prefs, std::string* why);
  // The note of a rating or colour-class save that answered `code`.
  void NoteMarksWrite(std::vector<KIVFileNote>* notes, int code) const;

  // ---- Metadata readers ----
  bool GetTag(KIVPrefs* prefs);
  int16_t GetRating(KIVPrefs* prefs);
  int16_t GetColorClass(KIVPrefs* prefs);
  int16_t GetRotation(KIVPrefs* prefs);
  bool HasCrop(KIVPrefs* prefs, bool draft);
  bool GetNormalizedCrop(KIVPrefs* prefs, KIVNormalizedCrop* out, bool draft);
  void GetSoftEdits(KIVPrefs* prefs, uint32_t* capabilities, int16_t* rotation, bool* tag, int16_t* colorClass,
                    int16_t* rating, bool* hasSounds);
  int64_t GetModificationTime();
  void GetCaptureTime(KIVPrefs* prefs, VTDateTime& out);
  bool LoadIPTCRec(KIVPrefs* prefs, IPTCRec* out);
  bool LoadMetadataIPTCRec(KIVPrefs* prefs, IPTCRec* out);
  bool FlushIPTCRec(KIVPrefs* prefs);
  bool HasIPTC(KIVPrefs* prefs);
  bool CanHaveIPTC();
  bool CanUpdateIPTC();
  // Why CanUpdateIPTC() is false, in words for a message naming the photo.
  std::string WhyCannotUpdateIPTC();
  // Why the image library cannot read the file, in words; "" when a fresh read succeeds.
  std::string WhyUnreadable();
  // Label n (1..3) after refreshing the labels; empty for another n.
  void GetLabel(int n, std::string& out);
  void RefreshLabels();

  // ---- Renaming and moving ----
  // True when the file (and the companion's) now bear the new name; false when nothing changed.
  // `exactName`: the name as given, without the extension-case setting (an undo).
  bool Rename(KIVPrefs* prefs, const std::string& newName, bool exactName = false);
  // Sets the name and moves the cached record to the new key; touches no file.
  void SetFileName(const std::string& newName);
  // The item's folder was renamed or moved by someone else.
  void FolderPathChanged(KIVPrefs* prefs, const std::string& newFolder);
  void MoveToFolder(KIVPrefs* prefs, const std::string& newFolder);

  // ---- Capabilities and queries ----
  uint32_t GetCapabilities();
  bool IsRawFile();
  bool CanRender(KIVPrefs* prefs);
  bool CanRenderRaw(KIVPrefs* prefs);
  bool RenderRequestsHighQuality(KIVPrefs* prefs);
  bool IsMovie();
  bool IsProxy(KIVPrefs* prefs);
  bool HasSound(KIVPrefs* prefs);
  bool GetMaxRenderImageSize(KIVPrefs* prefs, bool draft, int32_t* width, int32_t* height);
  bool CanExtractPreview(KIVPrefs* prefs);
  bool ExtractPreview(KIVPrefs* prefs, const std::string& destinationFolder, bool copyIPTCAndXMP, bool embedICC,
                      bool preserveImagePrefs, bool preserveEXIF);

  // ---- Bitmaps ----
  KIVBitmapBasePtr GetThumbnailBitmap(KIVPrefs* prefs, int32_t size, const SKCache::ItemRef& item, uint8_t hints,
                                      uint32_t displayProfileID);
  KIVBitmapBasePtr GetPreviewBitmap(KIVPrefs* prefs, int32_t size, const SKCache::ItemRef& item, uint8_t hints,
                                    uint32_t displayProfileID, bool highQuality);
  bool HasDiskCachedThumbnail(KIVPrefs* prefs, int32_t size);
  SKCache::RenderSpec MakeRenderSpec(KIVPrefs* prefs, int32_t size, KIVImageInfoRec* rec, bool colorManage,
                                     bool sharpen, uint32_t displayProfileID, uint8_t hints);
  // MakeRenderSpec for the file of a path key (the cache's workers hold no item).
  static SKCache::RenderSpec MakeRenderSpecFor(const string_key& pathKey, KIVPrefs* prefs, int32_t size,
                                               KIVImageInfoRec* rec, bool colorManage, bool sharpen,
                                               uint32_t displayProfileID, uint8_t hints);
  // True when the item (and its companion) have deep records ready; an untyped file
  // gives an error tile in `bitmap`. A record's read queued here carries `afterInfo`
  // (not for a pair, which needs both records, nor for a remote item).
  bool PrepareBitmapRequest(const SKCache::ItemRef& item, int32_t errorTileSize, uint8_t& hints,
                            SKImageInfoPtr& rec, KIVBitmapBasePtr& bitmap,
                            const SKCache::ThumbnailAsk& afterInfo = SKCache::ThumbnailAsk());

  // ---- Copying ----
  // Copies (or moves) the primary and its companion under one new base name; which:
  // 0 both, 1 the primary only, 2 the companion only. True when every file was copied.
  // checkInfo false: the caller checked the files' descriptions against the disk
  // just before (a copy to the first destination), so they are used as they are.
  bool ImageCopyWithCompanion(KIVPrefs* prefs, const std::string& destinationFolder, CSequence* sequence,
                              bool rename, const std::string& renameTemplate, bool applyStationery,
                              IPTCRec* stationery, int which, bool copyOption1, bool moveInsteadOfCopy,
                              bool copyOption3, std::string& newName, std::string& companionNewName,
                              void* observer, bool checkInfo = true);

  // Fields the document reads and writes directly.
  uint32_t m_uniqueID = 0;
  uint32_t m_itemIndex = 0;
  uint32_t m_fileType = 0;
  uint8_t m_labelsStale = 1;

 private:
  // One write of the file inside the edit bracket; the step runs with the load gate held.
  template <class Step>
  void RunWriteBracket(KIVPrefs* prefs, const SKImageInfoPtr& rec, Step&& step);
  void RefreshCompanionFlag();

  std::string m_fileName;
  InternedString m_folderPath;
  InternedString m_displayFolderPath;
  uint8_t m_deleteMark = 0;
  uint8_t m_renderHighQuality = 0;
  uint8_t m_selection = 0;
  CCachedImage* m_companion = nullptr;  // owned
  CCachedImage* m_primary = nullptr;
  void* m_document = nullptr;
  InternedString m_labels[3];
};
