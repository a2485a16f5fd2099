/*
 * Settings reach the image library as copied snapshots: an installed source fills a KIVPrefs from
 * a store, and the values are then corrected before use. A store holds one lazily made snapshot,
 * and the global instance is simply that of the current store, refreshed by assignment. The
 * default ICC profile takes a separate path, from the source through a parser to an installed
 * handler. Source and handler are plain globals, so they must be installed before the calls that
 * depend on them.
 */
#include "Records/KIVPrefs.h"

#include <cctype>
#include <cstdio>
#include <exception>

#include "Foundation/SKLog.h"
#include "Settings/SettingsStore.h"

namespace {

KIVPrefsSource* gSource = nullptr;
KIVSetDefaultICCProfileFn gSetDefaultProfile = nullptr;

void FillFromSource(KIVPrefs& prefs, SettingsStore& store) {
  if (gSource) gSource->Fill(prefs, store);
  KIVValidateRawReadOrder(prefs.rawReadOrder);
  // The two unit fields come from one setting and must agree.
  prefs.saveAsResolutionUnit = prefs.resolutionUnit;
}

}  // namespace

KIVPrefs::KIVPrefs() : KIVPrefs(SettingsStore::Current()) {}

// Member defaults are set before the body runs, so without a source, or when filling fails early,
// the fields still hold usable values. No exception leaves the constructor.
KIVPrefs::KIVPrefs(SettingsStore& store) {
  try {
    FillFromSource(*this, store);
  } catch (...) {
    iptcReadEncoding.clear();
    iptcWriteEncoding.clear();
    SKLog("Unexpected exception in KIVPrefs::KIVPrefs()");
  }
}

KIVPrefs::KIVPrefs(const KIVPrefs& other) {
  try {
    *this = other;
  } catch (...) {
    iptcReadEncoding.clear();
    iptcWriteEncoding.clear();
    SKLog("Unexpected exception in KIVPrefs::KIVPrefs() 2");
  }
}

KIVPrefs& KIVPrefs::Of(SettingsStore& store) {
  // Each store keeps its own snapshot.
  void* made = store.ImageLibrarySnapshot([](SettingsStore& s) { return static_cast<void*>(new KIVPrefs(s)); },
                                          [](void* p) { delete static_cast<KIVPrefs*>(p); });
  return *static_cast<KIVPrefs*>(made);
}

KIVPrefs& KIVPrefs::GetGlobalKIVPrefs() { return Of(SettingsStore::Current()); }

void KIVPrefs::UpdateGlobalKIVPrefs() {
  try {
    // The new snapshot is complete before the global one is touched. Assigning in place keeps
    // references from GetGlobalKIVPrefs valid.
    KIVPrefs fresh;
    GetGlobalKIVPrefs() = fresh;
  } catch (...) {
    SKLog("Unexpected exception in KIVPrefs::UpdateGlobalKIVPrefs()");
  }
}

void KIVPrefs::SetDefaultICCProfileFromPreferences() {
  try {
    std::string value = gSource ? gSource->GetDefaultIccProfile() : std::string();
    KIVDefaultProfileChoice choice = KIVParseDefaultIccProfileSetting(value);
    // An empty setting already parsed as index 0, so storing "0" makes the next read give the same
    // choice.
    if (choice.wasEmpty && gSource) gSource->SetDefaultIccProfile("0");
    if (gSetDefaultProfile)
      gSetDefaultProfile(choice.path.empty() ? nullptr : choice.path.c_str(), choice.index);
  } catch (...) {
    SKLog("Unexpected exception in KIVPrefs::SetDefaultICCProfileFromPreferences()");
  }
}

void KIVSetPrefsSource(KIVPrefsSource* source) { gSource = source; }

void KIVSetDefaultICCProfileHandler(KIVSetDefaultICCProfileFn fn) { gSetDefaultProfile = fn; }

// Three slots can mark 1, 2 and 3 only if none repeats: {2, 3, 1} stays, while {1, 1, 3} leaves 2
// unseen and becomes {3, 2, 1}.
void KIVValidateRawReadOrder(uint16_t order[3]) {
  bool seen[4] = {false, false, false, false};
  for (int i = 0; i < 3; ++i)
    if (order[i] >= 1 && order[i] <= 3) seen[order[i]] = true;
  if (!(seen[1] && seen[2] && seen[3])) {
    order[0] = 3;
    order[1] = 2;
    order[2] = 1;
  }
}

KIVDefaultProfileChoice KIVParseDefaultIccProfileSetting(const std::string& value) {
  KIVDefaultProfileChoice choice;
  if (value.empty()) {
    choice.wasEmpty = true;
    return choice;
  }
  // The first character decides: "12" gives index 12, while "/a/b.icc" and even "-1" are taken as
  // paths. The cast is needed because isdigit is undefined for negative char values.
  if (std::isdigit(static_cast<unsigned char>(value[0]))) {
    int index = 0;
    if (std::sscanf(value.c_str(), "%d", &index) == 1) choice.index = index;
    return choice;
  }
  choice.path = value;
  return choice;
}
