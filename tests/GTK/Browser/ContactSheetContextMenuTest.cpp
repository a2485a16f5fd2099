/*
 * Checks what a contact sheet offers for a given selection, through its context menu, its menu
 * validation and its key equivalents. Each case copies three photos, binds the sheet to them, sets
 * a selection and then asks the sheet directly; the last case sends real button events through a
 * shown window instead. The clicked photo and the selection are separate state: a menu follows the
 * selection only if the clicked photo belongs to it. A busy sheet refuses all three routes, so the
 * busy state has to be cleared again after use.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "Browser/ContactSheetViewBridges.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "KIV/KIV.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "tests/support/ContactSheetFixture.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

class MenuSheet : public CContactSheetView {
 public:
  void SetViewType(int32_t type) { Grid().SetViewType(type); }
};

// A separator is a Gtk::MenuItem too, so it takes a place in the list and counts in the indexes
// used below.
std::vector<std::string> Titles(Gtk::Menu& menu) {
  std::vector<std::string> titles;
  for (Gtk::Widget* child : menu.get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(child)) titles.push_back(CContactSheetView::MenuItemTitle(*item));
  return titles;
}

// Gives the first item with exactly this title, or null. The item belongs to the menu and is valid
// only as long as the menu lives.
Gtk::MenuItem* Find(Gtk::Menu& menu, const std::string& title) {
  for (Gtk::Widget* child : menu.get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(child))
      if (CContactSheetView::MenuItemTitle(*item) == title) return item;
  return nullptr;
}

class ContactSheetContextMenuTest : public sktest::ContactSheetFixture<MenuSheet> {
 protected:
  void SetUp() override {
    ContactSheetFixture::SetUp();
    GetIPTCXMPGroupSettings().rawPlusJpegMetadataHandling = 0;
  }
  // All three files are copies of one photo, so differences between cells come from selection and
  // position, not from content.
  bool Bind() {
    if (!CopyPhotos({"Canon_EOS_350D.jpg", "Canon_EOS_350D.jpg", "Canon_EOS_350D.jpg"}, {"p0.jpg", "p1.jpg", "p2.jpg"},
                    "ctxmenu"))
      return false;
    ContactSheetFixture::Bind(3);
    return true;
  }
};

TEST_F(ContactSheetContextMenuTest, ClickOnACellVersusOutside) {
  if (!Bind()) SK_MISSING_TESTDATA();
  // A point left of the view hits no cell: there is no menu, and no photo is remembered as
  // clicked.
  EXPECT_EQ(sheet->MenuForEvent(-5, 10), nullptr);
  EXPECT_EQ(sheet->ContextDocumentCell(), kNoCell);

  Select({0, 1});
  auto [x, y] = CellCentre(0);
  std::unique_ptr<Gtk::Menu> menu = sheet->MenuForEvent(x, y);
  ASSERT_TRUE(menu);
  EXPECT_EQ(sheet->ContextDocumentCell(), sheet->VisibleCellToDocumentCell(0));
  std::vector<std::string> titles = Titles(*menu);
  for (const char* expected : {"Color Class", "Rating", "Apply IPTC Stationery", "Edit photo", "Edit photos",
                               "Rename photos...", "Delete photos", "FTP Photos As...", "Show in File Manager"})
    EXPECT_NE(std::find(titles.begin(), titles.end(), expected), titles.end()) << expected;
  // The clicked photo is one of two selected, so the renaming item must be the plural one alone.
  EXPECT_EQ(std::find(titles.begin(), titles.end(), "Rename photo..."), titles.end());
  // The map item is not always offered, so either title may close the menu.
  EXPECT_EQ(titles.back() == "Show in File Manager" || titles.back() == "Show map", true);
  Gtk::MenuItem* color = Find(*menu, "Color Class");
  ASSERT_TRUE(color && color->get_submenu());
  std::vector<std::string> colorTitles = Titles(*color->get_submenu());
  // Places 0 to 7 are the classes, 8 is None, 9 the separator and 10 the last item.
  ASSERT_EQ(colorTitles.size(), 11u);  // 8 classes, None, a separator, Select similar
  EXPECT_EQ(colorTitles[8], "None");
  EXPECT_EQ(colorTitles[10], "Select similar");
  EXPECT_TRUE(Find(*menu, "Edit photo")->get_sensitive());

  // An unselected photo while others are selected: the single-photo items.
  auto [x2, y2] = CellCentre(2);
  // The assignment destroys the first menu, so the item pointers taken from it must not be used
  // from here on.
  menu = sheet->MenuForEvent(x2, y2);
  ASSERT_TRUE(menu);
  titles = Titles(*menu);
  EXPECT_NE(std::find(titles.begin(), titles.end(), "Rename photo..."), titles.end());
  EXPECT_NE(std::find(titles.begin(), titles.end(), "FTP As..."), titles.end());
  EXPECT_EQ(std::find(titles.begin(), titles.end(), "Edit photos"), titles.end());
}

TEST_F(ContactSheetContextMenuTest, BusySheetOffersNothing) {
  if (!Bind()) SK_MISSING_TESTDATA();
  Select({0});
  sheet->SetModalOperationInProgress(kContactSheetBusyBatchEdit);
  auto [x, y] = CellCentre(0);
  EXPECT_EQ(sheet->MenuForEvent(x, y), nullptr);
  // viewAll and selectAll need no selection, so their refusal can only come from the busy state.
  for (const char* action : {"runRenamePhotos", "viewAll", "runFTPAs", "selectAll", "setGPSHome"})
    EXPECT_FALSE(sheet->ValidateMenuItem(action, nullptr)) << action;
  GdkEventKey key{};
  key.type = GDK_KEY_PRESS;
  key.state = GDK_CONTROL_MASK;
  key.hardware_keycode = 39;  // S
  key.keyval = GDK_KEY_s;
  EXPECT_FALSE(sheet->PerformKeyEquivalent(&key));
  sheet->SetModalOperationInProgress(0);
}

TEST_F(ContactSheetContextMenuTest, ValidationFollowsSelectionAndViewMode) {
  if (!Bind()) SK_MISSING_TESTDATA();
  // One action with its expected state when nothing is selected and when one photo is.
  struct Row {
    const char* action;
    bool withoutSelection;
    bool withOne;
  };
  const Row rows[] = {
      {"runRenamePhotos", false, true},  {"rotatePhotosCW", false, true}, {"setColorClass3", false, true},
      {"takeIPTCSnapshot", false, true}, {"selectAll", true, true},       {"selectTagged", true, true},
      {"runFTPAs", true, true},          {"saveSelection", false, true},  {"rememberFolders", false, false},
      {"burnSelectedPhotosToDisc", false, false}, {"showFindPanel", true, true},
  };
  Select({});
  for (const Row& row : rows) EXPECT_EQ(sheet->ValidateMenuItem(row.action, nullptr), row.withoutSelection) << row.action;
  Select({1});
  for (const Row& row : rows) EXPECT_EQ(sheet->ValidateMenuItem(row.action, nullptr), row.withOne) << row.action;
  Select({0, 1, 2});
  // With all three selected there is nothing left to add.
  EXPECT_FALSE(sheet->ValidateMenuItem("selectAll", nullptr));
  // The snapshot needs exactly one photo: it is refused for none and for three, and allowed for
  // one.
  EXPECT_FALSE(sheet->ValidateMenuItem("takeIPTCSnapshot", nullptr));

  // The order matters: an action's index is also the view type that it stands for.
  const char* views[] = {"viewAll", "viewSelected", "viewTagged", "viewUntagged"};
  for (int type = 0; type < 4; ++type) {
    sheet->SetViewType(type);
    for (int i = 0; i < 4; ++i) {
      // Starts as the opposite of the expected answer, so a validation that leaves the flag alone
      // fails. In mode 1, viewSelected starts unchecked and must come back checked.
      bool checked = !(i == type);
      EXPECT_TRUE(sheet->ValidateMenuItem(views[i], &checked));
      EXPECT_EQ(checked, i == type) << views[i] << " in mode " << type;
    }
  }
}

TEST_F(ContactSheetContextMenuTest, KeyEquivalentsAreHandledEvenWithoutSelection) {
  if (!Bind()) SK_MISSING_TESTDATA();
  Select({});
  GdkEventKey key{};
  key.type = GDK_KEY_PRESS;
  key.state = GDK_CONTROL_MASK;
  key.hardware_keycode = 58;  // M: rename, only with a selection, but consumed
  key.keyval = GDK_KEY_m;
  // True means the key was consumed, although validation refuses renaming without a selection.
  EXPECT_TRUE(sheet->PerformKeyEquivalent(&key));
  key.state = GDK_CONTROL_MASK | GDK_SHIFT_MASK;  // Shift makes it another command
  EXPECT_FALSE(sheet->PerformKeyEquivalent(&key));
  // The same event is reused, so the Shift set above has to be taken off again.
  key.state = GDK_CONTROL_MASK;
  key.hardware_keycode = 26;  // E needs Option
  key.keyval = GDK_KEY_e;
  EXPECT_FALSE(sheet->PerformKeyEquivalent(&key));
  key.state = GDK_CONTROL_MASK | GDK_SHIFT_MASK;
  key.hardware_keycode = 72;  // F6 with Command+Shift is not handled
  key.keyval = GDK_KEY_F6;
  EXPECT_FALSE(sheet->PerformKeyEquivalent(&key));
}

// A press of the button on the grid, as the mouse gives it.
void PressOnGrid(CContactSheetView& sheet, guint button, guint state, double x, double y) {
  // Both halves are sent, so the click is complete and no button stays pressed for the next case.
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    GdkWindow* window = sheet.DrawingArea().get_window()->gobj();
    // gdk_event_free drops a reference to the event's window, so the event needs one of its own.
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.send_event = TRUE;
    event->button.time = GDK_CURRENT_TIME;
    event->button.button = button;
    event->button.state = state;
    event->button.x = x;
    event->button.y = y;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    // A display may lack a seat or pointer, and the event then goes out without a device.
    if (seat && gdk_seat_get_pointer(seat)) gdk_event_set_device(event, gdk_seat_get_pointer(seat));
    // Delivers the event straight to the drawing area's handlers. The widget must already be
    // realized, or it would have no window to put in the event.
    gtk_widget_event(GTK_WIDGET(sheet.DrawingArea().gobj()), event);
    gdk_event_free(event);
  }
  sktest::PumpEvents(20);
}

// The right button and the Mac's Control-click (Ctrl+Alt with the first button) pop
// up the clicked photo's menu and leave the selection alone; Ctrl+click toggles.
TEST_F(ContactSheetContextMenuTest, RightClickPopsUpTheClickedPhotosMenu) {
  if (!Bind()) SK_MISSING_TESTDATA();
  Gtk::Window window;
  window.set_default_size(700, 500);
  window.add(*sheet);
  window.show_all();
  sktest::PumpEvents(50);
  struct Case {
    guint button, state;
    bool popsUp;
  } cases[] = {{3, 0, true}, {1, GDK_CONTROL_MASK | GDK_MOD1_MASK, true}, {1, GDK_CONTROL_MASK, false}};
  for (const Case& c : cases) {
    // Each case starts with only photo 1 selected, so the click on photo 0 always meets an
    // unselected photo.
    Select({1});
    Gtk::Menu* before = sheet->ShownContextMenu();
    if (before) before->popdown();
    auto [x, y] = CellCentre(0);
    PressOnGrid(*sheet, c.button, c.state, x, y);
    Gtk::Menu* menu = sheet->ShownContextMenu();
    // The sheet may still return the menu of the previous case, so only a different menu that is
    // also mapped counts as popped up.
    const bool poppedUp = menu && menu != before && menu->get_mapped();
    EXPECT_EQ(poppedUp, c.popsUp) << "button " << c.button << " state " << c.state;
    if (c.popsUp) {
      EXPECT_EQ(sheet->ContextDocumentCell(), Cell(0));
      EXPECT_EQ(doc->ItemSelection(Cell(0)) & 1, 0);
      // The count is still one: photo 1 stays selected and the clicked photo has not joined it.
      EXPECT_EQ(sheet->NumItemsSelected(), 1u);
      menu->popdown();
    } else {
      EXPECT_EQ(doc->ItemSelection(Cell(0)) & 1, 1);
    }
  }
  // The sheet belongs to the fixture, so it is taken out before the local window is destroyed.
  window.remove();
}

}  // namespace
