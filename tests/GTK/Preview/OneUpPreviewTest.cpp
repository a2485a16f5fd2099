// The one-up view's answers to cell updates, its status text without a photo and
// its place in the focus registry.
#include <gtest/gtest.h>

#include <gtkmm/window.h>

#include "Document/CSKDoc.h"
#include "Source_GTK/Framework/SKBridging.h"
#include "Source_GTK/Preview/COneUpPreview.h"
#include "tests/support/GtkTestSupport.h"

namespace {

class OneUpPreviewTest : public ::testing::Test, public sktest::GtkReady {};

TEST_F(OneUpPreviewTest, RedrawsOnlyForItsCellOrAllCellsWithoutAReason) {
  CSKDoc doc;
  Gtk::Window window;
  COneUpPreview view;
  window.add(view);
  window.set_default_size(300, 200);
  view.SetContactSheetViewAndDocument(nullptr, &doc);
  view.SetPreviewItem(3);
  window.show_all();
  sktest::PumpEvents(200);
  struct Case {
    uint32_t cell, why;
    bool redraws;
  };
  const Case cases[] = {
      {3, 0, true}, {4, 0, false}, {3, 1, false}, {0xFFFFFFFF, 0, true}, {0x05000003, 0, true}, {0xFFFFFFFF, 2, false},
  };
  for (const Case& c : cases) {
    sktest::PumpEvents(50);
    const int before = view.DrawCount();
    DocumentNotification note;
    note.name = VT_DocumentCellUpdated;
    note.document = &doc;
    note.updatedCell = c.cell;
    note.updatedCellWhy = c.why;
    ContactSheetDocumentObservers::Dispatch(note);
    sktest::PumpEvents(100);
    EXPECT_EQ(view.DrawCount() > before, c.redraws) << std::hex << c.cell << " why " << c.why;
  }
  // Another document's update is not this view's.
  CSKDoc other;
  const int before = view.DrawCount();
  DocumentNotification note;
  note.name = VT_DocumentCellUpdated;
  note.document = &other;
  note.updatedCell = 3;
  ContactSheetDocumentObservers::Dispatch(note);
  sktest::PumpEvents(100);
  EXPECT_EQ(view.DrawCount(), before);
  // A cell the document does not hold draws the background and says so.
  EXPECT_EQ(view.StatusMessage(), "[none selected]");
  view.WindowWillClose();
}

TEST_F(OneUpPreviewTest, ClosingLeavesTheFocusRegistry) {
  CSKDoc doc;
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
