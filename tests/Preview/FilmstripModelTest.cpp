// The filmstrip's scrolling, navigation, re-sorting and cache wishes, driven through
// the grid model of a contact sheet without a window and two stand-in previews.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Document/CSKDoc.h"
#include "Preview/PreviewWindowModel.h"
#include "Settings/CPreferences.h"
#include "SettingsStoreSupport.h"
#include "SheetGrids.h"

namespace {

// Stands in for a preview and records what it is told to show: cell holds the latest value, shown
// holds each call in order, including calls that announce no cell.
class Pane : public PreviewPane {
 public:
  void SetContactSheetViewAndDocument(ContactSheetViewRef, CSKDoc*) override {}
  void SetPreviewItem(uint32_t c) override {
    cell = c;
    shown.push_back(c);
  }
  uint32_t PreviewItem() const override { return cell; }
  void SetFocus() override {}
  void SetDrawSelectionFrame(bool) override {}
  void ItemChanged() override {}
  void ZoomChanged() override {}
  std::string StatusMessage() override { return "P"; }
  bool WouldClipDeltaH(int32_t[2]) override { return false; }
  bool WouldClipDeltaV(int32_t[2]) override { return false; }
  void SynchScrollByDelta(const int32_t[2]) override {}
  void SetViewName(const std::string&) override {}
  void PriorityItems(std::vector<DocumentItem>&) override {}
  void WindowWillClose() override { cell = kPreviewNoCell; }
  // Gives each cell a different size, so a size found in a priority item can be traced to its
  // cell: 1003 belongs to cell 3.
  int32_t ScaleSizeForCell(uint32_t c) override { return 1000 + int32_t(c); }
  uint32_t cell = kPreviewNoCell;
  std::vector<uint32_t> shown;
};

class ContainerHost : public PreviewContainerHost {
 public:
  void LayoutPane(PreviewPane&, double, double, double, double, bool) override {}
  void GetBounds(double* x, double* y, double* w, double* h) override { *x = 0, *y = 0, *w = 800, *h = 600; }
  std::string WindowTitle() override { return ""; }
  void SetWindowTitle(const std::string&) override {}
};

class WindowHost : public PreviewWindowHost {
 public:
  void CloseWindow() override {}
  bool IsKeyWindow() override { return key; }
  bool key = true;
};

// Each case has a settings store of its own: what it stores ends with it.
class Filmstrip : public ::testing::Test, protected sktest::OwnSettings {};

// The tests call this before they build a Strip, so the preference is in place when the model is
// first used.
void SetPref(const char* key, bool value) { CPreferences::GetPreferences()->SetBool(key, value); }

// Member order matters: the model takes references to the hosts and panes, so it is declared after
// them, which builds it last and destroys it first. In the same way doc needs sheet to exist
// already.
struct Strip {
  SheetGrid sheet;
  CSKDoc& doc = sheet.document;
  Pane a, b;
  ContainerHost containerHost;
  WindowHost host;
  PreviewWindowModel model{host, a, b, containerHost};
  // The selection is made here, before Open() hands the sheet to the model. Without one, the sheet
  // keeps the state it was built with.
  explicit Strip(size_t n, const std::vector<unsigned long>& selected = {}) : sheet(n) {
    if (!selected.empty()) sheet.SelectInOrder(selected);
    CPreferences::GetPreferences()->SetInt("PreviewMode", 0);
  }
  PreviewFilmstrip& All() { return model.AllGallery(); }
  // Sizes both galleries, since either may be the one in use. The height equals the cell height,
  // and the default width of 500 shows three whole cells and part of a fourth.
  void Open(uint32_t cell, int32_t width = 500) {
    model.SetContactSheet(sheet.Ref(), &doc, cell);
    model.AllGallery().SetViewSize(width, 172);
    model.SelectedGallery().SetViewSize(width, 172);
  }
};

}  // namespace

TEST_F(Filmstrip, PagesHomeAndEndOnTenCellsInFiveHundredPoints) {
  SetPref("PreviewAutoCenterThumbs", false);
  Strip s(10);
  s.Open(0);
  PreviewFilmstrip& f = s.All();
  EXPECT_EQ(f.CellWidth(), 140);
  EXPECT_EQ(f.CellHeight(), 172);
  EXPECT_EQ(f.Total(), 1400);
  EXPECT_EQ(f.CalcPageScrollAmount(), 420);
  EXPECT_TRUE(f.ScrollerEnabled());
  // A page is the three whole cells that fit, 3 * 140 = 420. The start can't pass 1400 - 500 =
  // 900, so the third step stops there instead of at 1260, and the fourth changes nothing.
  for (int64_t expected : {420, 840, 900, 900}) {
    f.KeyDown(PreviewFilmstrip::kKeyPageDown);
    EXPECT_EQ(f.VisibleStart(), expected);
  }
  EXPECT_DOUBLE_EQ(f.CalculateThumbValue(), 1.0);
  // Pages back from the limited position, 900 - 420 = 480, not from a multiple of the page.
  f.KeyDown(PreviewFilmstrip::kKeyPageUp);
  EXPECT_EQ(f.VisibleStart(), 480);
  f.KeyDown(PreviewFilmstrip::kKeyHome);
  EXPECT_EQ(f.VisibleStart(), 0);
  f.KeyDown(PreviewFilmstrip::kKeyEnd);
  EXPECT_EQ(f.VisibleStart(), 900);
  EXPECT_FALSE(f.KeyDown(PreviewFilmstrip::kKeyOther));
  // A line step and the knob.
  f.OnScroll(4, 0);
  // Part 4 steps back by one cell: 900 - 140 = 760.
  EXPECT_EQ(f.VisibleStart(), 760);
  // Part 2 takes the second argument as a fraction of the scrollable range: 0.5 * 900 = 450.
  f.OnScroll(2, 0.5);
  EXPECT_EQ(f.VisibleStart(), 450);
  // A wheel notch down moves half a cell at the default sensitivity.
  EXPECT_EQ(f.ScrollWheel(0, -1, 0, 0), 70);
  EXPECT_EQ(f.VisibleStart(), 520);
}

TEST_F(Filmstrip, ClickingCentresTheCellOnlyWithThePreference) {
  for (bool on : {true, false}) {
    SetPref("PreviewAutoCenterThumbs", on);
    Strip s(10);
    s.Open(0);
    // 710 / 140 falls in cell 5. Its middle is at 770, so centring it in 500 points puts the start
    // at 770 - 250 = 520; without the preference the strip stays at 0.
    s.All().MouseDown(5 * 140 + 10, 50);
    EXPECT_EQ(s.All().ViewedIndex(), 5u);
    EXPECT_EQ(s.a.cell, 5u);
    EXPECT_EQ(s.All().VisibleStart(), on ? 520 : 0) << on;
    EXPECT_EQ(s.All().StatusMessage(), " (6 of 10)");
  }
}

// With a total of 0 the end position would be 0 - 500, so End and Page Down must be held at 0. The
// knob fills the whole track.
TEST_F(Filmstrip, AnEmptyStrip) {
  Strip s(0);
  s.Open(kPreviewNoCell);
  PreviewFilmstrip& f = s.All();
  EXPECT_FALSE(f.ScrollerEnabled());
  EXPECT_DOUBLE_EQ(f.KnobProportion(), 1.0);
  EXPECT_EQ(f.StatusMessage(), " (0 of 0)");
  EXPECT_FALSE(f.CanSelectNext());
  EXPECT_FALSE(f.CanSelectPrevious());
  std::vector<DocumentItem> items;
  s.model.PriorityItems(items);
  EXPECT_TRUE(items.empty());
  f.KeyDown(PreviewFilmstrip::kKeyEnd);
  f.KeyDown(PreviewFilmstrip::kKeyPageDown);
  EXPECT_EQ(f.VisibleStart(), 0);
}

TEST_F(Filmstrip, NextAndPreviousWithAndWithoutWrap) {
  for (bool wrap : {false, true}) {
    SetPref("PreviewPerformWrap", wrap);
    Strip s(4);
    s.Open(3);
    PreviewFilmstrip& f = s.All();
    EXPECT_EQ(f.CanSelectNext(), wrap);
    f.SelectNext();
    EXPECT_EQ(s.a.cell, wrap ? 0u : 3u);
    // Moves to the other end, so the same preference is tested backwards. Without wrap, the step
    // at either end leaves the photo as it was.
    f.SetDocumentCell(0, true);
    EXPECT_EQ(f.CanSelectPrevious(), wrap);
    f.SelectPrevious();
    EXPECT_EQ(s.a.cell, wrap ? 3u : 0u);
    // From a middle cell both directions work alike, whatever the preference.
    f.SetDocumentCell(1, true);
    f.SelectNext();
    EXPECT_EQ(s.a.cell, 2u);
    f.SelectPrevious();
    EXPECT_EQ(s.a.cell, 1u);
  }
}

// Home and End: the first and the last photo, whatever the wrap; an empty strip
// shows nothing.
TEST_F(Filmstrip, FirstAndLastShowTheEndsOfTheStrip) {
  for (bool wrap : {false, true}) {
    SetPref("PreviewPerformWrap", wrap);
    Strip s(5);
    s.Open(2);
    PreviewFilmstrip& f = s.All();
    f.SelectLast();
    EXPECT_EQ(s.a.cell, 4u);
    EXPECT_EQ(f.StatusMessage(), " (5 of 5)");
    f.SelectFirst();
    EXPECT_EQ(s.a.cell, 0u);
    EXPECT_EQ(f.StatusMessage(), " (1 of 5)");
    f.SelectFirst();
    EXPECT_EQ(s.a.cell, 0u);
  }
  Strip empty(0);
  empty.Open(kPreviewNoCell);
  empty.All().SelectLast();
  empty.All().SelectFirst();
  EXPECT_EQ(empty.All().StatusMessage(), " (0 of 0)");
}

// The search goes forward through the old order from the viewed photo, then backward, and takes
// the first one still selected. For {4, 2}, photos 3 and 0 after 1 are gone, so it goes back to 4.
TEST_F(Filmstrip, AReSortKeepsTheViewedPhotoOrItsNearestStillSelectedNeighbour) {
  struct Case {
    std::vector<unsigned long> after;
    uint32_t shown;
  };
  // Old selected order 4, 1, 3, 0; the viewed photo is 1.
  const Case cases[] = {
      {{0, 4, 1, 3}, 1},  // still there, at a new place
      {{3, 0, 4}, 3},     // gone: the next of the old order
      {{4, 2}, 4},        // gone with all after it: the previous
      {{2, 5}, 2},        // none of the old ones left: the first cell
  };
  for (const Case& c : cases) {
    Strip s(6, {4, 1, 3, 0});
    s.Open(1);
    ASSERT_EQ(s.model.SelectedTab(), 0);
    ASSERT_EQ(s.model.SelectedGallery().DocumentCell(), 1u);
    s.sheet.SelectInOrder(c.after);
    // The gallery is compared only after this notice, which follows the new selection.
    s.sheet.SelectionDidChange();
    EXPECT_EQ(s.model.SelectedGallery().DocumentCell(), c.shown);
    EXPECT_EQ(s.a.cell, c.shown);
  }
}

TEST_F(Filmstrip, DeletingTheOnlyPhotoAnnouncesNone) {
  Strip s(1);
  s.Open(0);
  ASSERT_EQ(s.a.cell, 0u);
  // Drops what Open() announced, so the next check sees only the calls made by the deletion.
  s.a.shown.clear();
  s.All().WillDeleteCurrentItem();
  EXPECT_EQ(s.a.shown, std::vector<uint32_t>{0xFFFFFFFFu});
  // The call comes before the photo leaves the document, so the total is still 1 while no cell is
  // viewed.
  EXPECT_EQ(s.All().StatusMessage(), " (0 of 1)");
}

// The direction comes from the cell passed in the previous call, so the order of these calls
// matters. From 3 to 4 is forward, giving 5 and then 0, 1, 2 round the end; back to 3 gives 2, 1,
// 0, 5.
TEST_F(Filmstrip, NeighboursFollowTheDirectionOfTravel) {
  Strip s(6);
  s.Open(0);
  PreviewFilmstrip& f = s.All();
  // The result is ignored: this call only sets the cell that the next one is compared with.
  f.NeighboringPrecacheCells(3);
  EXPECT_EQ(f.NeighboringPrecacheCells(4), (std::vector<uint32_t>{5, 0, 1, 2}));
  EXPECT_EQ(f.NeighboringPrecacheCells(3), (std::vector<uint32_t>{2, 1, 0, 5}));
  // The wrap from the last cell to the first counts as forward.
  f.NeighboringPrecacheCells(5);
  EXPECT_EQ(f.NeighboringPrecacheCells(0), (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST_F(Filmstrip, PrioritiesOfNeighboursAndOnScreenCells) {
  SetPref("PreviewAutoCenterThumbs", false);
  for (bool key : {true, false}) {
    Strip s(10);
    // Set before the items are requested, because it decides the priority range of the strip's own
    // thumbnails.
    s.host.key = key;
    s.Open(2);
    std::vector<DocumentItem> items;
    s.model.PriorityItems(items);
    // The four neighbours, then cells 0..3 on screen (the fourth partly).
    ASSERT_EQ(items.size(), 8u);
    for (uint32_t k = 0; k < 4; ++k) {
      EXPECT_EQ(items[k].priority, 0x02000001u + k);
      EXPECT_EQ(items[k].cell, 3 + k);
      EXPECT_EQ(items[k].size, int32_t(1003 + k));
      EXPECT_FALSE(items[k].thumbnail);
      const DocumentItem& own = items[4 + k];
      EXPECT_EQ(own.cell, k);
      // In the key window the thumbnails count up from 0x01000000; otherwise they start at
      // 0x02000000, just below the first neighbour's 0x02000001.
      EXPECT_EQ(own.priority, (key ? 0x01000000u : 0x02000000u) + k) << key;
      EXPECT_TRUE(own.thumbnail);
      EXPECT_EQ(own.size, 128);
    }
    // Scrolled by half a cell, cells 0..4 show: the fifth only by its first 10 points.
    s.All().ScrollBy(70, true);
    // Emptied so that the count covers the next request alone.
    items.clear();
    s.model.PriorityItems(items);
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items.back().cell, 4u);
    s.model.SetFilmstripCollapsed(true);
    items.clear();
    s.model.PriorityItems(items);
    // A collapsed strip asks for no thumbnails, but the four neighbours of the viewed photo are
    // still wanted.
    EXPECT_EQ(items.size(), 4u);
  }
}
