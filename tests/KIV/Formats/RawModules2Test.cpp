// The maker-structured raw modules (RW2/RWL and Panasonic RAW, Fuji RAF, Sigma X3F,
// Kodak DCS, and the Canon EOS-1D and Phase One raws that pose as TIFF): the real
// camera files against exiftool's reading (expected.tsv), their previews decoded,
// damaged files ending in a status, and small built files for the probes and the
// rules the real files do not reach.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KIV/Formats/KIVRawMakerModules.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPlugin.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVThumbnails.h"
#include "Foundation/VTFileIO.h"
#include "Metadata/EXIFFileReader.h"
#include "tests/support/TestSupport.h"

// The placeholder cards draw text through fontconfig, which keeps its caches.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

class RawModules2 : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(KIVInit(), 0); }
  void TearDown() override {
    KIVCloseImage(&rec);
    KIVTerminate();
  }
  int Read(const std::string& path) {
    KIVCloseImage(&rec);
    detected = 0;
    if (int status = KIVGetType(&prefs, path.c_str(), &detected, true, true)) return status;
    if (int status = KIVGetDescription(&prefs, path.c_str(), detected, &rec)) return status;
    const int status = KIVGetImageInfo(&prefs, rec, 1);
    // A failed read marks the record "????"; a JPEG under a raw name is read again.
    if (status == 0) detected = rec->typeCode;
    return status;
  }
  // The module that read the file.
  std::string Type() const { return KIVFourCCToString(detected); }
  KIVLocalImageInfoRec* Local() { return KIVGetLocalImageInfo(rec); }
  KIVPrefs prefs;
  KIVImageInfoRec* rec = nullptr;
  uint32_t detected = 0;
};

std::string Bytes(uint32_t offset, uint32_t length) { return offset && length ? std::to_string(length) : "-"; }

const sktest::ExpectedRow* Row(const std::vector<sktest::ExpectedRow>& table, const std::string& file) {
  for (const sktest::ExpectedRow& r : table)
    if (r.file == file) return &r;
  return nullptr;
}

// Little builder of TIFF-structured files: numbers in the file's order at any place.
class Builder {
 public:
  explicit Builder(bool bigEndian) : mBE(bigEndian) {}
  void Bytes(uint32_t at, const std::string& b) {
    if (mData.size() < at + b.size()) mData.resize(at + b.size(), '\0');
    mData.replace(at, b.size(), b);
  }
  void U16(uint32_t at, uint16_t v) {
    const char b[2] = {char(mBE ? v >> 8 : v), char(mBE ? v : v >> 8)};
    Bytes(at, std::string(b, 2));
  }
  void U32(uint32_t at, uint32_t v) {
    char b[4];
    for (int i = 0; i < 4; ++i) b[i] = char(v >> (mBE ? 24 - 8 * i : 8 * i));
    Bytes(at, std::string(b, 4));
  }
  void Header(uint16_t magic, uint32_t ifd0) {
    Bytes(0, mBE ? "MM" : "II");
    U16(2, magic);
    U32(4, ifd0);
  }
  // An entry: inline value, or out-of-line data placed at `dataAt` (which moves on).
  struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
    std::string data;
  };
  uint32_t IFD(uint32_t at, const std::vector<Entry>& entries, uint32_t dataAt, uint32_t next = 0) {
    U16(at, uint16_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      const uint32_t p = at + 2 + 12 * uint32_t(i);
      U16(p, e.tag);
      U16(p + 2, e.type);
      U32(p + 4, e.count);
      if (!e.data.empty() && e.data.size() > 4) {
        Bytes(dataAt, e.data);
        U32(p + 8, dataAt);
        dataAt += uint32_t(e.data.size() + 1) & ~1u;
      } else if (!e.data.empty()) {
        Bytes(p + 8, e.data);
      } else if (e.type == 3 && e.count == 1) {
        U16(p + 8, uint16_t(e.value));
      } else {
        U32(p + 8, e.value);
      }
    }
    U32(at + 2 + 12 * uint32_t(entries.size()), next);
    return dataAt;
  }
  const std::string& data() const { return mData; }

 private:
  bool mBE;
  std::string mData;
};

using E = Builder::Entry;
std::string Text(const std::string& s) { return s + std::string(1, '\0'); }

// Registers one module into local tables, to call its procedures directly.
struct Module {
  explicit Module(KIVPluginRegisterFn fn) { EXPECT_EQ(fn(nullptr, &info, &procs), 0); }
  bool Probe(const std::string& path) {
    VTFILE* f = vtfopen(path.c_str(), "rb", false, false);
    EXPECT_NE(f, nullptr);
    bool accepts = true;
    // A decline may come with 9 (too few tags); only read failures are other codes.
    const int status = procs.ProbeFile(nullptr, f, path.c_str(), &accepts);
    EXPECT_TRUE(status == 0 || status == 9) << status;
    vtfclose(f);
    return accepts;
  }
  KIVPluginInfo info{};
  KIVPluginProcs procs{};
};

// A Canon EOS-1D(S) raw as the camera writes it: a 160 x 120 RGB strip thumbnail in
// IFD0, the marker after the header, and an Exif IFD (inside the file or not).
std::string Canon1D(const char* make, const char* model, uint16_t width, bool markerBigEndian, uint32_t exifAt) {
  Builder b(false);
  b.Header(0x2A, 16);
  const std::string marker = markerBigEndian ? "\xBA\xB0\xAC\xBB" : "\xBB\xAC\xB0\xBA";
  b.Bytes(8, marker);
  const uint32_t strip = 4096, stripBytes = 160u * 120u * 3u;
  b.IFD(16,
        {{256, 3, 1, width, ""}, {257, 3, 1, 120, ""}, {258, 3, 1, 8, ""}, {259, 3, 1, 1, ""},
         {262, 3, 1, 2, ""}, {271, 2, uint32_t(std::strlen(make) + 1), 0, Text(make)},
         {272, 2, uint32_t(std::strlen(model) + 1), 0, Text(model)}, {273, 4, 1, strip, ""},
         {277, 3, 1, 3, ""}, {278, 3, 1, 120, ""}, {279, 4, 1, stripBytes, ""}, {34665, 4, 1, exifAt, ""}},
        512);
  b.IFD(2048, {{36864, 7, 4, 0, "0221"}}, 2200);
  b.Bytes(strip, std::string(stripBytes, '\x40'));
  return b.data();
}

std::string PhaseOne(const char* model, bool makerNote, uint32_t width = 160, uint32_t height = 120) {
  Builder b(false);
  b.Header(0x2A, 16);
  b.IFD(16,
        {{256, 3, 1, width, ""}, {257, 3, 1, height, ""}, {258, 3, 1, 8, ""}, {259, 3, 1, 1, ""}, {262, 3, 1, 2, ""},
         {271, 2, 10, 0, Text("Phase One")}, {272, 2, uint32_t(std::strlen(model) + 1), 0, Text(model)},
         {273, 4, 1, 4096, ""}, {277, 3, 1, 3, ""}, {279, 4, 1, width * height * 3u, ""}, {34665, 4, 1, 2048, ""}},
        512);
  b.IFD(2048, {{makerNote ? uint16_t(37500) : uint16_t(37510), 7, 4, 0, "ABCD"}}, 2200);
  b.Bytes(4096, std::string(width * height * 3u, '\x20'));
  return b.data();
}

// A Kodak DCS file: 96 x 64 RGB thumbnail in IFD0 at 768, one SubIFD of 3072 x 2048,
// the capture settings in the description.
std::string KodakDCS(const char* model, const std::string& description, bool exifPointer = false) {
  Builder b(true);
  b.Header(0x2A, 768);
  std::vector<E> e = {{254, 4, 1, 1, ""},
                      {256, 3, 1, 96, ""},
                      {257, 3, 1, 64, ""},
                      {258, 3, 1, 8, ""},
                      {259, 3, 1, 1, ""},
                      {262, 3, 1, 2, ""},
                      {270, 2, uint32_t(description.size() + 1), 0, Text(description)},
                      {271, 2, 6, 0, Text("Kodak")},
                      {272, 2, uint32_t(std::strlen(model) + 1), 0, Text(model)},
                      {273, 4, 1, 8192, ""},
                      {274, 3, 1, 1, ""},
                      {277, 3, 1, 3, ""},
                      {278, 3, 1, 64, ""},
                      {279, 4, 1, 96u * 64u * 3u, ""},
                      {284, 3, 1, 1, ""},
                      {296, 3, 1, 2, ""},
                      {305, 2, 5, 0, Text("Test")},
                      {330, 4, 1, 4096, ""},
                      {33405, 2, 5, 0, Text("1234")}};
  if (exifPointer) e.push_back({34665, 4, 1, 6000, ""});
  b.IFD(768, e, 1400);
  b.IFD(4096, {{254, 4, 1, 0, ""}, {256, 4, 1, 3072, ""}, {257, 4, 1, 2048, ""}, {262, 3, 1, 32803, ""}}, 4400);
  b.Bytes(8192, std::string(96u * 64u * 3u, '\x10'));
  return b.data();
}

// A Panasonic file: tags 1, 2, 3, 6, 7, 23 and 273, no embedded JPEG.
std::string Panasonic(bool bigEndian, uint16_t versionType) {
  Builder b(bigEndian);
  b.Header(0x55, 8);
  b.IFD(8,
        {{1, versionType, 4, 0, "0310"}, {2, 3, 1, 3724, ""}, {3, 3, 1, 2754, ""}, {6, 3, 1, 2742, ""},
         {7, 3, 1, 3656, ""}, {23, 3, 1, 200, ""}, {273, 4, 1, 2048, ""}},
        256);
  b.Bytes(2048, std::string(64, '\0'));
  return b.data();
}

}  // namespace

// What our reading of each real file should give; exiftool's row names its model
// and embedded images.
struct Raw2Case {
  const char* file;
  const char* type;
  int status;
  int32_t width, height;     // ours; exiftool's 8 x 8 of the stubs is their cut-down JPEG
  const char* previewBytes;  // "-" for none
  const char* thumbBytes;
};

const Raw2Case kRealFiles[] = {
    // The image is the area within the sensor's borders (top 6, left 8, bottom 2742,
    // right 3656), as exiftool and LibRaw give it.
    {"raw/panasonic/Panasonic_DMC-LX3_stub.rw2", "PRW2", 0, 3648, 2736, "10785", "-"},
    // The raw's own directory gives its cropped size (exiftool's image size); the EXIF
    // pixel size, 1440 x 960, is the camera's JPEG rendering's.
    {"raw/fujifilm/Fujifilm_S5Pro_stub.raf", "FRAF", 0, 4256, 1424, "12167", "9362"},
    // Its small rendering's 20 bytes are text, no JPEG: no thumbnail.
    {"raw/sigma/Sigma_DP2_stub.x3f", "FX3F", 0, 2640, 1760, "2676", "-"},
    // No JPEG rendering: the header's size is the photo's.
    {"raw/sigma/Sigma_SD10_stub.x3f", "FX3F", 0, 2268, 1512, "-", "-"},
};

TEST_F(RawModules2, RealFilesAgreeWithExiftool) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("expected.tsv"));
  const std::vector<sktest::ExpectedRow> table = sktest::ExpectedTable();
  for (const Raw2Case& c : kRealFiles) {
    SCOPED_TRACE(c.file);
    const sktest::ExpectedRow* row = Row(table, c.file);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(Read(sktest::TestDataPath(c.file)), c.status);
    KIVLocalImageInfoRec* L = Local();
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(Type(), c.type);
    EXPECT_EQ(rec->imageWidth, c.width);
    EXPECT_EQ(rec->imageHeight, c.height);
    EXPECT_EQ(Bytes(L->previewOffset, L->previewLength), c.previewBytes);
    EXPECT_EQ(Bytes(L->thumbJPEGOffset, L->thumbJPEGLength), c.thumbBytes);
    if (c.status != 0) continue;
    EXPECT_EQ(rec->cameraModel.str(), row->model);
    if (row->orientation == "1") {
      EXPECT_EQ(rec->rotation, 0);
    }
    // exiftool names the same streams by other tags; each length must be one it saw.
    const std::string p = c.previewBytes, t = c.thumbBytes;
    if (p != "-") {
      EXPECT_TRUE(p == row->previewBytes || p == row->jpgFromRawBytes);
    }
    if (t != "-") {
      EXPECT_TRUE(t == row->previewBytes || t == row->thumbnailBytes);
    }
  }
}

TEST_F(RawModules2, CameraDataOfTheRealFiles) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("expected.tsv"));
  ASSERT_EQ(Read(sktest::TestDataPath("raw/panasonic/Panasonic_DMC-LX3_stub.rw2")), 0);
  EXPECT_EQ(rec->software.str(), "0300");
  EXPECT_EQ(rec->camera.isoSpeed, 80u);
  EXPECT_EQ(rec->photometric, 32803);
  EXPECT_EQ(Local()->sensorWidth, 3724);
  EXPECT_EQ(Local()->sensorHeight, 2754);
  EXPECT_FLOAT_EQ(Local()->whiteBalanceLevels[0], 570.0f);
  ASSERT_EQ(Read(sktest::TestDataPath("raw/sigma/Sigma_SD10_stub.x3f")), 0);
  EXPECT_EQ(rec->rotation, 1);
  EXPECT_EQ(rec->camera.whiteBalance, "Sunlight");
  // Its property list stands in for the EXIF data it has none of.
  EXPECT_EQ(rec->cameraMake.str(), "SIGMA");
  EXPECT_EQ(rec->cameraModel.str(), "SIGMA SD10");
  EXPECT_EQ(rec->serialNumber.str(), "02001234");
  EXPECT_EQ(rec->captureDate.ToISOString(), "2001-01-01T00:36:35");
  ASSERT_EQ(Read(sktest::TestDataPath("raw/fujifilm/Fujifilm_S5Pro_stub.raf")), 0);
  EXPECT_EQ(rec->cameraMake.str(), "FUJIFILM");
  EXPECT_NE(Local()->exifBlockOffset, 0u);
}

// The previews decode at their recorded size, thumbnails load, and without a system
// decoder a full decode answers with the preview.
TEST_F(RawModules2, PreviewsDecodeAtTheirSize) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("expected.tsv"));
  struct Decode {
    const char* file;
    bool sizeFromFrame;  // the recorded size is the JPEG's frame; X3F records the section's
  };
  for (const Decode& d : {Decode{"raw/panasonic/Panasonic_DMC-LX3_stub.rw2", true},
                          Decode{"raw/fujifilm/Fujifilm_S5Pro_stub.raf", true},
                          Decode{"raw/sigma/Sigma_DP2_stub.x3f", false}}) {
    SCOPED_TRACE(d.file);
    ASSERT_EQ(Read(sktest::TestDataPath(d.file)), 0);
    KIVLocalImageInfoRec* L = Local();
    const int32_t w = L->previewJPEGWidth, h = L->previewJPEGHeight;
    ASSERT_GT(w, 0);
    KIVMacBitmap preview;
    ASSERT_EQ(KIVLoadFileHighQualityThumbnail(&prefs, rec, &preview, 0), 0);
    if (d.sizeFromFrame) {
      EXPECT_EQ(preview.width, w);
      EXPECT_EQ(preview.height, h);
    } else {
      // The stub's rendering was cut down to exiftool's 8 x 8.
      EXPECT_EQ(preview.width, 8);
      EXPECT_EQ(preview.height, 8);
    }
    KIVMacBitmap full;
    EXPECT_EQ(KIVLoadFileScaled(&prefs, rec, &full, 64, false), 0);
    EXPECT_EQ(std::max(full.width, full.height), 64);
    bool render = true;
    EXPECT_EQ(KIVCanRender(&prefs, rec, &render), 0);
    EXPECT_FALSE(render);
  }
  // The RW2's own thumbnail is its embedded JPEG; the X3F's small rendering is a
  // placeholder text, so its thumbnail request fails and forgets it.
  ASSERT_EQ(Read(sktest::TestDataPath("raw/panasonic/Panasonic_DMC-LX3_stub.rw2")), 0);
  KIVMacBitmap thumb;
  EXPECT_EQ(KIVLoadFileThumbnail(&prefs, rec, &thumb, 160), 0);
  EXPECT_EQ(std::max(thumb.width, thumb.height), 160);
  ASSERT_EQ(Read(sktest::TestDataPath("raw/sigma/Sigma_DP2_stub.x3f")), 0);
  KIVMacBitmap small;
  EXPECT_EQ(KIVLoadFileThumbnail(&prefs, rec, &small, 160), 13);
  EXPECT_EQ(Local()->thumbJPEGOffset, 0u);
}

// Damaged and foreign files end in a status, as do the loads after a read.
TEST_F(RawModules2, DamagedFilesEndInAStatus) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("expected.tsv"));
  struct Damaged {
    const char* file;
    const char* type;
  };
  for (const Damaged& d : {Damaged{"damaged/exiv2_issue_839_poc.rw2", "PRW2"},
                           Damaged{"damaged/exiv2_issue_857_poc.raf", "FRAF"},
                           Damaged{"raw/kyocera/Kyocera_N_Digital_stub.raw", "PRXY"}}) {
    SCOPED_TRACE(d.file);
    const int status = Read(sktest::TestDataPath(d.file));
    EXPECT_EQ(Type(), d.type);
    if (std::string(d.type) == "FRAF") {
      EXPECT_EQ(status, 9);
    }
    if (status != 0 || !rec) continue;
    KIVMacBitmap a, b;
    KIVLoadFileThumbnail(&prefs, rec, &a, 128);
    KIVLoadFileHighQualityThumbnail(&prefs, rec, &b, 256);
  }
}

TEST_F(RawModules2, Canon1DProbeAndRead) {
  const std::string dir = sktest::MakeTempDir("c1d");
  Module canon(KIVCanon1DTIFPluginInit);
  struct ProbeCase {
    const char* make;
    const char* model;
    uint16_t width;
    bool markerBigEndian;
    bool accepted;
  };
  const ProbeCase cases[] = {
      {"Canon", "Canon EOS-1DS", 160, false, true},
      {"Canon", "Canon EOS-1D", 160, true, true},
      {"CANON   ", "canon eos-1ds", 160, false, true},
      {"Canon", "Canon EOS-1DS", 320, false, false},
      {"Canon", "Canon EOS-1D Mark II", 160, false, false},
      {"Nikon", "Canon EOS-1D", 160, false, false},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(std::string(c.make) + "/" + c.model + "/" + std::to_string(c.width));
    sktest::WriteFile(dir + "/p.tif", Canon1D(c.make, c.model, c.width, c.markerBigEndian, 2048));
    EXPECT_EQ(canon.Probe(dir + "/p.tif"), c.accepted);
  }
  // No pixel size in the Exif IFD: the model's sensor size.
  sktest::WriteFile(dir + "/a.tif", Canon1D("Canon", "Canon EOS-1DS", 160, false, 2048));
  ASSERT_EQ(Read(dir + "/a.tif"), 0);
  EXPECT_EQ(Type(), "C1DT");
  EXPECT_EQ(rec->imageWidth, 4064);
  EXPECT_EQ(rec->imageHeight, 2704);
  EXPECT_EQ(rec->previewWidth, 160);
  bool can = false;
  EXPECT_EQ(canon.procs.CanUpdateIPTC(&prefs, rec, &can), 0);
  EXPECT_TRUE(can);
  KIVMacBitmap thumb, hq;
  EXPECT_EQ(KIVLoadFileThumbnail(&prefs, rec, &thumb, 160), 0);
  EXPECT_EQ(thumb.width, 160);
  EXPECT_EQ(KIVLoadFileHighQualityThumbnail(&prefs, rec, &hq, 80), 0);
  EXPECT_EQ(std::max(hq.width, hq.height), 80);
  // An Exif IFD pointer beyond the end: readable, not writable.
  sktest::WriteFile(dir + "/b.tif", Canon1D("Canon", "Canon EOS-1D", 160, false, 900000));
  ASSERT_EQ(Read(dir + "/b.tif"), 0);
  EXPECT_EQ(rec->imageWidth, 2464);
  EXPECT_FALSE(Local()->hasExifIFD);
  EXPECT_EQ(canon.procs.CanUpdateIPTC(&prefs, rec, &can), 0);
  EXPECT_FALSE(can);
  EXPECT_EQ(canon.procs.UpdateIPTC(&prefs, rec, nullptr, nullptr, 0), 1);
  // Another model of the family without a pixel size cannot be sized.
  sktest::WriteFile(dir + "/c.tif", Canon1D("Canon", "canon eos-1d", 160, false, 2048));
  EXPECT_EQ(Read(dir + "/c.tif"), 9);
}

TEST_F(RawModules2, PhaseOneProbeAndRead) {
  const std::string dir = sktest::MakeTempDir("p1");
  Module phase(KIVPhaseOneTIFPluginInit);
  sktest::WriteFile(dir + "/a.tif", PhaseOne("P25", true));
  EXPECT_TRUE(phase.Probe(dir + "/a.tif"));
  sktest::WriteFile(dir + "/b.tif", PhaseOne("Q25", true));
  EXPECT_FALSE(phase.Probe(dir + "/b.tif"));
  sktest::WriteFile(dir + "/c.tif", PhaseOne("P25", false));
  EXPECT_FALSE(phase.Probe(dir + "/c.tif"));
  ASSERT_EQ(Read(dir + "/a.tif"), 0);
  EXPECT_EQ(Type(), "P1RT");
  EXPECT_EQ(rec->imageWidth, 160);
  // The full image is the IFD0 thumbnail.
  KIVMacBitmap full;
  EXPECT_EQ(KIVLoadFileScaled(&prefs, rec, &full, 0, false), 0);
  EXPECT_EQ(full.width, 160);
  EXPECT_EQ(full.height, 120);
  // A declined file is a plain TIFF.
  ASSERT_EQ(Read(dir + "/c.tif"), 0);
  EXPECT_EQ(Type(), "TIFF");
}

// The IFD0 picture of a Phase One file is its thumbnail unless it is a placeholder of
// a few pixels a side.
TEST_F(RawModules2, PhaseOnePlaceholderIsNoThumbnail) {
  const std::string dir = sktest::MakeTempDir("p1small");
  struct Case {
    uint32_t width, height;
    bool thumbnail;
  };
  for (const Case& c : std::vector<Case>{{160, 120, true}, {8, 8, true}, {1, 1, false}, {7, 120, false}, {160, 1, false}}) {
    const std::string path = dir + "/" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".tif";
    sktest::WriteFile(path, PhaseOne("P25", true, c.width, c.height));
    ASSERT_EQ(Read(path), 0) << path;
    EXPECT_EQ(Type(), "P1RT") << path;
    EXPECT_EQ(Local()->thumbStripLength != 0, c.thumbnail) << path;
    EXPECT_EQ(Local()->thumbWidth, c.thumbnail ? int16_t(c.width) : 0) << path;
  }
}

TEST_F(RawModules2, KodakDCSProbeCaptureTextAndImageNumber) {
  const std::string dir = sktest::MakeTempDir("kdcs");
  Module kodak(KIVKodakDCSPluginInit);
  const std::string text = "[23]\nISO: 200\nAperture: F5.6\nShutter: 125\nLens (mm): 28\nExposure: A (priority)\n"
                           "Program: Normal\nExp Comp: -0.5\nFlash comp: 0.3\nFocus mode: Single\nDistance: 3.5m";
  sktest::WriteFile(dir + "/ABCDEFGH1230.tif", KodakDCS("DCS460", text));
  EXPECT_TRUE(kodak.Probe(dir + "/ABCDEFGH1230.tif"));
  ASSERT_EQ(Read(dir + "/ABCDEFGH1230.tif"), 0);
  EXPECT_EQ(Type(), "KDCS");
  EXPECT_EQ(rec->imageWidth, 3072);
  EXPECT_EQ(rec->imageHeight, 2048);
  EXPECT_EQ(rec->previewWidth, 96);
  EXPECT_EQ(rec->imageNumber, 123);
  EXPECT_EQ(rec->camera.isoSpeed, 200u);
  EXPECT_FLOAT_EQ(rec->camera.fNumber, 5.6f);
  EXPECT_FLOAT_EQ(rec->camera.exposureTime, 0.008f);
  EXPECT_FLOAT_EQ(rec->camera.focalLength, 28.0f);
  EXPECT_EQ(rec->camera.exposureProgram, 3);
  EXPECT_EQ(rec->camera.exposureProgramName, "Normal");
  EXPECT_FLOAT_EQ(rec->camera.exposureBias, 0.3f);
  EXPECT_EQ(rec->camera.focusMode, "Single");
  EXPECT_FLOAT_EQ(rec->camera.subjectDistance, 3.5f);
  EXPECT_EQ(rec->camera.cameraQuality, "RAW");
  KIVMacBitmap thumb;
  EXPECT_EQ(KIVLoadFileThumbnail(&prefs, rec, &thumb, 96), 0);
  EXPECT_EQ(thumb.width, 96);
  // Nothing is embedded to decode and no system decoder is asked.
  KIVMacBitmap full;
  EXPECT_EQ(KIVLoadFileScaled(&prefs, rec, &full, 0, false), 14);
  // The number in the first line that does not match the name is the number.
  sktest::WriteFile(dir + "/ABCDEFGH1230.tif", KodakDCS("DCS460", "[24]\nISO: 100"));
  ASSERT_EQ(Read(dir + "/ABCDEFGH1230.tif"), 0);
  EXPECT_EQ(rec->imageNumber, 24);
  // Refused: an Exif IFD in IFD0, or a model of no DCS camera; then plain TIFF.
  sktest::WriteFile(dir + "/x.tif", KodakDCS("DCS460", text, true));
  EXPECT_FALSE(kodak.Probe(dir + "/x.tif"));
  sktest::WriteFile(dir + "/y.tif", KodakDCS("EasyShare", text));
  EXPECT_FALSE(kodak.Probe(dir + "/y.tif"));
  sktest::WriteFile(dir + "/z.tif", KodakDCS("DCS660 M", text));
  EXPECT_TRUE(kodak.Probe(dir + "/z.tif"));
  ASSERT_EQ(Read(dir + "/y.tif"), 0);
  EXPECT_EQ(Type(), "TIFF");
}

TEST_F(RawModules2, PanasonicRAWProbeAndPlaceholder) {
  const std::string dir = sktest::MakeTempDir("praw");
  Module raw(KIVPanasonicRAWPluginInit);
  sktest::WriteFile(dir + "/a.raw", Panasonic(false, 7));
  EXPECT_TRUE(raw.Probe(dir + "/a.raw"));
  sktest::WriteFile(dir + "/b.raw", Panasonic(false, 2));
  EXPECT_FALSE(raw.Probe(dir + "/b.raw"));
  sktest::WriteFile(dir + "/c.raw", Panasonic(true, 7));
  EXPECT_TRUE(raw.Probe(dir + "/c.raw"));
  for (const char* name : {"/a.raw", "/c.raw"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Read(dir + name), 0);
    EXPECT_EQ(Type(), "PRAW");
    EXPECT_EQ(rec->software.str(), "0310");
    EXPECT_EQ(rec->imageWidth, 3656);
    EXPECT_EQ(rec->imageHeight, 2742);
    EXPECT_EQ(rec->previewWidth, 512);
    EXPECT_EQ(rec->previewHeight, 341);
    EXPECT_EQ(Local()->rawDataOffset, 2048u);
    KIVMacBitmap card;
    EXPECT_EQ(KIVLoadFileThumbnail(&prefs, rec, &card, 160), 0);
    EXPECT_EQ(card.width, 160);
    EXPECT_EQ(card.height, 107);
    KIVMacBitmap full;
    EXPECT_EQ(KIVLoadFileScaled(&prefs, rec, &full, 0, false), 14);
  }
  // The same bytes as RW2 and RWL; a plain TIFF header is no RW2.
  sktest::WriteFile(dir + "/d.rw2", Panasonic(false, 7));
  ASSERT_EQ(Read(dir + "/d.rw2"), 0);
  EXPECT_EQ(Type(), "PRW2");
  sktest::WriteFile(dir + "/e.rwl", Panasonic(true, 7));
  ASSERT_EQ(Read(dir + "/e.rwl"), 0);
  EXPECT_EQ(Type(), "PRWL");
  Builder tiff(false);
  tiff.Header(0x2A, 8);
  tiff.IFD(8, {{256, 3, 1, 10, ""}}, 64);
  sktest::WriteFile(dir + "/f.rw2", tiff.data());
  EXPECT_EQ(Read(dir + "/f.rw2"), 9);
}

// The image is the area inside the sensor's four borders; the top and left ones are
// not needed to claim the file, and borders that enclose nothing leave no size.
TEST_F(RawModules2, PanasonicBordersGiveTheImage) {
  const std::string dir = sktest::MakeTempDir("pborders");
  struct Case {
    const char* name;
    std::vector<E> borders;  // tags 4 and 5 added to the file's seven
    int status;
    int32_t width, height;
  };
  const std::vector<Case> cases{
      {"no top or left border", {}, 0, 3656, 2742},
      {"top 6, left 8", {{4, 3, 1, 6, ""}, {5, 3, 1, 8, ""}}, 0, 3648, 2736},
      {"left border only", {{5, 3, 1, 100, ""}}, 0, 3556, 2742},
      {"borders of another type are not read", {{4, 4, 2, 6, ""}, {5, 2, 1, 8, ""}}, 0, 3656, 2742},
      {"left border on the right one", {{4, 3, 1, 6, ""}, {5, 3, 1, 3656, ""}}, 9, 0, 0},
      {"top border below the bottom one", {{4, 3, 1, 3000, ""}}, 9, 0, 0},
  };
  for (bool bigEndian : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (bigEndian ? " MM" : " II"));
      std::vector<E> entries{{1, 7, 4, 0, "0310"}, {2, 3, 1, 3724, ""}, {3, 3, 1, 2754, ""}};
      entries.insert(entries.end(), c.borders.begin(), c.borders.end());
      for (const E& e : std::vector<E>{{6, 3, 1, 2742, ""}, {7, 3, 1, 3656, ""}, {23, 3, 1, 200, ""}, {273, 4, 1, 2048, ""}})
        entries.push_back(e);
      Builder b(bigEndian);
      b.Header(0x55, 8);
      b.IFD(8, entries, 256);
      b.Bytes(2048, std::string(64, '\0'));
      sktest::WriteFile(dir + "/a.rw2", b.data());
      ASSERT_EQ(Read(dir + "/a.rw2"), c.status);
      if (c.status != 0) continue;
      EXPECT_EQ(rec->imageWidth, c.width);
      EXPECT_EQ(rec->imageHeight, c.height);
      EXPECT_EQ(rec->camera.isoSpeed, 200u);
    }
  }
}

// An X3F's property list: pairs of UTF-16 texts give the camera and the date; one
// whose counts or places do not hold together is passed over, the photo still read.
TEST_F(RawModules2, X3FPropertyList) {
  const std::string dir = sktest::MakeTempDir("x3fprop");
  auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  // A version 2.2 file: header, one PROP section, the directory naming it.
  auto x3f = [&](const std::vector<std::pair<std::string, std::string>>& props, uint32_t countSaid, uint32_t charsExtra) {
    std::string f = "FOVb" + le32(0x20002) + std::string(20, '\0') + le32(2268) + le32(1512) + le32(0);
    f += std::string(64, '\0');
    std::string text, offsets;
    auto add = [&](const std::string& t) {
      const uint32_t at = uint32_t(text.size() / 2);
      for (char c : t) text += std::string{c, '\0'};
      text += std::string(2, '\0');
      return at;
    };
    for (const auto& [name, value] : props) {
      const uint32_t n = add(name), v = add(value);
      offsets += le32(n) + le32(v);
    }
    const uint32_t propAt = uint32_t(f.size());
    std::string sec = "SECp" + le32(0x20000) + le32(countSaid) + le32(0) + le32(0) +
                      le32(uint32_t(text.size() / 2) + charsExtra) + offsets + text;
    f += sec;
    const uint32_t dirAt = uint32_t(f.size());
    f += "SECd" + le32(0x20000) + le32(1) + le32(propAt) + le32(uint32_t(sec.size())) + "PROP";
    return f + le32(dirAt);
  };
  const std::vector<std::pair<std::string, std::string>> props{
      {"CAMMANUF", "SIGMA"}, {"CAMMODEL", "SIGMA SD9"}, {"CAMSERIAL", "123"}, {"TIME", "1000000000"}};
  sktest::WriteFile(dir + "/good.x3f", x3f(props, 4, 0));
  ASSERT_EQ(Read(dir + "/good.x3f"), 0);
  EXPECT_EQ(rec->cameraMake.str(), "SIGMA");
  EXPECT_EQ(rec->cameraModel.str(), "SIGMA SD9");
  EXPECT_EQ(rec->serialNumber.str(), "123");
  EXPECT_EQ(rec->captureDate.ToISOString(), "2001-09-09T01:46:40");
  EXPECT_EQ(rec->imageWidth, 2268);
  struct Bad {
    const char* name;
    uint32_t countSaid, charsExtra;
  };
  for (const Bad& b : std::vector<Bad>{{"more pairs than the section holds", 400, 0},
                                       {"more characters than the section holds", 4, 1000},
                                       {"no pairs", 0, 0}}) {
    sktest::WriteFile(dir + "/bad.x3f", x3f(props, b.countSaid, b.charsExtra));
    ASSERT_EQ(Read(dir + "/bad.x3f"), 0) << b.name;
    EXPECT_EQ(rec->cameraMake.str(), "") << b.name;
    EXPECT_EQ(rec->imageWidth, 2268) << b.name;
  }
  // A date that is no number is no date.
  sktest::WriteFile(dir + "/date.x3f", x3f({{"CAMMANUF", "SIGMA"}, {"TIME", "12ab"}}, 2, 0));
  ASSERT_EQ(Read(dir + "/date.x3f"), 0);
  EXPECT_EQ(rec->cameraMake.str(), "SIGMA");
  EXPECT_FALSE(Local()->captureDateFromExif);

  // The exposure: ISO, the shutter in seconds (not the sensor's integration time),
  // the aperture and the focal length; a value that is no positive number is none.
  struct Exposure {
    const char* iso;
    const char* shutter;
    const char* aperture;
    const char* focal;
    uint32_t isoSpeed;
    float exposureTime, fNumber, focalLength;
  };
  for (const Exposure& e : std::vector<Exposure>{{"100", "0.00929", "8.35419", "30", 100, 0.00929f, 8.35419f, 30},
                                                 {"1e2", "1", "2.8", "24.2", 100, 1, 2.8f, 24.2f},
                                                 {"abc", "-1", "inf", "0", 0, 0, 0, 0},
                                                 {"100x", "nan", "2.8 ", "", 0, 0, 0, 0}}) {
    SCOPED_TRACE(e.iso);
    sktest::WriteFile(dir + "/exposure.x3f", x3f({{"CAMMANUF", "SIGMA"}, {"ISO", e.iso}, {"EXPTIME", "24140"},
                                                  {"SHUTTER", e.shutter}, {"APERTURE", e.aperture}, {"FLENGTH", e.focal}},
                                                 6, 0));
    ASSERT_EQ(Read(dir + "/exposure.x3f"), 0);
    EXPECT_EQ(rec->camera.isoSpeed, e.isoSpeed);
    EXPECT_FLOAT_EQ(rec->camera.exposureTime, e.exposureTime);
    EXPECT_FLOAT_EQ(rec->camera.fNumber, e.fNumber);
    EXPECT_FLOAT_EQ(rec->camera.focalLength, e.focalLength);
    // The EXIF reader of whole files reads the same.
    KIVLocalImageInfoRec whole;
    uint64_t exifIFD = 1;
    ASSERT_EQ(EXIFReadFileMetadata(&prefs, dir + "/exposure.x3f", &whole, &exifIFD), 0);
    EXPECT_EQ(KIVFourCCToString(whole.typeCode), "FX3F");
    EXPECT_EQ(whole.cameraMake.str(), "SIGMA");
    EXPECT_EQ(whole.camera.isoSpeed, e.isoSpeed);
    EXPECT_FLOAT_EQ(whole.camera.fNumber, e.fNumber);
    EXPECT_EQ(exifIFD, 0u);
  }
}

// Directory rules of X3F and the header rules of RAF on built files.
TEST_F(RawModules2, X3FAndRAFStructureRules) {
  const std::string dir = sktest::MakeTempDir("x3f");
  auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  // Version 4 header with a 45-degree rotation and a directory of `count` entries.
  auto x3f = [&](uint32_t version, uint32_t count) {
    std::string f = "FOVb" + le32(version) + std::string(32, '\0');
    f += le32(3000) + le32(2000) + le32(45);
    const uint32_t dirAt = uint32_t(f.size());
    f += "SECd" + le32(0x20000) + le32(count);
    for (uint32_t i = 0; i < count; ++i) f += le32(0) + le32(0) + "PROP";
    return f + le32(dirAt);
  };
  sktest::WriteFile(dir + "/a.x3f", x3f(0x40000, 1));
  EXPECT_EQ(Read(dir + "/a.x3f"), 0);  // no rendering: the header's size
  EXPECT_EQ(Type(), "FX3F");
  EXPECT_EQ(rec->imageWidth, 3000);
  EXPECT_EQ(rec->imageHeight, 2000);
  EXPECT_EQ(rec->rotation, 0);
  sktest::WriteFile(dir + "/b.x3f", x3f(0x40000, 11));
  EXPECT_EQ(Read(dir + "/b.x3f"), 9);
  sktest::WriteFile(dir + "/c.x3f", x3f(0x50000, 1));
  EXPECT_EQ(Read(dir + "/c.x3f"), 3);
  sktest::WriteFile(dir + "/d.x3f", "FOVb");
  EXPECT_EQ(Read(dir + "/d.x3f"), 1);

  // RAF: the JPEG must start inside the file.
  auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  std::string raf = "FUJIFILMCCD-RAW " + std::string(68, '\0') + be32(120) + be32(100) + std::string(16, '\0');
  sktest::WriteFile(dir + "/a.raf", raf);
  EXPECT_EQ(Read(dir + "/a.raf"), 9);
  raf.resize(120);
  raf += std::string("\xFF\xD8\xFF\xDA", 4) + std::string(40, '\0');
  sktest::WriteFile(dir + "/b.raf", raf);
  ASSERT_EQ(Read(dir + "/b.raf"), 0);
  // A scan before any frame: the preview has a place but no size.
  EXPECT_EQ(Local()->previewOffset, 120u);
  EXPECT_EQ(rec->previewWidth, 0);
  bool has = true;
  EXPECT_EQ(KIVCanPreview(&prefs, rec, &has), 0);
  EXPECT_FALSE(has);
}

// A RAF's size is its raw directory's: the cropped size, else the sensor's whole size;
// a directory without either, or cut short, leaves the size to the JPEG's EXIF.
TEST_F(RawModules2, RAFSizeFromItsDirectory) {
  auto be16 = [](uint32_t v) { return std::string{char(v >> 8), char(v)}; };
  auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  auto size = [&](uint16_t tag, uint16_t height, uint16_t width) { return be16(tag) + be16(4) + be16(height) + be16(width); };
  struct Case {
    const char* name;
    std::string records;
    uint32_t count, cut;  // records claimed; bytes the header's length leaves out
    int32_t width, height;
  };
  const std::string other = be16(0x130) + be16(8) + std::string(8, '\1');
  const std::vector<Case> cases{
      {"cropped and whole", size(0x100, 1444, 4352) + other + size(0x111, 1424, 4256), 3, 0, 4256, 1424},
      {"whole only", other + size(0x100, 2000, 3000), 2, 0, 3000, 2000},
      {"neither", other, 1, 0, 0, 0},
      {"cut inside the cropped size", size(0x100, 1444, 4352) + size(0x111, 1424, 4256), 2, 4, 4352, 1444},
      {"count past the records", size(0x111, 1424, 4256), 900, 0, 4256, 1424},
  };
  const std::string dir = sktest::MakeTempDir("rafdir");
  for (const Case& c : cases) {
    const std::string jpeg = std::string("\xFF\xD8\xFF\xC0\0\x11\x08\0\x08\0\x08\x03", 12) + std::string(9, '\0') +
                             std::string("\xFF\xD9", 2);
    const std::string directory = be32(c.count) + c.records;
    const uint32_t jpegAt = 108, dirAt = jpegAt + uint32_t(jpeg.size());
    std::string raf = "FUJIFILMCCD-RAW " + std::string(68, '\0') + be32(jpegAt) + be32(uint32_t(jpeg.size())) +
                      be32(dirAt) + be32(uint32_t(directory.size()) - c.cut) + std::string(8, '\0');
    ASSERT_EQ(raf.size(), 108u);
    raf += jpeg + directory;
    const std::string path = dir + "/" + std::to_string(&c - cases.data()) + ".raf";
    sktest::WriteFile(path, raf);
    ASSERT_EQ(Read(path), 0) << c.name;
    EXPECT_EQ(rec->imageWidth, c.width) << c.name;
    EXPECT_EQ(rec->imageHeight, c.height) << c.name;
  }
}
