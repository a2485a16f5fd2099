// The print settings: the preference keys with their defaults, the values the
// print dialog shows (lengths in the unit it shows), loading and saving them with
// their clamps, the two kinds of snapshot, and the copy between preference stores.
// Main thread (they read and write the preferences).
#pragma once

#include <cstdint>
#include <string>

#include "Print/PrintLayouts.h"

class CPreferences;
struct SettingsTable;
class XMLDocument;
struct RawPreviewSettings;

// Snapshot kinds, as the dialog's two snapshot buttons number them.
enum : int { kPrintContactSheetSnapshot = 0, kPrintProofsSnapshot = 1 };
inline constexpr char kPrintContactSheetSnapshotFolder[] = "PrintContactSheetSettings";
inline constexpr char kPrintProofsSnapshotFolder[] = "PrintProofsSettings";

// Limits of the dialog's controls; stored values outside them are clamped.
inline constexpr int32_t kPrintMaxRows = 30;
inline constexpr int32_t kPrintMaxColumns = 30;
inline constexpr int32_t kPrintMaxTitleLines = 3;

// The proofs caption default: two lines.
extern const char* const kPrintProofsFooterDefault;

struct PrintSettingsValues {
  // Shared by both tabs.
  bool unitsAreInches = true;
  int32_t lastTab = 0;
  bool printerScaling = true;
  bool iccOutputOnly = true;
  int64_t resolution = 240;   // as typed; clamped on save
  int64_t initialPage = 1;    // as typed; clamped on save
  double marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;  // display unit
  int32_t renderSource = 1;
  int32_t rawQuality = 0;
  bool rawQualityEnabled = true;  // false: raw rendering is off, quality shows 1
  std::string profilePath;        // "" no colour matching
  // Contact sheet.
  std::string csHeader = "{folder}";
  std::string csFooter = "Page: {page}";
  std::string csThumbTitle = "{filenamebase}";
  double thumbMarginH = 0.2, thumbMarginV = 0.2;  // display unit
  int32_t titleLines = 1;
  int32_t rows = 3, columns = 3;
  uint32_t orientation = 0;
  bool csBorders = false, csApplyCrop = false;
  // Proofs.
  std::string proofsHeader = "{folder}";
  std::string proofsFooter = kPrintProofsFooterDefault;
  bool proofsBorder = false, proofsApplyCrops = false, watermark = false;
  std::string watermarkSettings;
};

uint32_t ClampPrintResolution(int64_t value);
uint32_t ClampPrintInitialPage(int64_t value);

// Whether raw photos may be rendered from their raw data, as `settings` says.
bool PrintRawRenderingEnabled(const RawPreviewSettings& settings);

// Reads every key with its default; lengths come out in the stored unit choice,
// indexes are clamped to their controls, a profile path whose file is gone is
// forgotten.
void LoadPrintSettings(CPreferences* prefs, bool rawRenderingEnabled, PrintSettingsValues& values);
// Writes every key back (lengths in inches, numbers clamped); the raw quality only
// while raw rendering is enabled.
void SavePrintSettings(CPreferences* prefs, bool rawRenderingEnabled, const PrintSettingsValues& values);

// Converts the six lengths to the other unit; nothing when the unit is unchanged.
void ChangePrintUnits(PrintSettingsValues& values, bool toInches);

// What the contact-sheet layout calculation reads of these values.
PrintLayoutInputs PrintLayoutInputsFrom(const PrintSettingsValues& values, double pageWidthPoints,
                                        double pageHeightPoints, double lineHeight);

// Fills what the print run adds to the layouts, from the stored preferences. The
// proofs' page rectangle comes from the margins and the imageable area.
void FillContactSheetLayoutForPrint(CPreferences* prefs, bool rawRenderingEnabled, tContactSheetLayout& layout);
void FillProofsLayoutForPrint(CPreferences* prefs, bool rawRenderingEnabled, double pageWidthPoints,
                              double pageHeightPoints, tProofsLayout& layout);

// Writes the kind's tab and the shared settings into an empty document.
void SavePrintSnapshot(const PrintSettingsValues& values, int kind, XMLDocument& document);
// Puts a snapshot into the values: the kind's part only when the root matches it,
// the shared part always.
void LoadPrintSnapshot(XMLDocument& document, int kind, PrintSettingsValues& values);

// The print keys as a table; its copy writes every key but the chosen profile,
// each with its default, and the raw quality only while raw rendering is on.
const SettingsTable& PrintSettingsTable();
void InstallPrintSettingsPreferencesTransfer();
