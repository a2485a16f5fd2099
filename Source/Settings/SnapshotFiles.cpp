/*
 * Recognises, lists, names and writes ".snap" files, and turns a folder's content into menu items.
 * SnapshotFilter decides what counts as a snapshot while ListSnapshotFiles walks the folder, and
 * BuildSnapshotMenuItems builds on that list. On the saving side, a typed name is cleaned and
 * checked before it becomes a path, and writing reports failure by returning false.
 */
#include "Settings/SnapshotFiles.h"

#include <glib.h>

#include <cctype>

#include "Foundation/AppUtilsCommon.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/XMLDocument.h"

bool SnapshotFilter::IsSnapshotFileName(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  const std::string extension = PathUtils::GetExtension(name);
  static const char kSnap[] = "snap";
  if (extension.size() != 4) return false;
  // Case is ignored, so "Look.SNAP" passes. The cast matters because tolower is undefined for
  // negative char values, which non-ASCII bytes can give.
  for (size_t i = 0; i < 4; ++i)
    if (std::tolower(static_cast<unsigned char>(extension[i])) != kSnap[i]) return false;
  return true;
}

// Folder and name are joined without a separator, so `folder` must already end in one.
bool SnapshotFilter::accept(DiskUtils::FileInfo& record, const std::string& folder, const std::string& name) {
  if (record.kindBits & (DiskUtils::kKindFolder | DiskUtils::kKindInvisible)) return false;
  if (!IsSnapshotFileName(name)) return false;
  // Only candidates pay for the attribute read.
  return !DiskUtils::HasHiddenAttribute(folder + name);
}

std::vector<std::string> ListSnapshotFiles(const std::string& folder) {
  std::vector<std::string> names;
  if (folder.empty()) return names;
  SnapshotFilter filter;
  FindFiles walker(folder, FindFiles::kTopLevelOnly | FindFiles::kNoFolderRecords | FindFiles::kNamesOnly, filter);
  for (const DiskUtils::FileInfo& record : walker.GetEntries()) names.push_back(record.name);
  return names;
}

// With saving allowed, a file "a.snap" and a built-in "B", the result is "Save...", separator,
// "a", separator, "[B]". The second field keeps the full file name or the unbracketed built-in
// name, so an item can be resolved without parsing its label.
std::vector<SnapshotMenuItem> BuildSnapshotMenuItems(const std::string& folder, bool canSave,
                                                     const std::vector<std::string>& builtInNames) {
  std::vector<SnapshotMenuItem> items;
  if (canSave) items.push_back({"Save...", "", kSnapshotItemSave, false});
  const std::vector<std::string> files = ListSnapshotFiles(folder);
  if (!files.empty() && canSave) items.push_back({"", "", kSnapshotItemInert, true});
  for (const std::string& file : files) items.push_back({PathUtils::RemoveExtension(file), file, kSnapshotItemFile, false});
  if (!builtInNames.empty()) {
    items.push_back({"", "", kSnapshotItemInert, true});
    for (const std::string& name : builtInNames) items.push_back({"[" + name + "]", name, kSnapshotItemBuiltIn, false});
  }
  if (items.empty() && !canSave) items.push_back({"No settings found", "", kSnapshotItemInert, false});
  return items;
}

std::string SnapshotFolderPath(const std::string& folderName) {
  return PathUtils::AddTrailingSlash(PathUtils::AppendPathComponent(AppUtils::GetPreferencesFolderPath(), folderName));
}

// Only the part after the last " : " is replaced, so repeated calls don't pile up names: "Export :
// Old" with "New.snap" gives "Export : New". An empty base stays empty.
std::string SnapshotTitleWithName(const std::string& base, const std::string& nameOrFileName) {
  if (base.empty()) return std::string();
  const std::string suffix = " : " + PathUtils::RemoveExtension(nameOrFileName);
  const size_t last = base.rfind(" : ");
  if (last == std::string::npos) return base + suffix;
  return base.substr(0, last) + suffix;
}

std::string CleanSnapshotName(const std::string& text) {
  std::string fixed = text;
  PathUtils::MakeLegalFileName(fixed, '-');
  return fixed;
}

// `path` is cleared first, so it is empty whenever this returns false.
bool SnapshotFilePathForName(const std::string& folder, const std::string& name, std::string& path) {
  path.clear();
  const std::string clean = CleanSnapshotName(name);
  // The cleaning leaves no "/" and no leading "."; the checks keep it so whatever
  // the cleaning becomes.
  if (clean.empty() || clean[0] == '.' || clean.find('/') != std::string::npos || folder.empty()) return false;
  // The extension goes on after cleaning, so dots within the name stay: "a.b" becomes "a.b.snap".
  path = PathUtils::AppendPathComponent(folder, clean + ".snap");
  return true;
}

bool WriteSnapshotFile(const XMLDocument& document, const std::string& path) {
  std::string text;
  // Serialising comes before any disk access, so a document that fails here leaves no new folder
  // and an existing file untouched.
  if (!document.SaveToString(text)) return false;
  if (!DiskUtils::CreateDirectoryPath(PathUtils::GetParentPath(path))) return false;
  GError* error = nullptr;
  // GLib writes a work file beside the target and renames it over the target.
  if (!g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), &error)) {
    SKLog("WriteSnapshotFile() cannot write \"%s\": %s", path.c_str(), error ? error->message : "");
    g_clear_error(&error);
    return false;
  }
  return true;
}
