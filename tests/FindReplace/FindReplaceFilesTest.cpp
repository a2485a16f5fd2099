// Find and Replace over real photos: captions written by exiftool are rewritten and
// read back by exiftool, a RAW+JPEG pair is renamed together, refused names touch
// nothing, a read-only folder stops the run with no temporary name left, and each kind
// of file is either written or named with the reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Document/SKDocAccess.h"
#include "FindReplace/FindRuns.h"
#include "tests/BatchTools/BatchSheet.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool SetCaption(const std::string& path, const std::string& caption, const std::string& headline) {
  return sktest::Run({"exiftool", "-q", "-overwrite_original", "-IPTC:Caption-Abstract=" + caption,
                      "-IPTC:Headline=" + headline, path})
             .exitCode == 0;
}

class FindReplaceFilesTest : public batchtest::BatchSheetTest {
 protected:
  CustomReplaceResult Replace(const std::string& find, const std::string& replace, bool names, int selection = 0) {
    CustomReplaceRequest request;
    request.findInWhat = 1;
    request.findText = find;
    request.replaceText = replace;
    request.findFilenames = names;
    request.findIPTCData = !names;
    request.selectionHandling = selection;
    request.fields = {"Description/Caption"};
    return RunCustomFindReplace(View(), request, [this](const std::string& text) { shown.push_back(text); });
  }
  std::vector<std::string> Selected() {
    std::vector<std::string> names;
    for (unsigned long cell : sheet.Cells())
      if (SKDoc_IsItemSelected(document.get(), cell)) names.push_back(document->ItemName(cell));
    return names;
  }
  std::vector<std::string> shown;
};

TEST_F(FindReplaceFilesTest, CaptionsAreRewrittenCountedAndSelectedAsAsked) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const char* names[] = {"a.jpg", "b.jpg", "c.jpg"};
  const char* captions[] = {"leeks and Leeks", "onions", "more leeks"};
  for (int i = 0; i < 3; ++i) {
    if (!Add(sktest::TestDataPath("jpeg/exif/Canon_EOS_1000D.jpg"), names[i]))
      SK_MISSING("camera test file " << sktest::LastMissingTestData());
    ASSERT_TRUE(SetCaption(folder + names[i], captions[i], "leeks headline"));
  }
  Open({"a.jpg", "b.jpg", "c.jpg"});
  const CustomReplaceResult result = Replace("leeks", "beans", false, 2);
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.report, "Replaced 3 occurrences in 2 photos.");
  EXPECT_EQ(shown, std::vector<std::string>{"Replaced 3 occurrences in 2 photos."});
  const char* expected[] = {"beans and beans", "onions", "more beans"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sktest::ExiftoolValue(folder + names[i], "IPTC:Caption-Abstract"), expected[i]) << names[i];
    EXPECT_EQ(sktest::ExiftoolValue(folder + names[i], "IPTC:Headline"), "leeks headline") << names[i];
  }
  EXPECT_EQ(Selected(), (std::vector<std::string>{"a.jpg", "c.jpg"}));

  const CustomReplaceResult second = Replace("beans", "peas", false, 1);
  EXPECT_EQ(second.report, "Replaced 3 occurrences in 2 photos.");
  EXPECT_EQ(Selected(), std::vector<std::string>{"b.jpg"});
  const CustomReplaceResult none = Replace("cabbage", "x", false, 0);
  EXPECT_EQ(none.report, "The search term(s) were not found.\n\nNothing was replaced.");
  EXPECT_EQ(Selected(), std::vector<std::string>{"b.jpg"});  // handling 0 leaves it
}

TEST_F(FindReplaceFilesTest, APairIsRenamedTogetherAndRefusedNamesTouchNothing) {
  if (!Add(sktest::TestDataPath("jpeg/exif/Apple_iPhone_6.jpg"), "IMG_0001.JPG") ||
      !Add(sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg"), "IMG_0002.jpg") ||
      !Add(sktest::TestDataPath("raw/canon/Canon_EOS_350D_stub.cr2"), "IMG_0001.CR2"))
    SK_MISSING("camera test file " << sktest::LastMissingTestData());
  Open({"IMG_0001.JPG", "IMG_0002.jpg"});
  ASSERT_TRUE(document->ItemHasCompanion(sheet.Cells()[0]));

  for (const char* bad : {"../x", "a/b"}) {
    shown.clear();
    const CustomReplaceResult refused = Replace("IMG", bad, true);
    EXPECT_FALSE(refused.ran) << bad;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("cannot be renamed"), std::string::npos) << shown[0];
    EXPECT_EQ(Listing(folder), (std::vector<std::string>{"IMG_0001.CR2", "IMG_0001.JPG", "IMG_0002.jpg"}));
  }
  const CustomReplaceResult result = Replace("img", "PIC", true);
  EXPECT_EQ(result.report, "Replaced 2 occurrences in 2 photos.");
  // The library gives renamed files the extension case of the file-handling setting.
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"PIC_0001.CR2", "PIC_0001.JPG", "PIC_0002.JPG"}));
}

// Root writes anywhere: the read-only folder is tried as another user through sktool.
TEST(FindReplaceReadOnlyTest, AReadOnlyFolderStopsAtTheFirstPhotoWithNoTemporaryName) {
  // A caption replace too: the save must not answer success over an unchanged file.
  if (::geteuid() != 0) SK_SKIP_ENVIRONMENT("the test needs root to switch to an unprivileged user");
  SK_SKIP_WITHOUT_PROGRAM("setpriv");
  const std::string photo = sktest::TestDataPath("jpeg/iptc/iptc-staff-photographer-example.jpg");
  SK_SKIP_WITHOUT_TESTDATA(photo);
  char pattern[] = "/tmp/sk-findreplace-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  ::chmod(root.c_str(), 0755);
  fs::create_directories(root + "/home");
  ::chmod((root + "/home").c_str(), 0777);
  fs::create_directory(root + "/photos");
  fs::copy_file(photo, root + "/photos/IMG_0001.jpg");
  fs::copy_file(photo, root + "/photos/IMG_0002.jpg");
  ::chmod((root + "/photos/IMG_0001.jpg").c_str(), 0644);
  ::chmod((root + "/photos/IMG_0002.jpg").c_str(), 0644);
  ::chmod((root + "/photos").c_str(), 0555);
  auto asNobody = [&](const std::vector<std::string>& args) { return sktest::RunSktoolAsNobody(root + "/home", args); };
  const std::vector<std::string> before = Listing(root + "/photos");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--find", "IMG", "--replace", "PIC", "--filenames"},
        std::vector<std::string>{"--find", "furrows", "--replace", "rows"}}) {
    std::vector<std::string> full{"find-replace", root + "/photos"};
    full.insert(full.end(), args.begin(), args.end());
    const sktest::RunResult run = asNobody(full);
    EXPECT_NE(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Replacing stopped at \"IMG_0001.jpg\": the photo could not be renamed or saved."),
              std::string::npos)
        << run.out << run.err;
    EXPECT_NE(run.out.find("Nothing was replaced."), std::string::npos) << run.out;
    EXPECT_EQ(Listing(root + "/photos"), before);
  }
  EXPECT_EQ(sktest::ReadFile(root + "/photos/IMG_0001.jpg"), sktest::ReadFile(photo));
  ::chmod((root + "/photos").c_str(), 0755);
  fs::remove_all(root);
}

// sktool find-replace on one photo of each kind, its headline (and a caption it must
// not touch) set by exiftool: the report counts only a file that changed, a photo left
// unwritten is named with the reason and leaves every byte, and the run fails when a
// photo could not be searched or a match could not be written.
TEST(FindReplaceToolTest, EachKindIsWrittenOrNamedWithTheReason) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  struct Case {
    const char* source;
    const char* name;
    const char* tags;     // where exiftool puts the texts: "iim+xmp", "xmp" or "sidecar"
    bool written;         // the file (or its sidecar) takes the replacement
    const char* reason;   // words of the report naming the photo, when not written
    int exitCode;
    size_t cutAt = 0;     // the copy ends after this many bytes (0: whole)
  };
  const Case cases[] = {
      {"jpeg/exif/Canon_EOS_350D.jpg", "a.jpg", "iim+xmp", true, "", 0},
      {"tiff/Canon_5D3_iptc_icc_xmp.tif", "a.tif", "iim+xmp", true, "", 0},
      {"png/pngsuite_ibasn3p08_interlaced.png", "a.png", "xmp", true, "", 0},
      // A raw file keeps its XMP in a sidecar, which alone is written.
      {"raw/canon/Canon_EOS_D30.crw", "a.crw", "sidecar", true, "", 0},
      // The program reads no metadata of a GIF and writes none: named, nothing to fail.
      {"gif/hopper.gif", "a.gif", "xmp", false, "cannot write IPTC/XMP into GIF files", 0},
      // A kind shown as a placeholder, and a JPEG cut inside its EXIF: never searched.
      {"psd/32bit.psb", "a.psb", "iim+xmp", false, "does not read this kind of file", 1},
      {"jpeg/exif/Nikon_D90.jpg", "b.jpg", "iim+xmp", false, "ends inside its EXIF data", 1, 3000},
      // A match in a photo whose XMP packet does not parse is refused in words.
      {"jpeg/progressive/Nikon_D300_progressive.jpg", "c.jpg", "iim", false, "does not parse", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string photo = sktest::CopyTestData(c.source, c.name);
    SK_SKIP_WITHOUT_TESTDATA(photo);
    if (c.cutAt) sktest::WriteFile(photo, sktest::ReadFile(photo).substr(0, c.cutAt));
    const std::string folder = photo.substr(0, photo.rfind('/'));
    const std::string sidecar = photo.substr(0, photo.rfind('.')) + ".xmp";
    const std::string tags = c.tags;
    std::vector<std::string> set{"exiftool", "-q", "-m", "-overwrite_original"};
    if (tags != "xmp") set.insert(set.end(), {"-IPTC:Headline=Alpha Beta", "-IPTC:Caption-Abstract=Alpha caption"});
    if (tags != "iim") set.insert(set.end(), {"-XMP-photoshop:Headline=Alpha Beta", "-XMP-dc:Description=Alpha caption"});
    if (tags == "sidecar") {
      set = {"exiftool", "-q", "-o", sidecar, "-XMP-photoshop:Headline=Alpha Beta", "-XMP-dc:Description=Alpha caption",
             photo};
    } else {
      set.push_back(photo);
    }
    // exiftool refuses the cut JPEG too: it is then searched for nothing it could hold.
    const int peer = sktest::Run(set).exitCode;
    if (c.written) ASSERT_EQ(peer, 0);
    const std::string target = tags == "sidecar" ? sidecar : photo;
    const std::string photoBefore = sktest::ReadFile(photo), targetBefore = sktest::ReadFile(target);
    const sktest::RunResult run = sktest::Run(
        {sktest::SktoolPath(), "find-replace", folder, "--find", "Alpha", "--replace", "Omega", "--field", "Headline"});
    const std::string said = run.out + run.err;
    EXPECT_EQ(run.exitCode, c.exitCode) << said;
    if (c.written) {
      EXPECT_NE(sktest::ReadFile(target), targetBefore);
      EXPECT_EQ(said, "Replaced one occurrence in one photo.\n");
      EXPECT_EQ(sktest::ExiftoolValue(target, "XMP-photoshop:Headline"), "Omega Beta");
      EXPECT_EQ(sktest::ExiftoolValue(target, "XMP-dc:Description"), "Alpha caption");
      if (tags == "iim+xmp") {
        EXPECT_EQ(sktest::ExiftoolValue(target, "IPTC:Headline"), "Omega Beta");
        EXPECT_EQ(sktest::ExiftoolValue(target, "IPTC:Caption-Abstract"), "Alpha caption");
      }
      if (tags == "sidecar") {
        EXPECT_EQ(sktest::ReadFile(photo), photoBefore) << "the raw file itself changed";
      }
    } else {
      EXPECT_EQ(sktest::ReadFile(photo), photoBefore) << said;
      EXPECT_FALSE(fs::exists(sidecar)) << said;
      EXPECT_EQ(said.find("Replaced"), std::string::npos) << said;
      EXPECT_NE(said.find("1 of 1 photo was left unchanged:\n\n" + std::string(c.name) + ": "), std::string::npos)
          << said;
      EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    }
  }
}

// sktool find over a folder: every term, any term, and the file names.
TEST(FindReplaceToolTest, FindPrintsTheMatchingNames) {
  const std::string photo = sktest::CopyTestData("jpeg/iptc/iptc-staff-photographer-example.jpg", "IMG_0001.jpg");
  SK_SKIP_WITHOUT_TESTDATA(photo);
  const std::string folder = photo.substr(0, photo.rfind('/'));
  fs::copy_file(sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg"), folder + "/other.jpg");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"--text", "furrows tractor", "--all-words"}, "IMG_0001.jpg\n"},
      {{"--text", "furrows bicycle", "--all-words"}, ""},
      {{"--text", "furrows bicycle"}, "IMG_0001.jpg\n"},
      {{"--text", "OTHER.JPG", "--filenames"}, "other.jpg\n"},
      {{"--text", "OTHER.JPG", "--filenames", "--case"}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{sktest::SktoolPath(), "find", folder};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const sktest::RunResult run = sktest::Run(argv);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, c.out) << c.args[1];
  }
}

}  // namespace
