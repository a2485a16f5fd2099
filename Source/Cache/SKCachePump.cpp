// The two periodic passes in which the cache asks the open documents what their
// viewers need now and what they would like precached. Main thread.
#include <algorithm>
#include <vector>

#include "Cache/SKCache.h"
#include "Cache/SKCacheDocuments.h"
#include "Cache/SKCacheWorker.h"
#include "Foundation/PathUtils.h"

namespace {

void SortByPriorityLargestFirst(std::vector<DocumentItem>& items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const DocumentItem& a, const DocumentItem& b) { return a.priority > b.priority; });
}

// Asks the item's viewer for its bitmap; the request GetBitmap queues is what counts.
void AskForBitmap(KIVPrefs* prefs, const DocumentItem& item, uint8_t hints) {
  SKCacheDocuments& documents = SKCacheGetDocuments();
  try {
    if (item.thumbnail)
      documents.ItemThumbnailBitmap(prefs, item.document, item.cell, item.size, hints, item.displayProfileID);
    else
      documents.ItemPreviewBitmap(prefs, item.document, item.cell, item.size, hints, item.displayProfileID);
  } catch (...) {
  }
}

}  // namespace

void SKCache::SplitItems(const std::vector<DocumentItem>& items, std::vector<DocumentItem>& needed) {
  SKCacheDocuments& documents = SKCacheGetDocuments();
  for (const DocumentItem& item : items) {
    std::string folder, pathKey;
    if (documents.CachedImageAt(item.document, item.cell, folder, pathKey) && PathUtils::IsMacAliasURL(folder)) {
      // Remote items are served only from what the remote registry holds.
      std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
      if (m_worker->disk->IsRemoteRegistered(pathKey)) needed.push_back(item);
    } else {
      needed.push_back(item);
    }
  }
}

void SKCache::QueryNeededItems() {
  {
    std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
    // The application's tick: a lull that has lasted frees the room held for decodes.
    if (m_worker->workersIdle && m_worker->queue.Empty() && m_worker->extracting == 0) NoteWorkersIdle();
    if (!m_pumpEnabled) return;
  }
  SKCacheDocuments& documents = SKCacheGetDocuments();
  std::vector<DocumentHandle*> docs;
  documents.GetDocuments(docs);
  QueueingPass pass(*this);
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  std::vector<DocumentItem> items, needed;
  for (DocumentHandle* doc : docs) documents.QueryNeededDocumentItems(doc, items);
  SplitItems(items, needed);
  SortByPriorityLargestFirst(needed);
  m_worker->queue.RemoveWithHints(SKCacheHints::kPump);
  uint64_t visible = 0;
  for (const DocumentItem& item : needed) {
    const uint8_t hints = item.primary ? 0x42 : item.secondary ? 0x02 : 0x03;
    if (item.primary || item.secondary) visible += GetBitmapMemorySize(item.size, item.size);
    AskForBitmap(&m_prefs, item, hints);
  }
  m_worker->budget.visibleBytes = static_cast<uint32_t>(std::min<uint64_t>(visible, UINT32_MAX));
  ReevaluateBudget();
}

void SKCache::QueryPrecacheItems() {
  {
    std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
    if (!m_pumpEnabled || !m_worker->queue.Empty()) return;
  }
  SKCacheDocuments& documents = SKCacheGetDocuments();
  std::vector<DocumentHandle*> docs;
  documents.GetDocuments(docs);
  std::vector<DocumentItem> items, needed;
  for (DocumentHandle* doc : docs) documents.QueryPrecachedDocumentItems(doc, items);
  SplitItems(items, needed);
  if (needed.empty()) return;
  SortByPriorityLargestFirst(needed);
  QueueingPass pass(*this);
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  for (const DocumentItem& item : needed) AskForBitmap(&m_prefs, item, SKCacheHints::kPrecache);
}
