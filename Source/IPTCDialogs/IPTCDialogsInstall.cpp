/*
 * Registers callbacks so that the grid, the settings transfer and the autocomplete dialog can
 * reach the IPTC code, and opens IPTC Info from a contact sheet.
 */
#include "IPTCDialogs/IPTCDialogsInstall.h"

#include "Browser/ContactSheetGridModel.h"
#include "Browser/PasteWorkers.h"
#include "IPTCDialogs/CIPTCInfo.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/CIPTCStationeryPad.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "Settings/SettingsStore.h"
#include "Settings/SettingsTransferSteps.h"
#include "Variables/Autocomplete.h"

void RunIPTCInfoFromSheet(ContactSheetViewRef view, uint32_t documentCell, CItemViewer* viewer) {
  // The settings store is looked up at each call; a null view passes a null document along with
  // the null view.
  RunIPTCInfoDialog(SettingsStore::Current(), view ? view->Document() : nullptr, view, viewer, documentCell);
}

void IPTCDialogsInstall() {
  SetApplyStationeryToSelectionFn(&ApplyStationeryToSelectedPhotos);
  RegisterSettingsStep("CIPTCStationeryLists::TransferPreferences", 0, &CIPTCStationeryLists::TransferPreferences);
  AutocompleteSettingsDialog::SetPickListSource(&CIPTCStationeryLists::AppendAllEntries);
}
