#include "Settings/PreferencesGeneral.h"

#include "Foundation/AppUtilsCommon.h"
#include "Foundation/ColorClasses.h"
#include "Foundation/StringUtils.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesSeams.h"
#include "Settings/SettingsStore.h"

namespace {

struct ColorClassDefault {
  uint32_t color;
  const char* label;
};

constexpr ColorClassDefault kColorClassDefaults[8] = {
    {0xFF0000FF, "Winner"},   {0xFF000000, "Winner alt"},   {0xFF7F0000, "Superior"}, {0xFFFF0000, "Superior alt"},
    {0x00FF0000, "Typical"},  {0x00FF00FF, "Typical alt"},  {0x000000FF, "Extras"},   {0x64640064, "Trash"},
};

std::string ColorKey(int colorClass) { return StringPrintf("ColorClass%dColor", colorClass); }
std::string LabelKey(int colorClass) { return StringPrintf("ColorClass%dLabel", colorClass); }

}  // namespace

GeneralSettings& GetGeneralSettings() { return SettingsStore::Current().general; }

uint32_t GetDefaultColorClassColor(int colorClass) {
  return colorClass >= 1 && colorClass <= 8 ? kColorClassDefaults[colorClass - 1].color : 0;
}

const char* GetDefaultColorClassLabel(int colorClass) {
  return colorClass >= 1 && colorClass <= 8 ? kColorClassDefaults[colorClass - 1].label : "";
}

void LoadGeneralPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  GeneralSettings& s = GetGeneralSettings();
  s.startupOperation = p->GetInt("StartupOperation", 3);
  s.mountCameraDisksOperation = p->GetInt("MountCameraDisksOperation", 1);
  for (int c = 1; c <= 8; ++c) {
    SetColorClassColor(p->GetColor(ColorKey(c), GetDefaultColorClassColor(c)), c);
    SetColorClassName(c, p->GetString(LabelKey(c), GetDefaultColorClassLabel(c)));
  }
  s.synchColorClassAndUrgency = p->GetBool("SynchColorClassAndUrgency", false);
  s.militaryMode = p->GetBool("MilitaryMode", false);
  s.catalogMode = p->GetBool("CatalogMode", false);
  SetLatitudeLongitudeFormat(p->GetInt("LatitudeLongitudeFormat", 1));
  SetDistanceUnits(p->GetInt("DistanceUnits", 1));
}

void SaveGeneralPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  const GeneralSettings& s = GetGeneralSettings();
  p->SetInt("StartupOperation", s.startupOperation);
  p->SetInt("MountCameraDisksOperation", s.mountCameraDisksOperation);
  for (int c = 1; c <= 8; ++c) {
    p->SetColor(ColorKey(c), GetColorClassColor(c));
    p->SetString(LabelKey(c), GetColorClassName(c));
  }
  p->SetBool("SynchColorClassAndUrgency", s.synchColorClassAndUrgency);
  p->SetInt("LatitudeLongitudeFormat", GetLatitudeLongitudeFormat());
  p->SetInt("DistanceUnits", GetDistanceUnits());
}
