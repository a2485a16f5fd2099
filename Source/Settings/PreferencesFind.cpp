/*
 * Describes the find and replace settings as rows of key, kind, default and place in FindSettings,
 * and lets the shared table functions move the values between a CPreferences and the record in
 * memory. The record lives in the current SettingsStore, so what a panel changes through
 * GetFindSettings stays in memory until SaveFindPreferences runs. Each default stands twice, in
 * its row and in the record's initial value, and the two have to agree. A new setting therefore
 * needs a member, an initial value and a row.
 */
#include "Settings/PreferencesFind.h"

#include <string>

#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Settings/SettingsTables.h"

namespace {

using Find = FindSettings;
// A pointer to member can name the whole fieldFlags array but not one element of it, so each flag
// row uses an accessor made for its index. Index has to equal the number in the row's key:
// kFlag<7> goes with FindIPTCInfoFlag7, and a mismatch would compile and quietly tie a key to
// another field's flag. The rows cover 0 to 39, the kFindFieldFlagCount entries of the array.
template <size_t Index>
constexpr auto kFlag = &SettingElement<Find, &Find::fieldFlags, Index>;

// The whole group goes into a settings archive; the custom panels' tables write the
// values in memory under the same keys (FindPanelSettings).
constexpr SettingRow<Find> kFindRows[] = {
    {"FindIPTCInfoFlag0", SettingKind::Int, int32_t{1}, kFlag<0>, kSettingArchived},
    {"FindIPTCInfoFlag1", SettingKind::Int, int32_t{1}, kFlag<1>, kSettingArchived},
    {"FindIPTCInfoFlag2", SettingKind::Int, int32_t{1}, kFlag<2>, kSettingArchived},
    {"FindIPTCInfoFlag3", SettingKind::Int, int32_t{1}, kFlag<3>, kSettingArchived},
    {"FindIPTCInfoFlag4", SettingKind::Int, int32_t{1}, kFlag<4>, kSettingArchived},
    {"FindIPTCInfoFlag5", SettingKind::Int, int32_t{1}, kFlag<5>, kSettingArchived},
    {"FindIPTCInfoFlag6", SettingKind::Int, int32_t{1}, kFlag<6>, kSettingArchived},
    {"FindIPTCInfoFlag7", SettingKind::Int, int32_t{1}, kFlag<7>, kSettingArchived},
    {"FindIPTCInfoFlag8", SettingKind::Int, int32_t{1}, kFlag<8>, kSettingArchived},
    {"FindIPTCInfoFlag9", SettingKind::Int, int32_t{1}, kFlag<9>, kSettingArchived},
    {"FindIPTCInfoFlag10", SettingKind::Int, int32_t{1}, kFlag<10>, kSettingArchived},
    {"FindIPTCInfoFlag11", SettingKind::Int, int32_t{1}, kFlag<11>, kSettingArchived},
    {"FindIPTCInfoFlag12", SettingKind::Int, int32_t{1}, kFlag<12>, kSettingArchived},
    {"FindIPTCInfoFlag13", SettingKind::Int, int32_t{1}, kFlag<13>, kSettingArchived},
    {"FindIPTCInfoFlag14", SettingKind::Int, int32_t{1}, kFlag<14>, kSettingArchived},
    {"FindIPTCInfoFlag15", SettingKind::Int, int32_t{1}, kFlag<15>, kSettingArchived},
    {"FindIPTCInfoFlag16", SettingKind::Int, int32_t{1}, kFlag<16>, kSettingArchived},
    {"FindIPTCInfoFlag17", SettingKind::Int, int32_t{1}, kFlag<17>, kSettingArchived},
    {"FindIPTCInfoFlag18", SettingKind::Int, int32_t{1}, kFlag<18>, kSettingArchived},
    {"FindIPTCInfoFlag19", SettingKind::Int, int32_t{1}, kFlag<19>, kSettingArchived},
    {"FindIPTCInfoFlag20", SettingKind::Int, int32_t{1}, kFlag<20>, kSettingArchived},
    {"FindIPTCInfoFlag21", SettingKind::Int, int32_t{1}, kFlag<21>, kSettingArchived},
    {"FindIPTCInfoFlag22", SettingKind::Int, int32_t{1}, kFlag<22>, kSettingArchived},
    {"FindIPTCInfoFlag23", SettingKind::Int, int32_t{1}, kFlag<23>, kSettingArchived},
    {"FindIPTCInfoFlag24", SettingKind::Int, int32_t{1}, kFlag<24>, kSettingArchived},
    {"FindIPTCInfoFlag25", SettingKind::Int, int32_t{1}, kFlag<25>, kSettingArchived},
    {"FindIPTCInfoFlag26", SettingKind::Int, int32_t{1}, kFlag<26>, kSettingArchived},
    {"FindIPTCInfoFlag27", SettingKind::Int, int32_t{1}, kFlag<27>, kSettingArchived},
    {"FindIPTCInfoFlag28", SettingKind::Int, int32_t{1}, kFlag<28>, kSettingArchived},
    {"FindIPTCInfoFlag29", SettingKind::Int, int32_t{1}, kFlag<29>, kSettingArchived},
    {"FindIPTCInfoFlag30", SettingKind::Int, int32_t{1}, kFlag<30>, kSettingArchived},
    {"FindIPTCInfoFlag31", SettingKind::Int, int32_t{1}, kFlag<31>, kSettingArchived},
    {"FindIPTCInfoFlag32", SettingKind::Int, int32_t{1}, kFlag<32>, kSettingArchived},
    {"FindIPTCInfoFlag33", SettingKind::Int, int32_t{1}, kFlag<33>, kSettingArchived},
    {"FindIPTCInfoFlag34", SettingKind::Int, int32_t{1}, kFlag<34>, kSettingArchived},
    {"FindIPTCInfoFlag35", SettingKind::Int, int32_t{1}, kFlag<35>, kSettingArchived},
    {"FindIPTCInfoFlag36", SettingKind::Int, int32_t{1}, kFlag<36>, kSettingArchived},
    {"FindIPTCInfoFlag37", SettingKind::Int, int32_t{1}, kFlag<37>, kSettingArchived},
    {"FindIPTCInfoFlag38", SettingKind::Int, int32_t{1}, kFlag<38>, kSettingArchived},
    {"FindIPTCInfoFlag39", SettingKind::Int, int32_t{1}, kFlag<39>, kSettingArchived},
    {kFindTypeKey, SettingKind::Int, int32_t{0}, &Find::findType, kSettingArchived},
    {kFindWhatKey, SettingKind::Int, int32_t{0}, &Find::findWhat, kSettingArchived},
    {kFindSelectionHandlingKey, SettingKind::Int, int32_t{0}, &Find::selectionHandling, kSettingArchived},
    {kFindFilenamesKey, SettingKind::Bool, false, &Find::findFilenames, kSettingArchived},
    {kFindIPTCDataKey, SettingKind::Bool, true, &Find::findIPTCData, kSettingArchived},
    {kFindCaseSensitiveKey, SettingKind::Bool, false, &Find::caseSensitive, kSettingArchived},
    {kFindStringKey, SettingKind::String, "", &Find::findString, kSettingArchived},
    {kReplaceStringKey, SettingKind::String, "", &Find::replaceString, kSettingArchived},
};

// Ties the rows to the find member of SettingsStore, so loading and saving need only the table and
// a CPreferences. Being constexpr, it is built at compile time and does not depend on the order of
// start-up initialisation.
constexpr SettingsTable kFindTable = MakeSettingsTable<Find, &SettingsStore::find, kFindRows>("find");

}  // namespace

// The table has internal linkage, so other modules can reach it only through this reference.
const SettingsTable& FindSettingsTable() { return kFindTable; }

// Returns the record itself rather than a copy: a write through the reference is what the next
// save stores.
FindSettings& GetFindSettings() { return SettingsStore::Current().find; }

FindSettings::FindSettings() {
  // The array has no initialiser in the struct, so without this loop its entries would be
  // indeterminate. The 1 repeats the default of the flag rows.
  for (int32_t& flag : fieldFlags) flag = 1;
}

// Holds no test of its own for termination or a null p; both are left to LoadSettingsTable, as
// there is no further step here to guard.
void LoadFindPreferences(CPreferences* p) { LoadSettingsTable(kFindTable, p); }
void SaveFindPreferences(CPreferences* p) { SaveSettingsTable(kFindTable, p); }
