// The image library's start in a fuzz target, as in the program: the format modules
// register first, then KIVInit. A status as KIVInit's.
#pragma once

#include "KIV/Formats/KIVFormatModules.h"
#include "KIV/KIV.h"

namespace skfuzz {

inline int StartImageLibrary() {
  KIVRegisterFormatModules();
  return KIVInit();
}

}  // namespace skfuzz
