// The log file: line format, banner, lines held until the disk-cache folder is
// known, the 10 MiB cut and concurrent writers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/AppFolders.h"
#include "Foundation/ProcessStateForTesting.h"
#include "Foundation/SKLog.h"
#include "TestSupport.h"

namespace {

const std::string kStars(80, '*');
// Matches the three bracketed fields that open a log line. Day and month names are spelled out in
// English, so a timestamp made with a German locale, where Monday is "Mo", does not match.
const char* kPrefix =
    R"(\[(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun) (?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)-\d{2}-\d{4} \d{2}:\d{2}:\d{2}\.\d{3}\]\[[0-9a-f]{8,}\]\[\d{7,}\])";

// Splits at newlines and drops them. Empty lines are kept and an unfinished last line counts, so
// "a\n\nb" gives three lines, "a\n" gives one and empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    out.push_back(text.substr(start, nl - start));
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

// Counts only lines that are exactly the 80 stars. A banner has five of them plus a version line,
// so one banner adds 5 here and 6 to the total line count.
int CountStarLines(const std::string& text) {
  int n = 0;
  for (const std::string& l : Lines(text)) n += l == kStars;
  return n;
}

// Answers -1 when stat fails, which keeps a missing file apart from an empty one.
int64_t FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

// A sparse file of `size` bytes with the given bytes at the given offsets.
void MakeSparseFile(const std::string& path, int64_t size, const std::vector<std::pair<int64_t, char>>& marks) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // Sets the length without writing data; the gaps read as zeros, so a file over 10 MiB costs
  // little. The marks must lie below size or the file would grow.
  ASSERT_EQ(ftruncate(fileno(f), off_t(size)), 0);
  for (auto [offset, c] : marks) {
    ASSERT_EQ(fseeko(f, off_t(offset), SEEK_SET), 0);
    ASSERT_EQ(std::fputc(c, f), c);
  }
  std::fclose(f);
}

// Directory order is unspecified, so compare the result as a whole only when at most one name is
// expected.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

// Gives 0 if the file cannot be opened and char(EOF) past its end; neither equals the letters the
// tests look for.
char ByteAt(const std::string& path, int64_t offset) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  fseeko(f, off_t(offset), SEEK_SET);
  int c = std::fgetc(f);
  std::fclose(f);
  return char(c);
}

// The main log and the disk-cache folder are the process's; each case starts them
// as a fresh run would.
class LogFile : public ::testing::Test {
 protected:
  // Resetting on both sides keeps a folder or held lines left by an earlier test out of this one,
  // and this one's out of whatever runs next in the process.
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    SKLibUtils::SetDiskCachePath("");
    SKResetMainLoggerForTesting();
  }
};

}  // namespace

TEST_F(LogFile, LineFormatIsCLocaleWithBannerFirst) {
  // A null result leaves the locale as it was, and the test goes on with weaker coverage. With
  // German active, a locale-dependent format would write 1,500000.
  bool german = std::setlocale(LC_ALL, "de_DE.utf8") != nullptr;
  std::string dir = sktest::MakeTempDir("log");
  SKLogger logger("test.log", dir.c_str());
  char buffer[kSKLogBufferSize];
  SKLogFormat(buffer, sizeof buffer, "value %.6f", 1.5);
  logger.Write(buffer);
  logger.Write("ends in newline\n");
  logger.Write("");
  // Restored only after the writes, so that each of them ran under the German locale, and before
  // the checks, so that these do not.
  std::setlocale(LC_ALL, "C");

  std::vector<std::string> lines = Lines(sktest::ReadFile(dir + "/test.log"));
  // Six banner lines and three messages. The message that ends in a newline gets no second one,
  // and the empty message still makes a line of its own, a prefix and a space.
  ASSERT_EQ(lines.size(), 9u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(lines[i], kStars);
  EXPECT_TRUE(std::regex_match(lines[5], std::regex(R"(Skarda version 5\.0\.0\.0 build \d+ \([0-9a-z]+\))")))
      << lines[5];
  EXPECT_TRUE(std::regex_match(lines[6], std::regex(std::string(kPrefix) + " value 1\\.500000"))) << lines[6];
  EXPECT_TRUE(std::regex_match(lines[7], std::regex(std::string(kPrefix) + " ends in newline"))) << lines[7];
  EXPECT_TRUE(std::regex_match(lines[8], std::regex(std::string(kPrefix) + " "))) << lines[8];
  if (!german) SK_MISSING("the de_DE.UTF-8 locale (checked in the C locale only)");
}

TEST_F(LogFile, MessageCarriesSourceBaseNameAndLine) {
  std::string dir = sktest::MakeTempDir("cache");
  SKLibUtils::SetDiskCachePath(dir);
  SKLogMessage("/some/where/Source/Foundation/Thing.cpp", 42, "$Revision$", "hello");
  SKLogMessage("NoSlash.cpp", 7, "$Revision$", "plain");
  // The macro supplies this file's own name and line; the pattern accepts any line number, so
  // edits above do not break it.
  SKLog("macro %d", 3);
  std::vector<std::string> lines = Lines(sktest::ReadFile(dir + "/SK.log"));
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_TRUE(std::regex_match(lines[6], std::regex(std::string(kPrefix) + " Thing\\.cpp:42 hello"))) << lines[6];
  EXPECT_TRUE(std::regex_match(lines[7], std::regex(std::string(kPrefix) + " NoSlash\\.cpp:7 plain"))) << lines[7];
  EXPECT_TRUE(std::regex_match(lines[8], std::regex(std::string(kPrefix) + " LogFileTest\\.cpp:\\d+ macro 3")))
      << lines[8];
}

TEST_F(LogFile, BannerOncePerLoggerPerRun) {
  std::string dir = sktest::MakeTempDir("log");
  {
    SKLogger first("same.log", dir.c_str());
    first.Write("one");
    first.Write("two");
  }
  std::string text = sktest::ReadFile(dir + "/same.log");
  EXPECT_EQ(CountStarLines(text), 5);
  // Six banner lines and two messages: the second Write adds no banner.
  EXPECT_EQ(Lines(text).size(), 8u);
  SKLogger second("same.log", dir.c_str());  // the next run of the program
  second.Write("three");
  text = sktest::ReadFile(dir + "/same.log");
  EXPECT_EQ(CountStarLines(text), 10);
  // The 8 lines already there, then a new banner of 6 and one message; a new logger appends and
  // does not overwrite.
  EXPECT_EQ(Lines(text).size(), 15u);
}

TEST_F(LogFile, LinesWaitForTheDiskCacheFolderThenFollowTheBanner) {
  std::string dir = sktest::MakeTempDir("cache");
  // The test depends on starting with no folder, otherwise the early lines would be written at
  // once.
  ASSERT_EQ(SKLibUtils::GetDiskCachePath(), "");
  SKLogRaw("early one");
  SKLogRaw("early two");
  EXPECT_EQ(SKGetMainLogger().GetFilePath(), "");
  SKLibUtils::SetDiskCachePath(dir);
  EXPECT_EQ(FileSize(dir + "/SK.log"), -1);  // nothing written until the next line
  SKLogRaw("late");
  std::vector<std::string> lines = Lines(sktest::ReadFile(dir + "/SK.log"));
  // The banner comes first although the held lines are older, and those keep their order ahead of
  // the line that triggered the write.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], kStars);
  EXPECT_TRUE(std::regex_match(lines[6], std::regex(std::string(kPrefix) + " early one")));
  EXPECT_TRUE(std::regex_match(lines[7], std::regex(std::string(kPrefix) + " early two")));
  EXPECT_TRUE(std::regex_match(lines[8], std::regex(std::string(kPrefix) + " late")));
}

TEST_F(LogFile, EmptyFileNameDropsEverything) {
  std::string dir = sktest::MakeTempDir("log");
  SKLogger logger("", dir.c_str());
  logger.Write("gone");
  EXPECT_EQ(logger.GetFilePath(), "");
  EXPECT_TRUE(FilesIn(dir).empty());
}

TEST_F(LogFile, FileOfExactlyTenMiBStaysWhole) {
  std::string dir = sktest::MakeTempDir("log");
  std::string path = dir + "/big.log";
  // The marks sit on the first and last bytes, so a cut of even one byte would remove the A. The
  // limit itself is still allowed.
  MakeSparseFile(path, kSKLogMaxFileSize, {{0, 'A'}, {kSKLogMaxFileSize - 1, 'Z'}});
  SKLogger logger("big.log", dir.c_str());
  logger.Write("after");
  EXPECT_EQ(ByteAt(path, 0), 'A');
  EXPECT_EQ(ByteAt(path, kSKLogMaxFileSize - 1), 'Z');
  EXPECT_GT(FileSize(path), kSKLogMaxFileSize);
}

TEST_F(LogFile, OneByteMoreKeepsTheLastTenMiB) {
  std::string dir = sktest::MakeTempDir("log");
  std::string path = dir + "/big.log";
  // One byte over the limit, so exactly one goes: A is dropped, B moves from offset 1 to 0, and Z
  // moves from the limit to the limit minus 1.
  MakeSparseFile(path, kSKLogMaxFileSize + 1, {{0, 'A'}, {1, 'B'}, {kSKLogMaxFileSize, 'Z'}});
  SKLogger logger("big.log", dir.c_str());
  logger.Write("after");
  int64_t size = FileSize(path);
  EXPECT_EQ(ByteAt(path, 0), 'B');
  EXPECT_EQ(ByteAt(path, kSKLogMaxFileSize - 1), 'Z');
  // The cut is done once per run: the file now grows past 10 MiB again.
  logger.Write("again");
  EXPECT_GT(FileSize(path), size);
  EXPECT_EQ(ByteAt(path, 0), 'B');
  // The kept old bytes fill exactly the first 10 MiB, so the rest is what this run appended. Five
  // star lines there show that the banner was written after the cut, and only once.
  std::string tail = sktest::ReadFile(path).substr(size_t(kSKLogMaxFileSize));
  EXPECT_EQ(CountStarLines(tail), 5);
  // No work file is left beside the log.
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"big.log"});
}

TEST_F(LogFile, TrimLeavesAShortFileAlone) {
  std::string dir = sktest::MakeTempDir("log");
  std::string path = dir + "/small.log";
  sktest::WriteFile(path, "old text\n");
  SKLogger logger("small.log", dir.c_str());
  // Called directly with no Write before it, so no banner is added and the content can be compared
  // whole.
  logger.TrimLogFile(path);
  EXPECT_EQ(sktest::ReadFile(path), "old text\n");
  logger.TrimLogFile(dir + "/missing.log");  // no file: nothing happens
  EXPECT_EQ(FileSize(dir + "/missing.log"), -1);
}

TEST_F(LogFile, EightThreadsWriteWholeLines) {
  std::string dir = sktest::MakeTempDir("log");
  SKLogger logger("threads.log", dir.c_str());
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&logger, t] {
      for (int i = 0; i < 1000; ++i) logger.Write("writer " + std::to_string(t) + " line " + std::to_string(i));
    });
  for (auto& th : threads) th.join();

  std::vector<std::string> lines = Lines(sktest::ReadFile(dir + "/threads.log"));
  // 8 x 1000 messages and one banner of 6 lines; a banner from each thread would raise the count.
  ASSERT_EQ(lines.size(), 8006u);
  EXPECT_EQ(CountStarLines(sktest::ReadFile(dir + "/threads.log")), 5);
  std::regex line(std::string(kPrefix) + " writer (\\d) line (\\d+)");
  std::set<std::pair<int, int>> seen;
  // Starting at -1 makes 0 the only number accepted first from each writer.
  std::vector<int> last(8, -1);
  for (size_t i = 6; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, line)) << lines[i];
    int t = std::stoi(m[1]), n = std::stoi(m[2]);
    // The insert reports false for a repeated pair. Together with the pattern match and the final
    // count of 8000, this shows that no line was lost, doubled or mixed with another.
    EXPECT_TRUE(seen.insert({t, n}).second);
    EXPECT_EQ(n, last[t] + 1);  // each writer's lines stay in its order
    last[t] = n;
  }
  EXPECT_EQ(seen.size(), 8000u);
}

TEST_F(LogFile, SktoolLogTwiceGivesTwoBanners) {
  std::string cache = sktest::MakeTempDir("xdgcache");
  for (int run = 0; run < 2; ++run) {
    // Going through env sets the cache folder for the child process only, so the log lands in the
    // temporary folder and the test's own environment stays unchanged.
    sktest::RunResult r = sktest::Run({"/usr/bin/env", "XDG_CACHE_HOME=" + cache, sktest::SktoolPath(), "log",
                                       "--lines", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  std::string text = sktest::ReadFile(cache + "/Skarda/SK.log");
  std::vector<std::string> lines = Lines(text);
  // Each run adds 6 banner lines and 3 messages, so two runs give 18.
  ASSERT_EQ(lines.size(), 18u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(lines[i], kStars);
  EXPECT_EQ(lines[5].rfind("Skarda version 5.0.0.0 build ", 0), 0u) << lines[5];
  EXPECT_EQ(CountStarLines(text), 10);
}

TEST_F(LogFile, SktoolLogRejectsBadCounts) {
  // Not a number, negative, digits with trailing text, and empty: each must fail with a message
  // that names the option.
  for (const char* bad : {"x", "-1", "3x", ""}) {
    sktest::RunResult r = sktest::Run({sktest::SktoolPath(), "log", "--lines", bad});
    EXPECT_NE(r.exitCode, 0) << bad;
    EXPECT_NE(r.err.find("--lines"), std::string::npos) << r.err;
  }
}
