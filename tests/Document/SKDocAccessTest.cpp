/*
 * Checks the free functions that take a document pointer and pass the call on to it, and those
 * that open a sheet's files in another application. Each test has its own temporary folder,
 * document and recording host, while the cache is shared by the process and is therefore shut down
 * after each test. Tests on a real sheet fill the folder with MakeSheet, look cells up by file
 * name with CellOf, and compare the answers with the document, the folder or the recorded
 * notifications. The launch tests run a shell script as the application and wait for the file in
 * which it leaves its arguments.
 */
#include "Document/SKDocAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <glib.h>

#include "Cache/CCachedImage.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Document/OpenInApplication.h"
#include "Foundation/VTDateTime.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "Settings/SettingsStore.h"
#include "tests/support/TestSupport.h"

namespace {

// Keeps a copy of each notification in the order of arrival, so a test can check how many came and
// for which cells. The list grows from the moment the host is set, so a test clears it just before
// the calls it wants to count.
class RecordingHost : public CSKDocHost {
 public:
  void DocumentNotified(const DocumentNotification& note) override { notes.push_back(note); }
  std::vector<DocumentNotification> notes;
};

// The document is a member with an initializer, so it is made with the fixture, before SetUp runs
// KIVInit, starts the cache and sets the host. It has no folder until MakeSheet gives it one.
class SKDocAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    SKCache::GetCache();
    CSKDocSetHost(&host);
    folder = sktest::MakeTempDir("access") + "/";
  }
  void TearDown() override {
    // The document goes first, while the host and the cache are still there for its destructor.
    // The host is a member of this fixture and must be unset before the fixture dies.
    doc.reset();
    CSKDocSetHost(nullptr);
    SKCache::ShutdownCache();
  }
  // Copies of real photos plus a RAW companion; false without test data.
  bool MakeSheet() {
    // IMG_1.JPG and the IMG_1.CR2 written below share a stem and become one cell, with the raw as
    // companion. a.jpg stays alone, so three files make two cells.
    for (auto [from, to] : {std::pair{"Canon_EOS_1000D.jpg", "a.jpg"}, std::pair{"Apple_iPhone_6.jpg", "IMG_1.JPG"}}) {
      const std::string source = sktest::TestDataPath(std::string("jpeg/exif/") + from);
      if (source.empty() || !std::filesystem::exists(source)) return false;
      std::filesystem::copy_file(source, folder + to);
    }
    // These bytes are no raw picture. They are enough for pairing, which goes by name, but no test
    // may count on image data from the companion.
    sktest::WriteFile(folder + "IMG_1.CR2", "raw bytes");
    return doc->SetDocumentPath(folder);
  }
  // Returns 0 when no cell has the name. A pair is found under its JPEG's name while the two are
  // combined.
  uint32_t CellOf(const std::string& name) const {
    for (uint32_t cell : doc->GetDocumentIDs())
      if (doc->ItemName(cell) == name) return cell;
    return 0;
  }
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  RecordingHost host;
  std::string folder;
  std::unique_ptr<CSKDoc> doc = std::make_unique<CSKDoc>(SettingsStore::Current());
};

TEST_F(SKDocAccessTest, NullDocumentAnswersNeutralValues) {
  CSKDoc* none = nullptr;
  // The record is filled before the call, so the null afterwards shows that the function cleared
  // it.
  SKDocImageInfoPtr info = std::make_shared<KIVImageInfoRec>();
  SKDoc_ItemImageInfoPtr(prefs, none, 100, info);
  EXPECT_EQ(info, nullptr);
  info = std::make_shared<KIVImageInfoRec>();
  // `used` starts true for the same reason: false afterwards must come from the call.
  bool used = true, cannot = false;
  SKDoc_GetRenderImageInfo(prefs, none, 100, info, false, &used, &cannot);
  EXPECT_EQ(info, nullptr);
  EXPECT_FALSE(used);
  EXPECT_EQ(SKDoc_ItemName(none, 100), "");
  EXPECT_EQ(SKDoc_ItemNameWithCompanion(none, 100, 0), "");
  EXPECT_EQ(SKDoc_GetPrimaryPath(none), "");
  EXPECT_EQ(SKDoc_GetCompanionPath(none, 100), "");
  EXPECT_FALSE(SKDoc_ContainsPath(none, "/"));
  EXPECT_FALSE(SKDoc_ItemTag(prefs, none, 100));
  EXPECT_EQ(SKDoc_ItemRating(prefs, none, 100), 0);
  EXPECT_EQ(SKDoc_CachedImageAt(none, 100), nullptr);
  EXPECT_EQ(SKDoc_LastRescanDigest(none), nullptr);
  EXPECT_EQ(SKDoc_GetItemUniqueID(none, 100), 0xFFFFFFFFu);
  EXPECT_FALSE(SKDoc_ItemIsLocalFile(none, 100));
  EXPECT_FALSE(SKDoc_IsItemSelected(none, 100));
  EXPECT_EQ(SKDoc_ItemThumbnailBitmap(prefs, none, 100, 128, 0, 0), nullptr);
  // One element is put in first, so an empty list shows that old contents are dropped.
  std::vector<unsigned long> ids{1};
  SKDoc_GetDocumentIDs(none, ids);
  EXPECT_TRUE(ids.empty());
  SKDoc_SetItemTag(prefs, none, 100, true);  // nothing happens
  SKDoc_DeselectItemAndUpdate(none, 100, true);
}

TEST_F(SKDocAccessTest, ReadsNamesIdsAndSelectionOfARealSheet) {
  if (!MakeSheet()) SK_MISSING_TESTDATA();
  const uint32_t pair = CellOf("IMG_1.JPG");
  const uint32_t single = CellOf("a.jpg");
  ASSERT_NE(pair, 0u);
  EXPECT_EQ(SKDoc_GetPrimaryPath(doc.get()), folder);
  EXPECT_TRUE(SKDoc_ContainsPath(doc.get(), folder));
  EXPECT_EQ(SKDoc_ItemPathname(doc.get(), pair), folder);
  EXPECT_EQ(SKDoc_ItemCompanionPathname(doc.get(), pair), folder);
  // The last argument picks the name: 0 joins both files of a pair, 1 gives the item's own, 2 the
  // companion's.
  EXPECT_EQ(SKDoc_ItemNameWithCompanion(doc.get(), pair, 0), "IMG_1.CR2+JPG");
  EXPECT_EQ(SKDoc_ItemNameWithCompanion(doc.get(), pair, 2), "IMG_1.CR2");
  EXPECT_EQ(SKDoc_ItemNameWithCompanion(doc.get(), pair, 1), "IMG_1.JPG");
  EXPECT_TRUE(SKDoc_ItemHasCompanion(doc.get(), pair));
  EXPECT_EQ(SKDoc_GetCompanionPath(doc.get(), pair), "IMG_1.CR2");
  EXPECT_NE(SKDoc_GetCompanionUniqueID(doc.get(), pair), 0xFFFFFFFFu);
  // 0xFFFFFFFF is the answer for "no such file", here for a cell without companion and below for
  // 99, which is no cell of this sheet.
  EXPECT_EQ(SKDoc_GetCompanionUniqueID(doc.get(), single), 0xFFFFFFFFu);
  EXPECT_EQ(SKDoc_GetItemUniqueID(doc.get(), single), doc->ItemUniqueID(single));
  EXPECT_EQ(SKDoc_GetItemUniqueID(doc.get(), 99), 0xFFFFFFFFu);
  EXPECT_TRUE(SKDoc_ItemIsLocalFile(doc.get(), single));
  EXPECT_EQ(SKDoc_GetCachedImage(doc.get(), single), doc->CachedImageAt(single));
  std::vector<unsigned long> ids;
  SKDoc_GetDocumentIDs(doc.get(), ids);
  EXPECT_EQ(ids.size(), 2u);

  // The selection is a number, not a yes or no: 3 counts as selected and 2 does not, which fits
  // the lowest bit being the mark.
  SKDoc_SetItemSelection(doc.get(), single, 3);
  EXPECT_TRUE(SKDoc_IsItemSelected(doc.get(), single));
  SKDoc_SetItemSelection(doc.get(), single, 2);
  EXPECT_FALSE(SKDoc_IsItemSelected(doc.get(), single));
  SKDoc_SetItemSelected(doc.get(), single, true);
  // SetItemSelected replaces the whole value: from 2 it goes to 1, not to 3.
  EXPECT_EQ(SKDoc_ItemSelection(doc.get(), single), 1);

  // Deselecting redraws the one cell, or every cell with `all`.
  host.notes.clear();
  SKDoc_DeselectItemAndUpdate(doc.get(), single, false);
  EXPECT_EQ(SKDoc_ItemSelection(doc.get(), single), 0);
  // The cell is already deselected here, and a notification is still expected, this time for all
  // cells.
  SKDoc_DeselectItemAndUpdate(doc.get(), single, true);
  SKDoc_MessageUpdateItem(doc.get(), pair, 2);
  // Must stop the test when it fails, since the lines below index three notes.
  ASSERT_EQ(host.notes.size(), 3u);
  EXPECT_EQ(host.notes[0].updatedCell, single);
  EXPECT_EQ(host.notes[1].updatedCell, kAllDocumentCells);
  EXPECT_EQ(host.notes[2].updatedCell, pair);
  EXPECT_EQ(host.notes[2].updatedCellWhy, 2u);

  // Without combining, which = 0 is the plain name.
  doc->SetCombinesRawPlusJPEG(false);
  // Splitting the pairs can change the cells, so the JPEG is looked up again instead of using
  // `pair`.
  const uint32_t jpeg = CellOf("IMG_1.JPG");
  EXPECT_EQ(SKDoc_ItemNameWithCompanion(doc.get(), jpeg, 0), "IMG_1.JPG");
}

TEST_F(SKDocAccessTest, ForwardedWritersChangeTheItem) {
  if (!MakeSheet()) SK_MISSING_TESTDATA();
  const uint32_t cell = CellOf("a.jpg");
  SKDocImageInfoPtr info;
  SKDoc_ItemImageInfoPtr(prefs, doc.get(), cell, info);
  ASSERT_NE(info, nullptr);
  EXPECT_FALSE(SKDoc_ItemIsRAW(prefs, doc.get(), cell));

  SKDoc_SetItemTag(prefs, doc.get(), cell, true);
  EXPECT_TRUE(SKDoc_ItemTag(prefs, doc.get(), cell));
  // Not written through: the cached record takes the rating, limited to 5.
  SKDoc_SetItemRating(prefs, doc.get(), cell, 9, false);
  EXPECT_EQ(SKDoc_ItemRating(prefs, doc.get(), cell), 5);
  const uint16_t before = SKDoc_ItemRotation(prefs, doc.get(), cell);
  doc->RotateItemCW(cell, prefs);
  // Rotation counts quarter turns from 0 to 3, so a turn from 3 wraps: (3 + 1) % 4 is 0.
  EXPECT_EQ(SKDoc_ItemRotation(prefs, doc.get(), cell), (before + 1) % 4);
  // The unit comes before the value: 1 is the unit and 300 the resolution, as the record read back
  // shows.
  EXPECT_TRUE(SKDoc_SetItemResolution(prefs, doc.get(), cell, 1, 300));
  SKDoc_ItemImageInfoPtr(prefs, doc.get(), cell, info);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->resolution, 300);
  EXPECT_EQ(info->resolutionUnit, 1);
  // The cell has no companion and the record is null, so the answer must be false with nothing
  // written through the pointer.
  EXPECT_FALSE(SKDoc_LoadCompanionItemIntoIPTCRec(prefs, doc.get(), cell, nullptr));

  VTDateTime time;
  SKDoc_ItemCaptureTime(prefs, doc.get(), cell, &time);
  EXPECT_GT(time.year, 1990);

  bool used = true, cannot = false;
  SKDoc_GetRenderImageInfo(prefs, doc.get(), cell, info, false, &used, &cannot);
  EXPECT_NE(info, nullptr);
  EXPECT_FALSE(used);
  EXPECT_FALSE(cannot);
}

TEST_F(SKDocAccessTest, RenderInfoOfAPairUsesTheCompanionUnlessOwnOnly) {
  if (!MakeSheet()) SK_MISSING_TESTDATA();
  const uint32_t pair = CellOf("IMG_1.JPG");
  SKDocImageInfoPtr info;
  // `cannot` starts true to show that the function never resets it. A caller has to set it to
  // false before the call.
  bool used = false, cannot = true;
  SKDoc_GetRenderImageInfo(prefs, doc.get(), pair, info, true, &used, &cannot);
  EXPECT_FALSE(used);
  EXPECT_TRUE(cannot);  // never cleared
  // The companion holds no real raw data, so whether it yields a record is not fixed here. The
  // test asks for the record directly and expects `used` to agree with that answer.
  SKDocImageInfoPtr companion;
  SKDoc_GetCompanionImageInfo(prefs, doc.get(), pair, companion);
  SKDoc_GetRenderImageInfo(prefs, doc.get(), pair, info, false, &used, &cannot);
  EXPECT_EQ(used, companion != nullptr);
}

// The stand-in application writes each argument it got, NUL-terminated, to a file.
std::string MakeRecorder(const std::string& dir, const std::string& out) {
  // The arguments go to a .tmp file that is then renamed, so the final name appears only when the
  // contents are whole; WaitForArguments relies on this. NUL ends each argument because no
  // argument can contain it, so spaces, quotes and newlines come through unchanged.
  const std::string script = dir + "/recorder.sh";
  sktest::WriteFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + out + ".tmp'\nmv '" +
                                out + ".tmp' '" + out + "'\n");
  // Without the execute permission the script could not be started as an application.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  return script;
}

std::vector<std::string> WaitForArguments(const std::string& out) {
  // Polls every 20 ms for up to 3000 rounds, a minute in all.
  for (int i = 0; i < 3000 && !std::filesystem::exists(out); ++i) g_usleep(20000);
  std::vector<std::string> args;
  const std::string bytes = sktest::ReadFile(out);
  size_t start = 0;
  // Cuts at each NUL: "a\0b\0" gives "a" and "b". An empty argument is kept as an empty string,
  // and bytes after the last NUL are ignored.
  for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
    args.push_back(bytes.substr(start, end - start));
  return args;
}

TEST_F(SKDocAccessTest, OpeningPassesEachPathAsOneArgument) {
  const std::string dir = sktest::MakeTempDir("launch");
  const std::string out = dir + "/args";
  const std::string app = MakeRecorder(dir, out);
  // A launch that went through a shell, or split a command line at spaces, would break this name
  // into several arguments or run part of it.
  const std::string odd = dir + "/a \"quoted\" name; $(rm -rf x) 'x'.jpg";
  const std::string plain = dir + "/plain.jpg";
  sktest::WriteFile(odd, "x");
  sktest::WriteFile(plain, "x");

  EXPECT_EQ(OpenDocumentsWithApplication({odd, plain}, app, true), 0);
  // Both paths must reach one process, in the order given. A launch for each file would leave only
  // one path in the recorder's file.
  EXPECT_EQ(WaitForArguments(out), (std::vector<std::string>{odd, plain}));

  // The old file has to go first, or the wait would end at once with the arguments of the earlier
  // launch.
  std::filesystem::remove(out);
  LaunchApplicationWithDocument(app, odd);
  EXPECT_EQ(WaitForArguments(out), std::vector<std::string>{odd});

  // A missing file or application opens nothing.
  EXPECT_NE(OpenDocumentsWithApplication({plain, dir + "/gone.jpg"}, app, true), 0);
  EXPECT_NE(OpenDocumentsWithApplication({plain}, "", true), 0);
}

TEST_F(SKDocAccessTest, OpeningItemsChoosesTheCompanionWhenAsked) {
  if (!MakeSheet()) SK_MISSING_TESTDATA();
  const std::string dir = sktest::MakeTempDir("launch");
  const std::string out = dir + "/args";
  const std::string app = MakeRecorder(dir, out);
  const uint32_t pair = CellOf("IMG_1.JPG");
  const uint32_t single = CellOf("a.jpg");
  // With `true` a cell opens its companion if it has one: a.jpg has none and opens itself, the
  // pair opens the CR2. With `false`, below, the same pair opens its JPEG.
  OpenDocumentItemsWithApplication(doc.get(), {single, pair}, app, true);
  EXPECT_EQ(WaitForArguments(out), (std::vector<std::string>{folder + "a.jpg", folder + "IMG_1.CR2"}));
  std::filesystem::remove(out);
  OpenDocumentItemWithApplication(doc.get(), pair, app, false);
  EXPECT_EQ(WaitForArguments(out), std::vector<std::string>{folder + "IMG_1.JPG"});
}

}  // namespace
