// What the preference groups and the old-preferences conversion need of modules
// above the settings storage (the variables engine's sequence; the feature
// dialogs' copies register themselves, SettingsTransferSteps.h). An empty slot
// means the module is not there and its step is skipped. Set and called on the
// main thread.
#pragma once

#include <cstdint>
#include <string>

class CPreferences;

// The variables engine's global sequence number as text (prefix and digits); an
// invalid text resets it. The start-up hands the engine's over as
// ProgramServices::preferencesSequence (Variables/VariablesInstall.h).
struct PreferencesSequenceServices {
  std::string (*getGlobalSequenceString)() = nullptr;
  void (*setGlobalSequenceString)(const std::string& text) = nullptr;
};

// The GPS home location the distance and bearing variables use (single precision).
void SetGPSHomeLocation(float latitude, float longitude);
void GetGPSHomeLocation(float* latitude, float* longitude);
