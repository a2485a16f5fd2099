// Renaming, copying, moving and stripping a photo with its companion files: the
// companion naming rules, extension case, name clashes, undo after a failed step,
// deleting metadata (checked with exiftool) and the classic resource-fork blanking.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Foundation/DiskUtils.h"
#include "Foundation/FILEUtils.h"
#include "KIV/KIV.h"
#include "KIV/Formats/KIVFileCopy.h"
#include "KIV/KIVFileOps.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMetadataLoad.h"
#include "Records/KIVPrefs.h"
#include "Settings/PreferencesFileHandling.h"
#include "tests/support/TestSupport.h"
#include "SettingsStoreSupport.h"

namespace {

// ---- A JPEG module whose copy procedure the test controls ----

int gCopyCalls = 0;
// While set, TestCopyFile returns kKIVFileError before it touches a file, which stands for an
// image step that fails after the companions have been handled.
bool gCopyFails = false;

// The count goes up before the failure check, so a failed image step still counts as one call.
// CopyAndMoveWithCompanions relies on that to tell "the image step failed" from "the image step
// was never reached".
int TestCopyFile(KIVPrefs*, KIVImageInfoRec* rec, const char* destination, bool, IPTCRec*, bool move) {
  ++gCopyCalls;
  if (gCopyFails) return kKIVFileError;
  const std::string source = rec->GetFullPath();
  return move ? FILEMoveFile(source.c_str(), destination) : FILECopyFile(source.c_str(), destination);
}

// The real registration runs first and the CopyFile slot is set after it, so the test's procedure
// is the one that stays. The other slots and the status are those of the real module.
int JPEGWithTestCopy(KIVPrefs* prefs, KIVPluginInfo* info, KIVPluginProcs* procs) {
  const int status = KIVJPEGPluginInit(prefs, info, procs);
  procs->CopyFile = TestCopyFile;
  return status;
}

// The first entry alone differs from the library's own modules. The array size is fixed at
// kKIVModuleCount: too many entries would not compile, but too few would silently leave null
// function pointers at the end.
const KIVPluginRegisterFn kRegistrations[kKIVModuleCount] = {
    JPEGWithTestCopy, KIVTIFFPluginInit, KIVPSDPluginInit, KIVBMPPluginInit, KIVPICTPluginInit,
    KIVGIFPluginInit, KIVPNGPluginInit, KIVTGAPluginInit, KIVEPSPluginInit, KIVMOVPluginInit,
    KIVAVIPluginInit, KIVMPEGPluginInit, KIVMP4PluginInit, KIVNEFPluginInit, KIVNRWPluginInit,
    KIVCanon1DTIFPluginInit, KIVPhaseOneTIFPluginInit, KIVCRWPluginInit, KIVCR2PluginInit, KIVRAFPluginInit,
    KIVORFPluginInit, KIVERFPluginInit, KIVMOSPluginInit, KIVPanasonicRAWPluginInit, KIVRW2PluginInit,
    KIVRWLPluginInit, KIVPEFPluginInit, KIVSR2PluginInit, KIVARWPluginInit, KIVSRFPluginInit,
    KIVSinarPluginInit, KIVSRWPluginInit, KIVIIQPluginInit, KIVX3FPluginInit, KIVKodakDCSPluginInit,
    KIVDNGPluginInit, KIVProxyPluginInit,
};

bool Exists(const std::string& path) { return DiskUtils::PathExists(path); }

// The fixture runs the library on kRegistrations and owns one open record at a time. SetUp loads
// the sample bytes; a test then calls MakePhoto for a fresh folder, and must close the previous
// record first because MakePhoto reuses rec.
class FileOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The table has to be in place before KIVInit, which starts the library on it.
    KIVSetRegistrationFunctions(kRegistrations, kKIVModuleCount);
    ASSERT_EQ(KIVInit(), 0);
    gCopyCalls = 0;
    gCopyFails = false;
    // Set for each case because the rename test changes it row by row. The copy rows need upper
    // case, since they expect names such as NEW.XMP.
    GetFileHandlingSettings().useUppercaseExtensions = true;
    const std::string source = sktest::TestDataPath("jpeg/exif/Olympus_E-P3.jpg");
    SK_SKIP_WITHOUT_TESTDATA(source);
    jpeg = sktest::ReadFile(source);
  }
  // GoogleTest runs this after a skipped or failed SetUp too, so rec may still be null here. The
  // image is closed while the library is running, and the table is withdrawn only once the library
  // has ended.
  void TearDown() override {
    KIVCloseImage(&rec);
    KIVTerminate();
    KIVSetRegistrationFunctions(nullptr, 0);
  }

  // IMG_0001.JPG in a new folder with the companions given (name -> appended to the
  // full name), each file holding its own name; "missing:" names are listed only.
  void MakePhoto(const std::vector<std::pair<std::string, bool>>& companions) {
    // A new folder for each call keeps the files of one table row out of the next. The slash at
    // the end lets the tests append bare file names.
    folder = sktest::MakeTempDir("ops") + "/";
    sktest::WriteFile(folder + "IMG_0001.JPG", jpeg);
    ASSERT_EQ(KIVGetDescription(&prefs, (folder + "IMG_0001.JPG").c_str(), kKIVJPEGType, &rec), 0);
    ASSERT_EQ(KIVGetImageInfo(&prefs, rec, 1), 0);
    // The list is emptied and then filled by hand, so it holds exactly the given names in the
    // given order. The rename test later compares it element by element. The companions are
    // written only after KIVGetImageInfo, so that read can't have met them.
    rec->attachedNames.clear();
    rec->attachedCount = 0;
    rec->soundCount = 0;
    for (const auto& [name, appended] : companions) {
      std::string file = name;
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // The 8 cut off below is the length of "missing:".
      const bool missing = file.rfind("missing:", 0) == 0;
      if (missing) file = file.substr(8);
      else sktest::WriteFile(folder + file, file);
      ASSERT_EQ(KIVAttachFileName(rec, file.c_str(), appended), 0);
    }
    // Listing a sidecar by hand must not look like a changed sidecar to the re-read.
    if (rec->hasXMPSidecar) {
      struct stat st {};
      // A sidecar that is only listed has no file, so stat fails and the recorded date and size
      // stay as they were.
      if (stat(KIVGetXMPSidecarPath(rec).c_str(), &st) == 0) {
        rec->GetLocalInfo()->xmpSidecarDate = st.st_mtime;
        rec->GetLocalInfo()->xmpSidecarSize = uint64_t(st.st_size);
      }
    }
  }

  // The sample's bytes serve twice: they are written as the photo, and compared afterwards to show
  // that renaming or copying left the image unchanged.
  std::string jpeg;
  std::string folder;
  KIVPrefs prefs;
  // Closed by TearDown, or by the test itself before the next MakePhoto. It is null until the
  // first photo is opened.
  KIVImageInfoRec* rec = nullptr;
};

// The image's base name is matched without regard to case and the companion keeps its own
// extension, so img_0001.thm becomes Holiday.thm. An appended companion follows the whole image
// name. A SND_ file follows only with the same number and a WAV extension, and keeps its name when
// the image's name does not change.
TEST(FileOpsNames, NewCompanionNames) {
  struct Case {
    bool appended;
    const char* companion;
    const char* oldImage;
    const char* newImage;
    bool renamed;
    const char* expected;
  };
  const Case cases[] = {
      {false, "IMG_0001.XMP", "IMG_0001.CR2", "Holiday.CR2", true, "Holiday.XMP"},
      {true, "IMG_0001.CR2.xmp", "IMG_0001.CR2", "Holiday.CR2", true, "Holiday.CR2.xmp"},
      {false, "img_0001.thm", "IMG_0001.CR2", "Holiday.CR2", true, "Holiday.thm"},
      {false, "IMG_0001_edit.XMP", "IMG_0001.CR2", "Holiday.CR2", false, ""},
      {false, "IMG_0002.XMP", "IMG_0001.CR2", "Holiday.CR2", false, ""},
      {false, "SND_0001.WAV", "IMG_0001.JPG", "NEW.JPG", true, "NEW.WAV"},
      {false, "SND_0001.WAV", "IMG_0001.JPG", "IMG_0001.JPG", true, "SND_0001.WAV"},
      {false, "SND_0002.WAV", "IMG_0001.JPG", "NEW.JPG", false, ""},
      {false, "SND_0001.TXT", "IMG_0001.JPG", "NEW.JPG", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.companion);
    std::string out;
    EXPECT_EQ(GetNewAttachedName(c.appended, c.companion, c.oldImage, c.newImage, out), c.renamed);
    // What `out` holds after a false result is left open, so it is compared only where a new name
    // was made.
    if (c.renamed) {
      EXPECT_EQ(out, c.expected);
    }
  }
}

TEST(FileOpsNames, ExtensionCase) {
  // The settings this case changes are a store's of its own.
  SettingsStore own;
  // Declared after the store it uses, so it is destroyed first and the store outlives it.
  sktest::CurrentStore use(own);
  struct Case {
    const char* name;
    bool upper;
    const char* expected;
  };
  // Only the text after the last dot changes: Holiday.CR2.xmp gives Holiday.CR2.XMP. A dot
  // followed by a slash, a backslash or a tab does not start an extension, so those names come
  // back as they were.
  const Case cases[] = {
      {"Holiday.CR2", false, "Holiday.cr2"}, {"Holiday.CR2.xmp", true, "Holiday.CR2.XMP"},
      {"photo.Jpg", true, "photo.JPG"},      {"noextension", true, "noextension"},
      {"dir.d/name", true, "dir.d/name"},    {"dir.d\\name", false, "dir.d\\name"},
      {"a.b\tc", true, "a.b\tc"},            {"/x/y.tif", true, "/x/y.TIF"},
  };
  for (const Case& c : cases) {
    std::string s = c.name;
    KIVSetExtensionCase(s, c.upper);
    EXPECT_EQ(s, c.expected) << c.name;
  }
  // Without the second argument the function takes the case from this setting, so A.JPG becomes
  // A.jpg.
  GetFileHandlingSettings().useUppercaseExtensions = false;
  std::string s = "A.JPG";
  KIVSetExtensionCase(s);
  EXPECT_EQ(s, "A.jpg");
}

// One rename with the folder's state before and after. In a row with status 0, present[0] must be
// the image's new name, because the test reads the expected record name from it.
struct RenameCase {
  const char* title;
  bool upper;
  bool replace;
  std::vector<std::pair<std::string, bool>> companions;
  std::vector<std::string> occupied;  // files present under new names beforehand
  const char* newName;
  int status;
  // With "=content" the file must hold exactly that text. A bare name ending in .JPG or .jpg must
  // hold the sample's bytes, and another bare name need only exist.
  std::vector<std::string> present;     // afterwards, "name=content" or "name"
  std::vector<std::string> absent;
  std::vector<std::string> listAfter;   // the record's companion list
};

TEST_F(FileOpsTest, RenameMovesCompanionsAsOneUnit) {
  // In the first row the new name Holiday.JPG gives the image Holiday.jpg, but the appended
  // companion is built from the name as given and only its last extension is lowered, hence
  // Holiday.JPG.xmp. In the second, the missing thumbnail drops off the list, while
  // IMG_0001_edit.XMP matches no naming rule and so stays on disk and on the list under its old
  // name.
  const RenameCase cases[] = {
      {"lower-case extensions, only the last extension adjusted", false, false,
       {{"IMG_0001.XMP", false}, {"IMG_0001.JPG.xmp", true}}, {}, "Holiday.JPG", 0,
       {"Holiday.jpg", "Holiday.xmp=IMG_0001.XMP", "Holiday.JPG.xmp=IMG_0001.JPG.xmp"},
       {"IMG_0001.JPG", "IMG_0001.XMP", "IMG_0001.JPG.xmp"}, {"Holiday.xmp", "Holiday.JPG.xmp"}},
      {"upper case, sound and missing thumbnail", true, false,
       {{"SND_0001.WAV", false}, {"missing:IMG_0001.THM", false}, {"IMG_0001_edit.XMP", false}}, {}, "NEW.jpg", 0,
       {"NEW.JPG", "NEW.WAV=SND_0001.WAV", "IMG_0001_edit.XMP"}, {"SND_0001.WAV", "IMG_0001.JPG"},
       {"NEW.WAV", "IMG_0001_edit.XMP"}},
      {"a companion's new name is taken: nothing moves", true, false,
       {{"IMG_0001.THM", false}, {"IMG_0001.XMP", false}}, {"NEW.XMP"}, "NEW.JPG", 5,
       {"IMG_0001.JPG", "IMG_0001.THM=IMG_0001.THM", "IMG_0001.XMP=IMG_0001.XMP", "NEW.XMP=occupied"},
       {"NEW.JPG", "NEW.THM"}, {"IMG_0001.THM", "IMG_0001.XMP"}},
      {"replacing a taken companion name", true, true, {{"IMG_0001.XMP", false}}, {"NEW.XMP"}, "NEW.JPG", 0,
       {"NEW.JPG", "NEW.XMP=IMG_0001.XMP"}, {"IMG_0001.JPG", "IMG_0001.XMP"}, {"NEW.XMP"}},
      {"the image's new name is taken", true, false, {{"IMG_0001.XMP", false}}, {"NEW.JPG"}, "NEW.JPG", 5,
       {"IMG_0001.JPG", "IMG_0001.XMP", "NEW.JPG=occupied"}, {"NEW.XMP"}, {"IMG_0001.XMP"}},
      {"replacing the image's taken name", true, true, {}, {"NEW.JPG"}, "NEW.JPG", 0, {"NEW.JPG"},
       {"IMG_0001.JPG"}, {}},
  };
  for (const RenameCase& c : cases) {
    SCOPED_TRACE(c.title);
    GetFileHandlingSettings().useUppercaseExtensions = c.upper;
    KIVCloseImage(&rec);
    MakePhoto(c.companions);
    // Written after MakePhoto, which creates the folder these names have to clash in.
    for (const std::string& name : c.occupied) sktest::WriteFile(folder + name, "occupied");
    // Taken before the call, since a successful rename changes the record's path; a failed one
    // must leave it equal to this.
    const std::string oldPath = rec->GetFullPath();

    EXPECT_EQ(KIVRenameFile(&prefs, rec, c.replace, c.newName), c.status);

    for (const std::string& p : c.present) {
      // Without an '=' the search gives npos, and the substr below then returns the whole entry as
      // the name.
      const size_t eq = p.find('=');
      const std::string name = p.substr(0, eq);
      ASSERT_TRUE(Exists(folder + name)) << name;
      // The length check comes first because size() - 4 would wrap round for a shorter name and
      // substr would throw. Holiday.JPG.xmp does not count as an image, as only the last four
      // characters are looked at.
      const bool isImage = name.size() > 4 && (name.substr(name.size() - 4) == ".JPG" ||
                                               name.substr(name.size() - 4) == ".jpg");
      if (eq != std::string::npos) {
        EXPECT_EQ(sktest::ReadFile(folder + name), p.substr(eq + 1)) << name;
      } else if (isImage) {
        EXPECT_EQ(sktest::ReadFile(folder + name), jpeg) << name;
      }
    }
    for (const std::string& name : c.absent) EXPECT_FALSE(Exists(folder + name)) << name;
    EXPECT_EQ(rec->attachedNames, c.listAfter);
    // The count is kept apart from the vector, so a rename that drops or restores names has to
    // update both.
    EXPECT_EQ(rec->attachedCount, int16_t(c.listAfter.size()));
    if (c.status == 0) EXPECT_EQ(rec->GetFileName(), c.present[0].substr(0, c.present[0].find('=')));
    else EXPECT_EQ(rec->GetFullPath(), oldPath);
  }

  // A new name never leads out of the folder.
  KIVCloseImage(&rec);
  MakePhoto({{"IMG_0001.XMP", false}});
  // Replacing is allowed here, so the refusal can't come from a name clash; it has to come from
  // the name itself.
  for (const char* name : {"../escape.JPG", "sub/x.JPG", "..", ""})
    EXPECT_EQ(KIVRenameFile(&prefs, rec, true, name), 1) << name;
  EXPECT_EQ(KIVRenameFile(&prefs, nullptr, false, "x.JPG"), 1);
  EXPECT_TRUE(Exists(folder + "IMG_0001.JPG"));
  EXPECT_TRUE(Exists(folder + "IMG_0001.XMP"));
}

// One copy or move into a fresh destination folder. `sounds` decides whether the WAV goes along,
// and `imageFails` is handed to TestCopyFile through gCopyFails.
struct CopyCase {
  const char* title;
  bool move;
  bool sounds;
  bool imageFails;
  std::vector<std::string> occupied;  // in the destination beforehand
  int status;
  std::vector<std::string> inDestination;
  std::vector<std::string> notInDestination;
  std::vector<std::string> inSource;
  std::vector<std::string> notInSource;
};

TEST_F(FileOpsTest, CopyAndMoveWithCompanions) {
  // The last companion is listed but never written, so it must not turn up in the destination,
  // must not make the copy fail, and must be off the list afterwards, even in the rows that end in
  // an error.
  const std::vector<std::pair<std::string, bool>> companions = {
      {"IMG_0001.XMP", false}, {"IMG_0001.THM", false}, {"SND_0001.WAV", false}, {"missing:IMG_0001.JPG.xmp", true}};
  // The failing rows pin down the undo. A failed move brings back companions already moved; a
  // failed copy removes the copies it made, but a name that was there before, NEW.XMP in the last
  // row, must still exist.
  const CopyCase cases[] = {
      {"copy with sounds", false, true, false, {}, 0, {"NEW.JPG", "NEW.XMP", "NEW.THM", "NEW.WAV"}, {"NEW.JPG.xmp"},
       {"IMG_0001.JPG", "IMG_0001.XMP", "IMG_0001.THM", "SND_0001.WAV"}, {}},
      {"copy without sounds", false, false, false, {}, 0, {"NEW.JPG", "NEW.XMP", "NEW.THM"}, {"NEW.WAV"},
       {"IMG_0001.JPG", "SND_0001.WAV"}, {}},
      {"move", true, true, false, {}, 0, {"NEW.JPG", "NEW.XMP", "NEW.THM", "NEW.WAV"}, {},
       {}, {"IMG_0001.JPG", "IMG_0001.XMP", "IMG_0001.THM", "SND_0001.WAV"}},
      {"move whose companion cannot go: the image stays, the others come back", true, true, false, {"NEW.THM"},
       kFILEMoveErr, {"NEW.THM"}, {"NEW.JPG", "NEW.XMP", "NEW.WAV"},
       {"IMG_0001.JPG", "IMG_0001.XMP", "IMG_0001.THM", "SND_0001.WAV"}, {}},
      {"move whose image step fails: companions come back", true, true, true, {}, kKIVFileError, {},
       {"NEW.JPG", "NEW.XMP", "NEW.THM", "NEW.WAV"}, {"IMG_0001.JPG", "IMG_0001.XMP", "IMG_0001.THM", "SND_0001.WAV"},
       {}},
      {"copy whose image step fails: the copies it made are removed", false, true, true,
       {"NEW.XMP"}, kKIVFileError, {"NEW.XMP"}, {"NEW.JPG", "NEW.THM", "NEW.WAV"},
       {"IMG_0001.JPG", "IMG_0001.XMP", "IMG_0001.THM", "SND_0001.WAV"}, {}},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.title);
    KIVCloseImage(&rec);
    MakePhoto(companions);
    const std::string destination = sktest::MakeTempDir("dest") + "/";
    for (const std::string& name : c.occupied) sktest::WriteFile(destination + name, "occupied");
    gCopyFails = c.imageFails;
    gCopyCalls = 0;

    // Only the image's destination is given. The companions' names follow from it, so IMG_0001.XMP
    // arrives as NEW.XMP and SND_0001.WAV as NEW.WAV.
    EXPECT_EQ(KIVCopyFile(&prefs, rec, (destination + "NEW.JPG").c_str(), false, nullptr, c.sounds, c.move),
              c.status);

    for (const std::string& name : c.inDestination) EXPECT_TRUE(Exists(destination + name)) << name;
    for (const std::string& name : c.notInDestination) EXPECT_FALSE(Exists(destination + name)) << name;
    for (const std::string& name : c.inSource) EXPECT_TRUE(Exists(folder + name)) << name;
    for (const std::string& name : c.notInSource) EXPECT_FALSE(Exists(folder + name)) << name;
    // A move never replaces; a copy replaces as a plain file copy does.
    for (const std::string& name : c.occupied) {
      if (c.move) {
        EXPECT_EQ(sktest::ReadFile(destination + name), "occupied") << name;
      }
    }
    if (c.status == 0) {
      EXPECT_EQ(sktest::ReadFile(destination + "NEW.JPG"), jpeg);
      // Each companion was written with its own old name as content, so this shows which file
      // arrived under the new name.
      EXPECT_EQ(sktest::ReadFile(destination + "NEW.XMP"), "IMG_0001.XMP");
    }
    // The companion that was gone is no longer listed.
    for (const std::string& name : rec->attachedNames) EXPECT_NE(name, "IMG_0001.JPG.xmp");
    // Companions go before the image: when one can't be moved, the image's copy procedure is never
    // called. In the other rows, failed or not, it is called exactly once.
    EXPECT_EQ(gCopyCalls, c.status == kFILEMoveErr ? 0 : 1);
  }
  EXPECT_EQ(KIVCopyFile(&prefs, rec, nullptr, false, nullptr, false, false), 1);
  // The flag before the IPTC record is on but the record is null, and this combination is refused.
  EXPECT_EQ(KIVCopyFile(&prefs, rec, (folder + "X.JPG").c_str(), true, nullptr, false, false), 1);
}

TEST_F(FileOpsTest, DeleteMetadataStripsFileAndSidecar) {
  const std::string source = sktest::TestDataPath("jpeg/sidecar/IMG_5910.jpg");
  SK_SKIP_WITHOUT_TESTDATA(source);
  struct Case {
    bool exif, iptc, xmp;
    const char* expected;  // EXIF Make, IPTC By-line, XMP in the file, as exiftool reads them
    bool sidecarKept;
  };
  // Removing EXIF alone leaves IPTC, XMP and the sidecar in place. Removing IPTC and XMP leaves
  // the EXIF make and takes the sidecar away too.
  const Case cases[] = {
      {true, false, false, "-\nPatrik\nyes\n", true},
      {false, true, true, "Canon\n-\n-\n", false},
  };
  for (const Case& c : cases) {
    KIVCloseImage(&rec);
    folder = sktest::MakeTempDir("del") + "/";
    const std::string path = folder + "IMG_5910.jpg";
    sktest::WriteFile(path, sktest::ReadFile(source));
    // Cutting the last three characters turns the sample's "jpg" into "xmp", the sidecar stored
    // next to it.
    sktest::WriteFile(folder + "IMG_5910.xmp", sktest::ReadFile(source.substr(0, source.size() - 3) + "xmp"));
    ASSERT_EQ(KIVGetDescription(&prefs, path.c_str(), kKIVJPEGType, &rec), 0);
    ASSERT_EQ(KIVGetImageInfo(&prefs, rec, 1), 0);
    // If the read did not list the sidecar, it is attached by hand with its present date and size,
    // for the same reason as in MakePhoto.
    if (!rec->hasXMPSidecar) {
      ASSERT_EQ(KIVAttachFileName(rec, "IMG_5910.xmp", false), 0);
      struct stat st {};
      stat((folder + "IMG_5910.xmp").c_str(), &st);
      rec->GetLocalInfo()->xmpSidecarDate = st.st_mtime;
      rec->GetLocalInfo()->xmpSidecarSize = uint64_t(st.st_size);
    }
    ASSERT_EQ(KIVDeleteMetadata(&prefs, rec, c.exif, c.iptc, c.xmp, false, false, false, false), 0);
    // With -f exiftool prints "-" for a tag that is not there, so each tag always gives one line.
    // The XMP query below leaves -f out, so that empty output means no XMP at all.
    std::string tags = sktest::Run({"exiftool", "-s3", "-f", "-EXIF:Make", "-IPTC:By-line", path}).out;
    tags += sktest::Run({"exiftool", "-s3", "-XMP:all", path}).out.empty() ? "-\n" : "yes\n";
    EXPECT_EQ(tags, c.expected);
    EXPECT_EQ(Exists(folder + "IMG_5910.xmp"), c.sidecarKept);
    // The record was read again from the stripped file.
    EXPECT_TRUE(rec->infoRead);
    // Decoding the whole file shows that taking the metadata out did not damage the image data.
    EXPECT_EQ(sktest::Run({"djpeg", "-fast", path}).exitCode, 0);
  }
  EXPECT_EQ(KIVDeleteMetadata(&prefs, nullptr, true, true, true, true, true, true, true), 1);
}

// A classic resource fork holding an ANPA 10000 resource among others.
std::vector<uint8_t> MakeFork(const std::string& iim) {
  // The fork is 256 zero bytes, and fields not written below rely on that. The IPTC bytes start at
  // 16 + 7 + 4 = 27 and must end before the map at 128, so `iim` can be at most 101 bytes long.
  std::vector<uint8_t> f(256, 0);
  // Resource forks are big-endian: the first byte takes the top eight bits, so 128 is stored as 00
  // 00 00 80.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (24 - 8 * i));
  };
  auto put16 = [&](size_t at, uint16_t v) {
    f[at] = uint8_t(v >> 8);
    f[at + 1] = uint8_t(v);
  };
  const uint32_t dataOffset = 16, mapOffset = 128;
  // Data: a 'TEXT' resource, then the IPTC block.
  put32(dataOffset, 3);
  f[dataOffset + 4] = 'a', f[dataOffset + 5] = 'b', f[dataOffset + 6] = 'c';
  // The TEXT resource before it takes a four-byte length word and three bytes of data. Offsets of
  // resources count from the start of the data area.
  const uint32_t iptcAt = 7;
  put32(dataOffset + iptcAt, uint32_t(iim.size()));
  for (size_t i = 0; i < iim.size(); ++i) f[dataOffset + iptcAt + 4 + i] = uint8_t(iim[i]);
  const uint32_t dataLength = iptcAt + 4 + uint32_t(iim.size());
  // The fork's header is four words: data offset, map offset, data length and map length. The map
  // is declared as 100 bytes, so it ends at 228, inside the 256.
  put32(0, dataOffset);
  put32(4, mapOffset);
  put32(8, dataLength);
  put32(12, 100);
  put16(mapOffset + 24, 28);  // type list right after the header fields
  // Counts in the map are stored less one, so 1 means two types here and the 0 in each type entry
  // means one resource.
  put16(mapOffset + 28, 1);   // two types
  const size_t typeList = mapOffset + 28;
  put32(typeList + 2, 0x54455854);  // 'TEXT'
  put16(typeList + 6, 0);
  // Reference lists are found from the start of the type list: 2 bytes of count plus two entries
  // of 8 make 18. One reference takes 12 bytes, so the ANPA list starts at 30.
  put16(typeList + 8, 18);
  put32(typeList + 10, 0x414E5041);  // 'ANPA'
  put16(typeList + 14, 0);
  put16(typeList + 16, 30);
  put16(typeList + 18, 128);  // TEXT id 128, data at 0
  // 0xFFFF as the name offset says that the resource has no name.
  put16(typeList + 20, 0xFFFF);
  put16(typeList + 30, 10000);  // ANPA id 10000
  put16(typeList + 32, 0xFFFF);
  // This word is one attribute byte, left at 0, followed by a 24-bit data offset. The offset must
  // therefore stay below 2^24 or it would spill into the attributes.
  put32(typeList + 34, iptcAt);
  return f;
}

TEST(FileOpsResourceFork, BlanksOnlyTheIPTCResource) {
  // The length is given because the literal contains a zero byte, at which the plain constructor
  // would stop: five header bytes and "hello" make 10.
  const std::string iim = std::string("\x1C\x02\x78\x00\x05hello", 10);
  std::vector<uint8_t> fork = MakeFork(iim);
  uint8_t* block = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(KIVParseResourceForkIPTC(fork.data(), fork.size(), &block, &length), 0);
  ASSERT_EQ(std::string(reinterpret_cast<char*>(block), length), iim);
  // The parser hands over a block of its own, which the caller releases with free.
  std::free(block);

  const std::vector<uint8_t> before = fork;
  ASSERT_EQ(KIVBlankResourceForkIPTC(fork.data(), fork.size()), 0);
  EXPECT_EQ(fork.size(), before.size());
  // Bytes that were already zero can't show up here, and an empty list would pass the loops below.
  // That the resource is really gone is shown by parsing the fork again.
  std::vector<size_t> changed;
  for (size_t i = 0; i < fork.size(); ++i)
    if (fork[i] != before[i]) changed.push_back(i);
  for (size_t i : changed) EXPECT_EQ(fork[i], 0) << i;
  // id and name offset of the reference, the length word and the data bytes.
  const size_t ref = 128 + 28 + 30;
  for (size_t i : changed)
    EXPECT_TRUE((i >= ref && i < ref + 4) || (i >= 16 + 7 && i < 16 + 7 + 4 + iim.size())) << i;
  EXPECT_EQ(fork[16 + 4], 'a');  // the other resource is untouched

  // Cleared because it still holds the address freed above. A fork without an IPTC resource parses
  // with status 0 and a null block, whereas blanking it a second time gives 1.
  block = nullptr;
  ASSERT_EQ(KIVParseResourceForkIPTC(fork.data(), fork.size(), &block, &length), 0);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(KIVBlankResourceForkIPTC(fork.data(), fork.size()), 1);

  // Damaged forks are refused and left as they were.
  for (size_t cut : {size_t(0), size_t(8), size_t(140), size_t(200)}) {
    // The cuts leave nothing, half a header, part of the map's header, and 200 bytes. The last
    // still holds both references, which end at 198, but falls short of the map's declared end at
    // 228, so the declared lengths have to be checked as well.
    std::vector<uint8_t> broken = MakeFork(iim);
    broken.resize(cut);
    const std::vector<uint8_t> copy = broken;
    EXPECT_NE(KIVBlankResourceForkIPTC(broken.data(), broken.size()), 0) << cut;
    EXPECT_EQ(broken, copy);
  }
}

}  // namespace
