// The image library started as every program starts it: the format modules
// registered first (without them no photo is read, and the start says so).
#pragma once

#include "KIV/Formats/KIVFormatModules.h"
#include "KIV/KIV.h"

namespace benchlib {

// KIVInit's status: 0 when the library and its modules are ready.
inline int StartLibrary() {
  KIVRegisterFormatModules();
  return KIVInit();
}

}  // namespace benchlib
