// The peers' dumps the write checks compare: a value with line breaks, which exiv2
// prints over several lines, is one entry under its own key; exiftool's warnings are
// read whole, where its JSON holds only the first. What counts as collateral of a
// write, which every harness shares; both sets of camera files by their names.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>
#include <string>

#include "tests/support/FidelitySupport.h"
#include "tests/support/HarnessSupport.h"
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

// A dump of "-Key=value" entries, as the peers' dumps are read.
skfidelity::Dump DumpOf(const std::vector<std::pair<std::string, std::string>>& entries) {
  skfidelity::Dump d;
  for (const auto& [k, v] : entries) {
    d.entries.insert("-" + k + "=" + v);
    d.values[k] = v;
  }
  return d;
}

// Undeclared IIM bytes rewritten as declared UTF-8 hold the same words only when read in
// the encoding they were written in: Mac Roman's umlauts read as CP1252 are symbols.
TEST(Collateral, SameWordsInAnotherEncodingAreTheOldBytesReadInTheirOwn) {
  struct Case {
    const char* name;
    std::string was, now;
    bool exiftoolReading, same;
    std::string twin = "";  // the text as the photo's XMP holds it
  };
  const std::string macMuenchen = "M\x9Fnchen", cpZuerich = "Z\xFCrich", cpQuote = "It\x92s";
  const Case cases[] = {
      {"Mac Roman bytes as their words", macMuenchen, "München", false, true},
      {"Mac Roman bytes read as CP1252", macMuenchen, "M\xC5\xB8nchen", false, false},
      {"CP1252 bytes as their words", cpZuerich, "Zürich", false, true},
      {"CP1252 bytes read as Mac Roman", cpZuerich, skfidelity::FromMacRoman(cpZuerich), false, false},
      {"exiftool's CP1252 reading of Mac Roman bytes", skfidelity::FromCP1252(macMuenchen), "München", true, true},
      {"other words", cpZuerich, "Zurich", false, false},
      {"bytes that were UTF-8 already", "Zürich", "Zürich", false, false},
      // CP1252's quote reads as a Mac Roman letter: the twin tells which it was.
      {"CP1252 punctuation its twin names, as its words", cpQuote, "It’s", false, true, "It’s"},
      {"CP1252 punctuation its twin names, read as Mac Roman", cpQuote, "Itís", false, false, "It’s"},
      {"CP1252 punctuation without a twin, as its words", cpQuote, "It’s", false, false},
      {"a twin that holds neither reading", cpZuerich, "Zürich", false, true, "Zurich"},
  };
  for (const Case& c : cases) {
    const auto twin = [&](const std::string& text) { return !c.twin.empty() && text == c.twin; };
    EXPECT_EQ(skfidelity::SameWordsRecoded(c.was, c.now, c.exiftoolReading, twin), c.same) << c.name;
  }
}

// Collateral is every difference that is neither asked nor allowed: not a place that
// moves with the data, nor the same IIM words newly declared UTF-8; an allowance holds
// only where its condition does.
TEST(Collateral, IsWhatNeitherTheAskNorTheListExplains) {
  const skfidelity::Dump before = DumpOf({{"IFD0:Artist", "Ann"},
                                          {"IFD1:ThumbnailOffset", "1200"},
                                          {"ExifIFD:OffsetTime", "+01:00"},
                                          {"IPTC:City", skfidelity::FromCP1252("M\x9Fnchen")},
                                          {"IPTC:Credit", "Old"},
                                          {"XMP-dc:Rights", "Ann"}});
  const skfidelity::Dump after = DumpOf({{"IFD0:Artist", "Bob"},
                                         {"IFD1:ThumbnailOffset", "1400"},
                                         {"ExifIFD:OffsetTime", "+02:00"},
                                         {"IPTC:City", "München"},
                                         {"IPTC:CodedCharacterSet", "\x1b%G"},
                                         {"IPTC:Credit", "New"},
                                         {"XMP-dc:Rights", "Bob"}});
  const skfidelity::AllowList list = {
      {"a new record states its character set", {"IPTC:CodedCharacterSet"}},
      {"the rights follow the artist, where the artist is the asked one", {"XMP-dc:Rights"},
       [](const skfidelity::Change& c) { return c.after->Value("IFD0:Artist") == c.value; }},
  };
  const std::vector<std::string> collateral = skfidelity::Collateral(
      "collateral-test", list, before, after, "exiftool", [](const skfidelity::Change& c) { return c.key == "IFD0:Artist"; });
  EXPECT_EQ(collateral, (std::vector<std::string>{"exiftool: new: -ExifIFD:OffsetTime=+02:00",
                                                  "exiftool: new: -IPTC:Credit=New"}));
  // Declared before, the same words in new bytes are a change.
  skfidelity::Dump declared = before;
  declared.entries.insert("-IPTC:CodedCharacterSet=\x1b%G");
  declared.values["IPTC:CodedCharacterSet"] = "\x1b%G";
  const std::vector<std::string> recoded =
      skfidelity::Collateral("collateral-test", list, declared, after, "exiftool", nullptr);
  EXPECT_NE(std::find(recoded.begin(), recoded.end(), "exiftool: new: -IPTC:City=München"), recoded.end());
}

TEST(Collateral, PlacesAreOffsetsOfTheFileNotOffsetsOfTime) {
  for (const char* place : {"IFD1:ThumbnailOffset", "IFD0:StripOffsets", "Nikon:PreviewImageStart", "Exif.Image.ExifTag",
                            "Exif.Thumbnail.JPEGInterchangeFormat", "Exif.Image.TileOffsets"})
    EXPECT_TRUE(skfidelity::IsPlace(place)) << place;
  for (const char* value : {"ExifIFD:OffsetTime", "Canon:TimeZoneOffset", "Exif.Photo.OffsetTimeOriginal",
                            "Sony:FlashExposureCompOffset", "IFD0:Artist"})
    EXPECT_FALSE(skfidelity::IsPlace(value)) << value;
}

// Both sets are enumerated: the second's files by its folder's name, each found again
// by that name and sorted by its own kind.
TEST(CameraFiles, BothSetsByTheirNames) {
  SK_REQUIRE_SAMPLES();
  const std::vector<std::string> files = skfidelity::CameraFiles();
  size_t second = 0;
  for (const std::string& f : files) {
    EXPECT_FALSE(sktest::TestDataPath(f).empty()) << f;
    if (skfidelity::SetOf(f) != "testdata2") continue;
    ++second;
    EXPECT_EQ(f.rfind(sktest::kSecondSet, 0), 0u) << f;
  }
  EXPECT_GT(second, 170u);
  EXPECT_GT(files.size() - second, 200u);
  EXPECT_TRUE(skfidelity::IsRaw("testdata2/raw/Pentax_K-3II_thin.pef"));
  EXPECT_TRUE(skfidelity::IsDamaged("testdata2/damaged/tiff_lzw_stuck.tiff"));
  EXPECT_TRUE(skfidelity::IsMovie("testdata2/video/camera.avi"));
  EXPECT_EQ(std::count(files.begin(), files.end(), "testdata2/gps/osm.gpx"), 0);
}

}  // namespace
