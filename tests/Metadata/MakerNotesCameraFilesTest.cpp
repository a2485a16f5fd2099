// The maker notes of the real camera files against exiftool -n: lens, serial number
// and ISO, wherever both report them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/StringUtils.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Metadata/EXIFFileReader.h"
#include "Metadata/EXIFMakerNotes.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Where exiftool and we knowingly differ, and why.
const std::map<std::string, std::set<std::string>> kExceptions = {
    // exiftool -n gives Pentax's own ISO code; the record keeps the EXIF value.
    {"jpeg/exif/Pentax_istD.jpg", {"iso"}},
    {"jpeg/makernote-stubs/Pentax.jpg", {"iso"}},
    {"jpeg/makernote-stubs/libexif_pentax_makernote_variant_3.jpg", {"iso"}},
    // PowerShot ShotInfo keeps ISO as a code exiftool converts; the record takes the
    // value as the camera stores it.
    {"jpeg/makernote-stubs/libexif_canon_makernote_variant_1.jpg", {"iso"}},
    // exiftool reads the Olympus lens name (Equipment 0x203); the record builds the
    // lens text from the focal lengths and apertures.
    {"jpeg/exif/Olympus_E-P3.jpg", {"lens"}},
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
    while (!value.empty() && value.back() == ' ') value.pop_back();
    if (value != "-") out[key] = value;
  }
  return out;
}

std::vector<std::string> Words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::string NumberText(const std::string& s) {
  std::string out;
  EXIFFormatNumber(out, std::stof(s));
  return out;
}

TEST(MakerNotesCameraFiles, AgreeWithExiftoolOnLensSerialAndISO) {
  const std::string root = sktest::TestDataPath("README.md");
  SK_SKIP_WITHOUT_TESTDATA(root);
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  KIVInit();
  const fs::path base = fs::path(root).parent_path();
  std::vector<std::string> files;
  for (const char* folder : {"jpeg/exif", "jpeg/makernote-stubs", "jpeg/gps", "raw"})
    for (const auto& e : fs::recursive_directory_iterator(base / folder))
      if (e.is_regular_file()) files.push_back(fs::relative(e.path(), base).string());
  std::sort(files.begin(), files.end());
  int compared = 0;
  for (const auto& rel : files) {
    SCOPED_TRACE(rel);
    const std::string path = (base / rel).string();
    KIVLocalImageInfoRec rec;
    if (EXIFReadFileMetadata(&KIVPrefs::GetGlobalKIVPrefs(), path, &rec) != 0) continue;
    if (rec.makerNoteOffset == 0) continue;
    auto theirs = ParseLines(sktest::Run({"exiftool", "-n", "-s", "-f", "-SerialNumber", "-ISO",
                                          "-LensModel", "-Lens", "-LensType", path})
                                 .out);
    const auto exc = kExceptions.find(rel);
    auto excepted = [&](const char* what) {
      return exc != kExceptions.end() && exc->second.count(what);
    };
    if (!rec.serialNumber.empty() && theirs.count("SerialNumber") && !excepted("serial")) {
      EXPECT_EQ(rec.serialNumber.str(), theirs["SerialNumber"]);
      ++compared;
    }
    if (rec.camera.isoSpeed && theirs.count("ISO") && !excepted("iso")) {
      EXPECT_EQ(std::to_string(rec.camera.isoSpeed), Words(theirs["ISO"]).back());
      ++compared;
    }
    const std::string& lens = rec.camera.lensModel;
    if (lens.empty() || excepted("lens")) continue;
    if (theirs.count("LensModel")) {
      EXPECT_EQ(lens, theirs["LensModel"]);
      ++compared;
    } else if (StartsWith(rec.cameraMake.str(), "NIKON") && theirs.count("Lens")) {
      // exiftool -n gives the four numbers the lens text is made of.
      for (const auto& w : Words(theirs["Lens"]))
        EXPECT_NE(lens.find(NumberText(w)), std::string::npos) << lens << " lacks " << w;
      ++compared;
    } else if (StartsWith(rec.cameraMake.str(), "Canon") && theirs.count("LensType")) {
      const char* name = CanonLensName(uint16_t(std::stoi(theirs["LensType"])));
      if (name) {
        EXPECT_EQ(lens, name);
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 20);
}

// Serials the maker note keeps where the lists of models do not look: an Olympus
// model named with its siblings, the old layout's own entry and the Equipment IFD.
TEST(MakerNotesCameraFiles, SerialsOfEveryLayout) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("README.md"));
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  KIVInit();
  for (const char* rel : {"jpeg/exif/Olympus_E-20.jpg", "jpeg/exif/Olympus_S760.jpg", "jpeg/exif/Olympus_E-P3.jpg",
                          "raw/canon/Canon_EOS_D30.crw", "raw/canon/Canon_DigitalRebel_stub.crw"}) {
    SCOPED_TRACE(rel);
    const std::string path = sktest::TestDataPath(rel);
    KIVLocalImageInfoRec rec;
    ASSERT_EQ(EXIFReadFileMetadata(&KIVPrefs::GetGlobalKIVPrefs(), path, &rec), 0);
    const std::string theirs = sktest::ExiftoolValue(path, "SerialNumber");
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(rec.serialNumber.str(), theirs);
  }
}

// The lens a maker note names as text is the one exiftool reads there, for a body
// of no listed model too (a Panasonic DMC-L10, whose note has the maker's header).
TEST(MakerNotesCameraFiles, ALensNamedAsTextInTheNote) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  KIVInit();
  const struct {
    const char* file;
    const char* tag;  // exiftool's name of the note's lens text
  } cases[] = {{"testdata2/jpeg/Panasonic_DMC-L10_mn.jpg", "Panasonic:LensType"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = sktest::TestDataPath(c.file);
    SK_SKIP_WITHOUT_TESTDATA(path);
    const std::string theirs = sktest::ExiftoolValue(path, c.tag);
    ASSERT_FALSE(theirs.empty());
    KIVLocalImageInfoRec rec;
    ASSERT_EQ(EXIFReadFileMetadata(&KIVPrefs::GetGlobalKIVPrefs(), path, &rec), 0);
    EXPECT_EQ(rec.camera.lensModel, theirs);
  }
}

// A Pentax lens type names its lens as exiftool names it: each id written into a
// copy of a Pentax photo; an id Pentax shares with other makers' lenses, or one
// nobody names, gives no name.
TEST(MakerNotesCameraFiles, PentaxLensTypesByName) {
  const std::string photo = sktest::TestDataPath("jpeg/exif/Pentax_istD.jpg");
  SK_SKIP_WITHOUT_TESTDATA(photo);
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  KIVInit();
  const std::vector<std::pair<int, int>> ids = {{3, 17}, {3, 19}, {3, 20}, {3, 21}, {3, 22}, {4, 1},  {4, 2}, {4, 3},
                                                {4, 6},  {4, 12}, {4, 15}, {4, 20}, {4, 23}, {4, 24}, {4, 4}, {4, 5},
                                                {8, 242}};
  const std::string dir = sktest::MakeTempDir("pentax");
  // One exiftool for every copy: each command's options stand before it.
  std::vector<std::string> write{"exiftool"}, copies;
  for (const auto& [series, number] : ids) {
    copies.push_back(dir + "/" + std::to_string(series) + "_" + std::to_string(number) + ".jpg");
    sktest::WriteFile(copies.back(), sktest::ReadFile(photo));
    if (copies.size() > 1) write.push_back("-execute");
    for (const std::string& a : {std::string("-q"), std::string("-n"), std::string("-overwrite_original"),
                                 "-Pentax:LensType=" + std::to_string(series) + " " + std::to_string(number), copies.back()})
      write.push_back(a);
  }
  const auto w = sktest::Run(write);
  ASSERT_EQ(w.exitCode, 0) << w.err;
  std::vector<std::string> read{"exiftool", "-q", "-p", "${Pentax:LensType}"};
  read.insert(read.end(), copies.begin(), copies.end());
  std::istringstream names(sktest::Run(read).out);
  for (size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(copies[i]);
    std::string theirs;
    std::getline(names, theirs);
    ASSERT_FALSE(theirs.empty());
    KIVLocalImageInfoRec rec;
    ASSERT_EQ(EXIFReadFileMetadata(&KIVPrefs::GetGlobalKIVPrefs(), copies[i], &rec), 0);
    const bool named = theirs.find(" or ") == std::string::npos && theirs.find('?') == std::string::npos &&
                       theirs.rfind("Unknown", 0) != 0;
    EXPECT_EQ(rec.camera.lensModel, named ? theirs : "") << ids[i].first << " " << ids[i].second;
    EXPECT_EQ(rec.camera.lensTypeNumber, (ids[i].first << 8) | ids[i].second);
  }
}

}  // namespace
