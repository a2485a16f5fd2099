/*
 * Checks how KIVPrefs takes its values from an installed source, corrects them and keeps one
 * global snapshot for each settings store. KIVSetPrefsSource() holds a plain pointer to a
 * FakeSource on the test's stack, so each test that installs one sets it back to nullptr before it
 * returns. Changing a field of the source has no effect until a new KIVPrefs is built or the
 * global one is updated.
 */
#include <gtest/gtest.h>

#include "Records/KIVPrefs.h"
#include "Settings/SettingsStore.h"

namespace {
struct FakeSource : KIVPrefsSource {
  bool pixelsPerInch = true;
  int16_t jpegResolution = 200;
  uint16_t order[3] = {3, 2, 1};
  std::string iccSetting;
  // Sets just these three settings and ignores the store; the other fields keep what KIVPrefs
  // gives them itself.
  void Fill(KIVPrefs& p, SettingsStore&) override {
    p.resolutionUnit = pixelsPerInch ? 1 : 2;
    p.jpegResolution = jpegResolution;
    for (int i = 0; i < 3; ++i) p.rawReadOrder[i] = order[i];
  }
  std::string GetDefaultIccProfile() override { return iccSetting; }
  void SetDefaultIccProfile(const std::string& v) override { iccSetting = v; }
};

std::string gProfilePath;
int gProfileIndex = -1;
int SetProfile(const char* path, int index) {
  // A null path is stored as "", because a std::string must not be assigned from a null pointer.
  gProfilePath = path ? path : "";
  gProfileIndex = index;
  return 0;
}
}  // namespace

TEST(KIVPrefs, DefaultsAndUnitsFollowTheSettings) {
  // Made before the fake source is installed, so FakeSource has no part in these values.
  KIVPrefs defaults;
  EXPECT_EQ(defaults.jpegResolution, 200);
  EXPECT_EQ(defaults.iptcReadEncoding, "MACROMAN");
  EXPECT_TRUE(defaults.rawAddXMPSidecar);

  FakeSource source;
  KIVSetPrefsSource(&source);
  source.pixelsPerInch = false;
  KIVPrefs cm;
  EXPECT_EQ(cm.resolutionUnit, 2);
  // The source never fills this field: KIVPrefs makes it follow resolutionUnit.
  EXPECT_EQ(cm.saveAsResolutionUnit, 2);
  source.pixelsPerInch = true;
  KIVPrefs inch;
  EXPECT_EQ(inch.resolutionUnit, 1);
  EXPECT_EQ(inch.saveAsResolutionUnit, 1);
  KIVSetPrefsSource(nullptr);
}

TEST(KIVPrefs, BadReadOrderIsReplaced) {
  FakeSource source;
  source.order[0] = 1;
  // The order 1, 1, 2 repeats 1 and lacks 3, so the whole list becomes 3, 2, 1. The order 2, 3, 1
  // further down is complete and stays.
  source.order[1] = 1;
  source.order[2] = 2;
  KIVSetPrefsSource(&source);
  KIVPrefs p;
  EXPECT_EQ(p.rawReadOrder[0], 3);
  EXPECT_EQ(p.rawReadOrder[1], 2);
  EXPECT_EQ(p.rawReadOrder[2], 1);
  source.order[0] = 2;
  source.order[1] = 3;
  source.order[2] = 1;
  KIVPrefs q;
  EXPECT_EQ(q.rawReadOrder[0], 2);
  KIVSetPrefsSource(nullptr);
}

TEST(KIVPrefs, SnapshotKeepsItsValuesAfterAnUpdate) {
  FakeSource source;
  KIVSetPrefsSource(&source);
  KIVPrefs::UpdateGlobalKIVPrefs();
  KIVPrefs snapshot(KIVPrefs::GetGlobalKIVPrefs());
  source.jpegResolution = 300;
  KIVPrefs::UpdateGlobalKIVPrefs();
  EXPECT_EQ(snapshot.jpegResolution, 200);
  EXPECT_EQ(KIVPrefs::GetGlobalKIVPrefs().jpegResolution, 300);
  KIVSetPrefsSource(nullptr);
}

TEST(KIVPrefs, DefaultProfileSetting) {
  FakeSource source;
  KIVSetPrefsSource(&source);
  KIVSetDefaultICCProfileHandler(SetProfile);
  // The setting is still empty: it is written back as "0" and the handler gets index 0.
  KIVPrefs::SetDefaultICCProfileFromPreferences();
  EXPECT_EQ(source.iccSetting, "0");
  EXPECT_EQ(gProfileIndex, 0);
  // A number is passed on as the index with no path; a path, as below, goes through as text with
  // index 0.
  source.iccSetting = "3";
  KIVPrefs::SetDefaultICCProfileFromPreferences();
  EXPECT_EQ(gProfileIndex, 3);
  EXPECT_EQ(gProfilePath, "");
  source.iccSetting = "/usr/share/color/icc/x.icc";
  KIVPrefs::SetDefaultICCProfileFromPreferences();
  EXPECT_EQ(gProfilePath, "/usr/share/color/icc/x.icc");
  EXPECT_EQ(gProfileIndex, 0);
  KIVSetPrefsSource(nullptr);
}

TEST(KIVPrefs, EachSettingsStoreKeepsItsOwnGlobalSnapshot) {
  SettingsStore first, second;
  SettingsStore* before = SettingsStore::MakeCurrent(&first);
  KIVPrefs::GetGlobalKIVPrefs().jpegResolution = 72;
  KIVPrefs* firstSnapshot = &KIVPrefs::GetGlobalKIVPrefs();
  SettingsStore::MakeCurrent(&second);
  EXPECT_NE(&KIVPrefs::GetGlobalKIVPrefs(), firstSnapshot);
  EXPECT_EQ(KIVPrefs::GetGlobalKIVPrefs().jpegResolution, 200);
  SettingsStore::MakeCurrent(&first);
  EXPECT_EQ(&KIVPrefs::GetGlobalKIVPrefs(), firstSnapshot);
  EXPECT_EQ(KIVPrefs::GetGlobalKIVPrefs().jpegResolution, 72);
  // Must come before first and second go out of scope, or the current store would be a destroyed
  // one.
  SettingsStore::MakeCurrent(before);
}
