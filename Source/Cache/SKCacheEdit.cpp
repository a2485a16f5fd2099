// The image cache's non-destructive edit sessions over its bitmap store and disk index.
#include <mutex>

#include "Cache/SKCache.h"
#include "Cache/SKCacheWorker.h"
#include "Cache/SKDiskCacheIndex.h"
#include "Cache/NonDestructiveEdit.h"

namespace {

// The memory move's view of the cache's store; used with the cache's mutex held.
class CacheEditStore : public SKEditBitmapStore {
 public:
  // Holds a reference, so the store must outlive this object; end_nondestructive_edit makes one on
  // its stack for a single move.
  explicit CacheEditStore(SKCacheBitmapStore& store) : m_store(store) {}

  std::string MakeMemoryKey(const SKEditRenderRequest& request, int kind, const DiskUtils::FileInfo& info,
                            int level) override {
    // The request is copied field by field into a RenderSpec so that the cache's own key function
    // names the bitmap; keys made for the move then match those the cache stored under.
    SKCache::RenderSpec renderSpec;
    renderSpec.pathKey = request.pathKey;
    renderSpec.sourceProfileID = request.sourceProfileID;
    renderSpec.size = request.size;
    renderSpec.rotation = request.rotation;
    renderSpec.sharpen = request.sharpen;
    renderSpec.displayProfileID = request.displayProfileID;
    renderSpec.hints = request.hints;
    return SKCache::MakeMemoryKey(renderSpec, kind, info, level).text;
  }
  std::vector<std::string> KeysWithPrefix(const std::string& prefix) override { return m_store.KeysWithPrefix(prefix); }
  bool DescribeEntry(const std::string& key, SKEditBitmapEntry& out) override {
    const SKCache::BitmapEntry* entry = m_store.Find(key);
    if (!entry) return false;
    // Clears whatever a reused record held; without a bitmap, width and height keep their
    // defaults.
    out = SKEditBitmapEntry();
    out.hasBitmap = static_cast<bool>(entry->bitmap);
    if (entry->bitmap) {
      out.width = entry->bitmap->width;
      out.height = entry->bitmap->height;
    }
    out.sourceProfileID = entry->sourceProfileID;
    out.rotation = entry->rotation;
    out.flags = entry->flags;
    out.sharpened = entry->sharpened;
    out.displayProfileID = entry->displayProfileID;
    return true;
  }
  void MoveEntry(const std::string& from, const std::string& to) override {
    const SKCache::BitmapEntry* entry = m_store.Find(from);
    if (!entry) return;
    // The copy must come before Remove, which destroys the entry the pointer refers to.
    SKCache::BitmapEntry moved = *entry;
    m_store.Remove(from);
    // Insert replaces an entry already under the new key, puts the moved one at the front of the
    // recency order and may evict others to fit it.
    m_store.Insert(to, std::move(moved));
  }

 private:
  SKCacheBitmapStore& m_store;
};

}  // namespace

SKCache::EditRecord SKCache::begin_nondestructive_edit(const string_key& pathKey, const DiskUtils::FileInfo& before) {
  // Takes no lock, as it touches neither store nor index; the returned record is what
  // end_nondestructive_edit needs later.
  return SKBeginNonDestructiveEdit(pathKey, before);
}

void SKCache::end_nondestructive_edit(const EditRecord& edit, const string_key& pathKey,
                                      const DiskUtils::FileInfo& after) {
  // One mutex guards both the bitmaps and the disk index, so other threads holding it see either
  // the state before the whole move or the state after it.
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  CacheEditStore store(m_worker->bitmaps);
  // Only the thumbnail-file store keeps an index; the null store has no files to move.
  if (auto* disk = dynamic_cast<SKThumbfileDiskStore*>(m_worker->disk.get()))
    SKEndNonDestructiveEdit(store, disk->Index(), edit, pathKey, after);
  else
    SKMoveBitmapsForEdit(store, edit, pathKey, after);
}
