// The exportable settings table, the have-keys of an archive, and the IPTC/XMP
// record of the preferences window.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Settings/CPreferences.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Settings/PreferencesStructuredKeywords.h"
#include "Settings/SettingsGroupsTable.h"
#include "PrefsTestSupport.h"

using sktest::PrefsPtr;

// The table has no stored length to trust here: the loop counts rows until an empty display path,
// and the count must then agree with the constant. Other walks over the table stop the same way,
// so a row with an empty path in the middle would hide the rows after it.
TEST(SettingsGroupsTable, HoldsItsRowsInOrderAndEndsWithAnEmptyRow) {
  int rows = 0;
  while (!SettingsGroupTable[rows].displayPath.empty()) ++rows;
  EXPECT_EQ(rows, kSettingsGroupTableRows);
  EXPECT_EQ(SettingsGroupTable[rows].kind, kSettingsGroupEnd);
  EXPECT_TRUE(SettingsGroupTable[rows].haveKey.empty());

  struct Expected {
    int row;
    const char* path;
    int32_t kind;
    const char* name;
    const char* haveKey;
  };
  // Row numbers are pinned as well as contents, so a row inserted in the middle shifts the later
  // samples and fails here. The pick lists share one have-key pattern whose %s takes the row's
  // name; snapshot and saved-search rows have no have-key at all.
  const Expected samples[] = {
      {0, "Preferences:General", 1, "", "HaveGeneralPreferences"},
      {2, "Preferences:Contact Sheet", 2, "", "HaveContactSheetPreferences"},
      {3, "Preferences:Archive", 11, "", "HaveArchivePreferences"},
      {15, "IPTC:Additional Model Info Popup", 13, "CAT_ADDITIONAL_MODEL_INFO", "HaveIPTCCategory_%s"},
      {69, "IPTC:Supplier's Image ID Popup", 13, "CAT_SUPPLIER_IMAGE_IDS", "HaveIPTCCategory_%s"},
      {89, "Embed ICC Profiles:Settings", 20, "", "HaveEmbedIccProfilePreferences"},
      {101, "Live Ingest:Settings", 48, "liveingest", "HaveLiveIngestPreferences"},
      {102, "Live Ingest:Snapshot:", 49, "liveingest/snapshot", ""},
      {116, "Saved Searches:Favorites", 32, "SavedSearches", ""},
      {126, "Structured Keywords", 38, "StructuredKeywords_UTF-8.txt", ""},
      {133, "Uploader Template:", 53, "", ""},
  };
  for (const Expected& e : samples) {
    const SettingsGroup& r = SettingsGroupTable[e.row];
    EXPECT_EQ(r.displayPath, e.path) << e.row;
    EXPECT_EQ(r.kind, e.kind) << e.row;
    EXPECT_EQ(r.name, e.name) << e.row;
    EXPECT_EQ(r.haveKey, e.haveKey) << e.row;
  }

  // Counts by kind, and display paths that are unique.
  int pickLists = 0, snapshots = 0;
  std::set<std::string> paths;
  for (int i = 0; i < rows; ++i) {
    const SettingsGroup& r = SettingsGroupTable[i];
    pickLists += r.kind == kSettingsGroupPickList;
    snapshots += r.kind == kSettingsGroupSnapshotFolder;
    if (r.kind == kSettingsGroupSnapshotFolder) {
      // The suffix ":Snapshot:" is 10 characters long. A path shorter than that would make the
      // subtraction wrap and substr throw.
      EXPECT_EQ(r.displayPath.substr(r.displayPath.size() - 10), ":Snapshot:");
    }
    if (IsSettingsGroupKind(r.kind)) {
      EXPECT_FALSE(r.haveKey.empty()) << r.displayPath;
    }
    // insert reports false for a path already in the set. Paths must be unique because
    // FindSettingsGroup looks a row up by its path alone.
    EXPECT_TRUE(paths.insert(r.displayPath).second) << r.displayPath;
  }
  EXPECT_EQ(pickLists, 59);
  EXPECT_EQ(snapshots, 26);
  // The lookup answers the table's own row, so addresses are compared. Only a whole path matches,
  // and an empty one gives null rather than the end row, whose path is empty too.
  EXPECT_EQ(FindSettingsGroup("Rename Photos:Settings"), &SettingsGroupTable[111]);
  EXPECT_EQ(FindSettingsGroup("Rename Photos"), nullptr);
  EXPECT_EQ(FindSettingsGroup(""), nullptr);
}

TEST(SettingsGroupsTable, MilitaryModeOffersEighteenPickLists) {
  std::vector<std::string> offered;
  for (const SettingsGroup* r = SettingsGroupTable; !r->displayPath.empty(); ++r)
    if (r->kind == kSettingsGroupPickList && !GetSettingsGroupCategoryKey(*r, true).empty())
      offered.push_back(r->displayPath.substr(5));
  // The list is in table order, and an empty category key is what keeps the other 41 of the 59
  // pick lists out.
  EXPECT_EQ(offered, (std::vector<std::string>{
                         "Caption Popup", "Caption Writers Popup", "Category Popup", "City Popup", "Country Popup",
                         "Credit Popup", "Headline Popup", "Keywords Popup", "Location Popup", "Object Name Popup",
                         "Photographer Popup", "Source Popup", "State Popup", "Supplemental Category 1 Popup",
                         "Supplemental Category 2 Popup", "Supplemental Category 3 Popup", "Title Popup",
                         "Transmission Reference Popup"}));
  const SettingsGroup& keywords = *FindSettingsGroup("IPTC:Keywords Popup");
  EXPECT_EQ(GetSettingsGroupHaveKey(keywords, false), "HaveIPTCCategory_CAT_KEYWORDS");
  // The military variant has a have-key of its own, so an archive can mark the two keyword lists
  // separately. The suffix is no general rule: the headline list below answers CAT_HEADLINES, and
  // a list with no military form answers an empty key.
  EXPECT_EQ(GetSettingsGroupHaveKey(keywords, true), "HaveIPTCCategory_CAT_KEYWORDS_MIL");
  EXPECT_EQ(GetSettingsGroupHaveKey(*FindSettingsGroup("IPTC:Event Popup"), true), "");
  EXPECT_EQ(GetSettingsGroupCategoryKey(*FindSettingsGroup("IPTC:Headline Popup"), true), "CAT_HEADLINES");
}

TEST(SettingsGroupsTable, OnlyTheTextTrueMarksAGroupInAnArchive) {
  const SettingsGroup& embed = *FindSettingsGroup("Embed ICC Profiles:Settings");
  struct Case {
    const char* value;
    bool offered;
  };
  for (const Case& c : {Case{"true", true}, Case{"TRUE", false}, Case{"1", false}, Case{"", false}}) {
    // The archive holds nothing but the have-key, so the answer depends on its text alone. The
    // comparison is exact and minds case: "TRUE" and "1" count as not marked.
    PrefsPtr archive(CPreferences::CreateFromXMLString(std::string("<SKPreferencesRoot><HaveEmbedIccProfilePreferences>") +
                                                        c.value + "</HaveEmbedIccProfilePreferences></SKPreferencesRoot>"));
    ASSERT_TRUE(archive);
    EXPECT_EQ(SettingsArchiveHasGroup(archive.get(), embed, false), c.offered) << c.value;
  }
  // What an export marks, an import offers; rows sharing a have-key go together.
  PrefsPtr exported(CPreferences::CreateXMLPreferences());
  EXPECT_FALSE(SettingsArchiveHasGroup(exported.get(), embed, false));
  ASSERT_TRUE(SettingsArchiveMarkGroup(exported.get(), embed, false));
  EXPECT_TRUE(SettingsArchiveHasGroup(exported.get(), embed, false));
  // Marking the find panel also makes the find and replace panel present, since both rows name the
  // same have-key.
  ASSERT_TRUE(SettingsArchiveMarkGroup(exported.get(), *FindSettingsGroup("Find Panel:Settings"), false));
  EXPECT_TRUE(SettingsArchiveHasGroup(exported.get(), *FindSettingsGroup("Find and Replace Panel:Settings"), false));
  // A row without a have-key cannot be marked, and the call says so by returning false.
  EXPECT_FALSE(SettingsArchiveMarkGroup(exported.get(), *FindSettingsGroup("Saved Searches:Favorites"), false));
}

TEST(SettingsGroupsTable, AGroupRowRunsItsGroupOverAnArchive) {
  // The functions are chosen by the row's kind, not by its path, so the row is needed only to get
  // from the path to the kind.
  const SettingsGroupFunctions f = GetSettingsGroupFunctions(FindSettingsGroup("Preferences:Files")->kind);
  ASSERT_TRUE(f.load && f.save);
  PrefsPtr archive(CPreferences::CreateFromXMLString("<SKPreferencesRoot><JPEGResolution>300</JPEGResolution></SKPreferencesRoot>"));
  // The load returns nothing: it reads the archive's keys into the current settings, where the
  // accessor finds them.
  f.load(archive.get());
  EXPECT_EQ(GetFileHandlingSettings().jpegResolution, 300);
  EXPECT_FALSE(GetSettingsGroupFunctions(kSettingsGroupPickList).save);
}

TEST(IPTCXMPSettingsRecord, FillAndApplyCopyEveryFieldWithItsWidth) {
  IPTCXMPSettings r;
  // Fill reads the current settings, here before this case applies anything, so the expectations
  // pin the starting values. The separator 44 is a comma.
  FillIPTCXMPSettings(r);
  EXPECT_EQ(r.readEncoding, "MACROMAN");
  EXPECT_EQ(r.rawReadOrder1, 3u);
  EXPECT_EQ(r.fieldSeparator, 44u);
  EXPECT_EQ(r.allowRawModification, 1);

  r.fieldSeparator = ';';
  // The record's field is wider than the setting behind it, which keeps 16 bits: 70000 - 65536 =
  // 4464. The record counts its orders from 1 and the setting from 0, so rawReadOrder2 lands in
  // rawReadOrder[1].
  r.rawReadOrder2 = 70000;
  r.writeEncoding = "UTF-8";
  // A 2 must come back as 2: this field is a number, not a switch to be folded to 1.
  r.readFirstRecordIfSeveral = 2;
  r.allowRawModification = 0;
  r.dateFormat = 3;
  ApplyIPTCXMPSettings(r);
  // One record spreads over three groups: the IPTC/XMP group, the metadata reading and writing
  // settings, and file handling, which holds the raw modification switch.
  EXPECT_EQ(GetIPTCXMPGroupSettings().fieldSeparator, ';');
  EXPECT_EQ(GetMetadataIOSettings().rawReadOrder[1], 4464);
  EXPECT_EQ(GetMetadataIOSettings().writeEncoding, "UTF-8");
  EXPECT_EQ(GetIPTCXMPGroupSettings().readFirstIPTCRecordIfMultiple, 2);
  EXPECT_FALSE(GetFileHandlingSettings().allowRawModification);
  EXPECT_EQ(GetIPTCXMPGroupSettings().infoDateFormat, 3);

  // A separator byte of 0x80 or more widens with its sign.
  r.fieldSeparator = 0xB7;
  ApplyIPTCXMPSettings(r);
  IPTCXMPSettings again;
  FillIPTCXMPSettings(again);
  // 0xB7 is 183, which as a signed byte is -73; widened to 32 unsigned bits that is 4294967296 -
  // 73 = 4294967223. A caller that compares the separator with 0xB7 after a fill finds them
  // different.
  EXPECT_EQ(again.fieldSeparator, 4294967223u);
  EXPECT_EQ(again.rawReadOrder2, 4464u);
  EXPECT_EQ(again.writeEncoding, "UTF-8");
}

TEST(StructuredKeywordsSettings, FindListThresholdsAndLevelSeparators) {
  // The first argument is not a plain limit on the second: 5 needs more than 5, yet 1 is already
  // met by 1, and 0 and 9 answer false even for 100.
  EXPECT_FALSE(StructuredKeywordsShowsFindList(5, 5));
  EXPECT_TRUE(StructuredKeywordsShowsFindList(5, 6));
  EXPECT_FALSE(StructuredKeywordsShowsFindList(0, 100));
  EXPECT_FALSE(StructuredKeywordsShowsFindList(9, 100));
  EXPECT_TRUE(StructuredKeywordsShowsFindList(1, 1));
  // With the flag set the given separator is ignored; without it the separator is followed by a
  // space.
  EXPECT_EQ(StructuredKeywordsLevelSeparator(true, ','), " | ");
  EXPECT_EQ(StructuredKeywordsLevelSeparator(false, ';'), "; ");
}
