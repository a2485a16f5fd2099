// Whole-file writing: the file holds exactly the new bytes, or the old ones after any
// failure.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "Foundation/XMLDocument.h"
#include "TestSupport.h"

namespace {

// Stands in for the wait between tries, so retries cost no time. The count is process-wide and
// TearDown does not clear it, so a test that reads it must zero it first.
std::atomic<int> gSleeps{0};
void CountSleep(unsigned) { ++gSleeps; }

long NoSpace(int, const void*, size_t) {
  errno = ENOSPC;
  return -1;
}

// Writes at most 3 bytes a call, then fails once the first 5 bytes are out.
std::atomic<int> gShortWritten{0};
// The count runs on across calls: 3 bytes, then 6, then the third call fails. A retry that starts
// again fails on its first write, because the count is cleared per case and not per try.
long ShortThenFail(int fd, const void* data, size_t count) {
  if (gShortWritten >= 5) {
    errno = EIO;
    return -1;
  }
  const long n = static_cast<long>(::write(fd, data, count < 3 ? count : 3));
  if (n > 0) gShortWritten += static_cast<int>(n);
  return n;
}

// Short writes that never fail: the loop must deliver every byte.
long Dribble(int fd, const void* data, size_t count) { return static_cast<long>(::write(fd, data, count < 2 ? count : 2)); }

// "ls -A" also lists dot names but leaves out "." and "..", so a hidden work file would be
// counted. The folder goes into single quotes, so its path must not hold one.
size_t EntriesIn(const std::string& dir) {
  auto r = sktest::Run({"sh", "-c", "ls -A '" + dir + "' | wc -l"});
  return static_cast<size_t>(std::stoul(r.out));
}

class WriteStringToFileTest : public ::testing::Test {
 protected:
  // Runs even after an ASSERT has left the test body early, so a failing hook cannot leak into the
  // next test.
  void TearDown() override { SetWriteStringToFileFunctionsForTesting(nullptr, nullptr); }
};

TEST_F(WriteStringToFileTest, TheFileHoldsExactlyTheNewBytes) {
  const std::string dir = sktest::MakeTempDir("wsf");
  const std::string path = dir + "/f";
  // The explicit length 4 keeps both NUL bytes. The long text comes first, so a file that was not
  // cut to the new length would show leftover x's under the shorter ones.
  const std::vector<std::string> cases = {std::string(5000, 'x'), "", std::string("a\0b\0", 4), "short"};
  for (const std::string& bytes : cases) {
    ASSERT_TRUE(WriteStringToFile(bytes, path)) << bytes.size();
    EXPECT_EQ(sktest::ReadFile(path), bytes);
  }
  // No work file is left beside it.
  EXPECT_EQ(EntriesIn(dir), 1u);

  // Seven bytes at two a call take four writes: 2, 2, 2 and 1.
  SetWriteStringToFileFunctionsForTesting(&Dribble, nullptr);
  ASSERT_TRUE(WriteStringToFile("seven b", path));
  EXPECT_EQ(sktest::ReadFile(path), "seven b");
}

TEST_F(WriteStringToFileTest, KeepsThePermissionsOfTheFileItReplaces) {
  const std::string path = sktest::MakeTempDir("wsfmode") + "/f";
  sktest::WriteFile(path, "old");
  // 0640 differs from 0644, the usual result of a new file, and from the 0600 of mkstemp, so a
  // match means the old mode was carried over.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(WriteStringToFile("new", path));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(WriteStringToFileTest, AMissingFolderFailsAfterThreeTriesAndMakesNothing) {
  const std::string dir = sktest::MakeTempDir("wsfmissing");
  gSleeps = 0;
  SetWriteStringToFileFunctionsForTesting(nullptr, &CountSleep);
  EXPECT_FALSE(WriteStringToFile("x", dir + "/no/such/f"));
  EXPECT_EQ(gSleeps.load(), 3);
  // Zero entries means that neither the missing parent folders nor a work file were created.
  EXPECT_EQ(EntriesIn(dir), 0u);
}

TEST_F(WriteStringToFileTest, AFailedWriteLeavesTheOldFileIntact) {
  const std::string dir = sktest::MakeTempDir("wsffail");
  const std::string path = dir + "/f";
  const std::string old = "the old contents of the file";
  struct Case {
    const char* name;
    WriteStringWriteFunction write;
  };
  for (const Case& c : {Case{"ENOSPC", &NoSpace}, Case{"short then EIO", &ShortThenFail}}) {
    // Both the old file and the byte count are set up anew, so the second case does not depend on
    // how the first one ended.
    sktest::WriteFile(path, old);
    gShortWritten = 0;
    SetWriteStringToFileFunctionsForTesting(c.write, &CountSleep);
    EXPECT_FALSE(WriteStringToFile("new bytes that never fully arrive", path)) << c.name;
    SetWriteStringToFileFunctionsForTesting(nullptr, nullptr);
    EXPECT_EQ(sktest::ReadFile(path), old) << c.name;
    // One entry is the old file itself; a work file left by a failed try would make it two.
    EXPECT_EQ(EntriesIn(dir), 1u) << c.name;
  }
}

}  // namespace
