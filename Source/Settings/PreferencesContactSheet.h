// The contact sheet group: the grid and its window, pairing of RAW and JPEG files,
// wrap-around, the initial sort and the ten custom sorts, thumbnail size and
// colours, label lines, selection modifiers, automatic rescans and the GPS home
// location of the variables. Loaded and saved on the main thread; the readers use
// the variables from any thread.
#pragma once

#include <cstdint>
#include <string>

class CPreferences;

inline constexpr int kCustomSortCount = 10;

// The home location's defaults, in the single precision the variables keep it in.
inline constexpr double kGPSHomeLatitudeDefault = static_cast<double>(51.47787750f);
inline constexpr double kGPSHomeLongitudeDefault = static_cast<double>(-0.00147000f);

struct CustomSort {
  std::string name;
  std::string primary;
  std::string secondary;
  bool secondaryReversed = false;
};

struct ContactSheetSettings {
  bool joinRAWPlusJPEG = true;
  bool performWrap = false;
  bool showSoftRotation = true;
  bool arrangeOnlyInArrangementMode = true;
  // The older sort key, kept only to default the extended one.
  int32_t sort = 2;
  // 0 capture time, 1 modification time, 2 file name, 3 colour class, 4 rating,
  // 5 arrangement, 6-15 the custom sorts 0-9.
  int32_t sortExtended = 2;
  bool sortReverse = false;
  std::string customSortPrimary = "{filenamebase}";
  std::string customSortSecondary;
  bool customSortSecondaryReversed = false;
  CustomSort customSorts[kCustomSortCount];
  int32_t scrollWheelSensitivity = 5;
  int32_t thumbSize = 192;
  bool countSiblingFolders = false;
  bool closeWindowWhenLastTabClosed = true;
  bool openUntitled = false;
  bool loadFullResolutionThumbnails = true;
  bool sharpenThumbsForDisplay = false;
  int32_t highDPIThumbsQuality = 0;
  uint32_t backgroundColor = 0x34340034;
  uint32_t cellBackgroundColor = 0x56560056;
  uint32_t selectedColor = 0xf5fe00b5;
  uint32_t selectedSetColor = 0x50500050;
  uint32_t textColor = 0xd8d800d8;
  uint32_t selectedTextColor = 0xd8d800d8;
  uint32_t selectedSetTextColor = 0xd8d800d8;
  uint32_t colorClassBackgroundColor = 0x31310031;
  uint32_t labelBackgroundColor = 0x3b3b003b;
  bool shiftExtendsSelection = true;
  int32_t numberOfThumbnailLabels = 0;
  std::string thumbnailLabels[3];
  // 1 Command toggles and Shift extends; 0 the reverse; other values Shift toggles
  // and Option extends.
  int32_t extendType = 1;
  bool autoRescan = false;
  // The home location as stored. The variables read the store's single-precision
  // copy, which a load sets and a save reads back.
  double gpsHomeLatitude = kGPSHomeLatitudeDefault;
  double gpsHomeLongitude = kGPSHomeLongitudeDefault;
};
ContactSheetSettings& GetContactSheetSettings();
// What `preferences` stores for one member of the group, its default when missing:
// for readers of the stored form rather than of the loaded group.
template <class T>
T StoredContactSheetSetting(CPreferences* preferences, T ContactSheetSettings::*member);
// Writes `value` as that member's key (nothing without preferences).
template <class T>
void StoreContactSheetSetting(CPreferences* preferences, T ContactSheetSettings::*member, const T& value);

// The built-in custom sort n (0-9); an index outside gives an empty sort.
CustomSort GetDefaultCustomSort(int index);

// Both do nothing while the application terminates.
void LoadContactSheetPreferences(CPreferences* preferences);
void SaveContactSheetPreferences(CPreferences* preferences);
