#include "Document/DocumentItems.h"

#include <set>

#include "Cache/CCachedImage.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Foundation/DiskUtilsTrash.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadedWorker.h"
#include "KIV/KIV.h"
#include "KIV/KIVPrefs.h"
#include "Settings/PreferencesFileHandling.h"

int16_t DocumentRotateClockwise(int16_t rotation) {
  const int16_t next = static_cast<int16_t>(rotation + 1);
  return next >= 4 ? 0 : next;
}

int16_t DocumentRotateCounterClockwise(int16_t rotation) {
  const int16_t next = static_cast<int16_t>(rotation - 1);
  return next < 0 ? 3 : next;
}

std::string DocumentCombinedName(const std::string& itemName, const std::string& companionName,
                                 uint32_t companionType, bool upperCase) {
  std::string extension;
  KIVGetExtension(companionName.c_str(), companionType, extension, upperCase);
  if (!extension.empty() && extension.front() != '.') extension.insert(extension.begin(), '.');
  return PathUtils::RemoveExtension(itemName) + extension + (upperCase ? "+JPG" : "+jpg");
}

// ---- Item vector ----

CCachedImage* CSKDoc::CachedImageAt(uint32_t cell) const {
  if (m_documentClosed || m_pItems.empty()) return nullptr;
  if (cell < m_pItems.size()) return m_pItems[cell];
  SKLog("cachedImageAt:%lu is out of range %lu\n", static_cast<unsigned long>(cell),
        static_cast<unsigned long>(m_pItems.size()));
  return nullptr;
}

CCachedImage* CSKDoc::CachedImageForRenderingInPreview(uint32_t cell) const {
  CCachedImage* item = CachedImageAt(cell);
  if (item && item->GetRenderRequestHighQuality() && item->HasCompanion()) return item->GetCompanion();
  return item;
}

bool CSKDoc::IsItemRenderingCompanion(uint32_t cell) const {
  const CCachedImage* item = CachedImageAt(cell);
  return item && item->GetRenderRequestHighQuality() && item->HasCompanion();
}

void CSKDoc::AddCachedImage(CCachedImage* item) {
  if (!item) return;
  item->SetDocument(this);
  if (item->HasCompanion()) item->GetCompanion()->SetDocument(this);
  const uint32_t cell = item->m_itemIndex;
  if (m_pItems.size() <= cell) m_pItems.resize(static_cast<size_t>(cell) + 1, nullptr);
  m_pItems[cell] = item;
}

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
  if (cell >= m_pItems.size() || m_pItems[cell] != item) return;
  if (m_needsRefresh.size() < m_pItems.size()) m_needsRefresh.resize(m_pItems.size(), 0);
  m_needsRefresh[cell] = 1;
}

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

void CSKDoc::SetItemRenderRequestHighQuality(uint32_t cell, bool on) {
  if (CCachedImage* item = CachedImageAt(cell)) item->SetRenderRequestHighQuality(on ? 1 : 0);
}

std::string CSKDoc::ItemName(uint32_t cell) const {
  const CCachedImage* item = CachedImageAt(cell);
  return item ? item->GetFileName() : std::string();
}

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
                              GetFileHandlingSettings().useUppercaseExtensions);
}

void CSKDoc::SetItemForDelete(uint32_t cell, int options, bool mark) {
  if (CCachedImage* item = CachedImageAt(cell)) item->SetDeleteMark(options, mark ? 1 : 0);
}

void CSKDoc::SelectFilesInArray(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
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
  if (selected) UpdateAllObserversWithDocumentCell(kAllDocumentCells, 0);
}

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
  const bool highQuality = item->GetRenderRequestHighQuality() != 0;
  CCachedImage* asked = highQuality && item->HasCompanion() ? item->GetCompanion() : item;
  SKCache::ItemRef ref;
  ref.cell = cell;
  ref.documentID = m_documentIdentifier;
  KIVBitmapBasePtr bitmap = asked->GetPreviewBitmap(prefs, size, ref, hints, profileID, highQuality);
  // Until the high-quality rendering is ready, hint 4 asks for the normal one meanwhile.
  if ((hints & 4) && !bitmap && highQuality) bitmap = item->GetPreviewBitmap(prefs, size, ref, hints, profileID, false);
  return bitmap;
}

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
    if (!item->GetShallowImageInfoPtr(info, false, false) || !info) continue;
    bool isRaw = false;
    KIVIsRawType(item->m_fileType, &isRaw);
    item->SetRenderRequestHighQuality((isRaw ? raw : pair) ? 1 : 0);
  }
}

void CSKDoc::DeleteMarkedItems(bool deleteNow, KIVPrefs* prefs) {
  SKCache* cache = nullptr;
  AppUtils::SetBusy(true);
  try {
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
      if (entry->GetImageInfoPtr(prefs, info, false) && info) {
        for (int n = 1;; ++n) {
          std::string attached;
          if (KIVGetNthAttachedFileName(info.get(), n, attached) != 0 || attached.empty()) break;
          files.push_back(PathUtils::AppendPathComponent(entry->GetFolderPath().str(), attached));
        }
      }
      it = working.erase(it);
      delete entry;
    }
    m_pItems.clear();
    for (CCachedImage* entry : working) AddCachedImage(entry);
    BuildDocumentItemIDs();
    if (!files.empty()) DeleteOrTrashFiles(files, deleteNow);
  } catch (...) {
    SKLog("Unexpected exception in CSKDoc->deleteMarkedItems:");
  }
  if (cache) cache->ResumeWorkers();
  AppUtils::SetBusy(false);
  Rescan(true);
}

// ---- The image cache's seam ----

void CSKDocCacheDocuments::QueryNeededDocumentItems(CSKDoc* doc, std::vector<DocumentItem>& items) {
  if (doc) doc->QueryNeededDocumentItems(items);
}

void CSKDocCacheDocuments::QueryPrecachedDocumentItems(CSKDoc* doc, std::vector<DocumentItem>& items) {
  if (doc) doc->QueryPrecachedDocumentItems(items);
}

bool CSKDocCacheDocuments::CachedImageAt(CSKDoc* doc, uint32_t cell, std::string& folderPath, std::string& pathKey) {
  const CCachedImage* item = doc ? doc->CachedImageAt(cell) : nullptr;
  if (!item) return false;
  folderPath = item->GetFolderPath().str();
  pathKey = item->GetPathKey().text;
  return true;
}

KIVBitmapBasePtr CSKDocCacheDocuments::ItemThumbnailBitmap(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, int32_t size,
                                                           uint8_t hints, uint32_t displayProfileID) {
  return doc ? doc->ItemThumbnailBitmap(cell, size, hints, prefs, displayProfileID) : KIVBitmapBasePtr();
}

KIVBitmapBasePtr CSKDocCacheDocuments::ItemPreviewBitmap(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, int32_t size,
                                                         uint8_t hints, uint32_t displayProfileID) {
  return doc ? doc->ItemPreviewBitmap(cell, size, hints, prefs, displayProfileID) : KIVBitmapBasePtr();
}
