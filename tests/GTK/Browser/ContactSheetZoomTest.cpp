// Where the loupe goes beside a cell, what part of the photo it shows, and the
// quick search's query text and scope.
#include <gtest/gtest.h>

#include "Settings/SettingsStore.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

// Compares edge by edge for use in EXPECT_TRUE, which reports only true or false on failure; the
// table test therefore prints the actual rectangle with Text.
bool Same(const SKIntRect& a, const SKIntRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const SKIntRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Each side of the cell is measured over the full bounds, and the largest area wins. For the first
// cell the right side gives 800 x 600 = 480000, the strip below at most 1000 x 380 = 380000. A tie
// goes to the side tried first. A zero width still counts as valid, an inverted rectangle does
// not.
TEST(ContactSheetZoom, AreaIsTheLargestFreeSideOfTheCell) {
  const SKIntRect bounds{0, 0, 1000, 600};
  struct Case {
    const char* what;
    SKIntRect cell;
    SKIntRect expected;
  };
  const Case cases[] = {
      {"top left of a wide view: right", {0, 0, 200, 220}, {200, 0, 1000, 600}},
      {"right edge: left", {800, 100, 1000, 320}, {0, 0, 800, 600}},
      {"top right of a tall strip: below", {800, 0, 1000, 220}, {0, 0, 800, 600}},
      {"bottom middle of a wide view: above", {400, 380, 600, 600}, {0, 0, 1000, 380}},
      {"wide cell at the top: below, one point clear", {0, 0, 1000, 100}, {0, 101, 1000, 600}},
      {"the cell fills the view: left and above are empty, the earlier wins", {0, 0, 1000, 600}, {0, 0, 0, 600}},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(Same(CContactSheetView::BestZoomRect(bounds, c.cell), c.expected))
        << c.what << ": " << Text(CContactSheetView::BestZoomRect(bounds, c.cell));
  // A cell reaching beyond every side leaves no valid area.
  EXPECT_TRUE(Same(CContactSheetView::BestZoomRect(bounds, {-10, -10, 1010, 610}), SKIntRect{}));
}

// Overhang is removed by shifting: right 130 lies 20 past 110 and top 0 lies 10 short of 10, so
// the 30 x 20 rectangle moves by -20 and +10. When it cannot fit, left wins over right and bottom
// over top, so a height of 200 ending at 110 starts at -90.
TEST(ContactSheetZoom, MoveRectInsideKeepsTheSize) {
  const SKIntRect bounds{10, 10, 110, 110};
  EXPECT_TRUE(Same(CContactSheetView::MoveRectInside(bounds, {100, 0, 130, 20}), SKIntRect{80, 10, 110, 30}));
  EXPECT_TRUE(Same(CContactSheetView::MoveRectInside(bounds, {0, 100, 20, 130}), SKIntRect{10, 80, 30, 110}));
  // Larger than the bounds: aligned with the left and the bottom edge.
  EXPECT_TRUE(Same(CContactSheetView::MoveRectInside(bounds, {50, 50, 250, 250}), SKIntRect{10, -90, 210, 110}));
}

TEST(ContactSheetZoom, LayoutSamplesThePartUnderTheMouse) {
  // A 3000 x 2000 photo in a 192 thumbnail (192 x 128) at (10, 42); zoom area to the right.
  const SKIntRect thumb{10, 42, 202, 170};
  const SKIntRect area{212, 1, 812, 601};
  const double f = 192.0 / 3000.0;
  ContactSheetZoomLayout z = CContactSheetView::LayoutZoom(192, 3000, 2000, area, thumb, 100, 100, 1.0f);
  EXPECT_TRUE(Same(z.area, SKIntRect{215, 3, 810, 599}));
  // The sample follows from the inset area, 595 x 596, not from the 600 x 600 passed in. With f =
  // 0.064 that is 38.08 and 38.14, both rounded to 38, so the sample starts at 100 - 19 = 81.
  const int X = static_cast<int>(595 * f + 0.5), Y = static_cast<int>(596 * f + 0.5);
  EXPECT_EQ(z.sample.right - z.sample.left, X);
  EXPECT_EQ(z.sample.bottom - z.sample.top, Y);
  EXPECT_EQ(z.sample.left, 100 - X / 2);

  // The mouse beyond the thumbnail keeps the sample at its edge.
  z = CContactSheetView::LayoutZoom(192, 3000, 2000, area, thumb, 5000, -50, 1.0f);
  EXPECT_EQ(z.sample.right, thumb.right);
  EXPECT_EQ(z.sample.top, thumb.top);
  EXPECT_EQ(z.source.right, 3000);
  EXPECT_EQ(z.source.top, 0);

  // A photo smaller than the area is shown whole in a narrowed area.
  const SKIntRect small{10, 42, 202, 170};
  // The scale of 2 shows only in sourcePixels, which doubles to 600 x 400; source and area stay at
  // 300 x 200.
  z = CContactSheetView::LayoutZoom(192, 300, 200, area, small, 100, 100, 2.0f);
  EXPECT_TRUE(Same(z.sample, small));
  EXPECT_TRUE(Same(z.source, SKIntRect{0, 0, 300, 200}));
  EXPECT_TRUE(Same(z.sourcePixels, SKIntRect{0, 0, 600, 400}));
  EXPECT_EQ(z.area.right - z.area.left, 300);
  EXPECT_EQ(z.area.bottom - z.area.top, 200);
}

// Every word must match, by one clause each, and the double space adds no empty clause. Spaces
// alone give no query at all rather than the fixed type filters by themselves.
TEST(ContactSheetQuickSearch, WordsBecomeClausesAndBlanksGiveNone) {
  EXPECT_EQ(CContactSheetView::QuickSearchQuery("   "), "");
  EXPECT_EQ(CContactSheetView::QuickSearchQuery("beach  sunset"),
            "(* = \"beach*\"wcd || kMDItemTextContent = \"beach*\"cd) && "
            "(* = \"sunset*\"wcd || kMDItemTextContent = \"sunset*\"cd) && "
            "(kMDItemContentTypeTree = 'public.image') && (kMDItemContentType != com.apple.mail.emlx) && "
            "(kMDItemContentType != public.vcard)");
}

class RecordingSearch : public ContactSheetDropServices {
 public:
  void OpenSearchQuery(CContactSheetView&, const std::string& q, const std::vector<std::string>* limit) override {
    query = q;
    limited = limit != nullptr;
    // Copies the list, as the pointer is only lent for the call. Without a limit the previous
    // scope stays, so read limited first.
    if (limit) scope = *limit;
  }
  std::string query;
  bool limited = false;
  std::vector<std::string> scope;
};

TEST(ContactSheetQuickSearch, ScopeIsTheSheetsFoldersAndArrangementTurnsToNames) {
  sktest::GtkReady ready;
  const std::string folder = sktest::MakeTempDir("quick") + "/";
  CSKDoc doc(SettingsStore::Current());
  ASSERT_TRUE(doc.SetDocumentPath(folder));
  CContactSheetView view;
  view.SetDocument(&doc);
  view.SetSortType(kSortByArrangement);
  RecordingSearch search;
  CContactSheetViewSetDropServices(&search);
  view.OnQuickSearch("beach", true);
  EXPECT_NE(search.query.find("beach*"), std::string::npos);
  ASSERT_TRUE(search.limited);
  EXPECT_EQ(search.scope, doc.GetPaths());
  EXPECT_EQ(view.SortType(), kSortByFilename);
  view.OnQuickSearch("sunset", false);
  EXPECT_FALSE(search.limited);
  // Without this the recorder would still hold the "sunset" query, and the blank search could not
  // be told from a repeated one.
  search.query.clear();
  view.OnQuickSearch("  ", true);
  EXPECT_EQ(search.query, "");
  // The recorder is destroyed before the view, so its pointer is withdrawn while it still exists.
  CContactSheetViewSetDropServices(nullptr);
  view.SetDocument(nullptr);
}

}  // namespace
