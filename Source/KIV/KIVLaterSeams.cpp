#include "KIV/KIVLaterSeams.h"

#include <string>

#include "Foundation/PathUtils.h"
#include "KIV/KIV.h"

// Metadata loading is not built yet: nothing is loaded, so nothing further is read.
bool PreloadIPTC(KIVImageInfoRec*, KIVPrefs*, VTFILE*) { return false; }

std::string KIVGetXMPSidecarPath(KIVImageInfoRec* rec) {
  if (!rec) return std::string();
  for (const std::string& name : rec->attachedNames)
    if (KIVIsXMPFileName(name.c_str())) return PathUtils::AppendPathComponent(rec->GetFolderPath(), name);
  return std::string();
}
