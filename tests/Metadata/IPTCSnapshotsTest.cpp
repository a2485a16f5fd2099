// The IPTC snapshot list: capacity, snapshot flags, menu titles, applying; and the
// least forms of the variable engine's calls.
#include <gtest/gtest.h>

#include <string>

#include "Records/KIVImageInfo.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/IPTCSnapshots.h"
#include "Metadata/IPTCStationery.h"
#include "Metadata/VariableBraces.h"
#include "Metadata/VariablesSeams.h"
#include "ProgramServiceOverride.h"
#include "Settings/PreferencesApplication.h"
#include "SettingsStoreSupport.h"

namespace {

IPTCRec WithHeadline(const std::string& headline) {
  IPTCRec r;
  r.headline = headline;
  return r;
}

std::string AppliedHeadline(size_t index) {
  IPTCRec target;
  EXPECT_TRUE(ApplyIPTCSnapshot(&target, index, nullptr));
  return target.headline;
}

// The list and the variable engine's hooks are the process's: each case starts them
// as a fresh run would. The settings are the case's own.
class IPTCSnapshotsTest : public ::testing::Test, protected sktest::OwnSettings {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    ClearIPTCSnapshotsForTesting();
    sktest::SetProgramService(&ProgramServices::variables, static_cast<const VariablesServices*>(nullptr));
  }
};

TEST_F(IPTCSnapshotsTest, KeepsTheNewestTwenty) {
  EXPECT_FALSE(HaveIPTCSnapshots());
  EXPECT_EQ(GetIPTCSnapshotCount(), 0u);
  AddIPTCSnapshot(nullptr);
  EXPECT_EQ(GetIPTCSnapshotCount(), 0u);

  for (int i = 1; i <= 25; ++i) {
    IPTCRec r = WithHeadline("h" + std::to_string(i));
    AddIPTCSnapshot(&r);
  }
  EXPECT_TRUE(HaveIPTCSnapshots());
  ASSERT_EQ(GetIPTCSnapshotCount(), kIPTCSnapshotCapacity);
  EXPECT_EQ(AppliedHeadline(0), "h25");
  EXPECT_EQ(AppliedHeadline(1), "h24");
  EXPECT_EQ(AppliedHeadline(19), "h6");  // h1 to h5 are gone
}

TEST_F(IPTCSnapshotsTest, ApplyingSetsOnlyTheFieldsThatHeldAValue) {
  IPTCRec saved;
  saved.headline = "Goal";
  saved.dateCreated.year = 1990;
  AddIPTCSnapshot(&saved);

  IPTCRec target;
  target.caption = "keep me";
  target.keywords = "k1, k2";
  target.dateCreated.year = 2020;
  target.colorClassText = "3";
  target.callForImage = true;
  ASSERT_TRUE(ApplyIPTCSnapshot(&target, 0, nullptr));
  EXPECT_EQ(target.headline, "Goal");
  EXPECT_EQ(target.caption, "keep me");
  EXPECT_EQ(target.keywords, "k1, k2");
  EXPECT_EQ(target.dateCreated.year, 2020);  // dates are never part of a snapshot
  EXPECT_EQ(target.colorClassText, "3");
  EXPECT_FALSE(target.callForImage);  // the agency flags always are
}

TEST_F(IPTCSnapshotsTest, RefusesBadIndicesAndEmptyLists) {
  IPTCRec target = WithHeadline("untouched");
  std::string title = "stale";
  EXPECT_FALSE(ApplyIPTCSnapshot(&target, 0, nullptr));
  GetIPTCSnapshotTitle(0, nullptr, title);
  EXPECT_EQ(title, "");

  IPTCRec r = WithHeadline("x");
  AddIPTCSnapshot(&r);
  EXPECT_FALSE(ApplyIPTCSnapshot(&target, 1, nullptr));
  EXPECT_FALSE(ApplyIPTCSnapshot(nullptr, 0, nullptr));
  EXPECT_EQ(target.headline, "untouched");
  GetIPTCSnapshotTitle(1, nullptr, title);
  EXPECT_EQ(title, "");
}

TEST_F(IPTCSnapshotsTest, SnapshotRecordFlags) {
  IPTCRec src;
  src.supplementalCategory2 = "s2";
  src.keywords = "a, b";
  src.contactEmail = "x@example.org";
  src.imageSupplier.identifier = "sup";
  src.locationCreated.worldRegion = "Europe";
  src.maxAvailDimensions.height = "3000";
  src.copyrightOwners.resize(1);
  src.modelReleaseStatus = 1;
  src.personality = "Bo";
  src.applyFlags[3] = true;     // a stale flag on an empty field is cleared
  src.applyColorClass = true;   // labels are copied as they stand
  src.colorClassText = "4";
  src.qwCustomFields = {"Desk|Sports|1"};

  IPTCRec dest;
  MakeIPTCSnapshotRecord(&src, &dest);
  EXPECT_EQ(dest.keywords, "a, b");
  struct Case {
    int pos;
    bool flagged;
  } cases[] = {
      {0, false}, {1, false},       // date and time
      {3, false},  {8, false}, {9, true}, {10, false}, {11, true}, {19, false},
      {24, false},                  // 2:199 has no text
      {35, true},                   // contact e-mail
      {40, true}, {41, false},      // location created, locations shown
      {49, true}, {51, true}, {52, false}, {53, false},
      {56, true}, {55, false},      // image supplier identifier, name
      {59, true}, {62, true}, {68, false},
      {69, true}, {70, true},       // the agency flags, though both are off
  };
  for (const Case& c : cases) EXPECT_EQ(dest.applyFlags[c.pos], c.flagged) << "pos " << c.pos;
  EXPECT_TRUE(dest.applyColorClass);
  EXPECT_FALSE(dest.applyQwCustom);  // custom features off: copied from the source

  GetApplicationSettings().qwCustomFeaturesEnabled = true;
  MakeIPTCSnapshotRecord(&src, &dest);
  EXPECT_TRUE(dest.applyQwCustom);
  src.qwCustomFields.clear();
  src.applyQwCustom = true;
  MakeIPTCSnapshotRecord(&src, &dest);
  EXPECT_FALSE(dest.applyQwCustom);
  GetApplicationSettings().qwCustomFeaturesEnabled = false;

  MakeIPTCSnapshotRecord(nullptr, &dest);
  MakeIPTCSnapshotRecord(&src, nullptr);
}

// Stands in for the engine: "{caption}" becomes the record's caption, as typed.
bool FakeExpand(KIVPrefs*, CSequence*, KIVImageInfoRec* info, IPTCRec* record, std::string& text,
                bool iptcValues, bool, bool) {
  if (text != "{caption}" || !record || !iptcValues) return false;
  text = record->caption;
  if (info) text += info->fileName;
  return true;
}

TEST_F(IPTCSnapshotsTest, MenuTitles) {
  struct Case {
    const char* caption;
    const char* title;
  } cases[] = {
      {"", "IPTC Snapshot 1"},
      {"Short caption", "Short caption"},
      {"exactly 32 characters long, yes.", "exactly 32 characters long, yes."},
      {"The home side scores in the ninetieth minute", "The home side sc\xE2\x80\xA6ninetieth minute"},
      // Counted in characters, not bytes.
      {"\xC3\xA6\xC3\xB8\xC3\xA5 a caption of more than thirty-two chars \xC3\xA6\xC3\xB8\xC3\xA5",
       "\xC3\xA6\xC3\xB8\xC3\xA5 a caption of\xE2\x80\xA6ty-two chars \xC3\xA6\xC3\xB8\xC3\xA5"},
      {"{{braces}}", "{braces}"},
  };
  const VariablesServices fake{nullptr, &FakeExpand};
  sktest::SetProgramService(&ProgramServices::variables, &fake);
  for (const Case& c : cases) {
    IPTCRec r;
    r.caption = c.caption;
    AddIPTCSnapshot(&r);
    std::string title;
    GetIPTCSnapshotTitle(0, nullptr, title);
    EXPECT_EQ(title, c.title) << c.caption;
  }
  // The empty caption is now the oldest entry; its number follows its place.
  std::string title;
  GetIPTCSnapshotTitle(GetIPTCSnapshotCount() - 1, nullptr, title);
  EXPECT_EQ(title, "IPTC Snapshot " + std::to_string(GetIPTCSnapshotCount()));

  // The image info reaches the engine.
  KIVImageInfoRec info;
  info.fileName = "-photo.jpg";
  GetIPTCSnapshotTitle(4, &info, title);
  EXPECT_EQ(title, "Short caption-photo.jpg");
  GetIPTCSnapshotTitle(GetIPTCSnapshotCount() - 1, &info, title);
  EXPECT_EQ(title, "-photo.jpg");

  // Without the engine the template is not expanded.
  sktest::SetProgramService(&ProgramServices::variables, static_cast<const VariablesServices*>(nullptr));
  GetIPTCSnapshotTitle(0, &info, title);
  EXPECT_EQ(title, "{caption}");
}

TEST_F(IPTCSnapshotsTest, VariableCallsWithoutTheEngine) {
  EXPECT_FALSE(HookedHasSequenceVariable("{seqn}"));
  std::string text = "{caption}";
  EXPECT_FALSE(HookedExpandVariablesInText(nullptr, nullptr, nullptr, nullptr, text, true, false, false));
  EXPECT_EQ(text, "{caption}");

  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"{{a}}", "{a}"}, {"{{{", "{{"}, {"a}}}b", "a}}b"}, {"{x}", "{x}"}, {"", ""}, {"{", "{"},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    UnescapeVariableBraces(s);
    EXPECT_EQ(s, c.out) << c.in;
  }
}

}  // namespace
