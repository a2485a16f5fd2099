// The peers' dumps the write checks compare: a value with line breaks, which exiv2
// prints over several lines, is one entry under its own key; exiftool's warnings are
// read whole, where its JSON holds only the first.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/support/FidelitySupport.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(PeerDumps, ValueOverSeveralLinesStaysWithItsKey) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("exiv2");
  const std::string source = sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg");
  SK_SKIP_WITHOUT_TESTDATA(source);
  struct Case {
    const char* name;
    std::string text;    // the description written
    std::string folded;  // the value in Exiv2Dump: each line's blanks folded
  };
  const Case cases[] = {
      {"one line", "A  single line", "A single line"},
      {"two lines", "First line\nsecond  line", "First line\nsecond line"},
      {"a blank line between", "Above\n\n   below", "Above\n\nbelow"},
      {"a line that begins like a key", "Said:\nExif.Image.Make 3 words", "Said:\nExif.Image.Make 3 words"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = sktest::MakeTempDir("dump");
    const std::string path = dir + "/photo.jpg", text = dir + "/text.txt";
    sktest::WriteFile(path, sktest::ReadFile(source));
    sktest::WriteFile(text, c.text);
    ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-IFD0:ImageDescription<=" + text, path}).exitCode,
              0);
    const skfidelity::Dump d = skfidelity::Exiv2Dump(path);
    EXPECT_EQ(d.Value("Exif.Image.ImageDescription"), "Ascii " + std::to_string(c.text.size() + 1) + " " + c.folded);
    for (const std::string& e : d.entries) {
      const std::string key = skfidelity::KeyOf(e);
      EXPECT_TRUE(key.rfind("Exif.", 0) == 0 || key.rfind("Iptc.", 0) == 0 || key.rfind("Xmp.", 0) == 0)
          << "an entry of no key: " << e;
    }
    const auto values = skfidelity::Exiv2Values(path, {"Exif.Image.ImageDescription", "Exif.Image.Make"});
    EXPECT_EQ(values.size(), 2u);
    EXPECT_EQ(values.count("Exif.Image.ImageDescription") ? values.at("Exif.Image.ImageDescription") : "-", c.text);
    EXPECT_EQ(values.count("Exif.Image.Make") ? values.at("Exif.Image.Make") : "-", "Canon");
  }
}

// exiftool's JSON holds only the first of several warnings: the write checks take
// every warning a file had before, so that a write that mends the cause of the first
// is not blamed for the next, which the file had all along.
TEST(PeerDumps, EveryWarningOfAFileIsRead) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string source = sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg");
  SK_SKIP_WITHOUT_TESTDATA(source);
  const std::string bytes = sktest::ReadFile(source);
  const std::string comment("\xFF\xFE\x00\x06note", 8);
  const std::string path = sktest::MakeTempDir("dump") + "/stray.jpg";
  // Stray bytes after two comments: a warning for each.
  sktest::WriteFile(path, bytes.substr(0, 2) + comment + std::string(5, 'x') + comment + std::string(7, 'y') +
                              bytes.substr(2));
  const std::set<std::string> all = skfidelity::ExiftoolAllWarnings(path);
  EXPECT_EQ(all.size(), 2u);
  for (const char* w : {"-ExifTool:Warning=[minor] Skipped unknown 5 bytes after JPEG COM segment",
                        "-ExifTool:Warning=[minor] Skipped unknown 7 bytes after JPEG COM segment"})
    EXPECT_EQ(all.count(w), 1u) << w;
  // The JSON dump's one warning is among them.
  const skfidelity::Dump d = skfidelity::ExiftoolJSONDump(path);
  size_t warnings = 0;
  for (const std::string& w : d.warnings)
    if (w.rfind("-ExifTool:Warning=", 0) == 0) {
      ++warnings;
      EXPECT_EQ(all.count(w), 1u) << w;
    }
  EXPECT_EQ(warnings, 1u);
}

}  // namespace
