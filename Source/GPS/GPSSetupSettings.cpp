/*
 * Maps preference names to GPSSetupSettings members in one table, from which both loading
 * functions fill the struct.
 */
#include "GPS/GPSSetupSettings.h"

#include "Settings/CPreferences.h"
#include "Settings/SettingsTable.h"

namespace {

// A row's default must match its kind, or the assertion below stops the build. The 100 here, not
// the struct's own 0, is the cache size's default; empty texts stay empty, leaving the fallback to
// their users.
constexpr SettingRow<GPSSetupSettings> kGPSSetupRows[] = {
    {"GPSBabelPath", SettingKind::String, "", &GPSSetupSettings::converterPath, kSettingReadOnly},
    {"GPSMapServerAddress", SettingKind::String, "", &GPSSetupSettings::mapServerAddress, kSettingReadOnly},
    {"GPSMapTileServer", SettingKind::String, "", &GPSSetupSettings::tileServer, kSettingReadOnly},
    {"GPSMapTileAttribution", SettingKind::String, "", &GPSSetupSettings::tileAttribution, kSettingReadOnly},
    {"GPSMapTileCacheMB", SettingKind::Int, int32_t{100}, &GPSSetupSettings::tileCacheMB, kSettingReadOnly},
};
static_assert(SettingRowsAgree(kGPSSetupRows), "a row's member or default is not of its kind");

}  // namespace

GPSSetupSettings LoadGPSSetupSettings(CPreferences* p) {
  return SettingsRows::LoadedRows(kGPSSetupRows, p);
}

GPSSetupSettings StoredGPSSetupSettings() { return LoadGPSSetupSettings(CPreferences::GetPreferences()); }
