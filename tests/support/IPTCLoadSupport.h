// The IPTC loader the variables engine calls, for programs without the shell's own:
// it reads the record from the file as it is now, the photo's information as given.
#pragma once

#include "KIV/KIVMetadataLoad.h"

namespace sktest {

inline int LoadIPTCOfFile(KIVPrefs* prefs, KIVImageInfoRec* info, IPTCRec* record, int) {
  return KIVLoadIPTCForImage(prefs, info, record, false);
}

}  // namespace sktest
