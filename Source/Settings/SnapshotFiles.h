// Snapshot files of the settings dialogs: one folder per dialog under the
// preferences folder holding "<name>.snap" XML files. This module lists them,
// builds the entries of a dialog's snapshot menu, cleans the names users type and
// writes a snapshot without ever leaving a half-written file. Any thread; the
// functions keep no state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/FindFiles.h"

class XMLDocument;

inline constexpr int32_t kSnapshotItemInert = 0;    // separator or label: does nothing
inline constexpr int32_t kSnapshotItemSave = 1;     // "Save..."
inline constexpr int32_t kSnapshotItemFile = 2;     // a ".snap" file of the folder
inline constexpr int32_t kSnapshotItemBuiltIn = 5;  // one of the dialog's built-in snapshots

// One entry of a snapshot menu.
struct SnapshotMenuItem {
  std::string title;  // UTF-8, as shown
  std::string value;  // the file name, or the built-in snapshot's name; empty otherwise
  int32_t kind = kSnapshotItemInert;
  bool separator = false;
  bool operator==(const SnapshotMenuItem&) const = default;
};

// Accepts the visible files whose extension is "snap" in any case: not a name
// beginning with ".", not marked invisible, not carrying the hidden attribute.
class SnapshotFilter : public FindFiles::Filter {
 public:
  bool accept(DiskUtils::FileInfo& record, const std::string& folder, const std::string& name) override;
  static bool IsSnapshotFileName(const std::string& name);
};

// The file names of the folder's snapshots in the order the file system gives
// them (not sorted); empty for a folder that cannot be read.
std::vector<std::string> ListSnapshotFiles(const std::string& folder);

// The menu of a snapshot button: "Save..." when the dialog can save, the folder's
// files (behind a separator when "Save..." precedes them), then the built-in
// names in brackets behind one separator; "No settings found" when nothing else
// is there and the dialog cannot save.
std::vector<SnapshotMenuItem> BuildSnapshotMenuItems(const std::string& folder, bool canSave,
                                                     const std::vector<std::string>& builtInNames);

// The preferences folder joined with the dialog's folder name, ending in "/".
std::string SnapshotFolderPath(const std::string& folderName);

// The window title after loading the snapshot (a name or a file name): the part
// of `base` from its last " : " on is replaced by " : <name>", or the suffix is
// appended. Empty when `base` is empty.
std::string SnapshotTitleWithName(const std::string& base, const std::string& nameOrFileName);

// The name as the snapshot name dialog keeps it: control characters, the double
// quote and \ / : * ? < > | become "-", then a leading "." does. UTF-8 stays.
std::string CleanSnapshotName(const std::string& text);

// The path of the snapshot file for a typed name inside `folder` (ending in "/"):
// the cleaned name plus ".snap". False, with `path` empty, when the cleaned name
// is empty or would not name a plain file directly inside the folder.
bool SnapshotFilePathForName(const std::string& folder, const std::string& name, std::string& path);

// Writes the document to `path` through a work file in the same folder and a
// rename, so an existing snapshot is either replaced whole or left as it was.
bool WriteSnapshotFile(const XMLDocument& document, const std::string& path);
