// Non-destructive edits: a metadata rewrite that leaves the pixels alone moves
// every cached rendering of the file's old version, in memory and on disk, to
// the keys and names of its new version instead of letting them be made again.
//
// The image cache's `SKCache::begin_nondestructive_edit` and
// `SKCache::end_nondestructive_edit` are built on the functions here: the cache
// keeps `SKCache::EditRecord` as SKCacheEditRecord, gives its bitmap store to the
// memory move through SKEditBitmapStore and its disk-cache index to the disk move.
//
// Threads: any; the writer has paused the cache's workers. SKEndNonDestructiveEdit
// holds the index's lock (the cache's mutex) for its whole run; the store's
// operations are called with it held.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/DiskUtils.h"
#include "Foundation/StringKey.h"

class SKDiskCacheIndex;

// What the writer notes before the write: the path key and the file's information.
struct SKCacheEditRecord {
  string_key pathKey;
  DiskUtils::FileInfo fileInfo;
};

// The record of an edit; touches no store and takes no lock.
SKCacheEditRecord SKBeginNonDestructiveEdit(const string_key& pathKey, const DiskUtils::FileInfo& before);

// The fields of a render request that memory keys are made of.
struct SKEditRenderRequest {
  string_key pathKey;
  std::string sourceProfileID;
  int32_t size = 0;
  int8_t rotation = 0;
  bool sharpen = false;
  uint32_t displayProfileID = 0;
  uint8_t hints = 0;  // 0x10 high quality
};

// One stored bitmap as the move sees it.
struct SKEditBitmapEntry {
  bool hasBitmap = false;
  int32_t width = 0;  // of the bitmap actually stored
  int32_t height = 0;
  std::string sourceProfileID;
  int8_t rotation = 0;
  uint8_t flags = 0;  // 0x01 made from the embedded thumbnail, 0x02 high quality
  bool sharpened = false;
  uint32_t displayProfileID = 0;
};

// The bitmap store as the memory move uses it; the image cache implements it over
// its store and its memory keys. Called with the cache's mutex held.
class SKEditBitmapStore {
 public:
  virtual ~SKEditBitmapStore() = default;
  // The memory key of the request at level 0..4 for the kind and file version.
  virtual std::string MakeMemoryKey(const SKEditRenderRequest& request, int kind, const DiskUtils::FileInfo& info,
                                    int level) = 0;
  // The stored keys that begin with the prefix, in key order.
  virtual std::vector<std::string> KeysWithPrefix(const std::string& prefix) = 0;
  // Describes the entry of the key; false when the store no longer has it.
  virtual bool DescribeEntry(const std::string& key, SKEditBitmapEntry& out) = 0;
  // Removes the entry of `from` and inserts that same entry under `to` (which may
  // equal `from`) as a store insertion does.
  virtual void MoveEntry(const std::string& from, const std::string& to) = 0;
};

// Moves every bitmap of the edit's old file version (thumbnails, then previews) to
// the new version's keys: level 4 for bitmaps from the embedded thumbnail, level 3
// with the size of the bitmap actually stored for the others.
void SKMoveBitmapsForEdit(SKEditBitmapStore& store, const SKCacheEditRecord& edit, const string_key& pathKey,
                          const DiskUtils::FileInfo& after);
// Moves every indexed disk file of the old version (thumbnails, then previews) to
// the new version's name, keeping its size, quality and rotation suffix; the
// rename's outcome is not checked (a missing file is dropped when loaded).
void SKMoveDiskFilesForEdit(SKDiskCacheIndex& index, const SKCacheEditRecord& edit, const string_key& pathKey,
                            const DiskUtils::FileInfo& after);
// Both moves, memory first, under the index's lock.
void SKEndNonDestructiveEdit(SKEditBitmapStore& store, SKDiskCacheIndex& index, const SKCacheEditRecord& edit,
                             const string_key& pathKey, const DiskUtils::FileInfo& after);
