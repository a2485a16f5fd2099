#include "Settings/PreferencesSaveAs.h"

#include "Foundation/AppUtilsCommon.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"

SaveAsSettings& GetSaveAsSettings() { return SettingsStore::Current().saveAs; }

void LoadSaveAsPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  SaveAsSettings& s = GetSaveAsSettings();
  s.imageType = p->GetInt("SaveAsImageType", 0);
  s.jpegQuality100 = p->GetInt("SaveAsJPEGQuality100", 100);
  s.jpegMinQuality = p->GetInt("SaveAsJPEGMinQuality", 20);
  s.subsampleChroma = p->GetBool("SaveAsSubsampleChroma", false);
  s.limitJPEG = p->GetBool("SaveAsLimitJPEG", false);
  s.limitJPEGSize = p->GetDouble("SaveAsLimitJPEGSize", 2.0);
  s.convertSRGB = p->GetBool("SaveAsConvertSRGB", false);
  s.sharpenPixels = p->GetBool("SaveAsSharpenPixels", false);
  s.save48BitWhenAvailable = p->GetInt("SaveAs48BitWhenAvailable", 0);
  s.applyCrop = p->GetBool("SaveAsApplyCrop", true);
  s.scaleType = p->GetInt("SaveAsScaleType", 0);
  s.boxSize = p->GetInt("SaveAsBoxSize", 1024);
  s.boxSizeInUnits = p->GetDouble("SaveAsBoxSizeInUnits", 5.0);
  s.boxUnits = p->GetInt("SaveAsBoxUnits", 0);
  s.percentage = p->GetInt("SaveAsPercentage", 100);
  s.customWidth = p->GetInt("SaveAsCustomWidth", 1280);
  s.customHeight = p->GetInt("SaveAsCustomHeight", 1024);
  s.resolution = p->GetInt("SaveAsResolution", 200);
  s.applyStationeryPad = p->GetBool("SaveAsApplyStationeryPad", false);
  s.rename = p->GetBool("SaveAsRename", false);
  s.copyWavFiles = p->GetBool("SaveAsCopyWavFiles", false);
  s.renderWatermark = p->GetBool("SaveAsRenderWatermark", false);
  s.watermarkData = p->GetString("SaveAsWatermarkData", "");
  s.rawPlusJpegSource = p->GetInt("SaveAsRawPlusJpegSource", 1);
  s.destinationType = p->GetInt("SaveAsDestinationType", 3);
  s.createSubfolderPath = p->GetString("SaveAsCreateSubfolderPath", "");
  s.saveToFolderRoot = p->GetString("SaveAsSaveToFolderRoot", "");
  s.saveToFolderPath = p->GetString("SaveAsSaveToFolderPath", "");
  s.lastDestPath = p->GetString("SaveAsLastDestPath", "");
  s.allowRAWPreviewsAsSource = p->GetBool("SaveAsAllowRAWPreviewsAsSource", true);
  s.openDestination = p->GetBool("SaveAsOpenDestination", true);
  s.preserveExif = p->GetBool("PreserveExif", true);
}

void SaveSaveAsPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  const SaveAsSettings& s = GetSaveAsSettings();
  p->SetInt("SaveAsImageType", s.imageType);
  p->SetInt("SaveAsJPEGQuality100", s.jpegQuality100);
  p->SetInt("SaveAsJPEGMinQuality", s.jpegMinQuality);
  p->SetBool("SaveAsSubsampleChroma", s.subsampleChroma);
  p->SetBool("SaveAsLimitJPEG", s.limitJPEG);
  p->SetDouble("SaveAsLimitJPEGSize", s.limitJPEGSize);
  p->SetBool("SaveAsConvertSRGB", s.convertSRGB);
  p->SetBool("SaveAsSharpenPixels", s.sharpenPixels);
  p->SetInt("SaveAs48BitWhenAvailable", s.save48BitWhenAvailable);
  p->SetBool("SaveAsApplyCrop", s.applyCrop);
  p->SetInt("SaveAsScaleType", s.scaleType);
  p->SetInt("SaveAsBoxSize", s.boxSize);
  p->SetDouble("SaveAsBoxSizeInUnits", s.boxSizeInUnits);
  p->SetInt("SaveAsBoxUnits", s.boxUnits);
  p->SetInt("SaveAsPercentage", s.percentage);
  p->SetInt("SaveAsCustomWidth", s.customWidth);
  p->SetInt("SaveAsCustomHeight", s.customHeight);
  p->SetInt("SaveAsResolution", s.resolution);
  p->SetBool("SaveAsApplyStationeryPad", s.applyStationeryPad);
  p->SetBool("SaveAsRename", s.rename);
  p->SetBool("SaveAsCopyWavFiles", s.copyWavFiles);
  p->SetBool("SaveAsRenderWatermark", s.renderWatermark);
  p->SetString("SaveAsWatermarkData", s.watermarkData);
  p->SetInt("SaveAsRawPlusJpegSource", s.rawPlusJpegSource);
  p->SetInt("SaveAsDestinationType", s.destinationType);
  p->SetString("SaveAsCreateSubfolderPath", s.createSubfolderPath);
  p->SetString("SaveAsSaveToFolderRoot", s.saveToFolderRoot);
  p->SetString("SaveAsSaveToFolderPath", s.saveToFolderPath);
  p->SetString("SaveAsLastDestPath", s.lastDestPath);
  p->SetBool("SaveAsAllowRAWPreviewsAsSource", s.allowRAWPreviewsAsSource);
  p->SetBool("SaveAsOpenDestination", s.openDestination);
  p->SetBool("PreserveExif", s.preserveExif);
}
