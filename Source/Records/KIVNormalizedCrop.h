// The crop record held twice by every image-info record; its default comes from
// the foundation's process-wide default crop.
#pragma once

#include "Foundation/KIVDefaults.h"
