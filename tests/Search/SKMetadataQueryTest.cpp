/*
 * Drives a search from query string to reported results: create the query, optionally set a scope,
 * execute, then pump the GLib main context until the delegate hears of the finish. The first tests
 * use a source of made-up photos, so that states, scopes, the result cap and the clock can be
 * checked with known numbers. The live tests search real temporary folders and change files under
 * a running query. Message box, clock, open folders and preferences are set outside the query
 * object, so tests that replace them put them back.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "Foundation/AfxMessageBoxSeam.h"
#include "KIV/KIV.h"
#include "Search/SKMetadataAttributes.h"
#include "Search/SKMetadataQuery.h"
#include "Settings/CPreferences.h"
#include "ProgramServiceOverride.h"
#include "TestSupport.h"

namespace {

// Paths "/fake/N" for N below the count, all photos with ISO N.
class FakeSource : public SKQuerySource {
 public:
  explicit FakeSource(size_t count) : m_count(count) {}
  // Stops as soon as visit returns false, which is how the search can end a listing early. The
  // folders are recorded and otherwise ignored, so the same photos appear whatever the scope.
  void ListFiles(const std::vector<std::string>& folders, const std::function<bool(const std::string&)>& visit,
                 std::vector<std::string>*) override {
    scopes.push_back(folders);
    for (size_t i = 0; i < m_count; ++i)
      if (!visit("/fake/" + std::to_string(i))) return;
  }
  bool Attributes(const std::string& path, SKItemAttributes& out) override {
    out.clear();
    // substr(6) cuts off "/fake/", so "/fake/3" gives ISO 3. A query on the ISO speed thus picks
    // out photos by their number.
    out["kMDItemISOSpeed"] = {SKAttributeValue::Number(std::stod(path.substr(6)))};
    return true;
  }
  std::vector<std::vector<std::string>> scopes;

 private:
  size_t m_count;
};

// Logs each finish or update with the result count at that moment, as in "finish 2", so a test can
// compare the order and the counts at once. Progress calls are counted apart and do not disturb
// those comparisons.
struct Recorder : VTSpotlightQueryDelegate {
  void QueryDidFinish(VTSpotlightQuery* q) override { events.push_back("finish " + std::to_string(q->ResultCount())); }
  void QueryDidProgress(VTSpotlightQuery*) override { ++progress; }
  void QueryDidUpdate(VTSpotlightQuery* q) override { events.push_back("update " + std::to_string(q->ResultCount())); }
  std::vector<std::string> events;
  int progress = 0;
};

// Takes the place of the message box: it keeps the text and returns at once, so an alert can be
// checked without a dialog waiting for an answer.
struct AlertCounter : AfxMessageBoxSeam {
  int AfxMessageBox(const std::string& text, int, int) override {
    texts.push_back(text);
    return 1;
  }
  int DoModal(WindowHandle&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
  std::vector<std::string> texts;
};

// Runs the default main context until `done` or the time is up.
bool Pump(const std::function<bool()>& done, int ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // FALSE keeps the iteration from blocking when no event is due, so the condition and the
    // deadline are still checked. The short sleep stops the loop from spinning at full speed.
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}
void PumpFor(int ms) {
  // The condition is never true, so the context runs for the whole time and the false result means
  // nothing.
  Pump([] { return false; }, ms);
}

class SKMetadataQueryTest : public ::testing::Test {
 protected:
  void SetUp() override { sktest::SetProgramService(&ProgramServices::messageBox, &alerts); }
  // alerts is a member of the fixture and dies with it, so the service must stop pointing at it
  // first.
  void TearDown() override { sktest::SetProgramService(&ProgramServices::messageBox, nullptr); }
  AlertCounter alerts;
};

TEST_F(SKMetadataQueryTest, StatesOfTheWrapper) {
  auto owned = std::make_unique<FakeSource>(5);
  // Taken before the move, since owned is null afterwards. The pointer is good for as long as
  // query lives.
  FakeSource* source = owned.get();
  SKMetadataQuery query(std::move(owned));
  Recorder recorder;
  query.SetDelegate(&recorder);
  EXPECT_EQ(query.ResultCount(), 0u);
  EXPECT_EQ(query.ItemPathAtResultIndex(0), "");
  EXPECT_FALSE(query.ExecuteQuery());
  EXPECT_TRUE(query.IsStopped());
  // A scope before a query does nothing.
  const std::vector<std::string> early = {"/early"};
  query.SetSearchScope(&early);

  EXPECT_FALSE(query.CreateQueryWithString("kMDItemISOSpeed >"));
  EXPECT_FALSE(query.ExecuteQuery());
  // Three calls have failed by now, yet just one alert may appear: a bad query string must not be
  // reported a second time when it is executed.
  ASSERT_EQ(alerts.texts.size(), 1u);
  EXPECT_EQ(alerts.texts[0].rfind("The search could not be run.\n\n", 0), 0u) << alerts.texts[0];

  ASSERT_TRUE(query.CreateQueryWithString("kMDItemISOSpeed >= 3"));
  ASSERT_TRUE(query.ExecuteQuery());
  EXPECT_FALSE(query.IsStopped());
  ASSERT_TRUE(Pump([&] { return !recorder.events.empty(); }));
  EXPECT_EQ(recorder.events, std::vector<std::string>{"finish 2"});
  ASSERT_EQ(source->scopes.size(), 1u);
  // The default folders, not "/early", show that the scope set before the query was dropped.
  EXPECT_EQ(source->scopes[0], SKMetadataQuery::DefaultScopeFolders());
  EXPECT_EQ(query.ItemPathAtResultIndex(0), "/fake/3");
  EXPECT_EQ(query.ItemPathAtResultIndex(1), "/fake/4");
  EXPECT_EQ(query.ItemPathAtResultIndex(2), "");
  EXPECT_EQ(query.ItemPathAtResultIndex(static_cast<size_t>(-1)), "");

  // A second create replaces the first: its scope and its results.
  recorder.events.clear();
  ASSERT_TRUE(query.CreateQueryWithString("kMDItemISOSpeed < 1"));
  EXPECT_EQ(query.ResultCount(), 0u);
  const std::vector<std::string> scope = {"/a", "/b"};
  query.SetSearchScope(&scope);
  ASSERT_TRUE(query.ExecuteQuery());
  ASSERT_TRUE(Pump([&] { return !recorder.events.empty(); }));
  EXPECT_EQ(recorder.events, std::vector<std::string>{"finish 1"});
  EXPECT_EQ(source->scopes.back(), scope);

  // Stopped: results stay readable, enabling updates does not resume anything.
  query.StopQuery();
  query.EnableUpdates();
  EXPECT_TRUE(query.IsStopped());
  EXPECT_EQ(query.ResultCount(), 1u);
  EXPECT_EQ(alerts.texts.size(), 1u);
}

// The unlimited scope adds the open folders that lie outside it, each folder once,
// and the query reports what it searched; a limited one reports its own folders.
TEST_F(SKMetadataQueryTest, TheWholeComputerTakesInTheOpenFoldersOutsideIt) {
  struct Case {
    std::vector<std::string> folders, outermost;
  };
  // Trailing slashes go, repeats collapse and empty names are dropped. A folder counts as inside
  // another only at a slash boundary: "/a/b/c" is covered by "/a/b", but "/a/bc" merely begins
  // with the same letters and stays. "/" covers the rest.
  const Case cases[] = {
      {{"/a/b", "/a/b/"}, {"/a/b"}},
      {{"/a/b/c", "/a/b", "/a/bc"}, {"/a/b", "/a/bc"}},
      {{"/x", "/", "/y"}, {"/"}},
      {{"", "/p//", "/q"}, {"/p", "/q"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SKMetadataQuery::OutermostFolders(c.folders), c.outermost);

  const std::string root = sktest::MakeTempDir("scope");
  const std::string inside = root + "/inside", outside = sktest::MakeTempDir("open");
  std::filesystem::create_directories(inside);
  CPreferences::GetPreferences()->SetStringArray("SearchScopeFolders", {root});
  // Four open folders shrink to one addition: inside and gone lie below root, which the preference
  // already searches, and outside is named twice, once with a trailing slash. The searched folders
  // are therefore root and outside.
  SKMetadataQuery::SetOpenFoldersSource([&] {
    return std::vector<std::string>{inside + "/", outside + "/", outside, root + "/gone"};
  });
  auto* source = new FakeSource(1);
  SKMetadataQuery query{std::unique_ptr<SKQuerySource>(source)};
  EXPECT_TRUE(query.SearchedFolders().empty());
  ASSERT_TRUE(query.CreateQueryWithString("kMDItemISOSpeed >= 0"));
  ASSERT_TRUE(query.ExecuteQuery());
  const std::vector<std::string> whole = {root, outside};
  // Checked before pumping: the folders are known as soon as ExecuteQuery returns, not just when
  // the gathering ends.
  EXPECT_EQ(query.SearchedFolders(), whole);
  ASSERT_TRUE(Pump([&] { return query.IsGatheringPhaseComplete(); }));
  ASSERT_EQ(source->scopes.size(), 1u);
  EXPECT_EQ(source->scopes[0], whole);

  ASSERT_TRUE(query.CreateQueryWithString("kMDItemISOSpeed >= 0"));
  EXPECT_TRUE(query.SearchedFolders().empty());
  const std::vector<std::string> limit = {inside};
  query.SetSearchScope(&limit);
  ASSERT_TRUE(query.ExecuteQuery());
  EXPECT_EQ(query.SearchedFolders(), limit);
  ASSERT_TRUE(Pump([&] { return query.IsGatheringPhaseComplete(); }));
  query.StopQuery();
  // The lambda refers to this test's local strings, so it has to be removed before they go out of
  // scope.
  SKMetadataQuery::SetOpenFoldersSource(nullptr);
  CPreferences::GetPreferences()->DeleteValue("SearchScopeFolders");

  // Two or three folders are named in full. With five, the first two are named and the remaining 5
  // - 2 = 3 are counted.
  EXPECT_EQ(VTNoMatchesText({"/a"}), "No photos in /a match this search.");
  EXPECT_EQ(VTFoldersInWords({"/a", "/b"}), "/a and /b");
  EXPECT_EQ(VTFoldersInWords({"/a", "/b", "/c"}), "/a, /b and /c");
  EXPECT_EQ(VTFoldersInWords({"/a", "/b", "/c", "/d", "/e"}), "/a, /b and 3 other folders");
  EXPECT_EQ(VTNoMatchesText({}), "No photos match this search.");
}

TEST_F(SKMetadataQueryTest, TheCapStopsPastTenThousandResults) {
  // Tests both sides of the limit. Exactly 10,000 results finish normally and the query stays
  // live; one more brings the alert and stops the query. The finish is still reported then, but
  // its count is only required to exceed the limit.
  for (size_t count : {kSKMaxSearchResults, kSKMaxSearchResults + 1}) {
    alerts.texts.clear();
    SKMetadataQuery query(std::make_unique<FakeSource>(count));
    Recorder recorder;
    query.SetDelegate(&recorder);
    ASSERT_TRUE(query.CreateQueryWithString("kMDItemISOSpeed >= 0"));
    ASSERT_TRUE(query.ExecuteQuery());
    ASSERT_TRUE(Pump([&] { return !recorder.events.empty(); }));
    PumpFor(300);  // nothing more may arrive
    if (count == kSKMaxSearchResults) {
      EXPECT_EQ(recorder.events, std::vector<std::string>{"finish 10000"});
      EXPECT_TRUE(alerts.texts.empty());
      EXPECT_FALSE(query.IsStopped());
    } else {
      ASSERT_EQ(recorder.events.size(), 1u);
      EXPECT_EQ(recorder.events[0].rfind("finish ", 0), 0u);
      EXPECT_GT(query.ResultCount(), kSKMaxSearchResults);
      ASSERT_EQ(alerts.texts.size(), 1u);
      EXPECT_NE(alerts.texts[0].find("Your search returned over 10,000 results.  Only the first 10,000 results will "
                                     "be used.  Try making your search more explicit."),
                std::string::npos);
      EXPECT_TRUE(query.IsStopped());
    }
  }
}

TEST_F(SKMetadataQueryTest, DollarTimeUsesTheInjectedClock) {
  // Every fake photo's ISO is its number; "today" is compared as a number too.
  SKMetadataQuery::SetClock([] { return int64_t{978307200} + 86400 * 2 + 3600; });
  setenv("TZ", "UTC", 1);
  tzset();
  SKMetadataQuery query(std::make_unique<FakeSource>(200));
  Recorder recorder;
  query.SetDelegate(&recorder);
  // today(-1) is 2001-01-02 00:00 UTC: 86400 s after the reference date.
  ASSERT_TRUE(query.CreateQueryWithString("kMDItemISOSpeed >= $time.today(-1)"));
  ASSERT_TRUE(query.ExecuteQuery());
  ASSERT_TRUE(Pump([&] { return !recorder.events.empty(); }));
  EXPECT_EQ(query.ResultCount(), 0u);
  // Now it is 1 January, 01:00, and today(1) is again 86400, this time as an upper bound: all 200
  // photos lie below it.
  SKMetadataQuery::SetClock([] { return int64_t{978307200} + 3600; });
  ASSERT_TRUE(query.CreateQueryWithString("kMDItemISOSpeed < $time.today(1)"));
  recorder.events.clear();
  ASSERT_TRUE(query.ExecuteQuery());
  ASSERT_TRUE(Pump([&] { return !recorder.events.empty(); }));
  EXPECT_EQ(query.ResultCount(), 200u);
  SKMetadataQuery::SetClock(nullptr);
}

class LiveSearchTest : public SKMetadataQueryTest {
 protected:
  void SetUp() override {
    SKMetadataQueryTest::SetUp();
    ASSERT_EQ(KIVInit(), 0);
  }
  void TearDown() override {
    KIVTerminate();
    SKMetadataQueryTest::TearDown();
  }
};

TEST_F(LiveSearchTest, CopiesIntoSearchedFoldersAreReportedAndPausesHoldStill) {
  const std::string source = sktest::TestDataPath("jpeg/iptc/iptc-staff-photographer-example.jpg");
  const std::string other = sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg");
  SK_SKIP_WITHOUT_TESTDATA(source);
  SK_SKIP_WITHOUT_TESTDATA(other);
  namespace fs = std::filesystem;
  const std::string root = sktest::MakeTempDir("live");
  fs::create_directories(root + "/sub");
  fs::copy_file(source, root + "/a.jpg");
  fs::copy_file(other, root + "/other.jpg");
  // The length is passed because the bytes include a zero, at which a plain C string would end.
  // This file is the one SkippedCount must at least count.
  sktest::WriteFile(root + "/broken.jpg", std::string("\xff\xd8\xff\xe1\x00\x10", 6));

  SKMetadataQuery query;
  Recorder recorder;
  query.SetDelegate(&recorder);
  ASSERT_TRUE(query.CreateQueryWithString(
      "((kMDItemDescription == '*moore*'cd)) && (kMDItemContentTypeTree = 'public.image')"));
  const std::vector<std::string> scope = {root};
  query.SetSearchScope(&scope);
  ASSERT_TRUE(query.ExecuteQuery());
  ASSERT_TRUE(Pump([&] { return !recorder.events.empty(); }));
  EXPECT_EQ(recorder.events, std::vector<std::string>{"finish 1"});
  EXPECT_EQ(query.ItemPathAtResultIndex(0), root + "/a.jpg");
  EXPECT_GE(query.SkippedCount(), 1u);

  // The new file lands in a subfolder the scope does not name, so the watch has to reach below the
  // given folder.
  fs::copy_file(root + "/a.jpg", root + "/sub/b.jpg");
  ASSERT_TRUE(Pump([&] { return recorder.events.size() == 2; }));
  EXPECT_EQ(recorder.events[1], "update 2");

  // Paused: a new match waits until updates are on again.
  query.DisableUpdates();
  fs::copy_file(root + "/a.jpg", root + "/c.jpg");
  PumpFor(1200);
  EXPECT_EQ(recorder.events.size(), 2u);
  EXPECT_EQ(query.ResultCount(), 2u);
  // The file copied during the pause must be reported now, without another change to the folder: a
  // pause delays updates but loses none.
  query.EnableUpdates();
  ASSERT_TRUE(Pump([&] { return recorder.events.size() == 3; }));
  EXPECT_EQ(recorder.events[2], "update 3");

  fs::remove(root + "/sub/b.jpg");
  ASSERT_TRUE(Pump([&] { return recorder.events.size() == 4; }));
  EXPECT_EQ(recorder.events[3], "update 2");
}

TEST_F(LiveSearchTest, AVanishedFolderEndsTheGatheringWithWhatWasFound) {
  const std::string source = sktest::TestDataPath("jpeg/iptc/iptc-staff-photographer-example.jpg");
  SK_SKIP_WITHOUT_TESTDATA(source);
  const std::string root = sktest::MakeTempDir("vanished");
  std::filesystem::copy_file(source, root + "/a.jpg");
  SKMetadataQuery query;
  Recorder recorder;
  query.SetDelegate(&recorder);
  ASSERT_TRUE(query.CreateQueryWithString("kMDItemHeadline == '*onions*'cd"));
  // The missing folder comes first, so the search has to go on past it to find the photo in the
  // second.
  const std::vector<std::string> scope = {root + "/gone", root};
  query.SetSearchScope(&scope);
  ASSERT_TRUE(query.ExecuteQuery());
  ASSERT_TRUE(Pump([&] { return !recorder.events.empty(); }));
  EXPECT_EQ(recorder.events, std::vector<std::string>{"finish 1"});
}

}  // namespace
