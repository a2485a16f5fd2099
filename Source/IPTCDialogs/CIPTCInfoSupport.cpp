// What IPTC Info, the Stationery Pad and the apply run share: the write check, the
// photo's date and the form choice of IPTC Info.
#include "Foundation/DiskUtils.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "IPTCDialogs/CIPTCInfo.h"
#include "IPTCDialogs/ClassicIPTCDialogs.h"
#include "KIV/KIVCaptureDates.h"
#include "Records/KIVImageInfo.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/SettingsStore.h"

bool IPTCCanWritePhoto(const std::string& path) {
  if (path.empty()) return false;
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  return DiskUtils::CanModifyPath(folder) && DiskUtils::IsWritable(path) && !DiskUtils::IsLocked(path);
}

bool IPTCPhotoDate(KIVImageInfoRec* info, const IPTCRec* record, VTDateTime& out) {
  out = VTDateTime();
  // The file's creation time standing in for a capture date is not the photo's date.
  if (info && KIVCaptureDateIsStated(info) && IsValidDate(info->captureDate)) out = info->captureDate;
  if (record && IsValidDate(record->dateCreated)) out = record->dateCreated;
  return IsValidDate(out);
}

void RunIPTCInfoDialog(SettingsStore& settings, CSKDoc* document, ContactSheetViewRef view, CItemViewer* itemViewer,
                       uint32_t startItem) {
  switch (ChooseIPTCInfoForm(settings.general.militaryMode, settings.application.qwCustomFeaturesEnabled,
                             settings.accessibility.useClassicIPTC)) {
    case IPTCInfoForm::kMilitary: {
      CIPTCInfoMil dialog(settings);
      dialog.RunOnSelection(document, view, itemViewer, startItem);
      return;
    }
    case IPTCInfoForm::kClassic: {
      CIPTCClassicInfo dialog(settings);
      dialog.RunOnSelection(document, view, itemViewer, startItem);
      return;
    }
    case IPTCInfoForm::kNewsAgency:
      if (auto make = GetIPTCNewsAgencyForms().info) {
        std::unique_ptr<CIPTCInfo> dialog = make(settings);
        dialog->RunOnSelection(document, view, itemViewer, startItem);
        return;
      }
      SKLog("RunIPTCInfoDialog: the current form stands in for the news-agency form");
      break;
    case IPTCInfoForm::kCurrent:
      break;
  }
  CIPTCInfo dialog(settings);
  dialog.RunOnSelection(document, view, itemViewer, startItem);
}
