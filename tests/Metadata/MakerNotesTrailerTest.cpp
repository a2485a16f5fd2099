// A maker note's preview behind the JPEG's end (Minolta, Sony, Olympus): writes that
// resize a segment before it shift the note's offset with it, so peers still find
// the preview.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFFileReader.h"
#include "TIFFTestBuilder.h"
#include "TestSupport.h"

namespace {

using tifftest::TIFFBuilder;

struct NoteCase {
  const char* name;
  const char* make;
  bool bigEndian;
  std::string header;  // what precedes the note's IFD
};

// The note's IFD: LONG start and length entries 0x88 and 0x89 (Minolta, Olympus),
// or Sony's quality and UNDEFINED 0x2001 entries, the latter's offset the preview's.
std::string NoteIFD(bool be, bool sony, uint32_t start, uint32_t length) {
  const int n = 2;
  std::string ifd(2 + 12 * n + 4, '\0');
  EXIFPutUShort(ifd.data(), uint16_t(n), be);
  auto entry = [&](int i, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    char* e = ifd.data() + 2 + 12 * i;
    EXIFPutUShort(e, tag, be);
    EXIFPutUShort(e + 2, type, be);
    EXIFPutULong(e + 4, count, be);
    EXIFPutULong(e + 8, value, be);
  };
  if (sony) {
    entry(0, 0x0102, kEXIFTypeLong, 1, 2);
    entry(1, 0x2001, kEXIFTypeUndefined, length, start);
  } else {
    entry(0, 0x0088, kEXIFTypeLong, 1, start);
    entry(1, 0x0089, kEXIFTypeLong, 1, length);
  }
  return ifd;
}

// The camera file: IFD0 with make and model, an Exif IFD with the note, the image,
// then the preview after its end. Offsets count from the TIFF header (file byte 12).
std::string TrailerJPEG(const NoteCase& c, const std::string& preview) {
  auto build = [&](uint32_t start) {
    TIFFBuilder b(c.bigEndian);
    b.Ascii(0, 271, c.make);
    b.Ascii(0, 272, "Test Camera");
    const int exif = b.AddIFD();
    b.Pointer(0, 34665, exif);
    b.Short(exif, 34855, {200});
    b.Bytes(exif, 37500, kEXIFTypeUndefined,
            c.header + NoteIFD(c.bigEndian, std::string(c.make) == "SONY", start, uint32_t(preview.size())));
    return tifftest::WrapInJPEG(b.Build(), tifftest::TinyJPEG(8, 8).substr(2));
  };
  const std::string first = build(0);
  return build(uint32_t(first.size() - 12)) + preview;
}

bool HaveExiftool() { return sktest::Run({"exiftool", "-ver"}).exitCode == 0; }

std::string PreviewOf(const std::string& path) {
  return sktest::Run({"exiftool", "-b", "-PreviewImage", path}).out;
}

class TrailerPreview : public ::testing::TestWithParam<NoteCase> {};

INSTANTIATE_TEST_SUITE_P(
    Makers, TrailerPreview,
    ::testing::Values(NoteCase{"Minolta", "Minolta Co., Ltd.", true, ""},
                      NoteCase{"KonicaMinolta", "KONICA MINOLTA", false, ""},
                      NoteCase{"Sony", "SONY", false, ""},
                      NoteCase{"Olympus", "OLYMPUS OPTICAL CO.,LTD", true, std::string("OLYMP\0\x01\0", 8)}),
    [](const auto& info) { return info.param.name; });

TEST_P(TrailerPreview, ResizingWritesKeepThePreviewReachable) {
  KIVInit();
  // A JPEG with a quantisation table first; Sony stores it behind a 32-byte header
  // with its first byte cleared, and peers give it back whole.
  const std::string jpeg = std::string("\xFF\xD8\xFF\xDB\x00\x43\x00", 7) + std::string(64, '\x01') +
                           tifftest::TinyJPEG(160, 120).substr(2) + std::string(300, '\x55');
  const bool sony = std::string(GetParam().make) == "SONY";
  const std::string preview = sony ? std::string(33, '\0') + jpeg.substr(1) : jpeg;
  const std::string bytes = TrailerJPEG(GetParam(), preview);
  const std::string dir = sktest::MakeTempDir("trailer");

  // The reader knows where the note keeps the offset.
  sktest::WriteFile(dir + "/r.jpg", bytes);
  KIVLocalImageInfoRec rec;
  rec.SetPath(dir + "/r.jpg");
  ASSERT_EQ(EXIFReadFileMetadata(&KIVPrefs::GetGlobalKIVPrefs(), rec.GetFullPath(), &rec), 0);
  ASSERT_EQ(rec.trailerPreviewPlaceCount, 1);
  EXPECT_EQ(rec.trailerPreviewPlaces[0].target, bytes.size() - preview.size());

  const std::vector<std::vector<std::string>> writes = {
      {"jpeg-write-iptc", "headline=Test", "city=Z\xC3\xBCrich"},  // new IPTC and XMP segments
      {"set-gps", "48.75", "-2.5"},                                // the EXIF segment grows
      {"exif-set-text", "Artist", "Ann"},                          // no Artist entry: unchanged
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(w[0]);
    const std::string path = dir + "/" + w[0] + ".jpg";
    sktest::WriteFile(path, bytes);
    std::vector<std::string> argv = {sktest::SktoolPath(), w[0], path};
    argv.insert(argv.end(), w.begin() + 1, w.end());
    const auto run = sktest::Run(argv);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string after = sktest::ReadFile(path);
    ASSERT_GE(after.size(), preview.size());
    EXPECT_EQ(after.substr(after.size() - preview.size()), preview);
    KIVLocalImageInfoRec back;
    back.SetPath(path);
    ASSERT_EQ(EXIFReadFileMetadata(&KIVPrefs::GetGlobalKIVPrefs(), path, &back), 0);
    ASSERT_EQ(back.trailerPreviewPlaceCount, 1);
    EXPECT_EQ(back.trailerPreviewPlaces[0].target, after.size() - preview.size());
    if (!HaveExiftool()) continue;
    EXPECT_TRUE(PreviewOf(path) == jpeg) << w[0] << " left the offset behind";
    const std::string warnings = sktest::Run({"exiftool", "-warning", "-s3", path}).out;
    EXPECT_EQ(warnings.find("PreviewImage"), std::string::npos) << warnings;
  }
}

}  // namespace
