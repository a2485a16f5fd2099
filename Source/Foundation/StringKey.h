// A string that carries its 32-bit hash, computed once; keys of the in-memory
// caches and hash maps. Immutable once made, so any thread may read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct string_key {
  string_key() = default;
  string_key(std::string t) : text(std::move(t)), hash(Hash(text)) {}
  string_key(const char* t) : string_key(std::string(t ? t : "")) {}

  static uint32_t Hash(const std::string& t) {
    uint32_t h = 0;
    for (char c : t) h = h * 65599u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    return h + (h >> 5);
  }

  bool operator==(const string_key& o) const { return hash == o.hash && text == o.text; }
  bool operator!=(const string_key& o) const { return !(*this == o); }

  std::string text;
  uint32_t hash = 0;
};

struct string_key_hash {
  size_t operator()(const string_key& k) const { return k.hash; }
};
