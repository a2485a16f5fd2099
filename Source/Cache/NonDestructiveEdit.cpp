/*
 * Re-keys the cached renderings of a photo whose metadata was rewritten while its pixels stayed
 * the same. A record taken before the write holds the old path and file information; after the
 * write it yields the old prefixes, and the entries found under them go to names made from the new
 * information. Bitmaps in memory move first, then the disk index and its files, with the index's
 * lock held over both.
 */
#include "Cache/NonDestructiveEdit.h"

#include <algorithm>
#include <mutex>

#include "Cache/CThumbfileCache.h"
#include "Cache/SKDiskCacheIndex.h"
#include "Foundation/SKLog.h"

namespace {

constexpr uint8_t kHintHighQuality = 0x10;
constexpr uint8_t kEntryFromEmbeddedThumbnail = 0x01;
constexpr uint8_t kEntryHighQuality = 0x02;
constexpr int kLevelPrefix = 0;
constexpr int kLevelExact = 3;
constexpr int kLevelEmbeddedThumbnail = 4;

}  // namespace

SKCacheEditRecord SKBeginNonDestructiveEdit(const string_key& pathKey, const DiskUtils::FileInfo& before) {
  return SKCacheEditRecord{pathKey, before};
}

void SKMoveBitmapsForEdit(SKEditBitmapStore& store, const SKCacheEditRecord& edit, const string_key& pathKey,
                          const DiskUtils::FileInfo& after) {
  SKEditRenderRequest old;
  old.pathKey = edit.pathKey;
  for (int kind = 0; kind < 2; ++kind) {
    // Level 0 covers no more than file version, path and kind, so the other fields of `old` can
    // stay at their defaults and one prefix finds all sizes, rotations and profiles.
    const std::string prefix = store.MakeMemoryKey(old, kind, edit.fileInfo, kLevelPrefix);
    // Collected first: the new keys may share the old prefix when the file did not change.
    const std::vector<std::string> keys = store.KeysWithPrefix(prefix);
    for (const std::string& key : keys) {
      SKEditBitmapEntry entry;
      if (!store.DescribeEntry(key, entry)) {
        SKLog("cache: end_nondestructive_edit: ERROR: key '%s' vanished from image cache", key.c_str());
        continue;
      }
      SKEditRenderRequest moved;
      moved.pathKey = pathKey;
      moved.sourceProfileID = entry.sourceProfileID;
      // The size actually stored: a bitmap made smaller after running out of memory
      // must not pass for the size that was asked for.
      moved.size = entry.hasBitmap ? std::max(entry.width, entry.height) : 0;
      moved.rotation = entry.rotation;
      moved.sharpen = entry.sharpened;
      moved.displayProfileID = entry.displayProfileID;
      moved.hints = (entry.flags & kEntryHighQuality) ? kHintHighQuality : 0;
      // A level 4 key holds neither size nor quality, so for embedded thumbnails those two fields
      // have no effect on the new key.
      const int level = (entry.flags & kEntryFromEmbeddedThumbnail) ? kLevelEmbeddedThumbnail : kLevelExact;
      store.MoveEntry(key, store.MakeMemoryKey(moved, kind, after, level));
    }
  }
}

void SKMoveDiskFilesForEdit(SKDiskCacheIndex& index, const SKCacheEditRecord& edit, const string_key& pathKey,
                            const DiskUtils::FileInfo& after) {
  std::lock_guard<std::recursive_mutex> hold(index.GetLock());
  for (int kind = 0; kind < 2; ++kind) {
    const std::string oldBase =
        CThumbfileCache::MakeCacheFileName(edit.pathKey.text, 0, false, 0, kind != 0, edit.fileInfo, false);
    // An empty prefix would match every indexed name and move other photos' files too.
    if (oldBase.empty()) continue;
    const std::vector<SKDiskCacheEntry> entries = index.EntriesWithPrefix(oldBase);
    for (const SKDiskCacheEntry& collected : entries) {
      const std::string& oldName = collected.key.text;
      SKDiskCacheEntry entry;
      if (!index.Find(collected.key, &entry)) {
        SKLog("cache: end_nondestructive_edit: ERROR: key '%s' vanished from disk cache", oldName.c_str());
        continue;
      }
      const std::string newBase = CThumbfileCache::MakeCacheFileName(
          pathKey.text, 0, CThumbfileCache::IsHighQualityName(oldName), 0, kind != 0, after, false);
      // A new path that cannot be named keeps the file where the index has it.
      if (newBase.empty()) continue;
      // Remove comes before Insert because the two names are equal when the file information did
      // not change; the other way round the entry just inserted would be dropped.
      index.Remove(collected.key);
      // The last 14 characters carry over: a base ending in "#a.jpg" and an old name ending in
      // "#0256#h#0#.jpg" give "#a.jpg#0256#h#0#.jpg".
      const std::string newName = CThumbfileCache::ApplyNameSuffix(newBase, oldName);
      entry.info.name = newName;
      index.Insert(string_key(newName), entry.info);
      index.Files().RenameFile(oldName, newName);
    }
  }
}

void SKEndNonDestructiveEdit(SKEditBitmapStore& store, SKDiskCacheIndex& index, const SKCacheEditRecord& edit,
                             const string_key& pathKey, const DiskUtils::FileInfo& after) {
  // The mutex is recursive, so the disk move can lock it again.
  std::lock_guard<std::recursive_mutex> hold(index.GetLock());
  SKMoveBitmapsForEdit(store, edit, pathKey, after);
  SKMoveDiskFilesForEdit(index, edit, pathKey, after);
}
