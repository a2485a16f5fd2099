// sktool info prints one line a file, in the order given, with the sizes exiftool
// reads; sktool starts without the GUI toolkit and hands the commands that need it
// to its helper with the same arguments.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(InfoSktool, OneLineAFileInTheOrderGivenWithTheSizeExiftoolReads) {
  std::vector<sktest::ExpectedRow> rows;
  for (const sktest::ExpectedRow& row : sktest::ExpectedTable())
    if (row.fileType == "JPEG" && row.file.rfind("jpeg/", 0) == 0) rows.push_back(row);
  if (rows.size() < 100) SK_MISSING("the camera JPEGs of expected.tsv");
  const std::string missing = sktest::MakeTempDir("info") + "/gone.jpg";
  std::vector<std::string> argv = {sktest::SktoolPath(), "info"};
  for (size_t i = 0; i < rows.size(); ++i) {
    argv.push_back(sktest::TestDataPath(rows[i].file));
    if (i == rows.size() / 2) argv.push_back(missing);
  }
  const sktest::RunResult r = sktest::Run(argv);
  EXPECT_EQ(r.exitCode, 1) << "some files fail, so the status says so";
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), argv.size() - 2) << r.out;

  size_t read = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& path = argv[i + 2];
    ASSERT_EQ(lines[i].rfind(path + " ", 0), 0u) << "line " << i << ": " << lines[i];
    if (path == missing) {
      EXPECT_NE(lines[i].find(" error: "), std::string::npos) << lines[i];
      continue;
    }
    const sktest::ExpectedRow& row = rows[i - (i > rows.size() / 2 ? 1 : 0)];
    if (lines[i].find(" error: ") != std::string::npos) continue;  // a cut EXIF block
    ++read;
    EXPECT_NE(lines[i].find(" type=JPEG size=" + row.width + "x" + row.height + " "), std::string::npos) << lines[i];
  }
  EXPECT_GE(read, rows.size() - 6);
}

TEST(InfoSktool, StartsWithoutTheGUIToolkitAndHandsItsCommandsToTheHelper) {
  const sktest::RunResult ldd = sktest::Run({"ldd", sktest::SktoolPath()});
  ASSERT_EQ(ldd.exitCode, 0) << ldd.err;
  for (const char* library : {"libgtk-3", "libgdk-3", "libgtkmm", "libwebkit2gtk", "libgstreamer", "libclutter"})
    EXPECT_EQ(ldd.out.find(library), std::string::npos) << library << " is loaded:\n" << ldd.out;

  // The list names every command, those of the helper too.
  const sktest::RunResult help = sktest::Run({sktest::SktoolPath(), "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("  info FILE..."), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("  tabgeom --width W"), std::string::npos) << help.out;
  // A command of the helper gets its arguments and answers on the caller's streams.
  const sktest::RunResult tab = sktest::Run({sktest::SktoolPath(), "tabgeom", "--width", "0"});
  EXPECT_EQ(tab.exitCode, 2);
  EXPECT_EQ(tab.err, "sktool: tabgeom needs --width W (1-100000)\n");
  const sktest::RunResult unknown = sktest::Run({sktest::SktoolPath(), "no-such-command"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("unknown command 'no-such-command'"), std::string::npos) << unknown.err;
}
