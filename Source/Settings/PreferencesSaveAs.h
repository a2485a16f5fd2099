// The save-as group: the remembered choices of Save As (format and quality, size
// limits, colour conversion and sharpening, crop, scaling, resolution, stationery,
// renaming, sounds, watermark, RAW+JPEG source, destination, EXIF). Loaded and
// saved on the main thread; the dialog and its worker read the variables.
#pragma once

#include <cstdint>
#include <string>

class CPreferences;

struct SaveAsSettings {
  int32_t imageType = 0;  // 0 JPEG, 1 TIFF, 2 Photoshop document
  int32_t jpegQuality100 = 100;
  int32_t jpegMinQuality = 20;
  bool subsampleChroma = false;
  bool limitJPEG = false;
  double limitJPEGSize = 2.0;  // MB
  bool convertSRGB = false;
  bool sharpenPixels = false;
  int32_t save48BitWhenAvailable = 0;
  bool applyCrop = true;
  // 0 none, 1 square box, 2 percentage, 3 custom width x height.
  int32_t scaleType = 0;
  int32_t boxSize = 1024;
  double boxSizeInUnits = 5.0;
  int32_t boxUnits = 0;
  int32_t percentage = 100;
  int32_t customWidth = 1280;
  int32_t customHeight = 1024;
  int32_t resolution = 200;
  bool applyStationeryPad = false;
  bool rename = false;
  bool copyWavFiles = false;
  bool renderWatermark = false;
  std::string watermarkData;
  int32_t rawPlusJpegSource = 1;
  // 0 own folder, 1 subfolder template, 2 template below a root, 3 last folder.
  int32_t destinationType = 3;
  std::string createSubfolderPath;
  std::string saveToFolderRoot;
  std::string saveToFolderPath;
  std::string lastDestPath;
  bool allowRAWPreviewsAsSource = true;
  bool openDestination = true;
  bool preserveExif = true;
};
SaveAsSettings& GetSaveAsSettings();

// Both do nothing while the application terminates.
void LoadSaveAsPreferences(CPreferences* preferences);
void SaveSaveAsPreferences(CPreferences* preferences);

// What `preferences` stores for one member of the group, its default when missing:
// for readers of the stored form rather than of the loaded group.
template <class T>
T StoredSaveAsSetting(CPreferences* preferences, T SaveAsSettings::*member);
