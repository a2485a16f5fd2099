// The preview group: layout, sharpening and drawing quality of the preview and its
// gallery, enlarging small photos, wrap-around, advancing after tagging or rating,
// double-click behaviour, how preview and grid follow each other, colours and the
// scroll wheel. Loaded and saved on the main thread; read from any thread.
#pragma once

#include <cstdint>

class CPreferences;

struct PreviewSettings {
  // 0 one photo, 1 two top and bottom, 2 two side by side.
  int32_t previewMode = 0;
  bool sharpenPreviewsForDisplay = false;
  int32_t highDPIPreviewsQuality = 0;
  int32_t stretchImagesToFitPreviews = 1;
  bool performWrap = false;
  bool showSoftRotation = true;
  bool autoCenterThumbs = true;
  bool advanceWhenTagged = false;
  bool advanceWhenClassed = false;
  bool advanceWhenRated = false;
  int32_t doubleClickDoesPreview = 0;
  bool alwaysShowSelectedPreviewInCSheet = true;
  bool synchSelectionBetweenPreviewAndCSheet = true;
  bool rescanCSheetWhenPreviewCloses = true;
  bool closePreviewWindowWhenEditingExternally = true;
  uint32_t backgroundColor = 0x34340034;
  uint32_t selectedColor = 0xdcdc00dc;
  // 2: the wheel pans a zoomed photo; other values move between photos.
  int32_t zoomStyleScrollWheel = 1;
  int32_t scrollWheelSensitivity = 50;
};
PreviewSettings& GetPreviewSettings();
// What `preferences` stores for one member of the group (its default when missing
// or without preferences), and a value written as that member's key: for the
// windows that read and keep the keys themselves.
template <class T>
T StoredPreviewSetting(CPreferences* preferences, T PreviewSettings::*member);
template <class T>
void StorePreviewSetting(CPreferences* preferences, T PreviewSettings::*member, const T& value);

// Both do nothing while the application terminates.
void LoadPreviewPreferences(CPreferences* preferences);
void SavePreviewPreferences(CPreferences* preferences);
