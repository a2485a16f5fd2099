/*
 * Runs DiskUtils on real files, folders, links and pipes, then reads the outcome back with plain
 * system calls and the test helpers, so that DiskUtils is not its own only witness. Tests that
 * depend on a permission being refused run their body as an unprivileged user, because root passes
 * over mode bits. Where a second volume, user attributes or that user cannot be had, the checks
 * that need them are skipped. Expected modes are worked out from the process's umask, and several
 * tests count folder entries to show that no work file stays behind.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "Foundation/DiskUtils.h"
#include "TestSupport.h"
#include "FileAccessSupport.h"

namespace fs = std::filesystem;

namespace {

// Gives 0 when the path cannot be read, which matches none of the times the tests set, so a
// missing file fails the comparison.
time_t MTimeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mtim.tv_sec : 0;
}

// Sets access and modification time to a whole second, so that later comparisons are exact. A
// failed assertion leaves only this helper, not the test that called it.
void SetMTime(const std::string& path, time_t seconds) {
  struct timespec t[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, 0), 0);
}

// User attributes need a file system that keeps them; the folder's answer decides.
bool UserXattrsSupported(const std::string& file) {
  // The probe is taken off again so that a later copy of the same file does not carry an attribute
  // the test never meant to set.
  if (setxattr(file.c_str(), "user.skarda.probe", "1", 1, 0) != 0) return false;
  removexattr(file.c_str(), "user.skarda.probe");
  return true;
}

std::string GetXattr(const std::string& path, const char* name) {
  char value[256];
  ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? std::string("<none>") : std::string(value, static_cast<size_t>(n));
}

// A folder that an unprivileged child may use (the per-test temp root is private).
struct SharedDir {
  SharedDir() {
    // Must be a writable array: mkdtemp puts the chosen name over the X's in place.
    char templ[] = "/tmp/skdiskutils.XXXXXX";
    path = mkdtemp(templ);
    // mkdtemp makes the folder 0700, which would shut the unprivileged user out. chmod is not
    // filtered by the umask, so the mode is exactly 0777.
    chmod(path.c_str(), 0777);
  }
  ~SharedDir() { fs::remove_all(path); }
  std::string path;
};

}  // namespace

TEST(DiskUtils, FileInfoOfFilesFoldersAndMissingPaths) {
  const std::string dir = sktest::MakeTempDir("info");
  const std::string file = dir + "/photo.jpg";
  sktest::WriteFile(file, std::string(1234, 'x'));
  SetMTime(file, 1600000000);

  DiskUtils::FileInfo info;
  // Set beforehand to show that the call fills in the other fields and leaves the name to the
  // caller.
  info.name = "kept";
  ASSERT_TRUE(DiskUtils::GetFileInfo(info, file));
  EXPECT_EQ(info.name, "kept");
  EXPECT_EQ(info.dataSize, 1234);
  EXPECT_EQ(info.resourceSize, 0);
  EXPECT_EQ(info.modificationTime, 1600000000);
  EXPECT_GT(info.creationTime, 0);  // birth time where kept, else the modification time
  EXPECT_EQ(info.accessBits & (DiskUtils::kAccessReadable | DiskUtils::kAccessWritable),
            DiskUtils::kAccessReadable | DiskUtils::kAccessWritable);
  EXPECT_EQ(info.kindBits, 0);
  // The execute bit as access() answers it, with and without an execute bit in the mode.
  for (mode_t mode : {mode_t(0644), mode_t(0744), mode_t(0654), mode_t(0645)}) {
    // 0644 has no execute bit; 0744, 0654 and 0645 give it to the owner, the group or the others
    // alone. An ordinary owner may execute only the 0744 file, root any of those three, so the
    // expected answer is asked of access() instead of being written down.
    ASSERT_EQ(chmod(file.c_str(), mode), 0);
    DiskUtils::FileInfo modeInfo;
    ASSERT_TRUE(DiskUtils::GetFileInfoStat(modeInfo, file));
    EXPECT_EQ((modeInfo.accessBits & DiskUtils::kAccessExecutable) != 0, access(file.c_str(), X_OK) == 0) << mode;
    EXPECT_EQ((modeInfo.accessBits & DiskUtils::kAccessReadable) != 0, access(file.c_str(), R_OK) == 0) << mode;
  }
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);

  DiskUtils::FileInfo folder;
  ASSERT_TRUE(DiskUtils::GetFileInfoStat(folder, dir));
  EXPECT_EQ(folder.kindBits, DiskUtils::kKindFolder);
  EXPECT_EQ(folder.dataSize, 0);

  DiskUtils::FileInfo missing;
  missing.dataSize = 77;
  EXPECT_FALSE(DiskUtils::GetFileInfo(missing, dir + "/gone.jpg"));
  // A failed call leaves the caller's structure as it was.
  EXPECT_EQ(missing.dataSize, 77);
  EXPECT_FALSE(DiskUtils::GetFileInfo(missing, dir + "/com.vantrell.Skarda.prefs"));

  // rsrc starts at -1 so that the 0 expected below proves the call wrote it.
  int64_t created = 0, modified = 0, size = 0, rsrc = -1;
  ASSERT_TRUE(DiskUtils::GetFileSizesAndDates(file, &created, &modified, &size, &rsrc));
  EXPECT_EQ(size, 1234);
  EXPECT_EQ(modified, 1600000000);
  EXPECT_EQ(rsrc, 0);
  EXPECT_EQ(DiskUtils::GetModificationTime(file), 1600000000);
  // A missing path gives 0, not an error, so a caller cannot tell it from a file dated at the
  // epoch.
  EXPECT_EQ(DiskUtils::GetModificationTime(dir + "/gone"), 0);
  EXPECT_FALSE(DiskUtils::IsAliasFile(file));
  EXPECT_FALSE(DiskUtils::IsLocked(file));
}

TEST(DiskUtils, ExistenceAndKindTests) {
  const std::string dir = sktest::MakeTempDir("exists");
  const std::string file = dir + "/a.jpg";
  sktest::WriteFile(file, "x");
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
  EXPECT_TRUE(DiskUtils::PathExists(file));
  EXPECT_TRUE(DiskUtils::PathExists(dir));
  // The pipe is on the disk, yet PathExists answers no: a name that is neither a file nor a folder
  // does not count.
  EXPECT_FALSE(DiskUtils::PathExists(dir + "/pipe"));
  EXPECT_FALSE(DiskUtils::PathExists(dir + "/none"));
  EXPECT_TRUE(DiskUtils::IsDirectory(dir));
  EXPECT_FALSE(DiskUtils::IsDirectory(file));
  EXPECT_TRUE(DiskUtils::IsWritable(file));
  EXPECT_TRUE(DiskUtils::IsRepresentableName("Caf\xc3\xa9.jpg"));
  // The byte 0xFF occurs in no UTF-8 text, while the name before it holds a well-formed two-byte
  // character.
  EXPECT_FALSE(DiskUtils::IsRepresentableName("bad\xff.jpg"));
  EXPECT_EQ(DiskUtils::ValidatePath(dir + "/none/x"), dir + "/none/x");
  // The "/." goes and the closing slash stays. The expected text is built from the validated
  // folder, because validation may spell the temp folder's own path differently.
  EXPECT_EQ(DiskUtils::ValidatePath(dir + "/./"), DiskUtils::ValidatePath(dir) + "/");
  EXPECT_FALSE(DiskUtils::GetVolumeTypeName(dir).empty());
  EXPECT_FALSE(DiskUtils::IsHFSLikeVolume(dir));  // the test folder is on a Linux file system
  EXPECT_FALSE(DiskUtils::IsHFSLikeVolume(dir + "/none"));
  std::string app;
  DiskUtils::GetAppBundlePath(app);
  EXPECT_FALSE(app.empty());
}

TEST(DiskUtils, TypeComesFromTheRegisteredExtensionProvider) {
  uint32_t type = 0, creator = 0;
  // With no provider registered the call still succeeds and reports both codes as kNoFourCharCode.
  // The provider is state shared by the process, so this has to come before one is set.
  EXPECT_EQ(DiskUtils::GetFileTypeAndCreator("/x/a.jpg", &type, &creator), 0);
  EXPECT_EQ(type, DiskUtils::kNoFourCharCode);
  EXPECT_EQ(creator, DiskUtils::kNoFourCharCode);
  DiskUtils::SetTypeFromExtensionProvider([](const std::string& path, uint32_t* t) {
    // The length test comes first: for a shorter path size() - 4 would wrap round and compare()
    // would throw.
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".jpg") != 0) return 2;
    *t = 0x4A504547;  // 'JPEG'
    return 0;
  });
  EXPECT_EQ(DiskUtils::GetFileTypeAndCreator("/x/a.jpg", &type, &creator), 0);
  EXPECT_EQ(type, 0x4A504547u);
  EXPECT_EQ(creator, DiskUtils::kNoFourCharCode);
  EXPECT_EQ(DiskUtils::GetFileTypeAndCreator("/x/a.tif", &type, nullptr), 0);
  // type still held the JPEG code from the call before, so this shows it is reset. The provider's
  // 2 for an unknown extension is not passed on: the call returned 0.
  EXPECT_EQ(type, DiskUtils::kNoFourCharCode);
  // Takes the provider out again, or it would outlive this test and its captureless function would
  // answer for later ones.
  DiskUtils::SetTypeFromExtensionProvider(nullptr);
  EXPECT_EQ(DiskUtils::SetFileTypeAndCreator("/x/a.jpg", 1, 2), 0);
}

TEST(DiskUtils, CreateDirectoryPathTreatsTheLastComponentAsAFileUnlessSlashed) {
  const std::string dir = sktest::MakeTempDir("mk");
  // Without a closing slash "c" counts as a file name, so only a/b is made. The call below with
  // the slash makes c as well.
  ASSERT_TRUE(DiskUtils::CreateDirectoryPath(dir + "/a/b/c"));
  EXPECT_TRUE(DiskUtils::IsDirectory(dir + "/a/b"));
  EXPECT_FALSE(DiskUtils::PathExists(dir + "/a/b/c"));
  ASSERT_TRUE(DiskUtils::CreateDirectoryPath(dir + "/a/b/c/"));
  EXPECT_TRUE(DiskUtils::IsDirectory(dir + "/a/b/c"));
  sktest::WriteFile(dir + "/file", "x");
  // A plain file stands where a folder is needed, so the path cannot be made.
  EXPECT_FALSE(DiskUtils::CreateDirectoryPath(dir + "/file/sub/"));

  // The mount folder of a card that is not there is never made on the system disk.
  const std::string card = "/mnt/SkardaNoSuchCard" + std::to_string(getpid());
  EXPECT_FALSE(DiskUtils::CreateDirectoryPath(card + "/DCIM/"));
  EXPECT_FALSE(DiskUtils::PathExists(card));
  // Clears up if the call did make the folders, innermost first because rmdir removes only empty
  // ones. Otherwise both calls fail without effect.
  rmdir((card + "/DCIM").c_str());
  rmdir(card.c_str());
}

// The body runs unprivileged so that the read-only modes really bind. On a link MakeWritable
// succeeds, saves 0 and leaves the target's mode alone, since a chmod through the link would
// change a file the caller did not name.
TEST(DiskUtils, MakeWritableAndRestoreFileModeNeverChmodThroughALink) {
  SharedDir shared;
  const std::string file = shared.path + "/ro.jpg";
  const std::string target = shared.path + "/target.jpg";
  const std::string link = shared.path + "/link.jpg";
  bool ok = false;
  bool ran = sktest::RunAsNobody(
      [&] {
        sktest::WriteFile(file, "x");
        sktest::WriteFile(target, "t");
        if (chmod(file.c_str(), 0444) != 0 || chmod(target.c_str(), 0444) != 0) return false;
        if (symlink(target.c_str(), link.c_str()) != 0) return false;
        uint32_t saved = 12345;
        // saved starts at a value no mode here has, so 0444 must come from the call. The file
        // becomes 0600, writable by its owner and closed to others, until RestoreFileMode puts the
        // old mode back.
        if (!DiskUtils::MakeWritable(file, &saved) || saved != 0444 || sktest::ModeOf(file) != 0600) return false;
        DiskUtils::RestoreFileMode(file, saved);
        if (sktest::ModeOf(file) != 0444) return false;
        // Lock bit alone: no permission change.
        DiskUtils::RestoreFileMode(file, DiskUtils::kSavedModeLocked);
        if (sktest::ModeOf(file) != 0444) return false;
        // The link's target keeps its mode; deleting the link leaves the target.
        if (!DiskUtils::MakeWritable(link, &saved) || saved != 0 || sktest::ModeOf(target) != 0444) return false;
        if (!DiskUtils::DeleteFile(link) || DiskUtils::PathExists(link) || sktest::ModeOf(target) != 0444) return false;
        // A read-only file is no obstacle to deletion.
        return DiskUtils::DeleteFile(file) && !DiskUtils::PathExists(file);
      },
      ok);
  // Looked at before ok, which is also false when the body never ran.
  if (!ran) SK_SKIP_ENVIRONMENT("cannot run as an unprivileged user here");
  EXPECT_TRUE(ok);
}

TEST(DiskUtils, CrossVolumeMoveThatCannotRemoveTheSourceFails) {
  struct stat a {}, b {};
  // Differing device numbers make this a move between volumes, where a plain rename fails and the
  // move has to copy and then delete.
  if (stat("/dev/shm", &a) != 0 || stat("/tmp", &b) != 0 || a.st_dev == b.st_dev)
    SK_SKIP_ENVIRONMENT("/dev/shm and /tmp are not two volumes here");
  SharedDir destination;
  char templ[] = "/dev/shm/skmove.XXXXXX";
  const std::string sourceRoot = mkdtemp(templ);
  chmod(sourceRoot.c_str(), 0777);
  const std::string folder = sourceRoot + "/locked";
  const std::string source = folder + "/a.jpg";
  const std::string target = destination.path + "/a.jpg";
  bool ok = false;
  bool ran = sktest::RunAsNobody(
      [&] {
        if (mkdir(folder.c_str(), 0755) != 0) return false;
        sktest::WriteFile(source, "photo");
        // Removing a name needs write permission on its folder, not on the file, so the copy can
        // succeed while the deletion of the source cannot.
        if (chmod(folder.c_str(), 0555) != 0) return false;  // the name cannot be removed
        bool moved = DiskUtils::MoveFile(source, target);
        chmod(folder.c_str(), 0755);
        // A move that cannot finish must be undone: the source stays whole and the copy goes, or
        // the photo would be left in two places.
        return !moved && sktest::ReadFile(source) == "photo" && !DiskUtils::PathExists(target);
      },
      ok);
  // Comes before the skip and the check so that the folder goes whatever the outcome; unlike
  // destination, it has no destructor to remove it.
  fs::remove_all(sourceRoot);
  if (!ran) SK_SKIP_ENVIRONMENT("cannot run as an unprivileged user here");
  EXPECT_TRUE(ok);
}

TEST(DiskUtils, DeleteDirectoryRemovesNestedTreesButNotWhatLinksPointAt) {
  const std::string dir = sktest::MakeTempDir("deltree");
  const std::string outside = sktest::MakeTempDir("outside");
  sktest::WriteFile(outside + "/keep.jpg", "keep");
  ASSERT_TRUE(DiskUtils::CreateDirectoryPath(dir + "/tree/a/b/"));
  sktest::WriteFile(dir + "/tree/a/b/p.jpg", "p");
  sktest::WriteFile(dir + "/tree/a/ro.jpg", "r");
  chmod((dir + "/tree/a/ro.jpg").c_str(), 0444);
  ASSERT_EQ(symlink(outside.c_str(), (dir + "/tree/a/out").c_str()), 0);
  // An ordinary owner cannot remove entries from a 0500 folder, so there the deletion succeeds
  // only if the folder's mode is dealt with first. For root the mode is no obstacle.
  chmod((dir + "/tree/a/b").c_str(), 0500);

  EXPECT_FALSE(DiskUtils::DeleteDirectory(dir + "/tree/a/ro.jpg"));  // a file
  EXPECT_FALSE(DiskUtils::DeleteDirectory(dir + "/tree/a/out"));     // a link to a folder
  EXPECT_TRUE(DiskUtils::PathExists(outside + "/keep.jpg"));
  ASSERT_TRUE(DiskUtils::DeleteDirectory(dir + "/tree"));
  EXPECT_FALSE(DiskUtils::PathExists(dir + "/tree"));
  // The link inside the tree led to this folder. Following it instead of removing the link would
  // have deleted a file outside the tree.
  EXPECT_EQ(sktest::ReadFile(outside + "/keep.jpg"), "keep");
  EXPECT_FALSE(DiskUtils::DeleteDirectory(dir + "/tree"));
}

TEST(DiskUtils, MoveNeverReplacesAnExistingName) {
  const std::string dir = sktest::MakeTempDir("move");
  sktest::WriteFile(dir + "/a.jpg", "AAA");
  sktest::WriteFile(dir + "/b.jpg", "BBB");
  // A bare rename() would silently replace b.jpg, so the contents of both files are checked as
  // well as the result.
  EXPECT_FALSE(DiskUtils::MoveFile(dir + "/a.jpg", dir + "/b.jpg"));
  EXPECT_EQ(sktest::ReadFile(dir + "/a.jpg"), "AAA");
  EXPECT_EQ(sktest::ReadFile(dir + "/b.jpg"), "BBB");

  ASSERT_TRUE(DiskUtils::CreateDirectoryPath(dir + "/sub/"));
  ASSERT_TRUE(DiskUtils::MoveFile(dir + "/a.jpg", dir + "/sub/c.jpg"));
  EXPECT_FALSE(DiskUtils::PathExists(dir + "/a.jpg"));
  EXPECT_EQ(sktest::ReadFile(dir + "/sub/c.jpg"), "AAA");
  EXPECT_FALSE(DiskUtils::MoveFile(dir + "/missing.jpg", dir + "/d.jpg"));
  EXPECT_TRUE(DiskUtils::Rename(dir + "/b.jpg", dir + "/e.jpg"));
  EXPECT_FALSE(DiskUtils::Rename(dir + "/b.jpg", dir + "/f.jpg"));
}

TEST(DiskUtils, MoveAcrossVolumesCopiesThenDeletesAndStillNeverReplaces) {
  const std::string other = sktest::MakeOtherVolumeDir("skmove");
  if (other.empty()) SK_SKIP_ENVIRONMENT("no second volume to move to");
  const std::string dir = sktest::MakeTempDir("xmove");
  sktest::WriteFile(dir + "/a.jpg", "photo bytes");
  SetMTime(dir + "/a.jpg", 1500000000);
  sktest::WriteFile(other + "/taken.jpg", "other");

  // The refusal to replace must hold for the copying kind of move too, and the source must survive
  // it.
  EXPECT_FALSE(DiskUtils::MoveFile(dir + "/a.jpg", other + "/taken.jpg"));
  EXPECT_EQ(sktest::ReadFile(other + "/taken.jpg"), "other");
  EXPECT_TRUE(DiskUtils::PathExists(dir + "/a.jpg"));

  ASSERT_TRUE(DiskUtils::MoveFile(dir + "/a.jpg", other + "/a.jpg"));
  EXPECT_FALSE(DiskUtils::PathExists(dir + "/a.jpg"));
  EXPECT_EQ(sktest::ReadFile(other + "/a.jpg"), "photo bytes");
  // A move within a volume keeps the time by itself; across volumes it has to be carried over to
  // the copy.
  EXPECT_EQ(MTimeOf(other + "/a.jpg"), 1500000000);
  int entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(other)) ++entries;
  EXPECT_EQ(entries, 2);  // no work file left behind

  // A whole folder moved into a folder of the other volume.
  ASSERT_TRUE(DiskUtils::CreateDirectoryPath(dir + "/card/DCIM/"));
  sktest::WriteFile(dir + "/card/DCIM/1.jpg", "one");
  // Despite the closing slash the folder itself goes into the destination as other/card, not its
  // contents alone.
  DiskUtils::MoveFolderInto(dir + "/card/", other);
  EXPECT_EQ(sktest::ReadFile(other + "/card/DCIM/1.jpg"), "one");
  EXPECT_FALSE(DiskUtils::PathExists(dir + "/card"));
  fs::remove_all(other);
}

TEST(DiskUtils, CopyCarriesTimesModeAndUserAttributes) {
  const std::string dir = sktest::MakeTempDir("copy");
  const std::string a = dir + "/a.jpg";
  // The umask can be read only by setting it, so it is set and at once put back.
  const mode_t um = umask(022);
  umask(um);
  sktest::WriteFile(a, std::string(300000, 'q'));
  chmod(a.c_str(), 0640);
  const bool xattrs = UserXattrsSupported(a);
  if (xattrs) {
    ASSERT_EQ(setxattr(a.c_str(), "user.skarda.label", "3", 1, 0), 0);
    ASSERT_EQ(setxattr(a.c_str(), "user.xmp.note", "hello", 5, 0), 0);
  }
  SetMTime(a, 1400000000);

  // An existing destination is replaced whole.
  sktest::WriteFile(dir + "/b.jpg", "old contents");
  ASSERT_TRUE(DiskUtils::FileCopyWithAttrs(a, dir + "/b.jpg"));
  EXPECT_EQ(sktest::ReadFile(dir + "/b.jpg"), sktest::ReadFile(a));
  EXPECT_EQ(MTimeOf(dir + "/b.jpg"), 1400000000);
  // The source's 0640 passes through the umask: it stays 0640 under 022 and becomes 0600 under
  // 077. The old b.jpg's mode plays no part.
  EXPECT_EQ(sktest::ModeOf(dir + "/b.jpg"), 0640 & ~um);
  if (xattrs) {
    EXPECT_EQ(GetXattr(dir + "/b.jpg", "user.skarda.label"), "3");
    EXPECT_EQ(GetXattr(dir + "/b.jpg", "user.xmp.note"), "hello");
  }

  // Copies never become writable by everyone; the umask filters; the owner may write.
  chmod(a.c_str(), 0444);
  mode_t old = umask(077);
  ASSERT_TRUE(DiskUtils::FileCopyWithAttrs(a, dir + "/c.jpg"));
  umask(old);
  // The source is 0444; adding the owner's write bit gives 0644, and the umask 077 leaves 0600.
  EXPECT_EQ(sktest::ModeOf(dir + "/c.jpg"), 0600);
  ASSERT_TRUE(DiskUtils::FileCopyWithAttrs(a, dir + "/d.jpg"));
  EXPECT_EQ(sktest::ModeOf(dir + "/d.jpg"), 0644 & ~um);

  EXPECT_FALSE(DiskUtils::FileCopyWithAttrs(dir + "/none.jpg", dir + "/e.jpg"));
  EXPECT_FALSE(DiskUtils::FileCopyWithAttrs(a, dir + "/nofolder/e.jpg"));
  EXPECT_FALSE(DiskUtils::FileCopyWithAttrs(dir, dir + "/f"));
  int entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 4);  // a, b, c, d: no work files
  // The skip stands last so that contents, times, modes and failures are checked even where
  // attributes cannot be.
  if (!xattrs) SK_SKIP_ENVIRONMENT("the test folder's file system keeps no user attributes; attributes not checked");
}

TEST(DiskUtils, CopyFolderCopiesTheTreeWithLinksAsLinks) {
  const std::string dir = sktest::MakeTempDir("copyfolder");
  ASSERT_TRUE(DiskUtils::CreateDirectoryPath(dir + "/src/sub/"));
  sktest::WriteFile(dir + "/src/sub/x.jpg", "x");
  SetMTime(dir + "/src/sub/x.jpg", 1300000000);
  // The link's text is relative to its own folder, so once copied unchanged it leads to the copy
  // of x.jpg and not to the source's.
  ASSERT_EQ(symlink("sub/x.jpg", (dir + "/src/l.jpg").c_str()), 0);
  ASSERT_TRUE(DiskUtils::CopyFolder(dir + "/src/", dir + "/dst/"));
  EXPECT_EQ(sktest::ReadFile(dir + "/dst/sub/x.jpg"), "x");
  EXPECT_EQ(MTimeOf(dir + "/dst/sub/x.jpg"), 1300000000);
  EXPECT_TRUE(fs::is_symlink(dir + "/dst/l.jpg"));
  EXPECT_EQ(fs::read_symlink(dir + "/dst/l.jpg"), "sub/x.jpg");
  // The destination lies inside the source, so a copy walking the tree could meet its own output.
  EXPECT_FALSE(DiskUtils::CopyFolder(dir + "/src", dir + "/src/sub/inner"));  // into itself
  EXPECT_FALSE(DiskUtils::CopyFolder(dir + "/none", dir + "/dst2"));
}

TEST(DiskUtils, LabelsLiveInUserAttributes) {
  const std::string dir = sktest::MakeTempDir("label");
  sktest::WriteFile(dir + "/f.jpg", "x");
  // Both start at values the call must overwrite: asked about a file it returns false, yet still
  // clears them to false and 0.
  bool icon = true;
  int label = 9;
  EXPECT_FALSE(DiskUtils::GetFolderIconAndLabel(dir + "/f.jpg", &icon, &label));
  EXPECT_FALSE(icon);
  EXPECT_EQ(label, 0);
  ASSERT_TRUE(DiskUtils::GetFolderIconAndLabel(dir, &icon, &label));
  EXPECT_EQ(label, 0);
  EXPECT_FALSE(DiskUtils::SetLabelColor(dir, 8));
  EXPECT_FALSE(DiskUtils::SetLabelColor(dir + "/none", 2));
  ASSERT_TRUE(DiskUtils::SetLabelColor(dir, 2));
  // The skip comes after SetLabelColor(dir, 2) was asserted, so setting a label has to report
  // success even on a file system that keeps no user attributes. Only reading the label back needs
  // them.
  if (!UserXattrsSupported(dir + "/f.jpg")) SK_SKIP_ENVIRONMENT("no user attributes on this file system");
  ASSERT_TRUE(DiskUtils::GetFolderIconAndLabel(dir, &icon, &label));
  EXPECT_EQ(label, 2);
  // Label 0 clears the label, and reads back the same as a folder that never had one.
  ASSERT_TRUE(DiskUtils::SetLabelColor(dir, 0));
  ASSERT_TRUE(DiskUtils::GetFolderIconAndLabel(dir, &icon, &label));
  EXPECT_EQ(label, 0);
}

TEST(DiskUtils, CreateFileNeverReplacesAndTimesAreSettable) {
  const std::string dir = sktest::MakeTempDir("create");
  const mode_t um = umask(022);
  umask(um);
  DiskUtils::CatalogInfo info;
  info.permissions = 0640;
  info.modificationTime = 1200000000;
  DiskUtils::FSRef ref;
  ASSERT_TRUE(DiskUtils::CreateFile(dir + "/n.jpg", info, &ref));
  EXPECT_EQ(ref.path, dir + "/n.jpg");
  // A nonzero inode shows that the reference was filled from the file made on disk, not just from
  // the path passed in.
  EXPECT_NE(ref.inode, 0u);
  EXPECT_EQ(MTimeOf(dir + "/n.jpg"), 1200000000);
  EXPECT_EQ(sktest::ModeOf(dir + "/n.jpg"), 0640 & ~um);
  sktest::WriteFile(dir + "/n.jpg", "data");
  // The name now holds data, so creating it again must fail without emptying it. The reference
  // argument may be left out.
  EXPECT_FALSE(DiskUtils::CreateFile(dir + "/n.jpg", info));
  EXPECT_EQ(sktest::ReadFile(dir + "/n.jpg"), "data");
  ASSERT_TRUE(DiskUtils::SetModificationDate(dir + "/n.jpg", 1100000000));
  EXPECT_EQ(MTimeOf(dir + "/n.jpg"), 1100000000);
  EXPECT_FALSE(DiskUtils::SetFileTime(dir + "/none", 1));
  EXPECT_EQ(DiskUtils::PathToFileRef(dir + "/none", &ref), DiskUtils::kStatusNotFound);
  DiskUtils::SetCreationDate(dir + "/n.jpg", 1000000000);  // not settable here; must not disturb
  EXPECT_EQ(MTimeOf(dir + "/n.jpg"), 1100000000);
}

TEST(DiskUtils, ACopyIntoANewWorkNameLeavesOnlyThatFileWhole) {
  const std::string dir = sktest::MakeTempDir("workcopy");
  const std::string a = dir + "/a.jpg";
  // The differing tail makes a copy that stops short or repeats a block show up in the comparison.
  sktest::WriteFile(a, std::string(300000, 'p') + "end");
  SetMTime(a, 1400000000);
  // A photo copy's work name is written in place: no second work file stays beside it.
  ASSERT_TRUE(DiskUtils::FileCopyWithAttrs(a, dir + "/.tmp_1.jpg"));
  EXPECT_EQ(sktest::ReadFile(dir + "/.tmp_1.jpg"), sktest::ReadFile(a));
  EXPECT_EQ(MTimeOf(dir + "/.tmp_1.jpg"), 1400000000);
  // A work name already taken is replaced whole, as any destination is.
  sktest::WriteFile(dir + "/.tmp_2.jpg", "old contents");
  ASSERT_TRUE(DiskUtils::FileCopyWithAttrs(a, dir + "/.tmp_2.jpg"));
  EXPECT_EQ(sktest::ReadFile(dir + "/.tmp_2.jpg"), sktest::ReadFile(a));
  // A copy that fails leaves nothing under the work name.
  EXPECT_FALSE(DiskUtils::FileCopyWithAttrs(dir + "/none.jpg", dir + "/.tmp_3.jpg"));
  EXPECT_FALSE(DiskUtils::FileCopyWithAttrs(dir, dir + "/.tmp_4.jpg"));
  int entries = 0;
  // The iterator passes over only "." and "..", so dot names such as .tmp_1.jpg, and any work file
  // left behind, are counted.
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 3);  // a, .tmp_1 and .tmp_2
}
