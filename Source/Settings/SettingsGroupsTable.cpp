/*
 * Holds the fixed table of items a settings archive can carry and answers questions about its
 * rows. A caller finds a row by display path, or walks the table up to the end row, then passes
 * the row with the military-mode flag to the key functions. The marker and the test for an item
 * both build their key through GetSettingsGroupHaveKey, so what an export marks an import finds
 * under the same mode. The row's kind separately selects a loader and saver pair. The one state
 * that changes at run time is the pair installed for the archive group.
 */
#include "Settings/SettingsGroupsTable.h"

#include "Settings/CPreferences.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/PreferencesCaching.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/PreferencesFind.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Settings/PreferencesOutputDialogs.h"
#include "Settings/PreferencesPreview.h"
#include "Settings/PreferencesSaveAs.h"
#include "Settings/SettingsTables.h"

// A new row needs kSettingsGroupTableRows raised with it: too many rows do not compile, while too
// high a count leaves extra empty rows at the end. The numbers at the line ends are positions that
// no code reads. Have-keys are stored in archives, so renaming one hides the item in archives
// already written. Rows 90 and 92 share one have-key, so marking either marks both. The rows hold
// std::string, so a static initializer in another source file may run before the table is filled
// and must not walk it.
const SettingsGroup SettingsGroupTable[kSettingsGroupTableRows + 1] = {
    {"Preferences:General", 1, "", "", "HaveGeneralPreferences"},  // 0
    {"Preferences:General:Snapshot:", 49, "PreferencesGeneralSettings", "", ""},  // 1
    {"Preferences:Contact Sheet", 2, "", "", "HaveContactSheetPreferences"},  // 2
    {"Preferences:Archive", 11, "", "", "HaveArchivePreferences"},  // 3
    {"Preferences:Files", 3, "", "", "HaveFilesPreferences"},  // 4
    {"Preferences:RAW", 4, "", "", "HaveRAWPreferences"},  // 5
    {"Preferences:Launching", 5, "", "", "HaveLaunchingPreferences"},  // 6
    {"Preferences:IPTC/XMP", 6, "", "", "HaveIPTCXMPPreferences"},  // 7
    {"Preferences:IPTC/XMP:Snapshot:", 49, "PreferencesIPTCXMPSettings", "", ""},  // 8
    {"Preferences:Preview", 7, "", "", "HavePreviewPreferences"},  // 9
    {"Preferences:Caching", 8, "", "", "HaveCachingPreferences"},  // 10
    {"Preferences:Color Management", 9, "", "", "HaveColorManagementPreferences"},  // 11
    {"Preferences:Accessibility", 10, "", "", "HaveAccessibilityPreferences"},  // 12
    {"IPTC:Stationery Pad", 12, "", "", "HaveIPTCStationeryPad"},  // 13
    {"IPTC:Snapshot:", 49, "IPTCDialogSettings", "", ""},  // 14
    {"IPTC:Additional Model Info Popup", 13, "CAT_ADDITIONAL_MODEL_INFO", "", "HaveIPTCCategory_%s"},  // 15
    {"IPTC:Artwork or Object:Copyright Popup", 13, "CAT_ART_OBJ_COPYRIGHTS", "", "HaveIPTCCategory_%s"},  // 16
    {"IPTC:Artwork or Object:Creator Popup", 13, "CAT_ART_OBJ_CREATORS", "", "HaveIPTCCategory_%s"},  // 17
    {"IPTC:Artwork or Object:Date Popup", 13, "CAT_ART_OBJ_DATES", "", "HaveIPTCCategory_%s"},  // 18
    {"IPTC:Artwork or Object:Inventory ID Popup", 13, "CAT_ART_OBJ_INV_IDS", "", "HaveIPTCCategory_%s"},  // 19
    {"IPTC:Artwork or Object:Source Popup", 13, "CAT_ART_OBJ_SOURCES", "", "HaveIPTCCategory_%s"},  // 20
    {"IPTC:Artwork or Object:Title Popup", 13, "CAT_ART_OBJ_TITLES", "", "HaveIPTCCategory_%s"},  // 21
    {"IPTC:Caption Popup", 13, "CAT_CAPTIONS", "CAT_CAPTIONS_MIL", "HaveIPTCCategory_%s"},  // 22
    {"IPTC:Caption Writers Popup", 13, "CAT_CAPTION_WRITERS", "CAT_CAPTION_WRITERS_MIL", "HaveIPTCCategory_%s"},  // 23
    {"IPTC:Category Popup", 13, "CAT_CATEGORIES", "CAT_CATEGORIES", "HaveIPTCCategory_%s"},  // 24
    {"IPTC:City Popup", 13, "CAT_CITIES", "CAT_CITIES_MIL", "HaveIPTCCategory_%s"},  // 25
    {"IPTC:Contact Address Popup", 13, "CAT_CONTACT_ADDRESSES", "", "HaveIPTCCategory_%s"},  // 26
    {"IPTC:Contact City Popup", 13, "CAT_CONTACT_CITIES", "", "HaveIPTCCategory_%s"},  // 27
    {"IPTC:Contact Country Popup", 13, "CAT_CONTACT_COUNTRIES", "", "HaveIPTCCategory_%s"},  // 28
    {"IPTC:Contact Email Popup", 13, "CAT_CONTACT_EMAILS", "", "HaveIPTCCategory_%s"},  // 29
    {"IPTC:Contact Phone Popup", 13, "CAT_CONTACT_PHONES", "", "HaveIPTCCategory_%s"},  // 30
    {"IPTC:Contact State Popup", 13, "CAT_CONTACT_STATES", "", "HaveIPTCCategory_%s"},  // 31
    {"IPTC:Contact Zip Popup", 13, "CAT_CONTACT_ZIPS", "", "HaveIPTCCategory_%s"},  // 32
    {"IPTC:Copyright Popup", 13, "CAT_COPYRIGHTS", "", "HaveIPTCCategory_%s"},  // 33
    {"IPTC:Copyright Owner ID Popup", 13, "CAT_COPYRIGHT_OWNERS_IDS", "", "HaveIPTCCategory_%s"},  // 34
    {"IPTC:Copyright Owner Name Popup", 13, "CAT_COPYRIGHT_OWNERS_NAMES", "", "HaveIPTCCategory_%s"},  // 35
    {"IPTC:Copyright URL Popup", 13, "CAT_COPYRIGHT_URLS", "", "HaveIPTCCategory_%s"},  // 36
    {"IPTC:Country Popup", 13, "CAT_COUNTRIES", "CAT_COUNTRIES_MIL", "HaveIPTCCategory_%s"},  // 37
    {"IPTC:Credit Popup", 13, "CAT_CREDITS", "CAT_CREDITS_MIL", "HaveIPTCCategory_%s"},  // 38
    {"IPTC:Edit Status Popup", 13, "CAT_EDIT_STATUSES", "", "HaveIPTCCategory_%s"},  // 39
    {"IPTC:Event Popup", 13, "CAT_EVENT", "", "HaveIPTCCategory_%s"},  // 40
    {"IPTC:Featured Organization Code Popup", 13, "CAT_FEATURED_ORG_CODE", "", "HaveIPTCCategory_%s"},  // 41
    {"IPTC:Featured Organization Name Popup", 13, "CAT_FEATURED_ORG_NAME", "", "HaveIPTCCategory_%s"},  // 42
    {"IPTC:Headline Popup", 13, "CAT_HEADLINES", "CAT_HEADLINES", "HaveIPTCCategory_%s"},  // 43
    {"IPTC:Image Creator ID Popup", 13, "CAT_IMAGE_CREATORS_IDS", "", "HaveIPTCCategory_%s"},  // 44
    {"IPTC:Image Creator Name Popup", 13, "CAT_IMAGE_CREATORS_NAMES", "", "HaveIPTCCategory_%s"},  // 45
    {"IPTC:Image Registry Image ID Popup", 13, "CAT_IMAGE_REGISTRY_IMG_IDS", "", "HaveIPTCCategory_%s"},  // 46
    {"IPTC:Image Registry Org. ID Popup", 13, "CAT_IMAGE_REGISTRY_ORG_IDS", "", "HaveIPTCCategory_%s"},  // 47
    {"IPTC:Image Supplier ID Popup", 13, "CAT_IMAGE_SUPPLIER_IDS", "", "HaveIPTCCategory_%s"},  // 48
    {"IPTC:Image Supplier Name Popup", 13, "CAT_IMAGE_SUPPLIER_NAMES", "", "HaveIPTCCategory_%s"},  // 49
    {"IPTC:Intellectual Genre Popup", 13, "CAT_INTELLECTUAL_GENRES", "", "HaveIPTCCategory_%s"},  // 50
    {"IPTC:IPTC Scene Popup", 13, "CAT_IPTC_SCENES", "", "HaveIPTCCategory_%s"},  // 51
    {"IPTC:IPTC Subject Popup", 13, "CAT_IPTC_SUBJECT_CODES", "", "HaveIPTCCategory_%s"},  // 52
    {"IPTC:ISO Country Code Popup", 13, "CAT_COUNTRY_CODES", "", "HaveIPTCCategory_%s"},  // 53
    {"IPTC:Keywords Popup", 13, "CAT_KEYWORDS", "CAT_KEYWORDS_MIL", "HaveIPTCCategory_%s"},  // 54
    {"IPTC:Location Popup", 13, "CAT_LOCATIONS", "CAT_LOCATIONS_MIL", "HaveIPTCCategory_%s"},  // 55
    {"IPTC:Model Release ID Popup", 13, "CAT_MODEL_RELEASE_IDS", "", "HaveIPTCCategory_%s"},  // 56
    {"IPTC:Object Name Popup", 13, "CAT_OBJECT_NAME", "CAT_OBJECT_NAME_MIL", "HaveIPTCCategory_%s"},  // 57
    {"IPTC:Persons Shown", 13, "CAT_PERSONS_SHOWN", "", "HaveIPTCCategory_%s"},  // 58
    {"IPTC:Photographer Popup", 13, "CAT_PHOTOGRAPHERS", "CAT_PHOTOGRAPHERS_MIL", "HaveIPTCCategory_%s"},  // 59
    {"IPTC:Property Release ID Popup", 13, "CAT_PROPERTY_RELEASE_IDS", "", "HaveIPTCCategory_%s"},  // 60
    {"IPTC:Rights Usage Terms Popup", 13, "CAT_RIGHTS_USAGE_TERMS", "", "HaveIPTCCategory_%s"},  // 61
    {"IPTC:Source Popup", 13, "CAT_SOURCES", "CAT_SOURCES_MIL", "HaveIPTCCategory_%s"},  // 62
    {"IPTC:Special Instructions Popup", 13, "CAT_SPECIAL_INSTRUCTIONS", "", "HaveIPTCCategory_%s"},  // 63
    {"IPTC:State Popup", 13, "CAT_STATES", "CAT_STATES_MIL", "HaveIPTCCategory_%s"},  // 64
    {"IPTC:Sublocations Popup", 13, "CAT_SUBLOCATION", "", "HaveIPTCCategory_%s"},  // 65
    {"IPTC:Supplemental Category 1 Popup", 13, "CAT_SUPP_CAT1", "CAT_SUPP_CAT1_MIL", "HaveIPTCCategory_%s"},  // 66
    {"IPTC:Supplemental Category 2 Popup", 13, "CAT_SUPP_CAT2", "CAT_SUPP_CAT2_MIL", "HaveIPTCCategory_%s"},  // 67
    {"IPTC:Supplemental Category 3 Popup", 13, "CAT_SUPP_CAT3", "CAT_SUPP_CAT3_MIL", "HaveIPTCCategory_%s"},  // 68
    {"IPTC:Supplier's Image ID Popup", 13, "CAT_SUPPLIER_IMAGE_IDS", "", "HaveIPTCCategory_%s"},  // 69
    {"IPTC:Title Popup", 13, "CAT_TITLES", "CAT_TITLES_MIL", "HaveIPTCCategory_%s"},  // 70
    {"IPTC:Transmission Reference Popup", 13, "CAT_TRANSMISSION_REFERENCES", "CAT_TRANSMISSION_REFERENCES_MIL", "HaveIPTCCategory_%s"},  // 71
    {"IPTC:Web URLs Popup", 13, "CAT_CONTACT_WEB_URLS", "", "HaveIPTCCategory_%s"},  // 72
    {"IPTC:World Regions Popup", 13, "CAT_WORLD_REGIONS", "", "HaveIPTCCategory_%s"},  // 73
    {"Customize IPTC Info:Layout", 44, "", "", "HaveIPTCInfoCustom"},  // 74
    {"Customize IPTC Info:Snapshot:", 49, "CustomizeIPTCInfoDialog", "", ""},  // 75
    {"Customize IPTC Stationery:Layout", 45, "", "", "HaveIPTCStationeryCustom"},  // 76
    {"Customize IPTC Stationery:Snapshot:", 49, "CustomizeIPTCStationeryDialog", "", ""},  // 77
    {"Autocomplete:Settings", 14, "", "", "HaveAutocompletePreferences"},  // 78
    {"Adjust Capture Times:Settings", 15, "", "", "HaveAdjustCaptureTimesPreferences"},  // 79
    {"Burn Photos to Disc:Settings", 16, "", "", "HaveDiscBurningPreferences"},  // 80
    {"Copy Photos:Settings", 17, "", "", "HaveCopyOptionsPreferences"},  // 81
    {"Copy Photos:Snapshot:", 49, "CopyOptionsSettings", "", ""},  // 82
    {"Convert RAW to DNG:Settings", 18, "", "", "HaveConvertRawToDngPreferences"},  // 83
    {"Custom Find Panel:Settings", 46, "", "", "HaveCustomFindPreferences"},  // 84
    {"Custom Find Panel:Snapshot:", 49, "CustomFindPanelSettings", "", ""},  // 85
    {"Custom Find and Replace Panel:Settings", 47, "", "", "HaveCustomFindReplacePreferences"},  // 86
    {"Custom Find and Replace Panel:Snapshot:", 49, "CustomFindReplacePanelSettings", "", ""},  // 87
    {"Delete Metadata:Settings", 19, "", "", "HaveDeleteMetadataPreferences"},  // 88
    {"Embed ICC Profiles:Settings", 20, "", "", "HaveEmbedIccProfilePreferences"},  // 89
    {"Find Panel:Settings", 21, "", "", "HaveFindReplacePreferences"},  // 90
    {"Find Panel:Snapshot:", 49, "FindPanelSettings", "", ""},  // 91
    {"Find and Replace Panel:Settings", 22, "", "", "HaveFindReplacePreferences"},  // 92
    {"Find and Replace Panel:Snapshot:", 49, "FindReplacePanelSettings", "", ""},  // 93
    {"Info Text:Settings", 23, "", "", "HaveInfoTextPreferences"},  // 94
    {"Info Text:Snapshot:", 49, "InfoVariableDialogSettings", "", ""},  // 95
    {"Ingest:Settings", 24, "", "", "HaveIngestPreferences"},  // 96
    {"Ingest:Snapshot:", 49, "IngestDialogSettings", "", ""},  // 97
    {"Import GPS Coordinates:Settings", 40, "", "", "HaveSetImportCoordinatesPreferences"},  // 98
    {"Keywords List:Master:Snapshot:", 49, "IPTCKeywordsSettings", "", ""},  // 99
    {"Keywords List:Current:Snapshot:", 49, "IPTCCurrentKeywordsSettings", "", ""},  // 100
    {"Live Ingest:Settings", 48, "liveingest", "", "HaveLiveIngestPreferences"},  // 101
    {"Live Ingest:Snapshot:", 49, "liveingest/snapshot", "", ""},  // 102
    {"Live Slide Show:Settings", 25, "", "", "HaveLiveSlideShowPreferences"},  // 103
    {"Live Slide Show:Snapshot:", 49, "PhotoDisplayerDialogSettings", "", ""},  // 104
    {"Preview:Crop:Snapshot:", 49, "PreviewCropSettings", "", ""},  // 105
    {"Print:Settings", 26, "", "", "HavePrintingPreferences"},  // 106
    {"Print Contact Sheet:Snapshot:", 49, "PrintContactSheetSettings", "", ""},  // 107
    {"Print Proofs:Snapshot:", 49, "PrintProofsSettings", "", ""},  // 108
    {"Remap Color Class to Rating:Settings", 27, "", "", "HaveRemapCcToRatingPreferences"},  // 109
    {"Remap Rating to Color Class:Settings", 28, "", "", "HaveRemapRatingToCcPreferences"},  // 110
    {"Rename Photos:Settings", 29, "", "", "HaveRenamePhotosPreferences"},  // 111
    {"Rename Photos:Snapshot:", 49, "RenameDialogSettings", "", ""},  // 112
    {"Revert TIFF-based RAW files:Settings", 30, "", "", "HaveRevertRawPhotosPreferences"},  // 113
    {"Save Photos:Settings", 31, "", "", "HaveSaveAsPreferences"},  // 114
    {"Save Photos:Snapshot:", 49, "SaveAsDialogSettings", "", ""},  // 115
    {"Saved Searches:Favorites", 32, "SavedSearches", "", ""},  // 116
    {"Select Date Range:Settings", 33, "", "", "HaveSelectDateRangePreferences"},  // 117
    {"Send Photos via email:Settings", 34, "", "", "HaveSendPhotosPreferences"},  // 118
    {"Send Photos via email:Snapshot:", 49, "SendPhotosDialogSettings", "", ""},  // 119
    {"Sequence Variable:Settings", 35, "", "", "HaveSequencePreferences"},  // 120
    {"Set GPS Coordinates:Settings", 41, "", "", "HaveSetGPSCoordinatesPreferences"},  // 121
    {"Set GPS Home:Settings", 42, "", "", "HaveSetGPSHomePreferences"},  // 122
    {"Set DPI:Settings", 36, "", "", "HaveSetDpiPreferences"},  // 123
    {"Slide Show:Settings", 37, "", "", "HaveSlideShowPreferences"},  // 124
    {"Slide Show:Snapshot:", 49, "SlideShowDialogSettings", "", ""},  // 125
    {"Structured Keywords", 38, "StructuredKeywords_UTF-8.txt", "", ""},  // 126
    {"Update IPTC/XMP:Settings", 39, "", "", "HaveUpdateIptcXmpPreferences"},  // 127
    {"User/Client:Settings", 43, "", "", "HaveUserClientPreferences"},  // 128
    {"User/Client:Client:Snapshot:", 49, "UserClientVariablesDialogClientSettings", "", ""},  // 129
    {"User/Client:User:Snapshot:", 49, "UserClientVariablesDialogUserSettings", "", ""},  // 130
    {"Watermarking:Snapshot:", 49, "WatermarkingDialogSettings", "", ""},  // 131
    {"Exporter Template:", 50, "", "", ""},  // 132
    {"Uploader Template:", 53, "", "", ""},  // 133
    {"", kSettingsGroupEnd, "", "", ""},
};

namespace {
// Shared by the marker and the test, so the two cannot drift apart. Archives store this text, and
// the comparison is exact, so a changed spelling would leave earlier marks unrecognized.
constexpr char kArchiveTrue[] = "true";
}  // namespace

// The gaps are the kinds with special handling: 11, 13, 32, 38 and everything from 48 up, as well
// as 0 and negatives. For example, 24 gives true, while 13 and 49 give false. True does not
// promise a loader and saver: GetSettingsGroupFunctions(24) still returns two nulls.
bool IsSettingsGroupKind(int32_t kind) {
  return (kind >= 1 && kind <= 10) || kind == 12 || (kind >= 14 && kind <= 31) || (kind >= 33 && kind <= 37) ||
         (kind >= 39 && kind <= 47);
}

// Compares whole strings with case, and the closing ":" of a many-item row counts:
// "Ingest:Snapshot:" finds a row, "Ingest:Snapshot" gives null. The result points into the static
// table, so the caller neither frees it nor needs to copy it.
const SettingsGroup* FindSettingsGroup(const std::string& displayPath) {
  if (displayPath.empty()) return nullptr;
  // The empty display path of the end row stops the walk, so no other row may leave its path empty
  // or the rows after it would become unreachable.
  for (const SettingsGroup* row = SettingsGroupTable; !row->displayPath.empty(); ++row)
    if (row->displayPath == displayPath) return row;
  return nullptr;
}

// The mode picks one of two names and never falls back to the other. "IPTC:City Popup" gives
// CAT_CITIES normally and CAT_CITIES_MIL in military mode; "IPTC:Category Popup" gives
// CAT_CATEGORIES in both; "IPTC:Contact City Popup" gives "" in military mode, which the have-key
// function takes as "not available".
std::string GetSettingsGroupCategoryKey(const SettingsGroup& row, bool militaryMode) {
  if (row.kind != kSettingsGroupPickList) return "";
  return militaryMode ? row.militaryName : row.name;
}

// The mode matters for pick lists alone; other rows return their have-key as it stands. That may
// be empty, as for snapshot folders, templates, saved searches and the vocabulary file, so callers
// must test for "" before using the key.
std::string GetSettingsGroupHaveKey(const SettingsGroup& row, bool militaryMode) {
  if (row.kind != kSettingsGroupPickList) return row.haveKey;
  const std::string category = GetSettingsGroupCategoryKey(row, militaryMode);
  // Without this return, pick lists lacking a list in this mode would all end up with the same
  // bare key "HaveIPTCCategory_", and marking one would mark the others.
  if (category.empty()) return "";
  // The key is a fixed text with one "%s"; no format string from outside.
  std::string key = row.haveKey;
  const size_t at = key.find("%s");
  // Swaps the two characters "%s" for the category. In "HaveIPTCCategory_%s" they stand at index
  // 17, so CAT_CITIES yields "HaveIPTCCategory_CAT_CITIES". A have-key without the placeholder
  // passes through unchanged.
  if (at != std::string::npos) key.replace(at, 2, category);
  return key;
}

// False has several causes: no document, a row without a have-key, or a mark that is missing or
// different. For a snapshot or template row it therefore says nothing about whether the archive
// carries such items. A pick list marked in one mode is found in the other only when both category
// names are equal, as for CAT_HEADLINES.
bool SettingsArchiveHasGroup(CPreferences* archive, const SettingsGroup& row, bool militaryMode) {
  const std::string key = GetSettingsGroupHaveKey(row, militaryMode);
  if (!archive || key.empty()) return false;
  std::string value;
  archive->GetStringFromXML(key, value, "false");
  // Other spellings such as "TRUE" or "1" do not count as a mark.
  return value == kArchiveTrue;
}

// Sets the mark and nothing else; the item's own data has to be stored separately. A row without a
// have-key is turned away before the document is touched, so no value lands under an empty key.
bool SettingsArchiveMarkGroup(CPreferences* archive, const SettingsGroup& row, bool militaryMode) {
  const std::string key = GetSettingsGroupHaveKey(row, militaryMode);
  if (!archive || key.empty()) return false;
  return archive->SetString(key, kArchiveTrue);
}

namespace {
// A function-local static is built on first use, so a feature may install its pair even from a
// static initializer without depending on the order of source files. Until then both pointers are
// null.
SettingsGroupFunctions& ArchiveGroup() {
  static SettingsGroupFunctions functions;
  return functions;
}
}  // namespace

// Replaces any earlier pair. The assignment takes no lock, so it must not run while another thread
// asks for the archive group's functions. Pairs already handed out are copies and keep the old
// pointers.
void InstallArchivePreferencesGroup(SettingsGroupFunctions functions) { ArchiveGroup() = functions; }

namespace {
// A group that is a table: an import and an export walk its archived rows.
template <const SettingsTable& (*Table)()>
SettingsGroupFunctions TableFunctions() {
  // The lambdas capture nothing, which lets them convert to the plain function pointers of
  // SettingsGroupFunctions. That is why the table accessor is a template argument: a run-time
  // parameter would need a capture. Table() is called when the loader or saver runs, not when the
  // pair is fetched.
  return {[](CPreferences* p) { ImportSettingsTable(Table(), p); },
          [](CPreferences* p) { ExportSettingsTable(Table(), p); }};
}
}  // namespace

// Callers must test the pointers before calling them, since many valid kinds have no pair here.
// The pair comes back by value and depends on the kind alone, so rows sharing a kind share their
// functions.
SettingsGroupFunctions GetSettingsGroupFunctions(int32_t kind) {
  switch (kind) {
    // Both pointers are null here too until InstallArchivePreferencesGroup has run.
    case kSettingsGroupArchive: return ArchiveGroup();
    case 1: return {&LoadGeneralPreferences, &SaveGeneralPreferences};
    case 2: return {&LoadContactSheetPreferences, &SaveContactSheetPreferences};
    case 3: return {&LoadFileHandlingPreferences, &SaveFileHandlingPreferences};
    // These are static members; pointers to ordinary member functions would not convert to the
    // plain pointer type.
    case 4: return {&CPreferences::LoadRawPreviewPrefs, &CPreferences::SaveRawPreviewPrefs};
    case 5: return {&LoadLaunchingPreferences, &SaveLaunchingPreferences};
    case 6: return {&LoadIPTCXMPPreferences, &SaveIPTCXMPPreferences};
    case 7: return TableFunctions<&PreviewSettingsTable>();
    case 8: return TableFunctions<&CachingSettingsTable>();
    case 9: return TableFunctions<&ColorManagementSettingsTable>();
    case 10: return TableFunctions<&AccessibilitySettingsTable>();
    case 16: return TableFunctions<&BurnSettingsTable>();
    // Find and Find and Replace keep their settings in one table, so loading or saving either kind
    // covers both.
    case 21:
    case 22: return TableFunctions<&FindSettingsTable>();
    case 29: return {&LoadRenamePreferences, &SaveRenamePreferences};
    case 31: return TableFunctions<&SaveAsSettingsTable>();
    // Reached by pick lists, snapshot folders and templates, by unknown numbers, and also by
    // settings groups such as 12, 24 or 46. A new kind without a case compiles and quietly yields
    // two nulls.
    default: return {};
  }
}
