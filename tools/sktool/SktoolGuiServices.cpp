#include "SktoolGuiServices.h"

#include "Foundation/ProgramServices.h"
#include "Source_GTK/IPTCDialogs/PickListEditorInstall.h"
#include "Source_GTK/Preferences/SettingsTransferModules.h"

namespace sktool {

void AddGuiProgramServices(ProgramServices& program) {
  // The pick-list editor and the keywords dialog behind the IPTC fields' pop-ups.
  program.iptcPickListDialogs = &IPTCListEditorDialogs();
  // What the settings archive carries beside the preferences.
  program.settingsTransfer = &SettingsTransferModules();
}

}  // namespace sktool
