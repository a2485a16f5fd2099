/*
 * Moves the crop settings between a CropSettings copy, the stored preferences and an XML snapshot,
 * and words them for display. The constructor fills the copy from the preferences; changes to it,
 * ReadSnapshot included, stay in the copy until MakeCurrent stores them. Ratio numbers are checked
 * against 1 to 100 when a snapshot is read and clamped when text is made, but not when they are
 * loaded, stored or taken from a crop.
 */
#include "Preview/CropSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Foundation/KIVDefaults.h"
#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesApplication.h"

namespace {

const char* OnOff(bool on) { return on ? "on" : "off"; }

}  // namespace

// Without preferences the defaults of the class stand: unconstrained, 10 x 8, opacity 0.5.
CropSettings::CropSettings() {
  CPreferences* p = CPreferences::GetPreferences();
  if (!p) return;
  constrained = StoredApplicationSetting(p, &ApplicationSettings::cropIsConstrained);
  width = StoredApplicationSetting(p, &ApplicationSettings::cropConstrainedWidth);
  height = StoredApplicationSetting(p, &ApplicationSettings::cropConstrainedHeight);
  shielded = StoredApplicationSetting(p, &ApplicationSettings::shieldCropInPreview);
  shieldOpacity = StoredApplicationSetting(p, &ApplicationSettings::shieldCropOpacity);
  showOverlay = StoredApplicationSetting(p, &ApplicationSettings::overlayCropInPreview);
  showCrosshair = StoredApplicationSetting(p, &ApplicationSettings::showCropCrosshairInPreview);
}

void CropSettings::MakeCurrent() const {
  CPreferences* p = CPreferences::GetPreferences();
  if (!p) return;
  StoreApplicationSetting(p, &ApplicationSettings::cropIsConstrained, constrained);
  StoreApplicationSetting(p, &ApplicationSettings::cropConstrainedWidth, width);
  StoreApplicationSetting(p, &ApplicationSettings::cropConstrainedHeight, height);
  StoreApplicationSetting(p, &ApplicationSettings::shieldCropInPreview, shielded);
  StoreApplicationSetting(p, &ApplicationSettings::shieldCropOpacity, shieldOpacity);
  StoreApplicationSetting(p, &ApplicationSettings::overlayCropInPreview, showOverlay);
  StoreApplicationSetting(p, &ApplicationSettings::showCropCrosshairInPreview, showCrosshair);
}

void CropSettings::SetConstraintFromCrop(const KIVNormalizedCrop& crop) {
  if (crop.hasRatio) {
    constrained = true;
    width = crop.ratioWidth;
    height = crop.ratioHeight;
  } else {
    constrained = false;
  }
}

void CropSettings::GetAll(bool& c, double& w, double& h, bool& s, double& o, bool& ov, bool& ch) const {
  c = constrained, w = width, h = height, s = shielded, o = shieldOpacity, ov = showOverlay, ch = showCrosshair;
}

std::string FormatCropRatioNumber(double& value) {
  // Written as a negation because every ordered comparison with NaN is false; NaN must be gone
  // before lround, which has no defined result for it.
  if (!(value >= 1)) value = 1;  // NaN too
  if (value > 100) value = 100;
  // Rounding the scaled number as a whole lets a carry reach the integer part: 2.99999 becomes
  // 30000 and prints as 3, while 1.23456 becomes 12346 and prints as 1.2346. The caller's value is
  // clamped but not rounded.
  const long scaled = std::lround(value * 10000);
  const long whole = scaled / 10000, fraction = scaled % 10000;
  char text[32];
  if (fraction == 0) {
    std::snprintf(text, sizeof text, "%ld", whole);
  } else {
    char digits[8];
    // The padding keeps leading zeros: 1.05 leaves a fraction of 500, written 0500 and trimmed to
    // 05. Without it the text would read 1.5.
    std::snprintf(digits, sizeof digits, "%04ld", fraction);
    std::string d = digits;
    while (!d.empty() && d.back() == '0') d.pop_back();
    std::snprintf(text, sizeof text, "%ld.%s", whole, d.c_str());
  }
  return text;
}

std::string CropSettings::GetSummaryText(int q) const {
  char text[160];
  if (!constrained) {
    std::snprintf(text, sizeof text, "Unconstrained, Grid:%s Shield:%s", OnOff(showOverlay), OnOff(shielded));
    return text;
  }
  // Copies, because the formatter clamps its argument in place and this method must not change the
  // settings.
  double w = width, h = height;
  // With a ratio of 10 x 8, q = 1 gives "8 x 10"; values of q other than 1 and 3 keep the order.
  const bool swap = q == 1 || q == 3;
  const std::string first = FormatCropRatioNumber(swap ? h : w), second = FormatCropRatioNumber(swap ? w : h);
  std::snprintf(text, sizeof text, "Constrained: %s x %s, Grid:%s Shield:%s", first.c_str(), second.c_str(),
                OnOff(showOverlay), OnOff(shielded));
  return text;
}

bool CropSettings::WriteSnapshot(XMLDocument& document) const {
  xmlNodePtr root = document.CreateRootElement("PreviewCropSettings");
  if (!root) return false;
  // ReadSnapshot accepts only exactly 1 as constrained. The two ratio numbers are written even
  // when unconstrained, but reading such a snapshot back sets both to 1.
  document.AddUnsignedChild(root, "CropIsConstrained", constrained ? 1 : 0);
  document.AddDoubleChild(root, "CropWidth", width);
  document.AddDoubleChild(root, "CropHeight", height);
  document.AddUnsignedChild(root, "CropIsShielded", shielded ? 1 : 0);
  document.AddDoubleChild(root, "ShieldOpacity", shieldOpacity);
  document.AddUnsignedChild(root, "ShowOverlay", showOverlay ? 1 : 0);
  document.AddUnsignedChild(root, "ShowCrosshair", showCrosshair ? 1 : 0);
  return true;
}

bool CropSettings::ReadSnapshot(const XMLDocument& document) {
  xmlNodePtr root = document.GetRootElement();
  if (!root || document.GetNodeName(root) != "PreviewCropSettings") return false;
  // The shield, overlay, crosshair and opacity start from the current values, so one that its read
  // leaves untouched is kept.
  uint32_t isConstrained = 0, isShielded = shielded ? 1 : 0, overlay = showOverlay ? 1 : 0,
           crosshair = showCrosshair ? 1 : 0;
  double w = 1, h = 1, opacity = shieldOpacity;
  const bool constrainedRead = XMLDocument::GetUnsigned(document.FindChild(root, "CropIsConstrained"), isConstrained);
  // Without both numbers there is no ratio to keep.
  const bool widthRead = XMLDocument::GetDouble(document.FindChild(root, "CropWidth"), w);
  const bool heightRead = XMLDocument::GetDouble(document.FindChild(root, "CropHeight"), h);
  XMLDocument::GetUnsigned(document.FindChild(root, "CropIsShielded"), isShielded);
  XMLDocument::GetDouble(document.FindChild(root, "ShieldOpacity"), opacity);
  XMLDocument::GetUnsigned(document.FindChild(root, "ShowOverlay"), overlay);
  XMLDocument::GetUnsigned(document.FindChild(root, "ShowCrosshair"), crosshair);
  const bool inRange = w >= 1 && w <= 100 && h >= 1 && h <= 100;
  // A missing flag counts as constrained when both numbers are there and in range; a flag other
  // than 1, or one bad number, drops the whole ratio.
  if ((!constrainedRead || isConstrained == 1) && widthRead && heightRead && inRange) {
    constrained = true;
    width = w;
    height = h;
  } else {
    constrained = false;
    width = height = 1;
  }
  // An opacity out of range also turns the shield off: a stored 0 gives no shield and 0.75.
  const bool opacityOk = opacity >= 0.01 && opacity <= 1;
  shielded = isShielded != 0 && opacityOk;
  shieldOpacity = opacityOk ? opacity : 0.75;
  showOverlay = overlay != 0;
  showCrosshair = crosshair != 0;
  // Only the root decides the answer; rejected values inside it still give true.
  return true;
}
