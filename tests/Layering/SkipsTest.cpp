// Every skip of the test programs goes through the helpers of tests/support/TestSupport.h:
// one for a missing camera file, program or other installed thing, which fails under
// SK_REQUIRE_TESTDATA=1 and names what is missing, and SK_SKIP_ENVIRONMENT for a property
// of the machine, which says why. A bare skip, or one that writes a helper's mark by
// hand, would let CI pass without the file or tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Written in two pieces, so that this file does not hold what it looks for.
const std::string kBareSkip = std::string("GTEST_") + "SKIP";
const std::vector<std::string> kMarks = {std::string("kEnvironment") + "Skip", std::string("kMissing") + "Skip"};

// The one file that may skip directly, and the files that may read the marks.
const char kHelpers[] = "tests/support/TestSupport.h";
const char kTestMain[] = "tests/support/TestMain.cpp";

// "path:line: what" for each breach in one file's text (`path` relative to the tree).
std::vector<std::string> Breaches(const std::string& path, const std::string& text) {
  std::vector<std::string> out;
  if (path == kHelpers) return out;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string code = line.substr(0, line.find("//"));
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (code.find(kBareSkip) != std::string::npos)
      out.push_back(where + "a bare skip: use SK_SKIP_WITHOUT_TESTDATA, SK_SKIP_WITHOUT_PROGRAM, SK_MISSING or "
                            "SK_SKIP_ENVIRONMENT");
    if (path == kTestMain) continue;
    for (const std::string& mark : kMarks)
      if (code.find(mark) != std::string::npos) out.push_back(where + "a skip's mark written by hand (" + mark + ")");
  }
  return out;
}

bool IsSource(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext == ".cpp" || ext == ".h" || ext == ".cc" || ext == ".c" || ext == ".hpp" || ext == ".inc";
}

TEST(SkipsTest, EveryTestSkipsThroughTheHelpers) {
  const fs::path root = sktest::SourceTree();
  std::vector<std::string> all;
  size_t files = 0;
  for (const char* folder : {"tests", "fuzz", "bench"}) {
    ASSERT_TRUE(fs::is_directory(root / folder)) << (root / folder);
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
      ++files;
      const std::string relative = fs::relative(entry.path(), root).string();
      for (const std::string& b : Breaches(relative, sktest::ReadFile(entry.path().string()))) all.push_back(b);
    }
  }
  EXPECT_GT(files, 100u) << "the walk found the test sources";
  std::string listed;
  for (const std::string& b : all) listed += "\n  " + b;
  EXPECT_TRUE(all.empty()) << all.size() << " skips outside the helpers:" << listed;
}

TEST(SkipsTest, TheCheckFindsEachKindOfBreach) {
  const std::string bare = kBareSkip + "() << \"no files\";";
  const std::string marked = kBareSkip + "() << sktest::" + kMarks[0] + " << \"root\";";
  const struct {
    const char* what;
    std::string path, text;
    size_t breaches;
  } cases[] = {
      {"a bare skip in a test", "tests/KIV/XTest.cpp", "TEST(X, Y) {\n  if (a) " + bare + "\n}\n", 1},
      {"a bare skip in a fixture's header", "tests/support/XFixture.h", "  " + bare + "\n", 1},
      {"a bare skip in a fuzz target's seed test", "fuzz/x.cpp", bare + "\n", 1},
      {"the environment's mark by hand", "tests/Upload/XTest.cpp", marked + "\n", 2},
      {"the missing mark by hand", "tests/Cache/XTest.cpp", "  << sktest::" + kMarks[1] + ";\n", 1},
      {"the helpers themselves", kHelpers, bare + "\n" + marked + "\n", 0},
      {"the test main reads the marks", kTestMain, "  message.find(sktest::" + kMarks[0] + ");\n", 0},
      {"the test main may not skip", kTestMain, "  " + bare + "\n", 1},
      {"a comment that names it", "tests/KIV/XTest.cpp", "  // not a " + kBareSkip + "() here\n", 0},
      {"the helpers used", "tests/KIV/XTest.cpp",
       "  SK_SKIP_WITHOUT_PROGRAM(\"exiv2\");\n  SK_SKIP_ENVIRONMENT(\"no IPv6\");\n  SK_MISSING_TESTDATA();\n", 0},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> found = Breaches(c.path, c.text);
    EXPECT_EQ(found.size(), c.breaches) << c.what;
    for (const std::string& f : found) EXPECT_EQ(f.rfind(c.path + ":", 0), 0u) << c.what << ": " << f;
  }
}

}  // namespace
