// The program's own save of a JPEG and the EXIF segment rewrites: a refused save
// leaves the file as it was, an EXIF text changes only where the user edited it,
// the further images of an MPF segment stay found when the EXIF segment behind it
// grows, and saves in a row through one record each find the file as the last left it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "CameraCardVolume.h"
#include "Foundation/FILEUtils.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "KIV/Formats/KIVInPlaceEdits.h"
#include "KIV/KIVMetadataLoad.h"
#include "KIV/Formats/KIVMetadataSave.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCRec.h"
#include "tests/support/TestSupport.h"

extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

using Fields = std::vector<std::pair<IPTCFieldID, std::string>>;

// The save as the dialogs make it: the record read, the fields set, saved;
// `meanwhile` runs between the read and the save.
int ProgramSave(const std::string& path, const Fields& fields, const std::function<void()>& meanwhile = {}) {
  KIVPrefs prefs;
  static const int started = KIVInit();
  if (started != kKIVOK) return -1;
  uint32_t type = kKIVUnknownType;
  if (KIVGetType(&prefs, path.c_str(), &type, false, true) != kKIVOK) return -1;
  KIVImageInfoRec* rec = nullptr;
  if (KIVGetDescription(&prefs, path.c_str(), type, &rec) != kKIVOK || !rec) return -1;
  int status = KIVGetImageInfo(&prefs, rec, 1);
  IPTCRec iptc;
  if (status == kKIVOK) status = KIVLoadIPTC(&prefs, rec, &iptc, false, nullptr);
  if (status == kKIVOK) {
    for (const auto& [field, text] : fields) IPTCSetDataSet(&iptc, field, 0, text);
    if (meanwhile) meanwhile();
    status = KIVSaveIPTCForImage(&prefs, rec, &iptc, false, false);
  }
  KIVCloseImage(&rec);
  return status;
}

// The file's record, read; null when it cannot be.
KIVImageInfoRec* ReadRecord(KIVPrefs& prefs, const std::string& path) {
  uint32_t type = kKIVUnknownType;
  KIVImageInfoRec* rec = nullptr;
  if (KIVGetType(&prefs, path.c_str(), &type, false, true) != kKIVOK ||
      KIVGetDescription(&prefs, path.c_str(), type, &rec) != kKIVOK || !rec)
    return nullptr;
  if (KIVGetImageInfo(&prefs, rec, 1) != kKIVOK) KIVCloseImage(&rec);
  return rec;
}

// The small test JPEG with what exiftool writes into it.
std::string ExiftoolFixture(const std::string& name, const std::vector<std::string>& assignments) {
  const std::string path = sktest::MakeTempDir("save") + "/" + name;
  sktest::WriteFile(path, sktest::ReadFile(sktest::FixturePath("jpeg/small.jpg")));
  std::vector<std::string> argv{"exiftool", "-q", "-overwrite_original"};
  argv.insert(argv.end(), assignments.begin(), assignments.end());
  argv.push_back(path);
  const sktest::RunResult r = sktest::Run(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

std::string Exiftool(const std::string& path, const std::string& tag) { return sktest::ExiftoolValue(path, tag, {"-n"}); }
std::string Exiv2(const std::string& path, const std::string& key) { return sktest::Exiv2Value(path, key); }

std::string Warnings(const std::string& path) {
  return sktest::Run({"exiftool", "-validate", "-warning", "-a", "-s3", path}).out;
}

// EXIF and XMP disagree on the creator and the description, as MWG's test files do.
std::vector<std::string> Disagreeing() {
  return {"-EXIF:Artist=EXIF Artist", "-EXIF:ImageDescription=EXIF description", "-EXIF:Copyright=(c) EXIF",
          "-XMP-dc:Creator=XMP Creator", "-XMP-dc:Description=XMP description", "-IPTC:By-line=XMP Creator",
          "-IPTC:Caption-Abstract=XMP description", "-IPTC:Headline=Old"};
}

// A save the module refuses (another program changed the Photoshop segment since
// the file was read) writes nothing, not even the EXIF texts it had decided on.
TEST(JPEGProgramSave, RefusedSaveLeavesTheFileAsItWas) {
  const std::string path = ExiftoolFixture(
      "refused.jpg", {"-EXIF:Artist=Old Name", "-EXIF:ImageDescription=Old caption", "-IPTC:By-line=Old Name",
                      "-IPTC:Caption-Abstract=Old caption"});
  std::string before;
  const int status = ProgramSave(path, {{kIPTCByline, "New Name"}, {kIPTCCaption, "New caption"}}, [&] {
    std::string bytes = sktest::ReadFile(path);
    const size_t id = bytes.find("Photoshop 3.0");
    ASSERT_NE(id, std::string::npos);
    bytes[id + 12] = '1';
    sktest::WriteFile(path, bytes);
    before = bytes;
  });
  EXPECT_NE(status, kKIVOK);
  EXPECT_TRUE(sktest::ReadFile(path) == before) << "a refused save changed the file";
}

// A save that cannot write answers a failure, never success, and the photo keeps
// every byte: a folder the library may not change (a protected camera card, for root
// as well; a read-only folder), a full disk, a file gone between read and save.
TEST(JPEGProgramSave, ASaveThatCannotWriteSaysSoAndLeavesThePhoto) {
  struct Case {
    const char* name;
    bool needsUnprivileged;
    std::function<void(const std::string& path)> before, after;
    int status;  // -1: any failure
  };
  std::unique_ptr<sktest::CameraCard> card;
  std::unique_ptr<sktest::CameraCardInstalled> installed;
  const auto folderOf = [](const std::string& path) { return path.substr(0, path.rfind('/')); };
  const std::vector<Case> cases = {
      {"camera card", false,
       [&](const std::string& path) {
         std::filesystem::create_directory(folderOf(path) + "/DCIM");
         card = std::make_unique<sktest::CameraCard>(folderOf(path) + "/");
         installed = std::make_unique<sktest::CameraCardInstalled>(*card);
       },
       [&](const std::string&) {
         installed.reset();
         card.reset();
       },
       kKIVFolderNotModifiable},
      {"read-only folder", true, [&](const std::string& path) { chmod(folderOf(path).c_str(), 0555); },
       [&](const std::string& path) { chmod(folderOf(path).c_str(), 0755); }, kKIVFolderNotModifiable},
      {"full disk", false, [](const std::string&) { FILESetWriteFunctionForTesting(sktest::FailingWrite); },
       [](const std::string&) { FILESetWriteFunctionForTesting(nullptr); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsUnprivileged && geteuid() == 0) continue;  // root writes any folder; the card stands for it
    const std::string path = ExiftoolFixture("cannot.jpg", {"-IPTC:Caption-Abstract=Old caption"});
    const std::string original = sktest::ReadFile(path);
    const int status = ProgramSave(path, {{kIPTCCaption, "New caption"}}, [&] { c.before(path); });
    c.after(path);
    if (c.status >= 0)
      EXPECT_EQ(status, c.status) << KIVStatusText(status);
    else
      EXPECT_NE(status, kKIVOK);
    EXPECT_TRUE(sktest::ReadFile(path) == original) << "the photo changed";
    EXPECT_EQ(Exiftool(path, "IPTC:Caption-Abstract"), "Old caption");
  }

  // The other in-place saves on the card: refused, the file and the record unchanged.
  {
    const std::string path = ExiftoolFixture("card.jpg", {"-IPTC:Caption-Abstract=Old caption"});
    const std::string original = sktest::ReadFile(path);
    KIVPrefs prefs;
    KIVImageInfoRec* rec = ReadRecord(prefs, path);
    ASSERT_NE(rec, nullptr);
    std::filesystem::create_directory(folderOf(path) + "/DCIM");
    sktest::CameraCard card(folderOf(path) + "/");
    sktest::CameraCardInstalled installed(card);
    const VTDateTime before = rec->captureDate;
    VTDateTime when = before;
    when.year = 1999;
    EXPECT_EQ(KIVSetDateTime(&prefs, rec, when, false, true, true), kKIVFolderNotModifiable);
    EXPECT_EQ(rec->captureDate.year, before.year);
    EXPECT_EQ(KIVSaveXMP(&prefs, rec), kKIVFolderNotModifiable);
    EXPECT_EQ(KIVMaskUnmask(&prefs, rec, true, true, true, true, false), kKIVFolderNotModifiable);
    KIVCloseImage(&rec);
    EXPECT_TRUE(sktest::ReadFile(path) == original) << "the photo changed";
  }

  // The file removed after it was read: a failure, and no file appears in its place.
  const std::string gone = ExiftoolFixture("gone.jpg", {"-IPTC:Caption-Abstract=Old caption"});
  const int status = ProgramSave(gone, {{kIPTCCaption, "New caption"}}, [&] { std::filesystem::remove(gone); });
  EXPECT_NE(status, kKIVOK);
  EXPECT_FALSE(std::filesystem::exists(gone));
}

// Where EXIF and the record disagree, a save keeps both unless the user edited the
// text; an edited one follows into EXIF, in place or in a grown segment.
TEST(JPEGProgramSave, EXIFTextsChangeOnlyWhereEdited) {
  struct Case {
    const char* name;
    Fields fields;
    const char* artist;  // what IFD0 holds afterwards
    bool grows;
  };
  const Case cases[] = {
      {"headline only", {{kIPTCHeadline, "New"}}, "EXIF Artist", false},
      {"by-line that fits", {{kIPTCByline, "Jane Doe"}}, "Jane Doe", false},
      {"longer by-line", {{kIPTCByline, "Jane Doe of the Agency Far Away"}}, "Jane Doe of the Agency Far Away", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = ExiftoolFixture("mwg.jpg", Disagreeing());
    const std::string warnings = Warnings(path);
    const size_t size = sktest::ReadFile(path).size();
    ASSERT_EQ(ProgramSave(path, c.fields), kKIVOK);
    EXPECT_EQ(Exiftool(path, "-IFD0:Artist"), c.artist);
    EXPECT_EQ(Exiv2(path, "Exif.Image.Artist"), c.artist);
    EXPECT_EQ(Exiftool(path, "-IFD0:ImageDescription"), "EXIF description");
    EXPECT_EQ(Exiftool(path, "-IFD0:Copyright"), "(c) EXIF");
    EXPECT_EQ(Exiftool(path, "-XMP-dc:Description"), "XMP description");
    EXPECT_EQ(Exiftool(path, "-IPTC:Caption-Abstract"), "XMP description");
    EXPECT_EQ(Warnings(path), warnings);
    if (c.grows) {
      EXPECT_GT(sktest::ReadFile(path).size(), size);
    }
  }
}

// Saves one after another through one record, as IPTC Info and Apply to Selected
// make them: each save reads the record again once, and the next save works from
// it. The caption grows, then shrinks; what each save wrote is what both readers
// see, the rating stays and the record follows the file.
TEST(JPEGProgramSave, SavesInARowThroughOneRecordFollowTheFile) {
  const std::string path = ExiftoolFixture("row.jpg", {"-XMP-xmp:Rating=3", "-IPTC:Caption-Abstract=Start"});
  const std::string warnings = Warnings(path);
  ASSERT_EQ(KIVInit(), kKIVOK);
  KIVPrefs prefs;
  KIVImageInfoRec* rec = ReadRecord(prefs, path);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->rating, 3);
  // Within the 2,000 bytes IIM holds for a caption.
  const std::string captions[] = {"A caption much longer than the one the photo had, " + std::string(1000, 'x'),
                                  "Longer still: " + std::string(1900, 'y'), "Short"};
  size_t size = sktest::ReadFile(path).size();
  for (size_t i = 0; i < std::size(captions); ++i) {
    SCOPED_TRACE(i);
    IPTCRec iptc;
    ASSERT_EQ(KIVLoadIPTC(&prefs, rec, &iptc, false, nullptr), kKIVOK);
    IPTCSetDataSet(&iptc, kIPTCCaption, 0, captions[i]);
    IPTCSetDataSet(&iptc, kIPTCHeadline, 0, "Save " + std::to_string(i + 1));
    ASSERT_EQ(KIVSaveIPTCForImage(&prefs, rec, &iptc, true, true), kKIVOK);
    const size_t now = sktest::ReadFile(path).size();
    if (i < 2) {
      EXPECT_GT(now, size);
    } else {
      EXPECT_LT(now, size);
    }
    size = now;
    EXPECT_EQ(Exiftool(path, "-IPTC:Caption-Abstract"), captions[i]);
    EXPECT_EQ(Exiv2(path, "Iptc.Application2.Caption"), captions[i]);
    EXPECT_EQ(Exiftool(path, "-IPTC:Headline"), "Save " + std::to_string(i + 1));
    EXPECT_EQ(Exiftool(path, "-XMP-xmp:Rating"), "3");
    EXPECT_EQ(Warnings(path), warnings);
    // The record describes the file as it now is.
    EXPECT_EQ(KIVGetLocalImageInfo(rec)->dataForkSize, now);
    EXPECT_EQ(rec->rating, 3);
    IPTCRec reread;
    ASSERT_EQ(KIVLoadIPTC(&prefs, rec, &reread, false, nullptr), kKIVOK);
    std::string caption;
    IPTCGetDataSet(&reread, kIPTCCaption, 0, false, caption);
    EXPECT_EQ(caption, captions[i]);
  }
  KIVCloseImage(&rec);
}

std::string BE16(size_t v) { return {char((v >> 8) & 0xFF), char(v & 0xFF)}; }
std::string BE32(size_t v) { return BE16(v >> 16) + BE16(v & 0xFFFF); }

// A JPEG whose MPF segment stands before its EXIF segment, with a second image
// behind the first; MPF counts the second image's place from its own TIFF header.
std::string MPFBeforeEXIF(const std::string& dir) {
  const std::string small = sktest::ReadFile(sktest::FixturePath("jpeg/small.jpg"));
  const std::string withExif = dir + "/exif.jpg";
  sktest::WriteFile(withExif, small);
  const sktest::RunResult r =
      sktest::Run({"exiftool", "-q", "-overwrite_original", "-EXIF:Artist=Someone", "-EXIF:Make=Maker", withExif});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string first = sktest::ReadFile(withExif);
  // MPF: version, number of images, the two entries (16 bytes each) after the IFD.
  const size_t ifdSize = 2 + 3 * 12 + 4, entries = 8 + ifdSize;
  const size_t segmentSize = 2 + 2 + 4 + entries + 32;
  std::string tiff = std::string("MM\0*", 4) + BE32(8);
  tiff += BE16(3);
  tiff += BE16(0xB000) + BE16(7) + BE32(4) + "0100";
  tiff += BE16(0xB001) + BE16(4) + BE32(1) + BE32(2);
  tiff += BE16(0xB002) + BE16(7) + BE32(32) + BE32(entries);
  tiff += BE32(0);
  const size_t total = first.size() + segmentSize;
  const size_t mpfHeader = 2 + 8;  // the TIFF header: behind SOI, marker, length and "MPF\0"
  tiff += BE32(0x20030000) + BE32(total) + BE32(0) + BE16(0) + BE16(0);
  tiff += BE32(0x00020002) + BE32(small.size()) + BE32(total - mpfHeader) + BE16(0) + BE16(0);
  const std::string segment = std::string("\xFF\xE2", 2) + BE16(segmentSize - 2) + std::string("MPF\0", 4) + tiff;
  EXPECT_EQ(segment.size(), segmentSize);
  const std::string path = dir + "/mpf.jpg";
  sktest::WriteFile(path, first.substr(0, 2) + segment + first.substr(2) + small);
  return path;
}

// The EXIF rewrites of set-gps and exif-set-text grow the segment behind MPF: the
// second image's offset follows, and the image read there stays the same.
TEST(JPEGProgramSave, MPFImagesStayFoundWhenTheEXIFBehindGrows) {
  const std::vector<std::vector<std::string>> writes = {
      {"set-gps", "47.5", "-8.25"},
      {"exif-set-text", "Artist", "Someone with a much longer name than before"},
  };
  const std::string small = sktest::ReadFile(sktest::FixturePath("jpeg/small.jpg"));
  for (const auto& write : writes) {
    SCOPED_TRACE(write[0]);
    const std::string path = MPFBeforeEXIF(sktest::MakeTempDir("mpf"));
    ASSERT_EQ(sktest::Run({"exiftool", "-b", "-MPImage2", path}).out, small) << "the fixture is not read as MPF";
    const std::string warnings = Warnings(path);
    const size_t size = sktest::ReadFile(path).size();
    std::vector<std::string> argv{sktest::SktoolPath(), write[0], path};
    argv.insert(argv.end(), write.begin() + 1, write.end());
    const sktest::RunResult r = sktest::Run(argv);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_GT(sktest::ReadFile(path).size(), size);
    EXPECT_EQ(sktest::Run({"exiftool", "-b", "-MPImage2", path}).out, small);
    EXPECT_EQ(Warnings(path), warnings);
  }
}

}  // namespace
