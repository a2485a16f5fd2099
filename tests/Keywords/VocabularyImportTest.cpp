// The vocabulary in a settings archive: a merging import adds the archive's entries
// to the user's vocabulary (the same names join, nothing is lost), a replacing one
// takes the archive's file as it stands. Run through sktool, whose transfer uses
// the program's own hooks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

constexpr char kGroup[] = "Structured Keywords";

std::string VocabularyPath(const std::string& config) { return config + "/Skarda/StructuredKeywords_UTF-8.txt"; }

// A configuration folder whose vocabulary file holds `text`.
std::string ConfigWith(const std::string& name, const std::string& text) {
  const std::string config = sktest::MakeTempDir(name);
  std::filesystem::create_directories(config + "/Skarda");
  sktest::WriteFile(VocabularyPath(config), text);
  return config;
}

sktest::RunResult Sktool(const std::string& config, std::vector<std::string> args) {
  std::vector<std::string> argv{"env", "XDG_CONFIG_HOME=" + config, sktest::SktoolPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return sktest::Run(argv);
}

TEST(VocabularyImport, MergingJoinsTheArchivesEntriesAndReplacingTakesTheFile) {
  const std::string exported = "Animals\n\t{Beasts}\n\tCat\nColours\n\tRed\n";
  const std::string source = ConfigWith("vocabsrc", exported);
  const std::string archive = sktest::MakeTempDir("vocabarchive") + "/v.skx";
  sktest::RunResult r = Sktool(source, {"settings-export", archive, kGroup});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

  struct Case {
    bool replace;
    std::string local;
    std::string expected;
  };
  const std::vector<Case> cases = {
      // The same top entry merges its children; the local-only entries stay.
      {false, "Animals\n\tDog\nPlants\n", "Animals\n\t{Beasts}\n\tCat\n\tDog\nColours\n\tRed\nPlants\n"},
      // Nothing local: the archive's entries alone.
      {false, "", exported},
      {true, "Animals\n\tDog\nPlants\n", exported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.local + (c.replace ? " (replace)" : " (merge)"));
    const std::string config = ConfigWith("vocabdst", c.local);
    std::vector<std::string> args{"settings-import", archive, kGroup};
    if (c.replace) args.push_back("--replace");
    r = Sktool(config, args);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(sktest::ReadFile(VocabularyPath(config)), c.expected);
  }
}

}  // namespace
