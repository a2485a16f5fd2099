// What the raw-module fuzz targets share: LibRaw's short budget, and the modules
// registered once, as the program's start-up does.
#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include "KIV/Formats/KIVSystemRaw.h"
#include "Records/KIVPlugin.h"
#include "Records/KIVPrefs.h"

namespace skfuzz {

// LibRaw's budget ends a runaway decode well inside libFuzzer's timeout, as the
// program's longer one does for a cache worker.
inline void ShortenRawBudget() { KIVMacRawSetDecodeBudget(std::chrono::seconds(3)); }

struct RawModule {
  KIVPluginInfo info{};
  KIVPluginProcs procs{};
};

// Registration asks the raw library which cameras it knows: done once, not per input.
template <size_t N>
const std::vector<RawModule>& RegisteredModules(const KIVPluginRegisterFn (&registerFns)[N]) {
  static const std::vector<RawModule> modules = [&] {
    std::vector<RawModule> out;
    KIVPrefs prefs;
    for (KIVPluginRegisterFn registerModule : registerFns) {
      RawModule m;
      if (registerModule(&prefs, &m.info, &m.procs) == 0) out.push_back(m);
    }
    return out;
  }();
  return modules;
}

}  // namespace skfuzz
