// IPTC kept in PNG raw-profile text chunks ("Raw profile type iptc" / "...8bim", in
// tEXt, zTXt or iTXt, as ImageMagick and exiv2 write them) through the program's
// commands: an IPTC write changes the asked field in the one record the file holds
// (every copy of it), keeps every other field, and no write makes up a date. Each
// case compares exiftool's and exiv2's full dumps and the pixels before and after.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/MD5.h"
#include "KIV/Formats/KIVPNG.h"
#include "KIV/Formats/KIVPNGWrite.h"
#include "tests/support/PNGChunks.h"
#include "TestSupport.h"

// Names of its own: the folder's test files compile together (SK_TEST_BATCH).
namespace png_raw_profile_test {

namespace {

using sktest::png::Chunk;
using sktest::png::Chunks;
using sktest::png::Inflate;
using sktest::png::Deflate;

namespace fs = std::filesystem;

// exiftool's full dump: every "Group:Tag" with its values in file order.
using Dump = std::map<std::string, std::vector<std::string>>;

Dump ExiftoolDump(const std::string& path) {
  Dump d;
  std::istringstream in(sktest::ExiftoolOutput({"-a", "-G1", "-n", "-struct", "-args", "-all", path}));
  std::string line, key;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (!line.empty() && line[0] == '-' && eq != std::string::npos && line.find(':') < eq) {
      key = line.substr(1, eq - 1);
      d[key].push_back(line.substr(eq + 1));
    } else if (!key.empty()) {
      d[key].back() += "\n" + line;
    }
  }
  return d;
}

bool Ignored(const std::string& key) {
  return key.rfind("System:", 0) == 0 || key.rfind("File:", 0) == 0 || key.rfind("ExifTool:", 0) == 0;
}

// Every key whose values differ, came or went.
std::vector<std::string> Changed(const Dump& was, const Dump& now) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : was)
    if (!Ignored(k) && (!now.count(k) || now.at(k) != v)) keys.push_back(k);
  for (const auto& [k, v] : now)
    if (!Ignored(k) && !was.count(k)) keys.push_back(k);
  return keys;
}

// exiv2's dump as lines.
std::vector<std::string> Exiv2Dump(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(sktest::Run({"exiv2", "-pa", path}).out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string PixelHash(const std::string& path) { return sktest::Run({"identify", "-quiet", "-format", "%#", path}).out; }

// ImageMagick's file with its raw profiles re-stored: `form` gives the chunk type of
// the "iptc" profile (tEXt, iTXt, zTXt, or "" to drop it); `keepResources` keeps the
// "8bim" one.
std::string Restored(const std::string& png, const std::string& form, bool keepResources) {
  std::string out = png.substr(0, 8);
  for (const Chunk& c : Chunks(png)) {
    std::string type = c.type, data = c.data;
    const size_t nul = data.find('\0');
    const std::string key = c.type == "zTXt" && nul != std::string::npos ? data.substr(0, nul) : "";
    if (key == "Raw profile type 8bim" && !keepResources) continue;
    if (key == "Raw profile type iptc") {
      if (form.empty()) continue;
      const std::string text = Inflate(data.substr(nul + 2));
      type = form;
      if (form == "tEXt") data = key + '\0' + text;
      if (form == "iTXt") data = key + std::string(5, '\0') + text;
      if (form == "zTXt") data = key + std::string(2, '\0') + Deflate(text);
    }
    out += KIVPNGBuildChunk(type.c_str(), data);
  }
  return out;
}

// The MD5 (hex) of the IIM in the Photoshop resources of the "8bim" profile.
std::string ResourcesIIMDigest(const std::string& png) {
  for (const Chunk& c : Chunks(png)) {
    if (c.data.rfind("Raw profile type 8bim", 0) != 0) continue;
    KIVPNGChunk chunk;
    std::memcpy(chunk.type, c.type.data(), 4);
    chunk.length = uint32_t(c.data.size());
    KIVPNGRawProfile profile;
    std::string iim;
    if (KIVPNGDecodeRawProfile(chunk, c.data, profile) || !KIVPNGRawProfileIIM(profile, iim)) return "unreadable";
    MD5Context ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, iim.data(), iim.size());
    uint8_t digest[16];
    MD5Final(digest, &ctx);
    std::string hex;
    for (uint8_t b : digest) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
    return hex;
  }
  return "none";
}

class PNGRawProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", sktest::MakeTempDir("config").c_str(), 1);
    setenv("XDG_CACHE_HOME", sktest::MakeTempDir("cache").c_str(), 1);
  }
  sktest::RunResult Tool(std::vector<std::string> args) {
    args.insert(args.begin(), sktest::SktoolPath());
    return sktest::Run(args);
  }
  // A copy in a folder of its own.
  std::string Place(const std::string& bytes, const std::string& name) {
    const std::string path = sktest::MakeTempDir("photo") + "/" + name;
    sktest::WriteFile(path, bytes);
    return path;
  }
  // ImageMagick's PNG of the IPTC sample JPEG: both raw profiles, zTXt.
  std::string Converted() {
    const std::string jpeg = sktest::TestDataPath("jpeg/iptc/IPTC.jpg");
    if (!fs::exists(jpeg)) return {};
    const std::string png = sktest::MakeTempDir("convert") + "/c.png";
    EXPECT_EQ(sktest::Run({"convert", jpeg, png}).exitCode, 0);
    return sktest::ReadFile(png);
  }
};

bool IsDateOrTime(const std::string& key) {
  return key.find("Date") != std::string::npos || key.find("Time") != std::string::npos;
}

TEST_F(PNGRawProfile, AnIPTCWriteChangesOnlyTheAskedFieldInEveryCopyOfTheRecord) {
  const std::string converted = Converted();
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("jpeg/iptc/IPTC.jpg"));
  ASSERT_FALSE(converted.empty());
  ASSERT_EQ(Tool({"stationery", "set", "Headline=Changed"}).exitCode, 0);
  struct Case {
    const char* name;
    std::string bytes;
  };
  // exiv2 keeps the record as Photoshop resources inside the "iptc" profile.
  const std::string byExiv2 = Place(Restored(converted, "zTXt", false), "exiv2.png");
  ASSERT_EQ(sktest::Run({"exiv2", "-M", "set Iptc.Application2.Source I'm the source", byExiv2}).exitCode, 0);
  const Case cases[] = {
      {"both profiles, zTXt", converted},
      {"iptc as tEXt", Restored(converted, "tEXt", false)},
      {"iptc as iTXt", Restored(converted, "iTXt", false)},
      {"iptc as tEXt beside 8bim", Restored(converted, "tEXt", true)},
      {"8bim only", Restored(converted, "", true)},
      {"written by exiv2", sktest::ReadFile(byExiv2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Place(c.bytes, "photo.png");
    const Dump was = ExiftoolDump(path);
    const std::vector<std::string> exiv2Was = Exiv2Dump(path);
    const std::string pixels = PixelHash(path);
    ASSERT_EQ(was.count("IPTC:City"), 1u);
    ASSERT_EQ(Tool({"stationery", "apply", path}).exitCode, 0);
    const Dump now = ExiftoolDump(path);

    // The asked field in every IPTC copy that was there, and no new copy.
    for (const auto& [k, v] : was)
      if (k.rfind("IPTC", 0) == 0 && k.find(":Headline") != std::string::npos) {
        EXPECT_EQ(now.count(k) ? now.at(k) : std::vector<std::string>(), std::vector<std::string>{"Changed"}) << k;
      }
    for (const std::string& k : Changed(was, now)) {
      const bool allowed = k.find(":Headline") != std::string::npos || k.find(":CodedCharacterSet") != std::string::npos ||
                           k == "Photoshop:IPTCDigest" || k.rfind("XMP-skarda:", 0) == 0 || k == "XMP-x:XMPToolkit" ||
                           k == "PNG:XMLcomvantrellxip";
      EXPECT_TRUE(allowed) << "changed: " << k;
    }
    // The digest, where there is one, still tells that the IIM is current.
    if (now.count("Photoshop:IPTCDigest")) {
      EXPECT_EQ(ResourcesIIMDigest(sktest::ReadFile(path)), now.at("Photoshop:IPTCDigest").front());
    }
    // exiv2 reads the same record: only the headline and the character set differ.
    std::vector<std::string> exiv2Now = Exiv2Dump(path), lost, gained;
    for (const std::string& l : exiv2Was)
      if (std::find(exiv2Now.begin(), exiv2Now.end(), l) == exiv2Now.end()) lost.push_back(l);
    for (const std::string& l : exiv2Now)
      if (std::find(exiv2Was.begin(), exiv2Was.end(), l) == exiv2Was.end()) gained.push_back(l);
    for (const std::string& l : lost) EXPECT_EQ(l.rfind("Iptc.Application2.Headline ", 0), 0u) << "lost: " << l;
    for (const std::string& l : gained)
      EXPECT_TRUE(l.rfind("Iptc.Application2.Headline ", 0) == 0 || l.rfind("Iptc.Envelope.CharacterSet ", 0) == 0 ||
                  l.rfind("Xmp.", 0) == 0)
          << "new: " << l;
    EXPECT_EQ(PixelHash(path), pixels);
    EXPECT_EQ(sktest::Run({"identify", "-regard-warnings", path}).exitCode, 0);
  }
}

TEST_F(PNGRawProfile, NoWriteMakesUpADate) {
  ASSERT_EQ(Tool({"stationery", "set", "Headline=Changed"}).exitCode, 0);
  struct Case {
    const char* file;
    std::function<std::vector<std::string>(const std::string& path)> command;
    std::function<bool(const std::string&)> allowed;
  };
  const auto stationery = [](const std::string& path) { return std::vector<std::string>{"stationery", "apply", path}; };
  const auto gps = [](const std::string& path) {
    return std::vector<std::string>{"gps-apply", fs::path(path).parent_path().string(), "--lat", "10", "--lon", "20"};
  };
  const auto ownStamp = [](const std::string& k) {
    return k.rfind("XMP-skarda:", 0) == 0 || k == "XMP-x:XMPToolkit" || k == "PNG:XMLcomvantrellxip";
  };
  const Case cases[] = {
      {"png/PNG_stub.png", stationery,
       [&](const std::string& k) {
         return ownStamp(k) || k.find(":Headline") != std::string::npos || k == "IPTC:CodedCharacterSet" ||
                k == "IPTC:ApplicationRecordVersion";
       }},
      {"png/16-bit-grey-alpha.png", stationery,
       [&](const std::string& k) {
         return ownStamp(k) || k.find(":Headline") != std::string::npos || k == "IPTC:CodedCharacterSet" ||
                k == "IPTC:ApplicationRecordVersion";
       }},
      {"png/PNG_stub.png", gps,
       [&](const std::string& k) { return ownStamp(k) || k.find("GPS") != std::string::npos; }},
      {"png/16-bit-grey-alpha.png", gps,
       [&](const std::string& k) { return ownStamp(k) || k.find("GPS") != std::string::npos; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string from = sktest::TestDataPath(c.file);
    SK_SKIP_WITHOUT_TESTDATA(from);
    const std::string path = Place(sktest::ReadFile(from), "photo.png");
    const Dump was = ExiftoolDump(path);
    const std::string pixels = PixelHash(path);
    const std::vector<std::string> argv = c.command(path);
    SCOPED_TRACE(argv[0]);
    ASSERT_EQ(Tool(argv).exitCode, 0);
    const Dump now = ExiftoolDump(path);
    for (const std::string& k : Changed(was, now)) {
      EXPECT_FALSE(IsDateOrTime(k) && k.find("GPS") == std::string::npos && !ownStamp(k)) << "date made up: " << k;
      EXPECT_TRUE(c.allowed(k)) << "changed: " << k;
    }
    EXPECT_EQ(PixelHash(path), pixels);
  }
}

}  // namespace

}  // namespace png_raw_profile_test
