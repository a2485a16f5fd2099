/*
 * Keeps the general settings in step between three places: the stored preferences, the
 * GeneralSettings record in the store, and the live copies held by the colour classes and the
 * geographic variables. A load goes from preferences to record to live copies, and a save takes
 * the opposite way, so a live value changed in between wins over the record. The built-in colours
 * and labels come from one array that feeds the rows, the constructor and the two default getters.
 */
#include "Settings/PreferencesGeneral.h"

#include "Foundation/AppUtilsCommon.h"
#include "Foundation/ColorClasses.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesSeams.h"
#include "Settings/SettingsStore.h"
#include "Settings/SettingsTables.h"

namespace {

using General = GeneralSettings;

// The label points at a string literal, so entries can be used in constexpr rows and handed out
// without anyone owning or freeing them.
struct ColorClassDefault {
  uint32_t color;
  const char* label;
};

// Entry 0 is colour class 1 and entry 7 is class 8. The position decides the class, so reordering
// the entries changes the defaults of the classes.
constexpr ColorClassDefault kColorClassDefaults[kColorClassCount] = {
    {0xFF0000FF, "Winner"},   {0xFF000000, "Winner alt"},   {0xFF7F0000, "Superior"}, {0xFFFF0000, "Superior alt"},
    {0x00FF0000, "Typical"},  {0x00FF00FF, "Typical alt"},  {0x000000FF, "Extras"},   {0x64640064, "Trash"},
};

// N counts from 0 while the keys count from 1: kClassColor<0> goes with ColorClass1Color.
template <size_t N>
constexpr auto kClassColor = &SettingElement<General, &General::colorClassColors, N>;
template <size_t N>
constexpr auto kClassLabel = &SettingElement<General, &General::colorClassLabels, N>;

// Set up outside the program: read, never written. An import reads them too.
constexpr uint8_t kSetUpOutside = kSettingArchived | kSettingReadOnly;

// In the order the group is stored; the whole group goes into a settings archive.
constexpr SettingRow<General> kGeneralRows[] = {
    {"StartupOperation", SettingKind::Int, int32_t{3}, &General::startupOperation, kSettingArchived},
    {"MountCameraDisksOperation", SettingKind::Int, int32_t{1}, &General::mountCameraDisksOperation, kSettingArchived},
    {"ColorClass1Color", SettingKind::Color, kColorClassDefaults[0].color, kClassColor<0>, kSettingArchived},
    {"ColorClass1Label", SettingKind::String, kColorClassDefaults[0].label, kClassLabel<0>, kSettingArchived},
    {"ColorClass2Color", SettingKind::Color, kColorClassDefaults[1].color, kClassColor<1>, kSettingArchived},
    {"ColorClass2Label", SettingKind::String, kColorClassDefaults[1].label, kClassLabel<1>, kSettingArchived},
    {"ColorClass3Color", SettingKind::Color, kColorClassDefaults[2].color, kClassColor<2>, kSettingArchived},
    {"ColorClass3Label", SettingKind::String, kColorClassDefaults[2].label, kClassLabel<2>, kSettingArchived},
    {"ColorClass4Color", SettingKind::Color, kColorClassDefaults[3].color, kClassColor<3>, kSettingArchived},
    {"ColorClass4Label", SettingKind::String, kColorClassDefaults[3].label, kClassLabel<3>, kSettingArchived},
    {"ColorClass5Color", SettingKind::Color, kColorClassDefaults[4].color, kClassColor<4>, kSettingArchived},
    {"ColorClass5Label", SettingKind::String, kColorClassDefaults[4].label, kClassLabel<4>, kSettingArchived},
    {"ColorClass6Color", SettingKind::Color, kColorClassDefaults[5].color, kClassColor<5>, kSettingArchived},
    {"ColorClass6Label", SettingKind::String, kColorClassDefaults[5].label, kClassLabel<5>, kSettingArchived},
    {"ColorClass7Color", SettingKind::Color, kColorClassDefaults[6].color, kClassColor<6>, kSettingArchived},
    {"ColorClass7Label", SettingKind::String, kColorClassDefaults[6].label, kClassLabel<6>, kSettingArchived},
    {"ColorClass8Color", SettingKind::Color, kColorClassDefaults[7].color, kClassColor<7>, kSettingArchived},
    {"ColorClass8Label", SettingKind::String, kColorClassDefaults[7].label, kClassLabel<7>, kSettingArchived},
    {"SynchColorClassAndUrgency", SettingKind::Bool, false, &General::synchColorClassAndUrgency, kSettingArchived},
    {"MilitaryMode", SettingKind::Bool, false, &General::militaryMode, kSetUpOutside},
    {"CatalogMode", SettingKind::Bool, false, &General::catalogMode, kSetUpOutside},
    {"LatitudeLongitudeFormat", SettingKind::Int, int32_t{1}, &General::latitudeLongitudeFormat, kSettingArchived},
    {"DistanceUnits", SettingKind::Int, int32_t{1}, &General::distanceUnits, kSettingArchived},
};

constexpr SettingsTable kGeneralTable = MakeSettingsTable<General, &SettingsStore::general, kGeneralRows>("general");

}  // namespace

const SettingsTable& GeneralSettingsTable() { return kGeneralTable; }

// Gives a record that has not been loaded the same colours and labels as the defaults in the rows;
// the colour array would otherwise be indeterminate.
GeneralSettings::GeneralSettings() {
  for (int c = 0; c < kColorClassCount; ++c) {
    colorClassColors[c] = kColorClassDefaults[c].color;
    colorClassLabels[c] = kColorClassDefaults[c].label;
  }
}

GeneralSettings& GetGeneralSettings() { return SettingsStore::Current().general; }

uint32_t GetDefaultColorClassColor(int colorClass) {
  // Class 1 reads entry 0 and class 8 entry 7; 0 or 9 fails the range test before the array is
  // touched.
  return colorClass >= 1 && colorClass <= kColorClassCount ? kColorClassDefaults[colorClass - 1].color : 0;
}

const char* GetDefaultColorClassLabel(int colorClass) {
  return colorClass >= 1 && colorClass <= kColorClassCount ? kColorClassDefaults[colorClass - 1].label : "";
}

void LoadGeneralPreferences(CPreferences* p) {
  // The test has to stand here and not only in the table function, because the steps after the
  // load would otherwise still push the record into the live copies.
  if (AppUtils::IsApplicationTerminated() || !p) return;
  // Must come before the setters, which pass on what this call has just put into the record.
  LoadSettingsTable(kGeneralTable, p);
  const GeneralSettings& s = GetGeneralSettings();
  for (int c = 1; c <= kColorClassCount; ++c) {
    // The two setters take their arguments in opposite order: here the class comes last, below it
    // comes first. Both arguments here are integers, so a swap would compile.
    SetColorClassColor(s.colorClassColors[c - 1], c);
    SetColorClassName(c, s.colorClassLabels[c - 1]);
  }
  SetLatitudeLongitudeFormat(s.latitudeLongitudeFormat);
  SetDistanceUnits(s.distanceUnits);
}

void SaveGeneralPreferences(CPreferences* p) {
  // Returning early also keeps the record from being overwritten with the live values.
  if (AppUtils::IsApplicationTerminated() || !p) return;
  GeneralSettings& s = GetGeneralSettings();
  // The live values are collected before the table is saved; the other way round, the colours and
  // labels from the last load would be stored.
  for (int c = 1; c <= kColorClassCount; ++c) {
    s.colorClassColors[c - 1] = GetColorClassColor(c);
    s.colorClassLabels[c - 1] = GetColorClassName(c);
  }
  s.latitudeLongitudeFormat = GetLatitudeLongitudeFormat();
  s.distanceUnits = GetDistanceUnits();
  SaveSettingsTable(kGeneralTable, p);
}

template <class T>
T StoredGeneralSetting(CPreferences* p, T GeneralSettings::*member) {
  return SettingsRows::StoredValue(kGeneralRows, member, p);
}
// The template body is visible only here, so each member type needs its own instantiation. This
// one serves the bool members, such as militaryMode; asking for another type elsewhere would fail
// at link time until a line is added.
template bool StoredGeneralSetting(CPreferences*, bool GeneralSettings::*);
