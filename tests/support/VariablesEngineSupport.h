// The variables engine as the program's start-up plugs it in: its groups and
// transfers, and the global sequence the quick file loads (until a fresh
// preferences run takes it away).
#pragma once

#include "ProgramServiceOverride.h"
#include "Settings/PreferencesGroupSeams.h"
#include "Variables/VariablesInstall.h"

namespace sktest {

inline void UseVariablesEngine() {
  VariablesInstall();
  SetProgramService(&ProgramServices::preferencesSequence, &VariablesPreferencesSequence());
}

}  // namespace sktest
