// Every metadata write on every JPEG, TIFF and raw camera file (copies): the full
// exiftool dump before and after differs only in the named fields and their
// companions, the named values read back in exiftool and exiv2, exiftool's
// validation finds nothing new, the pixels stay, and a command meant for one format
// leaves every other file byte-identical. One test per group of files, so that ctest
// runs the groups side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "KIV/Formats/KIVJPEG.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMetadataLoad.h"
#include "KIV/Formats/KIVMetadataSave.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCRec.h"
#include "tests/support/FidelitySupport.h"
#include "tests/support/SktoolEach.h"
#include "tests/support/TestSupport.h"

extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

namespace fs = std::filesystem;

constexpr size_t kGroupSize = 6;

// The files of the shared test data the writers meet in practice.
std::vector<std::string> CameraFiles() {
  std::vector<std::string> files;
  const std::string root = sktest::TestDataPath("");
  if (root.empty() || !fs::is_directory(root)) return files;
  for (const char* folder : {"jpeg", "tiff", "raw"})
    for (const auto& e : fs::recursive_directory_iterator(fs::path(root) / folder))
      if (e.is_regular_file()) files.push_back(fs::relative(e.path(), root).string());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<int> Groups() {
  std::vector<int> g;
  const size_t n = CameraFiles().size();
  for (size_t i = 0; i * kGroupSize < std::max<size_t>(n, 1); ++i) g.push_back(int(i));
  return g;
}

bool IsJPEG(const std::string& relative) { return relative.rfind("jpeg/", 0) == 0; }

using sktest::Exiv2Value;
using skfidelity::AlwaysCompanion;
using skfidelity::DecoderInput;
using skfidelity::Degrees;
using skfidelity::Dump;
using skfidelity::ExpectOnlyAllowedChanges;
using skfidelity::Exiv2Values;
using skfidelity::KeyOf;
using skfidelity::NewBlockCompanion;
using skfidelity::PixelHash;
using skfidelity::ReachableOnceGrown;
using skfidelity::ToolkitRewrite;

std::vector<Dump> ExiftoolDumps(const std::vector<std::string>& paths) { return skfidelity::ExiftoolArgsDumps(paths); }

// One write of the table: what it does to a copy, which fields it names (each with
// the exiftool and exiv2 keys that must read the value back), and which files it is
// meant for. A write that refuses a file must leave it byte-identical.
struct NamedValue {
  std::string value;
  std::vector<std::string> exiftoolKeys;  // also the keys allowed to change
  std::vector<std::string> exiv2Keys;
};
struct WriteCase {
  std::string name;
  std::function<bool(const std::string& relative)> meantFor;
  // The write: an sktool command ("{}" for the copy), or a call in this process; its
  // status is 0 when written.
  std::vector<std::string> command;
  std::function<int(const std::string& path)> write;
  std::vector<NamedValue> named;
  // The status that says the IIM was written but the file's XMP packet does not
  // parse and was kept as it stood; 0 when the write has none.
  int xmpKept = 0;
  // A write that only changes what the file already holds: without this entry the
  // file stays byte-identical.
  std::string onlyWith;
  // Further entries the write may change: what comes with the named ones.
  std::function<bool(const std::string& key)> companion;
  // Files on which this write still has an open fault: left out until mended.
  std::set<std::string> knownFaults;
};

// A refusal says why in words; a status number may only follow them, in brackets.
int RefusalInWords(const sktest::RunResult& r) {
  if (r.exitCode != 0) {
    const size_t status = r.err.find("status");
    EXPECT_TRUE(status == std::string::npos || (status > 20 && r.err.compare(status - 1, 1, "(") == 0)) << r.err;
    EXPECT_GT(r.err.size(), 20u) << r.err;
  }
  return r.exitCode;
}

int RunSktool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{sktest::SktoolPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RefusalInWords(sktest::Run(argv));
}

// The program's own save: the record read as the dialogs read it, two fields set,
// saved through the file's module (and its sidecar where the module keeps one).
int ProgramSave(const std::string& path) {
  static const int started = KIVInit();
  if (started != kKIVOK) return -1;
  KIVPrefs prefs;
  uint32_t type = kKIVUnknownType;
  if (KIVGetType(&prefs, path.c_str(), &type, false, true) != kKIVOK) return -1;
  KIVImageInfoRec* rec = nullptr;
  if (KIVGetDescription(&prefs, path.c_str(), type, &rec) != kKIVOK || !rec) return -1;
  int status = KIVGetImageInfo(&prefs, rec, 1);
  IPTCRec iptc;
  if (status == kKIVOK) status = KIVLoadIPTC(&prefs, rec, &iptc, false, nullptr);
  if (status == kKIVOK || status == kKIVBadJPEGData) {
    IPTCSetDataSet(&iptc, kIPTCHeadline, 0, "Test");
    IPTCSetDataSet(&iptc, kIPTCCity, 0, "Zürich");
    status = KIVSaveIPTCForImage(&prefs, rec, &iptc, false, false);
  }
  KIVCloseImage(&rec);
  return status;
}

const std::vector<NamedValue> kCityHeadline = {
    {"Zürich",
     {"IPTC:City", "XMP-photoshop:City"},
     {"Iptc.Application2.City", "Xmp.photoshop.City"}},
    {"Test",
     {"IPTC:Headline", "XMP-photoshop:Headline"},
     {"Iptc.Application2.Headline", "Xmp.photoshop.Headline"}},
};

const std::vector<NamedValue> kPosition = {
    {"47.5", {"GPS:GPSLatitude", "Composite:GPSLatitude"}, {"Exif.GPSInfo.GPSLatitude"}},
    {"N", {"GPS:GPSLatitudeRef"}, {"Exif.GPSInfo.GPSLatitudeRef"}},
    {"8.25", {"GPS:GPSLongitude"}, {"Exif.GPSInfo.GPSLongitude"}},
    {"W", {"GPS:GPSLongitudeRef"}, {"Exif.GPSInfo.GPSLongitudeRef"}},
    {"-8.25", {"Composite:GPSLongitude"}, {}},
};

// A new position brings its own altitude (none), the GPS version of a new GPS
// directory and the XMP copy of the position.
bool PositionCompanion(const std::string& key) {
  for (const char* group : {"GPS:", "XMP-exif:", "Composite:"})
    for (const char* tag : {"GPSVersionID", "GPSLatitude", "GPSLongitude", "GPSAltitude", "GPSAltitudeRef",
                            "GPSPosition"})
      if (key == std::string(group) + tag) return true;
  return false;
}

std::vector<WriteCase> WriteCases() {
  return {
      {"jpeg-write-iptc", IsJPEG, {"jpeg-write-iptc", "{}", "city=Zürich", "headline=Test"}, nullptr, kCityHeadline,
       0, "", {}, {}},
      {"program save", [](const std::string&) { return true; }, {}, ProgramSave, kCityHeadline, kKIVBadJPEGData, "",
       {}, {}},
      {"set-gps", [](const std::string&) { return true; }, {"set-gps", "{}", "47.5", "-8.25"}, nullptr, kPosition, 0,
       "", PositionCompanion, {}},
      {"exif-set-text", IsJPEG, {"exif-set-text", "{}", "Artist", "Jane Doe"}, nullptr,
       {{"Jane Doe", {"IFD0:Artist"}, {"Exif.Image.Artist"}}}, 0, "IFD0:Artist", {}, {}},
  };
}

// A file to write: the name that says its format (as in the test data) and the file.
struct Original {
  std::string relative;
  std::string path;
};

// Every write of the table on a copy of every file, checked against exiftool and
// exiv2 as the header says.
void CheckWrites(const std::vector<Original>& files, const std::vector<WriteCase>& cases) {
  std::vector<std::string> originals;
  for (const Original& f : files) originals.push_back(f.path);
  const std::vector<Dump> before = ExiftoolDumps(originals);

  struct Written {
    size_t file;
    const WriteCase* how;
    std::string path;
    bool xmpKept;
  };
  std::vector<Written> written;
  std::vector<std::string> writtenPaths;
  // Every write on its own copy; the sktool commands of them all in one process
  // (each copy in a folder of its own, as a run of its own would find it).
  struct Pending {
    size_t file;
    const WriteCase* how;
    std::string copy, original;
    int status = 0;
  };
  std::vector<Pending> pending;
  std::vector<std::vector<std::string>> commands;
  std::vector<size_t> commanded;
  for (size_t i = 0; i < files.size(); ++i) {
    for (const WriteCase& c : cases) {
      if (c.knownFaults.count(files[i].relative)) continue;
      Pending& p = pending.emplace_back();
      p.file = i;
      p.how = &c;
      p.copy = sktest::MakeTempDir("copy") + "/" + fs::path(files[i].path).filename().string();
      fs::copy_file(files[i].path, p.copy);
      p.original = sktest::ReadFile(p.copy);
      if (c.write) {
        SCOPED_TRACE(files[i].relative + " / " + c.name);
        p.status = c.write(p.copy);
        continue;
      }
      std::vector<std::string>& words = commands.emplace_back(c.command);
      std::replace(words.begin(), words.end(), std::string("{}"), p.copy);
      commanded.push_back(pending.size() - 1);
    }
  }
  const std::vector<sktest::RunResult> answers = sktest::RunSktoolEach(commands);
  for (size_t k = 0; k < commanded.size(); ++k) {
    Pending& p = pending[commanded[k]];
    SCOPED_TRACE(files[p.file].relative + " / " + p.how->name);
    p.status = RefusalInWords(answers[k]);
  }
  for (const Pending& p : pending) {
    const size_t i = p.file;
    const WriteCase& c = *p.how;
    const std::string& copy = p.copy;
    const std::string& original = p.original;
    const int status = p.status;
    {
      SCOPED_TRACE(files[i].relative + " / " + c.name);
      if (!c.meantFor(files[i].relative)) {
        EXPECT_NE(status, 0) << "a write meant for another format must refuse";
        EXPECT_TRUE(sktest::ReadFile(copy) == original) << "a refused write changed the file";
        continue;
      }
      if (!c.onlyWith.empty() && !before[i].values.count(c.onlyWith)) {
        EXPECT_TRUE(sktest::ReadFile(copy) == original) << "a write with nothing to change changed the file";
        continue;
      }
      const bool xmpKept = status != 0 && status == c.xmpKept;
      if (status != 0 && !xmpKept) {
        // A file the writer cannot take is refused whole.
        EXPECT_TRUE(sktest::ReadFile(copy) == original) << "a failed write (" << status << ") changed the file";
        continue;
      }
      written.push_back({i, &c, copy, xmpKept});
      writtenPaths.push_back(copy);
    }
  }

  const std::vector<Dump> after = ExiftoolDumps(writtenPaths);
  std::map<size_t, std::string> originalHash;
  for (size_t k = 0; k < written.size() && k < after.size(); ++k) {
    const Written& w = written[k];
    const Dump& was = before[w.file];
    const Dump& now = after[k];
    SCOPED_TRACE(files[w.file].relative + " / " + w.how->name);
    // exiftool names a second IIM block IPTC2; the program reads and writes the last.
    std::set<std::string> named;
    // A packet that does not parse stays as it was, to the byte.
    auto kept = [&](const std::string& key) { return w.xmpKept && key.rfind("XMP", 0) == 0; };
    for (const NamedValue& v : w.how->named)
      for (const std::string& key : v.exiftoolKeys) {
        if (kept(key)) continue;
        named.insert(key);
        if (key.rfind("IPTC:", 0) == 0) named.insert("IPTC2" + key.substr(4));
      }
    ExpectOnlyAllowedChanges(was, now, [&](const std::string& key) {
      if (kept(key)) return false;
      if (w.how->companion && w.how->companion(key)) return true;
      return named.count(key) || AlwaysCompanion(key) || NewBlockCompanion(key, was) || ToolkitRewrite(key, was) ||
             ReachableOnceGrown(key, was);
    });
    auto value = [](const Dump& d, const std::string& key) {
      const std::string second = key.rfind("IPTC:", 0) == 0 ? "IPTC2" + key.substr(4) : std::string();
      if (!second.empty() && d.values.count(second)) return d.values.at(second);
      return d.values.count(key) ? d.values.at(key) : std::string();
    };
    // The further images of an MPF segment stay where its offsets say: they move
    // with the image data, as far as the file grew.
    auto number = [&](const Dump& d, const std::string& key) { return std::atoll(value(d, key).c_str()); };
    if (!value(was, "MPImage2:MPImageStart").empty()) {
      const long long grown = number(now, "System:FileSize") - number(was, "System:FileSize");
      EXPECT_EQ(number(now, "MPImage2:MPImageStart"), number(was, "MPImage2:MPImageStart") + grown);
    }
    // A digest that matched the IIM still matches it.
    if (!value(was, "Photoshop:IPTCDigest").empty() &&
        value(was, "Photoshop:IPTCDigest") == value(was, "File:CurrentIPTCDigest")) {
      EXPECT_EQ(value(now, "Photoshop:IPTCDigest"), value(now, "File:CurrentIPTCDigest"));
    }
    // A new Photoshop resolution is the one the file gives.
    if (value(was, "Photoshop:XResolution").empty() && !value(now, "Photoshop:XResolution").empty() &&
        value(was, "IFD0:ResolutionUnit") == "2") {
      EXPECT_EQ(value(now, "Photoshop:XResolution"), value(was, "IFD0:XResolution"));
    }

    // The named values where the file keeps them: embedded, or in the sidecar. A raw
    // file without a packet of its own gets its IIM written in place and its XMP in
    // the sidecar.
    const std::string sidecar = fs::path(w.path).replace_extension(".XMP").string();
    const bool inFile = now.values.count(w.how->named.front().exiftoolKeys.front()) > 0;
    if (!inFile) {
      ASSERT_TRUE(fs::exists(sidecar)) << "neither the file nor a sidecar holds the values";
      const std::vector<Dump> side = ExiftoolDumps({sidecar});
      for (const NamedValue& v : w.how->named) EXPECT_EQ(value(side[0], v.exiftoolKeys.back()), v.value);
      continue;
    }
    const bool namesXMP = std::any_of(w.how->named.begin(), w.how->named.end(), [](const NamedValue& v) {
      return std::any_of(v.exiftoolKeys.begin(), v.exiftoolKeys.end(),
                         [](const std::string& k) { return k.rfind("XMP", 0) == 0; });
    });
    const bool xmpInFile = !namesXMP || files[w.file].relative.rfind("raw/", 0) != 0 ||
                           std::any_of(now.entries.begin(), now.entries.end(),
                                       [](const std::string& e) { return e.rfind("-XMP-", 0) == 0; });
    if (!xmpInFile) {
      ASSERT_TRUE(fs::exists(sidecar)) << "the XMP copy of the values went nowhere";
    }
    const Dump side = xmpInFile ? Dump() : ExiftoolDumps({sidecar})[0];
    auto fromSidecar = [&](const std::string& key) {
      return !xmpInFile && (key.rfind("XMP", 0) == 0 || key.rfind("Xmp.", 0) == 0);
    };
    // exiv2 0.27 reads no CR3.
    const bool exiv2Reads = fs::path(w.path).extension() != ".cr3" && fs::path(w.path).extension() != ".CR3";
    std::vector<std::string> exiv2Keys;
    for (const NamedValue& v : w.how->named) exiv2Keys.insert(exiv2Keys.end(), v.exiv2Keys.begin(), v.exiv2Keys.end());
    const std::map<std::string, std::string> exiv2 = Exiv2Values(w.path, exiv2Keys);
    const std::map<std::string, std::string> exiv2Side =
        xmpInFile ? std::map<std::string, std::string>() : Exiv2Values(sidecar, exiv2Keys);
    for (const NamedValue& v : w.how->named) {
      for (const std::string& key : v.exiftoolKeys)
        if (!kept(key)) {
          EXPECT_EQ(value(fromSidecar(key) ? side : now, key), v.value) << key;
        }
      for (const std::string& key : v.exiv2Keys)
        if (exiv2Reads && !(w.xmpKept && key.rfind("Xmp.", 0) == 0)) {
          const auto& values = fromSidecar(key) ? exiv2Side : exiv2;
          EXPECT_EQ(Degrees(values.count(key) ? values.at(key) : ""), v.value) << key;
        }
    }
    const std::string ext = fs::path(files[w.file].path).extension().string();
    if (IsJPEG(files[w.file].relative)) {
      // The same decoder input gives the same pixels; identify decides otherwise.
      const std::string input = DecoderInput(sktest::ReadFile(w.path));
      if (!input.empty() && input == DecoderInput(sktest::ReadFile(files[w.file].path))) continue;
    }
    if (IsJPEG(files[w.file].relative) || files[w.file].relative.rfind("tiff/", 0) == 0) {
      if (!originalHash.count(w.file)) originalHash[w.file] = PixelHash(files[w.file].path);
      const std::string& hash = originalHash[w.file];
      if (!hash.empty()) {
        EXPECT_EQ(PixelHash(w.path), hash) << "pixels changed";
      }
    }
  }
}

class MetadataFidelity : public ::testing::TestWithParam<int> {};

TEST_P(MetadataFidelity, WritesChangeOnlyWhatTheyName) {
  const std::vector<std::string> all = CameraFiles();
  if (all.empty()) SK_MISSING_TESTDATA();
  const size_t first = size_t(GetParam()) * kGroupSize;
  std::vector<Original> files;
  for (size_t i = first; i < std::min(first + kGroupSize, all.size()); ++i)
    files.push_back({all[i], sktest::TestDataPath(all[i])});
  CheckWrites(files, WriteCases());
}

INSTANTIATE_TEST_SUITE_P(Files, MetadataFidelity, ::testing::ValuesIn(Groups()));

// ---- Fixtures that show single faults ----

std::string BE16(size_t v) { return {char((v >> 8) & 0xFF), char(v & 0xFF)}; }
std::string BE32(size_t v) { return BE16(v >> 16) + BE16(v & 0xFFFF); }

std::string Segment(uint8_t code, const std::string& payload) {
  return std::string{char(0xFF), char(code)} + BE16(payload.size() + 2) + payload;
}

std::string DataSet(uint8_t record, uint8_t number, const std::string& data) {
  return std::string{char(0x1C), char(record), char(number)} + BE16(data.size()) + data;
}

std::string Resource(uint16_t id, const std::string& data) {
  std::string r = "8BIM" + BE16(id) + std::string(2, '\0') + BE32(data.size()) + data;
  if (data.size() & 1) r += '\0';
  return r;
}

std::string SmallJPEG() { return sktest::ReadFile(sktest::FixturePath("jpeg/small.jpg")); }

// The small JPEG with `segments` right behind its SOI, as a file of its own.
std::string FixtureFile(const std::string& name, const std::string& segments) {
  const std::string jpeg = SmallJPEG();
  const std::string path = sktest::MakeTempDir("fixture") + "/" + name;
  sktest::WriteFile(path, jpeg.substr(0, 2) + segments + jpeg.substr(2));
  return path;
}

// The small JPEG with what exiftool writes into it.
std::string ExiftoolFixture(const std::string& name, const std::vector<std::string>& assignments) {
  const std::string path = FixtureFile(name, "");
  std::vector<std::string> argv{"exiftool", "-q", "-overwrite_original"};
  argv.insert(argv.end(), assignments.begin(), assignments.end());
  argv.push_back(path);
  const sktest::RunResult r = sktest::Run(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

std::string Exiftool(const std::string& path, const std::string& tag) { return sktest::ExiftoolValue(path, tag, {"-n"}); }

std::vector<std::string> MarkerOrder(const std::string& jpeg) {
  std::vector<std::string> order;
  size_t p = 2;
  while (p + 4 <= jpeg.size() && uint8_t(jpeg[p]) == 0xFF && uint8_t(jpeg[p + 1]) != 0xDA) {
    const size_t len = (size_t(uint8_t(jpeg[p + 2])) << 8) | uint8_t(jpeg[p + 3]);
    const uint8_t code = uint8_t(jpeg[p + 1]);
    order.push_back(code == 0xED ? "PS" : code == 0xE1 && jpeg.compare(p + 4, 4, "http") == 0 ? "XMP" : "other");
    p += len + 2;
  }
  return order;
}

TEST(MetadataFidelityFixtures, PropertiesDatesAndMarksNobodyNamedStay) {
  const std::string path = ExiftoolFixture(
      "foreign.jpg",
      {"-XMP-iptcExt:LocationCreatedCity=Bern", "-XMP-iptcExt:LocationShownSublocation=Altstadt",
       "-XMP-xmpRights:UsageTerms=Editorial use only", "-XMP-iptcCore:SubjectCode=04000000",
       "-XMP-iptcCore:CreatorWorkEmail=a@example.org", "-XMP-plus:LicensorName=Agency", "-XMP-xmp:Rating=3",
       "-XMP-xmpRights:Marked=False", "-XMP-photoshop:CaptionWriter=Smith, John", "-IPTC:Writer-Editor=Smith, John",
       "-XMP-dc:Title=Title", "-XMP-dc:Title-de=Titel", "-XMP-exif:DateTimeOriginal=2019:05:01 10:00:00",
       "-XMP-exif:DateTimeDigitized=2019:05:01 10:00:01", "-XMP-xmp:CreateDate=2019:05:01 10:00:00",
       "-EXIF:DateTimeOriginal=2019:05:01 10:00:00", "-IPTC:Headline=Old", "-XMP-photoshop:Headline=Old",
       "-IPTC:Keywords=one", "-IPTC:Keywords=two, three", "-Photoshop:IPTCDigest=new"});
  CheckWrites({{"jpeg/foreign.jpg", path}}, WriteCases());
}

TEST(MetadataFidelityFixtures, DigestFollowsTheIIMAndResolutionTheFile) {
  const std::string digest = ExiftoolFixture("digest.jpg", {"-IPTC:Headline=Old", "-Photoshop:IPTCDigest=new"});
  const std::string dpi = ExiftoolFixture(
      "dpi.jpg", {"-EXIF:XResolution=300", "-EXIF:YResolution=300", "-EXIF:ResolutionUnit=inches"});
  CheckWrites({{"jpeg/digest.jpg", digest}, {"jpeg/dpi.jpg", dpi}}, WriteCases());
  ASSERT_EQ(RunSktool({"jpeg-write-iptc", digest, "headline=New"}), 0);
  const std::string now = Exiftool(digest, "-Photoshop:IPTCDigest");
  EXPECT_EQ(now.size(), 32u);
  EXPECT_EQ(now, Exiftool(digest, "-File:CurrentIPTCDigest"));
  ASSERT_EQ(RunSktool({"jpeg-write-iptc", dpi, "headline=New"}), 0);
  EXPECT_EQ(Exiftool(dpi, "-Photoshop:XResolution"), "300");
}

// Photoshop continues a long resource stream in the next APP13 segment: the reader
// joins them, and a write puts the stream back whole, XMP behind it, once.
TEST(MetadataFidelityFixtures, ResourcesSplitOverTwoSegmentsStayOneStream) {
  const std::string iim = DataSet(1, 90, "\x1B%G") + DataSet(2, 0, BE16(4)) + DataSet(2, 80, "Jens Trübig") +
                          DataSet(2, 120, std::string(300, 'c'));
  const std::string plugin(70000, 'p');
  const std::string stream = Resource(1028, iim) + Resource(4000, plugin) + Resource(1034, std::string(1, '\0'));
  const size_t cut = 12 + 8 + 7 + 5 + 4;  // inside the By-line
  const std::string id("Photoshop 3.0\0", 14);
  std::string segments = Segment(0xED, id + stream.substr(0, cut));
  for (size_t at = cut; at < stream.size(); at += 65000)
    segments += Segment(0xED, id + stream.substr(at, 65000));
  const std::string path = FixtureFile("split.jpg", segments);

  KIVPrefs prefs;
  KIVLocalImageInfoRec rec;
  rec.SetPath(path);
  rec.typeCode = kKIVJPEGType;
  ASSERT_EQ(KIVJPEGGetImageInfo(&prefs, &rec, nullptr), 0);
  IPTCRec* read = nullptr;
  ASSERT_EQ(KIVJPEGLoadIPTCBlock(&prefs, &rec, &read, nullptr), 0);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->byline, "Jens Trübig");
  delete read;

  for (const char* headline : {"headline=Test", "headline=Again"}) {
    ASSERT_EQ(RunSktool({"jpeg-write-iptc", path, headline}), 0);
    const std::string file = sktest::ReadFile(path);
    const std::vector<std::string> order = MarkerOrder(file);
    const auto firstPS = std::find(order.begin(), order.end(), "PS");
    ASSERT_NE(firstPS, order.end());
    ASSERT_EQ(std::count(order.begin(), order.end(), "PS"), 2);
    EXPECT_EQ(*(firstPS + 1), "PS") << "the resource stream was split by another segment";
    EXPECT_EQ(std::count(order.begin(), order.end(), "XMP"), 1);
    EXPECT_NE(file.find(plugin.substr(0, 60000)), std::string::npos);
    const std::string all = sktest::ExiftoolOutput({"-a", "-s3", "-IPTC:By-line", "-IPTC:Headline", path});
    EXPECT_EQ(all, std::string("Jens Trübig\n") + (headline + 9) + "\n");
    EXPECT_EQ(Exiv2Value(path, "Iptc.Application2.Byline"), "Jens Trübig");
  }
}

// The XMP wrapper element is optional; a packet that does not parse is kept byte for
// byte, the IIM is still written and the command says what it left.
// The command refuses a photo whose XMP packet does not parse, whole: a new IIM
// beside the old packet would disagree with it.
TEST(MetadataFidelityFixtures, MalformedXMPLeavesTheFileAsItWasAndSaysSo) {
  const std::string ns("http://ns.adobe.com/xap/1.0/\0", 29);
  const std::string rdf =
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
      "xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' photoshop:Credit='Agency'%s</rdf:Description></rdf:RDF>";
  auto packet = [&](const std::string& extra) {
    std::string body = rdf;
    body.replace(body.find("%s"), 2, extra.empty() ? ">" : ">" + extra);
    return "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>" + body + "<?xpacket end='w'?>";
  };
  const std::string bare = FixtureFile("bare.jpg", Segment(0xE1, ns + packet("")));
  ASSERT_EQ(RunSktool({"jpeg-write-iptc", bare, "headline=Test"}), 0);
  EXPECT_EQ(Exiftool(bare, "-XMP-photoshop:Headline"), "Test");
  EXPECT_EQ(Exiftool(bare, "-XMP-photoshop:Credit"), "Agency");

  const std::string broken = packet("<photoshop:Credit>Twice</photoshop:Credit>");
  const std::string path = FixtureFile("duplicate.jpg", Segment(0xE1, ns + broken));
  const std::string before = sktest::ReadFile(path);
  std::vector<std::string> argv{sktest::SktoolPath(), "jpeg-write-iptc", path, "headline=Test"};
  const sktest::RunResult r = sktest::Run(argv);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("XMP packet does not parse"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("duplicate.jpg"), std::string::npos) << r.err;
  EXPECT_TRUE(sktest::ReadFile(path) == before) << "a refused write changed the file";
  EXPECT_EQ(Exiftool(path, "-IPTC:Headline"), "");
}

// A bare relative name works; a file of another format is refused whole.
TEST(MetadataFidelityFixtures, RelativeNamesWorkAndOtherFormatsAreRefused) {
  const std::string path = FixtureFile("relative.jpg", "");
  const std::string dir = fs::path(path).parent_path().string();
  const sktest::RunResult r = sktest::Run(
      {"/bin/sh", "-c", "cd '" + dir + "' && '" + sktest::SktoolPath() + "' jpeg-write-iptc relative.jpg headline=Rel"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Exiftool(path, "-IPTC:Headline"), "Rel");

  const std::string crw = sktest::CopyTestData("raw/canon/Canon_EOS_D30.crw", "copy.crw");
  SK_SKIP_WITHOUT_TESTDATA(crw);
  const std::string before = sktest::ReadFile(crw);
  const sktest::RunResult refused = sktest::Run({sktest::SktoolPath(), "jpeg-write-iptc", crw, "headline=x"});
  EXPECT_NE(refused.exitCode, 0);
  EXPECT_NE(refused.err.find("not a JPEG"), std::string::npos) << refused.err;
  EXPECT_TRUE(sktest::ReadFile(crw) == before);
}

// MPF counts its images' places from its own header: a segment behind it that
// grows moves the images against it, and the offsets follow.
TEST(MetadataFidelityFixtures, MPFImagesStayFoundWhenASegmentBehindGrows) {
  const std::string path = sktest::CopyTestData("jpeg/makernote-stubs/ExifTool.jpg", "mpf.jpg");
  SK_SKIP_WITHOUT_TESTDATA(path);
  const long long start = std::atoll(Exiftool(path, "-MPImage2:MPImageStart").c_str());
  const long long size = std::atoll(Exiftool(path, "-System:FileSize").c_str());
  ASSERT_EQ(RunSktool({"jpeg-write-iptc", path, "caption=" + std::string(300, 'x')}), 0);
  const long long grown = std::atoll(Exiftool(path, "-System:FileSize").c_str()) - size;
  EXPECT_GT(grown, 0);
  EXPECT_EQ(std::atoll(Exiftool(path, "-MPImage2:MPImageStart").c_str()), start + grown);
}

}  // namespace

namespace {

// The program's own save of the given fields, as ProgramSave does it.
int SaveFields(const std::string& path, const std::vector<std::pair<IPTCFieldID, std::string>>& fields) {
  KIVPrefs prefs;
  uint32_t type = kKIVUnknownType;
  if (KIVInit() != kKIVOK || KIVGetType(&prefs, path.c_str(), &type, false, true) != kKIVOK) return -1;
  KIVImageInfoRec* rec = nullptr;
  if (KIVGetDescription(&prefs, path.c_str(), type, &rec) != kKIVOK || !rec) return -1;
  int status = KIVGetImageInfo(&prefs, rec, 1);
  IPTCRec iptc;
  if (status == kKIVOK) status = KIVLoadIPTC(&prefs, rec, &iptc, false, nullptr);
  if (status == kKIVOK) {
    for (const auto& [field, text] : fields) IPTCSetDataSet(&iptc, field, 0, text);
    status = KIVSaveIPTCForImage(&prefs, rec, &iptc, false, false);
  }
  KIVCloseImage(&rec);
  return status;
}

// set-gps on a raw file with a sidecar: the sidecar's GPS follows the file's, and
// the rest of the sidecar keeps its bytes.
TEST(MetadataFidelityFixtures, SidecarGPSFollowsTheFile) {
  const std::string raw = sktest::CopyTestData("raw/sony/Sony_SLT-A55V_truncated.arw", "gps.arw");
  SK_SKIP_WITHOUT_TESTDATA(raw);
  const std::string sidecar = fs::path(raw).replace_extension(".XMP").string();
  const std::string head =
      "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Other Tool 1.0'>\n"
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
      " <rdf:Description rdf:about='uuid:0a1b2c3d' xmlns:exif='http://ns.adobe.com/exif/1.0/'\n"
      "   xmlns:dc='http://purl.org/dc/elements/1.1/'\n";
  const std::string tail =
      "  <dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Title</rdf:li><rdf:li xml:lang='de'>Titel</rdf:li>"
      "</rdf:Alt></dc:title>\n";
  sktest::WriteFile(sidecar, head + "   exif:GPSLatitude='34,0.42317N' exif:GPSLongitude='118,0.1W'>\n" + tail +
                                 " </rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n");
  ASSERT_EQ(RunSktool({"set-gps", raw, "47.5", "8.25"}), 0);
  const std::string now = sktest::ReadFile(sidecar);
  EXPECT_EQ(now.compare(0, head.size(), head), 0) << now;
  EXPECT_NE(now.find(tail), std::string::npos) << now;
  EXPECT_EQ(Exiftool(raw, "-GPS:GPSLatitude"), "47.5");
  EXPECT_EQ(Exiftool(sidecar, "-XMP-exif:GPSLatitude"), "47.5");
  EXPECT_EQ(Exiftool(sidecar, "-XMP-exif:GPSLongitude"), "8.25");
  EXPECT_EQ(Exiftool(sidecar, "-XMP-dc:Title-de"), "Titel");
  EXPECT_EQ(Exiftool(sidecar, "-XMP-x:XMPToolkit"), "Other Tool 1.0");
  EXPECT_EQ(Exiv2Value(sidecar, "Xmp.exif.GPSLatitude"), "47,30.000N");
  EXPECT_EQ(Exiv2Value(sidecar, "Xmp.exif.GPSLongitude"), "8,15.000E");
}

// A TIFF keeps a long text whole in XMP; only its IIM copy is cut, at a character
// boundary, to what IIM allows.
TEST(MetadataFidelityFixtures, TIFFCutsOnlyTheIIMCopyOfALongText) {
  const std::string path = sktest::MakeTempDir("tiff") + "/long.tif";
  ASSERT_EQ(sktest::Run({"convert", "-size", "8x8", "xc:gray", path}).exitCode, 0);
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-IPTC:Headline=Old", "-XMP-photoshop:Headline=Old",
                         path})
                .exitCode,
            0);
  // "ü" takes the 32nd and 33rd bytes: the cut leaves it out whole.
  const std::string credit = "Agence fran\xC3\xA7" "aise de press \xC3\xA0 Z\xC3\xBCrich";
  ASSERT_EQ(SaveFields(path, {{kIPTCCredit, credit}}), kKIVOK);
  EXPECT_EQ(Exiftool(path, "-XMP-photoshop:Credit"), credit);
  EXPECT_EQ(Exiftool(path, "-IPTC:Credit"), credit.substr(0, 31));
  EXPECT_EQ(Exiv2Value(path, "Xmp.photoshop.Credit"), credit);
  EXPECT_EQ(Exiv2Value(path, "Iptc.Application2.Credit"), credit.substr(0, 31));
  const std::string warnings = sktest::ExiftoolOutput({"-validate", "-warning", "-a", path});
  EXPECT_EQ(warnings.find("Credit"), std::string::npos) << warnings;
}

// A TIFF's save changes what it names: the Photoshop digest follows the new IIM,
// a caption and by-line nobody edited invent no IFD0 texts, the GPS keeps its
// precision, and a second save (which first undoes the first) keeps the first's edit.
TEST(MetadataFidelityFixtures, TIFFSaveKeepsWhatItDoesNotEdit) {
  const std::string path = sktest::MakeTempDir("tiff") + "/kept.tif";
  ASSERT_EQ(sktest::Run({"convert", "-size", "8x8", "xc:gray", path}).exitCode, 0);
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-IPTC:Headline=Old", "-IPTC:Caption-Abstract=A caption",
                         "-IPTC:By-line=Jo", "-Photoshop:IPTCDigest=new", "-GPSLatitude=47.123456",
                         "-GPSLatitudeRef=N", "-GPSLongitude=8.654321", "-GPSLongitudeRef=E", path})
                .exitCode,
            0);
  CheckWrites({{"tiff/kept.tif", path}}, WriteCases());
  ASSERT_EQ(SaveFields(path, {{kIPTCHeadline, "First"}}), kKIVOK);
  ASSERT_EQ(SaveFields(path, {{kIPTCCity, "Second"}}), kKIVOK);
  EXPECT_EQ(Exiftool(path, "-IPTC:Headline"), "First");
  EXPECT_EQ(Exiftool(path, "-IPTC:City"), "Second");
  EXPECT_EQ(Exiftool(path, "-Photoshop:IPTCDigest"), Exiftool(path, "-File:CurrentIPTCDigest"));
  EXPECT_EQ(Exiftool(path, "-GPS:GPSLatitude"), "47.123456");
  EXPECT_EQ(Exiftool(path, "-IFD0:ImageDescription"), "");
  EXPECT_EQ(Exiftool(path, "-IFD0:Artist"), "");
}

// A raw file cut short claims image data past its end, where a rewrite would
// append: its save goes to the sidecar, and the file keeps its bytes.
TEST(MetadataFidelityFixtures, RawCutShortKeepsItsBytes) {
  const std::string raw = sktest::CopyTestData("raw/nikon/Nikon_D7100_truncated.nef", "short.nef");
  SK_SKIP_WITHOUT_TESTDATA(raw);
  const std::string original = sktest::ReadFile(raw);
  ASSERT_EQ(SaveFields(raw, {{kIPTCHeadline, "Sidecar only"}}), kKIVOK);
  EXPECT_TRUE(sktest::ReadFile(raw) == original);
  EXPECT_EQ(Exiftool(fs::path(raw).replace_extension(".XMP").string(), "-XMP-photoshop:Headline"), "Sidecar only");
}

}  // namespace

