/*
 * Checks how a photo's rotation, crop, tag, color class and rating travel between a
 * KIVLocalImageInfoRec and XML text. The exporter and importer are driven directly on strings,
 * while KIVSaveXMLPrefs, KIVLoadXMLPrefs and KIVWhackXMLPrefs go through sidecar files in
 * temporary folders. Records are filled by hand, and results are read back from the text, the
 * folder or a second record. The tables of cases pin down the fallbacks: older crop elements,
 * unusable values, broken XML and locked photos.
 */
#include <gtest/gtest.h>

#include <string>

#include "Foundation/DiskUtils.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVImagePrefsXML.h"
#include "Settings/PreferencesFileHandling.h"
#include "TestSupport.h"

namespace {

// KIVInit runs once for the whole suite and must return 0 before the library is used, so a new
// test here needs no call of its own.
class ImagePrefsXML : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(KIVInit(), 0); }
};

// Starts from Identity, which drops any angle or ratio set earlier; callers therefore set those
// after this call, not before it.
void SetCrop(KIVNormalizedCrop& c, double l, double t, double r, double b) {
  c = KIVNormalizedCrop::Identity();
  c.left = l, c.top = t, c.right = r, c.bottom = b;
}

// Wraps the body in the same header and root element the exporter writes. The body goes in
// unescaped, so it must be well-formed itself.
std::string Prefs(const std::string& body) { return "<?xml version=\"1.0\"?>\n<IMAGEPREFS>\n" + body + "</IMAGEPREFS>\n"; }

// Builds the integer rectangle of the older crop elements. The unit depends on the element: pixels
// for CROPRECT, parts of 65536 for PROCROPRECT and PROCROPRECTDRAFT.
std::string Four(const char* element, int l, int t, int r, int b) {
  return std::string("<") + element + "><left>" + std::to_string(l) + "</left><top>" + std::to_string(t) +
         "</top><right>" + std::to_string(r) + "</right><bottom>" + std::to_string(b) + "</bottom></" + element + ">";
}

}  // namespace

TEST_F(ImagePrefsXML, ExportWritesTheExactTextAndPadsTo1024) {
  KIVLocalImageInfoRec rec;
  rec.SetPath("/tmp/photo.jpg");
  rec.typeCode = kKIVJPEGType;
  rec.imageNumber = 7;
  rec.hasImagePrefs = true;
  rec.rotation = 3;
  SetCrop(rec.crop, 0.1, 0.2, 0.9, 0.75);
  rec.crop.angle = 1.5;
  rec.crop.hasRatio = true;
  rec.crop.ratioWidth = 3;
  rec.crop.ratioHeight = 2;
  rec.tag = true;
  rec.colorClass = 4;
  // A rating of 0 is left out of the text: the expected output below goes from colorclass straight
  // to the closing root.
  rec.rating = 0;
  KIVXMLImagePrefsExporter exporter;
  // The leftover content shows that an export replaces the string instead of appending to it.
  std::string text = "old";
  ASSERT_TRUE(exporter.ExportImagePrefsToBuffer(&rec, text, false));
  // The match is byte for byte, so element order, tabs, six decimals in the crop and the space
  // before 3.000 all count.
  EXPECT_EQ(text,
            "<?xml version=\"1.0\"?>\n<IMAGEPREFS>\n"
            "\t<imagenumber>7</imagenumber>\n"
            "\t<rotation>3</rotation>\n"
            "\t<NORMCROPRECT>\n"
            "\t\t<angle>1.500000</angle>\n"
            "\t\t<left>0.100000</left>\n"
            "\t\t<top>0.200000</top>\n"
            "\t\t<right>0.900000</right>\n"
            "\t\t<bottom>0.750000</bottom>\n"
            "\t</NORMCROPRECT>\n"
            "\t<NORMCROPRATIO>\n"
            "\t<width> 3.000</width>\n"
            "\t<height> 2.000</height>\n"
            "\t</NORMCROPRATIO>\n"
            "\t<tag>1</tag>\n"
            "\t<colorclass>4</colorclass>\n"
            "</IMAGEPREFS>\n");
  std::string padded;
  ASSERT_TRUE(exporter.ExportImagePrefsToBuffer(&rec, padded, true));
  ASSERT_EQ(padded.size(), 1024u);
  EXPECT_EQ(padded.substr(0, text.size()), text);
  // The search starts just past the XML, so finding nothing means the padding up to 1024 is spaces
  // only.
  EXPECT_EQ(padded.find_first_not_of(' ', text.size()), std::string::npos);
  EXPECT_FALSE(exporter.ExportImagePrefsToBuffer(nullptr, padded, true));
}

TEST_F(ImagePrefsXML, SidecarRoundTripKeepsEveryValue) {
  const std::string dir = sktest::MakeTempDir("xip");
  const uint32_t kNEF = KIVFourCC("NNEF");
  // Both rounds share one folder and one sidecar name, IMG_0001.XIP, so the delete that ends a
  // round also lets the next begin without a sidecar.
  for (uint32_t type : {kKIVJPEGType, kNEF}) {
    SCOPED_TRACE(KIVFourCCToString(type));
    const std::string photo = dir + (type == kNEF ? "/IMG_0001.NEF" : "/IMG_0001.JPG");
    sktest::WriteFile(photo, "photo");
    KIVLocalImageInfoRec rec;
    rec.SetPath(photo);
    rec.typeCode = type;
    rec.infoRead = true;  // as after reading: the render question needs no second read
    rec.imageNumber = 1234;
    rec.hasImagePrefs = true;
    rec.rotation = 2;
    // These fractions are exact both in binary and in six decimals (0.875 is written 0.875000),
    // which is why the crop can be compared with EXPECT_EQ after passing through text.
    SetCrop(rec.crop, 0.125, 0.25, 0.5, 0.875);
    rec.crop.hasRatio = true;
    rec.crop.ratioWidth = 16;
    rec.crop.ratioHeight = 9;
    // Differs from the main crop, so a mix-up of the two would show in the raw round.
    SetCrop(rec.draftCrop, 0.25, 0, 1, 0.5);
    rec.tag = true;
    rec.colorClass = 8;
    rec.rating = 5;
    ASSERT_EQ(KIVSaveXMLPrefs(&rec, nullptr), 0);
    std::string path;
    ASSERT_EQ(KIVGetXMLPrefsPath(true, &rec, nullptr, path), 0);
    EXPECT_EQ(path, dir + "/IMG_0001.XIP");
    EXPECT_TRUE(DiskUtils::PathExists(path));

    // A fresh record carries only path and type, so the values checked below can only have come
    // from the sidecar.
    KIVLocalImageInfoRec back;
    back.SetPath(photo);
    back.typeCode = type;
    ASSERT_EQ(KIVLoadXMLPrefs(&back, nullptr), 0);
    EXPECT_EQ(back.imageNumber, 1234);
    EXPECT_TRUE(back.hasImagePrefs);
    EXPECT_EQ(back.rotation, 2);
    EXPECT_TRUE(back.tag);
    EXPECT_EQ(back.colorClass, 8);
    EXPECT_EQ(back.rating, 5);
    if (type == kKIVJPEGType) {
      EXPECT_EQ(back.crop, rec.crop);
    } else {
      // A raw file the library cannot render keeps only the draft crop of its preview.
      EXPECT_EQ(back.draftCrop, rec.draftCrop);
    }
    ASSERT_EQ(KIVWhackXMLPrefs(&rec), 0);
    EXPECT_FALSE(DiskUtils::PathExists(path));
    // With the sidecar gone, loading reports 5, the same status a broken sidecar gives.
    EXPECT_EQ(KIVLoadXMLPrefs(&back, nullptr), 5);
  }
}

TEST_F(ImagePrefsXML, ImportReadsOldAndNewCropForms) {
  // Has all four edges but no angle, and that alone makes the importer pass it over: the result is
  // the full frame, or the CROPRECT when there is one.
  const std::string normNoAngle = "<NORMCROPRECT><left>0.2</left><top>0.2</top><right>0.8</right><bottom>0.8</bottom>"
                                  "</NORMCROPRECT>";
  const std::string norm = "<NORMCROPRECT><angle>0</angle><left>0.2</left><top>0.3</top><right>0.8</right>"
                           "<bottom>0.9</bottom></NORMCROPRECT>";
  struct Case {
    const char* name;
    std::string body;
    double left, top, right, bottom;
    // Without a usable ratio the terms are expected to be 1 and 1. A negative term costs only the
    // ratio; the rectangle beside it is still taken.
    bool hasRatio;
    double ratioWidth, ratioHeight;
  } cases[] = {
      {"new form", norm + "<NORMCROPRATIO><width>4</width><height>3</height></NORMCROPRATIO>", 0.2, 0.3, 0.8, 0.9,
       true, 4, 3},
      {"negative ratio term", norm + "<NORMCROPRATIO><width>3</width><height>-1</height></NORMCROPRATIO>", 0.2, 0.3,
       0.8, 0.9, false, 1, 1},
      {"no angle, no old form", normNoAngle, 0, 0, 1, 1, false, 1, 1},
      {"no angle, old form", normNoAngle + Four("CROPRECT", 100, 50, 900, 650), 0.1, 50 / 700.0, 0.9, 650 / 700.0,
       false, 1, 1},
      {"old form with ratio", Four("CROPRECT", 100, 50, 900, 650) +
                                  "<CROPRATIO><width>3</width><height>2</height></CROPRATIO>",
       0.1, 50 / 700.0, 0.9, 650 / 700.0, true, 3, 2},
      {"old form right before left", Four("CROPRECT", 900, 50, 100, 650), 0, 0, 1, 1, false, 1, 1},
      {"old form incomplete", "<CROPRECT><left>100</left></CROPRECT>", 0, 0, 1, 1, false, 1, 1},
      {"not a number", "<NORMCROPRECT><angle>x</angle><left>0.2</left><top>0.3</top><right>0.8</right>"
                       "<bottom>0.9</bottom></NORMCROPRECT>",
       0, 0, 1, 1, false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KIVLocalImageInfoRec rec;
    rec.typeCode = kKIVJPEGType;
    // CROPRECT is in pixels and needs the image size: left 100 / 1000 = 0.1, bottom 650 / 700 =
    // about 0.929.
    rec.imageWidth = 1000;
    rec.imageHeight = 700;
    // Starts away from the full frame, so a result of 0, 0, 1, 1 proves that an unusable crop
    // resets the old one instead of leaving it in place.
    SetCrop(rec.crop, 0.4, 0.4, 0.6, 0.6);
    KIVXMLImagePrefsImporter importer;
    // Unusable crop values do not fail the import; it returns true as long as the XML is
    // well-formed.
    ASSERT_TRUE(importer.ImportImagePrefsFromBuffer(&rec, Prefs(c.body)));
    EXPECT_NEAR(rec.crop.left, c.left, 1e-9);
    EXPECT_NEAR(rec.crop.top, c.top, 1e-9);
    EXPECT_NEAR(rec.crop.right, c.right, 1e-9);
    EXPECT_NEAR(rec.crop.bottom, c.bottom, 1e-9);
    EXPECT_EQ(rec.crop.hasRatio, c.hasRatio);
    EXPECT_EQ(rec.crop.ratioWidth, c.ratioWidth);
    EXPECT_EQ(rec.crop.ratioHeight, c.ratioHeight);
  }
}

TEST_F(ImagePrefsXML, OldRawCropsAndTheirDraftFallback) {
  struct Case {
    const char* name;
    std::string body;
    // When set, a missing draft crop is not filled from the main crop, and its left edge stays 0.
    bool proportionsDiffer;
    double draftLeft;
  } cases[] = {
      {"own draft", Four("PROCROPRECT", 16384, 0, 65536, 65536) + Four("PROCROPRECTDRAFT", 32768, 0, 65536, 65536),
       false, 0.5},
      {"draft follows crop", Four("PROCROPRECT", 16384, 0, 65536, 65536), false, 0.25},
      {"preview shaped otherwise", Four("PROCROPRECT", 16384, 0, 65536, 65536), true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KIVLocalImageInfoRec rec;
    rec.typeCode = KIVFourCC("NNEF");
    rec.previewProportionsDiffer = c.proportionsDiffer;
    KIVXMLImagePrefsImporter importer;
    ASSERT_TRUE(importer.ImportImagePrefsFromBuffer(&rec, Prefs(c.body)));
    // Edges are divided by 65536, so 16384 gives 0.25 and the draft's 32768 gives 0.5; no image
    // size is set or needed.
    EXPECT_DOUBLE_EQ(rec.crop.left, 0.25);
    EXPECT_DOUBLE_EQ(rec.draftCrop.left, c.draftLeft);
  }
}

TEST_F(ImagePrefsXML, MalformedXMLIsRefusedAndChangesNothing) {
  // Two of the texts hold a complete tag element before the error, so they also show that nothing
  // is applied from the part already read.
  const char* texts[] = {"", "<IMAGEPREFS><tag>1</tag>", "not xml at all", "<IMAGEPREFS><tag>1</IMAGEPREFS>",
                         "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                         "<IMAGEPREFS><rating>&e;</rating>"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    KIVLocalImageInfoRec rec;
    // Nonzero start values would reveal a reset to defaults as well as a wrongly imported value.
    rec.rating = 2;
    rec.colorClass = 1;
    KIVXMLImagePrefsImporter importer;
    EXPECT_FALSE(importer.ImportImagePrefsFromBuffer(&rec, text));
    EXPECT_EQ(rec.rating, 2);
    EXPECT_EQ(rec.colorClass, 1);
    EXPECT_FALSE(rec.tag);
  }
  // Well-formed but foreign XML changes nothing either, yet counts as read.
  KIVLocalImageInfoRec rec;
  rec.rating = 2;
  KIVXMLImagePrefsImporter importer;
  EXPECT_TRUE(importer.ImportImagePrefsFromBuffer(&rec, "<other><rating>5</rating></other>"));
  EXPECT_EQ(rec.rating, 2);
  EXPECT_FALSE(importer.ImportImagePrefsFromBuffer(nullptr, Prefs("")));
}

TEST_F(ImagePrefsXML, ExistingSidecarKeepsItsCaseANewOneTakesThePreferredCase) {
  const std::string dir = sktest::MakeTempDir("case");
  const std::string photo = dir + "/photo.jpg";
  sktest::WriteFile(photo, "jpeg");
  KIVLocalImageInfoRec rec;
  rec.SetPath(photo);
  rec.typeCode = kKIVJPEGType;
  rec.rating = 4;
  // Asks for .XIP on new sidecars, which the existing lowercase file must override. Telling the
  // two names apart needs a case-sensitive file system.
  GetFileHandlingSettings().useUppercaseExtensions = true;

  sktest::WriteFile(dir + "/photo.xip", Prefs("\t<rating>1</rating>\n"));
  ASSERT_EQ(KIVSaveXMLPrefs(&rec, nullptr), 0);
  EXPECT_NE(sktest::ReadFile(dir + "/photo.xip").find("<rating>4</rating>"), std::string::npos);
  EXPECT_FALSE(DiskUtils::PathExists(dir + "/photo.XIP"));

  // The delete has to find the lowercase file too; only then does the next save have no name to
  // keep and follow the setting.
  ASSERT_EQ(KIVWhackXMLPrefs(&rec), 0);
  EXPECT_FALSE(DiskUtils::PathExists(dir + "/photo.xip"));
  ASSERT_EQ(KIVSaveXMLPrefs(&rec, nullptr), 0);
  EXPECT_TRUE(DiskUtils::PathExists(dir + "/photo.XIP"));

  // An explicit path is used as given.
  const std::string other = dir + "/elsewhere.xml";
  ASSERT_EQ(KIVSaveXMLPrefs(&rec, other.c_str()), 0);
  // Has neither path nor type: an explicit sidecar path is enough for loading.
  KIVLocalImageInfoRec back;
  ASSERT_EQ(KIVLoadXMLPrefs(&back, other.c_str()), 0);
  EXPECT_EQ(back.rating, 4);
  // A null record gives 1, distinct from the 5 of a sidecar that cannot be read.
  EXPECT_EQ(KIVSaveXMLPrefs(nullptr, nullptr), 1);
  EXPECT_EQ(KIVLoadXMLPrefs(nullptr, nullptr), 1);
}

// The lock stands in for a tag only when the sidecar supplies none. An explicit 0 wins over it,
// while a broken sidecar returns 5 and still leaves the photo tagged.
TEST_F(ImagePrefsXML, LoadOfALockedFileWithoutTagTagsItAndRefusesBrokenSidecars) {
  const std::string dir = sktest::MakeTempDir("locked");
  const std::string photo = dir + "/photo.jpg";
  sktest::WriteFile(photo, "jpeg");
  struct Case {
    const char* name;
    std::string sidecar;
    int status;
    bool tag;
  } cases[] = {
      {"no tag element", Prefs("\t<rating>3</rating>\n"), 0, true},
      {"tag element 0", Prefs("\t<tag>0</tag>\n"), 0, false},
      {"broken sidecar", "<IMAGEPREFS><rating>3", 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sktest::WriteFile(dir + "/photo.XIP", c.sidecar);
    KIVLocalImageInfoRec rec;
    rec.SetPath(photo);
    rec.typeCode = kKIVJPEGType;
    rec.isLocked = true;
    EXPECT_EQ(KIVLoadXMLPrefs(&rec, nullptr), c.status);
    EXPECT_EQ(rec.tag, c.tag);
    // The tag column serves here as well, because in these cases a tag comes only from the lock
    // and is not yet in the sidecar, which makes the record dirty.
    EXPECT_EQ(rec.prefsDirty, c.tag);
  }
}
