// The capture-time run over a real document: what exiftool reads afterwards, the
// file's modification time, a failed write stopping the run, and an exception
// reported as an error.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "BatchTools/AdjustCaptureTimes.h"
#include "BatchSheet.h"
#include "Document/SKDocAccess.h"
#include "Foundation/DiskUtils.h"
#include "Settings/SettingsStore.h"

namespace {

using batchtest::BatchSheetTest;

class AdjustCaptureTimes : public BatchSheetTest {
 protected:
  void ThreePhotos() {
    const std::string src = sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg");
    SK_SKIP_WITHOUT_TESTDATA(src);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) ASSERT_TRUE(Add(src, name));
    Open({"a.jpg", "b.jpg", "c.jpg"});
  }
  // A new folder and sheet for the next case of a table.
  void Fresh() {
    TearDown();
    sheet.Show(nullptr, {});
    boxes.shown.clear();
    SetUp();
  }
  std::string Dates(const char* name) {
    return sktest::ExiftoolValues(folder + name, {"DateTimeOriginal", "CreateDate", "ModifyDate"});
  }
};

TEST_F(AdjustCaptureTimes, WritesShiftedDatesAndModificationTime) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  ThreePhotos();
  if (IsSkipped()) return;
  AdjustCaptureTimesSettings s;
  s.offsets = {0, 0, 1, -16, 0, 6};  // 2006:10:06 15:13:54 -> 2006:10:06 23:14:00
  s.updateCreation = false;
  s.updateModification = true;
  EXPECT_EQ(RunAdjustCaptureTimes(SettingsStore::Current(), View(), s), 0);
  EXPECT_TRUE(boxes.shown.empty());
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
    EXPECT_EQ(Dates(name), "2006:10:06 23:14:00\n2006:10:06 23:14:00\n2006:10:06 23:14:00\n") << name;
    struct stat st {};
    ASSERT_EQ(stat((folder + name).c_str(), &st), 0);
    struct tm local {};
    localtime_r(&st.st_mtime, &local);
    EXPECT_EQ(local.tm_year + 1900, 2006);
    EXPECT_EQ(local.tm_mon + 1, 10);
    EXPECT_EQ(local.tm_mday, 6);
    EXPECT_EQ(local.tm_hour, 23);
    EXPECT_EQ(local.tm_min, 14);
  }
  // The settings were saved for the next opening.
  AdjustCaptureTimesSettings again;
  again.Load(CPreferences::GetPreferences());
  EXPECT_EQ(again.offsets, s.offsets);
  EXPECT_TRUE(again.updateModification);
  EXPECT_FALSE(again.updateCreation);
}

TEST_F(AdjustCaptureTimes, FailedWriteStopsWithCode4) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  ThreePhotos();
  if (IsSkipped()) return;
  AdjustCaptureTimesSettings s;
  s.offsets.hours = 1;
  s.updateCreation = false;
  int calls = 0;
  auto secondFails = [&](KIVPrefs* p, CSKDoc* d, uint32_t cell, const VTDateTime& when, bool c, bool m, bool i,
                         int* moved, std::string* why) {
    if (++calls == 2) return false;
    return SKDoc_SetItemCaptureTime(p, d, cell, &when, c, m, i, moved, why);
  };
  EXPECT_EQ(RunAdjustCaptureTimes(SettingsStore::Current(), View(), s, secondFails), 4);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Dates("a.jpg"), "2006:10:06 16:13:54\n2006:10:06 16:13:54\n2006:10:06 16:13:54\n");
  EXPECT_EQ(Dates("c.jpg"), "2006:10:06 15:13:54\n2006:10:06 15:13:54\n2006:10:06 15:13:54\n");
  // The error naming the photo whose write failed, then that photo and the one it
  // did not reach.
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0], std::string(kAdjustCaptureTimesErrors) + "\nb.jpg: the write failed");
  EXPECT_EQ(boxes.shown[1], "2 of 3 photos were not adjusted:\n\nb.jpg: its dates could not be written\n\n"
                            "c.jpg: not reached: the run stopped at an earlier photo's error");
}

TEST_F(AdjustCaptureTimes, ExceptionIsAnError) {
  ThreePhotos();
  if (IsSkipped()) return;
  AdjustCaptureTimesSettings s;
  auto throws = [](KIVPrefs*, CSKDoc*, uint32_t, const VTDateTime&, bool, bool, bool, int*, std::string*) -> bool {
    throw std::runtime_error("disk gone");
  };
  EXPECT_EQ(RunAdjustCaptureTimes(SettingsStore::Current(), View(), s, throws), 8);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0], std::string(kAdjustCaptureTimesErrors) + "\na.jpg: an unexpected error: disk gone");
}

// The preview clamps a copy: the document's record keeps its own date.
TEST_F(AdjustCaptureTimes, PreviewLeavesTheRecordAlone) {
  ThreePhotos();
  if (IsSkipped()) return;
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  const uint32_t cell = uint32_t(sheet.Cells()[0]);
  VTDateTime out;
  EXPECT_FALSE(GetAdjustedCaptureTime(prefs, document.get(), cell, {-300, 0, 0, 0, 0, 0}, &out));
  EXPECT_EQ(out.year, 1753);
  VTDateTime recorded;
  SKDoc_ItemCaptureTime(prefs, document.get(), cell, &recorded);
  EXPECT_EQ(recorded.year, 2006);
}

// exiftool's whole reading of a file: each "Group:Tag" with its values.
using Dump = std::map<std::string, std::vector<std::string>>;

Dump ExiftoolDump(const std::string& path) {
  Dump d;
  std::istringstream in(sktest::ExiftoolOutput({"-a", "-G1", "-n", "-args", "-all", path}));
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (line.size() < 2 || line[0] != '-' || eq == std::string::npos) continue;
    d[line.substr(1, eq - 1)].push_back(line.substr(eq + 1));
  }
  return d;
}

// Keys any metadata write may change: the file's own facts, the program's XMP
// properties and the toolkit's stamp, digests, and exiftool's derived values.
bool ChangesWithAnyWrite(const std::string& key) {
  for (const char* prefix : {"System:", "ExifTool:", "Composite:", "XMP-skarda:"})
    if (key.rfind(prefix, 0) == 0) return true;
  return key == "File:CurrentIPTCDigest" || key == "Photoshop:IPTCDigest" || key == "XMP-x:XMPToolkit" ||
         key == "XMP-xmp:MetadataDate" || key == "File:FileSize";
}

std::string PixelDigest(const std::string& path) {
  const sktest::RunResult r = sktest::Run({"identify", "-quiet", "-format", "%#", path});
  return r.exitCode == 0 ? r.out : std::string();
}

// A photo whose dates all differ: EXIF capture and digitising 4 s apart, the
// modification a day later, XMP copies with a fraction and a zone, and IIM dates.
bool MakeDatedPhoto(const std::string& path) {
  const std::string src = sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg");
  if (!std::filesystem::exists(src)) return false;
  std::filesystem::copy_file(src, path);
  return sktest::Run({"exiftool", "-q", "-overwrite_original", "-P", "-DateTimeOriginal=2006:10:06 15:13:54",
                      "-CreateDate=2006:10:06 15:13:58", "-ModifyDate=2006:10:07 09:00:00",
                      "-XMP-exif:DateTimeOriginal=2006:10:06 15:13:54.37+02:00",
                      "-XMP-xmp:CreateDate=2006:10:06 15:13:58+02:00", "-XMP-xmp:ModifyDate=2006:10:07 09:00+02:00",
                      "-XMP-photoshop:DateCreated=2006:10:06 15:13:54.37+02:00", "-IPTC:DateCreated=2006:10:06",
                      "-IPTC:TimeCreated=15:13:54+02:00", "-IPTC:DigitalCreationDate=2006:10:06",
                      "-IPTC:DigitalCreationTime=15:13:58+02:00",
                      "-XMP-dc:Title=dated", path})
             .exitCode == 0;
}

struct ShiftCase {
  const char* name;
  DateOffsets offsets;
  bool iptc;
  // Every key that is to change, with its new value; all others stay.
  std::map<std::string, std::string> moved;
  // Keys that may change besides: an IIM write declares its UTF-8 encoding.
  std::set<std::string> alsoMay;
};

// Each date moves by the same shift from its own value, and nothing else changes.
TEST_F(AdjustCaptureTimes, EveryDateMovesFromItsOwnValue) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("exiv2");
  SK_SKIP_WITHOUT_PROGRAM("identify");
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg"));
  const std::map<std::string, std::string> exifPlusHour = {
      {"ExifIFD:DateTimeOriginal", "2006:10:06 16:13:54"},
      {"ExifIFD:CreateDate", "2006:10:06 16:13:58"},
      {"IFD0:ModifyDate", "2006:10:07 10:00:00"},
      {"XMP-exif:DateTimeOriginal", "2006:10:06 16:13:54.37+02:00"},
      {"XMP-xmp:CreateDate", "2006:10:06 16:13:58+02:00"},
      {"XMP-xmp:ModifyDate", "2006:10:07 10:00+02:00"},
  };
  std::map<std::string, std::string> withIPTC = {
      {"ExifIFD:DateTimeOriginal", "2006:09:30 00:43:47"},
      {"ExifIFD:CreateDate", "2006:09:30 00:43:51"},
      {"IFD0:ModifyDate", "2006:09:30 18:29:53"},
      {"XMP-exif:DateTimeOriginal", "2006:09:30 00:43:47.37+02:00"},
      {"XMP-xmp:CreateDate", "2006:09:30 00:43:51+02:00"},
      {"XMP-xmp:ModifyDate", "2006:09:30 18:29:53+02:00"},
      {"XMP-photoshop:DateCreated", "2006:09:30 00:43:47.37+02:00"},
      {"IPTC:DateCreated", "2006:09:30"},
      {"IPTC:TimeCreated", "00:43:47+02:00"},
  };
  const ShiftCase cases[] = {
      {"plus one hour", {0, 0, 0, 1, 0, 0}, false, exifPlusHour, {}},
      {"back across a month, with IPTC", {0, 0, -6, -15, 30, -7}, true, withIPTC, {"IPTC:CodedCharacterSet"}},
  };
  for (const ShiftCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    ASSERT_TRUE(MakeDatedPhoto(folder + "d.jpg"));
    const Dump was = ExiftoolDump(folder + "d.jpg");
    const std::string pixels = PixelDigest(folder + "d.jpg");
    ASSERT_FALSE(pixels.empty());
    Open({"d.jpg"});
    AdjustCaptureTimesSettings s;
    s.offsets = c.offsets;
    s.updateCreation = false;
    s.updateIPTC = c.iptc;
    AdjustCaptureTimesReport report;
    EXPECT_EQ(RunAdjustCaptureTimes(SettingsStore::Current(), View(), s, {}, &report), 0);
    EXPECT_EQ(report.adjusted, 1);
    EXPECT_TRUE(report.notAdjusted.empty());
    EXPECT_TRUE(boxes.shown.empty());

    const Dump now = ExiftoolDump(folder + "d.jpg");
    for (const auto& [key, value] : c.moved) {
      ASSERT_TRUE(now.count(key)) << key;
      EXPECT_EQ(now.at(key), std::vector<std::string>{value}) << key;
    }
    std::set<std::string> keys;
    for (const auto& e : was) keys.insert(e.first);
    for (const auto& e : now) keys.insert(e.first);
    for (const std::string& key : keys) {
      if (c.moved.count(key) || c.alsoMay.count(key) || ChangesWithAnyWrite(key)) continue;
      const auto before = was.find(key), after = now.find(key);
      EXPECT_TRUE(before != was.end() && after != now.end() && before->second == after->second)
          << key << " changed: " << (before == was.end() ? "(none)" : before->second.front()) << " -> "
          << (after == now.end() ? "(none)" : after->second.front());
    }
    EXPECT_EQ(PixelDigest(folder + "d.jpg"), pixels);
    // exiv2 reads the same moved values.
    EXPECT_EQ(sktest::Exiv2Value(folder + "d.jpg", "Exif.Photo.DateTimeDigitized"),
              c.moved.at("ExifIFD:CreateDate"));
    const std::string created = c.moved.at("XMP-xmp:CreateDate");
    EXPECT_EQ(sktest::Exiv2Value(folder + "d.jpg", "Xmp.xmp.CreateDate"),
              created.substr(0, 4) + "-" + created.substr(5, 2) + "-" + created.substr(8, 2) + "T" +
                  created.substr(11));
    EXPECT_EQ(sktest::Exiv2Value(folder + "d.jpg", "Iptc.Application2.TimeCreated"),
              c.iptc ? c.moved.at("IPTC:TimeCreated") : "15:13:54+02:00");
  }
}

struct HeldCase {
  const char* name;
  const char* file;  // the test file copied
  std::vector<std::string> exiftool;  // what exiftool writes into the copy first
  DateOffsets offsets;
  // Every key that is to change, with its new value; all others stay, and no key
  // appears that the file did not have.
  std::map<std::string, std::string> moved;
};

// With the IPTC date asked for, each date moves from its own value where the file
// holds it: an IIM date is not made up from another date, nor an IIM block or an XMP
// date created started, across the kinds of file that hold IIM.
TEST_F(AdjustCaptureTimes, MovesOnlyTheDatesTheFileHolds) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const char* canon = "jpeg/exif/Canon_EOS_350D.jpg";
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(canon));
  const std::map<std::string, std::string> canonExif = {
      {"ExifIFD:DateTimeOriginal", "2006:10:06 16:13:54"},
      {"ExifIFD:CreateDate", "2006:10:06 16:13:54"},
      {"IFD0:ModifyDate", "2006:10:06 16:13:54"},
  };
  auto with = [](std::map<std::string, std::string> m, const std::map<std::string, std::string>& more) {
    m.insert(more.begin(), more.end());
    return m;
  };
  const HeldCase cases[] = {
      {"IIM without a date", canon, {"-IPTC:City=Kingston", "-XMP-xmp:CreateDate=2006:10:06 15:13:54+02:00"},
       {0, 0, 0, 1, 0, 0}, with(canonExif, {{"XMP-xmp:CreateDate", "2006:10:06 16:13:54+02:00"}})},
      {"no IIM", canon, {"-XMP-xmp:CreateDate=2006:10:06 15:13:54+02:00"}, {0, 0, 0, 1, 0, 0},
       with(canonExif, {{"XMP-xmp:CreateDate", "2006:10:06 16:13:54+02:00"}})},
      // The record's date comes from XMP; the block's own moves.
      {"IIM date apart from the XMP one", canon,
       {"-IPTC:DateCreated=1992:01:01", "-IPTC:TimeCreated=02:11:11+01:00",
        "-XMP-photoshop:DateCreated=1993:01:01 03:11:11+01:00"},
       {0, 0, 0, 1, 0, 0},
       with(canonExif, {{"IPTC:TimeCreated", "03:11:11+01:00"}, {"XMP-photoshop:DateCreated", "1993:01:01 04:11:11+01:00"}})},
      {"IIM date without a time", canon, {"-IPTC:DateCreated=2006:10:06", "-IPTC:Headline=dated"}, {0, 0, 1, 0, 0, 0},
       {{"ExifIFD:DateTimeOriginal", "2006:10:07 15:13:54"},
        {"ExifIFD:CreateDate", "2006:10:07 15:13:54"},
        {"IFD0:ModifyDate", "2006:10:07 15:13:54"},
        {"IPTC:DateCreated", "2006:10:07"}}},
      // A Photoshop file and a raw file whose IIM has no date: only their EXIF moves.
      {"Photoshop file", "psd/Photoshop_stub.psd", {}, {0, 0, 0, 1, 0, 0},
       {{"IFD0:ModifyDate", "2005:07:18 09:27:14"}}},
      {"raw file with two IIM blocks", "raw/nikon/Nikon_D70_stub.nef", {}, {0, 0, 0, 1, 0, 0},
       {{"IFD0:ModifyDate", "2005:08:25 14:09:05"},
        {"ExifIFD:DateTimeOriginal", "2004:06:09 17:02:35"},
        {"ExifIFD:CreateDate", "2004:06:09 17:02:35"},
        {"IFD0:DateTimeOriginal", "2004:06:09 17:02:35"}}},
  };
  for (const HeldCase& c : cases) {
    SCOPED_TRACE(c.name);
    SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(c.file));
    Fresh();
    const std::string name = std::string("h") + std::filesystem::path(c.file).extension().string();
    ASSERT_TRUE(Add(sktest::TestDataPath(c.file), name));
    if (!c.exiftool.empty()) {
      std::vector<std::string> argv{"exiftool", "-q", "-overwrite_original", "-P"};
      argv.insert(argv.end(), c.exiftool.begin(), c.exiftool.end());
      argv.push_back(folder + name);
      ASSERT_EQ(sktest::Run(argv).exitCode, 0);
    }
    const Dump was = ExiftoolDump(folder + name);
    Open({name});
    AdjustCaptureTimesSettings s;
    s.offsets = c.offsets;
    s.updateCreation = false;
    s.updateIPTC = true;
    AdjustCaptureTimesReport report;
    EXPECT_EQ(RunAdjustCaptureTimes(SettingsStore::Current(), View(), s, {}, &report), 0);
    EXPECT_EQ(report.adjusted, 1);
    EXPECT_TRUE(report.notAdjusted.empty());

    const Dump now = ExiftoolDump(folder + name);
    for (const auto& [key, value] : c.moved) {
      ASSERT_TRUE(now.count(key)) << key;
      for (const std::string& v : now.at(key)) EXPECT_EQ(v, value) << key;
    }
    std::set<std::string> keys;
    for (const auto& e : was) keys.insert(e.first);
    for (const auto& e : now) keys.insert(e.first);
    for (const std::string& key : keys) {
      if (c.moved.count(key) || ChangesWithAnyWrite(key)) continue;
      const auto before = was.find(key), after = now.find(key);
      EXPECT_TRUE(before != was.end() && after != now.end() && before->second == after->second)
          << key << " changed: " << (before == was.end() ? "(none)" : before->second.front()) << " -> "
          << (after == now.end() ? "(none)" : after->second.front());
    }
  }
}

struct LeftCase {
  const char* name;
  const char* file;  // a test file, or null for the dated photo with its dates removed
  DateOffsets offsets;
  const char* reason;
  const char* copy = "x.jpg";  // the copy's name in the folder
  size_t cutAt = 0;            // the copy ends after this many bytes (0: whole)
};

// A photo the run cannot or need not change is named with its reason, counted, and
// keeps every byte.
TEST_F(AdjustCaptureTimes, PhotosLeftAsTheyWereAreNamed) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg"));
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("jpeg/makernote-stubs/libexif_canon_makernote_variant_1.jpg"));
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("jpeg/exif/Nikon_D90.jpg"));
  const LeftCase cases[] = {
      {"unreadable", "jpeg/exif/Nikon_D90.jpg", {0, 0, 0, 1, 0, 0}, "could not be read: the file ends inside its EXIF data",
       "x.jpg", 3000},
      // Metadata and no picture: read, and refused before any write.
      {"no picture", "jpeg/makernote-stubs/libexif_canon_makernote_variant_1.jpg", {0, 0, 0, 1, 0, 0},
       "it has no image data, only metadata; its metadata was not changed"},
      {"no dates", nullptr, {0, 0, 0, 1, 0, 0}, "it holds no date that could be moved; nothing was written"},
      {"no shift", "jpeg/exif/Canon_EOS_350D.jpg", {0, 0, 0, 0, 0, 0}, "the offsets do not change its capture date"},
      // Some of its dates would move and others not: none moves.
      {"XMP that does not parse", "jpeg/progressive/Nikon_D300_progressive.jpg", {0, 0, 0, 1, 0, 0},
       "its XMP packet does not parse, so the dates in it cannot be moved; nothing was written"},
      {"EXIF in a PNG", "png/Reagan_small_iTXt_xmp.png", {0, 0, 0, 1, 0, 0},
       "the program cannot move the EXIF dates this kind of file keeps; nothing was written", "x.png"},
  };
  for (const LeftCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    if (c.file) {
      ASSERT_TRUE(Add(sktest::TestDataPath(c.file), c.copy)) << c.file;
      if (c.cutAt) sktest::WriteFile(folder + c.copy, sktest::ReadFile(folder + c.copy).substr(0, c.cutAt));
    } else {
      ASSERT_TRUE(MakeDatedPhoto(folder + "x.jpg"));
      ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-P", "-time:all=", folder + "x.jpg"}).exitCode,
                0);
    }
    ASSERT_TRUE(Add(sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg"), "y.jpg"));
    const std::string bytes = sktest::ReadFile(folder + c.copy);
    Open({c.copy, "y.jpg"});
    AdjustCaptureTimesSettings s;
    s.offsets = c.offsets;
    s.updateCreation = false;
    AdjustCaptureTimesReport report;
    EXPECT_EQ(RunAdjustCaptureTimes(SettingsStore::Current(), View(), s, {}, &report), 0);
    EXPECT_EQ(report.adjusted, c.offsets == DateOffsets{} ? 0 : 1);
    ASSERT_FALSE(report.notAdjusted.empty());
    EXPECT_EQ(report.notAdjusted.front().rfind(std::string(c.copy) + ": " + c.reason, 0), 0u)
        << report.notAdjusted.front();
    EXPECT_EQ(sktest::ReadFile(folder + c.copy), bytes);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].find(std::to_string(report.notAdjusted.size()) + " of 2 photos were not adjusted:"),
              std::string::npos)
        << boxes.shown[0];
    EXPECT_NE(boxes.shown[0].find(report.notAdjusted.front()), std::string::npos) << boxes.shown[0];
  }
}

// The command line says what it did and fails unless every photo named was adjusted.
TEST(AdjustCaptureTimesCommand, ExitsZeroOnlyWhenEveryPhotoMoved) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string good = sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg");
  const std::string stub = sktest::TestDataPath("jpeg/makernote-stubs/libexif_canon_makernote_variant_1.jpg");
  SK_SKIP_WITHOUT_TESTDATA(good);
  SK_SKIP_WITHOUT_TESTDATA(stub);
  struct Case {
    std::vector<std::string> files;
    int exitCode;
    const char* summary;
  } cases[] = {
      {{"good.jpg"}, 0, "adjusted: 1 of 1"},
      {{"stub.jpg"}, 1, "adjusted: 0 of 1"},
      {{"good.jpg", "stub.jpg"}, 1, "adjusted: 1 of 2"},
  };
  for (const Case& c : cases) {
    const std::string dir = sktest::MakeTempDir("cli") + "/";
    std::filesystem::copy_file(good, dir + "good.jpg");
    std::filesystem::copy_file(stub, dir + "stub.jpg");
    std::vector<std::string> argv{sktest::SktoolPath(), "batch", "adjust-times", "--hours", "1", "--no-creation"};
    for (const std::string& f : c.files) argv.push_back(dir + f);
    const sktest::RunResult r = sktest::Run(argv);
    SCOPED_TRACE(r.out + r.err);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_NE(r.out.find(c.summary), std::string::npos);
    const bool stubNamed =
        r.out.find("stub.jpg: it has no image data, only metadata; its metadata was not changed") != std::string::npos;
    EXPECT_EQ(stubNamed, c.exitCode != 0);
    const bool goodNamed = c.files.front() == "good.jpg";
    EXPECT_EQ(sktest::ExiftoolValue(dir + "good.jpg", "DateTimeOriginal"),
              goodNamed ? "2006:10:06 16:13:54" : "2006:10:06 15:13:54");
  }
}

}  // namespace
