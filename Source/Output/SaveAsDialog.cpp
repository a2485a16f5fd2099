/*
 * Moves the Save As choices between three places: the store's settings group, the record of
 * control values and an XML snapshot. OnInitDialog fills the controls from the settings; the
 * handlers for the units, the size limit and the sequence box edit the controls and end in
 * UpdateControls, which decides whether OK is enabled. SaveChanges writes the controls back and
 * makes the last checks. The settings are held by reference, so a value normalised while the
 * dialog opens changes the store's group at once. Snapshots work on the controls, apart from the
 * watermark text, which stays in the settings.
 */
#include "Output/SaveAsDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <libxml/tree.h>

#include "Document/SKDocAccess.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/XMLDocument.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/IPTCRec.h"
#include "Output/CRenamePhotos.h"
#include "Output/SaveAsFile.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesOutputDialogs.h"
#include "Settings/PreferencesSaveAs.h"
#include "Settings/SettingsStore.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"

namespace {

// Written by SaveSnapshot and compared by LoadSnapshot, so a changed name would make snapshots
// stored earlier fail to load.
constexpr char kRoot[] = "SaveAsSettings";
constexpr char kPadMessage[] =
    "The IPTC Stationery Pad has no fields set to apply.\n"
    "Please set some \"apply\" checkboxes in the IPTC\n"
    "Stationery Pad dialog and try again.";
constexpr char kMissingRoot[] =
    "The parent path chosen for saving does not exist.\n"
    "Please choose a new path and try again.\n";

// Reads the leading number and ignores what follows: "12abc" gives 12, and an empty or wordy field
// gives 0, which the range checks then judge like a typed 0.
long ParseLong(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }
double ParseDouble(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// A result longer than 63 characters is cut, since snprintf keeps within the buffer and ends it
// with a zero.
std::string Printf(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}
std::string PrintLong(long value) { return std::to_string(value); }

// The same limits as the box range in SaveAsFile.cpp; both have to change together, or OK would
// accept sizes that the saving then clamps.
bool InBox(long v) { return v >= 32 && v <= 8000; }

// A typed number as a whole number, held inside a range every caller can take
// (NaN gives 0).
long Whole(double value);
// A typed count as written into a snapshot.
uint32_t Count(const std::string& text) { return static_cast<uint32_t>(std::clamp(ParseLong(text), 0L, 1000000000L)); }

// The comparison is negated so that NaN, which fails every comparison, lands in this branch. The
// bounds come before the cast because converting a double outside the range of the target type is
// undefined. The cast drops the fraction: 1.9 gives 1.
long Whole(double value) {
  if (!(value > -1e9)) return value > 0 ? 1000000000L : (value < 0 ? -1000000000L : 0);
  return value > 1e9 ? 1000000000L : static_cast<long>(value);
}

// Custom sides 1..31 become 32, and both 0 become 32.
void FixCustom(int32_t& w, int32_t& h) {
  if (w >= 1 && w <= 31) w = 32;
  if (h >= 1 && h <= 31) h = 32;
  // A single 0 is kept, as it means that this side follows from the other one and the photo's
  // shape.
  if (w == 0 && h == 0) w = h = 32;
}

// True when the pad loads and at least one of its fields is flagged to be applied. The scratch
// record is disposed of here whatever the outcome, so the caller owns nothing.
bool PadHasFlaggedFields(KIVPrefs* prefs) {
  IPTCRec* pad = IPTCNewRecord();
  const bool usable = pad && IPTC_XMP_Utils::LoadStationeryPad(prefs, pad) && IPTCHasFlaggedFields(pad);
  if (pad) IPTCDisposeRecord(&pad);
  return usable;
}

}  // namespace

std::string GetSaveAsLastDestPath() {
  return PathUtils::AddTrailingSlash(StoredSaveAsSetting(CPreferences::GetPreferences(), &SaveAsSettings::lastDestPath));
}

// Checks the stored settings alone, without any controls. Only the stationery pad case sets a
// message; the other refusals just make the dialog open, where the user sees the fields.
int CheckSaveAsLastSettings(SettingsStore& store, CSKDoc* document, std::string* message) {
  const SaveAsSettings& s = store.saveAs;
  if (s.applyStationeryPad && !PadHasFlaggedFields(&KIVPrefs::Of(store))) {
    if (message) *message = kPadMessage;
    return 7;
  }
  if (!document) return 7;
  switch (s.destinationType) {
    // The subfolder needs only a name here, as SaveFile makes missing folders; the root of case 2
    // and the last path of case 3 must already exist.
    case 1: return s.createSubfolderPath.empty() ? 7 : 0;
    case 2: return DiskUtils::IsDirectory(s.saveToFolderRoot) ? 0 : 7;
    case 3: {
      const std::string last = PathUtils::AddTrailingSlash(s.lastDestPath);
      // The raw setting is tested for emptiness as well, because the slash added to an empty path
      // could make it look like a directory.
      return !s.lastDestPath.empty() && DiskUtils::IsDirectory(last) ? 0 : 7;
    }
    default: return 0;
  }
}

// A cell of 0 or more means one item, whatever the selection holds. The cells are copied, but the
// store and its settings group are kept by reference and must outlive the dialog.
CSaveAsDialog::CSaveAsDialog(SettingsStore& store, CSKDoc* document, const std::vector<uint32_t>& cells, long cell)
    : itemCount(cell >= 0 ? 1 : static_cast<int32_t>(cells.size())),
      m_store(store),
      m_settings(store.saveAs),
      m_document(document),
      m_cells(cells),
      m_cell(cell) {}

// The limits themselves belong to the smaller unit: at quality 90, 1048576 bytes read "90:
// 1024.00KB" and 1572864 bytes read "90: 1.50MB".
std::string CSaveAsDialog::FormatSize(int32_t quality, int64_t bytes) {
  char text[64];
  const double b = static_cast<double>(bytes);
  if (bytes > 1073741824)
    std::snprintf(text, sizeof text, "%ld: %2.2fGB", static_cast<long>(quality), b / 1073741824.0);
  else if (bytes <= 1048576)
    std::snprintf(text, sizeof text, "%ld: %2.2fKB", static_cast<long>(quality), b / 1024.0);
  else
    std::snprintf(text, sizeof text, "%ld: %2.2fMB", static_cast<long>(quality), b / 1048576.0);
  return text;
}

// The clamps come first so that the controls show values already in range. UpdateControls comes
// last because it reads nearly everything set before it.
void CSaveAsDialog::OnInitDialog() {
  SaveAsSettings& s = m_settings;
  m_lastQualityShown = -1;
  s.jpegQuality100 = std::min(s.jpegQuality100, 100);
  FixCustom(s.customWidth, s.customHeight);
  if (s.destinationType == -1) s.destinationType = 3;
  s.limitJPEGSize = std::clamp(s.limitJPEGSize, 0.001, 1024.0);

  SaveAsDialogControls& c = controls;
  c.imageType = s.imageType;
  c.subsampleChroma = s.subsampleChroma;
  c.limitJPEG = s.limitJPEG;
  c.limitJPEGSize = s.limitJPEGSize;
  c.tiffBitDepth = s.save48BitWhenAvailable;
  c.applyCrop = s.applyCrop;
  c.scaleType = s.scaleType;
  c.boxUnits = s.boxUnits;
  boxInPixels = s.boxUnits == 0;
  // The size is stored in both forms, and the text takes the one that matches the units.
  // boxInPixels records which form the text now has, and the later conversions rely on it.
  c.boxText = boxInPixels ? PrintLong(s.boxSize) : Printf("%f", s.boxSizeInUnits);
  c.percentText = PrintLong(std::clamp(s.percentage, 1, 200));
  c.customWidthText = PrintLong(s.customWidth);
  c.customHeightText = PrintLong(s.customHeight);
  c.resolutionText = PrintLong(s.resolution);
  c.rawPlusJpegSource = s.rawPlusJpegSource;
  c.rawQuality = s.allowRAWPreviewsAsSource ? 1 : 0;
  c.applyStationeryPad = s.applyStationeryPad;
  c.preserveExif = s.preserveExif;
  c.copyWavFiles = s.copyWavFiles;
  c.watermark = s.renderWatermark;
  c.rename = s.rename;
  c.renameText = GetRenameString();
  c.convertSRGB = s.convertSRGB;
  c.sharpenPixels = s.sharpenPixels;
  c.destinationType = s.destinationType;
  c.subfolderText = s.createSubfolderPath;
  c.rootText = s.saveToFolderRoot;
  c.pathText = s.saveToFolderPath;
  c.openDestination = s.openDestination;
  // One slider serves two stored qualities, and the limit check decides which of them it shows.
  c.quality = std::clamp(s.limitJPEG ? s.jpegMinQuality : s.jpegQuality100, 0, 100);
  UpdateControls();
}

// Also repairs the field: for a typed 0 with 200 stored, the text becomes "200" and 200 is
// returned. The result is 10 to 32767, so callers can divide by it and it fits the 16-bit
// resolution that SaveFile writes.
int32_t CSaveAsDialog::GetResolution() {
  long value = ParseLong(controls.resolutionText);
  if (value <= 9) {
    SaveAsSettings& s = m_settings;
    if (s.resolution <= 9) s.resolution = 10;
    value = s.resolution;
    controls.resolutionText = PrintLong(value);
  }
  return static_cast<int32_t>(std::min<long>(value, 32767));
}

// Converts only when the text is in the other form, so choosing the same units again leaves it
// alone. At 200 per unit, 1000 pixels become "5.000000", and 5 units become "1000".
void CSaveAsDialog::OnUnitsChanged(int32_t units) {
  const int32_t resolution = GetResolution();
  const double value = ParseDouble(controls.boxText);
  if (units == 1 && boxInPixels)
    controls.boxText = Printf("%f", value / resolution);
  else if (units == 0 && !boxInPixels)
    controls.boxText = PrintLong(Whole(resolution * value));
  controls.boxUnits = units;
  boxInPixels = units == 0;
  UpdateControls();
}

void CSaveAsDialog::OnSequenceCheckClicked(bool checked) {
  std::string& text = controls.renameText;
  // The selection is held in bytes and may be older than the text, so both ends are brought inside
  // it, with the end not before the start.
  const size_t start = std::min(controls.renameSelStart, text.size());
  const size_t end = std::clamp(controls.renameSelEnd, start, text.size());
  SetSeqnVariableInEdit(checked, text, start, end);
  // Checked puts the caret just behind the inserted "{seqn}", which is 6 bytes long; unchecked
  // puts it at the end. The size is read after the edit because the text may have become shorter.
  controls.renameSelStart = controls.renameSelEnd = checked ? start + 6 : text.size();
  controls.sequenceCheck = checked;
  UpdateControls();
}

void CSaveAsDialog::OnTimer(bool optionDown) {
  // The caption is set only when the key's state changes, not on each tick.
  if (optionDown == m_resetShown) return;
  m_resetShown = optionDown;
  setSequenceTitle = optionDown ? "Reset {seqn} variable" : "Set {seqn} variable...";
}

// Must be called only on a real change. With 90 on the slider and a stored minimum of 60,
// switching on stores 90 and shows 60, and switching off brings 90 back. A second call with the
// limit already on would store the 60 as the normal quality.
void CSaveAsDialog::OnLimitChanged(bool on) {
  SaveAsSettings& s = m_settings;
  if (on) {
    s.jpegQuality100 = controls.quality;
    controls.quality = s.jpegMinQuality;
  } else {
    s.jpegMinQuality = controls.quality;
    controls.quality = s.jpegQuality100;
  }
  controls.limitJPEG = on;
  m_lastQualityShown = -1;
  UpdateControls();
}

// Measures the single item, or else the first selected cell, which stands for the whole selection
// in the percent check. The outputs count only when it answers true.
bool CSaveAsDialog::ItemSize(int32_t* width, int32_t* height) const {
  if (!m_document) return false;
  const long cell = m_cell >= 0 ? m_cell : (m_cells.empty() ? -1 : static_cast<long>(m_cells[0]));
  if (cell < 0) return false;
  return SKDoc_ItemMaxRenderImageSize(&KIVPrefs::Of(m_store), m_document, static_cast<uint32_t>(cell), width, height,
                                      false, controls.rawQuality == 1) &&
         *width > 0 && *height > 0;
}

// Works on the typed texts without changing them, so it can run after each edit. A resolution
// below 10 fails for every scale type, even when nothing is scaled.
bool CSaveAsDialog::ValidateScaleFields() const {
  const long resolution = ParseLong(controls.resolutionText);
  if (resolution < 10) return false;
  switch (controls.scaleType) {
    case 0:
      return true;
    case 1: {
      const double value = ParseDouble(controls.boxText);
      // Units are rounded to the nearest pixel: 5 at 200 gives 1000 and passes, while 0.1 at 200
      // gives 20 and fails.
      const long pixels = boxInPixels ? Whole(value) : Whole(value * resolution + 0.5);
      return InBox(pixels);
    }
    case 2: {
      int32_t w = 0, h = 0;
      if (!ItemSize(&w, &h)) return false;
      const double f = ParseLong(controls.percentText) / 100.0;
      // The longer side must stay in the box range: 50 percent of 6000 is 3000 and passes, 200
      // percent is 12000 and fails.
      return InBox(Whole(std::max(w, h) * f));
    }
    case 3: {
      const long w = ParseLong(controls.customWidthText), h = ParseLong(controls.customHeightText);
      // One side may be 0 and is then worked out from the other. Both at 0 fail.
      return (InBox(w) && InBox(h)) || (w == 0 && InBox(h)) || (InBox(w) && h == 0);
    }
    default:
      return false;
  }
}

// The hint and the sequence text are cleared first and set again only where they apply, so none
// remains from an earlier state.
void CSaveAsDialog::UpdateControls() {
  bool renameOK = true;
  hint.clear();
  sequenceText.clear();
  setSequenceShown = false;
  if (controls.rename) {
    renameOK = !controls.renameText.empty();
    if (HasPerPhotoVariable(controls.renameText)) {
      // The check follows the text, so the value a click or a snapshot gave it is replaced here
      // whenever renaming is on.
      controls.sequenceCheck = HasSequenceVariable(controls.renameText);
      setSequenceShown = controls.sequenceCheck;
      if (controls.sequenceCheck) sequenceText = "seqn = " + CSequence::GetGlobalSequenceString();
    } else {
      controls.sequenceCheck = false;
      // One photo can take a fixed name. Two or more would all get the same one, so OK stays off
      // until the template has a per-photo variable.
      if (itemCount >= 2) {
        hint = "Please sequence or use another renaming variable";
        renameOK = false;
      }
    }
  }
  // Done before the destination test, so that OK is judged by the text that will be stored. The
  // root text is left as typed.
  SanitizeFileNameTemplate(controls.subfolderText, '-');
  SanitizeFileNameTemplate(controls.pathText, '-');
  bool destinationOK = true;
  if (controls.destinationType == 1) destinationOK = !controls.subfolderText.empty();
  if (controls.destinationType == 2) destinationOK = !controls.rootText.empty();
  okEnabled = renameOK && ValidateScaleFields() && destinationOK;
}

// Only a JPEG has a quality to show. With the size limit on, the minimum is shown instead of an
// estimate, so a failed estimate does not matter there.
void CSaveAsDialog::UpdateQualityReadout(int64_t estimate) {
  if (controls.imageType != 0) {
    readout.clear();
    m_lastSizeShown = -2;
    return;
  }
  char text[64];
  if (controls.limitJPEG) {
    std::snprintf(text, sizeof text, "Min. Quality: %ld", static_cast<long>(controls.quality));
    readout = text;
  } else if (!ValidateScaleFields() || estimate < 0) {
    readout = "*error*";
  } else if (estimate == 0) {
    std::snprintf(text, sizeof text, "%d: ...   ", controls.quality);
    readout = text;
  } else {
    readout = FormatSize(controls.quality, estimate);
  }
  m_lastSizeShown = estimate;
  m_lastQualityShown = controls.quality;
}

// Values are stored as the method goes along, so a false answer does not undo those already
// written before the failed check.
bool CSaveAsDialog::SaveChanges(std::string* message) {
  SaveAsSettings& s = m_settings;
  const SaveAsDialogControls& c = controls;
  s.imageType = c.imageType;
  s.subsampleChroma = c.subsampleChroma;
  s.limitJPEG = c.limitJPEG;
  // A clamp would let NaN through, since its comparisons are all false; a value that is not finite
  // therefore becomes 2.0 first.
  s.limitJPEGSize = std::isfinite(c.limitJPEGSize) ? std::clamp(c.limitJPEGSize, 0.01, 1024.0) : 2.0;
  s.save48BitWhenAvailable = c.tiffBitDepth;
  s.scaleType = c.scaleType;
  s.percentage = static_cast<int32_t>(std::clamp(ParseLong(c.percentText), 1L, 200L));
  s.customWidth = static_cast<int32_t>(std::clamp(ParseLong(c.customWidthText), 0L, 100000L));
  s.customHeight = static_cast<int32_t>(std::clamp(ParseLong(c.customHeightText), 0L, 100000L));
  FixCustom(s.customWidth, s.customHeight);
  s.applyCrop = c.applyCrop;
  s.convertSRGB = c.convertSRGB;
  s.sharpenPixels = c.sharpenPixels;
  s.applyStationeryPad = c.applyStationeryPad;
  s.rename = c.rename;
  s.preserveExif = c.preserveExif;
  s.copyWavFiles = c.copyWavFiles;
  s.rawPlusJpegSource = c.rawPlusJpegSource;
  s.allowRAWPreviewsAsSource = c.rawQuality == 1;
  s.destinationType = c.destinationType;
  // Stores the slider in the quality it stands for now; the other quality was stored when the
  // limit was last switched.
  if (c.limitJPEG)
    s.jpegMinQuality = c.quality;
  else
    s.jpegQuality100 = c.quality;

  if (s.applyStationeryPad && !PadHasFlaggedFields(&KIVPrefs::Of(m_store))) {
    if (message) *message = kPadMessage;
    return false;
  }
  // Must come before the box size below, whose conversion uses the stored resolution and divides
  // by it.
  s.resolution = GetResolution();
  if (s.rename) {
    // The template lives outside the Save As group, and it is replaced only when renaming is on.
    GetRenameString() = c.renameText;
    if (SKLogIsActiveFor(SKDebug::RENAME_STRING_LOGGING))
      SKLog("CSaveAsDialog::SaveChanges() saved rename string as: %s", c.renameText.c_str());
  }
  const double value = ParseDouble(c.boxText);
  if (boxInPixels) {
    s.boxSize = static_cast<int32_t>(std::clamp(Whole(value), 0L, 100000L));
    s.boxSizeInUnits = s.boxSize / s.resolution;
  } else {
    s.boxSizeInUnits = std::isfinite(value) ? std::clamp(value, 0.0, 100000.0) : 0.0;
    // The pixel form is derived from the units: 5 at 200 stores 1000.
    s.boxSize = static_cast<int32_t>(std::clamp(Whole(s.resolution * s.boxSizeInUnits), 0L, 100000L));
  }
  s.boxUnits = boxInPixels ? 0 : 1;
  s.renderWatermark = c.watermark;
  s.createSubfolderPath = c.subfolderText;
  s.saveToFolderRoot = c.rootText;
  s.saveToFolderPath = c.pathText;
  // UpdateControls tests only that the root has some text. Whether the folder exists is checked
  // here, when the user confirms.
  if (s.destinationType == 2 && !DiskUtils::IsDirectory(s.saveToFolderRoot)) {
    if (message) *message = kMissingRoot;
    return false;
  }
  s.openDestination = c.openDestination;
  return true;
}

// Writes only the values that the chosen type, scale and destination use, from the controls as
// they stand, so a snapshot can hold choices not yet saved. Numbers are not checked against the
// dialog's ranges here; LoadSnapshot brings sizes back into range.
bool CSaveAsDialog::SaveSnapshot(XMLDocument& doc) const {
  if (!doc.NewDocument()) return false;
  xmlNodePtr root = doc.CreateRootElement(kRoot);
  if (!root) return false;
  const SaveAsDialogControls& c = controls;
  doc.AddIntChild(root, "SaveAsType", c.imageType);
  if (c.imageType == 0) {
    doc.AddIntChild(root, "JpegQuality100", c.quality);
    doc.AddIntChild(root, "SubsampleChroma", c.subsampleChroma ? 1 : 0);
    doc.AddIntChild(root, "LimitJPEGSizeCheck", c.limitJPEG ? 1 : 0);
    if (c.limitJPEG) doc.AddDoubleChild(root, "LimitJPEGSize", c.limitJPEGSize);
  }
  doc.AddIntChild(root, "ApplyStationeryPadCheck", c.applyStationeryPad ? 1 : 0);
  doc.AddIntChild(root, "PreserveExifCheck", c.preserveExif ? 1 : 0);
  doc.AddIntChild(root, "CopyWavFilesCheck", c.copyWavFiles ? 1 : 0);
  doc.AddIntChild(root, "WatermarkCheck", c.watermark ? 1 : 0);
  if (c.watermark) {
    // The watermark settings are the stored XML text until the watermark editor exists.
    XMLDocument mark;
    const std::string& data = m_settings.watermarkData;
    // The stored text is added only if it parses and has the expected root; otherwise the snapshot
    // simply goes without it. The node is copied deeply into the new document because its own
    // document goes away at the end of this block.
    if (!data.empty() && mark.LoadFromString(data) && mark.GetRootElement() &&
        mark.GetNodeName(mark.GetRootElement()) == "WatermarkSettings")
      xmlAddChild(root, xmlDocCopyNode(mark.GetRootElement(), root->doc, 1));
  }
  doc.AddIntChild(root, "RenamePhotosCheck", c.rename ? 1 : 0);
  if (c.rename) {
    doc.AddTextChild(root, "RenameString", c.renameText);
    doc.AddIntChild(root, "RenameSequenceCheck", c.sequenceCheck ? 1 : 0);
  }
  doc.AddIntChild(root, "ApplyCropCheck", c.applyCrop ? 1 : 0);
  doc.AddIntChild(root, "ScaleType", c.scaleType);
  if (c.scaleType == 1) {
    doc.AddUnsignedChild(root, "ScaleBoxSize", static_cast<uint32_t>(std::max(0L, Whole(ParseDouble(c.boxText)))));
    doc.AddIntChild(root, "ScaleBoxUnits", c.boxUnits);
  }
  if (c.scaleType == 2)
    doc.AddUnsignedChild(root, "ScalePercentage", Count(c.percentText));
  if (c.scaleType == 3) {
    doc.AddUnsignedChild(root, "CustomWidth", Count(c.customWidthText));
    doc.AddUnsignedChild(root, "CustomHeight", Count(c.customHeightText));
  }
  doc.AddUnsignedChild(root, "ImageResolution", Count(c.resolutionText));
  doc.AddIntChild(root, "ConvertToSRGBCheck", c.convertSRGB ? 1 : 0);
  doc.AddIntChild(root, "SharpenPixelsCheck", c.sharpenPixels ? 1 : 0);
  doc.AddUnsignedChild(root, "RenderSource", static_cast<uint32_t>(c.rawPlusJpegSource));
  doc.AddUnsignedChild(root, "RawQuality", static_cast<uint32_t>(c.rawQuality));
  doc.AddIntChild(root, "DestinationType", c.destinationType == -1 ? 3 : c.destinationType);
  if (c.destinationType == 2) {
    doc.AddTextChild(root, "SaveToFolderRootPath", c.rootText);
    doc.AddTextChild(root, "SaveToFolderPath", c.pathText);
  }
  if (c.destinationType == 1) doc.AddTextChild(root, "CreateSubfolderPath", c.subfolderText);
  doc.AddIntChild(root, "OpenDestinationCheckbox", c.openDestination ? 1 : 0);
  return true;
}

// A document with another root is refused before any control changes. A number or check missing
// from the document gets its default, but a missing text leaves the control as it was.
bool CSaveAsDialog::LoadSnapshot(const XMLDocument& doc) {
  xmlNodePtr root = doc.GetRootElement();
  if (!root || doc.GetNodeName(root) != kRoot) return false;
  auto integer = [&](const char* name, int32_t fallback) {
    // Starts as the fallback, which stands unless the element supplies a number.
    int32_t value = fallback;
    XMLDocument::GetInt(doc.FindChild(root, name), value);
    return value;
  };
  auto whole = [&](const char* name, uint32_t fallback) {
    uint32_t value = fallback;
    XMLDocument::GetUnsigned(doc.FindChild(root, name), value);
    return value;
  };
  auto text = [&](const char* name, std::string& target) {
    if (xmlNodePtr node = doc.FindChild(root, name)) target = XMLDocument::GetContent(node);
  };
  SaveAsDialogControls& c = controls;
  c.imageType = integer("SaveAsType", 0);
  if (c.imageType == 0) {
    c.quality = std::clamp(integer("JpegQuality100", 100), 0, 100);
    c.subsampleChroma = integer("SubsampleChroma", 0) != 0;
    c.limitJPEG = integer("LimitJPEGSizeCheck", 0) != 0;
    if (c.limitJPEG) {
      double size = 2.0;
      XMLDocument::GetDouble(doc.FindChild(root, "LimitJPEGSize"), size);
      c.limitJPEGSize = std::isfinite(size) ? std::clamp(size, 0.001, 1024.0) : 2.0;
    }
  }
  c.applyStationeryPad = integer("ApplyStationeryPadCheck", 0) != 0;
  c.preserveExif = integer("PreserveExifCheck", 0) != 0;
  c.copyWavFiles = integer("CopyWavFilesCheck", 0) != 0;
  c.watermark = integer("WatermarkCheck", 0) != 0;
  if (c.watermark)
    if (xmlNodePtr mark = doc.FindChild(root, "WatermarkSettings")) {
      // No control holds the watermark, so its XML goes into the settings directly. The text is
      // copied out before the buffer is freed.
      if (xmlBufferPtr buffer = xmlBufferCreate()) {
        if (xmlNodeDump(buffer, mark->doc, mark, 0, 0) > 0)
          m_settings.watermarkData = reinterpret_cast<const char*>(xmlBufferContent(buffer));
        xmlBufferFree(buffer);
      }
    }
  c.rename = integer("RenamePhotosCheck", 0) != 0;
  if (c.rename) {
    text("RenameString", c.renameText);
    c.sequenceCheck = integer("RenameSequenceCheck", 0) != 0;
  }
  c.applyCrop = integer("ApplyCropCheck", 0) != 0;
  c.scaleType = integer("ScaleType", 0);
  // A resolution below 10 would divide the box limits by zero.
  const uint32_t resolution = std::max<uint32_t>(whole("ImageResolution", 200), 10);
  if (c.scaleType == 3) {
    uint32_t w = whole("CustomWidth", 0), h = whole("CustomHeight", 0);
    // 20 becomes 32 and 9000 becomes 8000, while 0 stays 0 for a side that follows from the other.
    for (uint32_t* side : {&w, &h}) {
      if (*side >= 1 && *side <= 31) *side = 32;
      if (*side > 8000) *side = 8000;
    }
    c.customWidthText = PrintLong(w);
    c.customHeightText = PrintLong(h);
  }
  if (c.scaleType == 2) c.percentText = PrintLong(std::clamp<uint32_t>(whole("ScalePercentage", 100), 1, 200));
  if (c.scaleType == 1) {
    c.boxUnits = integer("ScaleBoxUnits", 0) == 1 ? 1 : 0;
    boxInPixels = c.boxUnits == 0;
    uint32_t size = whole("ScaleBoxSize", 1024);
    if (boxInPixels) {
      size = std::clamp<uint32_t>(size, 32, 8000);
      c.boxText = PrintLong(size);
    } else {
      // The limits are in pixels, so the size is converted for the test and brought back in units:
      // 50 at 200 would be 10000 pixels and becomes 8000 / 200 = 40.
      const double pixels = static_cast<double>(size) * resolution + 0.5;
      if (pixels < 32) size = static_cast<uint32_t>(32 / resolution);
      if (pixels > 8000) size = static_cast<uint32_t>(8000 / resolution);
      c.boxText = Printf("%f", size);
    }
  }
  c.resolutionText = PrintLong(resolution);
  c.convertSRGB = integer("ConvertToSRGBCheck", 0) != 0;
  c.sharpenPixels = integer("SharpenPixelsCheck", 0) != 0;
  c.rawPlusJpegSource = static_cast<int32_t>(whole("RenderSource", 1));
  c.rawQuality = static_cast<int32_t>(whole("RawQuality", 1));
  c.destinationType = integer("DestinationType", -1);
  if (c.destinationType == -1) c.destinationType = 3;
  if (c.destinationType == 2) {
    text("SaveToFolderRootPath", c.rootText);
    text("SaveToFolderPath", c.pathText);
  }
  if (c.destinationType == 1) text("CreateSubfolderPath", c.subfolderText);
  c.openDestination = integer("OpenDestinationCheckbox", 0) != 0;
  m_lastQualityShown = -1;
  // Last, because OK, the hint and the sequence check depend on all the values loaded above.
  UpdateControls();
  return true;
}
