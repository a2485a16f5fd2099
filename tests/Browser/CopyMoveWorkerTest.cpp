// The worker that copies or moves files dropped onto a folder: copies and moves,
// skipped folders, what it refuses to replace, failures that leave the source
// whole, progress texts, and the whole drop run behind the window-less progress poll.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "Browser/CopyMoveWorker.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "TestSupport.h"
#include "Foundation/ScopedProgramService.h"

namespace {

using sktest::MakeTempDir;
using sktest::ReadFile;
using sktest::WriteFile;

// Uses lstat, which does not follow a symbolic link, so a link whose target is gone still counts
// as existing.
bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Runs the worker as the threaded runner does; answers false at the first failed step.
bool RunSteps(CopyMoveWorker& worker, std::vector<std::string>* messages = nullptr) {
  std::string message;
  for (;;) {
    // The message is fetched before its step, so the first one reports 0 files handled. The
    // closing message is not collected here, because the loop returns as soon as the worker is
    // done.
    worker.GetProgressMessage(message);
    if (messages) messages->push_back(message);
    // Failure is tested before completion, so a step that fails ends the run with false whatever
    // IsDone would say.
    if (!worker.DoWork()) return false;
    if (worker.IsDone()) return true;
  }
}

struct RecordingShell : AppShellSeam {
  std::vector<std::string> rescans;
  void RescanPath(const std::string& path, bool) override { rescans.push_back(path); }
};

// Gives each test its own source and destination folder, plus the two collections the worker is
// constructed with.
class CopyMoveWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    src = MakeTempDir("src");
    dst = MakeTempDir("dst");
  }
  // Creates or overwrites a file in the source folder and returns its full path, the form in which
  // the worker takes its files.
  std::string Src(const std::string& name, const std::string& bytes) {
    WriteFile(src + "/" + name, bytes);
    return src + "/" + name;
  }
  std::string src, dst;
  // The worker fills this with the folders files were moved out of; copies leave it empty.
  std::vector<std::string> changed;
  // The empty set of agreed replacements: with it, an existing destination file makes the step
  // fail.
  std::set<std::string> none;
};

TEST_F(CopyMoveWorkerTest, CopiesKeepSourcesAndReportProgress) {
  std::vector<std::string> files;
  for (int i = 0; i < 5; ++i) files.push_back(Src("f" + std::to_string(i) + ".jpg", "data" + std::to_string(i)));
  CopyMoveWorker worker(files, dst, CopyMoveWorker::kCopy, changed, none);
  EXPECT_EQ(worker.GetPercentComplete(), 0);
  std::vector<std::string> messages;
  ASSERT_TRUE(RunSteps(worker, &messages));
  EXPECT_EQ(messages.front(), "Copying f0.jpg (0 of 5)");
  // The number is the count already handled and the name is the file about to be processed, so the
  // third message names f2.jpg with 2 of 5.
  EXPECT_EQ(messages[2], "Copying f2.jpg (2 of 5)");
  std::string done;
  worker.GetProgressMessage(done);
  EXPECT_EQ(done, "Operation complete.");
  EXPECT_EQ(worker.GetPercentComplete(), 100);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ReadFile(dst + "/f" + std::to_string(i) + ".jpg"), "data" + std::to_string(i));
    EXPECT_TRUE(Exists(files[static_cast<size_t>(i)]));
  }
  EXPECT_TRUE(changed.empty());
}

TEST_F(CopyMoveWorkerTest, MoveOnSameVolumeRenamesAndNotesTheSourceFolderOnce) {
  std::vector<std::string> files = {Src("a.jpg", "A"), Src("b.jpg", "B")};
  CopyMoveWorker worker(files, dst, CopyMoveWorker::kMove, changed, none);
  std::vector<std::string> messages;
  ASSERT_TRUE(RunSteps(worker, &messages));
  EXPECT_EQ(messages.front(), "Moving a.jpg (0 of 2)");
  EXPECT_FALSE(Exists(files[0]));
  EXPECT_FALSE(Exists(files[1]));
  EXPECT_EQ(ReadFile(dst + "/b.jpg"), "B");
  // Both files came from the same folder, which is listed once and not once per file.
  EXPECT_EQ(changed, std::vector<std::string>{src});
}

TEST_F(CopyMoveWorkerTest, FolderAmongFilesIsSkippedAndCounted) {
  const std::string folder = src + "/sub";
  ASSERT_TRUE(DiskUtils::CreateDirectoryPath(folder + "/"));
  std::vector<std::string> files = {Src("a.jpg", "A"), folder, Src("b.jpg", "B")};
  CopyMoveWorker worker(files, dst, CopyMoveWorker::kMove, changed, none);
  ASSERT_TRUE(RunSteps(worker));
  // The skipped folder counts as handled, so two files and one folder make 3 and the run can reach
  // its end.
  EXPECT_EQ(worker.handledCount(), 3u);
  EXPECT_TRUE(DiskUtils::IsDirectory(folder));
  EXPECT_FALSE(Exists(dst + "/sub"));
  EXPECT_TRUE(Exists(dst + "/b.jpg"));
}

TEST_F(CopyMoveWorkerTest, ReplacesOnlyWhatTheUserAgreedTo) {
  for (uint32_t operation : {CopyMoveWorker::kCopy, CopyMoveWorker::kMove}) {
    SCOPED_TRACE(operation);
    // Written anew on each pass, because a successful run changes the destination and a move takes
    // the source away.
    const std::string file = Src("x.jpg", "new");
    WriteFile(dst + "/x.jpg", "old");
    std::vector<std::string> files = {file};
    CopyMoveWorker refused(files, dst, operation, changed, none);
    EXPECT_FALSE(RunSteps(refused));
    EXPECT_EQ(ReadFile(dst + "/x.jpg"), "old");
    EXPECT_EQ(ReadFile(file), "new");

    // Agreement is recorded by the source file's full path, not by the path of the file it
    // replaces.
    std::set<std::string> agreed = {file};
    CopyMoveWorker replacing(files, dst, operation, changed, agreed);
    EXPECT_TRUE(RunSteps(replacing));
    EXPECT_EQ(ReadFile(dst + "/x.jpg"), "new");
    EXPECT_EQ(Exists(file), operation == CopyMoveWorker::kCopy);
  }
}

TEST_F(CopyMoveWorkerTest, FailuresLeaveSourceAndDestinationWhole) {
  const std::string file = Src("clash.jpg", "mine");
  // A folder of the same name cannot be replaced by a file.
  ASSERT_TRUE(DiskUtils::CreateDirectoryPath(dst + "/clash.jpg/"));
  WriteFile(dst + "/clash.jpg/inside", "keep");
  std::vector<std::string> files = {Src("first.jpg", "1"), file, Src("last.jpg", "3")};
  std::set<std::string> agreed = {file};
  CopyMoveWorker worker(files, dst, CopyMoveWorker::kMove, changed, agreed);
  EXPECT_FALSE(RunSteps(worker));
  // Only first.jpg was handled: the clash stops the run at the second file, and last.jpg is not
  // touched.
  EXPECT_EQ(worker.handledCount(), 1u);
  EXPECT_EQ(ReadFile(dst + "/first.jpg"), "1");  // handled before the failure: stays moved
  EXPECT_EQ(ReadFile(file), "mine");
  EXPECT_EQ(ReadFile(dst + "/clash.jpg/inside"), "keep");
  EXPECT_TRUE(Exists(src + "/last.jpg"));

  // Destination missing or not a folder: the first step fails.
  for (const std::string& bad : {dst + "/missing", dst + "/first.jpg"}) {
    // Uses last.jpg, which the stopped run left in place, so the source is valid and the bad
    // destination is what fails.
    std::vector<std::string> one = {src + "/last.jpg"};
    CopyMoveWorker nowhere(one, bad, CopyMoveWorker::kCopy, changed, none);
    EXPECT_FALSE(nowhere.DoWork()) << bad;
  }
  // A missing source fails its step.
  std::vector<std::string> gone = {src + "/never.jpg"};
  CopyMoveWorker missing(gone, dst, CopyMoveWorker::kCopy, changed, none);
  EXPECT_FALSE(missing.DoWork());
}

TEST_F(CopyMoveWorkerTest, DroppingOntoItsOwnFolderKeepsTheFile) {
  const std::string file = Src("self.jpg", "precious");
  std::vector<std::string> files = {file};
  // Replacement is agreed to, so the refusal to overwrite is not what keeps the file here. The
  // worker has to cope with source and destination being the same path.
  std::set<std::string> agreed = {file};
  for (uint32_t operation : {CopyMoveWorker::kCopy, CopyMoveWorker::kMove}) {
    CopyMoveWorker worker(files, src, operation, changed, agreed);
    EXPECT_TRUE(RunSteps(worker));
    EXPECT_EQ(ReadFile(file), "precious");
  }
}

TEST_F(CopyMoveWorkerTest, MoveAcrossVolumesCopiesThenDeletes) {
  const std::string other = sktest::MakeOtherVolumeDir("sk-nav");
  struct stat there {}, here{};
  // Compares device numbers, since a folder on the same device could be reached by a plain rename
  // and the copy and delete path would not be tested. An empty path ends the condition before stat
  // is called on it.
  if (other.empty() || ::stat(other.c_str(), &there) != 0 || ::stat(src.c_str(), &here) != 0 ||
      there.st_dev == here.st_dev)
    SK_SKIP_ENVIRONMENT("no second writable volume");
  std::vector<std::string> files = {Src("far.jpg", "far")};
  CopyMoveWorker worker(files, other, CopyMoveWorker::kMove, changed, none);
  EXPECT_TRUE(RunSteps(worker));
  EXPECT_EQ(ReadFile(other + "/far.jpg"), "far");
  EXPECT_FALSE(Exists(files[0]));
  // The source folder is noted just as for a move within one volume.
  EXPECT_EQ(changed, std::vector<std::string>{src});
  DiskUtils::DeleteDirectory(other);
}

TEST_F(CopyMoveWorkerTest, DropRunRescansOnSuccessOnlyAndLowersBusyCount) {
  RecordingShell shell;
  // Puts the recording shell in place for this scope; it is declared after the shell and therefore
  // released before it.
  ScopedProgramService shellScope(&ProgramServices::shell, &shell);
  std::vector<std::string> files = {Src("a.jpg", "A")};
  EXPECT_TRUE(RunCopyMoveDrop(files, dst, CopyMoveWorker::kMove, none));
  EXPECT_FALSE(AppUtils::IsBusy());
  // The destination is rescanned first, then the folder the file was moved out of.
  EXPECT_EQ(shell.rescans, (std::vector<std::string>{dst, src}));
  EXPECT_EQ(ReadFile(dst + "/a.jpg"), "A");

  shell.rescans.clear();
  std::vector<std::string> bad = {src + "/gone.jpg"};
  // The source does not exist, so the run fails: no rescan is requested, yet the busy state must
  // still be cleared.
  EXPECT_FALSE(RunCopyMoveDrop(bad, dst, CopyMoveWorker::kCopy, none));
  EXPECT_FALSE(AppUtils::IsBusy());
  EXPECT_TRUE(shell.rescans.empty());
}

}  // namespace
