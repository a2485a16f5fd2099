// GPS, crops, EXIF extras and movie poster times between XMP and the image info.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Records/KIVImageInfo.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/XMPImageSettings.h"
#include "Metadata/XMPNamespaces.h"
#include "Metadata/XMPRead.h"
#include "Metadata/XMPToolkit.h"
#include "XMPTestSupport.h"

namespace {

using namespace IPTC_XMP_Utils;

// Drives the conversions between XMP properties and the image info record in both directions, for
// GPS, crops, Exif extras and movie poster times. Most tests fill an XMPMeta tree or a
// KIVLocalImageInfoRec, run one conversion and look at the other side. The packet tests work on
// serialized text instead and also check its size, its untouched bytes or who owns the buffer. Set
// and Get take a bare property name and qualify it for the namespace, which keeps the tables of
// expected values short.
void Set(XMPMeta& t, const char* ns, const char* name, const std::string& value) { t.SetProperty(ns, sktest::QualifiedName(ns, name), value); }

// A missing property answers a marker instead of an empty string, so a table can expect absence
// like any other value, and a property that is present but empty is not mistaken for a missing
// one.
std::string Get(const XMPMeta& t, const char* ns, const char* name) {
  std::string v;
  return t.GetSimpleProperty(ns, sktest::QualifiedName(ns, name), &v) ? v : "<absent>";
}

// InitXMP runs before each test. A failed ASSERT in SetUp keeps the test body from running, so no
// test works with a toolkit that did not start.
class XMPImageSettings : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(InitXMP()); }
};

// The text is whole degrees, a comma, decimal minutes and a letter that carries the sign: N or S
// for a latitude, E or W for a longitude. So -33.5 becomes 33 degrees and 0.5 * 60 = 30 minutes,
// "33,30.000S". Minutes show three decimals at least, and up to seven where the value needs them.
TEST_F(XMPImageSettings, CoordinateTextsBothWays) {
  struct Case {
    double degrees;
    bool latitude;
    const char* text;
  } cases[] = {
      {48.8583, true, "48,51.498N"},
      {-33.5, true, "33,30.000S"},
      {2.2945, false, "2,17.670E"},
      {-122.25, false, "122,15.000W"},
      // Seven decimals of a minute, about 2e-9 degrees.
      {51.4778775, true, "51,28.67265N"},
      {-0.00147521, false, "0,0.0885126W"},
      {10.9999995, true, "10,59.99997N"},
      // 59.9999999997 minutes rounds to 60.000: carried into the degrees.
      {10.999999999995, true, "11,0.000N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatGPSCoordinate(c.degrees, c.latitude), c.text);
    double back = 0;
    ASSERT_TRUE(ParseGPSCoordinate(c.text, c.latitude, &back));
    // Half a unit in the seventh decimal of a minute, divided by 60 to give degrees, is about
    // 8e-10. The small addend covers floating-point error and the case that is rounded up to 11
    // degrees.
    EXPECT_NEAR(back, c.degrees, 0.5e-7 / 60 + 1e-12);
  }
  double v = 0;
  ASSERT_TRUE(ParseGPSCoordinate("48,51.498N", true, &v));
  EXPECT_DOUBLE_EQ(v, 48 + 51.498 / 60);
  // The degrees, minutes and seconds form keeps its seconds.
  ASSERT_TRUE(ParseGPSCoordinate("48,51,30N", true, &v));
  EXPECT_DOUBLE_EQ(v, 48 + 51 / 60.0 + 30 / 3600.0);
  // The letter negates the whole sum, not the degrees alone: 2 degrees, 17 minutes and 40.2
  // seconds west is about -2.2945.
  ASSERT_TRUE(ParseGPSCoordinate("2,17,40.2W", false, &v));
  EXPECT_DOUBLE_EQ(v, -(2 + 17 / 60.0 + 40.2 / 3600.0));
  // Minutes are required, and each part has its range: 91 degrees is too much for a latitude, as
  // are 61 minutes or 70 seconds. A minus sign is refused because the letter alone gives the
  // direction.
  for (const char* bad : {"", "48N", "48.5N", "x,1.0N", "48,1.0xN", "91,0.0N", "48,61.0N", "-4,1.0N", "48,1,70N"})
    EXPECT_FALSE(ParseGPSCoordinate(bad, true, &v)) << bad;
}

TEST_F(XMPImageSettings, GPSRoundTrip) {
  KIVLocalImageInfoRec info;
  KIVGPSInfo* g = info.GetGPSInfo();
  g->valid = true;
  g->latitude = 48.8583;
  g->longitude = -2.5f;
  g->hasAltitude = true;
  g->altitude = -12.34f;
  g->speedUnit = 'K';
  g->speed = 12.25f;
  g->hasTime = true;
  // The order is year, month, day, hour, minute, second, as 16-bit numbers, which matches the
  // array they are copied into.
  const int16_t when[6] = {2022, 7, 14, 9, 8, 7};
  std::memcpy(g->gpsTime, when, sizeof when);
  g->hasFraction = true;
  g->milliseconds = 500;
  g->mapDatum = "WGS-84";
  XMPMeta t;
  ASSERT_TRUE(BuildMetaXMP(&t, &info));
  EXPECT_EQ(Get(t, kXMPNS_exif, "GPSLatitude"), "48,51.498N");
  EXPECT_EQ(Get(t, kXMPNS_exif, "GPSLongitude"), "2,30.000W");
  EXPECT_EQ(Get(t, kXMPNS_exif, "GPSAltitudeRef"), "1");
  // The sign goes into GPSAltitudeRef and the number is kept in tenths: -12.34 becomes "1" and
  // "123/10". That is why the record read back below is compared with -12.3.
  EXPECT_EQ(Get(t, kXMPNS_exif, "GPSAltitude"), "123/10");
  EXPECT_EQ(Get(t, kXMPNS_exif, "GPSSpeedRef"), "K");
  // Speed is kept in tenths as well, so 12.25 is written as 122/10 and its last digit is lost.
  EXPECT_EQ(Get(t, kXMPNS_exif, "GPSSpeed"), "122/10");
  EXPECT_EQ(Get(t, kXMPNS_exif, "GPSTimeStamp"), "2022-07-14T09:08:07Z");  // whole seconds only
  EXPECT_EQ(Get(t, kXMPNS_exif, "GPSSatellites"), "<absent>");

  KIVLocalImageInfoRec back;
  ASSERT_TRUE(ReadGPSFromXMPTree(&t, &back));
  ASSERT_NE(back.gps, nullptr);
  EXPECT_TRUE(back.gps->valid);
  EXPECT_TRUE(back.hasGPSData);
  EXPECT_NEAR(back.gps->latitude, 48.8583, 1e-4);
  EXPECT_NEAR(back.gps->longitude, -2.5, 1e-6);
  EXPECT_NEAR(back.gps->altitude, -12.3, 1e-4);
  EXPECT_EQ(back.gps->speedUnit, 'K');
  EXPECT_TRUE(back.gps->hasTime);
  EXPECT_EQ(back.gps->gpsTime[0], 2022);
  EXPECT_EQ(back.gps->gpsTime[5], 7);
  // The 500 milliseconds were not written to the time stamp, so none can come back.
  EXPECT_FALSE(back.gps->hasFraction);
  EXPECT_EQ(back.gps->mapDatum, "WGS-84");

  KIVLocalImageInfoRec none;
  XMPMeta empty;
  // This record never asked for its GPS sub-record, so the tree stays without GPS properties.
  AddGPSToXMP(&empty, &none);  // nothing to write
  EXPECT_EQ(Get(empty, kXMPNS_exif, "GPSLatitude"), "<absent>");
  EXPECT_FALSE(ReadGPSFromXMPTree(&t, nullptr));
}

// A damaged EXIF GPS date reads as zeros; XMP never gets "0000-00-00" from it.
TEST_F(XMPImageSettings, GPSTimeStampOnlyWithARealDate) {
  // The time 13:05:12 is valid in every case, so the date alone decides. 30 February shows that
  // the day is checked against its month, not just against 31.
  const struct {
    int16_t y, m, d;
    const char* expected;
  } cases[] = {
      {2014, 9, 25, "2014-09-25T13:05:12Z"}, {0, 0, 0, "<absent>"},
      {2014, 2, 30, "<absent>"},             {2014, 13, 1, "<absent>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    KIVLocalImageInfoRec info;
    KIVGPSInfo* g = info.GetGPSInfo();
    g->valid = true;
    g->latitude = 1.5f;
    g->hasTime = true;
    const int16_t when[6] = {c.y, c.m, c.d, 13, 5, 12};
    std::memcpy(g->gpsTime, when, sizeof when);
    XMPMeta t;
    AddGPSToXMP(&t, &info);
    EXPECT_EQ(Get(t, kXMPNS_exif, "GPSTimeStamp"), c.expected);
  }
}

// The GPS of a packet follows the record at the packet's size, in what the record
// holds (an altitude it does not hold stays as the packet has it); a packet without
// GPS, or one that cannot be written at its size, is left as it was.
TEST_F(XMPImageSettings, ReplaceGPSInPacketKeepsItsSize) {
  XMPMeta t;
  Set(t, kXMPNS_exif, "GPSLatitude", "10,0.000N");
  Set(t, kXMPNS_exif, "GPSLongitude", "20,0.000E");
  Set(t, kXMPNS_exif, "GPSAltitude", "50/10");
  Set(t, kXMPNS_exif, "GPSTimeStamp", "2001-01-01T00:00:00Z");
  // A value outside ASCII shows that rewriting the GPS leaves the UTF-8 of other properties
  // intact.
  t.SetProperty(kXMPNS_photoshop, sktest::QualifiedName(kXMPNS_photoshop, "City"), "Z\xC3\xBCrich");
  std::string packet;
  // The 2048 bytes of padding give the rewritten text room to grow while the packet keeps its
  // size.
  t.SerializeToBuffer(packet, XMP_SERIAL_USECOMPACTFORMAT, 2048);
  const size_t size = packet.size();

  KIVLocalImageInfoRec info;
  KIVGPSInfo* g = info.GetGPSInfo();
  g->valid = true;
  g->latitude = 48.75f;
  g->longitude = -2.5f;
  g->hasTime = true;  // with a damaged date: the old time stamp goes, none comes
  bool changed = false;
  ASSERT_TRUE(XMPReplaceGPSInPacket(packet, &info, &changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(packet.size(), size);
  XMPMeta back;
  back.ParseFromBuffer(packet.data(), packet.size());
  EXPECT_EQ(Get(back, kXMPNS_exif, "GPSLatitude"), "48,45.000N");
  EXPECT_EQ(Get(back, kXMPNS_exif, "GPSLongitude"), "2,30.000W");
  // The record's hasAltitude was never set, so the altitude of the packet stays although the
  // position beside it is replaced.
  EXPECT_EQ(Get(back, kXMPNS_exif, "GPSAltitude"), "50/10");
  EXPECT_EQ(Get(back, kXMPNS_exif, "GPSTimeStamp"), "<absent>");
  EXPECT_EQ(Get(back, kXMPNS_photoshop, "City"), "Z\xC3\xBCrich");

  XMPMeta noGPS;
  noGPS.SetProperty(kXMPNS_photoshop, sktest::QualifiedName(kXMPNS_photoshop, "City"), "Oslo");
  std::string plain;
  noGPS.SerializeToBuffer(plain, XMP_SERIAL_USECOMPACTFORMAT, 2048);
  const std::string plainBefore = plain;
  // Finding no GPS to replace is a success without a change. The flag is still true from the call
  // before, so the false checked next has to come from this one.
  ASSERT_TRUE(XMPReplaceGPSInPacket(plain, &info, &changed));
  EXPECT_FALSE(changed);
  EXPECT_EQ(plain, plainBefore);

  // Text that does not parse and an empty packet both fail, and the caller's string stays as it
  // was.
  for (std::string bad : {std::string("<x:xmpmeta><rdf:RDF"), std::string()}) {
    const std::string before = bad;
    EXPECT_FALSE(XMPReplaceGPSInPacket(bad, &info, &changed));
    EXPECT_EQ(bad, before);
  }
}

// Each ask replaces its own properties and no other: a new position keeps the old
// altitude, time stamp, speed, satellites and datum; an asked altitude or time
// replaces that one. A packet made anew holds the asked ones alone.
TEST_F(XMPImageSettings, ReplaceGPSInPacketTouchesOnlyWhatIsAsked) {
  XMPMeta t;
  Set(t, kXMPNS_exif, "GPSLatitude", "10,0.000N");
  Set(t, kXMPNS_exif, "GPSLongitude", "20,0.000E");
  Set(t, kXMPNS_exif, "GPSAltitude", "50/10");
  Set(t, kXMPNS_exif, "GPSAltitudeRef", "0");
  Set(t, kXMPNS_exif, "GPSTimeStamp", "2001-01-01T00:00:00Z");
  Set(t, kXMPNS_exif, "GPSSpeedRef", "K");
  Set(t, kXMPNS_exif, "GPSSpeed", "30/10");
  Set(t, kXMPNS_exif, "GPSSatellites", "08");
  Set(t, kXMPNS_exif, "GPSMapDatum", "WGS-84");
  std::string packet;
  t.SerializeToBuffer(packet, XMP_SERIAL_USECOMPACTFORMAT, 4096);
  // The expected list holds only the properties worth checking in a case; those left out are not
  // compared.
  struct Case {
    const char* name;
    bool altitude, time;
    std::vector<std::pair<const char*, const char*>> expected;
  };
  const std::vector<Case> cases = {
      {"position alone", false, false,
       {{"GPSLatitude", "48,45.000N"}, {"GPSAltitude", "50/10"}, {"GPSTimeStamp", "2001-01-01T00:00:00Z"},
        {"GPSSpeed", "30/10"}, {"GPSSatellites", "08"}, {"GPSMapDatum", "WGS-84"}}},
      {"with altitude", true, false,
       {{"GPSLatitude", "48,45.000N"}, {"GPSAltitude", "1004/10"}, {"GPSAltitudeRef", "1"},
        {"GPSTimeStamp", "2001-01-01T00:00:00Z"}, {"GPSSpeed", "30/10"}}},
      {"with time", false, true,
       {{"GPSAltitude", "50/10"}, {"GPSTimeStamp", "2020-03-04T05:06:07Z"}, {"GPSSatellites", "08"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KIVGPSInfo asked;
    asked.valid = true;
    asked.latitude = 48.75;
    asked.longitude = -2.5;
    asked.hasAltitude = c.altitude;
    // The altitude is filled in for every case and only hasAltitude varies, so "position alone"
    // shows that a number without its flag is ignored. With the flag, -100.4 becomes "1004/10" and
    // the reference turns from "0" to "1".
    asked.altitude = -100.4f;
    if (c.time) {
      asked.hasTime = true;
      const int16_t when[6] = {2020, 3, 4, 5, 6, 7};
      std::copy(std::begin(when), std::end(when), asked.gpsTime);
    }
    // Both modes must give the same properties; the size is compared only where it was asked to
    // stay. Each round works on its own copy because the call rewrites the string in place.
    for (const bool keepSize : {true, false}) {
      std::string p = packet;
      bool changed = false;
      ASSERT_TRUE(XMPReplaceGPSInPacket(p, asked, &changed, keepSize));
      EXPECT_TRUE(changed);
      if (keepSize) EXPECT_EQ(p.size(), packet.size());
      XMPMeta back;
      back.ParseFromBuffer(p.data(), p.size());
      for (const auto& [name, value] : c.expected) EXPECT_EQ(Get(back, kXMPNS_exif, name), value) << name;
    }
  }
  // A packet made anew, and one without GPS, get the asked properties alone.
  XMPMeta noGPS;
  noGPS.SetProperty(kXMPNS_photoshop, sktest::QualifiedName(kXMPNS_photoshop, "City"), "Oslo");
  std::string plain;
  noGPS.SerializeToBuffer(plain, XMP_SERIAL_USECOMPACTFORMAT, 2048);
  for (std::string p : {std::string(), plain}) {
    KIVGPSInfo asked;
    asked.valid = true;
    asked.latitude = 48.75;
    asked.longitude = -2.5;
    bool changed = false;
    // Unlike XMPReplaceGPSInPacket, which refuses an empty packet and leaves one without GPS
    // unchanged, this call adds the position to both.
    ASSERT_TRUE(XMPSetGPSInPacket(p, asked, &changed));
    EXPECT_TRUE(changed);
    XMPMeta back;
    back.ParseFromBuffer(p.data(), p.size());
    EXPECT_EQ(Get(back, kXMPNS_exif, "GPSLatitude"), "48,45.000N");
    EXPECT_EQ(Get(back, kXMPNS_exif, "GPSLongitude"), "2,30.000W");
    for (const char* name : {"GPSAltitude", "GPSTimeStamp", "GPSSpeed", "GPSSatellites", "GPSMapDatum"})
      EXPECT_EQ(Get(back, kXMPNS_exif, name), "<absent>") << name;
  }
  std::string bad = "<x:xmpmeta><rdf:RDF";
  KIVGPSInfo asked;
  asked.valid = true;
  bool changed = false;
  // An empty string is a request for a new packet, but broken text is an error and is left as it
  // stands.
  EXPECT_FALSE(XMPSetGPSInPacket(bad, asked, &changed));
  EXPECT_EQ(bad, "<x:xmpmeta><rdf:RDF");
}

TEST_F(XMPImageSettings, GPSSubRecordKeptOnlyWithData) {
  {
    XMPMeta t;
    // A datum alone is enough to keep the sub-record, but valid stays false because there is no
    // position.
    Set(t, kXMPNS_exif, "GPSMapDatum", "WGS-84");
    KIVLocalImageInfoRec info;
    ASSERT_TRUE(ReadGPSFromXMPTree(&t, &info));
    ASSERT_NE(info.gps, nullptr);
    EXPECT_FALSE(info.gps->valid);
    EXPECT_EQ(info.gps->mapDatum, "WGS-84");
  }
  {
    XMPMeta t;
    // A latitude that can't be read leaves nothing to keep. The read still succeeds, and the
    // record has no GPS sub-record rather than an empty one.
    Set(t, kXMPNS_exif, "GPSLatitude", "junk");
    KIVLocalImageInfoRec info;
    ASSERT_TRUE(ReadGPSFromXMPTree(&t, &info));
    EXPECT_EQ(info.gps, nullptr);
  }
  {
    XMPMeta t;
    Set(t, kXMPNS_exif, "GPSTimeStamp", "2020-01-02T03:04:05.5Z");
    // A zero denominator gives no number, so the altitude counts as missing. The time stamp keeps
    // the sub-record, and its ".5" seconds become 500 milliseconds.
    Set(t, kXMPNS_exif, "GPSAltitude", "5/0");
    KIVLocalImageInfoRec info;
    ASSERT_TRUE(ReadGPSFromXMPTree(&t, &info));
    ASSERT_NE(info.gps, nullptr);
    EXPECT_FALSE(info.gps->hasAltitude);
    EXPECT_TRUE(info.gps->hasFraction);
    EXPECT_EQ(info.gps->milliseconds, 500);
  }
}

TEST_F(XMPImageSettings, GPSFromExifWinsInLoad) {
  const std::string p =
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      "<rdf:Description rdf:about='' xmlns:exif='http://ns.adobe.com/exif/1.0/' exif:GPSLatitude='10,0.0N'"
      " exif:GPSLongitude='20,0.0E'/></rdf:RDF></x:xmpmeta>";
  KIVLocalImageInfoRec info;
  info.GetGPSInfo()->valid = true;
  // The record has a valid position before the packet is loaded, so the packet's 10 degrees must
  // not replace it.
  info.gps->latitude = 1;
  ASSERT_TRUE(LoadXMPMetadata(p.data(), p.size(), &info, false, false, nullptr));
  EXPECT_EQ(info.gps->latitude, 1);
  // The same packet loaded into an empty record gives its 10 degrees, which shows that the first
  // load passed over GPS it could have read.
  KIVLocalImageInfoRec fresh;
  ASSERT_TRUE(LoadXMPMetadata(p.data(), p.size(), &fresh, false, false, nullptr));
  ASSERT_NE(fresh.gps, nullptr);
  EXPECT_NEAR(fresh.gps->latitude, 10, 1e-6);
}

// The namespace is a parameter because both the camera-raw crop and the program's own crop use
// these five names. The sides are fractions of the image's width and height.
void SetCrsCrop(XMPMeta& t, const char* ns) {
  Set(t, ns, "HasCrop", "True");
  Set(t, ns, "CropLeft", "0.1");
  Set(t, ns, "CropTop", "0.2");
  Set(t, ns, "CropRight", "0.9");
  Set(t, ns, "CropBottom", "0.6");
}

TEST_F(XMPImageSettings, CropRules) {
  struct Case {
    const char* name;
    void (*prepare)(XMPMeta&);
    bool expectCrop;
  } cases[] = {
      {"camera-raw crop", [](XMPMeta& t) { SetCrsCrop(t, kXMPNS_crs); }, true},
      {"already applied", [](XMPMeta& t) { SetCrsCrop(t, kXMPNS_crs); Set(t, kXMPNS_crs, "AlreadyApplied", "True"); },
       false},
      {"side out of range", [](XMPMeta& t) { SetCrsCrop(t, kXMPNS_crs); Set(t, kXMPNS_crs, "CropRight", "1.5"); },
       false},
      {"made for other pixel dimensions",
       [](XMPMeta& t) {
         // The recorded size is 999 x 600 while the image is 1000 x 500, so the crop belongs to
         // another state of the image and is passed over.
         SetCrsCrop(t, kXMPNS_crs);
         Set(t, kXMPNS_skarda, "CropImageWidth", "999");
         Set(t, kXMPNS_skarda, "CropImageHeight", "600");
       },
       false},
      {"made for these dimensions",
       [](XMPMeta& t) {
         SetCrsCrop(t, kXMPNS_crs);
         Set(t, kXMPNS_skarda, "CropImageWidth", "1000");
         Set(t, kXMPNS_skarda, "CropImageHeight", "500");
       },
       true},
      {"own crop", [](XMPMeta& t) { SetCrsCrop(t, kXMPNS_skarda); }, true},
      {"own crop with an angle",
       [](XMPMeta& t) { SetCrsCrop(t, kXMPNS_skarda); Set(t, kXMPNS_skarda, "CropAngle", "3"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XMPMeta t;
    c.prepare(t);
    KIVLocalImageInfoRec info;
    info.typeCode = kKIVJPEGType;
    info.imageWidth = 1000;
    info.imageHeight = 500;
    // The read succeeds even when a crop is refused, so callers have to look at the crop itself: a
    // refused one leaves the identity.
    ASSERT_TRUE(ReadCropFromXMPTree(&t, &info));
    if (c.expectCrop) {
      EXPECT_DOUBLE_EQ(info.crop.left, 0.1);
      EXPECT_DOUBLE_EQ(info.crop.bottom, 0.6);
      EXPECT_TRUE(info.draftCrop == info.crop);  // the preview crop follows
    } else {
      EXPECT_TRUE(info.crop == KIVNormalizedCrop::Identity());
    }
  }
}

TEST_F(XMPImageSettings, CropRatioFollowsOrientation) {
  XMPMeta t;
  SetCrsCrop(t, kXMPNS_crs);  // 800 x 200 pixels of a 1000 x 500 image: landscape
  Set(t, kXMPNS_crs, "CropUnit", "3");
  Set(t, kXMPNS_crs, "CropWidth", "2");
  Set(t, kXMPNS_crs, "CropHeight", "3");
  Set(t, kXMPNS_crs, "CropConstrainToWarp", "1");
  KIVLocalImageInfoRec info;
  info.typeCode = kKIVJPEGType;
  info.imageWidth = 1000;
  info.imageHeight = 500;
  ASSERT_TRUE(ReadCropFromXMPTree(&t, &info));
  EXPECT_TRUE(info.crop.hasRatio);
  // The packet says 2 x 3, which is upright, but the cropped area is wider than high, so the two
  // numbers change places and the ratio becomes 3:2.
  EXPECT_EQ(info.crop.ratioWidth, 3);
  EXPECT_EQ(info.crop.ratioHeight, 2);
  EXPECT_TRUE(info.cropConstrainToWarp);
}

TEST_F(XMPImageSettings, CropWrittenAndCleared) {
  KIVLocalImageInfoRec info;
  info.typeCode = kKIVJPEGType;
  info.imageWidth = 640;
  info.imageHeight = 480;
  // Starting from the identity leaves top and bottom at the full image; only the left and right
  // sides and the angle differ.
  info.crop = KIVNormalizedCrop::Identity();
  info.crop.left = 0.25;
  info.crop.right = 0.75;
  info.crop.angle = 1.5;
  XMPMeta t;
  Set(t, kXMPNS_crs, "Exposure2012", "+0.50");  // settings of a converter, not applied yet
  // An AlreadyApplied of False marks the settings as still pending, so writing the crop must keep
  // Exposure2012. The tree named "applied" below lacks this property and loses its settings.
  Set(t, kXMPNS_crs, "AlreadyApplied", "False");
  SetCrsCrop(t, kXMPNS_skarda);
  ASSERT_TRUE(WriteCropToXMPTree(&t, &info, false));
  // The crop is written in the camera-raw namespace, and the older one in the program's own
  // namespace goes, so that two crops can't contradict each other.
  EXPECT_EQ(Get(t, kXMPNS_skarda, "HasCrop"), "<absent>");
  EXPECT_EQ(Get(t, kXMPNS_crs, "HasCrop"), "True");
  // Sides are written with six decimals and the angle with two, so 0.25 becomes "0.250000" and 1.5
  // becomes "1.50".
  EXPECT_EQ(Get(t, kXMPNS_crs, "CropLeft"), "0.250000");
  EXPECT_EQ(Get(t, kXMPNS_crs, "CropAngle"), "1.50");
  EXPECT_EQ(Get(t, kXMPNS_crs, "CropConstrainToWarp"), "0");
  // The pixel size is stored beside the crop. Reading compares it with the image, so the record
  // that reads this tree back needs the same 640 x 480.
  EXPECT_EQ(Get(t, kXMPNS_skarda, "CropImageWidth"), "640");
  EXPECT_EQ(Get(t, kXMPNS_crs, "Exposure2012"), "+0.50");

  KIVLocalImageInfoRec back;
  back.typeCode = kKIVJPEGType;
  back.imageWidth = 640;
  back.imageHeight = 480;
  ASSERT_TRUE(ReadCropFromXMPTree(&t, &back));
  EXPECT_NEAR(back.crop.left, 0.25, 1e-6);
  EXPECT_NEAR(back.crop.angle, 1.5, 1e-6);

  // Applied settings are dropped before a new crop is written.
  XMPMeta applied;
  Set(applied, kXMPNS_crs, "Exposure2012", "+0.50");
  ASSERT_TRUE(WriteCropToXMPTree(&applied, &info, false));
  EXPECT_EQ(Get(applied, kXMPNS_crs, "Exposure2012"), "<absent>");
  EXPECT_EQ(Get(applied, kXMPNS_crs, "HasSettings"), "False");

  // The identity crop removes the crop and keeps the other settings.
  info.crop = KIVNormalizedCrop::Identity();
  ASSERT_TRUE(WriteCropToXMPTree(&t, &info, false));
  for (const char* name : {"HasCrop", "CropLeft", "CropAngle", "CropConstrainToWarp"})
    EXPECT_EQ(Get(t, kXMPNS_crs, name), "<absent>") << name;
  // The recorded size goes together with the crop it describes.
  EXPECT_EQ(Get(t, kXMPNS_skarda, "CropImageWidth"), "<absent>");
  EXPECT_EQ(Get(t, kXMPNS_crs, "Exposure2012"), "+0.50");
}

TEST_F(XMPImageSettings, ExifExtrasAndPosterTime) {
  XMPMeta t;
  Set(t, kXMPNS_aux, "ImageNumber", "1234");
  Set(t, kXMPNS_aux, "Lens", "50mm");
  Set(t, kXMPNS_aux, "SerialNumber", "S1");
  // 9,000,000,000 does not fit in 32 bits, so the value is set through the 64-bit call.
  t.SetProperty_Int64(kXMPNS_skarda, sktest::QualifiedName(kXMPNS_skarda, "PreferredTimeValue"), 9000000000LL);
  Set(t, kXMPNS_skarda, "PreferredTimeScale", "600");
  KIVLocalImageInfoRec info;
  // A lens name that the record holds already must win over the packet's "50mm", while the empty
  // serial number is filled from the packet.
  info.camera.lensModel = "kept";
  ASSERT_TRUE(ReadExifFromXMPTree(&t, &info));
  EXPECT_EQ(info.imageNumber, 1234);
  EXPECT_EQ(info.camera.lensModel, "kept");
  EXPECT_EQ(info.serialNumber.str(), "S1");
  // Not a movie: no poster time.
  ASSERT_TRUE(ReadMoviePrefsFromXMPTree(&t, &info));
  EXPECT_EQ(info.movieFrameTime.scale, 0);

  info.movieFrameTime.value = 42;
  info.movieFrameTime.scale = 25;
  XMPMeta w;
  // Writing goes by the time in the record: the type that made the read above skip the poster time
  // does not stop it here.
  ASSERT_TRUE(WriteMoviePrefsToXMPTree(&w, &info));
  EXPECT_EQ(Get(w, kXMPNS_skarda, "PreferredTimeValue"), "42");
  EXPECT_EQ(Get(w, kXMPNS_skarda, "PreferredTimeScale"), "25");
}

TEST_F(XMPImageSettings, UpdateXMPRewritesThePacket) {
  const std::string p =
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      "<rdf:Description rdf:about='' xmlns:crs='http://ns.adobe.com/camera-raw-settings/1.0/'"
      " xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' xmlns:aux='http://ns.adobe.com/exif/1.0/aux/'"
      " crs:Exposure2012='+1' photoshop:City='Oslo' aux:Lens='50mm'/></rdf:RDF></x:xmpmeta>";
  // The buffer comes from malloc because the call takes the pointer's address and can put another
  // block in its place, as when the text grows. The caller owns whatever the pointer holds
  // afterwards and releases it with free.
  auto* buffer = static_cast<uint8_t*>(std::malloc(p.size()));
  std::memcpy(buffer, p.data(), p.size());
  uint32_t length = static_cast<uint32_t>(p.size());
  KIVLocalImageInfoRec info;
  info.GetGPSInfo()->valid = true;
  info.gps->latitude = 1.5f;
  // Without the wrapper flag the result has no xpacket lines. The camera-raw exposure goes, while
  // the city and the lens name stay and the record's latitude of 1.5 is added as "1,30.000N".
  ASSERT_TRUE(XMPUpdateXMP(&buffer, &length, &info, false, true, false));
  std::string out(reinterpret_cast<char*>(buffer), length);
  EXPECT_NE(out.find("Oslo"), std::string::npos);
  EXPECT_NE(out.find("1,30.000N"), std::string::npos);
  EXPECT_EQ(out.find("Exposure2012"), std::string::npos);
  EXPECT_NE(out.find("50mm"), std::string::npos);
  EXPECT_EQ(out.find("<?xpacket"), std::string::npos);

  // Padded to the size of the packet passed in when the text fits: a packet with
  // room to spare, as an embedded one would be.
  const uint32_t target = length + 3000;
  auto* roomy = static_cast<uint8_t*>(std::malloc(target));
  // The spaces are laid down first and the packet copied over their start, so the rest is blank
  // padding. The old buffer can be freed only after that copy.
  std::memset(roomy, ' ', target);
  std::memcpy(roomy, buffer, length);
  std::free(buffer);
  buffer = roomy;
  uint32_t padded = target;
  // This time the wrapper is asked for, and the lens name that the first call kept is dropped. The
  // length passed in is the size to reach, and it comes back unchanged.
  ASSERT_TRUE(XMPUpdateXMP(&buffer, &padded, &info, true, false, true));
  EXPECT_EQ(padded, target);
  out.assign(reinterpret_cast<char*>(buffer), padded);
  EXPECT_NE(out.find("<?xpacket end="), std::string::npos);
  EXPECT_EQ(out.find("50mm"), std::string::npos);

  // Too small a target: the usual padding.
  uint32_t small = static_cast<uint32_t>(p.size());
  uint8_t* tiny = static_cast<uint8_t*>(std::malloc(small));
  std::memcpy(tiny, p.data(), small);
  ASSERT_TRUE(XMPUpdateXMP(&tiny, &small, &info, true, false, false));
  EXPECT_GT(small, 4096u);
  std::free(tiny);

  // A packet that does not parse is left alone.
  uint8_t* junk = static_cast<uint8_t*>(std::malloc(4));
  std::memcpy(junk, "<x:x", 4);
  uint8_t* before = junk;
  uint32_t junkLength = 4;
  EXPECT_FALSE(XMPUpdateXMP(&junk, &junkLength, &info, false, false, false));
  // On failure neither the pointer nor the length changes, so the block still belongs to the
  // caller, who frees it below.
  EXPECT_EQ(junk, before);
  EXPECT_EQ(junkLength, 4u);
  // A null address for the buffer is refused with false.
  EXPECT_FALSE(XMPUpdateXMP(nullptr, &junkLength, &info, false, false, false));
  std::free(junk);
  std::free(buffer);
}

// An XMP-only update rewrites the properties it changes in the packet's own text:
// the toolkit name, the about, the layout and every other property keep their bytes.
TEST_F(XMPImageSettings, UpdateXMPKeepsThePacketsOtherText) {
  // Ends just before the latitude attribute, so everything up to there can be compared byte for
  // byte: the toolkit name, the about value, the line breaks and the indentation.
  const std::string head =
      "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
      "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Other Tool 1.0'>\n"
      " <rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
      "  <rdf:Description rdf:about='uuid:0a1b2c3d' xmlns:exif='http://ns.adobe.com/exif/1.0/'\n"
      "    xmlns:dc='http://purl.org/dc/elements/1.1/'\n";
  const std::string title =
      "   <dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Title</rdf:li><rdf:li xml:lang='de'>Titel</rdf:li>"
      "</rdf:Alt></dc:title>\n";
  const std::string end = "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n";
  const std::string tail = title + end;
  // The first round has a bare packet without padding, the second one 2000 spaces and an end
  // marker. The size can be expected to hold only in the second, where spaces can make up for
  // longer or shorter text.
  for (const std::string& trailer : {std::string(), std::string(2000, ' ') + "\n<?xpacket end='w'?>"}) {
    const std::string p = head + "    exif:GPSLatitude='34,0.42317N'>\n" + tail + trailer;
    auto* buffer = static_cast<uint8_t*>(std::malloc(p.size()));
    std::memcpy(buffer, p.data(), p.size());
    uint32_t length = static_cast<uint32_t>(p.size());
    KIVLocalImageInfoRec info;
    info.GetGPSInfo()->valid = true;
    // Both numbers are exact in a float, so the latitude comes out as "47,30.000N" without stray
    // decimals.
    info.gps->latitude = 47.5f;
    info.gps->longitude = 8.25f;
    const bool padded = !trailer.empty();
    ASSERT_TRUE(XMPUpdateXMP(&buffer, &length, &info, padded, false, false));
    const std::string out(reinterpret_cast<char*>(buffer), length);
    std::free(buffer);
    EXPECT_EQ(out.compare(0, head.size(), head), 0) << out;
    // The search text joins the new latitude to the title, so the longitude, which the packet did
    // not have, can't have been put between them. The indentation, the apostrophes and both
    // languages of the title must match as well.
    EXPECT_NE(out.find("    exif:GPSLatitude='47,30.000N'>\n" + title), std::string::npos) << out;
    EXPECT_NE(out.find(end), std::string::npos) << out;
    EXPECT_EQ(out.find("34,0.42317N"), std::string::npos) << out;
    if (padded) {
      EXPECT_EQ(out.size(), p.size()) << "the padding takes the change";
    }
  }
}

}  // namespace
