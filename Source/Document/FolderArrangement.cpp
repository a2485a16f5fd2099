/*
 * Stores the order of a document's cells as lists of file names and turns such lists back into an
 * order of cells. A multi-folder favourite keeps one list of full paths inside its own XML
 * document; other documents keep one file of bare names in each folder. Loading indexes the cells
 * by full path, places the listed ones and appends the rest, so an outdated list loses no cell.
 */
#include "Document/FolderArrangement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/XMLDocument.h"

namespace {

// An arrangement lists file names; anything this large is not one of ours.
constexpr int64_t kMaxArrangementFileSize = 64 * 1024 * 1024;

const char* const kFilesArray = "FilesArray";

std::unordered_map<std::string, uint32_t> IndexCellsByPath(const ArrangementDocument& document,
                                                           const std::vector<uint32_t>& cells) {
  // When two cells share a path, emplace keeps the first; the second is never placed from a list
  // and ends up among the cells appended last.
  std::unordered_map<std::string, uint32_t> index;
  for (uint32_t cell : cells)
    index.emplace(PathUtils::AppendPathComponent(document.ItemPathname(cell), document.ItemName(cell)), cell);
  return index;
}

// A name listed twice would give its cell twice, which the view refuses: the first wins.
void Place(const std::unordered_map<std::string, uint32_t>& index, const std::string& path,
           std::unordered_set<uint32_t>& placed, std::vector<uint32_t>& arranged) {
  auto found = index.find(path);
  // A listed name without a cell, such as that of a file since removed, is skipped.
  if (found == index.end() || !placed.insert(found->second).second) return;
  arranged.push_back(found->second);
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  // write may accept fewer bytes than asked, so each round goes on from what is done. An
  // interrupted call is repeated, and a result of 0 counts as failure, which keeps the loop from
  // spinning.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

ArrangementFileStatus ReadArrangementFile(const std::string& path, std::vector<std::string>& names) {
  // Cleared first, so a file that is missing, unreadable or malformed leaves no names from an
  // earlier call.
  names.clear();
  if (!DiskUtils::PathExists(path)) return ArrangementFileStatus::kMissing;
  DiskUtils::FileInfo info;
  // Checked before loading, so a folder or a file above 64 MiB is never read into memory.
  if (!DiskUtils::GetFileInfoStat(info, path) || (info.kindBits & DiskUtils::kKindFolder) ||
      info.dataSize > kMaxArrangementFileSize)
    return ArrangementFileStatus::kUnreadable;
  std::string text;
  if (!ReadFileToString(path, text)) return ArrangementFileStatus::kUnreadable;
  XMLDocument doc;
  doc.escapeNames = false;
  if (!doc.LoadFromString(text) || !doc.GetRootElement()) return ArrangementFileStatus::kMalformed;
  xmlNodePtr array = doc.FindChild(doc.GetRootElement(), kFilesArray);
  // Only an absent array gives this status; one that is present but empty still counts as read.
  if (!array) return ArrangementFileStatus::kNoFilesArray;
  XMLDocument::GetStringArray(array, names);
  return ArrangementFileStatus::kRead;
}

bool WriteArrangementFile(const std::string& path, const std::vector<std::string>& names) {
  XMLDocument doc;
  doc.escapeNames = false;
  if (!doc.NewDocument()) return false;
  xmlNodePtr root = doc.CreateRootElement("Arrangement");
  if (!root || !doc.AddStringArray(root, kFilesArray, names)) return false;
  std::string bytes;
  if (!doc.SaveToString(bytes)) return false;

  // Written beside the old file and renamed over it, so the path always holds a whole file.
  std::string work = path + ".XXXXXX";
  // mkstemp replaces the six X characters in place, which is why it gets the writable buffer. The
  // work file shares the target's folder and so its file system, which rename requires.
  int fd = ::mkstemp(work.data());
  if (fd < 0) {
    SKLog("Could not create a work file for '%s' (errno %d)", path.c_str(), errno);
    return false;
  }
  // The data is flushed before the rename, so the final name does not come to refer to content
  // still waiting to be written.
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  // close stands first in the expression so that it runs even after a failed write, and its own
  // error still counts.
  ok = (::close(fd) == 0) && ok;
  // mkstemp creates the file readable by its owner only; this lets other users read it too.
  if (ok) ::chmod(work.c_str(), 0644);
  if (!ok || ::rename(work.c_str(), path.c_str()) != 0) {
    SKLog("Could not write the arrangement file '%s' (errno %d)", path.c_str(), errno);
    ::unlink(work.c_str());
    return false;
  }
  return true;
}

bool loadArrangement(const ArrangementDocument& document, std::vector<uint32_t>& cells) {
  const std::vector<uint32_t> all = document.GetDocumentIDs();
  const auto index = IndexCellsByPath(document, all);
  std::unordered_set<uint32_t> placed;
  std::vector<uint32_t> arranged;
  bool read = false;

  if (document.IsMultiFolderFavorite()) {
    XMLDocument favorite;
    favorite.escapeNames = false;
    xmlNodePtr array = nullptr;
    if (document.LoadMultiFolderFavorite(favorite) && favorite.GetRootElement())
      array = favorite.FindChild(favorite.GetRootElement(), kFilesArray);
    if (array) {
      std::vector<std::string> paths;
      XMLDocument::GetStringArray(array, paths);
      for (const std::string& path : paths) Place(index, path, placed, arranged);
      read = true;
    }
  } else {
    for (const std::string& folder : document.GetPaths()) {
      std::vector<std::string> names;
      // A folder without a usable list places nothing; its cells are picked up by the final loop.
      if (ReadArrangementFile(PathUtils::AppendPathComponent(folder, kArrangementFileName), names) !=
          ArrangementFileStatus::kRead)
        continue;
      read = true;
      for (const std::string& name : names) Place(index, PathUtils::AppendPathComponent(folder, name), placed, arranged);
    }
  }

  // Cells no list mentioned follow in document order. With a.jpg, b.jpg and c.jpg as cells 1, 2
  // and 3 and a list of c.jpg, x.jpg, a.jpg, the result is 3, 1, 2.
  for (uint32_t cell : all)
    if (!placed.count(cell)) arranged.push_back(cell);
  // Replaced even when nothing was read: the cells are then in the document's own order and the
  // answer is false.
  cells = std::move(arranged);
  return read;
}

bool saveArrangement(const ArrangementDocument& document, const std::vector<uint32_t>& cells) {
  if (document.IsMultiFolderFavorite()) {
    // A favourite whose file cannot be read is left alone rather than rebuilt from nothing.
    XMLDocument favorite;
    favorite.escapeNames = false;
    if (!document.LoadMultiFolderFavorite(favorite) || !favorite.GetRootElement()) return true;
    std::vector<std::string> paths;
    paths.reserve(cells.size());
    for (uint32_t cell : cells)
      paths.push_back(PathUtils::AppendPathComponent(document.ItemPathname(cell), document.ItemName(cell)));
    xmlNodePtr root = favorite.GetRootElement();
    // Removed before the new list is added, so the root does not hold two; the rest of the
    // favourite is kept.
    favorite.RemoveChildren(root, kFilesArray);
    if (!favorite.AddStringArray(root, kFilesArray, paths)) return false;
    return document.SaveMultiFolderFavorite(favorite);
  }

  for (const std::string& path : document.GetPaths()) {
    const std::string folder = PathUtils::AddTrailingSlash(path);
    std::vector<std::string> names;
    // Both sides get a trailing slash, so its presence in one path only does not matter. Cells in
    // sub-folders do not match.
    for (uint32_t cell : cells)
      if (PathUtils::AddTrailingSlash(document.ItemPathname(cell)) == folder) names.push_back(document.ItemName(cell));
    // A folder that no longer exists is passed over and does not fail the save.
    if (!DiskUtils::IsDirectory(folder)) continue;
    // Writing the file must not make the folder look changed.
    const int64_t folderTime = DiskUtils::GetModificationTime(folder);
    const bool written = WriteArrangementFile(PathUtils::AppendPathComponent(folder, kArrangementFileName), names);
    // Restored even after a failed write, since creating and deleting the work file changes the
    // folder's time too. Folders saved before a failure keep their new files.
    DiskUtils::SetFileTime(folder, folderTime);
    if (!written) return false;
  }
  return true;
}
