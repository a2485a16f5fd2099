// Non-destructive edits: the bitmaps and disk files of a file's old version move
// to the keys and names of its new version.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "Cache/CThumbfileCache.h"
#include "Cache/NonDestructiveEdit.h"
#include "Cache/SKDiskCacheIndex.h"
#include "Foundation/AppFolders.h"
#include "Foundation/StringUtils.h"
#include "KIV/KIVMacBitmap.h"
#include "TestSupport.h"

namespace {

// Sets just the two fields that the keys below read, so Version(1000, 100) and Version(1200, 200)
// stand for two versions of one file.
DiskUtils::FileInfo Version(int64_t size, int64_t time) {
  DiskUtils::FileInfo info;
  info.dataSize = size;
  info.modificationTime = time;
  return info;
}

// A store keyed the way the image cache keys its bitmaps.
struct FakeStore : SKEditBitmapStore {
  // Sorted by key, which puts keys that share a prefix next to each other; KeysWithPrefix depends
  // on that.
  std::map<std::string, SKEditBitmapEntry> entries;
  std::set<std::string> vanishing;  // described as gone when asked
  // Each level above 0 extends the level 0 prefix of version, path and kind. Version(1000, 100)
  // with path /photos/a.jpg and kind 0 gives "3e8|64|/photos/a.jpg|t" at level 0. Size and time
  // are cut to their low 32 bits, so a size of 0x100000001 is written as 1.
  std::string MakeMemoryKey(const SKEditRenderRequest& r, int kind, const DiskUtils::FileInfo& info,
                            int level) override {
    std::string key = StringPrintf("%lx|%lx|", static_cast<unsigned long>(static_cast<uint32_t>(info.dataSize)),
                                   static_cast<unsigned long>(static_cast<uint32_t>(info.modificationTime))) +
                      r.pathKey.text + (kind == 0 ? "|t" : "|p");
    if (level == 0) return key;
    // Neutral levels put 32 'x' in place of the source profile and 0 for sharpening, whatever the
    // request says, so requests that differ only in those share a key.
    const bool neutral = level == 2 || level == 4;
    key += "|" + ((r.sourceProfileID.empty() || neutral) ? std::string(32, 'x') : r.sourceProfileID);
    key += StringPrintf("|%x|%d", r.displayProfileID, (r.sharpen && !neutral) ? 1 : 0);
    // Only level 3 holds the size and the h/d letter. Size 160, no 0x10 hint and rotation 1 end
    // the key in "|0160|d|1"; level 4 ends in "|EXIF|d|1" for the same request.
    if (level == 3) key += StringPrintf("|%04d|%c|%d", r.size, (r.hints & 0x10) ? 'h' : 'd', r.rotation);
    if (level == 4) key += StringPrintf("|EXIF|d|%d", r.rotation);
    return key;
  }
  std::vector<std::string> KeysWithPrefix(const std::string& prefix) override {
    std::vector<std::string> keys;
    // Starts at the first key not below the prefix and stops at the first one without it. The keys
    // are copied out, so a caller can move entries while it walks the list.
    for (auto it = entries.lower_bound(prefix); it != entries.end() && StartsWith(it->first, prefix); ++it)
      keys.push_back(it->first);
    return keys;
  }
  bool DescribeEntry(const std::string& key, SKEditBitmapEntry& out) override {
    // A vanishing key is still listed by KeysWithPrefix but can't be described, as if the entry
    // had gone between the two calls. The map itself keeps it.
    if (vanishing.count(key) || !entries.count(key)) return false;
    out = entries.at(key);
    return true;
  }
  void MoveEntry(const std::string& from, const std::string& to) override {
    // The copy is taken before the erase, so a move onto the same key leaves the entry in place.
    // An entry already at the target is overwritten; a missing source makes at() throw.
    SKEditBitmapEntry e = entries.at(from);
    entries.erase(from);
    entries[to] = e;
  }
  void Put(const SKEditRenderRequest& r, int kind, const DiskUtils::FileInfo& info, int level,
           SKEditBitmapEntry e) {
    entries[MakeMemoryKey(r, kind, info, level)] = e;
  }
};

// Describes a bitmap as stored. Its profiles have to agree with those of Request, or a key rebuilt
// from the entry would not equal the expected one.
SKEditBitmapEntry Bitmap(int32_t w, int32_t h, int8_t rotation, uint8_t flags, bool sharpened = true) {
  SKEditBitmapEntry e;
  e.hasBitmap = true;
  e.width = w;
  e.height = h;
  e.rotation = rotation;
  e.flags = flags;
  e.sharpened = sharpened;
  e.displayProfileID = 0x2a;
  // With bit 0x01 set the profile is the 'x' filler of the neutral levels, otherwise the 'f'
  // profile that Request uses.
  e.sourceProfileID = flags & 0x01 ? std::string(32, 'x') : std::string(32, 'f');
  return e;
}

SKEditRenderRequest Request(const std::string& path, int32_t size, int8_t rotation, uint8_t hints,
                            bool sharpen = true) {
  SKEditRenderRequest r;
  r.pathKey = string_key(path);
  r.sourceProfileID = std::string(32, 'f');
  r.size = size;
  r.rotation = rotation;
  r.sharpen = sharpen;
  r.displayProfileID = 0x2a;
  r.hints = hints;
  return r;
}

}  // namespace

TEST(NonDestructiveEdit, BitmapsMoveToTheNewVersionsKeys) {
  FakeStore store;
  const DiskUtils::FileInfo before = Version(1000, 100), after = Version(1200, 200);
  const std::string path = "/photos/a.jpg";
  store.Put(Request(path, 160, 1, 0), 0, before, 3, Bitmap(160, 120, 1, 0));
  // Asked for 1024 but made at 512 after running out of memory.
  store.Put(Request(path, 1024, 0, 0x10), 1, before, 3, Bitmap(512, 384, 0, 0x02));
  // From the embedded thumbnail: level 4 on both sides.
  SKEditRenderRequest embedded = Request(path, 160, 2, 0, false);
  store.Put(embedded, 0, before, 4, Bitmap(160, 106, 2, 0x01, false));
  // Another file of the same size and date, and a newer version already there.
  store.Put(Request("/photos/b.jpg", 160, 0, 0), 0, before, 3, Bitmap(160, 120, 0, 0));

  // The record holds the path and the old version, which the move needs to find the old keys; the
  // new version is passed only to the move.
  const SKCacheEditRecord edit = SKBeginNonDestructiveEdit(string_key(path), before);
  EXPECT_EQ(edit.pathKey.text, path);
  EXPECT_EQ(edit.fileInfo.modificationTime, 100);
  SKMoveBitmapsForEdit(store, edit, string_key(path), after);

  std::set<std::string> keys;
  for (const auto& [k, v] : store.entries) keys.insert(k);
  // The 1024 request is expected under "0512": the size in the new key follows the longer side of
  // the 512 x 384 bitmap, not the size once asked for. Its 0x02 flag goes with the 'h' that hint
  // 0x10 gives. The prefix changes from "3e8|64|" to "4b0|c8|".
  const std::set<std::string> expected = {
      store.MakeMemoryKey(Request(path, 160, 1, 0), 0, after, 3),
      store.MakeMemoryKey(Request(path, 512, 0, 0x10), 1, after, 3),
      store.MakeMemoryKey(embedded, 0, after, 4),
      store.MakeMemoryKey(Request("/photos/b.jpg", 160, 0, 0), 0, before, 3),
  };
  // Comparing the whole set also proves that the old keys are gone and that b.jpg kept its own.
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(store.entries.at(store.MakeMemoryKey(embedded, 0, after, 4)).flags, 0x01);
}

TEST(NonDestructiveEdit, AnUnchangedFileKeepsItsKeysAndVanishedKeysAreSkipped) {
  FakeStore store;
  const DiskUtils::FileInfo same = Version(1000, 100);
  const std::string path = "/photos/a.jpg";
  const std::string full = store.MakeMemoryKey(Request(path, 160, 0, 0x10), 0, same, 3);
  // A portrait bitmap: the longer side is now the height, 160, so the rebuilt key equals the one
  // it already has.
  store.Put(Request(path, 160, 0, 0x10), 0, same, 3, Bitmap(120, 160, 0, 0x02));
  const std::string gone = store.MakeMemoryKey(Request(path, 96, 0, 0), 1, same, 3);
  store.Put(Request(path, 96, 0, 0), 1, same, 3, Bitmap(96, 64, 0, 0));
  store.vanishing.insert(gone);
  SKMoveBitmapsForEdit(store, SKBeginNonDestructiveEdit(string_key(path), same), string_key(path), same);
  // Both entries remain, since the vanished one is hidden from DescribeEntry only.
  EXPECT_EQ(store.entries.size(), 2u);
  EXPECT_TRUE(store.entries.count(full));
  EXPECT_TRUE(store.entries.count(gone));
}

struct DiskEditFixture : ::testing::Test {
  void SetUp() override {
    // The path is set before the cache is fetched, and TearDown deletes that cache, so each test
    // works in a temporary folder of its own.
    SKLibUtils::SetDiskCachePath(sktest::MakeTempDir("edit") + "/");
    cache = CThumbfileCache::GetThumbfileCache();
    ASSERT_FALSE(cache->ShouldQuit());
    folder = cache->GetCacheFolderPath();
  }
  void TearDown() override { CThumbfileCache::DeleteThumbfileCache(); }
  // Writes a bitmap to the cache folder and enters it in the index under the same name, so the two
  // agree before an edit. The bitmap is far smaller than the named size (20 x 16 for 160), so the
  // size in a moved file's name can't be taken from its pixels.
  std::string Save(const std::string& path, int32_t size, bool hq, int rotation, bool preview,
                   const DiskUtils::FileInfo& version) {
    const std::string name = CThumbfileCache::MakeCacheFileName(path, size, hq, rotation, preview, version, true);
    DiskUtils::FileInfo entry;
    // EXPECT rather than ASSERT, because ASSERT macros return without a value and can't be used in
    // a function that returns a string.
    EXPECT_TRUE(cache->SaveFile(std::make_shared<KIVMacBitmap>(size / 8, size / 10, 0, 0), name, entry));
    index.Insert(string_key(name), entry);
    return name;
  }
  // Not owned by the fixture; the pointer is dead once TearDown has run.
  CThumbfileCache* cache = nullptr;
  std::string folder;
  SKDiskCacheIndex index;
};

TEST_F(DiskEditFixture, DiskFilesMoveToTheNewVersionsNamesWithTheirSuffix) {
  const DiskUtils::FileInfo before = Version(1000, 100), after = Version(1200, 200);
  const std::string thumb = Save("/photos/a.jpg", 160, false, 0, false, before);
  const std::string preview = Save("/photos/a.jpg", 1024, true, 1, true, before);
  const std::string other = Save("/photos/b.jpg", 160, false, 0, false, before);

  const SKCacheEditRecord edit = SKBeginNonDestructiveEdit(string_key("/photos/a.jpg"), before);
  SKMoveDiskFilesForEdit(index, edit, string_key("/photos/a.jpg"), after);

  // Only the version differs from the names Save made: size, quality, rotation and preview must
  // carry over.
  const std::string newThumb = CThumbfileCache::MakeCacheFileName("/photos/a.jpg", 160, false, 0, false, after, true);
  const std::string newPreview = CThumbfileCache::MakeCacheFileName("/photos/a.jpg", 1024, true, 1, true, after, true);
  // The index entry, the name stored inside it and the file on disk must all follow the move;
  // b.jpg must still load under its old name.
  for (const std::string& name : {newThumb, newPreview, other}) {
    SKDiskCacheEntry entry;
    ASSERT_TRUE(index.Find(string_key(name), &entry)) << name;
    EXPECT_EQ(entry.info.name, name);
    EXPECT_FALSE(cache->LoadFile(name)->flags & kKIVBitmapIsErrorTile) << name;
  }
  for (const std::string& name : {thumb, preview}) {
    EXPECT_FALSE(index.Find(string_key(name))) << name;
    EXPECT_FALSE(DiskUtils::PathExists(folder + name)) << name;
  }
  // Two moved entries and b.jpg. Had the old names stayed beside the new ones, the count would be
  // 5.
  EXPECT_EQ(index.GetCount(), 3u);
}

TEST_F(DiskEditFixture, AnUnchangedFileKeepsItsNamesAndARenameFollowsTheNewPath) {
  const DiskUtils::FileInfo v = Version(1000, 100);
  const std::string thumb = Save("/photos/a.jpg", 160, false, 2, false, v);
  SKMoveDiskFilesForEdit(index, SKBeginNonDestructiveEdit(string_key("/photos/a.jpg"), v),
                         string_key("/photos/a.jpg"), v);
  // Old and new names are equal here, so removing the old one after adding the new would lose the
  // file.
  EXPECT_TRUE(index.Find(string_key(thumb)));
  EXPECT_TRUE(DiskUtils::PathExists(folder + thumb));

  FakeStore store;
  // The store is empty, leaving only the disk file to move. The version is the same, so the new
  // path alone changes the name.
  SKEndNonDestructiveEdit(store, index, SKBeginNonDestructiveEdit(string_key("/photos/a.jpg"), v),
                          string_key("/photos/renamed.jpg"), v);
  const std::string renamed = CThumbfileCache::MakeCacheFileName("/photos/renamed.jpg", 160, false, 2, false, v, true);
  // From the first '#' on, the name reads file name, size in four digits, 'd' for hq false, then
  // rotation 2, all but the file name kept from the old one.
  EXPECT_TRUE(StartsWith(renamed.substr(renamed.find('#')), "#renamed.jpg#0160#d#2#"));
  EXPECT_TRUE(index.Find(string_key(renamed)));
  EXPECT_TRUE(DiskUtils::PathExists(folder + renamed));
  EXPECT_FALSE(DiskUtils::PathExists(folder + thumb));
}
