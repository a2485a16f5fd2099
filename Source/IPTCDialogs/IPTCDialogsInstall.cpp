#include "IPTCDialogs/IPTCDialogsInstall.h"

#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "Settings/PreferencesGroupSeams.h"
#include "Variables/Autocomplete.h"

void IPTCDialogsInstall() {
  IPTCFieldSetHooks& hooks = GetIPTCFieldSetHooks();
  hooks.load = &LoadIPTCFieldSets;
  hooks.save = &SaveIPTCFieldSets;
  SetPreferencesTransfer(PreferencesTransfer::IPTCStationeryLists, &CIPTCStationeryLists::TransferPreferences);
  AutocompleteSettingsDialog::SetPickListSource(&CIPTCStationeryLists::AppendAllEntries);
}
