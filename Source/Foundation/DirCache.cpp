/*
 * Keeps listings in a two-level hash table, folder and then entry name, and answers questions
 * about files from it. AddDirectory fills the table; the three-way result of Lookup decides
 * whether FileExists and GetFileInfo answer from memory or turn to the disk. LookupNoCase works on
 * a second table per folder, derived from the first on demand and dropped when that folder gets a
 * new record.
 */
#include "Foundation/DirCache.h"

#include "Foundation/PathUtils.h"

namespace {
constexpr size_t kBucketHint = 100;

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through.
// LookupNoCase folds the asked name by the same rule; the two must stay alike or names stop
// matching.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}
}  // namespace

DirCache::DirCache() : m_folders(kBucketHint) {}

void DirCache::AddDirectory(const std::string& folder, const std::vector<DiskUtils::FileInfo>& records) {
  // An empty listing adds no folder, so later questions about it still count as not cached.
  for (const DiskUtils::FileInfo& record : records) {
    string_key folderKey(PathUtils::AppendPathComponent(folder, PathUtils::GetParentPath(record.name)));
    string_key entryKey(PathUtils::GetLastPathComponent(record.name));
    auto it = m_folders.find(folderKey);
    if (it == m_folders.end()) it = m_folders.emplace(folderKey, EntryMap(kBucketHint)).first;
    it->second[entryKey] = record;
    // The derived table would lack the new record. Erasing it may free what m_lastNames points to,
    // so the memo is cleared too.
    m_lowerNames.erase(folderKey);
    m_lastNames = nullptr;
  }
}

int DirCache::Lookup(const std::string& path, DiskUtils::FileInfo* out) const {
  auto folder = m_folders.find(string_key(PathUtils::GetParentPath(path)));
  if (folder == m_folders.end()) return -1;
  auto entry = folder->second.find(string_key(PathUtils::GetLastPathComponent(path)));
  if (entry == folder->second.end()) return 0;
  if (out) *out = entry->second;
  return 1;
}

int DirCache::LookupNoCase(const std::string& path, std::string* found) const {
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // A rescan asks about many names of one folder in a row: the folder's table is
  // kept from the last question, and the name is lowered into a reused buffer.
  const LowerNames* names = nullptr;
  if (m_lastNames && path.compare(0, nameStart, m_lastParent) == 0 && m_lastParent.size() == nameStart) {
    names = m_lastNames;
  } else {
    const string_key folderKey(path.substr(0, nameStart));
    auto folder = m_folders.find(folderKey);
    if (folder == m_folders.end()) return -1;
    auto table = m_lowerNames.find(folderKey);
    if (table == m_lowerNames.end()) {
      table = m_lowerNames.emplace(folderKey, LowerNames()).first;
      table->second.reserve(folder->second.size());
      for (const auto& entry : folder->second) {
        const std::string name = PathUtils::GetLastPathComponent(entry.second.name);
        // When listed names differ only in case, such as "A.txt" and "a.txt", emplace keeps the
        // first one met, in no specified order.
        table->second.emplace(Lower(name), name);
      }
    }
    names = &table->second;
    m_lastParent = folderKey.text;
    // Adding other folders' tables leaves this pointer valid, since unordered_map does not move
    // its elements on a rehash.
    m_lastNames = names;
  }
  m_lowered.assign(path, nameStart, std::string::npos);
  for (char& c : m_lowered)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  auto entry = names->find(m_lowered);
  if (entry == names->end()) return 0;
  if (found) *found = path.substr(0, nameStart) + entry->second;
  return 1;
}

bool DirCache::FileExists(const std::string& path) const {
  int found = Lookup(path);
  if (found < 0) return DiskUtils::PathExists(path);
  return found == 1;
}

bool DirCache::GetFileInfo(const std::string& path, int64_t* creationTime, int64_t* modificationTime,
                           int64_t* dataSize, int64_t* resourceSize) const {
  DiskUtils::FileInfo record;
  int found = Lookup(path, &record);
  if (found < 0) return DiskUtils::GetFileSizesAndDates(path, creationTime, modificationTime, dataSize, resourceSize);
  if (found == 0) return false;
  if (creationTime) *creationTime = record.creationTime;
  if (modificationTime) *modificationTime = record.modificationTime;
  if (dataSize) *dataSize = record.dataSize;
  if (resourceSize) *resourceSize = record.resourceSize;
  return true;
}

DirCache* GetDirCache() {
  // Never deleted, so the pointer stays usable during static destruction.
  static DirCache* cache = new DirCache;
  return cache;
}
