/*
 * Tests the document behind a contact sheet over a real temporary folder: scanning, pairing of raw
 * and JPEG files, cells, titles, notifications, locks and the first requests made to the cache.
 * The fixture copies photos into the folder, and opening it with SetDocumentPath scans it and
 * assigns a cell to each item. Later checks look items up by cell, while FakeHost records what the
 * document announces. Tests that look into the cache's queue suspend its workers first, because a
 * running worker would empty it. Settings are changed before a document is made or opened, and the
 * document goes before the host and the cache.
 */
#include "Document/CSKDoc.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "Cache/CCachedImage.h"
#include "Cache/SKCache.h"
#include "Document/DocumentItems.h"
#include "Document/FolderArrangement.h"
#include "KIV/KIV.h"
#include "Settings/PreferencesCaching.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/SKNotificationCenter.h"
#include "tests/support/TestSupport.h"
#include "SettingsStoreSupport.h"

namespace {

// Stands between the document and the program: it answers the document's questions from fields a
// test sets, and keeps the notes in the order they came, so notes.back() is the latest.
class FakeHost : public CSKDocHost {
 public:
  void DocumentNotified(const DocumentNotification& note) override { notes.push_back(note); }
  // Refuses by exact match, so a test must store the path in the same form it later opens,
  // trailing slash or not.
  int IsFolderInUse(const std::string& path) override { return path == refused ? 1 : 0; }
  void ShowFolderInUse(const std::string& path) override { shownInUse.push_back(path); }
  bool IsRemovableAndEjectable(const std::string&) override { return removable; }
  void RemoveDocument(CSKDoc*) override { ++removed; }

  int Count(const std::string& name) const {
    return static_cast<int>(std::count_if(notes.begin(), notes.end(), [&](auto& n) { return n.name == name; }));
  }
  std::vector<DocumentNotification> notes;
  std::vector<std::string> shownInUse;
  std::string refused;
  bool removable = false;
  int removed = 0;
};

class CSKDocTest : public ::testing::Test, protected sktest::OwnSettings {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    SKCache::GetCache();
    CSKDocSetHost(&host);
    folder = sktest::MakeTempDir("sheet") + "/";
  }
  void TearDown() override {
    // The document goes while its host and the cache still exist, since closing it may use both.
    doc.reset();
    CSKDocSetHost(nullptr);
    SKCache::ShutdownCache();
  }
  // Copies a real photo in; false when the test data is absent.
  bool CopyJpeg(const std::string& source, const std::string& name) {
    const std::string from = sktest::TestDataPath("jpeg/exif/" + source);
    if (from.empty()) return false;
    // copy_file throws when the target exists, so each name can be copied into the folder once.
    std::filesystem::copy_file(from, folder + name);
    return true;
  }
  // Shown names ("A.JPG + A.CR2" for a pair), in cell order.
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (uint32_t cell : doc->GetDocumentIDs()) {
      std::string text = doc->ItemName(cell);
      if (doc->ItemHasCompanion(cell)) text += " + " + doc->ItemCompanionName(cell);
      out.push_back(text);
    }
    return out;
  }
  // Returns 0 when no item has the name. Cells start at 100, so 0 cannot be taken for a real one.
  uint32_t CellOf(const std::string& name) const {
    for (uint32_t cell : doc->GetDocumentIDs())
      if (doc->ItemName(cell) == name) return cell;
    return 0;
  }
  // A skip or a failed assertion in here leaves only this helper, not the test that called it.
  // That is why each caller asks IsSkipped before it goes on.
  void MakeSheet() {
    SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("jpeg/exif/Canon_EOS_1000D.jpg"));
    ASSERT_TRUE(CopyJpeg("Canon_EOS_1000D.jpg", "a.jpg"));
    ASSERT_TRUE(CopyJpeg("Canon_EOS_350D.jpg", "b.jpg"));
    ASSERT_TRUE(CopyJpeg("Apple_iPhone_6.jpg", "IMG_1.JPG"));
    // Not a real raw file: the pair is formed from the shared name IMG_1 and the two extensions,
    // not from the contents.
    sktest::WriteFile(folder + "IMG_1.CR2", "raw bytes");
    ASSERT_TRUE(doc->SetDocumentPath(folder));
  }

  FakeHost host;
  std::string folder;
  // Made together with the fixture, after its OwnSettings base but before SetUp, so at this point
  // neither the host nor the cache has been set up by the test.
  std::unique_ptr<CSKDoc> doc = std::make_unique<CSKDoc>(SettingsStore::Current());
};

TEST_F(CSKDocTest, RescanMakesItemsAndJoinsThePair) {
  MakeSheet();
  if (IsSkipped()) return;
  std::vector<std::string> shown = Shown();
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"IMG_1.JPG + IMG_1.CR2", "a.jpg", "b.jpg"}));
  // Four files but three items, because the pair counts as one. It also counts as one raw item.
  EXPECT_EQ(doc->NumItems(), 3u);
  EXPECT_EQ(doc->NumRAWItems(), 1u);
  for (uint32_t cell : doc->GetDocumentIDs()) {
    EXPECT_GE(cell, 100u);
    EXPECT_TRUE(doc->NeedsRefresh(cell));
  }
  EXPECT_EQ(doc->CachedImageAt(5), nullptr);         // below the first cell
  EXPECT_EQ(doc->CachedImageAt(100000), nullptr);    // beyond the vector
  EXPECT_EQ(doc->ItemName(100000), "");

  const uint32_t pair = CellOf("IMG_1.JPG");
  // The shared name comes once, then the raw extension, then that of the JPEG.
  EXPECT_EQ(doc->ItemPlusCompanionName(pair), "IMG_1.CR2+JPG");
  CSKDocCacheDocuments seam;
  std::string folderPath, pathKey;
  ASSERT_TRUE(seam.CachedImageAt(doc.get(), pair, folderPath, pathKey));
  // The seam splits a file's path: the folder part ends in a slash, so folder plus name gives the
  // full path again.
  EXPECT_EQ(folderPath + "IMG_1.JPG", doc->ItemPathToFile(pair));
  EXPECT_EQ(doc->ItemPlusCompanionName(CellOf("a.jpg")), "a.jpg");
  EXPECT_NE(doc->ItemCompanionUniqueID(pair), 0u);

  // The companion's path selects the pair; others keep their selection.
  doc->SelectFilesInArray({folder + "IMG_1.CR2"});
  // Selection is the lowest bit; only that bit is tested, as others may be set for a pair.
  EXPECT_EQ(doc->ItemSelection(pair) & 1, 1);
  EXPECT_EQ(doc->ItemSelection(CellOf("a.jpg")), 0);

  // The title is the folder's name; the new items are announced for all cells.
  EXPECT_EQ(doc->DisplayName(), std::filesystem::path(folder).parent_path().filename().string());
  ASSERT_FALSE(host.notes.empty());
  // The cell update comes last, after the notes on paths, title and type, so a host that redraws
  // on it finds the document complete.
  EXPECT_EQ(host.notes.back().name, VT_DocumentCellUpdated);
  EXPECT_EQ(host.notes.back().updatedCell, kAllDocumentCells);
  EXPECT_EQ(host.notes.back().updatedCellWhy, 0u);
  EXPECT_EQ(host.notes.back().document, doc.get());
  EXPECT_EQ(host.Count(VT_DocumentPathsChanged), 1);
  EXPECT_GE(host.Count(VT_DocumentTitleChanged), 1);
  EXPECT_EQ(host.Count(VT_DocumentTypeChanged), 1);
  EXPECT_EQ(doc->GetPaths(), std::vector<std::string>{folder});
  EXPECT_TRUE(doc->ContainsPath(folder));
  EXPECT_FALSE(doc->ContainsPath(folder + "sub"));
}

TEST_F(CSKDocTest, SecondRescanAddsAndRemovesItemsAndKeepsCells) {
  MakeSheet();
  if (IsSkipped()) return;
  // Taken before the folder changes, to show that a file which stays also keeps its cell through a
  // rescan.
  const uint32_t bCell = CellOf("b.jpg");
  ASSERT_TRUE(CopyJpeg("Canon_EOS_canon-dslr.jpg", "c.jpg"));
  std::filesystem::remove(folder + "a.jpg");

  // Within 5 seconds an unforced rescan does nothing.
  host.notes.clear();
  doc->Rescan(false);
  EXPECT_NE(CellOf("a.jpg"), 0u);
  EXPECT_TRUE(host.notes.empty());

  doc->Rescan(true);
  std::vector<std::string> shown = Shown();
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"IMG_1.JPG + IMG_1.CR2", "b.jpg", "c.jpg"}));
  EXPECT_EQ(CellOf("b.jpg"), bCell);
  EXPECT_GT(CellOf("c.jpg"), bCell);  // cells are never reused
  // One file was added and one removed, yet a rescan reports all its changes in a single note.
  EXPECT_EQ(host.Count(VT_DocumentCellUpdated), 1);

  // Nothing changed: the rescan reports no change and posts nothing.
  host.notes.clear();
  doc->Rescan(true);
  EXPECT_EQ(host.Count(VT_DocumentCellUpdated), 0);

  // Splitting pairs is a change of the items.
  doc->SetCombinesRawPlusJPEG(false);
  // IMG_1.JPG and IMG_1.CR2 now count apart, which with b.jpg and c.jpg makes four.
  EXPECT_EQ(doc->NumItems(), 4u);
}

TEST_F(CSKDocTest, ArrangementIsSavedAndApplied) {
  MakeSheet();
  if (IsSkipped()) return;
  std::vector<uint32_t> order = doc->GetDocumentIDs();
  // Reversing three distinct cells gives an order that differs from the present one, so a load
  // that did nothing would be noticed.
  std::reverse(order.begin(), order.end());
  ASSERT_TRUE(saveArrangement(*doc, order));
  EXPECT_TRUE(std::filesystem::exists(folder + kArrangementFileName));

  // A file added later follows the stored order.
  ASSERT_TRUE(CopyJpeg("Canon_EOS_canon-dslr.jpg", "c.jpg"));
  doc->Rescan(true);
  std::vector<uint32_t> cells = doc->GetDocumentIDs();
  // Reorders the given cells in place. c.jpg is not in the stored arrangement, so it goes behind
  // those that are.
  ASSERT_TRUE(loadArrangement(*doc, cells));
  std::vector<uint32_t> expected = order;
  expected.push_back(CellOf("c.jpg"));
  EXPECT_EQ(cells, expected);
}

TEST_F(CSKDocTest, DeletingTheMarkedRawKeepsTheJpeg) {
  MakeSheet();
  if (IsSkipped()) return;
  const uint32_t pair = CellOf("IMG_1.JPG");
  doc->SetItemForDelete(pair, 2, true);  // the companion only
  doc->DeleteMarkedItems(true, nullptr);
  EXPECT_FALSE(std::filesystem::exists(folder + "IMG_1.CR2"));
  EXPECT_TRUE(std::filesystem::exists(folder + "IMG_1.JPG"));
  // The cell lives on with the JPEG alone, so views that hold the cell number stay valid and the
  // item count does not change.
  EXPECT_EQ(doc->ItemName(pair), "IMG_1.JPG");
  EXPECT_FALSE(doc->ItemHasCompanion(pair));
  EXPECT_EQ(doc->NumItems(), 3u);
}

TEST_F(CSKDocTest, RefusedFolderLeavesTheDocumentAsItWas) {
  MakeSheet();
  if (IsSkipped()) return;
  const std::string other = sktest::MakeTempDir("other");
  host.refused = other;
  // The host is asked before anything changes; on a refusal the old folder and its items stay and
  // the host is told which path to name to the user.
  EXPECT_FALSE(doc->SetDocumentPath(other));
  EXPECT_EQ(host.shownInUse, std::vector<std::string>{other});
  EXPECT_EQ(doc->GetPaths(), std::vector<std::string>{folder});
  EXPECT_EQ(doc->NumItems(), 3u);
}

TEST_F(CSKDocTest, LockFileOnRemovableMediaOnly) {
  // Set before the folder is opened, because the lock file is made on opening.
  host.removable = true;
  ASSERT_TRUE(doc->SetDocumentPath(folder));
  EXPECT_TRUE(doc->HasLockFile());
  EXPECT_TRUE(std::filesystem::exists(folder + ".SK_lock"));
  // The file holds nothing; its presence alone is the sign.
  EXPECT_EQ(std::filesystem::file_size(folder + ".SK_lock"), 0u);
  EXPECT_EQ(doc->NumItems(), 0u);  // the scan ignores it

  // Following the renamed folder moves the lock and retitles the document.
  const std::string renamed = folder.substr(0, folder.size() - 1) + "-card/";
  std::filesystem::rename(folder, renamed);
  // The document does not rename anything itself: it is told after the folder has moved and then
  // follows with its path, title and lock.
  doc->DocumentPathChangedTo(folder, renamed);
  EXPECT_EQ(doc->PrimaryDocumentPath(), renamed);
  EXPECT_EQ(doc->DisplayName(), std::filesystem::path(renamed).parent_path().filename().string());
  EXPECT_TRUE(doc->HasLockFile());

  doc->Close();
  // Closing removes the lock from the new place, not from the path the folder was opened under.
  EXPECT_FALSE(std::filesystem::exists(renamed + ".SK_lock"));
  EXPECT_EQ(host.removed, 1);
  doc->Close();  // a second close does nothing
  EXPECT_EQ(host.removed, 1);
  EXPECT_EQ(doc->PrimaryDocumentPath(), "");
  // A closed document has no path, so even a forced rescan finds nothing and leaves it empty.
  doc->Rescan(true);
  EXPECT_EQ(doc->NumItems(), 0u);

  host.removable = false;
  CSKDoc fixed(SettingsStore::Current());
  ASSERT_TRUE(fixed.SetDocumentPath(renamed));
  EXPECT_FALSE(fixed.HasLockFile());
}

TEST_F(CSKDocTest, NamesIdentifiersAndGatedNotifications) {
  CSKDoc second(SettingsStore::Current());
  // The fixture's document was the last one made before this, so the numbers are neighbours.
  EXPECT_EQ(second.DocumentIdentifier(), doc->DocumentIdentifier() + 1);
  EXPECT_EQ(doc->DisplayName(), "Untitled");
  EXPECT_EQ(second.DisplayName(), "Untitled 1");
  // A number once given stays: naming the second document did not change what the first answers.
  EXPECT_EQ(doc->DisplayName(), "Untitled");

  int posted = 0;
  const int id = SKNotificationCenter::AddObserver(VT_DocumentCellUpdated, [&](const std::string&) { ++posted; });
  // Holds back the cell and type notes, both to the host and to the notification centre. Title
  // changes still pass.
  doc->EnableUpdateNotification(false);
  doc->UpdateAllObserversWithDocumentCell(120, 0);
  doc->NotifyDocumentTypeChanged();
  doc->SetDocumentName("Card");
  EXPECT_EQ(posted, 0);
  EXPECT_EQ(host.Count(VT_DocumentTypeChanged), 0);
  ASSERT_EQ(host.Count(VT_DocumentTitleChanged), 1);  // not gated
  EXPECT_EQ(host.notes.back().documentTitle, "Card");
  doc->EnableUpdateNotification(true);
  doc->MessageUpdateItem(kAllDocumentCells, 2);
  // Exactly one, so the updates made while the gate was shut were dropped and not saved up for
  // later.
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(host.notes.back().updatedCellWhy, 2u);
  // The observer writes to a local counter by reference and must be gone before the test returns.
  SKNotificationCenter::RemoveObserver(id);
}

// Rotation is kept as a step from 0 to 3 that wraps at both ends: clockwise from 3 gives 0, and
// counter-clockwise from 0 gives 3.
TEST(DocumentItemsTest, RotationSteps) {
  EXPECT_EQ(DocumentRotateClockwise(3), 0);
  EXPECT_EQ(DocumentRotateClockwise(1), 2);
  EXPECT_EQ(DocumentRotateCounterClockwise(0), 3);
  EXPECT_EQ(DocumentRotateCounterClockwise(2), 1);
}

// Answers with its own cell as a viewer and with the next one as a precacher, so a result shows
// who was asked, for what and in which order.
class CountingViewer : public DocumentItemViewer, public DocumentItemPrecacher {
 public:
  explicit CountingViewer(uint32_t cell) : cell(cell) {}
  void PriorityItems(std::vector<DocumentItem>& items) override { items.push_back({nullptr, cell}); }
  void PrecacheItems(std::vector<DocumentItem>& items) override { items.push_back({nullptr, cell + 1}); }
  uint32_t cell;
};

TEST_F(CSKDocTest, ViewersAndPrecachersAnswerInOrder) {
  CountingViewer first(100), second(200);
  doc->AddDocumentItemViewer(&first);
  doc->AddDocumentItemViewer(&first);  // once only
  doc->AddDocumentItemViewer(&second);
  doc->AddDocumentItemPrecacher(&second);
  std::vector<DocumentItem> needed, precached;
  doc->QueryNeededDocumentItems(needed);
  doc->QueryPrecachedDocumentItems(precached);
  ASSERT_EQ(needed.size(), 2u);
  EXPECT_EQ(needed[0].cell, 100u);
  EXPECT_EQ(needed[1].cell, 200u);
  ASSERT_EQ(precached.size(), 1u);
  // 201 is the second viewer's 200 plus one, so the answer came through PrecacheItems and not
  // PriorityItems.
  EXPECT_EQ(precached[0].cell, 201u);
  // The image cache asks through its seam.
  CSKDocCacheDocuments seam;
  std::vector<DocumentItem> viaSeam;
  seam.QueryNeededDocumentItems(doc.get(), viaSeam);
  EXPECT_EQ(viaSeam.size(), 2u);
  std::string folderPath, pathKey;
  // No folder is open here, so cell 100 has no item behind it and the seam must say so.
  EXPECT_FALSE(seam.CachedImageAt(doc.get(), 100, folderPath, pathKey));
  doc->RemoveDocumentItemViewer(&first);
  needed.clear();
  doc->QueryNeededDocumentItems(needed);
  EXPECT_EQ(needed.size(), 1u);
}

// An opened folder asks at once for the records of the rows a sheet sorted by name
// shows first (names compared without case, numbers by value), the first row to be
// read first; a sheet that starts in another order asks for none.
TEST_F(CSKDocTest, OpeningAFolderAsksForTheRecordsOfItsFirstRowsByName) {
  sktest::WriteFile(folder + "a.jpg", "bytes");
  for (int n = 1; n <= 50; ++n) sktest::WriteFile(folder + "IMG_" + std::to_string(n) + ".jpg", "bytes");
  // The cache's keys hold the resolved path, so the expected ones are built from it too; a
  // temporary folder may lie behind a symbolic link.
  const std::string real = std::filesystem::canonical(folder).string() + "/";
  std::vector<std::string> byName = {real + "a.jpg|3|0000"};
  // Of the 51 files the first 48 are asked for: a.jpg and IMG_1 to IMG_47. IMG_2 comes before
  // IMG_10 because the numbers are compared by value.
  for (int n = 1; n <= 47; ++n) byName.push_back(real + "IMG_" + std::to_string(n) + ".jpg|3|0000");
  ContactSheetSettings& sheet = GetContactSheetSettings();
  const struct {
    int32_t sort;
    bool reversed;
    bool asks;
  } cases[] = {{2, false, true}, {2, true, false}, {0, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sort);
    sheet.sortExtended = c.sort;
    sheet.sortReverse = c.reversed;
    // Made anew after the settings change, because it is the order a sheet starts with that
    // decides whether it asks ahead.
    doc = std::make_unique<CSKDoc>(SettingsStore::Current());
    SKCache* cache = SKCache::GetCache();
    // Suspended before the folder opens, so the requests stay in the queue to be read. They are
    // cancelled before the workers resume, so none is left over for the next case.
    cache->SuspendWorkers();
    ASSERT_TRUE(doc->SetDocumentPath(folder));
    const std::vector<std::string> queued = cache->GetQueuedRequestKeys();
    cache->CancelRequests(real);
    cache->ResumeWorkers();
    EXPECT_EQ(queued, c.asks ? byName : std::vector<std::string>());
  }
}

// Opening a folder clears the work files that writes which died left there (the
// listing names them) and only those: a live write's stays until it is over, other
// schemes' names stay, and none is ever shown.
TEST_F(CSKDocTest, OpeningAFolderClearsOurDeadWorkFilesOnly) {
  sktest::WriteFile(folder + "a.jpg", "bytes");
  // Two marks are needed to be cleared: a leading dot and one of the two endings for replace and
  // write. The last file has both but is kept by the lock taken below.
  const struct {
    const char* name;
    bool cleared;
  } files[] = {{".12_replace_temp.tmp", true}, {".7_write_temp.tmp", true}, {".12_copy_temp.tmp", false},
               {"12_replace_temp.tmp", false}, {".5_write_temp.tmp", false}};
  for (const auto& f : files) sktest::WriteFile(folder + f.name, "half");
  const int held = open((folder + ".5_write_temp.tmp").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  // An exclusive flock marks a write as live. Such locks belong to the open file, so a second open
  // of the same file is refused the lock even within one process.
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  ASSERT_TRUE(doc->SetDocumentPath(folder));
  for (const auto& f : files) EXPECT_EQ(std::filesystem::exists(folder + f.name), !f.cleared) << f.name;
  // The undotted file is listed like any other, while the dotted ones are hidden even when they
  // stay on disk.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"a.jpg", "12_replace_temp.tmp"}));
  // Once the write is over, the next opening clears its file too.
  close(held);
  // Opening the same folder again repeats the listing, and with it the clearing.
  ASSERT_TRUE(doc->SetDocumentPath(folder));
  EXPECT_FALSE(std::filesystem::exists(folder + ".5_write_temp.tmp"));
  EXPECT_TRUE(std::filesystem::exists(folder + ".12_copy_temp.tmp"));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"a.jpg", "12_replace_temp.tmp"}));
}

// A grid that shows the document when a folder opens in it has the thumbnails of the
// first row read with their records, at its size, with no pass of its own: the cache
// then holds the very rendering the grid asks for. A viewer that shows no grid, and a
// sheet that starts in another order, get none.
TEST_F(CSKDocTest, AGridShowingTheDocumentGetsTheFirstRowThumbnailsWithTheirRecords) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("jpeg/exif/Canon_EOS_1000D.jpg"));
  ASSERT_TRUE(CopyJpeg("Canon_EOS_1000D.jpg", "a.jpg"));
  ASSERT_TRUE(CopyJpeg("Canon_EOS_350D.jpg", "b.jpg"));
  ASSERT_TRUE(CopyJpeg("Apple_iPhone_6.jpg", "c.jpg"));
  class Viewer : public DocumentItemViewer {
   public:
    explicit Viewer(int32_t size) : m_size(size) {}
    void PriorityItems(std::vector<DocumentItem>&) override { ++passes; }
    // Returning false says that this viewer shows no grid; a size of 0 gives that case.
    bool GridThumbnail(int32_t& size, uint32_t& displayProfileID) override {
      size = m_size;
      displayProfileID = 0;
      return m_size > 0;
    }
    int passes = 0;

   private:
    int32_t m_size;
  };
  constexpr int32_t kSize = 96;
  ContactSheetSettings& sheet = GetContactSheetSettings();
  const struct {
    const char* label;
    int32_t gridSize;
    int32_t sort;
    bool held;
  } cases[] = {{"a grid, by name", kSize, 2, true}, {"no grid", 0, 2, false}, {"a grid, by time", kSize, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    sheet.sortExtended = c.sort;
    sheet.sortReverse = false;
    // Each case gets a new cache, so a rendering left by the case before cannot pass for one made
    // now.
    SKCache::ShutdownCache();
    SKCache* cache = SKCache::GetCache();
    doc = std::make_unique<CSKDoc>(SettingsStore::Current());
    Viewer viewer(c.gridSize);
    // Added before the folder opens, because the document looks for a grid at that moment.
    doc->AddDocumentItemViewer(&viewer);
    ASSERT_TRUE(doc->SetDocumentPath(folder));
    // Until the workers have nothing left (a bound, not a timing).
    bool idle = false;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !idle && std::chrono::steady_clock::now() < end;) {
      cache->SuspendWorkers();
      // With the workers suspended none is in the middle of a request, so an empty queue means
      // that all the work is done and not just taken up.
      idle = cache->GetQueuedRequestKeys().empty();
      cache->ResumeWorkers();
      if (!idle) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(idle);
    ASSERT_EQ(doc->GetDocumentIDs().size(), 3u);
    for (uint32_t cell : doc->GetDocumentIDs()) {
      CCachedImage* item = doc->CachedImageAt(cell);
      ASSERT_NE(item, nullptr);
      SKImageInfoPtr rec;
      if (!item->GetShallowImageInfoPtr(rec, false, false) || !rec) {
        EXPECT_FALSE(c.held) << doc->ItemName(cell);  // not even its record was asked for
        continue;
      }
      // Built from the same settings and size a grid would use, since a stored rendering is found
      // only under a key that matches in full.
      const SKCache::RenderSpec render =
          item->MakeRenderSpec(&KIVPrefs::GetGlobalKIVPrefs(), kSize, rec.get(),
                               GetColorManagementSettings().colorManageThumbsForDisplay,
                               GetContactSheetSettings().sharpenThumbsForDisplay, 0, 0);
      SKCache::BitmapEntry entry;
      EXPECT_EQ(cache->GetStoredEntry(SKCache::MakeMemoryKey(render, 0, CCachedImage::MakeFInfo(rec.get()), 3), entry),
                c.held)
          << doc->ItemName(cell);
      // The longer side must be exactly 96, whether the photo is upright or wide.
      if (c.held) EXPECT_TRUE(entry.bitmap && std::max(entry.bitmap->width, entry.bitmap->height) == kSize);
    }
    // The viewer was never asked for its items, so the thumbnails came along with the records and
    // not from a pass of the grid.
    EXPECT_EQ(viewer.passes, 0);
    doc->RemoveDocumentItemViewer(&viewer);
    // Released here so that no document is left when the next case shuts the cache down.
    doc.reset();
  }
}

}  // namespace

// A document works with the store it is given: its rescan shows unknown files as
// stand-ins by that store's switch, a pair is named by its letter case, and the
// folder shown is kept as its last one; the current store keeps its own values.
TEST_F(CSKDocTest, ADocumentReadsAndWritesTheStoreItIsGiven) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("jpeg/exif/Apple_iPhone_6.jpg"));
  ASSERT_TRUE(CopyJpeg("Apple_iPhone_6.jpg", "IMG_1.JPG"));
  sktest::WriteFile(folder + "IMG_1.CR2", "raw bytes");
  sktest::WriteFile(folder + "mystery.qqzz", "?");
  SettingsStore& current = SettingsStore::Current();
  const struct {
    bool proxies;
    bool upperCase;
    std::vector<std::string> shown;
    const char* pairName;
  } cases[] = {{true, false, {"IMG_1.JPG + IMG_1.CR2", "mystery.qqzz"}, "IMG_1.cr2+jpg"},
               {false, true, {"IMG_1.JPG + IMG_1.CR2"}, "IMG_1.CR2+JPG"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proxies);
    SettingsStore own;
    own.proxy.includeUnknownFilesAsProxies = c.proxies;
    own.fileHandling.useUppercaseExtensions = c.upperCase;
    // The current store gets the opposite of each switch, so a value read from the wrong store
    // would change the result.
    current.proxy.includeUnknownFilesAsProxies = !c.proxies;
    current.fileHandling.useUppercaseExtensions = !c.upperCase;
    current.application.contactSheetLastPath = "/elsewhere/";
    {
      CSKDoc mine(own);
      ASSERT_TRUE(mine.SetDocumentPath(folder));
      std::vector<std::string> shown;
      for (uint32_t cell : mine.GetDocumentIDs()) {
        // Shown() reads the fixture's document, so the same text is built here for this one.
        std::string text = mine.ItemName(cell);
        if (mine.ItemHasCompanion(cell)) text += " + " + mine.ItemCompanionName(cell);
        shown.push_back(text);
      }
      std::sort(shown.begin(), shown.end());
      EXPECT_EQ(shown, c.shown);
      uint32_t pair = 0;
      for (uint32_t cell : mine.GetDocumentIDs())
        if (mine.ItemHasCompanion(cell)) pair = cell;
      // The switch for letter case affects just this joined name; the file names themselves are
      // shown as they are on disk.
      EXPECT_EQ(mine.ItemPlusCompanionName(pair), c.pairName);
      // The last path is kept without the final slash that the document's own path has.
      EXPECT_EQ(own.application.contactSheetLastPath + "/", mine.PrimaryDocumentPath());
    }
    EXPECT_EQ(current.application.contactSheetLastPath, "/elsewhere/");
    EXPECT_EQ(current.proxy.includeUnknownFilesAsProxies, !c.proxies);
    EXPECT_EQ(current.fileHandling.useUppercaseExtensions, !c.upperCase);
  }
}
