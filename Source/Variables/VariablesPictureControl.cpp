// Nikon Picture Control settings and the colour profile's name, gamma and
// chromaticities.
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "Foundation/StringUtils.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Variables/VariableGroups.h"

namespace {

// The maker note's Picture Control block as the record keeps it: a 4-byte version,
// the name (20 bytes, zero-padded), the base name (20 bytes), then the ten settings.
constexpr size_t kNameOffset = 4;
// A name may fill all 20 bytes and then has no terminating zero, so reads must be bounded by this
// length.
constexpr size_t kNameLength = 20;
constexpr size_t kSettingsOffset = 48;
constexpr int kSettingCount = 10;

// Stops at the first zero byte or after 20 bytes, whichever comes first. The record must not be
// null; both callers check it.
std::string PictureControlName(KIVLocalImageInfoRec* local) {
  const char* name = reinterpret_cast<const char*>(local->pictureControlData + kNameOffset);
  return std::string(name, strnlen(name, kNameLength));
}

// The numbers serve twice: as the byte offset from kSettingsOffset and as the case selector in
// FormatPictureControl. For example "pcfe" is 7, so it reads byte 55 and takes the filter branch.
const std::unordered_map<std::string_view, int>& PictureControlCodes() {
  static const std::unordered_map<std::string_view, int> codes = {
      {"pcad", 0}, {"pcqa", 1}, {"pcsh", 2}, {"pccn", 3}, {"pcbr", 4},
      {"pcsa", 5}, {"pchu", 6}, {"pcfe", 7}, {"pcte", 8}, {"pcts", 9},
  };
  return codes;
}

const std::unordered_map<std::string_view, int>& ChromaticityCodes() {
  static const std::unordered_map<std::string_view, int> codes = {
      {"wpx", 0}, {"wpy", 1}, {"prrx", 2}, {"prry", 3}, {"prgx", 4}, {"prgy", 5}, {"prbx", 6}, {"prby", 7},
  };
  return codes;
}

// The order must match the numbers in ChromaticityCodes. The index is not checked here, as it
// comes from that table.
float Chromaticity(const KIVColorSpaceInfo& c, int index) {
  const float values[] = {c.whiteX, c.whiteY, c.redX, c.redY, c.greenX, c.greenY, c.blueX, c.blueY};
  return values[index];
}

void ProfileName(KIVPrefs* prefs, KIVImageInfoRec* info, std::string& value) {
  if (KIVIsLabImage(info)) {
    value = "Lab";
    return;
  }
  std::string name;
  const int status = KIVGetProfileName(prefs ? prefs : &KIVPrefs::GetGlobalKIVPrefs(), info, name, false);
  if (status == 15) value = "undefined";
  else if (status != 0) value = "(no name) (embedded)";
  else value = info->profileKind == 1 ? name + " (embedded)" : name;
}

}  // namespace

// Clearing first means that an early return or a byte outside a name table gives empty text. A
// record with an empty name counts as having no settings at all.
void FormatPictureControl(std::string& value, KIVImageInfoRec* info, int index) {
  value.clear();
  KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(info);
  if (!local || PictureControlName(local).empty() || index < 0 || index >= kSettingCount) return;
  const int v = local->pictureControlData[kSettingsOffset + static_cast<size_t>(index)];
  if (index == 0) {
    static const char* const kAdjust[] = {"Default Settings", "Quick Adjust", "Full Control"};
    if (v <= 2) value = kAdjust[v];
  } else if (index == 7) {
    static const char* const kFilter[] = {"Off", "Yellow", "Orange", "Red", "Green"};
    // Numbers are stored with 128 added, so byte 130 becomes 2 and gives "Orange".
    const int f = v - 128;
    if (f >= 0 && f <= 4) value = kFilter[f];
  } else if (index == 8) {
    static const char* const kToning[] = {"B&W", "Sepia", "Cyanotype", "Red", "Yellow",
                                          "Green", "Blue-green", "Blue", "Purple-blue", "Red-purple"};
    const int t = v - 128;
    if (t >= 0 && t <= 9) value = kToning[t];
  } else if (v != 0xFF) {
    // The same shift makes signed values: byte 131 prints "3" and byte 125 prints "-3". 0xFF gives
    // no text.
    value = StringPrintf("%d", v - 128);
  }
}

void FormatGamma(std::string& value, float gamma) {
  // Exactly -1 stands for no gamma and gives empty text.
  value = gamma == -1.0f ? std::string() : StringPrintf("%3.1f", gamma);
}

void FormatChromaticity(std::string& value, float coordinate) {
  // Zero is a valid coordinate and prints "0.0000"; a negative one gives empty text.
  value = coordinate < 0 ? std::string() : StringPrintf("%6.4f", coordinate);
}

// True means that the code belongs to this group, even if the photo has nothing to show for it;
// false is returned for an unknown code alone.
bool ExpandPictureControlICCCode(const VariableCodeRequest& r, std::string& value) {
  const std::string& code = r.lowerCode;
  const auto& settings = PictureControlCodes();
  const auto& chromaticities = ChromaticityCodes();
  if (code == "pcnm") {
    if (KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(r.info)) value = PictureControlName(local);
  } else if (auto s = settings.find(code); s != settings.end()) {
    FormatPictureControl(value, r.info, s->second);
  } else if (code == "gamma" || code == "gama") {
    if (r.info) FormatGamma(value, r.info->colorSpaceInfo.gamma);
  } else if (code == "icc") {
    if (r.info) ProfileName(r.prefs, r.info, value);
  } else if (auto c = chromaticities.find(code); c != chromaticities.end()) {
    if (r.info) FormatChromaticity(value, Chromaticity(r.info->colorSpaceInfo, c->second));
  } else {
    return false;
  }
  MacRomanToUTF8(value);
  return true;
}
