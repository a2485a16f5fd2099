// The settings archive: what peers read in what we write, what a hostile archive can
// and cannot reach, and how an import merges or replaces.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Foundation/AppFolders.h"
#include "Foundation/AppUtilsCommon.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesCaching.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/SettingsTransferSteps.h"
#include "Settings/SettingsArchive.h"
#include "Settings/SettingsTransfer.h"
#include "PrefsTestSupport.h"
#include "TestSupport.h"

namespace {

std::string PrefsFolder() { return AppUtils::GetPreferencesFolderPath(); }

// Builds a zip with Python's zipfile: (name, bytes) pairs in order.
void MakeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  // With python3 -c, sys.argv[0] is "-c" and sys.argv[1] the archive path, so entry i has its name
  // at 2 + 2i and its bytes at 3 + 2i. Entry 1, for example, reads arguments 4 and 5. The pushes
  // below must keep that order. Names and contents travel as arguments, not as script text, so
  // they need no Python quoting.
  std::string script = "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n";
  std::vector<std::string> argv{"python3", "-c", "", path};
  for (size_t i = 0; i < entries.size(); ++i) {
    // The contents reach Python as text and are encoded here. ASCII comes out byte for byte, but a
    // character above U+00FF makes the script fail. A zero byte cannot be passed at all, since a
    // process argument ends there.
    script += "z.writestr(sys.argv[" + std::to_string(2 + 2 * i) + "], sys.argv[" + std::to_string(3 + 2 * i) +
              "].encode('latin-1'))\n";
    argv.push_back(entries[i].first);
    argv.push_back(entries[i].second);
  }
  script += "z.close()\n";
  // The empty string held the script's place until the loop had finished building it.
  argv[2] = script;
  auto r = sktest::Run(argv);
  // ASSERT_EQ needs a function returning void and leaves only this helper. The calling test
  // carries on after a failed build and then usually fails at its own Open check.
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

// Builds the catalog that pairs each zip member name with the path it stands for. The link between
// the two lists is the shared tag: member 0 is item_00000000 in both, and member 10 is
// item_0000000a because the index is in hex. Names are inserted without XML escaping, so a name
// with & or < would make the catalog malformed. An empty list still yields both list elements,
// which the tests use as a valid catalog without files.
std::string Catalog(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string zipNames, realNames;
  for (size_t i = 0; i < members.size(); ++i) {
    char tag[32];
    std::snprintf(tag, sizeof tag, "item_%08zx", i);
    zipNames += std::string("<") + tag + ">" + members[i].first + "</" + tag + ">";
    realNames += std::string("<") + tag + ">" + members[i].second + "</" + tag + ">";
  }
  return "<Contents><zipNames>" + zipNames + "</zipNames><realNames>" + realNames + "</realNames></Contents>";
}

bool Exists(const std::string& path) {
  struct stat st {};
  // lstat looks at the entry itself, so a symbolic link counts as existing even when its target
  // does not. With stat, a planted dangling link would go unnoticed.
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> Titles(const std::vector<SettingsGroup>& rows) {
  std::vector<std::string> titles;
  for (const auto& r : rows) titles.push_back(r.displayPath);
  return titles;
}

// Looks up each title and dereferences the result directly, so a title must be one
// FindSettingsGroup knows. The order of the titles is kept.
std::vector<SettingsGroup> Rows(const std::vector<std::string>& titles) {
  std::vector<SettingsGroup> rows;
  for (const auto& t : titles) rows.push_back(*FindSettingsGroup(t));
  return rows;
}

// Each case starts on an empty preferences folder with no global instance, as a
// first start does; an earlier case's snapshots would be archived with its own.
class SettingsArchive : public ::testing::Test {
 protected:
  void SetUp() override { sktest::FreshPreferencesRun(); }
  // A failed ASSERT returns before the test reaches its own TerminatePreferences. Resetting again
  // here keeps that instance from reaching later tests, including those that do not use this
  // fixture.
  void TearDown() override { sktest::FreshPreferencesRun(); }
};

// Exports two snapshots and examines the archive with zipinfo, unzip and xmllint instead of the
// program's own reader, so an error shared by writer and reader cannot hide. The hidden file and
// the text file must not be packed. That leaves four entries: two numbered snapshots, then
// prefs.xml and catalog.xml.
TEST_F(SettingsArchive, PeersReadTheLayoutTheFormatFixes) {
  CPreferences::GetPreferences();
  const std::string folder = PrefsFolder();
  const std::string snaps = folder + "PreferencesGeneralSettings/";
  ASSERT_TRUE(MakeFolderPath(snaps));
  sktest::WriteFile(snaps + "One.snap", "one");
  sktest::WriteFile(snaps + "Two.snap", "two");
  sktest::WriteFile(snaps + ".Hidden.snap", "no");
  sktest::WriteFile(snaps + "notes.txt", "no");
  const std::string archive = sktest::MakeTempDir("skx") + "/a.skx";
  std::string error;
  ASSERT_TRUE(ExportSettings(ListExportRows(folder, false), archive, folder, false, error)) << error;

  auto info = sktest::Run({"zipinfo", "-1", archive});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  // The order is part of the check: numbered members from 0000001 first, then the preferences,
  // then the catalog.
  EXPECT_EQ(info.out, "0000001\n0000002\nprefs.xml\ncatalog.xml\n");
  auto verbose = sktest::Run({"zipinfo", "-v", archive});
  ASSERT_EQ(verbose.exitCode, 0);
  const std::string& v = verbose.out;
  // Counts the places where the text occurs in the verbose listing. The needles below include
  // zipinfo's column spacing, so they must match its output to the space.
  auto count = [&](const std::string& needle) {
    size_t n = 0;
    for (size_t at = v.find(needle); at != std::string::npos; at = v.find(needle, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("compression method:                             deflated"), 4u);
  EXPECT_EQ(count("compression sub-type (deflation):               maximum"), 4u);
  // Only two of the four entries carry this fixed time, unlike the properties around it, which
  // hold for all four.
  EXPECT_EQ(count("2000 Dec 11 11:11:00"), 2u);
  EXPECT_EQ(count("length of extra field:                          0 bytes"), 4u);
  EXPECT_EQ(count("not encrypted"), 4u);
  EXPECT_EQ(count("There is no zipfile comment."), 1u);

  auto catalog = sktest::Run({"unzip", "-p", archive, "catalog.xml"});
  // XPath counts from 1, so *[2] is the second path, the one belonging to member 0000002. If the
  // node were missing, string() would give an empty text and the comparison would fail. The
  // newline comes from xmllint.
  auto paths = sktest::Run({"xmllint", "--xpath", "string(/Contents/realNames/*[2])", "-"}, catalog.out);
  EXPECT_EQ(paths.out, "PreferencesGeneralSettings/Two.snap\n");
  auto prefs = sktest::Run({"unzip", "-p", archive, "prefs.xml"});
  auto flag = sktest::Run({"xmllint", "--xpath", "string(/SKPreferencesRoot/HaveGeneralPreferences)", "-"}, prefs.out);
  EXPECT_EQ(flag.out, "true\n");
  CPreferences::TerminatePreferences();
}

// The rule is a list of accepted forms, not a list of forbidden ones: a known folder with one
// visible .snap file directly inside, or one of a few exact file names. A backslash is accepted as
// the separator too. The refused cases are near misses, such as a folder name with one letter too
// many, a nested folder, or a .snap with nothing before the dot.
TEST_F(SettingsArchive, OnlyTheWritersMemberFormsAreAllowed) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"PreferencesGeneralSettings/Mine.snap", true},
      {"liveingest/snapshot/Mine.snap", true},
      {"liveingest/main-dialog.yml", true},
      {"liveingest/sequence.yml", true},
      {"StructuredKeywords_UTF-8.txt", true},
      {"PreferencesGeneralSettings\\Mine.snap", true},
      {"../evil", false},
      {"/etc/passwd", false},
      {"", false},
      {"PreferencesGeneralSettings/../../evil.snap", false},
      {"FindPanelSettingsX/a.snap", false},
      {"PreferencesGeneralSettings/run.sh", false},
      {"PreferencesGeneralSettings/deeper/x.snap", false},
      {"PreferencesGeneralSettings/.snap", false},
      {"PreferencesGeneralSettings/.hidden.snap", false},
      {"liveingest/other.yml", false},
      {"com.vantrell.Skarda.prefsdb", false},
  };
  for (const auto& [path, allowed] : cases) EXPECT_EQ(IsAllowedSettingsMemberPath(path), allowed) << path;
}

TEST_F(SettingsArchive, AHostileArchivePlantsNothingOutsideTheAllowedForms) {
  CPreferences::GetPreferences();
  const std::string folder = PrefsFolder();
  // This folder lies outside the preferences folder, and both an absolute member path and the link
  // below point into it. Anything appearing here has escaped.
  const std::string outside = sktest::MakeTempDir("outside");
  // A folder link planted earlier must not carry a snapshot outside.
  ASSERT_EQ(symlink(outside.c_str(), (folder + "IPTCDialogSettings").c_str()), 0);
  const std::vector<std::pair<std::string, std::string>> members = {
      {"0000001", "../evil"},
      {"0000002", outside + "/abs"},
      {"0000003", "FindPanelSettingsX/a.snap"},
      {"0000004", "PreferencesGeneralSettings/run.sh"},
      {"0000005", "PreferencesGeneralSettings/../../evil.snap"},
      {"0000006", "IPTCDialogSettings/linked.snap"},
      {"0000007", "PreferencesGeneralSettings/Good.snap"},
  };
  std::vector<std::pair<std::string, std::string>> entries;
  // All members get the same contents, so a refusal can depend only on the path.
  for (const auto& m : members) entries.emplace_back(m.first, "#!/bin/sh\n");
  // An empty root marks no category as present, so the rows listed below come from the catalog
  // alone.
  entries.emplace_back("prefs.xml", "<SKPreferencesRoot/>");
  entries.emplace_back("catalog.xml", Catalog(members));
  const std::string archive = sktest::MakeTempDir("hostile") + "/h.skx";
  MakeZip(archive, entries);

  SettingsArchiveReader reader;
  ASSERT_EQ(reader.Open(archive), SettingsArchiveReader::OpenResult::Ok);
  const auto rows = ListImportRows(reader, false);
  // The linked snapshot is still offered, because its path has an allowed form and the listing
  // goes by that. The link has to be caught later, when the file is written.
  EXPECT_EQ(Titles(rows), (std::vector<std::string>{"Preferences:General:Snapshot:Good", "IPTC:Snapshot:linked"}));
  // Every member, offered or not, goes through the same gate.
  for (const auto& m : reader.Members())
    reader.ExtractMember(m.first, m.second, folder, [](void*) { return true; }, nullptr);
  // A second attempt, this time through the importer, as a user's import would go. With merging
  // off the importer asks nothing, so it needs no callback.
  SettingsImporter importer(reader, folder, false, nullptr, nullptr);
  importer.Import(rows, false);

  // The good member must arrive, otherwise the checks below would pass even if extraction did
  // nothing at all.
  EXPECT_EQ(sktest::ReadFile(folder + "PreferencesGeneralSettings/Good.snap"), "#!/bin/sh\n");
  // The folder path ends in a slash, so this names an entry beside the preferences folder, where
  // the member ../evil would land.
  EXPECT_FALSE(Exists(folder + "../evil"));
  EXPECT_FALSE(Exists(outside + "/abs"));
  // This is where linked.snap would end up if the write followed the folder link.
  EXPECT_FALSE(Exists(outside + "/linked.snap"));
  // Checks the folder and not the file in it: a refused member must not leave even an empty folder
  // behind.
  EXPECT_FALSE(Exists(folder + "FindPanelSettingsX"));
  EXPECT_FALSE(Exists(folder + "PreferencesGeneralSettings/run.sh"));
  EXPECT_FALSE(Exists(folder + "../evil.snap"));
  CPreferences::TerminatePreferences();
}

// Each case breaks one thing and keeps the other part valid, so the message can have only one
// cause. For example, noprefs has a good catalog, badprefs has an unclosed root, and badcatalog is
// well-formed XML without its zipNames list. The same archive then goes through sktool, which must
// report the same text on its error output.
TEST_F(SettingsArchive, ABadArchiveGetsItsMessageAndImportsNothing) {
  const std::string dir = sktest::MakeTempDir("bad");
  const std::string good = Catalog({});
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;  // empty: not a zip at all
    const char* message;
  };
  const std::vector<Case> cases = {
      {"notzip", {}, "Unable to parse file as archive, import cancelled."},
      {"noprefs", {{"catalog.xml", good}}, "Unable to load preferences data from archive, import cancelled."},
      {"badprefs", {{"prefs.xml", "<SKPreferencesRoot>"}, {"catalog.xml", good}},
       "Unable to unpack preferences data from archive, import cancelled."},
      {"nocatalog", {{"prefs.xml", "<SKPreferencesRoot/>"}}, "Unable to load catalog data from archive, import cancelled."},
      {"badcatalog", {{"prefs.xml", "<SKPreferencesRoot/>"}, {"catalog.xml", "<Contents><realNames/></Contents>"}},
       "Unable to validate catalog data in archive, import cancelled."},
  };
  for (const Case& c : cases) {
    const std::string path = dir + "/" + c.name + ".skx";
    // The text starts with the signature of a zip entry but has no zip directory behind it, so
    // looking at the first bytes is not enough to refuse it.
    if (c.entries.empty()) sktest::WriteFile(path, "PK\3\4 not really");
    else MakeZip(path, c.entries);
    SettingsArchiveReader reader;
    const auto result = reader.Open(path);
    // Wrapping one side in std::string makes this compare the text. Two char pointers would be
    // compared by address.
    EXPECT_EQ(std::string(SettingsArchiveReader::MessageFor(result)), c.message) << c.name;
    // sktool says the same and exits with an error.
    auto r = sktest::Run({sktest::SktoolPath(), "settings-import", path, "--replace"});
    EXPECT_NE(r.exitCode, 0) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
  }
}

// TRUE and 1 both count as absent, and only the lower-case word true lists its category. Of the
// three flags, therefore, only Preview gives a row.
TEST_F(SettingsArchive, OnlyExactlyTrueMarksACategoryPresent) {
  const std::string archive = sktest::MakeTempDir("flags") + "/f.skx";
  MakeZip(archive, {{"prefs.xml",
                     "<SKPreferencesRoot><HaveGeneralPreferences>TRUE</HaveGeneralPreferences>"
                     "<HaveCachingPreferences>1</HaveCachingPreferences>"
                     "<HavePreviewPreferences>true</HavePreviewPreferences></SKPreferencesRoot>"},
                    {"catalog.xml", Catalog({})}});
  CPreferences::GetPreferences();
  SettingsArchiveReader reader;
  ASSERT_EQ(reader.Open(archive), SettingsArchiveReader::OpenResult::Ok);
  EXPECT_EQ(Titles(ListImportRows(reader, false)), std::vector<std::string>{"Preferences:Preview"});
  CPreferences::TerminatePreferences();
}

// Stands in for the question the importer puts to the user. The callback is a plain function with
// a void pointer, so the counter's own address travels as that pointer and Ask casts it back. The
// object must outlive the importer's use of it.
struct AskCounter {
  int asked = 0;
  bool answer = false;
  static bool Ask(void* self) {
    auto* a = static_cast<AskCounter*>(self);
    ++a->asked;
    return a->answer;
  }
};

TEST_F(SettingsArchive, MergeAsksOnceReplaceNeverAndCachingNeedsARelaunch) {
  CPreferences::GetPreferences();
  const std::string folder = PrefsFolder();
  const std::string archive = sktest::MakeTempDir("merge") + "/m.skx";
  // The archive is made with 1 and 77, and the loop later sets 2 and 5 before each import. The
  // value found afterwards therefore tells whether the archive's settings were taken.
  GetGeneralSettings().startupOperation = 1;
  GetCachingSettings().cacheAgeDays = 77;
  std::string error;
  ASSERT_TRUE(ExportSettings(Rows({"Preferences:General", "Preferences:Caching"}), archive, folder, false, error));

  // The first three fields are the input and the last three the expected outcome. In the first
  // case two rows cause one question, the answer no leaves startupOperation at 2, and no relaunch
  // is needed. With the answer yes it becomes 1, and a relaunch is needed only when the caching
  // row is included. Replacing asks nothing, so its answer of false has no effect. An empty
  // selection asks nothing even when merging.
  struct Case {
    bool merge;
    bool answer;
    std::vector<std::string> rows;
    int asked;
    bool taken;
    bool relaunch;
  };
  const std::vector<Case> cases = {
      {true, false, {"Preferences:General", "Preferences:Caching"}, 1, false, false},
      {true, true, {"Preferences:General", "Preferences:Caching"}, 1, true, true},
      {true, true, {"Preferences:General"}, 1, true, false},
      {false, false, {"Preferences:General", "Preferences:Caching"}, 0, true, true},
      {true, true, {}, 0, false, false},
  };
  for (const Case& c : cases) {
    // Earlier cases may have taken the archive's values, so both settings are put back before each
    // import.
    GetGeneralSettings().startupOperation = 2;
    GetCachingSettings().cacheAgeDays = 5;
    SettingsArchiveReader reader;
    ASSERT_EQ(reader.Open(archive), SettingsArchiveReader::OpenResult::Ok);
    AskCounter ask{0, c.answer};
    SettingsImporter importer(reader, folder, c.merge, &AskCounter::Ask, &ask);
    importer.Import(Rows(c.rows), false);
    EXPECT_EQ(ask.asked, c.asked);
    EXPECT_EQ(GetGeneralSettings().startupOperation, c.taken ? 1 : 2);
    EXPECT_EQ(importer.NeedsRelaunch(), c.relaunch);
    // The default is the opposite of the expected value, so a key that was never stored fails the
    // check. The choice is expected even after a refused merge or an import of no rows.
    EXPECT_EQ(CPreferences::GetPreferences()->GetBool("DoMergeOnImport", !c.merge), c.merge);
  }
  CPreferences::TerminatePreferences();
}

// The Import window starts with merging on until the user imports without it.
TEST(SettingsImportChoice, MergingIsOnAtAFirstStartAndTheStoredChoiceIsRead) {
  sktest::PrefsPtr p(CPreferences::CreateXMLPreferences());
  EXPECT_TRUE(StoredMergeOnImport(nullptr));
  EXPECT_TRUE(StoredMergeOnImport(p.get()));
  p->SetBool("DoMergeOnImport", false);
  EXPECT_FALSE(StoredMergeOnImport(p.get()));
  p->SetBool("DoMergeOnImport", true);
  EXPECT_TRUE(StoredMergeOnImport(p.get()));
}

// Both values are negative when seen as 32-bit signed numbers: -8 plainly, and 0xFFFF00FF as
// -65281. A trip that dropped the sign or clamped the high bit would change them.
TEST_F(SettingsArchive, SignedValuesAndHighColoursSurviveTheTrip) {
  CPreferences::GetPreferences();
  // A tool dialog's copy stands in for the real module: it moves the two keys as
  // the program's dialogs do.
  RegisterSettingsStep("GPS stand-in", kSettingsGroupImportGPSCoordinates, [](CPreferences* from, CPreferences* to) {
    to->SetInt("ImportGPSCoordinatesHoursDelta", from->GetInt("ImportGPSCoordinatesHoursDelta", 0));
    to->SetColor("ImportGPSCoordinatesTrackColor", from->GetColor("ImportGPSCoordinatesTrackColor", 0));
  });
  CPreferences* program = CPreferences::GetPreferences();
  program->SetInt("ImportGPSCoordinatesHoursDelta", -8);
  program->SetColor("ImportGPSCoordinatesTrackColor", 0xFFFF00FFu);
  const std::string folder = PrefsFolder();
  const std::string archive = sktest::MakeTempDir("signed") + "/s.skx";
  std::string error;
  ASSERT_TRUE(ExportSettings(Rows({"Import GPS Coordinates:Settings"}), archive, folder, false, error)) << error;
  // Clearing both keys after the export ensures that the values checked below can only come from
  // the archive.
  program->SetInt("ImportGPSCoordinatesHoursDelta", 0);
  program->SetColor("ImportGPSCoordinatesTrackColor", 0);
  SettingsArchiveReader reader;
  ASSERT_EQ(reader.Open(archive), SettingsArchiveReader::OpenResult::Ok);
  SettingsImporter importer(reader, folder, false, nullptr, nullptr);
  importer.Import(ListImportRows(reader, false), false);
  EXPECT_EQ(program->GetInt("ImportGPSCoordinatesHoursDelta", 0), -8);
  EXPECT_EQ(program->GetColor("ImportGPSCoordinatesTrackColor", 0), 0xFFFF00FFu);
  // The registration is not tied to this test's preferences, so it is removed by the same name
  // before later tests export or import.
  UnregisterSettingsTransfer("GPS stand-in");
  CPreferences::TerminatePreferences();
}

// Digits compare as numbers and letter case is ignored. Plain byte order would give Shoot 10,
// Shoot 2, shoot 9, which is neither the expected order nor the order in which the files are
// created.
TEST_F(SettingsArchive, SnapshotRowsComeInNaturalOrder) {
  CPreferences::GetPreferences();
  const std::string folder = PrefsFolder();
  const std::string snaps = folder + "SaveAsDialogSettings/";
  ASSERT_TRUE(MakeFolderPath(snaps));
  for (const char* name : {"Shoot 10", "shoot 9", "Shoot 2"}) sktest::WriteFile(snaps + name + ".snap", "<x/>");
  std::vector<std::string> shown;
  // rfind with position 0 tests only the start of the title. The prefix is 21 characters long, so
  // substr(21) in the next step leaves the bare snapshot name, and the two must change together.
  for (const std::string& title : Titles(ListExportRows(folder, false)))
    if (title.rfind("Save Photos:Snapshot:", 0) == 0) shown.push_back(title.substr(21));
  EXPECT_EQ(shown, (std::vector<std::string>{"Shoot 2", "shoot 9", "Shoot 10"}));
  for (const char* name : {"Shoot 10", "shoot 9", "Shoot 2"}) unlink((snaps + name + ".snap").c_str());
  CPreferences::TerminatePreferences();
}

// An export that fails halfway must leave the destination as it was. The rows are listed while the
// snapshot exists and the file is deleted before the export, so the export meets a row whose file
// can no longer be read.
TEST_F(SettingsArchive, AnUnreadableMemberFailsTheExportAndKeepsTheOldArchive) {
  CPreferences::GetPreferences();
  const std::string folder = PrefsFolder();
  const std::string snaps = folder + "RenameDialogSettings/";
  ASSERT_TRUE(MakeFolderPath(snaps));
  sktest::WriteFile(snaps + "Gone.snap", "soon gone");
  const std::vector<SettingsGroup> rows = ListExportRows(folder, false);
  ASSERT_NE(std::find(Titles(rows).begin(), Titles(rows).end(), "Rename Photos:Snapshot:Gone"), Titles(rows).end());
  unlink((snaps + "Gone.snap").c_str());
  const std::string dir = sktest::MakeTempDir("keep");
  const std::string archive = dir + "/old.skx";
  sktest::WriteFile(archive, "the old archive");
  std::string error;
  EXPECT_FALSE(ExportSettings(rows, archive, folder, false, error));
  EXPECT_EQ(sktest::ReadFile(archive), "the old archive");
  // ls -A also shows names that start with a dot, so a leftover temporary file would be seen under
  // any name.
  auto left = sktest::Run({"sh", "-c", "ls -A '" + dir + "'"});
  EXPECT_EQ(left.out, "old.skx\n");
  CPreferences::TerminatePreferences();
}

}  // namespace

namespace {

// A stand-in for the archive features' settings group: one key.
int gArchiveSetting = 0;
// A store without the key resets the variable to 0, so the 42 expected after the import below
// cannot come from an empty store.
void LoadArchiveSetting(CPreferences* p) { gArchiveSetting = p->GetInt("ArchiveTestSetting", 0); }
void SaveArchiveSetting(CPreferences* p) { p->SetInt("ArchiveTestSetting", gArchiveSetting); }

// The titles are held in a local because both ends of the search must come from the same vector,
// and each call of Titles builds a new one.
bool Lists(const std::vector<SettingsGroup>& rows, const std::string& title) {
  const std::vector<std::string> titles = Titles(rows);
  return std::find(titles.begin(), titles.end(), title) != titles.end();
}

}  // namespace

// Two conditions must hold for the row to be listed: catalog mode, passed as the last argument,
// and an installed group with load and save functions. The test tries each condition without the
// other, then sends one value through an export and an import.
TEST_F(SettingsArchive, TheArchiveRowTravelsOnlyInCatalogModeAndOnlyWithItsGroup) {
  CPreferences::GetPreferences();
  const std::string folder = PrefsFolder();
  const std::string archive = sktest::MakeTempDir("catalog") + "/c.skx";
  constexpr char kArchive[] = "Preferences:Archive";

  // Without the archive features' group the row carries nothing, so neither mode lists it.
  InstallArchivePreferencesGroup({});
  EXPECT_FALSE(Lists(ListExportRows(folder, false, false), kArchive));
  EXPECT_FALSE(Lists(ListExportRows(folder, false, true), kArchive));

  InstallArchivePreferencesGroup({&LoadArchiveSetting, &SaveArchiveSetting});
  EXPECT_FALSE(Lists(ListExportRows(folder, false, false), kArchive));
  const std::vector<SettingsGroup> offered = ListExportRows(folder, false, true);
  ASSERT_TRUE(Lists(offered, kArchive));
  // In table order: after the contact sheet, before the files.
  const std::vector<std::string> titles = Titles(offered);
  const auto at = std::find(titles.begin(), titles.end(), kArchive) - titles.begin();
  // Guards the lookup of the row before it, which needs an index of at least 1.
  ASSERT_GT(at, 0);
  EXPECT_EQ(titles[at - 1], "Preferences:Contact Sheet");
  EXPECT_EQ(titles[at + 1], "Preferences:Files");

  gArchiveSetting = 42;
  std::string error;
  ASSERT_TRUE(ExportSettings(Rows({kArchive}), archive, folder, false, error)) << error;
  const sktest::RunResult xml = sktest::Run({"unzip", "-p", archive, "prefs.xml"});
  ASSERT_EQ(xml.exitCode, 0) << xml.err;
  EXPECT_NE(xml.out.find("<HaveArchivePreferences>true</HaveArchivePreferences>"), std::string::npos) << xml.out;
  EXPECT_NE(xml.out.find("ArchiveTestSetting"), std::string::npos) << xml.out;

  // The import has to bring 42 back through the load function, so the variable must not still hold
  // it from the export.
  gArchiveSetting = 0;
  SettingsArchiveReader reader;
  ASSERT_EQ(reader.Open(archive), SettingsArchiveReader::OpenResult::Ok);
  // The mode also matters when reading: the archive does contain the group, yet outside catalog
  // mode its row is not offered.
  EXPECT_EQ(Titles(ListImportRows(reader, false, false)), std::vector<std::string>{});
  const std::vector<SettingsGroup> inArchive = ListImportRows(reader, false, true);
  EXPECT_EQ(Titles(inArchive), std::vector<std::string>{kArchive});
  SettingsImporter importer(reader, folder, false, nullptr, nullptr);
  importer.Import(inArchive, false);
  EXPECT_EQ(gArchiveSetting, 42);
  EXPECT_FALSE(importer.NeedsRelaunch());
  reader.Close();
  // The installed functions outlast this test's preferences, so the group is emptied again to keep
  // later tests from listing the row.
  InstallArchivePreferencesGroup({});
  CPreferences::TerminatePreferences();
}

TEST_F(SettingsArchive, CatalogModeIsReadFromTheSettingsAndNeverWritten) {
  CPreferences* prefs = CPreferences::GetPreferences();
  // The second pass shows that loading a stored false turns the setting off again after it was on.
  for (const bool on : {true, false}) {
    prefs->SetBool("CatalogMode", on);
    LoadGeneralPreferences(prefs);
    EXPECT_EQ(GetGeneralSettings().catalogMode, on);
    // The key set above has to go first, otherwise the check after the save could not tell an old
    // value from a newly written one.
    prefs->DeleteValue("CatalogMode");
    SaveGeneralPreferences(prefs);
    // The default -7 is neither 0 nor 1, so it comes back only if the key is missing. A default of
    // 0 could not be told from a written false.
    EXPECT_EQ(prefs->GetInt("CatalogMode", -7), -7) << "the save wrote it";
  }
  CPreferences::TerminatePreferences();
}
