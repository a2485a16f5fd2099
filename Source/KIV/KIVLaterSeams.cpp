#include "KIV/KIVLaterSeams.h"

#include <string>

#include "Foundation/PathUtils.h"
#include "KIV/KIV.h"

