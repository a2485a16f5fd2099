// Set DPI and the rating remaps over each kind of file they meet: what the peers read
// afterwards (full exiftool and exiv2 dumps before and after, and the pixels) differs
// only in the asked fields, and every file left unchanged is named with the reason.
#include <algorithm>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BatchTools/RemapRatingToColorClassDialog.h"
#include "BatchTools/SetDPIDialog.h"
#include "Document/SKDocAccess.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/SettingsStore.h"
#include "tests/BatchTools/BatchToolFixture.h"
#include "SettingsStoreSupport.h"

namespace sktest {
namespace {

// exiftool's full reading as "-Group:Tag=value" entries (a multi-line value stays one
// entry), without the file system's facts.
std::set<std::string> ExiftoolDump(const std::string& path) {
  std::set<std::string> entries;
  std::istringstream in(ExiftoolOutput({"-a", "-G1", "-n", "-struct", "-args", "-all", path}));
  std::string line, entry;
  auto finish = [&] {
    if (!entry.empty() && entry.rfind("-System:", 0) != 0 && entry.rfind("-ExifTool:ExifToolVersion", 0) != 0)
      entries.insert(entry);
    entry.clear();
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '-' && line.find(':') != std::string::npos && line.find('=') != std::string::npos) {
      finish();
      entry = line;
    } else {
      entry += "\n" + line;
    }
  }
  finish();
  return entries;
}

std::set<std::string> Exiv2Dump(const std::string& path) {
  std::set<std::string> lines;
  std::istringstream in(Run({"timeout", "30", "exiv2", "-q", "-pa", path}).out);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

std::string PixelDigest(const std::string& path) {
  const RunResult r = Run({"identify", "-quiet", "-format", "%#\n", path});
  return r.exitCode == 0 ? r.out : "unreadable";
}

struct PeerView {
  std::set<std::string> exiftool, exiv2;
  std::string pixels;
};
PeerView Read(const std::string& path) { return {ExiftoolDump(path), Exiv2Dump(path), PixelDigest(path)}; }

// The key of an exiftool entry ("Group:Tag") or of an exiv2 line (its first word).
std::string ExiftoolKey(const std::string& entry) { return entry.substr(1, entry.find('=') - 1); }
std::string Exiv2Key(const std::string& line) { return line.substr(0, line.find(' ')); }

// Every entry that went, came or changed has an allowed key; the pixels stay.
void ExpectOnly(const PeerView& was, const PeerView& now, const std::regex& exiftoolAllowed,
                const std::regex& exiv2Allowed, const std::string& what) {
  auto check = [&](const std::set<std::string>& a, const std::set<std::string>& b, const std::regex& allowed,
                   std::string (*key)(const std::string&), const char* peer) {
    std::vector<std::string> diff;
    std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(diff));
    for (const std::string& e : diff)
      EXPECT_TRUE(std::regex_match(key(e), allowed)) << what << ": " << peer << " reads a change it was not asked: " << e;
  };
  check(was.exiftool, now.exiftool, exiftoolAllowed, &ExiftoolKey, "exiftool");
  check(was.exiv2, now.exiv2, exiv2Allowed, &Exiv2Key, "exiv2");
  EXPECT_EQ(was.pixels, now.pixels) << what << ": the pixels changed";
}

const std::regex kResolutionKeys(
    "IFD0:(X|Y)Resolution|IFD0:ResolutionUnit|Photoshop:(X|Y)Resolution|Photoshop:DisplayedUnits(X|Y)|"
    "JFIF:(X|Y)Resolution|JFIF:ResolutionUnit");
const std::regex kExiv2ResolutionKeys("Exif\\.Image\\.(X|Y)Resolution|Exif\\.Image\\.ResolutionUnit");
// The marks, the program's own fields that carry them, and what a metadata save brings.
constexpr char kMarkPattern[] =
    "XMP-xmp:Rating|XMP-xmp:Label|XMP-xmp:MetadataDate|XMP-x:XMPToolkit|XMP-skarda:.*|IPTC:Prefs|"
    "IPTC:CodedCharacterSet|IPTC:ApplicationRecordVersion|File:CurrentIPTCDigest|Photoshop:IPTCDigest";
const std::regex kExiv2MarkKeys(
    "Xmp\\.xmp\\.(Rating|Label|MetadataDate)|Xmp\\.skarda\\..*|Iptc\\.Application2\\.(0x00dd|RecordVersion)|"
    "Iptc\\.Envelope\\.CharacterSet|Exif\\.Image\\.(IPTCNAA|XMLPacket|ImageResources)");

// The ResolutionInfo resource of a Photoshop document given another id: the
// document then has none (the rest of the resource section stays as it was).
std::string WithoutResolutionInfo(std::string psd) {
  auto u32 = [&](size_t at) {
    return (uint32_t(uint8_t(psd[at])) << 24) | (uint32_t(uint8_t(psd[at + 1])) << 16) |
           (uint32_t(uint8_t(psd[at + 2])) << 8) | uint32_t(uint8_t(psd[at + 3]));
  };
  const size_t lengthAt = 30 + u32(26);
  size_t at = lengthAt + 4;
  const size_t end = at + u32(lengthAt);
  while (at + 12 <= end && psd.compare(at, 4, "8BIM") == 0) {
    const size_t name = (uint8_t(psd[at + 6]) + 2) & ~size_t(1);
    const uint32_t size = u32(at + 6 + name);
    if (uint8_t(psd[at + 4]) == 0x03 && uint8_t(psd[at + 5]) == 0xED) psd[at + 4] = 0x1B;  // 1005 -> 7149
    at += 10 + name + size + (size & 1);
  }
  return psd;
}

class BatchFileReportTest : public BatchToolFixture, protected sktest::OwnSettings {};

// Each file alone in its folder: its reading before and after, and what the run
// said of it.
TEST_F(BatchFileReportTest, SetDPIChangesOnlyTheResolutionAndNamesWhatItLeaves) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("exiv2");
  SK_SKIP_WITHOUT_PROGRAM("identify");
  struct Case {
    const char* name;
    const char* source;
    std::function<std::string(std::string)> make;  // the fixture from the source's bytes
    bool inch;
    const char* text;
    const char* reason;  // empty: changed
    const char* read;    // IFD0 X resolution and unit, Photoshop X resolution and unit, as exiftool -n reads
  } cases[] = {
      {"a.psd", "psd/Photoshop_stub.psd", nullptr, true, "300", "", "300\n2\n300\n1\n"},
      {"b.psd", "psd/20110626_213900.psd", nullptr, false, "200", "", "200\n3\n508\n2\n"},
      {"c.psd", "psd/PhaseOne_IQ3_100MP.psd", nullptr, true, "240", "", "240\n2\n240\n1\n"},
      {"d.psd", "psd/Photoshop_stub.psd", &WithoutResolutionInfo, true, "300", "", "300\n2\n300\n1\n"},
      {"e.psd", "psd/8x4x8bit-Grayscale.psd", &WithoutResolutionInfo, false, "100", "", "100\n3\n254\n2\n"},
      {"f.jpg", "jpeg/exif/Canon_EOS_350D.jpg", nullptr, true, "300", "", "300\n2\n-\n-\n"},
      {"g.tif", "tiff/ExifTool_BE.tif", nullptr, false, "118", "", "118\n3\n-\n-\n"},
      {"h.jpg", "jpeg/exif/Nikon_D90.jpg", nullptr, true, "300", "it already holds 300 pixels per inch",
       "300\n2\n-\n-\n"},
      {"i.png", "png/PNG_stub.png", nullptr, true, "300", "it has no EXIF or Photoshop resolution to change",
       "-\n-\n-\n-\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = TestDataPath(c.source);
    SK_SKIP_WITHOUT_TESTDATA(source);
    // The fixture is made before the document reads the folder.
    CSKDoc* doc = c.make ? MakeDocument({std::string(c.name) + ":" + c.make(ReadFile(source))})
                         : MakeDocument({std::string(c.name) + "=" + c.source});
    ASSERT_NE(doc, nullptr);
    const std::string path = folder + c.name;
    const std::string bytes = ReadFile(path);
    const PeerView before = Read(path);
    GetFileHandlingSettings().pixelsPerInch = c.inch;
    host.messages.clear();
    CSetDPIDialog dialog(SettingsStore::Current(), &host);
    dialog.m_presetSelection = All(doc);
    dialog.OnInitDialog();
    dialog.m_resolutionEdit.text = c.text;
    dialog.OnOK();
    EXPECT_EQ(dialog.m_lastResult, 0);
    // A file holding the value already needed nothing; one without the fields failed.
    const bool already = std::string(c.reason).rfind("it already holds", 0) == 0;
    EXPECT_EQ(dialog.Outcome(), *c.reason && !already ? kBatchLeftUnchanged : 0);
    const std::vector<BatchUnchanged>& left = dialog.m_unchanged.Items();
    ASSERT_EQ(left.size(), *c.reason ? 1u : 0u);
    if (*c.reason) {
      EXPECT_EQ(left[0].paths, std::vector<std::string>{path});
      EXPECT_EQ(left[0].reason, c.reason);
      EXPECT_EQ(left[0].nothingToDo, already);
    }
    EXPECT_EQ(ExiftoolValues(path, {"IFD0:XResolution", "IFD0:ResolutionUnit", "Photoshop:XResolution",
                                    "Photoshop:DisplayedUnitsX"},
                             {"-n", "-f"}),
              c.read);
    if (*c.reason) {
      EXPECT_TRUE(ReadFile(path) == bytes) << "a file left unchanged keeps every byte";
      EXPECT_EQ(host.messages, (std::vector<std::string>{"1 of 1 photo was left unchanged:\n\n" +
                                                         std::string(c.name) + ": " + c.reason}));
      continue;
    }
    EXPECT_TRUE(host.messages.empty());
    ExpectOnly(before, Read(path), kResolutionKeys, kExiv2ResolutionKeys, c.name);
    EXPECT_EQ(Exiv2Value(path, "Exif.Image.XResolution"), std::string(c.text) + "/1");
  }
}

// Rating 3 written by another program into each kind of file; the default remap gives
// colour class 3 and rating 0, in the file's metadata, and nothing else changes.
TEST_F(BatchFileReportTest, RemapRatingWritesTheMarksIntoEachKindOfFile) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("exiv2");
  SK_SKIP_WITHOUT_PROGRAM("identify");
  struct Case {
    const char* name;
    const char* source;
    const char* rating;  // written with exiftool first; null: none
    const char* reason;  // empty: changed
  } cases[] = {
      {"a.tif", "tiff/ExifTool_BE.tif", "3", ""},
      {"c.jpg", "jpeg/exif/Canon_EOS_350D.jpg", "3", ""},
      {"d.tif", "tiff/ExifTool_BE.tif", nullptr, "it already has rating 0 and colour class 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string staged = CopyTestData(c.source, c.name);
    SK_SKIP_WITHOUT_TESTDATA(staged);
    // The other program writes before the document reads the folder.
    if (c.rating)
      ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", std::string("-XMP-xmp:Rating=") + c.rating,
                             "-Photoshop:IPTCDigest=new", staged})
                    .exitCode,
                0);
    CSKDoc* doc = MakeDocument({std::string(c.name) + ":" + ReadFile(staged)});
    ASSERT_NE(doc, nullptr);
    const std::string path = folder + c.name;
    if (c.rating) ASSERT_EQ(SKDoc_ItemRating(&KIVPrefs::GetGlobalKIVPrefs(), doc, CellOf(doc, c.name)), 3);
    const std::string bytes = ReadFile(path);
    const PeerView before = Read(path);
    host.messages.clear();
    CRemapRatingToColorClassDialog dialog(SettingsStore::Current(), &host);
    dialog.m_presetSelection = All(doc);
    dialog.OnInitDialog();
    dialog.OnOK();
    EXPECT_EQ(dialog.m_lastResult, 0);
    EXPECT_EQ(dialog.Outcome(), 0);
    const std::vector<BatchUnchanged>& left = dialog.m_unchanged.Items();
    ASSERT_EQ(left.size(), *c.reason ? 1u : 0u);
    if (*c.reason) {
      EXPECT_EQ(left[0].reason, c.reason);
      EXPECT_TRUE(left[0].nothingToDo) << "already so is no failure";
      EXPECT_TRUE(ReadFile(path) == bytes);
      ASSERT_EQ(host.messages.size(), 1u);
      EXPECT_NE(host.messages[0].find(std::string(c.name) + ": " + c.reason), std::string::npos) << host.messages[0];
      continue;
    }
    EXPECT_EQ(ExiftoolValues(path, {"XMP-xmp:Rating", "XMP-skarda:ColorClass"}, {"-n"}), "0\n3\n");
    // A metadata save that makes the file's first Photoshop block brings its standard
    // resources; the copyright flag follows the IPTC copyright notice.
    const bool hadPhotoshop = std::any_of(before.exiftool.begin(), before.exiftool.end(),
                                          [](const std::string& e) { return e.rfind("-Photoshop:", 0) == 0; });
    const std::regex allowed(std::string("(") + kMarkPattern + ")|Photoshop:CopyrightFlag" +
                             (hadPhotoshop ? "" : "|Photoshop:.*"));
    ExpectOnly(before, Read(path), allowed, kExiv2MarkKeys, c.name);
    // A new document over the folder reads the new marks from the file.
    CSKDoc reopened(SettingsStore::Current());
    ASSERT_TRUE(reopened.SetDocumentPath(folder));
    const uint32_t cell = CellOf(&reopened, c.name);
    EXPECT_EQ(SKDoc_ItemRating(&KIVPrefs::GetGlobalKIVPrefs(), &reopened, cell), 0);
    EXPECT_EQ(SKDoc_ItemColorClass(&KIVPrefs::GetGlobalKIVPrefs(), &reopened, cell), 3);
  }
}

// sktool over files named relative to the working folder: one line a file, and a
// non-zero exit when a file that needed the change was left as it was (one that
// already held the value needed none).
TEST(BatchFileReportSktool, NamesEachFileWithWhatItDid) {
  const std::string folder = MakeTempDir("sktool") + "/";
  for (const auto& [name, source] : {std::pair{"a.jpg", "jpeg/exif/Canon_EOS_350D.jpg"},
                                     std::pair{"b.jpg", "jpeg/exif/Nikon_D90.jpg"}}) {
    const std::string from = TestDataPath(source);
    SK_SKIP_WITHOUT_TESTDATA(from);
    WriteFile(folder + name, ReadFile(from));
  }
  WriteFile(folder + "c.txt", "text");
  struct Case {
    std::vector<std::string> files;
    int exit;
    std::vector<std::string> lines;  // the lines after the result
  } cases[] = {
      {{"a.jpg"}, 0, {"changed: " + folder + "a.jpg"}},
      {{"a.jpg", "b.jpg"},
       0,
       {"not changed: " + folder + "a.jpg: it already holds 300 pixels per inch",
        "not changed: " + folder + "b.jpg: it already holds 300 pixels per inch"}},
      {{"c.txt"}, 1, {"not changed: " + folder + "c.txt: the program cannot read this kind of file"}},
  };
  // A home of its own: this process keeps the settings of the cases before open.
  const std::string home = MakeTempDir("home");
  for (const Case& c : cases) {
    std::string command = "cd '" + folder + "' && HOME='" + home + "' XDG_CONFIG_HOME='" + home +
                          "/config' XDG_CACHE_HOME='" + home + "/cache' XDG_DATA_HOME='" + home +
                          "/data' exec timeout 120 '" + SktoolPath() + "' batch set-dpi --res 300";
    for (const std::string& f : c.files) command += " " + f;
    const RunResult r = sktest::Run({"sh", "-c", command});
    EXPECT_EQ(r.exitCode, c.exit) << r.out << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    bool after = false;
    for (std::string line; std::getline(in, line);) {
      if (after) lines.push_back(line);
      if (line.rfind("result ", 0) == 0) after = true;
    }
    EXPECT_EQ(lines, c.lines) << r.out;
  }
  EXPECT_EQ(ExiftoolValue(folder + "a.jpg", "XResolution"), "300");
}

}  // namespace
}  // namespace sktest
