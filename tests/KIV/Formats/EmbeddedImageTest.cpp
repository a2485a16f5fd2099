// Embedded images not kept as one run of the file: the base64 decoder, the join of
// runs within the file, the FlashPix screen nail over several segments and the XMP
// packet's thumbnail, found where exiftool finds them and read back as its bytes;
// through the JPEG module, the XMP thumbnail comes last in the thumbnail order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KIV/Formats/KIVEmbeddedImage.h"
#include "KIV/Formats/KIVJPEG.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/KIV.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVThumbnails.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "tests/support/TestSupport.h"

namespace {

std::string Text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

KIVEmbeddedRead ReaderOf(const std::string& file) {
  return [&file](uint64_t pos, uint8_t* out, uint32_t n) {
    if (pos > file.size() || file.size() - pos < n) return false;
    std::memcpy(out, file.data() + pos, n);
    return true;
  };
}

}  // namespace

TEST(EmbeddedImage, Base64Text) {
  struct Case {
    const char* what;
    std::string text;
    bool ok;
    std::string bytes;
  } cases[] = {
      {"whole quads", "TWFu", true, "Man"},
      {"two padding characters", "TQ==", true, "M"},
      {"one padding character", "TWE=", true, "Ma"},
      {"no padding", "TWE", true, "Ma"},
      {"lines broken by white space", "TW\r\nFu\tTW E=", true, "ManMa"},
      {"lines broken by XMP's line-end references", "TWFu&#xA;TWFu&#10;TW&#xD;Fu&#13;", true, "ManManMan"},
      {"empty", "", true, ""},
      {"another reference", "TWFu&amp;", false, ""},
      {"a byte outside the alphabet", "TW-u", false, ""},
      {"text after padding", "TQ==TWFu", false, ""},
      {"padding too early", "T===", false, ""},
      {"one character left over", "TWFuT", false, ""},
      {"a reference cut short", "TWFu&#xA", false, ""},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    const bool ok = KIVDecodeBase64Text(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), &out);
    EXPECT_EQ(ok, c.ok) << c.what;
    if (ok) {
      EXPECT_EQ(Text(out), c.bytes) << c.what;
    }
  }
  // The cap is the most bytes it gives.
  const std::string six = "TWFuTWFu";
  std::vector<uint8_t> out;
  EXPECT_TRUE(KIVDecodeBase64Text(reinterpret_cast<const uint8_t*>(six.data()), six.size(), &out, 6));
  EXPECT_FALSE(KIVDecodeBase64Text(reinterpret_cast<const uint8_t*>(six.data()), six.size(), &out, 5));
}

// Runs are read and joined only while each lies within the file and they give the
// image's length; a list not of the image's offset is stale and the one run is read.
TEST(EmbeddedImage, RunsJoinedWithinTheFile) {
  const std::string file = "0123456789abcdefghij";
  const auto read = ReaderOf(file);
  using Run = KIVEmbeddedRuns::Run;
  struct Case {
    const char* what;
    uint32_t offset, length;
    std::vector<Run> runs;
    bool base64;
    uint32_t prefix;
    bool ok;
    std::string bytes;
  } cases[] = {
      {"one run", 2, 4, {}, false, 0, true, "2345"},
      {"one run past the end", 18, 4, {}, false, 0, false, ""},
      {"two runs", 2, 5, {{2, 2}, {10, 3}}, false, 0, true, "23abc"},
      {"the first bytes only", 2, 5, {{2, 2}, {10, 3}}, false, 3, true, "23a"},
      {"a run past the end", 2, 5, {{2, 2}, {19, 3}}, false, 0, false, ""},
      {"runs shorter than the length", 2, 6, {{2, 2}, {10, 3}}, false, 0, false, ""},
      {"a list of another offset", 4, 3, {{2, 2}, {10, 3}}, false, 0, true, "456"},
      {"base64 text", 0, 0, {}, true, 0, false, ""},
  };
  for (const Case& c : cases) {
    KIVEmbeddedRuns form;
    form.runs = c.runs;
    form.base64 = c.base64;
    std::vector<uint8_t> out;
    EXPECT_EQ(KIVJoinEmbeddedImage(read, file.size(), c.offset, c.length, form, &out, c.prefix), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(Text(out), c.bytes) << c.what;
    }
  }
  // Base64 text in two runs decodes to the image; a decoded size other than the
  // length is refused.
  const std::string text = "xxTW" "yyFuTQ==";
  KIVEmbeddedRuns b64;
  b64.runs = {{2, 2}, {6, 6}};
  b64.base64 = true;
  std::vector<uint8_t> out;
  EXPECT_TRUE(KIVJoinEmbeddedImage(ReaderOf(text), text.size(), 2, 4, b64, &out));
  EXPECT_EQ(Text(out), "ManM");
  EXPECT_FALSE(KIVJoinEmbeddedImage(ReaderOf(text), text.size(), 2, 5, b64, &out));
  // More than the cap is not joined.
  KIVEmbeddedRuns huge;
  huge.runs = {{0, 4}, {4, kKIVMaxEmbeddedImageBytes}};
  EXPECT_FALSE(KIVJoinEmbeddedImage(read, uint64_t(kKIVMaxEmbeddedImageBytes) * 2, 0, kKIVMaxEmbeddedImageBytes + 4, huge, &out));
}

// The screen nail of a stream over several segments is exiftool's PreviewImage, also
// where a segment repeats bytes the stream has or another stream's segment stands
// between; a gap between segments or a stream longer than the file gives none.
TEST(EmbeddedImage, FlashPixScreenNailOverSegments) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  struct Case {
    const char* file;
    bool offered;
  } cases[] = {
      {"fpxr-three-segments.jpg", true},
      {"fpxr-overlap.jpg", true},
      {"fpxr-gap.jpg", false},
      {"fpxr-stream-longer-than-file.jpg", false},
  };
  for (const Case& c : cases) {
    const std::string path = sktest::FixturePath(std::string("embedded/") + c.file);
    const std::string file = sktest::ReadFile(path);
    ASSERT_GT(file.size(), 100u) << c.file;
    // The contents list is the first segment after SOI.
    const size_t length = (uint8_t(file[4]) << 8) | uint8_t(file[5]);
    ASSERT_EQ(file.compare(6, 5, std::string("FPXR\0", 5)), 0) << c.file;
    const std::vector<uint8_t> list(file.begin() + 2, file.begin() + 4 + length);
    KIVFoundEmbeddedJPEG found;
    const bool offered = KIVFindFlashPixScreenNail(ReaderOf(file), file.size(), 2, list, &found);
    EXPECT_EQ(offered, c.offered) << c.file;
    if (!offered || !c.offered) continue;
    EXPECT_GT(found.runs.runs.size(), 1u) << c.file;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(KIVJoinEmbeddedImage(ReaderOf(file), file.size(), found.offset, found.length, found.runs, &bytes));
    EXPECT_TRUE(Text(bytes) == sktest::Run({"exiftool", "-b", "-PreviewImage", path}).out)
        << c.file << ": not exiftool's preview";
    EXPECT_EQ(found.width, 24) << c.file;
    EXPECT_EQ(found.height, 16) << c.file;
  }
}

// The XMP packet's thumbnail is the base64 text of xmpGImg:image within
// xmp:Thumbnails, as an element or an attribute, under the prefix the packet binds;
// text that is no JPEG, an image outside the thumbnails, or another property whose
// name begins the same is none.
TEST(EmbeddedImage, XMPPacketThumbnail) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string thumb = sktest::Run({"exiftool", "-b", "-XMP:ThumbnailImage", sktest::FixturePath("embedded/xmp-thumbnail.jpg")}).out;
  ASSERT_GT(thumb.size(), 100u);
  std::string b64;
  {
    static const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t i = 0; i < thumb.size(); i += 3) {
      uint32_t v = uint32_t(uint8_t(thumb[i])) << 16;
      if (i + 1 < thumb.size()) v |= uint32_t(uint8_t(thumb[i + 1])) << 8;
      if (i + 2 < thumb.size()) v |= uint8_t(thumb[i + 2]);
      b64 += kAlphabet[v >> 18];
      b64 += kAlphabet[(v >> 12) & 63];
      b64 += i + 1 < thumb.size() ? kAlphabet[(v >> 6) & 63] : '=';
      b64 += i + 2 < thumb.size() ? kAlphabet[v & 63] : '=';
    }
  }
  const std::string ns = "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" ";
  struct Case {
    const char* what;
    std::string packet;
    bool offered;
  } cases[] = {
      {"an element", "<rdf:Description " + ns + "xmlns:xmpGImg=\"http://ns.adobe.com/xap/1.0/g/img/\"><xmp:Thumbnails><rdf:Alt><rdf:li "
                     "rdf:parseType=\"Resource\"><xmpGImg:image>" + b64.substr(0, 60) + "&#xA;" + b64.substr(60) +
                     "</xmpGImg:image></rdf:li></rdf:Alt></xmp:Thumbnails>",
       true},
      {"an attribute under another prefix", "<rdf:Description " + ns + "xmlns:gi='http://ns.adobe.com/xap/1.0/g/img/'><xmp:Thumbnails><rdf:Alt><rdf:li "
                     "gi:format=\"JPEG\" gi:image=\"" + b64 + "\"/></rdf:Alt></xmp:Thumbnails>",
       true},
      {"text that is no JPEG", "<xmp:Thumbnails><xmpGImg:image>TWFuTWFu</xmpGImg:image></xmp:Thumbnails>", false},
      {"an image outside the thumbnails", "<xmpGImg:image>" + b64 + "</xmpGImg:image>", false},
      {"another property", "<xmp:Thumbnails><xmpGImg:imageData>" + b64 + "</xmpGImg:imageData></xmp:Thumbnails>", false},
  };
  for (const Case& c : cases) {
    const std::string file = std::string(100, ' ') + c.packet;
    KIVFoundEmbeddedJPEG found;
    const bool offered = KIVFindXMPThumbnail(reinterpret_cast<const uint8_t*>(c.packet.data()), c.packet.size(), 100, &found);
    EXPECT_EQ(offered, c.offered) << c.what;
    if (!offered || !c.offered) continue;
    EXPECT_TRUE(found.runs.base64) << c.what;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(KIVJoinEmbeddedImage(ReaderOf(file), file.size(), found.offset, found.length, found.runs, &bytes)) << c.what;
    EXPECT_TRUE(Text(bytes) == thumb) << c.what;
    EXPECT_EQ(found.width, 24) << c.what;
    EXPECT_EQ(found.height, 16) << c.what;
  }
}

// The XMP thumbnail is the last of a JPEG's and a TIFF's thumbnail order: the cell
// is decoded from it where the file has no other, an EXIF thumbnail goes before it,
// and one turned against the photo is not offered.
TEST(EmbeddedImage, XMPThumbnailComesLast) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("convert");
  ASSERT_EQ(KIVInit(), 0);
  const std::string dir = sktest::MakeTempDir("xmpthumb");
  const std::string xmpThumb = dir + "/xmp.jpg", exifThumb = dir + "/exif.jpg";
  sktest::WriteFile(xmpThumb, sktest::Run({"exiftool", "-b", "-XMP:ThumbnailImage", sktest::FixturePath("embedded/xmp-thumbnail.jpg")}).out);
  ASSERT_EQ(sktest::Run({"convert", "-size", "12x8", "xc:green", exifThumb}).exitCode, 0);
  struct Case {
    const char* name;
    const char* photo;   // convert's picture
    bool exif;           // an EXIF thumbnail too
    int32_t width;       // of the thumbnail offered, 0 none
    bool fromXMP;
  } cases[] = {
      {"a JPEG with only the XMP one", "48x32.jpg", false, 24, true},
      {"a JPEG with an EXIF one too", "48x32.jpg", true, 12, false},
      {"a TIFF with only the XMP one", "48x32.tif", false, 24, true},
      {"a TIFF turned against it", "32x48.tif", false, 0, false},
  };
  std::string args;
  std::vector<std::string> paths;
  for (const Case& c : cases) {
    const std::string photo = c.photo;
    paths.push_back(dir + "/" + std::to_string(paths.size()) + photo.substr(photo.find('.')));
    ASSERT_EQ(sktest::Run({"convert", "-size", photo.substr(0, photo.find('.')), "gradient:red-blue", paths.back()}).exitCode, 0);
    args += "-q\n-overwrite_original\n-XMP-xmp:ThumbnailFormat=JPEG\n-XMP-xmp:ThumbnailImage<=" + xmpThumb + "\n";
    if (c.exif) args += "-ThumbnailImage<=" + exifThumb + "\n";
    args += paths.back() + "\n-execute\n";
  }
  const std::string argsFile = dir + "/args";
  sktest::WriteFile(argsFile, args);
  ASSERT_EQ(sktest::Run({"exiftool", "-@", argsFile}).exitCode, 0);
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    uint32_t type = 0;
    KIVImageInfoRec* rec = nullptr;
    ASSERT_EQ(KIVGetType(&prefs, paths[i].c_str(), &type, true, true), 0) << c.name;
    ASSERT_EQ(KIVGetDescription(&prefs, paths[i].c_str(), type, &rec), 0) << c.name;
    ASSERT_EQ(KIVGetImageInfo(&prefs, rec, 1), 0) << c.name;
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(L->thumbJPEGOffset ? int32_t(L->thumbWidth) : 0, c.width) << c.name;
    EXPECT_EQ(L->thumbRuns.AppliesTo(L->thumbJPEGOffset), c.fromXMP) << c.name;
    bool have = false;
    EXPECT_EQ(KIVHaveThumbnail(&prefs, rec, &have), 0) << c.name;
    EXPECT_EQ(have, c.width != 0) << c.name;
    if (have) {
      KIVMacBitmap cell;
      EXPECT_EQ(KIVLoadFileThumbnail(&prefs, rec, &cell, 0), 0) << c.name;
      EXPECT_EQ(cell.width, c.width) << c.name;
      EXPECT_NE(L->thumbJPEGLength, 0u) << c.name << ": the thumbnail was forgotten as broken";
    }
    KIVCloseImage(&rec);
  }
}
