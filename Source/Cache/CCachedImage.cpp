/*
 * Keeps the process-wide table of live items, the link between the two files of a pair, and each
 * item's access to its cached image record. Items enter the table when constructed and leave it
 * when destroyed, under one lock. Record access is layered: the shallow fetch finds or loads a
 * record and stamps the pair flag on it, the deep fetch has the library read the file into it, and
 * the metadata and sort queries first choose which member of the pair to ask. The image cache is
 * used only if it already exists; nothing here creates it.
 */
#include "Cache/CCachedImage.h"
#include "Cache/CCachedImageForTesting.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "Cache/CCachedImageServices.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"
#include "Foundation/VTCodeTimer.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Settings/SKSortCache.h"

namespace {

// The lock guards the map and the counter together. It has to be recursive: destroying a primary
// deletes its companion while the lock is held, and the companion's destructor takes it again.
struct ItemRegistry {
  std::recursive_mutex lock;
  std::map<uint32_t, CCachedImage*> items;
  uint32_t nextID = 1;
};

// Made on first use, so it is in place before the first item of any thread.
ItemRegistry& Registry() {
  // Allocated once and never deleted, so items destroyed late in process exit still find a working
  // lock and map.
  static ItemRegistry* registry = new ItemRegistry;
  return *registry;
}

SKCache* ExistingCache() { return SKCache::CacheExists() ? SKCache::GetCache() : nullptr; }

}  // namespace

// ---- Construction and registry ----

CCachedImage::CCachedImage(const std::string& fileName, const std::string& folderPath, uint32_t fileType,
                           uint32_t itemIndex)
    : m_itemIndex(itemIndex), m_fileType(fileType) {
  ItemRegistry& registry = Registry();
  std::lock_guard<std::recursive_mutex> hold(registry.lock);
  m_fileName = fileName;
  // The trailing slash is what lets GetFilePath() join folder and name by plain concatenation:
  // "/a/b" is kept as "/a/b/", giving "/a/b/c.jpg".
  m_folderPath = PathUtils::AddTrailingSlash(folderPath);
  m_displayFolderPath = m_folderPath;
  // Taking the number and inserting it happen under one hold of the lock, so IDs reach the map in
  // ascending order and the hint at its end is right.
  m_uniqueID = registry.nextID++;
  // Each new ID is the highest yet: placed at the end without a search.
  registry.items.emplace_hint(registry.items.end(), m_uniqueID, this);
}

CCachedImage::~CCachedImage() {
  ItemRegistry& registry = Registry();
  std::lock_guard<std::recursive_mutex> hold(registry.lock);
  registry.items.erase(m_uniqueID);
  CCachedImageGetServices().ClearItemTransferStatus(m_uniqueID);
  // Detaching first clears both links, so the companion's destructor runs with no pointer back to
  // this half-destroyed item.
  if (m_companion) delete DetachCompanion();
  if (SKCache* cache = ExistingCache()) cache->CancelRequests(GetFilePath());
}

// The document pointer is read while the lock is held, so the item cannot leave the registry
// between the lookup and the read.
void* CCachedImage::GetDocumentForItemID(uint32_t id) {
  ItemRegistry& registry = Registry();
  std::lock_guard<std::recursive_mutex> hold(registry.lock);
  auto it = registry.items.find(id);
  return it == registry.items.end() ? nullptr : it->second->m_document;
}

// The lock is released on return, so the pointer is good only while the item's owner keeps it
// alive.
CCachedImage* CCachedImage::GetItemForID(uint32_t id) {
  ItemRegistry& registry = Registry();
  std::lock_guard<std::recursive_mutex> hold(registry.lock);
  auto it = registry.items.find(id);
  return it == registry.items.end() ? nullptr : it->second;
}

size_t CCachedImage::GetRegisteredItemCount() {
  ItemRegistry& registry = Registry();
  std::lock_guard<std::recursive_mutex> hold(registry.lock);
  return registry.items.size();
}

bool CCachedImageResetIDsForTesting() {
  ItemRegistry& registry = Registry();
  std::lock_guard<std::recursive_mutex> hold(registry.lock);
  // Restarting at 1 with items still registered could hand out an ID that is in use, and the map
  // would then keep the old entry and ignore the new item.
  if (!registry.items.empty()) return false;
  registry.nextID = 1;
  return true;
}

// ---- Paths and flags ----

std::string CCachedImage::GetFilePath() const { return m_folderPath.str() + m_fileName; }

std::string CCachedImage::GetDisplayFilePath() const {
  return PathUtils::AppendPathComponent(m_displayFolderPath.str(), m_fileName);
}

uint8_t CCachedImage::SetSelection(uint8_t value) {
  m_selection = value;
  if (m_companion) m_companion->m_selection = value;
  return value;
}

uint8_t CCachedImage::SetRenderRequestHighQuality(uint8_t value) {
  m_renderHighQuality = value;
  if (m_companion) m_companion->m_renderHighQuality = value;
  return value;
}

// With option 2 and no companion nothing is stored, yet the value is still returned.
uint8_t CCachedImage::SetDeleteMark(int option, uint8_t value) {
  if (option != 2) m_deleteMark = value;
  if (option != 1 && m_companion) m_companion->m_deleteMark = value;
  return value;
}

// Reaches only the companion joined at the time of the call. SetCompanion merges the selection but
// does not pass the document on.
void CCachedImage::SetDocument(void* document) {
  m_document = document;
  if (m_companion) m_companion->m_document = document;
}

// ---- Companion ----

void CCachedImage::SetCompanion(CCachedImage* companion) {
  // Null is ignored rather than taken as a request to unlink; DetachCompanion does that.
  if (!companion) return;
  // Joining the companion already held must not delete it, hence the comparison.
  if (m_companion && m_companion != companion) delete DetachCompanion();
  m_companion = companion;
  companion->m_primary = this;
  // The pair ends up selected if either member was, and the value is normalised to 0 or 1: a JPEG
  // at 0 joined to a RAW at 1 leaves both at 1.
  const uint8_t selected = (m_selection != 0 || companion->m_selection != 0) ? 1 : 0;
  m_selection = selected;
  companion->m_selection = selected;
  RefreshCompanionFlag();
}

CCachedImage* CCachedImage::DetachCompanion() {
  CCachedImage* companion = m_companion;
  if (!companion) return nullptr;
  m_companion = nullptr;
  companion->m_primary = nullptr;
  // Must follow the clearing of m_companion, because the flag is computed from that link.
  RefreshCompanionFlag();
  return companion;
}

bool CCachedImage::UsesCompanionForMetadata() const {
  return m_companion != nullptr && GetIPTCXMPGroupSettings().rawPlusJpegMetadataHandling == 1;
}

// Works through a side effect: GetShallowImageInfoPtr stamps the flag on any record it finds, and
// the record itself is dropped. Nothing is loaded; a record that is not cached yet gets its flag
// when it is first fetched.
void CCachedImage::RefreshCompanionFlag() {
  SKImageInfoPtr rec;
  GetShallowImageInfoPtr(rec, false, false);
}

// ---- File information ----

DiskUtils::FileInfo CCachedImage::MakeFInfo(KIVImageInfoRec* rec) {
  DiskUtils::FileInfo info;
  if (!rec) return info;
  info.name = rec->GetFullPath();
  // The step through uint32_t keeps a size held as a negative 32-bit number from being
  // sign-extended: -1294967296 becomes 3000000000.
  info.dataSize = static_cast<int64_t>(static_cast<uint32_t>(rec->dataForkSize));
  info.resourceSize = static_cast<int64_t>(static_cast<uint32_t>(rec->resourceForkSize));
  int64_t modified = 0;
  if (rec->fileDate.ToTime(modified)) info.modificationTime = modified;
  return info;
}

DiskUtils::FileInfo CCachedImage::TryStatCurrentFInfo(KIVPrefs* prefs, const DiskUtils::FileInfo& oldInfo) {
  SKImageInfoPtr rec;
  GetImageInfoPtr(prefs, rec, true);
  if (rec) return MakeFInfo(rec.get());
  SKLog("CCachedImage::TryStatCurrentFInfo: (iip==NULL) returning old_finfo: filePath(%s) fileSize(%08lx) "
        "modTime(%08lx)",
        oldInfo.name.c_str(), static_cast<unsigned long>(static_cast<uint32_t>(oldInfo.dataSize)),
        static_cast<unsigned long>(static_cast<uint32_t>(oldInfo.modificationTime)));
  return oldInfo;
}

// ---- Image info ----

bool CCachedImage::GetShallowImageInfoPtr(SKImageInfoPtr& out, bool load, bool staleCheck) {
  // Cleared first, so each early return leaves the caller with an empty pointer instead of an
  // older record.
  out.reset();
  SKCache* cache = ExistingCache();
  if (!cache) return false;
  const string_key key = GetPathKey();
  SKImageInfoPtr rec;
  if (!cache->FindImageInfo(key, rec, staleCheck) && load) cache->LoadImageInfo(key, rec, false);
  if (rec) {
    // The record is found by path and the pairing is known only to the item, so the flag is set
    // again on every fetch.
    if (KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(rec.get())) local->isRawPlusJPEG = m_companion != nullptr;
  }
  out = rec;
  return static_cast<bool>(out);
}

bool CCachedImage::GetImageInfoPtr(KIVPrefs* prefs, SKImageInfoPtr& out, bool refresh) {
  GetShallowImageInfoPtr(out, true, refresh);
  // A record described before another program finished writing the file is not read
  // deep against the new bytes: the file as it is now is described again. One stat,
  // only before the first deep read, which reads the file anyway.
  if (out && !refresh && !out->infoRead && out->IsStale(out->GetFullPath(), nullptr))
    GetShallowImageInfoPtr(out, true, true);
  if (!out) {
    SKLog("CCachedImage::GetImageInfoPtr() unable to get shallow iip for '%s'", GetFilePath().c_str());
    return false;
  }
  // Noted before the library call, since that call is what turns a shallow record into a deep one.
  const bool wasRead = out->infoRead;
  const int status = KIVGetImageInfo(prefs, out.get(), refresh ? 1 : 0);
  if (status != 0) {
    SKLog("Error returned by KIVGetImageInfo(\"%s\"): %s", out->GetFullPath().c_str(), KIVStatusText(status).c_str());
    // The shallow record is dropped too, so a non-empty pointer after this method means the deep
    // read succeeded.
    out.reset();
    return false;
  }
  // A first read (a capture-time sort reads every item) fills the sort cache too.
  if (refresh || !wasRead) {
    out->StoreSortInfo();
    if (SKCache* cache = ExistingCache()) cache->ChargeImageInfo(GetPathKey());
  }
  return true;
}

// A record that is already deep is returned without a check against the disk. Otherwise
// GetImageInfoPtr may replace or empty `out`, which is why the result is taken from the pointer at
// the end.
bool CCachedImage::GetDeepImageInfo(KIVPrefs* prefs, SKImageInfoPtr& out) {
  if (!GetShallowImageInfoPtr(out, false, false) && !GetShallowImageInfoPtr(out, true, false)) return false;
  if (!out->infoRead) GetImageInfoPtr(prefs, out, true);
  return static_cast<bool>(out);
}

bool CCachedImage::GetMetadataImageInfo(KIVPrefs* prefs, SKImageInfoPtr& out) {
  // There is no fallback: if the companion's record cannot be had, the primary's is not tried.
  if (UsesCompanionForMetadata()) return m_companion->GetDeepImageInfo(prefs, out);
  return GetDeepImageInfo(prefs, out);
}

// Loads a shallow record if needed but does not deepen it.
void CCachedImage::StoreSortInfo() {
  SKImageInfoPtr rec;
  if (GetShallowImageInfoPtr(rec, true, false)) rec->StoreSortInfo();
}

// Reads no image file itself, which matters when a sort asks for every item: it uses a record
// already in memory, or else the sort cache.
bool CCachedImage::GetSortInfo(SKSortCacheInfo* info) {
  if (!info) return false;
  const bool timing = SKLogIsActiveFor(SKDebug::SORT_INFO_LOGGING);
  CCachedImage* source = UsesCompanionForMetadata() ? m_companion : this;
  SKImageInfoPtr rec;
  {
    std::unique_ptr<VTCodeTimer> timer;
    if (timing)
      timer = std::make_unique<VTCodeTimer>(source != this ? "Calling m_companion->GetShallowImageInfoPtr()"
                                                           : "Calling GetShallowImageInfoPtr()");
    source->GetShallowImageInfoPtr(rec, false, false);
  }
  // A shallow record is not enough, as its metadata has not been read; such an item falls through
  // to the sort cache.
  if (rec && rec->infoRead) {
    std::unique_ptr<VTCodeTimer> timer;
    if (timing) timer = std::make_unique<VTCodeTimer>("Copying data from existing iip");
    info->ColorClass = rec->colorClass;
    // Keeps the sort value within 0 to 5: a stored -1 sorts as 0 and a 7 as 5.
    info->Rating = std::clamp<int32_t>(rec->rating, 0, 5);
    info->Tag = rec->tag ? 1 : 0;
    info->SubSeconds = rec->captureDate.fraction;
    int64_t seconds = 0;
    // A date that does not convert gives 0, so it sorts as the earliest time rather than keeping
    // what `info` held before.
    info->CaptureTime = rec->captureDate.ToTime(seconds) ? seconds : 0;
    seconds = 0;
    info->ModificationTime = rec->fileDate.ToTime(seconds) ? seconds : 0;
    return true;
  }
  std::unique_ptr<VTCodeTimer> timer;
  if (timing) timer = std::make_unique<VTCodeTimer>("Calling SKSortCache::GetSortInfoFor()");
  return SKSortCache::GetSortInfoFor(source->GetFilePath(), *info);
}

bool CCachedImage::IsUntyped() {
  // The type known to the item settles the question without a record. Below, a file whose record
  // cannot be loaded counts as not untyped.
  if (m_fileType == kKIVUnknownType) return true;
  SKImageInfoPtr rec;
  if (!GetShallowImageInfoPtr(rec, true, false)) return false;
  return KIVIsUntypedImage(rec.get());
}

// Resets the record in place and leaves it in the cache; an uncached item is not loaded just to be
// reset. The companion's record is untouched.
void CCachedImage::InvalidateImageInfo() {
  SKImageInfoPtr rec;
  if (GetShallowImageInfoPtr(rec, false, false)) KIVResetImageInfo(rec.get());
}

// Takes this item's own record out of the cache, so the next fetch with `load` has to build it
// again. A companion is stored under its own path and stays.
void CCachedImage::PurgeFromCache() {
  if (SKCache* cache = ExistingCache()) cache->RemoveImageInfo(GetPathKey());
}
