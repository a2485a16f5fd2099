/*
 * Supplies the table of functions through which the IPTC dialogs open the list and keywords
 * editors, and runs the two installation steps.
 */
#include "Source_GTK/IPTCDialogs/PickListEditorInstall.h"

#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/IPTCPickListCommands.h"
#include "Source_GTK/IPTCDialogs/CustomClearIPTCFieldsDialogController.h"
#include "Source_GTK/IPTCDialogs/KeywordsDialogController.h"
#include "Source_GTK/IPTCDialogs/PickListEditorDialog.h"

namespace {

void RunPickListEditor(CIPTCBaseDialog&, const std::string& key) { RunEditIPTCListDialog(key); }

// The field takes the dialog's text after Cancel too: it comes back normalised.
bool RunKeywords(CIPTCBaseDialog&, std::string& text) {
  RunIPTCKeywordsDialog(text);
  return true;
}

}  // namespace

const IPTCPickListDialogServices& IPTCListEditorDialogs() {
  // Static because callers receive a reference; the null last entry means no editor is supplied
  // for it.
  static const IPTCPickListDialogServices dialogs{&RunPickListEditor, &RunKeywords, nullptr};
  return dialogs;
}

void InstallIPTCDialogsWithEditors() {
  IPTCDialogsInstall();
  IPTCDialogsWindowsInstall();
}
