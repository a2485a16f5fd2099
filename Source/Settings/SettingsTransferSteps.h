// The copies of the settings of the features above the settings floor, registered
// from their own folders at start-up. A group that is a table registers as its
// table, and its copy walks the table's transferred rows; what is not a copy of
// fixed rows (keys found by their ending, one key per file type or per field, the
// sequence, a record kept in a stored form of its own such as the stationery pad)
// registers as a named step with its function. The old-preferences
// conversion runs every registration, in the order they were first made; a
// settings archive runs those of the group it exports or imports.
//
// The order cannot change what a conversion writes: every copy reads the old
// document, which no copy writes, and writes keys no other copy writes.
//
// Registered and run on the main thread.
#pragma once

#include <cstdint>
#include <vector>

class CPreferences;
struct SettingsTable;

using PreferencesTransferFn = void (*)(CPreferences* from, CPreferences* to);

struct SettingsTransferStep {
  // The table's name, or the step's; the log and the tests show it.
  const char* name = "";
  // The settings archive's group kind (SettingsGroupsTable.h) that carries it;
  // 0: none, only the conversion runs it.
  int32_t archiveGroup = 0;
  PreferencesTransferFn copy = nullptr;
  // The table whose rows `copy` walks; null for a step.
  const SettingsTable* table = nullptr;
};

// A registration of a name already registered replaces it in its place.
void RegisterSettingsTable(const SettingsTable& table, int32_t archiveGroup);
void RegisterSettingsStep(const char* name, int32_t archiveGroup, PreferencesTransferFn copy);
// Takes the registration of `name` out (nothing when there is none).
void UnregisterSettingsTransfer(const char* name);
// Takes every registration out: a conversion test's run starts with none.
void ClearSettingsTransfers();

// Every registration, in order.
std::vector<SettingsTransferStep> GetSettingsTransfers();
// The copy registered as `name`; null when there is none.
PreferencesTransferFn FindSettingsTransfer(const char* name);

// Runs every registration from `from` into `to`, in order.
void RunSettingsTransfers(CPreferences* from, CPreferences* to);
// Runs those of the archive's group `kind`; false when none is registered.
bool RunSettingsGroupTransfers(int32_t kind, CPreferences* from, CPreferences* to);
bool HasSettingsGroupTransfer(int32_t kind);
