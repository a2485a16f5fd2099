/*
 * Runs whole copy jobs over documents made of test photos and checks which files end up where. The
 * first fixture writes the destination to the preferences and then runs the job's body on the
 * test's own thread, so the files and the error code can be checked as soon as Run returns.
 * SetDestination has to come before Run, because the job reads those preferences. The second
 * fixture starts the command-line tool as an unprivileged user, to test folders whose permissions
 * would not hold root back.
 */
#include "Output/CopyPhotosThread.h"

#include <sys/stat.h>

#include "Cache/CCachedImage.h"
#include "Cache/SKCache.h"
#include "Document/SKDocAccess.h"
#include "Foundation/CProgressInfo.h"
#include "Records/KIVPrefs.h"
#include "OutputJobFixture.h"

namespace fs = std::filesystem;

namespace {

class CopyPhotosThreadTest : public sktest::OutputJobFixture {
 protected:
  // Stores the destination settings the job reads.
  static void SetDestination(int type, const std::string& folderOrTemplate, const std::string& parent = "") {
    CPreferences* preferences = CPreferences::GetPreferences();
    preferences->SetInt("CopyDestinationType", type);
    // All the paths are written on every call, and those that do not belong to the type are
    // blanked. A folder from an earlier case thus cannot leak into the next.
    preferences->SetString("CopyLastDestPath", type == 3 ? folderOrTemplate : "");
    preferences->SetString("CopyCreateSubfolderPath", type == 1 ? folderOrTemplate : "");
    preferences->SetString("CopyToParentFolderPath", parent);
    preferences->SetString("CopyToFolderPath", type == 2 ? folderOrTemplate : "");
  }
  // Runs the body on this thread; the error code.
  int Run(CSKDoc* doc, const std::vector<uint32_t>& cells, bool rename = false, const std::string& tmpl = "",
          CopyDestinations* destinations = nullptr) {
    CProgressState state;
    CopyPhotosThread job(GetCopySettings(), KIVPrefs::GetGlobalKIVPrefs(), doc, 0, false, rename, tmpl, false, false,
                         -1, cells, "", destinations);
    // The job reports through this pointer, so it is set before the body runs; the error code is
    // read from the same object afterwards.
    job.m_dialog = &state;
    job();
    return state.GetErrorCode();
  }
};

TEST_F(CopyPhotosThreadTest, EachDestinationTypeStaysInsideItsFolder) {
  struct Case {
    const char* what;
    int type;
    std::string setting;   // template or picked folder
    bool parent;           // type 2: a parent folder
    std::string relative;  // where the copy of a.jpg lands, under the photo's folder or the parent/picked folder
  };
  const std::string picked = sktest::MakeTempDir("picked");
  // In the photo's own folder the name a.jpg is taken by the photo itself, so the copy becomes
  // "aA.jpg". In the third case each ".." turns into "-", which makes "..\..\x" the folder "-/-/x"
  // below the photo's folder instead of a path that climbs out of it.
  const std::vector<Case> cases{
      {"own folder", 0, "", false, "aA.jpg"},
      {"sub-folder with a backslash", 1, "sub\\deeper", false, "sub/deeper/a.jpg"},
      {"dot-dot stays inside", 1, "..\\..\\x", false, "-/-/x/a.jpg"},
      {"named folder in a parent", 2, "named", true, "named/a.jpg"},
      {"picked folder", 3, picked, false, "a.jpg"},
  };
  for (const Case& c : cases) {
    std::string folder;
    CSKDoc* doc = MakeDocument({"a.jpg"}, &folder);
    ASSERT_NE(doc, nullptr);
    const std::string parent = c.parent ? sktest::MakeTempDir("parent") : "";
    SetDestination(c.type, c.setting, parent);
    CopyDestinations destinations;
    EXPECT_EQ(Run(doc, Cells(doc), false, "", &destinations), 0) << c.what;
    // The photo's folder already ends in a slash, while the parent and the picked folder need one
    // added.
    const std::string base = c.type == 2 ? parent + "/" : c.type == 3 ? picked + "/" : folder;
    EXPECT_TRUE(fs::exists(base + c.relative)) << c.what;
    EXPECT_TRUE(fs::exists(folder + "a.jpg")) << c.what;
    ASSERT_EQ(destinations.Paths().size(), 1u) << c.what;
  }
}

TEST(CopyPhotosSafeFolder, DotComponentsAndSeparators) {
  // A component that is just "." or ".." becomes "-". Backslashes separate like slashes, leading
  // slashes are dropped, and a colon or tab turns into "-", so "/abs\x:y" gives "abs/x-y". The
  // result can be empty, as for "//".
  EXPECT_EQ(MakeSafeRelativeFolder(".."), "-");
  EXPECT_EQ(MakeSafeRelativeFolder("a/../b"), "a/-/b");
  EXPECT_EQ(MakeSafeRelativeFolder("/abs\\x:y"), "abs/x-y");
  EXPECT_EQ(MakeSafeRelativeFolder("./a\tb"), "-/a-b");
  EXPECT_EQ(MakeSafeRelativeFolder("//"), "");
}

TEST_F(CopyPhotosThreadTest, AnEmptyExpansionStopsWithErrorSixAndKeepsEarlierCopies) {
  std::string folder;
  CSKDoc* doc = MakeDocument({"a.jpg=jpeg/exif/Canon_EOS_350D.jpg", "b.jpg", "c.jpg=jpeg/exif/Nikon_D90.jpg"}, &folder);
  if (!doc) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  SetDestination(1, "{model}");
  // The template expands to nothing for b.jpg, which has no camera model, and the job stops there
  // with 6. By then a.jpg is copied, while c.jpg is never reached although it has a model.
  EXPECT_EQ(Run(doc, Cells(doc)), 6);
  std::vector<std::string> copies;
  // The copies lie in sub-folders of the photos' folder. Since that path ends in a slash, its
  // parent_path is the folder itself, so the condition leaves out the originals directly inside
  // it.
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().parent_path() != fs::path(folder).parent_path())
      copies.push_back(entry.path().filename().string());
  EXPECT_EQ(copies, std::vector<std::string>{"a.jpg"});
}

TEST_F(CopyPhotosThreadTest, ASequenceOverFivePhotosAdvancesTheGlobalSequenceByFiveOnce) {
  CSKDoc* doc = MakeDocument({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"});
  ASSERT_NE(doc, nullptr);
  const std::string picked = sktest::MakeTempDir("picked");
  SetDestination(3, picked);
  EXPECT_EQ(Run(doc, Cells(doc), true, "Trip_{seqn}"), 0);
  EXPECT_EQ(Listing(picked), (std::vector<std::string>{"Trip_001.JPG", "Trip_002.JPG", "Trip_003.JPG",
                                                       "Trip_004.JPG", "Trip_005.JPG"}));
  // Five photos use 001 to 005 and the next number is 006, so the job moves the sequence on by one
  // for each photo and no further.
  EXPECT_EQ(CSequence::GetGlobalSequenceString(), "006");
}

TEST_F(CopyPhotosThreadTest, ARawSidecarAndASoundNoteTravel) {
  // "name=path" takes the file from the test data, "name:text" writes the text as the file's
  // content, and a bare name gets a default photo.
  CSKDoc* doc = MakeDocument({"R.CR2=raw/canon/Canon_EOS-1Ds_MkIII_truncated.cr2",
                              "R.xmp:<x:xmpmeta xmlns:x='adobe:ns:meta/'/>", "J.JPG", "J.WAV:RIFF"});
  if (!doc) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  const std::string picked = sktest::MakeTempDir("picked");
  SetDestination(3, picked);
  EXPECT_EQ(Run(doc, Cells(doc)), 0);
  EXPECT_EQ(Listing(picked), (std::vector<std::string>{"J.JPG", "J.WAV", "R.CR2", "R.xmp"}));
}

// The descriptions the copy reads itself leave the image cache once each photo is
// copied, so memory does not grow with the number of photos; one the cache held
// before (a photo the sheet has shown) stays as it was.
TEST_F(CopyPhotosThreadTest, TheDescriptionsItReadLeaveTheCacheOnceCopied) {
  // The cache's workers, which read the sheet's descriptions in the background, wait
  // for the whole test: only the copy reads.
  SKCache::GetCache()->SuspendWorkers();
  // Resumes the workers in a destructor, so that they start again even when a failed ASSERT leaves
  // the test early.
  struct Resume {
    ~Resume() { SKCache::GetCache()->ResumeWorkers(); }
  } resume;
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) names.push_back("p" + std::to_string(i) + ".jpg");
  CSKDoc* doc = MakeDocument(names);
  ASSERT_NE(doc, nullptr);
  const std::vector<uint32_t> cells = Cells(doc);
  ASSERT_EQ(cells.size(), names.size());
  SKImageInfoPtr shown;
  // Reads the description of one photo before the job, as if the sheet had shown it.
  ASSERT_TRUE(SKDoc_CachedImageAt(doc, cells[3])->GetShallowImageInfoPtr(shown, true, false));
  const KIVImageInfoRec* shownRecord = shown.get();
  // Only the bare address is kept, for comparison. Holding on to the pointer could keep the record
  // alive by itself and hide that the cache had dropped it.
  shown.reset();
  const size_t before = SKCache::GetCache()->GetImageInfoCount();
  ASSERT_GE(before, 1u);
  const std::string picked = sktest::MakeTempDir("picked");
  SetDestination(3, picked);
  EXPECT_EQ(Run(doc, cells), 0);
  EXPECT_EQ(Listing(picked).size(), names.size());
  // Twelve photos were copied and the count is the same, so the job removed what it had added and
  // nothing else.
  EXPECT_EQ(SKCache::GetCache()->GetImageInfoCount(), before);
  SKImageInfoPtr after;
  EXPECT_TRUE(SKDoc_CachedImageAt(doc, cells[3])->GetShallowImageInfoPtr(after, false, false));
  // The same address shows that the record stayed in the cache and was not dropped and read again.
  EXPECT_EQ(after.get(), shownRecord);
}

TEST_F(CopyPhotosThreadTest, AnEmptyListEndsAtOnce) {
  CSKDoc* doc = MakeDocument({"a.jpg"});
  ASSERT_NE(doc, nullptr);
  SetDestination(3, sktest::MakeTempDir("picked"));
  EXPECT_EQ(Run(doc, {}), 0);
}

// As an unprivileged user: root may write anywhere, so drop boxes and read-only
// folders only behave as such for another user.
class CopyPhotosUnprivilegedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only root can switch to another user, so the test is skipped for everyone else.
    if (::geteuid() != 0) SK_SKIP_ENVIRONMENT("the test needs root to switch to an unprivileged user");
    SK_SKIP_WITHOUT_PROGRAM("setpriv");
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/sk-copy-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    // mkdtemp makes a folder that its owner alone can enter. The chmod that follows opens it, as
    // the other user has to pass through it.
    root = pattern;
    ::chmod(root.c_str(), 0755);
    for (const char* sub : {"/home", "/src", "/dest"}) {
      // The mode is set in a step of its own, since the umask would take the write permission for
      // others off a new folder.
      fs::create_directory(root + sub);
      ::chmod((root + sub).c_str(), 0777);
    }
    photo = sktest::TestDataPath("jpeg/exif/Nikon_D90.jpg");
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, when no folder was made and root is still empty.
    if (!root.empty()) fs::remove_all(root);
  }
  sktest::RunResult AsNobody(const std::vector<std::string>& args) {
    return sktest::RunSktoolAsNobody(root + "/home", args);
  }
  std::string root, photo;
};

TEST_F(CopyPhotosUnprivilegedTest, ADropBoxReceivesTheFileAndKeepsWhatItHeld) {
  SK_SKIP_WITHOUT_TESTDATA(photo);
  fs::copy_file(photo, root + "/src/Nikon_D90.jpg");
  const std::string box = root + "/dest/box";
  fs::create_directory(box);
  sktest::WriteFile(box + "/Nikon_D90.jpg", "already delivered");
  ::chmod(box.c_str(), 0733);
  // Mode 0733 lets others enter the box and put files in, but not list it. The tool thus has to
  // notice that the name is taken without reading the folder.
  const sktest::RunResult result = AsNobody({"copy-photos", root + "/src", box});
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_EQ(sktest::ReadFile(box + "/Nikon_D90.jpg"), "already delivered");
  // The new file gets a letter added to its base name and must be complete.
  EXPECT_EQ(sktest::ReadFile(box + "/Nikon_D90A.jpg"), sktest::ReadFile(photo));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(box)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names.size(), 2u);
  EXPECT_TRUE(fs::is_empty(root + "/home/cache/Skarda/cache/copytmp")) << "work folders left";
}

TEST_F(CopyPhotosUnprivilegedTest, AMoveFromAReadOnlyFolderBecomesACopy) {
  SK_SKIP_WITHOUT_TESTDATA(photo);
  fs::copy_file(photo, root + "/src/Nikon_D90.jpg");
  ::chmod((root + "/src").c_str(), 0555);
  // In a folder with mode 0555 files can be read but not removed, so the move cannot take the
  // photo away.
  const sktest::RunResult result = AsNobody({"copy-photos", root + "/src", root + "/dest", "--move"});
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  // The tool still ends with 0, and its progress line speaks of copying although a move was asked
  // for.
  EXPECT_NE(result.out.find("progress: Copying Nikon_D90.jpg to "), std::string::npos) << result.out;
  EXPECT_TRUE(fs::exists(root + "/src/Nikon_D90.jpg"));
  EXPECT_EQ(sktest::ReadFile(root + "/dest/Nikon_D90.jpg"), sktest::ReadFile(photo));
}

}  // namespace
