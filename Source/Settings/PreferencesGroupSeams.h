// What the preference groups and the old-preferences conversion need of modules
// above the settings storage (image cache, metadata, variables and the feature
// dialogs). Those modules install their functions at start-up; an empty slot means
// the module is not there and its step is skipped. Installed and called on the main
// thread.
#pragma once

#include <cstdint>
#include <string>

class CPreferences;

struct PreferencesGroupHooks {
  // The image cache's budgets and thumbnail source, pushed after loading.
  void (*setMemoryCacheSize)(int32_t megabytes) = nullptr;
  void (*setDiskCacheSize)(int32_t megabytes) = nullptr;
  void (*setLoadFullResolutionThumbnails)(bool load) = nullptr;
  // The metadata module's separator of repeating fields.
  void (*setIPTCFieldSeparator)(char separator) = nullptr;
  // The metadata module's copy of "SynchColorClassAndUrgency".
  void (*setSynchColorClassAndUrgency)(bool on) = nullptr;
  // The XMP mapping's copies of "IPTCAlwaysUseTodaysDate" and
  // "IPTCAddStructuredKeywordsToXMPHierarchicalFieldOnly".
  void (*setXMPMappingSettings)(bool alwaysUseTodaysDate, bool structuredKeywordsHierarchicalOnly) = nullptr;
  // The global sequence number as text (prefix and digits); an invalid text resets it.
  std::string (*getGlobalSequenceString)() = nullptr;
  void (*setGlobalSequenceString)(const std::string& text) = nullptr;
  // Reads the quick file's stationery pad and writes it for the global instance.
  void (*transferQuickStationeryPad)(CPreferences* quick, CPreferences* global) = nullptr;
};
PreferencesGroupHooks& GetPreferencesGroupHooks();

// The key-by-key copies of the feature dialogs, in the order the conversion runs
// them. Each copies its fixed keys from one instance to the other.
enum class PreferencesTransfer {
  AutocompleteSettings,    // AutocompleteEnabled, -Keys, -Variables, -IPTCFields, -IPTCFieldsOnly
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
  UserClientVariables,     // the 31 user, client and job strings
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
