// Upload preprocessing: the decision table, the JPEG short cut, conversions checked
// with identify and exiftool, and the streamed digest.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Foundation/AppFolders.h"
#include "Foundation/PathUtils.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"
#include "Settings/PreferencesFileHandling.h"
#include "TestSupport.h"
#include "Upload/FTPImageProcessing.h"
#include "Upload/FTPStructs.h"

namespace {

namespace fs = std::filesystem;
using namespace FTPImageProcessing;

// Tests upload preprocessing at two levels: the decision functions are compared with a table of
// expected answers, and real image files are sent through ProcessImage. The fixture gives each
// case a temporary folder and one destination object, whose settings the case changes before the
// call. ProcessImage reports its result through the FTPFile it is given, updating the local path
// and remote name, so the cases look for the output there. Outside programs judge the pixels and
// metadata, and cases are skipped where those programs are not installed.
constexpr uint32_t kGIF = KIVFourCC("GIFf");
constexpr uint32_t kPNG = KIVFourCC("PNGf");
constexpr uint32_t kCR2 = KIVFourCC("CR2 ");

TEST(FTPImageProcessingDecisions, AcceptableOriginalsByProcessingType) {
  // The order matches the columns of the table below; a type added here needs a letter in each row
  // and a higher column limit.
  const uint32_t types[] = {kKIVJPEGType, kKIVTIFFType, kGIF, kPNG, kCR2, kKIVProxyType};
  // One row per processing type: JPEG TIFF GIF PNG CR2 PRXY.
  const char* table[] = {"-----y", "-----y", "yy---y", "-----y", "y-y--y", "y-yy-y", "y----y", "yyyy-y"};
  // Its contents are never filled in: what matters to these checks is whether a description is
  // passed at all.
  KIVImageInfoRec description;
  for (int type = 0; type <= 7; ++type) {
    for (size_t t = 0; t < 6; ++t) {
      SCOPED_TRACE(testing::Message() << "type " << type << " column " << t);
      // For example, type 5 reads "y-yy-y": JPEG, GIF, PNG and the proxy type pass, TIFF and CR2
      // do not. CR2 is refused in all eight rows.
      EXPECT_EQ(IsAcceptableOriginal(type, types[t], &description), table[type][t] == 'y');
      // Without a description only the proxy type counts.
      EXPECT_EQ(IsAcceptableOriginal(type, types[t], nullptr), types[t] == kKIVProxyType);
    }
    EXPECT_EQ(IsProcessingType(type), type != 0);
  }
  // Type 3 gives TIFF even with false. The flag decides for type 2, but types 1 and 7 stay JPEG
  // with it set.
  EXPECT_EQ(OutputType(3, false), kKIVTIFFType);
  EXPECT_EQ(OutputType(2, true), kKIVTIFFType);
  EXPECT_EQ(OutputType(2, false), kKIVJPEGType);
  EXPECT_EQ(OutputType(7, true), kKIVJPEGType);
  EXPECT_EQ(OutputType(1, true), kKIVJPEGType);
  // One percent of the longer side is 20, which is raised to the minimum of 32.
  EXPECT_EQ(PercentBoxSize(2000, 1500, 1), 32);
  EXPECT_EQ(PercentBoxSize(2000, 1500, 50), 1000);
  // The longer side counts, here the height: 10 percent of 2001 is 200.1, cut to 200.
  EXPECT_EQ(PercentBoxSize(1500, 2001, 10), 200);
}

TEST(FTPImageProcessingDigest, StreamsTheFileInBlocks) {
  const std::string path = sktest::MakeTempDir("md5") + "/big.bin";
  // Three whole mebibytes and 17 bytes more, so the length is no multiple of a power-of-two block
  // and the short tail has to be hashed too.
  std::string bytes(3 * 1048576 + 17, '\0');
  // i * 7 alone repeats every 256 bytes; i >> 11 shifts the pattern by one every 2048 bytes, so
  // neighbouring stretches differ.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + (i >> 11));
  sktest::WriteFile(path, bytes);
  // md5sum prints the 32 hex digits first and the file name after them.
  EXPECT_EQ(FileMD5Hex(path), sktest::Run({"md5sum", path}).out.substr(0, 32));
  EXPECT_EQ(FileMD5Hex(path + ".missing"), "");
}

class FTPImageProcessingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The image library must be initialised before a case calls ProcessImage.
    ASSERT_EQ(KIVInit(), 0);
    SK_SKIP_WITHOUT_PROGRAM("exiftool");
    SK_SKIP_WITHOUT_PROGRAM("identify");
    m_folder = sktest::MakeTempDir("session");
    m_destination = std::make_shared<FTPAsInfo>();
    m_destination->m_processing_type = 1;
  }

  // Copies a test file into the session folder and wraps the copy in an FTPFile. Callers check
  // first that the test data exists: with an empty source nothing is copied, and setting
  // permissions on the missing path throws.
  FTPFile Prepared(const std::string& testData, const std::string& name) {
    const std::string source = sktest::TestDataPath(testData);
    const std::string path = m_folder + "/" + name;
    if (!source.empty()) fs::copy_file(source, path, fs::copy_options::overwrite_existing);
    // The copy takes over the source's mode, so one made from a read-only file could not be
    // rewritten without this.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    return FTPFile(5, 1, "/photos/" + name, path, "", name, "", "", m_destination, 0, false);
  }

  // Gives the format and size as one string, such as "JPEG 516x350", with no line break, so it can
  // be compared whole.
  static std::string Identify(const std::string& path) {
    return sktest::Run({"identify", "-format", "%m %wx%h", path}).out;
  }

  std::string m_folder;
  // Shared with the FTPFile objects, so settings changed after a file is built still apply to it.
  std::shared_ptr<FTPAsInfo> m_destination;
};

TEST_F(FTPImageProcessingTest, TheJPEGShortCutRemovesOnlyEXIFAndKeepsTheIPTCJustWritten) {
  const std::string data = "jpeg/iptc/iptc-staff-photographer-example.jpg";
  if (sktest::TestDataPath(data).empty()) SK_MISSING("camera test file " << data);
  FTPFile file = Prepared(data, "staff.jpg");
  // Without EXIF in the source, the empty value expected after processing would prove nothing.
  ASSERT_NE(sktest::ExiftoolValue(file.m_local_path, "EXIF:ExifVersion"), "");
  m_destination->m_preserve_exif = false;
  m_destination->m_apply_stationery_pad = true;
  ASSERT_TRUE(ProcessImage(KIVPrefs::GetGlobalKIVPrefs(), file));
  // The short cut works on the copy in place: same path, same name, no underscore.
  EXPECT_EQ(file.m_local_path, m_folder + "/staff.jpg");
  EXPECT_EQ(file.m_remote_name, "staff.jpg");
  EXPECT_EQ(sktest::ExiftoolValue(file.m_local_path, "EXIF:ExifVersion"), "");
  EXPECT_EQ(sktest::ExiftoolValue(file.m_local_path, "IPTC:By-line"), "John Doe");
  EXPECT_EQ(Identify(file.m_local_path), "JPEG 516x350");
}

TEST_F(FTPImageProcessingTest, BelowFullQualityTheJPEGIsReencodedBesideTheCopyWithAnUnderscore) {
  const std::string data = "jpeg/iptc/iptc-staff-photographer-example.jpg";
  if (sktest::TestDataPath(data).empty()) SK_MISSING("camera test file " << data);
  FTPFile file = Prepared(data, "staff.jpg");
  // A quality below full rules out the short cut and forces a new encode.
  m_destination->m_jpeg_quality = 90;
  ASSERT_TRUE(ProcessImage(KIVPrefs::GetGlobalKIVPrefs(), file));
  // The new extension's case follows the user's file handling setting, so the expected name has to
  // ask for it.
  const std::string name = GetFileHandlingSettings().useUppercaseExtensions ? "staff.JPG" : "staff.jpg";
  EXPECT_EQ(file.m_remote_name, name);
  EXPECT_EQ(file.m_local_path, m_folder + "/_" + name);
  // The encoded file replaces the copy, which is removed; the underscore stays out of the remote
  // name.
  EXPECT_FALSE(fs::exists(m_folder + "/staff.jpg"));
  EXPECT_EQ(Identify(file.m_local_path), "JPEG 516x350");
  EXPECT_EQ(sktest::ExiftoolValue(file.m_local_path, "IPTC:By-line"), "John Doe");
  EXPECT_NE(sktest::ExiftoolValue(file.m_local_path, "EXIF:ExifVersion"), "");
}

TEST_F(FTPImageProcessingTest, ScalingAndTIFFOutput) {
  SK_SKIP_WITHOUT_PROGRAM("cjpeg");
  // A portrait photo made here: 300 x 400 grey ramp.
  std::string ppm = "P6\n300 400\n255\n";
  // Red follows x and wraps to 0 at column 256; green follows y / 2 and reaches 199. The braces
  // build a string of three separate bytes for each pixel.
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 300; ++x) ppm += std::string{static_cast<char>(x), static_cast<char>(y / 2), 80};
  sktest::WriteFile(m_folder + "/portrait.ppm", ppm);
  struct Case {
    int processing, scaleType, a, b;
    bool tiff;
    const char* expected;
  } cases[] = {
      {1, 3, 1024, 768, false, "JPEG 768x1024"},  // width and height follow the portrait
      {1, 3, 1000, 1000, false, "JPEG 750x1000"},  // fits inside, never distorted
      {1, 2, 1, 0, false, "JPEG 24x32"},          // 1 percent: a box of at least 32
      {1, 1, 200, 0, false, "JPEG 150x200"},
      {3, 0, 0, 0, true, "TIFF 300x400"},
      {2, 1, 100, 0, false, "JPEG 300x400"},  // originals-only types never scale
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const std::string path = m_folder + "/portrait.jpg";
    // Made anew in each round, because converting removes the JPEG it started from.
    ASSERT_EQ(sktest::Run({"cjpeg", "-quality", "95", "-outfile", path, m_folder + "/portrait.ppm"}).exitCode, 0);
    FTPFile file(5, 1, "/photos/portrait.jpg", path, "", "portrait.jpg", "", "", m_destination, 0, false);
    // The destination is shared by the rounds, so each field a row depends on is set again.
    m_destination->m_processing_type = static_cast<uint8_t>(c.processing);
    m_destination->m_scale_type = static_cast<uint8_t>(c.scaleType);
    m_destination->m_jpeg_quality = 90;
    m_destination->m_preserve_exif = false;
    // One number goes into box, percent and width alike, and the scale type picks which is used: 1
    // the box, 2 the percentage, 3 width and height. With type 2, 1 percent of 400 is 4, raised to
    // 32, which gives 24x32.
    m_destination->m_box_pixels = c.a;
    m_destination->m_scale_percent = c.a;
    m_destination->m_scale_width = c.a;
    m_destination->m_scale_height = c.b;
    ASSERT_TRUE(ProcessImage(KIVPrefs::GetGlobalKIVPrefs(), file));
    EXPECT_EQ(Identify(file.m_local_path), c.expected);
    // rfind with position 0 tests for a prefix; stopping at the dot leaves the extension's type
    // and case open.
    EXPECT_EQ(fs::path(file.m_local_path).filename().string().rfind("_portrait.", 0), 0u);
    fs::remove(file.m_local_path);
  }
}

TEST_F(FTPImageProcessingTest, ARawFileIsConvertedFromItsEmbeddedPreview) {
  SK_SKIP_WITHOUT_PROGRAM("compare");
  const std::string data = "raw/sony/Sony_SLT-A55V_truncated.arw";
  const std::string source = sktest::TestDataPath(data);
  SK_SKIP_WITHOUT_TESTDATA(source);
  const std::string preview = m_folder + "/exiftool-preview.jpg";
  // A reference taken out by exiftool, independent of the code under test.
  sktest::WriteFile(preview, sktest::Run({"exiftool", "-b", "-PreviewImage", source}).out);
  ASSERT_EQ(Identify(preview), "JPEG 1616x1080");
  FTPFile file = Prepared(data, "sony.arw");
  m_destination->m_preserve_exif = false;
  ASSERT_TRUE(ProcessImage(KIVPrefs::GetGlobalKIVPrefs(), file));
  // The extension is dropped before comparing, as its case depends on a setting.
  EXPECT_EQ(PathUtils::RemoveExtension(file.m_remote_name), "sony");
  EXPECT_FALSE(fs::exists(m_folder + "/sony.arw"));
  // The preview at its own size, not blown up to the sensor's 4928 pixels.
  EXPECT_EQ(Identify(file.m_local_path), "JPEG 1616x1080");
  // compare prints the metric on its error output, and "null:" discards the difference image.
  // Higher means closer; output that does not start with a number reads as 0 and fails.
  const sktest::RunResult psnr = sktest::Run({"compare", "-metric", "PSNR", file.m_local_path, preview, "null:"});
  EXPECT_GT(std::atof(psnr.err.c_str()), 30.0) << psnr.err;
}

TEST_F(FTPImageProcessingTest, AnUnreadableFileFailsAndTypeZeroSendsItAsItIs) {
  const std::string path = m_folder + "/broken.jpg";
  sktest::WriteFile(path, "not a photo at all");
  FTPFile file(5, 1, "/photos/broken.jpg", path, "", "broken.jpg", "", "", m_destination, 0, false);
  m_destination->m_preserve_exif = false;
  EXPECT_FALSE(ProcessImage(KIVPrefs::GetGlobalKIVPrefs(), file));
  // A failed conversion must leave the local copy where it was.
  EXPECT_TRUE(fs::exists(path));
  // Type 0 means no processing, so the same unreadable bytes now succeed and the path stays
  // unchanged.
  m_destination->m_processing_type = 0;
  EXPECT_TRUE(ProcessImage(KIVPrefs::GetGlobalKIVPrefs(), file));
  EXPECT_EQ(file.m_local_path, path);
}

}  // namespace
