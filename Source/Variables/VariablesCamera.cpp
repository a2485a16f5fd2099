// Camera exposure, lens and camera identification codes.
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "Foundation/StringUtils.h"
#include "Records/KIVImageInfo.h"
#include "Variables/ExpandVariables.h"
#include "Variables/VariableGroups.h"

namespace {

// Equals 1 / ln 2, so a natural logarithm times this factor is a base-2 logarithm: ln 8 is about
// 2.0794, which gives 3.
constexpr double kLog2Factor = 1.44269504089;
// The two "not recorded" marks differ by field. Aperture and brightness use -9999, shutter speed
// and compensation use +9999, so a test against the wrong one lets a missing value through as a
// number.
constexpr float kUnknownLow = -9999.0f;
constexpr float kUnknownHigh = 9999.0f;

// Needs x above 0, which is why callers test isoSpeed before they come here.
float Log2(double x) { return static_cast<float>(std::log(x) * kLog2Factor); }

// APEX aperture value, 2 * log2(f-number), so f/8 gives 6. A recorded value wins, and the f-number
// is used only when it is missing. With neither, the -9999 mark itself is returned and the caller
// has to test for it.
float ApertureValue(const KIVCameraSettings& c) {
  if (c.apertureValue == kUnknownLow && c.fNumber > 0) return static_cast<float>(2.0 * std::log(c.fNumber) * kLog2Factor);
  return c.apertureValue;
}

// APEX time value, -log2(seconds), so 1/8 s gives 3. It follows the same order as ApertureValue,
// but its "missing" result is +9999.
float ShutterSpeedValue(const KIVCameraSettings& c) {
  if (c.shutterSpeedValue == kUnknownHigh && c.exposureTime > 0)
    return static_cast<float>(-std::log(c.exposureTime) * kLog2Factor);
  return c.shutterSpeedValue;
}

bool IsUsableEV(float ev) { return ev != kUnknownLow && ev >= -99.0f && ev <= 99.9f; }

// The sortable form adds 100 because negative numbers do not sort as text: -2 becomes "098.00" and
// 5 becomes "105.00", in the right order. The display form keeps the sign and one decimal.
void FormatAPEX(float v, bool sortable, std::string& value) {
  value = sortable ? StringPrintf("%06.2f", v + 100.0f) : StringPrintf("%.1f", v);
}

// Fields that are copied as text, without formatting. Several code names share one entry, so a new
// alias needs only a row in TextCodes, while a new field also needs a case in TextValue.
enum class Text {
  ISOExpansion, LensType, Program, Quality, WhiteBalance, WhiteMode, Sharpness, ToneComp, FocusMode,
  ColorMode, Make, Model, Serial, Owner, Software, Artist, TIFFCopyright, Description, Comment, UniqueID,
};

const std::unordered_map<std::string_view, Text>& TextCodes() {
  using T = Text;
  // Built once, on the first call, and only read afterwards, so expanding threads can share it.
  // The string_view keys point at literals that live as long as the program; a key made from a
  // temporary string would dangle.
  static const std::unordered_map<std::string_view, Text> codes = {
      {"isox", T::ISOExpansion},  {"lenstype", T::LensType},    {"lt", T::LensType},
      {"program", T::Program},    {"mode", T::Program},         {"prgm", T::Program},
      {"quality", T::Quality},    {"qlty", T::Quality},         {"whitebalance", T::WhiteBalance},
      {"white", T::WhiteBalance}, {"whit", T::WhiteBalance},    {"baln", T::WhiteBalance},
      {"whitemode", T::WhiteMode}, {"whim", T::WhiteMode},      {"sharpness", T::Sharpness},
      {"shrp", T::Sharpness},     {"tonecomp", T::ToneComp},    {"tone", T::ToneComp},
      {"focusmode", T::FocusMode}, {"focus", T::FocusMode},     {"fmod", T::FocusMode},
      {"colormode", T::ColorMode}, {"cmod", T::ColorMode},      {"make", T::Make},
      {"model", T::Model},        {"modl", T::Model},           {"serialnum", T::Serial},
      {"serial", T::Serial},      {"snum", T::Serial},          {"owner", T::Owner},
      {"ownr", T::Owner},         {"user", T::Owner},           {"firmware", T::Software},
      {"firm", T::Software},      {"software", T::Software},    {"soft", T::Software},
      {"artist", T::Artist},      {"arti", T::Artist},          {"tiffcopyright", T::TIFFCopyright},
      {"tifc", T::TIFFCopyright}, {"description", T::Description}, {"desc", T::Description},
      {"comment", T::Comment},    {"cmnt", T::Comment},         {"uniqueid", T::UniqueID},
      {"uniq", T::UniqueID},
  };
  return codes;
}

// Returns the raw text of the field. The conversion to UTF-8 is left to ExpandCameraCode, because
// the description must not go through it.
std::string TextValue(Text t, const KIVImageInfoRec& info) {
  const KIVCameraSettings& c = info.camera;
  switch (t) {
    case Text::ISOExpansion: return c.isoExpansion;
    case Text::LensType: return c.lensModel;
    case Text::Program: return c.exposureProgramName;
    case Text::Quality: return c.cameraQuality;
    case Text::WhiteBalance: return c.whiteBalance;
    case Text::WhiteMode: return c.whiteBalanceMode;
    case Text::Sharpness: return c.sharpness;
    case Text::ToneComp: return c.toneCompensation;
    case Text::FocusMode: return c.focusMode;
    case Text::ColorMode: return c.colorMode;
    case Text::Make: return info.cameraMake.str();
    case Text::Model: return info.cameraModel.str();
    case Text::Serial: return info.serialNumber.str();
    case Text::Owner: return info.ownerName.str();
    case Text::Software: return info.software.str();
    case Text::Artist: return info.artist.str();
    case Text::TIFFCopyright: return info.copyright.str();
    case Text::Description: return info.imageDescription.str();
    case Text::Comment: return info.userComment.str();
    case Text::UniqueID: return info.imageUniqueID;
  }
  return "";
}

// Folds ASCII letters only and so does not depend on the locale. A text shorter than the prefix
// fails, and an empty prefix matches anything.
bool StartsWithIgnoringCase(const std::string& text, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i) {
    if (i >= text.size()) return false;
    char a = text[i], b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// Zero counts as no distance and leaves value as it was. For 2.5 m the display text is "2.50", or
// "8.20" in feet, and the sortable one is "0002.500", padded with zeros so that text order follows
// distance.
void FormatDistance(float metres, bool feet, bool sortable, std::string& value) {
  if (metres == 0) return;
  const float v = feet ? metres * 3.2808399200439453f : metres;
  value = StringPrintf(sortable ? "%08.3f" : "%.2f", v);
}

// The numeric codes; false for a code that is none of them.
bool NumericValue(const std::string& code, const KIVImageInfoRec& info, bool sortable, std::string& value) {
  // The codes tested in this chain must match the set in IsNumericCode, which ExpandCameraCode
  // asks first. A code added only here is never reached, and one added only there is accepted but
  // gets no value. Branches without usable data leave value alone and still answer true.
  const KIVCameraSettings& c = info.camera;
  if (code == "iso") {
    if (c.isoSpeed) FormatVariableNumber(static_cast<int32_t>(c.isoSpeed), value, sortable, 5);
  } else if (code == "sv") {
    // APEX speed value, log2(ISO * 0.32): ISO 100 gives log2(32) = 5 and ISO 400 gives 7.
    if (c.isoSpeed) FormatAPEX(Log2(static_cast<double>(c.isoSpeed) * 0.32), sortable, value);
  } else if (code == "av") {
    const float av = ApertureValue(c);
    if (av != kUnknownLow) FormatAPEX(av, sortable, value);
  } else if (code == "tv") {
    const float tv = ShutterSpeedValue(c);
    if (tv != kUnknownHigh) FormatAPEX(tv, sortable, value);
  } else if (code == "aperture" || code == "aper" || code == "f") {
    FormatAperture(value, &info, sortable);
  } else if (code == "shutter" || code == "shut" || code == "ss") {
    FormatShutterSpeed(value, &info, sortable);
  } else if (code == "ev") {
    const float ev = ComputeExposureValue(&info);
    if (IsUsableEV(ev)) FormatAPEX(ev, sortable, value);
  } else if (code == "ev100") {
    const float ev = ComputeExposureValue(&info);
    if (c.isoSpeed && IsUsableEV(ev)) {
      const float sv = Log2(static_cast<double>(c.isoSpeed) * 0.32);
      // Refers the exposure value to ISO 100, whose speed value is 5. With EV 12 at ISO 400 the
      // speed value is 7, so the result is 12 - (7 - 5) = 10, printed as "10.00" or, sortable,
      // "110.00". At ISO 100 nothing changes.
      const float v = ev - (sv + -5.0f);
      value = sortable ? StringPrintf("%06.2f", v + 100.0f) : StringPrintf("%.2f", v);
    }
  } else if (code == "brightness" || code == "brit" || code == "bv") {
    FormatBrightnessValue(value, &info, sortable);
  } else if (code == "comp") {
    FormatCompensation(value, c.exposureBias, sortable);
  } else if (code == "flashcomp" || code == "fcmp") {
    FormatCompensation(value, c.flashCompensation, sortable);
  } else if (code == "flash" || code == "flsh") {
    FormatFlash(value, c.flash, sortable);
  } else if (code == "lens") {
    FormatFocalLength(value, c.focalLength, sortable);
  } else if (code == "lens35" || code == "35mm") {
    FormatFocalLength(value, c.focalLength35mm, sortable);
  } else if (code == "lenstypenum" || code == "ltnm") {
    value = StringPrintf("%d", static_cast<int>(c.lensTypeNumber));
  } else if (code == "d" || code == "dm") {
    FormatDistance(c.subjectDistance, false, sortable, value);
  } else if (code == "df") {
    FormatDistance(c.subjectDistance, true, sortable, value);
  } else if (code == "meteringmode" || code == "mmod") {
    FormatMeteringMode(value, c.meteringMode, sortable);
  } else if (code == "lightsource" || code == "lsrc") {
    FormatLightSource(value, c.lightSource, sortable);
  } else if (code == "actuations" || code == "act") {
    if (info.shutterCount) FormatVariableNumber(static_cast<int32_t>(info.shutterCount), value, sortable, 8);
  } else if (code == "id") {
    // The field that serves as the id depends on the make: the owner name for Canon, the user
    // comment for Nikon. Other makes leave value untouched. The prefix test also accepts longer
    // make texts such as "NIKON CORPORATION".
    if (StartsWithIgnoringCase(info.cameraMake.str(), "Canon")) value = info.ownerName.str();
    else if (StartsWithIgnoringCase(info.cameraMake.str(), "NIKON")) value = info.userComment.str();
  } else {
    return false;
  }
  return true;
}

bool IsNumericCode(const std::string& code) {
  // Only the keys matter; the mapped zeros are never read. The set lets ExpandCameraCode recognise
  // a numeric code even without an image record, when NumericValue cannot be called.
  static const std::unordered_map<std::string_view, int> codes = {
      {"iso", 0},  {"sv", 0},   {"av", 0},     {"tv", 0},   {"aperture", 0}, {"aper", 0},    {"f", 0},
      {"shutter", 0}, {"shut", 0}, {"ss", 0},  {"ev", 0},   {"ev100", 0},    {"brightness", 0}, {"brit", 0},
      {"bv", 0},   {"comp", 0}, {"flashcomp", 0}, {"fcmp", 0}, {"flash", 0}, {"flsh", 0},    {"lens", 0},
      {"lens35", 0}, {"35mm", 0}, {"lenstypenum", 0}, {"ltnm", 0}, {"d", 0}, {"dm", 0},    {"df", 0},
      {"meteringmode", 0}, {"mmod", 0}, {"lightsource", 0}, {"lsrc", 0}, {"actuations", 0}, {"act", 0},
      {"id", 0},
  };
  return codes.count(code) != 0;
}

}  // namespace

float ComputeExposureValue(const KIVImageInfoRec* info) {
  if (!info) return kUnknownLow;
  const KIVCameraSettings& c = info->camera;
  // Uses the recorded APEX pair only when both halves exist, and otherwise derives both from
  // f-number and exposure time. One recorded half is never mixed with one derived half. For f/8 at
  // 1/8 s either way gives 6 + 3 = 9. The sum is not range-checked here; the callers in this file
  // do that with IsUsableEV.
  if (c.apertureValue != kUnknownLow && c.shutterSpeedValue != kUnknownHigh)
    return c.apertureValue + c.shutterSpeedValue;
  if (c.fNumber > 0 && c.exposureTime > 0)
    return static_cast<float>(2.0 * std::log(c.fNumber) * kLog2Factor - std::log(c.exposureTime) * kLog2Factor);
  return kUnknownLow;
}

void FormatTrimmedDecimal(std::string& value, float x) {
  // Compares by truncation whether the first decimal is zero: 50.0 gives 500 and 500, so "50"; 2.8
  // gives 20 and 28, so "2.8"; 8.04 gives 80 and 80, so "8". A value like 7.99 gives 70 and 79 and
  // prints as "8.0".
  const bool whole = static_cast<int>(x) * 10 == static_cast<int>(x * 10.0f);
  value = StringPrintf(whole ? "%.0f" : "%.1f", x);
}

void FormatAperture(std::string& value, const KIVImageInfoRec* info, bool sortable) {
  value.clear();
  if (!info) return;
  const KIVCameraSettings& c = info->camera;
  float f = c.fNumber;
  // Reverses the APEX formula when no f-number is recorded: an aperture value of 6 gives 2 to the
  // power 3, so f/8.
  if (f == 0 && c.apertureValue != kUnknownLow) f = static_cast<float>(std::pow(2.0, c.apertureValue * 0.5));
  if (f == 0) return;
  // Tested before the "Lo" and "HI" limits so that the sortable text remains a number, for example
  // "02.8".
  if (sortable) value = StringPrintf("%04.1f", f);
  else if (f <= 0.1f) value = "Lo";
  else if (f >= 1000.0f) value = "HI";
  else FormatTrimmedDecimal(value, f);
}

void FormatShutterSpeed(std::string& value, const KIVImageInfoRec* info, bool sortable) {
  value.clear();
  if (!info) return;
  const KIVCameraSettings& c = info->camera;
  float t = c.exposureTime;
  if (t == 0 && c.shutterSpeedValue != kUnknownHigh) t = static_cast<float>(std::pow(2.0, -c.shutterSpeedValue));
  if (t == 0) return;
  // The sortable form is plain seconds with leading zeros and comes before the special words, so
  // "Bulb" sorts by its number too: 1/125 s becomes "0000.008000".
  if (sortable) {
    value = StringPrintf("%011.6f", t);
    return;
  }
  // These exact values select a word and must be tested before the ranges below, which would print
  // 10000 as a long exposure and 0.00001 as a fraction. Negative times must also be caught before
  // the test for less than 1.
  if (t == 10000.0f) {
    value = "Bulb";
  } else if (t == 1000.0f) {
    value = "Lo";
  } else if (t == 0.00001f) {
    value = "HI";
  } else if (t < 0) {
    value = "0";
  } else if (t < 1) {
    const float r = 1.0f / t;
    // The limit is 1/2.9. Above it the divisor is small enough for its decimal to matter: 0.4 s
    // gives "1/2.5". A divisor of 2.0 is excepted and prints "1/2". Shorter times round to a whole
    // divisor, so 0.008 s gives "1/125".
    if (static_cast<double>(t) > 0.3448275862068966 && static_cast<int>(10.0f * r) != 20)
      value = StringPrintf("1/%.1f", r);
    else
      value = StringPrintf("1/%d", static_cast<int>(r + 0.5f));
  } else {
    const int tenths = static_cast<int>(10.0f * t);
    // Mirrors the rule for fractions: below 2.9 s one decimal is kept unless it is zero, so 1.3
    // gives "1.3" and 2 gives "2". Longer times round to whole seconds, 3.2 to "3".
    if (t < 2.9f && tenths != 10 && tenths != 20) value = StringPrintf("%.1f", t);
    else value = StringPrintf("%d", static_cast<int>(t + 0.5f));
  }
}

void FormatBrightnessValue(std::string& value, const KIVImageInfoRec* info, bool sortable) {
  value.clear();
  if (!info) return;
  const KIVCameraSettings& c = info->camera;
  float b = c.brightnessValue;
  // Written as a negated range so that NaN also counts as unusable. The brightness is then derived
  // as exposure value minus speed value: EV 13 at ISO 100 gives 13 - 5 = 8. Without an ISO or a
  // usable exposure value the text stays empty.
  if (!(b != kUnknownLow && b > -99.0f && b < 99.0f)) {
    if (c.isoSpeed == 0) return;
    const float ev = ComputeExposureValue(info);
    if (!IsUsableEV(ev)) return;
    const float minusSv = static_cast<float>(std::log(static_cast<double>(c.isoSpeed) * 0.32) * -kLog2Factor);
    b = ev + minusSv;
  }
  FormatAPEX(b, sortable, value);
}

void FormatCompensation(std::string& value, float compensation, bool sortable) {
  value.clear();
  if (compensation == kUnknownHigh) return;
  // Adding 50 keeps negative steps in text order: -1.3 becomes "48.7" and +0.7 becomes "50.7". In
  // the display form zero is handled apart, since the signed format would print "+0.0".
  if (sortable) value = StringPrintf("%04.1f", compensation + 50.0f);
  else value = compensation == 0 ? "0.0" : StringPrintf("%+4.1f", compensation);
}

void FormatFocalLength(std::string& value, float focalLength, bool sortable) {
  value.clear();
  if (focalLength == 0) return;
  if (sortable) value = StringPrintf("%05.1f", focalLength);
  else FormatTrimmedDecimal(value, focalLength);
}

void FormatMeteringMode(std::string& value, int code, bool sortable) {
  static const char* const kTexts[] = {"unknown", "average", "center-weighted average", "spot",
                                       "multi-spot", "multi-segment", "partial"};
  value.clear();
  // Admits 0 to 6 and 255 only, which keeps the index inside the seven texts. 255 has no slot and
  // must be tested before the lookup.
  if (code < 0 || (code >= 7 && code != 255)) return;
  if (sortable) value = StringPrintf("%02d", code);
  else value = code == 255 ? "other" : kTexts[code];
}

void FormatLightSource(std::string& value, int code, bool sortable) {
  // The position is the code, so the empty entries at 5 to 8 hold their places and must stay.
  // Those codes display as empty but still have a sortable number such as "05".
  static const char* const kTexts[] = {
      "unknown", "daylight", "fluorescent", "tungsten", "flash", "", "", "", "",
      "fine weather", "cloudy weather", "shade", "daylight fluorescent", "day white fluorescent",
      "cool white fluorescent", "white fluorescent", "warm white fluorescent", "standard light A",
      "standard light B", "standard light C", "D55", "D65", "D75", "D50", "ISO studio tungsten"};
  value.clear();
  if (code < 0 || (code >= 25 && code != 255)) return;
  if (sortable) value = StringPrintf("%02d", code);
  else value = code == 255 ? "other light source" : kTexts[code];
}

void FormatFlash(std::string& value, uint16_t flash, bool sortable) {
  static const std::unordered_map<uint16_t, const char*> kTexts = {
      {0x00, "no flash"},
      {0x01, "fired"},
      {0x05, "fired, return not detected"},
      {0x07, "fired, return detected"},
      {0x09, "on"},
      {0x0D, "on, return not detected"},
      {0x0F, "on, return detected"},
      {0x10, "off"},
      {0x18, "auto, did not fire"},
      {0x19, "auto, fired"},
      {0x1D, "auto, fired, return not detected"},
      {0x1F, "auto, fired, return detected"},
      {0x20, "no flash function"},
      {0x41, "fired, red-eye reduction"},
      {0x45, "fired, red-eye reduction, return not detected"},
      {0x47, "fired, red-eye reduction, return detected"},
      {0x49, "on, red-eye reduction"},
      {0x4D, "on, red-eye reduction, return not detected"},
      {0x4F, "on, red-eye reduction, return detected"},
      {0x59, "auto, fired, red-eye reduction"},
      {0x5D, "auto, fired, red-eye reduction, return not detected"},
      {0x5F, "auto, fired, red-eye reduction, return detected"},
  };
  value.clear();
  if (sortable) {
    value = StringPrintf("%02d", static_cast<int>(flash));
    return;
  }
  // The flags are looked up as one whole number, not bit by bit, so a combination without a row
  // gives an empty text. The sortable form prints the number for any combination, 0x19 as "25".
  if (auto it = kTexts.find(flash); it != kTexts.end()) value = it->second;
}

bool ExpandCameraCode(const VariableCodeRequest& r, std::string& value) {
  const std::string& code = r.lowerCode;
  const auto& texts = TextCodes();
  const auto text = texts.find(code);
  if (text == texts.end()) {
    // The answer depends on the code alone: a known code returns true even without an image
    // record, and false is kept for names found in neither list.
    if (!IsNumericCode(code)) return false;
    if (r.info) NumericValue(code, *r.info, r.sortable, value);
    // Needed for "id", which copies a camera text. The numeric results are plain ASCII, which is
    // the same in Mac Roman and UTF-8, so they pass through unchanged.
    MacRomanToUTF8(value);
    return true;
  }
  if (!r.info) return true;
  value = TextValue(text->second, *r.info);
  // The image description is written as UTF-8; every other camera text is Mac Roman.
  if (text->second != Text::Description) MacRomanToUTF8(value);
  return true;
}
