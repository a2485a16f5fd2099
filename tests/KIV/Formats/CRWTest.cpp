// The Canon CRW module: the real CRW files against exiftool's reading (expected.tsv),
// small CIFF files built here for the header, rotation, preview and damaged-heap
// cases, the .THM companion's EXIF and the prefs that go to it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/DiskUtils.h"
#include "KIV/Formats/KIVCRW.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "tests/support/TestSupport.h"

// Builds CIFF files in memory, runs the CRW calls on them and compares the record, the decoded
// bitmaps and the files left on disk with known values. Heap packs entries into one block and can
// be nested by passing its result as another entry's value; CIFF puts the file header in front,
// and Write stores the bytes and hands back the path. Tests of the module alone go through
// Describe, which sets the type itself. Tests that need companions, saving or type flags use the
// CRWLibrary fixture, whose Read runs the general library calls between KIVInit and KIVTerminate.
// Tests on sample files skip when these are absent.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

// Sets the type code by hand, so no type detection runs and the module sees even files that are no
// CRW. A type code other than CCRW afterwards was therefore written by the module. The prefs live
// only for this call.
int Describe(KIVLocalImageInfoRec& rec, const std::string& path) {
  rec.SetPath(path);
  rec.typeCode = KIVFourCC("CCRW");
  KIVPrefs prefs;
  return KIVCRWGetImageInfo(&prefs, &rec, nullptr);
}

// ---- CIFF files of our own ----

void Put16(std::string& s, size_t at, uint16_t v) {
  // Low byte first, as the "II" header promises. Both helpers overwrite bytes in place, so the
  // string must already reach past the last byte written.
  s[at] = char(v & 0xFF);
  s[at + 1] = char(v >> 8);
}
void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xFF);
}

// One directory entry to be packed by Heap. The value may itself be the result of Heap, which is
// how sub-heaps are made.
struct Entry {
  uint16_t tag;
  std::string value;     // stored in the heap's data area
  // With 0 or more, the value is still stored but the entry no longer points at it.
  int32_t selfOffset = -1;  // >= 0: point at this heap-relative offset, size of the whole heap
};

// A heap: the values, then the directory, then the directory's offset.
std::string Heap(const std::vector<Entry>& entries) {
  // The values come first because the directory needs their final offsets. The first loop notes
  // each value's offset and size, and the second writes them into the entries.
  std::string data;
  std::vector<std::pair<uint32_t, uint32_t>> places;
  for (const Entry& e : entries) {
    places.push_back({uint32_t(data.size()), uint32_t(e.value.size())});
    data += e.value;
  }
  const uint32_t dir = uint32_t(data.size());
  // The directory takes 2 bytes for the count, 10 for each entry and 4 for its own offset. One
  // 28-byte value gives dir = 28 and a heap of 28 + 2 + 10 + 4 = 44 bytes.
  std::string heap = data + std::string(2 + 10 * entries.size() + 4, '\0');
  Put16(heap, dir, uint16_t(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t at = dir + 2 + 10 * i;
    Put16(heap, at, entries[i].tag);
    const bool self = entries[i].selfOffset >= 0;
    // An entry is a 2-byte tag, a 4-byte length and a 4-byte offset. A self entry claims the
    // length of the whole heap: with offset 0 it covers its parent exactly, so descending into it
    // would never end, and with offset 4 it runs 4 bytes past the parent's end.
    Put32(heap, at + 2, self ? uint32_t(heap.size()) : places[i].second);
    Put32(heap, at + 6, self ? uint32_t(entries[i].selfOffset) : places[i].first);
  }
  // A heap is read from its end: the last four bytes lead to the directory, so nothing may be
  // appended to a heap without repeating them.
  Put32(heap, heap.size() - 4, dir);
  return heap;
}

// The bytes written are always 2 + 4 + 8 + 12 = 26. headerLength changes only the field at offset
// 2, so 27 makes the header claim one byte more than it has.
std::string CIFF(const std::string& root, uint32_t headerLength = 26) {
  std::string file = std::string("II") + std::string(4, '\0') + "HEAPCCDR" + std::string(12, '\0');
  Put32(file, 2, headerLength);
  return file + root;
}

// Two NUL-terminated strings in a row, filled up to 64 bytes. The NULs are added as single
// characters because a string literal would end at them.
std::string MakeModel(const char* make, const char* model) {
  std::string v = std::string(make) + '\0' + model + '\0';
  v.resize(64, '\0');
  return v;
}

// Width at 0, height at 4 and rotation in degrees at 12; the other bytes stay zero. The fixed size
// of 28 matters to the count.crw case, which finds the directory at that offset.
std::string ImageInfo(uint32_t w, uint32_t h, uint16_t degrees) {
  std::string v(28, '\0');
  Put32(v, 0, w);
  Put32(v, 4, h);
  Put16(v, 12, degrees);
  return v;
}

// EXPECT is used rather than ASSERT because a function that returns a value cannot contain an
// ASSERT. The codec allocates the block and the caller frees it, so the bytes are copied out
// first.
std::string SmallJPEG(int32_t w, int32_t h) {
  KIVMacBitmap b(w, h, 24, 0);
  b.FillRect(KIVRect{0, 0, w, h}, 0x336699);
  uint8_t* block = nullptr;
  size_t size = 0;
  EXPECT_EQ(KIVBasicJPEGCompressToMemory(&b, &block, &size, 90, false, false, false), 0);
  std::string out(reinterpret_cast<char*>(block), size);
  std::free(block);
  return out;
}

std::string Write(const std::string& dir, const std::string& name, const std::string& bytes) {
  const std::string path = dir + "/" + name;
  sktest::WriteFile(path, bytes);
  return path;
}

// Starts the library before each test and ends it afterwards. Records obtained through Read belong
// to the test, which closes them with KIVCloseImage before TearDown runs.
class CRWLibrary : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(KIVInit(), 0); }
  void TearDown() override { KIVTerminate(); }
  // The whole road: type, description, info.
  int Read(const std::string& path, KIVImageInfoRec** rec) {
    uint32_t type = 0;
    if (int status = KIVGetType(&prefs, path.c_str(), &type, true, true)) return status;
    if (int status = KIVGetDescription(&prefs, path.c_str(), type, rec)) return status;
    return KIVGetImageInfo(&prefs, *rec, 1);
  }
  KIVPrefs prefs;
};

}  // namespace

TEST(CRW, RealFilesAgreeWithExiftool) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("expected.tsv"));
  int seen = 0;
  for (const sktest::ExpectedRow& row : sktest::ExpectedTable()) {
    // rfind with position 0 can match only at the start, so this keeps the rows whose path begins
    // with raw/.
    if (row.fileType != "CRW" || row.file.rfind("raw/", 0) != 0) continue;
    SCOPED_TRACE(row.file);
    ++seen;
    KIVLocalImageInfoRec rec;
    ASSERT_EQ(Describe(rec, sktest::TestDataPath(row.file)), 0);
    EXPECT_EQ(rec.cameraMake.str(), row.make);
    EXPECT_EQ(rec.cameraModel.str(), row.model);
    EXPECT_EQ(std::to_string(rec.imageWidth), row.width);
    EXPECT_EQ(std::to_string(rec.imageHeight), row.height);
    EXPECT_TRUE(rec.isColor);
    EXPECT_TRUE(rec.isUntouchedCameraFile);
    // The shot's records: its date, exposure, ISO, serial and owner as exiftool reads them.
    char date[20];
    std::snprintf(date, sizeof date, "%04d:%02d:%02d %02d:%02d:%02d", rec.captureDate.year, rec.captureDate.month,
                  rec.captureDate.day, rec.captureDate.hour, rec.captureDate.minute, rec.captureDate.second);
    EXPECT_EQ(date, row.dateTimeOriginal);
    EXPECT_TRUE(rec.captureDateFromExif);
    std::istringstream shot(sktest::ExiftoolValues(sktest::TestDataPath(row.file),
                                                   {"FNumber", "ExposureTime", "ISO", "SerialNumber", "OwnerName"}, {"-n"}));
    double fNumber = 0, exposure = 0;
    uint32_t iso = 0;
    std::string serial, owner;
    // The values are read in the order the tags were asked for. The owner comes last and is taken
    // with getline because a name may contain spaces, where >> would stop at the first.
    shot >> fNumber >> exposure >> iso >> serial;
    std::getline(shot >> std::ws, owner);
    // The tolerance is one percent of the value, so it suits both short and long exposures: 0.05
    // at f/5, but only 0.00008 s at 1/125 s.
    EXPECT_NEAR(rec.camera.fNumber, fNumber, 0.01 * fNumber);
    EXPECT_NEAR(rec.camera.exposureTime, exposure, 0.01 * exposure);
    EXPECT_EQ(rec.camera.isoSpeed, iso);
    EXPECT_EQ(rec.ownerName.str(), owner);
    EXPECT_EQ(rec.serialNumber.str(), sktest::ExiftoolValue(sktest::TestDataPath(row.file), "SerialNumber"));
    // The serial from the stream only shows that the file has one; the line above compares the
    // record with a separate reading of that tag.
    EXPECT_FALSE(serial.empty());
    KIVPrefs prefs;
    KIVMacBitmap thumb;
    if (row.jpgFromRawBytes == "-") {
      // The stub's embedded JPEG is a placeholder: no preview at all.
      EXPECT_FALSE(rec.previewFound);
      EXPECT_EQ(KIVCRWLoadThumbnail(&prefs, &rec, &thumb, 160), 13);
      EXPECT_EQ(KIVCRWLoadImageScaled(&prefs, &rec, &thumb, 160, true), 1);
      continue;
    }
    EXPECT_TRUE(rec.previewFound);
    EXPECT_EQ(std::to_string(rec.previewLength), row.jpgFromRawBytes);
    // The very bytes exiftool extracts, and their frame size.
    const auto peer = sktest::Run({"exiftool", "-b", "-JpgFromRaw", sktest::TestDataPath(row.file)});
    ASSERT_EQ(peer.exitCode, 0) << peer.err;
    const std::string whole = sktest::ReadFile(sktest::TestDataPath(row.file));
    // previewOffset counts from the start of the file, not from the heap that holds the entry, so
    // it can index the whole file directly.
    EXPECT_EQ(whole.substr(rec.previewOffset, rec.previewLength), peer.out);
    uint16_t w = 0, h = 0;
    ASSERT_EQ(KIVBasicJPEGGetSizeFromMemory(reinterpret_cast<const uint8_t*>(peer.out.data()), peer.out.size(), &w, &h), 0);
    EXPECT_EQ(rec.previewWidth, w);
    EXPECT_EQ(rec.previewHeight, h);
    ASSERT_EQ(KIVCRWLoadThumbnail(&prefs, &rec, &thumb, 160), 0);
    EXPECT_EQ(std::max(thumb.width, thumb.height), 160);
    KIVMacBitmap full;
    ASSERT_EQ(KIVCRWLoadImage(&prefs, &rec, &full, false), 0);
    EXPECT_EQ(full.width, w);
    EXPECT_EQ(full.height, h);
  }
  // Without this count the test would pass with nothing checked if the table's rows or their paths
  // changed.
  EXPECT_EQ(seen, 2);
}

TEST(CRW, DamagedFilesEndInAStatus) {
  const std::string poc = sktest::TestDataPath("damaged/exiv2_issue_1097_poc.crw");
  SK_SKIP_WITHOUT_TESTDATA(poc);
  KIVLocalImageInfoRec rec;
  const int status = Describe(rec, poc);
  // Both outcomes are allowed: the file may be refused, though not with status 8, or be accepted.
  // If accepted, the thumbnail's status is ignored, since the call only has to return.
  if (status == 0) {
    KIVPrefs prefs;
    KIVMacBitmap b;
    KIVCRWLoadThumbnail(&prefs, &rec, &b, 128);
  } else {
    EXPECT_NE(status, 8);
  }
}

TEST(CRW, HeadersHeapsAndPreviews) {
  const std::string dir = sktest::MakeTempDir("ciff");
  const std::string jpeg = SmallJPEG(48, 32);
  // The make and the JPEG sit in the root heap and the image size one level down, so the reader
  // has to descend into 0x300A to find 3000 x 2000.
  const std::string good = CIFF(Heap({{0x080A, MakeModel("Canon", "Canon EOS Test")},
                                      {0x300A, Heap({{0x1810, ImageInfo(3000, 2000, 90)}})},
                                      {0x2007, jpeg}}));
  struct Case {
    const char* name;
    std::string bytes;
    int status;
    uint32_t type;  // after the call
  } cases[] = {
      {"good.crw", good, 0, KIVFourCC("CCRW")},
      {"tiff_le.crw", std::string("II\x2A\0", 4) + std::string(20, '\0'), kKIVTypeChanged, kKIVTIFFType},
      {"tiff_be.crw", std::string("MM\0\x2A", 4) + std::string(20, '\0'), kKIVTypeChanged, kKIVTIFFType},
      {"jpeg.crw", jpeg, kKIVTypeChanged, kKIVJPEGType},
      {"header27.crw", CIFF(Heap({}), 27), 9, KIVFourCC("CCRW")},
      {"short.crw", std::string("II"), 4099, KIVFourCC("CCRW")},
      // A sub-heap that is its own parent, and one that runs past its parent.
      {"loop.crw", CIFF(Heap({{0x300A, "", 0}})), 9, KIVFourCC("CCRW")},
      {"outside.crw", CIFF(Heap({{0x2804, "", 4}})), 9, KIVFourCC("CCRW")},
      {"count.crw", [] {
         std::string h = Heap({{0x1810, ImageInfo(10, 10, 0)}});
         // Offset 28 is the entry count, right after the 28-byte value. A count of 32767 would
         // need 327670 bytes of entries in a 44-byte heap.
         Put16(h, 28, 0x7FFF);
         return CIFF(h);
       }(), 9, KIVFourCC("CCRW")},
      {"dir.crw", [] {
         std::string h = Heap({});
         // The empty heap is 6 bytes long, while the directory is placed 16 bytes below 2^32.
         // Adding 16 or more to that offset in 32 bits would wrap round to a small number that
         // looks valid.
         Put32(h, h.size() - 4, 0xFFFFFFF0u);
         return CIFF(h);
       }(), 9, KIVFourCC("CCRW")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KIVLocalImageInfoRec rec;
    EXPECT_EQ(Describe(rec, Write(dir, c.name, c.bytes)), c.status);
    EXPECT_EQ(rec.typeCode, c.type);
  }

  KIVLocalImageInfoRec rec;
  // Reads the good.crw that the loop above wrote, so that case has to stay in the table.
  ASSERT_EQ(Describe(rec, dir + "/good.crw"), 0);
  EXPECT_EQ(rec.cameraMake.str(), "Canon");
  EXPECT_EQ(rec.cameraModel.str(), "Canon EOS Test");
  EXPECT_EQ(rec.imageWidth, 3000);
  EXPECT_EQ(rec.imageHeight, 2000);
  // 90 degrees becomes one quarter turn. The width and height above stay as stored and are not
  // swapped for it.
  EXPECT_EQ(rec.rotation, 1);
  EXPECT_TRUE(rec.previewFound);
  EXPECT_EQ(rec.previewLength, jpeg.size());
  EXPECT_EQ(rec.previewWidth, 48);
  EXPECT_EQ(rec.previewHeight, 32);
  KIVPrefs prefs;
  bool answer = false;
  EXPECT_EQ(KIVCRWHasPreview(&prefs, &rec, &answer), 0);
  EXPECT_TRUE(answer);
  EXPECT_EQ(KIVCRWCanRender(&prefs, &rec, &answer), 0);
  // The file holds a preview but no raw image data, so it can be previewed and not rendered.
  EXPECT_FALSE(answer);
  KIVMacBitmap b;
  ASSERT_EQ(KIVCRWLoadImageScaled(&prefs, &rec, &b, 24, true), 0);
  // 24 is the limit for the longer side: 48 x 32 is halved to 24 x 16.
  EXPECT_EQ(b.width, 24);
  EXPECT_EQ(b.height, 16);

  // A rotation the record already has stays.
  KIVLocalImageInfoRec turned;
  // Set before the call, since the file's own 90 degrees would give 1.
  turned.rotation = 2;
  turned.SetPath(dir + "/good.crw");
  ASSERT_EQ(KIVCRWGetImageInfo(&prefs, &turned, nullptr), 0);
  EXPECT_EQ(turned.rotation, 2);

  // An entry 0x2007 that holds no JPEG gives no preview.
  KIVLocalImageInfoRec none;
  // A missing preview is not an error in the file: reading it still returns 0, and only the loads
  // below fail.
  ASSERT_EQ(Describe(none, Write(dir, "nojpeg.crw", CIFF(Heap({{0x2007, std::string(100, 'x')}})))), 0);
  EXPECT_FALSE(none.previewFound);
  EXPECT_EQ(KIVCRWLoadThumbnail(&prefs, &none, &b, 64), 13);
  EXPECT_EQ(KIVCRWLoadImage(&prefs, &none, &b, false), 1);
  EXPECT_EQ(KIVCRWCanPreview(&prefs, &none, &answer), 0);
  EXPECT_FALSE(answer);

  // A preview that does not decode is forgotten after the first try.
  std::string broken = jpeg;
  // Keeps the JPEG's first 200 bytes and its full length, and makes everything after them 0xFF.
  // The start still looks like a JPEG, so the damage may show only on decoding.
  broken.resize(broken.size() / 3);
  broken.resize(jpeg.size(), '\0');
  std::fill(broken.begin() + 200, broken.end(), char(0xFF));
  KIVLocalImageInfoRec bad;
  ASSERT_EQ(Describe(bad, Write(dir, "badjpeg.crw", CIFF(Heap({{0x2007, broken}})))), 0);
  // Whether the damaged JPEG is noticed on reading, on decoding or not at all depends on the
  // codec. The forgetting is checked only when a preview was found and then failed to load.
  if (bad.previewFound && KIVCRWLoadThumbnail(&prefs, &bad, &b, 64) != 0) {
    EXPECT_EQ(KIVCRWHasPreview(&prefs, &bad, &answer), 0);
    EXPECT_FALSE(answer);
  }
}

// The shot's records of a CIFF heap, in the heap or (storage bits 01) in the directory
// entry itself; a record too short for its value is passed over.
TEST(CRW, ShotRecords) {
  const std::string dir = sktest::MakeTempDir("shot");
  // Makes an array of count 16-bit values, zero except at the given indices. Negative values are
  // stored as two's complement: -76 becomes 0xFFB4.
  auto shorts = [](std::vector<std::pair<int, int16_t>> at, size_t count) {
    std::string v(2 * count, '\0');
    for (auto [i, x] : at) Put16(v, 2 * i, uint16_t(x));
    return v;
  };
  std::string time(12, '\0'), serial(4, '\0'), iso(2, '\0');
  Put32(time, 0, 1068485966);  // 2003-11-10 17:39:26 on the camera's clock
  // One number, three spellings by model. The D30 shows the high half in hex and the low half as
  // five decimal digits: 0x1235 and 0x09AA = 2474 give 1235-02474. The 10D shows the whole number,
  // 305465770, padded to ten digits, and the G1 shows it without padding.
  Put32(serial, 0, 0x123509AA);
  Put16(iso, 0, 200);
  const std::string thumb = SmallJPEG(40, 30);
  // The name is followed by NULs up to 32 bytes; the record must end at the first one.
  const std::string owner = std::string("Jane Roe") + std::string(24, '\0');
  // Aperture 4 2/3 steps (f/5.0), exposure -2 1/3 steps (5 s).
  const std::string shot = shorts({{21, 0x94}, {22, -76}}, 25);
  struct Case {
    const char* name;
    std::string bytes;
    const char* date;
    float fNumber, exposure;
    uint32_t iso;
    const char* serial;
    bool thumb;
  } cases[] = {
      {"all.crw",
       CIFF(Heap({{0x300A, Heap({{0x180E, time}, {0x2807, Heap({{0x0810, owner}, {0x3004, Heap({{0x180B, serial}, {0x101C, iso}})}})},
                                 {0x080A, MakeModel("Canon", "Canon EOS D30")}})},
                  {0x300B, Heap({{0x102A, shot}})},
                  {0x2008, thumb}})),
       "2003-11-10 17:39:26", 5.04f, 5.04f, 200, "1235-02474", true},
      {"later.crw", CIFF(Heap({{0x180B, serial}, {0x080A, MakeModel("Canon", "Canon EOS 10D")}})), "", 0, 0, 0,
       "0305465770", false},
      {"compact.crw", CIFF(Heap({{0x180B, serial}, {0x080A, MakeModel("Canon", "Canon PowerShot G1")}})), "", 0, 0, 0,
       "305465770", false},
      {"short.crw", CIFF(Heap({{0x180E, "\x01\x02"}, {0x102A, shorts({{21, 0x94}}, 22)}, {0x101C, ""}, {0x180B, "\x01"}})),
       "", 0, 0, 0, "", false},
      {"zero.crw", CIFF(Heap({{0x180E, std::string(12, '\0')}, {0x102A, shorts({}, 25)}})), "", 0, 0, 0, "", false},
      {"nojpeg.crw", CIFF(Heap({{0x2008, std::string(64, 'x')}})), "", 0, 0, 0, "", false},
  };
  // In short.crw the 22 shorts include the aperture at index 21 but not the exposure at 22, and
  // neither value is taken. In zero.crw a raw 0 means no value; worked out as steps it would give
  // f/1 and 1 s.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KIVLocalImageInfoRec rec;
    ASSERT_EQ(Describe(rec, Write(dir, c.name, c.bytes)), 0);
    char date[20] = "";
    // Year 0 marks a record without a date; the text then stays empty and matches the empty string
    // in the table.
    if (rec.captureDate.year)
      std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", rec.captureDate.year, rec.captureDate.month,
                    rec.captureDate.day, rec.captureDate.hour, rec.captureDate.minute, rec.captureDate.second);
    EXPECT_EQ(std::string(date), c.date);
    EXPECT_EQ(rec.captureDateFromExif, *c.date != '\0');
    // 0x94 is 148 = 4 * 32 + 20, where the 20 stands for two thirds of a step, so the f-number is
    // 2^(4.667 / 2) = 5.04. Taking it as 20/32 would give 4.97, which this tolerance rejects.
    // Likewise -76 is -(2 * 32 + 12), with 12 for one third, and 2^2.333 = 5.04 s.
    EXPECT_NEAR(rec.camera.fNumber, c.fNumber, 0.01);
    EXPECT_NEAR(rec.camera.exposureTime, c.exposure, 0.01);
    EXPECT_EQ(rec.camera.isoSpeed, c.iso);
    EXPECT_EQ(rec.serialNumber.str(), c.serial);
    EXPECT_EQ(rec.thumbJPEGLength, c.thumb ? thumb.size() : 0u);
    if (c.thumb) {
      EXPECT_EQ(rec.thumbWidth, 40);
      EXPECT_EQ(rec.thumbHeight, 30);
      EXPECT_EQ(rec.ownerName.str(), "Jane Roe");
      EXPECT_EQ(sktest::ReadFile(dir + "/" + c.name).substr(rec.thumbJPEGOffset, rec.thumbJPEGLength), thumb);
      // With no large JPEG, the small one is the thumbnail.
      KIVPrefs prefs;
      KIVMacBitmap b;
      ASSERT_EQ(KIVCRWLoadThumbnail(&prefs, &rec, &b, 20), 0);
      EXPECT_EQ(b.width, 20);
      EXPECT_EQ(b.height, 15);
    }
  }
  // A record kept in its directory entry: ISO 400 in the entry's eight bytes.
  std::string inRecord = Heap({{0x501C, std::string(8, '\0')}});
  // The heap is 24 bytes: 8 of value, 2 of count, 10 of entry and 4 of offset. The entry starts at
  // 10, so 24 - 4 - 10 + 2 = 12 is just past its tag. The 400 replaces the length field, and the
  // offset field after it stays zero. Tag 0x501C is 0x101C with the storage bits 01 on top.
  Put32(inRecord, inRecord.size() - 4 - 10 + 2, 400);
  KIVLocalImageInfoRec rec;
  ASSERT_EQ(Describe(rec, Write(dir, "inrecord.crw", CIFF(inRecord))), 0);
  EXPECT_EQ(rec.camera.isoSpeed, 400u);
}

TEST_F(CRWLibrary, CompanionGivesExifAndTakesThePrefs) {
  const std::string dir = sktest::MakeTempDir("thm");
  const std::string crw = Write(dir, "IMG_0001.CRW",
                                CIFF(Heap({{0x080A, MakeModel("Canon", "Canon EOS Test")},
                                           {0x1810, ImageInfo(640, 480, 0)},
                                           {0x2007, SmallJPEG(64, 48)}})));
  KIVImageInfoRec* rec = nullptr;
  ASSERT_EQ(Read(crw, &rec), 0);
  EXPECT_EQ(rec->typeCode, KIVFourCC("CCRW"));
  EXPECT_EQ(rec->imageWidth, 640);
  // The CRW made here has no date record of its own, so a date seen later can only come from the
  // companion.
  EXPECT_FALSE(KIVGetLocalImageInfo(rec)->captureDateFromExif);
  KIVCloseImage(&rec);

  // A sound file and the .THM companion with EXIF: the .THM's date is taken.
  const std::string thm = Write(dir, "IMG_0001.THM", SmallJPEG(160, 120));
  // The option -overwrite_original keeps exiftool from leaving a backup copy beside the .THM file.
  const auto tool = sktest::Run({"exiftool", "-q", "-overwrite_original", "-DateTimeOriginal=2004:05:06 07:08:09",
                                 "-ExposureTime=1/125", thm});
  ASSERT_EQ(tool.exitCode, 0) << tool.err;
  Write(dir, "IMG_0001.WAV", std::string("RIFF\0\0\0\0WAVE", 12));
  // Opened afresh because the companion did not exist when the first record was read.
  ASSERT_EQ(Read(crw, &rec), 0);
  EXPECT_EQ(rec->captureDate.year, 2004);
  EXPECT_EQ(rec->captureDate.month, 5);
  EXPECT_EQ(rec->captureDate.day, 6);
  EXPECT_NEAR(rec->camera.exposureTime, 1.0 / 125, 1e-6);
  // The size still comes from the CRW, not from the companion's 160 x 120.
  EXPECT_EQ(rec->imageWidth, 640);

  // Prefs go to the companion's block and never into the CRW; the sidecar goes.
  const std::string before = sktest::ReadFile(crw);
  Write(dir, "IMG_0001.XIP", "<IMAGEPREFS/>");
  EXPECT_EQ(KIVCRWSaveImagePrefs(&prefs, rec), 0);
  EXPECT_FALSE(DiskUtils::PathExists(dir + "/IMG_0001.XIP"));
  EXPECT_EQ(sktest::ReadFile(crw), before);
  KIVCloseImage(&rec);

  // Copying carries the CRW; the destination's companion is only written to.
  const std::string out = sktest::MakeTempDir("out");
  ASSERT_EQ(Read(crw, &rec), 0);
  EXPECT_EQ(KIVCRWCopyFile(&prefs, rec, (out + "/IMG_0001.CRW").c_str(), false, nullptr, false), 0);
  EXPECT_EQ(sktest::ReadFile(out + "/IMG_0001.CRW"), before);
  EXPECT_FALSE(DiskUtils::PathExists(out + "/IMG_0001.THM"));
  // The destination's folder does not exist, so the copy has to report a failure.
  EXPECT_NE(KIVCRWCopyFile(&prefs, rec, (dir + "/missing/x.crw").c_str(), false, nullptr, false), 0);
  KIVCloseImage(&rec);
}

TEST_F(CRWLibrary, SavingWithoutCompanionOnlyDeletesTheSidecar) {
  const std::string dir = sktest::MakeTempDir("nothm");
  const std::string crw = Write(dir, "a.crw", CIFF(Heap({{0x1810, ImageInfo(64, 48, 0)}})));
  Write(dir, "a.xip", "<IMAGEPREFS/>");
  KIVImageInfoRec* rec = nullptr;
  ASSERT_EQ(Read(crw, &rec), 0);
  const std::string before = sktest::ReadFile(crw);
  EXPECT_EQ(KIVCRWSaveImagePrefs(&prefs, rec), 0);
  // Both spellings are checked, since on a case-sensitive disk a.xip and a.XIP are different
  // files.
  EXPECT_FALSE(DiskUtils::PathExists(dir + "/a.xip"));
  EXPECT_FALSE(DiskUtils::PathExists(dir + "/a.XIP"));
  EXPECT_EQ(sktest::ReadFile(crw), before);
  KIVCloseImage(&rec);
}

// Canon's editor keeps its recipe in a trailer: a header naming it, the blocks'
// length, the blocks (a tag and a length, then the data), a footer that repeats the
// name and the length and ends, as the file did, with the place of the CIFF's root
// directory. The XMP block's bytes are the file's packet; a trailer whose
// lengths disagree or run past it, or that names no XMP block, gives none.
TEST_F(CRWLibrary, TheEditorsTrailerHoldsThePacket) {
  // The trailer's numbers are big-endian, unlike the CIFF's, so Put32 does not serve here.
  auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  const std::string name("CANON OPTIONAL DATA\0", 20), packet = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
  // The camera's file without the trailer an editor added to it.
  const std::string stub = sktest::TestDataPath("raw/canon/Canon_DigitalRebel_stub.crw");
  SK_SKIP_WITHOUT_TESTDATA(stub);
  std::string camera = sktest::ReadFile(stub);
  ASSERT_GT(camera.size(), 560u);
  // Makes sure the last 560 bytes really are the trailer before they are cut off; a changed sample
  // file stops the test here.
  ASSERT_EQ(camera.compare(camera.size() - 560, 20, name), 0) << "the stub's trailer is not where it was";
  camera.resize(camera.size() - 560);
  // Once the trailer is gone, the file ends with the root directory's offset. Each built trailer
  // repeats these four bytes at its end, because the reader looks for them there; without them the
  // CRW itself could not be read.
  const std::string root = camera.substr(camera.size() - 4);
  auto trailer = [&](uint32_t tag, uint32_t blockLength, int32_t headLengthShift, int32_t footLengthShift) {
    // The small first block must be stepped over to reach the packet. With the 37-byte packet the
    // blocks take 8 + 4 + 8 + 37 = 57 bytes, so a header shift of 4 claims 61 against the footer's
    // 57, and a block length of 38 runs one byte past the end.
    const std::string blocks = be32(0x00000001) + be32(4) + "abcd" + be32(tag) + be32(blockLength) + packet;
    return name + std::string("\0\1\0\0", 4) + be32(uint32_t(int32_t(blocks.size()) + headLengthShift)) + blocks + name +
           be32(uint32_t(int32_t(blocks.size()) + footLengthShift)) + std::string(36, '\0') + root;
  };
  const struct {
    const char* what;
    std::string tail;
    bool found;
  } cases[] = {{"as the editor writes it", trailer(0xFFFF00F6, uint32_t(packet.size()), 0, 0), true},
               {"no XMP block", trailer(0xFFFF00F5, uint32_t(packet.size()), 0, 0), false},
               {"a block longer than the blocks", trailer(0xFFFF00F6, uint32_t(packet.size()) + 1, 0, 0), false},
               {"header and footer disagree", trailer(0xFFFF00F6, uint32_t(packet.size()), 4, 0), false},
               {"a footer longer than the file", trailer(0xFFFF00F6, uint32_t(packet.size()), 0, 0x100000), false},
               {"no trailer", "", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = sktest::MakeTempDir("vrd");
    const std::string crw = Write(dir, "a.crw", camera + c.tail);
    KIVImageInfoRec* rec = nullptr;
    // Reading succeeds in every case: a bad trailer costs only the packet, never the image.
    ASSERT_EQ(Read(crw, &rec), 0);
    // Null and 0 beforehand, so that a call which finds nothing compares as an empty string and
    // the free below does nothing.
    uint8_t* data = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(KIVCRWLoadXMPPacket(&prefs, rec, &data, &length, nullptr) == 0, c.found);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), c.found ? packet : "");
    std::free(data);
    KIVCloseImage(&rec);
  }
}

TEST_F(CRWLibrary, WholeRawRendersThroughTheSystemDecoder) {
  constexpr char kD30[] = "raw/canon/Canon_EOS_D30.crw";
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(kD30));
  KIVImageInfoRec* rec = nullptr;
  ASSERT_EQ(Read(sktest::TestDataPath(kD30), &rec), 0);
  uint32_t capabilities = 0;
  ASSERT_EQ(KIVGetTypeFlags(rec, &capabilities), 0);
  EXPECT_TRUE(capabilities & kKIVDecodable);
  // Unlike the files built above, this one holds a complete raw image, so CanRender answers true
  // further down.
  EXPECT_TRUE(KIVGetLocalImageInfo(rec)->systemDecodable);
  EXPECT_EQ(rec->imageWidth, 2160);
  EXPECT_EQ(rec->imageHeight, 1440);
  bool answer = false;
  EXPECT_EQ(KIVCRWCanRender(&prefs, rec, &answer), 0);
  EXPECT_TRUE(answer);
  EXPECT_EQ(KIVCRWCanPreview(&prefs, rec, &answer), 0);
  EXPECT_TRUE(answer);

  KIVMacBitmap full;
  ASSERT_EQ(KIVCRWLoadImage(&prefs, rec, &full, false), 0);
  EXPECT_EQ(full.width, 2160);
  EXPECT_EQ(full.height, 1440);
  // Asked for the preview, the embedded JPEG still serves.
  KIVMacBitmap preview;
  ASSERT_EQ(KIVCRWLoadImage(&prefs, rec, &preview, true), 0);
  EXPECT_EQ(preview.width, rec->previewWidth);
  // The full render is 2160 wide, so a smaller width shows that the embedded JPEG was used and not
  // the raw data.
  EXPECT_LT(preview.width, 2160);
  KIVCloseImage(&rec);
}
