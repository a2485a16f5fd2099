#include "Print/PrintSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Foundation/DiskUtils.h"
#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesGroupSeams.h"
#include "Settings/PreferencesNative.h"

const char* const kPrintProofsFooterDefault = "Taken {date} {time}, f{f}, {ss}\", ISO {iso}\nCaption: {caption}";

namespace {

enum class KeyType { Bool, Int, Double, String };

struct PrintKey {
  const char* name;
  KeyType type;
  bool boolDefault;
  int32_t intDefault;
  double doubleDefault;
  const char* stringDefault;
};

// The order of the copy.
const PrintKey kKeys[] = {
    {"PrintSettingsUnitsAreInches", KeyType::Bool, true, 0, 0, ""},
    {"PrintSettingsLastTab", KeyType::Int, false, 0, 0, ""},
    {"PrintSettingsPrinterScaling", KeyType::Bool, true, 0, 0, ""},
    {"PrintSettingsICCOutputOnly", KeyType::Bool, true, 0, 0, ""},
    {"PrintSettingsResolution", KeyType::Int, false, 240, 0, ""},
    {"PrintSettingsInitialPageValue", KeyType::Int, false, 1, 0, ""},
    {"PrintSettingsMarginLeft", KeyType::Double, false, 0, 0, ""},
    {"PrintSettingsMarginTop", KeyType::Double, false, 0, 0, ""},
    {"PrintSettingsMarginRight", KeyType::Double, false, 0, 0, ""},
    {"PrintSettingsMarginBottom", KeyType::Double, false, 0, 0, ""},
    {"PrintSettingsRenderSource", KeyType::Int, false, 1, 0, ""},
    {"PrintSettingsRawQuality", KeyType::Int, false, 0, 0, ""},
    {"PrintSettingsICCItem", KeyType::String, false, 0, 0, ""},
    {"PrintContactSheetHeader", KeyType::String, false, 0, 0, "{folder}"},
    {"PrintContactSheetFooter", KeyType::String, false, 0, 0, "Page: {page}"},
    {"PrintContactSheetThumbTitle", KeyType::String, false, 0, 0, "{filenamebase}"},
    {"PrintContactSheetThumbMarginH", KeyType::Double, false, 0, 0.2, ""},
    {"PrintContactSheetThumbMarginV", KeyType::Double, false, 0, 0.2, ""},
    {"PrintContactSheetThumbTitleHeight", KeyType::Int, false, 1, 0, ""},
    {"PrintContactSheetNumRows", KeyType::Int, false, 3, 0, ""},
    {"PrintContactSheetNumColumns", KeyType::Int, false, 3, 0, ""},
    {"PrintContactSheetThumbOrientation", KeyType::Int, false, 0, 0, ""},
    {"PrintContactSheetThumbBorders", KeyType::Bool, false, 0, 0, ""},
    {"PrintContactSheetThumbApplyCrop", KeyType::Bool, false, 0, 0, ""},
    {"PrintProofsHeader", KeyType::String, false, 0, 0, "{folder}"},
    {"PrintProofsFooter", KeyType::String, false, 0, 0, kPrintProofsFooterDefault},
    {"PrintProofsBorder", KeyType::Bool, false, 0, 0, ""},
    {"PrintProofsApplyCrops", KeyType::Bool, false, 0, 0, ""},
    {"PrintProofsWatermark", KeyType::Bool, false, 0, 0, ""},
    {"PrintProofsWatermarkSettings", KeyType::String, false, 0, 0, ""},
};

const PrintKey& Key(const char* name) {
  for (const PrintKey& key : kKeys)
    if (std::string(key.name) == name) return key;
  std::abort();  // a key missing from the table is a programming error
}

bool GetB(CPreferences* p, const char* name) { return p->GetBool(name, Key(name).boolDefault); }
int32_t GetI(CPreferences* p, const char* name) { return p->GetInt(name, Key(name).intDefault); }
double GetD(CPreferences* p, const char* name) { return p->GetDouble(name, Key(name).doubleDefault); }
std::string GetS(CPreferences* p, const char* name) { return p->GetString(name, Key(name).stringDefault); }

int32_t ClampIndex(int32_t value, int32_t low, int32_t high) { return std::clamp(value, low, high); }

double ToShown(double inches, bool unitsAreInches) { return unitsAreInches ? inches : inches * 2.54; }
double ToInches(double shown, bool unitsAreInches) { return unitsAreInches ? shown : shown / 2.54; }

std::string Format(const char* format, double value) {
  char text[64];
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
  if (std::sscanf(text.c_str(), "%u", &value) != 1) return false;
  out = value;
  return true;
}
bool ReadInt(XMLDocument& doc, xmlNodePtr root, const char* name, int32_t& out) {
  xmlNodePtr node = doc.FindChild(root, name);
  if (!node) return false;
  int value = 0;
  if (std::sscanf(XMLDocument::GetContent(node).c_str(), "%d", &value) != 1) return false;
  out = value;
  return true;
}
bool ReadDouble(XMLDocument& doc, xmlNodePtr root, const char* name, double& out) {
  xmlNodePtr node = doc.FindChild(root, name);
  if (!node) return false;
  double value = 0;
  if (std::sscanf(XMLDocument::GetContent(node).c_str(), "%lf", &value) != 1) return false;
  out = value;
  return true;
}
std::string ReadText(XMLDocument& doc, xmlNodePtr root, const char* name) {
  xmlNodePtr node = doc.FindChild(root, name);
  return node ? XMLDocument::GetContent(node) : std::string();
}
void ReadBool(XMLDocument& doc, xmlNodePtr root, const char* name, bool& out) {
  int32_t value = 0;
  if (ReadInt(doc, root, name, value)) out = value != 0;
}

}  // namespace

uint32_t ClampPrintResolution(int64_t value) {
  const uint32_t u = static_cast<uint32_t>(value);
  return u <= 9 ? 10 : (u > 600 ? 600 : u);
}

uint32_t ClampPrintInitialPage(int64_t value) {
  const uint32_t u = static_cast<uint32_t>(value);
  return u < 2 ? 1 : (u > 10000 ? 10000 : u);
}

bool PrintRawRenderingEnabled() { return GetRawPreviewSettings().previewRawRenderingEnabled; }

void LoadPrintSettings(CPreferences* p, bool rawRenderingEnabled, PrintSettingsValues& v) {
  if (!p) return;
  v.unitsAreInches = GetB(p, "PrintSettingsUnitsAreInches");
  v.profilePath = GetS(p, "PrintSettingsICCItem");
  if (!v.profilePath.empty() && !DiskUtils::PathExists(v.profilePath)) v.profilePath.clear();
  v.lastTab = ClampIndex(GetI(p, "PrintSettingsLastTab"), 0, 1);
  v.printerScaling = GetB(p, "PrintSettingsPrinterScaling");
  v.iccOutputOnly = GetB(p, "PrintSettingsICCOutputOnly");
  v.resolution = ClampPrintResolution(GetI(p, "PrintSettingsResolution"));
  v.initialPage = ClampPrintInitialPage(GetI(p, "PrintSettingsInitialPageValue"));
  v.marginLeft = ToShown(GetD(p, "PrintSettingsMarginLeft"), v.unitsAreInches);
  v.marginTop = ToShown(GetD(p, "PrintSettingsMarginTop"), v.unitsAreInches);
  v.marginRight = ToShown(GetD(p, "PrintSettingsMarginRight"), v.unitsAreInches);
  v.marginBottom = ToShown(GetD(p, "PrintSettingsMarginBottom"), v.unitsAreInches);
  v.renderSource = ClampIndex(GetI(p, "PrintSettingsRenderSource"), 0, 1);
  v.rawQualityEnabled = rawRenderingEnabled;
  v.rawQuality = rawRenderingEnabled ? ClampIndex(GetI(p, "PrintSettingsRawQuality"), 0, 1) : 1;
  v.csHeader = GetS(p, "PrintContactSheetHeader");
  v.csFooter = GetS(p, "PrintContactSheetFooter");
  v.csThumbTitle = GetS(p, "PrintContactSheetThumbTitle");
  v.thumbMarginH = ToShown(GetD(p, "PrintContactSheetThumbMarginH"), v.unitsAreInches);
  v.thumbMarginV = ToShown(GetD(p, "PrintContactSheetThumbMarginV"), v.unitsAreInches);
  v.titleLines = ClampIndex(GetI(p, "PrintContactSheetThumbTitleHeight"), 0, kPrintMaxTitleLines);
  v.rows = ClampIndex(GetI(p, "PrintContactSheetNumRows"), 1, kPrintMaxRows);
  v.columns = ClampIndex(GetI(p, "PrintContactSheetNumColumns"), 1, kPrintMaxColumns);
  v.orientation = static_cast<uint32_t>(ClampIndex(GetI(p, "PrintContactSheetThumbOrientation"), 0, 2));
  v.csBorders = GetB(p, "PrintContactSheetThumbBorders");
  v.csApplyCrop = GetB(p, "PrintContactSheetThumbApplyCrop");
  v.proofsHeader = GetS(p, "PrintProofsHeader");
  v.proofsFooter = GetS(p, "PrintProofsFooter");
  v.proofsBorder = GetB(p, "PrintProofsBorder");
  v.proofsApplyCrops = GetB(p, "PrintProofsApplyCrops");
  v.watermark = GetB(p, "PrintProofsWatermark");
  v.watermarkSettings = GetS(p, "PrintProofsWatermarkSettings");
}

void SavePrintSettings(CPreferences* p, bool rawRenderingEnabled, const PrintSettingsValues& v) {
  if (!p) return;
  const bool in = v.unitsAreInches;
  p->SetBool("PrintSettingsUnitsAreInches", in);
  p->SetInt("PrintSettingsLastTab", v.lastTab);
  p->SetBool("PrintSettingsPrinterScaling", v.printerScaling);
  p->SetBool("PrintSettingsICCOutputOnly", v.iccOutputOnly);
  p->SetInt("PrintSettingsResolution", static_cast<int32_t>(ClampPrintResolution(v.resolution)));
  p->SetInt("PrintSettingsInitialPageValue", static_cast<int32_t>(ClampPrintInitialPage(v.initialPage)));
  p->SetString("PrintSettingsICCItem", v.profilePath);
  p->SetDouble("PrintSettingsMarginLeft", ToInches(v.marginLeft, in));
  p->SetDouble("PrintSettingsMarginTop", ToInches(v.marginTop, in));
  p->SetDouble("PrintSettingsMarginRight", ToInches(v.marginRight, in));
  p->SetDouble("PrintSettingsMarginBottom", ToInches(v.marginBottom, in));
  p->SetInt("PrintSettingsRenderSource", v.renderSource);
  if (rawRenderingEnabled) p->SetInt("PrintSettingsRawQuality", v.rawQuality);
  p->SetString("PrintContactSheetHeader", v.csHeader);
  p->SetString("PrintContactSheetFooter", v.csFooter);
  p->SetString("PrintContactSheetThumbTitle", v.csThumbTitle);
  p->SetInt("PrintContactSheetThumbTitleHeight", v.titleLines);
  p->SetInt("PrintContactSheetNumRows", v.rows);
  p->SetInt("PrintContactSheetNumColumns", v.columns);
  p->SetInt("PrintContactSheetThumbOrientation", static_cast<int32_t>(v.orientation));
  p->SetBool("PrintContactSheetThumbBorders", v.csBorders);
  p->SetBool("PrintContactSheetThumbApplyCrop", v.csApplyCrop);
  p->SetDouble("PrintContactSheetThumbMarginH", ToInches(v.thumbMarginH, in));
  p->SetDouble("PrintContactSheetThumbMarginV", ToInches(v.thumbMarginV, in));
  p->SetString("PrintProofsHeader", v.proofsHeader);
  p->SetString("PrintProofsFooter", v.proofsFooter);
  p->SetBool("PrintProofsBorder", v.proofsBorder);
  p->SetBool("PrintProofsApplyCrops", v.proofsApplyCrops);
  p->SetBool("PrintProofsWatermark", v.watermark);
  p->SetString("PrintProofsWatermarkSettings", v.watermarkSettings);
}

void ChangePrintUnits(PrintSettingsValues& v, bool toInches) {
  if (toInches == v.unitsAreInches) return;
  v.unitsAreInches = toInches;
  for (double* length : {&v.marginLeft, &v.marginTop, &v.marginRight, &v.marginBottom, &v.thumbMarginH,
                         &v.thumbMarginV})
    *length = toInches ? *length / 2.54 : *length * 2.54;
}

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
  in.headerHasText = !v.csHeader.empty();
  in.footerHasText = !v.csFooter.empty();
  in.lineHeight = lineHeight;
  in.titleLines = v.titleLines;
  in.rows = v.rows;
  in.columns = v.columns;
  in.orientation = v.orientation;
  return in;
}

void FillContactSheetLayoutForPrint(CPreferences* p, bool rawRenderingEnabled, tContactSheetLayout& l) {
  if (!p) return;
  l.profilePath = GetS(p, "PrintSettingsICCItem");
  l.headerTemplate = GetS(p, "PrintContactSheetHeader");
  l.footerTemplate = GetS(p, "PrintContactSheetFooter");
  l.thumbTitleTemplate = GetS(p, "PrintContactSheetThumbTitle");
  l.renderSource = static_cast<uint32_t>(GetI(p, "PrintSettingsRenderSource"));
  l.rawQuality = rawRenderingEnabled ? static_cast<uint32_t>(GetI(p, "PrintSettingsRawQuality")) : 1;
  l.resolution = static_cast<double>(static_cast<uint32_t>(GetI(p, "PrintSettingsResolution")));
  l.initialPage = static_cast<uint16_t>(GetI(p, "PrintSettingsInitialPageValue"));
  l.drawBorders = GetB(p, "PrintContactSheetThumbBorders") ? 1 : 0;
  l.applyCrop = GetB(p, "PrintContactSheetThumbApplyCrop") ? 1 : 0;
  l.printerScalingOff = GetB(p, "PrintSettingsPrinterScaling") ? 0 : 1;
}

void FillProofsLayoutForPrint(CPreferences* p, bool rawRenderingEnabled, double pageWidthPoints,
                              double pageHeightPoints, tProofsLayout& l) {
  if (!p) return;
  l.profilePath = GetS(p, "PrintSettingsICCItem");
  l.headerTemplate = GetS(p, "PrintProofsHeader");
  l.footerTemplate = GetS(p, "PrintProofsFooter");
  l.renderSource = static_cast<uint32_t>(GetI(p, "PrintSettingsRenderSource"));
  l.rawQuality = rawRenderingEnabled ? static_cast<uint32_t>(GetI(p, "PrintSettingsRawQuality")) : 1;
  l.resolution = static_cast<double>(static_cast<uint32_t>(GetI(p, "PrintSettingsResolution")));
  l.initialPage = static_cast<uint16_t>(GetI(p, "PrintSettingsInitialPageValue"));
  l.drawBorder = GetB(p, "PrintProofsBorder") ? 1 : 0;
  l.applyCrop = GetB(p, "PrintProofsApplyCrops") ? 1 : 0;
  l.printerScalingOff = GetB(p, "PrintSettingsPrinterScaling") ? 0 : 1;
  // Stored margins are inches.
  PrintLayoutInputs in;
  in.marginLeft = GetD(p, "PrintSettingsMarginLeft");
  in.marginTop = GetD(p, "PrintSettingsMarginTop");
  in.marginRight = GetD(p, "PrintSettingsMarginRight");
  in.marginBottom = GetD(p, "PrintSettingsMarginBottom");
  in.pageWidthPoints = pageWidthPoints;
  in.pageHeightPoints = pageHeightPoints;
  l.pageRect = PrintPageRect(in);
}

void SavePrintSnapshot(const PrintSettingsValues& v, int kind, XMLDocument& doc) {
  if (!doc.GetRootElement()) doc.NewDocument();
  xmlNodePtr root = nullptr;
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
  doc.AddTextChild(root, "UnitsAreInches", FormatU(in ? 1 : 0));
  doc.AddTextChild(root, "UsePrinterScaling", FormatI(v.printerScaling ? 1 : 0));
  doc.AddTextChild(root, "ShowOutputProfilesOnly", FormatI(v.iccOutputOnly ? 1 : 0));
  doc.AddTextChild(root, "PrintResolution", FormatU(static_cast<uint32_t>(v.resolution)));
  doc.AddTextChild(root, "InitialPageValue", FormatU(static_cast<uint32_t>(v.initialPage)));
  doc.AddTextChild(root, "LeftMargin", Format("%lf", ToInches(v.marginLeft, in)));
  doc.AddTextChild(root, "TopMargin", Format("%lf", ToInches(v.marginTop, in)));
  doc.AddTextChild(root, "RightMargin", Format("%lf", ToInches(v.marginRight, in)));
  doc.AddTextChild(root, "BottomMargin", Format("%lf", ToInches(v.marginBottom, in)));
  doc.AddTextChild(root, "ChosenProfilePath", v.profilePath);
  doc.AddTextChild(root, "RenderSource", FormatU(static_cast<uint32_t>(v.renderSource)));
  doc.AddTextChild(root, "RawQuality", FormatU(static_cast<uint32_t>(v.rawQuality)));
}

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
    if (xmlNodePtr node = doc.FindChild(root, "WatermarkSettings")) v.watermarkSettings = XMLDocument::GetContent(node);
  } else if (kind == kPrintContactSheetSnapshot && rootName == "ContactSheetSettings") {
    v.csHeader = ReadText(doc, root, "Header");
    v.csFooter = ReadText(doc, root, "Footer");
    v.csThumbTitle = ReadText(doc, root, "ThumbTitle");
    ReadDouble(doc, root, "ThumbMarginHorizontal", v.thumbMarginH);
    ReadDouble(doc, root, "ThumbMarginVertical", v.thumbMarginV);
    if (ReadUnsigned(doc, root, "ThumbLineHeight", u)) v.titleLines = static_cast<int32_t>(std::min<uint32_t>(u, kPrintMaxTitleLines));
    if (ReadUnsigned(doc, root, "NumRows", u)) v.rows = static_cast<int32_t>(std::clamp<uint32_t>(u, 1, kPrintMaxRows));
    if (ReadUnsigned(doc, root, "NumColumns", u))
      v.columns = static_cast<int32_t>(std::clamp<uint32_t>(u, 1, kPrintMaxColumns));
    if (ReadUnsigned(doc, root, "ThumbnailOrientation", u) && u <= 2) v.orientation = u;
    ReadBool(doc, root, "DrawBorders", v.csBorders);
    ReadBool(doc, root, "ApplyCrops", v.csApplyCrop);
  }
  // A missing or unreadable unit means inches; the thumbnail spacing is taken as
  // written, in that unit.
  int32_t units = 1;
  ReadInt(doc, root, "UnitsAreInches", units);
  v.unitsAreInches = units != 0;
  ReadBool(doc, root, "UsePrinterScaling", v.printerScaling);
  ReadBool(doc, root, "ShowOutputProfilesOnly", v.iccOutputOnly);
  if (ReadUnsigned(doc, root, "PrintResolution", u)) v.resolution = ClampPrintResolution(u);
  if (ReadUnsigned(doc, root, "InitialPageValue", u)) v.initialPage = ClampPrintInitialPage(u);
  double margins[4] = {0, 0, 0, 0};
  ReadDouble(doc, root, "LeftMargin", margins[0]);
  ReadDouble(doc, root, "TopMargin", margins[1]);
  ReadDouble(doc, root, "RightMargin", margins[2]);
  ReadDouble(doc, root, "BottomMargin", margins[3]);
  v.marginLeft = ToShown(margins[0], v.unitsAreInches);
  v.marginTop = ToShown(margins[1], v.unitsAreInches);
  v.marginRight = ToShown(margins[2], v.unitsAreInches);
  v.marginBottom = ToShown(margins[3], v.unitsAreInches);
  v.profilePath = ReadText(doc, root, "ChosenProfilePath");
  if (!v.profilePath.empty() && !DiskUtils::PathExists(v.profilePath)) v.profilePath.clear();
  if (ReadUnsigned(doc, root, "RenderSource", u)) v.renderSource = static_cast<int32_t>(std::min<uint32_t>(u, 1));
  if (v.rawQualityEnabled && ReadUnsigned(doc, root, "RawQuality", u))
    v.rawQuality = static_cast<int32_t>(std::min<uint32_t>(u, 1));
}

void PrintSettingsDialog_ImportExportPreferences(CPreferences* from, CPreferences* to) {
  if (!from || !to) return;
  const bool raw = PrintRawRenderingEnabled();
  for (const PrintKey& key : kKeys) {
    const std::string name = key.name;
    if (name == "PrintSettingsICCItem") continue;
    if (name == "PrintSettingsRawQuality" && !raw) continue;
    switch (key.type) {
      case KeyType::Bool:
        to->SetBool(name, from->GetBool(name, key.boolDefault));
        break;
      case KeyType::Int:
        to->SetInt(name, from->GetInt(name, key.intDefault));
        break;
      case KeyType::Double:
        to->SetDouble(name, from->GetDouble(name, key.doubleDefault));
        break;
      case KeyType::String:
        to->SetString(name, from->GetString(name, key.stringDefault));
        break;
    }
  }
}

void InstallPrintSettingsPreferencesTransfer() {
  SetPreferencesTransfer(PreferencesTransfer::PrintSettings, &PrintSettingsDialog_ImportExportPreferences);
}
