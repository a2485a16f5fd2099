/*
 * Registers seven batch tool tables, each paired with the settings group it belongs to in a
 * transfer. The tables for DNG conversion and for capture time adjustment are not among them.
 */
#include "BatchTools/BatchToolsInstall.h"

#include "BatchTools/BatchToolSettings.h"
#include "BatchTools/DeleteMetadataDialog.h"
#include "BatchTools/EmbedICCProfileDialog.h"
#include "BatchTools/RemapRatingToColorClassDialog.h"
#include "BatchTools/RevertRawFiles.h"
#include "BatchTools/SetDPIDialog.h"
#include "BatchTools/UpdateIptcXmpDialog.h"
#include "Settings/SettingsGroupsTable.h"
#include "Settings/SettingsTransferSteps.h"

void InstallBatchToolsPreferencesTransfer() {
  RegisterSettingsTable(EmbedICCSettingsTable(), kSettingsGroupEmbedICCProfile);
  RegisterSettingsTable(SetDPISettingsTable(), kSettingsGroupSetDPI);
  RegisterSettingsTable(RevertRawSettingsTable(), kSettingsGroupRevertRawFiles);
  RegisterSettingsTable(UpdateIptcXmpSettingsTable(), kSettingsGroupUpdateIptcXmp);
  RegisterSettingsTable(RemapRatingToColorClassSettingsTable(), kSettingsGroupRemapRatingToColorClass);
  RegisterSettingsTable(RemapColorClassToRatingSettingsTable(), kSettingsGroupRemapColorClassToRating);
  // This table is not one of those declared in BatchToolSettings.h, unlike the six registered
  // above it.
  RegisterSettingsTable(DeleteMetadataSettingsTable(), kSettingsGroupDeleteMetadata);
}
