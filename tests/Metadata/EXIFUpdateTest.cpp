// In-place GPS and IFD0 text updates: byte-exact checks on built JPEGs and on copies
// of real camera files, read back with exiftool and exiv2.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CameraCardVolume.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/FILEUtils.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFFileReader.h"
#include "KIV/Formats/EXIFUpdate.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/XMPNamespaces.h"
#include "Metadata/XMPToolkit.h"
#include "TIFFTestBuilder.h"
#include "TestSupport.h"

namespace {

class RegistryEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { KIVInit(); }
};
const auto* const kRegistry = ::testing::AddGlobalTestEnvironment(new RegistryEnvironment);

namespace fs = std::filesystem;
using tifftest::TIFFBuilder;

std::unique_ptr<KIVLocalImageInfoRec> Load(const std::string& path) {
  auto rec = std::make_unique<KIVLocalImageInfoRec>();
  rec->SetPath(path);
  EXPECT_EQ(EXIFReadFileMetadata(&KIVPrefs::GetGlobalKIVPrefs(), path, rec.get()), 0) << path;
  return rec;
}

std::string CopyToTemp(const std::string& source, const std::string& name) {
  const std::string path = sktest::MakeTempDir("update") + "/" + name;
  sktest::WriteFile(path, sktest::ReadFile(source));
  return path;
}

// "Group:Tag" -> value of every tag exiftool reads, file-system tags left out.
std::map<std::string, std::string> AllTags(const std::string& path) {
  std::map<std::string, std::string> out;
  std::istringstream in(sktest::Run({"exiftool", "-a", "-G1", "-s", "-n", "-b", "-j", "-q",
                                     "-x", "System:all", "-x", "File:all", path})
                            .out);
  // -j prints one "key": value per line; a plain line parse is enough to compare.
  std::string line;
  while (std::getline(in, line)) {
    const size_t q = line.find("\": ");
    if (q == std::string::npos) continue;
    const size_t start = line.find('"');
    out[line.substr(start + 1, q - start - 1)] = line.substr(q + 3);
  }
  return out;
}

std::string Tag(const std::string& path, const std::string& tag) {
  std::string v = sktest::Run({"exiftool", "-n", "-s3", "-" + tag, path}).out;
  while (!v.empty() && (v.back() == '\n' || v.back() == ' ')) v.pop_back();
  return v;
}

// The tags of `after` that differ from `before`, both ways.
std::set<std::string> Changed(const std::map<std::string, std::string>& before,
                              const std::map<std::string, std::string>& after) {
  std::set<std::string> out;
  for (const auto& [k, v] : before) {
    auto it = after.find(k);
    if (it == after.end() || it->second != v) out.insert(k);
  }
  for (const auto& [k, v] : after)
    if (!before.count(k)) out.insert(k);
  return out;
}

std::string Warnings(const std::string& path) {
  return sktest::Run({"exiftool", "-validate", "-warning", "-a", "-s3", path}).out;
}

void SetGPS(KIVImageInfoRec* rec, float lat, float lon, bool hasAlt, float alt) {
  KIVGPSInfo* g = rec->GetGPSInfo();
  g->latitude = lat;
  g->longitude = lon;
  g->valid = true;
  g->hasAltitude = hasAlt;
  g->altitude = alt;
}

const std::set<std::string> kGPSTags = {"GPS:GPSLatitude",  "GPS:GPSLatitudeRef",
                                        "GPS:GPSLongitude", "GPS:GPSLongitudeRef",
                                        "GPS:GPSAltitude",  "GPS:GPSAltitudeRef",
                                        "GPS:GPSVersionID", "Composite:GPSLatitude",
                                        "Composite:GPSLongitude", "Composite:GPSAltitude",
                                        "Composite:GPSPosition"};

void ExpectGPSReadBack(const std::string& path) {
  EXPECT_EQ(Tag(path, "GPS:GPSLatitude"), "48.75");
  EXPECT_EQ(Tag(path, "GPS:GPSLatitudeRef"), "N");
  EXPECT_EQ(Tag(path, "GPS:GPSLongitude"), "2.5");
  EXPECT_EQ(Tag(path, "GPS:GPSLongitudeRef"), "W");
  EXPECT_EQ(Tag(path, "GPS:GPSAltitude"), "10.04");
  EXPECT_EQ(Tag(path, "GPS:GPSAltitudeRef"), "1");
  const std::string exiv2 = sktest::Run({"exiv2", "-Pkv", "-K", "Exif.GPSInfo.GPSLatitude", "-K",
                                         "Exif.GPSInfo.GPSLongitudeRef", path})
                                .out;
  EXPECT_NE(exiv2.find("4800000/100000 4500000/100000 0/100000"), std::string::npos) << exiv2;
  EXPECT_NE(exiv2.find(" W\n"), std::string::npos) << exiv2;
}

TEST(EXIFUpdateGPS, InPlaceWritesOnlyTheRecordedRanges) {
  const std::string source = sktest::TestDataPath("jpeg/gps/FurnaceCreekInn.jpg");
  SK_SKIP_WITHOUT_TESTDATA(source);
  SK_SKIP_WITHOUT_PEERS();
  const std::string path = CopyToTemp(source, "t.jpg");
  const std::string original = sktest::ReadFile(path);
  const auto tagsBefore = AllTags(path);
  const std::string warningsBefore = Warnings(path);

  auto rec = Load(path);
  ASSERT_TRUE(rec->gpsPositionValid);
  const std::vector<std::pair<uint32_t, uint32_t>> ranges = {
      {rec->gpsLatitudeRefPos, 4},  {rec->gpsLatitudePos, 24}, {rec->gpsLongitudeRefPos, 4},
      {rec->gpsLongitudePos, 24},   {rec->gpsAltitudeRefPos, 4}, {rec->gpsAltitudePos, 8}};
  for (const auto& [pos, n] : ranges) ASSERT_NE(pos, 0u);
  SetGPS(rec.get(), 48.75f, -2.5f, true, -10.04f);
  ASSERT_TRUE(UpdateGPSInExif(&KIVPrefs::GetGlobalKIVPrefs(), rec.get()));

  const std::string updated = sktest::ReadFile(path);
  ASSERT_EQ(updated.size(), original.size());
  for (size_t i = 0; i < updated.size(); ++i) {
    if (updated[i] == original[i]) continue;
    bool inside = false;
    for (const auto& [pos, n] : ranges) inside |= i >= pos && i < pos + n;
    EXPECT_TRUE(inside) << "byte " << i << " changed outside the GPS values";
  }
  // The rationals as the file stores them (the file is big-endian).
  const auto* u = reinterpret_cast<const uint8_t*>(updated.data());
  EXPECT_EQ(EXIFGetULong(u + ranges[1].first + 8, true), 4500000u);
  EXPECT_EQ(EXIFGetULong(u + ranges[1].first + 12, true), 100000u);
  EXPECT_EQ(updated[ranges[0].first], 'N');
  EXPECT_EQ(updated[ranges[2].first], 'W');
  ExpectGPSReadBack(path);
  for (const auto& k : Changed(tagsBefore, AllTags(path)))
    EXPECT_TRUE(kGPSTags.count(k)) << k << " changed";
  EXPECT_EQ(Warnings(path), warningsBefore);
  // The record was read again from the file.
  ASSERT_NE(rec->gps, nullptr);
  EXPECT_NEAR(rec->gps->latitude, 48.75, 1e-4);
  EXPECT_NEAR(rec->gps->altitude, -10.04, 1e-3);
}

TEST(EXIFUpdateGPS, JPEGWithoutGPSOrAltitudeTakesTheRewrite) {
  for (const char* rel : {"jpeg/exif/Canon_EOS_350D.jpg", "jpeg/gps/Nikon_Coolpix_P6000_DSCN0010.jpg"}) {
    SCOPED_TRACE(rel);
    const std::string source = sktest::TestDataPath(rel);
    SK_SKIP_WITHOUT_TESTDATA(source);
    SK_SKIP_WITHOUT_PEERS();
    const std::string path = CopyToTemp(source, "t.jpg");
    const std::string original = sktest::ReadFile(path);
    const auto tagsBefore = AllTags(path);
    const std::string warningsBefore = Warnings(path);
    auto rec = Load(path);
    SetGPS(rec.get(), 48.75f, -2.5f, true, -10.04f);
    ASSERT_TRUE(UpdateGPSInExif(&KIVPrefs::GetGlobalKIVPrefs(), rec.get()));
    EXPECT_GT(sktest::ReadFile(path).size(), original.size());
    ExpectGPSReadBack(path);
    for (const auto& k : Changed(tagsBefore, AllTags(path)))
      EXPECT_TRUE(kGPSTags.count(k) || k == "IFD0:GPSInfo" ||
                  k.rfind("ExifTool:", 0) == 0)
          << k << " changed";
    // The rewrite may mend the missing GPSVersionID warning, never add one.
    std::istringstream after(Warnings(path));
    std::string w;
    while (std::getline(after, w)) {
      // The first line is the count ("OK", "2 Warnings (1 minor)").
      if (w.empty() || w == "OK" || std::isdigit(static_cast<unsigned char>(w[0]))) continue;
      EXPECT_NE(warningsBefore.find(w), std::string::npos) << "new warning: " << w;
    }
  }
}

// A Canon's IFD0 with a GPS IFD of a southern latitude and an eastern longitude;
// answers the GPS IFD.
int AddGPSPosition(TIFFBuilder& b) {
  b.Ascii(0, 271, "Canon");
  const int gps = b.AddIFD();
  b.Pointer(0, 34853, gps);
  b.Ascii(gps, 1, "S");
  b.Rational(gps, 2, {{40, 1}, {26, 1}, {4608, 100}});
  b.Ascii(gps, 3, "E");
  b.Rational(gps, 4, {{3, 1}, {0, 1}, {0, 1}});
  return gps;
}

// GPS entries with altitude, a time stamp and a damaged date stamp (12 bytes, as a
// camera wrote it), followed by an XMP segment that holds an older position.
std::string GPSWithXMPJPEG(bool be) {
  TIFFBuilder b(be);
  const int gps = AddGPSPosition(b);
  b.Bytes(gps, 5, kEXIFTypeByte, std::string(1, '\0'));
  b.Rational(gps, 6, {{120, 1}});
  b.Rational(gps, 7, {{13, 1}, {5, 1}, {12, 1}});
  b.Ascii(gps, 29, "2014:09:259");
  EXPECT_TRUE(IPTC_XMP_Utils::InitXMP());
  XMPMeta xmp;
  const char* ns = kXMPNS_exif;
  for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
           {"GPSLatitude", "40,26.768S"}, {"GPSLongitude", "3,0.000E"},
           {"GPSAltitudeRef", "0"}, {"GPSAltitude", "1200/10"},
           {"GPSTimeStamp", "2001-01-01T13:05:12Z"}})
    xmp.SetProperty(ns, XMPComposeQualifiedName(ns, name), value);
  std::string packet;
  xmp.SerializeToBuffer(packet, XMP_SERIAL_USECOMPACTFORMAT, 2048);
  std::string seg = std::string("http://ns.adobe.com/xap/1.0/", 29) + packet;
  std::string app1("\xFF\xE1", 2);
  app1 += char((seg.size() + 2) >> 8), app1 += char((seg.size() + 2) & 0xFF);
  return tifftest::WrapInJPEG(b.Build(), app1 + seg + tifftest::TinyJPEG(8, 8).substr(2));
}

// The XMP exif:GPS property as exiftool reads it ("" when absent).
std::string XMPGPS(const std::string& path, const char* tag) {
  return Tag(path, std::string("XMP-exif:") + tag);
}

TEST(EXIFUpdateGPSPeer, SetGPSMovesTheXMPPositionAndDropsADamagedDate) {
  SK_SKIP_WITHOUT_PEERS();
  const std::string path = sktest::MakeTempDir("gpsxmp") + "/t.jpg";
  const std::string bytes = GPSWithXMPJPEG(true);
  sktest::WriteFile(path, bytes);
  ASSERT_EQ(XMPGPS(path, "GPSLatitude"), "-40.4461333333333");
  auto run = sktest::Run({sktest::SktoolPath(), "set-gps", path, "48.75", "-2.5", "--alt", "-10.04"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(sktest::ReadFile(path).size(), bytes.size());
  ExpectGPSReadBack(path);
  EXPECT_EQ(XMPGPS(path, "GPSLatitude"), "48.75");
  EXPECT_EQ(XMPGPS(path, "GPSLongitude"), "-2.5");
  EXPECT_EQ(XMPGPS(path, "GPSAltitudeRef"), "1");
  EXPECT_NEAR(std::stod(XMPGPS(path, "GPSAltitude")), 10.04, 0.05);
  // The camera's damaged date stays in EXIF, and no date is made up for XMP: the
  // XMP keeps its own time stamp, as no time was asked.
  EXPECT_EQ(XMPGPS(path, "GPSDateTime"), "2001:01:01 13:05:12Z");
  EXPECT_EQ(Tag(path, "GPS:GPSTimeStamp"), "13:05:12");
  const std::string exiv2 = sktest::Run({"exiv2", "-q", "-g", "Xmp.exif.GPSLatitude", "-Pv", path}).out;
  EXPECT_EQ(exiv2, "48,45.000N\n");
}

// A write that fails half way leaves the old position (the file is old or new,
// never between); a failed sync is reported as such.
std::atomic<int> gFailingWrites{0};
ssize_t HalfThenFail(int fd, const void* data, size_t count) {
  if (gFailingWrites.fetch_sub(1) > 0) {
    if (::write(fd, data, count / 2) < 0) return -1;
    errno = EIO;
    return -1;
  }
  return ::write(fd, data, count);
}
int FailingSync(int) {
  errno = EIO;
  return -1;
}

TEST(EXIFUpdateGPS, InjectedWriteErrorLeavesTheOldFileSyncErrorIsReported) {
  for (const bool be : {false, true}) {
    SCOPED_TRACE(be ? "MM" : "II");
    const std::string path = sktest::MakeTempDir("torn") + "/t.jpg";
    const std::string bytes = GPSWithXMPJPEG(be);
    sktest::WriteFile(path, bytes);
    auto rec = Load(path);
    ASSERT_TRUE(rec->gpsPositionValid);
    SetGPS(rec.get(), 48.75f, -2.5f, true, -10.04f);
    gFailingWrites = 1;
    FILESetWriteFunctionForTesting(&HalfThenFail);
    int status = 0;
    EXPECT_FALSE(UpdateGPSInExif(&KIVPrefs::GetGlobalKIVPrefs(), rec.get(), &status));
    FILESetWriteFunctionForTesting(nullptr);
    EXPECT_EQ(gFailingWrites.load(), -1);  // the failed write and the one that put the old bytes back
    EXPECT_EQ(status, kEXIFUpdateFileError);
    EXPECT_EQ(sktest::ReadFile(path), bytes);

    FILESetSyncFunctionForTesting(&FailingSync);
    EXPECT_FALSE(UpdateGPSInExif(&KIVPrefs::GetGlobalKIVPrefs(), rec.get(), &status));
    FILESetSyncFunctionForTesting(nullptr);
    EXPECT_EQ(status, kEXIFUpdateSyncFailed);
    auto back = Load(path);
    ASSERT_NE(back->gps, nullptr);
    EXPECT_NEAR(back->gps->latitude, 48.75, 1e-5);
  }
}

using sktest::CameraCard;

// IFD0 with the three texts: Copyright count 10, Artist inline (count 4),
// ImageDescription count 20, then Make and an Exif IFD.
std::string TextsJPEG(bool be) {
  TIFFBuilder b(be);
  b.Ascii(0, 270, "A caption of 19 ch.");
  b.Ascii(0, 271, "Canon");
  b.Ascii(0, 315, "Bob");
  b.Ascii(0, 33432, "(c) Jane!");
  const int exif = b.AddIFD();
  b.Pointer(0, 34665, exif);
  b.Short(exif, 34855, {400});
  return tifftest::WrapInJPEG(b.Build(), tifftest::TinyJPEG(8, 8).substr(2));
}

class EXIFUpdateGPSOrders : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(ByteOrder, EXIFUpdateGPSOrders, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MM" : "II"; });

// A new position leaves what was not asked as the file has it: the altitude of an old
// directory, written in place or by the rewrite, and its version (a version only
// comes with a directory made anew).
TEST_P(EXIFUpdateGPSOrders, WhatIsNotAskedStays) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  struct Case {
    const char* name;
    bool position, altitude;  // the old directory's entries; neither: no directory
    const char* version;       // GPSVersionID after the write
  };
  for (const Case c : {Case{"in place", true, true, ""}, Case{"rewrite of an altitude alone", false, true, ""},
                       Case{"directory made anew", false, false, "2 3 0 0"}}) {
    SCOPED_TRACE(c.name);
    TIFFBuilder b(GetParam());
    if (c.position) {
      const int gps = AddGPSPosition(b);
      b.Bytes(gps, 5, kEXIFTypeByte, std::string(1, '\0'));
      b.Rational(gps, 6, {{120, 1}});
    } else if (c.altitude) {
      b.Ascii(0, 271, "Canon");
      const int gps = b.AddIFD();
      b.Pointer(0, 34853, gps);
      b.Bytes(gps, 5, kEXIFTypeByte, std::string(1, '\0'));
      b.Rational(gps, 6, {{120, 1}});
    } else {
      b.Ascii(0, 271, "Canon");
    }
    const std::string bytes = tifftest::WrapInJPEG(b.Build(), tifftest::TinyJPEG(8, 8).substr(2));
    const std::string path = sktest::MakeTempDir("gps") + "/t.jpg";
    sktest::WriteFile(path, bytes);
    auto rec = Load(path);
    SetGPS(rec.get(), 48.75f, -2.5f, false, 0);
    ASSERT_TRUE(UpdateGPSInExif(&KIVPrefs::GetGlobalKIVPrefs(), rec.get()));
    EXPECT_EQ(sktest::ReadFile(path).size() == bytes.size(), c.position);
    EXPECT_EQ(Tag(path, "GPS:GPSLatitude"), "48.75");
    EXPECT_EQ(Tag(path, "GPS:GPSAltitude"), c.altitude ? "120" : "");
    EXPECT_EQ(Tag(path, "GPS:GPSVersionID"), c.version);
  }
}

// A file whose XMP packet does not parse would keep its old XMP position beside the
// new EXIF one: it is refused, and no byte changes.
TEST(EXIFUpdateGPS, AnXMPPacketThatDoesNotParseIsRefused) {
  TIFFBuilder b(true);
  AddGPSPosition(b);
  const std::string seg = std::string("http://ns.adobe.com/xap/1.0/", 29) +
                          "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF><rdf:Description exif:GPSLatitude=";
  std::string app1("\xFF\xE1", 2);
  app1 += char((seg.size() + 2) >> 8), app1 += char((seg.size() + 2) & 0xFF);
  const std::string bytes = tifftest::WrapInJPEG(b.Build(), app1 + seg + tifftest::TinyJPEG(8, 8).substr(2));
  const std::string path = sktest::MakeTempDir("badxmp") + "/t.jpg";
  sktest::WriteFile(path, bytes);
  auto rec = Load(path);
  SetGPS(rec.get(), 48.75f, -2.5f, false, 0);
  int status = 0;
  EXPECT_FALSE(UpdateGPSInExif(&KIVPrefs::GetGlobalKIVPrefs(), rec.get(), &status));
  EXPECT_EQ(status, kEXIFUpdateXMPUnparsable);
  EXPECT_EQ(sktest::ReadFile(path), bytes);
  // The command says so, naming the photo and why.
  const auto run = sktest::Run({sktest::SktoolPath(), "set-gps", path, "48.75", "-2.5"});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE((run.out + run.err).find("t.jpg: its XMP does not parse"), std::string::npos) << run.out << run.err;
  EXPECT_EQ(sktest::ReadFile(path), bytes);
}


TEST_P(EXIFUpdateGPSOrders, BuiltJPEGInPlaceAndWithoutAltitudeEntries) {
  for (const bool withAltitude : {true, false}) {
    SCOPED_TRACE(withAltitude ? "altitude entries" : "no altitude entries");
    TIFFBuilder b(GetParam());
    const int gps = AddGPSPosition(b);
    if (withAltitude) {
      b.Bytes(gps, 5, kEXIFTypeByte, std::string(1, '\0'));
      b.Rational(gps, 6, {{120, 1}});
    }
    const std::string bytes = tifftest::WrapInJPEG(b.Build(), tifftest::TinyJPEG(8, 8).substr(2));
    const std::string path = sktest::MakeTempDir("gps") + "/t.jpg";
    sktest::WriteFile(path, bytes);
    auto rec = Load(path);
    ASSERT_TRUE(rec->gpsPositionValid);
    EXPECT_NEAR(rec->gps->latitude, -40.44613, 1e-4);
    SetGPS(rec.get(), 48.75f, -2.5f, true, -10.04f);
    ASSERT_TRUE(UpdateGPSInExif(&KIVPrefs::GetGlobalKIVPrefs(), rec.get()));
    const std::string after = sktest::ReadFile(path);
    EXPECT_EQ(after.size() == bytes.size(), withAltitude);
    auto back = Load(path);
    ASSERT_NE(back->gps, nullptr);
    EXPECT_NEAR(back->gps->latitude, 48.75, 1e-5);
    EXPECT_NEAR(back->gps->longitude, -2.5, 1e-5);
    EXPECT_TRUE(back->gps->hasAltitude);
    EXPECT_NEAR(back->gps->altitude, -10.04, 1e-4);
    EXPECT_EQ(back->cameraMake.str(), "Canon");
    const auto* u = reinterpret_cast<const uint8_t*>(after.data());
    EXPECT_EQ(EXIFGetULong(u + back->gpsLatitudePos + 8, GetParam()), 4500000u);
    EXPECT_EQ(EXIFGetULong(u + back->gpsLongitudePos + 8, GetParam()), 3000000u);
  }
}

// IFD0's tags in the order the file's directory lists them.
std::vector<uint16_t> IFD0Tags(const std::string& jpeg, bool be) {
  const auto* t = reinterpret_cast<const uint8_t*>(jpeg.data()) + 12;  // SOI, APP1 head, "Exif\0\0"
  const uint32_t at = EXIFGetULong(t + 4, be);
  std::vector<uint16_t> tags;
  for (uint32_t i = 0, n = EXIFGetUShort(t + at, be); i < n; ++i) tags.push_back(EXIFGetUShort(t + at + 2 + 12 * i, be));
  return tags;
}

// The rewrite that adds a GPS directory keeps IFD0 in the file's order (the new
// pointer goes before the first higher tag), and refuses a segment whose entries
// claim bytes past its end: what it appends would become their values.
TEST_P(EXIFUpdateGPSOrders, RewriteKeepsIFD0OrderAndLeavesACutSegmentAlone) {
  const bool be = GetParam();
  struct Case {
    const char* name;
    uint32_t pastEnd;  // an ExposureTime value this far past the block's end; 0: none
  };
  for (const Case c : {Case{"in order of the file", 0}, Case{"value past the end", 16}}) {
    SCOPED_TRACE(c.name);
    TIFFBuilder b(be);
    b.Ascii(0, 272, "Model");  // before Make: out of order, as some cameras write
    b.Ascii(0, 271, "Make");
    const int exif = b.AddIFD();
    b.Pointer(0, 34665, exif);
    b.Short(0, 40000, {1});
    b.Short(exif, 34855, {400});
    if (c.pastEnd) b.Raw(exif, 33434, kEXIFTypeRational, 1, 0);
    std::string tiff = b.Build();
    if (c.pastEnd) {
      // The raw entry is ExifIFD's second: its value field points past the block.
      const uint32_t entry = b.IFDOffset(exif) + 2 + 12 + 8;
      EXIFPutULong(reinterpret_cast<uint8_t*>(tiff.data()) + entry, uint32_t(tiff.size()) + c.pastEnd, be);
    }
    const std::string bytes = tifftest::WrapInJPEG(tiff, tifftest::TinyJPEG(8, 8).substr(2));
    const std::string path = sktest::MakeTempDir("gps") + "/t.jpg";
    sktest::WriteFile(path, bytes);
    auto rec = Load(path);
    SetGPS(rec.get(), 48.75f, -2.5f, false, 0);
    const bool written = UpdateGPSInExif(&KIVPrefs::GetGlobalKIVPrefs(), rec.get());
    if (c.pastEnd) {
      EXPECT_FALSE(written);
      EXPECT_EQ(sktest::ReadFile(path), bytes) << "a refused rewrite changed the file";
      continue;
    }
    ASSERT_TRUE(written);
    EXPECT_EQ(IFD0Tags(sktest::ReadFile(path), be), (std::vector<uint16_t>{272, 271, 34665, 34853, 40000}));
    auto back = Load(path);
    ASSERT_NE(back->gps, nullptr);
    EXPECT_NEAR(back->gps->latitude, 48.75, 1e-5);
    EXPECT_EQ(back->cameraMake.str(), "Make");
  }
}

// A maker note whose directory (its values counted from the TIFF header) holds a
// value that ends just past the EXIF block, as a camera that counts it wrong writes:
// no reader resolves it, and the rewrite must not grow the block over its end, or
// readers would take the new directories for its bytes. Where the block ends in
// filler, the new directories go there, after a value the note keeps inside it;
// else the rewrite is refused and the file left as it was.
TEST_P(EXIFUpdateGPSOrders, MakerNoteValuePastTheBlockStaysUnresolved) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const bool be = GetParam();
  struct Case {
    const char* name;
    uint32_t filler;    // 0xFF bytes that end the block
    uint32_t pastEnd;   // how far the dangling value ends past the block
    bool kept;          // a second value claims the filler's first bytes
    bool written;
  };
  const Case cases[] = {
      {"ends 12 bytes past, filler after", 600, 12, false, true},
      {"ends 12 bytes past, a value in the filler", 600, 12, true, true},
      {"ends 12 bytes past, no filler", 0, 12, false, false},
      {"ends far past, the block may grow", 0, 100000, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIFFBuilder b(be);
    b.Ascii(0, 271, "SANYO Electric Co.,Ltd");
    b.Ascii(0, 272, "S1");
    const int exif = b.AddIFD();
    b.Pointer(0, 34665, exif);
    // The note's directory: two undefined values whose places are set below.
    std::string note = std::string("SANYO\0\1\0", 8);
    note += std::string(be ? "\0\2" : "\2\0", 2);
    for (uint16_t tag : {uint16_t(0x0100), uint16_t(0x0f00)}) {
      std::string e(12, '\0');
      EXIFPutUShort(reinterpret_cast<uint8_t*>(e.data()), tag, be);
      EXIFPutUShort(reinterpret_cast<uint8_t*>(e.data()) + 2, kEXIFTypeUndefined, be);
      EXIFPutULong(reinterpret_cast<uint8_t*>(e.data()) + 4, tag == 0x0f00 && !c.kept ? 4 : 64, be);
      note += e;
    }
    note += std::string(4, '\0');
    b.Bytes(exif, 37500, kEXIFTypeUndefined, note);
    std::string tiff = b.Build();
    const size_t at = tiff.find(std::string("SANYO\0\1\0", 8));
    ASSERT_NE(at, std::string::npos);
    tiff += std::string(c.filler, '\xFF');
    auto* t = reinterpret_cast<uint8_t*>(tiff.data());
    // 0x0100: the value that counts wrong; 0x0f00: inside the filler, or four bytes inline.
    EXIFPutULong(t + at + 10 + 8, uint32_t(tiff.size() + c.pastEnd - 64), be);
    if (c.kept) EXIFPutULong(t + at + 10 + 12 + 8, uint32_t(tiff.size() - c.filler), be);
    const std::string bytes = tifftest::WrapInJPEG(tiff, tifftest::TinyJPEG(8, 8).substr(2));
    const std::string path = sktest::MakeTempDir("gps") + "/t.jpg";
    sktest::WriteFile(path, bytes);
    // (The JSON's last line has no comma: a value that stops being last keeps its text.)
    auto tags = [](const std::string& p) {
      auto all = AllTags(p);
      for (auto& [k, v] : all)
        if (!v.empty() && v.back() == ',') v.pop_back();
      return all;
    };
    const auto before = tags(path);
    const std::string warningsBefore = Warnings(path);
    const std::string keptBefore = sktest::Run({"exiftool", "-b", "-Sanyo:DataDump", path}).out;
    auto rec = Load(path);
    SetGPS(rec.get(), 48.75f, -2.5f, true, -10.04f);
    const bool written = UpdateGPSInExif(&KIVPrefs::GetGlobalKIVPrefs(), rec.get());
    const std::string after = sktest::ReadFile(path);
    if (!c.written) {
      EXPECT_FALSE(written);
      EXPECT_EQ(after, bytes) << "a refused rewrite changed the file";
      continue;
    }
    ASSERT_TRUE(written);
    ExpectGPSReadBack(path);
    if (c.filler) {
      EXPECT_EQ(after.size(), bytes.size()) << "the block grew over the value past its end";
      // (SOI, the APP1 head and "Exif\0\0" come before the block.)
      const size_t filler = 12 + tiff.size() - c.filler;
      if (c.kept) {
        EXPECT_EQ(after.substr(filler, 64), bytes.substr(filler, 64)) << "the value in the filler changed";
      }
    }
    // The note reads as it did: the value past the block still unresolved, the other
    // with its bytes.
    EXPECT_EQ(Warnings(path), warningsBefore);
    EXPECT_EQ(sktest::Run({"exiftool", "-b", "-Sanyo:DataDump", path}).out, keptBefore);
    const auto now = tags(path);
    for (const std::string& k : Changed(before, now))
      EXPECT_TRUE(kGPSTags.count(k) || k == "IFD0:GPSInfo" || k == "ExifTool:Warning")
          << "changed: " << k << ": " << (before.count(k) ? before.at(k) : "") << " -> " << (now.count(k) ? now.at(k) : "");
  }
}

TEST(EXIFUpdateGPS, TIFFWithoutGPSAndCameraCardsAreLeftAlone) {
  TIFFBuilder b(false);
  b.Ascii(0, 271, "Canon");
  const std::string tiffPath = sktest::MakeTempDir("tiff") + "/t.tif";
  sktest::WriteFile(tiffPath, b.Build());
  auto rec = Load(tiffPath);
  SetGPS(rec.get(), 48.75f, -2.5f, false, 0);
  EXPECT_FALSE(UpdateGPSInExif(&KIVPrefs::GetGlobalKIVPrefs(), rec.get()));
  EXPECT_EQ(sktest::ReadFile(tiffPath), b.Build());

  const std::string card = sktest::MakeTempDir("card");
  fs::create_directory(card + "/DCIM");
  const std::string path = card + "/DCIM/t.jpg";
  const std::string bytes = TextsJPEG(true);
  sktest::WriteFile(path, bytes);
  CameraCard source(card + "/");
  DiskUtils::SetVolumeInfoSource(&source);
  auto jpeg = Load(path);
  SetGPS(jpeg.get(), 48.75f, -2.5f, true, 3);
  EXPECT_FALSE(UpdateGPSInExif(&KIVPrefs::GetGlobalKIVPrefs(), jpeg.get()));
  IPTCRec* iptc = IPTCNewRecord();
  iptc->copyrightNotice = "new";
  EXPECT_EQ(EXIFSyncIFD0TextsWithIPTC(&KIVPrefs::GetGlobalKIVPrefs(), jpeg.get(), iptc), 0);
  IPTCDisposeRecord(&iptc);
  DiskUtils::SetVolumeInfoSource(nullptr);
  EXPECT_EQ(sktest::ReadFile(path), bytes);
}

struct TextCase {
  const char* name;
  const char* copyright;
  const char* byline;
  const char* caption;
  bool sizeChanges;
  // What the file reads afterwards.
  const char* copyrightAfter;
  const char* artistAfter;
  const char* captionAfter;
  bool descriptionEntry;
};

class EXIFUpdateTexts : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(ByteOrder, EXIFUpdateTexts, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MM" : "II"; });

TEST_P(EXIFUpdateTexts, FitsTooLongEmptyCaseOnlyInline) {
  const TextCase cases[] = {
      {"fits in place", "(c) Anne.", "Bob", "A caption of 19 ch.", false, "(c) Anne.", "Bob",
       "A caption of 19 ch.", true},
      {"shorter text padded", "(c) Jo", "Bob", "Short", false, "(c) Jo", "Bob", "Short", true},
      {"too long: rewrite, nothing deleted", "(c) Annette", "Bob", "A caption of 19 ch.", true,
       "(c) Annette", "Bob", "A caption of 19 ch.", true},
      {"too long inline artist", "(c) Jane!", "Robert", "A caption of 19 ch.", true,
       "(c) Jane!", "Robert", "A caption of 19 ch.", true},
      {"empty caption removes the entry", "(c) Jane!", "Bob", "", false, "(c) Jane!", "Bob", "",
       false},
      {"inline artist", "(c) Jane!", "Al", "A caption of 19 ch.", false, "(c) Jane!", "Al",
       "A caption of 19 ch.", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = sktest::MakeTempDir("texts") + "/t.jpg";
    const std::string bytes = TextsJPEG(GetParam());
    sktest::WriteFile(path, bytes);
    auto rec = Load(path);
    IPTCRec* iptc = IPTCNewRecord();
    iptc->copyrightNotice = c.copyright;
    iptc->byline = c.byline;
    iptc->caption = c.caption;
    EXPECT_EQ(EXIFSyncIFD0TextsWithIPTC(&KIVPrefs::GetGlobalKIVPrefs(), rec.get(), iptc), 0);
    IPTCDisposeRecord(&iptc);
    EXPECT_EQ(rec->copyright.str(), c.copyrightAfter);
    EXPECT_EQ(rec->artist.str(), c.artistAfter);
    EXPECT_EQ(rec->imageDescription.str(), c.captionAfter);
    const std::string after = sktest::ReadFile(path);
    EXPECT_EQ(after.size() != bytes.size(), c.sizeChanges);
    auto back = Load(path);
    EXPECT_EQ(back->copyright.str(), c.copyrightAfter);
    EXPECT_EQ(back->artist.str(), c.artistAfter);
    EXPECT_EQ(back->imageDescription.str(), c.captionAfter);
    EXPECT_EQ(back->hasDescriptionEntry, c.descriptionEntry);
    EXPECT_EQ(back->cameraMake.str(), "Canon");
    EXPECT_EQ(back->camera.isoSpeed, 400u);
  }
}

TEST_P(EXIFUpdateTexts, CaseOnlyDifferenceLeavesTheFileAlone) {
  const std::string path = sktest::MakeTempDir("texts") + "/t.jpg";
  const std::string bytes = TextsJPEG(GetParam());
  sktest::WriteFile(path, bytes);
  auto rec = Load(path);
  IPTCRec* iptc = IPTCNewRecord();
  iptc->copyrightNotice = "(C) JANE!";
  iptc->byline = "BOB";
  iptc->caption = "a CAPTION of 19 CH.";
  EXPECT_EQ(EXIFSyncIFD0TextsWithIPTC(&KIVPrefs::GetGlobalKIVPrefs(), rec.get(), iptc), 0);
  IPTCDisposeRecord(&iptc);
  EXPECT_EQ(sktest::ReadFile(path), bytes);
  EXPECT_EQ(rec->artist.str(), "Bob");
}

// A shorter text ends in NULs, not blanks a peer would show; a blank neighbouring
// entry that an empty IPTC field matches already stays.
TEST_P(EXIFUpdateTexts, ShorterTextNULPaddedBlankNeighbourKept) {
  TIFFBuilder b(GetParam());
  b.Ascii(0, 270, std::string(19, ' '));
  b.Ascii(0, 271, "Canon");
  b.Ascii(0, 33432, "(c) Jane!");
  const std::string bytes = tifftest::WrapInJPEG(b.Build(), tifftest::TinyJPEG(8, 8).substr(2));
  const std::string path = sktest::MakeTempDir("texts") + "/t.jpg";
  sktest::WriteFile(path, bytes);
  auto rec = Load(path);
  ASSERT_TRUE(rec->hasDescriptionEntry);
  const uint32_t entry = rec->copyrightEntryPos;
  ASSERT_NE(entry, 0u);
  IPTCRec* iptc = IPTCNewRecord();
  iptc->copyrightNotice = "(c) Jo";
  EXPECT_EQ(EXIFSyncIFD0TextsWithIPTC(&KIVPrefs::GetGlobalKIVPrefs(), rec.get(), iptc), 0);
  IPTCDisposeRecord(&iptc);
  const std::string after = sktest::ReadFile(path);
  ASSERT_EQ(after.size(), bytes.size());
  const auto* u = reinterpret_cast<const uint8_t*>(after.data());
  const uint32_t value = EXIFGetULong(u + entry + 8, GetParam()) + 12;  // TIFF header at 12
  EXPECT_EQ(after.substr(value, 10), std::string("(c) Jo\0\0\0\0", 10));
  size_t differing = 0;
  for (size_t i = 0; i < after.size(); ++i) differing += after[i] != bytes[i];
  EXPECT_EQ(differing, 4u);  // "ane!" became NULs; the blank description is untouched
  auto back = Load(path);
  EXPECT_TRUE(back->hasDescriptionEntry);
  SK_SKIP_WITHOUT_PROGRAM("exiv2");
  EXPECT_EQ(sktest::Run({"exiv2", "-q", "-g", "Exif.Image.Copyright", "-Pv", path}).out, "(c) Jo\n");
}

TEST(EXIFUpdateTextsPeer, CameraFileReadsBackAndNothingElseChanges) {
  const std::string source = sktest::TestDataPath("jpeg/exif/Nikon_D100.jpg");
  SK_SKIP_WITHOUT_TESTDATA(source);
  SK_SKIP_WITHOUT_PEERS();
  const std::string path = CopyToTemp(source, "t.jpg");
  const auto before = AllTags(path);
  const std::string warningsBefore = Warnings(path);
  auto rec = Load(path);
  ASSERT_TRUE(rec->hasDescriptionEntry);
  IPTCRec* iptc = IPTCNewRecord();
  iptc->caption = "A new caption, longer than the camera's own placeholder text by far";
  iptc->byline = rec->artist.str();
  iptc->copyrightNotice = rec->copyright.str();
  ASSERT_EQ(EXIFSyncIFD0TextsWithIPTC(&KIVPrefs::GetGlobalKIVPrefs(), rec.get(), iptc), 0);
  EXPECT_EQ(Tag(path, "IFD0:ImageDescription"), iptc->caption);
  const std::string exiv2 =
      sktest::Run({"exiv2", "-Pkv", "-K", "Exif.Image.ImageDescription", path}).out;
  EXPECT_NE(exiv2.find(iptc->caption), std::string::npos) << exiv2;
  IPTCDisposeRecord(&iptc);
  for (const auto& k : Changed(before, AllTags(path)))
    EXPECT_TRUE(k == "IFD0:ImageDescription") << k << " changed";
  EXPECT_EQ(Warnings(path), warningsBefore);
}

TEST(EXIFUpdateSktool, SetGPSMakernotesAndBadInput) {
  const std::string source = sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg");
  SK_SKIP_WITHOUT_TESTDATA(source);
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string path = CopyToTemp(source, "t.jpg");
  auto run = sktest::Run({sktest::SktoolPath(), "set-gps", path, "48.75", "-2.5", "--alt", "-10.04"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExpectGPSReadBack(path);
  run = sktest::Run({sktest::SktoolPath(), "makernotes", path});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("FileNumber: 1464651\n"), std::string::npos) << run.out;
  run = sktest::Run({sktest::SktoolPath(), "exif-set-text", path, "Artist", "Ann Other"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("unchanged"), std::string::npos);  // this camera writes no Artist
  const std::string nikon = sktest::TestDataPath("jpeg/exif/Nikon_D100.jpg");
  const std::string nikonCopy = CopyToTemp(nikon, "n.jpg");
  run = sktest::Run({sktest::SktoolPath(), "exif-set-text", nikonCopy, "ImageDescription",
                     "Ann Other's caption"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Tag(nikonCopy, "IFD0:ImageDescription"), "Ann Other's caption");
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"set-gps", path, "91", "0"}, {"set-gps", path, "x", "0"},
        {"exif-set-text", path, "Make", "x"}, {"makernotes", path + ".missing"}}) {
    std::vector<std::string> argv = {sktest::SktoolPath()};
    argv.insert(argv.end(), bad.begin(), bad.end());
    EXPECT_NE(sktest::Run(argv).exitCode, 0) << bad[0];
  }
}

}  // namespace
