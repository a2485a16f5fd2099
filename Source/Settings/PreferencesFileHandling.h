// The file handling group (resolution written by the image library, Trash, camera
// cards, copying, unique names, raw-file modification, chooser process, extension
// case) and the launching group (external editors, how the navigator opens
// folders). Loaded and saved on the main thread; read from any thread.
#pragma once

#include <cstdint>

class CPreferences;

struct FileHandlingSettings {
  int32_t jpegResolution = 200;
  // Per inch (unit 1) when on, per centimetre (unit 2) when off.
  bool pixelsPerInch = true;
  bool addPShopRes = true;
  bool moveDeletedToRecycleBin = true;
  bool playTrashSound = true;
  bool allowCameraDiskModifications = false;
  bool neverWarnWhenDeleting = false;
  bool updateCreationTimesDuringCopy = true;
  // 0 a letter A-Z before the extension; 1-4 a counter up to 99.
  int32_t renameResolutionStyle = 0;
  int32_t saveEditsInMetadata = 2;
  bool alwaysUpdateXMPLabel = false;
  bool allowRawModification = true;
  bool runNavServicesDialogsInSeparateProcess = true;
  bool useUppercaseExtensions = true;
};
FileHandlingSettings& GetFileHandlingSettings();

struct LaunchingSettings {
  int32_t maxPhotosToEdit = 5;
  bool useOSToLaunchPhotos = true;
  bool useOSToLaunchMovies = true;
  int32_t editRawPlusJPEGEditsRaw = 0;
  int32_t fileSysNavigatorShowPath = 0;
  // 0/1 double-click opens in a new/the current sheet, 2/3 single click does.
  int32_t openContactSheetStyle = 0;
};
LaunchingSettings& GetLaunchingSettings();

// All four do nothing while the application terminates. The file handling pair
// hands the camera-card setting to the file operations.
void LoadFileHandlingPreferences(CPreferences* preferences);
void SaveFileHandlingPreferences(CPreferences* preferences);
// The launch flags default to true when the editor path of their kind is empty at
// the moment of the call.
void LoadLaunchingPreferences(CPreferences* preferences);
void SaveLaunchingPreferences(CPreferences* preferences);

// What `preferences` stores for one member of the group (its default when missing
// or without preferences): for readers of the stored form rather than of the group.
template <class T>
T StoredFileHandlingSetting(CPreferences* preferences, T FileHandlingSettings::*member);
int32_t StoredMaxPhotosToEdit(CPreferences* preferences);

namespace AppUtils {
// Whether editing a joined RAW+JPEG item opens its raw file: the setting, inverted
// while the Alt key is held (the caller passes the key state).
bool EditRawPlusJPEGEditsRaw(bool optionKeyDown);
}  // namespace AppUtils
