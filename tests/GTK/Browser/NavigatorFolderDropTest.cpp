// A folder dragged from the navigator onto another folder row is copied or moved
// through the copy-move dialog; a drop that cannot start is refused.
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Browser/FileSysNavigatorViewData.h"
#include "CopyMoveTestSupport.h"
#include "Document/FileSysNode.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "GtkTestSupport.h"
#include "Source_GTK/Browser/FileSysNavigatorView.h"
#include "Source_GTK/Browser/FileSysNavigatorViewDataSource.h"
#include "ProgramServiceOverride.h"
#include "TestSupport.h"

namespace {

// Alt (Option) held: a drag within one volume copies.
struct OptionHeld : AppNativeSeam {
  // Reports Option on every read, so it has to be installed only for the copy half of the test.
  uint16_t ReadModifierWord() override { return AppUtils::kOptionKeyBit; }
};

// Builds a one-volume navigator over a temporary folder, with GTK ready before the window member
// is constructed.
class NavigatorFolderDropTest : public sktest::GtkReady, public ::testing::Test {
 protected:
  void SetUp() override {
    vol = sktest::MakeTempDir("Vol");
    ASSERT_TRUE(std::filesystem::create_directories(vol + "/alpha"));
    ASSERT_FALSE(sktest::MakeSampleTree(vol, "shoot").empty());
    // A second tree made the same way as "shoot" and never dragged. It is the reference for
    // comparing both the copied and the moved result.
    ASSERT_FALSE(sktest::MakeSampleTree(vol, "pristine").empty());
    FileSysNavigatorViewData::Sources sources;
    sources.volumes = [this] { return std::vector<NavigatorPlace>{{"Vol", vol}}; };
    // Succeeds with an empty list, so no sidebar places add rows and the volume stays at row 0.
    sources.sidebarItems = [](std::vector<NavigatorPlace>& items) {
      items.clear();
      return true;
    };
    // Created before the pane. The test does not delete it; TearDown ends it through the shared
    // terminate call.
    model = new FileSysNavigatorViewData(sources);
    pane = std::make_unique<FileSysNavigatorPane>();
    window.set_default_size(300, 400);
    window.add(*pane);
    window.show_all();
    sktest::PumpEvents(50);
    // The folders inside the volume have rows only once it is expanded, and row() searches rows.
    pane->view().expandItem(pane->view().itemAtRow(0));
  }
  // Takes the pane out of the window, destroys it, and only then ends the model, so no view
  // outlives the data it shows.
  void TearDown() override {
    window.remove();
    pane.reset();
    FileSysNavigatorViewData::sharedNavigatorViewDataTerminate();
  }
  // Finds a node by name among the rows now present; null if its parent is collapsed or the name
  // is absent.
  FileSysNode* row(const std::string& name) {
    for (int r = 0; r < pane->view().numberOfRows(); ++r)
      if (FileSysNode* node = pane->view().itemAtRow(r); node && node->itemName() == name) return node;
    return nullptr;
  }
  // Describes a drag as the navigator itself would start it: one path, the view as source, and the
  // operations it allows.
  SKOutlineDrop FromTheNavigator(const std::string& path, unsigned mask) {
    SKOutlineDrop drop;
    drop.paths = {path};
    drop.source = &pane->view();
    drop.sourceMask = mask;
    return drop;
  }

  std::string vol;
  FileSysNavigatorViewData* model = nullptr;
  Gtk::Window window;
  std::unique_ptr<FileSysNavigatorPane> pane;
};

}  // namespace

TEST_F(NavigatorFolderDropTest, FolderDropsCopyAndMoveAndARefusedStartRefusesTheDrop) {
  FileSysNode* alpha = row("alpha");
  ASSERT_NE(alpha, nullptr);
  OptionHeld option;
  // Kept so the previous keyboard can be put back before option goes out of scope.
  AppNativeSeam* keyboard = GetProgramServices().native;
  sktest::SetProgramService(&ProgramServices::native, &option);
  const SKOutlineDrop copy = FromTheNavigator(vol + "/shoot", kNavigatorDragCopy | kNavigatorDragMove);
  // Both operations are allowed, so it is the Option key that turns this drop into a copy.
  ASSERT_EQ(pane->dataSource().validateDrop(copy, alpha, -1), kNavigatorDragCopy);
  EXPECT_TRUE(pane->dataSource().acceptDrop(copy, alpha, -1));
  EXPECT_TRUE(sktest::SameTrees(vol + "/pristine", vol + "/alpha/shoot"));
  // A copy leaves its source whole, which the move further down also relies on.
  EXPECT_TRUE(sktest::SameTrees(vol + "/pristine", vol + "/shoot"));

  // The folder is there already: the run cannot start and the drop is refused.
  EXPECT_FALSE(pane->dataSource().acceptDrop(copy, row("alpha"), -1));
  // Clears the name that caused the refusal, so the move can start.
  ASSERT_TRUE(DiskUtils::DeleteDirectory(vol + "/alpha/shoot"));
  sktest::SetProgramService(&ProgramServices::native, keyboard);

  const SKOutlineDrop move = FromTheNavigator(vol + "/shoot", kNavigatorDragCopy | kNavigatorDragMove);
  // With Option no longer reported, the same drag within one volume becomes a move. The row is
  // looked up again because the drops may have refreshed the tree.
  ASSERT_EQ(pane->dataSource().validateDrop(move, row("alpha"), -1), kNavigatorDragMove);
  EXPECT_TRUE(pane->dataSource().acceptDrop(move, row("alpha"), -1));
  // A move is proved by both halves: the source is gone and the full tree has arrived under alpha.
  EXPECT_FALSE(DiskUtils::PathExists(vol + "/shoot"));
  EXPECT_TRUE(sktest::SameTrees(vol + "/pristine", vol + "/alpha/shoot"));
}
