// What the preference groups and the old-preferences conversion need of modules
// above the settings storage (the feature dialogs' copies, the variables engine's
// sequence). An empty slot means the module is not there and its step is skipped.
// Set and called on the main thread.
#pragma once

#include <cstdint>
#include <string>

class CPreferences;

// The variables engine's global sequence number as text (prefix and digits); an
// invalid text resets it. The start-up hands the engine's over as
// ProgramServices::preferencesSequence (Variables/VariablesInstall.h).
struct PreferencesSequenceServices {
  std::string (*getGlobalSequenceString)() = nullptr;
  void (*setGlobalSequenceString)(const std::string& text) = nullptr;
};

// The key-by-key copies of the feature dialogs, in the order the conversion runs
// them (after the transfers of the groups that are tables, SettingsTables.h). Each
// copies its fixed keys from one instance to the other.
enum class PreferencesTransfer {
  AdjustCaptureTimes,
  ApplicationMapping,      // Type_XXXX_Application of every file type
  BurnAdditionalFiles,     // AdditionalFilesToBurnSettings
  CopyOptions,
  EmbedICCProfile,
  InfoVariable,            // InfoVariableString
  Ingest,
  IPTCStationeryLists,     // every field's pick list
  CodeReplacement,         // CodeReplacementsPaths, -Path, -Delimiter, -Default
  ConvertRawToDng,
  PrintSettings,
  RemapColorClassToRating,
  RemapRatingToColorClass,
  RevertRawFiles,          // RevertRawBackupToXMP
  SelectDateRange,
  SendPhotos,
  Sequence,                // SequenceString, SequenceMenu
  SetDPI,                  // SetDPIResolution
  UpdateIptcXmp,           // UpdateIPTCXMPReadPreference
  WindowPositions,         // every "_Position" key of the old document
  WindowSizes,             // every "_Size" key of the old document
  DeleteMetadata,
  ImportGPSCoordinates,
  StationeryPad,
  PhotoDisplayer,
  SetGPSCoordinates,
  SetGPSHome,
  Slide,
  CustomFind,
  CustomFindReplace,
  Count
};

using PreferencesTransferFn = void (*)(CPreferences* from, CPreferences* to);
void SetPreferencesTransfer(PreferencesTransfer which, PreferencesTransferFn fn);
// Null when the module has not installed its copy.
PreferencesTransferFn GetPreferencesTransfer(PreferencesTransfer which);
// The operation's own name, as the log and the tests show it ("" out of range).
const char* GetPreferencesTransferName(PreferencesTransfer which);

// The GPS home location the distance and bearing variables use (single precision).
void SetGPSHomeLocation(float latitude, float longitude);
void GetGPSHomeLocation(float* latitude, float* longitude);
