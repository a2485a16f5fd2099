// The copy and move dialog's stored choices (the "Copy…" keys): read by the dialog,
// by the copy job and by the copy with the last settings, written by the dialog.
#pragma once

#include <cstdint>
#include <string>

class CPreferences;

struct CopyOptionsSettings {
  // 0 the source folder, 1 a subfolder, 2 a folder in a parent, 3 a chosen folder.
  int32_t destinationType = 3;
  std::string lastDestination, subfolderTemplate, parentFolder, folderTemplate;
  bool applyIPTC = false, rename = false, move = false;
  // A "clear" box means the choice lasts for one copy only.
  bool clearMove = true, overwrite = false, clearOverwrite = true;
  bool openDestination = false;
};
CopyOptionsSettings LoadCopyOptionsSettings(CPreferences* preferences);
// Every choice but the chosen folder, which only a confirmed choice of folder writes.
void SaveCopyOptionsSettings(CPreferences* preferences, const CopyOptionsSettings& settings);
void StoreCopyLastDestination(CPreferences* preferences, const std::string& folder);
