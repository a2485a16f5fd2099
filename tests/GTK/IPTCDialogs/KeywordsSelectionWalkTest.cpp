// The Keywords dialog's two lists, in each of the program's looks (dark and light),
// as a user sees them: each
// list is framed, a row clicked with the real pointer is selected and drawn
// highlighted (its pixels change, the other rows' do not), and "<<" copies exactly
// the clicked master keyword into the field's keywords.
#include <gtest/gtest.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "GtkTestSupport.h"
#include "IPTCDialogs/CIPTCHeadlessDialog.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "IPTCDialogs/IPTCPickListCommands.h"
#include "Metadata/IIMDataSets.h"
#include "ProgramServiceOverride.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Framework/CPopupMenuButton.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindow.h"
#include "Source_GTK/IPTCDialogs/PickListEditorInstall.h"
#include "TestSupport.h"
#include "tests/support/GuiWalkSupport.h"

namespace {

using Strings = std::vector<std::string>;

// A default value of -1 in each channel means that no pixel could be read, which keeps it apart
// from black (0,0,0). Two failed reads compare equal, so check r before trusting an equality.
struct Rgb {
  int r = -1, g = -1, b = -1;
  bool operator==(const Rgb&) const = default;
  // Sum of the channel differences, from 0 to 765 for real colours: (10,20,30) and (40,20,10) are
  // 30 + 0 + 20 = 50 apart.
  int Distance(const Rgb& o) const { return std::abs(r - o.r) + std::abs(g - o.g) + std::abs(b - o.b); }
  std::string Text() const { return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b); }
};

// The colour the X server shows at the widget's point (x, y).
Rgb PixelAt(Gtk::Widget& widget, int x, int y) {
  // Reads from the toplevel's window, not from the widget's own, so a point slightly outside the
  // widget, such as x = -3, can be sampled too.
  Gtk::Widget* top = widget.get_toplevel();
  int wx = 0, wy = 0;
  // Fails for a widget that is not in a realized window, and the caller then gets the -1 colour.
  if (!top || !top->get_window() || !widget.translate_coordinates(*top, x, y, wx, wy)) return {};
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(top->get_window()->gobj(), wx, wy, 1, 1);
  if (!shot) return {};
  const guchar* p = gdk_pixbuf_get_pixels(shot);
  Rgb out{p[0], p[1], p[2]};
  // p points into the pixbuf's own memory, so the bytes are copied into `out` before the reference
  // is dropped.
  g_object_unref(shot);
  return out;
}

// The colour of the row's background, beside its text at the list's right end.
Rgb RowColour(Gtk::TreeView& table, int row) {
  Gtk::TreeModel::Path path;
  path.push_back(row);
  Gdk::Rectangle cell;
  // The area comes in the coordinates of the tree's inner window, which leave out the header and
  // move with scrolling. They are converted to widget coordinates before the pixel is read. The y
  // is the middle of the row: a row at 40 with height 20 is sampled at 50.
  table.get_background_area(path, *table.get_column(0), cell);
  int wx = 0, wy = 0;
  table.convert_bin_window_to_widget_coords(table.get_allocated_width() - 6, cell.get_y() + cell.get_height() / 2,
                                            wx, wy);
  return PixelAt(table, wx, wy);
}

Strings Rows(Gtk::TreeView& table) {
  Strings out;
  for (const Gtk::TreeRow& r : table.get_model()->children()) {
    Glib::ustring text;
    r.get_value(0, text);
    out.push_back(text);
  }
  return out;
}

// Returns indexes of top-level rows. Comparing the whole vector with {1} therefore proves both
// that row 1 is selected and that no other row is.
std::vector<int> SelectedRows(Gtk::TreeView& table) {
  std::vector<int> out;
  for (const Gtk::TreeModel::Path& p : table.get_selection()->get_selected_rows()) out.push_back(p[0]);
  return out;
}

// The look: true for the light one.
class KeywordsSelectionWalk : public sktest::GtkReady, public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!sktest::HaveProgram("xdotool")) SK_MISSING("the program xdotool");
    SK_SKIP_WITHOUT_DISPLAY();
    IPTCDialogsInstall();
    sktest::SetProgramService(&ProgramServices::iptcFieldSets, &IPTCFieldSetFiles());
    sktest::SetProgramService(&ProgramServices::iptcPickListDialogs, &IPTCListEditorDialogs());
    CPreferences::GetPreferences();
    CIPTCStationeryLists::InitializeIPTCStationeryLists();
    m_separator = IPTCSetFieldSeparator(',');
    // The program's look, as start-up applies it.
    SKThemeRegisterAtStartup(GetParam());
    SKThemeApplyStoredLook(GetParam());
  }
  void TearDown() override {
    IPTCSetFieldSeparator(m_separator);
    sktest::SetProgramService(&ProgramServices::iptcPickListDialogs, nullptr);
    CIPTCStationeryLists::SaveAndRelease();
    // The suite runs once per look in one process, so the registered look is cleared before the
    // next run registers its own.
    SKThemeRegistry::Clear();
  }

  // Opens IPTC Info over `dialog`, then its Keywords pop-up's "Edit Keywords...",
  // and runs `inner` on the Keywords window once it is drawn.
  void InKeywordsDialog(CIPTCHeadlessDialog& dialog, const std::function<void(Gtk::Window&)>& inner) {
    // RunModal and the menu entry's activate both block until their window closes. What should
    // happen inside a window is therefore handed to WhenModal before that window is opened: the
    // outer callback runs over IPTC Info, the inner one over Keywords.
    IPTCDialogWindow window(dialog, false);
    ASSERT_TRUE(window.Loaded());
    // Set by the innermost callback. Without it, an entry that opened no window would pass
    // unnoticed.
    bool shown = false;
    sktest::WhenModal([&](Gtk::Window&) {
      PopupMenuButton* popup = window.PopupButton(IPTCPopupControlID(11, 0));
      ASSERT_NE(popup, nullptr);
      popup->Button().set_active(true);
      sktest::PumpEvents(50);
      Gtk::MenuItem* item = nullptr;
      for (Gtk::Widget* child : popup->Menu().get_children())
        if (auto* i = dynamic_cast<Gtk::MenuItem*>(child); i && i->get_label() == "Edit Keywords...") item = i;
      // An open menu grabs pointer and keyboard, which would keep the real clicks made later from
      // reaching the Keywords window.
      popup->Menu().popdown();
      ASSERT_NE(item, nullptr);
      sktest::WhenModal(
          [&](Gtk::Window& keywords) {
            shown = true;
            sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(keywords)});
            sktest::WaitFor([&] { return keywords.get_window() && keywords.get_window()->is_viewable(); }, 10);
            // Viewable means mapped, not yet painted. The longer pump gives the window time to
            // draw before `inner` reads pixels from it.
            sktest::PumpEvents(300);
            inner(keywords);
            // A failed ASSERT in `inner` returns from `inner` alone, so OK is still clicked here
            // and the nested windows can unwind.
            if (sktest::FindButton(&keywords, "OK")) sktest::ClickButton(keywords, "OK");
            sktest::PumpEvents(20);
          },
          60000, 2);
      item->activate();
      // Reached once the Keywords window has closed. The 1 given here is what RunModal returns
      // below.
      window.EndDialog(1);
    });
    EXPECT_EQ(window.RunModal(), 1);
    EXPECT_TRUE(shown);
  }
  // This value counts when SetUp leaves early, for want of xdotool or a display: TearDown still
  // runs and sets whatever stands here.
  char m_separator = ',';
};

TEST_P(KeywordsSelectionWalk, TheClickedRowIsShownSelectedAndIsTheOneCopied) {
  CIPTCStationeryLists::ClearList("CAT_KEYWORDS");
  for (const char* k : {"gull", "harbour", "sea"}) CIPTCStationeryLists::AddToList(k, "CAT_KEYWORDS");
  CIPTCHeadlessDialog dialog(SettingsStore::Current(), false);
  dialog.OnInitDialog();
  // Set after OnInitDialog, so that initialising the dialog cannot replace it.
  dialog.m_keywordsEdit.text = "boat";
  InKeywordsDialog(dialog, [&](Gtk::Window& keywords) {
    std::vector<Gtk::TreeView*> tables;
    sktest::CollectWidgets(&keywords, tables);
    ASSERT_EQ(tables.size(), 2u);
    // The order is that of the layout. The two row checks below confirm which list is which before
    // anything is clicked.
    Gtk::TreeView& current = *tables[0];
    Gtk::TreeView& master = *tables[1];
    ASSERT_EQ(Rows(master), (Strings{"gull", "harbour", "sea"}));
    ASSERT_EQ(Rows(current), (Strings{"boat"}));

    // Each list is framed: its pane's edge is drawn in another colour than the
    // window around it.
    for (Gtk::TreeView* table : tables) {
      auto* pane = dynamic_cast<Gtk::ScrolledWindow*>(table->get_parent());
      ASSERT_NE(pane, nullptr);
      EXPECT_NE(pane->get_shadow_type(), Gtk::SHADOW_NONE);
      const int midY = pane->get_allocated_height() / 2;
      // x = 0 lies on the pane's left border and x = -3 just outside it. The distance of 24 is
      // summed over the channels, for example 8 in each.
      const Rgb edge = PixelAt(*pane, 0, midY), outside = PixelAt(*pane, -3, midY);
      EXPECT_GE(edge.Distance(outside), 24) << "edge " << edge.Text() << ", outside " << outside.Text();
    }

    const Rgb before0 = RowColour(master, 0), before1 = RowColour(master, 1), before2 = RowColour(master, 2);
    // Two failed reads would be equal and satisfy the comparison of rows 0 and 2, so a real pixel
    // is demanded first.
    ASSERT_NE(before1.r, -1);
    EXPECT_EQ(before0, before2);
    ASSERT_TRUE(sktest::ClickTreeRow(master, 1, 1));
    // The selection changes before the row is repainted, so the state is awaited here and the
    // colour separately below.
    ASSERT_TRUE(sktest::WaitFor([&] { return SelectedRows(master) == std::vector<int>{1}; }, 10))
        << SelectedRows(master).size();
    // Drawn highlighted: the clicked row changes colour, its neighbours keep theirs.
    std::vector<Rgb> after;
    ASSERT_TRUE(sktest::WaitFor(
        [&] {
          // Sampled afresh at each poll. The checks after the wait use the last sample, in which
          // row 1 had already changed.
          after = {RowColour(master, 0), RowColour(master, 1), RowColour(master, 2)};
          return after[1].Distance(before1) >= 60;
        },
        10))
        << "the selected row is drawn " << after[1].Text() << " as before " << before1.Text();
    EXPECT_EQ(after[0], before0);
    EXPECT_EQ(after[2], before2);

    Gtk::Button* toCurrent = sktest::FindButton(&keywords, "<<");
    ASSERT_NE(toCurrent, nullptr);
    ASSERT_TRUE(sktest::WaitFor([&] { return toCurrent->get_sensitive(); }, 5));
    sktest::ClickWidget(*toCurrent, 1, 0);
    ASSERT_TRUE(sktest::WaitFor([&] { return Rows(current).size() > 1; }, 10));
    // The wait above ends at the second row. Pumping on gives a wrongly copied third row time to
    // appear before the exact comparison.
    sktest::PumpEvents(200);
    EXPECT_EQ(Rows(current), (Strings{"boat", "harbour"}));
    // "<<" copies and does not move: "harbour" stays in the master list.
    EXPECT_EQ(Rows(master), (Strings{"gull", "harbour", "sea"}));
  });
  // Checked after both windows have closed, since OK in the Keywords window writes the list back
  // to the field. The keywords are joined with a comma and a space, although the separator set is
  // a bare comma.
  EXPECT_EQ(dialog.m_keywordsEdit.text, "boat, harbour");
}

INSTANTIATE_TEST_SUITE_P(Looks, KeywordsSelectionWalk, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Light" : "Dark"; });

}  // namespace
