// IPTC Info, the Stationery Pad, the keywords' Apply and Convert IPTC Text Encodings
// over copies of camera files: they change only what they are asked, and what they
// report is what happened (a file left alone is named with why).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "SktoolCopiesFixture.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

class TrueOutcomesSktool : public sktest::SktoolCopiesFixture {
 protected:
  void Exiftool(std::vector<std::string> args, const std::string& path) {
    args.insert(args.begin(), {"exiftool", "-q", "-q", "-overwrite_original"});
    args.push_back(path);
    ASSERT_EQ(sktest::Run(args).exitCode, 0);
  }
};

// "Undefined" in IPTC Info stands for the urgency 9 (user-defined) the photo states: a
// save of another field keeps it.
TEST_F(TrueOutcomesSktool, IPTCInfoKeepsAnUrgencyOfNine) {
  const std::string photo = Copy("jpeg/exif/Nikon_D90.jpg", "urgent.jpg");
  if (photo.empty()) SK_MISSING("jpeg/exif/Nikon_D90.jpg");
  Exiftool({"-XMP-photoshop:Urgency=9"}, photo);
  const sktest::RunResult r = Tool({"iptc-info", photo, "--edit", "City=Bern", "--press", "ok"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(sktest::ExiftoolValues(photo, {"XMP-photoshop:City", "XMP-photoshop:Urgency"}, {"-n"}), "Bern\n9\n");
}

// A raw file cut short cannot be rewritten in place, and the program would not read
// a sidecar of it: the save is refused in words, with an exit that is not 0, and
// nothing is written.
TEST_F(TrueOutcomesSktool, ACutRawFileIsRefusedInWords) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* words;
  };
  const Case cases[] = {
      {"iptc-info", {"iptc-info", "{}", "--edit", "City=Bern", "--press", "ok"}, "damaged"},
      {"keywords-apply", {"keywords-apply", "--add", "Glacier", "{}"}, "damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string photo = Copy("damaged/Apple_iPhone12Pro_truncated.dng", std::string(c.what) + ".dng");
    if (photo.empty()) SK_MISSING("damaged/Apple_iPhone12Pro_truncated.dng");
    const std::string bytes = sktest::ReadFile(photo);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(a == "{}" ? photo : a);
    const sktest::RunResult r = Tool(args);
    EXPECT_NE(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.words), std::string::npos) << r.out << r.err;
    EXPECT_TRUE(sktest::ReadFile(photo) == bytes) << "the cut file changed";
    for (const auto& e : fs::directory_iterator(dir))
      EXPECT_FALSE(e.path().stem() == fs::path(photo).stem() && e.path() != fs::path(photo)) << e.path();
  }
}

// A movie the program cannot read takes no stationery, and the apply says so, naming
// it, with an exit that is not 0.
TEST_F(TrueOutcomesSktool, StationeryNamesADamagedMovieItLeaves) {
  ASSERT_EQ(Tool({"stationery", "set", "Headline=Moving"}).exitCode, 0);
  for (const char* relative : {"damaged/exiv2_ghsa_crmj_poc.mov", "damaged/exiv2_issue_2393_poc.mp4"}) {
    SCOPED_TRACE(relative);
    const std::string movie = Copy(relative, fs::path(relative).filename().string());
    if (movie.empty()) SK_MISSING(relative);
    const std::string bytes = sktest::ReadFile(movie);
    const sktest::RunResult r = Tool({"stationery", "apply", movie, "--answer", "yes"});
    EXPECT_NE(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(fs::path(relative).filename().string() + "\" was left unchanged: "), std::string::npos)
        << r.out << r.err;
    EXPECT_TRUE(sktest::ReadFile(movie) == bytes);
    EXPECT_FALSE(fs::exists(fs::path(movie).replace_extension(".xmp")));
  }
}

// Convert IPTC Text Encodings names why it leaves a file: one it cannot read, one
// whose text is declared UTF-8 already, one without IIM text.
TEST_F(TrueOutcomesSktool, ConvertSaysWhyItLeavesAFile) {
  const std::string psb = Copy("psd/32bit.psb", "big.psb");
  const std::string declared = Copy("jpeg/iptc/Photoshop_3.jpg", "declared.jpg");
  const std::string bare = Copy("jpeg/exif/Nikon_D90.jpg", "bare.jpg");
  if (psb.empty() || declared.empty() || bare.empty()) SK_MISSING("psd/32bit.psb, jpeg/iptc/Photoshop_3.jpg");
  Exiftool({"-IPTC:all="}, bare);
  struct Case {
    std::string path;
    int exit;
    std::string said;
  };
  const Case cases[] = {
      {psb, 1, ": failed: it could not be read: no module reads this kind of file\n"},
      {declared, 0, ": left alone: its IIM text is declared UTF-8 already, nothing to change\n"},
      {bare, 0, ": left alone: it holds no IIM text, nothing to change\n"},
  };
  for (const Case& c : cases) {
    const std::string bytes = sktest::ReadFile(c.path);
    const sktest::RunResult r = Tool({"iptc-convert", "--from", "CP1252", "--to", "UTF-8", c.path});
    EXPECT_EQ(r.exitCode, c.exit) << r.out << r.err;
    EXPECT_EQ(r.out, c.path + c.said);
    EXPECT_TRUE(sktest::ReadFile(c.path) == bytes) << c.path;
  }
}

// A JPEG whose resolution has no unit (an aspect ratio) gets no Photoshop resolution
// in inches beside its new IIM record: the file would state two resolutions.
TEST_F(TrueOutcomesSktool, NewIIMBringsNoResolutionTheFileLacks) {
  const std::string photo = Copy("jpeg/exif/Nikon_D90.jpg", "aspect.jpg");
  if (photo.empty()) SK_MISSING("jpeg/exif/Nikon_D90.jpg");
  Exiftool({"-IPTC:all=", "-Photoshop:all=", "-IFD0:XResolution=1", "-IFD0:YResolution=1", "-IFD0:ResolutionUnit=none",
            "-JFIF:all="},
           photo);
  ASSERT_EQ(sktest::ExiftoolValue(photo, "Photoshop:XResolution"), "");
  const sktest::RunResult r = Tool({"jpeg-write-iptc", photo, "city=Bern"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(sktest::ExiftoolValue(photo, "IPTC:City"), "Bern");
  EXPECT_EQ(sktest::ExiftoolValue(photo, "Photoshop:XResolution"), "") << "a resolution the file does not state";
  EXPECT_EQ(sktest::ExiftoolValues(photo, {"IFD0:XResolution", "IFD0:ResolutionUnit"}, {"-n"}), "1\n1\n");
}

}  // namespace
