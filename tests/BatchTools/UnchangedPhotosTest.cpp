// Delete Metadata and Update IPTC/XMP over tables of real photo copies: what each
// photo ends up holding, read back by exiftool and exiv2 in full, and the closing
// message naming every photo a run left unchanged, with the reason; sktool's exit
// code follows what was written.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "BatchTools/DeleteMetadataDialog.h"
#include "BatchTools/UpdateIptcXmpDialog.h"
#include "Settings/SettingsStore.h"
#include "tests/BatchTools/BatchToolFixture.h"
#include "tests/support/FidelitySupport.h"

namespace sktest {
namespace {

using skfidelity::Dump;

// Every key that differs between the two dumps, outside the file's own facts.
std::vector<std::string> ChangedKeys(const Dump& was, const Dump& now) {
  const skfidelity::Differences d = skfidelity::Compare(was, now);
  std::vector<std::string> keys;
  for (const auto* list : {&d.lost, &d.gained})
    for (const std::string& e : *list) {
      const std::string key = skfidelity::KeyOf(e);
      if (key.rfind("System:", 0) == 0 || key == "ExifTool:ExifToolVersion") continue;
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
  std::sort(keys.begin(), keys.end());
  // The count in exiftool's summary moves with any warning that went away.
  for (const std::string& w : now.warnings)
    if (!was.warnings.count(w) && w.rfind("-ExifTool:Validate=", 0) != 0) keys.push_back("new warning " + w);
  return keys;
}

// The lines of the closing message after its heading.
std::vector<std::string> NamedLines(const std::vector<std::string>& messages) {
  std::vector<std::string> lines;
  for (const std::string& m : messages) {
    size_t at = m.find('\n');
    // The closing message opens with its count ("2 of 5 photos ..."); an error
    // message may quote a refusal's words.
    if (m.empty() || !std::isdigit(static_cast<unsigned char>(m[0])) ||
        (m.find("left unchanged:") == std::string::npos && m.find("not changed as asked:") == std::string::npos))
      continue;
    while (at != std::string::npos) {
      const size_t next = m.find('\n', at + 1);
      const std::string line = m.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
      if (!line.empty()) lines.push_back(line);
      at = next;
    }
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

class UnchangedPhotosTest : public BatchToolFixture {};

// The image description and artist go from IFD0 wherever the file keeps them (a
// JPEG's Exif segment, a TIFF, a Photoshop document's EXIF resource), as the only
// change both peers see; a photo without them and a kind of file the tool cannot
// strip are named and left byte for byte.
TEST_F(UnchangedPhotosTest, DeleteDescriptionAndArtistTakeOnlyThoseEntries) {
  for (const char* tool : {"exiftool", "exiv2", "identify"}) SK_SKIP_WITHOUT_PROGRAM(tool);
  struct Case {
    const char* name;
    const char* source;  // testdata path; "" for the small fixture JPEG
    std::vector<std::string> exiftoolArgs;  // what the set-up writes first
    const char* named;   // the reason the message gives; null: the entries go
  };
  const Case cases[] = {
      {"artist.jpg", "jpeg/exif/Canon_EOS_canon-dslr.jpg", {}, nullptr},
      {"blank.jpg", "jpeg/exif/Canon_PowerShot_G11.jpg", {}, nullptr},
      {"epson.jpg", "jpeg/exif/Epson_PhotoPC_3000Z.jpg", {}, nullptr},
      // A text of four bytes or fewer sits in the entry itself.
      {"built.jpg", "", {"-IFD0:ImageDescription=A caption longer than four bytes", "-IFD0:Artist=Jo",
                         "-IFD0:Copyright=Kept", "-IPTC:Headline=Kept too", "-XMP-dc:Title=And this"}, nullptr},
      {"be.tif", "tiff/ExifTool_BE.tif", {}, nullptr},
      {"stub.psd", "psd/Photoshop_stub.psd", {}, nullptr},
      {"none.jpg", "jpeg/exif/Canon_EOS_350D.jpg", {}, "it holds no image description or artist; nothing to remove"},
      {"a.bmp", "bmp/hopper.bmp", {}, "this tool cannot remove metadata from BMP files"},
  };
  std::vector<std::string> entries;
  for (const Case& c : cases) entries.push_back(c.name + std::string(*c.source ? "=" : "") + c.source);
  CSKDoc* doc = MakeDocument(entries);
  SK_SKIP_WITHOUT_TESTDATA(std::string(doc ? "x" : ""));
  std::vector<Dump> exiftoolBefore, exiv2Before;
  std::vector<std::string> bytes, pixels, expected;
  for (const Case& c : cases) {
    const std::string path = folder + c.name;
    if (!c.exiftoolArgs.empty()) {
      std::vector<std::string> argv{"exiftool", "-q", "-overwrite_original"};
      argv.insert(argv.end(), c.exiftoolArgs.begin(), c.exiftoolArgs.end());
      argv.push_back(path);
      ASSERT_EQ(sktest::Run(argv).exitCode, 0) << c.name;
    }
    exiftoolBefore.push_back(skfidelity::ExiftoolJSONDump(path));
    exiv2Before.push_back(skfidelity::Exiv2Dump(path));
    bytes.push_back(ReadFile(path));
    pixels.push_back(skfidelity::PixelDigest(path));
    if (c.named) expected.push_back(c.name + std::string(": ") + c.named);
    else
      ASSERT_TRUE(exiftoolBefore.back().Has("IFD0:ImageDescription") || exiftoolBefore.back().Has("IFD0:Artist"))
          << c.name;
  }
  std::sort(expected.begin(), expected.end());
  // The document read before the set-up's writes: open it afresh.
  CSKDoc reopened(SettingsStore::Current());
  ASSERT_TRUE(reopened.SetDocumentPath(folder));
  DeleteMetadataDialog dialog(SettingsStore::Current(), &host);
  dialog.m_presetSelection = All(&reopened);
  dialog.OnInitDialog();
  dialog.m_checks[kDeleteTIFFImageDesc].checked = dialog.m_checks[kDeleteTIFFArtist].checked = true;
  dialog.OnBnClickedOnADeleteCheck();
  dialog.OnOK();
  EXPECT_EQ(dialog.m_lastResult, 0);
  EXPECT_EQ(NamedLines(host.messages), expected);
  EXPECT_TRUE(dialog.m_unchanged.AnyNotWritten()) << "the BMP was asked for and not written";
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string path = folder + c.name;
    if (c.named) {
      EXPECT_TRUE(ReadFile(path) == bytes[i]) << "a photo named as left unchanged changed";
      continue;
    }
    std::vector<std::string> allowed;
    for (const char* key : {"IFD0:Artist", "IFD0:ImageDescription"})
      if (exiftoolBefore[i].Has(key)) allowed.push_back(key);
    EXPECT_EQ(ChangedKeys(exiftoolBefore[i], skfidelity::ExiftoolJSONDump(path)), allowed) << "exiftool";
    std::vector<std::string> allowed2;
    for (const char* key : {"Exif.Image.Artist", "Exif.Image.ImageDescription"})
      if (exiv2Before[i].Has(key)) allowed2.push_back(key);
    EXPECT_EQ(ChangedKeys(exiv2Before[i], skfidelity::Exiv2Dump(path)), allowed2) << "exiv2";
    EXPECT_EQ(skfidelity::PixelDigest(path), pixels[i]);
    EXPECT_EQ(ReadFile(path).size(), bytes[i].size()) << "nothing moves";
  }
}

// Each kind alone over one photo that holds them all: only that kind's entries go.
TEST_F(UnchangedPhotosTest, EachKindRemovesExactlyItsKind) {
  for (const char* tool : {"exiftool", "exiv2"}) SK_SKIP_WITHOUT_PROGRAM(tool);
  const std::string profile = TestDataPath("icc/sRGB_icc-profiles-free.icc");
  SK_SKIP_WITHOUT_TESTDATA(profile);
  struct Case {
    DeleteMetadataKind kind;
    std::vector<std::string> groups;  // every changed key starts with one of these ...
    bool exceptGroups;                // ... or with none of them
    const char* mustGo;               // a key that is gone afterwards
  };
  // EXIF takes the maker notes and what exiftool derives from it: everything but the
  // other kinds may change.
  const Case cases[] = {
      {kDeleteExif, {"IPTC", "Iptc.", "XMP-dc:", "XMP-x:", "Xmp.dc.", "ICC", "JFIF:", "Photoshop:", "File:Image"}, true,
       "ExifIFD:DateTimeOriginal"},
      {kDeleteIPTC, {"IPTC:", "Iptc.", "File:CurrentIPTCDigest", "Photoshop:IPTCDigest"}, false, "IPTC:Headline"},
      {kDeleteXMP, {"XMP-", "XMP:", "Xmp."}, false, "XMP-dc:Title"},
      {kDeleteICC, {"ICC_Profile:", "ICC-", "ICC:"}, false, "ICC_Profile:ProfileDescription"},
      {kDeleteTIFFArtist, {"IFD0:Artist", "Exif.Image.Artist"}, false, "IFD0:Artist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kDeleteMetadataKeys[c.kind]);
    CSKDoc* made = MakeDocument({"all.jpg=jpeg/exif/Canon_EOS_350D.jpg"});
    SK_SKIP_WITHOUT_TESTDATA(std::string(made ? "x" : ""));
    const std::string path = folder + "all.jpg";
    ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-IFD0:Artist=Someone Else", "-IPTC:Headline=Head",
                   "-XMP-dc:Title=Title", "-ICC_Profile<=" + profile, path})
                  .exitCode,
              0);
    const Dump was = skfidelity::ExiftoolJSONDump(path), was2 = skfidelity::Exiv2Dump(path);
    ASSERT_TRUE(was.Has(c.mustGo));
    CSKDoc doc(SettingsStore::Current());
    ASSERT_TRUE(doc.SetDocumentPath(folder));
    DeleteMetadataDialog dialog(SettingsStore::Current(), &host);
    dialog.m_presetSelection = All(&doc);
    dialog.OnInitDialog();
    // The dialog starts from the boxes the last case left checked.
    for (OutputButton& check : dialog.m_checks) check.checked = false;
    dialog.m_checks[c.kind].checked = true;
    dialog.OnBnClickedOnADeleteCheck();
    dialog.OnOK();
    EXPECT_EQ(dialog.m_lastResult, 0);
    EXPECT_TRUE(dialog.m_unchanged.empty()) << dialog.m_unchanged.Text(1);
    const Dump now = skfidelity::ExiftoolJSONDump(path);
    EXPECT_FALSE(now.Has(c.mustGo));
    for (const Dump* d : {&was, &was2}) {
      const Dump after = d == &was ? now : skfidelity::Exiv2Dump(path);
      for (const std::string& key : ChangedKeys(*d, after))
        EXPECT_NE(std::any_of(c.groups.begin(), c.groups.end(),
                              [&](const std::string& g) { return key.rfind(g, 0) == 0; }),
                  c.exceptGroups)
            << key;
    }
    host.messages.clear();
  }
}

// The program's own settings kept in the photo's XMP are settings the photo holds:
// where the tool cannot take them out it says so and fails, instead of saying there
// was nothing to remove.
TEST_F(UnchangedPhotosTest, DeletePrefsNamesSettingsItCannotTakeOut) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  CSKDoc* made = MakeDocument({"kept.jpg=jpeg/exif/Canon_EOS_350D.jpg", "plain.jpg=jpeg/exif/Canon_EOS_350D.jpg"});
  SK_SKIP_WITHOUT_TESTDATA(std::string(made ? "x" : ""));
  const std::string packet = folder + "packet.xmp";
  WriteFile(packet,
            "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
            "<rdf:Description rdf:about='' xmlns:skarda='http://ns.vantrell.com/skarda/1.0/' skarda:ColorClass='3'/>"
            "</rdf:RDF></x:xmpmeta>");
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-XMP<=" + packet, folder + "kept.jpg"}).exitCode, 0);
  std::filesystem::remove(packet);
  const std::string kept = ReadFile(folder + "kept.jpg"), plain = ReadFile(folder + "plain.jpg");
  CSKDoc doc(SettingsStore::Current());
  ASSERT_TRUE(doc.SetDocumentPath(folder));
  DeleteMetadataDialog dialog(SettingsStore::Current(), &host);
  dialog.m_presetSelection = All(&doc);
  dialog.OnInitDialog();
  for (OutputButton& check : dialog.m_checks) check.checked = false;
  dialog.m_checks[kDeletePrefs].checked = true;
  dialog.OnBnClickedOnADeleteCheck();
  dialog.OnOK();
  EXPECT_EQ(NamedLines(host.messages),
            (std::vector<std::string>{"kept.jpg: its image settings could not be removed from this JPG file",
                                      "plain.jpg: it holds no image settings; nothing to remove"}));
  EXPECT_TRUE(dialog.m_unchanged.AnyNotWritten());
  EXPECT_TRUE(ReadFile(folder + "kept.jpg") == kept);
  EXPECT_TRUE(ReadFile(folder + "plain.jpg") == plain);
}

// Update IPTC/XMP names each photo it leaves with the reason; a photo written is not
// named. A write the library refuses stops the run, and the photos after it are
// named as not reached.
TEST_F(UnchangedPhotosTest, UpdateNamesEachPhotoItLeaves) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    int code;
    std::vector<std::string> named;
    std::vector<std::string> written;
  };
  const Case cases[] = {
      {"kinds that take no IPTC/XMP, an unreadable file, a file without a picture and a placeholder are passed over",
       {"a.bmp=bmp/hopper.bmp", "b.gif=gif/hopper.gif",
        // An EXIF segment that claims more bytes than the file holds.
        std::string("c.jpg:\xFF\xD8\xFF\xE1\x10\x00" "Exif\0\0MM\0*\0\0\0\x08\0\x01", 22), "d.wav:RIFF",
        "e.jpg=jpeg/exif/Canon_EOS_350D.jpg", "f.jpg=jpeg/makernote-stubs/libexif_canon_makernote_variant_1.jpg"},
       kBatchDone,
       {"a.bmp: this tool cannot write IPTC/XMP into BMP files", "b.gif: this tool cannot write IPTC/XMP into GIF files",
        "c.jpg: it could not be read: the file ends inside its EXIF data (status 4099)",
        "d.wav: the program cannot read this kind of file",
        "f.jpg: it has no image data, only metadata; its metadata was not changed"},
       {"e.jpg"}},
      {"an XMP packet that does not parse stops the run",
       {"a.jpg=jpeg/progressive/Nikon_D300_progressive.jpg", "b.jpg=jpeg/exif/Canon_EOS_350D.jpg"},
       kBatchItemFailed,
       {"a.jpg: its XMP packet does not parse, so its IPTC and XMP cannot both be updated.",
        "b.jpg: not reached: the run stopped at an earlier photo's error"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.messages.clear();
    CSKDoc* doc = MakeDocument(c.files);
    SK_SKIP_WITHOUT_TESTDATA(std::string(doc ? "x" : ""));
    std::vector<std::string> before;
    for (const std::string& f : c.files) before.push_back(ReadFile(folder + f.substr(0, f.find_first_of("=:"))));
    CUpdateIptcXmpDialog dialog(SettingsStore::Current(), &host);
    dialog.m_presetSelection = All(doc);
    dialog.OnInitDialog();
    dialog.OnOK();
    EXPECT_EQ(dialog.m_lastResult, c.code);
    EXPECT_EQ(NamedLines(host.messages), c.named);
    EXPECT_EQ(dialog.m_unchanged.AnyNotWritten(), !c.named.empty());
    for (size_t i = 0; i < c.files.size(); ++i) {
      const std::string name = c.files[i].substr(0, c.files[i].find_first_of("=:"));
      const bool written = std::find(c.written.begin(), c.written.end(), name) != c.written.end();
      EXPECT_EQ(ReadFile(folder + name) != before[i], written) << name;
    }
  }
}

// sktool batch: the message names the photos left, and the exit code is 0 only when
// every photo asked for was written or needed nothing.
class UnchangedPhotosSktool : public ::testing::Test {
 protected:
  // The child keeps its settings apart from this process's.
  void SetUp() override { setenv("XDG_CONFIG_HOME", MakeTempDir("config").c_str(), 1); }
  // A folder of copies: "name=testdata path" or "name:text"; "" when a source is missing.
  static std::string Folder(const std::vector<std::string>& entries) {
    const std::string folder = MakeTempDir("sk") + "/";
    for (const std::string& e : entries) {
      const size_t at = e.find_first_of("=:");
      if (e[at] == ':') {
        WriteFile(folder + e.substr(0, at), e.substr(at + 1));
        continue;
      }
      const std::string from = TestDataPath(e.substr(at + 1));
      if (from.empty()) return std::string();
      WriteFile(folder + e.substr(0, at), ReadFile(from));
    }
    return folder;
  }
};

TEST_F(UnchangedPhotosSktool, FailsWhenAPhotoAskedForWasNotWritten) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> files;
    int exitCode;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {{"delete-metadata", "--desc", "--artist"},
       {"a.bmp=bmp/hopper.bmp", "e.jpg=jpeg/exif/Epson_PhotoPC_3000Z.jpg"},
       1,
       {"a.bmp: this tool cannot remove metadata from BMP files", "result 0"}},
      {{"delete-metadata", "--desc", "--artist"},
       {"n.jpg=jpeg/exif/Canon_EOS_350D.jpg"},
       0,
       {"n.jpg: it holds no image description or artist; nothing to remove", "result 0"}},
      {{"update-iptc-xmp"}, {"g.gif=gif/hopper.gif"}, 1, {"g.gif: this tool cannot write IPTC/XMP into GIF files"}},
      {{"update-iptc-xmp"}, {"w.wav:RIFF"}, 1, {"w.wav: the program cannot read this kind of file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.files[0]);
    const std::string folder = Folder(c.files);
    SK_SKIP_WITHOUT_TESTDATA(folder);
    std::vector<std::string> argv{SktoolPath(), "batch"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    for (const std::string& f : c.files) argv.push_back(folder + f.substr(0, f.find_first_of("=:")));
    const RunResult r = sktest::Run(argv);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    for (const std::string& s : c.said) EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
  }
  // A file the folder's sheet does not show is named, and the others still run.
  const std::string folder = Folder({"e.jpg=jpeg/exif/Epson_PhotoPC_3000Z.jpg", ".hidden.jpg:hello"});
  SK_SKIP_WITHOUT_TESTDATA(folder);
  const std::string before = ReadFile(folder + "e.jpg");
  const RunResult r =
      sktest::Run({SktoolPath(), "batch", "delete-metadata", "--desc", folder + ".hidden.jpg", folder + "e.jpg"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("not changed: " + folder + ".hidden.jpg: it is not a photo file the program can open"),
            std::string::npos)
      << r.out;
  EXPECT_NE(ReadFile(folder + "e.jpg"), before) << "the photo named with it is still written";
}

}  // namespace
}  // namespace sktest
