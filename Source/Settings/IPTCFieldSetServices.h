// The field sets of Clear, Find and Find & Replace (the IPTC dialogs' module): loaded
// after the application keys, saved after them, all five at once. The program's
// start-up hands the module's pair over in its ProgramServices; without it the
// preferences skip the step. Main thread.
#pragma once

class CPreferences;

struct IPTCFieldSetServices {
  void (*load)(CPreferences* preferences) = nullptr;
  void (*save)(CPreferences* preferences) = nullptr;
};
