// Embed ICC Profile through sktool's batch command on copies of camera files: a
// selection without JPEGs is refused in the tool's words with not a byte changed, and
// an embedded profile changes the profile only, as exiftool and exiv2 read the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fnmatch.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

sktest::RunResult Sktool(std::vector<std::string> args) {
  args.insert(args.begin(), sktest::SktoolPath());
  return sktest::Run(args);
}

// exiftool's full dump, one "-Group:Tag=value" entry each (warnings included), or
// exiv2's "key type count value" lines.
std::multiset<std::string> Dump(const std::string& path, bool exiftool) {
  std::multiset<std::string> entries;
  std::istringstream in(exiftool ? sktest::ExiftoolOutput({"-a", "-G1", "-n", "-args", "-all", path})
                                 : sktest::Run({"exiv2", "-q", "-pa", path}).out);
  std::string line, entry;
  while (std::getline(in, line)) {
    if (!exiftool || (!line.empty() && line[0] == '-' && line.find(':') != std::string::npos)) {
      if (!entry.empty()) entries.insert(entry);
      entry = line;
    } else {
      entry += "\n" + line;
    }
  }
  if (!entry.empty()) entries.insert(entry);
  return entries;
}

// What changed beyond the profile and the file's own facts.
std::vector<std::string> BeyondTheProfile(const std::multiset<std::string>& was, const std::multiset<std::string>& now,
                                          bool exiftool) {
  static const char* const kProfile[] = {"System:*", "ICC_Profile:*", "ICC-*:*", "Exif.*.InterColorProfile"};
  std::vector<std::string> changed, out;
  std::set_symmetric_difference(was.begin(), was.end(), now.begin(), now.end(), std::back_inserter(changed));
  for (const std::string& e : changed) {
    const std::string key = exiftool ? e.substr(1, e.find('=') - 1) : e.substr(0, e.find(' '));
    if (std::none_of(std::begin(kProfile), std::end(kProfile),
                     [&](const char* p) { return fnmatch(p, key.c_str(), 0) == 0; }))
      out.push_back(e.substr(0, 160));
  }
  return out;
}

TEST(EmbedICCTool, RefusesASelectionWithoutJPEGsInWords) {
  const std::vector<std::vector<std::string>> selections = {
      {"png/PNG_stub.png"},
      {"tiff/ExifTool_BE.tif", "raw/canon/Canon_EOS_350D_stub.cr2"},
  };
  for (const auto& files : selections) {
    const std::string dir = sktest::MakeTempDir("iccnojpeg");
    std::vector<std::string> args = {"batch", "embed-icc", "--builtin", "2"};
    std::vector<std::pair<std::string, std::string>> copies;
    for (const std::string& f : files) {
      const std::string source = sktest::TestDataPath(f);
      SK_SKIP_WITHOUT_TESTDATA(source);
      const std::string copy = dir + "/" + f.substr(f.rfind('/') + 1);
      sktest::WriteFile(copy, sktest::ReadFile(source));
      copies.push_back({copy, sktest::ReadFile(copy)});
      args.push_back(copy);
    }
    SCOPED_TRACE(files.front());
    const sktest::RunResult r = Sktool(args);
    EXPECT_NE(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("message: This tool only works on JPEG photos."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("nothing written"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("result 0"), std::string::npos) << r.out;
    for (const auto& [copy, bytes] : copies) EXPECT_TRUE(sktest::ReadFile(copy) == bytes) << copy << " changed";
  }
}

// A mixed selection: each photo the tool leaves is named with the reason and counted;
// the exit is 0 only when every JPEG that needed a profile got one.
TEST(EmbedICCTool, NamesEachPhotoItLeavesAndFailsOnlyForOneThatNeededAProfile) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string profile = sktest::TestDataPath("icc/sRGB_icc-profiles-free.icc");
  SK_SKIP_WITHOUT_TESTDATA(profile);
  struct Photo {
    const char* name;
    const char* source;
    const char* line;  // what sktool says of it
    size_t cutAt = 0;  // the copy ends after this many bytes (0: whole)
  };
  const Photo bare{"a.jpg", "jpeg/exif/Canon_EOS_350D.jpg", "changed: "};
  const Photo profiled{"b.jpg", "jpeg/exif/Canon_EOS_350D.jpg", "not changed: %: it already has an embedded ICC profile"};
  const Photo raw{"c.nef", "raw/nikon/Nikon_D70_stub.nef",
                  "not changed: %: it is not a JPEG; this tool embeds profiles into JPEG photos only"};
  const Photo cut{"d.jpg", "jpeg/exif/Nikon_D90.jpg",
                  "not changed: %: it could not be read: the file ends inside its EXIF data", 3000};
  const Photo frameless{"e.jpg", "jpeg/makernote-stubs/libexif_canon_makernote_variant_1.jpg",
                        "not changed: %: it has no image data, only metadata; its metadata was not changed"};
  struct Case {
    std::vector<Photo> photos;
    int exitCode;
    const char* count;
  } cases[] = {
      {{bare, profiled, raw}, 0, "message: 2 of 3 photos were left unchanged:"},
      {{bare, profiled, raw, cut}, 1, "message: 3 of 4 photos were left unchanged:"},
      {{frameless, bare}, 1, "message: 1 of 2 photos were left unchanged:"},
      {{profiled}, 0, "message: 1 of 1 photo was left unchanged:"},
  };
  for (const Case& c : cases) {
    const std::string dir = sktest::MakeTempDir("iccmixed");
    std::vector<std::string> args = {"batch", "embed-icc", "--builtin", "2"};
    std::vector<std::string> bytes;
    for (const Photo& p : c.photos) {
      const std::string source = sktest::TestDataPath(p.source);
      SK_SKIP_WITHOUT_TESTDATA(source);
      const std::string copy = dir + "/" + p.name;
      sktest::WriteFile(copy, sktest::ReadFile(source).substr(0, p.cutAt ? p.cutAt : std::string::npos));
      if (std::string(p.name) == profiled.name)
        ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-ICC_Profile<=" + profile, copy}).exitCode, 0);
      bytes.push_back(sktest::ReadFile(copy));
      args.push_back(copy);
    }
    const sktest::RunResult r = Sktool(args);
    SCOPED_TRACE(r.out + r.err);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_NE(r.out.find(c.count), std::string::npos);
    for (size_t i = 0; i < c.photos.size(); ++i) {
      const Photo& p = c.photos[i];
      const std::string copy = dir + "/" + p.name;
      std::string line = p.line;
      const size_t at = line.find('%');
      line = at == std::string::npos ? line + copy : line.replace(at, 1, copy);
      EXPECT_NE(r.out.find(line), std::string::npos) << line;
      // Only the JPEG without a profile is written, and it reads the built-in one.
      EXPECT_EQ(sktest::ReadFile(copy) != bytes[i], std::string(p.name) == bare.name) << p.name;
    }
    if (std::find_if(c.photos.begin(), c.photos.end(), [&](const Photo& p) { return std::string(p.name) == bare.name; }) !=
        c.photos.end())
      EXPECT_EQ(sktest::ExiftoolValue(dir + "/" + bare.name, "ICC_Profile:ProfileDescription"), "sRGB Profile");
  }
}

// JPEGs whose resources run over several Photoshop segments in a row: the profile goes
// behind the last of them, and every resource still reads as before.
TEST(EmbedICCTool, ChangesTheProfileOnly) {
  for (const char* program : {"exiftool", "exiv2"}) SK_SKIP_WITHOUT_PROGRAM(program);
  for (const char* file : {"jpeg/iptc/app13-multiple-progressive.jpg", "jpeg/iptc/two-APP13-segments-each-with-IPTC.jpg",
                           "jpeg/exif/Sony_DSC-H9.jpg"}) {
    SCOPED_TRACE(file);
    const std::string copy = sktest::CopyTestData(file, "photo.jpg");
    SK_SKIP_WITHOUT_TESTDATA(copy);
    const auto exiftoolBefore = Dump(copy, true), exiv2Before = Dump(copy, false);
    const sktest::RunResult r = Sktool({"batch", "embed-icc", "--builtin", "2", copy});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(sktest::ExiftoolValue(copy, "ICC_Profile:ProfileDescription"), "sRGB Profile");
    EXPECT_EQ(BeyondTheProfile(exiftoolBefore, Dump(copy, true), true), std::vector<std::string>());
    EXPECT_EQ(BeyondTheProfile(exiv2Before, Dump(copy, false), false), std::vector<std::string>());
  }
}

}  // namespace
