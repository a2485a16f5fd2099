/*
 * Carries the print settings between the preferences, the values being edited, XML snapshots and
 * the two page layouts. PrintStored is the middle form for the preferences: kPrintRows ties each
 * of its members to a key, and its lengths are inches, while PrintSettingsValues holds lengths in
 * the unit shown. Loading clamps and converts to that unit, and saving converts back. The layout
 * fillers read the preferences and not the edited values, so edits must be saved before a layout
 * is filled. Raw quality is the exception throughout: it is stored and copied only while raw
 * rendering is on.
 */
#include "Print/PrintSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Foundation/DiskUtils.h"
#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsGroupsTable.h"
#include "Settings/SettingsTransferSteps.h"
#include "Settings/PreferencesNative.h"
#include "Settings/SettingsStore.h"
#include "Settings/SettingsTable.h"

// A row's default must be a constant expression.
constexpr char kPrintProofsFooterText[] = "Taken {date} {time}, f{f}, {ss}\", ISO {iso}\nCaption: {caption}";
// The table below takes its default from the array and PrintStored takes the same text through
// this pointer, so the two footers cannot drift apart.
const char* const kPrintProofsFooterDefault = kPrintProofsFooterText;

namespace {

// The print keys as they are stored: lengths in inches, numbers as written.
struct PrintStored {
  // The initialisers repeat the defaults in kPrintRows, so a changed default has to be changed in
  // both places.
  bool unitsAreInches = true;
  int32_t lastTab = 0;
  bool printerScaling = true;
  bool iccOutputOnly = true;
  int32_t resolution = 240;
  int32_t initialPage = 1;
  std::string profilePath;
  double marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
  int32_t renderSource = 1;
  int32_t rawQuality = 0;
  std::string csHeader = "{folder}";
  std::string csFooter = "Page: {page}";
  std::string csThumbTitle = "{filenamebase}";
  double thumbMarginH = 0.2, thumbMarginV = 0.2;
  int32_t titleLines = 1;
  int32_t rows = 3, columns = 3;
  int32_t orientation = 0;
  bool csBorders = false, csApplyCrop = false;
  std::string proofsHeader = "{folder}";
  std::string proofsFooter = kPrintProofsFooterDefault;
  bool proofsBorder = false, proofsApplyCrops = false, watermark = false;
  std::string watermarkSettings;
};

// In the order of the archive copy. The chosen profile is this machine's and stays
// out of it; the raw quality travels only while raw rendering is on (the table's
// copy, below).
constexpr SettingRow<PrintStored> kPrintRows[] = {
    {"PrintSettingsUnitsAreInches", SettingKind::Bool, true, &PrintStored::unitsAreInches, kSettingTransferred},
    {"PrintSettingsLastTab", SettingKind::Int, int32_t{0}, &PrintStored::lastTab, kSettingTransferred},
    {"PrintSettingsPrinterScaling", SettingKind::Bool, true, &PrintStored::printerScaling, kSettingTransferred},
    {"PrintSettingsICCOutputOnly", SettingKind::Bool, true, &PrintStored::iccOutputOnly, kSettingTransferred},
    {"PrintSettingsResolution", SettingKind::Int, int32_t{240}, &PrintStored::resolution, kSettingTransferred},
    {"PrintSettingsInitialPageValue", SettingKind::Int, int32_t{1}, &PrintStored::initialPage, kSettingTransferred},
    {"PrintSettingsICCItem", SettingKind::String, "", &PrintStored::profilePath, 0},
    {"PrintSettingsMarginLeft", SettingKind::Double, 0.0, &PrintStored::marginLeft, kSettingTransferred},
    {"PrintSettingsMarginTop", SettingKind::Double, 0.0, &PrintStored::marginTop, kSettingTransferred},
    {"PrintSettingsMarginRight", SettingKind::Double, 0.0, &PrintStored::marginRight, kSettingTransferred},
    {"PrintSettingsMarginBottom", SettingKind::Double, 0.0, &PrintStored::marginBottom, kSettingTransferred},
    {"PrintSettingsRenderSource", SettingKind::Int, int32_t{1}, &PrintStored::renderSource, kSettingTransferred},
    {"PrintSettingsRawQuality", SettingKind::Int, int32_t{0}, &PrintStored::rawQuality, 0},
    {"PrintContactSheetHeader", SettingKind::String, "{folder}", &PrintStored::csHeader, kSettingTransferred},
    {"PrintContactSheetFooter", SettingKind::String, "Page: {page}", &PrintStored::csFooter, kSettingTransferred},
    {"PrintContactSheetThumbTitle", SettingKind::String, "{filenamebase}", &PrintStored::csThumbTitle,
     kSettingTransferred},
    {"PrintContactSheetThumbMarginH", SettingKind::Double, 0.2, &PrintStored::thumbMarginH, kSettingTransferred},
    {"PrintContactSheetThumbMarginV", SettingKind::Double, 0.2, &PrintStored::thumbMarginV, kSettingTransferred},
    {"PrintContactSheetThumbTitleHeight", SettingKind::Int, int32_t{1}, &PrintStored::titleLines, kSettingTransferred},
    {"PrintContactSheetNumRows", SettingKind::Int, int32_t{3}, &PrintStored::rows, kSettingTransferred},
    {"PrintContactSheetNumColumns", SettingKind::Int, int32_t{3}, &PrintStored::columns, kSettingTransferred},
    {"PrintContactSheetThumbOrientation", SettingKind::Int, int32_t{0}, &PrintStored::orientation, kSettingTransferred},
    {"PrintContactSheetThumbBorders", SettingKind::Bool, false, &PrintStored::csBorders, kSettingTransferred},
    {"PrintContactSheetThumbApplyCrop", SettingKind::Bool, false, &PrintStored::csApplyCrop, kSettingTransferred},
    {"PrintProofsHeader", SettingKind::String, "{folder}", &PrintStored::proofsHeader, kSettingTransferred},
    {"PrintProofsFooter", SettingKind::String, kPrintProofsFooterText, &PrintStored::proofsFooter, kSettingTransferred},
    {"PrintProofsBorder", SettingKind::Bool, false, &PrintStored::proofsBorder, kSettingTransferred},
    {"PrintProofsApplyCrops", SettingKind::Bool, false, &PrintStored::proofsApplyCrops, kSettingTransferred},
    {"PrintProofsWatermark", SettingKind::Bool, false, &PrintStored::watermark, kSettingTransferred},
    {"PrintProofsWatermarkSettings", SettingKind::String, "", &PrintStored::watermarkSettings, kSettingTransferred},
};
static_assert(SettingRowsAgree(kPrintRows), "a row's member or default is not of its kind");

template <class T>
bool IsRow(const SettingRow<PrintStored>& row, T PrintStored::*member) {
  // A row is recognised by the member it is bound to and not by its key text, so the special cases
  // for single rows survive a renamed key.
  return row.member == SettingRow<PrintStored>::Member(member);
}

// Applies no ranges: numbers come out as they were stored, and LoadPrintSettings does its own
// clamping afterwards.
PrintStored LoadStored(CPreferences* p) {
  PrintStored s;
  SettingsRows::LoadRows(kPrintRows, s, p);
  return s;
}

int32_t ClampIndex(int32_t value, int32_t low, int32_t high) { return std::clamp(value, low, high); }

// ToShown and ToInches are inverses as long as both get the same flag: 0.2 inches is shown as
// 0.508 centimetres, and 0.508 / 2.54 is stored as 0.2 again.
double ToShown(double inches, bool unitsAreInches) { return unitsAreInches ? inches : inches * 2.54; }
double ToInches(double shown, bool unitsAreInches) { return unitsAreInches ? shown : shown / 2.54; }

std::string Format(const char* format, double value) {
  char text[64];
  // Longer text is cut at 63 characters instead of overrunning the buffer. With "%lf" a value
  // keeps six decimals, so 0.508 is written as 0.508000.
  std::snprintf(text, sizeof text, format, value);
  return text;
}
std::string FormatU(uint32_t value) { return std::to_string(value); }
std::string FormatI(int32_t value) { return std::to_string(value); }

// The element's number, when it holds one.
bool ReadUnsigned(XMLDocument& doc, xmlNodePtr root, const char* name, uint32_t& out) {
  xmlNodePtr node = doc.FindChild(root, name);
  if (!node) return false;
  const std::string text = XMLDocument::GetContent(node);
  unsigned value = 0;
  // Only the start has to be a number, so "12 rows" gives 12. On failure the output is left alone,
  // which lets callers keep the setting they already have.
  if (std::sscanf(text.c_str(), "%u", &value) != 1) return false;
  out = value;
  return true;
}
bool ReadInt(XMLDocument& doc, xmlNodePtr root, const char* name, int32_t& out) {
  xmlNodePtr node = doc.FindChild(root, name);
  if (!node) return false;
  int value = 0;
  // Same contract as ReadUnsigned, but with a sign: the output changes only when a number was
  // read.
  if (std::sscanf(XMLDocument::GetContent(node).c_str(), "%d", &value) != 1) return false;
  out = value;
  return true;
}
bool ReadDouble(XMLDocument& doc, xmlNodePtr root, const char* name, double& out) {
  xmlNodePtr node = doc.FindChild(root, name);
  if (!node) return false;
  double value = 0;
  // The output keeps its earlier value on failure, so the caller chooses the fallback by what it
  // puts there first.
  if (std::sscanf(XMLDocument::GetContent(node).c_str(), "%lf", &value) != 1) return false;
  out = value;
  return true;
}
// A missing element and an empty one both give "", so a caller that assigns the result clears its
// text when the element is absent.
std::string ReadText(XMLDocument& doc, xmlNodePtr root, const char* name) {
  xmlNodePtr node = doc.FindChild(root, name);
  return node ? XMLDocument::GetContent(node) : std::string();
}
void ReadBool(XMLDocument& doc, xmlNodePtr root, const char* name, bool& out) {
  int32_t value = 0;
  // Any non-zero number is true; a missing or unreadable element leaves the switch as it was.
  if (ReadInt(doc, root, name, value)) out = value != 0;
}

}  // namespace

// Limits the resolution to 10 to 600. The value is cut to 32 unsigned bits first, so a negative
// one counts as very large: 0 gives 10, 240 stays 240, and -5 becomes 4294967291 and gives 600.
uint32_t ClampPrintResolution(int64_t value) {
  const uint32_t u = static_cast<uint32_t>(value);
  return u <= 9 ? 10 : (u > 600 ? 600 : u);
}

// Limits the first page number to 1 to 10000, with the same unsigned reading as the resolution: 0
// gives 1 and -1 gives 10000. The upper limit also keeps the number within the 16 bits the layouts
// hold it in.
uint32_t ClampPrintInitialPage(int64_t value) {
  const uint32_t u = static_cast<uint32_t>(value);
  return u < 2 ? 1 : (u > 10000 ? 10000 : u);
}

bool PrintRawRenderingEnabled(const RawPreviewSettings& settings) { return settings.previewRawRenderingEnabled; }

// Fills the edited values from the preferences, clamping indices and counts so that damaged or
// foreign preferences cannot give a selection out of range. Without preferences the values are
// left as they are.
void LoadPrintSettings(CPreferences* p, bool rawRenderingEnabled, PrintSettingsValues& v) {
  if (!p) return;
  const PrintStored s = LoadStored(p);
  // Has to come before the lengths, since every ToShown call below reads the unit from v.
  v.unitsAreInches = s.unitsAreInches;
  v.profilePath = s.profilePath;
  // A profile that is no longer on disk is shown as none. The stored key keeps the old path until
  // the settings are next saved.
  if (!v.profilePath.empty() && !DiskUtils::PathExists(v.profilePath)) v.profilePath.clear();
  v.lastTab = ClampIndex(s.lastTab, 0, 1);
  v.printerScaling = s.printerScaling;
  v.iccOutputOnly = s.iccOutputOnly;
  v.resolution = ClampPrintResolution(s.resolution);
  v.initialPage = ClampPrintInitialPage(s.initialPage);
  // With centimetres chosen, a stored margin of 1 inch becomes 2.54 here; SavePrintSettings
  // divides it back.
  v.marginLeft = ToShown(s.marginLeft, v.unitsAreInches);
  v.marginTop = ToShown(s.marginTop, v.unitsAreInches);
  v.marginRight = ToShown(s.marginRight, v.unitsAreInches);
  v.marginBottom = ToShown(s.marginBottom, v.unitsAreInches);
  v.renderSource = ClampIndex(s.renderSource, 0, 1);
  // Kept in the values because LoadPrintSnapshot has no parameter for it and reads this flag to
  // decide whether a snapshot may change the raw quality.
  v.rawQualityEnabled = rawRenderingEnabled;
  // While raw rendering is off the value is 1 whatever is stored. A stored 0 is not lost, because
  // SavePrintSettings skips this key then, and it shows again once raw rendering is on.
  v.rawQuality = rawRenderingEnabled ? ClampIndex(s.rawQuality, 0, 1) : 1;
  v.csHeader = s.csHeader;
  v.csFooter = s.csFooter;
  v.csThumbTitle = s.csThumbTitle;
  v.thumbMarginH = ToShown(s.thumbMarginH, v.unitsAreInches);
  v.thumbMarginV = ToShown(s.thumbMarginV, v.unitsAreInches);
  v.titleLines = ClampIndex(s.titleLines, 0, kPrintMaxTitleLines);
  // Rows and columns start at 1 so that the grid has at least one cell, whereas zero title lines
  // is a valid choice.
  v.rows = ClampIndex(s.rows, 1, kPrintMaxRows);
  v.columns = ClampIndex(s.columns, 1, kPrintMaxColumns);
  // Clamped while still signed: a stored -1 becomes 0, but cast first it would be 4294967295 and
  // end up as 2.
  v.orientation = static_cast<uint32_t>(ClampIndex(s.orientation, 0, 2));
  v.csBorders = s.csBorders;
  v.csApplyCrop = s.csApplyCrop;
  v.proofsHeader = s.proofsHeader;
  v.proofsFooter = s.proofsFooter;
  v.proofsBorder = s.proofsBorder;
  v.proofsApplyCrops = s.proofsApplyCrops;
  v.watermark = s.watermark;
  v.watermarkSettings = s.watermarkSettings;
}

// Writes the edited values back as inches. Every member of the fresh PrintStored has to be
// assigned here, because the loop writes whole rows and a forgotten member would reset its key to
// the default.
void SavePrintSettings(CPreferences* p, bool rawRenderingEnabled, const PrintSettingsValues& v) {
  if (!p) return;
  const bool in = v.unitsAreInches;
  PrintStored s;
  s.unitsAreInches = in;
  s.lastTab = v.lastTab;
  s.printerScaling = v.printerScaling;
  s.iccOutputOnly = v.iccOutputOnly;
  // Clamped again on the way out, because the edited value may have changed since
  // LoadPrintSettings limited it.
  s.resolution = static_cast<int32_t>(ClampPrintResolution(v.resolution));
  s.initialPage = static_cast<int32_t>(ClampPrintInitialPage(v.initialPage));
  s.profilePath = v.profilePath;
  s.marginLeft = ToInches(v.marginLeft, in);
  s.marginTop = ToInches(v.marginTop, in);
  s.marginRight = ToInches(v.marginRight, in);
  s.marginBottom = ToInches(v.marginBottom, in);
  s.renderSource = v.renderSource;
  s.rawQuality = v.rawQuality;
  s.csHeader = v.csHeader;
  s.csFooter = v.csFooter;
  s.csThumbTitle = v.csThumbTitle;
  s.thumbMarginH = ToInches(v.thumbMarginH, in);
  s.thumbMarginV = ToInches(v.thumbMarginV, in);
  s.titleLines = v.titleLines;
  s.rows = v.rows;
  s.columns = v.columns;
  s.orientation = static_cast<int32_t>(v.orientation);
  s.csBorders = v.csBorders;
  s.csApplyCrop = v.csApplyCrop;
  s.proofsHeader = v.proofsHeader;
  s.proofsFooter = v.proofsFooter;
  s.proofsBorder = v.proofsBorder;
  s.proofsApplyCrops = v.proofsApplyCrops;
  s.watermark = v.watermark;
  s.watermarkSettings = v.watermarkSettings;
  // The thumbnail spacing has been written after the crop switch, so a saved
  // document keeps that order; the raw quality only while raw rendering is on.
  const auto spacing = [](const SettingRow<PrintStored>& row) {
    return IsRow(row, &PrintStored::thumbMarginH) || IsRow(row, &PrintStored::thumbMarginV);
  };
  for (const SettingRow<PrintStored>& row : kPrintRows) {
    if (spacing(row) || (!rawRenderingEnabled && IsRow(row, &PrintStored::rawQuality))) continue;
    SettingsRows::SaveRow(row, s, p);
    // The crop row triggers the two spacing writes, giving the order borders, crop, horizontal
    // spacing, vertical spacing, proofs header. If this row left the table, the spacing would no
    // longer be saved.
    if (IsRow(row, &PrintStored::csApplyCrop)) {
      SettingsRows::SaveValue(kPrintRows, &PrintStored::thumbMarginH, s, p);
      SettingsRows::SaveValue(kPrintRows, &PrintStored::thumbMarginV, s, p);
    }
  }
}

// Switches the unit and converts the six lengths with it, so that they keep their physical size: a
// margin of 1 inch becomes 2.54 centimetres.
void ChangePrintUnits(PrintSettingsValues& v, bool toInches) {
  // Without this return, choosing the current unit again would scale the lengths a second time.
  if (toInches == v.unitsAreInches) return;
  v.unitsAreInches = toInches;
  // A new length setting has to join this list as well as the conversions in LoadPrintSettings and
  // SavePrintSettings, or it would keep its number and change its size when the unit changes.
  for (double* length : {&v.marginLeft, &v.marginTop, &v.marginRight, &v.marginBottom, &v.thumbMarginH,
                         &v.thumbMarginV})
    *length = toInches ? *length / 2.54 : *length * 2.54;
}

// Gathers what the contact sheet geometry needs from the edited values, saved or not. Margins and
// spacing stay in the shown unit and travel with the unit flag, while the page size is in points.
PrintLayoutInputs PrintLayoutInputsFrom(const PrintSettingsValues& v, double pageWidthPoints,
                                        double pageHeightPoints, double lineHeight) {
  PrintLayoutInputs in;
  in.marginLeft = v.marginLeft;
  in.marginRight = v.marginRight;
  in.marginTop = v.marginTop;
  in.marginBottom = v.marginBottom;
  in.thumbMarginH = v.thumbMarginH;
  in.thumbMarginV = v.thumbMarginV;
  in.unitsAreInches = v.unitsAreInches;
  in.pageWidthPoints = pageWidthPoints;
  in.pageHeightPoints = pageHeightPoints;
  // Looks at the template and not at the text it expands to, so a header of "{folder}" counts as
  // text even if it comes out blank on the page.
  in.headerHasText = !v.csHeader.empty();
  in.footerHasText = !v.csFooter.empty();
  in.lineHeight = lineHeight;
  in.titleLines = v.titleLines;
  in.rows = v.rows;
  in.columns = v.columns;
  in.orientation = v.orientation;
  return in;
}

namespace {
// What both layouts take alike from the stored settings.
template <class Layout>
void FillSharedLayoutFields(const PrintStored& s, bool rawRenderingEnabled, Layout& l) {
  l.profilePath = s.profilePath;
  l.renderSource = static_cast<uint32_t>(s.renderSource);
  // The same rule as in LoadPrintSettings: 1 while raw rendering is off, whatever is stored.
  l.rawQuality = rawRenderingEnabled ? static_cast<uint32_t>(s.rawQuality) : 1;
  l.resolution = static_cast<double>(static_cast<uint32_t>(s.resolution));
  l.initialPage = static_cast<uint16_t>(s.initialPage);
  // The layout holds the opposite sense, so scaling switched on is stored as 0.
  l.printerScalingOff = s.printerScaling ? 0 : 1;
}
}  // namespace

// Sets the texts, switches and shared fields from the stored settings. The grid's geometry is not
// touched here and has to be filled separately; without preferences the layout stays unchanged.
void FillContactSheetLayoutForPrint(CPreferences* p, bool rawRenderingEnabled, tContactSheetLayout& l) {
  if (!p) return;
  const PrintStored s = LoadStored(p);
  FillSharedLayoutFields(s, rawRenderingEnabled, l);
  l.headerTemplate = s.csHeader;
  l.footerTemplate = s.csFooter;
  l.thumbTitleTemplate = s.csThumbTitle;
  l.drawBorders = s.csBorders ? 1 : 0;
  l.applyCrop = s.csApplyCrop ? 1 : 0;
}

// Unlike the contact sheet filler this one also works out the page rectangle, which is why it
// needs the page size in points.
void FillProofsLayoutForPrint(CPreferences* p, bool rawRenderingEnabled, double pageWidthPoints,
                              double pageHeightPoints, tProofsLayout& l) {
  if (!p) return;
  const PrintStored s = LoadStored(p);
  FillSharedLayoutFields(s, rawRenderingEnabled, l);
  l.headerTemplate = s.proofsHeader;
  l.footerTemplate = s.proofsFooter;
  l.drawBorder = s.proofsBorder ? 1 : 0;
  l.applyCrop = s.proofsApplyCrops ? 1 : 0;
  // Stored margins are inches.
  PrintLayoutInputs in;
  // The unit flag of these inputs is not set, so its default has to mean inches for the stored
  // margins to be read correctly.
  in.marginLeft = s.marginLeft;
  in.marginTop = s.marginTop;
  in.marginRight = s.marginRight;
  in.marginBottom = s.marginBottom;
  in.pageWidthPoints = pageWidthPoints;
  in.pageHeightPoints = pageHeightPoints;
  l.pageRect = PrintPageRect(in);
}

void SavePrintSnapshot(const PrintSettingsValues& v, int kind, XMLDocument& doc) {
  if (!doc.GetRootElement()) doc.NewDocument();
  xmlNodePtr root = nullptr;
  // Any kind other than proofs is written as a contact sheet. LoadPrintSnapshot is stricter and
  // wants the kind and the root name to agree.
  if (kind == kPrintProofsSnapshot) {
    root = doc.CreateRootElement("ProofsSettings");
    doc.AddTextChild(root, "Header", v.proofsHeader);
    doc.AddTextChild(root, "Footer", v.proofsFooter);
    doc.AddTextChild(root, "DrawBorders", FormatU(v.proofsBorder));
    doc.AddTextChild(root, "ApplyCrops", FormatU(v.proofsApplyCrops));
    doc.AddTextChild(root, "WatermarkCheck", FormatU(v.watermark));
    // The watermark element stays empty until watermarks can be drawn; its text
    // carries the stored settings so a round trip keeps them.
    doc.AddTextChild(root, "WatermarkSettings", v.watermarkSettings);
  } else {
    root = doc.CreateRootElement("ContactSheetSettings");
    doc.AddTextChild(root, "Header", v.csHeader);
    doc.AddTextChild(root, "Footer", v.csFooter);
    doc.AddTextChild(root, "ThumbTitle", v.csThumbTitle);
    // Spacing is written in the shown unit, unlike the page margins below, which are turned into
    // inches. With centimetres, a spacing of 0.508 is written as 0.508000, but a margin of 2.54 as
    // 1.000000.
    doc.AddTextChild(root, "ThumbMarginHorizontal", Format("%lf", v.thumbMarginH));
    doc.AddTextChild(root, "ThumbMarginVertical", Format("%lf", v.thumbMarginV));
    doc.AddTextChild(root, "ThumbLineHeight", FormatU(static_cast<uint32_t>(v.titleLines)));
    doc.AddTextChild(root, "NumRows", FormatU(static_cast<uint32_t>(v.rows)));
    doc.AddTextChild(root, "NumColumns", FormatU(static_cast<uint32_t>(v.columns)));
    doc.AddTextChild(root, "ThumbnailOrientation", FormatU(v.orientation));
    doc.AddTextChild(root, "DrawBorders", FormatU(v.csBorders));
    doc.AddTextChild(root, "ApplyCrops", FormatU(v.csApplyCrop));
  }
  const bool in = v.unitsAreInches;
  // The loader needs this element to know the unit of the spacing and the unit in which to show
  // the margins.
  doc.AddTextChild(root, "UnitsAreInches", FormatU(in ? 1 : 0));
  doc.AddTextChild(root, "UsePrinterScaling", FormatI(v.printerScaling ? 1 : 0));
  doc.AddTextChild(root, "ShowOutputProfilesOnly", FormatI(v.iccOutputOnly ? 1 : 0));
  doc.AddTextChild(root, "PrintResolution", FormatU(static_cast<uint32_t>(v.resolution)));
  doc.AddTextChild(root, "InitialPageValue", FormatU(static_cast<uint32_t>(v.initialPage)));
  doc.AddTextChild(root, "LeftMargin", Format("%lf", ToInches(v.marginLeft, in)));
  doc.AddTextChild(root, "TopMargin", Format("%lf", ToInches(v.marginTop, in)));
  doc.AddTextChild(root, "RightMargin", Format("%lf", ToInches(v.marginRight, in)));
  doc.AddTextChild(root, "BottomMargin", Format("%lf", ToInches(v.marginBottom, in)));
  // A snapshot does carry the profile path, unlike the archive copy, so the loader has to check
  // that the file exists.
  doc.AddTextChild(root, "ChosenProfilePath", v.profilePath);
  doc.AddTextChild(root, "RenderSource", FormatU(static_cast<uint32_t>(v.renderSource)));
  // Written whether or not raw rendering is on; the decision to use it is left to the loader.
  doc.AddTextChild(root, "RawQuality", FormatU(static_cast<uint32_t>(v.rawQuality)));
}

// Applies a snapshot on top of the current values. When kind and root name disagree, the texts and
// switches of that kind stay as they are, but the shared settings further down are still taken. A
// document without a root changes nothing.
void LoadPrintSnapshot(XMLDocument& doc, int kind, PrintSettingsValues& v) {
  xmlNodePtr root = doc.GetRootElement();
  if (!root) return;
  const std::string rootName = doc.GetNodeName(root);
  uint32_t u = 0;
  if (kind == kPrintProofsSnapshot && rootName == "ProofsSettings") {
    v.proofsHeader = ReadText(doc, root, "Header");
    v.proofsFooter = ReadText(doc, root, "Footer");
    ReadBool(doc, root, "DrawBorders", v.proofsBorder);
    ReadBool(doc, root, "ApplyCrops", v.proofsApplyCrops);
    ReadBool(doc, root, "WatermarkCheck", v.watermark);
    // Looks for the element itself instead of using ReadText, so a snapshot without it keeps the
    // current watermark settings.
    if (xmlNodePtr node = doc.FindChild(root, "WatermarkSettings")) v.watermarkSettings = XMLDocument::GetContent(node);
  } else if (kind == kPrintContactSheetSnapshot && rootName == "ContactSheetSettings") {
    v.csHeader = ReadText(doc, root, "Header");
    v.csFooter = ReadText(doc, root, "Footer");
    v.csThumbTitle = ReadText(doc, root, "ThumbTitle");
    ReadDouble(doc, root, "ThumbMarginHorizontal", v.thumbMarginH);
    ReadDouble(doc, root, "ThumbMarginVertical", v.thumbMarginV);
    if (ReadUnsigned(doc, root, "ThumbLineHeight", u)) v.titleLines = static_cast<int32_t>(std::min<uint32_t>(u, kPrintMaxTitleLines));
    // Zero rows becomes 1 and a number above the maximum becomes the maximum. The title lines
    // above need only the upper limit, since an unsigned number cannot fall below their minimum of
    // 0.
    if (ReadUnsigned(doc, root, "NumRows", u)) v.rows = static_cast<int32_t>(std::clamp<uint32_t>(u, 1, kPrintMaxRows));
    if (ReadUnsigned(doc, root, "NumColumns", u))
      v.columns = static_cast<int32_t>(std::clamp<uint32_t>(u, 1, kPrintMaxColumns));
    // An unknown orientation is ignored instead of clamped, so the current one stays.
    if (ReadUnsigned(doc, root, "ThumbnailOrientation", u) && u <= 2) v.orientation = u;
    ReadBool(doc, root, "DrawBorders", v.csBorders);
    ReadBool(doc, root, "ApplyCrops", v.csApplyCrop);
  }
  // A missing or unreadable unit means inches; the thumbnail spacing is taken as
  // written, in that unit.
  int32_t units = 1;
  ReadInt(doc, root, "UnitsAreInches", units);
  // Must be settled before the margins are converted below, because ToShown reads it.
  v.unitsAreInches = units != 0;
  ReadBool(doc, root, "UsePrinterScaling", v.printerScaling);
  ReadBool(doc, root, "ShowOutputProfilesOnly", v.iccOutputOnly);
  if (ReadUnsigned(doc, root, "PrintResolution", u)) v.resolution = ClampPrintResolution(u);
  if (ReadUnsigned(doc, root, "InitialPageValue", u)) v.initialPage = ClampPrintInitialPage(u);
  // The zeros are the fallback: a missing margin becomes 0 instead of keeping its current value,
  // as the resolution and first page do.
  double margins[4] = {0, 0, 0, 0};
  ReadDouble(doc, root, "LeftMargin", margins[0]);
  ReadDouble(doc, root, "TopMargin", margins[1]);
  ReadDouble(doc, root, "RightMargin", margins[2]);
  ReadDouble(doc, root, "BottomMargin", margins[3]);
  // The file holds margins in inches, so 1.000000 becomes 2.54 when the snapshot's unit is
  // centimetres.
  v.marginLeft = ToShown(margins[0], v.unitsAreInches);
  v.marginTop = ToShown(margins[1], v.unitsAreInches);
  v.marginRight = ToShown(margins[2], v.unitsAreInches);
  v.marginBottom = ToShown(margins[3], v.unitsAreInches);
  v.profilePath = ReadText(doc, root, "ChosenProfilePath");
  // A snapshot may come from another machine, where the profile had a different path; such a path
  // is dropped and no profile is chosen.
  if (!v.profilePath.empty() && !DiskUtils::PathExists(v.profilePath)) v.profilePath.clear();
  if (ReadUnsigned(doc, root, "RenderSource", u)) v.renderSource = static_cast<int32_t>(std::min<uint32_t>(u, 1));
  // While raw rendering is off the element is not even read, and the value set by
  // LoadPrintSettings stays.
  if (v.rawQualityEnabled && ReadUnsigned(doc, root, "RawQuality", u))
    v.rawQuality = static_cast<int32_t>(std::min<uint32_t>(u, 1));
}

namespace {

// The archive copy: every transferred row, and the raw quality only while raw
// rendering is on in this process.
void WriteTransferredPrintRows(const PrintStored& s, CPreferences* to) {
  // A registered copy: raw rendering as the current store has it.
  const bool raw = PrintRawRenderingEnabled(SettingsStore::Current().rawPreview);
  // Rows go out in plain table order, so the spacing comes before the title lines here, unlike in
  // SavePrintSettings. The profile path has neither the flag nor an exception and therefore stays
  // out.
  for (const SettingRow<PrintStored>& row : kPrintRows)
    if ((row.flags & kSettingTransferred) || (raw && IsRow(row, &PrintStored::rawQuality)))
      SettingsRows::SaveRow(row, s, to);
}

// Joins the rows to their loader and to the writer above. A writer of its own is needed because
// the raw quality depends on a setting at run time, which a fixed row flag cannot express.
constexpr SettingsTable kPrintSettingsTable =
    MakeFeatureSettingsTableThrough<PrintStored, kPrintRows, &LoadStored, &WriteTransferredPrintRows>("PrintSettings");

}  // namespace

const SettingsTable& PrintSettingsTable() { return kPrintSettingsTable; }

// Defining the table does not register it; the print settings join the transfer under their group
// only through this call.
void InstallPrintSettingsPreferencesTransfer() { RegisterSettingsTable(kPrintSettingsTable, kSettingsGroupPrint); }
