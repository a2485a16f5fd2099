/*
 * Checks the table of format modules that startup fills, the string table beside it and the digest
 * callback. KIVInit() registers the full set in a fixed order, and that order is the plugin index
 * the tests look up; fake::Start() is used where one module is made to fail.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "FakeModules.h"

TEST(KIVRegistry, RegistersAllModulesWithTheirRows) {
  ASSERT_EQ(KIVInit(), 0);
  EXPECT_EQ(KIVGetPluginCount(), 37);
  EXPECT_EQ(KIVGetPluginIndex(KIVFourCC("PRXY")), 36);
  EXPECT_EQ(KIVGetPluginIndex(KIVFourCC("JPEG")), 0);
  // The trailing space belongs to the four-character code.
  EXPECT_EQ(KIVGetPluginIndex(KIVFourCC("PEF ")), 26);
  EXPECT_EQ(KIVGetPluginIndex(kKIVUnknownType), -1);

  const KIVPluginInfo* jpeg = KIVGetPluginInfo(0);
  EXPECT_STREQ(jpeg->extensions[0], ".jpg");
  EXPECT_STREQ(jpeg->extensions[1], ".jpe");
  EXPECT_STREQ(jpeg->extensions[2], ".jpeg");
  EXPECT_STREQ(jpeg->extensions[3], "");
  EXPECT_EQ(jpeg->capabilities, 0x657Fu);
  EXPECT_TRUE(jpeg->enabled);
  EXPECT_TRUE(jpeg->extensionIsDecisive);

  const KIVPluginInfo* tiff = KIVGetPluginInfo(1);
  EXPECT_STREQ(tiff->extensions[0], ".tif");
  // An empty slot can lie between used ones: a search that stopped here would miss .tiff in slot
  // 2.
  EXPECT_STREQ(tiff->extensions[1], "");
  EXPECT_STREQ(tiff->extensions[2], ".tiff");
  EXPECT_TRUE(tiff->needsProbe);
  EXPECT_TRUE(tiff->reloadFlag);

  const KIVPluginInfo* c1dt = KIVGetPluginInfo(15);
  EXPECT_EQ(c1dt->matchPriority, 1);
  EXPECT_EQ(KIVGetPluginInfo(10)->macFileType, KIVFourCC("VfW "));
  EXPECT_EQ(KIVGetPluginInfo(33)->macFileType, KIVFourCC("FOVb"));
  const KIVPluginInfo* proxy = KIVGetPluginInfo(36);
  EXPECT_EQ(proxy->kind, KIVFourCC("UNKN"));
  EXPECT_EQ(proxy->capabilities, 0x0260u);
  EXPECT_STREQ(proxy->extensions[0], "");
  EXPECT_STREQ(proxy->displayName, "Proxy for non-supported types");
}

TEST(KIVRegistry, FailedRegistrationStopsAtItsIndex) {
  fake::gModules[5].registerStatus = 1;
  EXPECT_EQ(fake::Start(), 1);
  // Modules 0 to 4 stay registered. GIFf would have been number 5 and is not found, while PICT at
  // 4 is.
  EXPECT_EQ(KIVGetPluginCount(), 5);
  EXPECT_EQ(KIVGetPluginIndex(KIVFourCC("GIFf")), -1);
  EXPECT_EQ(KIVGetPluginIndex(KIVFourCC("PICT")), 4);
}

TEST(KIVRegistry, ModuleWithoutInitIsNotCounted) {
  fake::gModules[2].noInit = true;
  EXPECT_EQ(fake::Start(), 1);
  EXPECT_EQ(KIVGetPluginCount(), 2);
}

TEST(KIVRegistry, StringTableKeepsEntriesOneToEight) {
  KIVSetStringTableEntry(0, "x");
  KIVSetStringTableEntry(9, "x");
  KIVSetStringTableEntry(3, "Red");
  KIVSetStringTableEntry(4, nullptr);
  // Starts with text so that the first lookup shows the getter empties the string when it has no
  // entry. Indexes 0 and 9 are out of range, 4 was set from null and 5 was never set.
  std::string s = "junk";
  for (int i : {0, 9, 4, 5}) {
    KIVGetStringTableEntry(i, s);
    EXPECT_EQ(s, "") << i;
  }
  KIVGetStringTableEntry(3, s);
  EXPECT_EQ(s, "Red");
  KIVSetStringTableEntry(3, "Blue");
  KIVGetStringTableEntry(3, s);
  EXPECT_EQ(s, "Blue");
  // Terminating also empties the string table.
  KIVTerminate();
  KIVGetStringTableEntry(3, s);
  EXPECT_EQ(s, "");
}

namespace {
// Writes two bytes, the letter and its terminator, and ignores the input; the test below only
// compares its address.
char* Digest(const void*, size_t, char* out) {
  std::strcpy(out, "d");
  return out;
}
}  // namespace

TEST(KIVRegistry, NullDigestCallbackKeepsThePreviousOne) {
  EXPECT_EQ(KIVSetProfileDigestCallback(Digest), 0);
  EXPECT_EQ(KIVSetProfileDigestCallback(nullptr), 1);
  EXPECT_EQ(KIVGetProfileDigestCallback(), &Digest);
}
