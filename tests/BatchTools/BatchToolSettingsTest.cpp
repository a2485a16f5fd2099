// The batch tools' settings tables: the keys, kinds and defaults each tool stored
// before, the rows a transfer copies, and the registration the settings archive
// and the conversion find them by.
#include "BatchTools/BatchToolSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "BatchTools/BatchToolsInstall.h"
#include "BatchTools/DeleteMetadataDialog.h"
#include "FeatureSettingsTableSupport.h"
#include "Settings/SettingsGroupsTable.h"
#include "Settings/SettingsTransferSteps.h"

namespace {

using feature_settings_test::ExpectedRow;
// Short names for the kinds, so that each row of the table below fits on one line.
constexpr SettingKind kBool = SettingKind::Bool;
constexpr SettingKind kInt = SettingKind::Int;
constexpr SettingKind kString = SettingKind::String;
constexpr SettingKind kDouble = SettingKind::Double;

// One tool's table and the rows expected in it. The two tests that loop over these cases check
// every tool the same way, so a new tool needs only another entry here.
struct BatchToolTableCase {
  // A pointer to the accessor and not to the table itself: the table is fetched when a test runs,
  // not while this file's globals are being initialised.
  const SettingsTable& (*table)();
  // A row gives the key, the kind, the default and a flag. The default is written as text whatever
  // the kind is: a Bool as "0" or "1", a Double with six decimals as "0.000000".
  // EmbedICCCustomPath is the one row here whose flag is false.
  std::vector<ExpectedRow> rows;
};

// Keys and defaults are spelled out as literals and not taken from the tables, so a renamed key or
// a changed default in a tool makes the comparison fail.
const BatchToolTableCase kBatchToolTableCases[] = {
    {&SetDPISettingsTable, {{"SetDPIResolution", kInt, "240", true}}},
    {&RevertRawSettingsTable, {{"RevertRawBackupToXMP", kBool, "1", true}}},
    {&UpdateIptcXmpSettingsTable, {{"UpdateIPTCXMPReadPreference", kInt, "0", true}}},
    {&EmbedICCSettingsTable,
     {{"EmbedICCUseCustomProfile", kBool, "0", true},
      {"EmbedICCCustomPath", kString, "", false},
      {"EmbedICCPredefinedType", kInt, "2", true},
      {"EmbedICCReplaceExisting", kBool, "0", true}}},
    {&RemapRatingToColorClassSettingsTable,
     {{"RemapRatingToCClassClasses", kString, "054321", true},
      {"RemapRatingToCClassSetNewRating", kBool, "1", true},
      {"RemapRatingToCClassNewRating", kInt, "0", true}}},
    {&RemapColorClassToRatingSettingsTable,
     {{"RemapCCtoRatingRatings", kString, "543210000", true},
      {"RemapCCtoRatingSetNewColorClass", kBool, "1", true},
      {"RemapCCtoRatingNewColorClass", kInt, "0", true}}},
    {&ConvertRawToDngSettingsTable,
     {{"ConvertDngAsCompressed", kBool, "1", true},
      {"ConvertDngAsLinear", kBool, "0", true},
      {"ConvertDngEmbedOriginal", kBool, "0", true},
      {"ConvertDngPreviewSize", kString, "LARGE", true},
      {"ConvertDngToSourceFolder", kBool, "1", true},
      {"ConvertDngConverterLocation", kString, "", true}}},
    {&AdjustCaptureTimesSettingsTable,
     {{"AdjustCaptureYears", kDouble, "0.000000", true},
      {"AdjustCaptureMonths", kDouble, "0.000000", true},
      {"AdjustCaptureDays", kDouble, "0.000000", true},
      {"AdjustCaptureHours", kDouble, "0.000000", true},
      {"AdjustCaptureMinutes", kDouble, "0.000000", true},
      {"AdjustCaptureSeconds", kDouble, "0.000000", true},
      {"AdjustCaptureUpdateCreationTime", kBool, "1", true},
      {"AdjustCaptureUpdateModificationTime", kBool, "0", true},
      {"AdjustCaptureUpdateIPTC", kBool, "0", true}}},
    {&DeleteMetadataSettingsTable,
     {{"DeleteMetadataExif", kBool, "0", true},
      {"DeleteMetadataIPTC", kBool, "0", true},
      {"DeleteMetadataXMP", kBool, "0", true},
      {"DeleteMetadataTIFFImageDesc", kBool, "0", true},
      {"DeleteMetadataTIFFArtist", kBool, "0", true},
      {"DeleteMetadataICC", kBool, "0", true},
      {"DeleteMetadataPrefs", kBool, "0", true}}},
};

TEST(BatchToolSettingsTables, RowsAreTheKeysKindsAndDefaultsTheToolsStored) {
  for (const BatchToolTableCase& c : kBatchToolTableCases) feature_settings_test::ExpectRows(c.table(), c.rows);
}

TEST(BatchToolSettingsTables, TheTransferCopiesTheTransferredRowsOrTheirDefaults) {
  for (const BatchToolTableCase& c : kBatchToolTableCases) {
    // The tables are told apart by address, which works because the accessor returns a reference
    // to the same object on each call. The DNG table needs its own expectation because its
    // transfer rewrites a value and does not just copy it.
    if (&c.table() == &ConvertRawToDngSettingsTable())
      // A preview size other than the large one is written as the medium one.
      feature_settings_test::ExpectTransferCopiesTheTransferredRows(c.table(), {{"ConvertDngPreviewSize", "MEDIUM"}});
    else
      feature_settings_test::ExpectTransferCopiesTheTransferredRows(c.table());
  }
}

// The installer has to run before the list of transfers is read, since the steps looked up below
// are the ones it registers.
TEST(BatchToolSettingsTables, TheInstallerRegistersEachTableWithItsArchiveGroup) {
  InstallBatchToolsPreferencesTransfer();
  // Pairs of table and archive group for seven of the nine tables above. The groups for Convert
  // RAW to DNG and Adjust Capture Times are checked only by name, at the end of the test.
  const std::pair<const SettingsTable*, int32_t> expected[] = {
      {&EmbedICCSettingsTable(), kSettingsGroupEmbedICCProfile},
      {&SetDPISettingsTable(), kSettingsGroupSetDPI},
      {&RevertRawSettingsTable(), kSettingsGroupRevertRawFiles},
      {&UpdateIptcXmpSettingsTable(), kSettingsGroupUpdateIptcXmp},
      {&RemapRatingToColorClassSettingsTable(), kSettingsGroupRemapRatingToColorClass},
      {&RemapColorClassToRatingSettingsTable(), kSettingsGroupRemapColorClassToRating},
      {&DeleteMetadataSettingsTable(), kSettingsGroupDeleteMetadata},
  };
  const std::vector<SettingsTransferStep> steps = GetSettingsTransfers();
  for (const auto& [table, group] : expected) {
    // Puts the table's name into any failure message from this round, as the assertions themselves
    // show only iterators, numbers or function values.
    SCOPED_TRACE(table->name);
    // The step is matched by the address of its table, so the order of registration does not
    // matter and other steps in the list are passed over.
    const auto found = std::find_if(steps.begin(), steps.end(),
                                    [table](const SettingsTransferStep& s) { return s.table == table; });
    // This must be an ASSERT: the next two lines dereference the iterator, which is not allowed
    // for end(). A table that was not registered ends the whole test here.
    ASSERT_NE(found, steps.end());
    EXPECT_EQ(found->archiveGroup, group);
    EXPECT_EQ(found->copy, table->transfer);
  }
  // The archive's rows carry the same kinds.
  EXPECT_EQ(FindSettingsGroup("Set DPI:Settings")->kind, kSettingsGroupSetDPI);
  EXPECT_EQ(FindSettingsGroup("Embed ICC Profiles:Settings")->kind, kSettingsGroupEmbedICCProfile);
  EXPECT_EQ(FindSettingsGroup("Revert TIFF-based RAW files:Settings")->kind, kSettingsGroupRevertRawFiles);
  EXPECT_EQ(FindSettingsGroup("Update IPTC/XMP:Settings")->kind, kSettingsGroupUpdateIptcXmp);
  EXPECT_EQ(FindSettingsGroup("Remap Rating to Color Class:Settings")->kind, kSettingsGroupRemapRatingToColorClass);
  EXPECT_EQ(FindSettingsGroup("Remap Color Class to Rating:Settings")->kind, kSettingsGroupRemapColorClassToRating);
  // This group and the next have no entry in the list of expected steps, so their name and kind
  // are all that is checked for them here.
  EXPECT_EQ(FindSettingsGroup("Convert RAW to DNG:Settings")->kind, kSettingsGroupConvertRawToDng);
  EXPECT_EQ(FindSettingsGroup("Adjust Capture Times:Settings")->kind, kSettingsGroupAdjustCaptureTimes);
}

}  // namespace
