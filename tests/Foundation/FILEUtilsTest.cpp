/*
 * Exercises the functions that change files on disk: patches, shifting a tail, replacing a span,
 * and copying, moving, truncating and deleting. The usual path is to write a known file, run one
 * operation, then compare its status, the bytes and often the directory listing with a result
 * computed in memory. Failures are simulated by hooks that stand in for the write and sync calls;
 * their counters and flags are globals, so a test sets them before installing a hook and removes
 * the hook afterwards. The last test drives the same kind of work through the command line tool.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/FILEUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/VTFileIO.h"
#include "TestSupport.h"
#include "FileAccessSupport.h"

namespace fs = std::filesystem;

namespace {

// The i / 256 term makes neighbouring 256-byte blocks differ: byte 0 is 0 and byte 256 is 1.
// Without it the pattern would repeat every 256 bytes, and a block moved by that distance would
// look untouched.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 13 + i / 256) & 0xFF);
  return bytes;
}

struct timespec MTimeSpecOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mtim;
}

// The iterator also returns names that begin with a dot, so a leftover work file shows up in the
// listing.
std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// The test hook: a write that fails like a full disk after `allowed` calls.
int gWritesAllowed = 0;
// The counter drops on every call, failed ones too, so it must be set anew before each use. A
// 300-byte request lands 150 bytes and a retry with the other 150 lands 75; requests of up to 7
// bytes go through whole, which lets such a loop finish.
ssize_t FailingWrite(int fd, const void* data, size_t count) {
  if (gWritesAllowed-- <= 0) {
    errno = ENOSPC;
    return -1;
  }
  // Short writes too, so the retry of partial writes is exercised.
  return ::write(fd, data, count > 7 ? count / 2 : count);
}

class FILEUtilsTest : public ::testing::Test {
 protected:
  // A failed ASSERT leaves the test body before its own reset, and the hooks would then stay in
  // force for the next test.
  void TearDown() override {
    FILESetWriteFunctionForTesting(nullptr);
    FILESetSyncFunctionForTesting(nullptr);
  }
};

int FailingSync(int) {
  errno = EIO;
  return -1;
}

// A write that lands half its bytes and then fails, once; later writes go through.
bool gFailedOnce = false;
// The caller sees -1 although half the bytes are already in the file, so it cannot tell from the
// result how much to restore. Since later calls write normally, putting the old bytes back can
// succeed.
ssize_t HalfThenFailOnce(int fd, const void* data, size_t count) {
  if (gFailedOnce) return ::write(fd, data, count);
  gFailedOnce = true;
  if (::write(fd, data, count / 2) < 0) return -1;
  errno = EIO;
  return -1;
}

// A write that lands half its bytes and then the process dies: nothing after it
// reaches the file.
ssize_t HalfThenDie(int fd, const void* data, size_t count) {
  // Once the flag is set the left side is false and no further write takes place, so bytes that
  // reached the target could not be put back. A file can stay old under this hook only if the
  // write went somewhere else.
  if (!gFailedOnce && ::write(fd, data, count / 2) < 0) return -1;
  gFailedOnce = true;
  errno = EIO;
  return -1;
}

}  // namespace

// Patches land as one span: a write that fails part way (the old bytes put back),
// a failed sync (reported as such, the new bytes there), a span over more than one
// sector (through the work file: a write that dies half way leaves the file old)
// and a patch past the end (nothing written).
TEST_F(FILEUtilsTest, WritePatchesLeavesTheFileOldOrNew) {
  const std::string original(200000, 'o');
  // The distance between the patches picks the path. Offsets 10 to 302 stay within the first 512
  // bytes, while 500 to 522 cross the border at 512. In the last row the second patch would end at
  // 199999 + 2 = 200001, one past the file, and the first patch must not land either.
  const struct {
    const char* name;
    std::vector<FILEPatch> patches;
    int writesAllowed;  // -1: no hook; -2: half a write, then one failure; -3: half a write, then none
    bool failSync;
    int status;
    bool changed;
  } cases[] = {
      {"in place", {{10, "ab"}, {300, "cd"}}, -1, false, kFILENoErr, true},
      {"write fails half way", {{10, "ab"}, {300, "cd"}}, -2, false, kFILEWriteErr, false},
      {"sync fails", {{10, "ab"}, {300, "cd"}}, -1, true, kFILESyncErr, true},
      {"two sectors", {{500, "ab"}, {520, "cd"}}, -1, false, kFILENoErr, true},
      {"two sectors, the write dies half way", {{500, "ab"}, {520, "cd"}}, -3, false, kFILEWriteErr, false},
      {"wide span", {{10, "ab"}, {150000, "cd"}}, -1, false, kFILENoErr, true},
      {"wide span, write fails", {{10, "ab"}, {150000, "cd"}}, 1, false, kFILEWriteErr, false},
      {"past the end", {{10, "ab"}, {199999, "cd"}}, -1, false, kFILEParamErr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = sktest::MakeTempDir("patches") + "/f.bin";
    sktest::WriteFile(path, original);
    // Both half-write hooks share this flag, and a row that used one leaves it true. Without the
    // reset the next such row would get no half write.
    gFailedOnce = false;
    if (c.writesAllowed == -2) FILESetWriteFunctionForTesting(&HalfThenFailOnce);
    if (c.writesAllowed == -3) FILESetWriteFunctionForTesting(&HalfThenDie);
    if (c.writesAllowed >= 0) {
      gWritesAllowed = c.writesAllowed;
      FILESetWriteFunctionForTesting(&FailingWrite);
    }
    if (c.failSync) FILESetSyncFunctionForTesting(&FailingSync);
    EXPECT_EQ(FILEWritePatches(path.c_str(), c.patches), c.status);
    // A row with -1 installs nothing and counts on real writes, so the hooks of this row must be
    // gone before the next one starts.
    FILESetWriteFunctionForTesting(nullptr);
    FILESetSyncFunctionForTesting(nullptr);
    std::string expected = original;
    if (c.changed)
      for (const FILEPatch& p : c.patches) expected.replace(size_t(p.offset), p.bytes.size(), p.bytes);
    // The comparison sits inside EXPECT_TRUE so that a mismatch does not print two strings of
    // 200000 bytes.
    EXPECT_TRUE(sktest::ReadFile(path) == expected);
    EXPECT_EQ(Entries(fs::path(path).parent_path().string()), std::set<std::string>{"f.bin"});
  }
}

TEST_F(FILEUtilsTest, MakeRoomShiftsTheTailByteForByte) {
  const std::string dir = sktest::MakeTempDir("room");
  const std::string old = Pattern(5000);
  // The move covers bytes 1000 up to, not including, 5000. Shifted by 100 they end at 5100 and the
  // file grows; shifted by -100 they end at 4900, and the size stays 5000 because the function
  // does not truncate.
  struct Case {
    int32_t shift;
    size_t expectedSize;
  } cases[] = {{100, 5100}, {-100, 5000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shift);
    const std::string path = dir + "/f" + std::to_string(c.shift) + ".bin";
    sktest::WriteFile(path, old);
    VTFILE* file = vtfopen(path.c_str(), "r+b", false, true);
    ASSERT_NE(file, nullptr);
    // Reads first, so the move runs on a handle with a warm cache.
    char head[16];
    ASSERT_TRUE(vtfread(file, head, sizeof head));
    ASSERT_EQ(FILEMakeRoomInFile(file, 1000, 5000, c.shift), kFILENoErr);
    // Closing comes before reading back by path, so the check does not depend on anything the
    // handle may still hold.
    vtfclose(file);
    const std::string now = sktest::ReadFile(path);
    ASSERT_EQ(now.size(), c.expectedSize);
    if (c.shift > 0) {
      EXPECT_EQ(now.substr(0, 1100), old.substr(0, 1100));  // the gap keeps its old bytes
      EXPECT_EQ(now.substr(1100), old.substr(1000));
    } else {
      EXPECT_EQ(now.substr(0, 900), old.substr(0, 900));
      EXPECT_EQ(now.substr(900, 4000), old.substr(1000, 4000));
      EXPECT_EQ(now.substr(4900), old.substr(4900));  // the old tail stays for the caller to cut
    }
  }
  const std::string path = dir + "/same.bin";
  sktest::WriteFile(path, old);
  VTFILE* file = vtfopen(path.c_str(), "r+b", false, true);
  ASSERT_NE(file, nullptr);
  // The third argument is an end position, not a length: equal to the start it means nothing to
  // move, which succeeds, and below the start it is refused. A shift of 0 also succeeds.
  EXPECT_EQ(FILEMakeRoomInFile(file, 1000, 1000, 50), kFILENoErr);
  EXPECT_EQ(FILEMakeRoomInFile(file, 2000, 1000, 50), kFILEParamErr);
  EXPECT_EQ(FILEMakeRoomInFile(file, 1000, 2000, 0), kFILENoErr);
  EXPECT_EQ(FILEMakeRoomInFile(nullptr, 0, 10, 5), kFILEParamErr);
  vtfclose(file);
  EXPECT_EQ(sktest::ReadFile(path).substr(0, 1050), old.substr(0, 1050));
}

TEST_F(FILEUtilsTest, ReplaceSpanKeepsModeOwnerAttributesAndLeavesNoWorkFile) {
  const std::string dir = sktest::MakeTempDir("replace");
  const std::string path = dir + "/photo.jpg";
  const std::string old = Pattern(70000);
  sktest::WriteFile(path, old);
  chmod(path.c_str(), 0640);
  // Not every file system takes user attributes. The result is kept so that the later check runs
  // only where the attribute was really set.
  const bool xattrs = setxattr(path.c_str(), "user.skarda.label", "5", 1, 0) == 0;
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);

  const std::string fresh(20, 'N');
  // The ten old bytes give way to twenty new ones, so the tail has to move from offset 10 to 20.
  ASSERT_EQ(FILEReplaceDataInFile(path.c_str(), 0, 10, 20, fresh.data()), kFILENoErr);
  EXPECT_EQ(sktest::ReadFile(path), fresh + old.substr(10));
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file took the name in one step
  EXPECT_EQ(Entries(dir), std::set<std::string>{"photo.jpg"});
  if (xattrs) {
    char value[4] = {};
    EXPECT_EQ(getxattr(path.c_str(), "user.skarda.label", value, sizeof value), 1);
    EXPECT_EQ(value[0], '5');
  }

  // A read-only photo stays read-only.
  chmod(path.c_str(), 0444);
  // An old length of 0 makes this a pure insertion at offset 5. Putting a new file under the name
  // needs write permission on the directory, not on the old file, so mode 0444 does not stand in
  // the way.
  ASSERT_EQ(FILEReplaceDataInFile(path.c_str(), 5, 0, 3, "abc"), kFILENoErr);
  EXPECT_EQ(sktest::ModeOf(path), 0444u);
  EXPECT_EQ(sktest::ReadFile(path), fresh.substr(0, 5) + "abc" + fresh.substr(5) + old.substr(10));
}

TEST_F(FILEUtilsTest, ReplaceSpanOfAWriteOnlyFileKeepsItsMode) {
  char templ[] = "/tmp/skfileutils.XXXXXX";
  const std::string dir = mkdtemp(templ);
  // mkdtemp creates the directory for its owner alone; the unprivileged user must be able to
  // create files in it.
  chmod(dir.c_str(), 0777);
  const std::string path = dir + "/w.jpg";
  bool ok = false;
  bool ran = sktest::RunAsNobody(
      [&] {
        sktest::WriteFile(path, "0123456789");
        // With mode 0200 even the owner cannot open the file for reading, yet the rewrite has to
        // carry over the old bytes 1 to 9. Root ignores these bits, which is why the body runs as
        // another user. The mode is compared before 0600 is set, and 0600 is needed to read the
        // result.
        if (chmod(path.c_str(), 0200) != 0) return false;
        if (FILEReplaceDataInFile(path.c_str(), 0, 1, 1, "X") != kFILENoErr || sktest::ModeOf(path) != 0200) return false;
        chmod(path.c_str(), 0600);
        return sktest::ReadFile(path) == "X123456789";
      },
      ok);
  // Removal comes before the skip, so the directory is gone whether or not the body could run.
  fs::remove_all(dir);
  if (!ran) SK_SKIP_ENVIRONMENT("cannot run as an unprivileged user here");
  EXPECT_TRUE(ok);
}

TEST_F(FILEUtilsTest, ReplaceSpanCases) {
  const std::string dir = sktest::MakeTempDir("cases");
  const std::string old = Pattern(30000);
  // A span may touch the end of the file but not pass it: 30000 + 0 and 29990 + 10 are accepted,
  // 29990 + 11 = 30001 is not. Replacing all 30000 bytes with nothing leaves an empty file, not a
  // missing one.
  struct Case {
    int64_t offset;
    uint32_t oldLength;
    std::string bytes;
    int status;
  } cases[] = {
      {12345, 100, std::string(7, 'm'), kFILENoErr},      // shrink in the middle
      {12345, 7, std::string(5000, 'g'), kFILENoErr},     // grow in the middle
      {30000, 0, "tail", kFILENoErr},                     // append at the end
      {29990, 10, "", kFILENoErr},                        // cut the end
      {0, 30000, "", kFILENoErr},                         // everything
      {29990, 11, "x", kFILEParamErr},                    // beyond the end
      {-1, 0, "x", kFILEParamErr},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    const std::string path = dir + "/c" + std::to_string(n++) + ".bin";
    sktest::WriteFile(path, old);
    EXPECT_EQ(FILEReplaceDataInFile(path.c_str(), c.offset, c.oldLength, static_cast<uint32_t>(c.bytes.size()),
                                    c.bytes.data()),
              c.status);
    std::string expected = old;
    if (c.status == kFILENoErr) expected.replace(static_cast<size_t>(c.offset), c.oldLength, c.bytes);
    EXPECT_EQ(sktest::ReadFile(path), expected);
  }
  // Null arguments are parameter errors, here a null path and null data with a length of 1. A
  // missing file and a directory count as source errors instead.
  EXPECT_EQ(FILEReplaceDataInFile(nullptr, 0, 0, 1, "x"), kFILEParamErr);
  EXPECT_EQ(FILEReplaceDataInFile((dir + "/c0.bin").c_str(), 0, 0, 1, nullptr), kFILEParamErr);
  EXPECT_EQ(FILEReplaceDataInFile((dir + "/missing.bin").c_str(), 0, 0, 1, "x"), kFILESourceErr);
  EXPECT_EQ(FILEReplaceDataInFile(dir.c_str(), 0, 0, 1, "x"), kFILESourceErr);
  // One file per row and nothing more: refused calls leave no work file, and the call on
  // missing.bin does not create it.
  EXPECT_EQ(Entries(dir).size(), static_cast<size_t>(n));
}

// Patches before the replaced span land with it in the one new file; any patch that
// overlaps another or reaches into the span refuses the whole rewrite.
TEST_F(FILEUtilsTest, RewriteWithPatchesCases) {
  const std::string dir = sktest::MakeTempDir("patches");
  const std::string old = Pattern(30000);
  // Patch offsets refer to the old file, and a patch may end exactly where the span begins: 29996
  // + 4 = 30000 passes, 24998 + 4 = 25002 reaches into a span at 25000. In the overlap row "link"
  // covers 4 to 7 and the second patch starts at 6.
  struct Case {
    std::vector<FILEPatch> patches;
    int64_t offset;
    uint32_t oldLength;
    std::string bytes;
    int status;
  } cases[] = {
      {{{20000, "late"}, {4, "link"}, {0, ""}}, 25000, 5000, std::string(9000, 't'), kFILENoErr},  // any order
      {{{4, "link"}}, 30000, 0, "", kFILENoErr},                                                   // patches only
      {{{29996, "edge"}}, 30000, 0, "more", kFILENoErr},                                           // up to the span
      {{{4, "link"}, {6, "xx"}}, 25000, 0, "t", kFILEParamErr},                                    // overlap
      {{{24998, "into"}}, 25000, 10, "t", kFILEParamErr},                                          // into the span
      {{{-1, "x"}}, 25000, 0, "t", kFILEParamErr},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    const std::string path = dir + "/p" + std::to_string(n++) + ".bin";
    sktest::WriteFile(path, old);
    EXPECT_EQ(FILERewriteFile(path.c_str(), c.patches, c.offset, c.oldLength, static_cast<uint32_t>(c.bytes.size()),
                              c.bytes.data()),
              c.status);
    std::string expected = old;
    if (c.status == kFILENoErr) {
      // The order of these two steps does not matter: accepted patches lie before the span and
      // keep the length, so replacing the span does not move them.
      expected.replace(static_cast<size_t>(c.offset), c.oldLength, c.bytes);
      for (const FILEPatch& p : c.patches) expected.replace(static_cast<size_t>(p.offset), p.bytes.size(), p.bytes);
    }
    EXPECT_EQ(sktest::ReadFile(path), expected);
  }
  EXPECT_EQ(Entries(dir).size(), static_cast<size_t>(n));
}

TEST_F(FILEUtilsTest, FailedWriteKeepsTheOldBytesModeAndTimes) {
  const std::string dir = sktest::MakeTempDir("fail");
  const std::string path = dir + "/photo.jpg";
  const std::string old = Pattern(50000);
  // A larger allowance lets the rewrite get further before the simulated full disk stops it. With
  // 0 the very first write fails.
  for (int allowed : {0, 6, 15, 22, 30}) {  // in the head, the new bytes and the tail
    SCOPED_TRACE(allowed);
    sktest::WriteFile(path, old);
    chmod(path.c_str(), 0444);
    // A fixed time far in the past reveals a write to the original even when its bytes end up
    // equal. It is set last, since writing the file would replace it with the current time.
    struct timespec t[2] = {{1234567890, 0}, {1234567890, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, 0), 0);
    gWritesAllowed = allowed;
    FILESetWriteFunctionForTesting(&FailingWrite);
    // The temporary string lives until the whole comparison has been evaluated, so its data stays
    // valid during the call.
    EXPECT_EQ(FILEReplaceDataInFile(path.c_str(), 20000, 100, 300, std::string(300, 'z').data()), kFILEWriteErr);
    FILESetWriteFunctionForTesting(nullptr);
    EXPECT_EQ(sktest::ReadFile(path), old);
    EXPECT_EQ(sktest::ModeOf(path), 0444u);
    EXPECT_EQ(MTimeSpecOf(path).tv_sec, 1234567890);
    EXPECT_EQ(Entries(dir), std::set<std::string>{"photo.jpg"});
    // The next round writes the same path again, which mode 0444 would refuse to an ordinary user.
    chmod(path.c_str(), 0644);
  }
  // With writes that are merely short, the replacement still completes.
  gWritesAllowed = 1000000;
  FILESetWriteFunctionForTesting(&FailingWrite);
  EXPECT_EQ(FILEReplaceDataInFile(path.c_str(), 20000, 100, 3, "zzz"), kFILENoErr);
  FILESetWriteFunctionForTesting(nullptr);
  std::string expected = old;
  expected.replace(20000, 100, "zzz");
  EXPECT_EQ(sktest::ReadFile(path), expected);
}

TEST_F(FILEUtilsTest, PlantedWorkFileNamesAreNeverFollowed) {
  const std::string dir = sktest::MakeTempDir("planted");
  const std::string victim = sktest::MakeTempDir("victim") + "/precious.txt";
  sktest::WriteFile(victim, "do not touch");
  const std::string path = dir + "/photo.jpg";
  sktest::WriteFile(path, Pattern(1000));
  // The next few names the rewrite would pick, planted as links to another file.
  const int32_t next = NextSequenceNumber() + 1;
  for (int32_t i = next; i < next + 5; ++i) {
    const std::string name = dir + "/." + std::to_string(i) + "_replace_temp.tmp";
    ASSERT_EQ(symlink(victim.c_str(), name.c_str()), 0);
  }
  // Opening a planted name in the ordinary way would follow the link and write into the victim.
  // The rewrite has to pass over the taken names and still succeed.
  ASSERT_EQ(FILEReplaceDataInFile(path.c_str(), 0, 0, 2, "ok"), kFILENoErr);
  EXPECT_EQ(sktest::ReadFile(victim), "do not touch");
  EXPECT_EQ(sktest::ReadFile(path), "ok" + Pattern(1000));
  EXPECT_EQ(Entries(dir).size(), 6u);  // the photo and the five planted links, nothing else
}

TEST_F(FILEUtilsTest, ReplaceThroughALinkRewritesTheFileAndKeepsTheLink) {
  const std::string dir = sktest::MakeTempDir("link");
  sktest::WriteFile(dir + "/real.jpg", "0123456789");
  // A relative link target is resolved from the directory of the link, so the bare name is enough
  // here.
  ASSERT_EQ(symlink("real.jpg", (dir + "/alias.jpg").c_str()), 0);
  // Bytes 2 to 4, "234", become "X". Renaming a work file onto alias.jpg itself would turn the
  // link into a regular file and leave real.jpg old, so the link has to be resolved first.
  ASSERT_EQ(FILEReplaceDataInFile((dir + "/alias.jpg").c_str(), 2, 3, 1, "X"), kFILENoErr);
  EXPECT_TRUE(fs::is_symlink(dir + "/alias.jpg"));
  EXPECT_EQ(sktest::ReadFile(dir + "/real.jpg"), "01X56789");
  EXPECT_EQ(Entries(dir), (std::set<std::string>{"alias.jpg", "real.jpg"}));
}

// The steps build on each other: a.jpg is cut to "abc" before it is copied, the copy is then
// moved, and a.jpg is deleted last.
TEST_F(FILEUtilsTest, SmallOperations) {
  const std::string dir = sktest::MakeTempDir("small");
  const std::string a = dir + "/a.jpg";
  sktest::WriteFile(a, "abcdef");
  // This call reports success without creating the destination.
  EXPECT_EQ(FILECopyResourceFork(a.c_str(), (dir + "/b.jpg").c_str()), kFILENoErr);
  EXPECT_FALSE(fs::exists(dir + "/b.jpg"));
  EXPECT_EQ(FILECopyResourceFork(nullptr, a.c_str()), kFILEParamErr);

  EXPECT_EQ(FILETruncateFile(a.c_str(), 3), kFILENoErr);
  EXPECT_EQ(sktest::ReadFile(a), "abc");
  EXPECT_EQ(FILETruncateFile((dir + "/none").c_str(), 3), kFILEWriteErr);
  EXPECT_EQ(FILETruncateFile(nullptr, 3), kFILEParamErr);

  ASSERT_EQ(FILECopyFile(a.c_str(), (dir + "/c.jpg").c_str()), kFILENoErr);
  EXPECT_EQ(sktest::ReadFile(dir + "/c.jpg"), "abc");
  EXPECT_EQ(FILECopyFile((dir + "/none").c_str(), (dir + "/d.jpg").c_str()), kFILEWriteErr);
  // Unlike a plain rename, which would replace the target, the move refuses a name that exists.
  // The source stays in place, and the next call moves it.
  EXPECT_EQ(FILEMoveFile((dir + "/c.jpg").c_str(), a.c_str()), kFILEMoveErr);  // a.jpg is taken
  ASSERT_EQ(FILEMoveFile((dir + "/c.jpg").c_str(), (dir + "/e.jpg").c_str()), kFILENoErr);
  EXPECT_FALSE(fs::exists(dir + "/c.jpg"));

  // Starting from true proves that the function stores its answer; a call that left the flag alone
  // would fail the check below.
  bool flag = true;
  EXPECT_EQ(FILEIsReadOnly(a.c_str(), &flag), kFILENoErr);
  EXPECT_FALSE(flag);
  EXPECT_EQ(FILEIsReadOnly(nullptr, &flag), kFILEParamErr);
  flag = true;
  EXPECT_EQ(FILEIsLocked(a.c_str(), &flag), kFILENoErr);
  EXPECT_FALSE(flag);
  EXPECT_EQ(FILEIsLocked(a.c_str(), nullptr), kFILEParamErr);

  // Removing a name depends on the directory's permissions, so a read-only file can be deleted.
  // The second delete finds nothing and reports an error.
  chmod(a.c_str(), 0444);
  EXPECT_EQ(FILEDeleteFile(a.c_str()), kFILENoErr);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_EQ(FILEDeleteFile(a.c_str()), kFILEDeleteErr);
  EXPECT_EQ(FILEDeleteFile(nullptr), kFILEParamErr);
}

TEST_F(FILEUtilsTest, SktoolCopyAndReplaceSpan) {
  const std::string dir = sktest::MakeTempDir("sktool");
  const std::string a = dir + "/a.jpg";
  const std::string camera = sktest::TestDataPath("jpeg/exif");
  std::string bytes = Pattern(4000);
  // A sample file is used when the test data is present; otherwise the generated pattern remains
  // and the test still runs.
  if (!camera.empty()) {
    for (auto& e : fs::directory_iterator(camera)) {
      if (e.is_regular_file()) {
        bytes = sktest::ReadFile(e.path().string());
        break;
      }
    }
  }
  sktest::WriteFile(a, bytes);
  chmod(a.c_str(), 0604);
  struct timespec t[2] = {{1111111111, 0}, {1111111111, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, a.c_str(), t, 0), 0);
  const bool xattrs = setxattr(a.c_str(), "user.skarda.label", "4", 1, 0) == 0;

  auto r = sktest::Run({sktest::SktoolPath(), "copy", a, dir + "/b.jpg"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // This prints the modification time in seconds and the octal mode, one line per file. The first
  // line shows that copying left the source alone, the second that the copy took over both values.
  auto st = sktest::Run({"stat", "-c", "%Y %a", a, dir + "/b.jpg"});
  EXPECT_EQ(st.out, "1111111111 604\n1111111111 604\n");
  if (xattrs) {
    char value[4] = {};
    EXPECT_EQ(getxattr((dir + "/b.jpg").c_str(), "user.skarda.label", value, sizeof value), 1);
  }

  // The arguments are offset, old length and the new bytes in hex. Four bytes give way to five, so
  // the file grows by one.
  r = sktest::Run({sktest::SktoolPath(), "replace-span", dir + "/b.jpg", "2", "4", "deadbeef00"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string expected = bytes;
  // The explicit length is needed because the last byte is zero; built from the literal alone, the
  // string would end after four bytes.
  expected.replace(2, 4, std::string("\xde\xad\xbe\xef\x00", 5));
  sktest::WriteFile(dir + "/expected.bin", expected);
  EXPECT_EQ(sktest::Run({"cmp", dir + "/b.jpg", dir + "/expected.bin"}).exitCode, 0);
  EXPECT_EQ(Entries(dir), (std::set<std::string>{"a.jpg", "b.jpg", "expected.bin"}));

  // Text that is not hex and an offset far past the end must both give a nonzero exit code. The
  // comparison after them shows that neither call changed the file.
  EXPECT_NE(sktest::Run({sktest::SktoolPath(), "replace-span", dir + "/b.jpg", "2", "4", "xyz"}).exitCode, 0);
  EXPECT_NE(sktest::Run({sktest::SktoolPath(), "replace-span", dir + "/b.jpg", "999999999", "4", "00"}).exitCode, 0);
  EXPECT_EQ(sktest::Run({"cmp", dir + "/b.jpg", dir + "/expected.bin"}).exitCode, 0);
}
