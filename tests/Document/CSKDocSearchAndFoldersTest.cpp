/*
 * Tests documents that show something other than one plain folder: the results of a live search,
 * or several folders joined in one sheet. The fixture puts a fake query, message box and
 * favourites store in place before it makes the document, so the document talks to objects the
 * test can read. The fake query never calls back, so each test fills its results and then calls
 * QueryDidFinish or QueryDidProgress itself. Favourite renames arrive as posted notifications
 * matched by node id. The last test runs a job and a worker over a search document and reads, from
 * inside the run, whether the search was paused.
 */
#include <gtest/gtest.h>
#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Document/DocumentRunServices.h"
#include "Document/MultiFolderFavorites.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/ProgramServices.h"
#include "Foundation/ThreadedJob.h"
#include "Foundation/ThreadedWorker.h"
#include "Foundation/XMLDocument.h"
#include "KIV/KIV.h"
#include "Settings/SettingsStore.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/TestSupport.h"

namespace {

// A query that answers a fixed list of result paths and counts its calls.
class FakeQuery : public VTSpotlightQuery {
 public:
  // The text is recorded even when it is refused. Only "bad" fails, which plays a query that does
  // not compile.
  bool CreateQueryWithString(const std::string& text) override {
    created = text;
    return text != "bad";
  }
  // A null list means a search without folder limits, so noting whether a list came is enough.
  void SetSearchScope(const std::vector<std::string>* folders) override { scoped = folders != nullptr; }
  bool ExecuteQuery() override { return ++executed, true; }
  // Counted apart from enabled, so a test can tell that each switch-off was matched by a
  // switch-on, and how many there were.
  void DisableUpdates() override { ++disabled; }
  void EnableUpdates() override { ++enabled; }
  size_t ResultCount() override { return results.size(); }
  // The index is not checked; the caller has to stay below ResultCount.
  std::string ItemPathAtResultIndex(size_t index) override { return results[index]; }

  std::string created;
  bool scoped = false;
  int executed = 0, disabled = 0, enabled = 0;
  std::vector<std::string> results;
};

class CountingDelegate : public SpotlightSearchResultsDelegate {
 public:
  void SearchDidStart(CSKDoc*) override { ++started; }
  void SearchDidProgress(CSKDoc*) override { ++progressed; }
  void SearchDidFinish(CSKDoc*) override { ++finished; }
  int started = 0, progressed = 0, finished = 0;
};

class RecordingMessages : public AfxMessageBoxSeam {
 public:
  // Answers at once with 1, so code that reports a problem carries on without a dialog and the
  // test can read the wording afterwards.
  int AfxMessageBox(const std::string& text, int, int) override { return texts.push_back(text), 1; }
  int DoModal(WindowHandle&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
  std::vector<std::string> texts;
};

class FakeFavorites : public MultiFolderFavoritesSeam {
 public:
  // The definition is turned into text during the call, so the test does not depend on how long
  // the caller's XMLDocument lives. The returned 1234 is the node id the document must then
  // remember.
  uint32_t AddMultiFolderToFavorites(const std::string& name, XMLDocument& definition) override {
    addedName = name;
    definition.SaveToString(addedXML);
    return 1234;
  }
  // Keeps the id asked for and succeeds. A loaded that is still 0 shows that the store was not
  // asked for a favourite.
  bool LoadMultiFolderFavorite(uint32_t nodeID, XMLDocument&) override { return loaded = nodeID, true; }
  std::string addedName, addedXML;
  uint32_t loaded = 0;
};

class CSKDocSearchAndFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    SKCache::GetCache();
    // The document owns the query; the fixture keeps a bare pointer to it, which is good only
    // while that document lives.
    SetVTSpotlightQueryFactory([this] {
      auto query = std::make_unique<FakeQuery>();
      lastQuery = query.get();
      return query;
    });
    sktest::SetProgramService(&ProgramServices::messageBox, &messages);
    sktest::SetProgramService(&ProgramServices::multiFolderFavorites, &favorites);
    doc = std::make_unique<CSKDoc>(SettingsStore::Current());
    // Copied because a second CSKDoc made inside a test moves lastQuery on to its own query, while
    // this pointer stays with doc.
    query = lastQuery;
  }
  void TearDown() override {
    // The document goes first, while the cache and the services it was made with still exist. The
    // services are then unset because they point at members of this fixture.
    doc.reset();
    SetVTSpotlightQueryFactory(nullptr);
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
    sktest::SetProgramService(&ProgramServices::multiFolderFavorites, nullptr);
    SKCache::ShutdownCache();
  }
  // A folder with copies of real photos; "" when the test data is absent.
  std::string PhotoFolder(const std::string& name, const std::vector<std::string>& photos) {
    // The path ends in a slash, so tests can append file names to it and compare it directly with
    // GetPaths.
    const std::string dir = sktest::MakeTempDir(name) + "/";
    for (const std::string& photo : photos) {
      const std::string from = sktest::TestDataPath("jpeg/exif/" + photo);
      if (from.empty() || !std::filesystem::exists(from)) return "";
      std::filesystem::copy_file(from, dir + photo);
    }
    return dir;
  }
  // Sorted, so the tests check which photos are shown without depending on the sheet's own order.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (uint32_t cell : doc->GetDocumentIDs()) out.push_back(doc->ItemName(cell));
    std::sort(out.begin(), out.end());
    return out;
  }

  FakeQuery* lastQuery = nullptr;
  FakeQuery* query = nullptr;
  RecordingMessages messages;
  FakeFavorites favorites;
  std::unique_ptr<CSKDoc> doc;
};

TEST_F(CSKDocSearchAndFoldersTest, SearchFillsFromResultsAndFollowsFinishPauseAndRevert) {
  const std::string dir = PhotoFolder("found", {"Canon_EOS_1000D.jpg", "Canon_EOS_350D.jpg"});
  SK_SKIP_WITHOUT_TESTDATA(dir);
  CountingDelegate delegate;
  doc->SetSpotlightSearchResultsDelegate(&delegate);
  const std::vector<std::string> limits{dir};
  // One real photo, one empty path and one file that does not exist: the last two must be passed
  // over, which leaves a single item.
  query->results = {dir + "Canon_EOS_1000D.jpg", "", dir + "missing.jpg"};
  // 77 is the node id of the saved search, matched by the rename notices further down. The empty
  // name makes the document number itself as "Search N".
  doc->SetSpotlightSearchQuery("kMDItemKind == 'photo'", &limits, 77, "");
  EXPECT_TRUE(doc->IsSpotlightSearchResultsDocument());
  EXPECT_FALSE(doc->IsEmptyDocument());
  EXPECT_EQ(query->created, "kMDItemKind == 'photo'");
  EXPECT_TRUE(query->scoped);
  EXPECT_EQ(delegate.started, 1);
  const std::string firstTitle = doc->DisplayName();
  EXPECT_EQ(firstTitle.rfind("Search ", 0), 0u);

  doc->QueryDidFinish(query);
  EXPECT_EQ(delegate.finished, 1);
  EXPECT_EQ(Names(), std::vector<std::string>{"Canon_EOS_1000D.jpg"});
  EXPECT_EQ(query->disabled, query->enabled);  // updates are on again after each read
  EXPECT_FALSE(doc->ContainsPath(dir));        // a search shows no folder
  EXPECT_TRUE(doc->ContainsChildOfPath(dir));  // but its items lie below one

  // While paused, a finish only marks the rescan due; resume catches up once.
  query->results.push_back(dir + "Canon_EOS_350D.jpg");
  doc->PauseSpotlightSearchQuery();
  doc->QueryDidFinish(query);
  doc->QueryDidFinish(query);
  EXPECT_EQ(doc->NumItems(), 1u);
  // Both finishes leave the same state and the item count at 1; the added photo appears only with
  // the resume.
  EXPECT_EQ(doc->SpotlightSearchPauseState(), 3u);
  doc->ResumeSpotlightSearchQuery();
  EXPECT_EQ(doc->SpotlightSearchPauseState(), 0u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Canon_EOS_1000D.jpg", "Canon_EOS_350D.jpg"}));
  // Still 1: neither the finishes that came during the pause nor the catch-up scan was passed on
  // to the delegate.
  EXPECT_EQ(delegate.finished, 1);

  // A forced rescan restarts the query instead of scanning folders.
  const int executed = query->executed;
  doc->Rescan(true);
  EXPECT_EQ(query->executed, executed + 1);

  // Renaming the saved search retitles the document; another search's rename does not.
  FavoriteNodeNotifications::Post({kSearchNodeNameChangedNotice, 78, true, "Other"});
  EXPECT_EQ(doc->DisplayName(), firstTitle);
  FavoriteNodeNotifications::Post({kSearchNodeNameChangedNotice, 77, true, "Birds"});
  EXPECT_EQ(doc->DisplayName(), "Birds");

  // The next unnamed search counts on.
  CSKDoc other(SettingsStore::Current());
  other.SetSpotlightSearchQuery("x", nullptr, 0, "");
  // Skips the seven characters of "Search ". The number is read and not assumed because other
  // searches may have counted before: after "Search 3" the next must be "Search 4".
  const int first = std::stoi(firstTitle.substr(7));
  EXPECT_EQ(other.DisplayName(), "Search " + std::to_string(first + 1));

  // Reverting shows the folders the search was limited to.
  doc->RevertToSpotlightSearchLimitPaths();
  EXPECT_FALSE(doc->IsSpotlightSearchResultsDocument());
  EXPECT_EQ(doc->GetPaths(), limits);
  // Now the folder itself is scanned, so both photos in it appear whatever the query's results
  // hold.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Canon_EOS_1000D.jpg", "Canon_EOS_350D.jpg"}));
  // The delegate is a local of this test while the document lives until TearDown, so the link is
  // cut here.
  doc->SetSpotlightSearchResultsDelegate(nullptr);
}

TEST_F(CSKDocSearchAndFoldersTest, UncompilableQueryLeavesAnEmptyDocumentAndRevertWithoutLimitsDoesNothing) {
  doc->SetSpotlightSearchQuery("bad", nullptr, 0, "Named");
  // A refused query is never run. The document still becomes a search document and takes the name
  // it was given.
  EXPECT_EQ(query->executed, 0);
  EXPECT_EQ(doc->NumItems(), 0u);
  EXPECT_EQ(doc->DisplayName(), "Named");
  doc->RevertToSpotlightSearchLimitPaths();
  EXPECT_TRUE(doc->IsSpotlightSearchResultsDocument());
  // The old content shows that a search without limits leaves the caller's vector alone, neither
  // clearing nor filling it.
  std::vector<std::string> limits{"keep"};
  doc->GetLimitSpotlightSearchPaths(limits);
  EXPECT_EQ(limits, std::vector<std::string>{"keep"});
}

TEST_F(CSKDocSearchAndFoldersTest, ProgressEventsSoonAfterARescanCollapseIntoOneDeferredRescan) {
  const std::string dir = PhotoFolder("progress", {"Canon_EOS_1000D.jpg"});
  SK_SKIP_WITHOUT_TESTDATA(dir);
  CountingDelegate delegate;
  doc->SetSpotlightSearchResultsDelegate(&delegate);
  doc->SetSpotlightSearchQuery("q", nullptr, 0, "");
  doc->QueryDidFinish(query);  // the rescan the window counts from
  query->results = {dir + "Canon_EOS_1000D.jpg"};
  // All three fall inside the window that began with the finish above, so none of them scans or
  // tells the delegate yet.
  for (int i = 0; i < 3; ++i) doc->QueryDidProgress(query);
  EXPECT_EQ(delegate.progressed, 0);
  EXPECT_EQ(doc->NumItems(), 0u);
  // About two seconds later the one deferred call finds the window passed.
  const gint64 end = g_get_monotonic_time() + 2600 * 1000;
  while (g_get_monotonic_time() < end) g_main_context_iteration(nullptr, FALSE);
  // The loop above keeps the main context turning, since the deferred call is delivered there.
  // Three events end in one call.
  EXPECT_EQ(delegate.progressed, 1);
  EXPECT_EQ(doc->NumItems(), 1u);
  doc->SetSpotlightSearchResultsDelegate(nullptr);
}

TEST_F(CSKDocSearchAndFoldersTest, MultiFolderDocumentOverTwoFoldersSavesAndReportsMissingOnes) {
  const std::string one = PhotoFolder("one", {"Canon_EOS_1000D.jpg"});
  const std::string two = PhotoFolder("two", {"Canon_EOS_350D.jpg"});
  SK_SKIP_WITHOUT_TESTDATA(one);
  // Created and then removed, which gives a unique path that is known to be absent.
  const std::string gone = sktest::MakeTempDir("gone");
  const std::string gone2 = sktest::MakeTempDir("gone2");
  std::filesystem::remove(gone);
  std::filesystem::remove(gone2);

  // One absent folder does not fail the load: the other two stay, in the order given, and a
  // message tells of the loss.
  ASSERT_TRUE(doc->LoadPathsFromArray({one, gone, two}, 55, ""));
  EXPECT_EQ(messages.texts, std::vector<std::string>{"One of the folders couldn't be located."});
  EXPECT_TRUE(doc->IsMultipathDocument());
  EXPECT_TRUE(doc->IsMultiFolderFavorite());
  EXPECT_EQ(doc->GetPaths(), (std::vector<std::string>{one, two}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"Canon_EOS_1000D.jpg", "Canon_EOS_350D.jpg"}));
  // Without a name the title comes from the first folder. The path ends in a slash, so parent_path
  // drops the slash and filename then yields the last folder.
  EXPECT_EQ(doc->DisplayName(), std::filesystem::path(one).parent_path().filename().string());

  // The favourite's renaming retitles it; an unrelated favourite's does not.
  FavoriteNodeNotifications::Post({VTMultiFolderNodeNameChanged, 56, true, "Other"});
  EXPECT_NE(doc->DisplayName(), "Other");
  FavoriteNodeNotifications::Post({VTMultiFolderNodeNameChanged, 55, true, "Trip"});
  EXPECT_EQ(doc->DisplayName(), "Trip");

  // Written and read back through a file, the definition restores both folders.
  XMLDocument saved;
  ASSERT_TRUE(saved.NewDocument());
  ASSERT_TRUE(doc->SavePaths(saved));
  const std::string file = sktest::MakeTempDir("mf") + "/Trip.multiFolder";
  ASSERT_TRUE(saved.SaveToFile(file));
  // The hyphen of the element name is written as -2D. Reading undoes this, as the test below finds
  // "Multi-Folder" through GetNodeName.
  EXPECT_NE(sktest::ReadFile(file).find("Multi-2DFolder"), std::string::npos);
  XMLDocument read;
  ASSERT_TRUE(read.LoadFromFile(file));
  CSKDoc restored(SettingsStore::Current());
  // Node id 0 makes this a document with no favourite behind it, and the title is the last part of
  // the path passed in.
  ASSERT_TRUE(restored.LoadPaths(read, 0, "/somewhere/Trip"));
  EXPECT_EQ(restored.GetPaths(), (std::vector<std::string>{one, two}));
  EXPECT_EQ(restored.DisplayName(), "Trip");
  EXPECT_EQ(restored.NumItems(), 2u);
  EXPECT_FALSE(restored.IsMultiFolderFavorite());
  XMLDocument untouched;
  // With no node id the call fails before the favourites store is asked, so loaded keeps its 0.
  EXPECT_FALSE(restored.LoadMultiFolderFavorite(untouched));
  EXPECT_EQ(favorites.loaded, 0u);

  messages.texts.clear();
  CSKDoc some(SettingsStore::Current());
  // The wording follows the count: one absent folder says "One", two out of three "Some", and all
  // of them "None".
  some.LoadPathsFromArray({one, gone, gone2}, 9, "");
  EXPECT_EQ(messages.texts, std::vector<std::string>{"Some of the folders couldn't be located."});
  messages.texts.clear();
  CSKDoc none(SettingsStore::Current());
  none.LoadPathsFromArray({gone, gone2}, 9, "");
  EXPECT_EQ(messages.texts, std::vector<std::string>{"None of the folders could be located."});
  // Id 9 was passed, but with no folder left the document is not tied to that favourite.
  EXPECT_FALSE(none.IsMultiFolderFavorite());
  EXPECT_EQ(none.DisplayName(), "/");
}

TEST_F(CSKDocSearchAndFoldersTest, RememberFoldersStoresTheFavouriteAndFollowsIt) {
  const std::string parent = sktest::MakeTempDir("parent");
  // A colon in a folder's name on disk is shown as a slash, so "A:B" is stored as the favourite
  // "A/B".
  const std::string dir = parent + "/A:B/";
  std::filesystem::create_directory(dir);
  ASSERT_TRUE(doc->SetDocumentPath(dir));
  doc->RememberFolders();
  EXPECT_EQ(favorites.addedName, "A/B");
  EXPECT_EQ(doc->MultiFolderFavoritesNodeID(), 1234u);
  XMLDocument stored;
  ASSERT_TRUE(stored.LoadFromString(favorites.addedXML));
  std::vector<std::string> paths;
  // The folder is stored in the list by its full path with the colon, unlike the name shown for
  // the favourite.
  XMLDocument::GetStringArray(stored.FindChild(stored.GetRootElement(), "PathsArray"), paths);
  EXPECT_EQ(paths, std::vector<std::string>{dir});
  EXPECT_EQ(XMLDocument::GetContent(stored.FindChild(stored.GetRootElement(), "InternalName")), "Untitled");
  EXPECT_EQ(stored.GetNodeName(stored.GetRootElement()), "Multi-Folder");
  XMLDocument any;
  EXPECT_TRUE(doc->LoadMultiFolderFavorite(any));
  // The id the store returned on adding is the one the document asks for when it loads its
  // favourite.
  EXPECT_EQ(favorites.loaded, 1234u);
  // A new folder ends the link.
  ASSERT_TRUE(doc->SetDocumentPath(parent));
  EXPECT_FALSE(doc->IsMultiFolderFavorite());
}

}  // namespace

namespace {

// Notes, from the run's own thread, whether the sheet's search was held still.
struct PauseProbeJob : CJob {
  explicit PauseProbeJob(const CSKDoc& doc) : doc(doc) {}
  // Reads the state while the run is under way; before and after it the value would say nothing
  // about the hold.
  bool DoJob(CProgressInfo*) override {
    during = doc.SpotlightSearchPauseState();
    return true;
  }
  const CSKDoc& doc;
  uint32_t during = 0;
};

struct PauseProbeWorker : CWorker {
  explicit PauseProbeWorker(const CSKDoc& doc) : doc(doc) {}
  bool DoWork() override {
    during = doc.SpotlightSearchPauseState();
    return true;
  }
  // Reports itself done from the start. The run must still call DoWork, or during stays 0 and the
  // check on it fails.
  bool IsDone() override { return true; }
  int GetPercentComplete() override { return 100; }
  void GetProgressMessage(std::string&) override {}
  const CSKDoc& doc;
  uint32_t during = 0;
};

}  // namespace

// The program's document services hold a search sheet's live search still while a
// background run works on its photos, and let it go after, for both kinds of run.
TEST_F(CSKDocSearchAndFoldersTest, BackgroundRunsHoldTheSheetsSearchStillThroughTheProgramServices) {
  const std::vector<std::string> limits{sktest::MakeTempDir("scope") + "/"};
  doc->SetSpotlightSearchQuery("kMDItemKind == 'photo'", &limits, 77, "");
  DocumentRunServices documents;
  // The whole set is kept and only the documents entry of a copy is changed, so the fixture's
  // fakes stay in place during the runs.
  const ProgramServices before = GetProgramServices();
  ProgramServices services = before;
  services.documents = &documents;
  SetProgramServices(services);
  struct Case {
    const char* name;
    std::function<uint32_t()> run;
  };
  const Case cases[] = {
      {"job",
       [&] {
         PauseProbeJob job(*doc);
         EXPECT_EQ(RunThreadedJob(nullptr, doc.get(), &job, false, 0.0f), 0);
         return job.during;
       }},
      {"worker",
       [&] {
         PauseProbeWorker worker(*doc);
         RunThreadedWorker(nullptr, doc.get(), &worker, 0.0f);
         return worker.during;
       }},
  };
  for (const Case& c : cases) {
    // Both cases use the same query, whose counters run on, so each case measures from where the
    // last one ended.
    const int disabled = query->disabled, enabled = query->enabled;
    EXPECT_NE(c.run(), 0u) << c.name << ": the search ran on during the run";
    EXPECT_EQ(query->disabled, disabled + 1) << c.name;
    EXPECT_EQ(query->enabled, enabled + 1) << c.name;
    EXPECT_EQ(doc->SpotlightSearchPauseState(), 0u) << c.name;
  }
  // documents is a local object, so the earlier set must be back before the test returns.
  SetProgramServices(before);
}
