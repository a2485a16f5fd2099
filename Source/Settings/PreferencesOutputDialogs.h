// The burn, rename and copy groups: the remembered choices of the photo output
// dialogs. Loaded and saved on the main thread; the dialogs and the copy worker
// read the variables.
#pragma once

#include <cstdint>
#include <string>

class CPreferences;

struct BurnSettings {
  int32_t burnWaveFiles = 0;
  int32_t burnParentFolders = 0;
  std::string burnName;
  int32_t burnVerifyDiscs = 0;
};
BurnSettings& GetBurnSettings();

// The rename template of the rename, copy and save-as dialogs.
struct RenameSettings {
  std::string renameString;
};
std::string& GetRenameString();

struct CopySettings {
  int32_t copyRawPlusJPEGOptions = 0;
  int32_t copyWaveFiles = 1;
};
CopySettings& GetCopySettings();
// What `preferences` stores for one member of the group (its default when missing
// or without preferences), and a value written as that member's key.
template <class T>
T StoredCopySetting(CPreferences* preferences, T CopySettings::*member);
template <class T>
void StoreCopySetting(CPreferences* preferences, T CopySettings::*member, const T& value);

// All six do nothing while the application terminates. With the debug switch
// RENAME_STRING_LOGGING on, the rename pair logs the template it reads or writes.
void LoadBurnPreferences(CPreferences* preferences);
void SaveBurnPreferences(CPreferences* preferences);
void LoadRenamePreferences(CPreferences* preferences);
void SaveRenamePreferences(CPreferences* preferences);
// The template alone: written into `preferences` as it is now, or taken from it
// when it holds one (the template stays as it is otherwise).
void SaveRenameString(CPreferences* preferences);
void LoadRenameStringKeeping(CPreferences* preferences);
void LoadCopyPreferences(CPreferences* preferences);
void SaveCopyPreferences(CPreferences* preferences);
