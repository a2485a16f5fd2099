/*
 * Runs sktool's "ui table" and "ui colbrowser" commands as child processes, one per table row, and
 * compares the exit code and the whole standard output. In these rows a refused command exits with
 * 2 and prints nothing there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// The numbers before the colon are the rows to move, and the number after it is the old row they
// go in front of: 0,2:4 puts rows 0 and 2 before row 4, giving 1,3,0,2,4. The target -2 puts them
// at the front.
TEST(TablesUiCommandTest, TableMovesRowsAndPrintsTheirOldNumbers) {
  struct Row {
    std::vector<std::string> args;
    int exitCode;
    std::string out;
  } rows[] = {
      {{"--cols", "Name,Identifier", "--rows", "5", "--move", "0,2:4", "--print"}, 0, "1,3,0,2,4\n"},
      {{"--rows", "5", "--move", "3,4:-2", "--print"}, 0, "3,4,0,1,2\n"},
      {{"--rows", "3", "--print"}, 0, "0,1,2\n"},
      {{"--rows", "3", "--move", "0,2"}, 2, ""},
      {{"--rows", "x"}, 2, ""},
  };
  for (const Row& row : rows) {
    std::vector<std::string> argv = {sktest::SktoolPath(), "ui", "table"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    sktest::RunResult result = sktest::Run(argv);
    EXPECT_EQ(result.exitCode, row.exitCode) << result.err;
    EXPECT_EQ(result.out, row.out);
  }
}

TEST(TablesUiCommandTest, ColumnBrowserSelectsAPathOfTheOutline) {
  const std::string tree = sktest::TempRoot() + "/tree.txt";
  // Tabs give the depth. Paris is the third child of France, the second child of the first root,
  // so its path is 0,1,2.
  sktest::WriteFile(tree, "Places\n\tItaly\n\tFrance\n\t\tLyon\n\t\tNice\n\t\tParis\n");
  const std::string deep = sktest::TempRoot() + "/deep.txt";
  // The second line skips a level, which the command must refuse.
  sktest::WriteFile(deep, "Places\n\t\tToo deep\n");
  struct Row {
    std::vector<std::string> args;
    int exitCode;
    std::string out;
  } rows[] = {
      {{"--tree", tree, "--select", "Places/France/Paris", "--path"}, 0, "0,1,2\n"},
      {{"--tree", tree, "--select", "Places/Italy", "--path"}, 0, "0,0\n"},
      {{"--tree", tree, "--path"}, 0, "\n"},
      {{"--tree", tree, "--select", "Places/Spain", "--path"}, 2, ""},
      {{"--tree", tree, "--select", "Places/Italy/Rome", "--path"}, 2, ""},
      {{"--tree", deep, "--path"}, 2, ""},
      {{"--tree", sktest::TempRoot() + "/missing.txt"}, 2, ""},
  };
  for (const Row& row : rows) {
    std::vector<std::string> argv = {sktest::SktoolPath(), "ui", "colbrowser"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    sktest::RunResult result = sktest::Run(argv);
    EXPECT_EQ(result.exitCode, row.exitCode) << result.err;
    EXPECT_EQ(result.out, row.out) << row.args.back();
  }
}

}  // namespace
