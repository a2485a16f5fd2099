// sktool picklist import|export KEY FILE: the pick-list editor's Import and Export
// over the real preferences, the list saved as at quit.
#include <cstdio>
#include <string>

#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/PickListEditor.h"
#include "Settings/CPreferences.h"
#include "Sktool.h"

namespace sktool {

int PickListFileCommand(const Args& pos) {
  if (pos.size() != 3) return Fail("usage: picklist import KEY FILE | export KEY FILE");
  IPTCDialogsInstall();
  CPreferences::GetPreferences();
  CIPTCStationeryLists::InitializeIPTCStationeryLists();
  int status = 0;
  if (!CIPTCStationeryLists::GetList(pos[1])) {
    status = Fail("no pick list '" + pos[1] + "'");
  } else {
    PickListEditorState editor(pos[1]);
    editor.RefreshAll();
    std::string error;
    if (pos[0] == "import") {
      if (!editor.Import(pos[2], error)) status = Fail(error + " (" + pos[2] + ")");
    } else if (!editor.Export(pos[2])) {
      status = Fail(std::string(kListFileCreateError) + " (" + pos[2] + ")");
    }
  }
  CIPTCStationeryLists::SaveAndRelease();
  CPreferences::TerminatePreferences();
  return status;
}

}  // namespace sktool
