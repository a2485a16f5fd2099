// Folder listings kept in memory for the length of one operation, so that the
// questions "does this file exist" and "what are its dates and sizes" about a
// freshly listed folder are answered without asking the disk. It only grows. No
// lock: one thread fills and reads a cache; the process-wide one (GetDirCache) is
// never filled and may be read by any thread.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Foundation/DiskUtils.h"
#include "Foundation/StringKey.h"

class DirCache {
 public:
  DirCache();
  // Copies start without the look-up memo below (it points into the source's tables).
  DirCache(const DirCache& other) : m_folders(other.m_folders), m_lowerNames(other.m_lowerNames) {}
  DirCache& operator=(const DirCache& other) {
    m_folders = other.m_folders;
    m_lowerNames = other.m_lowerNames;
    m_lastNames = nullptr;
    return *this;
  }
  virtual ~DirCache() {}

  // Stores a copy of every record of a listing of `folder` (which should end in
  // "/"), each under the folder its relative name lies in; a later record with the
  // same keys replaces an earlier one.
  virtual void AddDirectory(const std::string& folder, const std::vector<DiskUtils::FileInfo>& records);
  // -1 the path's folder is not cached, 0 cached but no such entry, 1 found (and
  // `out`, when given, holds a copy of the record).
  int Lookup(const std::string& path, DiskUtils::FileInfo* out = nullptr) const;
  // As Lookup, with the name matched without regard to ASCII case; `found` gets the
  // path with the name as listed.
  int LookupNoCase(const std::string& path, std::string* found) const;
  // Answers from the cache; asks the disk only when the folder is not cached.
  virtual bool FileExists(const std::string& path) const;
  // The stored record's dates and sizes; the disk's when the folder is not cached;
  // false when the folder is cached without the entry. Null outputs are skipped.
  virtual bool GetFileInfo(const std::string& path, int64_t* creationTime, int64_t* modificationTime,
                           int64_t* dataSize, int64_t* resourceSize) const;

 private:
  using EntryMap = std::unordered_map<string_key, DiskUtils::FileInfo, string_key_hash>;
  std::unordered_map<string_key, EntryMap, string_key_hash> m_folders;
  using LowerNames = std::unordered_map<std::string, std::string>;
  // Per folder, lower-case name to listed name; made on the first question.
  mutable std::unordered_map<string_key, LowerNames, string_key_hash> m_lowerNames;
  // The folder of the last no-case question and its table (set only for a cached
  // folder, so the never-filled process-wide cache is never written).
  mutable std::string m_lastParent;
  mutable const LowerNames* m_lastNames = nullptr;
  mutable std::string m_lowered;
};

// The process-wide cache, never filled: every question goes to the disk.
DirCache* GetDirCache();
