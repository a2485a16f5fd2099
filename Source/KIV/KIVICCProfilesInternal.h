// The default profile state of KIVICCProfiles.cpp as the image-profile functions read
// it. Any thread; each call takes the state's lock for the copy only.
#pragma once

#include <cstdint>
#include <string>

#include "Records/KIVImageInfo.h"

// The default file's bytes (null when no file is held; valid until termination),
// the default built-in index, and the file's description and digest (36 bytes).
// True when a default file is held.
bool KIVICCDefaultProfile(const uint8_t** data, uint32_t* length, int* index, std::string* description,
                          char* digest);
KIVColorSpaceInfo KIVICCDefaultColorSpaceInfo();
