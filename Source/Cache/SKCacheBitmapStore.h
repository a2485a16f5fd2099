// The image cache's memory store of bitmaps, bounded in bytes and evicted least
// recently used first, and the budget arithmetic that sets its bound.
//
// Threads: none of its own; every call is made with the image cache's mutex held.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "Cache/SKCache.h"

class SKCacheBitmapStore {
 public:
  // The entry of the key, or null.
  SKCache::BitmapEntry* Find(const std::string& key);
  // Front of the recency list; nothing for an unknown key.
  void Use(const std::string& key);
  // Replaces any entry of the key, evicting first to make room; a bitmap bigger
  // than the limit empties the store and is still stored.
  void Insert(const std::string& key, SKCache::BitmapEntry entry);
  void Remove(const std::string& key);
  // Evicts from the back while in use + extra exceeds the limit.
  void Evict(uint64_t extra);
  // Keys that begin with the prefix, in key order.
  std::vector<std::string> KeysWithPrefix(const std::string& prefix) const;
  // Removes every entry the predicate accepts.
  template <class Pred>
  void RemoveIf(Pred pred) {
    std::vector<std::string> doomed;
    for (const auto& [key, node] : m_entries)
      if (pred(node.entry)) doomed.push_back(key);
    for (const std::string& key : doomed) Remove(key);
  }
  // Keys from the most recently used to the least.
  std::vector<std::string> KeysByRecency() const {
    return std::vector<std::string>(m_recency.begin(), m_recency.end());
  }
  size_t Count() const { return m_entries.size(); }

  static uint32_t MemorySize(const SKCache::BitmapEntry& entry);

  uint32_t limit = 0;
  uint32_t inUse = 0;

 private:
  struct Node {
    SKCache::BitmapEntry entry;
    std::list<std::string>::iterator position;
  };
  std::map<std::string, Node> m_entries;
  std::list<std::string> m_recency;
};

// The user's memory budget and what it must leave the store.
struct SKCacheMemoryBudget {
  // The least a cached image-info record counts; a record is charged what it holds
  // when that is more.
  static constexpr uint32_t kBytesPerImageInfo = 2684;
  static constexpr uint32_t kLeastLimit = 8388608;

  uint32_t total = 0;
  // The most the process was seen to hold beside the store (decodes in flight,
  // records, documents, libraries), when the cache counts it; the store leaves room
  // for it so that the whole process stays within the total.
  uint64_t besideStoreBytes = 0;
  // The most that what is held beside the store grew between two looks while the
  // workers worked: it grew unseen then (decodes start and end between two stored
  // bitmaps), and the store leaves room for it to do so again.
  uint64_t unseenGrowthBytes = 0;
  // What the last look saw beside the store (0 before the first).
  uint64_t lastSeenBesideBytes = 0;
  uint32_t visibleBytes = 0;
  int32_t clientBytes = 0;
  std::map<std::string, int32_t> clients;

  // total = megabytes MiB, at most 1 GiB.
  void SetTotal(uint32_t megabytes);
  // Records the client's bytes (0 removes it).
  void SetClient(const std::string& name, int32_t bytes);
  // The store's bound for that many image-info records at the least charge.
  uint32_t ComputeLimit(size_t imageInfoRecords) const;
  // The store's bound when the image-info records count that many bytes (or what is
  // held beside the store, when that is more: the records are part of it).
  uint32_t ComputeLimitForRecordBytes(uint64_t recordBytes) const;
};
