/*
 * Maps the contact sheet settings to stored keys through one table of rows, and moves them between
 * the preferences and the current settings store. Loading and saving both run over that table,
 * with two additions: the extended sort is seeded from the older sort before the table load, and
 * the GPS home location is handed to the variables after a load and fetched back before a save.
 * The stored-value templates go through the same rows but work on the preferences directly,
 * leaving the loaded group alone. Keys, defaults and flags therefore have one place to change.
 */
#include "Settings/PreferencesContactSheet.h"

#include <type_traits>

#include "Foundation/AppUtilsCommon.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesGroupSeams.h"
#include "Settings/SettingsStore.h"
#include "Settings/SettingsTables.h"

namespace {

using ContactSheet = ContactSheetSettings;

// Plain character pointers let the defaults be a compile-time table that the rows can point into;
// GetDefaultCustomSort turns them into owned strings.
struct CustomSortDefault {
  const char* name;
  const char* primary;
  const char* secondary;
};

// The position is the custom sort's number, so it ties an entry to its keys and to its extended
// sort value. Entry 2, tag and colour class, belongs to CustomSortName_2 and its siblings and is
// sortExtended 8, since custom sorts start at 6. Reordering entries changes the default that a
// store without those keys gets. Keep all kCustomSortCount entries filled: a left-out one would
// hold null pointers, from which no std::string can be built.
constexpr CustomSortDefault kCustomSortDefaults[kCustomSortCount] = {
    {"Sort by {type}", "{type}", ""},
    {"Sort by {serial}", "{serial}", ""},
    {"Sort by {tag} and {colorclass}", "{tag}", "{colorclass}"},
    {"Sort by {filesize}", "{filesize}", ""},
    {"Sort by {sound}", "{sound}", ""},
    {"Sort by {hascrop}", "{hascrop}", ""},
    {"Sort by {width}", "{width}", ""},
    {"Sort by {height}", "{height}", ""},
    {"Sort by {lens}", "{lens}", ""},
    {"Sort by {iso}", "{iso}", ""},
};

// A field of custom sort N, for its rows.
template <size_t N, auto Field>
constexpr auto& SortField(ContactSheet& group) {
  // A pointer to member cannot name a field inside an array element, so the rows take a function
  // that returns a reference to it. With N = 3 and &CustomSort::name this yields
  // group.customSorts[3].name. N has to stay below kCustomSortCount.
  return group.customSorts[N].*Field;
}
// Each of these constants is the address of one SortField instance, so a row can name its target
// as briefly as a plain member pointer. The number here must match the suffix of the row's key and
// the index of its default.
template <size_t N>
constexpr auto kSortName = &SortField<N, &CustomSort::name>;
template <size_t N>
constexpr auto kSortPrimary = &SortField<N, &CustomSort::primary>;
template <size_t N>
constexpr auto kSortSecondary = &SortField<N, &CustomSort::secondary>;
// This one reaches a bool where the three above reach strings; the deduced return type of
// SortField follows the field, and the row's kind has to agree with it.
template <size_t N>
constexpr auto kSortReversed = &SortField<N, &CustomSort::secondaryReversed>;
// Counts from 0 while the keys count in words from One: kThumbLabel<0> belongs to
// ThumbnailLabelOne and kThumbLabel<2> to ThumbnailLabelThree.
template <size_t N>
constexpr auto kThumbLabel = &SettingElement<ContactSheet, &ContactSheet::thumbnailLabels, N>;

// The extended sort, when not stored, is the older sort's: the load sets it first
// and the row keeps it.
constexpr uint8_t kFollowsOlderSort = kSettingArchived | kSettingKeptWhenMissing;

// In the order the group is stored; the whole group goes into a settings archive.
constexpr SettingRow<ContactSheet> kContactSheetRows[] = {
    {"JoinRAWPlusJPEG", SettingKind::Bool, true, &ContactSheet::joinRAWPlusJPEG, kSettingArchived},
    {"ContactSheetPerformWrap", SettingKind::Bool, false, &ContactSheet::performWrap, kSettingArchived},
    {"ContactSheetShowSoftRotation", SettingKind::Bool, true, &ContactSheet::showSoftRotation, kSettingArchived},
    {"ContactSheetArrangeOnlyInArrangementMode", SettingKind::Bool, true, &ContactSheet::arrangeOnlyInArrangementMode,
     kSettingArchived},
    {"ContactSheetSort", SettingKind::Int, int32_t{2}, &ContactSheet::sort, kSettingArchived},
    {"ContactSheetSortExtended", SettingKind::Int, int32_t{2}, &ContactSheet::sortExtended, kFollowsOlderSort},
    {"ContactSheetSortReverse", SettingKind::Bool, false, &ContactSheet::sortReverse, kSettingArchived},
    {"CustomSortPrimary", SettingKind::String, "{filenamebase}", &ContactSheet::customSortPrimary, kSettingArchived},
    {"CustomSortSecondary", SettingKind::String, "", &ContactSheet::customSortSecondary, kSettingArchived},
    {"CustomSortSecondaryReversed", SettingKind::Bool, false, &ContactSheet::customSortSecondaryReversed,
     kSettingArchived},
    {"CustomSortName_0", SettingKind::String, kCustomSortDefaults[0].name, kSortName<0>, kSettingArchived},
    {"CustomSortPrimary_0", SettingKind::String, kCustomSortDefaults[0].primary, kSortPrimary<0>, kSettingArchived},
    {"CustomSortSecondary_0", SettingKind::String, kCustomSortDefaults[0].secondary, kSortSecondary<0>, kSettingArchived},
    {"CustomSortSecondaryReversed_0", SettingKind::Bool, false, kSortReversed<0>, kSettingArchived},
    {"CustomSortName_1", SettingKind::String, kCustomSortDefaults[1].name, kSortName<1>, kSettingArchived},
    {"CustomSortPrimary_1", SettingKind::String, kCustomSortDefaults[1].primary, kSortPrimary<1>, kSettingArchived},
    {"CustomSortSecondary_1", SettingKind::String, kCustomSortDefaults[1].secondary, kSortSecondary<1>, kSettingArchived},
    {"CustomSortSecondaryReversed_1", SettingKind::Bool, false, kSortReversed<1>, kSettingArchived},
    {"CustomSortName_2", SettingKind::String, kCustomSortDefaults[2].name, kSortName<2>, kSettingArchived},
    {"CustomSortPrimary_2", SettingKind::String, kCustomSortDefaults[2].primary, kSortPrimary<2>, kSettingArchived},
    {"CustomSortSecondary_2", SettingKind::String, kCustomSortDefaults[2].secondary, kSortSecondary<2>, kSettingArchived},
    {"CustomSortSecondaryReversed_2", SettingKind::Bool, false, kSortReversed<2>, kSettingArchived},
    {"CustomSortName_3", SettingKind::String, kCustomSortDefaults[3].name, kSortName<3>, kSettingArchived},
    {"CustomSortPrimary_3", SettingKind::String, kCustomSortDefaults[3].primary, kSortPrimary<3>, kSettingArchived},
    {"CustomSortSecondary_3", SettingKind::String, kCustomSortDefaults[3].secondary, kSortSecondary<3>, kSettingArchived},
    {"CustomSortSecondaryReversed_3", SettingKind::Bool, false, kSortReversed<3>, kSettingArchived},
    {"CustomSortName_4", SettingKind::String, kCustomSortDefaults[4].name, kSortName<4>, kSettingArchived},
    {"CustomSortPrimary_4", SettingKind::String, kCustomSortDefaults[4].primary, kSortPrimary<4>, kSettingArchived},
    {"CustomSortSecondary_4", SettingKind::String, kCustomSortDefaults[4].secondary, kSortSecondary<4>, kSettingArchived},
    {"CustomSortSecondaryReversed_4", SettingKind::Bool, false, kSortReversed<4>, kSettingArchived},
    {"CustomSortName_5", SettingKind::String, kCustomSortDefaults[5].name, kSortName<5>, kSettingArchived},
    {"CustomSortPrimary_5", SettingKind::String, kCustomSortDefaults[5].primary, kSortPrimary<5>, kSettingArchived},
    {"CustomSortSecondary_5", SettingKind::String, kCustomSortDefaults[5].secondary, kSortSecondary<5>, kSettingArchived},
    {"CustomSortSecondaryReversed_5", SettingKind::Bool, false, kSortReversed<5>, kSettingArchived},
    {"CustomSortName_6", SettingKind::String, kCustomSortDefaults[6].name, kSortName<6>, kSettingArchived},
    {"CustomSortPrimary_6", SettingKind::String, kCustomSortDefaults[6].primary, kSortPrimary<6>, kSettingArchived},
    {"CustomSortSecondary_6", SettingKind::String, kCustomSortDefaults[6].secondary, kSortSecondary<6>, kSettingArchived},
    {"CustomSortSecondaryReversed_6", SettingKind::Bool, false, kSortReversed<6>, kSettingArchived},
    {"CustomSortName_7", SettingKind::String, kCustomSortDefaults[7].name, kSortName<7>, kSettingArchived},
    {"CustomSortPrimary_7", SettingKind::String, kCustomSortDefaults[7].primary, kSortPrimary<7>, kSettingArchived},
    {"CustomSortSecondary_7", SettingKind::String, kCustomSortDefaults[7].secondary, kSortSecondary<7>, kSettingArchived},
    {"CustomSortSecondaryReversed_7", SettingKind::Bool, false, kSortReversed<7>, kSettingArchived},
    {"CustomSortName_8", SettingKind::String, kCustomSortDefaults[8].name, kSortName<8>, kSettingArchived},
    {"CustomSortPrimary_8", SettingKind::String, kCustomSortDefaults[8].primary, kSortPrimary<8>, kSettingArchived},
    {"CustomSortSecondary_8", SettingKind::String, kCustomSortDefaults[8].secondary, kSortSecondary<8>, kSettingArchived},
    {"CustomSortSecondaryReversed_8", SettingKind::Bool, false, kSortReversed<8>, kSettingArchived},
    {"CustomSortName_9", SettingKind::String, kCustomSortDefaults[9].name, kSortName<9>, kSettingArchived},
    {"CustomSortPrimary_9", SettingKind::String, kCustomSortDefaults[9].primary, kSortPrimary<9>, kSettingArchived},
    {"CustomSortSecondary_9", SettingKind::String, kCustomSortDefaults[9].secondary, kSortSecondary<9>, kSettingArchived},
    {"CustomSortSecondaryReversed_9", SettingKind::Bool, false, kSortReversed<9>, kSettingArchived},
    {"ContactSheetScrollWheelSensitivity", SettingKind::Int, int32_t{5}, &ContactSheet::scrollWheelSensitivity,
     kSettingArchived},
    {"ContactSheetThumbSize", SettingKind::Int, int32_t{192}, &ContactSheet::thumbSize, kSettingArchived},
    {"CountSiblingFolders", SettingKind::Bool, false, &ContactSheet::countSiblingFolders, kSettingArchived},
    {"ContactSheetCloseWindowWhenLastTabClosed", SettingKind::Bool, true, &ContactSheet::closeWindowWhenLastTabClosed,
     kSettingArchived},
    {"ContactSheetOpenUntitled", SettingKind::Bool, false, &ContactSheet::openUntitled, kSettingArchived},
    {"LoadFullResolutionThumbnails", SettingKind::Bool, true, &ContactSheet::loadFullResolutionThumbnails,
     kSettingArchived},
    {"SharpenThumbsForDisplay", SettingKind::Bool, false, &ContactSheet::sharpenThumbsForDisplay, kSettingArchived},
    {"HighDPIThumbsQuality", SettingKind::Int, int32_t{0}, &ContactSheet::highDPIThumbsQuality, kSettingArchived},
    {"ContactSheetBackgroundColor", SettingKind::Color, uint32_t{0x34340034}, &ContactSheet::backgroundColor,
     kSettingArchived},
    {"ContactSheetCellBackgroundColor", SettingKind::Color, uint32_t{0x56560056}, &ContactSheet::cellBackgroundColor,
     kSettingArchived},
    {"ContactSheetSelectedColor", SettingKind::Color, uint32_t{0xf5fe00b5}, &ContactSheet::selectedColor,
     kSettingArchived},
    {"ContactSheetSelectedSetColor", SettingKind::Color, uint32_t{0x50500050}, &ContactSheet::selectedSetColor,
     kSettingArchived},
    {"ContactSheetTextColor", SettingKind::Color, uint32_t{0xd8d800d8}, &ContactSheet::textColor, kSettingArchived},
    {"ContactSheetSelectedTextColor", SettingKind::Color, uint32_t{0xd8d800d8}, &ContactSheet::selectedTextColor,
     kSettingArchived},
    {"ContactSheetSelectedSetTextColor", SettingKind::Color, uint32_t{0xd8d800d8}, &ContactSheet::selectedSetTextColor,
     kSettingArchived},
    {"ContactSheetColorClassBackgroundColor", SettingKind::Color, uint32_t{0x31310031},
     &ContactSheet::colorClassBackgroundColor, kSettingArchived},
    {"ContactSheetLabelBackgroundColor", SettingKind::Color, uint32_t{0x3b3b003b}, &ContactSheet::labelBackgroundColor,
     kSettingArchived},
    {"ContactSheetShiftExtendsSelection", SettingKind::Bool, true, &ContactSheet::shiftExtendsSelection,
     kSettingArchived},
    {"NumberOfThumbnailLabels", SettingKind::Int, int32_t{0}, &ContactSheet::numberOfThumbnailLabels, kSettingArchived},
    {"ThumbnailLabelOne", SettingKind::String, "", kThumbLabel<0>, kSettingArchived},
    {"ThumbnailLabelTwo", SettingKind::String, "", kThumbLabel<1>, kSettingArchived},
    {"ThumbnailLabelThree", SettingKind::String, "", kThumbLabel<2>, kSettingArchived},
    {"ContactSheetExtendType", SettingKind::Int, int32_t{1}, &ContactSheet::extendType, kSettingArchived},
    {"AutoRescanContactSheet", SettingKind::Bool, false, &ContactSheet::autoRescan, kSettingArchived},
    {"GPSHomeLatitude", SettingKind::Double, kGPSHomeLatitudeDefault, &ContactSheet::gpsHomeLatitude,
     kSettingArchived},
    {"GPSHomeLongitude", SettingKind::Double, kGPSHomeLongitudeDefault, &ContactSheet::gpsHomeLongitude,
     kSettingArchived},
};

// Binds the rows to the store's contactSheet member. No mend function is given here, so the
// seeding of the extended sort and the hand-over of the home location belong to
// LoadContactSheetPreferences and not to the table.
constexpr SettingsTable kContactSheetTable =
    MakeSettingsTable<ContactSheet, &SettingsStore::contactSheet, kContactSheetRows>("contact sheet");

}  // namespace

// The table has static storage, so the reference stays valid for the whole run.
const SettingsTable& ContactSheetSettingsTable() { return kContactSheetTable; }

// Gives the live group inside the current store, not a copy: a change made through the reference
// is what the next save writes out. The store is looked up on every call and not remembered here.
ContactSheetSettings& GetContactSheetSettings() { return SettingsStore::Current().contactSheet; }

// Returns a fresh copy that the caller may change freely. Index 2 gives the name "Sort by {tag}
// and {colorclass}", primary "{tag}" and secondary "{colorclass}"; secondaryReversed stays false,
// which is also the default in the rows.
CustomSort GetDefaultCustomSort(int index) {
  CustomSort sort;
  // Valid indexes are 0 to 9; -1 or 10 returns the sort with empty strings before the table is
  // touched.
  if (index < 0 || index >= kCustomSortCount) return sort;
  sort.name = kCustomSortDefaults[index].name;
  sort.primary = kCustomSortDefaults[index].primary;
  sort.secondary = kCustomSortDefaults[index].secondary;
  return sort;
}

// The order matters: older sort, seed for the extended sort, whole table, then the home location.
// An early return leaves both the group and the variables' home location as they were.
void LoadContactSheetPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  ContactSheetSettings& s = GetContactSheetSettings();
  // A store written before the extended sort types keeps its sort choice.
  if (const SettingRow<ContactSheet>* sort = SettingsRows::RowOf(kContactSheetRows, &ContactSheet::sort))
    SettingsRows::LoadRow(*sort, s, p);
  // Has to come after the older sort is read and before the table load. With ContactSheetSort
  // stored as 3 and no extended key, the 3 set here survives the load; with
  // ContactSheetSortExtended stored as 8, the load replaces it with 8. Without this line a missing
  // key would leave whatever the group held before.
  s.sortExtended = s.sort;
  LoadSettingsTable(kContactSheetTable, p);
  // Runs last because it passes on the values just loaded. The narrowing to float loses nothing
  // for the built-in defaults, which were made from floats.
  SetGPSHomeLocation(static_cast<float>(s.gpsHomeLatitude), static_cast<float>(s.gpsHomeLongitude));
}

// The location held for the variables wins over the one in the group. A new home location must
// therefore go through SetGPSHomeLocation; one assigned only to the group's two members is
// overwritten here before it is written out.
void SaveContactSheetPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  ContactSheetSettings& s = GetContactSheetSettings();
  float latitude = 0, longitude = 0;
  // Must precede the table save, which takes the location from the group's members.
  GetGPSHomeLocation(&latitude, &longitude);
  // Widening a float to a double is exact, so repeated loads and saves do not make the location
  // drift.
  s.gpsHomeLatitude = static_cast<double>(latitude);
  s.gpsHomeLongitude = static_cast<double>(longitude);
  SaveSettingsTable(kContactSheetTable, p);
}

// Answers from the preferences without changing the loaded group. Every member but the extended
// sort is a plain row lookup.
template <class T>
T StoredContactSheetSetting(CPreferences* p, T ContactSheetSettings::*member) {
  // Comparing the member with &ContactSheet::sortExtended compiles only when T is int32_t, so the
  // other instantiations must drop this block at compile time.
  if constexpr (std::is_same_v<T, int32_t>) {
    // The extended sort, when not stored, is the older sort's, as a load makes it.
    if (member == &ContactSheet::sortExtended) {
      // A scratch group takes the place of the store's, so the lookup has no effect on the loaded
      // settings.
      ContactSheet group{};
      // Same order as in a load: the older sort first, then the extended key over it if stored.
      // ContactSheetSort 3 alone gives 3; together with ContactSheetSortExtended 8 it gives 8.
      group.sortExtended = SettingsRows::StoredValue(kContactSheetRows, &ContactSheet::sort, p);
      if (p) SettingsRows::LoadValueKeeping(kContactSheetRows, &ContactSheet::sortExtended, group, p);
      return group.sortExtended;
    }
  }
  return SettingsRows::StoredValue(kContactSheetRows, member, p);
}
// The template bodies live in this source file, so other files can link only against the types
// instantiated here. Reading a string or double member this way needs another line.
template bool StoredContactSheetSetting(CPreferences*, bool ContactSheetSettings::*);
template int32_t StoredContactSheetSetting(CPreferences*, int32_t ContactSheetSettings::*);
template uint32_t StoredContactSheetSetting(CPreferences*, uint32_t ContactSheetSettings::*);
// Writes to the preferences and leaves the loaded group as it is, so code that needs both in step
// sets the member too. Storing the older sort also changes what StoredContactSheetSetting reports
// for the extended one while that has no key of its own.
template <class T>
void StoreContactSheetSetting(CPreferences* p, T ContactSheetSettings::*member, const T& value) {
  SettingsRows::StoreValue(kContactSheetRows, member, value, p);
}
// T is deduced from both the member and the value, so a caller has to pass an exact int32_t.
template void StoreContactSheetSetting(CPreferences*, int32_t ContactSheetSettings::*, const int32_t&);
