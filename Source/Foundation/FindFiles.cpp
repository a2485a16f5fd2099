#include "Foundation/FindFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

bool FindFiles::Filter::accept(DiskUtils::FileInfo&, const std::string&, const std::string&) { return true; }

bool FindFiles::Filter::shouldContinue() { return true; }

bool FindFiles::Filter::shouldDescend(int) { return true; }

FindFiles::Filter& FindFiles::AcceptAll() {
  static Filter filter;
  return filter;
}

FindFiles::FindFiles(const std::string& path, uint32_t flags, Filter& filter) { Find(path, flags, filter); }

void FindFiles::Find(const std::string& path, uint32_t flags, Filter& filter) {
  m_entries.clear();
  m_folderCount = 0;
  m_fileCount = 0;
  std::string base = path;
  if (!base.empty() && base.back() != '/') base += '/';
  // Every volume kind is read the same way here: there is no batch catalog read.
  ScanFolder(base, std::string(), 0, flags, filter);
}

namespace {

// With kNamesFirst, a folder of at least this many names has its files examined by
// up to kExaminingThreads threads before the filter sees the first.
constexpr size_t kExamineTogetherFrom = 2048;
constexpr size_t kExaminingThreads = 3;

enum class EntryKind { kSkip, kFile, kFolder };

EntryKind KindOf(unsigned char type, const std::string& folder, const std::string& name) {
  switch (type) {
    case DT_REG:
      return EntryKind::kFile;
    case DT_DIR:
      return EntryKind::kFolder;
    case DT_UNKNOWN: {
      // lstat, not stat: a link whose type the stream did not give must not be
      // taken for the folder it points to.
      struct stat st;
      if (lstat((folder + name).c_str(), &st) != 0) return EntryKind::kSkip;
      if (S_ISDIR(st.st_mode)) return EntryKind::kFolder;
      if (S_ISREG(st.st_mode)) return EntryKind::kFile;
      return EntryKind::kSkip;
    }
    default:
      return EntryKind::kSkip;
  }
}

}  // namespace

void FindFiles::ScanFolder(const std::string& base, const std::string& prefix, int depth, uint32_t flags,
                           Filter& filter) {
  const std::string folder = base + prefix;
  if (folder == "/automount/" || folder == "/Network/") return;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  DiskUtils::FolderEntryStat examine(folder, dirfd(dir));
  // With kNamesFirst the folder's names are all read before any is examined.
  struct Named {
    std::string name;
    unsigned char type;
  };
  std::vector<Named> names;
  if (flags & kNamesFirst)
    while (dirent* entry = readdir(dir)) names.push_back({entry->d_name, entry->d_type});
  // A big folder's files are examined by a few threads at once before the filter
  // sees the first (the kernel answers each stat on its own, and a cold disk reads
  // their inodes side by side); the filter still sees them one by one, in order.
  std::vector<DiskUtils::FileInfo> examined;
  if ((flags & kNamesFirst) && !(flags & (kNamesOnly | kNoFiles)) && names.size() >= kExamineTogetherFrom) {
    examined.resize(names.size());
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kExaminingThreads);
    const size_t share = (names.size() + threads - 1) / threads;
    const auto examineShare = [&](size_t from, DiskUtils::FolderEntryStat stat) {
      const size_t to = std::min(names.size(), from + share);
      for (size_t i = from; i < to; ++i)
        if (names[i].type == DT_REG) stat.Fill(examined[i], names[i].name.c_str());
    };
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < threads; ++t) {
      try {
        helpers.emplace_back(examineShare, t * share, examine);
      } catch (const std::system_error&) {
        examineShare(t * share, examine);  // no thread to be had: this one does that share too
      }
    }
    examineShare(0, examine);
    for (std::thread& helper : helpers) helper.join();
  }
  size_t next = 0;
  Named streamed;
  for (;;) {
    const Named* at = nullptr;
    if (flags & kNamesFirst) {
      if (next == names.size()) break;
      at = &names[next++];
    } else {
      dirent* entry = readdir(dir);
      if (!entry) break;
      streamed.name.assign(entry->d_name);
      streamed.type = entry->d_type;
      at = &streamed;
    }
    const Named& named = *at;
    const std::string& name = named.name;
    if (name == "." || name == "..") {
      if (!filter.shouldContinue()) break;
      continue;
    }
    EntryKind kind = KindOf(named.type, folder, name);
    if (kind == EntryKind::kFile && !(flags & kNoFiles)) {
      DiskUtils::FileInfo record;
      if (!examined.empty() && named.type == DT_REG)
        record = std::move(examined[next - 1]);
      else if (!(flags & kNamesOnly))
        examine.Fill(record, name.c_str());
      record.name.reserve(prefix.size() + name.size());
      record.name.assign(prefix);
      record.name += name;
      if (filter.accept(record, folder, name)) {
        ++m_fileCount;
        m_entries.push_back(std::move(record));
      }
    } else if (kind == EntryKind::kFolder) {
      DiskUtils::FileInfo record;
      if (!(flags & kNamesOnly)) examine.Fill(record, name.c_str());
      record.name = prefix + name + "/";
      if (filter.accept(record, folder, name)) {
        ++m_folderCount;
        std::string relative = record.name;
        if (!(flags & kNoFolderRecords)) m_entries.push_back(record);
        if (!(flags & kTopLevelOnly) && filter.shouldDescend(depth + 1))
          ScanFolder(base, relative, depth + 1, flags, filter);
      }
    }
    if (!filter.shouldContinue()) break;
  }
  closedir(dir);
}
