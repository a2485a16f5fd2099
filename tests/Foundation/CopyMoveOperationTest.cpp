// Copying and moving a folder tree on the operation's own thread: the checks
// before the start, counts, cancelling, and moves across file systems.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "CopyMoveTestSupport.h"
#include "Foundation/CopyMoveOperation.h"
#include "Foundation/DiskUtils.h"
#include "TestSupport.h"

namespace {

// Gives each test a fresh folder with two equal trees. The operation works on source; pristine is
// left out of its reach, so there is still something to compare with after a move has deleted the
// source.
struct CopyMoveOperationTest : ::testing::Test {
  std::string root, source, pristine, destination;
  void SetUp() override {
    root = sktest::MakeTempDir("copymove");
    source = sktest::MakeSampleTree(root, "src");
    ASSERT_FALSE(source.empty());
    pristine = sktest::MakeSampleTree(root, "pristine");
    destination = root + "/dst";
    ::mkdir(destination.c_str(), 0755);
  }
  void ExpectSourceWhole() { EXPECT_TRUE(sktest::SameTrees(source, pristine)); }
};

}  // namespace

TEST_F(CopyMoveOperationTest, RefusedBeforeAnythingIsWritten) {
  sktest::WriteText(root + "/file", "x");
  ::mkdir((destination + "/src").c_str(), 0755);
  ::mkdir((root + "/other").c_str(), 0755);
  struct Case {
    std::string from, into;
    int32_t status;
  };
  const Case cases[] = {
      {root + "/missing", root + "/other", ENOENT},
      {source, root + "/missing", ENOENT},
      {source, root + "/file", ENOTDIR},
      {source, destination, EEXIST},
      {source, source, EINVAL},
      {source, source + "/sub", EINVAL},
      {source, root + "/other", 0},
  };
  // Check is called on operations that are not started, so the rows cannot disturb one another.
  // EEXIST arises because the destination already holds an entry named "src"; EINVAL answers a
  // tree sent into itself or into its own subfolder.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.into);
    for (bool copy : {true, false}) EXPECT_EQ(CopyMoveOperation(copy, c.from, c.into).Check(), c.status);
  }
}

TEST_F(CopyMoveOperationTest, CopyCountsItemsAndBytesAndMatchesTheSource) {
  CopyMoveOperation copy(true, source, destination);
  ASSERT_EQ(copy.Check(), 0);
  copy.Start();
  copy.Wait();
  // Polled after Wait, when the worker has finished, so the counts are final and not a passing
  // state.
  const CopyMoveOperation::Progress done = copy.Poll();
  EXPECT_EQ(done.stage, CopyMoveOperation::kComplete);
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(done.totalObjects, 8u);
  EXPECT_EQ(done.objectsCompleted, 8u);
  EXPECT_EQ(done.totalBytes, 20013u);
  EXPECT_EQ(done.bytesCompleted, 20013u);
  EXPECT_TRUE(sktest::SameTrees(source, destination + "/src"));
  struct stat info {};
  // lstat looks at the entry itself. With stat, the link below would be followed and a copied
  // target could not be told from a copied link.
  ASSERT_EQ(::lstat((destination + "/src/sub").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0750u);
  ASSERT_EQ(::lstat((destination + "/src/sub/link").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ExpectSourceWhole();
}

// The second round needs the first to have left the source whole, as both work on the same tree.
TEST_F(CopyMoveOperationTest, CancelRemovesWhatACopyWroteAndNeverTouchesAMovesSource) {
  for (bool copy : {true, false}) {
    SCOPED_TRACE(copy ? "copy" : "move across file systems");
    sktest::Gate gate;
    sktest::SlowFileLayer layer;
    // Makes the rename fail as it would between file systems, which pushes the move onto the
    // copy-then-delete path.
    layer.renameAcrossFileSystems = true;
    layer.copyGate = &gate;
    layer.copyGateAt = 2;
    // The operation holds pointers to the layer and, through it, to the gate. Both are declared
    // earlier, so they are destroyed after it.
    CopyMoveOperation operation(copy, source, destination, &layer);
    operation.Start();
    // The worker is now held in the middle of copying with part of the tree written. Without the
    // gate this small tree could be finished before Cancel arrives.
    ASSERT_TRUE(gate.WaitForArrival());
    EXPECT_TRUE(DiskUtils::PathExists(destination + "/src"));
    operation.Cancel();
    // Opened after Cancel, so the worker finds the request as soon as it goes on.
    gate.Open();
    operation.Wait();
    EXPECT_EQ(operation.Poll().status, ECANCELED);
    EXPECT_FALSE(DiskUtils::PathExists(destination + "/src"));
    // The layer notes the copy count when the source is deleted; -1 means that this did not
    // happen.
    EXPECT_EQ(layer.copiesWhenSourceDeleted.load(), -1);
    ExpectSourceWhole();
  }
}

TEST_F(CopyMoveOperationTest, MoveAcrossFileSystemsDeletesTheSourceOnlyAfterEveryItemWasCopied) {
  sktest::SlowFileLayer layer;
  layer.renameAcrossFileSystems = true;
  layer.watchedSource = source;
  CopyMoveOperation move(false, source, destination, &layer);
  move.Start();
  move.Wait();
  EXPECT_EQ(move.Poll().status, 0);
  EXPECT_EQ(layer.copies.load(), 4);
  EXPECT_FALSE(layer.sourceMissingDuringCopy.load());
  // The count noted at the deletion equals the final count of 4, so no copy came after it.
  EXPECT_EQ(layer.copiesWhenSourceDeleted.load(), 4);
  EXPECT_FALSE(DiskUtils::PathExists(source));
  EXPECT_TRUE(sktest::SameTrees(pristine, destination + "/src"));
}

TEST_F(CopyMoveOperationTest, MoveWithinAFileSystemIsOneRename) {
  sktest::SlowFileLayer layer;
  CopyMoveOperation move(false, source, destination, &layer);
  move.Start();
  move.Wait();
  EXPECT_EQ(move.Poll().status, 0);
  EXPECT_EQ(layer.renames.load(), 1);
  // With the rename succeeding there is nothing to copy, and the tree arrives as a whole.
  EXPECT_EQ(layer.copies.load(), 0);
  EXPECT_FALSE(DiskUtils::PathExists(source));
  EXPECT_TRUE(sktest::SameTrees(pristine, destination + "/src"));
}

TEST_F(CopyMoveOperationTest, RealMoveFromATmpfsToAnotherFileSystem) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char pattern[] = "/dev/shm/skcopymoveXXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string tmpfs = pattern;
  const std::string moving = sktest::MakeSampleTree(tmpfs, "src");
  // No layer is passed, so the operation meets the real error of a rename between file systems.
  CopyMoveOperation move(false, moving, destination);
  ASSERT_EQ(move.Check(), 0);
  move.Start();
  move.Wait();
  EXPECT_EQ(move.Poll().status, 0);
  EXPECT_FALSE(DiskUtils::PathExists(moving));
  EXPECT_TRUE(sktest::SameTrees(pristine, destination + "/src"));
  // This folder lies outside root and has to be removed by the test itself.
  DiskUtils::DeleteDirectory(tmpfs);
}
