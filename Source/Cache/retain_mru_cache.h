// A cache of shared values that never evicts a value someone else still holds:
// entries handed out sit in a retained map until only the cache holds them, then
// move to a bounded recency part, which evicts its least recently inserted entries
// by weight. Keys are string_keys ordered by their text. Each element carries the
// bytes it is charged, and the cache keeps their sum over both parts.
//
// Threads: none of its own; the owner serialises every call (the image cache's mutex).
#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/StringKey.h"

// The holder of one shared pointer, as the cache stores it.
template <class K, class P>
class retain_mru_cache_rc_ptr_wrapper {
 public:
  retain_mru_cache_rc_ptr_wrapper() = default;
  explicit retain_mru_cache_rc_ptr_wrapper(P p) : ptr(std::move(p)) {}
  virtual ~retain_mru_cache_rc_ptr_wrapper() = default;

  virtual size_t GetWeight() const { return 1; }
  virtual void OnTouch() {}
  // Called with the key just before the element leaves the recency part.
  virtual void OnEvict(const K&) {}
  // Holders of the pointer, this one included; 0 when empty.
  virtual long GetUseCount() const { return ptr ? static_cast<long>(ptr.use_count()) : 0; }

  P ptr;
  size_t charge = 0;  // bytes counted against a memory budget
};

template <class Elem>
class retain_mru_cache {
 public:
  explicit retain_mru_cache(size_t limit) : m_limit(limit) {}

  // The element of the key, moved into the retained map; null when there is none.
  Elem* Get(const string_key& key) {
    auto retained = m_retained.find(key.text);
    if (retained != m_retained.end()) return &retained->second.second;
    ReleaseUnreferenced();
    auto recent = m_recent.find(key.text);
    if (recent == m_recent.end()) return nullptr;
    Elem element = recent->second.second;
    EraseRecent(recent);
    m_charged += element.charge;
    auto& slot = m_retained[key.text];
    slot = {key, std::move(element)};
    return &slot.second;
  }

  // Stores the element in the retained map, replacing any entry of the key.
  void InsertOrReplace(const string_key& key, Elem element) {
    EraseRetained(key.text);
    ReleaseUnreferenced();
    auto recent = m_recent.find(key.text);
    if (recent != m_recent.end()) EraseRecent(recent);
    m_charged += element.charge;
    m_retained[key.text] = {key, std::move(element)};
  }

  void Remove(const string_key& key) {
    EraseRetained(key.text);
    auto recent = m_recent.find(key.text);
    if (recent != m_recent.end()) EraseRecent(recent);
  }

  // The element of the key wherever it is, without moving anything; null when none.
  Elem* Peek(const string_key& key) {
    if (auto retained = m_retained.find(key.text); retained != m_retained.end()) return &retained->second.second;
    if (auto recent = m_recent.find(key.text); recent != m_recent.end()) return &recent->second.second;
    return nullptr;
  }

  // Sets the charge of the key's element; false when there is none.
  bool SetCharge(const string_key& key, size_t charge) {
    Elem* element = Peek(key);
    if (!element) return false;
    m_charged = m_charged - element->charge + charge;
    element->charge = charge;
    return true;
  }

  // The sum of the charges of every element held.
  size_t Charged() const { return m_charged; }

  // Moves every element only the cache holds to the front of the recency part.
  void ReleaseUnreferenced() {
    std::vector<std::string> released;
    for (auto& [text, slot] : m_retained)
      if (slot.second.GetUseCount() <= 1) released.push_back(text);
    for (const std::string& text : released) {
      auto it = m_retained.find(text);
      m_charged -= it->second.second.charge;  // InsertRecent counts it again
      InsertRecent(it->second.first, std::move(it->second.second));
      m_retained.erase(it);
    }
  }

  size_t RetainedCount() const { return m_retained.size(); }
  size_t RecentCount() const { return m_recent.size(); }
  size_t Count() const { return m_retained.size() + m_recent.size(); }
  bool IsRetained(const string_key& key) const { return m_retained.count(key.text) != 0; }
  bool IsRecent(const string_key& key) const { return m_recent.count(key.text) != 0; }
  // Keys of the recency part, most recently inserted first.
  std::vector<std::string> RecentKeys() const {
    std::vector<std::string> out;
    for (const string_key& key : m_order) out.push_back(key.text);
    return out;
  }

 private:
  using OrderList = std::list<string_key>;

  void InsertRecent(const string_key& key, Elem element) {
    auto existing = m_recent.find(key.text);
    if (existing != m_recent.end()) EraseRecent(existing);
    const size_t weight = element.GetWeight();
    while (!m_order.empty() && m_limit < m_weight + weight) {
      const string_key victim = m_order.back();
      auto it = m_recent.find(victim.text);
      it->second.second.OnEvict(victim);
      EraseRecent(it);
    }
    m_order.push_front(key);
    m_charged += element.charge;
    m_recent[key.text] = {m_order.begin(), std::move(element)};
    m_weight += weight;
  }

  void EraseRetained(const std::string& text) {
    auto it = m_retained.find(text);
    if (it == m_retained.end()) return;
    m_charged -= it->second.second.charge;
    m_retained.erase(it);
  }

  template <class It>
  void EraseRecent(It it) {
    m_charged -= it->second.second.charge;
    m_weight -= it->second.second.GetWeight();
    m_order.erase(it->second.first);
    m_recent.erase(it);
  }

  size_t m_limit;
  size_t m_weight = 0;
  size_t m_charged = 0;
  std::map<std::string, std::pair<string_key, Elem>> m_retained;
  std::map<std::string, std::pair<typename OrderList::iterator, Elem>> m_recent;
  OrderList m_order;
};
