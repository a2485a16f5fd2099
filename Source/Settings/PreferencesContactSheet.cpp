#include "Settings/PreferencesContactSheet.h"

#include "Foundation/AppUtilsCommon.h"
#include "Foundation/StringUtils.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesGroupSeams.h"
#include "Settings/SettingsStore.h"

namespace {

struct CustomSortDefault {
  const char* name;
  const char* primary;
  const char* secondary;
};

constexpr CustomSortDefault kCustomSortDefaults[kCustomSortCount] = {
    {"Sort by {type}", "{type}", ""},
    {"Sort by {serial}", "{serial}", ""},
    {"Sort by {tag} and {colorclass}", "{tag}", "{colorclass}"},
    {"Sort by {filesize}", "{filesize}", ""},
    {"Sort by {sound}", "{sound}", ""},
    {"Sort by {hascrop}", "{hascrop}", ""},
    {"Sort by {width}", "{width}", ""},
    {"Sort by {height}", "{height}", ""},
    {"Sort by {lens}", "{lens}", ""},
    {"Sort by {iso}", "{iso}", ""},
};

std::string IndexedKey(const char* base, unsigned long index) { return StringPrintf("%s_%lu", base, index); }

const char* const kLabelKeys[3] = {"ThumbnailLabelOne", "ThumbnailLabelTwo", "ThumbnailLabelThree"};

}  // namespace

ContactSheetSettings& GetContactSheetSettings() { return SettingsStore::Current().contactSheet; }

CustomSort GetDefaultCustomSort(int index) {
  CustomSort sort;
  if (index < 0 || index >= kCustomSortCount) return sort;
  sort.name = kCustomSortDefaults[index].name;
  sort.primary = kCustomSortDefaults[index].primary;
  sort.secondary = kCustomSortDefaults[index].secondary;
  return sort;
}

void LoadContactSheetPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  ContactSheetSettings& s = GetContactSheetSettings();
  s.joinRAWPlusJPEG = p->GetBool("JoinRAWPlusJPEG", true);
  s.performWrap = p->GetBool("ContactSheetPerformWrap", false);
  s.showSoftRotation = p->GetBool("ContactSheetShowSoftRotation", true);
  s.arrangeOnlyInArrangementMode = p->GetBool("ContactSheetArrangeOnlyInArrangementMode", true);
  // A store written before the extended sort types keeps its sort choice.
  s.sort = p->GetInt("ContactSheetSort", 2);
  s.sortExtended = p->GetInt("ContactSheetSortExtended", s.sort);
  s.sortReverse = p->GetBool("ContactSheetSortReverse", false);
  s.customSortPrimary = p->GetString("CustomSortPrimary", "{filenamebase}");
  s.customSortSecondary = p->GetString("CustomSortSecondary", "");
  s.customSortSecondaryReversed = p->GetBool("CustomSortSecondaryReversed", false);
  for (unsigned long n = 0; n < kCustomSortCount; ++n) {
    const CustomSort d = GetDefaultCustomSort(static_cast<int>(n));
    CustomSort& c = s.customSorts[n];
    c.name = p->GetString(IndexedKey("CustomSortName", n), d.name);
    c.primary = p->GetString(IndexedKey("CustomSortPrimary", n), d.primary);
    c.secondary = p->GetString(IndexedKey("CustomSortSecondary", n), d.secondary);
    c.secondaryReversed = p->GetBool(IndexedKey("CustomSortSecondaryReversed", n), false);
  }
  s.scrollWheelSensitivity = p->GetInt("ContactSheetScrollWheelSensitivity", 5);
  s.thumbSize = p->GetInt("ContactSheetThumbSize", 192);
  s.countSiblingFolders = p->GetBool("CountSiblingFolders", false);
  s.closeWindowWhenLastTabClosed = p->GetBool("ContactSheetCloseWindowWhenLastTabClosed", true);
  s.openUntitled = p->GetBool("ContactSheetOpenUntitled", false);
  s.loadFullResolutionThumbnails = p->GetBool("LoadFullResolutionThumbnails", true);
  s.sharpenThumbsForDisplay = p->GetBool("SharpenThumbsForDisplay", false);
  s.highDPIThumbsQuality = p->GetInt("HighDPIThumbsQuality", 0);
  s.backgroundColor = p->GetColor("ContactSheetBackgroundColor", 0x34340034);
  s.cellBackgroundColor = p->GetColor("ContactSheetCellBackgroundColor", 0x56560056);
  s.selectedColor = p->GetColor("ContactSheetSelectedColor", 0xf5fe00b5);
  s.selectedSetColor = p->GetColor("ContactSheetSelectedSetColor", 0x50500050);
  s.textColor = p->GetColor("ContactSheetTextColor", 0xd8d800d8);
  s.selectedTextColor = p->GetColor("ContactSheetSelectedTextColor", 0xd8d800d8);
  s.selectedSetTextColor = p->GetColor("ContactSheetSelectedSetTextColor", 0xd8d800d8);
  s.colorClassBackgroundColor = p->GetColor("ContactSheetColorClassBackgroundColor", 0x31310031);
  s.labelBackgroundColor = p->GetColor("ContactSheetLabelBackgroundColor", 0x3b3b003b);
  s.shiftExtendsSelection = p->GetBool("ContactSheetShiftExtendsSelection", true);
  s.numberOfThumbnailLabels = p->GetInt("NumberOfThumbnailLabels", 0);
  for (int i = 0; i < 3; ++i) s.thumbnailLabels[i] = p->GetString(kLabelKeys[i], "");
  s.extendType = p->GetInt("ContactSheetExtendType", 1);
  s.autoRescan = p->GetBool("AutoRescanContactSheet", false);
  const double latitude = p->GetDouble("GPSHomeLatitude", 51.47787750);
  const double longitude = p->GetDouble("GPSHomeLongitude", -0.00147000);
  SetGPSHomeLocation(static_cast<float>(latitude), static_cast<float>(longitude));
}

void SaveContactSheetPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  const ContactSheetSettings& s = GetContactSheetSettings();
  p->SetBool("JoinRAWPlusJPEG", s.joinRAWPlusJPEG);
  p->SetBool("ContactSheetPerformWrap", s.performWrap);
  p->SetBool("ContactSheetShowSoftRotation", s.showSoftRotation);
  p->SetBool("ContactSheetArrangeOnlyInArrangementMode", s.arrangeOnlyInArrangementMode);
  p->SetInt("ContactSheetSort", s.sort);
  p->SetInt("ContactSheetSortExtended", s.sortExtended);
  p->SetBool("ContactSheetSortReverse", s.sortReverse);
  p->SetString("CustomSortPrimary", s.customSortPrimary);
  p->SetString("CustomSortSecondary", s.customSortSecondary);
  p->SetBool("CustomSortSecondaryReversed", s.customSortSecondaryReversed);
  for (unsigned long n = 0; n < kCustomSortCount; ++n) {
    const CustomSort& c = s.customSorts[n];
    p->SetString(IndexedKey("CustomSortName", n), c.name);
    p->SetString(IndexedKey("CustomSortPrimary", n), c.primary);
    p->SetString(IndexedKey("CustomSortSecondary", n), c.secondary);
    p->SetBool(IndexedKey("CustomSortSecondaryReversed", n), c.secondaryReversed);
  }
  p->SetInt("ContactSheetScrollWheelSensitivity", s.scrollWheelSensitivity);
  p->SetInt("ContactSheetThumbSize", s.thumbSize);
  p->SetBool("CountSiblingFolders", s.countSiblingFolders);
  p->SetBool("ContactSheetCloseWindowWhenLastTabClosed", s.closeWindowWhenLastTabClosed);
  p->SetBool("ContactSheetOpenUntitled", s.openUntitled);
  p->SetBool("LoadFullResolutionThumbnails", s.loadFullResolutionThumbnails);
  p->SetBool("SharpenThumbsForDisplay", s.sharpenThumbsForDisplay);
  p->SetInt("HighDPIThumbsQuality", s.highDPIThumbsQuality);
  p->SetColor("ContactSheetBackgroundColor", s.backgroundColor);
  p->SetColor("ContactSheetCellBackgroundColor", s.cellBackgroundColor);
  p->SetColor("ContactSheetSelectedColor", s.selectedColor);
  p->SetColor("ContactSheetSelectedSetColor", s.selectedSetColor);
  p->SetColor("ContactSheetTextColor", s.textColor);
  p->SetColor("ContactSheetSelectedTextColor", s.selectedTextColor);
  p->SetColor("ContactSheetSelectedSetTextColor", s.selectedSetTextColor);
  p->SetColor("ContactSheetColorClassBackgroundColor", s.colorClassBackgroundColor);
  p->SetColor("ContactSheetLabelBackgroundColor", s.labelBackgroundColor);
  p->SetBool("ContactSheetShiftExtendsSelection", s.shiftExtendsSelection);
  p->SetInt("NumberOfThumbnailLabels", s.numberOfThumbnailLabels);
  for (int i = 0; i < 3; ++i) p->SetString(kLabelKeys[i], s.thumbnailLabels[i]);
  p->SetInt("ContactSheetExtendType", s.extendType);
  p->SetBool("AutoRescanContactSheet", s.autoRescan);
  float latitude = 0, longitude = 0;
  GetGPSHomeLocation(&latitude, &longitude);
  p->SetDouble("GPSHomeLatitude", static_cast<double>(latitude));
  p->SetDouble("GPSHomeLongitude", static_cast<double>(longitude));
}
