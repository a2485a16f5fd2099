#include "Cache/SKCacheRequestQueue.h"

namespace {
constexpr int64_t kClassStep = 1000000;
}

int64_t SKCacheRequestQueue::QueueKey(uint64_t sequence, int requestClass) {
  const int64_t s = static_cast<int64_t>(sequence);
  if (requestClass == 0) return s + kClassStep;
  if (requestClass == 1) return s;
  return s - kClassStep;
}

void SKCacheRequestQueue::Push(const SKCache::Request& request) {
  const uint64_t s = m_sequence++;
  m_queue[QueueKey(s, request.requestClass)] = request;
}

bool SKCacheRequestQueue::PushUnlessQueued(const SKCache::Request& request) {
  if (Contains(request.requestKey)) return false;
  Push(request);
  return true;
}

bool SKCacheRequestQueue::Queue(const SKCache::Request& request) {
  if ((request.renderSpec.hints & SKCacheHints::kPrecache) && Contains(request.requestKey)) return false;
  Remove(request.requestKey);
  Push(request);
  return true;
}

bool SKCacheRequestQueue::Take(SKCache::Request& out) {
  if (m_queue.empty()) return false;
  auto last = std::prev(m_queue.end());
  out = std::move(last->second);
  m_queue.erase(last);
  return true;
}

bool SKCacheRequestQueue::Contains(const string_key& requestKey) const {
  for (const auto& [key, request] : m_queue)
    if (request.requestKey == requestKey) return true;
  return false;
}

void SKCacheRequestQueue::Remove(const string_key& requestKey) {
  for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
    if (it->second.requestKey == requestKey) {
      m_queue.erase(it);
      return;
    }
  }
}

void SKCacheRequestQueue::RemoveWithHints(uint8_t hints) {
  for (auto it = m_queue.begin(); it != m_queue.end();) {
    if (it->second.renderSpec.hints & hints) it = m_queue.erase(it);
    else ++it;
  }
}

void SKCacheRequestQueue::RemoveWithPrefix(const std::string& prefix) {
  for (auto it = m_queue.begin(); it != m_queue.end();) {
    if (it->second.requestKey.text.compare(0, prefix.size(), prefix) == 0) it = m_queue.erase(it);
    else ++it;
  }
}

std::vector<std::string> SKCacheRequestQueue::KeysInTakeOrder() const {
  std::vector<std::string> out;
  for (auto it = m_queue.rbegin(); it != m_queue.rend(); ++it) out.push_back(it->second.requestKey.text);
  return out;
}
