/*
 * Keeps the settings of the slide-show dialog and of the photo displayer, in the preferences and
 * as XML snapshots. Two row tables tie preference keys to struct members, and the same rows serve
 * loading, saving and the settings transfer. Number boxes are kept as the text typed and become
 * numbers through the small conversion functions, which also set the limits. The snapshot writers
 * and readers are hand-written pairs with their own element names and defaults, so a change to one
 * side needs the same change in its partner.
 */
#include "Slideshow/SlideshowSettings.h"

#include <algorithm>
#include <cstdlib>

#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsGroupsTable.h"
#include "Settings/SettingsTransferSteps.h"
#include "Settings/SettingsTable.h"

namespace {
// atoi without its overflow: out-of-range texts clamp.
int ReadInt(const std::string& text) {
  // Text without a leading number gives 0, "2.5" gives 2, and "99999999999" gives 2147483647.
  const long long n = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long long>(n, -2147483647LL - 1, 2147483647LL));
}
// A snapshot's child elements by name, each with its default when missing or unread.
struct SnapshotFields {
  XMLDocument& document;
  xmlNodePtr root;
  int Integer(const char* name, int def) const {
    int32_t v = def;
    xmlNodePtr node = document.FindChild(root, name);
    // The default is assigned again so that it holds whatever a failed read left in v.
    if (!node || !XMLDocument::GetInt(node, v)) v = def;
    return static_cast<int>(v);
  }
  uint32_t Colour(const char* name, uint32_t def) const {
    uint32_t v = def;
    xmlNodePtr node = document.FindChild(root, name);
    if (!node || !XMLDocument::GetUnsigned(node, v)) v = def;
    return v;
  }
  std::string Text(const char* name) const {
    xmlNodePtr node = document.FindChild(root, name);
    // There is no default for text: a missing element gives an empty string, which replaces what
    // the caller had.
    return node ? XMLDocument::GetContent(node) : std::string();
  }
};

}  // namespace

namespace {

using Slide = SlideDialogSettings;
using Displayer = PhotoDisplayerSettings;

// Every key goes into the settings archive through the tool's copy.
constexpr uint8_t kCopied = kSettingTransferred;

// A row gives the preference key, the kind, the default, the member and the transfer flag.
// Changing a key string cuts the setting off from values already stored under the old one. Line
// count, font size and delay are strings because they hold the edit boxes' text.
constexpr SettingRow<Slide> kSlideRows[] = {
    {"SlideshowRenderTextCheck", SettingKind::Int, int32_t{0}, &Slide::renderText, kCopied},
    {"SlideshowFadeCheck", SettingKind::Int, int32_t{1}, &Slide::fade, kCopied},
    {"SlideshowLoopCheck", SettingKind::Int, int32_t{0}, &Slide::loop, kCopied},
    {"SlideshowPlaySoundsCheck", SettingKind::Int, int32_t{0}, &Slide::playSounds, kCopied},
    {"SlideshowCropCheck", SettingKind::Int, int32_t{1}, &Slide::crop, kCopied},
    {"SlideshowWaitKeyRadio", SettingKind::Int, int32_t{0}, &Slide::waitKey, kCopied},
    {"SlideshowDelaySecondsRadio", SettingKind::Int, int32_t{1}, &Slide::delayRadio, kCopied},
    {"SlideshowShufflePlaybackCheck", SettingKind::Int, int32_t{0}, &Slide::shuffle, kCopied},
    {"SlideshowRenderTextEdit", SettingKind::String, "{caption}", &Slide::text, kCopied},
    {"SlideshowNumLinesEdit", SettingKind::String, "2", &Slide::numLines, kCopied},
    {"SlideshowFontSizeEdit", SettingKind::String, "24", &Slide::fontSize, kCopied},
    {"SlideshowDelaySecondsEdit", SettingKind::String, "2", &Slide::delaySeconds, kCopied},
    {"SlideshowFadeSpeedSlider", SettingKind::Int, int32_t{2000}, &Slide::fadeSpeed, kCopied},
    {"SlideshowFontColor", SettingKind::Color, kSlideshowWhite, &Slide::fontColor, kCopied},
    {"SlideshowFadeColor", SettingKind::Color, uint32_t{0}, &Slide::fadeColor, kCopied},
    {"SlideshowFontName", SettingKind::String, "Helvetica", &Slide::fontName, kCopied},
};
// Stops the build when a row's kind does not fit its member or default, a slip that is easy to
// make when adding a row.
static_assert(SettingRowsAgree(kSlideRows), "a row's member or default is not of its kind");

// Same layout as the slide rows, under separate keys, so the two features do not share values even
// where the settings correspond, such as fade speed.
constexpr SettingRow<Displayer> kDisplayerRows[] = {
    {"PhotoDisplayerDisplayFolder", SettingKind::String, kChooseFolderText, &Displayer::folder, kCopied},
    {"PhotoDisplayerFadeCheck", SettingKind::Int, int32_t{1}, &Displayer::fade, kCopied},
    {"PhotoDisplayerCropCheck", SettingKind::Int, int32_t{1}, &Displayer::crop, kCopied},
    {"PhotoDisplayerDelaySecondsEdit", SettingKind::String, "5", &Displayer::delaySeconds, kCopied},
    {"PhotoDisplayerFadeSpeedSlider", SettingKind::Int, int32_t{2000}, &Displayer::fadeSpeed, kCopied},
    {"PhotoDisplayerFadeColor", SettingKind::Color, uint32_t{0}, &Displayer::fadeColor, kCopied},
    {"PhotoDisplayerRedisplayCheck", SettingKind::Int, int32_t{0}, &Displayer::redisplay, kCopied},
    {"PhotoDisplayerRedisplaySecondsEdit", SettingKind::String, "30", &Displayer::redisplaySeconds, kCopied},
    {"PhotoDisplayerShuffleCheck", SettingKind::Int, int32_t{0}, &Displayer::shuffle, kCopied},
};
static_assert(SettingRowsAgree(kDisplayerRows), "a row's member or default is not of its kind");

// Built from the same rows as loading and saving, so a new row reaches the transfer without
// further code.
constexpr SettingsTable kSlideSettingsTable = MakeFeatureSettingsTable<Slide, kSlideRows>("SlideDialogSettings");
constexpr SettingsTable kPhotoDisplayerSettingsTable =
    MakeFeatureSettingsTable<Displayer, kDisplayerRows>("PhotoDisplayerSettings");

}  // namespace

SlideDialogSettings LoadSlideDialogSettings(CPreferences& p) {
  SlideDialogSettings s;
  SettingsRows::LoadRows(kSlideRows, s, &p);
  return s;
}

void SaveSlideDialogSettings(CPreferences& p, const SlideDialogSettings& s) {
  SettingsRows::SaveRows(kSlideRows, s, &p);
}

// The table has static storage, so the reference stays valid for the whole run.
const SettingsTable& SlideDialogSettingsTable() { return kSlideSettingsTable; }

PhotoDisplayerSettings LoadPhotoDisplayerSettings(CPreferences& p) {
  PhotoDisplayerSettings s;
  SettingsRows::LoadRows(kDisplayerRows, s, &p);
  return s;
}

void SavePhotoDisplayerSettings(CPreferences& p, const PhotoDisplayerSettings& s) {
  SettingsRows::SaveRows(kDisplayerRows, s, &p);
}

const SettingsTable& PhotoDisplayerSettingsTable() { return kPhotoDisplayerSettingsTable; }

// Puts the two tables in different groups, so the dialog's settings and the photo displayer's are
// registered apart.
void InstallSlideshowPreferencesTransfers() {
  RegisterSettingsTable(kSlideSettingsTable, kSettingsGroupSlideShow);
  RegisterSettingsTable(kPhotoDisplayerSettingsTable, kSettingsGroupLiveSlideShow);
}

// At least one line: "0", "-2" and "abc" all give 1, "3" gives 3. There is no upper limit here.
int SlideshowNumLines(const std::string& text) {
  const int n = ReadInt(text);
  return n <= 0 ? 1 : n;
}

// Keeps the size within 5 to 120: "200" gives 120, an empty text 5, "24" stays 24.
int SlideshowFontSize(const std::string& text) { return std::clamp(ReadInt(text), 5, 120); }

// Keeps fractions, unlike SlideshowWholeSeconds. Negative values and text that is not a number
// become 0.
float SlideshowDelaySeconds(const std::string& text) {
  const float seconds = static_cast<float>(std::atof(text.c_str()));
  return seconds < 0 ? 0.0f : seconds;
}

// Drops fractions and negatives: "30" gives 30, "2.9" gives 2, "-3" gives 0.
int SlideshowWholeSeconds(const std::string& text) {
  const int n = ReadInt(text);
  return n < 0 ? 0 : n;
}

// Red sits in bits 24 to 31, green in 16 to 23, blue in 0 to 7, and bits 8 to 15 stay zero.
// Components are clamped to 0 to 1 and cut, not rounded: red 1, green 0.5, blue 0 gives 255, 127,
// 0, packed as 0xFF7F0000.
uint32_t SlideshowPackColor(double red, double green, double blue) {
  auto byte = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 1.0) * 255.0); };
  return (byte(red) << 24) | ((byte(green) << 16) & 0x00FF0000u) | (byte(blue) & 0xFFu);
}

// Must use the same bit positions as SlideshowPackColor; bits 8 to 15 are ignored.
void SlideshowUnpackColor(uint32_t packed, double* red, double* green, double* blue) {
  *red = (packed >> 24) / 255.0;
  *green = ((packed >> 16) & 0xFF) / 255.0;
  *blue = (packed & 0xFF) / 255.0;
}

// Values that depend on a switch are written only while it is on, so a snapshot with captions off
// has no text or font elements. The reader tests the same switches.
void WriteSlideShowSnapshot(XMLDocument& document, const SlideDialogSettings& s) {
  xmlNodePtr root = document.CreateRootElement(kSlideShowSnapshotRoot);
  if (!root) return;
  document.AddIntChild(root, "RenderTextCheckbox", s.renderText);
  if (s.renderText != 0) {
    document.AddTextChild(root, "RenderText", s.text);
    document.AddTextChild(root, "RenderNumLines", s.numLines);
    document.AddTextChild(root, "FontSize", s.fontSize);
    document.AddUnsignedChild(root, "FontColor", s.fontColor);
    document.AddTextChild(root, "FontName", s.fontName);
  }
  document.AddIntChild(root, "FadeCheckbox", s.fade);
  if (s.fade != 0) {
    document.AddIntChild(root, "FadeSpeedSlider", s.fadeSpeed);
    document.AddUnsignedChild(root, "FadeColor", s.fadeColor);
  }
  document.AddIntChild(root, "WaitForKeypressRadio", s.waitKey);
  document.AddIntChild(root, "DelayTimeRadio", s.delayRadio);
  // The delay text goes along only when the delay radio is chosen.
  if (s.delayRadio != 0) document.AddTextChild(root, "DelaySeconds", s.delaySeconds);
  document.AddIntChild(root, "LoopCheckbox", s.loop);
  document.AddIntChild(root, "ShufflePlaybackCheckbox", s.shuffle);
  document.AddIntChild(root, "ApplyCropCheckbox", s.crop);
}

// Returns false, with s untouched, when the root is missing or has another name. Otherwise s is
// overwritten in part: values behind a switch that is off keep what the caller passed in, and
// playSounds is not part of the snapshot.
bool ReadSlideShowSnapshot(XMLDocument& document, SlideDialogSettings& s) {
  xmlNodePtr root = document.GetRootElement();
  if (!root || document.GetNodeName(root) != kSlideShowSnapshotRoot) return false;
  const SnapshotFields fields{document, root};
  s.renderText = fields.Integer("RenderTextCheckbox", 0);
  if (s.renderText != 0) {
    s.text = fields.Text("RenderText");
    // If these elements are missing, the empty texts later convert to 1 line and font size 5.
    s.numLines = fields.Text("RenderNumLines");
    s.fontSize = fields.Text("FontSize");
    s.fontColor = fields.Colour("FontColor", kSlideshowWhite);
    s.fontName = fields.Text("FontName");
  }
  // The fallbacks in this reader are separate from the defaults in the row table; changing one
  // does not change the other.
  s.fade = fields.Integer("FadeCheckbox", 1);
  if (s.fade != 0) {
    s.fadeSpeed = fields.Integer("FadeSpeedSlider", 2000);
    s.fadeColor = fields.Colour("FadeColor", 0);
  }
  s.waitKey = fields.Integer("WaitForKeypressRadio", 0);
  s.delayRadio = fields.Integer("DelayTimeRadio", 1);
  if (s.delayRadio != 0) s.delaySeconds = fields.Text("DelaySeconds");
  s.loop = fields.Integer("LoopCheckbox", 0);
  s.shuffle = fields.Integer("ShufflePlaybackCheckbox", 0);
  s.crop = fields.Integer("ApplyCropCheckbox", 0);
  return true;
}

// Unlike the slide-show snapshot, the delay is written unconditionally, as this feature has no
// key-wait choice. Shuffle is stored under the redisplay switch.
void WritePhotoDisplayerSnapshot(XMLDocument& document, const PhotoDisplayerSettings& s) {
  xmlNodePtr root = document.CreateRootElement(kPhotoDisplayerSnapshotRoot);
  if (!root) return;
  document.AddTextChild(root, "DisplayFolder", s.folder);
  document.AddIntChild(root, "FadeCheckbox", s.fade);
  if (s.fade != 0) {
    document.AddIntChild(root, "FadeSpeedSlider", s.fadeSpeed);
    document.AddUnsignedChild(root, "FadeColor", s.fadeColor);
  }
  document.AddIntChild(root, "ApplyCropCheckbox", s.crop);
  document.AddTextChild(root, "DelaySeconds", s.delaySeconds);
  document.AddIntChild(root, "RedisplayPhotosCheckbox", s.redisplay);
  if (s.redisplay != 0) {
    document.AddTextChild(root, "RedisplaySeconds", s.redisplaySeconds);
    document.AddIntChild(root, "RedisplayShuffleCheckbox", s.shuffle);
  }
}

// Works like ReadSlideShowSnapshot: a wrong root leaves s alone, and fade or redisplay details are
// replaced only if their switch reads as on.
bool ReadPhotoDisplayerSnapshot(XMLDocument& document, PhotoDisplayerSettings& s) {
  xmlNodePtr root = document.GetRootElement();
  if (!root || document.GetNodeName(root) != kPhotoDisplayerSnapshotRoot) return false;
  const SnapshotFields fields{document, root};
  s.folder = fields.Text("DisplayFolder");
  s.fade = fields.Integer("FadeCheckbox", 1);
  if (s.fade != 0) {
    s.fadeSpeed = fields.Integer("FadeSpeedSlider", 2000);
    s.fadeColor = fields.Colour("FadeColor", 0);
  }
  s.crop = fields.Integer("ApplyCropCheckbox", 1);
  s.delaySeconds = fields.Text("DelaySeconds");
  s.redisplay = fields.Integer("RedisplayPhotosCheckbox", 1);
  // With redisplay off, shuffle and redisplaySeconds keep the caller's values, matching what the
  // writer leaves out.
  if (s.redisplay != 0) {
    s.shuffle = fields.Integer("RedisplayShuffleCheckbox", 1);
    s.redisplaySeconds = fields.Text("RedisplaySeconds");
  }
  return true;
}
