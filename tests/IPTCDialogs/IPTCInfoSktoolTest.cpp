// sktool stationery and iptc-info over copied camera JPEGs and a fresh preferences
// folder: the pad is set, applied with consecutive sequence numbers, and IPTC Info
// saves with the next number and moves on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

class IPTCInfoSktool : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both folders are set before the first Tool call, so the sktool processes inherit them. Each
    // command is a process of its own, and the pad and the sequence number pass from one to the
    // next through what is stored there.
    setenv("XDG_CONFIG_HOME", sktest::MakeTempDir("config").c_str(), 1);
    setenv("XDG_CACHE_HOME", sktest::MakeTempDir("cache").c_str(), 1);
    dir = sktest::MakeTempDir("photos");
  }
  sktest::RunResult Tool(std::vector<std::string> args) {
    // The program's path goes in front, so callers list just the subcommand and its arguments.
    args.insert(args.begin(), sktest::SktoolPath());
    return sktest::Run(args);
  }
  std::string Copy(const std::string& name) {
    const std::string from = sktest::TestDataPath("jpeg/exif/" + name);
    EXPECT_TRUE(std::filesystem::exists(from)) << from;
    std::filesystem::copy_file(from, dir + "/" + name);
    return dir + "/" + name;
  }
  std::string dir;
};

TEST_F(IPTCInfoSktool, StationeryApplyThenIPTCInfoSaveAndNext) {
  const std::vector<std::string> photos = {Copy("Nikon_D90.jpg"), Copy("Pentax_istD.jpg"), Copy("Sony_DSC-H9.jpg")};
  ASSERT_EQ(Tool({"stationery", "set", "Headline=Apply me", "Description/Caption=Shot {seqn}"}).exitCode, 0);
  const sktest::RunResult shown = Tool({"stationery", "show"});
  EXPECT_NE(shown.out.find("[x] Headline: Apply me\n"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("[ ] replace Keywords: \n"), std::string::npos);
  std::vector<std::string> apply = {"stationery", "apply"};
  apply.insert(apply.end(), photos.begin(), photos.end());
  const sktest::RunResult applied = Tool(apply);
  ASSERT_EQ(applied.exitCode, 0) << applied.err;
  // A fresh sequence starts at 001, so photo i takes number i + 1: index 2 gets "Shot 003". Three
  // photos use three numbers, which leaves 004 stored for the next save.
  for (size_t i = 0; i < photos.size(); ++i)
    EXPECT_EQ(sktest::ExiftoolValues(photos[i], {"IPTC:Headline", "IPTC:Caption-Abstract"}),
              "Apply me\nShot 00" + std::to_string(i + 1) + "\n");
  EXPECT_NE(Tool({"prefs", "get", "SequenceString"}).out.find("value: 004"), std::string::npos);

  // The first photo already holds "Shot 001" from the pad. The edit replaces it, and the save
  // takes the stored 004.
  const sktest::RunResult info = Tool({"iptc-info", photos[0], photos[1], "--edit", "Description/Caption=Info {seqn}",
                                       "--press", "save-next"});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  // rfind with position 0 matches at the start of the output alone, so the first photo's block
  // must come first.
  EXPECT_EQ(info.out.rfind("IPTC Info for Nikon_D90.jpg\nbuttons: prev off, save-prev off, save-next on, next on", 0),
            0u)
      << info.out;
  EXPECT_NE(info.out.find("\nIPTC Info for Pentax_istD.jpg\nbuttons: prev on, save-prev on, save-next off"),
            std::string::npos);
  EXPECT_EQ(sktest::ExiftoolValue(photos[0], "IPTC:Caption-Abstract"), "Info 004");

  // An unknown button, an unknown field, a refused option and a missing photo all end with exit
  // code 2.
  EXPECT_EQ(Tool({"iptc-info", photos[0], "--press", "bogus"}).exitCode, 2);
  EXPECT_EQ(Tool({"stationery", "set", "Nonsense=1"}).exitCode, 2);
  EXPECT_EQ(Tool({"stationery", "set", "Headline=x", "--merge"}).exitCode, 2);
  EXPECT_EQ(Tool({"iptc-info", dir + "/missing.jpg", "--press", "ok"}).exitCode, 2);
}

}  // namespace
