// `sktool exif FILE` against `exiftool -n -s` over every JPEG and raw camera file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kTags = {"Make",        "Model",        "DateTimeOriginal",
                                        "Orientation", "FNumber",      "ExposureTime",
                                        "ISO",         "FocalLength",  "GPSLatitude",
                                        "GPSLongitude"};

// Where exiftool takes a value from somewhere we do not read (yet), or where the
// reading rules keep a value exiftool shows. "*" stands for every tag.
const std::map<std::string, std::set<std::string>> kExceptions = {
    // Values exiftool takes from maker-note entries the record does not read.
    {"jpeg/exif/Asahi_Pentax_Optio_430.jpg", {"ISO"}},
    {"jpeg/exif/Canon_PowerShot_A85.jpg", {"ISO"}},
    {"jpeg/exif/Casio_EX-Z3.jpg", {"ISO"}},
    {"jpeg/exif/Kodak_DC240_exif-org.jpg", {"ISO", "FNumber", "ExposureTime"}},
    {"jpeg/exif/Kodak_DX6490.jpg", {"ISO", "ExposureTime"}},
    {"jpeg/exif/Pentax_istD.jpg", {"ISO"}},
    {"jpeg/exif/Reconyx_HC500.jpg", {"DateTimeOriginal"}},
    {"jpeg/makernote-stubs/Casio.jpg", {"ISO"}},
    {"jpeg/makernote-stubs/Kodak.jpg", {"ISO", "FNumber", "ExposureTime"}},
    {"jpeg/makernote-stubs/Pentax.jpg", {"ISO"}},
    {"jpeg/makernote-stubs/libexif_pentax_makernote_variant_2.jpg", {"ISO"}},
    {"jpeg/makernote-stubs/libexif_pentax_makernote_variant_3.jpg", {"ISO"}},
    // The maker note gives ISO, but exiftool -n prints Nikon's two ISO values
    // ("0 200") where the record keeps the second.
    {"jpeg/exif/Nikon_D100.jpg", {"ISO"}},
    {"jpeg/exif/Nikon_E5700.jpg", {"ISO"}},
    {"jpeg/makernote-stubs/NikonD70.jpg", {"ISO"}},
    // PowerShot ShotInfo stores an ISO code that exiftool converts; the record keeps
    // the stored value.
    {"jpeg/makernote-stubs/libexif_canon_makernote_variant_1.jpg", {"ISO"}},
    // Dates exiftool takes from XMP.
    {"jpeg/iptc/app13-multiple-progressive.jpg", {"DateTimeOriginal"}},
    {"jpeg/iptc/iptc-staff-photographer-example.jpg", {"DateTimeOriginal"}},
    // exiftool prefers the CIFF block this test file carries.
    {"jpeg/makernote-stubs/ExifTool.jpg", {"Make", "Model", "DateTimeOriginal", "ExposureTime"}},
    // Reading rules: a model starting "E-20" is kept as "E-20"; a zero date is no
    // date; ISO and focal length 0 mean absent; empty GPS values are no position.
    {"jpeg/exif/Olympus_E-20.jpg", {"Model"}},
    {"jpeg/exif/Sanyo_S1.jpg", {"DateTimeOriginal"}},
    {"jpeg/makernote-stubs/GPS.jpg", {"ISO", "FocalLength"}},
    {"jpeg/exif/Leica_T_Typ701.jpg", {"GPSLatitude", "GPSLongitude"}},
    // Raw formats without a TIFF structure: their format modules read them.
    {"raw/canon/Canon_DigitalRebel_stub.crw", {"*"}},
    {"raw/canon/Canon_EOS_D30.crw", {"*"}},
    // Dates of a header or property list are no EXIF DateTimeOriginal; exiftool -n
    // prints Kyocera's ISO as the camera's code (13 for ISO 100).
    {"raw/kyocera/Kyocera_N_Digital_stub.raw", {"ISO", "DateTimeOriginal"}},
    {"raw/sigma/Sigma_SD10_stub.x3f", {"DateTimeOriginal"}},
};

std::map<std::string, std::string> ParseLines(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon), value = line.substr(colon + 1);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    out[key] = value;
  }
  return out;
}

bool SameValue(const std::string& a, const std::string& b) {
  if (a == b) return true;
  char* endA = nullptr;
  char* endB = nullptr;
  const double x = std::strtod(a.c_str(), &endA), y = std::strtod(b.c_str(), &endB);
  if (a.empty() || b.empty() || *endA || *endB) return false;
  // The record keeps single-precision floats.
  return std::fabs(x - y) <= 1e-6 * std::max(1.0, std::fabs(x));
}

// The files run in groups, each its own test, so that they run side by side and
// each group's process starts stay well inside a test's time limit.
constexpr size_t kGroups = 6;

class EXIFSktoolGroup : public ::testing::TestWithParam<size_t> {};

TEST_P(EXIFSktoolGroup, PrintsWhatExiftoolPrints) {
  const std::string root = sktest::TestDataPath("README.md");
  SK_SKIP_WITHOUT_TESTDATA(root);
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const fs::path base = fs::path(root).parent_path();
  std::vector<std::string> files;
  for (const char* folder : {"jpeg", "raw"}) {
    for (const auto& e : fs::recursive_directory_iterator(base / folder)) {
      std::string ext = e.path().extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
      const bool jpeg = ext == ".jpg" || ext == ".jpeg";
      if (e.is_regular_file() && (jpeg || std::string(folder) == "raw"))
        files.push_back(fs::relative(e.path(), base).string());
    }
  }
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 100u);

  for (size_t i = GetParam(); i < files.size(); i += kGroups) {
    const std::string& rel = files[i];
    SCOPED_TRACE(rel);
    const std::string path = (base / rel).string();
    std::vector<std::string> args = {"-n", "-s"};
    for (const auto& t : kTags) args.push_back("-" + t);
    args.push_back(path);
    const auto theirs = ParseLines(sktest::ExiftoolOutput(args));
    const auto run = sktest::Run({sktest::SktoolPath(), "exif", path});
    const auto ours = ParseLines(run.out);
    const auto exc = kExceptions.find(rel);
    auto excepted = [&](const std::string& tag) {
      return exc != kExceptions.end() && (exc->second.count(tag) || exc->second.count("*"));
    };
    if (!excepted("*")) {
      EXPECT_EQ(run.exitCode, 0) << run.err;
    }
    for (const auto& tag : kTags) {
      if (excepted(tag)) continue;
      const auto a = theirs.find(tag);
      const auto b = ours.find(tag);
      if (a == theirs.end() || b == ours.end()) {
        EXPECT_EQ(a == theirs.end(), b == ours.end())
            << tag << ": exiftool " << (a == theirs.end() ? "(none)" : a->second) << ", sktool "
            << (b == ours.end() ? "(none)" : b->second);
        continue;
      }
      EXPECT_TRUE(SameValue(a->second, b->second))
          << tag << ": exiftool " << a->second << ", sktool " << b->second;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, EXIFSktoolGroup, ::testing::Range<size_t>(0, kGroups));

// The position prints as the record holds it: within half a step of its float of the
// file's value (the shortest text of the float may lie twice as far).
TEST(EXIFSktool, PositionPrintsEveryDigitTheRecordHolds) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg"));
  const std::string jpeg = sktest::CopyTestData("jpeg/exif/Canon_EOS_350D.jpg", "position.jpg");
  ASSERT_FALSE(jpeg.empty());
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-n", "-GPSLatitude=38.890237296475",
                         "-GPSLatitudeRef=N", "-GPSLongitude=77.0492964844389", "-GPSLongitudeRef=W", jpeg})
                .exitCode,
            0);
  const auto theirs = ParseLines(sktest::ExiftoolOutput({"-n", "-s", "-GPSLatitude", "-GPSLongitude", jpeg}));
  const auto run = sktest::Run({sktest::SktoolPath(), "exif", jpeg});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto ours = ParseLines(run.out);
  for (const char* tag : {"GPSLatitude", "GPSLongitude"}) {
    ASSERT_TRUE(ours.count(tag) && theirs.count(tag)) << run.out;
    const double o = std::strtod(ours.at(tag).c_str(), nullptr), t = std::strtod(theirs.at(tag).c_str(), nullptr);
    // A float's step near 77 degrees is 7.6e-6; exiftool -n gives the bare value, the sign in its reference.
    EXPECT_LT(std::fabs(std::fabs(o) - std::fabs(t)), 3.9e-6) << tag << ": sktool " << ours.at(tag) << ", exiftool " << theirs.at(tag);
  }
}

// A RATIONAL is unsigned: parts past 2^31 are large values, not negative ones that
// leave the value out.
TEST(EXIFSktool, RationalsPast2To31ReadUnsigned) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg"));
  const std::string jpeg = sktest::CopyTestData("jpeg/exif/Canon_EOS_350D.jpg", "rationals.jpg");
  ASSERT_FALSE(jpeg.empty());
  const struct {
    const char* tag;
    const char* rational;
  } cases[] = {
      {"ExposureTime", "3690987520/1678180353"},
      {"FNumber", "3000000000/1000000000"},
      {"FocalLength", "1000000/2500000000"},
  };
  std::vector<std::string> argv{"exiftool", "-q", "-overwrite_original"};
  for (const auto& c : cases) argv.push_back(std::string("-") + c.tag + "=" + c.rational);
  argv.push_back(jpeg);
  ASSERT_EQ(sktest::Run(argv).exitCode, 0);
  std::vector<std::string> args = {"-n", "-s"};
  for (const auto& c : cases) args.push_back(std::string("-") + c.tag);
  args.push_back(jpeg);
  const auto theirs = ParseLines(sktest::ExiftoolOutput(args));
  const auto run = sktest::Run({sktest::SktoolPath(), "exif", jpeg});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto ours = ParseLines(run.out);
  for (const auto& c : cases) {
    ASSERT_TRUE(theirs.count(c.tag)) << c.tag;
    ASSERT_TRUE(ours.count(c.tag)) << c.tag << " left out: " << run.out;
    EXPECT_TRUE(SameValue(theirs.at(c.tag), ours.at(c.tag))) << c.tag << ": exiftool " << theirs.at(c.tag)
                                                             << ", sktool " << ours.at(c.tag);
  }
}

TEST(EXIFSktool, BadInputGivesAClearError) {
  const std::string dir = sktest::MakeTempDir("exif");
  sktest::WriteFile(dir + "/text.jpg", "not an image at all");
  auto r = sktest::Run({sktest::SktoolPath(), "exif", dir + "/text.jpg"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("cannot read its EXIF"), std::string::npos) << r.err;
  r = sktest::Run({sktest::SktoolPath(), "exif", dir + "/missing.jpg"});
  EXPECT_NE(r.exitCode, 0);
  r = sktest::Run({sktest::SktoolPath(), "exif"});
  EXPECT_NE(r.exitCode, 0);
}

}  // namespace
