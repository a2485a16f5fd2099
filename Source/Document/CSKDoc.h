// One open contact sheet: the folders it shows, one CCachedImage per shown file
// (kept by document cell), the objects that display and pre-cache those items, and
// the lock file of a folder on a card. Tells the windows of every change through
// named notifications. Main thread only; worker threads reach a document only while
// the busy counter is raised (so the item vector is stable).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Cache/SKCacheDocuments.h"
#include "Document/FolderArrangement.h"
#include "Document/FolderRescan.h"
#include "Document/VTSpotlightQuery.h"
#include "Foundation/AppHandles.h"
#include "KIV/KIVBitmapBase.h"

class CCachedImage;
class XMLDocument;
class CSKDoc;
class IPTCRec;
class KIVPrefs;
struct KIVMaskUnmaskReport;
class SettingsStore;
class SKSortCacheInfo;
class VTDateTime;
class KIVImageInfoRec;
struct KIVFileNote;
struct SKCacheThumbnailAsk;
using SKImageInfoPtr = std::shared_ptr<KIVImageInfoRec>;
class VTFILE;

inline constexpr char VT_DocumentCellUpdated[] = "VT_DocumentCellUpdated";
inline constexpr char VT_DocumentPathsChanged[] = "VT_DocumentPathsChanged";
inline constexpr char VT_DocumentTypeChanged[] = "VT_DocumentTypeChanged";
inline constexpr char VT_DocumentTitleChanged[] = "VT_DocumentTitleChanged";
inline constexpr uint32_t kAllDocumentCells = 0xFFFFFFFF;

// The user info a document notification carries beside its name.
struct DocumentNotification {
  std::string name;
  CSKDoc* document = nullptr;
  uint32_t updatedCell = 0;     // "UpdatedCell"
  uint32_t updatedCellWhy = 0;  // "UpdatedCellWhy"
  std::string documentTitle;    // "DocumentTitle"
};

// What the document needs of the windows and the application around it. The null
// host answers "not in use", "fixed disk" and does nothing.
class CSKDocHost {
 public:
  virtual ~CSKDocHost() = default;
  // Told of every notification after its name was posted on the default centre.
  virtual void DocumentNotified(const DocumentNotification&) {}
  // Non-zero when the folder is the disk cache's or in use by a running ingest.
  virtual int IsFolderInUse(const std::string& /*path*/) { return 0; }
  // Shows the stop-style message for a refused folder.
  virtual void ShowFolderInUse(const std::string& /*path*/) {}
  // The folder lies on removable, ejectable media.
  virtual bool IsRemovableAndEjectable(const std::string& /*path*/) { return false; }
  virtual void NoteNewRecentDocument(const std::string& /*path*/) {}
  // The document closed; the controller forgets it.
  virtual void RemoveDocument(CSKDoc*) {}
};
// Installs the host (not owned; null restores the null host).
void CSKDocSetHost(CSKDocHost* host);
CSKDocHost& CSKDocGetHost();

// An object that shows items: appends the items it needs now.
class DocumentItemViewer {
 public:
  virtual ~DocumentItemViewer() = default;
  virtual void PriorityItems(std::vector<DocumentItem>& items) = 0;
  // The size in pixels and display profile of the thumbnails the viewer shows in a
  // grid; false when it shows none. A folder opened into the document has the
  // thumbnails of its first row asked for with their records, before it is sorted.
  virtual bool GridThumbnail(int32_t& /*size*/, uint32_t& /*displayProfileID*/) { return false; }
};
// An object that wants items pre-cached.
class DocumentItemPrecacher {
 public:
  virtual ~DocumentItemPrecacher() = default;
  virtual void PrecacheItems(std::vector<DocumentItem>& items) = 0;
};

// The image cache's view of the documents: maps each handle back to its CSKDoc and
// forwards the question. Install it with SKCacheSetDocuments at start-up. Main thread only.
class CSKDocCacheDocuments : public SKCacheDocuments {
 public:
  void GetDocuments(std::vector<DocumentHandle*>& out) final;
  // The documents the cache serves: the application's open documents (OpenDocuments).
  virtual void ListDocuments(std::vector<CSKDoc*>& out);
  void QueryNeededDocumentItems(DocumentHandle* doc, std::vector<DocumentItem>& items) override;
  void QueryPrecachedDocumentItems(DocumentHandle* doc, std::vector<DocumentItem>& items) override;
  bool CachedImageAt(DocumentHandle* doc, uint32_t cell, std::string& folderPath, std::string& pathKey) override;
  KIVBitmapBasePtr ItemThumbnailBitmap(KIVPrefs* prefs, DocumentHandle* doc, uint32_t cell, int32_t size,
                                       uint8_t hints, uint32_t displayProfileID) override;
  KIVBitmapBasePtr ItemPreviewBitmap(KIVPrefs* prefs, DocumentHandle* doc, uint32_t cell, int32_t size,
                                     uint8_t hints, uint32_t displayProfileID) override;
};

// Told of a search's start, progress and end (the contact-sheet view); every call optional.
class SpotlightSearchResultsDelegate {
 public:
  virtual ~SpotlightSearchResultsDelegate() = default;
  virtual void SearchDidStart(CSKDoc*) {}
  virtual void SearchDidProgress(CSKDoc*) {}
  virtual void SearchDidFinish(CSKDoc*) {}
};

class CSKDoc : public DocumentHandle,
               public RescanDocument,
               public ArrangementDocument,
               public VTSpotlightQueryDelegate {
 public:
  // `settings` holds the groups the document reads as it works; it outlives the document.
  explicit CSKDoc(SettingsStore& settings);
  ~CSKDoc() override;
  CSKDoc(const CSKDoc&) = delete;
  CSKDoc& operator=(const CSKDoc&) = delete;

  // ---- Kinds ----
  bool IsMultipathDocument() const { return !m_documentClosed && m_documentPaths.size() > 1; }
  bool IsMultiFolderFavorite() const override { return m_multiFolderFavoritesNodeID != 0; }
  bool IsEmptyDocument() const {
    return m_documentClosed || (m_documentPaths.empty() && !IsSpotlightSearchResultsDocument());
  }
  bool IsSpotlightSearchResultsDocument() const { return !m_spotlightSearchQueryString.empty(); }
  bool IsSearchResultsDocument() const { return IsSpotlightSearchResultsDocument(); }
  bool IsArchiveSearchResultsDocument() const { return false; }
  bool IsClosed() const { return m_documentClosed != 0; }

  // ---- Folders ----
  // Makes the folder the only one and rescans; false when the folder is in use.
  bool SetDocumentPath(const std::string& path);
  // The same for a sheet sorted by name whose first screen holds `firstScreen`
  // cells, in a folder of at least `fromNames` names: those files are made into
  // items and shown first, and the rest of the folder waits for FinishFolderOpening
  // (a rescan does it first; the main loop does it kFolderRestWaitMs later at the
  // latest). Where the first screen cannot be told from the names, or for a
  // firstScreen of 0, the folder opens whole at once.
  bool SetDocumentPath(const std::string& path, size_t firstScreen, size_t fromNames = kScreenFirstFromNames);
  // Below this many names a folder is listed whole in less time than a screen takes.
  static constexpr size_t kScreenFirstFromNames = 2000;
  // How long after a screen-first open a sheet waits for its first screen to be
  // drawn before it lists the rest anyway.
  static constexpr int kFolderRestWaitMs = 500;
  // Lists the rest of a folder opened screen first; false when nothing waited.
  bool FinishFolderOpening();
  // The same at the main loop's next idle turn (a sheet whose first screen is drawn).
  void FinishFolderOpeningSoon();
  // The main loop's call of FinishFolderOpening (a timeout's or an idle turn's): a
  // GSourceFunc, spelt without the toolkit's names.
  static int FinishFolderOpeningFromLoop(void* data);
  // Counts the folders set: a sheet tells one opening from the next.
  uint32_t FolderOpenings() const { return m_folderOpenings; }
  double MillisecondsSinceFolderSet() const;
  bool FolderOpeningPending() const { return m_restOfFolderPending; }
  // Adds a folder and rescans; false when closed or the folder is in use.
  bool SetAdditionalDocumentPath(const std::string& path);
  // Replaces all folders by one without rescanning; false when closed.
  bool InternalSetDocumentPath(const std::string& path);
  void AddDocumentPath(const std::string& path);
  void ClearAllDocumentPaths();
  void ClearAllDocumentPathsAndNotify();
  // Follows a folder that was renamed or moved.
  void DocumentPathChangedTo(const std::string& oldPath, const std::string& newPath);
  // Paths end in "/"; "" when closed or without folders.
  std::string PrimaryDocumentPath() const;
  std::string LastKnownPrimaryDocumentPath() const;
  std::vector<std::string> GetPaths() const override;
  bool ContainsPath(const std::string& path) const;
  bool ContainsChildOfPath(const std::string& path) const;
  bool AllPathsAreValid() const;

  // ---- Names and notifications ----
  void SetDocumentName(const std::string& name);
  // The stored name; makes "Untitled", "Untitled 1", ... when there is none.
  std::string DisplayName();
  void NotifyDocumentTitleChanged();
  void NotifyDocumentTypeChanged();
  void UpdateAllObserversWithDocumentCell(uint32_t cell, uint32_t why);
  void MessageUpdateItem(uint32_t cell, uint32_t why) { UpdateAllObserversWithDocumentCell(cell, why); }
  void EnableUpdateNotification(bool on) { m_updateNotificationsEnabled = on ? 1 : 0; }

  // ---- Viewers and pre-cachers (not owned) ----
  void AddDocumentItemViewer(DocumentItemViewer* viewer);
  void RemoveDocumentItemViewer(DocumentItemViewer* viewer);
  void AddDocumentItemPrecacher(DocumentItemPrecacher* precacher);
  void RemoveDocumentItemPrecacher(DocumentItemPrecacher* precacher);
  void QueryNeededDocumentItems(std::vector<DocumentItem>& items);
  void QueryPrecachedDocumentItems(std::vector<DocumentItem>& items);

  // ---- Life ----
  uint32_t DocumentIdentifier() const { return m_documentIdentifier; }
  void SetDocumentIdentifier(uint32_t id) { m_documentIdentifier = id; }
  bool CombinesRawPlusJPEG() const { return m_joinRAW_plus_JPEG != 0; }
  void SetCombinesRawPlusJPEG(bool join);
  // Brings the items into line with the folders; see the 5-second limit without force.
  void Rescan(bool force);
  void RemoveCachedImages();
  void Close();
  void CreateLockFile();
  void DeleteLockFile();
  bool HasLockFile() const { return m_skLockFile != nullptr; }
  void HandlePreferencesChanged();
  uint8_t* PrivateLastRescanDigest() { return m_lastRescanDigest; }
  void PrivateClearLastRescanDigest();

  // ---- Items (DocumentItems.cpp) ----
  // The item of the cell, or null (logs a cell beyond the vector).
  CCachedImage* CachedImageAt(uint32_t cell) const;
  bool ContainsDocumentCell(uint32_t cell) const { return CachedImageAt(cell) != nullptr; }
  CCachedImage* CachedImageForRenderingInPreview(uint32_t cell) const;
  void AddCachedImage(CCachedImage* item) override;
  void BuildDocumentItemIDs() override;
  std::vector<uint32_t> GetDocumentIDs() const override { return {m_pDocumentItemIDs.begin(), m_pDocumentItemIDs.end()}; }
  size_t NumItems() const { return m_pDocumentItemIDs.size(); }
  uint32_t NumRAWItems() const { return m_counters.rawCount; }
  uint32_t NumOtherItems() const { return m_counters.otherCount; }
  uint32_t NumUnknownItems() const { return m_counters.unknownCount; }
  bool IsItemRenderingCompanion(uint32_t cell) const;
  bool NeedsRefresh(uint32_t cell) const;
  void ClearNeedsRefresh(uint32_t cell);

  int16_t ItemRotation(uint32_t cell, KIVPrefs* prefs);
  void RotateItemCW(uint32_t cell, KIVPrefs* prefs);
  void RotateItemCCW(uint32_t cell, KIVPrefs* prefs);
  uint8_t ItemSelection(uint32_t cell) const;
  void SetItemSelection(uint32_t cell, uint8_t selection);
  void SetItemRenderRequestHighQuality(uint32_t cell, bool on);
  std::string ItemName(uint32_t cell) const override;
  std::string ItemPathname(uint32_t cell) const override;
  std::string ItemPathToFile(uint32_t cell) const;
  bool ItemHasCompanion(uint32_t cell) const;
  std::string ItemCompanionName(uint32_t cell) const;
  uint32_t ItemCompanionFileType(uint32_t cell) const;
  uint32_t ItemUniqueID(uint32_t cell) const;
  uint32_t ItemCompanionUniqueID(uint32_t cell) const;
  // "IMG_1.CR2+JPG" for a pair, the item's name for a single file.
  std::string ItemPlusCompanionName(uint32_t cell) const;
  void SetItemForDelete(uint32_t cell, int options, bool mark);
  // Removes the marked files (pairs split, each judged by its own mark) with their
  // attached files, then rescans. Main thread.
  void DeleteMarkedItems(bool deleteNow, KIVPrefs* prefs);
  // Sets the render-quality requests from the preview preferences.
  void NotifyPreviewQualitySettingsChanged(bool rawOnlyHighQuality, bool pairHighQuality);
  // Selects the items (and pairs) whose file or companion file is named.
  void SelectFilesInArray(const std::vector<std::string>& paths);
  KIVBitmapBasePtr ItemThumbnailBitmap(uint32_t cell, int32_t size, uint8_t hints, KIVPrefs* prefs,
                                       uint32_t profileID);
  KIVBitmapBasePtr ItemPreviewBitmap(uint32_t cell, int32_t size, uint8_t hints, KIVPrefs* prefs,
                                     uint32_t profileID);

  // ---- Items, forwarded to the record (DocumentItems.cpp) ----
  // Each answers the neutral value (false, 0, "" or an empty pointer) when the cell
  // has no item. forPreview picks the rendering item.
  bool ItemHasDiskCachedThumbnail(uint32_t cell, int32_t size, KIVPrefs* prefs);
  bool ItemTag(uint32_t cell, KIVPrefs* prefs);
  void SetItemTag(uint32_t cell, bool tag, KIVPrefs* prefs);
  void ToggleItemTag(uint32_t cell, KIVPrefs* prefs);
  int16_t ItemRating(uint32_t cell, KIVPrefs* prefs);
  void SetItemRating(uint32_t cell, int16_t rating, bool writeThrough, KIVPrefs* prefs,
                     std::vector<KIVFileNote>* notes = nullptr);
  int16_t ItemColorClass(uint32_t cell, KIVPrefs* prefs);
  void SetItemColorClass(uint32_t cell, int16_t colorClass, KIVPrefs* prefs, std::vector<KIVFileNote>* notes = nullptr);
  // Label line 0, 1 or 2 into `out`; another index leaves `out` unchanged.
  void ItemLabel(uint32_t cell, std::string& out, int index, KIVPrefs* prefs);
  bool ItemHasDeepImageInfo(uint32_t cell) const;
  bool ItemCompanionHasDeepImageInfo(uint32_t cell) const;
  bool ItemHasSound(uint32_t cell, KIVPrefs* prefs);
  // Every output 0 first, then filled in one call.
  void ItemSoftEdits(uint32_t cell, KIVPrefs* prefs, uint32_t* capabilities, int16_t* rotation, bool* tag,
                     int16_t* colorClass, int16_t* rating, bool* hasSounds, bool forPreview);
  bool ItemSortData(uint32_t cell, SKSortCacheInfo* info);
  bool MaskUnmaskItem(uint32_t cell, bool doMask, bool exif, bool iptc, bool xmp, bool icc, KIVPrefs* prefs,
                      std::vector<KIVMaskUnmaskReport>* reports = nullptr);
  bool SetItemResolution(uint32_t cell, int16_t resolution, int16_t units, KIVPrefs* prefs,
                         std::vector<KIVFileNote>* notes = nullptr);
  bool DeleteItemMetadata(uint32_t cell, bool exif, bool iptc, bool xmp, bool imageDescription, bool artist, bool icc,
                          bool imagePrefs, KIVPrefs* prefs);
  bool RevertItemChanges(uint32_t cell, bool createBackup, KIVPrefs* prefs);
  bool ItemHasCrop(uint32_t cell, bool forPreview, KIVPrefs* prefs);
  bool RemoveItemCrop(uint32_t cell, bool forPreview, KIVPrefs* prefs, bool writeThrough);
  bool ItemNormalizedCrop(uint32_t cell, bool forPreview, KIVPrefs* prefs, KIVNormalizedCrop* out);
  bool SetItemNormalizedCrop(uint32_t cell, bool forPreview, KIVPrefs* prefs, const KIVNormalizedCrop* crop,
                             bool writeThrough);
  bool ItemRenderRequestsHighQuality(uint32_t cell, KIVPrefs* prefs);
  bool ItemRenderHighQualityValue(uint32_t cell) const;
  // Renames the file with its companion and attached files.
  // `exactName`: no extension-case setting (an undo giving back a former name).
  bool SetItemName(uint32_t cell, const std::string& name, KIVPrefs* prefs, bool exactName = false);
  std::string ItemDisplayPathname(uint32_t cell) const;
  std::string ItemDisplayPathToFile(uint32_t cell) const;
  void ItemShallowImageInfoPtr(uint32_t cell, SKImageInfoPtr& out, bool load);
  // Logs the missing item.
  void ItemImageInfoPtr(uint32_t cell, SKImageInfoPtr& out, KIVPrefs* prefs);
  bool ItemMaxRenderImageSize(uint32_t cell, int32_t* width, int32_t* height, bool draftQuality, bool forPreview,
                              KIVPrefs* prefs);
  int64_t ItemModificationTime(uint32_t cell);
  void ItemCaptureTime(uint32_t cell, VTDateTime* out, KIVPrefs* prefs);
  bool SetItemCaptureTime(uint32_t cell, const VTDateTime* time, bool applyToCreation, bool applyToModification,
                          bool applyToIPTC, KIVPrefs* prefs, int* moved = nullptr, std::string* why = nullptr);
  bool LoadItemIntoIPTCRec(uint32_t cell, IPTCRec* out, KIVPrefs* prefs);
  bool LoadMainItemIntoIPTCRec(uint32_t cell, IPTCRec* out, KIVPrefs* prefs);
  bool LoadCompanionItemIntoIPTCRec(uint32_t cell, IPTCRec* out, KIVPrefs* prefs);
  // False when nothing was written; `why` then holds words where the save was refused.
  bool SaveItemIPTCRecord(uint32_t cell, IPTCRec* iptc, KIVPrefs* prefs, std::string* why = nullptr);
  bool SaveItemMainOnlyIPTCRecord(uint32_t cell, IPTCRec* iptc, KIVPrefs* prefs, std::string* why = nullptr);
  bool SaveItemCompanionOnlyIPTCRecord(uint32_t cell, IPTCRec* iptc, KIVPrefs* prefs, std::string* why = nullptr);
  void FlushItemIPTCRec(uint32_t cell, KIVPrefs* prefs);
  // Every item, with the global image-library settings.
  void FlushIPTCRecords();
  bool ItemHasIPTC(uint32_t cell, KIVPrefs* prefs);
  bool ItemCanHaveIPTC(uint32_t cell);
  bool ItemCanUpdateIPTC(uint32_t cell, KIVPrefs* prefs);
  std::string ItemWhyCannotUpdateIPTC(uint32_t cell);
  std::string ItemWhyUnreadable(uint32_t cell);
  bool ItemCanRenderRAW(uint32_t cell, bool forPreview, KIVPrefs* prefs);
  bool ItemIsAMovie(uint32_t cell, KIVPrefs* prefs);
  bool ItemIsAProxy(uint32_t cell, KIVPrefs* prefs);
  uint32_t ItemCapabilities(uint32_t cell, bool forPreview);
  bool ItemWillUseCompanionForMetadata(uint32_t cell) const;
  std::string ItemCompanionPathname(uint32_t cell) const;
  void ItemCompanionImageInfoPtr(uint32_t cell, SKImageInfoPtr& out, KIVPrefs* prefs);
  void ItemCompanionShallowImageInfoPtr(uint32_t cell, SKImageInfoPtr& out, bool load);
  bool ItemCanExtractPreview(uint32_t cell, KIVPrefs* prefs);
  bool ItemExtractPreview(uint32_t cell, const std::string& destinationFolder, bool copyIPTCAndXMP, bool embedICC,
                          bool preserveImagePrefs, bool preserveEXIF, KIVPrefs* prefs);

  // ---- RescanDocument / ArrangementDocument ----
  SettingsStore& Settings() override { return m_settings; }
  CCachedImage* GetCachedImage(uint32_t cell) override { return CachedImageAt(cell); }
  uint8_t* LastRescanDigest() override { return m_lastRescanDigest; }
  void SetItemNeedsRefresh(CCachedImage* item) override;
  // False unless the document shows a multi-folder favourite.
  bool LoadMultiFolderFavorite(XMLDocument& definition) const override;
  bool SaveMultiFolderFavorite(const XMLDocument& definition) const override;

  // ---- Search results (CSKDocSearchResults.cpp) ----
  // Makes the document show the query's results; a null limit searches everywhere,
  // an empty name gives "Search 1", "Search 2", ...
  void SetSpotlightSearchQuery(const std::string& query, const std::vector<std::string>* limitPaths,
                               uint32_t nodeID, const std::string& name);
  void StartSpotlightSearchQuery();
  void PauseSpotlightSearchQuery();
  // Ends every pause; one results rescan catches up with what came meanwhile.
  void ResumeSpotlightSearchQuery();
  void CancelSpotlightSearchQuery();
  void KillSpotlightSearchQuery();
  void QueryDidFinish(VTSpotlightQuery* query) override;
  void QueryDidProgress(VTSpotlightQuery* query) override;
  void QueryDidUpdate(VTSpotlightQuery* query) override;
  void SearchDidStart();
  void SearchDidProgress();
  void SearchDidFinish();
  // Rebuilds the items from the query's results (at most 10000).
  void InternalQueryResultsRescan();
  // Back to the folders the search was limited to; nothing without limits.
  void RevertToSpotlightSearchLimitPaths();
  // Replaces `out` by the limit paths when there are any.
  void GetLimitSpotlightSearchPaths(std::vector<std::string>& out) const;
  void SetSpotlightSearchResultsDelegate(SpotlightSearchResultsDelegate* delegate) {
    m_spotlightSearchResultsDelegate = delegate;
  }
  VTSpotlightQuery* SpotlightSearchQuery() const { return m_spotlightSearchQuery.get(); }
  const std::string& SpotlightSearchQueryString() const { return m_spotlightSearchQueryString; }
  uint32_t SearchFavoritesNodeID() const { return m_searchFavoritesNodeID; }
  uint32_t SpotlightSearchPauseState() const { return m_spotlightSearchPauseState; }
  void HandleSearchFavoriteChanged(uint32_t nodeID, const std::string* newName);

  // ---- Several folders (CSKDocMultiFolder.cpp) ----
  // Replaces the folders by those of the list that exist; reports missing ones once.
  bool LoadPathsFromArray(const std::vector<std::string>& paths, uint32_t nodeID, const std::string& name);
  // The "PathsArray" of a multi-folder definition.
  bool LoadPaths(const XMLDocument& definition, uint32_t nodeID, const std::string& name);
  // Writes a "Multi-Folder" definition of the folders that exist; false when closed.
  bool SavePaths(XMLDocument& definition) const;
  // Saves the open folders as a new multi-folder favourite and follows it.
  void RememberFolders();
  uint32_t MultiFolderFavoritesNodeID() const { return m_multiFolderFavoritesNodeID; }
  void HandleMultiFolderFavoriteChanged(uint32_t nodeID, const std::string* newName);

 private:
  // Folder-change watching of the folders shown; one watch per folder however
  // many documents show it, ended with the last of them.
  static void WatchFolder(const std::string& folder);
  static void UnwatchFolder(const std::string& folder);
  // One folder: its path now and the path it last had (the same here: Linux has no
  // folder aliases, so a folder that moved is followed through DocumentPathChangedTo).
  struct FolderAlias {
    std::string currentPath;
    std::string lastKnownPath;
  };
  void Post(const DocumentNotification& note);
  // Stops the query and drops its text and limits: the document shows folders again.
  void EndSearch();
  void QueryEvent(int which);
  void CancelDeferredQueryCalls();
  bool RunRescan(const char* where);
  // Asks the image cache for the records of the rows a sheet sorted by name shows
  // first, so that its workers read them while the sheet sorts.
  void AskFirstRowRecords();
  SKCacheThumbnailAsk FirstRowThumbnailAsk() const;
  bool FirstRowIsByName() const;
  void PrefetchFirstRow(const std::string& folder);
  bool CheckFolder(const std::string& resolved);
  // The listing of the folders just set, their leftovers cleared and the first row asked.
  void ListNewFolder();

  std::vector<CCachedImage*> m_pItems;
  std::vector<uint32_t> m_pDocumentItemIDs;
  std::vector<uint8_t> m_needsRefresh;  // by cell
  std::vector<DocumentItemViewer*> m_documentViewers;
  std::vector<DocumentItemPrecacher*> m_documentPrecachers;
  std::vector<FolderAlias> m_documentPaths;
  std::string m_documentName;
  bool m_hasDocumentName = false;
  RescanCounters m_counters;
  uint32_t m_lastRescanTime = 0;
  // The folder was opened screen first: the rest of it is not listed yet.
  bool m_restOfFolderPending = false;
  unsigned m_folderRestSource = 0;
  uint32_t m_folderOpenings = 0;
  std::chrono::steady_clock::time_point m_folderSetAt;
  void CancelFolderRest();
  // A change rescan that came too soon after the last one, waiting for the interval.
  unsigned m_deferredRescanSource = 0;
  uint8_t m_lastRescanDigest[16] = {};
  SettingsStore& m_settings;
  uint32_t m_documentIdentifier = 0;
  uint8_t m_joinRAW_plus_JPEG = 1;
  uint8_t m_documentClosed = 0;
  uint8_t m_updateNotificationsEnabled = 1;
  uint32_t m_multiFolderFavoritesNodeID = 0;
  uint32_t m_searchFavoritesNodeID = 0;
  std::string m_spotlightSearchQueryString;
  bool m_hasSpotlightSearchLimitPaths = false;
  std::vector<std::string> m_spotlightSearchLimitPaths;
  std::unique_ptr<VTSpotlightQuery> m_spotlightSearchQuery;
  SpotlightSearchResultsDelegate* m_spotlightSearchResultsDelegate = nullptr;
  uint32_t m_spotlightSearchPauseState = 0;
  unsigned m_deferredQueryCall[2] = {0, 0};  // GLib sources: progress, update
  int m_favoriteNodeObserver = 0;
  VTFILE* m_skLockFile = nullptr;
  int m_preferencesObserver = 0;
  bool m_itemsFreed = false;
};

// The document a handle of the foundation's services names.
inline CSKDoc* ToDocument(DocumentHandle* handle) { return static_cast<CSKDoc*>(handle); }

// The application's open documents, front to back (AppUtils::GetDocuments).
std::vector<CSKDoc*> OpenDocuments();
