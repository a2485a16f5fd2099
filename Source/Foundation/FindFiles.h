// The folder walker: lists a folder (and, if asked, its subfolders) as
// DiskUtils::FileInfo records, keeping what a filter accepts. Reads directory
// streams; symbolic links are never listed nor entered. Neither class locks: a
// scan and its filter's calls run on the caller's thread; another thread cancels
// by making the filter's shouldContinue answer false.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/DiskUtils.h"

class FindFiles {
 public:
  // Flags of a scan (combined).
  static constexpr uint32_t kTopLevelOnly = 1;     // subfolders listed and counted, not entered
  static constexpr uint32_t kNoFolderRecords = 2;  // folders offered, counted and entered, not listed
  static constexpr uint32_t kNoFiles = 4;          // files not offered, counted or listed
  static constexpr uint32_t kNamesOnly = 8;        // no dates, sizes or bits are read
  // A folder's names are all read before the first is examined, so that what the
  // filter waits for at its first file (say a read it started on another thread)
  // has the reading of the names to arrive in.
  static constexpr uint32_t kNamesFirst = 16;

  // What a scan consults. The base accepts everything.
  class Filter {
   public:
    virtual ~Filter() {}
    // `record` has its name relative to the scanned folder (folders end in "/")
    // and its information filled as far as the flags allow; the filter may change
    // it and the stored record is the one it saw. `folder` is the folder being
    // read (ending in "/"), `name` the entry's own name. True keeps the entry.
    virtual bool accept(DiskUtils::FileInfo& record, const std::string& folder, const std::string& name);
    // False stops the scan at the next entry.
    virtual bool shouldContinue();
    // Whether to enter a subfolder at `depth` (1 directly inside the scanned folder).
    virtual bool shouldDescend(int depth);
  };

  // The shared filter that accepts everything.
  static Filter& AcceptAll();

  FindFiles() = default;
  FindFiles(const std::string& path, uint32_t flags, Filter& filter);
  virtual ~FindFiles() {}

  // Clears the listing and both counts, then scans. Folders that cannot be read add
  // nothing; nothing is raised or logged.
  void Find(const std::string& path, uint32_t flags, Filter& filter);

  // Records in file-system order, depth first.
  const std::vector<DiskUtils::FileInfo>& GetEntries() const { return m_entries; }
  // Accepted folders (also when not listed) and files of the last scan.
  int32_t GetFolderCount() const { return m_folderCount; }
  int32_t GetFileCount() const { return m_fileCount; }

 private:
  void ScanFolder(const std::string& base, const std::string& prefix, int depth, uint32_t flags, Filter& filter);

  std::vector<DiskUtils::FileInfo> m_entries;
  int32_t m_folderCount = 0;
  int32_t m_fileCount = 0;
};
