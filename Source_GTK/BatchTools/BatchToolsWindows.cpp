/*
 * Opens the contact sheet's batch tools, one function for each command. An opener creates the
 * tool's portable dialog from the current settings, lists which widget ids stand for which dialog
 * values and handlers, and passes both to RunWindow, which shows the window modally. Except for
 * the two remaps, the openers first test the selection and return without a window when it does
 * not suit. The id strings must match the names in the tool's .ui file.
 */
#include "Source_GTK/BatchTools/BatchToolsWindows.h"

#include <string>

#include "BatchTools/BatchToolsInstall.h"
#include "BatchTools/DeleteMetadataDialog.h"
#include "BatchTools/EmbedICCProfileDialog.h"
#include "BatchTools/MaskUnmaskDialog.h"
#include "BatchTools/RemapRatingToColorClassDialog.h"
#include "BatchTools/RevertRawFiles.h"
#include "BatchTools/SetDPIDialog.h"
#include "BatchTools/UpdateIptcXmpDialog.h"
#include "Browser/ContactSheetGridModel.h"
#include "Browser/ContactSheetViewBridges.h"
#include "Browser/ContactSheetViewCommon.h"
#include "Document/SKDocAccess.h"
#include "Document/SKDocSearchPause.h"
#include "Source_GTK/BatchTools/BatchToolWindow.h"
#include "Settings/SettingsStore.h"

namespace {

// The bindings and handlers hold raw pointers into the dialog. They stay valid when the unique_ptr
// is moved, because the dialog object itself stays where it is on the heap. The view is set before
// the move empties the local pointer.
void RunWindow(ContactSheetViewRef view, const char* uiName, const std::vector<BatchToolBinding>& bindings,
               const std::vector<BatchToolRadio>& radios, const std::vector<BatchToolAction>& actions,
               std::unique_ptr<BatchToolDialog> dialog) {
  dialog->m_view = view;
  BatchToolWindowController controller(uiName, std::move(dialog), bindings, radios, actions);
  RunBatchToolWindow(controller);
}

}  // namespace

void RunEmbedICCProfileTool(ContactSheetViewRef view) {
  // EmbedICCCanRun needs a host before any tool window exists, so a plain one stands in for that
  // call.
  BatchToolHost host;
  if (!EmbedICCCanRun(&KIVPrefs::Of(SettingsStore::Current()), view, host)) return;
  // Held until this function returns, so the pause covers both the open dialog and the work
  // started from it. It is taken after the test above, so a refused command does not pause
  // anything.
  SKDocSearchPause pause(view->Document());
  auto dialog = std::make_unique<CEmbedICCProfileDialog>(SettingsStore::Current());
  // The lists below go through d and not dialog: the order in which arguments are evaluated is
  // unspecified, so the unique_ptr could already be empty when they are built.
  CEmbedICCProfileDialog* d = dialog.get();
  // Both radios write one value, m_useCustom: 0 for the built-in profile and 1 for the custom one.
  // The custom radio also appears among the actions, because its click has a handler of its own
  // besides the value.
  RunWindow(view, "EmbedICCDialog",
            {{"m_predefinedProfileCombo", &d->m_predefinedProfileCombo},
             {"m_replaceExistingCheckbox", &d->m_replaceExistingCheckbox},
             {"m_customProfilePathStatic", &d->m_customProfilePathStatic}},
            {{"m_builtInRadio", &d->m_useCustom, 0}, {"m_customRadio", &d->m_useCustom, 1}},
            {{"m_customRadio", [d] { d->OnBnClickedEmbedIccCustomRadio(); }},
             {"m_chooseButton", [d] { d->OnBnClickedEmbedIccCustomButton(); }},
             {"m_predefinedProfileCombo", [d] { d->OnCbnSelchangeEmbedIccPredefinedCombo(); }}},
            std::move(dialog));
}

void RunSetDPITool(ContactSheetViewRef view) {
  if (!BatchHasSelectedLocalItems(view)) return;
  SKDocSearchPause pause(view->Document());
  auto dialog = std::make_unique<CSetDPIDialog>(SettingsStore::Current());
  CSetDPIDialog* d = dialog.get();
  RunWindow(view, "SetDPIDialog",
            {{"m_resolutionEdit", &d->m_resolutionEdit}, {"m_resolutionUnitsStatic", &d->m_resolutionUnitsStatic}}, {},
            {}, std::move(dialog));
}

void RunRevertRawFilesTool(ContactSheetViewRef view) {
  // The count is tested as well as the local items, so an empty selection ends the command before
  // the dialog is made.
  if (!BatchHasSelectedLocalItems(view) || view->CalcNumItemsSelected() == 0) return;
  SKDocSearchPause pause(view->Document());
  auto dialog = std::make_unique<CRevertRawFilesDialog>(SettingsStore::Current());
  CRevertRawFilesDialog* d = dialog.get();
  RunWindow(view, "RevertRawFilesDialog", {{"tag_1598", &d->m_backupToXMP}}, {}, {}, std::move(dialog));
}

void RunUpdateIPTCXMPTool(ContactSheetViewRef view) {
  if (!BatchHasSelectedLocalItems(view)) return;
  SKDocSearchPause pause(view->Document());
  auto dialog = std::make_unique<CUpdateIptcXmpDialog>(SettingsStore::Current());
  CUpdateIptcXmpDialog* d = dialog.get();
  // There are no plain bindings here: the one value is m_readSource, which the radios set to 0 for
  // JPEG and 1 for RAW.
  RunWindow(view, "UpdateIPTCXMPDialog", {},
            {{"m_readFromJPEGRadio", &d->m_readSource, 0}, {"m_readFromRAWRadio", &d->m_readSource, 1}},
            {{"m_helpButton", [d] { d->OnBnClickedHelpButton(); }}}, std::move(dialog));
}

void RunMaskUnmaskTool(ContactSheetViewRef view) {
  if (!BatchHasSelectedLocalItems(view)) return;
  SKDocSearchPause pause(view->Document());
  auto dialog = std::make_unique<CMaskUnmaskDialog>(SettingsStore::Current());
  CMaskUnmaskDialog* d = dialog.get();
  std::vector<BatchToolAction> actions{{"m_helpButton", [d] { d->OnBnClickedHelpButton(); }}};
  // The four check boxes share one handler, which is not told which of them was clicked. The ids
  // are string literals, so the pointers kept in the actions outlive the loop.
  for (const char* id : {"m_applyToExifCheckbox", "m_applyToIPTCCheckbox", "m_applyToXMPCheckbox",
                         "m_applyToICCCheckbox"})
    actions.push_back({id, [d] { d->OnBnClickedApplyToCheck(); }});
  RunWindow(view, "MaskUnmaskDialog",
            {{"m_operationCombo", &d->m_operationCombo},
             {"m_applyToExifCheckbox", &d->m_applyToExifCheckbox},
             {"m_applyToIPTCCheckbox", &d->m_applyToIPTCCheckbox},
             {"m_applyToXMPCheckbox", &d->m_applyToXMPCheckbox},
             {"m_applyToICCCheckbox", &d->m_applyToICCCheckbox}},
            {}, actions, std::move(dialog));
}

// The remaps neither test the selection here nor pause the document's updates:
// their run does.
void RunRemapRatingTool(ContactSheetViewRef view) {
  // The view is not tested before the dialog opens, which is why it is checked for null before the
  // update at the end.
  auto dialog = std::make_unique<CRemapRatingToColorClassDialog>(SettingsStore::Current());
  CRemapRatingToColorClassDialog* d = dialog.get();
  std::vector<BatchToolBinding> bindings;
  // The index ties the row to the combo: p = 3 binds m_remap3Combo to m_mapCombos[3]. Reordering
  // the ids would silently change which rating a row maps.
  for (int p = 0; p < 6; ++p) {
    static const char* const kIds[6] = {"m_remap0Combo", "m_remap1Combo", "m_remap2Combo",
                                        "m_remap3Combo", "m_remap4Combo", "m_remap5Combo"};
    bindings.push_back({kIds[p], &d->m_mapCombos[p]});
  }
  bindings.push_back({"m_remapSetRatingCheck", &d->m_setCheck});
  bindings.push_back({"m_remapSetRatingCombo", &d->m_setCombo});
  RunWindow(view, "RemapRatingDialog", bindings, {},
            {{"m_remapSetRatingCheck", [d] { d->OnBnClickedRemapSetRatingCheck(); }}}, std::move(dialog));
  // Runs after a cancelled dialog too, since the result of the run is not looked at.
  if (view) view->UpdateAll();
}

void RunRemapColorClassTool(ContactSheetViewRef view) {
  auto dialog = std::make_unique<CRemapColorClassToRatingDialog>(SettingsStore::Current());
  CRemapColorClassToRatingDialog* d = dialog.get();
  // Static because the bindings keep only the c_str() pointers, which must stay valid as long as
  // the window uses them.
  static const std::string kIds[9] = {"m_remapCCNoneCombo", "m_remapCC1Combo", "m_remapCC2Combo",
                                      "m_remapCC3Combo",    "m_remapCC4Combo", "m_remapCC5Combo",
                                      "m_remapCC6Combo",    "m_remapCC7Combo", "m_remapCC8Combo"};
  static const std::string kLabels[8] = {"m_remapCC1Static", "m_remapCC2Static", "m_remapCC3Static",
                                         "m_remapCC4Static", "m_remapCC5Static", "m_remapCC6Static",
                                         "m_remapCC7Static", "m_remapCC8Static"};
  std::vector<BatchToolBinding> bindings;
  for (int c = 0; c < 9; ++c) bindings.push_back({kIds[c].c_str(), &d->m_mapCombos[c]});
  // Labels start one row later than the combos: m_rowLabels[0] goes to m_remapCC1Static, which
  // belongs with m_mapCombos[1]. The row for no colour class, combo 0, gets no label from the
  // dialog.
  for (int c = 0; c < 8; ++c) bindings.push_back({kLabels[c].c_str(), &d->m_rowLabels[c]});
  bindings.push_back({"m_remapSetCCCheck", &d->m_setCheck});
  bindings.push_back({"m_remapSetCCCombo", &d->m_setCombo});
  RunWindow(view, "RemapColorClassDialog", bindings, {},
            {{"m_remapSetCCCheck", [d] { d->OnBnClickedRemapSetColorClassCheck(); }}}, std::move(dialog));
  if (view) view->UpdateAll();
}

void RunDeleteMetadataTool(ContactSheetViewRef view) {
  if (!BatchHasSelectedLocalItems(view)) return;
  auto dialog = std::make_unique<DeleteMetadataDialog>(SettingsStore::Current());
  DeleteMetadataDialog* d = dialog.get();
  // The order must follow the index of m_checks. If kDeleteKindCount grows without a new id here,
  // the array still compiles, but its last entries are null.
  static const char* const kIds[kDeleteKindCount] = {"m_exifCheck", "m_iptcCheck", "m_xmpCheck",
                                                     "m_tiffImageDescCheck", "m_tiffArtistCheck", "m_iccCheck",
                                                     "m_prefsCheck"};
  std::vector<BatchToolBinding> bindings;
  std::vector<BatchToolAction> actions;
  for (int i = 0; i < kDeleteKindCount; ++i) {
    bindings.push_back({kIds[i], &d->m_checks[i]});
    // Each check box is bound to its own value, yet they all call the same handler.
    actions.push_back({kIds[i], [d] { d->OnBnClickedOnADeleteCheck(); }});
  }
  RunWindow(view, "DeleteMetadataDialog", bindings, {}, actions, std::move(dialog));
  view->UpdateAll();
}

void InstallBatchTools() {
  InstallBatchToolsPreferencesTransfer();
}
