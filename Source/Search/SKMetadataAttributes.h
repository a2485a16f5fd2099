// The attributes a metadata search compares, read through the program's own
// readers (image info with EXIF and the raw modules, IPTC/IIM, XMP and sidecars),
// so a search sees what the grid shows. Kept by (path, size, modification time):
// a file is read again only when one of them changed.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "Search/SKQueryEval.h"

// Reads one file; false when it is not a photo or movie the library reads (unknown
// type, damaged file). Needs the image library started (KIVInit). Any thread.
bool SKReadMetadataAttributes(const std::string& path, SKItemAttributes& out);

// The attributes as a blob for the attribute store, and back; Decode refuses a
// malformed blob (the store is a file like any other).
std::string SKEncodeAttributes(const SKItemAttributes& attributes);
bool SKDecodeAttributes(const std::string& blob, SKItemAttributes& out);

typedef struct sqlite3 sqlite3;

// Process-wide memory of read attributes, kept across runs in an SQLite file of the
// disk-cache folder when a store is open. Thread-safe.
class SKAttributeCache {
 public:
  static SKAttributeCache& Shared();
  SKAttributeCache() = default;
  ~SKAttributeCache();
  SKAttributeCache(const SKAttributeCache&) = delete;
  SKAttributeCache& operator=(const SKAttributeCache&) = delete;

  // Opens (creating) the store file; false, with a log line, when it cannot be used.
  bool OpenStore(const std::string& path);
  void CloseStore();

  enum class Answer { kRead, kCached, kNotPhoto, kMissing };
  // The file's attributes: from the memory while path, size and time agree, else
  // read (and kept, also when the file is not a photo, so it is not read again).
  Answer Get(const std::string& path, SKItemAttributes& out);
  void Clear();
  uint64_t ReadCount() const;

 private:
  struct Entry {
    uint64_t size = 0;
    int64_t mtimeNs = 0;
    bool photo = false;
    SKItemAttributes attributes;
  };
  bool Load(const std::string& path, Entry& entry);
  void Save(const std::string& path, const Entry& entry);

  mutable std::mutex m_mutex;
  std::unordered_map<std::string, Entry> m_entries;
  uint64_t m_reads = 0;
  std::mutex m_storeMutex;
  sqlite3* m_store = nullptr;
};
