// EXIF in PNG files, where other programs put it: the eXIf chunk, or a "Raw profile
// type exif" / "APP1" text chunk (tEXt, zTXt or iTXt holding "\n<name>\n<length>\n<hex
// lines>", the form ImageMagick writes). What sktool info and exif read of each form
// agrees with exiftool's reading of the same file, also where the length line lies (the
// hex is what the block holds); hex with other characters among it leaves the photo
// readable without EXIF values, where exiftool reads the bytes shifted after the
// damage: a wrong date or turn is worse than none. A profile's thumbnail has no place
// in the file, so no in-place edit or loader can take the PNG's bytes for it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVPNG.h"
#include "KIV/Formats/KIVPNGWrite.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "tests/support/FidelitySupport.h"
#include "tests/support/PNGChunks.h"
#include "TestSupport.h"

namespace {

using sktest::png::Chunk;
using sktest::png::Chunks;
using sktest::png::Deflate;

// A raw-profile text as ImageMagick writes it: name, length, hex in lines of 72.
std::string ProfileText(const std::string& name, const std::string& bytes, size_t claimed) {
  std::string text = "\n" + name + "\n" + std::string(8 - std::to_string(claimed).size(), ' ') +
                     std::to_string(claimed) + "\n";
  for (size_t i = 0; i < bytes.size(); ++i) {
    text += "0123456789abcdef"[uint8_t(bytes[i]) >> 4];
    text += "0123456789abcdef"[uint8_t(bytes[i]) & 15];
    if (i % 36 == 35) text += '\n';
  }
  return text + "\n";
}

// How a case stores the EXIF block.
struct Form {
  const char* name;
  const char* chunk;    // "eXIf", "tEXt", "zTXt", "iTXt" (compressed)
  const char* keyword;  // of the raw profile
  bool exifHeader;      // "Exif\0\0" in front of the TIFF block
  // What damage: "" none, "hex" a stretch of the hex made non-hex, "long" a length
  // header that claims more than the hex holds, "short" one that claims less, "crc"
  // every chunk's check sum zero (as some programs write them), "signed" the GPS
  // position stored as signed rationals.
  const char* damage;
  bool readable;        // the EXIF values are read (as exiftool reads them)
  bool thumbnailInFile; // the thumbnail has a place in the file
};

const Form kForms[] = {
    {"eXIf chunk", "eXIf", "", false, "", true, true},
    {"exif profile, zTXt", "zTXt", "Raw profile type exif", true, "", true, false},
    {"exif profile, tEXt, no header", "tEXt", "Raw profile type exif", false, "", true, false},
    {"exif profile, compressed iTXt", "iTXt", "Raw profile type exif", true, "", true, false},
    {"APP1 profile, zTXt", "zTXt", "Raw profile type APP1", true, "", true, false},
    {"damaged hex", "zTXt", "Raw profile type exif", true, "hex", false, false},
    {"length header claims more", "tEXt", "Raw profile type exif", true, "long", true, false},
    {"length header claims less", "tEXt", "Raw profile type exif", true, "short", true, false},
    {"eXIf chunk, every check sum zero", "eXIf", "", false, "crc", true, true},
    {"exif profile, check sums zero", "tEXt", "Raw profile type exif", true, "crc", true, false},
    {"eXIf chunk, signed GPS rationals", "eXIf", "", false, "signed", true, true},
};

// The TIFF block with its GPS latitude and longitude typed as signed rationals.
std::string SignedGPS(std::string tiff) {
  const bool be = tiff.size() > 8 && tiff[0] == 'M';
  auto u16 = [&](size_t at) {
    const uint8_t a = uint8_t(tiff[at]), b = uint8_t(tiff[at + 1]);
    return uint16_t(be ? a << 8 | b : b << 8 | a);
  };
  auto u32 = [&](size_t at) {
    return be ? uint32_t(u16(at)) << 16 | u16(at + 2) : uint32_t(u16(at + 2)) << 16 | u16(at);
  };
  const uint32_t ifd0 = u32(4);
  for (uint16_t i = 0, n = u16(ifd0); i < n; ++i) {
    const size_t e = ifd0 + 2 + 12u * i;
    if (u16(e) != 0x8825) continue;
    const uint32_t gps = u32(e + 8);
    for (uint16_t j = 0, m = u16(gps); j < m; ++j) {
      const size_t g = gps + 2 + 12u * j;
      if ((u16(g) == 2 || u16(g) == 4) && u16(g + 2) == 5) tiff[g + (be ? 3 : 2)] = 10;
    }
    return tiff;
  }
  ADD_FAILURE() << "the block has no GPS IFD";
  return tiff;
}

// The PNG with every chunk's check sum zero.
std::string ZeroCRCs(const std::string& png) {
  std::string out = png.substr(0, 8);
  for (const Chunk& c : Chunks(png)) out += c.whole.substr(0, c.whole.size() - 4) + std::string(4, '\0');
  return out;
}

// The file with its eXIf chunk stored as the form says.
std::string Restored(const std::string& png, const Form& form) {
  if (std::string(form.damage) == "crc") {
    Form whole = form;
    whole.damage = "";
    return ZeroCRCs(Restored(png, whole));
  }
  std::string out = png.substr(0, 8);
  for (const Chunk& c : Chunks(png)) {
    if (c.type != "eXIf") {
      out += KIVPNGBuildChunk(c.type.c_str(), c.data);
      continue;
    }
    if (std::string(form.chunk) == "eXIf") {
      out += KIVPNGBuildChunk("eXIf", std::string(form.damage) == "signed" ? SignedGPS(c.data) : c.data);
      continue;
    }
    const std::string bytes = (form.exifHeader ? std::string("Exif\0\0", 6) : std::string()) + c.data;
    const std::string damage = form.damage;
    // The TIFF header and IFD0 stay whole; the claim cuts into the IFDs' values.
    size_t claimed = bytes.size();
    if (damage == "long") claimed += 100;
    if (damage == "short") claimed = 40;
    std::string text = ProfileText("exif", bytes, claimed);
    if (damage == "hex") {
      // Letters past 'f' in the middle of the block: skipped, so the block ends early.
      const size_t at = text.size() / 2;
      for (size_t i = at; i < at + 200 && i < text.size(); ++i)
        if (text[i] != '\n') text[i] = 'x';
    }
    const std::string key = form.keyword;
    const std::string type = form.chunk;
    std::string data;
    if (type == "tEXt") data = key + '\0' + text;
    if (type == "zTXt") data = key + std::string(2, '\0') + Deflate(text);
    if (type == "iTXt") data = key + '\0' + '\1' + '\0' + '\0' + '\0' + Deflate(text);
    out += KIVPNGBuildChunk(type.c_str(), data);
  }
  return out;
}

// info's "key=value" tokens (quoted values may hold blanks).
std::map<std::string, std::string> InfoTokens(const std::string& line) {
  std::map<std::string, std::string> f;
  size_t i = line.find(" type=");
  while (i != std::string::npos && i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const size_t eq = line.find('=', i);
    if (eq == std::string::npos) break;
    std::string value;
    size_t j = eq + 1;
    if (j < line.size() && line[j] == '"') {
      const size_t close = line.find('"', j + 1);
      value = line.substr(j + 1, close - j - 1);
      j = close + 1;
    } else {
      const size_t sp = line.find(' ', j);
      value = line.substr(j, sp == std::string::npos ? std::string::npos : sp - j);
      j = sp == std::string::npos ? line.size() : sp;
    }
    f[line.substr(i, eq - i)] = value;
    i = j;
  }
  return f;
}

std::map<std::string, std::string> ColonLines(const std::string& text) {
  std::map<std::string, std::string> f;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t c = line.find(": ");
    if (c != std::string::npos) f[line.substr(0, c)] = line.substr(c + 2);
  }
  return f;
}

double Number(const std::string& s) { return s.empty() ? NAN : std::strtod(s.c_str(), nullptr); }

class PNGEXIFRead : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", sktest::MakeTempDir("config").c_str(), 1);
    setenv("XDG_CACHE_HOME", sktest::MakeTempDir("cache").c_str(), 1);
  }
  // ImageMagick's PNG of a camera JPEG given an orientation, a GPS position and an
  // ISO by exiftool first: an eXIf chunk with IFD0, the Exif and GPS IFDs, IFD1's
  // thumbnail.
  std::string Converted() {
    const std::string jpeg = sktest::CopyTestData("jpeg/exif/Canon_EOS_350D.jpg", "shot.jpg");
    if (jpeg.empty()) return {};
    EXPECT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-n", "-IFD0:Orientation=6",
                           "-GPSLatitude=50.2996", "-GPSLatitudeRef=N", "-GPSLongitude=14.8203",
                           "-GPSLongitudeRef=E", "-SubSecTimeOriginal=25", "-OffsetTimeOriginal=+02:00", jpeg})
                  .exitCode,
              0);
    const std::string png = sktest::MakeTempDir("convert") + "/c.png";
    EXPECT_EQ(sktest::Run({"convert", jpeg, "-resize", "48x48", png}).exitCode, 0);
    return sktest::ReadFile(png);
  }
};

TEST_F(PNGEXIFRead, EveryFormReadsAsExiftoolReadsIt) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("convert");
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg"));
  const std::string png = Converted();
  ASSERT_FALSE(png.empty());
  bool hadEXIf = false;
  for (const Chunk& c : Chunks(png)) hadEXIf = hadEXIf || c.type == "eXIf";
  ASSERT_TRUE(hadEXIf) << "ImageMagick wrote no eXIf chunk";

  std::vector<std::string> paths;
  const std::string dir = sktest::MakeTempDir("forms");
  for (size_t k = 0; k < std::size(kForms); ++k) {
    paths.push_back(dir + "/form" + std::to_string(k) + ".png");
    sktest::WriteFile(paths.back(), Restored(png, kForms[k]));
  }
  // One sktool run reads every case's info.
  std::vector<std::string> argv{sktest::SktoolPath(), "info"};
  argv.insert(argv.end(), paths.begin(), paths.end());
  const sktest::RunResult info = sktest::Run(argv);
  ASSERT_EQ(info.exitCode, 0) << info.out << info.err;
  std::map<std::string, std::map<std::string, std::string>> infos;
  std::istringstream lines(info.out);
  for (std::string line; std::getline(lines, line);)
    for (const std::string& p : paths)
      if (line.rfind(p + " ", 0) == 0) infos[p] = InfoTokens(line.substr(p.size()));

  for (size_t k = 0; k < std::size(kForms); ++k) {
    const Form& form = kForms[k];
    const std::string& path = paths[k];
    SCOPED_TRACE(form.name);
    ASSERT_TRUE(infos.count(path)) << info.out;
    const auto& in = infos[path];
    const std::string values = sktest::ExiftoolValues(
        path, {"Make", "Model", "DateTimeOriginal", "FNumber", "ExposureTime", "ISO", "FocalLength", "GPSLatitude",
               "GPSLongitude", "ThumbnailLength"},
        {"-n", "-f"});
    std::vector<std::string> theirs;
    std::istringstream vin(values);
    for (std::string v; std::getline(vin, v);) theirs.push_back(v);
    ASSERT_EQ(theirs.size(), 10u) << values;
    if (!form.readable) {
      EXPECT_EQ(in.at("camera"), "") << "a damaged profile gave values";
      EXPECT_EQ(in.at("rotation"), "0");
      EXPECT_EQ(in.at("thumb"), "-");
      EXPECT_EQ(in.at("exif"), "-");
      EXPECT_EQ(in.at("size"), "48x32") << "the photo stays readable";
      continue;
    }
    EXPECT_EQ(in.at("camera"), theirs[0] + " " + theirs[1]);
    EXPECT_EQ(in.at("rotation") + in.at("mirror"), "10") << "orientation 6 is a quarter turn clockwise";
    // 2006:10:06 15:13:54, the sub-seconds and zone the block states.
    std::string date = theirs[2];
    date[4] = date[7] = '-';
    date[10] = 'T';
    EXPECT_EQ(in.at("capture"), date + ".25+02:00");
    // The thumbnail: its length as exiftool reads it; a place only where the file
    // holds its bytes as they are.
    const std::string thumb = in.at("thumb");
    const std::string offset = thumb.substr(0, thumb.find(':'));
    EXPECT_EQ(thumb.substr(offset.size() + 1, theirs[9].size() + 1), theirs[9] + ":") << thumb;
    if (form.thumbnailInFile) {
      const std::string bytes = sktest::ReadFile(path);
      ASSERT_LT(std::stoul(offset) + 2, bytes.size());
      EXPECT_EQ(bytes.substr(std::stoul(offset), 2), "\xFF\xD8") << "the place holds no JPEG";
    } else {
      EXPECT_EQ(offset, "0") << "a decoded profile's thumbnail has no place in the file";
    }
    const sktest::RunResult exif = sktest::Run({sktest::SktoolPath(), "exif", path});
    ASSERT_EQ(exif.exitCode, 0) << exif.err;
    auto ours = ColonLines(exif.out);
    EXPECT_EQ(ours["Make"], theirs[0]);
    EXPECT_EQ(ours["Model"], theirs[1]);
    EXPECT_EQ(ours["DateTimeOriginal"], theirs[2]);
    EXPECT_EQ(ours["Orientation"], "6");
    const char* names[] = {"FNumber", "ExposureTime", "ISO", "FocalLength", "GPSLatitude", "GPSLongitude"};
    for (size_t i = 0; i < std::size(names); ++i)
      EXPECT_NEAR(Number(ours[names[i]]), Number(theirs[3 + i]), 1e-5 * std::fabs(Number(theirs[3 + i])) + 1e-6)
          << names[i];
  }
}

// A position set on a PNG goes into the EXIF where the file keeps it, in that chunk's
// own form: a raw profile left with the old position would still be what every reader
// shows, since they read it before the XMP. The pixels and the other chunks stay.
TEST_F(PNGEXIFRead, SetGPSRewritesTheEXIFInTheChunkThatHoldsIt) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("convert");
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg"));
  const std::string png = Converted();
  ASSERT_FALSE(png.empty());
  const std::string dir = sktest::MakeTempDir("setgps");
  for (size_t k = 0; k < std::size(kForms); ++k) {
    const Form& form = kForms[k];
    if (!form.readable || std::string(form.damage) != "") continue;
    SCOPED_TRACE(form.name);
    const std::string folder = dir + "/form" + std::to_string(k);
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/photo.png";
    sktest::WriteFile(path, Restored(png, form));
    std::vector<std::string> typesBefore;
    for (const Chunk& c : Chunks(sktest::ReadFile(path))) typesBefore.push_back(c.type);
    const std::string pixels = skfidelity::PixelDigest(path);
    const sktest::RunResult r =
        sktest::Run({sktest::SktoolPath(), "gps-apply", folder, "--lat", "12.5", "--lon", "-45.25"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    std::vector<std::string> typesAfter;
    for (const Chunk& c : Chunks(sktest::ReadFile(path))) typesAfter.push_back(c.type);
    // The EXIF stays in its chunk; the XMP may be added.
    std::erase(typesAfter, "iTXt");
    std::erase(typesBefore, "iTXt");
    EXPECT_EQ(typesAfter, typesBefore);
    EXPECT_EQ(skfidelity::PixelDigest(path), pixels);
    // exiftool's EXIF reading, not the XMP's.
    const std::string values = sktest::ExiftoolValues(
        path, {"GPS:GPSLatitude", "GPS:GPSLatitudeRef", "GPS:GPSLongitude", "GPS:GPSLongitudeRef", "EXIF:Make"},
        {"-n", "-f"});
    std::vector<std::string> theirs;
    std::istringstream vin(values);
    for (std::string v; std::getline(vin, v);) theirs.push_back(v);
    ASSERT_EQ(theirs.size(), 5u) << values;
    EXPECT_NEAR(Number(theirs[0]), 12.5, 1e-6);
    EXPECT_EQ(theirs[1], "N");
    EXPECT_NEAR(Number(theirs[2]), 45.25, 1e-6);
    EXPECT_EQ(theirs[3], "W");
    EXPECT_EQ(theirs[4], "Canon") << "the rest of the EXIF is kept";
  }
}

// An XMP packet kept as a raw profile ("xmp", or "APP1" behind the JPEG segment's
// namespace) is the file's XMP where it has no XMP chunk of its own; the iTXt chunk
// goes first; damaged hex gives no packet, and the file stays readable.
TEST(PNGRawXMP, ReadsThePacketOfEachForm) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string stub = sktest::TestDataPath("png/PNG_stub.png");
  SK_SKIP_WITHOUT_TESTDATA(stub);
  const std::string png = sktest::ReadFile(stub);
  std::string packet;
  for (const Chunk& c : Chunks(png))
    if (c.type == "iTXt" && c.data.rfind("XML:com.adobe.xmp", 0) == 0) packet = c.data.substr(c.data.find('<'));
  ASSERT_NE(packet.find("x:xmpmeta"), std::string::npos);
  const std::string ns = std::string("http://ns.adobe.com/xap/1.0/") + '\0';
  struct Case {
    const char* name;
    std::string chunk;  // the raw profile's chunk, or "" for none
    bool keepITXt;      // the file keeps its own XMP chunk too
    bool read;          // the profile's packet is the one read
  } cases[] = {
      {"xmp profile, zTXt",
       KIVPNGBuildChunk("zTXt", std::string("Raw profile type xmp") + std::string(2, '\0') +
                                    Deflate(ProfileText("xmp", packet, packet.size()))),
       false, true},
      {"APP1 profile, tEXt",
       KIVPNGBuildChunk("tEXt", std::string("Raw profile type APP1") + '\0' +
                                    ProfileText("APP1", ns + packet, ns.size() + packet.size())),
       false, true},
      {"beside the file's own chunk",
       KIVPNGBuildChunk("tEXt", std::string("Raw profile type xmp") + '\0' + ProfileText("xmp", "<x:xmpmeta/>", 12)),
       true, false},
      {"damaged hex",
       KIVPNGBuildChunk("tEXt", std::string("Raw profile type xmp") + '\0' + "\nxmp\n4\n3c3q3e3c\n"), false, false},
  };
  const std::string dir = sktest::MakeTempDir("xmp");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = png.substr(0, 8);
    for (const Chunk& k : Chunks(png)) {
      if (k.type == "IDAT") out += c.chunk;
      if (k.type == "iTXt" && !c.keepITXt) continue;
      out += KIVPNGBuildChunk(k.type.c_str(), k.data);
    }
    const std::string path = dir + "/" + std::to_string(&c - cases) + ".png";
    sktest::WriteFile(path, out);
    KIVLocalImageInfoRec rec;
    rec.SetPath(path);
    rec.typeCode = KIVFourCC("PNGf");
    KIVPrefs prefs;
    ASSERT_EQ(KIVPNGGetImageInfo(&prefs, &rec, nullptr), 0) << "the file stays readable";
    uint8_t* data = nullptr;
    uint32_t length = 0;
    const int status = KIVPNGLoadXMPPacket(&prefs, &rec, &data, &length, nullptr);
    const std::string read = data ? std::string(reinterpret_cast<char*>(data), length) : "";
    std::free(data);
    const std::string creator = sktest::ExiftoolValue(path, "XMP-dc:Creator");
    if (c.read) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(read, packet);
      EXPECT_EQ(creator, "Phil Harvey") << "exiftool reads the profile too";
    } else if (c.keepITXt) {
      EXPECT_EQ(read, packet) << "the file's own XMP chunk goes first";
    } else {
      EXPECT_EQ(rec.xmpPacketLength, 0u) << "damaged hex gave a packet";
    }
  }
}

// The profile decoder on bytes as other programs and damage leave them.
TEST(PNGEXIFChunk, DecodesEachFormAndRefusesDamage) {
  const std::string tiff = std::string("MM\0*\0\0\0\x08\0\0\0\0\0\0", 14);
  auto chunk = [](const char* type, const std::string& data) {
    KIVPNGChunk c;
    std::memcpy(c.type, type, 4);
    c.length = uint32_t(data.size());
    return std::pair{c, data};
  };
  const std::string exifKey = std::string("Raw profile type exif") + '\0';
  const std::string app1Key = std::string("Raw profile type APP1") + '\0';
  const std::string withHeader = std::string("Exif\0\0", 6) + tiff;
  struct Case {
    const char* name;
    std::pair<KIVPNGChunk, std::string> chunk;
    int status;
  } cases[] = {
      {"eXIf as it is", chunk("eXIf", tiff), 0},
      {"eXIf with an Exif header", chunk("eXIf", withHeader), 0},
      {"eXIf without a TIFF header", chunk("eXIf", "not a tiff"), 5},
      {"tEXt exif profile", chunk("tEXt", exifKey + ProfileText("exif", withHeader, withHeader.size())), 0},
      {"zTXt exif profile",
       chunk("zTXt", exifKey + std::string(1, '\0') + Deflate(ProfileText("exif", tiff, tiff.size()))), 0},
      {"zTXt with a broken stream", chunk("zTXt", exifKey + std::string(1, '\0') + "\x78\x9c\xff\xff"), 7},
      {"APP1 profile of EXIF", chunk("tEXt", app1Key + ProfileText("APP1", withHeader, withHeader.size())), 0},
      {"APP1 profile of XMP",
       chunk("tEXt", app1Key + ProfileText("APP1", std::string("http://ns.adobe.com/xap/1.0/\0<x/>", 33), 33)), 5},
      {"other keyword", chunk("tEXt", std::string("Raw profile type iptc") + '\0' + ProfileText("iptc", tiff, 14)), 5},
      {"no length", chunk("tEXt", exifKey + "\nexif\n\n4d4d002a"), 5},
      {"length past the hex", chunk("tEXt", exifKey + ProfileText("exif", tiff, 4000)), 0},
      {"length short of the hex", chunk("tEXt", exifKey + ProfileText("exif", tiff, 3)), 0},
      {"a letter among the hex", chunk("tEXt", exifKey + "\nexif\n14\n4d4d002a0000g0080000000000000000"), 5},
      {"blank lines and a NUL after the hex", chunk("tEXt", exifKey + "\nexif\n14\n4d4d\r\n002a 0000\n0008\n000000000000\n" + std::string("\0zz", 3)), 0},
      {"not a TIFF block", chunk("tEXt", exifKey + ProfileText("exif", "abcdefghij", 10)), 5},
      {"no keyword end", chunk("tEXt", "Raw profile type exif"), 5},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(KIVPNGChunkEXIF(c.chunk.first, c.chunk.second, out), c.status) << c.name;
    EXPECT_EQ(out, c.status == 0 ? tiff : "") << c.name;
  }
}

}  // namespace
