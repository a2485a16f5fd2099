// The image cache's one priority queue of requests: class 0 before 1 before 2,
// the newest first within a class, served from the largest queue key.
//
// Threads: none of its own; every call is made with the image cache's mutex held.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Cache/SKCache.h"

class SKCacheRequestQueue {
 public:
  // Queues the request with a new queue key from its class.
  void Push(const SKCache::Request& request);
  // Queues it unless one of the same request key is queued; true when queued.
  bool PushUnlessQueued(const SKCache::Request& request);
  // Queues it by the rules of an ordinary request: a precache request never
  // displaces a queued one of its key, any other replaces it. True when queued.
  bool Queue(const SKCache::Request& request);
  // Takes the request with the largest key; false when the queue is empty.
  bool Take(SKCache::Request& out);
  bool Contains(const string_key& requestKey) const;
  void Remove(const string_key& requestKey);
  // Removes every request whose hints have any of the bits.
  void RemoveWithHints(uint8_t hints);
  // Removes every request whose request key text begins with the prefix.
  void RemoveWithPrefix(const std::string& prefix);
  bool Empty() const { return m_queue.empty(); }
  size_t Size() const { return m_queue.size(); }
  // Request keys in the order Take would hand them out.
  std::vector<std::string> KeysInTakeOrder() const;

  static int64_t QueueKey(uint64_t sequence, int requestClass);

 private:
  using Entry = std::map<int64_t, SKCache::Request>::iterator;
  void Unindex(Entry it);
  Entry Erase(Entry it);

  std::map<int64_t, SKCache::Request> m_queue;
  // Queue keys by request key, so that lookups do not walk a queue of thousands.
  std::unordered_map<string_key, std::set<int64_t>, string_key_hash> m_byRequestKey;
  uint64_t m_sequence = 0;
};
