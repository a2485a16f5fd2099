// Result codes of dialogs and message boxes.
#pragma once

#include "Foundation/MessageBoxCodes.h"
