// The stored settings of the slide-show dialog and the photo displayer: their keys
// and defaults, the copies for the settings archive, and how the dialog's texts
// become the engine's numbers.
#pragma once

#include <cstdint>
#include <string>

class CPreferences;
struct SettingsTable;
class XMLDocument;

inline constexpr uint32_t kSlideshowWhite = 0xFFFF00FFu;
inline constexpr const char* kChooseFolderText = "(Please choose folder...)";

struct SlideDialogSettings {
  int renderText = 0, fade = 1, loop = 0, playSounds = 0, crop = 1, waitKey = 0, delayRadio = 1, shuffle = 0;
  std::string text = "{caption}", numLines = "2", fontSize = "24", delaySeconds = "2";
  int fadeSpeed = 2000;
  uint32_t fontColor = kSlideshowWhite;
  uint32_t fadeColor = 0;
  std::string fontName = "Helvetica";
};
SlideDialogSettings LoadSlideDialogSettings(CPreferences& preferences);
void SaveSlideDialogSettings(CPreferences& preferences, const SlideDialogSettings& settings);
// The table; its transfer, the settings archive's copy, takes every key, the fade
// colour included.
const SettingsTable& SlideDialogSettingsTable();

// The dialog's snapshots (root "SlideShowSettings", folder "SlideShowDialogSettings").
// The caption group is written and read only with the caption on, the fade group
// only with fading on, the delay only with the delay radio on; play sounds is not
// part of a snapshot. Reading a snapshot of another root changes nothing and
// answers false; settings of a group that is off keep their values in `settings`.
inline constexpr const char* kSlideShowSnapshotRoot = "SlideShowSettings";
inline constexpr const char* kSlideShowSnapshotFolder = "SlideShowDialogSettings";
void WriteSlideShowSnapshot(XMLDocument& document, const SlideDialogSettings& settings);
bool ReadSlideShowSnapshot(XMLDocument& document, SlideDialogSettings& settings);

struct PhotoDisplayerSettings {
  std::string folder = kChooseFolderText;
  int fade = 1, crop = 1;
  std::string delaySeconds = "5";
  int fadeSpeed = 2000;
  uint32_t fadeColor = 0;
  int redisplay = 0;
  std::string redisplaySeconds = "30";
  int shuffle = 0;
};
PhotoDisplayerSettings LoadPhotoDisplayerSettings(CPreferences& preferences);
void SavePhotoDisplayerSettings(CPreferences& preferences, const PhotoDisplayerSettings& settings);
const SettingsTable& PhotoDisplayerSettingsTable();

// The displayer's snapshots (root "PhotoDisplayerSettings", folder
// "PhotoDisplayerDialogSettings"). The fade speed and colour are written and read
// only with fading on, the redisplay seconds and shuffle only with redisplay on.
// Reading a snapshot of another root changes nothing and answers false.
inline constexpr const char* kPhotoDisplayerSnapshotRoot = "PhotoDisplayerSettings";
inline constexpr const char* kPhotoDisplayerSnapshotFolder = "PhotoDisplayerDialogSettings";
void WritePhotoDisplayerSnapshot(XMLDocument& document, const PhotoDisplayerSettings& settings);
bool ReadPhotoDisplayerSnapshot(XMLDocument& document, PhotoDisplayerSettings& settings);

// Installs both copies into the settings archive's table.
void InstallSlideshowPreferencesTransfers();

// The engine's numbers from the dialog's texts.
int SlideshowNumLines(const std::string& text);       // atoi; 1 when 0 or less
int SlideshowFontSize(const std::string& text);       // atoi, within 5-120
float SlideshowDelaySeconds(const std::string& text);  // atof; 0 when negative
int SlideshowWholeSeconds(const std::string& text);   // trimmed atoi; 0 when negative

// The caption's {index} and {total}: the selected photos, and this photo's place
// among them (1 when it is not selected itself).
template <class IsSelected>
void SlideshowCaptionCounts(int count, int index, IsSelected isSelected, int* position, int* total) {
  *total = 0;
  *position = 1;
  for (int j = 0; j < count; ++j) {
    if (!isSelected(j)) continue;
    ++*total;
    if (j == index) *position = *total;
  }
}

// Packed colour from device components 0.0-1.0 (each truncated after x255), and back.
uint32_t SlideshowPackColor(double red, double green, double blue);
void SlideshowUnpackColor(uint32_t packed, double* red, double* green, double* blue);
