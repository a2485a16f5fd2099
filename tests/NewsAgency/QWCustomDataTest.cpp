// The authority database: searching, notes, the depth guard, the loader's refusals,
// archives made by Info-ZIP and the write-ins file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/CProgressInfo.h"
#include "NewsAgency/QWCustomData.h"
#include "QWTestData.h"
#include "Settings/PreferencesApplication.h"
#include "TestSupport.h"
#include "tests/support/ProgramServiceOverride.h"

using namespace qwtest;

namespace {

// Keeps the order of the search results, so comparisons against the returned vector pin the order
// of the paths as well as their text.
std::vector<std::string> Texts(const QWPathList& paths) {
  std::vector<std::string> out;
  for (const QWPath& p : paths) out.push_back(QWCustom::GetPathText(p));
  return out;
}

// Searches from the root with a fresh list and drops find's return value, which
// DiamondsStopAtTheFoundLimit checks instead.
std::vector<std::string> Find(QWCustom& db, const std::string& text, bool exact) {
  QWPathList results;
  db.root()->find(text, exact, results);
  return Texts(results);
}

// Builds one straight line of terms: T0 hangs under the authority Id(1), and each later term has
// the one before it as its sole parent. Chain(3) gives A, T0 (100), T1 (101, parent 100) and T2
// (102, parent 101), so the argument is the number of levels below the authority.
std::string Chain(int terms) {
  std::string xml;
  for (int i = 0; i < terms; ++i) xml += Term("T" + std::to_string(i), Id(100 + i), {i ? Id(99 + i) : Id(1)});
  return Doc(Authority("A", Id(1), xml));
}

}  // namespace

TEST(QWCustomModel, SearchPatternsPathsAndNotes) {
  QWCustom db;
  ASSERT_TRUE(db.LoadFromXML(Doc(Authority("Subject", Id(1),
                                           Term("A.B", Id(2), {Id(1)}) + Term("axb", Id(3), {Id(1)}) +
                                               Term("Both", Id(4), {Id(2), Id(3)}, "Type", {"a", "b"}, "Broader", "c")))));
  // The dot matches literally, as axb is not found, and exact matching still ignores case.
  EXPECT_EQ(Find(db, "a.b", true), (std::vector<std::string>{"Subject:A.B"}));
  // A lone parenthesis would be a malformed regular expression; as search text it simply finds
  // nothing.
  EXPECT_TRUE(Find(db, "(", false).empty());
  // Both has two parents, so a single term yields one result per path that leads to it.
  EXPECT_EQ(Find(db, "both", false), (std::vector<std::string>{"Subject:A.B:Both", "Subject:axb:Both"}));
  // Values are searched too; the root and the authority are entries like any other.
  EXPECT_EQ(Find(db, "C", true), (std::vector<std::string>{"Subject:A.B:Both", "Subject:axb:Both"}));
  // Empty text matches every entry: the root, Subject, A.B, axb, and Both twice, once under each
  // parent, which makes six.
  EXPECT_EQ(Find(db, "", false).size(), 6u);
  QWPathList paths;
  db.root()->find("both", true, paths);
  ASSERT_FALSE(paths.empty());
  // A field with several values gets one line per value, and no line break follows the last one.
  EXPECT_EQ(QWCustom::GetPathTermNotes(paths[0]), "Type: a\nType: b\nBroader: c");
  EXPECT_EQ(QWCustom::GetPathFieldName(paths[0]), "Subject");
  EXPECT_EQ(QWCustom::GetPathTermId(paths[0]), Id(4));
  EXPECT_EQ(QWCustom::GetPathCustomField(paths[0]), "Subject|Both|" + Id(4));
  // The list still holds the paths to Both. find has to replace them, or paths[0] would still
  // carry notes.
  db.root()->find("axb", true, paths);
  EXPECT_EQ(QWCustom::GetPathTermNotes(paths[0]), "");
}

TEST(QWCustomModel, DepthGuardStopsAtFiftyLevels) {
  QWCustom ok, deep;
  // The root and the authority count as levels too: 47 terms make 49 levels and load, while 48
  // terms make 50 and are refused.
  EXPECT_TRUE(ok.LoadFromXML(Chain(47)));
  // The flag is static and so shared by both databases; it has to be read before the second load
  // sets it.
  EXPECT_FALSE(QWCustomItem::s_tooDeep);
  EXPECT_FALSE(deep.LoadFromXML(Chain(48)));
  EXPECT_TRUE(QWCustomItem::s_tooDeep);
}

TEST(QWCustomModel, CaptionLookupKeepsToSearchableBranches) {
  QWCustom db;
  ASSERT_TRUE(db.LoadFromXML(Doc(Authority("Subject", Id(1), Term("Harbor", Id(2), {Id(1)}) +
                                                                  Term("Port", Id(3), {Id(1)})) +
                                 Authority("Hidden", Id(9), Term("Harborside", Id(10), {Id(9)}), false))));
  QWPathList r;
  // Harborside begins with the same letters, but its authority is loaded as not searchable, so the
  // lookup passes it by.
  db.root()->captionLookup("harb", false, r, false);
  EXPECT_EQ(Texts(r), (std::vector<std::string>{"Subject:Harbor"}));
  // The last element of a path is the database's own item, not a copy, so changing it here affects
  // the next lookup.
  r[0].back()->setSearchable(false);
  db.root()->captionLookup("harb", false, r, false);
  EXPECT_TRUE(r.empty());
  // With the last argument true the unsearchable term Harbor is found again, yet Harborside stays
  // out because its whole authority is unsearchable.
  db.root()->captionLookup("harb", false, r, true);
  EXPECT_EQ(Texts(r), (std::vector<std::string>{"Subject:Harbor"}));
}

TEST(QWCustomModel, DiamondsStopAtTheFoundLimit) {
  // Fourteen diamonds in a row: 2^14 ways to the last term.
  std::string terms = Term("L0", Id(100), {Id(1)});
  // Step i puts X and Y under L(i) and L(i+1) under both, doubling the number of paths. The L
  // terms use ids 100 to 114 and the X and Y terms 200 to 227, so no ids collide.
  for (int i = 0; i < 14; ++i) {
    terms += Term("X" + std::to_string(i), Id(200 + 2 * i), {Id(100 + i)});
    terms += Term("Y" + std::to_string(i), Id(201 + 2 * i), {Id(100 + i)});
    terms += Term("L" + std::to_string(i + 1), Id(101 + i), {Id(200 + 2 * i), Id(201 + 2 * i)});
  }
  QWCustom db;
  ASSERT_TRUE(db.LoadFromXML(Doc(Authority("A", Id(1), terms))));
  QWPathList r;
  // True reports that the search hit the limit: L14 has 16384 paths, of which kQWMaxFoundPaths are
  // kept. L3 has 2^3 = 8, so its search completes and returns false.
  EXPECT_TRUE(db.root()->find("L14", true, r));
  EXPECT_EQ(r.size(), kQWMaxFoundPaths);
  EXPECT_FALSE(db.root()->find("L3", true, r));
  EXPECT_EQ(r.size(), 8u);
}

TEST(QWCustomLoader, RefusesBadDataAndAcceptsOddButValidData) {
  const std::string harbor = Term("Harbor", Id(2), {Id(1)});
  // Two rows look alike but differ in reach. In "loop", P hangs under both the authority and Q,
  // and Q under P, so a walk from the authority would never end and the load fails. In "orphan
  // pair", P and Q are each other's sole parent, nothing above leads to them, and the load
  // succeeds. A parent may sit in another authority, but an id that no entry has is refused.
  struct Case {
    const char* name;
    std::string xml;
    bool loads;
    size_t authorities;
  } cases[] = {
      {"empty root", Doc(""), true, 0},
      {"other root", "<Authorities/>", false, 0},
      {"not XML", "<ArrayOfAuthority>", false, 0},
      {"comment between authorities", Doc(Authority("A", Id(1), harbor) + "<!-- x -->" + Authority("B", Id(5), "")),
       false, 0},
      {"non-Term child skipped", Doc(Authority("A", Id(1), "<Other/>" + harbor)), true, 1},
      {"parent in another authority",
       Doc(Authority("A", Id(1), harbor) + Authority("B", Id(5), Term("Pier", Id(6), {Id(2)}))), true, 2},
      {"loop", Doc(Authority("A", Id(1), Term("P", Id(2), {Id(1), Id(3)}) + Term("Q", Id(3), {Id(2)}))), false, 0},
      {"orphan pair", Doc(Authority("A", Id(1), harbor + Term("P", Id(3), {Id(4)}) + Term("Q", Id(4), {Id(3)}))), true,
       1},
      {"term without parent", Doc(Authority("A", Id(1), Term("P", Id(3), {}))), false, 0},
      {"unknown parent", Doc(Authority("A", Id(1), Term("P", Id(3), {Id(77)}))), false, 0},
  };
  for (const Case& c : cases) {
    QWCustom db;
    EXPECT_EQ(db.LoadFromXML(c.xml), c.loads) << c.name;
    // The authority count is compared for documents that load; the zeros in the refused rows are
    // not checked.
    if (c.loads) {
      EXPECT_EQ(db.root()->getChildCount(), c.authorities) << c.name;
    }
  }
}

TEST(QWCustomLoader, AttributesDuplicatesAndProgress) {
  QWCustom db;
  CProgressState progress;
  // Old and New share Id(2). The later one wins and takes the earlier one's place, which leaves a
  // single child.
  ASSERT_TRUE(db.LoadFromXML(
      Doc(Authority("A", Id(1), Term("Old", Id(2), {Id(1)}) + Term("New", Id(2), {Id(1)}), true, true) +
          "<Authority Name=\"B\" Id=\"" + Id(5) + "\" IsSearchable=\"True\"/>"),
      &progress));
  EXPECT_EQ(progress.TakeProgressMsg(), "Loading WriteIns...");
  EXPECT_EQ(progress.GetProgressPercent(), 100);
  QWCustomItem* a = db.root()->getChild(0);
  QWCustomItem* b = db.root()->getChild(1);
  EXPECT_TRUE(a->isSearchable() && a->isEditable());
  // The attribute is spelled "True" with a capital, and that does not count as true.
  EXPECT_FALSE(b->isSearchable());
  ASSERT_EQ(a->getChildCount(), 1u);
  EXPECT_EQ(a->getChild(0)->getName(), "New");

  // A refused load reports through the same progress object: the message replaces the loading text
  // and the error code is set.
  QWCustom looping;
  CProgressState failed;
  EXPECT_FALSE(looping.LoadFromXML(Doc(Authority("A", Id(1), Term("P", Id(2), {Id(1), Id(3)}) + Term("Q", Id(3), {Id(2)}))),
                                   &failed));
  EXPECT_EQ(failed.TakeProgressMsg(),
            "The current Quenby Wire data failed to validate because there may be a loop in the data.\n"
            "Check SK.log for details.");
  EXPECT_EQ(failed.GetErrorCode(), 1134);
}

TEST(QWCustomArchive, InfoZipArchivesPasswordsAndDamage) {
  SK_SKIP_WITHOUT_PROGRAM("zip");
  const std::string dir = sktest::MakeTempDir("qwzip");
  const std::string good = MakeArchive(dir, "good.zip", "mulbiron", {{"data.xml", FixtureXML()}});
  const std::string wrong = MakeArchive(dir, "wrong.zip", "wrong", {{"data.xml", FixtureXML()}});
  const std::string second = MakeArchive(dir, "second.zip", "mulbiron", {{"a.txt", "notes"}, {"data.xml", FixtureXML()}});
  std::string text;
  EXPECT_TRUE(QWCustom::ReadDataFile(good, "mulbiron", text));
  EXPECT_EQ(text, FixtureXML());
  // text still holds the fixture from the previous read, so the next check shows that a failed
  // read empties it.
  EXPECT_FALSE(QWCustom::ReadDataFile(wrong, "mulbiron", text));
  EXPECT_TRUE(text.empty());
  EXPECT_FALSE(QWCustom::ReadDataFile(dir + "/missing.zip", "mulbiron", text));
  // Reading succeeds although data.xml is the second entry, but the text it gives does not load.
  // Callers therefore can't count on the entry being picked by name.
  EXPECT_TRUE(QWCustom::ReadDataFile(second, "mulbiron", text));
  QWCustom db;
  EXPECT_FALSE(db.LoadFromXML(text));

  // A zip64 size field claiming 2^40 bytes: no huge buffer, and the entry is refused.
  std::string bytes = sktest::ReadFile(MakeArchive(dir, "big.zip", "mulbiron", {{"data.xml", FixtureXML()}}, true));
  // The search for the extra field starts at the central directory, past any local header. If the
  // signature were absent, the second find would start at npos and fail too, so the one assertion
  // covers both.
  const size_t central = bytes.find("PK\x01\x02");
  // The length is passed because the pattern contains zero bytes, and a plain literal would end
  // after the first byte. It reads as field id 1 with a data size of 8, both little-endian.
  const size_t extra = bytes.find(std::string("\x01\x00\x08\x00", 4), central);
  ASSERT_NE(extra, std::string::npos);
  const uint64_t huge = uint64_t(1) << 40;
  // Skips the four bytes of id and size, then writes the value lowest byte first. For 2^40 the
  // byte at index 5 becomes 1 and the other seven become 0.
  for (int i = 0; i < 8; ++i) bytes[extra + 4 + i] = char((huge >> (8 * i)) & 0xff);
  sktest::WriteFile(dir + "/big.zip", bytes);
  EXPECT_FALSE(QWCustom::ReadDataFile(dir + "/big.zip", "mulbiron", text));

  // GetQWCustom takes its file from this setting, so the path is set before the first call.
  GetApplicationSettings().qwCustomDataPath = good;
  EXPECT_TRUE(QWCustom::ValidateDataFile(good));
  EXPECT_FALSE(QWCustom::ValidateDataFile(wrong));
  ASSERT_NE(QWCustom::GetQWCustom(), nullptr);
  EXPECT_TRUE(QWCustom::IsLoaded());
  // The loaded database is dropped before the path changes, so the next GetQWCustom has to load
  // from the new file.
  QWCustom::SaveWriteInsAndRelease();
  EXPECT_FALSE(QWCustom::IsLoaded());
  GetApplicationSettings().qwCustomDataPath = wrong;
  EXPECT_EQ(QWCustom::GetQWCustom(), nullptr);
  // Settings are shared by the whole test process; clearing the path keeps later tests from
  // picking up this archive.
  GetApplicationSettings().qwCustomDataPath.clear();
}

namespace {
bool gRemove = false;
std::vector<std::string> gAsked;
// The service table holds a plain function pointer, which can't capture anything, so the answer
// and the log are globals. Each question is logged as the name and the number of matching paths,
// and returning true removes the write-in.
bool AskWriteIn(const std::string& name, const QWPathList& paths) {
  gAsked.push_back(name + "=" + std::to_string(paths.size()));
  return gRemove;
}
}  // namespace

TEST(QWWriteIns, LineEndsUnknownAuthoritiesAndTheDuplicateCheck) {
  const std::string dir = sktest::MakeTempDir("writeins");
  const std::string file = dir + "/QWWriteIns.txt";
  const std::string a = Id(1);
  static const QWWriteInServices asking{&AskWriteIn};
  sktest::SetProgramService(&ProgramServices::writeIns, &asking);
  struct Case {
    bool remove;
    std::vector<std::string> kept;
  } cases[] = {{true, {"Mine", "Tail"}}, {false, {"Mine", "Harbor", "Tail"}}};
  for (const Case& c : cases) {
    gRemove = c.remove;
    gAsked.clear();
    // The previous pass left this true, which would suppress the question in the second pass.
    GetApplicationSettings().qwCustomWriteInsAlreadyChecked = false;
    // Mixes all three line endings, a blank line and a last line without an ending. Id(42) belongs
    // to no authority in the fixture, and one line has no separators at all.
    sktest::WriteFile(file, a + "|Mine|" + kQWNullId + "\r\n" + Id(42) + "|Renumbered|" + kQWNullId +
                                "\nno bar line\r" + a + "|Harbor|" + kQWNullId + "\n\n" + a + "|Tail|" + kQWNullId);
    QWCustom db;
    ASSERT_TRUE(db.LoadFromXML(FixtureXML()));
    db.ReadWriteIns(file);
    EXPECT_EQ(gAsked, (std::vector<std::string>{"Harbor=1"}));
    EXPECT_TRUE(GetApplicationSettings().qwCustomWriteInsAlreadyChecked);
    std::vector<std::string> names;
    for (const auto& w : db.FindAuthority(a)->writeIns()) names.push_back(w->getName());
    EXPECT_EQ(names, c.kept);
    ASSERT_TRUE(db.WriteWriteIns(file));
    std::string expected;
    for (const std::string& n : c.kept) expected += a + "|" + n + "|" + kQWNullId + "\n";
    // Lines that fit no authority are kept word for word but move behind the known write-ins.
    // Every line now ends in a single newline, and the blank line is gone.
    expected += Id(42) + "|Renumbered|" + kQWNullId + "\nno bar line\n";
    EXPECT_EQ(sktest::ReadFile(file), expected);
  }
  // Checked once: a later read asks nothing. Case-only equality never asks.
  gAsked.clear();
  sktest::WriteFile(file, a + "|harbor|" + kQWNullId + "\n" + a + "|Harbor|" + kQWNullId + "\n");
  QWCustom db;
  ASSERT_TRUE(db.LoadFromXML(FixtureXML()));
  db.ReadWriteIns(file);
  // With the flag cleared the check runs again, so the silence for "harbor" comes from the
  // difference in case and not from an earlier check.
  GetApplicationSettings().qwCustomWriteInsAlreadyChecked = false;
  QWCustom fresh;
  ASSERT_TRUE(fresh.LoadFromXML(FixtureXML()));
  sktest::WriteFile(file, a + "|harbor|" + kQWNullId + "\n");
  fresh.ReadWriteIns(file);
  EXPECT_TRUE(gAsked.empty());
  sktest::SetProgramService(&ProgramServices::writeIns, static_cast<const QWWriteInServices*>(nullptr));

  QWCustom empty;
  ASSERT_TRUE(empty.LoadFromXML(FixtureXML()));
  // The file still holds the harbor line; a database without write-ins overwrites it with nothing.
  ASSERT_TRUE(empty.WriteWriteIns(file));
  EXPECT_EQ(sktest::ReadFile(file), "");
}

TEST(QWInstall, OnlyLoadableRegularFilesOfTheQwFolder) {
  SK_SKIP_WITHOUT_PROGRAM("zip");
  const std::string qw = QWGetDatabaseFolderPath();
  std::filesystem::create_directories(qw);
  const std::string outsideDir = sktest::MakeTempDir("outside");
  const auto entries = std::vector<std::pair<std::string, std::string>>{{"data.xml", FixtureXML()}};
  const std::string outside = MakeArchive(outsideDir, "out.zip", "mulbiron", entries);
  ApplicationSettings& settings = GetApplicationSettings();
  // The current database lies outside "qw" (an imported setting, say): it is never deleted.
  settings.qwCustomDataPath = outside;
  ASSERT_NE(QWCustom::GetQWCustom(), nullptr);
  const std::string first = MakeArchive(qw, "first.zip", "mulbiron", entries);
  EXPECT_TRUE(QWInstallDataFile(first));
  EXPECT_EQ(settings.qwCustomDataPath, first);
  EXPECT_TRUE(std::filesystem::exists(outside));

  // A sibling folder whose name differs in case alone. This relies on a case-sensitive file
  // system; elsewhere both names would mean the same folder.
  std::filesystem::create_directories(qw + "/../QW");
  const std::string upper = MakeArchive(qw + "/../QW", "upper.zip", "mulbiron", entries);
  // The link sits in the right folder and points to a loadable archive, so its refusal comes from
  // being a link.
  std::filesystem::create_symlink(outside, qw + "/link.zip");
  const std::string broken = MakeArchive(qw, "broken.zip", "wrong", entries);
  // Each refusal has to leave both the setting and the loaded database as they were.
  for (const std::string& refused : {outside, upper, qw + "/link.zip", broken, qw + "/missing.zip"}) {
    EXPECT_FALSE(QWInstallDataFile(refused)) << refused;
    EXPECT_EQ(settings.qwCustomDataPath, first);
    EXPECT_TRUE(QWCustom::IsLoaded());
  }
  const std::string second = MakeArchive(qw, "second.zip", "mulbiron", entries);
  EXPECT_TRUE(QWInstallDataFile(second));
  // The replaced database lay inside the folder, so it is deleted, unlike the outside one above.
  EXPECT_FALSE(std::filesystem::exists(first));

  struct Query {
    const char* query;
    std::string argument;
    int type;
    int result;
    std::vector<std::string> answers;
  } queries[] = {
      {"get_qw_database_folder_path", "", 1, 0, {qw}},
      {"get_current_qw_database_filename", "", 1, 0, {second}},
      {"get_update_type", "", 1, 0, {"download_if_newer"}},
      {"get_update_type", "", 0, 0, {"check_only"}},
      {"set_update_result", "up_to_date", 1, 0, {}},
      {"set_update_result", "newer_available", 1, 1, {}},
      {"set_update_result", "failed", 1, 2, {}},
      {"qw_validate_db", second, 1, 0, {"true"}},
      {"qw_validate_db", broken, 1, 0, {}},
  };
  // A broken database gives no answer at all instead of "false", yet the query still counts as
  // handled. Just an unknown query name makes the function return false.
  for (const Query& q : queries) {
    int result = 0;
    std::vector<QWUpdateAnswer> answers;
    EXPECT_TRUE(QWHandleUpdateQuery(q.query, q.argument, q.type, result, answers));
    std::vector<std::string> texts;
    for (const QWUpdateAnswer& a : answers) texts.push_back(a.isBool ? (a.flag ? "true" : "false") : a.text);
    EXPECT_EQ(texts, q.answers) << q.query << " " << q.argument;
    EXPECT_EQ(result, q.result) << q.query << " " << q.argument;
  }
  int result = 0;
  std::vector<QWUpdateAnswer> none;
  EXPECT_FALSE(QWHandleUpdateQuery("get_dialog_title", "", 1, result, none));
  QWCustom::SaveWriteInsAndRelease();
  settings.qwCustomDataPath.clear();
}
