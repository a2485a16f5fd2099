// Set DPI, Adjust Capture Times and Delete Metadata over copies of camera files: the
// file states one resolution after, a move of the dates is whole or refused in words
// with no byte changed, and a deleted kind is gone from every place the file keeps it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "SktoolCopiesFixture.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

class AskedChangeOnlySktool : public sktest::SktoolCopiesFixture {};

// An EXIF resolution without its unit entry is per inch: it takes the new value
// beside the JFIF's, in inches, or the same resolution per inch when asked per
// centimetre.
TEST_F(AskedChangeOnlySktool, SetDPIWritesAnEXIFResolutionWithoutItsUnit) {
  struct Case {
    bool perCentimetre;
    const char* exif;  // IFD0 X, Y and unit as exiftool -n reads them after
    const char* jfif;  // JFIF X and unit
  };
  const Case cases[] = {{false, "300\n300\n-\n", "300\n1\n"}, {true, "762\n762\n-\n", "300\n2\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.perCentimetre ? "per centimetre" : "per inch");
    const std::string photo = Copy("testdata2/jpeg/Canon_EOS_600D_iim.jpg", c.perCentimetre ? "cm.jpg" : "in.jpg");
    if (photo.empty()) SK_MISSING("testdata2/jpeg/Canon_EOS_600D_iim.jpg");
    ASSERT_EQ(sktest::ExiftoolValues(photo, {"IFD0:XResolution", "IFD0:ResolutionUnit"}, {"-n", "-f"}), "72\n-\n");
    std::vector<std::string> args = {"batch", "set-dpi", "--res", "300"};
    if (c.perCentimetre) args.push_back("--cm");
    args.push_back(photo);
    const sktest::RunResult r = Tool(args);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(sktest::ExiftoolValues(photo, {"IFD0:XResolution", "IFD0:YResolution", "IFD0:ResolutionUnit"}, {"-n", "-f"}),
              c.exif);
    EXPECT_EQ(sktest::ExiftoolValues(photo, {"JFIF:XResolution", "JFIF:ResolutionUnit"}, {"-n"}), c.jfif);
  }
}

// A Photoshop document's XMP dates move only with its IPTC date and time: without
// that, the move is refused in words and no date moves (not the EXIF ones alone).
TEST_F(AskedChangeOnlySktool, AdjustTimesMovesAPhotoshopDocumentWholeOrNotAtAll) {
  const std::string psd = Copy("psd/10x12x16bit-CMYK.psd", "doc.psd");
  if (psd.empty()) SK_MISSING("psd/10x12x16bit-CMYK.psd");
  const std::string bytes = sktest::ReadFile(psd);
  const sktest::RunResult refused = Tool({"batch", "adjust-times", "--hours", "1", psd});
  EXPECT_NE(refused.exitCode, 0) << refused.out << refused.err;
  EXPECT_NE(refused.out.find("doc.psd: the dates in its XMP move only together with its IPTC date and time; nothing "
                             "was written"),
            std::string::npos)
      << refused.out;
  EXPECT_TRUE(sktest::ReadFile(psd) == bytes) << "a refusal changed the file";
  const sktest::RunResult moved = Tool({"batch", "adjust-times", "--hours", "1", "--iptc", psd});
  ASSERT_EQ(moved.exitCode, 0) << moved.out << moved.err;
  EXPECT_EQ(sktest::ExiftoolValues(psd, {"XMP-xmp:CreateDate", "XMP-xmp:ModifyDate", "IFD0:ModifyDate"}),
            "2012:05:22 16:51:47+01:00\n2012:05:22 16:51:47+01:00\n2012:05:22 16:51:47\n");
}

// A packet's date in the EXIF style ("2022:08:02 17:25:17", as some programs write it)
// moves with the others, in its own style.
TEST_F(AskedChangeOnlySktool, AdjustTimesMovesAnXMPDateInTheEXIFStyle) {
  const std::string photo = Copy("testdata2/jpeg/Canon_EOS_100D_darktable.jpg", "dt.jpg");
  if (photo.empty()) SK_MISSING("testdata2/jpeg/Canon_EOS_100D_darktable.jpg");
  ASSERT_EQ(sktest::ExiftoolValue(photo, "XMP-exif:DateTimeOriginal"), "2022:08:02 17:25:17");
  const sktest::RunResult r = Tool({"batch", "adjust-times", "--hours", "1", "--iptc", photo});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(sktest::ExiftoolValues(photo, {"XMP-exif:DateTimeOriginal", "ExifIFD:DateTimeOriginal"}),
            "2022:08:02 18:25:17\n2022:08:02 18:25:17\n");
}

// A TIFF keeps its IIM in IFD0 and again in its Photoshop resources: deleting the IPTC
// takes both, and the other resources stay.
TEST_F(AskedChangeOnlySktool, DeleteIPTCTakesEveryCopyOfATIFF) {
  const std::string tiff = Copy("tiff/PhaseOne_P45plus.tif", "both.tif");
  if (tiff.empty()) SK_MISSING("tiff/PhaseOne_P45plus.tif");
  ASSERT_EQ(sktest::ExiftoolValues(tiff, {"IPTC:City", "IPTC2:City"}), "New York\nNew York\n");
  const std::string resources = sktest::ExiftoolValue(tiff, "Photoshop:PrintStyle");
  auto warnings = [&] { return sktest::Run({"exiftool", "-q", "-validate", "-warning", "-a", "-s3", tiff}).out; };
  const sktest::RunResult r = Tool({"batch", "delete-metadata", "--iptc", tiff});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("left unchanged"), std::string::npos) << r.out;
  EXPECT_EQ(sktest::ExiftoolValues(tiff, {"IPTC:City", "IPTC2:City"}, {"-f"}), "-\n-\n");
  EXPECT_EQ(sktest::ExiftoolValue(tiff, "Photoshop:PrintStyle"), resources);
  // (No resource left half: exiftool's validation finds nothing amiss in them.)
  EXPECT_EQ(warnings().find("Photoshop"), std::string::npos) << warnings();
}

// A CRW keeps its metadata in a sidecar; until it has one, the packet Canon's editor
// left in its trailer is what it says. Its rating 3 there is remapped to the colour
// class the map gives (not reported as a rating 0), and the sidecar that takes the
// change starts from that packet, whose description it keeps.
TEST_F(AskedChangeOnlySktool, RemapRatingReadsTheRatingACRWHoldsInItsTrailer) {
  const std::string crw = Copy("raw/canon/Canon_DigitalRebel_stub.crw", "rebel.crw");
  if (crw.empty()) SK_MISSING("raw/canon/Canon_DigitalRebel_stub.crw");
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-XMP-xmp:Rating=3", crw}).exitCode, 0);
  ASSERT_EQ(sktest::ExiftoolValue(crw, "XMP-xmp:Rating"), "3");
  const std::string bytes = sktest::ReadFile(crw);
  const sktest::RunResult info = Tool({"info", crw});
  EXPECT_NE(info.out.find(" rating=3 "), std::string::npos) << info.out;
  const sktest::RunResult r = Tool({"batch", "remap-rating", "--map", "012345", "--keep-rating", crw});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("already has rating 0"), std::string::npos) << r.out;
  EXPECT_TRUE(sktest::ReadFile(crw) == bytes) << "the CRW itself changed";
  const std::string sidecar = std::filesystem::path(crw).replace_extension(".XMP").string();
  ASSERT_TRUE(std::filesystem::exists(sidecar)) << r.out;
  EXPECT_EQ(sktest::ExiftoolValues(sidecar, {"XMP-xmp:Rating", "XMP-dc:Description"}), "3\nCRW with embedded XMP\n");
  const sktest::RunResult after = Tool({"info", crw});
  EXPECT_NE(after.out.find(" rating=3 color=3 "), std::string::npos) << after.out;
}

}  // namespace
