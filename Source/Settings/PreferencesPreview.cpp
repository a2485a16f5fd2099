#include "Settings/PreferencesPreview.h"

#include "Foundation/AppUtilsCommon.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"

PreviewSettings& GetPreviewSettings() { return SettingsStore::Current().preview; }

void LoadPreviewPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  PreviewSettings& s = GetPreviewSettings();
  s.previewMode = p->GetInt("PreviewMode", 0);
  s.sharpenPreviewsForDisplay = p->GetBool("SharpenPreviewsForDisplay", false);
  s.highDPIPreviewsQuality = p->GetInt("HighDPIPreviewsQuality", 0);
  s.stretchImagesToFitPreviews = p->GetInt("StretchImagesToFitPreviews", 1);
  s.performWrap = p->GetBool("PreviewPerformWrap", false);
  s.showSoftRotation = p->GetBool("PreviewShowSoftRotation", true);
  s.autoCenterThumbs = p->GetBool("PreviewAutoCenterThumbs", true);
  s.advanceWhenTagged = p->GetBool("PreviewAdvanceWhenTagged", false);
  s.advanceWhenClassed = p->GetBool("PreviewAdvanceWhenClassed", false);
  s.advanceWhenRated = p->GetBool("PreviewAdvanceWhenRated", false);
  s.doubleClickDoesPreview = p->GetInt("DoubleClickDoesPreview", 0);
  s.alwaysShowSelectedPreviewInCSheet = p->GetBool("AlwaysShowSelectedPreviewInCSheet", true);
  s.synchSelectionBetweenPreviewAndCSheet = p->GetBool("SynchSelectionBetweenPreviewAndCSheet", true);
  s.rescanCSheetWhenPreviewCloses = p->GetBool("RescanCSheetWhenPreviewCloses", true);
  s.closePreviewWindowWhenEditingExternally = p->GetBool("ClosePreviewWindowWhenEditingExternally", true);
  s.backgroundColor = p->GetColor("PreviewBackgroundColor", 0x34340034);
  s.selectedColor = p->GetColor("PreviewSelectedColor", 0xdcdc00dc);
  s.zoomStyleScrollWheel = p->GetInt("ZoomStyleScrollWheel", 1);
  s.scrollWheelSensitivity = p->GetInt("PreviewScrollWheelSensitivity", 50);
}

void SavePreviewPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  const PreviewSettings& s = GetPreviewSettings();
  p->SetInt("PreviewMode", s.previewMode);
  p->SetBool("SharpenPreviewsForDisplay", s.sharpenPreviewsForDisplay);
  p->SetInt("HighDPIPreviewsQuality", s.highDPIPreviewsQuality);
  p->SetInt("StretchImagesToFitPreviews", s.stretchImagesToFitPreviews);
  p->SetBool("PreviewPerformWrap", s.performWrap);
  p->SetBool("PreviewShowSoftRotation", s.showSoftRotation);
  p->SetBool("PreviewAutoCenterThumbs", s.autoCenterThumbs);
  p->SetBool("PreviewAdvanceWhenTagged", s.advanceWhenTagged);
  p->SetBool("PreviewAdvanceWhenClassed", s.advanceWhenClassed);
  p->SetBool("PreviewAdvanceWhenRated", s.advanceWhenRated);
  p->SetInt("DoubleClickDoesPreview", s.doubleClickDoesPreview);
  p->SetBool("AlwaysShowSelectedPreviewInCSheet", s.alwaysShowSelectedPreviewInCSheet);
  p->SetBool("SynchSelectionBetweenPreviewAndCSheet", s.synchSelectionBetweenPreviewAndCSheet);
  p->SetBool("RescanCSheetWhenPreviewCloses", s.rescanCSheetWhenPreviewCloses);
  p->SetBool("ClosePreviewWindowWhenEditingExternally", s.closePreviewWindowWhenEditingExternally);
  p->SetColor("PreviewBackgroundColor", s.backgroundColor);
  p->SetColor("PreviewSelectedColor", s.selectedColor);
  p->SetInt("ZoomStyleScrollWheel", s.zoomStyleScrollWheel);
  p->SetInt("PreviewScrollWheelSensitivity", s.scrollWheelSensitivity);
}
