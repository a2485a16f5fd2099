// sktool picklist, layout and fieldsets over a fresh preferences folder, each
// command a start and a quit of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// Runs sktool as a separate process for each command, so a value that a later command sees must
// have been stored when the earlier one quit. The commands of one test share the preferences
// folder that SetUp names, which is how an add, a remove or a clear reaches the next listing.
// Lines is for commands that must succeed, and Tool gives the raw exit code and error text for
// those that must fail.
class IPTCListsSktool : public ::testing::Test {
 protected:
  // The child processes inherit this variable. The final 1 overwrites an existing value, so a test
  // does not go on using the folder of the test before it.
  void SetUp() override { setenv("XDG_CONFIG_HOME", sktest::MakeTempDir("config").c_str(), 1); }

  sktest::RunResult Tool(std::vector<std::string> args) {
    args.insert(args.begin(), sktest::SktoolPath());
    return sktest::Run(args);
  }
  // Splits the output at newlines, and a final newline adds no empty entry: "a\nb\n" gives {"a",
  // "b"}, and empty output gives an empty vector.
  std::vector<std::string> Lines(std::vector<std::string> args) {
    const sktest::RunResult r = Tool(std::move(args));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < r.out.size()) {
      const size_t end = r.out.find('\n', start);
      lines.push_back(r.out.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return lines;
  }
};

TEST_F(IPTCListsSktool, PickListsAreSavedAsAtQuit) {
  const std::vector<std::string> codes = Lines({"picklist", "list", "CAT_COUNTRY_CODES"});
  ASSERT_EQ(codes.size(), 259u);
  EXPECT_EQ(codes.front(), "ABW");
  EXPECT_EQ(Lines({"picklist", "keys"}).size(), 61u);
  EXPECT_EQ(Lines({"picklist", "keys"})[0], "CAT_CITIES\tCities");

  // The two spellings are separate entries of one list, and the add to CAT_CITIES_MIL must not
  // show up in CAT_CITIES. The capital sorts first, and removing "paris" must leave "Paris".
  Lines({"picklist", "add", "CAT_CITIES", "paris"});
  Lines({"picklist", "add", "CAT_CITIES_MIL", "Paris"});
  Lines({"picklist", "add", "CAT_CITIES", "Paris"});
  EXPECT_EQ(Lines({"picklist", "list", "CAT_CITIES"}), (std::vector<std::string>{"Paris", "paris"}));
  Lines({"picklist", "remove", "CAT_CITIES", "paris"});
  EXPECT_EQ(Lines({"picklist", "list", "CAT_CITIES"}), (std::vector<std::string>{"Paris"}));

  const sktest::RunResult unknown = Tool({"picklist", "list", "CAT_NOTHING"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("no pick list 'CAT_NOTHING'"), std::string::npos) << unknown.err;
  EXPECT_EQ(Tool({"picklist", "add", "CAT_CITIES"}).exitCode, 2);
}

TEST_F(IPTCListsSktool, LayoutsPrintTheirDefaultsAndReadStoredTexts) {
  SK_SKIP_WITHOUT_PROGRAM("xmllint");
  for (const auto& [name, count] : {std::pair<std::string, std::string>{"info", "86"}, {"stationery", "89"}}) {
    const sktest::RunResult text = Tool({"layout", "default", name});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const std::string path = sktest::MakeTempDir("layout") + "/default.xml";
    sktest::WriteFile(path, text.out);
    const sktest::RunResult n =
        sktest::Run({"xmllint", "--xpath", "count(/*/*[starts-with(name(),\"Field_\")])", path});
    // Cuts off xmllint's newline so that the count compares as text. The same count is then the
    // number of lines that show must print.
    EXPECT_EQ(n.out.substr(0, n.out.find('\n')), count) << name;
    EXPECT_EQ(Lines({"layout", "show", name}).size(), std::stoul(count)) << name;
    // The default read back under the other dialog's key is no layout of it.
    const std::string other = name == "info" ? "stationery" : "info";
    const sktest::RunResult foreign = Tool({"layout", "read", other, path});
    EXPECT_EQ(foreign.exitCode, 0);
    EXPECT_EQ(foreign.out, "");
  }
  const std::vector<std::string> read =
      Lines({"layout", "read", "stationery", sktest::FixturePath("iptc-layouts/stored/duplicates-stationery.xml")});
  EXPECT_EQ(read, (std::vector<std::string>{"0\tCity\tCity:\t0\t0\ttrue\ttrue", "1\tHeadline\tTitel\t2147483647\t0\tfalse\ttrue"}));
  EXPECT_EQ(Tool({"layout", "default", "other"}).exitCode, 2);
  EXPECT_EQ(Tool({"layout", "read", "info", "/nonexistent/layout.xml"}).exitCode, 2);
}

TEST_F(IPTCListsSktool, FieldSetsKeepAnEmptiedSetEmpty) {
  const std::vector<std::string> fresh = {"IPTCInfoClearFields 70", "IPTCStationeryClearFields 70",
                                          "IPTCStationeryClearApplyCheckboxes 69", "IPTCFindFields 56",
                                          "IPTCFindAndReplaceFields 56"};
  EXPECT_EQ(Lines({"fieldsets"}), fresh);
  Lines({"fieldsets", "clear", "IPTCInfoClearFields"});
  // A new process must report 0 here and not fill the emptied set with its 70 defaults again,
  // while the neighbouring set keeps its 70.
  const std::vector<std::string> after = Lines({"fieldsets"});
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after[0], "IPTCInfoClearFields 0");
  EXPECT_EQ(after[1], "IPTCStationeryClearFields 70");
  const std::vector<std::string> find = Lines({"fieldsets", "show", "IPTCFindFields"});
  ASSERT_EQ(find.size(), 56u);
  EXPECT_EQ(find.front(), "Additional Model Info");
  EXPECT_EQ(Tool({"fieldsets", "show", "Nothing"}).exitCode, 2);
}

}  // namespace
