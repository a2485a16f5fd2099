/*
 * Moves real files to a Trash folder on disk and checks what is left and what arrived. The fixture
 * gives each case an empty Trash and a fresh photo folder, and sets the sound and recycle-bin
 * switches again because they outlast a case. The cases go from single items over short and long
 * lists to TrashJob itself, driven with a ScriptedProgress that records its reports and can ask it
 * to stop. The last ones cover permanent deletion and clearing a folder around a list of names to
 * keep. /proc/version serves as the path that can be neither moved nor removed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "Foundation/DiskUtils.h"
#include "Foundation/DiskUtilsTrash.h"
#include "TestSupport.h"

namespace {

// XDG_DATA_HOME has to be set in the environment, as a std::string cannot be made from a null
// pointer.
std::string TrashFolder() { return std::string(std::getenv("XDG_DATA_HOME")) + "/Trash/"; }

bool Exists(const std::string& p) {
  struct stat st {};
  // lstat looks at the entry itself, so a link whose target is gone still counts as existing.
  return lstat(p.c_str(), &st) == 0;
}

class ScriptedProgress final : public DiskUtils::TrashJobProgress {
 public:
  int abortAfter = -1;  // answer abort from this call on
  int calls = 0;
  int code = -1;
  std::string message;
  std::vector<int> percents;
  void SetMessage(const std::string& m) override { message = m; }
  void SetPercent(int p) override { percents.push_back(p); }
  // The counter moves only while abortAfter is set. With abortAfter 1 the first call compares 0 >=
  // 1 and answers no, the second compares 1 >= 1 and answers yes.
  bool AbortRequested() override { return abortAfter >= 0 && calls++ >= abortAfter; }
  void SetResultCode(int c) override { code = c; }
};

// Sound off so the tests do not depend on the resources folder.
class Trash : public ::testing::Test {
 protected:
  void SetUp() override {
    DiskUtils::SetPlayTrashSound(false);
    // DeleteNowBypassesTrash switches this off for the whole process, so it is set again before
    // each case.
    DiskUtils::SetMoveDeletedToRecycleBin(true);
    // The Trash is the process's own; an earlier case's items would rename this one's.
    std::filesystem::remove_all(TrashFolder());
    // The slash at the end lets the cases append a name directly.
    dir_ = sktest::MakeTempDir("photos") + "/";
  }
  std::string Make(const std::string& name) {
    // A file holds its own name as content, so a case can tell which file arrived in the Trash.
    sktest::WriteFile(dir_ + name, name);
    return dir_ + name;
  }
  std::string dir_;
};

TEST_F(Trash, ItemLandsInFreedesktopTrash) {
  const std::string a = Make("a.jpg");
  ASSERT_TRUE(DiskUtils::MoveItemToTrash(a));
  EXPECT_FALSE(Exists(a));
  EXPECT_EQ("a.jpg", sktest::ReadFile(TrashFolder() + "files/a.jpg"));
  // The freedesktop layout keeps the item under files/ and a record under info/ with the same name
  // plus ".trashinfo"; the record holds the original path needed for a restore.
  const std::string info = sktest::ReadFile(TrashFolder() + "info/a.jpg.trashinfo");
  EXPECT_NE(std::string::npos, info.find("[Trash Info]"));
  EXPECT_NE(std::string::npos, info.find("Path=" + a));
  EXPECT_NE(std::string::npos, info.find("DeletionDate="));
}

TEST_F(Trash, ShortListTriesEveryPath) {
  const std::string a = Make("a.jpg"), c = Make("c.jpg");
  // /proc has no Trash and refuses removal, so the middle path fails outright.
  EXPECT_FALSE(DiskUtils::MoveToTrash({a, "/proc/version", c}));
  EXPECT_FALSE(Exists(a));
  // c comes after the failing path and is still moved: a short list goes on after a failure and
  // reports it only in the result.
  EXPECT_FALSE(Exists(c));
  EXPECT_TRUE(Exists(TrashFolder() + "files/c.jpg"));
  // An empty list counts as a failure here, whereas DeleteOrTrashFiles below accepts one.
  EXPECT_FALSE(DiskUtils::MoveToTrash({}));
  EXPECT_NE(0, DiskUtils::TrashItemStatus(dir_ + "gone.jpg"));
  EXPECT_EQ(DiskUtils::kStatusNotFound, DiskUtils::TrashItemStatus(dir_ + "gone.jpg"));
}

TEST_F(Trash, LongListRunsTheJob) {
  std::vector<std::string> paths;
  for (int i = 0; i < 6; ++i) paths.push_back(Make("p" + std::to_string(i) + ".jpg"));
  paths.insert(paths.begin() + 2, dir_ + "already-gone.jpg");  // passed over
  EXPECT_TRUE(DiskUtils::MoveToTrash(paths));
  for (const auto& p : paths) EXPECT_FALSE(Exists(p)) << p;
  EXPECT_TRUE(Exists(TrashFolder() + "files/p5.jpg"));
}

TEST_F(Trash, LongListWithAFailingPathFailsThroughTheRun) {
  std::vector<std::string> paths;
  for (int i = 0; i < 6; ++i) paths.push_back(Make("q" + std::to_string(i) + ".jpg"));
  paths.insert(paths.begin() + 3, "/proc/version");  // can be neither trashed nor deleted
  EXPECT_FALSE(DiskUtils::MoveToTrash(paths));
  // Only a path in front of the failing one is checked: what was moved before the failure stays
  // moved.
  EXPECT_FALSE(Exists(paths[0]));
}

TEST_F(Trash, JobStopsAtFailedPathWithCode9) {
  const std::vector<std::string> paths = {Make("a.jpg"), "/proc/version", Make("c.jpg")};
  DiskUtils::TrashJob job(paths);
  ScriptedProgress progress;
  job.DoJob(progress);
  EXPECT_EQ(DiskUtils::kTrashJobFailed, progress.code);
  EXPECT_EQ("Moving files to the Trash...", progress.message);
  EXPECT_FALSE(Exists(paths[0]));
  // Unlike the short list, the job ends at the failing path and leaves the later ones where they
  // are.
  EXPECT_TRUE(Exists(paths[2]));
  // A single report of 0 percent is all that is expected from a run that ends on the second of
  // three paths.
  EXPECT_EQ(std::vector<int>{0}, progress.percents);
}

TEST_F(Trash, JobStopsWhenAborted) {
  const std::vector<std::string> paths = {Make("a.jpg"), Make("b.jpg"), Make("c.jpg")};
  DiskUtils::TrashJob job(paths);
  ScriptedProgress progress;
  // The first question is answered with no and the second with yes, so a.jpg goes and the job
  // stops before b.jpg.
  progress.abortAfter = 1;
  job.DoJob(progress);
  EXPECT_FALSE(Exists(paths[0]));
  EXPECT_TRUE(Exists(paths[1]));
  EXPECT_TRUE(Exists(paths[2]));
}

TEST_F(Trash, DeleteOrTrashHandlesPathsDifferingInCase) {
  const std::string upper = Make("IMG.JPG"), lower = Make("img.jpg");
  // On a case-sensitive file system these are two files, so the names must not be merged by case.
  // The repeated path and the missing one do not spoil the result.
  EXPECT_TRUE(DeleteOrTrashFiles({upper, lower, upper, dir_ + "missing.jpg"}, false));
  EXPECT_FALSE(Exists(upper));
  EXPECT_FALSE(Exists(lower));
  EXPECT_TRUE(Exists(TrashFolder() + "files/IMG.JPG"));
  EXPECT_TRUE(Exists(TrashFolder() + "files/img.jpg"));
  EXPECT_FALSE(DeleteOrTrashFiles({dir_ + "missing.jpg"}, false));  // nothing to trash
}

TEST_F(Trash, DeleteNowBypassesTrash) {
  const std::string a = Make("a.jpg"), b = Make("B.jpg");
  EXPECT_TRUE(DeleteOrTrashFiles({a}, true));
  DiskUtils::SetMoveDeletedToRecycleBin(false);
  // With the recycle bin off, files are deleted even though the flag is false. "b.jpg" does not
  // exist beside "B.jpg", and that does not fail the call.
  EXPECT_TRUE(DeleteOrTrashFiles({b, dir_ + "b.jpg"}, false));
  EXPECT_TRUE(DeleteOrTrashFiles({}, false));
  EXPECT_FALSE(Exists(a));
  EXPECT_FALSE(Exists(b));
  EXPECT_FALSE(Exists(TrashFolder() + "files/a.jpg"));
}

TEST_F(Trash, CardEraseKeepsExactlyTheNamedEntries) {
  for (const char* d : {".fseventsd", "DCIM", "DCIM/100CANON", "MISC"}) ASSERT_EQ(0, mkdir((dir_ + d).c_str(), 0755));
  Make(".fseventsd/log");
  Make("DCIM/100CANON/IMG_0001.CR2");
  Make("Keep.txt");
  Make("other.txt");
  Make("readonly.jpg");
  chmod((dir_ + "readonly.jpg").c_str(), 0444);
  // On POSIX, removing an entry needs write permission on its folder. For a user other than root,
  // the picture can go only after 100CANON has been made writable again.
  chmod((dir_ + "DCIM/100CANON").c_str(), 0555);
  // Names are matched without regard to case, so "KEEP.TXT" keeps Keep.txt. The slash in
  // ".fseventsd/" marks a folder, which is kept together with its contents.
  EXPECT_TRUE(DiskUtils::DeleteFolderContents(dir_, {".fseventsd/", "KEEP.TXT", "MISC"}));
  EXPECT_TRUE(Exists(dir_ + ".fseventsd/log"));
  EXPECT_TRUE(Exists(dir_ + "Keep.txt"));
  EXPECT_FALSE(Exists(dir_ + "MISC"));  // a folder is kept only when named with "/"
  EXPECT_FALSE(Exists(dir_ + "DCIM"));
  EXPECT_FALSE(Exists(dir_ + "other.txt"));
  EXPECT_FALSE(Exists(dir_ + "readonly.jpg"));
  EXPECT_TRUE(DiskUtils::DeleteFolderContents(sktest::MakeTempDir("empty"), {}));
  // Having nothing to delete is a success, but a folder that does not exist is a failure.
  EXPECT_FALSE(DiskUtils::DeleteFolderContents(dir_ + "no-such-folder", {}));
}

}  // namespace
