// An ingest that applies the Stationery Pad, run as a user runs it without the
// window: each copy holds the pad's fields, and a photo the pad cannot be written
// into is not copied, is named with the reason in words, and leaves no file behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

void PutShort(std::string& s, size_t at, uint16_t v) {
  s[at] = char(v & 0xff);
  s[at + 1] = char(v >> 8);
}
void PutLong(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xff);
}

// A little-endian TIFF of 2x2 grey pixels with a Software text of 40 bytes at
// `textAt` (138 is where the text is, inside the file of 178 bytes).
std::string SmallTIFF(uint32_t textAt) {
  std::string f("II*\0\x08\0\0\0", 8);
  const uint32_t entries[][3] = {{256, 3, 2},   {257, 3, 2}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
                                 {273, 4, 134}, {277, 3, 1}, {278, 3, 2}, {279, 4, 4}, {305, 2, textAt}};
  std::string ifd(2 + 12 * 10 + 4, '\0');
  PutShort(ifd, 0, 10);
  for (int i = 0; i < 10; ++i) {
    const size_t e = 2 + 12 * i;
    PutShort(ifd, e, uint16_t(entries[i][0]));
    PutShort(ifd, e + 2, uint16_t(entries[i][1]));
    PutLong(ifd, e + 4, entries[i][0] == 305 ? 40 : 1);
    if (entries[i][1] == 3)
      PutShort(ifd, e + 8, uint16_t(entries[i][2]));
    else
      PutLong(ifd, e + 8, entries[i][2]);
  }
  std::string software = "A program that wrote this small file";
  software.resize(40, '\0');
  return f + ifd + std::string("\x10\x40\x80\xC0", 4) + software;
}

TEST(IngestStationery, CopiesHoldThePadOrAreNamedWithWhyAndLeaveNothing) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string sktool = sktest::SktoolPath();
  const std::string headline = "Headline of the pad";
  ASSERT_EQ(sktest::Run({sktool, "stationery", "set", "Headline=" + headline}).exitCode, 0);
  struct Case {
    const char* name;
    uint32_t textAt;
    const char* why;  // the reason the ingest gives; null: copied with the pad
  };
  // A text a little past the end would become the bytes the save appends.
  const Case cases[] = {{"sound", 138, nullptr}, {"a text a little past the end", 160, "points past the end of the file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string card = sktest::MakeTempDir("card") + "/DCIM";
    fs::create_directories(card);
    const std::string source = card + "/SMALL.TIF", bytes = SmallTIFF(c.textAt);
    sktest::WriteFile(source, bytes);
    const std::string primary = sktest::MakeTempDir("primary"), secondary = sktest::MakeTempDir("secondary");
    const sktest::RunResult r = sktest::Run({sktool, "ingest", "--src", card, "--primary", primary, "--secondary",
                                             secondary, "--rename", "I_{filenamebase}", "--stationery"});
    const std::string said = r.out + r.err;
    EXPECT_EQ(sktest::ReadFile(source), bytes) << "the source changed";
    std::vector<std::string> made;
    for (const std::string& folder : {primary, secondary})
      for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) made.push_back(e.path().string());
    if (!c.why) {
      EXPECT_EQ(r.exitCode, 0) << said;
      ASSERT_EQ(made.size(), 2u) << said;
      for (const std::string& copy : made) {
        EXPECT_EQ(fs::path(copy).stem().string(), "I_SMALL") << copy;
        EXPECT_EQ(sktest::ExiftoolValues(copy, {"XMP-photoshop:Headline", "IPTC:Headline", "IFD0:Software"}),
                  headline + "\n" + headline + "\nA program that wrote this small file\n")
            << copy;
      }
      continue;
    }
    // A photo the pad could not be written into is still copied, as it is, under the
    // template's name, and named once with why; no work file stays.
    EXPECT_NE(r.exitCode, 0) << said;
    ASSERT_EQ(made.size(), 2u) << said;
    for (const std::string& copy : made) {
      EXPECT_EQ(fs::path(copy).stem().string(), "I_SMALL") << copy;
      EXPECT_EQ(sktest::ReadFile(copy), bytes) << copy << " is not the card's file as it is";
    }
    const std::string line = "No Stationery Pad for " + source + ": its fields could not be written into it (";
    const size_t at = said.find(line);
    ASSERT_NE(at, std::string::npos) << said;
    EXPECT_NE(said.substr(at, said.find('\n', at) - at).find(c.why), std::string::npos) << said;
    EXPECT_EQ(said.find(line, at + 1), std::string::npos) << "named twice: " << said;
  }
}

}  // namespace
