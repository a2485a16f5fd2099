/*
 * Builds and runs the modal preferences window from a table in which each row ties one control to
 * one setting. Rows() lists those rows, and Window turns them into widgets, fills them from the
 * live settings objects and keeps them in step while the user edits. Edits stay in the controls
 * until Run() calls Commit(), which writes them back, saves them and notifies the rest of the
 * program; the news-agency switch is the exception and acts at once. The IPTC/XMP pane and the
 * default colour profile lie outside the table and are loaded and stored by separate calls. Import
 * and export run after the window is gone, on settings already committed.
 */
#include "Source_GTK/Preferences/PreferencesDialog.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/colorbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/AppFolders.h"
#include "Foundation/AppTimerWork.h"
#include "Foundation/AppUtils.h"
#include "Foundation/ColorClasses.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCEncodings.h"
#include "Settings/CPreferences.h"
#include "Settings/DiskUtilsChoosers.h"
#include "Settings/PreferencePresets.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesCaching.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Settings/PreferencesNative.h"
#include "Settings/PreferencesPreview.h"
#include "Settings/PreferencesSeams.h"
#include "Settings/SKSortCachePurgeJob.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Source_GTK/Framework/AfxMessageBox.h"
#include "Source_GTK/Framework/Pickers.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKNative.h"
#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "Source_GTK/Framework/SKResultCodes.h"
#include "Source_GTK/Framework/CColorButton.h"
#include "Source_GTK/Framework/CSliderCtrl.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/VariablesPaletteController.h"
#include "Source_GTK/IPTCDialogs/LayoutCustomizationDialogs.h"
#include "Source_GTK/NewsAgency/QWNetworkUpdateDialog.h"
#include "Source_GTK/Preferences/PreferencePresetHandlers.h"
#include "Source_GTK/Preferences/PreferencesIPTCPane.h"
#include "Source_GTK/Preferences/PreferencesTexts.h"
#include "Source_GTK/Preferences/ProfileMenu.h"

namespace {

constexpr int kPaneCount = 10;
// The titles double as the names of the stack's children, so they must stay distinct as well as in
// the order of the Pane values.
const char* const kPaneTitles[kPaneCount] = {"General", "Contact Sheet", "Files",   "RAW",   "Launching",
                                             "IPTC/XMP", "Preview",       "Caching", "Color Management",
                                             "Accessibility"};
// The values index kPaneTitles, panes, scrollers and lines, and equal the positions in the pane
// menu. A new pane needs an entry at the same place in both lists and a larger kPaneCount.
enum Pane { kGeneral, kContactSheet, kFiles, kRaw, kLaunching, kIPTC, kPreview, kCaching, kColor, kAccess };

// Keys under which the folder choosers remember where they were; the droplets and
// Exporter template choosers share one.
constexpr char kDropletsFolderKey[] = "{0e251b50-11d2-46d3-946b-1819ea7786a8}";
constexpr char kHTMLTemplatesFolderKey[] = "{0833ccef-c0bb-4007-82a0-9724b44f9ae5}";
constexpr char kUploaderTemplatesFolderKey[] = "{2557e92d-c4ac-441a-9627-a02a3165c58c}";
constexpr char kDiskCacheFolderKey[] = "{510d6177-1be1-4221-a0f4-d71128ec00f6}";

// The kind decides the widget AddRow() makes and which accessors carry the value. Check, Number,
// Choice, Slider and Colour go through get and set as integers; Text, Folder and
// LastComponentFolder go through getText and setText. LastComponentFolder shows just the final
// name of a path and keeps the whole path elsewhere.
enum class Kind { Check, Number, Choice, Slider, Colour, Text, Folder, LastComponentFolder };

using Choices = std::vector<std::pair<const char*, int>>;

// One row of the window: which widget (named after the key) shows which setting,
// and how the value converts between them.
struct Row {
  // Index of the pane's grid; rows of one pane appear in the order Rows() adds them.
  int pane = 0;
  // Key into the window's widget map as well as the widget's name, so it must be unique across all
  // panes. Several keys are also spelled out in Connect() and AdjustControls(), and renaming one
  // here means renaming it there.
  const char* key = "";
  const char* label = "";
  Kind kind = Kind::Check;
  // A std::function left empty throws when called, so a row must fill the pair that belongs to its
  // kind: get and set, or getText and setText.
  std::function<int64_t()> get;
  std::function<void(int64_t)> set;
  std::function<std::string()> getText;
  std::function<void(const std::string&)> setText;
  Choices choices;  // (title, stored value) of a pop-up
  // Bounds for Number and Slider; the other kinds ignore them.
  int minimum = 0, maximum = 0;
  // Remembered-location key and prompt for the folder chooser. They stay null in the photo and
  // movie editor rows, which Choose() sends to the application picker instead.
  const char* chooserKey = nullptr;
  const char* prompt = nullptr;
};

// Leaves the accessors empty, for rows whose value sits behind functions or needs converting; the
// caller then assigns its own lambdas.
Row Base(int pane, const char* key, const char* label, Kind kind) {
  Row row;
  row.pane = pane;
  row.key = key;
  row.label = label;
  row.kind = kind;
  return row;
}

// The lambdas hold a reference to the field, not a copy, so the settings object must outlive the
// row. Values travel as int64_t and are cast back to the field's own type: for a bool field 1
// becomes true and 0 false, and a uint32_t colour passes through without turning negative.
template <typename T>
Row Numeric(int pane, const char* key, const char* label, Kind kind, T& field) {
  Row row = Base(pane, key, label, kind);
  row.get = [&field] { return static_cast<int64_t>(field); };
  row.set = [&field](int64_t v) { field = static_cast<T>(v); };
  return row;
}
template <typename T>
Row Check(int pane, const char* key, const char* label, T& field) {
  return Numeric(pane, key, label, Kind::Check, field);
}
// The numbers in the choices are the values stored in the field, not positions in the menu, so
// entries may be listed in whatever order reads best.
template <typename T>
Row Pick(int pane, const char* key, const char* label, T& field, Choices choices) {
  Row row = Numeric(pane, key, label, Kind::Choice, field);
  row.choices = std::move(choices);
  return row;
}
// The bounds become the range of the spin button, which therefore can't deliver a value outside
// them.
Row Number(int pane, const char* key, const char* label, int32_t& field, int minimum, int maximum) {
  Row row = Numeric(pane, key, label, Kind::Number, field);
  row.minimum = minimum;
  row.maximum = maximum;
  return row;
}
Row Colour(int pane, const char* key, const char* label, uint32_t& field) {
  return Numeric(pane, key, label, Kind::Colour, field);
}
Row Text(int pane, const char* key, const char* label, std::string& field, Kind kind = Kind::Text) {
  Row row = Base(pane, key, label, kind);
  row.getText = [&field] { return field; };
  row.setText = [&field](const std::string& v) { field = v; };
  return row;
}
// The kind may be LastComponentFolder, as for the droplets folder, in which case the entry is
// read-only and shows the folder's name alone.
Row Folder(int pane, const char* key, const char* label, std::string& field, const char* chooserKey,
           const char* prompt, Kind kind = Kind::Folder) {
  Row row = Text(pane, key, label, field, kind);
  row.chooserKey = chooserKey;
  row.prompt = prompt;
  return row;
}

// Sizes are compared unsigned, so a negative one counts as too large.
int Ask(const char* text, uint32_t flags) {
  return GetAfxMessageBoxSeam().AfxMessageBox(text, static_cast<int>(flags), 0);
}

// Brings a value into the range by unsigned comparison. With limits 100 and 4194303, 50 gives 100
// and 5000 stays, while -5 reads as 4294967291 and so gives 4194303, the maximum rather than the
// minimum.
int32_t Limit(int32_t value, uint32_t minimum, uint32_t maximum) {
  const uint32_t v = static_cast<uint32_t>(value);
  if (v < minimum) return static_cast<int32_t>(minimum);
  if (v > maximum) return static_cast<int32_t>(maximum);
  return value;
}

// Called before the controls are filled and again after they are stored, because the spin buttons
// of these four settings accept the full int range. The sort cache's age is absent here since its
// spin button carries its own limits.
void LimitCachingSettings() {
  CachingSettings& c = GetCachingSettings();
  c.cacheSizeDisk = Limit(c.cacheSizeDisk, 100, 4194303);
  c.cacheSizeReserve = Limit(c.cacheSizeReserve, 100, 4194303);
  c.cacheSizeMemory = Limit(c.cacheSizeMemory, 32, 1024);
  c.cacheAgeDays = Limit(c.cacheAgeDays, 1, 365);
}

// Trailing slashes are dropped first, so "/opt/editor/" gives "editor" instead of an empty name. A
// path without a slash comes back unchanged, and "/" alone gives an empty string because the loop
// keeps its last character.
std::string LastComponent(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Builds the table anew for each window. Changing the order of the pushes moves the controls
// within their pane. The references below are captured by the row lambdas, so each row reads and
// writes the live settings.
std::vector<Row> Rows() {
  GeneralSettings& g = GetGeneralSettings();
  ContactSheetSettings& cs = GetContactSheetSettings();
  FileHandlingSettings& f = GetFileHandlingSettings();
  LaunchingSettings& l = GetLaunchingSettings();
  RawPreviewSettings& raw = GetRawPreviewSettings();
  PreviewSettings& p = GetPreviewSettings();
  CachingSettings& c = GetCachingSettings();
  ColorManagementSettings& cm = GetColorManagementSettings();
  AccessibilitySettings& a = GetAccessibilitySettings();
  ApplicationSettings& app = GetApplicationSettings();
  IPTCXMPGroupSettings& iptc = GetIPTCXMPGroupSettings();
  (void)iptc;

  std::vector<Row> rows;
  rows.push_back(Pick(kGeneral, "StartupOperation", "At start-up", g.startupOperation,
                      {{"Do nothing", 0},
                       {"Open a folder", 1},
                       {"Ingest", 2},
                       {"Create a new untitled contact sheet", 3},
                       {"Open the last contact sheet folder", 4}}));
  rows.push_back(Pick(kGeneral, "MountCameraDisksOperation", "When a camera card is mounted",
                      g.mountCameraDisksOperation, {{"Do nothing", 0}, {"Ingest from the card", 1}, {"Open the card", 2}}));
  static const char* const kColorKeys[8] = {"ColorClass1Color", "ColorClass2Color", "ColorClass3Color",
                                            "ColorClass4Color", "ColorClass5Color", "ColorClass6Color",
                                            "ColorClass7Color", "ColorClass8Color"};
  static const char* const kLabelKeys[8] = {"ColorClass1Label", "ColorClass2Label", "ColorClass3Label",
                                            "ColorClass4Label", "ColorClass5Label", "ColorClass6Label",
                                            "ColorClass7Label", "ColorClass8Label"};
  static const char* const kClassTitles[8] = {"Color class 1", "Color class 2", "Color class 3", "Color class 4",
                                              "Color class 5", "Color class 6", "Color class 7", "Color class 8"};
  // Class numbers run from 1 to 8 while the key and title arrays start at 0, hence n - 1. Each
  // class gives two rows, colour then label.
  for (int n = 1; n <= 8; ++n) {
    Row colour = Base(kGeneral, kColorKeys[n - 1], kClassTitles[n - 1], Kind::Colour);
    // Captures n by value, since the loop variable is gone by the time the lambda runs. The colour
    // lives behind functions taking the class number, so there is no field for Numeric() to refer
    // to.
    colour.get = [n] { return static_cast<int64_t>(GetColorClassColor(n)); };
    // The colour setter takes the value first and the class number second; the name setter below
    // takes them the other way round.
    colour.set = [n](int64_t v) { SetColorClassColor(static_cast<uint32_t>(v), n); };
    rows.push_back(std::move(colour));
    Row label = Base(kGeneral, kLabelKeys[n - 1], "Label", Kind::Text);
    label.getText = [n] { return GetColorClassName(n); };
    label.setText = [n](const std::string& v) { SetColorClassName(n, v); };
    rows.push_back(std::move(label));
  }
  {
    Row presets = Base(kGeneral, "ColorClassPresets", "Color class presets", Kind::Choice);
    // The placeholder's value of -1 can't collide with a preset, as those are numbered from 0.
    presets.choices.emplace_back("Choose a preset…", -1);
    // Static because the choices keep bare c_str() pointers into these strings; a local vector
    // would leave them dangling once Rows() returns.
    static const std::vector<std::string> names = BuiltInColorClassPresetNames();
    for (size_t i = 0; i < names.size(); ++i) presets.choices.emplace_back(names[i].c_str(), static_cast<int>(i));
    // This row is a command in the shape of a setting: it always shows the placeholder and stores
    // nothing. The work is done by the handler in Connect(), which fills the colour and label
    // controls.
    presets.get = [] { return -1; };
    presets.set = [](int64_t) {};
    rows.push_back(std::move(presets));
  }
  rows.push_back(Check(kGeneral, "SynchColorClassAndUrgency", "Keep color class and urgency in step",
                       g.synchColorClassAndUrgency));
  {
    Row gps = Base(kGeneral, "LatitudeLongitudeFormat", "GPS latitude and longitude", Kind::Choice);
    gps.choices = {{"Degrees (N12.34567°)", 0}, {"Degrees and minutes (N12°20.740')", 1},
                   {"Degrees, minutes and seconds (N12°20'44.4\")", 2}};
    gps.get = [] { return static_cast<int64_t>(GetLatitudeLongitudeFormat()); };
    gps.set = [](int64_t v) { SetLatitudeLongitudeFormat(static_cast<int32_t>(v)); };
    rows.push_back(std::move(gps));
    Row units = Base(kGeneral, "DistanceUnits", "Distance units", Kind::Choice);
    units.choices = {{"Miles", 1}, {"Kilometres", 2}, {"Nautical miles", 3}};
    units.get = [] { return static_cast<int64_t>(GetDistanceUnits()); };
    units.set = [](int64_t v) { SetDistanceUnits(static_cast<int32_t>(v)); };
    rows.push_back(std::move(units));
  }

  rows.push_back(Pick(kContactSheet, "ContactSheetExtendType", "Selecting with the keyboard", cs.extendType,
                      {{"Shift extends, Ctrl toggles", 1}, {"Ctrl extends, Shift toggles", 0},
                       {"Shift toggles, Alt extends", 2}}));
  {
    Choices sorts = {{"Capture time", 0}, {"Modification time", 1}, {"File name", 2},
                     {"Color class", 3},  {"Rating", 4},            {"Arrangement", 5}};
    // Static for the sake of the c_str() pointers kept in the choices. The strings are rewritten
    // on each call, so renamed custom sorts show the next time the window is built.
    static std::string names[kCustomSortCount];
    for (int i = 0; i < kCustomSortCount; ++i) {
      // An unnamed sort gets a numbered title counted from 1: with i = 0 it reads "Custom sort 1"
      // and stores 6, the first value after the six built-in sorts 0 to 5.
      names[i] = cs.customSorts[i].name.empty() ? "Custom sort " + std::to_string(i + 1) : cs.customSorts[i].name;
      sorts.emplace_back(names[i].c_str(), 6 + i);
    }
    rows.push_back(Pick(kContactSheet, "ContactSheetSortExtended", "Sort new contact sheets by", cs.sortExtended,
                        std::move(sorts)));
  }
  rows.push_back(Check(kContactSheet, "ContactSheetSortReverse", "Reverse the sort", cs.sortReverse));
  {
    Row wheel = Numeric(kContactSheet, "ContactSheetScrollWheelSensitivity", "Scroll wheel sensitivity",
                        Kind::Slider, cs.scrollWheelSensitivity);
    wheel.minimum = 1;
    wheel.maximum = 10;
    rows.push_back(std::move(wheel));
    // The slider moves in steps of 32 pixels from 64.
    Row thumbs = Base(kContactSheet, "ContactSheetThumbSize", "Thumbnail size", Kind::Slider);
    // Integer division maps a size between steps to the step below: 200 gives (200 - 64) / 32 = 4,
    // which the setter turns back into 192. Opening the window and pressing OK can therefore
    // change such a size.
    thumbs.get = [&cs] { return static_cast<int64_t>((cs.thumbSize - 64) / 32); };
    thumbs.set = [&cs](int64_t position) { cs.thumbSize = static_cast<int32_t>(position * 32 + 64); };
    thumbs.minimum = 0;
    // Position 12 stands for 12 * 32 + 64 = 448 pixels, the largest size the slider can set.
    thumbs.maximum = 12;
    rows.push_back(std::move(thumbs));
  }
  rows.push_back(Check(kContactSheet, "LoadFullResolutionThumbnails", "Generate high quality thumbnails",
                       cs.loadFullResolutionThumbnails));
  rows.push_back(Check(kContactSheet, "SharpenThumbsForDisplay", "Sharpen thumbnails", cs.sharpenThumbsForDisplay));
  rows.push_back(Check(kContactSheet, "JoinRAWPlusJPEG", "Combine RAW+JPEG pairs", cs.joinRAWPlusJPEG));
  rows.push_back(Check(kContactSheet, "ContactSheetShowSoftRotation", "Show soft rotation", cs.showSoftRotation));
  rows.push_back(Pick(kContactSheet, "HighDPIThumbsQuality", "High-resolution displays", cs.highDPIThumbsQuality,
                      {{"Best quality", 0}, {"Faster", 1}}));
  rows.push_back(Pick(kContactSheet, "NumberOfThumbnailLabels", "Label lines", cs.numberOfThumbnailLabels,
                      {{"None", 0}, {"One", 1}, {"Two", 2}, {"Three", 3}}));
  rows.push_back(Text(kContactSheet, "ThumbnailLabelOne", "Label 1", cs.thumbnailLabels[0]));
  rows.push_back(Text(kContactSheet, "ThumbnailLabelTwo", "Label 2", cs.thumbnailLabels[1]));
  rows.push_back(Text(kContactSheet, "ThumbnailLabelThree", "Label 3", cs.thumbnailLabels[2]));
  rows.push_back(Colour(kContactSheet, "ContactSheetBackgroundColor", "Background", cs.backgroundColor));
  rows.push_back(Colour(kContactSheet, "ContactSheetCellBackgroundColor", "Cell background", cs.cellBackgroundColor));
  rows.push_back(Colour(kContactSheet, "ContactSheetSelectedColor", "Selection", cs.selectedColor));
  rows.push_back(Colour(kContactSheet, "ContactSheetTextColor", "Text", cs.textColor));
  rows.push_back(Colour(kContactSheet, "ContactSheetSelectedTextColor", "Selected text", cs.selectedTextColor));
  rows.push_back(Colour(kContactSheet, "ContactSheetColorClassBackgroundColor", "Color class background",
                        cs.colorClassBackgroundColor));
  rows.push_back(
      Colour(kContactSheet, "ContactSheetLabelBackgroundColor", "Label background", cs.labelBackgroundColor));
  rows.push_back(Check(kContactSheet, "ContactSheetPerformWrap", "Wrap around at the ends", cs.performWrap));
  rows.push_back(Check(kContactSheet, "ContactSheetCloseWindowWhenLastTabClosed",
                       "Close the window when its last tab closes", cs.closeWindowWhenLastTabClosed));
  rows.push_back(Check(kContactSheet, "ContactSheetOpenUntitled", "Create a new untitled contact sheet",
                       cs.openUntitled));
  rows.push_back(Check(kContactSheet, "ContactSheetArrangeOnlyInArrangementMode",
                       "Allow arranging only in arrangement mode", cs.arrangeOnlyInArrangementMode));
  rows.push_back(Check(kContactSheet, "AutoRescanContactSheet", "Rescan contact sheets automatically", cs.autoRescan));

  rows.push_back(Check(kFiles, "MoveDeletedToRecycleBin", "Move deleted photos to the trash",
                       f.moveDeletedToRecycleBin));
  rows.push_back(Check(kFiles, "PlayTrashSound", "Play the trash sound", f.playTrashSound));
  rows.push_back(Check(kFiles, "NeverWarnWhenDeleting", "Never warn when deleting", f.neverWarnWhenDeleting));
  rows.push_back(Check(kFiles, "AllowCameraDiskModifications", "Allow changes to photos on camera cards",
                       f.allowCameraDiskModifications));
  rows.push_back(Check(kFiles, "UpdateCreationTimesDuringCopy", "Update creation times when copying",
                       f.updateCreationTimesDuringCopy));
  rows.push_back(Pick(kFiles, "UseUppercaseExtensions", "File name extensions", f.useUppercaseExtensions,
                      {{"Upper case (.JPG)", 1}, {"Lower case (.jpg)", 0}}));
  rows.push_back(Pick(kFiles, "PixelsPerInch", "Resolution units", f.pixelsPerInch,
                      {{"Pixels per inch", 1}, {"Pixels per centimetre", 0}}));
  rows.push_back(Check(kFiles, "AddPShopRes", "Add resolution information", f.addPShopRes));
  // AddRow() places the units label beside this control, and AdjustControls() writes its text from
  // the resolution units choice.
  rows.push_back(Number(kFiles, "JPEGResolution", "Default resolution", f.jpegResolution, 1, 100000));
  rows.push_back(Pick(kFiles, "RenameResolutionStyle", "Resolving name conflicts when renaming",
                      f.renameResolutionStyle,
                      {{"A letter (nameA.jpg)", 0}, {"A number (name-1.jpg)", 1}, {"A number (name_1.jpg)", 2},
                       {"A number (name 1.jpg)", 3}, {"A number (name(1).jpg)", 4}}));
  rows.push_back(Check(kFiles, "AlwaysUpdateXMPLabel", "Always update the XMP label", f.alwaysUpdateXMPLabel));
  rows.push_back(Folder(kFiles, "ExporterTemplatesPath", "Exporter templates", app.exporterTemplatesPath,
                        kDropletsFolderKey, "Choose a directory to scan for Exporter templates:"));
  rows.push_back(Folder(kFiles, "UserHTMLTemplatesPath", "HTML templates", app.userHTMLTemplatesPath,
                        kHTMLTemplatesFolderKey, "Choose a directory to scan for HTML templates:"));
  rows.push_back(Folder(kFiles, "UserUploadTemplatesPath", "Uploader templates", app.userUploadTemplatesPath,
                        kUploaderTemplatesFolderKey, "Choose a directory to scan for Uploader templates:"));

  rows.push_back(Check(kRaw, "PreviewRawRenderingEnabled", "Render RAW files for previews",
                       raw.previewRawRenderingEnabled));
  rows.push_back(Pick(kRaw, "PreviewRawPlusJpegInHighQuality", "RAW+JPEG pairs", raw.previewRawPlusJpegInHighQuality,
                      {{"Preview the JPEG", 0}, {"Render the RAW file in high quality", 1}}));
  rows.push_back(Pick(kRaw, "PreviewRawOnlyInHighQuality", "RAW files alone", raw.previewRawOnlyInHighQuality,
                      {{"Preview the embedded JPEG", 0}, {"Render in high quality", 1}}));

  rows.push_back(Pick(kLaunching, "UseOSToLaunchPhotos", "Edit photos with", l.useOSToLaunchPhotos,
                      {{"The system's application for the file", 1}, {"This editor:", 0}}));
  // Made with Text() and not Folder(), so it has no chooser key or prompt; its Choose button opens
  // the application picker.
  rows.push_back(Text(kLaunching, "PhotoEditorAppPath", "Photo editor", app.photoEditorAppPath,
                      Kind::LastComponentFolder));
  rows.push_back(Pick(kLaunching, "UseOSToLaunchMovies", "Edit movies with", l.useOSToLaunchMovies,
                      {{"The system's application for the file", 1}, {"This editor:", 0}}));
  rows.push_back(Text(kLaunching, "MovieEditorAppPath", "Movie editor", app.movieEditorAppPath,
                      Kind::LastComponentFolder));
  rows.push_back(Number(kLaunching, "MaxPhotosToEdit", "Most photos opened at once", l.maxPhotosToEdit, 1, 10000));
  rows.push_back(Pick(kLaunching, "EditRawPlusJPEGEditsRaw", "Editing a RAW+JPEG pair opens",
                      l.editRawPlusJPEGEditsRaw, {{"The JPEG file", 0}, {"The RAW file", 1}}));
  rows.push_back(Pick(kLaunching, "OpenContactSheetStyle", "Folders in the navigator open",
                      l.openContactSheetStyle,
                      {{"Double-click: in a new contact sheet", 0},
                       {"Double-click: in the current contact sheet", 1},
                       {"Single click: in a new contact sheet", 2},
                       {"Single click: in the current contact sheet", 3}}));
  rows.push_back(Check(kLaunching, "FileSysNavigatorShowPath", "Show the path in the navigator",
                       l.fileSysNavigatorShowPath));
  rows.push_back(Folder(kLaunching, "DropletsPath", "Droplets folder", app.dropletsPath, kDropletsFolderKey,
                        "Choose a folder containing droplets:", Kind::LastComponentFolder));

  rows.push_back(Check(kPreview, "StretchImagesToFitPreviews", "Enlarge small photos to fit",
                       p.stretchImagesToFitPreviews));
  rows.push_back(Check(kPreview, "PreviewPerformWrap", "Wrap around at the ends", p.performWrap));
  rows.push_back(Check(kPreview, "PreviewShowSoftRotation", "Show soft rotation", p.showSoftRotation));
  rows.push_back(Check(kPreview, "PreviewAutoCenterThumbs", "Center the gallery thumbnails", p.autoCenterThumbs));
  rows.push_back(Pick(kPreview, "ZoomStyleScrollWheel", "The scroll wheel", p.zoomStyleScrollWheel,
                      {{"Moves between photos", 1}, {"Pans a zoomed photo", 2}}));
  {
    Row wheel = Numeric(kPreview, "PreviewScrollWheelSensitivity", "Scroll wheel sensitivity", Kind::Slider,
                        p.scrollWheelSensitivity);
    wheel.minimum = 1;
    wheel.maximum = 100;
    rows.push_back(std::move(wheel));
  }
  rows.push_back(Check(kPreview, "SharpenPreviewsForDisplay", "Sharpen previews", p.sharpenPreviewsForDisplay));
  rows.push_back(Pick(kPreview, "HighDPIPreviewsQuality", "High-resolution displays", p.highDPIPreviewsQuality,
                      {{"Best quality", 0}, {"Faster", 1}}));
  rows.push_back(Check(kPreview, "PreviewAdvanceWhenTagged", "Advance after tagging", p.advanceWhenTagged));
  rows.push_back(Check(kPreview, "PreviewAdvanceWhenClassed", "Advance after a color class", p.advanceWhenClassed));
  rows.push_back(Check(kPreview, "PreviewAdvanceWhenRated", "Advance after rating", p.advanceWhenRated));
  rows.push_back(Pick(kPreview, "DoubleClickDoesPreview", "Double-clicking a thumbnail", p.doubleClickDoesPreview,
                      {{"Opens the editor", 0}, {"Opens the preview", 1}}));
  rows.push_back(Check(kPreview, "ClosePreviewWindowWhenEditingExternally", "Close the preview when editing",
                       p.closePreviewWindowWhenEditingExternally));
  rows.push_back(Check(kPreview, "AlwaysShowSelectedPreviewInCSheet", "Keep the previewed photo visible",
                       p.alwaysShowSelectedPreviewInCSheet));
  rows.push_back(Check(kPreview, "SynchSelectionBetweenPreviewAndCSheet",
                       "Share a single selection with the contact sheet", p.synchSelectionBetweenPreviewAndCSheet));
  rows.push_back(Check(kPreview, "RescanCSheetWhenPreviewCloses", "Rescan the contact sheet when the preview closes",
                       p.rescanCSheetWhenPreviewCloses));
  rows.push_back(Colour(kPreview, "PreviewBackgroundColor", "Background", p.backgroundColor));
  rows.push_back(Colour(kPreview, "PreviewSelectedColor", "Selection", p.selectedColor));
  // These two colours belong to the contact sheet settings although their rows sit in the preview
  // pane; the pane and the settings group are independent.
  rows.push_back(Colour(kPreview, "ContactSheetSelectedSetTextColor", "Selected set text", cs.selectedSetTextColor));
  rows.push_back(Colour(kPreview, "ContactSheetSelectedSetColor", "Selected set", cs.selectedSetColor));

  {
    // The path is reached through functions, so the accessors are written by hand and the chooser
    // fields filled in as Folder() would do.
    Row path = Base(kCaching, "CachePath", "Disk cache folder", Kind::Folder);
    path.getText = [] { return SKLibUtils::GetDiskCachePath(); };
    path.setText = [](const std::string& v) { SKLibUtils::SetDiskCachePath(v); };
    path.chooserKey = kDiskCacheFolderKey;
    path.prompt = "Choose a directory to store cached files:";
    rows.push_back(std::move(path));
  }
  // The open range lets an out-of-range number stand in the control until OK, when
  // LimitCachingSettings() corrects it: 50 typed here is stored as 100. The reserve, age and
  // memory rows below work the same way.
  rows.push_back(Number(kCaching, "CacheSizeDisk", "Disk cache size (MB)", c.cacheSizeDisk, INT_MIN, INT_MAX));
  rows.push_back(Number(kCaching, "CacheSizeReserve", "Keep free on the disk (MB)", c.cacheSizeReserve, INT_MIN,
                        INT_MAX));
  rows.push_back(Check(kCaching, "CacheEmptyOnExit", "Empty the disk cache at quit", c.cacheEmptyOnExit));
  rows.push_back(Check(kCaching, "CacheCheckDate", "Remove old disk cache files", c.cacheCheckDate));
  rows.push_back(Number(kCaching, "CacheAgeDays", "Older than (days)", c.cacheAgeDays, INT_MIN, INT_MAX));
  rows.push_back(Number(kCaching, "CacheSizeMemory", "Memory cache size (MB)", c.cacheSizeMemory, INT_MIN, INT_MAX));
  rows.push_back(Check(kCaching, "SortCacheCheckDate", "Remove old sort cache items", c.sortCacheCheckDate));
  // Unlike the other cache numbers, this one is held to its limits by the spin button itself.
  rows.push_back(Number(kCaching, "SortCacheDays", "Older than (days)", c.sortCacheDays, kSortCacheDaysMin,
                        kSortCacheDaysMax));

  rows.push_back(Check(kColor, "ColorManageThumbsForDisplay", "Color-manage thumbnails",
                       cm.colorManageThumbsForDisplay));
  rows.push_back(Check(kColor, "ColorManagePreviewsForDisplay", "Color-manage previews",
                       cm.colorManagePreviewsForDisplay));
  rows.push_back(Check(kColor, "EmbedICCProfilesDuringCopy", "Embed the default profile when copying",
                       cm.embedICCProfilesDuringCopy));

  rows.push_back(Pick(kAccess, "IPTCCaptionFontScale", "Caption font size", a.iptcCaptionFontScale,
                      {{"Normal", 0}, {"110%", 1}, {"120%", 2}, {"130%", 3}, {"140%", 4}, {"150%", 5}}));
  rows.push_back(Check(kAccess, "UseLightUITheme", "Use the light theme", a.useLightUITheme));
  rows.push_back(Check(kAccess, "UseClassicIPTC", "Use the classic IPTC dialogs", a.useClassicIPTC));
  rows.push_back(Check(kAccess, "EnableSaveUploadAndNextButton", "Show the Save, Upload and Next button",
                       a.enableSaveUploadAndNextButton));
  {
    // The field is a flag while the menu counts from 0, and the two run opposite ways: "Color
    // classes" is choice 0 and stores true, "Ratings" is choice 1 and stores false. Hence the
    // hand-written accessors in place of Pick().
    Row keys = Base(kAccess, "SingleKeyShortcutsAreColorClassCentric", "The digit keys set", Kind::Choice);
    keys.choices = {{"Color classes", 0}, {"Ratings", 1}};
    keys.get = [&a] { return a.singleKeyShortcutsAreColorClassCentric ? 0 : 1; };
    keys.set = [&a](int64_t tag) { a.singleKeyShortcutsAreColorClassCentric = tag == 0; };
    rows.push_back(std::move(keys));
  }
  rows.push_back(Check(kAccess, "RunNavServicesDialogsInSeparateProcess", "Run file choosers in a separate process",
                       f.runNavServicesDialogsInSeparateProcess));
  rows.push_back(Check(kAccess, "UseGrowlNotificationsOnly", "Show notices as desktop notifications",
                       a.useGrowlNotificationsOnly));
  rows.push_back(Check(kAccess, "AskOnQuit", "Ask before quitting Skarda", a.askOnQuit));
  return rows;
}

// Owns all controls for one run of the dialog. Construction leaves it filled and visible; the
// caller then runs the modal loop, looks at closing and decides whether to call Commit().
class Window : public Gtk::Window {
 public:
  explicit Window(const PreferencesDialog::Hooks& hooks)
      : outer(Gtk::ORIENTATION_VERTICAL, 8), top(Gtk::ORIENTATION_HORIZONTAL, 6) {
    set_title("Preferences");
    set_border_width(12);
    set_default_size(720, 640);
    add(outer);
    outer.pack_start(top, Gtk::PACK_SHRINK);
    top.pack_start(paneMenu, Gtk::PACK_SHRINK);
    paneMenu.set_name("PaneMenu");
    outer.pack_start(stack, Gtk::PACK_EXPAND_WIDGET);
    // The grids must exist before AddRow() and the IPTC pane use them. The scrollers are kept as
    // well, since ShowPane() shows a pane's contents through its scroller.
    for (int i = 0; i < kPaneCount; ++i) {
      auto scroller = Make<Gtk::ScrolledWindow>();
      scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
      panes[i] = Make<Gtk::Grid>();
      panes[i]->set_row_spacing(4);
      panes[i]->set_column_spacing(8);
      panes[i]->set_border_width(6);
      scroller->add(*panes[i]);
      scrollers[i] = scroller;
      stack.add(*scroller, kPaneTitles[i]);
      paneMenu.append(kPaneTitles[i], kPaneTitles[i]);
    }
    // Connected before set_active(0) further down, because that call's changed signal is what
    // shows the first pane.
    paneMenu.signal_changed().connect([this] { ShowPane(); });

    // Runs before the controls are loaded so that they show values within the limits.
    LimitCachingSettings();
    rows = Rows();
    for (const Row& row : rows) AddRow(row);
    // Follows the rows, so that the action buttons land on the grid lines below them.
    AddPaneButtons(hooks);
    // Must exist before Load(): filling the combos and check boxes emits signals that reach
    // AdjustControls(), which calls into this pane.
    iptcPane = std::make_unique<PreferencesIPTCPane>(*panes[kIPTC]);

    buttons.set_layout(Gtk::BUTTONBOX_END);
    buttons.set_spacing(6);
    outer.pack_end(buttons, Gtk::PACK_SHRINK);
    AddButton(buttons, "Previous", [this] { Step(-1); });
    AddButton(buttons, "Next", [this] { Step(1); });
    // Ends the modal loop and leaves closing at its initial Cancel, so Run() discards the edits.
    AddButton(buttons, "Cancel", [this] { SKModal::Abort(this); });
    AddButton(buttons, "OK", [this] { Close(Closing::Ok); });
    // Closing by the title bar counts as Cancel. Returning true stops GTK's default handling of
    // the event, leaving the hiding and destruction to Run().
    signal_delete_event().connect([this](GdkEventAny*) {
      SKModal::Abort(this);
      return true;
    });
    // Needs the rows, the profile menu, the IPTC pane and the buttons that AdjustControls()
    // touches, so it comes after all of them are built.
    Load();
    // A pane's controls are shown when the pane first is: showing all ten at once
    // takes seconds.
    outer.show();
    top.show_all();
    buttons.show_all();
    // Shows the stack without its children; ShowPane() shows those one pane at a time.
    stack.show();
    paneMenu.set_active(0);
    SKTheme::skinWindow(*this);
    show();
    // Loading a control whose value already matches emits no signal, so the dependent states are
    // worked out once more here. This also blanks the editor names that Load() wrote for editors
    // left to the system.
    AdjustControls();
  }

  // Ok, Export and Import all commit the edits; the last two also name what Run() does afterwards.
  enum class Closing { Cancel, Ok, Export, Import };

  // Widgets into the settings, then store, push and tell the windows.
  void Commit() {
    // A copy, not a reference, because iptcPane->Store() comes later and the comparison below
    // needs the values from before it.
    const MetadataIOSettings before = GetMetadataIOSettings();
    for (const Row& row : rows) Store(row);
    // An empty editor path means the system's application.
    if (GetApplicationSettings().photoEditorAppPath.empty()) GetLaunchingSettings().useOSToLaunchPhotos = true;
    if (GetApplicationSettings().movieEditorAppPath.empty()) GetLaunchingSettings().useOSToLaunchMovies = true;
    // Has to follow the Store() loop, which may just have written cache sizes outside the limits,
    // and precede saving.
    LimitCachingSettings();
    iptcPane->Store();
    // The menu's ids are the profile paths, with "0" for no profile. No active entry gives an
    // empty id, which is stored as "0" too.
    const Glib::ustring profile = profileMenu->get_active_id();
    const std::string chosen = profile.empty() ? "0" : profile.raw();
    const bool profileChanged = chosen != GetApplicationSettings().defaultIccProfile;
    GetApplicationSettings().defaultIccProfile = chosen;
    CPreferences::SavePreferences();
    // Comes after the new profile is in the settings, and is skipped when the choice is the same
    // as before.
    if (profileChanged) KIVPrefs::SetDefaultICCProfileFromPreferences();
    CPreferences::PushPreferencesToExternalModules();
    const MetadataIOSettings& after = GetMetadataIOSettings();
    // Compares the encoding, the IPTC/XMP precedence and the three places of the RAW read order; a
    // difference in one of them is enough to trigger the refresh. Other metadata settings don't
    // cause it.
    const bool readChanged = before.readEncoding != after.readEncoding ||
                             before.standardIPTCBeforeXMP != after.standardIPTCBeforeXMP ||
                             before.rawReadOrder[0] != after.rawReadOrder[0] ||
                             before.rawReadOrder[1] != after.rawReadOrder[1] ||
                             before.rawReadOrder[2] != after.rawReadOrder[2];
    if (readChanged) AppUtils::RefreshAfterImageSettingsChange();
    const RawPreviewSettings& raw = GetRawPreviewSettings();
    // The comparison is with the values copied in Load(), since Store() has already overwritten
    // the live ones.
    if (raw.previewRawRenderingEnabled != rawAtLoad.previewRawRenderingEnabled ||
        raw.previewRawPlusJpegInHighQuality != rawAtLoad.previewRawPlusJpegInHighQuality ||
        raw.previewRawOnlyInHighQuality != rawAtLoad.previewRawOnlyInHighQuality)
      AppUtils::NotifyPreviewQualitySettingsChanged();
  }

  // Starts as Cancel, so a modal loop ended in some other way than through Close() commits
  // nothing.
  Closing closing = Closing::Cancel;

 private:
  // The window keeps ownership through keep and hands out a bare pointer, valid for as long as the
  // window lives. Callers must not delete it or wrap it in Gtk::manage.
  template <typename T, typename... A>
  T* Make(A&&... args) {
    auto owned = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = owned.get();
    keep.push_back(std::move(owned));
    return raw;
  }

  // Sets the reason before ending the loop, because Run() reads closing as soon as the loop
  // returns.
  void Close(Closing how) {
    closing = how;
    SKModal::Abort(this);
  }

  // Column 0 takes the label, column 1 the control and column 2 an optional extra. The pane's line
  // counter then moves on, so the next call lands below.
  void Attach(int pane, Gtk::Widget& label, Gtk::Widget& control, Gtk::Widget* extra = nullptr) {
    int& line = lines[pane];
    panes[pane]->attach(label, 0, line, 1, 1);
    panes[pane]->attach(control, 1, line, 1, 1);
    if (extra) panes[pane]->attach(*extra, 2, line, 1, 1);
    ++line;
  }

  // Makes the widget for a row and registers it; the value arrives later through Show(). A check
  // box carries its own title, so its label cell stays empty and the boxes line up with the other
  // controls.
  void AddRow(const Row& row) {
    Gtk::Label* label = Make<Gtk::Label>(row.kind == Kind::Check ? "" : row.label);
    label->set_xalign(0);
    Gtk::Widget* control = nullptr;
    Gtk::Widget* extra = nullptr;
    switch (row.kind) {
      case Kind::Check: control = Make<Gtk::CheckButton>(row.label); break;
      case Kind::Number: {
        auto* spin = Make<Gtk::SpinButton>();
        spin->set_range(row.minimum, row.maximum);
        spin->set_increments(1, 10);
        spin->set_numeric(true);
        control = spin;
        break;
      }
      case Kind::Choice: {
        auto* combo = Make<Gtk::ComboBoxText>();
        // The stored value becomes the entry's text id, by which Show() selects and Tag() reads
        // back. For the file name extensions the second entry has id "0", so its position doesn't
        // matter.
        for (const auto& [title, value] : row.choices) combo->append(std::to_string(value), title);
        control = combo;
        break;
      }
      case Kind::Slider: {
        auto* scale = Make<SKSlider>(Gtk::ORIENTATION_HORIZONTAL);
        // A reference into the map, so the assignment below stores the control under the row's
        // key, where Show() and Store() find it.
        auto& slider = sliders[row.key];
        slider = std::make_unique<CSliderCtrl>();
        slider->Attach(SKNativeObject(static_cast<Gtk::Widget*>(scale)));
        slider->SetRange(static_cast<int32_t>(row.minimum), static_cast<int32_t>(row.maximum));
        scale->set_increments(1, 1);
        scale->set_hexpand(true);
        control = scale;
        break;
      }
      case Kind::Colour: {
        auto* well = Make<Gtk::ColorButton>();
        // The setting is one packed colour handled through CColorButton, so the chooser offers no
        // opacity.
        well->set_use_alpha(false);
        auto& packed = wells[row.key];
        packed = std::make_unique<CColorButton>();
        packed->Attach(SKNativeObject(static_cast<Gtk::Widget*>(well)));
        control = well;
        break;
      }
      case Kind::Text:
      case Kind::Folder:
      case Kind::LastComponentFolder: {
        auto* entry = Make<Gtk::Entry>();
        entry->set_hexpand(true);
        // An entry that shows only the last part of a path can't be edited, because text typed
        // there could not be turned back into a full path.
        entry->set_editable(row.kind != Kind::LastComponentFolder);
        control = entry;
        if (row.kind != Kind::Text || std::string(row.key) == "PhotoEditorAppPath" ||
            std::string(row.key) == "MovieEditorAppPath") {
          auto* choose = Make<Gtk::Button>("Choose…");
          choose->set_name(std::string(row.key) + ".Choose");
          // The click handler holds its own copy of the key and looks the row up when it runs.
          const std::string key = row.key;
          choose->signal_clicked().connect([this, key] { Choose(key); });
          // Registered under a derived key so that AdjustControls() can disable the button, as in
          // "PhotoEditorAppPath.Choose".
          widgets[key + ".Choose"] = choose;
          extra = choose;
        }
        break;
      }
    }
    control->set_name(row.key);
    widgets[row.key] = control;
    if (std::string(row.key) == "JPEGResolution") extra = &unitsLabel;
    if (std::string(row.key) == "ColorClassPresets") extra = ColorClassSnapshots();
    Attach(row.pane, *label, *control, extra);
    if (std::string(row.key) == "CachePath") {
      auto* defaults = Make<Gtk::Button>("Use Default");
      // Changes just the entry; the cache folder setting follows when the window commits.
      defaults->signal_clicked().connect([this] { Entry("CachePath")->set_text(GetDiskCacheFolder()); });
      Gtk::Label* none = Make<Gtk::Label>("");
      Attach(kCaching, *none, *defaults);
    }
    // Comes last because Connect() finds the control through the widget map.
    Connect(row);
  }

  // The controls that act at once or change what else may be edited.
  void Connect(const Row& row) {
    const std::string key = row.key;
    if (key == "ColorClassPresets") {
      auto* combo = static_cast<Gtk::ComboBoxText*>(widgets[key]);
      combo->signal_changed().connect([this, combo] {
        const int index = Tag("ColorClassPresets");
        // Covers the placeholder, both when Load() selects it and when the reset below emits
        // changed again; without it that nested call would index the names with -1.
        if (index < 0) return;
        ColorClassPresetValues values;
        if (BuiltInColorClassPreset(BuiltInColorClassPresetNames()[static_cast<size_t>(index)], values))
          ShowColorClasses(values);
        // Going back to the placeholder lets the same preset be chosen twice in a row, since a
        // combo emits changed only when its active entry changes.
        combo->set_active(0);
      });
    } else if (key == "NeverWarnWhenDeleting") {
      Check(key)->signal_toggled().connect([this] { ConfirmNeverWarn(); });
    } else if (key == "AllowCameraDiskModifications") {
      Check(key)->signal_toggled().connect([this] { ConfirmCameraCards(); });
    } else if (key == "NumberOfThumbnailLabels" || key == "UseOSToLaunchPhotos" || key == "UseOSToLaunchMovies" ||
               key == "PixelsPerInch") {
      static_cast<Gtk::ComboBoxText*>(widgets[key])->signal_changed().connect([this] { AdjustControls(); });
    } else if (key == "AddPShopRes" || key == "CacheCheckDate" || key == "SortCacheCheckDate" ||
               key == "PreviewRawRenderingEnabled" || key == "UseClassicIPTC") {
      Check(key)->signal_toggled().connect([this] { AdjustControls(); });
    }
  }

  // A hook that isn't set gets no button. The pointers kept here are used by AdjustControls(), so
  // this must run before the first signal that leads there.
  void AddPaneButtons(const PreferencesDialog::Hooks& hooks) {
    if (hooks.setEditors) AddAction(kLaunching, "Set Editors…", hooks.setEditors);
    if (hooks.purgeDiskCache) AddAction(kCaching, "Purge Disk Cache", hooks.purgeDiskCache);
    AddAction(kCaching, "Purge Sort Cache", [] { SKSortCache::PurgeAllEntriesWithProgress(); });
    AddProfileMenu();
    AddAction(kGeneral, "Open Skarda for Camera Cards", [] { PreferencesTexts::SetCameraCardHandler(); });
    customizeInfo = AddAction(kAccess, "Customize IPTC Info…", [] { RunCustomizeIPTCInfoDialog(nullptr); });
    customizeStationery =
        AddAction(kAccess, "Customize IPTC Stationery Pad…", [] { RunCustomizeIPTCStationeryDialog(nullptr); });
    qwText = Make<Gtk::Label>("");
    qwText->set_line_wrap(true);
    qwText->set_xalign(0);
    qwText->set_max_width_chars(60);
    // Takes the current line across all three columns and advances the counter, so the button
    // added next goes beneath the text.
    panes[kAccess]->attach(*qwText, 0, lines[kAccess]++, 3, 1);
    // Created without a title; AdjustControls() labels it according to whether the features are
    // on.
    qwButton = AddAction(kAccess, "", [this] { ToggleNewsAgencyFeatures(); });
    qwButton->set_name("QWCustomFeaturesEnabled");
    // The news-agency database's update row goes into this box.
    newsAgencyExtras = Make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    newsAgencyExtras->set_name("NewsAgencyExtras");
    panes[kAccess]->attach(*newsAgencyExtras, 0, lines[kAccess]++, 3, 1);
    newsAgencyExtras->pack_start(*QWCreateUpdateButton(), Gtk::PACK_SHRINK);

    auto* transfer = Make<Gtk::ButtonBox>();
    transfer->set_layout(Gtk::BUTTONBOX_START);
    transfer->set_spacing(6);
    top.pack_end(*transfer, Gtk::PACK_SHRINK);
    AddButton(*transfer, "Import…", [this] { Close(Closing::Import); });
    AddButton(*transfer, "Export…", [this] { Close(Closing::Export); });
    variablesButton = AddButton(*transfer, "Variables…", [] { VariablesPaletteController::showVariablesPalette(); });
  }

  // Built once per process; a profile installed later shows after a restart.
  static const std::vector<ICCProfileItemForEmbedding>& Profiles() {
    static const std::vector<ICCProfileItemForEmbedding> profiles = BuildProfileMenu(ProfileMenuFolders());
    return profiles;
  }

  // Kept out of the row table because the ids are file paths, while Tag() turns a choice's id into
  // an integer.
  void AddProfileMenu() {
    auto* label = Make<Gtk::Label>("Default profile");
    label->set_xalign(0);
    profileMenu = Make<Gtk::ComboBoxText>();
    profileMenu->set_name("DefaultIccProfile");
    profileMenu->append("0", "No default profile");
    for (const ICCProfileItemForEmbedding& profile : Profiles()) profileMenu->append(profile.path, profile.name);
    Attach(kColor, *label, *profileMenu);
  }

  // Puts a button on a line of its own in the control column, aligned left so that it doesn't
  // stretch with the grid.
  Gtk::Button* AddAction(int pane, const char* title, std::function<void()> action) {
    auto* button = Make<Gtk::Button>(title);
    button->set_halign(Gtk::ALIGN_START);
    button->signal_clicked().connect(std::move(action));
    panes[pane]->attach(*button, 1, lines[pane]++, 1, 1);
    return button;
  }

  Gtk::Button* AddButton(Gtk::ButtonBox& box, const char* title, std::function<void()> action) {
    auto* button = Make<Gtk::Button>(title);
    button->signal_clicked().connect(std::move(action));
    box.pack_start(*button);
    return button;
  }

  // The lightning button of the colour classes' saved and built-in presets.
  Gtk::Button* ColorClassSnapshots() {
    auto* button = Make<Gtk::Button>("Presets");
    button->set_name("ColorClassSnapshots");
    button->set_halign(Gtk::ALIGN_START);
    // The handler reads and writes the window's controls and not the settings, so taking a preset
    // can still be undone with Cancel.
    colorHandler = std::make_unique<ColorClassesSnapshotHandler>(
        [this] { return ReadColorClasses(); }, [this](const ColorClassPresetValues& v) { ShowColorClasses(v); });
    colorSnapshots.Attach(SKNativeObject(button));
    colorSnapshots.SetSnapshotHandler(colorHandler.get(), nullptr);
    colorSnapshots.m_snapshotID = 0;
    colorSnapshots.SetSnapshotFolder(kColorClassPresetFolder);
    return button;
  }

  // The cast is unchecked and a key missing from the map yields null, so the key must name a row
  // of kind Check. Entry() asks the same of the text kinds and Tag() of Choice.
  Gtk::CheckButton* Check(const std::string& key) { return static_cast<Gtk::CheckButton*>(widgets[key]); }
  Gtk::Entry* Entry(const std::string& key) { return static_cast<Gtk::Entry*>(widgets[key]); }
  // Gives the stored value of the selected choice, not its position. No selection counts as 0; the
  // ids come from std::to_string, so std::stoi can parse them.
  int Tag(const std::string& key) {
    const Glib::ustring id = static_cast<Gtk::ComboBoxText*>(widgets[key])->get_active_id();
    return id.empty() ? 0 : std::stoi(id.raw());
  }

  void Load() {
    // Remembers the RAW settings as they were when the window opened, for Commit() to compare
    // with.
    rawAtLoad = GetRawPreviewSettings();
    // A stored profile that isn't in the menu shows as "No default profile".
    if (!profileMenu->set_active_id(GetApplicationSettings().defaultIccProfile)) profileMenu->set_active(0);
    for (const Row& row : rows) Show(row);
    iptcPane->Load();
  }

  void Show(const Row& row) {
    Gtk::Widget* w = widgets[row.key];
    switch (row.kind) {
      case Kind::Check: static_cast<Gtk::CheckButton*>(w)->set_active(row.get() != 0); break;
      case Kind::Number: static_cast<Gtk::SpinButton*>(w)->set_value(static_cast<double>(row.get())); break;
      case Kind::Choice: {
        auto* combo = static_cast<Gtk::ComboBoxText*>(w);
        // A stored value with no matching choice falls back to the first entry, and OK then stores
        // that entry's value.
        if (!combo->set_active_id(std::to_string(row.get()))) combo->set_active(0);
        break;
      }
      case Kind::Slider: sliders[row.key]->SetPos(static_cast<int32_t>(row.get())); break;
      case Kind::Colour: wells[row.key]->SetColor(static_cast<uint32_t>(row.get())); break;
      case Kind::Text:
      case Kind::Folder:
      case Kind::LastComponentFolder: {
        const std::string value = row.getText();
        // Recorded for all three text kinds, but it matters most for LastComponentFolder, where it
        // is the sole copy of the full path in the window.
        fullPaths[row.key] = value;
        static_cast<Gtk::Entry*>(w)->set_text(row.kind == Kind::LastComponentFolder ? LastComponent(value) : value);
        break;
      }
    }
  }

  // The reverse of Show(), writing one control's value into its setting. Saving is left to
  // Commit(), so that all rows are in place first.
  void Store(const Row& row) {
    Gtk::Widget* w = widgets[row.key];
    const std::string key = row.key;
    switch (row.kind) {
      case Kind::Check: row.set(static_cast<Gtk::CheckButton*>(w)->get_active() ? 1 : 0); break;
      case Kind::Number: row.set(static_cast<Gtk::SpinButton*>(w)->get_value_as_int()); break;
      case Kind::Choice: row.set(Tag(key)); break;
      case Kind::Slider: row.set(sliders[key]->GetPos()); break;
      case Kind::Colour: row.set(wells[key]->GetColor()); break;
      case Kind::Text:
      case Kind::Folder: row.setText(static_cast<Gtk::Entry*>(w)->get_text()); break;
      // The entry shows a bare name, or nothing when the system's application is chosen, so the
      // full path comes from the map. An editor's path thus survives a switch to the system's
      // application.
      case Kind::LastComponentFolder: row.setText(fullPaths[key]); break;
    }
  }

  // Opens the chooser for a row and updates the control; the setting is written at commit. A
  // cancelled chooser leaves the entry and the path as they were.
  void Choose(const std::string& key) {
    const Row* row = nullptr;
    for (const Row& r : rows)
      if (key == r.key) row = &r;
    if (!row) return;
    if (key == "PhotoEditorAppPath" || key == "MovieEditorAppPath") {
      std::string path = fullPaths[key];
      if (!Pickers::chooseApplication(path, "Choose an image editor application:")) return;
      fullPaths[key] = path;
      Entry(key)->set_text(LastComponent(path));
      return;
    }
    // The chooser's path argument starts from what the window holds now: the typed text for an
    // editable folder, the remembered path where the entry shows just a name.
    std::string path = row->kind == Kind::LastComponentFolder ? fullPaths[key] : Entry(key)->get_text().raw();
    if (!DiskUtils::ChooseFolder(path, row->prompt, row->chooserKey, true)) return;
    fullPaths[key] = path;
    Entry(key)->set_text(row->kind == Kind::LastComponentFolder ? LastComponent(path) : path);
  }

  // Only the controls change; OK makes them settings.
  void ShowColorClasses(const ColorClassPresetValues& values) {
    // Classes count from 1 in the keys and from 0 in the arrays: class 3 uses "ColorClass3Color"
    // and colors[2].
    for (int n = 1; n <= 8; ++n) {
      wells["ColorClass" + std::to_string(n) + "Color"]->SetColor(values.colors[n - 1]);
      Entry("ColorClass" + std::to_string(n) + "Label")->set_text(values.labels[n - 1]);
    }
  }

  // Reads the controls, so a snapshot taken now includes edits that haven't been committed.
  ColorClassPresetValues ReadColorClasses() {
    ColorClassPresetValues values;
    for (int n = 1; n <= 8; ++n) {
      values.colors[n - 1] = wells["ColorClass" + std::to_string(n) + "Color"]->GetColor();
      values.labels[n - 1] = Entry("ColorClass" + std::to_string(n) + "Label")->get_text().raw();
    }
    return values;
  }

  void ConfirmNeverWarn() {
    // Asks only when the box has been turned on; turning it off needs no consent.
    if (adjusting || !Check("NeverWarnWhenDeleting")->get_active()) return;
    // The wording follows the trash box as it stands in the window, which may differ from the
    // stored setting.
    const char* text = Check("MoveDeletedToRecycleBin")->get_active() ? PreferencesTexts::kNeverWarn
                                                                       : PreferencesTexts::kNeverWarnNoTrash;
    // The second button, No, is the default, so pressing Enter by reflex doesn't agree. An answer
    // other than Yes clears the box again.
    if (Ask(text, MB_YESNO | MB_DEFBUTTON2) != IDYES) Uncheck("NeverWarnWhenDeleting");
  }

  void ConfirmCameraCards() {
    if (adjusting || !Check("AllowCameraDiskModifications")->get_active()) return;
    if (Ask(PreferencesTexts::kCameraCardWarning, MB_YESNO) != IDYES) Uncheck("AllowCameraDiskModifications");
  }

  // set_active() emits toggled before it returns, so the confirming handler runs again inside this
  // call; the flag makes it leave at once.
  void Uncheck(const std::string& key) {
    adjusting = true;
    Check(key)->set_active(false);
    adjusting = false;
  }

  // Acts at once and survives Cancel, like the agreement it stands for.
  void ToggleNewsAgencyFeatures() {
    // A reference into the live settings, so the assignments below take effect without a row or
    // Commit(). Enabling asks for agreement to the terms first, disabling doesn't.
    bool& enabled = GetApplicationSettings().qwCustomFeaturesEnabled;
    if (enabled) enabled = false;
    else if (Ask(PreferencesTexts::kNewsAgencyTerms, MB_YESNO) == IDYES) enabled = true;
    AdjustControls();
  }

  void ShowPane() {
    const int index = paneMenu.get_active_row_number();
    // The menu reports -1 while nothing is selected, which must not be used as an index.
    if (index < 0) return;
    // Comes before the switch below, because a Gtk::Stack doesn't change to a child that is still
    // hidden.
    scrollers[index]->show_all();
    if (index == kIPTC) iptcPane->AdjustControls();
    stack.set_visible_child(kPaneTitles[index]);
    if (variablesButton) variablesButton->set_sensitive(index == kContactSheet);
  }

  // Previous and Next wrap around the panes.
  void Step(int delta) { paneMenu.set_active((paneMenu.get_active_row_number() + delta + kPaneCount) % kPaneCount); }

  // Recomputes the dependent states from the controls, so they follow edits not yet committed; the
  // news-agency flag is read from the settings because its button changes them directly. Nothing
  // here depends on the previous state, so it may be called at any time once the window is built.
  void AdjustControls() {
    iptcPane->AdjustControls();
    const bool rawRendering = Check("PreviewRawRenderingEnabled")->get_active();
    widgets["PreviewRawPlusJpegInHighQuality"]->set_sensitive(rawRendering);
    widgets["PreviewRawOnlyInHighQuality"]->set_sensitive(rawRendering);
    const bool qw = GetApplicationSettings().qwCustomFeaturesEnabled;
    qwButton->set_label(qw ? "Disable QW Custom features" : "Enable QW Custom features...");
    qwText->set_text(qw ? "QW features are enabled.  If you want to disable these features, use the button below."
                        : "If you are working for the QW then you may activate these custom features with the "
                          "button below.");
    newsAgencyExtras->set_sensitive(qw);
    const bool modern = !Check("UseClassicIPTC")->get_active();
    customizeInfo->set_sensitive(modern);
    customizeStationery->set_sensitive(modern);
    widgets["EnableSaveUploadAndNextButton"]->set_sensitive(modern);
    // Enables as many label entries as there are lines: with "Two" chosen, labels is 2, so the
    // first and second are editable and the third is greyed.
    const int labels = Tag("NumberOfThumbnailLabels");
    widgets["ThumbnailLabelOne"]->set_sensitive(labels > 0);
    widgets["ThumbnailLabelTwo"]->set_sensitive(labels > 1);
    widgets["ThumbnailLabelThree"]->set_sensitive(labels > 2);
    // The keys are put together from the word: "Photo" gives "PhotoEditorAppPath" and
    // "UseOSToLaunchPhotos". Both pairs of rows must keep this spelling.
    for (const char* kind : {"Photo", "Movie"}) {
      const std::string path = std::string(kind) + "EditorAppPath";
      const bool system = Tag(std::string("UseOSToLaunch") + kind + "s") == 1;
      widgets[path + ".Choose"]->set_sensitive(!system);
      // Blanks the name while the system's application is chosen, yet leaves fullPaths alone, so
      // switching back shows the editor again.
      Entry(path)->set_text(system ? "" : LastComponent(fullPaths[path]));
    }
    unitsLabel.set_text(Tag("PixelsPerInch") == 1 ? "pixels per inch" : "pixels per cm");
    widgets["JPEGResolution"]->set_sensitive(Check("AddPShopRes")->get_active());
    widgets["CacheAgeDays"]->set_sensitive(Check("CacheCheckDate")->get_active());
    widgets["SortCacheDays"]->set_sensitive(Check("SortCacheCheckDate")->get_active());
  }

  Gtk::Box outer, top;
  Gtk::ComboBoxText paneMenu;
  Gtk::Stack stack;
  Gtk::ButtonBox buttons;
  Gtk::Label unitsLabel;
  // Non-owning, like the other bare widget pointers here; the objects belong to keep.
  Gtk::Grid* panes[kPaneCount] = {};
  Gtk::ScrolledWindow* scrollers[kPaneCount] = {};
  // The next free grid line of each pane, shared by Attach() and the code that places buttons
  // directly.
  int lines[kPaneCount] = {};
  // Stays unchanged after construction; Load(), Commit() and Choose() walk it to find the
  // accessors.
  std::vector<Row> rows;
  std::map<std::string, Gtk::Widget*> widgets;
  // The framework's controls over the sliders and colour wells (packed colours).
  std::map<std::string, std::unique_ptr<CSliderCtrl>> sliders;
  std::map<std::string, std::unique_ptr<CColorButton>> wells;
  // Full paths by row key, holding what the shortened entries can't show.
  std::map<std::string, std::string> fullPaths;
  std::vector<std::unique_ptr<Gtk::Widget>> keep;
  // Declared after keep, so it is destroyed before the grid it was built on.
  std::unique_ptr<PreferencesIPTCPane> iptcPane;
  RawPreviewSettings rawAtLoad;
  Gtk::ComboBoxText* profileMenu = nullptr;
  Gtk::Button* customizeInfo = nullptr;
  Gtk::Button* customizeStationery = nullptr;
  Gtk::Button* qwButton = nullptr;
  Gtk::Button* variablesButton = nullptr;
  Gtk::Label* qwText = nullptr;
  Gtk::Box* newsAgencyExtras = nullptr;
  // True while the window itself clears a check box, to keep the confirmation from running for a
  // change the user didn't make.
  bool adjusting = false;
  // Declared before colorSnapshots, which holds a bare pointer to it, so the handler is destroyed
  // after its user.
  std::unique_ptr<ColorClassesSnapshotHandler> colorHandler;
  CSnapshotMenuButton colorSnapshots;
};

}  // namespace

namespace PreferencesDialog {

// Returns true when the edits were committed, which includes leaving through Import or Export, and
// false on Cancel.
bool Run(const Hooks& hooks) {
  // Comes before the window is built, because its constructor already reads and limits the
  // settings.
  CPreferences::GetPreferences();
  Window::Closing closing;
  {
    // The inner scope destroys the window before an import or export starts, so its controls can't
    // be left showing settings that an import has replaced. The closing value is copied out for
    // that reason.
    Window window(hooks);
    SKModal::RunForWindow(window);
    window.hide();
    closing = window.closing;
    // Runs while the window still exists, since the values are read from its widgets; hiding it
    // first doesn't affect them.
    if (closing != Window::Closing::Cancel) window.Commit();
  }
  // Follows the commit, so the export starts from the edits just made.
  if (closing == Window::Closing::Export) ExportPreferences();
  if (closing == Window::Closing::Import) ImportPreferences();
  return closing != Window::Closing::Cancel;
}

}  // namespace PreferencesDialog
