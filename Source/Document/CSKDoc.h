// One open contact sheet: the folders it shows, one CCachedImage per shown file
// (kept by document cell), the objects that display and pre-cache those items, and
// the lock file of a folder on a card. Tells the windows of every change through
// named notifications. Main thread only; worker threads reach a document only while
// the busy counter is raised (so the item vector is stable).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Cache/SKCacheDocuments.h"
#include "Document/FolderArrangement.h"
#include "Document/FolderRescan.h"
#include "KIV/KIVBitmapBase.h"

class CCachedImage;
class KIVPrefs;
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
};
// An object that wants items pre-cached.
class DocumentItemPrecacher {
 public:
  virtual ~DocumentItemPrecacher() = default;
  virtual void PrecacheItems(std::vector<DocumentItem>& items) = 0;
};

// The image cache's view of the documents: forwards each question to the CSKDoc
// named. Install it with SKCacheSetDocuments at start-up. Main thread only.
class CSKDocCacheDocuments : public SKCacheDocuments {
 public:
  void QueryNeededDocumentItems(CSKDoc* doc, std::vector<DocumentItem>& items) override;
  void QueryPrecachedDocumentItems(CSKDoc* doc, std::vector<DocumentItem>& items) override;
  bool CachedImageAt(CSKDoc* doc, uint32_t cell, std::string& folderPath, std::string& pathKey) override;
  KIVBitmapBasePtr ItemThumbnailBitmap(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, int32_t size, uint8_t hints,
                                       uint32_t displayProfileID) override;
  KIVBitmapBasePtr ItemPreviewBitmap(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, int32_t size, uint8_t hints,
                                     uint32_t displayProfileID) override;
};

class CSKDoc : public RescanDocument, public ArrangementDocument {
 public:
  CSKDoc();
  ~CSKDoc() override;
  CSKDoc(const CSKDoc&) = delete;
  CSKDoc& operator=(const CSKDoc&) = delete;

  // ---- Kinds ----
  bool IsMultipathDocument() const { return !m_documentClosed && m_documentPaths.size() > 1; }
  bool IsMultiFolderFavorite() const override { return m_multiFolderFavoritesNodeID != 0; }
  bool IsEmptyDocument() const { return m_documentClosed || m_documentPaths.empty(); }
  bool IsClosed() const { return m_documentClosed != 0; }

  // ---- Folders ----
  // Makes the folder the only one and rescans; false when the folder is in use.
  bool SetDocumentPath(const std::string& path);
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

  // ---- RescanDocument / ArrangementDocument ----
  CCachedImage* GetCachedImage(uint32_t cell) override { return CachedImageAt(cell); }
  uint8_t* LastRescanDigest() override { return m_lastRescanDigest; }
  void SetItemNeedsRefresh(CCachedImage* item) override;
  bool LoadMultiFolderFavorite(XMLDocument&) const override { return false; }
  bool SaveMultiFolderFavorite(const XMLDocument&) const override { return false; }

 private:
  // One folder: its path now and the path it last had (the same here: Linux has no
  // folder aliases, so a folder that moved is followed through DocumentPathChangedTo).
  struct FolderAlias {
    std::string currentPath;
    std::string lastKnownPath;
  };
  void Post(const DocumentNotification& note);
  bool RunRescan(const char* where);
  bool CheckFolder(const std::string& resolved);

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
  uint8_t m_lastRescanDigest[16] = {};
  uint32_t m_documentIdentifier = 0;
  uint8_t m_joinRAW_plus_JPEG = 1;
  uint8_t m_documentClosed = 0;
  uint8_t m_updateNotificationsEnabled = 1;
  uint32_t m_multiFolderFavoritesNodeID = 0;
  VTFILE* m_skLockFile = nullptr;
  int m_preferencesObserver = 0;
  bool m_itemsFreed = false;
};
