// The settings storage's pushes to the image library and the variables engine's
// sequence, handed over for the rest of the run by the commands that load the
// preferences as the program does; the other commands run without them.
#pragma once

#include "Foundation/ProgramServices.h"
#include "KIV/KIVPrefsFromPreferences.h"
#include "Variables/VariablesInstall.h"

namespace sktool {

inline void UseKIVPreferenceServices() {
  KIVInstallPreferencesSource();
  ProgramServices services = GetProgramServices();
  services.preferencesModules = &KIVPreferencesServices();
  SetProgramServices(services);
}

inline void UseVariablesEngine() {
  VariablesInstall();
  ProgramServices services = GetProgramServices();
  services.preferencesSequence = &VariablesPreferencesSequence();
  SetProgramServices(services);
}

}  // namespace sktool
