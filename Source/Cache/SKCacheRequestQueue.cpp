/*
 * Orders requests in a map by a signed queue key and serves them from its largest end, while a
 * second map finds the queue keys of a request key. Both maps change together: Push fills them,
 * and removals call Unindex before the entry goes.
 */
#include "Cache/SKCacheRequestQueue.h"

namespace {
constexpr int64_t kClassStep = 1000000;
}

// With sequence 5, class 0 gives 1000005, class 1 gives 5 and any other class -999995, hence the
// signed key.
int64_t SKCacheRequestQueue::QueueKey(uint64_t sequence, int requestClass) {
  const int64_t s = static_cast<int64_t>(sequence);
  if (requestClass == 0) return s + kClassStep;
  if (requestClass == 1) return s;
  return s - kClassStep;
}

void SKCacheRequestQueue::Push(const SKCache::Request& request) {
  const uint64_t s = m_sequence++;
  const int64_t key = QueueKey(s, request.requestClass);
  auto [it, inserted] = m_queue.insert_or_assign(key, request);
  (void)inserted;
  m_byRequestKey[it->second.requestKey].insert(key);
}

void SKCacheRequestQueue::Unindex(Entry it) {
  auto found = m_byRequestKey.find(it->second.requestKey);
  if (found == m_byRequestKey.end()) return;
  found->second.erase(it->first);
  // Contains tests only for the key's presence, so an empty set left here would report a request
  // that is gone.
  if (found->second.empty()) m_byRequestKey.erase(found);
}

SKCacheRequestQueue::Entry SKCacheRequestQueue::Erase(Entry it) {
  Unindex(it);
  return m_queue.erase(it);
}

bool SKCacheRequestQueue::PushUnlessQueued(const SKCache::Request& request) {
  if (Contains(request.requestKey)) return false;
  Push(request);
  return true;
}

bool SKCacheRequestQueue::Queue(const SKCache::Request& request) {
  if ((request.renderSpec.hints & SKCacheHints::kPrecache) && Contains(request.requestKey)) return false;
  // The replacement gets a new sequence number, so asking again moves a request ahead of older
  // ones in its class.
  Remove(request.requestKey);
  Push(request);
  return true;
}

bool SKCacheRequestQueue::Take(SKCache::Request& out) {
  if (m_queue.empty()) return false;
  auto last = std::prev(m_queue.end());
  // Unindex reads the entry's request key, so it must run before the move below empties it.
  Unindex(last);
  out = std::move(last->second);
  m_queue.erase(last);
  return true;
}

bool SKCacheRequestQueue::Contains(const string_key& requestKey) const {
  return m_byRequestKey.count(requestKey) != 0;
}

void SKCacheRequestQueue::Remove(const string_key& requestKey) {
  // The oldest of the key goes first, as a walk from the front would find it.
  auto found = m_byRequestKey.find(requestKey);
  if (found == m_byRequestKey.end()) return;
  // One entry goes per call; others that Push queued under the same key stay.
  auto it = m_queue.find(*found->second.begin());
  if (it != m_queue.end()) Erase(it);
}

void SKCacheRequestQueue::RemoveWithHints(uint8_t hints) {
  for (auto it = m_queue.begin(); it != m_queue.end();) {
    if (it->second.renderSpec.hints & hints) it = Erase(it);
    else ++it;
  }
}

void SKCacheRequestQueue::RemoveWithPrefix(const std::string& prefix) {
  for (auto it = m_queue.begin(); it != m_queue.end();) {
    if (it->second.requestKey.text.compare(0, prefix.size(), prefix) == 0) it = Erase(it);
    else ++it;
  }
}

std::vector<std::string> SKCacheRequestQueue::KeysInTakeOrder() const {
  std::vector<std::string> out;
  for (auto it = m_queue.rbegin(); it != m_queue.rend(); ++it) out.push_back(it->second.requestKey.text);
  return out;
}
