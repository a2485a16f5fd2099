// The one-time conversion of the old XML preferences files into the preferences
// database, run when the program starts and finds no database. Main thread, under
// the preferences lock.
#pragma once

#include <functional>

class CPreferences;

// Logs the conversion, loads every group from the old file (through
// `loadOldDocument`, which puts the old file, or an empty root when it is missing
// or not XML, into the global instance's document), reads the quick file, creates
// the database, runs the feature dialogs' copies into it and saves every group
// into it. The global instance is left in store mode unless the database cannot be
// opened.
void ConvertXMLPreferences(CPreferences* global, const std::function<void()>& loadOldDocument);

// The quick-preferences instance over "com.vantrell.SkardaQuick.prefs", made on
// first call; it hands the quick file's sequence, stationery pad and rename
// template on. Null while terminating or before the global instance exists.
CPreferences* GetQuickPreferences();

// Lifecycle state the conversion reads (kept by the lifecycle).
CPreferences* GetGlobalPreferencesIfAny();
CPreferences* GetQuickPreferencesIfAny();
