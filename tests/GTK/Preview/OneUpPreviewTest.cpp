// The one-up view's answers to cell updates, its status text without a photo and
// its place in the focus registry.
#include <gtest/gtest.h>

#include <gtkmm/window.h>

#include "Document/CSKDoc.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Framework/SKBridging.h"
#include "Source_GTK/Preview/COneUpPreview.h"
#include "tests/support/GtkTestSupport.h"

namespace {

class OneUpPreviewTest : public ::testing::Test, public sktest::GtkReady {};

// Whether the view asked to be redrawn since the last call. The invalid area is read
// without running the main loop, so nothing the X server sends in between counts.
bool TakeRedrawRequest(Gtk::Widget& view) {
  cairo_region_t* area = gdk_window_get_update_area(view.get_window()->gobj());
  if (!area) return false;
  cairo_region_destroy(area);
  return true;
}

TEST_F(OneUpPreviewTest, RedrawsOnlyForItsCellOrAllCellsWithoutAReason) {
  CSKDoc doc(SettingsStore::Current());
  Gtk::Window window;
  COneUpPreview view;
  window.add(view);
  window.set_default_size(300, 200);
  view.SetContactSheetViewAndDocument(nullptr, &doc);
  view.SetPreviewItem(3);
  window.show_all();
  ASSERT_TRUE(sktest::PumpUntil([&] { return view.DrawCount() > 0; }, 60));
  struct Case {
    uint32_t cell, why;
    bool redraws;
  };
  const Case cases[] = {
      {3, 0, true}, {4, 0, false}, {3, 1, false}, {0xFFFFFFFF, 0, true}, {0x05000003, 0, true}, {0xFFFFFFFF, 2, false},
  };
  auto dispatch = [&](CSKDoc* document, const Case& c) {
    TakeRedrawRequest(view);
    DocumentNotification note;
    note.name = VT_DocumentCellUpdated;
    note.document = document;
    note.updatedCell = c.cell;
    note.updatedCellWhy = c.why;
    ContactSheetDocumentObservers::Dispatch(note);
    return TakeRedrawRequest(view);
  };
  for (const Case& c : cases) EXPECT_EQ(dispatch(&doc, c), c.redraws) << std::hex << c.cell << " why " << c.why;
  // Another document's update is not this view's.
  CSKDoc other(SettingsStore::Current());
  EXPECT_FALSE(dispatch(&other, {3, 0, false}));
  // A cell the document does not hold draws the background and says so.
  EXPECT_EQ(view.StatusMessage(), "[none selected]");
  view.WindowWillClose();
}

TEST_F(OneUpPreviewTest, ClosingLeavesTheFocusRegistry) {
  CSKDoc doc(SettingsStore::Current());
  COneUpPreview view;
  view.SetContactSheetViewAndDocument(nullptr, &doc);
  SetFocusedDocumentAccessor(view.Accessor());
  ASSERT_EQ(GetFocusedDocumentAccessor(), view.Accessor());
  view.WindowWillClose();
  EXPECT_EQ(GetFocusedDocumentAccessor(), nullptr);
  {
    COneUpPreview gone;
    SetFocusedDocumentAccessor(gone.Accessor());
  }
  EXPECT_EQ(GetFocusedDocumentAccessor(), nullptr);
}

}  // namespace
