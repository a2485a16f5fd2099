// The batch tools' own settings, each tool's a table of rows: loaded when its
// dialog opens (SettingsRows::LoadRows), saved when it runs (SaveRows), and copied
// by a settings transfer, the rows flagged so. BatchToolsInstall and the raw tools'
// installer register the tables.
#pragma once

#include <cstdint>
#include <string>

#include "Settings/SettingsTable.h"

struct SetDPISettings {
  int32_t resolution = 240;
};
struct RevertRawSettings {
  bool backupToXMP = true;
};
struct UpdateIptcXmpSettings {
  int32_t readPreference = 0;
};
struct EmbedICCSettings {
  bool useCustomProfile = false;
  std::string customPath;  // not carried by a transfer
  int32_t predefinedType = 2;
  bool replaceExisting = false;
};
// The maps hold a digit per rating (colour class); the dialogs mend them when they load.
struct RemapRatingToColorClassSettings {
  std::string classes;
  bool setNewRating = true;
  int32_t newRating = 0;
};
struct RemapColorClassToRatingSettings {
  std::string ratings;
  bool setNewColorClass = true;
  int32_t newColorClass = 0;
};
// The offsets are stored as numbers with a fraction; the tool takes their whole part.
struct AdjustCaptureTimesStored {
  double years = 0;
  double months = 0;
  double days = 0;
  double hours = 0;
  double minutes = 0;
  double seconds = 0;
  bool updateCreation = true;
  bool updateModification = false;
  bool updateIPTC = false;
};
struct ConvertRawToDngSettings {
  bool compressed = true;
  bool linear = false;
  bool embedOriginal = false;
  std::string previewSize = "LARGE";  // "LARGE", else written as "MEDIUM"
  bool toSourceFolder = true;
  std::string converter;
};

extern const SettingRow<SetDPISettings> kSetDPISettingRows[1];
extern const SettingRow<RevertRawSettings> kRevertRawSettingRows[1];
extern const SettingRow<UpdateIptcXmpSettings> kUpdateIptcXmpSettingRows[1];
extern const SettingRow<EmbedICCSettings> kEmbedICCSettingRows[4];
extern const SettingRow<RemapRatingToColorClassSettings> kRemapRatingToColorClassSettingRows[3];
extern const SettingRow<RemapColorClassToRatingSettings> kRemapColorClassToRatingSettingRows[3];
extern const SettingRow<ConvertRawToDngSettings> kConvertRawToDngSettingRows[6];
extern const SettingRow<AdjustCaptureTimesStored> kAdjustCaptureTimesSettingRows[9];

const SettingsTable& SetDPISettingsTable();
const SettingsTable& RevertRawSettingsTable();
const SettingsTable& UpdateIptcXmpSettingsTable();
const SettingsTable& EmbedICCSettingsTable();
const SettingsTable& RemapRatingToColorClassSettingsTable();
const SettingsTable& RemapColorClassToRatingSettingsTable();
const SettingsTable& ConvertRawToDngSettingsTable();
const SettingsTable& AdjustCaptureTimesSettingsTable();

// The preview size as the tool writes it: "LARGE", or "MEDIUM" for anything else.
void MendConvertRawToDngSettings(ConvertRawToDngSettings& settings);
