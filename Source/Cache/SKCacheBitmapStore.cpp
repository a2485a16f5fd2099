/*
 * Keeps a map from key to entry beside a list of keys in order of use; each map node holds its
 * key's place in the list, so a key moves to the front or goes without a search of the list.
 * Insert, Remove and Evict change map, list and byte count together. The budget half turns the
 * user's total, less what is held outside the store, into a byte bound with a floor under it.
 */
#include "Cache/SKCacheBitmapStore.h"

#include <algorithm>

SKCache::BitmapEntry* SKCacheBitmapStore::Find(const std::string& key) {
  auto it = m_entries.find(key);
  return it == m_entries.end() ? nullptr : &it->second.entry;
}

void SKCacheBitmapStore::Use(const std::string& key) {
  auto it = m_entries.find(key);
  if (it == m_entries.end()) return;
  // Splice relinks the list node, so the position kept in the map stays valid.
  m_recency.splice(m_recency.begin(), m_recency, it->second.position);
}

uint32_t SKCacheBitmapStore::MemorySize(const SKCache::BitmapEntry& entry) {
  if (!entry.bitmap) return 0;
  const size_t bytes = entry.bitmap->GetMemorySize();
  return bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes);
}

void SKCacheBitmapStore::Insert(const std::string& key, SKCache::BitmapEntry entry) {
  // The old bitmap's bytes must be off the count before Evict measures the room, or other entries
  // would go needlessly.
  Remove(key);
  const uint32_t bytes = MemorySize(entry);
  Evict(bytes);
  m_recency.push_front(key);
  m_entries[key] = Node{std::move(entry), m_recency.begin()};
  inUse += bytes;
}

void SKCacheBitmapStore::Remove(const std::string& key) {
  auto it = m_entries.find(key);
  if (it == m_entries.end()) return;
  const uint32_t bytes = MemorySize(it->second.entry);
  // The size is measured anew, so a bitmap that grew since Insert could exceed the count; it stops
  // at 0 instead of wrapping.
  inUse = inUse >= bytes ? inUse - bytes : 0;
  m_recency.erase(it->second.position);
  // Evict passes a reference to the list's own string, which the line above destroyed, so this
  // erases by iterator and not by key.
  m_entries.erase(it);
}

void SKCacheBitmapStore::Evict(uint64_t extra) {
  while (!m_entries.empty() && uint64_t(inUse) + extra > uint64_t(limit)) Remove(m_recency.back());
}

std::vector<std::string> SKCacheBitmapStore::KeysWithPrefix(const std::string& prefix) const {
  std::vector<std::string> out;
  for (auto it = m_entries.lower_bound(prefix); it != m_entries.end(); ++it) {
    if (it->first.compare(0, prefix.size(), prefix) != 0) break;
    out.push_back(it->first);
  }
  return out;
}

void SKCacheMemoryBudget::SetTotal(uint32_t megabytes) {
  // 4096 megabytes would wrap to 0 in 32 bits; the cap is tested before multiplying.
  total = megabytes <= 1024 ? megabytes * 1048576u : 1073741824u;
}

void SKCacheMemoryBudget::SetClient(const std::string& name, int32_t bytes) {
  auto it = clients.find(name);
  if (it != clients.end()) {
    clientBytes -= it->second;
    clients.erase(it);
  }
  if (bytes != 0) {
    clients[name] = bytes;
    clientBytes += bytes;
  }
}

uint32_t SKCacheMemoryBudget::ComputeLimit(size_t imageInfoRecords) const {
  return ComputeLimitForRecordBytes(uint64_t(imageInfoRecords) * kBytesPerImageInfo);
}

uint32_t SKCacheMemoryBudget::ComputeLimitForRecordBytes(uint64_t records) const {
  // Signed client bytes may be negative; the floor never goes below the least limit.
  int64_t floor = int64_t(visibleBytes) + int64_t(clientBytes);
  floor = std::clamp<int64_t>(floor, kLeastLimit, UINT32_MAX);
  // The larger of the two counts, not their sum. With a total of 104857600 and 2684000 held,
  // 102173600 remain; when more is held than the total, the result is 0 and the floor takes over.
  const uint64_t held = std::max(records, besideStoreBytes + unseenGrowthBytes);
  int64_t limit = held > total ? 0 : int64_t(total - held);
  if (limit < floor) limit = floor;
  return static_cast<uint32_t>(limit);
}
