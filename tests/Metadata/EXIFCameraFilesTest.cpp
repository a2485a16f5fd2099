// The real camera files against what exiftool reads from them (expected.tsv of the
// shared test data): make, model, capture date, orientation, pixel size and the
// sizes of the embedded previews.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFFileReader.h"
#include "TestSupport.h"

namespace {

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream ss(line);
  std::string cell;
  while (std::getline(ss, cell, '\t')) out.push_back(cell);
  return out;
}

// Where we knowingly differ from exiftool, and why.
const std::map<std::string, std::set<std::string>>& Exceptions() {
  static const std::map<std::string, std::set<std::string>> kExceptions = {
      // Reading rules: a model starting "E-20" is kept as "E-20"; a zero date is none.
      {"jpeg/exif/Olympus_E-20.jpg", {"Model"}},
      {"jpeg/exif/Sanyo_S1.jpg", {"DateTimeOriginal"}},
      // exiftool takes these from the maker notes, XMP or a JFIF extension.
      {"jpeg/exif/Reconyx_HC500.jpg", {"DateTimeOriginal"}},
      {"jpeg/iptc/iptc-staff-photographer-example.jpg", {"DateTimeOriginal"}},
      {"jpeg/iptc/app13-multiple-progressive.jpg", {"DateTimeOriginal", "ThumbnailImage_bytes"}},
      {"damaged/image00971.jpg", {"Orientation"}},
      {"damaged/image01088.jpg", {"Orientation"}},
      // This test file also carries a CRW (CIFF) block, which exiftool prefers.
      {"jpeg/makernote-stubs/ExifTool.jpg",
       {"Make", "Model", "DateTimeOriginal", "ThumbnailImage_bytes"}},
      // Thumbnails that are 4-byte placeholders without a frame header are dropped.
      {"jpeg/makernote-stubs/libexif_canon_makernote_variant_1.jpg", {"ThumbnailImage_bytes"}},
      {"jpeg/makernote-stubs/libexif_fuji_makernote_variant_1.jpg", {"ThumbnailImage_bytes"}},
      {"jpeg/makernote-stubs/libexif_olympus_makernote_variant_2.jpg", {"ThumbnailImage_bytes"}},
      {"jpeg/makernote-stubs/libexif_olympus_makernote_variant_3.jpg", {"ThumbnailImage_bytes"}},
      {"jpeg/makernote-stubs/libexif_pentax_makernote_variant_2.jpg", {"ThumbnailImage_bytes"}},
      {"jpeg/makernote-stubs/libexif_pentax_makernote_variant_3.jpg", {"ThumbnailImage_bytes"}},
      // The CR2 strip preview is taken as the IFD says; its module checks the JPEG.
      {"raw/canon/Canon_EOS_350D_stub.cr2", {"PreviewImage_bytes"}},
      // Damaged files: a clear error is the right answer.
      {"damaged/exiv2_crash-001.tiff", {"read"}},
      {"damaged/mex_fuzz_tiff_15e5cd04.bin", {"read"}},
      // Fuzzer output whose segment chain breaks before the frame header.
      {"damaged/exiv2_issue_1833_poc.jpg", {"ImageWidth", "ImageHeight"}},
  };
  return kExceptions;
}

const std::set<std::string> kTypes = {"JPEG", "TIFF", "CR2", "NEF", "DNG", "ARW", "RW2",
                                      "RAF",  "MRW",  "CR3", "IIQ", "PSD"};

// exiftool's "-" for a value it does not give.
std::string Number(int64_t v) { return v ? std::to_string(v) : "-"; }

int RotationOf(int orientation) {
  switch (orientation) {
    case 1: return 0;
    case 3: return 2;
    case 6: return 1;
    case 8: return 3;
    default: return -1;
  }
}

TEST(EXIFCameraFiles, AgreeWithExiftool) {
  const std::string table = sktest::TestDataPath("expected.tsv");
  SK_SKIP_WITHOUT_TESTDATA(table);
  KIVInit();
  std::ifstream in(table);
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> header = SplitTabs(line);
  int files = 0;
  while (std::getline(in, line)) {
    std::vector<std::string> cells = SplitTabs(line);
    if (cells.size() < header.size()) continue;
    std::map<std::string, std::string> row;
    for (size_t i = 0; i < header.size(); ++i) row[header[i]] = cells[i];
    if (!kTypes.count(row["FileType"])) continue;
    const std::string& name = row["file"];
    SCOPED_TRACE(name);
    ++files;

    KIVLocalImageInfoRec rec;
    KIVPrefs prefs;
    const std::string path = sktest::TestDataPath(name);
    const int err = EXIFReadFileMetadata(&prefs, path, &rec);
    std::map<std::string, std::string> ours;
    ours["Make"] = rec.cameraMake.str();
    ours["Model"] = rec.cameraModel.str();
    if (rec.captureDateFromExif) {
      char date[20];
      EXIFFormatDateTime(rec.captureDate, date);
      ours["DateTimeOriginal"] = date;
    }
    const bool jpeg = row["FileType"] == "JPEG";
    const bool tiff = row["FileType"] == "TIFF";
    if (jpeg) {
      ours["ImageWidth"] = Number(rec.imageWidth);
      ours["ImageHeight"] = Number(rec.imageHeight);
      ours["ThumbnailImage_bytes"] = Number(rec.thumbJPEGLength);
    } else if (tiff) {
      ours["ImageWidth"] = Number(rec.mainWidth);
      ours["ImageHeight"] = Number(rec.mainHeight);
    }
    if (row["FileType"] == "CR2") {
      ours["PreviewImage_bytes"] = Number(rec.previewLength);
      ours["ThumbnailImage_bytes"] = Number(rec.thumbJPEGLength);
    }

    const auto exc = Exceptions().find(name);
    auto excepted = [&](const std::string& field) {
      return exc != Exceptions().end() && exc->second.count(field);
    };
    if (!excepted("read")) {
      EXPECT_EQ(err, 0) << name;
    }
    for (const char* field : {"Make", "Model", "DateTimeOriginal"}) {
      const std::string& want = row[field];
      if (want == "-" || excepted(field)) continue;
      // exiftool adds a zone to dates it takes from XMP; the EXIF text has none.
      const std::string expected = std::string(field) == "DateTimeOriginal" ? want.substr(0, 19) : want;
      EXPECT_EQ(ours[field], expected) << name << " " << field;
    }
    const int rotation = row["Orientation"] == "-" ? -1 : RotationOf(std::stoi(row["Orientation"]));
    if (rotation >= 0 && !excepted("Orientation")) {
      EXPECT_GT(rec.orientationEntryCount, 0) << name << " Orientation";
      EXPECT_EQ(rec.rotation, rotation) << name << " Orientation";
    }
    for (const char* field : {"ImageWidth", "ImageHeight", "PreviewImage_bytes", "ThumbnailImage_bytes"}) {
      if (!ours.count(field) || excepted(field)) continue;
      EXPECT_EQ(ours[field], row[field]) << name << " " << field;
    }
  }
  EXPECT_GT(files, 100);
}

}  // namespace

// A Kyocera raw's header (big-endian numbers, texts back to front), built: its camera
// and exposure; codes out of their ranges give no value; a file that ends inside the
// header is a failed read.
TEST(EXIFCameraFiles, KyoceraHeader) {
  KIVInit();  // the type queries need the module registry, as the test above
  const std::string dir = sktest::MakeTempDir("kyocera");
  auto header = [](uint32_t iso, uint32_t shutter, uint32_t aperture, uint32_t focal) {
    std::string h(0xA0, '\0');
    auto put = [&](size_t at, const std::string& t) { h.replace(at, t.size(), std::string(t.rbegin(), t.rend())); };
    auto be32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) h[at + i] = char(v >> (24 - 8 * i));
    };
    put(0x01, "Ver. 1.07");
    put(0x0c, std::string(3, '\0') + "N DIGITAL");
    put(0x19, "KYOCERA");
    put(0x21, "2005:07:16 18:14:30 ");
    be32(0x34, iso);
    be32(0x38, shutter);
    be32(0x58, aperture);
    be32(0x70, focal);
    return h;
  };
  struct Case {
    const char* name;
    std::string bytes;
    int status;
    const char* model;
    uint32_t iso;
    float exposure, fNumber, focal;
  };
  const std::vector<Case> cases{
      {"ISO 100, 1/125 s, f/11.3, 55 mm", header(13, 56, 56, 55), 0, "N DIGITAL", 100, 0.008f, 11.313708f, 55},
      {"the first codes: ISO 25, 1/8000 s, f/2", header(7, 8, 16, 28), 0, "N DIGITAL", 25, 0.000125f, 2, 28},
      {"the last ISO code: 400", header(19, 56, 56, 55), 0, "N DIGITAL", 400, 0.008f, 11.313708f, 55},
      {"codes out of range", header(20, 0, 0, 0), 0, "N DIGITAL", 0, 0, 0, 0},
      {"cut inside the header", header(13, 56, 56, 55).substr(0, 64), kEXIFFileReadFailed, "", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sktest::WriteFile(dir + "/a.raw", c.bytes);
    KIVLocalImageInfoRec rec;
    KIVPrefs prefs;
    ASSERT_EQ(EXIFReadFileMetadata(&prefs, dir + "/a.raw", &rec), c.status);
    if (c.status) continue;
    EXPECT_EQ(rec.cameraMake.str(), "KYOCERA");
    EXPECT_EQ(rec.cameraModel.str(), c.model);
    EXPECT_EQ(rec.camera.isoSpeed, c.iso);
    EXPECT_FLOAT_EQ(rec.camera.exposureTime, c.exposure);
    EXPECT_FLOAT_EQ(rec.camera.fNumber, c.fNumber);
    EXPECT_FLOAT_EQ(rec.camera.focalLength, c.focal);
  }
}
