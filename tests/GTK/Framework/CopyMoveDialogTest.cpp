// The folder copy and move runs with their progress window: no window for a quick
// run, the window after two seconds (on a clock the test moves) with first the
// counting, then the item texts, and Cancel closing it at once.
#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include <cerrno>
#include <string>

#include "CopyMoveTestSupport.h"
#include "GtkTestSupport.h"
#include "Source_GTK/Framework/CopyMoveDialog.h"
#include "TestSupport.h"

namespace {

Gtk::Label* FindLabel(Gtk::Widget* root) {
  if (auto* label = dynamic_cast<Gtk::Label*>(root)) return label;
  if (auto* container = dynamic_cast<Gtk::Container*>(root))
    for (Gtk::Widget* child : container->get_children())
      if (Gtk::Label* label = FindLabel(child)) return label;
  return nullptr;
}

// Pumps until the condition holds; false after five seconds.
template <typename Condition>
bool PumpUntil(Condition condition) {
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    sktest::PumpEvents(5);
  }
  return condition();
}

// "Completed N of 8 items" with N from 1 to 7.
bool ItemsText(const std::string& text) {
  return text.size() == 22 && text.compare(0, 10, "Completed ") == 0 && text[10] >= '1' && text[10] <= '7' &&
         text.compare(11, 11, " of 8 items") == 0;
}

bool AnyProgressWindowShows() {
  for (Gtk::Window* window : sktest::VisibleWindows())
    if (window->get_title() == "Copying Folders" || window->get_title() == "Moving Folders") return true;
  return false;
}

struct CopyMoveDialogTest : sktest::GtkReady, ::testing::Test {
  double now = 1000;
  std::string root, source, pristine, destination;
  sktest::SlowFileLayer layer;
  void SetUp() override {
    root = sktest::MakeTempDir("copymove");
    source = sktest::MakeSampleTree(root, "src");
    pristine = sktest::MakeSampleTree(root, "pristine");
    destination = root + "/dst";
    ::mkdir(destination.c_str(), 0755);
    CopyMoveDialogController::SetClock([this] { return now; });
    CopyMoveDialogController::SetFileLayer(&layer);
  }
  void TearDown() override {
    CopyMoveDialogController::SetClock(nullptr);
    CopyMoveDialogController::SetFileLayer(nullptr);
  }
  // Moves the clock past the two seconds once the run is under way.
  void PassTwoSecondsSoon() {
    Glib::signal_timeout().connect_once([this] { now += 2.5; }, 50);
  }
};

}  // namespace

TEST_F(CopyMoveDialogTest, QuickCopyShowsNoWindowAndSucceeds) {
  CopyMoveDialogController::SetClock(nullptr);  // the real clock: the run ends well inside two seconds
  bool shown = false;
  sigc::connection watch = Glib::signal_timeout().connect(
      [&] {
        shown = shown || AnyProgressWindowShows();
        return true;
      },
      5);
  EXPECT_EQ(CopyMoveDialogController::runCopyFrom(source, destination), 0);
  watch.disconnect();
  EXPECT_FALSE(shown);
  EXPECT_TRUE(sktest::SameTrees(source, destination + "/src"));
  // A run that cannot start is refused, not taken for success.
  EXPECT_EQ(CopyMoveDialogController::runCopyFrom(source, root + "/missing"), ENOENT);
  EXPECT_EQ(CopyMoveDialogController::runMoveFrom(source, destination), EEXIST);
}

TEST_F(CopyMoveDialogTest, SlowMoveShowsTheWindowAfterTwoSecondsWithCountingThenItemTexts) {
  sktest::Gate counting, copying;
  layer.renameAcrossFileSystems = true;
  layer.watchedSource = source;
  layer.listGate = &counting;
  layer.copyGate = &copying;
  bool earlyWindow = true;
  std::string title, countingText, itemText;
  bool indeterminate = false, determinate = false;
  Glib::signal_timeout().connect_once(
      [&] {
        // Held while counting, and not yet two seconds: no window.
        earlyWindow = AnyProgressWindowShows();
        now += 2.5;
      },
      300);
  sktest::WhenModal([&](Gtk::Window& window) {
    title = window.get_title();
    CopyMoveDialogController* run = CopyMoveDialogController::Current();
    Gtk::Label* label = FindLabel(&window);
    ASSERT_TRUE(run && label);
    EXPECT_TRUE(PumpUntil([&] { return label->get_text() == "Determining number of items to move..."; }));
    countingText = label->get_text();
    indeterminate = run->isIndeterminate();
    counting.Open();
    EXPECT_TRUE(copying.WaitForArrival());
    // Held at the first file: some folders are done, the file is not.
    EXPECT_TRUE(PumpUntil([&] { return ItemsText(label->get_text()); }));
    itemText = label->get_text();
    determinate = !run->isIndeterminate();
    copying.Open();
  });
  EXPECT_EQ(CopyMoveDialogController::runMoveFrom(source, destination), 0);
  EXPECT_FALSE(earlyWindow);
  EXPECT_EQ(title, "Moving Folders");
  EXPECT_EQ(countingText, "Determining number of items to move...");
  EXPECT_TRUE(indeterminate);
  EXPECT_TRUE(ItemsText(itemText)) << itemText;
  EXPECT_TRUE(determinate);
  EXPECT_FALSE(AnyProgressWindowShows());
  EXPECT_FALSE(layer.sourceMissingDuringCopy.load());
  EXPECT_FALSE(DiskUtils::PathExists(source));
  EXPECT_TRUE(sktest::SameTrees(pristine, destination + "/src"));
  EXPECT_EQ(SKModal::Depth(), 0);
}

TEST_F(CopyMoveDialogTest, CancelClosesTheWindowAtOnceAndLeavesTheSourceWhole) {
  for (bool copy : {true, false}) {
    SCOPED_TRACE(copy ? "copy" : "move");
    sktest::Gate copying;
    layer.renameAcrossFileSystems = true;
    layer.copyGate = &copying;
    layer.copyGateAt = layer.copies + 2;
    bool hiddenAtOnce = false;
    PassTwoSecondsSoon();
    sktest::WhenModal([&](Gtk::Window& window) {
      EXPECT_TRUE(copying.WaitForArrival());
      sktest::ClickButton(window, "Cancel");
      // Closed while the copy of the current file is still held.
      hiddenAtOnce = !window.get_visible();
      copying.Open();
    });
    const int32_t status = copy ? CopyMoveDialogController::runCopyFrom(source, destination)
                                : CopyMoveDialogController::runMoveFrom(source, destination);
    EXPECT_EQ(status, ECANCELED);
    EXPECT_TRUE(hiddenAtOnce);
    EXPECT_FALSE(DiskUtils::PathExists(destination + "/src"));
    EXPECT_TRUE(sktest::SameTrees(source, pristine));
    EXPECT_EQ(SKModal::Depth(), 0);
  }
}
