// The process-wide transfer status of browser items and its three seams.
#include <gtest/gtest.h>

#include "Cache/CCachedImageServices.h"
#include "Foundation/AppServiceSeams.h"
#include "Upload/FTPTransferInterfaces.h"

namespace {

// Checks the status map that is shared by the whole process. Cases write through FileTransferQueue
// and read back exact values with GetItemStatus, rounded ones with GetItemTransferStatus, and
// changed item keys through the upload seam. SetUp installs the seams and drains leftover changes.
// TearDown sets the three hooks back to null, so nothing installed here reaches a later suite.
class TransferStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FileTransferQueue::InstallTransferStatus();
    // The map lives for the process: items an earlier case changed are handed over here.
    std::set<std::string> earlier;
    SKSeams::Upload().TakeChangedItems(earlier);
  }
  void TearDown() override {
    SKSeams::SetUpload(nullptr);
    FileTransferQueue::SetItemTransferStatusLookup(nullptr);
    CCachedImageSetTransferStatusClearer(nullptr);
  }
};

TEST_F(TransferStatusTest, ChangedItemsAreHandedOverOnce) {
  FileTransferQueue::SetItemTransferStatus(41, 1, 0.0);
  FileTransferQueue::SetItemTransferStatus(41, 2, 37.6);
  FileTransferQueue::SetItemTransferStatus(9, 3, 100.0);
  std::set<std::string> keys;
  SKSeams::Upload().TakeChangedItems(keys);
  // Item 41 was set twice but gives one key. Keys are the item numbers as decimal text.
  EXPECT_EQ(keys, (std::set<std::string>{"41", "9"}));
  // The set still holds both keys here, so an empty result shows that the call replaces its
  // contents.
  SKSeams::Upload().TakeChangedItems(keys);
  EXPECT_TRUE(keys.empty());

  const FileTransferItemStatus own = FileTransferQueue::GetItemStatus(41);
  EXPECT_EQ(own.state, 2);
  EXPECT_DOUBLE_EQ(own.percent, 37.6);
  const FileTransferStatus grid = FileTransferQueue::GetItemTransferStatus(41);
  EXPECT_EQ(grid.state, 2);
  EXPECT_EQ(grid.percent, 38);
  // No open documents: no document shows the item.
  EXPECT_EQ(SKSeams::Upload().FindDocumentForItem("41"), nullptr);
  EXPECT_EQ(SKSeams::Upload().FindDocumentForItem("4x"), nullptr);
}

TEST_F(TransferStatusTest, ClearedAndUnknownItemsReadNone) {
  FileTransferQueue::SetItemTransferStatus(5, 4, 100.0);
  CCachedImageGetServices().ClearItemTransferStatus(5);
  EXPECT_EQ(FileTransferQueue::GetItemTransferStatus(5).state, 0);
  EXPECT_DOUBLE_EQ(FileTransferQueue::GetItemStatus(5).percent, 0.0);
  FileTransferQueue::ClearItemTransferStatus(12345);  // unknown: nothing happens
  EXPECT_EQ(FileTransferQueue::GetItemStatus(12345).state, 0);
}

TEST_F(TransferStatusTest, QueuedFilesGetRisingIdentifiers) {
  FTPFile file(1, 1, "/a/IMG.jpg", "/w/IMG.jpg", "", "IMG.jpg", "/up", "", std::make_shared<FTPAsInfo>(), 0, false);
  FTPFileState first(file), second(file);
  EXPECT_GE(first.m_id, 1u);
  // The counter is not reset between cases, so only the step between two neighbours is fixed.
  EXPECT_EQ(second.m_id, first.m_id + 1);
  // Copying a file shares its destination by pointer.
  EXPECT_EQ(second.m_file.m_destination.get(), file.m_destination.get());
  EXPECT_EQ(first.m_state, 0);
  EXPECT_EQ(first.m_result, 0);
}

}  // namespace
