// The preview window's pane sizes through the preferences, full view, the standard
// sizes, swapping the filmstrip's side and the divider limits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Preview/PreviewPaneLayout.h"
#include "PrefsTestSupport.h"

namespace {

// One number holds both size and state: zero or below means collapsed, and the magnitude is the
// size, cut down to a whole number. 287.9 gives 287, and -0.5 gives size 0, still collapsed.
TEST(PreviewPaneLayout, StoredSizesReadWithTheirSign) {
  struct Case {
    double stored;
    int32_t size;
    bool collapsed;
  } cases[] = {{-200, 200, true}, {287.9, 287, false}, {0, 0, true}, {288, 288, false}, {-0.5, 0, true}};
  for (const Case& c : cases) {
    const PreviewStoredSize s = PreviewReadStoredSize(c.stored);
    EXPECT_EQ(s.size, c.size) << c.stored;
    EXPECT_EQ(s.collapsed, c.collapsed) << c.stored;
  }
}

// The stored -200 becomes a collapsed column that remembers 200 for reopening, and storing writes
// -200 again. Losing the sign would open the column at the next start; losing the magnitude would
// forget its width.
TEST(PreviewPaneLayout, CollapsedColumnRoundTripsThroughThePreferences) {
  sktest::PrefsPtr prefs = sktest::StorePrefs();
  prefs->SetDouble("PreviewContainerWidth", -200);
  prefs->SetDouble("PreviewContainerHeight", 287.9);
  PreviewPaneLayout layout;
  layout.Restore(prefs.get());
  EXPECT_TRUE(layout.State().controlsCollapsed);
  EXPECT_EQ(layout.State().restoreControls, 200);
  EXPECT_EQ(layout.State().thumbs, 287);
  EXPECT_FALSE(layout.State().inMaxPreviewMode);
  layout.Store(prefs.get());
  EXPECT_EQ(prefs->GetDouble("PreviewContainerWidth", 0), -200);
  EXPECT_TRUE(prefs->GetBool("PreviewControlsWereCollapsed", false));
  // Defaults: strip beside at 148, column 288.
  PreviewPaneLayout fresh;
  // With no preferences at all, Restore falls back to the defaults.
  fresh.Restore(nullptr);
  EXPECT_TRUE(fresh.State().stripBeside);
  EXPECT_EQ(fresh.State().thumbs, 148);
  EXPECT_EQ(fresh.State().controls, 288);
}

// A first start lays the panes out as the rows' defaults say, and a store writes
// each key as the program always has.
TEST(PreviewPaneLayout, AFirstStartTakesTheRowsDefaultsAndStoresEveryKey) {
  // An empty store, unlike a null one, can also take the values back, so the same object serves
  // for reading the defaults and for checking what is written.
  sktest::PrefsPtr empty = sktest::StorePrefs();
  PreviewPaneLayout first;
  first.Restore(empty.get());
  const PreviewPaneState& s = first.State();
  EXPECT_TRUE(s.stripBeside);
  EXPECT_EQ(s.controls, 288);
  EXPECT_EQ(s.thumbs, 148);
  EXPECT_EQ(s.tasks, 288);
  EXPECT_FALSE(s.controlsCollapsed || s.thumbsCollapsed || s.tasksCollapsed);
  EXPECT_FALSE(s.controlsWereCollapsed || s.thumbsWereCollapsed || s.tasksWereCollapsed || s.inMaxPreviewMode);

  first.Store(empty.get());
  struct Key {
    const char* key;
    bool isSwitch;
    double value;  // a switch's 0 or 1
  } keys[] = {{"PreviewThumbsOrientVertical", true, 1},  {"PreviewContainerWidth", false, 288},
              {"PreviewContainerHeight", false, 148},    {"PreviewTasksHeight", false, 288},
              {"PreviewThumbsWereCollapsed", true, 0},   {"PreviewControlsWereCollapsed", true, 0},
              {"PreviewTasksWereCollapsed", true, 0},    {"PreviewWasInMaxView", true, 0}};
  for (const Key& k : keys) {
    SCOPED_TRACE(k.key);
    // Sizes are read with -12345 as fallback, a value no row expects, so a key that was never
    // written fails instead of matching by chance.
    if (k.isSwitch)
      EXPECT_EQ(empty->GetBool(k.key, k.value == 0), k.value != 0);  // the opposite if missing
    else
      EXPECT_EQ(empty->GetDouble(k.key, -12345), k.value);
  }
}

// A settings copy carries what a window opening on the source would show, so that
// one opening on the copy shows the same, whichever keys the source holds. The task
// pane stays behind.
TEST(PreviewPaneLayout, ASettingsCopyRestoresWhatTheSourceRestores) {
  // Switches and sizes share one double to keep the table simple; the loop below decides by the
  // key's name how each is stored.
  struct Stored {
    const char* key;
    double value;  // a switch's 0 or 1
  };
  struct Case {
    const char* name;
    std::vector<Stored> stored;
  } cases[] = {
      {"nothing stored", {}},
      {"strip under the previews, never sized", {{"PreviewThumbsOrientVertical", 0}}},
      {"column collapsed, no flags", {{"PreviewContainerWidth", -200}}},
      {"both collapsed, no flags", {{"PreviewContainerWidth", -200}, {"PreviewContainerHeight", -130}}},
      {"every key",
       {{"PreviewThumbsOrientVertical", 0},
        {"PreviewContainerWidth", 250},
        {"PreviewContainerHeight", -170},
        {"PreviewThumbsWereCollapsed", 0},
        {"PreviewControlsWereCollapsed", 1},
        {"PreviewWasInMaxView", 1}}},
  };
  // Both sides are compared after Restore, not key by key, because a copy may spell out defaults
  // that the source leaves unset and still open the same window.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CPreferences> from(CPreferences::CreateXMLPreferences());
    std::unique_ptr<CPreferences> to(CPreferences::CreateXMLPreferences());
    for (const Stored& k : c.stored) {
      // The keys with "Container" in their name hold sizes and the table's other keys are
      // switches. A size under a different kind of name would be stored as a bool here.
      if (std::string(k.key).find("Preview") == 0 && std::string(k.key).find("Container") == std::string::npos)
        from->SetBool(k.key, k.value != 0);
      else
        from->SetDouble(k.key, k.value);
    }
    PreviewPaneLayout::ImportExport(from.get(), to.get());
    PreviewPaneLayout source, copy;
    source.Restore(from.get());
    copy.Restore(to.get());
    // a is what the source restores and b what the copy restores; b is expected to match a.
    const PreviewPaneState &a = source.State(), &b = copy.State();
    EXPECT_EQ(b.stripBeside, a.stripBeside);
    EXPECT_EQ(b.controls, a.controls);
    EXPECT_EQ(b.thumbs, a.thumbs);
    EXPECT_EQ(b.restoreControls, a.restoreControls);
    EXPECT_EQ(b.restoreThumbs, a.restoreThumbs);
    EXPECT_EQ(b.controlsCollapsed, a.controlsCollapsed);
    EXPECT_EQ(b.thumbsCollapsed, a.thumbsCollapsed);
    EXPECT_EQ(b.controlsWereCollapsed, a.controlsWereCollapsed);
    EXPECT_EQ(b.thumbsWereCollapsed, a.thumbsWereCollapsed);
    EXPECT_EQ(b.inMaxPreviewMode, a.inMaxPreviewMode);
    // -1 and true are the fallbacks, and they come back because the copy receives neither task
    // key, not even with a default value.
    EXPECT_EQ(to->GetDouble("PreviewTasksHeight", -1), -1);
    EXPECT_EQ(to->GetBool("PreviewTasksWereCollapsed", true), true);
  }
}

// The sizes are moved off their defaults first, so coming back to 130 and 99 shows that they were
// remembered and not just reset.
TEST(PreviewPaneLayout, FullViewTwiceIsARoundTrip) {
  PreviewPaneLayout layout;
  layout.Restore(nullptr);
  layout.State().thumbs = 130;
  layout.State().tasks = 99;
  layout.ToggleFullView();
  EXPECT_TRUE(layout.State().inMaxPreviewMode);
  EXPECT_TRUE(layout.State().controlsCollapsed);
  EXPECT_TRUE(layout.State().thumbsCollapsed);
  layout.ToggleFullView();
  EXPECT_FALSE(layout.State().inMaxPreviewMode);
  EXPECT_FALSE(layout.State().controlsCollapsed);
  EXPECT_EQ(layout.State().thumbs, 130);
  EXPECT_EQ(layout.State().controls, 288);
  EXPECT_EQ(layout.State().tasks, 99);
  // A pane collapsed before full view stays collapsed after it.
  layout.State().controlsCollapsed = true;
  // The controls were collapsed before full view and the strip was not. Leaving full view has to
  // bring back each pane's own earlier state instead of opening both.
  layout.ToggleFullView();
  layout.ToggleFullView();
  EXPECT_TRUE(layout.State().controlsCollapsed);
  EXPECT_FALSE(layout.State().thumbsCollapsed);
}

// Starting from full view shows that restoring also ends that mode. The standard strip is 157, not
// the 148 of a first start.
TEST(PreviewPaneLayout, RestoreGivesTheStandardSizes) {
  PreviewPaneLayout layout;
  layout.Restore(nullptr);
  layout.ToggleFullView();
  layout.RestoreStandard();
  EXPECT_EQ(layout.State().controls, 288);
  EXPECT_EQ(layout.State().thumbs, 157);
  EXPECT_FALSE(layout.State().inMaxPreviewMode);
  // The standard thickness depends on the side: 188 with the strip under the previews against 157
  // beside them.
  layout.State().stripBeside = false;
  layout.RestoreStandard();
  EXPECT_EQ(layout.State().thumbs, 188);
}

// Swapping drops the user's 120, since a thickness chosen for one side does not suit the other.
// The argument is the divider's own thickness: 197 - 5 leaves 192 for the strip. The way back
// gives 157, not 120.
TEST(PreviewPaneLayout, SwappingTwiceGivesTheStandardThickness) {
  PreviewPaneLayout layout;
  layout.Restore(nullptr);
  layout.State().thumbs = 120;
  layout.SwapOrientation(5);
  EXPECT_FALSE(layout.State().stripBeside);
  EXPECT_EQ(layout.State().thumbs, 192);  // the divider 197 from the bottom edge
  layout.SwapOrientation(5);
  EXPECT_TRUE(layout.State().stripBeside);
  EXPECT_EQ(layout.State().thumbs, 157);
}

// Beside, the position is the strip's width and is held to 100 to 157. Under, it is measured from
// the top, so for a height of 700 the limits are 700 - 197 = 503 and 700 - 100 = 600. With the
// command flag the divider snaps to the standard, 157 or 503, whatever was proposed.
TEST(PreviewPaneLayout, DividerLimits) {
  struct Case {
    bool beside;
    int32_t height, proposed;
    bool command;
    int32_t result;
  } cases[] = {{true, 700, 50, false, 100},  {true, 700, 200, false, 157}, {true, 700, 120, false, 120},
               {true, 700, 120, true, 157},  {false, 700, 400, false, 503}, {false, 700, 650, false, 600},
               {false, 700, 550, true, 503}};
  for (const Case& c : cases)
    EXPECT_EQ(PreviewPaneLayout::ConstrainStripPosition(c.beside, c.height, c.proposed, c.command), c.result)
        << c.beside << " " << c.proposed;
  // Set to zero first, so the checks below pass just when the call has filled in both.
  int32_t lo = 0, hi = 0;
  PreviewPaneLayout::ControlsLimits(1000, &lo, &hi);
  EXPECT_EQ(lo, 703);
  EXPECT_EQ(hi, 872);
  // The right column: between 297 and 128 from the right edge.
  const int32_t column[][2] = {{500, 703}, {712, 712}, {950, 872}};
  // Each pair is a proposed position and its result: 500 is raised to the lower limit, 712 is
  // within range and stays, and 950 is cut to the upper one.
  for (const auto& c : column) EXPECT_EQ(PreviewPaneLayout::ConstrainControlsPosition(1000, c[0]), c[1]) << c[0];
}

}  // namespace
