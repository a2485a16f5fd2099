// sktool iptc-dialog over a fresh preferences folder: the fields of a real photo,
// Load then Save of exiftool's XMP, Clear with an emptied set, and a snapshot file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// The child processes inherit XDG_CONFIG_HOME, so sktool works on a new, empty settings folder for
// each test. Calls within one test share that folder, and a setting stored by one call is seen by
// the next.
class IPTCDialogSktool : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", sktest::MakeTempDir("config").c_str(), 1);
    dir = sktest::MakeTempDir("work");
  }
  // Each call starts a separate process, so state passes between calls only through files.
  sktest::RunResult Tool(std::vector<std::string> args) {
    args.insert(args.begin(), sktest::SktoolPath());
    return sktest::Run(args);
  }
  std::string dir;
};

TEST_F(IPTCDialogSktool, FillShowsThePhotosFieldsAndClearWithAnEmptySetKeepsThem) {
  const std::string photo = sktest::TestDataPath("jpeg/iptc/IPTC.jpg");
  SK_SKIP_WITHOUT_TESTDATA(photo);
  const sktest::RunResult fill = Tool({"iptc-dialog", "fill", photo});
  ASSERT_EQ(fill.exitCode, 0) << fill.err;
  // Searching backwards from position 0 can match only at the very start, so the city must be the
  // first line. The leading newlines in the searches below pin the other labels to the start of a
  // line.
  EXPECT_EQ(fill.out.rfind("City: Kingston\n", 0), 0u) << fill.out;
  EXPECT_NE(fill.out.find("\nKeywords: ExifTool, Test, IPTC\n"), std::string::npos);
  EXPECT_NE(fill.out.find("\nUrgency: Low\n"), std::string::npos);

  // With the default set the keywords are emptied. This makes the later comparison meaningful,
  // because clear is known to have an effect before its set is emptied.
  const sktest::RunResult cleared = Tool({"iptc-dialog", "clear", photo});
  EXPECT_NE(cleared.out.find("\nKeywords: \n"), std::string::npos) << cleared.out;
  ASSERT_EQ(Tool({"fieldsets", "clear", "IPTCInfoClearFields"}).exitCode, 0);
  EXPECT_EQ(Tool({"iptc-dialog", "clear", photo}).out, fill.out);
  // Exit code 2 covers both a photo that cannot be opened and a missing argument; a metadata file
  // that fails to load gives 1 in the next test.
  EXPECT_EQ(Tool({"iptc-dialog", "fill", "/nonexistent.jpg"}).exitCode, 2);
  EXPECT_EQ(Tool({"iptc-dialog", "fill"}).exitCode, 2);
}

TEST_F(IPTCDialogSktool, LoadThenSaveKeepsWhatExiftoolWrote) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string in = dir + "/in.xmp", out = dir + "/out.xmp";
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-XMP-dc:Subject=a", "-XMP-dc:Subject=b", "-XMP-photoshop:City=Lyon",
                         "-XMP-dc:Description=Hi", in})
                .exitCode,
            0);
  const sktest::RunResult r = Tool({"iptc-dialog", "load-save", in, out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto read = [](const std::string& path) {
    return sktest::Run({"exiftool", "-s3", "-XMP-dc:Description", "-XMP-dc:Subject", "-XMP-photoshop:City", path})
        .out;
  };
  EXPECT_EQ(read(out), read(in));
  // The exact text is needed as well, since two empty outputs would also compare equal.
  EXPECT_EQ(read(out), "Hi\na, b\nLyon\n");

  // The header promises 0x0030, that is 48 bytes, but only the four of "Lyon" follow, so the load
  // must fail and report on the error stream.
  sktest::WriteFile(dir + "/bad.IPT", std::string("\x1c\x02\x5a\x00\x30", 5) + "Lyon");
  const sktest::RunResult bad = Tool({"iptc-dialog", "load-save", dir + "/bad.IPT", dir + "/never.xmp"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("Error reading IPTC from file."), std::string::npos) << bad.err;
}

TEST_F(IPTCDialogSktool, SnapshotWritesTheDialogsDocument) {
  SK_SKIP_WITHOUT_PROGRAM("xmllint");
  const std::string photo = sktest::TestDataPath("jpeg/iptc/IPTC.jpg");
  SK_SKIP_WITHOUT_TESTDATA(photo);
  const std::string snap = dir + "/s.snap";
  ASSERT_EQ(Tool({"iptc-dialog", "snapshot", photo, snap}).exitCode, 0);
  const sktest::RunResult root = sktest::Run({"xmllint", "--xpath", "name(/*)", snap});
  EXPECT_EQ(root.out, "IPTCSettings\n");
  const sktest::RunResult flags = sktest::Run({"xmllint", "--xpath", "string(/IPTCSettings/ApplyFlags)", snap});
  // The newline from xmllint comes on top of the 128 flags, so the size is checked as a minimum.
  ASSERT_GE(flags.out.size(), 128u);
  EXPECT_EQ(flags.out.substr(0, 3), "001");  // dates never flagged, the city is
}

}  // namespace
