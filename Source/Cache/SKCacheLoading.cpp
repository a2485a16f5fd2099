// Bitmap requests: the immediate answer of GetBitmap on the caller's thread and the
// loading strategy of the workers (cheapest source first).
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "Cache/SKCache.h"
#include "Cache/SKCacheWorker.h"
#include "Foundation/SKLog.h"
#include "Foundation/VTFileIO.h"
#include "KIV/CColorManagement.h"
#include "KIV/Formats/KIVRawModules.h"
#include "KIV/KIV.h"
#include "KIV/KIVBitmapLoaders.h"
#include "KIV/KIVCrops.h"
#include "KIV/KIVHistogram.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVKernelSeams.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVThumbnails.h"

namespace {

// Source profile ID given to entries made from embedded thumbnails, in place of the request's own.
const char kNoProfile[] = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";

// Mode bits of the closest-bitmap search.
constexpr int kAnyRotation = 0x01;
// With neither this bit nor kExactSize set, a candidate of any size passes.
constexpr int kAtLeastSize = 0x02;
constexpr int kExactSize = 0x04;
constexpr int kSkipEmbedded = 0x08;
// Lets a candidate of the other quality win while none of the wanted quality has been seen.
constexpr int kOtherQuality = 0x10;
// Rotation is free because the caller can turn the bitmap; size and quality must match, since
// kOtherQuality is absent.
constexpr int kDiskGetClosestMode = kAnyRotation | kExactSize | kSkipEmbedded;

struct Candidate {
  std::string key;
  int8_t rotation = 0;
  int32_t size = 0;
  bool highQuality = false;
};

// The best candidate for the request under the mode bits, or -1.
int FindClosest(const std::vector<Candidate>& candidates, const SKCache::RenderSpec& renderSpec, int mode) {
  // One pass that ranks by quality first, then by nearness in size, then by rotation. For a
  // high-quality 256 among 256 low, 512 high and 300 high under kOtherQuality, the low one is
  // taken first, 512 replaces it for its quality, and 300 replaces that because 44 is less than
  // 256.
  const bool wantHigh = (renderSpec.hints & SKCacheHints::kHighQuality) != 0;
  int best = -1;
  bool bestQ = false;
  int64_t bestAbs = 0;
  bool bestRot = false;
  for (size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& c = candidates[i];
    if (!(mode & kAnyRotation) && c.rotation != renderSpec.rotation) continue;
    const bool q = c.highQuality == wantHigh;
    // Widened before subtracting, so extreme sizes cannot overflow; the sign tells larger from
    // smaller.
    const int64_t d = int64_t(c.size) - int64_t(renderSpec.size);
    const bool sizeOK = ((mode & kAtLeastSize) && d >= 0) || ((mode & kExactSize) && d == 0) ||
                        !(mode & (kAtLeastSize | kExactSize));
    if (!sizeOK) continue;
    const int64_t absD = std::llabs(d);
    const bool rot = c.rotation == renderSpec.rotation;
    // Once the best has the wanted quality, one of the other quality can no longer replace it,
    // however close its size.
    const bool qualityOK = q || (!bestQ && (mode & kOtherQuality));
    bool take = false;
    if (best < 0) {
      take = q || (mode & kOtherQuality);
    } else if (!bestQ && q) {
      // A quality match wins here even when its size is further off.
      take = true;
    } else if (absD < bestAbs && qualityOK) {
      take = true;
    } else if (!bestRot && absD == bestAbs && rot && qualityOK) {
      // At equal distance the wanted rotation wins, which spares the caller a turn.
      take = true;
    }
    if (take) {
      best = static_cast<int>(i);
      bestQ = q;
      bestAbs = absD;
      bestRot = rot;
    }
  }
  return best;
}

std::vector<Candidate> MemoryCandidates(SKCacheBitmapStore& store, const std::string& prefix, int mode) {
  // Find leaves the recency order alone, so looking at candidates does not count as using them.
  std::vector<Candidate> out;
  for (const std::string& key : store.KeysWithPrefix(prefix)) {
    const SKCache::BitmapEntry* e = store.Find(key);
    if (!e) continue;
    // An error tile must not stand in for a picture or serve as the source of one.
    if (e->bitmap && (e->bitmap->flags & kKIVBitmapIsErrorTile)) continue;
    if ((mode & kSkipEmbedded) && (e->flags & SKCacheEntryFlags::kFromEmbeddedThumbnail)) continue;
    Candidate c;
    c.key = key;
    c.rotation = e->rotation;
    // The longer side is what a request's size is compared with; an entry without a bitmap counts
    // as 0.
    c.size = e->bitmap ? std::max(e->bitmap->width, e->bitmap->height) : 0;
    c.highQuality = (e->flags & SKCacheEntryFlags::kHighQuality) != 0;
    out.push_back(std::move(c));
  }
  return out;
}

// The closest memory entry's key, or "".
std::string ClosestInMemory(SKCacheBitmapStore& store, const SKCache::RenderSpec& renderSpec, const std::string& prefix,
                            int mode) {
  std::vector<Candidate> candidates = MemoryCandidates(store, prefix, mode);
  const int best = FindClosest(candidates, renderSpec, mode);
  return best < 0 ? std::string() : candidates[best].key;
}

bool ClosestOnDisk(SKCacheDiskStore& disk, const SKCache::RenderSpec& renderSpec, const std::string& prefix, int mode,
                   SKCacheDiskCandidate& out) {
  std::vector<SKCacheDiskCandidate> found;
  disk.CollectCandidates(prefix, found);
  std::vector<Candidate> candidates;
  // Built in the order of the found list, so the winning index serves both lists.
  for (const auto& f : found) candidates.push_back(Candidate{f.name, f.rotation, f.size, f.highQuality});
  const int best = FindClosest(candidates, renderSpec, mode);
  if (best < 0) return false;
  out = found[best];
  return true;
}

bool IsErrorTile(const KIVBitmapBasePtr& bitmap) { return bitmap && (bitmap->flags & kKIVBitmapIsErrorTile); }

// Failed reads whose cause is the file's content. Not kept: a file that cannot be
// opened or read (5: missing, refused, an I/O error), running out of memory, an
// exception, a record read twice at once, and any code not named here.
bool IsContentStatus(int status) {
  switch (status) {
    case kKIVUnsupportedFile:
    case kKIVUnsupportedVariant:
    case kKIVBadFormat:
    case kKIVBadJPEGData:
    case kKIVNoThumbnail:
    case kKIVNoPreviewNoDecoder:
      return true;
    default:
      return false;
  }
}

// A file changed this recently may still be being written (a copy, a download).
constexpr int64_t kSettledSeconds = 5;

}  // namespace

// Keeps a failed read on disk so that the file need not be tried again, but only when the failure
// can be pinned on the file as it is now. A caller that reached its own verdict passes true, which
// lets through a status such as 5 that the content test would refuse.
void SKCache::KeepError(const string_key& pathKey, int status, bool verdict) {
  if (status == 0 || (!verdict && !IsContentStatus(status))) return;
  SKCacheWorker::ReadWitness witness;
  {
    std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
    auto found = m_worker->readWitnesses.find(pathKey.text);
    // A record read elsewhere, or kept already: nothing known of how it was read.
    if (found == m_worker->readWitnesses.end()) return;
    witness = found->second;
    // Taken out whatever the later tests decide, so each witness backs one attempt at most; a
    // second call for the same path returns early unless it was read again.
    m_worker->readWitnesses.erase(found);
    if (!m_worker->keepErrorTiles) return;
  }
  // The same file as when it was read, nothing outside any file failed meanwhile (a
  // raw header reader that did not answer, an I/O error), and still readable now.
  SKCacheFileStamp now;
  if (!CThumbfileCache::ReadFileStamp(pathKey.text, now) || !(now == witness.stamp)) return;
  if (VTFileOutsideFaults() != witness.outsideFaults) return;
  // Whole seconds are compared: a file changed at 100.9 counts as 100, so at 104 it is too fresh
  // and at 105 it passes. A modification time in the future gives a negative age and is refused
  // too.
  if (int64_t(std::time(nullptr)) - now.modificationNs / 1000000000 < kSettledSeconds) return;
  if (::access(pathKey.text.c_str(), R_OK) != 0) return;
  // The lock above ended with its block, so neither the file tests nor this write hold up threads
  // waiting for the mutex.
  m_worker->disk->SaveError(pathKey.text, now, status);
}

// A render that comes before the record's own read reads it itself: what it read is
// witnessed as the record's read is, so its verdict can be kept.
void SKCache::WitnessReadHere(const std::string& path) {
  SKCacheWorker::ReadWitness witness;
  // Fault count and stamp must both be taken before the read starts; a fault or file change during
  // it then shows as a difference in KeepError. When no stamp can be had, no witness is recorded.
  witness.outsideFaults = VTFileOutsideFaults();
  if (!CThumbfileCache::ReadFileStamp(path, witness.stamp)) return;
  m_worker->WitnessRead(path, witness);
}

KIVBitmapBasePtr SKCache::GetBitmap(const RenderSpec& renderSpec, int kind, const DiskUtils::FileInfo& info,
                                    const ItemRef& item) {
  if (renderSpec.size < 1) return {};
  // Held to the end, so entries found here cannot be evicted by another thread meanwhile. It has
  // to be recursive because get_closest locks it again.
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  SKCacheBitmapStore& store = m_worker->bitmaps;
  const bool precache = (renderSpec.hints & SKCacheHints::kPrecache) != 0;
  const bool remote = (renderSpec.hints & SKCacheHints::kRemote) != 0;
  KIVBitmapBasePtr result;
  bool error = false;

  // Must be built as load_best_fastest builds its key, or finished renderings would not be found.
  const std::string exact = MakeMemoryKey(renderSpec, kind, info, 3).text;
  if (BitmapEntry* entry = store.Find(exact)) {
    result = entry->bitmap;
    // A precache probe is not a use, so it does not keep a bitmap from eviction.
    if (!precache) store.Use(exact);
    ++m_worker->hits.memory;
    if (IsErrorTile(result)) {
      // The search goes on for a real picture to show instead of the tile, but with this set
      // nothing is queued, so a failed file is not tried again on each call.
      error = true;
    } else {
      if (kind == 1 && result) {
        // The worker stores the histogram when it makes the bitmap; a hit passes the worker by, so
        // it is done here as well.
        SKImageInfoPtr rec;
        FindImageInfo(renderSpec.pathKey, rec, false);
        if (KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(rec.get())) KIVStoreHistogram(result.get(), local);
      }
      return result;
    }
  }

  bool nearFound = false;
  if (!((renderSpec.hints & SKCacheHints::kPump) && (renderSpec.hints & SKCacheHints::kCacheOnly))) {
    std::string nearKey = ClosestInMemory(store, renderSpec, MakeMemoryKey(renderSpec, kind, info, 1).text, kOtherQuality);
    if (nearKey.empty())
      nearKey = ClosestInMemory(store, renderSpec, MakeMemoryKey(renderSpec, kind, info, 2).text, kOtherQuality);
    if (!nearKey.empty()) {
      // The key came from this store under the same lock, so Find cannot return null.
      result = store.Find(nearKey)->bitmap;
      nearFound = true;
      if (!precache) store.Use(nearKey);
    }
  }

  if (!error && !(renderSpec.hints & SKCacheHints::kCacheOnly)) {
    // A remote item has no local file to ask about, so it starts out as worth requesting.
    bool haveThumbnail = remote, canPreview = remote, nothingToShow = false;
    if (!remote) {
      SKImageInfoPtr rec;
      FindImageInfo(renderSpec.pathKey, rec, false);
      if (rec && rec->infoRead) {
        KIVHaveThumbnail(&m_prefs, rec.get(), &haveThumbnail);
        KIVCanPreview(&m_prefs, rec.get(), &canPreview);
        // Still asked for: the worker answers with the error tile the cell shows.
        nothingToShow = !haveThumbnail && !canPreview && !result;
      } else if (rec) {
        // Asking the library about a shallow record would read the file with the
        // cache's mutex held; the worker finds out unlocked instead.
        haveThumbnail = canPreview = true;
      }
    }
    if (remote || haveThumbnail || canPreview || nothingToShow) {
      Request request;
      request.type = 0;
      request.renderSpec = renderSpec;
      request.kind = kind;
      request.fileInfo = info;
      request.item = item;
      request.requestClass = precache ? 2 : kind != 0 ? 0 : (haveThumbnail && !nearFound) ? 0 : 1;
      request.requestKey = MakeRequestKey(renderSpec, kind);
      bool skip = false;
      if (precache) {
        int8_t rotation = 0;
        bool fromDisk = false, tooBig = false, highQuality = false;
        // Asked without loading, just to learn whether a disk hit would overrun the budget; the
        // file must not be read with the mutex held.
        get_closest(request, rotation, fromDisk, tooBig, highQuality, true);
        skip = tooBig;
      }
      if (!skip && !(result && (result->flags & kKIVBitmapIsReduced))) m_worker->QueueRequest(request);
    }
  }
  return result;
}

bool SKCache::IsInDiskCache(const RenderSpec& renderSpec, int kind, const DiskUtils::FileInfo& info) {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  // Asks the index under the same mode as get_closest, so a copy in another rotation counts as
  // present, but another size or quality does not.
  SKCacheDiskCandidate found;
  return ClosestOnDisk(*m_worker->disk, renderSpec, m_worker->disk->MakeDiskKey(renderSpec, kind, info, false),
                       kDiskGetClosestMode, found);
}

// Picks a source under the lock, then loads it without. The bitmap comes back in its stored
// rotation, which the caller must correct. With noDiskLoad set, a disk hit returns no bitmap and
// loadedFromDisk says that it would have been loaded.
KIVBitmapBasePtr SKCache::get_closest(const Request& request, int8_t& rotation, bool& loadedFromDisk, bool& tooBig,
                                      bool& highQuality, bool noDiskLoad) {
  rotation = 0;
  loadedFromDisk = tooBig = highQuality = false;
  KIVBitmapBasePtr result;
  std::string diskName;
  {
    std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
    const RenderSpec& renderSpec = request.renderSpec;
    const std::string memoryKey = ClosestInMemory(
        m_worker->bitmaps, renderSpec, MakeMemoryKey(renderSpec, request.kind, request.fileInfo, 1).text, kDiskGetClosestMode);
    SKCacheDiskCandidate onDisk;
    const bool diskHit =
        ClosestOnDisk(*m_worker->disk, renderSpec, m_worker->disk->MakeDiskKey(renderSpec, request.kind, request.fileInfo, false),
                      kDiskGetClosestMode, onDisk);
    // Memory wins over disk, as it needs no file read.
    if (!memoryKey.empty()) {
      const BitmapEntry* entry = m_worker->bitmaps.Find(memoryKey);
      result = entry->bitmap;
      rotation = entry->rotation;
      highQuality = (entry->flags & SKCacheEntryFlags::kHighQuality) != 0;
    } else if (diskHit) {
      // A mere question must not refresh the file's place in the disk cache.
      if (!noDiskLoad) m_worker->disk->Use(onDisk.name);
      rotation = onDisk.rotation;
      highQuality = onDisk.highQuality;
      // A square at 4 bytes a pixel is the upper bound for a bitmap with this longer side: size
      // 1024 needs 4194304 bytes. Widening first keeps the product from overflowing.
      const uint64_t needed = uint64_t(renderSpec.size) * uint64_t(renderSpec.size) * 4;
      // Only precaching gives way to the budget; a bitmap needed now is loaded regardless.
      if ((renderSpec.hints & SKCacheHints::kPrecache) && BytesLeftInBudget() < needed) tooBig = true;
      else loadedFromDisk = true;
      diskName = onDisk.name;
    }
  }
  if (loadedFromDisk && !noDiskLoad) {
    result = m_worker->disk->LoadFile(diskName);
    // An unreadable file loses its index entry, so later searches do not pick it again, and the
    // cleared flags send the caller on to decode the photo.
    if (!result || IsErrorTile(result)) {
      SKLog("cache: get_closest: disk cache load failed for %s - purging disk cache key", diskName.c_str());
      result.reset();
      loadedFromDisk = tooBig = false;
      std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
      m_worker->disk->Remove(diskName);
    } else {
      std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
      ++m_worker->hits.disk;
    }
  }
  return result;
}

// Tells whether a rendering is worth a file. A preview at the photo's own rendered size is not,
// unless the type's reload flag is set; thumbnails and scaled previews are.
bool SKCache::DiskDecision(const Request& request, KIVImageInfoRec* rec, int32_t width, int32_t height,
                           bool highQuality, bool rotationSwap) {
  if (request.renderSpec.hints & SKCacheHints::kRemote) return false;
  int32_t rw = 0, rh = 0;
  // When the library gives no usable size, the record's dimensions stand in.
  if (KIVGetRenderedSize(&m_prefs, rec, false, false, !highQuality, &rw, &rh) != 0 || rw == 0 || rh == 0) {
    rw = rec->imageWidth;
    rh = rec->imageHeight;
  }
  // For callers that pass the size of a bitmap already turned. A 4000 by 3000 photo turned once is
  // 3000 by 4000, and without the swap it would look scaled and be saved.
  if (rotationSwap && (request.renderSpec.rotation == 1 || request.renderSpec.rotation == 3)) std::swap(rw, rh);
  bool reload = false;
  KIVGetTypeReloadFlag(rec->typeCode, &reload);
  return reload || request.kind != 1 || width != rw || height != rh;
}

bool SKCache::MakeEmbeddedThumbnail(const Request& request) {
  const RenderSpec& renderSpec = request.renderSpec;
  const std::string key = MakeMemoryKey(renderSpec, 0, request.fileInfo, 4).text;
  {
    // Locked just for the look, so that the decode below does not block other threads.
    std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
    if (m_worker->bitmaps.Find(key)) return false;
  }
  SKImageInfoPtr rec;
  LoadImageInfo(renderSpec.pathKey, rec, false);
  if (!rec) return false;
  int status = 0;
  KIVBitmapBasePtr bitmap(KIVMacLoadThumbnail(&m_prefs, rec.get(), renderSpec.size, renderSpec.displayProfileID, &status));
  if (!bitmap) return false;
  try {
    if (renderSpec.rotation != 0) bitmap->Rotate(renderSpec.rotation);
  } catch (...) {
    SKLog("cache: load_best_fastest: failed to rotate newly loaded image: %s", key.c_str());
    return false;
  }
  bool canPreview = false;
  KIVCanPreview(&m_prefs, rec.get(), &canPreview);
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  // The flag tells GetBitmap that nothing better will come. Without it, GetBitmap goes on asking
  // for the full rendering.
  if (!canPreview || !m_worker->loadFullResolutionThumbnails) bitmap->flags |= kKIVBitmapIsReduced;
  BitmapEntry entry;
  entry.bitmap = bitmap;
  entry.sourceProfileID = kNoProfile;
  entry.rotation = renderSpec.rotation;
  // Marks the entry so that get_closest passes over it; an embedded thumbnail must not become the
  // source of a proper rendering.
  entry.flags = SKCacheEntryFlags::kFromEmbeddedThumbnail;
  entry.sharpened = false;
  entry.displayProfileID = renderSpec.displayProfileID;
  NoteProcessMemory();
  m_worker->bitmaps.Insert(key, std::move(entry));
  return true;
}

KIVBitmapBasePtr SKCache::LoadFileScaled(const ScaledDecoder& decode, int32_t wantedSize, bool precache, int* error,
                                         const std::string& pathForLog) {
  // Status 7 means out of memory. While it lasts and the size is at least 769, the store is purged
  // step by step; once purging is exhausted, the size drops by a quarter each time. A wanted 2000
  // goes to 1500, 1125, 843 and 632, where the last try is made.
  int32_t size = wantedSize;
  int status = 0;
  KIVBitmapBasePtr bitmap(decode(size, &status));
  // A precache decode that failed does not retry and never keeps an out-of-memory tile.
  auto precacheAfterError = [&]() -> KIVBitmapBasePtr {
    if (error) *error = status;
    if (!bitmap || status == 7) return {};
    return bitmap;
  };
  if (status != 0 && precache) return precacheAfterError();
  bool exhausted = false;
  for (;;) {
    if (status != 7 || size < 769) break;
    // Frees whatever the failed try returned before memory is asked for again.
    bitmap.reset();
    // The purge that reports exhaustion is still followed by a try at the same size; shrinking
    // starts on the next round.
    if (!exhausted) exhausted = PurgeStoreBy10MiB();
    else size = static_cast<int32_t>(size * 0.75);
    status = 0;
    bitmap.reset(decode(size, &status));
    if (status != 0 && precache) return precacheAfterError();
  }
  if (error) *error = status;
  if (!bitmap) {
    SKLog("cache: LoadFileScaled: OOM: failed to load any bmap for %s size %d (is_precache=%d) - err=%d",
          pathForLog.c_str(), wantedSize, precache ? 1 : 0, status);
    return {};
  }
  if (status == 0 && size == wantedSize) return bitmap;
  // Keeps GetBitmap from asking again for a full size that memory could not hold. A purge that
  // made the full size possible returned above, unflagged.
  if (status == 0) bitmap->flags |= kKIVBitmapIsReduced;
  SKLog("cache: LoadFileScaled: OOM: loaded bmap at reduced size %d for %s wanted_size %d (is_precache=%d) - err=%d",
        size, pathForLog.c_str(), wantedSize, precache ? 1 : 0, status);
  return bitmap;
}

void SKCache::Rotate_purge_retry(int quarterTurns, KIVBitmapBasePtr& bitmap, bool precache,
                                 const std::function<KIVBitmapBase*(KIVBitmapBase*, int)>& rotate) {
  // Starting as exhausted gives a precache one try and no purge, so it does not push out bitmaps
  // in use.
  bool exhausted = precache;
  KIVBitmapBasePtr copy;
  for (;;) {
    try {
      copy.reset(rotate ? rotate(bitmap.get(), quarterTurns) : bitmap->NewRotated(quarterTurns));
    } catch (...) {
      // An exception counts as a failed allocation, the same as a null result.
      copy.reset();
    }
    if (copy) break;
    if (exhausted) {
      SKLog("cache: Rotate_purge_retry: OOM: failed rotating bitmap, purge attempts exhausted (is_precache=%d)",
            precache ? 1 : 0);
      break;
    }
    exhausted = PurgeStoreBy10MiB();
  }
  // On failure this leaves the caller's bitmap null, not unrotated, so callers must test it.
  bitmap = copy;
}

// Serves one request on a worker: a matching bitmap from memory or disk, else the embedded
// thumbnail, else a decode. The result is turned, sharpened and color managed as asked and stored
// in memory, and the bitmap from before those last two steps may go to disk. The mutex is taken
// for short lookups and updates, not around the decoding.
void SKCache::load_best_fastest(const Request& request) {
  const RenderSpec& renderSpec = request.renderSpec;
  const uint8_t hints = renderSpec.hints;
  const bool precache = (hints & SKCacheHints::kPrecache) != 0;
  const bool remote = (hints & SKCacheHints::kRemote) != 0;
  const bool urgent = (hints & SKCacheHints::kUrgent) != 0;
  const std::string exactKey = MakeMemoryKey(renderSpec, request.kind, request.fileInfo, 3).text;
  {
    std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
    // Another worker may have finished the same rendering since this was queued.
    if (m_worker->bitmaps.Find(exactKey)) return;
  }
  SKImageInfoPtr rec;
  LoadImageInfo(renderSpec.pathKey, rec, true);
  if (!rec) return;
  // The record is still shallow, so the library calls below may read the file; the witness has to
  // be taken before the first of them.
  const bool readHere = !remote && !rec->infoRead;
  if (readHere) {
    WitnessReadHere(renderSpec.pathKey.text);
    SKCacheNoteInfoRead(renderSpec.pathKey.text);
  }

  int8_t rotation = 0;
  bool fromDisk = false, tooBig = false, highQuality = false;
  KIVBitmapBasePtr bitmap = get_closest(request, rotation, fromDisk, tooBig, highQuality, false);
  // A precache whose disk copy does not fit the budget ends here; decoding it anew would need the
  // same memory.
  if (!bitmap && tooBig) return;

  std::string diskName;
  bool exactOnDisk = false;
  {
    std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
    // The full name with suffix. Finding it indexed means that the save at the end can be skipped.
    diskName = m_worker->disk->MakeDiskKey(renderSpec, request.kind, request.fileInfo, true);
    exactOnDisk = m_worker->disk->Contains(diskName);
  }

  if (precache) {
    const bool hq = (hints & SKCacheHints::kHighQuality) != 0;
    int32_t w = 0, h = 0;
    if (KIVGetRenderedSize(&m_prefs, rec.get(), false, false, !hq, &w, &h) != 0 || w == 0 || h == 0) {
      w = rec->imageWidth;
      h = rec->imageHeight;
    }
    bool wouldSave = false;
    if (!exactOnDisk) {
      // A size of 0 by 0 cannot equal the photo's rendered size, so DiskDecision treats the result
      // as scaled.
      if (std::max(w, h) != renderSpec.size) wouldSave = DiskDecision(request, rec.get(), 0, 0, hq, false);
      else wouldSave = DiskDecision(request, rec.get(), w, h, hq, false);
    }
    // Over budget, the work is still worth doing if it ends in a file on disk. A 4000 by 3000
    // rendering is charged 48000000 bytes.
    if (BytesLeftInBudget() < uint64_t(std::max(w, 0)) * uint64_t(std::max(h, 0)) * 4 && !wouldSave) return;
  }

  if (bitmap) {
    try {
      // The search matched the size exactly, so this acts when a cache file's bitmap differs from
      // the size in its index entry.
      if (std::max(bitmap->width, bitmap->height) != renderSpec.size) {
        bitmap.reset(bitmap->NewScaledToFit(renderSpec.size, false));
        if (!bitmap) throw KIVException();
      }
      if (rotation != renderSpec.rotation) {
        // Quarter turns still missing, brought into 0 to 3: wanted 1 with 3 at hand gives -2,
        // hence 2.
        int turns = renderSpec.rotation - rotation;
        if (turns < 0) turns += 4;
        bitmap.reset(bitmap->NewRotated(turns));
        if (!bitmap) throw KIVException();
        rotation = renderSpec.rotation;
      }
    } catch (...) {
      SKLog("cache: load_best_fastest: exception rotating or scaling closest_cached bitmap - discarding (wanted=%s)",
            exactKey.c_str());
      // Clearing all three makes the code below decode the photo as if nothing had been found.
      bitmap.reset();
      rotation = 0;
      fromDisk = false;
    }
  }

  bool isNew = false;
  if (!bitmap && !remote) {
    bool canPreview = false, haveThumbnail = false;
    KIVCanPreview(&m_prefs, rec.get(), &canPreview);
    KIVHaveThumbnail(&m_prefs, rec.get(), &haveThumbnail);
    if (!canPreview && !haveThumbnail) {
      // The file offers no picture at all, so the cell gets an error tile. isNew stays false,
      // which keeps the tile out of the processing and saving steps.
      bitmap.reset(KIVMacCreateErrorBitmap(5, 128));
      if (bitmap) bitmap->flags |= kKIVBitmapIsReduced;
      rotation = renderSpec.rotation;
      highQuality = false;
      // With raw rendering turned off the verdict is the preference's, not the file's.
      if (bitmap && request.kind == 0 && KIVMacRawCanDecode()) KeepError(renderSpec.pathKey, 5, true);
    } else {
      bool fullResolution = true;
      {
        std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
        fullResolution = m_worker->loadFullResolutionThumbnails;
      }
      // With full-resolution thumbnails off, the embedded one is the final answer, so the request
      // ends here whether or not it could be made.
      if (request.kind == 0 && haveThumbnail && !fullResolution) {
        MakeEmbeddedThumbnail(request);
        return;
      }
      // A thumbnail of the cell's size, or one made as the rendering is, is the
      // rendering itself: no stand-in first.
      if (request.kind == 0 && !precache && !KIVThumbnailCoversSize(rec.get(), renderSpec.size) &&
          !KIVThumbnailIsHighQualityThumbnail(rec.get()) && MakeEmbeddedThumbnail(request)) {
        if (canPreview) {
          Request followUp = request;
          followUp.requestClass = 1;
          m_worker->QueueRequestUnlessQueued(followUp);
        }
        return;
      }
      int status = 0;
      if (!canPreview) {
        // With no decoder, a preview or a precache has nothing to make; only a thumbnail wanted
        // now gets the tile.
        if (request.kind != 0 || precache) return;
        // The embedded thumbnail was the only picture and it cannot be read.
        bitmap.reset(KIVMacCreateErrorBitmap(kKIVNoThumbnail, 128));
        if (bitmap) bitmap->flags |= kKIVBitmapIsReduced;
        highQuality = false;
        if (bitmap && KIVMacRawCanDecode()) KeepError(renderSpec.pathKey, kKIVNoThumbnail, true);
      } else if (request.kind == 0) {
        bitmap.reset(
            KIVMacLoadHighQualityThumbnail(&m_prefs, rec.get(), renderSpec.size, renderSpec.displayProfileID, &status));
        highQuality = false;
      } else {
        const bool fast = !(hints & SKCacheHints::kHighQuality);
        KIVImageInfoRec* raw = rec.get();
        // Any request without the urgent hint is handled as a precache here and in the rotation
        // below: the first failure ends it, with no purge and no smaller size.
        bitmap = LoadFileScaled(
            [&](int32_t size, int* out) {
              return KIVMacLoadImageScaled(&m_prefs, raw, size, fast, renderSpec.displayProfileID, out);
            },
            renderSpec.size, !urgent, &status, raw->GetFullPath());
        highQuality = (hints & SKCacheHints::kHighQuality) != 0;
      }
      if (bitmap) {
        isNew = true;
        if (renderSpec.rotation != 0) {
          Rotate_purge_retry(renderSpec.rotation, bitmap, !urgent);
          // Rotation ran out of memory and left null; the test further down then ends the request
          // with nothing stored.
          if (!bitmap) {
            SKLog("cache: load_best_fastest: failed to rotate newly loaded image: %s", exactKey.c_str());
            rotation = 0;
          } else {
            rotation = renderSpec.rotation;
          }
        } else {
          rotation = 0;
        }
      }
    }
  }
  if (!bitmap) return;
  if (!IsErrorTile(bitmap)) {
    // Its picture is had: how the file was read matters no more.
    std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
    m_worker->readWitnesses.erase(renderSpec.pathKey.text);
  }

  // Memory entries hold bitmaps after sharpening and color management, disk files those from
  // before, so just decoded and disk-loaded bitmaps go through these steps.
  const bool fresh = isNew || fromDisk;
  // Keeps the bitmap as it was before the steps below, so the saved file does not depend on
  // sharpening or on the display.
  const KIVBitmapBasePtr unprocessed = bitmap;
  if (!IsErrorTile(bitmap)) {
    if (request.kind == 1) {
      try {
        // Taken before sharpening and color management change the pixels. A failure is logged and
        // the bitmap is still used.
        if (KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(rec.get())) KIVStoreHistogram(bitmap.get(), local);
      } catch (...) {
        SKLog("cache: load_best_fastest: exception calculating histogram for %s", exactKey.c_str());
      }
    }
    if (fresh && renderSpec.sharpen) {
      try {
        NORMUserParams params;
        params.SetSharpenParams(1, 200, 2);
        KIVBitmapBasePtr sharpened(bitmap->NewSharpened(params));
        // A null result or an exception keeps the bitmap as it was; losing this step is better
        // than losing the picture.
        if (sharpened) bitmap = sharpened;
      } catch (...) {
        SKLog("cache: load_best_fastest: exception sharpening image %s", exactKey.c_str());
      }
    }
    if (fresh && !renderSpec.sourceProfileID.empty()) {
      try {
        // Color management takes this class alone; any other bitmap is stored unmanaged.
        if (auto* mac = dynamic_cast<KIVMacBitmap*>(bitmap.get())) {
          KIVBitmapBasePtr managed(CColorManagement::GetColorManagement()->CreateColorManagedBitmap(
              &m_prefs, mac, rec.get(), renderSpec.displayProfileID));
          if (managed) bitmap = managed;
        }
      } catch (...) {
        SKLog("cache: load_best_fastest: exception creating color managed image %s", exactKey.c_str());
      }
    }
  }

  {
    std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
    BitmapEntry entry;
    entry.bitmap = bitmap;
    entry.sourceProfileID = renderSpec.sourceProfileID;
    entry.rotation = rotation;
    entry.flags = highQuality ? SKCacheEntryFlags::kHighQuality : 0;
    entry.sharpened = renderSpec.sharpen;
    entry.displayProfileID = renderSpec.displayProfileID;
    // Removed before the budget test, so a precache that fails it leaves no older entry under this
    // key.
    m_worker->bitmaps.Remove(exactKey);
    NoteProcessMemory();
    // A precache must fit into free budget and evicts nothing for itself; when it does not fit, it
    // can still be saved to disk below. Other requests are inserted regardless.
    if (!(precache && SKCacheBitmapStore::MemorySize(entry) > BytesLeftInBudget()))
      m_worker->bitmaps.Insert(exactKey, std::move(entry));
  }

  // A disk copy in another rotation also counts as fresh, so its turned version is saved under its
  // own name. The bitmap is already turned here, hence the rotation swap in DiskDecision.
  if (!(unprocessed->flags & (kKIVBitmapIsErrorTile | kKIVBitmapIsSRGB)) && fresh && !exactOnDisk &&
      DiskDecision(request, rec.get(), unprocessed->width, unprocessed->height, highQuality, true)) {
    // Raised for the length of the save and lowered after it. The catch below keeps an exception
    // from skipping the lowering.
    m_worker->RaiseActiveLimit();
    m_worker->AddFinished(request);
    try {
      DiskUtils::FileInfo entry;
      if (m_worker->disk->SaveFile(unprocessed, diskName, entry)) {
        // The file is written without the lock and indexed after it succeeded, so a lookup cannot
        // find a half-written one.
        std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
        m_worker->disk->InsertSaved(diskName, entry);
      }
    } catch (...) {
      SKLog("cache: load_best_fastest: exception saving to disk cache for image %s", exactKey.c_str());
    }
    m_worker->LowerActiveLimit();
  }
}
