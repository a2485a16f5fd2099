// sktool open-folder: a small folder with damaged files among good ones opens, every
// cell gets its picture or its error tile, and a second open takes the good ones
// from the disk cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

namespace {

// Each call is a process of its own, so one run can hand the next only what it left on the disk.
// That is what lets a second call stand for a reopen.
sktest::RunResult Sktool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{sktest::SktoolPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return sktest::Run(argv);
}

// Matches a whole line. The newline put before the output lets its first line match like the
// others, and the one after the wanted text keeps "error tiles: 3" from matching "error tiles:
// 30". A last line without a newline does not match.
bool HasLine(const std::string& out, const std::string& line) {
  return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}

}  // namespace

TEST(OpenFolderSktool, DamagedFilesGetErrorTilesAndTheReopenReadsTheDiskCache) {
  const std::vector<std::string> good = {"raw/canon/Canon_EOS-1Ds_MkIII_truncated.cr2",
                                         "raw/nikon/Nikon_D7100_truncated.nef", "jpeg/exif/Canon_EOS_1000D.jpg"};
  for (const std::string& name : good) SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(name));
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("damaged/exiv2_issue_857_poc.raf"));

  namespace fs = std::filesystem;
  const std::string folder = sktest::MakeTempDir("openfolder");
  // The folder ends up with six files: these three good ones, then damaged.raf, cut.jpg and
  // empty.jpg. The "all 6" and "error tiles: 3" below count on that, so a file added here changes
  // both.
  for (const std::string& name : good)
    fs::copy_file(sktest::TestDataPath(name), folder + "/" + fs::path(name).filename().string());
  fs::copy_file(sktest::TestDataPath("damaged/exiv2_issue_857_poc.raf"), folder + "/damaged.raf");
  const std::string head = sktest::ReadFile(sktest::TestDataPath("jpeg/exif/Canon_EOS_1000D.jpg"));
  // The unnamed stream is destroyed at the end of the statement, which writes out and closes the
  // file before sktool reads it.
  std::ofstream(folder + "/cut.jpg", std::ios::binary) << head.substr(0, 200);
  // Opening the stream creates the file and nothing is written, so its size is 0.
  std::ofstream(folder + "/empty.jpg", std::ios::binary);

  const sktest::RunResult cold = Sktool({"open-folder", folder, "--first", "2"});
  // Three files are damaged and the exit is still 0: a cell with an error tile is no failure of
  // the command.
  ASSERT_EQ(cold.exitCode, 0) << cold.out << cold.err;
  EXPECT_NE(cold.out.find("document made: "), std::string::npos) << cold.out;
  EXPECT_NE(cold.out.find(" ms, listed: "), std::string::npos) << cold.out;
  EXPECT_NE(cold.out.find(" ms, sorted: "), std::string::npos) << cold.out;
  EXPECT_NE(cold.out.find("first 2: "), std::string::npos) << cold.out;
  EXPECT_NE(cold.out.find("all 6: "), std::string::npos) << cold.out;
  EXPECT_EQ(cold.out.find("not ready"), std::string::npos) << cold.out;
  EXPECT_TRUE(HasLine(cold.out, "error tiles: 3")) << cold.out;
  // The folder is new, so nothing can come from the disk yet. Without this check the 3 hits of the
  // next run would not show that the first run stored them.
  EXPECT_TRUE(HasLine(cold.out, "disk hits: 0")) << cold.out;

  // Same cache folder: the three good thumbnails come from disk, the damaged files
  // are still their error tiles.
  const sktest::RunResult again = Sktool({"open-folder", folder, "--sort", "capture"});
  ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
  EXPECT_NE(again.out.find("all 6: "), std::string::npos) << again.out;
  EXPECT_TRUE(HasLine(again.out, "error tiles: 3")) << again.out;
  // Three hits and three error tiles make up the six cells, so the tiles are not counted as hits.
  // The changed sort order does not matter to the disk cache.
  EXPECT_TRUE(HasLine(again.out, "disk hits: 3")) << again.out;

  // --first-only stops once the first cells are ready: no figure for all of them.
  const sktest::RunResult first = Sktool({"open-folder", folder, "--first", "2", "--first-only"});
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  EXPECT_NE(first.out.find("first 2: "), std::string::npos) << first.out;
  EXPECT_EQ(first.out.find("all 6: "), std::string::npos) << first.out;
  EXPECT_EQ(first.out.find("not ready"), std::string::npos) << first.out;

  // Wrong usage gives exit 2 and a message on the error stream: an unknown sort key, a count of
  // zero, no folder, a folder that does not exist. The last argument names the case in a failure.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"open-folder", folder, "--sort", "size"},
           {"open-folder", folder, "--first", "0"},
           {"open-folder"},
           {"open-folder", folder + "/missing"}}) {
    const sktest::RunResult r = Sktool(bad);
    EXPECT_EQ(r.exitCode, 2) << bad.back();
    EXPECT_NE(r.err.find("sktool: "), std::string::npos) << bad.back();
  }
}

// --workers gives the cache that many processors' workers: twice as many threads, of
// which only that many (at most four) read and decode at once, as the cache counts them.
TEST(OpenFolderSktool, WorkersOptionLimitsTheCachesExtraction) {
  const std::vector<std::string> sources = {"raw/canon/Canon_EOS-1Ds_MkIII_truncated.cr2",
                                            "raw/nikon/Nikon_D7100_truncated.nef", "jpeg/exif/Canon_EOS_1000D.jpg"};
  for (const std::string& name : sources) SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(name));
  namespace fs = std::filesystem;
  const std::string folder = sktest::MakeTempDir("openfolder-workers");
  // Each of the three sources is copied four times: copy0.cr2, copy1.nef, copy2.jpg, copy3.cr2 and
  // so on. The number keeps the names apart, since copy_file throws when the target exists. Twelve
  // files are more than the largest limit of four, so there is enough work to exceed it.
  for (int i = 0; i < 12; ++i) {
    const std::string& name = sources[i % sources.size()];
    fs::copy_file(sktest::TestDataPath(name),
                  folder + "/copy" + std::to_string(i) + fs::path(name).extension().string());
  }
  // hardware_concurrency may return 0 when the count is unknown, which becomes 1 here. With 2
  // processors the result is 2, with 16 it is 4. The case without an option expects sktool to
  // arrive at the same number.
  const int machine = std::min(std::max(static_cast<int>(std::thread::hardware_concurrency()), 1), 4);
  struct Case {
    std::vector<std::string> option;
    int atOnce;
  };
  for (const Case& c : std::vector<Case>{{{"--workers", "1"}, 1}, {{"--workers", "3"}, 3}, {{}, machine}}) {
    const std::string label = c.option.empty() ? "machine" : c.option[1];
    // Each run starts from an empty disk cache, so every file is extracted.
    const std::string cache = sktest::MakeTempDir("openfolder-workers-cache");
    std::vector<std::string> argv{"open-folder", folder};
    argv.insert(argv.end(), c.option.begin(), c.option.end());
    // Going through env changes the cache folder for this one child and leaves the test's own
    // environment alone.
    std::vector<std::string> command{"env", "XDG_CACHE_HOME=" + cache, sktest::SktoolPath()};
    command.insert(command.end(), argv.begin(), argv.end());
    const sktest::RunResult r = sktest::Run(command);
    ASSERT_EQ(r.exitCode, 0) << label << "\n" << r.out << r.err;
    EXPECT_TRUE(HasLine(r.out, "disk hits: 0")) << label << "\n" << r.out;
    // Finding this text checks both numbers at once: for "--workers 3" it starts "workers: 6
    // threads, 3 at once".
    const std::string prefix = "workers: " + std::to_string(2 * c.atOnce) + " threads, " + std::to_string(c.atOnce) +
                               " at once, most extracting at once: ";
    const size_t at = r.out.find(prefix);
    ASSERT_NE(at, std::string::npos) << label << "\n" << r.out;
    // atoi stops at the first character that is no digit and gives 0 when there is none, which the
    // check for at least 1 catches.
    const int most = std::atoi(r.out.c_str() + at + prefix.size());
    EXPECT_GE(most, 1) << label << "\n" << r.out;
    // Only an upper limit is asked: how many workers really overlap depends on timing, so equality
    // could fail on a loaded machine.
    EXPECT_LE(most, c.atOnce) << label << "\n" << r.out;
  }
  // 0 and 65 lie just outside the accepted range of 1 to 64, and "two" is no number.
  for (const std::string& bad : {"0", "65", "two", ""}) {
    const sktest::RunResult r = Sktool({"open-folder", folder, "--workers", bad});
    EXPECT_EQ(r.exitCode, 2) << "--workers '" << bad << "'";
    EXPECT_NE(r.err.find("--workers must be 1 to 64"), std::string::npos) << "--workers '" << bad << "'\n" << r.err;
  }
}
