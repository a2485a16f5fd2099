#include "BatchTools/BatchToolsInstall.h"

#include "BatchTools/DeleteMetadataDialog.h"
#include "BatchTools/EmbedICCProfileDialog.h"
#include "BatchTools/RemapRatingToColorClassDialog.h"
#include "BatchTools/RevertRawFiles.h"
#include "BatchTools/SetDPIDialog.h"
#include "BatchTools/UpdateIptcXmpDialog.h"
#include "Settings/SettingsGroupsTable.h"
#include "Settings/SettingsTransferSteps.h"

void InstallBatchToolsPreferencesTransfer() {
  RegisterSettingsStep("EmbedICCProfileDialog_ImportExportPreferences", kSettingsGroupEmbedICCProfile,
                       &EmbedICCProfileDialog_ImportExportPreferences);
  RegisterSettingsStep("SetDPIDialog_ImportExportPreferences", kSettingsGroupSetDPI,
                       &SetDPIDialog_ImportExportPreferences);
  RegisterSettingsStep("RevertRawFilesDialog_ImportExportPreferences", kSettingsGroupRevertRawFiles,
                       &RevertRawFilesDialog_ImportExportPreferences);
  RegisterSettingsStep("UpdateIptcXmpDialog_ImportExportPreferences", kSettingsGroupUpdateIptcXmp,
                       &UpdateIptcXmpDialog_ImportExportPreferences);
  RegisterSettingsStep("RemapRatingToColorClassDialog_ImportExportPreferences", kSettingsGroupRemapRatingToColorClass,
                       &RemapRatingToColorClassDialog_ImportExportPreferences);
  RegisterSettingsStep("RemapColorClassToRatingDialog_ImportExportPreferences", kSettingsGroupRemapColorClassToRating,
                       &RemapColorClassToRatingDialog_ImportExportPreferences);
  RegisterSettingsStep("DeleteMetadataDialog_ImportExportPreferences", kSettingsGroupDeleteMetadata,
                       &DeleteMetadataDialog_ImportExportPreferences);
}
