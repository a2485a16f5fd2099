#include "KIV/KIVPrefsFromPreferences.h"

#include "KIV/KIV.h"
#include "KIV/KIVPrefs.h"
#include "KIV/KIVStatus.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesSeams.h"

namespace {

bool IsMovieType(uint32_t type) {
  bool movie = false;
  return KIVIsMovieType(type, &movie) == kKIVOK && movie;
}

class PreferencesSource : public KIVPrefsSource {
 public:
  // The metadata settings are copied here once their preference group loads them;
  // until then the snapshot keeps its defaults.
  void Fill(KIVPrefs&) override {}
  std::string GetDefaultIccProfile() override { return GetApplicationSettings().defaultIccProfile; }
  void SetDefaultIccProfile(const std::string& value) override {
    GetApplicationSettings().defaultIccProfile = value;
  }
};

}  // namespace

void KIVInstallPreferencesHooks() {
  static PreferencesSource source;
  PreferencesModuleHooks& hooks = GetPreferencesModuleHooks();
  hooks.isMovieType = &IsMovieType;
  hooks.updateGlobalKIVPrefs = &KIVPrefs::UpdateGlobalKIVPrefs;
  hooks.setStringTableEntry = &KIVSetStringTableEntry;
  KIVSetPrefsSource(&source);
}
