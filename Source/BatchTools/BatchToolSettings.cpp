/*
 * Binds the batch tools' settings structs to their stored form: one row array per tool ties each
 * key, value kind and default to a struct field, with flags for the settings transfer. The dialogs
 * can use the arrays directly, as ConvertRawToDngOptions does when it loads and saves, while the
 * accessors at the end hand out the same rows wrapped as a SettingsTable for registration. The
 * arrays are constexpr because the tables take them as template arguments. A row's default repeats
 * the initialiser of its struct field, except for the two remap maps, so a change to one belongs
 * in both places.
 */
#include "BatchTools/BatchToolSettings.h"

#include "BatchTools/RemapRatingToColorClassDialog.h"

// The header declares each row array extern with a fixed length. That earlier declaration gives
// the constexpr array external linkage, and its length must match: a second row here needs [2] in
// the header, or the file does not compile.
constexpr SettingRow<SetDPISettings> kSetDPISettingRows[] = {
    {"SetDPIResolution", SettingKind::Int, int32_t{240}, &SetDPISettings::resolution, kSettingTransferred},
};

constexpr SettingRow<RevertRawSettings> kRevertRawSettingRows[] = {
    {"RevertRawBackupToXMP", SettingKind::Bool, true, &RevertRawSettings::backupToXMP, kSettingTransferred},
};

constexpr SettingRow<UpdateIptcXmpSettings> kUpdateIptcXmpSettingRows[] = {
    {"UpdateIPTCXMPReadPreference", SettingKind::Int, int32_t{0}, &UpdateIptcXmpSettings::readPreference,
     kSettingTransferred},
};

// The custom path is the one row in these arrays with flags 0, so a transfer can bring over
// useCustomProfile as true while the path itself stays behind.
constexpr SettingRow<EmbedICCSettings> kEmbedICCSettingRows[] = {
    {"EmbedICCUseCustomProfile", SettingKind::Bool, false, &EmbedICCSettings::useCustomProfile, kSettingTransferred},
    {"EmbedICCCustomPath", SettingKind::String, "", &EmbedICCSettings::customPath, 0},
    {"EmbedICCPredefinedType", SettingKind::Int, int32_t{2}, &EmbedICCSettings::predefinedType, kSettingTransferred},
    {"EmbedICCReplaceExisting", SettingKind::Bool, false, &EmbedICCSettings::replaceExisting, kSettingTransferred},
};

// The struct leaves classes an empty string; the usable default map comes from this row, through
// kDefaultRatingToClassMap in the dialog's header.
constexpr SettingRow<RemapRatingToColorClassSettings> kRemapRatingToColorClassSettingRows[] = {
    {"RemapRatingToCClassClasses", SettingKind::String, kDefaultRatingToClassMap,
     &RemapRatingToColorClassSettings::classes, kSettingTransferred},
    {"RemapRatingToCClassSetNewRating", SettingKind::Bool, true, &RemapRatingToColorClassSettings::setNewRating,
     kSettingTransferred},
    {"RemapRatingToCClassNewRating", SettingKind::Int, int32_t{0}, &RemapRatingToColorClassSettings::newRating,
     kSettingTransferred},
};

// Mirrors the rating-to-class rows in the other direction. Here too the default map stands in the
// row and not in the struct, whose ratings string starts empty.
constexpr SettingRow<RemapColorClassToRatingSettings> kRemapColorClassToRatingSettingRows[] = {
    {"RemapCCtoRatingRatings", SettingKind::String, kDefaultClassToRatingMap,
     &RemapColorClassToRatingSettings::ratings, kSettingTransferred},
    {"RemapCCtoRatingSetNewColorClass", SettingKind::Bool, true, &RemapColorClassToRatingSettings::setNewColorClass,
     kSettingTransferred},
    {"RemapCCtoRatingNewColorClass", SettingKind::Int, int32_t{0}, &RemapColorClassToRatingSettings::newColorClass,
     kSettingTransferred},
};

// The preview size is stored as a word and not as a flag. "LARGE" must stay spelt the same here,
// in the struct initialiser and in MendConvertRawToDngSettings, or the default would be mended to
// "MEDIUM".
constexpr SettingRow<ConvertRawToDngSettings> kConvertRawToDngSettingRows[] = {
    {"ConvertDngAsCompressed", SettingKind::Bool, true, &ConvertRawToDngSettings::compressed, kSettingTransferred},
    {"ConvertDngAsLinear", SettingKind::Bool, false, &ConvertRawToDngSettings::linear, kSettingTransferred},
    {"ConvertDngEmbedOriginal", SettingKind::Bool, false, &ConvertRawToDngSettings::embedOriginal,
     kSettingTransferred},
    {"ConvertDngPreviewSize", SettingKind::String, "LARGE", &ConvertRawToDngSettings::previewSize,
     kSettingTransferred},
    {"ConvertDngToSourceFolder", SettingKind::Bool, true, &ConvertRawToDngSettings::toSourceFolder,
     kSettingTransferred},
    {"ConvertDngConverterLocation", SettingKind::String, "", &ConvertRawToDngSettings::converter,
     kSettingTransferred},
};

// The six offsets are doubles, so their defaults are written 0.0 to match SettingKind::Double and
// the field type. By default a shift touches the creation time but neither the modification time
// nor the IPTC data.
constexpr SettingRow<AdjustCaptureTimesStored> kAdjustCaptureTimesSettingRows[] = {
    {"AdjustCaptureYears", SettingKind::Double, 0.0, &AdjustCaptureTimesStored::years, kSettingTransferred},
    {"AdjustCaptureMonths", SettingKind::Double, 0.0, &AdjustCaptureTimesStored::months, kSettingTransferred},
    {"AdjustCaptureDays", SettingKind::Double, 0.0, &AdjustCaptureTimesStored::days, kSettingTransferred},
    {"AdjustCaptureHours", SettingKind::Double, 0.0, &AdjustCaptureTimesStored::hours, kSettingTransferred},
    {"AdjustCaptureMinutes", SettingKind::Double, 0.0, &AdjustCaptureTimesStored::minutes, kSettingTransferred},
    {"AdjustCaptureSeconds", SettingKind::Double, 0.0, &AdjustCaptureTimesStored::seconds, kSettingTransferred},
    {"AdjustCaptureUpdateCreationTime", SettingKind::Bool, true, &AdjustCaptureTimesStored::updateCreation,
     kSettingTransferred},
    {"AdjustCaptureUpdateModificationTime", SettingKind::Bool, false, &AdjustCaptureTimesStored::updateModification,
     kSettingTransferred},
    {"AdjustCaptureUpdateIPTC", SettingKind::Bool, false, &AdjustCaptureTimesStored::updateIPTC,
     kSettingTransferred},
};

// Reduces the preview size to the two words the tool knows. The comparison is exact, so "large",
// "" and an unknown word all become "MEDIUM", and a second call changes nothing.
// ConvertRawToDngOptions calls it after loading and before saving, and the settings table carries
// it as well.
void MendConvertRawToDngSettings(ConvertRawToDngSettings& settings) {
  if (settings.previewSize != "LARGE") settings.previewSize = "MEDIUM";
}

namespace {

// The tables are constants with static storage, so the references returned by the accessors below
// stay valid for the whole run.
constexpr SettingsTable kSetDPISettingsTable =
    MakeFeatureSettingsTable<SetDPISettings, kSetDPISettingRows>("SetDPISettings");
constexpr SettingsTable kRevertRawSettingsTable =
    MakeFeatureSettingsTable<RevertRawSettings, kRevertRawSettingRows>("RevertRawSettings");
constexpr SettingsTable kUpdateIptcXmpSettingsTable =
    MakeFeatureSettingsTable<UpdateIptcXmpSettings, kUpdateIptcXmpSettingRows>("UpdateIptcXmpSettings");
constexpr SettingsTable kEmbedICCSettingsTable =
    MakeFeatureSettingsTable<EmbedICCSettings, kEmbedICCSettingRows>("EmbedICCSettings");
constexpr SettingsTable kRemapRatingToColorClassSettingsTable =
    MakeFeatureSettingsTable<RemapRatingToColorClassSettings, kRemapRatingToColorClassSettingRows>(
        "RemapRatingToColorClassSettings");
constexpr SettingsTable kRemapColorClassToRatingSettingsTable =
    MakeFeatureSettingsTable<RemapColorClassToRatingSettings, kRemapColorClassToRatingSettingRows>(
        "RemapColorClassToRatingSettings");
// The one table here built with a mend function; the others pass their rows alone.
constexpr SettingsTable kConvertRawToDngSettingsTable =
    MakeFeatureSettingsTable<ConvertRawToDngSettings, kConvertRawToDngSettingRows, &MendConvertRawToDngSettings>(
        "ConvertRawToDngSettings");
// The table's name ends in "Settings" although the struct is called AdjustCaptureTimesStored; the
// string does not follow the type name here as it does for the other tables.
constexpr SettingsTable kAdjustCaptureTimesSettingsTable =
    MakeFeatureSettingsTable<AdjustCaptureTimesStored, kAdjustCaptureTimesSettingRows>("AdjustCaptureTimesSettings");

}  // namespace

const SettingsTable& SetDPISettingsTable() { return kSetDPISettingsTable; }
const SettingsTable& RevertRawSettingsTable() { return kRevertRawSettingsTable; }
const SettingsTable& UpdateIptcXmpSettingsTable() { return kUpdateIptcXmpSettingsTable; }
const SettingsTable& EmbedICCSettingsTable() { return kEmbedICCSettingsTable; }
const SettingsTable& RemapRatingToColorClassSettingsTable() { return kRemapRatingToColorClassSettingsTable; }
const SettingsTable& RemapColorClassToRatingSettingsTable() { return kRemapColorClassToRatingSettingsTable; }
const SettingsTable& ConvertRawToDngSettingsTable() { return kConvertRawToDngSettingsTable; }
const SettingsTable& AdjustCaptureTimesSettingsTable() { return kAdjustCaptureTimesSettingsTable; }
