// Folder listing, recursive scans and the support-data archive.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Foundation/AppFolders.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/FindFiles.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SupportData.h"
#include "Foundation/ThreadedScan.h"
#include "Sktool.h"

// Lists a folder's entries, runs the recursive scan over one, and packs the support log. Both
// folder commands make sure that the path is a directory before walking it, then print the
// walker's records. The listing gives its walker the folder and flags directly, while the scan
// passes an empty walker and a filter to the threaded run and reads entries and counts from them
// afterwards.
SKTOOL_COMMAND(cmd_list, "list",
               "list FOLDER [--flags N] [--counts]  -- the entries FindFiles lists (relative names, folders end "
               "in /); flags 1 top level, 2 no folder records, 4 no files, 8 names only") {
  sktool::Args positional = sktool::Positional(args, {"--flags"});
  if (positional.size() != 1) return sktool::Fail("usage: list FOLDER [--flags N] [--counts]");
  std::string flagsText = "0";
  // The name without a value after it is an error; when the option is absent, the default "0" goes
  // through the same parser.
  if (sktool::Flag(args, "--flags") && !sktool::Option(args, "--flags", flagsText))
    return sktool::Fail("--flags needs a number");
  char* end = nullptr;
  errno = 0;
  long flags = std::strtol(flagsText.c_str(), &end, 10);
  // The four flags are bits, so 15 is all of them together and 5 means top level only without
  // files.
  if (flagsText.empty() || *end != '\0' || errno != 0 || flags < 0 || flags > 15)
    return sktool::Fail("--flags must be a whole number from 0 to 15, not '" + flagsText + "'");
  if (!DiskUtils::IsDirectory(positional[0])) return sktool::Fail("not a folder: " + positional[0]);
  FindFiles walker(positional[0], static_cast<uint32_t>(flags), FindFiles::AcceptAll());
  for (const DiskUtils::FileInfo& record : walker.GetEntries()) std::printf("%s\n", record.name.c_str());
  if (sktool::Flag(args, "--counts")) {
    std::printf("folders: %d\n", walker.GetFolderCount());
    std::printf("files: %d\n", walker.GetFileCount());
  }
  return 0;
}

SKTOOL_COMMAND(cmd_scan, "scan",
               "scan FOLDER  -- the folders a recursive open would show (the folder itself first), then the counts") {
  sktool::Args positional = sktool::Positional(args);
  if (positional.size() != 1) return sktool::Fail("usage: scan FOLDER");
  const std::string& folder = positional[0];
  if (!DiskUtils::IsDirectory(folder)) return sktool::Fail("not a folder: " + folder);
  CDirectoryFilter filter;
  FindFiles walker;
  int result = RunThreadedScan(nullptr, &walker, &filter, folder);
  // The walker's entries are relative and do not include the starting folder, so it is printed
  // first.
  std::printf("%s\n", folder.c_str());
  // A record "a/b/" below /photos is printed as /photos/a/b.
  for (const DiskUtils::FileInfo& record : walker.GetEntries())
    std::printf("%s\n", PathUtils::AppendPathComponent(folder, PathUtils::RemoveTrailingSlash(record.name)).c_str());
  // The scan's result is only printed; it does not change the exit code.
  std::printf("result: %d\n", result);
  std::printf("folders: %u\n", filter.m_folders);
  std::printf("files: %u\n", filter.m_files);
  return 0;
}

SKTOOL_COMMAND(cmd_support_zip, "support-zip",
               "support-zip  -- packs SK.log of the disk-cache folder into SK_log.zip there (no question asked)") {
  if (!sktool::Positional(args).empty()) return sktool::Fail("usage: support-zip");
  std::string folder = GetDiskCacheFolder();
  // GetSupportDataPaths is given no folder, so the disk-cache path has to be set before it is
  // asked.
  SKLibUtils::SetDiskCachePath(folder);
  std::string source, zip;
  AppUtils::GetSupportDataPaths(source, zip);
  if (!AppUtils::MakeZipFromSingleFile(source, zip)) return sktool::Fail("could not pack " + source + " into " + zip);
  std::printf("path: %s\n", zip.c_str());
  return 0;
}
