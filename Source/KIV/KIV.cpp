/*
 * Starts and stops the library and holds its process-wide settings. KIVInit clears the shared
 * registry tables, fills them by running each registration function and then that module's
 * InitPlugin, and goes on to the profiles, the random seed, the companion switches and the file
 * type provider. KIVTerminate walks the same tables to shut the loaded modules down, then frees
 * the string table. The setters and getters work on plain globals with no locking here, so callers
 * must keep changes from overlapping other use.
 */
#include "KIV/KIV.h"
#include "KIV/KIVForTesting.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>

#include "Foundation/DiskUtils.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"
#include "KIV/KIVICCProfiles.h"
#include "KIV/KIVInternal.h"
#include "Records/KIVFormatCalls.h"

namespace {

// The registry's tables (Records/KIVRegistry.h), filled here.
int16_t& gModuleCount = KIVRegistryTablesForWriting().count;
KIVPluginInfo (&gInfos)[kKIVModuleCount] = KIVRegistryTablesForWriting().infos;
// Slot i here and slot i in gInfos describe the same module; only slots below gModuleCount hold
// one that loaded fully.
KIVPluginProcs (&gProcs)[kKIVModuleCount] = KIVRegistryTablesForWriting().procs;

// Owns its strdup copies. Callers count entries from 1, so entry 8 lives in slot 7.
char* gStringTable[8] = {};
uint8_t gHistogramRGB[3] = {68, 68, 68};  // dark grey until the preview sets its own
KIVProfileDigestFn gDigestCallback = nullptr;
bool gCompanionSwitches[kKIVCompanionSwitchCount] = {};

// Null: the modules registered at start (Records/KIVFormatCalls.h).
const KIVPluginRegisterFn* gRegistration = nullptr;
int gRegistrationCount = 0;

// The position in this list is the KIVCompanionSwitch value, so both must keep the same order.
const string_key* const kSwitchNames[kKIVCompanionSwitchCount] = {
    &SKDebug::IGNORE_EXTENSION_THM,  &SKDebug::IGNORE_EXTENSION_LZN,  &SKDebug::IGNORE_EXTENSION_FLT,
    &SKDebug::IGNORE_EXTENSION_BIB,  &SKDebug::IGNORE_EXTENSION_RDSF, &SKDebug::IGNORE_EXTENSION_IDSF,
    &SKDebug::IGNORE_EXTENSION_IDPRE, &SKDebug::IGNORE_EXTENSION_NKS, &SKDebug::IGNORE_EXTENSION_XIP,
    &SKDebug::IGNORE_EXTENSION_ORI,  &SKDebug::IGNORE_SND,
};

// The registration functions KIVInit runs: the test's own, else the modules'.
const KIVPluginRegisterFn* Registration(int* count) {
  *count = gRegistration ? gRegistrationCount : KIVFormats().registrationCount;
  return gRegistration ? gRegistration : KIVFormats().registration;
}

// Stops at the first module that fails and returns its status; modules loaded before it stay
// counted and usable.
int LoadPlugins(KIVPrefs& prefs) {
  int count = 0;
  const KIVPluginRegisterFn* registration = Registration(&count);
  if (!registration) {
    SKLog("KIVInit: no format modules are registered (KIVRegisterFormatModules was not called)");
    return kKIVBadArgument;
  }
  int status = kKIVOK;
  try {
    for (int i = 0; i < count && i < kKIVModuleCount; ++i) {
      int index = gModuleCount;
      status = registration[i](&prefs, &gInfos[index], &gProcs[index]);
      if (status != kKIVOK) break;
      // InitPlugin is required of a module, while TerminatePlugin may be null.
      if (!gProcs[index].InitPlugin) {
        status = kKIVBadArgument;
        break;
      }
      status = gProcs[index].InitPlugin(&prefs, &gInfos[index]);
      if (status != kKIVOK) break;
      // Counted only after both steps succeed. If the third module fails, the count stays 2 and
      // KIVTerminate never calls into the half-filled slot 2.
      ++gModuleCount;
    }
  } catch (...) {
    SKLog("Unexpected exception in KIVLoadPlugins()");
    status = kKIVException;
  }
  return status;
}

}  // namespace

int KIVInit() {
  try {
    // FFmpeg is opened and checked at the first file that needs it, not here:
    // mapping it costs every process half its start-up.
    KIVFormats().deferMovieStartup();
  } catch (...) {
    SKLog("Exception in KIVInit() while initializing QuickTime");
    return kKIVException;
  }
  KIVPrefs snapshot;
  gModuleCount = 0;
  // Zeroed slots make an InitPlugin that a registration function leaves unset read as null, which
  // LoadPlugins tests for.
  std::memset(static_cast<void*>(gInfos), 0, sizeof(gInfos));
  std::memset(static_cast<void*>(gProcs), 0, sizeof(gProcs));
  // A failure here does not end the start: the remaining steps still run and the status is
  // returned last, unless an exception below replaces it with kKIVException.
  int status = LoadPlugins(snapshot);

  try {
    KIVDecodeBuiltInProfiles();
  } catch (...) {
    SKLog("Exception in KIVInit() while initializing ICC profiles");
    return kKIVException;
  }
  // The scaler has no accelerated engine to load on this platform.
  try {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
  } catch (...) {
    SKLog("Exception in KIVInit() while initializing random number generator");
    return kKIVException;
  }
  // Read once per start; switching a debug flag later has no effect until KIVInit runs again.
  for (int i = 0; i < kKIVCompanionSwitchCount; ++i) gCompanionSwitches[i] = SKLogIsActiveFor(*kSwitchNames[i]);
  // File information asks the library for the type a name's extension implies.
  DiskUtils::SetTypeFromExtensionProvider(
      [](const std::string& path, uint32_t* type) { return KIVGetTypeFromExtension(path.c_str(), type); });
  return status;
}

void KIVTerminate() {
  try {
    KIVPrefs snapshot;
    for (int i = 0; i < gModuleCount; ++i)
      if (gProcs[i].TerminatePlugin) gProcs[i].TerminatePlugin(&snapshot, &gInfos[i]);
    for (char*& entry : gStringTable) {
      std::free(entry);
      // Nulling the slot keeps a later set or a second terminate from freeing it twice.
      entry = nullptr;
    }
    KIVTerminateBuiltInProfiles();
    KIVFormats().shutdownMovies();
  } catch (...) {
    SKLog("Unexpected exception in KIVTerminate()");
  }
}

// A null text is ignored and does not clear the entry; pass an empty string to blank it.
void KIVSetStringTableEntry(int index, const char* text) {
  if (index < 1 || index > 8 || !text) return;
  std::free(gStringTable[index - 1]);
  gStringTable[index - 1] = strdup(text);  // null (empty entry) when memory is short
}

// An unset entry and an index outside 1 to 8 both give an empty string.
void KIVGetStringTableEntry(int index, std::string& out) {
  out.clear();
  if (index >= 1 && index <= 8 && gStringTable[index - 1]) out = gStringTable[index - 1];
}

void KIVSetHistogramBackgroundColor(uint8_t red, uint8_t green, uint8_t blue) {
  gHistogramRGB[0] = red;
  gHistogramRGB[1] = green;
  gHistogramRGB[2] = blue;
}

void KIVGetHistogramBackgroundColor(uint8_t* red, uint8_t* green, uint8_t* blue) {
  if (red) *red = gHistogramRGB[0];
  if (green) *green = gHistogramRGB[1];
  if (blue) *blue = gHistogramRGB[2];
}

// Null is refused, so a callback once set can be replaced but not removed through this call.
int KIVSetProfileDigestCallback(KIVProfileDigestFn callback) {
  if (!callback) return kKIVBadArgument;
  gDigestCallback = callback;
  return kKIVOK;
}

KIVProfileDigestFn KIVGetProfileDigestCallback() { return gDigestCallback; }

void KIVResetProfileDigestCallbackForTesting() { gDigestCallback = nullptr; }

bool KIVIsCompanionSwitchOn(KIVCompanionSwitch which) {
  return which >= 0 && which < kKIVCompanionSwitchCount && gCompanionSwitches[which];
}

// Works before and after KIVInit. When it returns false, the caller's table is left zeroed.
bool kiv_internal::JPEGModuleProcs(KIVPluginProcs* out) {
  *out = KIVPluginProcs{};
  if (gModuleCount > 0) {
    const KIVPluginProcs* procs = nullptr;
    if (!FindModule(kKIVJPEGType, nullptr, nullptr, &procs)) return false;
    *out = *procs;
    return true;
  }
  // Before the library starts, the module's own registration tells them.
  try {
    int count = 0;
    const KIVPluginRegisterFn* registration = Registration(&count);
    KIVPrefs snapshot;
    for (int i = 0; registration && i < count && i < kKIVModuleCount; ++i) {
      // Local records keep this probe out of the registry tables, and InitPlugin is not called.
      KIVPluginInfo info{};
      KIVPluginProcs procs{};
      if (registration[i](&snapshot, &info, &procs) == kKIVOK && info.typeCode == kKIVJPEGType) {
        *out = procs;
        return true;
      }
    }
  } catch (...) {
    SKLog("Unexpected exception in JPEGModuleProcs()");
  }
  return false;
}

// Keeps the pointer, not a copy, so the array must outlive its use. Null restores the registered
// modules.
void KIVSetRegistrationFunctions(const KIVPluginRegisterFn* fns, int count) {
  gRegistration = fns;
  gRegistrationCount = fns ? count : 0;
}
