#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"

namespace {

TEST(SktoolSearch, PrintsTheMatchesAndTheCount) {
  const std::string iptc = sktest::TestDataPath("jpeg/iptc/iptc-staff-photographer-example.jpg");
  const std::string exif = sktest::TestDataPath("jpeg/exif");
  SK_SKIP_WITHOUT_TESTDATA(iptc);
  SK_SKIP_WITHOUT_TESTDATA(exif);
  namespace fs = std::filesystem;
  const std::string root = sktest::MakeTempDir("q");
  fs::create_directories(root + "/sub");
  fs::copy_file(iptc, root + "/a.jpg");
  for (const auto& entry : fs::directory_iterator(exif))
    if (entry.path().extension() == ".jpg") fs::copy_file(entry.path(), root + "/" + entry.path().filename().string());
  const auto run = sktest::Run({sktest::SktoolPath(), "search", "--folder", root, "--query",
                                "((kMDItemDescription == '*moore*'cd)) && (kMDItemContentTypeTree = 'public.image')"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, root + "/a.jpg\nfinished: 1\n");

  const auto makes = sktest::Run({sktest::SktoolPath(), "search", "--folder", root + "/sub", "--folder", exif,
                                  "--query", "kMDItemAcquisitionMake == 'canon'c && kMDItemISOSpeed > 0"});
  EXPECT_EQ(makes.exitCode, 0) << makes.err;
  EXPECT_NE(makes.out.find("/Canon_EOS_350D.jpg\n"), std::string::npos) << makes.out;
  EXPECT_EQ(makes.out.find("Nikon"), std::string::npos) << makes.out;
}

TEST(SktoolSearch, BadInputFailsWithAReason) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"search", "--query", "kMDItemISOSpeed > 1"}, "usage"},
      {{"search", "--folder", "/tmp"}, "usage"},
      {{"search", "--folder", "/tmp", "--query", "kMDItemISOSpeed >"}, "refused"},
      {{"search", "--folder", "/tmp", "--query", "kMDItemISOSpeed > 1", "--live", "soon"}, "--live"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {sktest::SktoolPath()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto run = sktest::Run(argv);
    EXPECT_EQ(run.exitCode, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

}  // namespace
