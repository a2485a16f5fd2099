// Fake format modules for the library-core tests: every module registers its real
// descriptor row, and a test decides per module what its probe answers and whether
// it reads files, counting the calls.
#pragma once

#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "KIV/KIV.h"

namespace fake {

struct Module {
  // null: no ProbeFile slot
  std::function<bool(VTFILE* file, const char* path)> probe;
  bool reads = false;  // OpenImage, GetImageInfo and CloseImage set
  std::function<int(KIVImageInfoRec*)> getInfo;
  std::atomic<int> probes{0};
  std::atomic<int> reads_{0};
  std::atomic<int> closes{0};
  int registerStatus = 0;
  bool noInit = false;
  bool disabled = false;  // registers, but its InitPlugin leaves it disabled
};

inline Module gModules[kKIVModuleCount];

// Every module back to its defaults, with its counts at zero.
inline void ResetModules() {
  for (Module& m : gModules) {
    m.probe = nullptr;
    m.reads = false;
    m.getInfo = nullptr;
    m.probes = 0;
    m.reads_ = 0;
    m.closes = 0;
    m.registerStatus = 0;
    m.noInit = false;
    m.disabled = false;
  }
}

// The fakes are process-wide and each case sets them up its own way: every case
// starts from the defaults, whatever an earlier case (or a death test's parent
// side) left.
class ResetModulesAtEachCase : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { ResetModules(); }
};
inline const bool kResetModulesAtEachCase = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new ResetModulesAtEachCase);
  return true;
}();

template <int I>
int Probe(KIVPrefs*, VTFILE* file, const char* path, bool* accepts) {
  ++gModules[I].probes;
  *accepts = gModules[I].probe(file, path);
  return 0;
}

template <int I>
int Open(KIVPrefs*, KIVImageInfoRec*) { return 0; }

template <int I>
int GetInfo(KIVPrefs*, KIVImageInfoRec* rec, VTFILE*) {
  ++gModules[I].reads_;
  return gModules[I].getInfo ? gModules[I].getInfo(rec) : 0;
}

template <int I>
int Close(KIVImageInfoRec*) {
  ++gModules[I].closes;
  return 0;
}

template <int I>
int Register(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  Module& m = gModules[I];
  if (m.registerStatus) return m.registerStatus;
  KIVFillPluginInfoRow(I, info);
  if (!m.noInit) procs->InitPlugin = KIVPluginGenericInit;
  if (!m.noInit && m.disabled) procs->InitPlugin = [](KIVPrefs*, KIVPluginInfo* info) { return info ? 0 : 1; };
  if (m.probe) procs->ProbeFile = Probe<I>;
  if (m.reads) {
    procs->OpenImage = Open<I>;
    procs->GetImageInfo = GetInfo<I>;
    procs->CloseImage = Close<I>;
  }
  return 0;
}

template <int... I>
constexpr std::array<KIVPluginRegisterFn, sizeof...(I)> MakeTable(std::integer_sequence<int, I...>) {
  return {Register<I>...};
}

inline const auto kTable = MakeTable(std::make_integer_sequence<int, kKIVModuleCount>());

// Starts the library on the fakes as the test has set them up.
inline int Start() {
  KIVSetRegistrationFunctions(kTable.data(), kKIVModuleCount);
  return KIVInit();
}

inline int Index(const char (&code)[5]) {
  for (int i = 0; i < kKIVModuleCount; ++i) {
    KIVPluginInfo info;
    KIVFillPluginInfoRow(i, &info);
    if (info.typeCode == KIVFourCC(code)) return i;
  }
  return -1;
}

}  // namespace fake
