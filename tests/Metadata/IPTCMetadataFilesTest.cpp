// Metadata files and the stationery pad in the preferences: both stored forms of the
// pad and its migration, the file loaders' failures, the safe XMP save, merging a
// file into the pad, and saved files as exiftool and exiv2 read them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/FILEUtils.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/XMPNamespaces.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/SettingsTransferSteps.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Settings/SettingsStore.h"
#include "Settings/VTKeyValueDB.h"
#include "PrefsTestSupport.h"
#include "TestSupport.h"
#include "SettingsStoreSupport.h"

namespace {

using namespace IPTC_XMP_Utils;

// These are indexes into applyFlags and mergeFlags, and also byte positions in the stored flag
// blobs: byte 2 of the apply blob is the flag of the city.
constexpr int kCity = 2, kKeywords = 11, kByline = 13, kCaption = 18, kHeadline = 19;

using sktest::PrefsPtr;
using sktest::StorePrefs;

// No buffer is passed, since only the return value matters here; the length is thrown away.
bool HasKey(CPreferences* p, const char* key) {
  size_t length = 0;
  return p->GetBinaryData(key, nullptr, length);
}

// The packer allocates the block and the caller has to release it with free, so the bytes are
// copied into a vector first. A result of 0 means success.
std::vector<uint8_t> Packed(IPTCRec& rec) {
  IPTCCodingPrefs coding;
  uint8_t* block = nullptr;
  uint32_t length = 0;
  EXPECT_EQ(IPTCPackRecToBinary(&coding, &rec, &block, &length, false), 0);
  std::vector<uint8_t> out(block, block + length);
  std::free(block);
  return out;
}

// A pad in the earlier form: packed record, flag blobs, date style.
void StoreEarlierForm(CPreferences* p, const std::vector<uint8_t>& apply, const std::vector<uint8_t>& merge) {
  IPTCRec rec;
  rec.city = "Paris";
  rec.caption = "Old caption";
  // The date is set as IIM text, year, month and day without separators: 3 February 2001. The
  // tests on today's date rely on this being a day in the past.
  IPTCSetDataSet(&rec, kIPTCDateCreated, 0, "20010203");
  const std::vector<uint8_t> packed = Packed(rec);
  // A failed ASSERT leaves only this helper, not the test that called it; the caller would go on
  // with a pad that is partly stored.
  ASSERT_TRUE(p->SetBinaryData(kStationeryPadPackedRecordKey, packed.data(), packed.size()));
  // An empty vector means that the key is not written at all, which is different from storing a
  // blob of zeros. The case with a merge blob alone depends on this.
  if (!apply.empty()) {
    ASSERT_TRUE(p->SetBinaryData(kStationeryPadApplyFieldsKey, apply.data(), apply.size()));
  }
  if (!merge.empty()) {
    ASSERT_TRUE(p->SetBinaryData(kStationeryPadMergeFieldsKey, merge.data(), merge.size()));
  }
  ASSERT_TRUE(p->SetInt(kStationeryPadDateStyleKey, 3));
}

std::vector<uint8_t> Blob(size_t size, std::initializer_list<int> set) {
  std::vector<uint8_t> b(size, 0);
  // Flags are marked with 7 instead of 1, so the tests also show that any nonzero byte counts as
  // set, not just the value 1.
  for (int i : set) b[static_cast<size_t>(i)] = 7;
  return b;
}

// The time of day is left out, because a date set to today may carry one that differs between two
// calls.
bool SameDay(const VTDateTime& a, const VTDateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

// Hidden names are listed too, so a leftover work file shows up even if its name starts with a
// dot. The order is that of readdir and not sorted; a folder that cannot be opened gives an empty
// list.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

using sktest::FailingWrite;

// Only line ends at the end of a program's output are removed; spaces and inner line breaks stay
// and count in a comparison.
std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// The settings groups are each case's own; the XMP mapping is the process's: each
// case starts it at its defaults, as a fresh run would.
class FreshSettings : public ::testing::Test, protected sktest::OwnSettings {
 protected:
  // The reset runs before and after each case. A case that stops at a failed ASSERT therefore
  // cannot hand its XMP mapping or its write function on to the next one.
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    XMPSetMappingSettings(XMPMappingSettings());
    // Null takes away a test's write function, so files are written normally again.
    FILESetWriteFunctionForTesting(nullptr);
  }
};
class StationeryPadPrefs : public FreshSettings {};
class MetadataFiles : public FreshSettings {};
class MetadataFilesPeer : public FreshSettings {};

}  // namespace

TEST_F(StationeryPadPrefs, EarlierFormIsReadAndTheNextSaveMovesItToXMP) {
  PrefsPtr p = StorePrefs();
  // Both blobs have the full 128 bytes. City and caption are to be applied, and only the caption
  // is to be merged, so the two sets of flags can be told apart after reading.
  StoreEarlierForm(p.get(), Blob(128, {kCity, kCaption}), Blob(128, {kCaption}));

  IPTCRec pad;
  bool found = false;
  ASSERT_TRUE(ReadStationeryPadFromPreferences(nullptr, p.get(), &pad, &found));
  EXPECT_TRUE(found);
  EXPECT_EQ(pad.city, "Paris");
  EXPECT_EQ(pad.caption, "Old caption");
  EXPECT_TRUE(pad.applyFlags[kCity]);
  EXPECT_TRUE(pad.applyFlags[kCaption]);
  EXPECT_FALSE(pad.applyFlags[kHeadline]);
  EXPECT_TRUE(pad.mergeFlags[kCaption]);
  EXPECT_FALSE(pad.mergeFlags[kCity]);
  EXPECT_EQ(pad.captionMergeStyle, 2u);  // default follows the caption's merge flag
  EXPECT_EQ(pad.applyDateType, 3);

  // One write stores the pad as XMP and removes both flag blobs, while the packed record stays
  // under its key. From here on both forms are present, and the reader has to prefer the XMP.
  ASSERT_TRUE(WriteStationeryPadToPreferences(nullptr, p.get(), &pad));
  EXPECT_FALSE(p->GetString(kStationeryPadXMPKey, "").empty());
  EXPECT_FALSE(HasKey(p.get(), kStationeryPadApplyFieldsKey));
  EXPECT_FALSE(HasKey(p.get(), kStationeryPadMergeFieldsKey));
  EXPECT_TRUE(HasKey(p.get(), kStationeryPadPackedRecordKey));

  // The packed record is never read again: the XMP form now answers.
  IPTCRec again;
  ASSERT_TRUE(ReadStationeryPadFromPreferences(nullptr, p.get(), &again, &found));
  EXPECT_TRUE(found);
  EXPECT_EQ(again.city, "Paris");
  EXPECT_EQ(again.caption, "Old caption");
  // With the flag blobs gone, the flags can only come from the XMP. All of them are compared, so a
  // flag wrongly switched on is found as well as a lost one.
  for (int i = 0; i < kIPTCFlagCount; ++i) {
    EXPECT_EQ(again.applyFlags[i], pad.applyFlags[i]) << i;
    EXPECT_EQ(again.mergeFlags[i], pad.mergeFlags[i]) << i;
  }
  EXPECT_EQ(again.captionMergeStyle, 2u);
  EXPECT_EQ(again.applyDateType, 3);
}

TEST_F(StationeryPadPrefs, FlagBlobs) {
  struct Case {
    const char* name;
    std::vector<uint8_t> apply, merge;
    std::vector<int> applied, merged;
  };
  // The first row stores three bytes, 1 0 1, which set flags 0 and 2 and leave the rest off. In
  // the second, byte 150 lies past the 128 flags and is dropped, while 127 is the last one kept.
  // In the third there is no apply blob, and the merge blob is then ignored.
  const Case cases[] = {
      {"short blobs are zero-padded", {1, 0, 1}, {0, 1}, {0, 2}, {1}},
      {"long blobs use the first 128 bytes", Blob(200, {5, 127, 150}), {}, {5, 127}, {}},
      {"merge blob alone is not read", {}, Blob(128, {kCaption}), {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrefsPtr p = StorePrefs();
    StoreEarlierForm(p.get(), c.apply, c.merge);
    IPTCRec pad;
    // The flag is set before loading to show whether old values survive. It is left out of the
    // applied list and checked by itself at the end of the loop.
    pad.applyFlags[100] = true;  // a blob replaces all 128 flags
    ASSERT_TRUE(LoadStationeryPadFromPreferences(nullptr, p.get(), &pad));
    std::vector<int> applied, merged;
    for (int i = 0; i < kIPTCFlagCount; ++i) {
      if (pad.applyFlags[i] && i != 100) applied.push_back(i);
      if (pad.mergeFlags[i]) merged.push_back(i);
    }
    EXPECT_EQ(applied, c.applied);
    EXPECT_EQ(merged, c.merged);
    // Flag 100 survives only where no apply blob was stored, as in the last row. In the other two
    // the blob has no nonzero byte there, so the flag is cleared.
    EXPECT_EQ(pad.applyFlags[100], c.apply.empty());
  }
}

TEST_F(StationeryPadPrefs, NoPadStoredAndNullArguments) {
  PrefsPtr p = StorePrefs();
  IPTCRec pad;
  pad.city = "kept";
  // Starts as true, so the false expected after the call must have been written by it.
  bool found = true;
  // Having no pad is not an error: the call returns true, reports it through found and leaves the
  // record as it was. A caller that looks only at the return value cannot tell the two apart.
  EXPECT_TRUE(ReadStationeryPadFromPreferences(nullptr, p.get(), &pad, &found));
  EXPECT_FALSE(found);
  EXPECT_EQ(pad.city, "kept");
  EXPECT_FALSE(ReadStationeryPadFromPreferences(nullptr, p.get(), nullptr, &found));
  EXPECT_FALSE(LoadStationeryPad(nullptr, nullptr));
  // A null record is refused before anything is stored, so the XMP key is still empty afterwards.
  EXPECT_FALSE(WriteStationeryPadToPreferences(nullptr, p.get(), nullptr));
  EXPECT_TRUE(p->GetString(kStationeryPadXMPKey, "").empty());
}

TEST_F(StationeryPadPrefs, AlwaysUseTodaysDateInBothForms) {
  // The switch exists twice, in the settings group and in the XMP mapping. Both are turned on
  // here, as the test goes through both stored forms of the pad.
  GetIPTCXMPGroupSettings().alwaysUseTodaysDate = 1;
  XMPMappingSettings mapping = XMPGetMappingSettings();
  mapping.alwaysUseTodaysDate = true;
  // The mapping was read into a local copy, so the change takes effect only with this call. It
  // applies to the whole process until the fixture resets it.
  XMPSetMappingSettings(mapping);
  VTDateTime today;
  today.SetToToday();

  PrefsPtr earlier = StorePrefs();
  StoreEarlierForm(earlier.get(), Blob(128, {0}), {});
  IPTCRec a;
  ASSERT_TRUE(LoadStationeryPadFromPreferences(nullptr, earlier.get(), &a));
  // The pad was stored with 3 February 2001, so today's date can only come from the switch.
  EXPECT_TRUE(SameDay(a.dateCreated, today)) << a.dateCreated.ToISOString();
  EXPECT_NE(a.applyDateType, 3);  // the stored style is not taken with today's date

  PrefsPtr xmp = StorePrefs();
  IPTCRec stored;
  IPTCSetDataSet(&stored, kIPTCDateCreated, 0, "20010203");
  stored.applyFlags[0] = true;
  // Stored as 0, so the 1 expected after loading comes from the switch and not from the pad.
  stored.applyDateType = 0;
  ASSERT_TRUE(WriteStationeryPadToPreferences(nullptr, xmp.get(), &stored));
  IPTCRec b;
  ASSERT_TRUE(LoadStationeryPadFromPreferences(nullptr, xmp.get(), &b));
  EXPECT_TRUE(SameDay(b.dateCreated, today)) << b.dateCreated.ToISOString();
  EXPECT_EQ(b.applyDateType, 1);
}

TEST_F(StationeryPadPrefs, CopyBetweenSetsAndTheInstalledTransfers) {
  PrefsPtr from = StorePrefs();
  IPTCRec pad;
  pad.headline = "From pad";
  pad.applyFlags[kHeadline] = true;
  ASSERT_TRUE(WriteStationeryPadToPreferences(nullptr, from.get(), &pad));

  // The destination is made by a different factory than the source, so the copy is also tried
  // between two differently created preference sets.
  PrefsPtr archive(CPreferences::CreateXMLPreferences());
  CopyStationeryPadPrefs(from.get(), archive.get());
  IPTCRec copied;
  bool found = false;
  ASSERT_TRUE(ReadStationeryPadFromPreferences(nullptr, archive.get(), &copied, &found));
  EXPECT_TRUE(found);
  EXPECT_EQ(copied.headline, "From pad");
  EXPECT_TRUE(copied.applyFlags[kHeadline]);

  // A set without a pad leaves the destination's pad alone.
  PrefsPtr empty = StorePrefs();
  // The XMP text is kept as a string, so the later checks compare the stored pad exactly and not
  // just some of its fields.
  const std::string before = from->GetString(kStationeryPadXMPKey, "");
  CopyStationeryPadPrefs(empty.get(), from.get());
  EXPECT_EQ(from->GetString(kStationeryPadXMPKey, ""), before);

  // Installing is done twice because a repeated call has to be harmless; the lookup after it must
  // still find a working transfer.
  IPTCInstallStationeryPadTransfers();
  IPTCInstallStationeryPadTransfers();
  // The transfer is found by this exact string, so renaming the function in the code must not
  // change the name it is registered under.
  PreferencesTransferFn transfer = FindSettingsTransfer("IPTC_XMP_Utils::CopyStationeryPadPrefs");
  ASSERT_NE(transfer, nullptr);
  PrefsPtr to = StorePrefs();
  transfer(from.get(), to.get());
  EXPECT_EQ(to->GetString(kStationeryPadXMPKey, ""), before);
}

TEST_F(MetadataFiles, SaveWithOnlyFlaggedAndNothingFlaggedWritesNoFile) {
  const std::string path = sktest::MakeTempDir("save") + "/none.xmp";
  IPTCRec rec;
  rec.city = "Paris";
  // Preset to true, so the false expected below shows that the kind is noted even when the save
  // writes nothing.
  GetIPTCXMPGroupSettings().lastIPTCSaveTypeWasIPT = true;
  // The city has text but no apply flag. A save limited to flagged fields then has nothing to
  // write: it returns false and creates no file.
  EXPECT_FALSE(SaveIPTCAsXMPFile(GetIPTCXMPGroupSettings(), nullptr, &rec, path.c_str(), true, true));
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  EXPECT_FALSE(GetIPTCXMPGroupSettings().lastIPTCSaveTypeWasIPT);

  rec.applyFlags[kCity] = true;
  ASSERT_TRUE(SaveIPTCAsXMPFile(GetIPTCXMPGroupSettings(), nullptr, &rec, path.c_str(), true, true));
  IPTCRec back;
  ASSERT_TRUE(LoadIPTCFromXMPFile(GetIPTCXMPGroupSettings(), path.c_str(), true, true, &back));
  EXPECT_EQ(back.city, "Paris");
  EXPECT_TRUE(back.applyFlags[kCity]);
}

TEST_F(MetadataFiles, FailedSaveKeepsTheOldFileWhole) {
  const std::string folder = sktest::MakeTempDir("safe");
  const std::string existing = folder + "/old.xmp";
  const std::string fresh = folder + "/new.xmp";
  const std::string old = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>old bytes that must survive";
  sktest::WriteFile(existing, old);
  // An unusual mode, so that the check after the successful save can tell a kept mode from the
  // default of a new file.
  chmod(existing.c_str(), 0640);
  IPTCRec rec;
  rec.caption = std::string(100000, 'c');

  // Every save up to the reset goes through the failing function. One target exists and the other
  // does not: the first must keep its bytes and the second must not appear.
  FILESetWriteFunctionForTesting(&FailingWrite);
  EXPECT_FALSE(SaveIPTCAsXMPFile(GetIPTCXMPGroupSettings(), nullptr, &rec, existing.c_str(), false, false));
  EXPECT_FALSE(SaveIPTCAsXMPFile(GetIPTCXMPGroupSettings(), nullptr, &rec, fresh.c_str(), false, false));
  FILESetWriteFunctionForTesting(nullptr);
  EXPECT_EQ(sktest::ReadFile(existing), old);
  // Comparing the whole listing, not just looking for new.xmp, also catches a work file under any
  // other name.
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"old.xmp"});  // no work file, no empty new file

  // The same record and path succeed once normal writing is back, so the failures above were due
  // to the write function alone.
  ASSERT_TRUE(SaveIPTCAsXMPFile(GetIPTCXMPGroupSettings(), nullptr, &rec, existing.c_str(), false, false));
  struct stat st {};
  ASSERT_EQ(stat(existing.c_str(), &st), 0);
  // The mask drops the file type bits that stat returns together with the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  IPTCRec back;
  ASSERT_TRUE(LoadIPTCFromXMPFile(GetIPTCXMPGroupSettings(), existing.c_str(), false, false, &back));
  EXPECT_EQ(back.caption, rec.caption);
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"old.xmp"});
}

TEST_F(MetadataFiles, LoadFailuresLeaveTheRecordAlone) {
  const std::string folder = sktest::MakeTempDir("load");
  const std::string emptyFile = folder + "/empty.ipt";
  sktest::WriteFile(emptyFile, "");
  const std::string badXMP = folder + "/bad.xmp";
  sktest::WriteFile(badXMP, "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF");
  // A folder serves as a path that exists but cannot be read as a file, which is a different
  // failure from a missing path.
  const std::string unopenable = sktest::MakeTempDir("a-folder.xmp");
  struct Case {
    const char* name;
    std::string path;
    bool xmp;
  };
  const Case cases[] = {
      {"missing XMP file", folder + "/missing.xmp", true},
      {"XMP path that cannot be opened as a file", unopenable, true},
      {"malformed XMP", badXMP, true},
      {"missing IIM file", folder + "/missing.ipt", false},
      {"IIM path that cannot be opened as a file", unopenable, false},
      {"empty IIM file", emptyFile, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IPTCRec rec;
    // The city is filled in beforehand, so a loader that cleared or partly filled the record
    // before failing would be noticed.
    rec.city = "kept";
    GetIPTCXMPGroupSettings().lastIPTCLoadTypeWasIPT = !c.xmp;
    const bool ok = c.xmp ? LoadIPTCFromXMPFile(GetIPTCXMPGroupSettings(), c.path.c_str(), true, false, &rec)
                          : LoadIPTCFromBinaryFile(GetIPTCXMPGroupSettings(), nullptr, c.path.c_str(), true, &rec);
    EXPECT_FALSE(ok);
    EXPECT_EQ(rec.city, "kept");
    EXPECT_FALSE(IPTCHasFlaggedFields(&rec));
    EXPECT_EQ(GetIPTCXMPGroupSettings().lastIPTCLoadTypeWasIPT, !c.xmp);
  }
  EXPECT_FALSE(LoadIPTCFromXMPFile(GetIPTCXMPGroupSettings(), badXMP.c_str(), false, false, nullptr));
}

TEST_F(MetadataFiles, LoadersSetTheRecordAndTheLastType) {
  const std::string folder = sktest::MakeTempDir("types");
  IPTCRec source;
  source.headline = "Head";
  source.byline = "Ann";
  const std::vector<uint8_t> packed = Packed(source);
  const std::string ipt = folder + "/pad.ipt";
  // An .ipt file is simply the bytes of a packed record, with nothing added before or after them.
  sktest::WriteFile(ipt, std::string(packed.begin(), packed.end()));
  const std::string xmp = folder + "/pad.xmp";
  ASSERT_TRUE(SaveIPTCAsXMPFile(GetIPTCXMPGroupSettings(), nullptr, &source, xmp.c_str(), false, false));

  IPTCRec fromIIM;
  GetIPTCXMPGroupSettings().lastIPTCLoadTypeWasIPT = false;
  ASSERT_TRUE(LoadIPTCFromBinaryFile(GetIPTCXMPGroupSettings(), nullptr, ipt.c_str(), true, &fromIIM));
  EXPECT_EQ(fromIIM.headline, "Head");
  // No flag was set in the source record. The loader was asked to flag what it read, so headline
  // and byline come back flagged.
  EXPECT_TRUE(fromIIM.applyFlags[kHeadline] && fromIIM.applyFlags[kByline]);
  EXPECT_TRUE(GetIPTCXMPGroupSettings().lastIPTCLoadTypeWasIPT);

  IPTCRec fromXMP;
  ASSERT_TRUE(LoadIPTCFromXMPFile(GetIPTCXMPGroupSettings(), xmp.c_str(), false, false, &fromXMP));
  EXPECT_EQ(fromXMP.byline, "Ann");
  EXPECT_FALSE(IPTCHasFlaggedFields(&fromXMP));
  // The IIM load before this left the value true, so the false here was written by the XMP load.
  EXPECT_FALSE(GetIPTCXMPGroupSettings().lastIPTCLoadTypeWasIPT);

  const std::string text = sktest::ReadFile(xmp);
  // The caller owns the record that is returned. It has to be given back with IPTCDisposeRecord,
  // which takes the address of the pointer; text that cannot be parsed gives null and leaves
  // nothing to release.
  IPTCRec* made = IPTCNewRecordFromXMPText(nullptr, text);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->headline, "Head");
  EXPECT_FALSE(IPTCHasFlaggedFields(made));
  IPTCDisposeRecord(&made);
  EXPECT_EQ(IPTCNewRecordFromXMPText(nullptr, "<x:xmpmeta"), nullptr);
  IPTCRec viaEntry;
  EXPECT_TRUE(IPTCLoadXMPIntoRecord(text.data(), text.size(), nullptr, true, &viaEntry));
  EXPECT_TRUE(viaEntry.applyFlags[kHeadline]);
}

TEST_F(MetadataFiles, MergeIntoThePadKeepsMergeChoicesAndAccumulatesApplyFlags) {
  // Both file kinds go through the same steps and must give the same pad, so a difference between
  // the two merge functions shows up here.
  for (bool xmp : {true, false}) {
    SCOPED_TRACE(xmp ? "XMP file" : "IIM file");
    CPreferences* global = CPreferences::GetPreferences();
    IPTCRec pad;
    pad.city = "Paris";
    pad.keywords = "alpha";
    pad.applyFlags[kCity] = true;
    pad.applyFlags[kKeywords] = true;
    pad.mergeFlags[kKeywords] = true;
    // This writes to the global preferences, the place where the merge looks for the pad and where
    // the result is read back below.
    ASSERT_TRUE(SaveStationeryPad(nullptr, &pad));

    IPTCRec file;
    // The file brings one field the pad already has and wants merged, and one field the pad has
    // neither filled nor flagged. The city is missing from the file and has to stay.
    file.keywords = "beta";
    file.headline = "New head";
    file.applyFlags[kKeywords] = true;
    file.applyFlags[kHeadline] = true;
    const std::string path = sktest::MakeTempDir("merge") + (xmp ? "/f.xmp" : "/f.ipt");
    if (xmp) {
      // The file's own flag lists ask to replace the keywords: the pad's choice wins.
      ASSERT_TRUE(SaveIPTCAsXMPFile(GetIPTCXMPGroupSettings(), nullptr, &file, path.c_str(), false, true));
    } else {
      const std::vector<uint8_t> packed = Packed(file);
      sktest::WriteFile(path, std::string(packed.begin(), packed.end()));
    }
    ASSERT_TRUE(xmp ? MergeXMPFileIntoStationeryPad(SettingsStore::Current(), nullptr, path.c_str())
                    : MergeIIMFileIntoStationeryPad(SettingsStore::Current(), nullptr, path.c_str()));

    IPTCRec merged;
    ASSERT_TRUE(LoadStationeryPadFromPreferences(nullptr, global, &merged));
    EXPECT_EQ(merged.city, "Paris");
    EXPECT_EQ(merged.headline, "New head");
    std::vector<std::string> keywords;
    // A record keeps its keywords as one string, so they are split before comparing. The result
    // "alpha", "beta" also fixes the order: the pad's own items come first, then those of the
    // file.
    IPTCGetRepeatableItemsAsVector(merged.keywords, keywords);
    EXPECT_EQ(keywords, (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_TRUE(merged.applyFlags[kCity]);
    EXPECT_TRUE(merged.applyFlags[kKeywords]);
    // The headline was flagged only in the file and the city only in the pad. Both are flagged
    // now, because apply flags are added together, while the merge flags stay those of the pad.
    EXPECT_TRUE(merged.applyFlags[kHeadline]);
    EXPECT_TRUE(merged.mergeFlags[kKeywords]);
    EXPECT_FALSE(merged.mergeFlags[kHeadline]);

    // A file that cannot be loaded leaves the stored pad as it was.
    const std::string stored = global->GetString(kStationeryPadXMPKey, "");
    EXPECT_FALSE(xmp ? MergeXMPFileIntoStationeryPad(SettingsStore::Current(), nullptr, (path + ".missing").c_str())
                     : MergeIIMFileIntoStationeryPad(SettingsStore::Current(), nullptr, (path + ".missing").c_str()));
    EXPECT_EQ(global->GetString(kStationeryPadXMPKey, ""), stored);
  }
}

TEST_F(MetadataFiles, MergeCarriesTheCustomFieldSwitchesWhenEnabled) {
  CPreferences::GetPreferences();  // its first load would reset the switch
  GetApplicationSettings().qwCustomFeaturesEnabled = true;
  IPTCRec pad;
  pad.mergeQwCustom = true;
  pad.applyFlags[kCity] = true;
  ASSERT_TRUE(SaveStationeryPad(nullptr, &pad));
  IPTCRec file;
  file.applyQwCustom = true;
  // Pad and file disagree here. The pad's merge switch has to win, while the apply switch, set
  // only in the file, is added to the pad: both are true in the end.
  file.mergeQwCustom = false;
  file.applyFlags[kCity] = true;
  const std::string path = sktest::MakeTempDir("qw") + "/f.xmp";
  ASSERT_TRUE(SaveIPTCAsXMPFile(GetIPTCXMPGroupSettings(), nullptr, &file, path.c_str(), true, true));
  ASSERT_TRUE(MergeXMPFileIntoStationeryPad(SettingsStore::Current(), nullptr, path.c_str()));
  IPTCRec merged;
  ASSERT_TRUE(LoadStationeryPad(nullptr, &merged));
  EXPECT_TRUE(merged.applyQwCustom);
  EXPECT_TRUE(merged.mergeQwCustom);
}

// The readers and the writer note the file's kind in the group given, and a merge
// into the pad asks the store given whether the custom fields go with it; the
// current store keeps its values.
TEST_F(MetadataFiles, TheKindAndTheCustomFieldSwitchAreThoseOfTheStoreGiven) {
  const std::string folder = sktest::MakeTempDir("ownkinds");
  IPTCRec source;
  source.headline = "Head";
  source.applyFlags[kCity] = true;
  source.applyQwCustom = true;
  const std::vector<uint8_t> packed = Packed(source);
  const std::string ipt = folder + "/f.ipt", xmp = folder + "/f.xmp";
  sktest::WriteFile(ipt, std::string(packed.begin(), packed.end()));
  // This save notes its kind in the current store's group. The loop sets the flags it checks again
  // for each case, so that does not disturb the results.
  ASSERT_TRUE(SaveIPTCAsXMPFile(GetIPTCXMPGroupSettings(), nullptr, &source, xmp.c_str(), true, true));
  CPreferences::GetPreferences();  // its first load would reset the custom switch
  IPTCXMPGroupSettings& current = GetIPTCXMPGroupSettings();
  const struct {
    const char* what;
    bool save;  // the save's kind, else the load's
    bool ipt;   // the kind noted
  } cases[] = {{"load IIM", false, true}, {"load XMP", false, false}, {"save XMP", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsStore own;
    // The two references pick the save flag or the load flag of each store, so the checks below
    // are the same for all three cases.
    bool& mine = c.save ? own.iptcXmp.lastIPTCSaveTypeWasIPT : own.iptcXmp.lastIPTCLoadTypeWasIPT;
    bool& theirs = c.save ? current.lastIPTCSaveTypeWasIPT : current.lastIPTCLoadTypeWasIPT;
    // Both flags start at the opposite of the kind expected. The given store's flag must change
    // and the current store's must not, so a function that wrote to the wrong store would fail
    // both checks.
    mine = theirs = !c.ipt;
    IPTCRec rec;
    const std::string out = folder + "/out.xmp";
    ASSERT_TRUE(c.save  ? SaveIPTCAsXMPFile(own.iptcXmp, nullptr, &source, out.c_str(), false, false)
                : c.ipt ? LoadIPTCFromBinaryFile(own.iptcXmp, nullptr, ipt.c_str(), true, &rec)
                        : LoadIPTCFromXMPFile(own.iptcXmp, xmp.c_str(), true, true, &rec));
    EXPECT_EQ(mine, c.ipt);
    EXPECT_EQ(theirs, !c.ipt);
  }
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "custom fields on" : "custom fields off");
    SettingsStore own;
    own.application.qwCustomFeaturesEnabled = enabled;
    // The current store holds the opposite value, so a merge that asked it instead of the given
    // store would give the wrong answer in both rounds.
    GetApplicationSettings().qwCustomFeaturesEnabled = !enabled;
    // A new pad is saved in each round, because the stored pad outlives the loop body. Without it
    // the second round would start with the custom switch that the first one turned on.
    IPTCRec pad;
    pad.applyFlags[kCity] = true;
    ASSERT_TRUE(SaveStationeryPad(nullptr, &pad));
    own.iptcXmp.lastIPTCLoadTypeWasIPT = true;
    current.lastIPTCLoadTypeWasIPT = true;
    // The given store decides about the custom fields and receives the file kind. The pad itself
    // is still the one that SaveStationeryPad wrote and LoadStationeryPad reads.
    ASSERT_TRUE(MergeXMPFileIntoStationeryPad(own, nullptr, xmp.c_str()));
    IPTCRec merged;
    ASSERT_TRUE(LoadStationeryPad(nullptr, &merged));
    EXPECT_EQ(merged.applyQwCustom, enabled);
    EXPECT_FALSE(own.iptcXmp.lastIPTCLoadTypeWasIPT);
    EXPECT_TRUE(current.lastIPTCLoadTypeWasIPT);
    EXPECT_EQ(GetApplicationSettings().qwCustomFeaturesEnabled, !enabled);
  }
}

// A saved file read by the two peers gives the record's values.
TEST_F(MetadataFilesPeer, SavedXMPReadsBackInExiftoolAndExiv2) {
  // Running each program with its version option shows whether it can be used; an exit code of 0
  // counts as present.
  const bool haveExiftool = sktest::Run({"exiftool", "-ver"}).exitCode == 0;
  const bool haveExiv2 = sktest::Run({"exiv2", "--version"}).exitCode == 0;
  // On a clone with one of them the test reads back in that one; CI has both.
  if (sktest::RequireAll() || (!haveExiftool && !haveExiv2)) {
    // Reached when all programs are required or neither is there. With just one of them the test
    // goes on, and the conditions in the loop leave out the other.
    SK_SKIP_WITHOUT_PROGRAM("exiftool");
    SK_SKIP_WITHOUT_PROGRAM("exiv2");
  }
  IPTCRec rec;
  rec.caption = "A caption \xC3\xA9t\xC3\xA9";
  rec.city = "Paris";
  rec.headline = "Big news";
  rec.byline = "Ann Smith";
  rec.copyrightNotice = "(c) 2024 Ann";
  rec.keywords = "alpha, beta";
  const std::string path = sktest::MakeTempDir("peer") + "/rec.xmp";
  ASSERT_TRUE(SaveIPTCAsXMPFile(GetIPTCXMPGroupSettings(), nullptr, &rec, path.c_str(), false, false));

  struct Field {
    const char* exiftoolTag;
    const char* exiv2Key;
    std::string expected;
  };
  // The subject is stored as separate items, but expected as the one string "alpha, beta":
  // exiftool is told to join items with a comma and a space, and exiv2 prints them that way.
  const Field fields[] = {
      {"XMP-dc:Description", "Xmp.dc.description", rec.caption},
      {"XMP-photoshop:City", "Xmp.photoshop.City", "Paris"},
      {"XMP-photoshop:Headline", "Xmp.photoshop.Headline", "Big news"},
      {"XMP-dc:Creator", "Xmp.dc.creator", "Ann Smith"},
      {"XMP-dc:Rights", "Xmp.dc.rights", "(c) 2024 Ann"},
      {"XMP-dc:Subject", "Xmp.dc.subject", "alpha, beta"},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.exiftoolTag);
    if (haveExiftool) {
      // The -s3 option prints bare values without tag names, so the output can be compared
      // directly once the line end is removed.
      sktest::RunResult r = sktest::Run({"exiftool", "-s3", "-sep", ", ", std::string("-") + f.exiftoolTag, path});
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(Trimmed(r.out), f.expected);
    }
    if (haveExiv2) {
      // The -K option picks a single key and -Pt prints just its value, so no other column has to
      // be cut away.
      sktest::RunResult r = sktest::Run({"exiv2", "-q", "-K", f.exiv2Key, "-Pt", path});
      EXPECT_EQ(r.exitCode, 0) << r.err;
      std::string v = Trimmed(r.out);
      // exiv2 shows a language alternative with its qualifier first.
      if (v.rfind("lang=", 0) == 0) v = v.substr(v.find(' ') + 1);
      // For a caption printed as lang="x-default" A caption, the cut after the first space leaves
      // the text alone. Values without the prefix, such as the city, are compared as printed.
      EXPECT_EQ(v, f.expected);
    }
  }
}
