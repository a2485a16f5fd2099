// The program's openers of the contact-sheet grid's commands, gathered from every
// subsystem in one place. The start-up makes the grid's command services over them
// once and hands them over in the ProgramServices; tests make their own copies.
#pragma once

#include "Browser/ContactSheetCommandServices.h"

ContactSheetCommandRunners ProgramSheetCommandRunners();
