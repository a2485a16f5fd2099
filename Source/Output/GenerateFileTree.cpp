/*
 * Plans the contents of one disc as a tree of folder, file name and source path; nothing is copied
 * here. GenerateDisc puts the additional files in first, then adds photos in selection order until
 * one no longer fits. For each photo CollectItemFiles gathers the paths and their cost, PlaceFiles
 * sorts them into disc folders, and MergeTree joins them into m_tree under names that do not
 * clash. DocumentBurnSource supplies a photo's files from the document.
 */
#include "Output/GenerateFileTree.h"

#include <strings.h>

#include <algorithm>

#include "Document/CSKDoc.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "KIV/KIV.h"
#include "Records/KIVPrefs.h"
#include "Output/BurnAdditionalFiles.h"
#include "Output/CopyFile.h"

namespace {

bool IsSoundFile(const std::string& name) {
  // At least five characters, so a file named just ".wav" does not count as a sound file.
  return name.size() >= 5 && strcasecmp(name.c_str() + name.size() - 4, ".wav") == 0;
}

// Ignores case and keeps the first spelling. A sidecar attached to both a photo and its companion
// is therefore placed and counted once.
void AddPath(std::vector<std::string>& paths, const std::string& path) {
  for (const std::string& p : paths)
    if (strcasecmp(p.c_str(), path.c_str()) == 0) return;
  paths.push_back(path);
}

void AddWithAttached(std::vector<std::string>& paths, const std::string& path,
                     const std::vector<std::string>& attached, bool includeSoundFiles) {
  // The main file is added without the sound test; the option affects attached files only.
  AddPath(paths, path);
  for (const std::string& file : attached)
    if (includeSoundFiles || !IsSoundFile(PathUtils::GetLastPathComponent(file))) AddPath(paths, file);
}

uint64_t RoundUpToBlock(int64_t size) {
  if (size <= 0) return 0;
  const uint64_t s = static_cast<uint64_t>(size);
  // 1 and 2048 bytes both give 2048, and 2049 gives 4096.
  return (s + 2047) / 2048 * 2048;
}

std::vector<std::string> AttachedFiles(KIVImageInfoRec* info) {
  std::vector<std::string> out;
  if (!info) return out;
  const std::string folder = info->GetFolderPath();
  // The numbering starts at 1 and has no known end: the first error or empty name closes the list.
  for (int n = 1;; ++n) {
    std::string name;
    if (KIVGetNthAttachedFileName(info, n, name) != kKIVOK || name.empty()) break;
    out.push_back(PathUtils::AppendPathComponent(folder, name));
  }
  return out;
}

}  // namespace

BurnPhotoFiles DocumentBurnSource::PhotoFiles(uint32_t cell) {
  BurnPhotoFiles files;
  if (!m_document) return files;
  KIVPrefs* prefs = &m_prefs;
  files.path = PathUtils::AppendPathComponent(m_document->ItemPathname(cell), m_document->ItemName(cell));
  SKImageInfoPtr info;
  m_document->ItemImageInfoPtr(cell, info, prefs);
  files.attached = AttachedFiles(info.get());
  files.hasCompanion = m_document->ItemHasCompanion(cell);
  // The companion fields are filled only here, so readers must test hasCompanion first.
  if (files.hasCompanion) {
    files.companionPath =
        PathUtils::AppendPathComponent(m_document->ItemCompanionPathname(cell), m_document->ItemCompanionName(cell));
    SKImageInfoPtr companion;
    m_document->ItemCompanionImageInfoPtr(cell, companion, prefs);
    files.companionAttached = AttachedFiles(companion.get());
  }
  return files;
}

GenerateFileTree::GenerateFileTree(const std::vector<uint32_t>& selectedPhotos, BurnPhotoSource& document,
                                   bool firstDisc)
    : m_selectedPhotos(selectedPhotos), m_document(document), m_firstDisc(firstDisc) {}

uint64_t GenerateFileTree::FileCost(int64_t dataSize, int64_t resourceSize) {
  // A file of 3000 bytes without a resource part costs 4096 + 0 + 700 = 4796.
  return RoundUpToBlock(dataSize) + RoundUpToBlock(resourceSize) + 700;
}

// Keeps the last `levels` folders of the path: with "Photos/2020/Trip/" below the volume root, 2
// gives "2020/Trip/" and 9 gives all three. Zero or less gives "", the root of the disc.
std::string GenerateFileTree::DiscFolder(const std::string& sourceFolder, int levels) {
  if (levels <= 0) return "";
  std::string root, relative;
  PathUtils::SplitVolumePath(sourceFolder, root, relative);
  std::vector<std::string> names;
  size_t start = 0;
  while (start < relative.size()) {
    size_t slash = relative.find('/', start);
    if (slash == std::string::npos) slash = relative.size();
    // Skips the empty names that doubled or leading slashes would produce.
    if (slash > start) names.push_back(relative.substr(start, slash - start));
    start = slash + 1;
  }
  // Deeper than the folder path: the whole of it below the volume root, never the
  // volume's own name.
  const size_t keep = std::min(names.size(), static_cast<size_t>(levels));
  std::string folder;
  for (size_t i = names.size() - keep; i < names.size(); ++i) folder += names[i] + "/";
  return folder;
}

uint64_t GenerateFileTree::CollectItemFiles(uint32_t index, int rawPlusJpegOption, bool includeSoundFiles,
                                            std::vector<std::string>& paths) {
  if (index >= m_selectedPhotos.size()) return 0;
  const BurnPhotoFiles files = m_document.PhotoFiles(m_selectedPhotos[index]);
  // Option 1 leaves out the companion and option 2 the photo itself; other values take both. A
  // photo without a companion is kept even under option 2.
  if (!(rawPlusJpegOption == 2 && files.hasCompanion) && !files.path.empty())
    AddWithAttached(paths, files.path, files.attached, includeSoundFiles);
  if (files.hasCompanion && rawPlusJpegOption != 1 && !files.companionPath.empty())
    AddWithAttached(paths, files.companionPath, files.companionAttached, includeSoundFiles);
  uint64_t cost = 0;
  // Sums everything in `paths`, so the caller must pass an empty list or earlier files would be
  // counted again.
  for (const std::string& path : paths) {
    int64_t data = 0, resource = 0;
    if (DiskUtils::GetFileSizesAndDates(path, nullptr, nullptr, &data, &resource)) cost += FileCost(data, resource);
  }
  return cost;
}

void GenerateFileTree::PlaceFiles(const std::vector<std::string>& paths, int levels, BurnFileTree& out) {
  for (const std::string& path : paths) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    file_object_type file;
    file.name = PathUtils::GetLastPathComponent(path);
    file.sourcePath = path;
    out[DiscFolder(folder, levels)].insert(file);
  }
}

// A folder new to m_tree is taken over as it is; in an existing one the arriving files get unique
// names. On false, whatever was merged before the failure remains in m_tree.
bool GenerateFileTree::MergeTree(const BurnFileTree& tree) {
  for (const auto& [folder, files] : tree) {
    auto existing = m_tree.find(folder);
    if (existing == m_tree.end()) {
      m_tree[folder] = files;
      continue;
    }
    std::vector<std::string> reserved;
    for (const file_object_type& file : existing->second) reserved.push_back(file.name);
    // A photo, its companion and its sidecars share a base name and keep sharing it.
    std::map<std::string, std::set<extension_path_type>> groups;
    for (const file_object_type& file : files) {
      extension_path_type entry;
      entry.extension = PathUtils::GetExtension(file.name);
      entry.sourcePath = file.sourcePath;
      // The base is the name without its extension, so "A.CR2" and "A.JPG" fall into one group
      // "A".
      const std::string base = entry.extension.empty() ? file.name : PathUtils::RemoveExtension(file.name);
      groups[base].insert(entry);
    }
    for (const auto& [base, group] : groups) {
      const std::string& firstExtension = group.begin()->extension;
      std::string name = firstExtension.empty() ? base : base + "." + firstExtension;
      std::vector<std::string> companions;
      // The first entry's extension goes into the name to be checked and the others travel along
      // as companions, so that a single call settles the name for the whole group.
      for (auto it = std::next(group.begin()); it != group.end(); ++it) companions.push_back(it->extension);
      if (!CopyFile::MakeUniqueName("", name, reserved, companions, true)) return false;
      const std::string newBase = firstExtension.empty() ? name : PathUtils::RemoveExtension(name);
      for (const extension_path_type& entry : group) {
        file_object_type file;
        // Every member takes the new base and keeps its own extension: if the name comes back as
        // "B.CR2", the "A.JPG" of that group becomes "B.JPG". The source path still leads to the
        // original file.
        file.name = entry.extension.empty() ? newBase : newBase + "." + entry.extension;
        file.sourcePath = entry.sourcePath;
        existing->second.insert(file);
      }
    }
  }
  return true;
}

bool GenerateFileTree::GenerateDisc(uint32_t startIndex, uint64_t capacity, int parentLevels, int rawPlusJpegOption,
                                    bool includeSoundFiles, uint32_t& lastIndex, bool* placedAny) {
  // Set even if no photo gets placed, so only placedAny distinguishes "the first photo fitted"
  // from "none did".
  lastIndex = startIndex;
  if (placedAny) *placedAny = false;
  m_tree.clear();
  uint64_t used = 0;
  if (m_firstDisc || ReadBurnFilesToAllDiscs()) {
    std::vector<std::string> listed, present;
    ReadAdditionalFilesList(listed);
    for (const std::string& path : listed) {
      // Listed files that no longer exist are passed over without an error.
      if (!DiskUtils::PathExists(path)) continue;
      int64_t data = 0, resource = 0;
      DiskUtils::GetFileSizesAndDates(path, nullptr, nullptr, &data, &resource);
      // Negative sizes count as 0, since the cast to unsigned would turn them into huge numbers.
      used += static_cast<uint64_t>(std::max<int64_t>(data, 0)) + static_cast<uint64_t>(std::max<int64_t>(resource, 0));
      // The additional files go on complete or not at all: if they do not fit, the disc fails.
      if (used > capacity) return false;
      present.push_back(path);
    }
    if (!present.empty()) {
      BurnFileTree extra;
      // Zero levels puts them in the root of the disc.
      PlaceFiles(present, 0, extra);
      if (!MergeTree(extra)) return false;
    }
  }
  for (uint32_t index = startIndex; index < m_selectedPhotos.size(); ++index) {
    std::vector<std::string> paths;
    const uint64_t cost = CollectItemFiles(index, rawPlusJpegOption, includeSoundFiles, paths);
    // Stops instead of trying smaller photos further on, so the disc holds the unbroken range from
    // startIndex to lastIndex. With 6000 of 10000 used, a cost of 4796 makes 10796 and ends the
    // loop. The result is still true, even if the first photo was already too large.
    if (used + cost > capacity) break;
    used += cost;
    BurnFileTree placed;
    // Each photo gets a tree of its own before the merge, so that MergeTree sees its files
    // together and can rename them as a group.
    PlaceFiles(paths, parentLevels, placed);
    if (!MergeTree(placed)) return false;
    lastIndex = index;
    if (placedAny) *placedAny = true;
  }
  return true;
}
