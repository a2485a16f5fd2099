// sktool open-folder: a small folder with damaged files among good ones opens, every
// cell gets its picture or its error tile, and a second open takes the good ones
// from the disk cache.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

sktest::RunResult Sktool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{sktest::SktoolPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return sktest::Run(argv);
}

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
  for (const std::string& name : good)
    fs::copy_file(sktest::TestDataPath(name), folder + "/" + fs::path(name).filename().string());
  fs::copy_file(sktest::TestDataPath("damaged/exiv2_issue_857_poc.raf"), folder + "/damaged.raf");
  const std::string head = sktest::ReadFile(sktest::TestDataPath("jpeg/exif/Canon_EOS_1000D.jpg"));
  std::ofstream(folder + "/cut.jpg", std::ios::binary) << head.substr(0, 200);
  std::ofstream(folder + "/empty.jpg", std::ios::binary);

  const sktest::RunResult cold = Sktool({"open-folder", folder, "--first", "2"});
  ASSERT_EQ(cold.exitCode, 0) << cold.out << cold.err;
  EXPECT_NE(cold.out.find("document made: "), std::string::npos) << cold.out;
  EXPECT_NE(cold.out.find(" ms, listed: "), std::string::npos) << cold.out;
  EXPECT_NE(cold.out.find(" ms, sorted: "), std::string::npos) << cold.out;
  EXPECT_NE(cold.out.find("first 2: "), std::string::npos) << cold.out;
  EXPECT_NE(cold.out.find("all 6: "), std::string::npos) << cold.out;
  EXPECT_EQ(cold.out.find("not ready"), std::string::npos) << cold.out;
  EXPECT_TRUE(HasLine(cold.out, "error tiles: 3")) << cold.out;
  EXPECT_TRUE(HasLine(cold.out, "disk hits: 0")) << cold.out;

  // Same cache folder: the three good thumbnails come from disk, the damaged files
  // are still their error tiles.
  const sktest::RunResult again = Sktool({"open-folder", folder, "--sort", "capture"});
  ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
  EXPECT_NE(again.out.find("all 6: "), std::string::npos) << again.out;
  EXPECT_TRUE(HasLine(again.out, "error tiles: 3")) << again.out;
  EXPECT_TRUE(HasLine(again.out, "disk hits: 3")) << again.out;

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
