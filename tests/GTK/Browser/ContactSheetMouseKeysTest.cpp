#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>

#include <filesystem>

#include "Browser/ContactSheetCommandServices.h"
#include "Browser/ContactSheetViewCommon.h"
#include "KIV/KIV.h"
#include "Records/KIVPrefs.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "tests/support/ContactSheetFixture.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

class RecordingServices : public ContactSheetCommandServices {
 public:
  uint32_t RunPreview(ContactSheetViewRef, CSKDoc*, uint32_t cell) override {
    previewed.push_back(cell);
    return cell;
  }
  std::vector<uint32_t> previewed;
};

// The sheet's services are made before the sheet, which is handed them.
struct RecordingServicesHolder {
  RecordingServices services;
};

class InputSheet : private RecordingServicesHolder, public CContactSheetView {
 public:
  InputSheet() : CContactSheetView(nullptr, &this->RecordingServicesHolder::services) {}
  RecordingServices& Recorded() { return RecordingServicesHolder::services; }
  bool IsInKeyWindow() override { return true; }
  uint32_t InitialAnchor() const { return Grid().InitialAnchor(); }
  uint32_t VisibleStart() const { return m_visibleStart; }
  uint32_t Wide() const { return m_numThumbsWide; }
};

class ContactSheetMouseKeysTest : public sktest::ContactSheetFixture<InputSheet> {
 protected:
  void SetUp() override {
    ContactSheetFixture::SetUp();
    GetIPTCXMPGroupSettings().rawPlusJpegMetadataHandling = 0;
  }
  bool MakeFolder() {
    return CopyPhotos({"Canon_EOS_1000D.jpg", "Canon_EOS_350D.jpg", "Apple_iPhone_6.jpg", "Casio_EX-Z3.jpg",
                       "Canon_PowerShot_A85.jpg"},
                      {"IMG_0000.jpg", "IMG_0001.jpg", "IMG_0002.jpg", "IMG_0003.jpg", "IMG_0004.jpg"}, "input");
  }
  // Three columns, two rows (3 + 2 cells); `height` shows both rows unless smaller.
  void Bind(int height = 700) {
    ContactSheetFixture::Bind(5, 3, height);
    ASSERT_EQ(sheet->Wide(), 3u);
  }
  // The view point at the centre of a visible cell.
  void Centre(uint32_t visible, double* x, double* y) {
    _UnsRect r;
    sheet->DrawingRectForCell(&r, visible);
    *x = (r.left + r.right) / 2.0;
    *y = (r.top + r.bottom) / 2.0 - sheet->VisibleStart();
  }
  void Click(uint32_t visible, guint state = 0) {
    double x, y;
    Centre(visible, &x, &y);
    sheet->MouseDown(x, y, state, 1);
    sheet->MouseUp(x, y, state, 1);
  }
  std::vector<int> Selected() {
    std::vector<int> bits;
    for (uint32_t v = 0; v < sheet->GetNumItems(); ++v)
      bits.push_back(doc->ItemSelection(Cell(v)) & 1);
    return bits;
  }
  bool Key(guint keyval, guint state = 0) { return sheet->KeyDownWithModifiers(keyval, state, false); }
};

using Bits = std::vector<int>;

TEST_F(ContactSheetMouseKeysTest, ClicksSelectToggleAndExtend) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  Bind();
  CountSelectionSignals();
  Click(1);
  EXPECT_EQ(Selected(), (Bits{0, 1, 0, 0, 0}));
  EXPECT_EQ(sheet->NumItemsSelected(), 1u);
  EXPECT_GT(selectionSignals, 0);
  Click(3, GDK_CONTROL_MASK);
  EXPECT_EQ(Selected(), (Bits{0, 1, 0, 1, 0}));
  Click(3, GDK_CONTROL_MASK);  // toggles back off
  EXPECT_EQ(Selected(), (Bits{0, 1, 0, 0, 0}));
  // Toggling a cell on moved the anchor to it; a plain click puts it back on 1.
  Click(1);
  Click(4, GDK_SHIFT_MASK);  // range from the anchor (1)
  EXPECT_EQ(Selected(), (Bits{0, 1, 1, 1, 1}));
  Click(2, GDK_SHIFT_MASK);  // replaces the previous range
  EXPECT_EQ(Selected(), (Bits{0, 1, 1, 0, 0}));
  EXPECT_EQ(sheet->NumItemsSelected(), 2u);
  // A plain click on one of several selected photos leaves only it, at the mouse-up.
  double x, y;
  Centre(2, &x, &y);
  sheet->MouseDown(x, y, 0, 1);
  EXPECT_EQ(Selected(), (Bits{0, 1, 1, 0, 0}));
  sheet->MouseUp(x, y, 0, 1);
  EXPECT_EQ(Selected(), (Bits{0, 0, 1, 0, 0}));
  // Ctrl-click the last selected one off: the anchors go, a Shift-click acts as a plain click.
  Click(2, GDK_CONTROL_MASK);
  EXPECT_EQ(sheet->NumItemsSelected(), 0u);
  EXPECT_EQ(sheet->InitialAnchor(), kNoCell);
  Click(4, GDK_SHIFT_MASK);
  EXPECT_EQ(Selected(), (Bits{0, 0, 0, 0, 1}));
  // A click beside every cell clears the selection.
  sheet->MouseDown(3 * 204 + 5, 690, 0, 1);
  sheet->MouseUp(3 * 204 + 5, 690, 0, 1);
  EXPECT_EQ(sheet->NumItemsSelected(), 0u);
}

TEST_F(ContactSheetMouseKeysTest, DragSelectsTheCellsItCrosses) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  Bind();
  double x0, y0, x1, y1, x3, y3;
  Centre(0, &x0, &y0);
  Centre(1, &x1, &y1);
  Centre(3, &x3, &y3);
  sheet->MouseDown(x1, y1, 0, 1);
  sheet->MouseDragged(x3, y3, GDK_BUTTON1_MASK);
  EXPECT_EQ(Selected(), (Bits{0, 1, 1, 1, 0}));
  sheet->MouseDragged(x0, y0, GDK_BUTTON1_MASK);  // back past the anchor: only 0..1
  EXPECT_EQ(Selected(), (Bits{1, 1, 0, 0, 0}));
  sheet->MouseUp(x0, y0, 0, 1);
  EXPECT_EQ(sheet->NumItemsSelected(), 2u);
  // A Ctrl drag gives every crossed cell the state of the first one.
  sheet->MouseDown(x3, y3, GDK_CONTROL_MASK, 1);
  double x4, y4;
  Centre(4, &x4, &y4);
  sheet->MouseDragged(x4, y4, GDK_CONTROL_MASK | GDK_BUTTON1_MASK);
  sheet->MouseUp(x4, y4, GDK_CONTROL_MASK, 1);
  EXPECT_EQ(Selected(), (Bits{1, 1, 0, 1, 1}));
  // Below the view the drag scrolls and keeps a timer until it comes back.
  sheet->MouseDown(x0, y0, 0, 1);
  sheet->MouseDragged(x0, sheet->BoundsHeight() + 20, GDK_BUTTON1_MASK);
  EXPECT_TRUE(sheet->DragScrollTimerActive());
  sheet->MouseDragged(x0, y0, GDK_BUTTON1_MASK);
  EXPECT_FALSE(sheet->DragScrollTimerActive());
  sheet->MouseUp(x0, y0, 0, 1);
}

TEST_F(ContactSheetMouseKeysTest, ArrowsMoveTheSelectionAndScrollItIntoView) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  // The case turns wrapping on below; a repeated run starts without it.
  CPreferences::GetPreferences()->SetBool("ContactSheetPerformWrap", false);
  Bind(150);  // one row shows
  std::vector<unsigned long> singles;
  boost::signals2::scoped_connection c =
      sheet->Grid().SingleSelectionDidChangeSignal()->connect([&](unsigned long cell) { singles.push_back(cell); });
  EXPECT_TRUE(Key(GDK_KEY_Right));  // nothing selected: starts at the top left
  EXPECT_EQ(Selected(), (Bits{1, 0, 0, 0, 0}));
  EXPECT_TRUE(Key(GDK_KEY_Right));
  EXPECT_EQ(Selected(), (Bits{0, 1, 0, 0, 0}));
  const uint32_t firstRow = sheet->VisibleStart();
  EXPECT_TRUE(Key(GDK_KEY_Down));
  EXPECT_EQ(Selected(), (Bits{0, 0, 0, 0, 1}));
  EXPECT_GT(sheet->VisibleStart(), firstRow + 50);  // scrolled to the second row
  const uint32_t start = sheet->VisibleStart();
  EXPECT_TRUE(Key(GDK_KEY_Down));  // past the last row: no move, no scroll
  EXPECT_EQ(Selected(), (Bits{0, 0, 0, 0, 1}));
  EXPECT_EQ(sheet->VisibleStart(), start);
  EXPECT_FALSE(Key(GDK_KEY_Right));  // last cell, no wrap: to the base grid, which passes it on
  CPreferences::GetPreferences()->SetBool("ContactSheetPerformWrap", true);
  EXPECT_TRUE(Key(GDK_KEY_Right));
  EXPECT_EQ(Selected(), (Bits{1, 0, 0, 0, 0}));
  EXPECT_EQ(singles.back(), sheet->VisibleCellToDocumentCell(0));
  // Shift-arrows extend from the anchor.
  EXPECT_TRUE(Key(GDK_KEY_Right, GDK_SHIFT_MASK));
  EXPECT_TRUE(Key(GDK_KEY_Right, GDK_SHIFT_MASK));
  EXPECT_EQ(Selected(), (Bits{1, 1, 1, 0, 0}));
  EXPECT_TRUE(Key(GDK_KEY_Left, GDK_SHIFT_MASK));
  EXPECT_EQ(Selected(), (Bits{1, 1, 0, 0, 0}));
  // Ctrl keys are for the menus.
  EXPECT_FALSE(Key(GDK_KEY_Right, GDK_CONTROL_MASK));
  // Space previews from the first selected photo.
  Key(GDK_KEY_space);
  ASSERT_FALSE(sheet->Recorded().previewed.empty());
  EXPECT_EQ(sheet->Recorded().previewed.back(), sheet->VisibleCellToDocumentCell(0));
  EXPECT_EQ(sheet->LastPreviewedDocumentCell(), sheet->VisibleCellToDocumentCell(0));
}

TEST_F(ContactSheetMouseKeysTest, SingleKeysTagRateAndColourTheSelectedPhoto) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  Bind();
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  Click(2);
  const uint32_t cell = sheet->VisibleCellToDocumentCell(2);
  CPreferences::GetPreferences()->SetBool("SingleKeyShortcutsAreColorClassCentric", false);
  Key(GDK_KEY_4);
  EXPECT_EQ(doc->ItemRating(cell, prefs), 4);
  Key(GDK_KEY_7);  // no rating 7: nothing
  EXPECT_EQ(doc->ItemRating(cell, prefs), 4);
  EXPECT_EQ(sheet->ContextDocumentCell(), kNoCell);
  CPreferences::GetPreferences()->SetBool("SingleKeyShortcutsAreColorClassCentric", true);
  Key(GDK_KEY_6);
  EXPECT_EQ(doc->ItemColorClass(cell, prefs), 6);
  EXPECT_EQ(sheet->ContextDocumentCell(), kNoCell);
  Key(GDK_KEY_0);
  EXPECT_EQ(doc->ItemColorClass(cell, prefs), 0);
  const bool tagged = doc->ItemTag(cell, prefs);
  Key(GDK_KEY_t);
  EXPECT_NE(doc->ItemTag(cell, prefs), tagged);
  Key(GDK_KEY_minus);
  EXPECT_FALSE(doc->ItemTag(cell, prefs));
  Key(GDK_KEY_KP_Add);
  EXPECT_TRUE(doc->ItemTag(cell, prefs));
  // An auto-repeat of a digit does nothing more.
  CPreferences::GetPreferences()->SetBool("SingleKeyShortcutsAreColorClassCentric", false);
  sheet->KeyDownWithModifiers(GDK_KEY_2, 0, true);
  EXPECT_EQ(doc->ItemRating(cell, prefs), 4);
}

TEST_F(ContactSheetMouseKeysTest, ViewModesFilterAfterTheSort) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  Bind();
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  const uint32_t a = sheet->VisibleCellToDocumentCell(1);
  const uint32_t b = sheet->VisibleCellToDocumentCell(3);
  doc->SetItemTag(a, true, prefs);
  doc->SetItemTag(b, true, prefs);
  sheet->ViewTagged();
  EXPECT_EQ(sheet->CurViewType(), 2);
  ASSERT_TRUE(WaitForSort());
  ASSERT_EQ(sheet->GetNumItems(), 2u);
  EXPECT_EQ(sheet->VisibleCellToDocumentCell(0), a);
  EXPECT_EQ(sheet->VisibleCellToDocumentCell(1), b);
  sheet->ViewUntagged();
  ASSERT_TRUE(WaitForSort());
  EXPECT_EQ(sheet->GetNumItems(), 3u);
  sheet->ViewAll();
  ASSERT_TRUE(WaitForSort());
  EXPECT_EQ(sheet->CurViewType(), 0);
  EXPECT_EQ(sheet->GetNumItems(), 5u);
  // A hand arrangement from the current order.
  sheet->ViewMakeArrangement();
  EXPECT_EQ(sheet->SortType(), 5);
}

TEST_F(ContactSheetMouseKeysTest, ABusySheetIgnoresEvents) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  Bind();
  Click(0);
  sheet->SetModalOperationInProgress(kContactSheetBusyBatchEdit);
  Click(3);
  EXPECT_TRUE(Key(GDK_KEY_Right));  // swallowed
  CPreferences::GetPreferences()->SetBool("SingleKeyShortcutsAreColorClassCentric", false);
  Key(GDK_KEY_5);
  sheet->ContactSheetScrollWheel(-3, 0);
  EXPECT_EQ(sheet->VisibleStart(), 0u);
  sheet->SetModalOperationInProgress(0);
  EXPECT_EQ(Selected(), (Bits{1, 0, 0, 0, 0}));
  EXPECT_NE(doc->ItemRating(sheet->VisibleCellToDocumentCell(0), &KIVPrefs::GetGlobalKIVPrefs()), 5);
  // A torn-down sheet ignores them too.
  sheet->DeallocResources();
  Click(3);
  EXPECT_FALSE(Key(GDK_KEY_Right));
}

TEST_F(ContactSheetMouseKeysTest, RealGdkEventsReachTheHandlers) {
  if (!MakeFolder()) SK_MISSING_TESTDATA();
  Bind();
  Gtk::Window window;
  window.set_default_size(3 * 204 + 10, 700);
  window.add(*sheet);
  window.show_all();
  sktest::PumpEvents(50);
  ASSERT_TRUE(WaitForSort());
  double x, y;
  Centre(2, &x, &y);
  GdkWindow* area = sheet->DrawingArea().get_window()->gobj();
  GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
  press->button.window = GDK_WINDOW(g_object_ref(area));
  press->button.x = x;
  press->button.y = y;
  press->button.button = 1;
  gdk_event_set_device(press, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
  GdkEvent* release = gdk_event_copy(press);
  release->type = GDK_BUTTON_RELEASE;
  gtk_widget_event(GTK_WIDGET(sheet->DrawingArea().gobj()), press);
  gtk_widget_event(GTK_WIDGET(sheet->DrawingArea().gobj()), release);
  gdk_event_free(press);
  gdk_event_free(release);
  EXPECT_EQ(Selected(), (Bits{0, 0, 1, 0, 0}));

  GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
  key->key.window = GDK_WINDOW(g_object_ref(area));
  key->key.keyval = GDK_KEY_Left;
  key->key.hardware_keycode = 113;
  gtk_widget_event(GTK_WIDGET(sheet->DrawingArea().gobj()), key);
  gdk_event_free(key);
  EXPECT_EQ(Selected(), (Bits{0, 1, 0, 0, 0}));
  window.remove();
}

}  // namespace
