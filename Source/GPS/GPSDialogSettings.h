// The settings of the three GPS windows as the settings archive and the conversion
// of old preferences copy them, and the position snapshots of the two position
// windows (root "GPSCoordinate", "latitude" and "longitude" in the C locale).
#pragma once

class CPreferences;
class XMLDocument;

void SetGPSCoordinatesDialog_ImportExportPreferences(CPreferences* from, CPreferences* to);
void SetGPSHomeDialog_ImportExportPreferences(CPreferences* from, CPreferences* to);
void ImportGPSCoordinatesDialog_ImportExportPreferences(CPreferences* from, CPreferences* to);
// Joins the three to the settings transfer table.
void InstallGPSPreferencesTransfers();

// Fills an empty document; false when it cannot be made.
bool WriteGPSPositionSnapshot(XMLDocument& document, double latitude, double longitude);
// False when the root is not "GPSCoordinate"; a missing or unreadable value reads 0.
bool ReadGPSPositionSnapshot(const XMLDocument& document, double* latitude, double* longitude);
