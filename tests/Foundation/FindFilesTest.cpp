// The folder walker over real temporary trees, and the directory cache.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Foundation/DirCache.h"
#include "Foundation/FindFiles.h"
#include "TestSupport.h"

namespace {

// root/ a.jpg .hidden.jpg sub/ b.jpg deep/ c.jpg  .dotdir/ d.jpg
// plus a link to sub (never entered) and a link to a.jpg (never listed).
std::string MakeTree() {
  std::string root = sktest::MakeTempDir("tree");
  mkdir((root + "/sub").c_str(), 0755);
  mkdir((root + "/sub/deep").c_str(), 0755);
  mkdir((root + "/.dotdir").c_str(), 0755);
  sktest::WriteFile(root + "/a.jpg", "aaaa");
  sktest::WriteFile(root + "/.hidden.jpg", "h");
  sktest::WriteFile(root + "/sub/b.jpg", "bb");
  sktest::WriteFile(root + "/sub/deep/c.jpg", "c");
  sktest::WriteFile(root + "/.dotdir/d.jpg", "d");
  EXPECT_EQ(symlink((root + "/sub").c_str(), (root + "/linkdir").c_str()), 0);
  EXPECT_EQ(symlink((root + "/a.jpg").c_str(), (root + "/link.jpg").c_str()), 0);
  return root;
}

std::set<std::string> Names(const FindFiles& walker) {
  std::set<std::string> out;
  for (const auto& r : walker.GetEntries()) out.insert(r.name);
  return out;
}

}  // namespace

TEST(FindFiles, FlagsDecideWhatIsListedCountedAndEntered) {
  std::string root = MakeTree();
  struct Case {
    uint32_t flags;
    std::set<std::string> names;
    int folders, files;
  } cases[] = {
      {0,
       {"a.jpg", ".hidden.jpg", "sub/", "sub/b.jpg", "sub/deep/", "sub/deep/c.jpg", ".dotdir/", ".dotdir/d.jpg"},
       3,
       5},
      {1, {"a.jpg", ".hidden.jpg", "sub/", ".dotdir/"}, 2, 2},
      {2, {"a.jpg", ".hidden.jpg", "sub/b.jpg", "sub/deep/c.jpg", ".dotdir/d.jpg"}, 3, 5},
      {3, {"a.jpg", ".hidden.jpg"}, 2, 2},
      {4, {"sub/", "sub/deep/", ".dotdir/"}, 3, 0},
      {5, {"sub/", ".dotdir/"}, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    FindFiles walker(root, c.flags, FindFiles::AcceptAll());
    EXPECT_EQ(Names(walker), c.names);
    EXPECT_EQ(walker.GetFolderCount(), c.folders);
    EXPECT_EQ(walker.GetFileCount(), c.files);
  }
}

TEST(FindFiles, RecordsCarryInformationUnlessNamesOnly) {
  std::string root = MakeTree();
  FindFiles full(root + "/", 1, FindFiles::AcceptAll());
  auto it = std::find_if(full.GetEntries().begin(), full.GetEntries().end(),
                         [](const DiskUtils::FileInfo& r) { return r.name == "a.jpg"; });
  ASSERT_NE(it, full.GetEntries().end());
  EXPECT_EQ(it->dataSize, 4);
  EXPECT_GT(it->modificationTime, 0);
  FindFiles names(root, 1 | 8, FindFiles::AcceptAll());
  for (const auto& r : names.GetEntries()) {
    EXPECT_EQ(r.dataSize, 0) << r.name;
    EXPECT_EQ(r.modificationTime, 0) << r.name;
  }
  // Folder records end in "/" and carry the folder bit.
  for (const auto& r : full.GetEntries()) {
    if (r.name.back() == '/') {
      EXPECT_TRUE(r.kindBits & DiskUtils::kKindFolder) << r.name;
    }
  }
}

// The listing reads what the mode decides of the access bits; every record must
// still be what GetFileInfoStat answers for the file alone.
TEST(FindFiles, RecordsAreWhatTheFileAloneAnswers) {
  const std::string root = sktest::MakeTempDir("modes") + "/";
  struct Row {
    const char* name;
    mode_t mode;
    bool otherOwner;  // given to another user (only a superuser can)
  } rows[] = {
      {"rw.jpg", 0644, false},      {"readonly.jpg", 0444, false}, {"private.jpg", 0600, false},
      {"writeonly.jpg", 0200, false}, {"none.jpg", 0000, false},    {"script.sh", 0755, false},
      {"ownerrun.sh", 0700, false}, {"grouprun.sh", 0650, false},  {"otherrun.sh", 0605, false},
      {"others.jpg", 0644, true},   {"othersnone.jpg", 0000, true}, {"othersrun.sh", 0751, true},
  };
  const bool superuser = geteuid() == 0;
  for (const Row& row : rows) {
    sktest::WriteFile(root + row.name, "12345");
    ASSERT_EQ(chmod((root + row.name).c_str(), row.mode), 0);
    if (row.otherOwner && superuser) ASSERT_EQ(chown((root + row.name).c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(mkdir((root + "folder").c_str(), 0750), 0);
  FindFiles walker(root, FindFiles::kTopLevelOnly, FindFiles::AcceptAll());
  ASSERT_EQ(walker.GetEntries().size(), std::size(rows) + 1);
  for (const DiskUtils::FileInfo& listed : walker.GetEntries()) {
    SCOPED_TRACE(listed.name);
    std::string name = listed.name;
    if (name.back() == '/') name.pop_back();
    DiskUtils::FileInfo alone;
    ASSERT_TRUE(DiskUtils::GetFileInfoStat(alone, root + name));
    EXPECT_EQ(listed.accessBits, alone.accessBits);
    EXPECT_EQ(listed.kindBits, alone.kindBits);
    EXPECT_EQ(listed.dataSize, alone.dataSize);
    EXPECT_EQ(listed.modificationTime, alone.modificationTime);
    EXPECT_EQ(listed.creationTime, alone.creationTime);
  }
}

TEST(FindFiles, FilterDescendAndStop) {
  std::string root = MakeTree();
  struct NoDeeperThanOne : FindFiles::Filter {
    bool shouldDescend(int depth) override { return depth < 2; }
  } shallow;
  FindFiles walker(root, 2, shallow);
  EXPECT_EQ(Names(walker), (std::set<std::string>{"a.jpg", ".hidden.jpg", "sub/b.jpg", ".dotdir/d.jpg"}));
  EXPECT_EQ(walker.GetFolderCount(), 3);  // sub/deep/ is counted, not entered

  struct StopAfterTwo : FindFiles::Filter {
    int accepted = 0;
    bool accept(DiskUtils::FileInfo&, const std::string& folder, const std::string& name) override {
      EXPECT_EQ(folder.back(), '/');
      EXPECT_EQ(name.find('/'), std::string::npos);
      ++accepted;
      return true;
    }
    bool shouldContinue() override { return accepted < 2; }
  } stop;
  FindFiles stopped(root, 0, stop);
  EXPECT_EQ(stopped.GetEntries().size(), 2u);

  // A filter may change the record; the stored one is what it saw.
  struct Stamp : FindFiles::Filter {
    bool accept(DiskUtils::FileInfo& record, const std::string&, const std::string&) override {
      record.typeCode = 0x4A504547;
      return record.name != "a.jpg";
    }
  } stamp;
  FindFiles stamped(root, 3, stamp);
  EXPECT_EQ(Names(stamped), (std::set<std::string>{".hidden.jpg"}));
  EXPECT_EQ(stamped.GetEntries()[0].typeCode, 0x4A504547u);
}

// Reading a folder's names before examining them lists the same records in the
// same order and asks the filter the same questions in the same order.
TEST(FindFiles, NamesFirstListsAndAsksAsTheStreamDoes) {
  std::string root = MakeTree();
  for (int i = 0; i < 40; ++i) sktest::WriteFile(root + "/sub/n" + std::to_string(i) + ".jpg", std::string(i, 'x'));
  struct Recorder : FindFiles::Filter {
    std::vector<std::string> calls;
    int stopAt = -1;
    bool accept(DiskUtils::FileInfo& record, const std::string& folder, const std::string& name) override {
      calls.push_back("accept " + folder + name + " " + std::to_string(record.dataSize));
      return true;
    }
    bool shouldContinue() override {
      calls.push_back("continue");
      return stopAt < 0 || static_cast<int>(calls.size()) < stopAt;
    }
    bool shouldDescend(int depth) override {
      calls.push_back("descend " + std::to_string(depth));
      return true;
    }
  };
  auto records = [](const FindFiles& walker) {
    std::vector<std::string> out;
    for (const auto& r : walker.GetEntries())
      out.push_back(r.name + " " + std::to_string(r.dataSize) + " " + std::to_string(r.modificationTime) + " " +
                    std::to_string(r.kindBits) + " " + std::to_string(r.accessBits));
    return out;
  };
  for (uint32_t flags : {0u, 1u, 2u, 3u, 4u, 5u, 8u, 9u}) {
    for (int stopAt : {-1, 7, 30}) {
      SCOPED_TRACE(std::to_string(flags) + " stop " + std::to_string(stopAt));
      Recorder streamed, first;
      streamed.stopAt = first.stopAt = stopAt;
      FindFiles a(root, flags, streamed);
      FindFiles b(root, flags | FindFiles::kNamesFirst, first);
      EXPECT_EQ(records(b), records(a));
      EXPECT_EQ(first.calls, streamed.calls);
      EXPECT_EQ(b.GetFolderCount(), a.GetFolderCount());
      EXPECT_EQ(b.GetFileCount(), a.GetFileCount());
      if (stopAt < 0 && flags == 0) {
        EXPECT_EQ(a.GetFileCount(), 45);
      }
    }
  }
}

// A folder big enough that its files are examined by several threads before the
// filter sees them: the same records, in the same order, each with its own file's
// answers, and the same questions asked, as the stream gives.
TEST(FindFiles, BigFolderExaminedTogetherListsAsTheStreamDoes) {
  const std::string root = sktest::MakeTempDir("big") + "/";
  const size_t count = 2048 + 101;  // above the walker's threshold (2,048 names) for examining together
  for (size_t i = 0; i < count; ++i) {
    const std::string name = root + "f" + std::to_string(i) + ".jpg";
    sktest::WriteFile(name, std::string(i % 251, 'x'));
    if (i % 7 == 0) ASSERT_EQ(chmod(name.c_str(), 0444), 0);
  }
  ASSERT_EQ(mkdir((root + "sub").c_str(), 0755), 0);
  sktest::WriteFile(root + "sub/inner.jpg", "inner");
  ASSERT_EQ(symlink((root + "f1.jpg").c_str(), (root + "link.jpg").c_str()), 0);
  struct Recorder : FindFiles::Filter {
    std::vector<std::string> calls;
    size_t stopAt = 0;  // 0: never
    bool accept(DiskUtils::FileInfo& record, const std::string& folder, const std::string& name) override {
      calls.push_back("accept " + folder + name + " " + std::to_string(record.dataSize));
      return true;
    }
    bool shouldContinue() override { return stopAt == 0 || calls.size() < stopAt; }
  };
  auto records = [](const FindFiles& walker) {
    std::vector<std::string> out;
    for (const auto& r : walker.GetEntries())
      out.push_back(r.name + " " + std::to_string(r.dataSize) + " " + std::to_string(r.modificationTime) + " " +
                    std::to_string(r.changeTime) + " " + std::to_string(r.kindBits) + " " +
                    std::to_string(r.accessBits));
    return out;
  };
  for (uint32_t flags : {0u, 1u, 3u, 8u}) {
    for (size_t stopAt : {size_t{0}, size_t{5}, count / 2}) {
      SCOPED_TRACE(std::to_string(flags) + " stop " + std::to_string(stopAt));
      Recorder streamed, first;
      streamed.stopAt = first.stopAt = stopAt;
      FindFiles a(root, flags, streamed);
      FindFiles b(root, flags | FindFiles::kNamesFirst, first);
      EXPECT_EQ(records(b), records(a));
      EXPECT_EQ(first.calls, streamed.calls);
      EXPECT_EQ(b.GetFileCount(), a.GetFileCount());
      if (stopAt != 0 || (flags & FindFiles::kNamesOnly)) continue;
      EXPECT_EQ(static_cast<size_t>(b.GetFileCount()), count + ((flags & 1) ? 0 : 1));
      // Each record holds its own file's answers, not a neighbour's.
      for (const DiskUtils::FileInfo& r : b.GetEntries()) {
        if (r.name.size() < 2 || r.name[0] != 'f') continue;
        const size_t i = std::stoul(r.name.substr(1));
        EXPECT_EQ(r.dataSize, static_cast<int64_t>(i % 251)) << r.name;
        DiskUtils::FileInfo alone;
        ASSERT_TRUE(DiskUtils::GetFileInfoStat(alone, root + r.name));
        EXPECT_EQ(r.accessBits, alone.accessBits) << r.name;
        EXPECT_EQ(r.modificationTime, alone.modificationTime) << r.name;
      }
    }
  }
}

TEST(FindFiles, UnreadableOrMissingFoldersAddNothing) {
  FindFiles walker("/no/such/folder", 0, FindFiles::AcceptAll());
  EXPECT_TRUE(walker.GetEntries().empty());
  walker.Find("", 0, FindFiles::AcceptAll());
  EXPECT_TRUE(walker.GetEntries().empty());
  walker.Find("/Network/", 0, FindFiles::AcceptAll());
  EXPECT_TRUE(walker.GetEntries().empty());
}

TEST(DirCache, AnswersFromMemoryForCachedFolders) {
  std::string root = MakeTree() + "/";
  FindFiles walker(root, 2, FindFiles::AcceptAll());
  DirCache cache;
  cache.AddDirectory(root, walker.GetEntries());

  int64_t size = -1, modified = 0;
  EXPECT_TRUE(cache.FileExists(root + "a.jpg"));
  EXPECT_TRUE(cache.GetFileInfo(root + "sub/b.jpg", nullptr, &modified, &size, nullptr));
  EXPECT_EQ(size, 2);
  EXPECT_GT(modified, 0);
  // Removed from disk after the listing: the cache still answers from memory.
  unlink((root + "a.jpg").c_str());
  EXPECT_TRUE(cache.FileExists(root + "a.jpg"));
  // A file the listing did not have is missing without asking the disk.
  sktest::WriteFile(root + "new.jpg", "n");
  EXPECT_FALSE(cache.FileExists(root + "new.jpg"));
  EXPECT_EQ(cache.Lookup(root + "new.jpg"), 0);
  EXPECT_FALSE(cache.GetFileInfo(root + "new.jpg", nullptr, nullptr, nullptr, nullptr));
  // With folder records left out, a subfolder is reported missing.
  EXPECT_FALSE(cache.FileExists(root + "sub"));
  // A folder never added goes to the disk.
  std::string other = sktest::MakeTempDir("other");
  sktest::WriteFile(other + "/x.jpg", "x");
  EXPECT_EQ(cache.Lookup(other + "/x.jpg"), -1);
  EXPECT_TRUE(cache.FileExists(other + "/x.jpg"));
  EXPECT_TRUE(GetDirCache()->FileExists(other + "/x.jpg"));
}

// Companions left in mixed case (IMG_0001.Xmp) are found in a listed folder with no
// question to the disk; a later listing of the folder is seen.
TEST(DirCache, FindsNamesWithoutRegardToCase) {
  std::string root = sktest::MakeTempDir("case") + "/";
  sktest::WriteFile(root + "IMG_0001.Xmp", "x");
  sktest::WriteFile(root + "img_0002.CR2", "r");
  FindFiles walker(root, 2, FindFiles::AcceptAll());
  DirCache cache;
  cache.AddDirectory(root, walker.GetEntries());
  struct Case {
    const char* asked;
    int answer;
    const char* found;
  };
  for (const Case& c : {Case{"IMG_0001.XMP", 1, "IMG_0001.Xmp"}, Case{"img_0001.xmp", 1, "IMG_0001.Xmp"},
                        Case{"IMG_0002.cr2", 1, "img_0002.CR2"}, Case{"IMG_0003.XMP", 0, ""}}) {
    SCOPED_TRACE(c.asked);
    std::string found;
    EXPECT_EQ(cache.LookupNoCase(root + c.asked, &found), c.answer);
    if (c.answer == 1) {
      EXPECT_EQ(found, root + c.found);
    }
  }
  // Made after the listing: unknown until the folder is listed again.
  sktest::WriteFile(root + "IMG_0003.xmp", "x");
  std::string found;
  EXPECT_EQ(cache.LookupNoCase(root + "IMG_0003.XMP", &found), 0);
  cache.AddDirectory(root, FindFiles(root, 2, FindFiles::AcceptAll()).GetEntries());
  EXPECT_EQ(cache.LookupNoCase(root + "IMG_0003.XMP", &found), 1);
  EXPECT_EQ(found, root + "IMG_0003.xmp");
  EXPECT_EQ(cache.LookupNoCase(sktest::MakeTempDir("unlisted") + "/a.xmp", &found), -1);
}

// Questions move between folders whose paths share a beginning, and a copy of the
// cache answers on its own after the original is gone.
TEST(DirCache, NoCaseAnswersFollowTheFolderAskedAbout) {
  const std::string base = sktest::MakeTempDir("folders") + "/";
  const std::string one = base + "card/", two = base + "card2/";
  mkdir(one.c_str(), 0755);
  mkdir(two.c_str(), 0755);
  sktest::WriteFile(one + "IMG_0001.xmp", "x");
  sktest::WriteFile(two + "IMG_0002.XMP", "x");
  auto cache = std::make_unique<DirCache>();
  cache->AddDirectory(one, FindFiles(one, 2, FindFiles::AcceptAll()).GetEntries());
  cache->AddDirectory(two, FindFiles(two, 2, FindFiles::AcceptAll()).GetEntries());
  struct Case {
    std::string asked;
    int answer;
    std::string found;
  };
  const std::vector<Case> cases = {{one + "img_0001.XMP", 1, one + "IMG_0001.xmp"},
                                   {two + "img_0001.XMP", 0, ""},
                                   {two + "img_0002.xmp", 1, two + "IMG_0002.XMP"},
                                   {one + "img_0002.xmp", 0, ""},
                                   {base + "card3/img_0002.xmp", -1, ""},
                                   {one + "IMG_0001.XMP", 1, one + "IMG_0001.xmp"}};
  for (int round = 0; round < 2; ++round) {
    const DirCache copy(*cache);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.asked);
      std::string found;
      EXPECT_EQ((round == 0 ? *cache : copy).LookupNoCase(c.asked, &found), c.answer);
      EXPECT_EQ(found, c.found);
    }
    if (round == 0) {
      DirCache assigned;
      assigned = *cache;
      cache = std::make_unique<DirCache>(assigned);
    }
  }
}

TEST(DirCache, FolderAddedWithoutSlashNeverAnswersTopLevel) {
  std::string root = MakeTree();
  FindFiles walker(root, 3, FindFiles::AcceptAll());
  DirCache cache;
  cache.AddDirectory(root, walker.GetEntries());  // no trailing "/"
  EXPECT_EQ(cache.Lookup(root + "/a.jpg"), -1);
}

namespace {
std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}
}  // namespace

// `find -type f` neither follows links nor lists them, and lists hidden files and
// the contents of hidden folders: the same rules as flags 2 with the accept-all filter.
TEST(FindFiles, SktoolListingMatchesFind) {
  if (access(sktest::SktoolPath().c_str(), X_OK) != 0) SK_MISSING("sktool (" << sktest::SktoolPath() << ")");
  std::string root = MakeTree();
  sktest::RunResult ours = sktest::Run({sktest::SktoolPath(), "list", root, "--flags", "2"});
  ASSERT_EQ(ours.exitCode, 0) << ours.err;
  sktest::RunResult find = sktest::Run({"find", root, "-type", "f", "-printf", "%P\\n"});
  ASSERT_EQ(find.exitCode, 0) << find.err;
  EXPECT_EQ(SortedLines(ours.out), SortedLines(find.out));
  sktest::RunResult bad = sktest::Run({sktest::SktoolPath(), "list", root, "--flags", "x"});
  EXPECT_NE(bad.exitCode, 0);
}
