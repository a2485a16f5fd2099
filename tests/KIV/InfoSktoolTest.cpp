// sktool info prints one line a file, in the order given, with the sizes exiftool
// reads; sktool starts without the GUI toolkit and hands the commands that need it
// to its helper with the same arguments.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/SktoolEach.h"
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
    // A file that holds metadata and no picture reads with no frame, which is no size.
    const std::string size = row.width == "-" ? "-" : row.width + "x" + row.height;
    EXPECT_NE(lines[i].find(" type=JPEG size=" + size + " "), std::string::npos) << lines[i];
  }
  EXPECT_GE(read, rows.size() - 6);
}

// A Sony raw states the camera's frame in its EXIF; the size is claimed while the
// directory of its sensor data is in the file, and not once the file is cut before
// it (as exiv2 and exiftool read no size then). The thumbnail before the cut stays.
TEST(InfoSktool, ARawCutBeforeItsSensorDataClaimsNoSize) {
  const struct {
    const char* file;
    size_t keep;       // bytes kept, 0 all
    const char* size;  // info's
  } cases[] = {{"raw/sony/Sony_SLT-A55V_truncated.arw", 0, "4928x3280"},
               {"raw/sony/Sony_SLT-A55V_truncated.arw", 100000, "-"},
               {"testdata2/raw/Sony_ZV-E10_truncated.arw", 0, "-"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.keep));
    const std::string original = sktest::TestDataPath(c.file);
    SK_SKIP_WITHOUT_TESTDATA(original);
    std::string bytes = sktest::ReadFile(original);
    if (c.keep) bytes.resize(c.keep);
    const std::string path = sktest::MakeTempDir("cut") + "/cut.arw";
    sktest::WriteFile(path, bytes);
    const sktest::RunResult r = sktest::Run({sktest::SktoolPath(), "info", path});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(" type=SARW size=" + std::string(c.size) + " "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(" thumb=- "), std::string::npos) << r.out;
  }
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

// sktool each answers every command as a run of its own would, in order: its exit
// code, its output and its errors apart, a command of the helper too; a command
// that reads stdin reads nothing, not the lines after it.
TEST(InfoSktool, EachAnswersEveryCommandAsARunOfItsOwn) {
  // A photo with a capture date of its own: info's line does not follow the file's times.
  const std::string photo = sktest::CopyTestData("jpeg/iptc/IPTC.jpg", "a photo.jpg");
  SK_SKIP_WITHOUT_TESTDATA(photo);
  const std::vector<std::vector<std::string>> commands = {
      {"info", photo},
      {"tabgeom", "--width", "0"},
      {"no-such-command"},
      {"jpeg-write-iptc", photo, "headline=Über alles"},
      {"iptc", photo},
  };
  const std::string original = sktest::ReadFile(photo);
  const std::vector<sktest::RunResult> answers = sktest::RunSktoolEach(commands);
  ASSERT_EQ(answers.size(), commands.size());
  // The same commands, each run alone, from the same file.
  sktest::WriteFile(photo, original);
  for (size_t k = 0; k < commands.size(); ++k) {
    SCOPED_TRACE(commands[k].front());
    std::vector<std::string> argv{sktest::SktoolPath()};
    argv.insert(argv.end(), commands[k].begin(), commands[k].end());
    const sktest::RunResult alone = sktest::Run(argv);
    EXPECT_EQ(answers[k].exitCode, alone.exitCode);
    EXPECT_EQ(answers[k].out, alone.out);
    EXPECT_EQ(answers[k].err, alone.err);
  }
  EXPECT_EQ(answers[1].exitCode, 2);
  EXPECT_EQ(answers[1].err, "sktool: tabgeom needs --width W (1-100000)\n");
  EXPECT_NE(answers[2].err.find("unknown command 'no-such-command'"), std::string::npos) << answers[2].err;
  EXPECT_EQ(answers[3].exitCode, 0) << answers[3].err;
  EXPECT_NE(answers[4].out.find("Über"), std::string::npos) << answers[4].out;
  EXPECT_THROW(sktest::RunSktoolEach({{"info", "a\tb"}}), std::runtime_error);
}
