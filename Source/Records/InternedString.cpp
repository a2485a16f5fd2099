#include "Records/InternedString.h"

#include <mutex>
#include <unordered_map>

namespace {

// The table holds weak references; the last holder's release removes the entry, so
// the table never keeps a text alive on its own.
struct InternTable {
  std::mutex mutex;
  std::unordered_map<std::string, std::weak_ptr<const std::string>> entries;
};

InternTable& Table() {
  static InternTable* table = new InternTable;  // outlives every static record
  return *table;
}

}  // namespace

void InternedString::Assign(const std::string& text) {
  // The old text is released only after the table's lock is given up: its deleter
  // takes that lock.
  std::shared_ptr<const std::string> old = std::move(mText);
  if (text.empty()) return;
  InternTable& table = Table();
  std::lock_guard<std::mutex> guard(table.mutex);
  auto it = table.entries.find(text);
  if (it != table.entries.end()) {
    if (auto shared = it->second.lock()) {
      mText = std::move(shared);
      return;
    }
  }
  // The deleter runs wherever the last copy goes; it erases the entry only when the
  // entry still refers to this (now expired) text, since a new copy may already
  // have taken its place.
  const std::string* raw = new std::string(text);
  std::shared_ptr<const std::string> shared(raw, [](const std::string* p) {
    InternTable& t = Table();
    {
      std::lock_guard<std::mutex> g(t.mutex);
      auto found = t.entries.find(*p);
      if (found != t.entries.end() && found->second.expired()) t.entries.erase(found);
    }
    delete p;
  });
  table.entries[text] = shared;
  mText = std::move(shared);
}

const std::string& InternedString::Empty() {
  static const std::string empty;
  return empty;
}

size_t InternedString::TableSize() {
  InternTable& table = Table();
  std::lock_guard<std::mutex> guard(table.mutex);
  return table.entries.size();
}
