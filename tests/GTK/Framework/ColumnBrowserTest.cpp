/*
 * Runs a column browser against a small in-memory tree and checks its columns, selection, menus,
 * renaming and stored widths. TreeDelegate answers the browser's questions by asking it which rows
 * are selected and walking down the tree along them, so each selected row decides what the next
 * column holds. It also records clicks, menu requests, commands and renames for the tests to
 * compare. Browser joins a delegate and a browser in a host window and loads the first column.
 * Tests that use focus, keys or mouse positions show the host first.
 */
#include <gtest/gtest.h>
#include <gtkmm/menuitem.h>

#include <string>
#include <tuple>
#include <vector>

#include "ControlTestSupport.h"
#include "Foundation/AppFolders.h"
#include "GtkTestSupport.h"
#include "TestSupport.h"
#include "Source_GTK/Framework/CMultiColumnTextTable.h"
#include "Source_GTK/Framework/CSKColumnBrowser.h"

namespace {

using sktest::ControlHost;

struct Node {
  std::string name;
  bool bold = false;
  uint32_t color = 0;
  std::vector<Node> children;
};

// Places > (Italy, France > (Lyon, Nice, Paris)); records what the browser asks.
class TreeDelegate : public CSKColumnBrowserDelegate {
 public:
  // The flag is set by the destructor, so a test can see when the browser deletes a delegate it
  // owns.
  explicit TreeDelegate(bool* deleted = nullptr) : m_deleted(deleted) {
    root.children = {Node{"Places", true, 0x00FF00FF, {Node{"Italy", false, 0x0000FF00, {}},
                                                        Node{"France", true, 0x00FF00FF,
                                                             {Node{"Lyon", false, 0, {}}, Node{"Nice", false, 0, {}}, Node{"Paris", false, 0, {}}}}}}};
  }
  ~TreeDelegate() override {
    if (m_deleted) *m_deleted = true;
  }
  void GetRootTitle(std::string& title) override { title = "Root"; }
  // A column lists the children of the node chosen before it. It is empty when a column to its
  // left has no selection.
  int GetNumberOfRowsInColumn(int16_t column) override {
    Node* node = NodeOf(column);
    return node ? static_cast<int>(node->children.size()) : 0;
  }
  void GetCellAtRowColumn(CSKColumnBrowserCell& cell, int16_t row, int16_t column) override {
    Node* node = NodeOf(column);
    // An impossible row or column leaves the cell as the caller passed it.
    if (!node || row < 0 || static_cast<size_t>(row) >= node->children.size()) return;
    const Node& child = node->children[static_cast<size_t>(row)];
    cell.text = child.name;
    cell.leaf = child.children.empty();
    cell.bold = child.bold;
    cell.color = child.color;
  }
  void BuildContextMenu(CMenu& menu, int16_t row, int16_t column) override {
    menuAsks.emplace_back(row, column);
    // The command id carries the row: row 1 gives 101, and the empty area, row -1, gives 99.
    menu.AppendMenu(0, 100 + row, "Item");
  }
  void OnItemClicked() override { ++clicks; }
  void OnItemDoubleClicked() override { ++doubleClicks; }
  void OnContextMenuCommand(int32_t id, int16_t row, int16_t column) override { commands.emplace_back(id, row, column); }
  // Every request is recorded, accepted or not. An accepted name is written into the tree, so the
  // browser finds it when it asks for the cell again. The columns to the left must have a
  // selection, as the node is used without a check.
  bool RenameItem(int16_t row, int16_t column, const std::string& name) override {
    renames.emplace_back(row, column, name);
    if (acceptRenames) NodeOf(column)->children[static_cast<size_t>(row)].name = name;
    return acceptRenames;
  }
  void ClearCache() override {}

  // Starts at the root and goes down one level for each column to the left. With row 0 selected in
  // column 0 and row 1 in column 1, NodeOf(2) goes from the root to Places and on to France.
  // Column 0 needs no selection and works even while browser is null; deeper columns then give
  // null.
  Node* NodeOf(int column) {
    Node* node = &root;
    for (int c = 0; c < column && node; ++c) {
      const int row = browser ? browser->GetSelectedRowInColumn(static_cast<int16_t>(c)) : -1;
      if (row < 0 || static_cast<size_t>(row) >= node->children.size()) return nullptr;
      node = &node->children[static_cast<size_t>(row)];
    }
    return node;
  }

  Node root;
  CSKColumnBrowser* browser = nullptr;
  std::vector<std::pair<int, int>> menuAsks;
  std::vector<std::tuple<int, int, int>> commands;
  std::vector<std::tuple<int, int, std::string>> renames;
  bool acceptRenames = true;
  int clicks = 0;
  int doubleClicks = 0;

 private:
  bool* m_deleted;
};

// The delegate is declared before wnd, so it is built first and destroyed last. The false passed
// to wnd keeps the browser from deleting this member.
struct Browser {
  explicit Browser(ControlHost& host) : wnd(&delegate, false) {
    // NodeOf needs this pointer for any column after the first, so it is set before anything can
    // be selected.
    delegate.browser = &wnd;
    // A constructor cannot contain ASSERT_TRUE, which returns from the function, so a failed
    // creation is reported but does not stop the test.
    EXPECT_TRUE(wnd.Create(kControlStyleVisible, {10, 20, 609, 219}, &host.wnd, 7));
    wnd.LoadColumnZero();
  }
  SKColumnBrowser& view() { return *wnd.Browser(); }
  std::vector<std::string> Texts(int column) {
    std::vector<std::string> out;
    for (const Gtk::TreeRow& row : view().matrixInColumn(column)->Store()->children())
      out.push_back(Glib::ustring(row[ColumnMatrix::GetColumns().text]));
    return out;
  }
  // The order matters: each selection brings up the column in which the next one is made.
  void SelectParis() {
    wnd.SelectRowInColumn(0, 0);
    wnd.SelectRowInColumn(1, 1);
    wnd.SelectRowInColumn(2, 2);
  }
  TreeDelegate delegate;
  CSKColumnBrowser wnd;
};

// A failed ASSERT leaves only this helper; the calling test goes on. Activating the item sends its
// command to the delegate just as a choice in the open menu would.
void ActivateOnlyItem(Gtk::Menu* menu) {
  ASSERT_NE(menu, nullptr);
  std::vector<Gtk::Widget*> items = menu->get_children();
  ASSERT_EQ(items.size(), 1u);
  dynamic_cast<Gtk::MenuItem*>(items[0])->activate();
}

std::vector<int16_t> Path(CSKColumnBrowser& browser) {
  // The leftover 99 shows that GetSelectionPath clears the vector even when nothing is selected.
  std::vector<int16_t> path = {99};
  browser.GetSelectionPath(path);
  return path;
}

TEST(ColumnBrowserTest, CreateGivesTheFrameOfTheRectangle) {
  ControlHost host;
  TreeDelegate delegate;
  CSKColumnBrowser browser(&delegate, false);
  ASSERT_TRUE(browser.Create(kControlStyleVisible, {10, 20, 209, 119}, &host.wnd, 7));
  Gtk::Widget* view = browser.GetNativeObject().AsWidget();
  ASSERT_EQ(view->get_parent(), &host.fixed);
  int x = -1, y = -1, width = 0, height = 0;
  gtk_container_child_get(GTK_CONTAINER(host.fixed.gobj()), view->gobj(), "x", &x, "y", &y, nullptr);
  view->get_size_request(width, height);
  // The right and bottom edges count as part of the rectangle: 209 - 10 + 1 is 200 wide and 119 -
  // 20 + 1 is 100 high.
  EXPECT_EQ(std::vector<int>({x, y, width, height}), std::vector<int>({10, 20, 200, 100}));
  EXPECT_EQ(browser.GetDlgCtrlID(), 7u);
  EXPECT_TRUE(view->get_visible());
  CSKColumnBrowser hidden(&delegate, false);
  ASSERT_TRUE(hidden.Create(0x08000000, {0, 0, 99, 99}, &host.wnd, 8));
  EXPECT_FALSE(hidden.GetNativeObject().AsWidget()->get_visible());
  EXPECT_FALSE(hidden.GetNativeObject().AsWidget()->get_sensitive());
}

TEST(ColumnBrowserTest, SubclassFindsTheTaggedBrowserAndAnOwnedDelegateGoesWithIt) {
  ControlHost host;
  auto* view = Gtk::manage(new SKColumnBrowser());
  // The tag is what SubclassDlgItem searches for. No widget has tag 10, and that failed attempt
  // must not spoil the next one with 9.
  SKSetTag(*view, 9);
  host.fixed.put(*view, 0, 0);
  bool deleted = false;
  {
    // The browser owns this delegate because of the true, so leaving the block must delete it. The
    // view belongs to the host and lives on, which is why its pointer back to the browser has to
    // be cleared.
    CSKColumnBrowser browser(new TreeDelegate(&deleted), true);
    EXPECT_FALSE(browser.SubclassDlgItem(&host.wnd, 10));
    ASSERT_TRUE(browser.SubclassDlgItem(&host.wnd, 9));
    EXPECT_EQ(view->getSKColumnBrowser(), &browser);
    browser.LoadColumnZero();
    EXPECT_EQ(browser.GetColumnCount(), 1);
  }
  EXPECT_TRUE(deleted);
  EXPECT_EQ(view->getSKColumnBrowser(), nullptr);
}

TEST(ColumnBrowserTest, ColourWordsAndOneStylePerKey) {
  ControlHost host;
  Browser b(host);
  // Selecting Places also loads its children, so styles for three rows have been asked for.
  b.wnd.SelectRowInColumn(0, 0);
  ColumnBrowserInternalDelegate& internal = *b.wnd.InternalDelegate();
  // Places and France share bold 0x00FF00FF; Italy is plain 0x0000FF00.
  EXPECT_EQ(internal.StyleCount(), 2u);
  // The key is the bold flag, a colon and the colour word as eight lower-case hex digits, so equal
  // looks share one style.
  EXPECT_EQ(ColumnBrowserStyleKey(true, 0x00FF00FF), "1:00ff00ff");
  EXPECT_EQ(ColumnBrowserStyleKey(false, 0xABCDEF12), "0:abcdef12");
  struct Case {
    const char* key;
    guint16 red, green, blue;
    // Each FF byte that counts becomes the full 16-bit value 65535. 0x00FF00FF gives full green
    // and blue without red, while the only FF in 0x0000FF00 lies in a byte that adds no colour, so
    // that text is black.
    PangoWeight weight;
  } cases[] = {{"1:00ff00ff", 0, 65535, 65535, PANGO_WEIGHT_BOLD}, {"0:0000ff00", 0, 0, 0, PANGO_WEIGHT_NORMAL}};
  for (const Case& c : cases) {
    const Pango::AttrList* attributes = internal.StyleAttributes(c.key);
    ASSERT_NE(attributes, nullptr) << c.key;
    // The iterator starts at the first range of the list, where the attributes for the text must
    // apply. The C call wants a non-const list although it is only read, and the iterator has to
    // be destroyed by the caller.
    PangoAttrIterator* it = pango_attr_list_get_iterator(const_cast<PangoAttrList*>(attributes->gobj()));
    auto* colour = reinterpret_cast<PangoAttrColor*>(pango_attr_iterator_get(it, PANGO_ATTR_FOREGROUND));
    auto* weight = reinterpret_cast<PangoAttrInt*>(pango_attr_iterator_get(it, PANGO_ATTR_WEIGHT));
    auto* size = reinterpret_cast<PangoAttrInt*>(pango_attr_iterator_get(it, PANGO_ATTR_SIZE));
    ASSERT_TRUE(colour && weight && size) << c.key;
    EXPECT_EQ(std::vector<int>({colour->color.red, colour->color.green, colour->color.blue}),
              std::vector<int>({c.red, c.green, c.blue}))
        << c.key;
    EXPECT_EQ(weight->value, c.weight) << c.key;
    EXPECT_EQ(size->value, 12 * PANGO_SCALE);
    pango_attr_iterator_destroy(it);
  }
  // Comparing addresses proves more than comparing counts: a style rebuilt under the same key
  // would leave the count at 2.
  const Pango::AttrList* first = internal.StyleAttributes("1:00ff00ff");
  b.wnd.ReloadColumn(1);
  EXPECT_EQ(internal.StyleAttributes("1:00ff00ff"), first) << "built once, then kept";
  EXPECT_EQ(internal.StyleCount(), 2u);
}

TEST(ColumnBrowserTest, SelectionPathRoundTripSelectsNothingNewAndDoesNotScroll) {
  ControlHost host;
  Browser b(host);
  EXPECT_EQ(Path(b.wnd), std::vector<int16_t>{});
  CSKColumnBrowserCell cell;
  EXPECT_FALSE(b.wnd.ReportSelection(cell));
  b.SelectParis();
  EXPECT_EQ(b.wnd.GetColumnCount(), 3);
  EXPECT_EQ(b.Texts(2), (std::vector<std::string>{"Lyon", "Nice", "Paris"}));
  // The delegate offers "Root", yet the first column keeps an empty title.
  EXPECT_EQ(b.view().titleOfColumn(0), "");
  EXPECT_EQ(b.view().titleOfColumn(2), "France") << "titled by the row chosen before it";
  const std::vector<int16_t> path = Path(b.wnd);
  EXPECT_EQ(path, (std::vector<int16_t>{0, 1, 2}));
  // The matrix address and the scroll count are noted before the same path is set again, since
  // either would give away a rebuilt column or a jump in the view.
  ColumnMatrix* last = b.view().matrixInColumn(2);
  const int scrolls = b.view().ScrollCount();
  b.wnd.SetSelectionPath(path);
  EXPECT_EQ(b.view().ScrollCount(), scrolls);
  EXPECT_EQ(b.view().matrixInColumn(2), last) << "no column was rebuilt";
  ASSERT_TRUE(b.wnd.ReportSelection(cell));
  EXPECT_EQ(cell.text, "Paris");
  // Italy has no children: its column is the last one.
  b.wnd.SetSelectionPath({0, 0});
  EXPECT_EQ(b.wnd.GetColumnCount(), 2);
  EXPECT_EQ(Path(b.wnd), (std::vector<int16_t>{0, 0}));
  EXPECT_EQ(b.delegate.clicks, 0) << "programmatic selection is no click";
}

TEST(ColumnBrowserTest, HomeReloadsFromColumnZero) {
  ControlHost host;
  Browser b(host);
  host.Show();
  b.SelectParis();
  // The key press goes to the window, so focus in the last column makes sure Home arrives inside
  // the browser, far from the column it returns to.
  b.view().matrixInColumn(2)->grab_focus();
  sktest::PressKey(*host.window, GDK_KEY_Home);
  EXPECT_EQ(b.wnd.GetColumnCount(), 1);
  EXPECT_EQ(Path(b.wnd), std::vector<int16_t>{});
  CSKColumnBrowserCell cell;
  EXPECT_FALSE(b.wnd.ReportSelection(cell));
  EXPECT_EQ(b.Texts(0), std::vector<std::string>{"Places"});
}

TEST(ColumnBrowserTest, ClicksShowTheChildColumnAndReport) {
  ControlHost host;
  Browser b(host);
  host.Show();
  ColumnMatrix* first = b.view().matrixInColumn(0);
  first->grab_focus();
  EXPECT_EQ(b.wnd.GetSelectedRowInColumn(0), -1) << "taking the focus selects nothing";
  EXPECT_EQ(b.delegate.clicks, 0);
  // Selecting through the GTK selection acts like the user and is reported, unlike
  // SelectRowInColumn, which the delegate hears nothing about.
  first->get_selection()->select(SKRowPath(0));
  EXPECT_EQ(b.delegate.clicks, 1);
  EXPECT_EQ(b.wnd.GetColumnCount(), 2);
  EXPECT_EQ(b.Texts(1), (std::vector<std::string>{"Italy", "France"}));
  first->row_activated(SKRowPath(0), *first->get_column(0));
  EXPECT_EQ(b.delegate.doubleClicks, 1);
}

TEST(ColumnBrowserTest, ContextMenusAskForTheCellOrTheFirstColumnsEmptyArea) {
  ControlHost host;
  Browser b(host);
  host.Show();
  b.wnd.SelectRowInColumn(0, 0);
  // The columns must be laid out before their heights are read.
  sktest::PumpEvents(20);
  ColumnMatrix* first = b.view().matrixInColumn(0);
  ColumnMatrix* second = b.view().matrixInColumn(1);
  // Five pixels above the bottom edge lies under the single row "Places", provided the matrix
  // fills its column, as the next check demands.
  const double below = first->get_allocated_height() - 5;
  ASSERT_GT(below, 60) << "the matrix fills its column";
  ActivateOnlyItem(first->menuForEvent(20, below));
  // Only the first column offers a menu for its empty area. The delegate is not even asked here,
  // so menuAsks gets no entry.
  EXPECT_EQ(second->menuForEvent(20, second->get_allocated_height() - 5), nullptr);
  Gdk::Rectangle area;
  second->get_cell_area(SKRowPath(1), *second->get_column(0), area);
  int x = 0, y = 0;
  // The cell area is in bin window coordinates, but menuForEvent takes widget coordinates.
  second->convert_bin_window_to_widget_coords(area.get_x() + 5, area.get_y() + area.get_height() / 2, x, y);
  ActivateOnlyItem(second->menuForEvent(x, y));
  EXPECT_EQ(b.delegate.menuAsks, (std::vector<std::pair<int, int>>{{-1, 0}, {1, 1}}));
  EXPECT_EQ(b.delegate.commands, (std::vector<std::tuple<int, int, int>>{{99, -1, 0}, {101, 1, 1}}));
  // A real right-click below the rows goes the same way.
  GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
  // The event gives this reference back when it is freed.
  event->button.window = GDK_WINDOW(g_object_ref(first->get_bin_window()->gobj()));
  event->button.send_event = TRUE;
  event->button.time = GDK_CURRENT_TIME;
  event->button.button = 3;
  event->button.x = 20;
  event->button.y = below - 5;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  if (seat && gdk_seat_get_pointer(seat)) gdk_event_set_device(event, gdk_seat_get_pointer(seat));
  gtk_widget_event(GTK_WIDGET(first->gobj()), event);
  gdk_event_free(event);
  sktest::PumpEvents(20);
  // The last recorded request was {1, 1}, so finding {-1, 0} here proves that the event caused a
  // new one.
  EXPECT_EQ(b.delegate.menuAsks.back(), (std::pair<int, int>{-1, 0}));
  EXPECT_EQ(b.wnd.GetSelectedRowInColumn(0), 0) << "a right-click selects nothing";
}

TEST(ColumnBrowserTest, RenameCommitsWithReturnAndTabAndCancelsWithEscape) {
  ControlHost host;
  Browser b(host);
  host.Show();
  b.wnd.SelectRowInColumn(0, 0);
  ColumnBrowserInternalDelegate& internal = *b.wnd.InternalDelegate();
  int beeps = 0;
  // The beeper refers to a local variable, so it must be removed before the test ends.
  SKSetBeeper([&beeps] { ++beeps; });
  // The renames and beeps are running totals, and each pass starts from the name the one before
  // left. Escape never reaches the delegate, so the total stays at 2. The refused name does reach
  // it, which makes 3, then beeps once and leaves "Francia" shown.
  struct Case {
    guint key;
    bool accept;
    const char* typed;
    size_t renames;
    const char* shown;
    int beeps;
  } cases[] = {{GDK_KEY_Return, true, "Gaul", 1, "Gaul", 0},
               {GDK_KEY_Tab, true, "Francia", 2, "Francia", 0},
               {GDK_KEY_Escape, true, "Dropped", 2, "Francia", 0},
               {GDK_KEY_Return, false, "Refused", 3, "Francia", 1}};
  for (const Case& c : cases) {
    b.delegate.acceptRenames = c.accept;
    internal.beginEditInRow(1, 1);
    // The field must be in place and focused before the key is sent, because the key goes to the
    // window and not to the field.
    sktest::PumpEvents(10);
    InlineRenameTextField& field = internal.RenameField();
    ASSERT_TRUE(internal.IsRenaming());
    EXPECT_EQ(field.get_parent(), b.view().overlayInColumn(1));
    EXPECT_FALSE(b.view().matrixInColumn(1)->is_sensitive()) << "the browser is off while renaming";
    EXPECT_EQ(field.StringValue(), b.Texts(1)[1]);
    EXPECT_TRUE(field.is_focus());
    field.set_text(c.typed);
    sktest::PressKey(*host.window, c.key);
    EXPECT_FALSE(internal.IsRenaming()) << c.typed;
    // The field is only taken out of the overlay, not destroyed, so the reference stays usable
    // after the edit.
    EXPECT_EQ(field.get_parent(), nullptr);
    EXPECT_TRUE(b.view().matrixInColumn(1)->is_sensitive());
    EXPECT_EQ(b.delegate.renames.size(), c.renames) << c.typed;
    EXPECT_EQ(b.Texts(1)[1], c.shown) << c.typed;
    EXPECT_EQ(beeps, c.beeps) << c.typed;
  }
  EXPECT_EQ(b.delegate.renames[0], (std::tuple<int, int, std::string>{1, 1, "Gaul"}));
  SKSetBeeper(nullptr);
}

TEST(ColumnBrowserTest, ColumnWidthIsRemembered) {
  ControlHost host;
  {
    Browser b(host);
    EXPECT_EQ(b.view().ColumnWidth(0), SKColumnBrowser::kMinColumnWidth);
    b.view().SetColumnWidth(0, 250);
    // A width of 50 is under the minimum, so the next browser must come up with kMinColumnWidth
    // for this column.
    b.view().SetColumnWidth(1, 50);
    int width = 0, height = 0;
    b.view().overlayInColumn(0)->get_size_request(width, height);
    EXPECT_EQ(width, 250);
  }
  // The first browser is gone by now, so the 250 can only come from the stored settings.
  Browser again(host);
  EXPECT_EQ(again.view().ColumnWidth(0), 250);
  EXPECT_EQ(again.view().ColumnWidth(1), SKColumnBrowser::kMinColumnWidth);
  // A damaged settings file gives sane widths.
  sktest::WriteFile(GetPreferencesFolder() + "UserDefaults.ini",
                    "[ColumnBrowserSettings]\nColumnWidths=2000000000;-5;\n");
  // Each new browser reads the file again. Both numbers are readable but out of range: 2000000000
  // is cut to the maximum and -5 raised to the minimum.
  Browser damaged(host);
  EXPECT_EQ(damaged.view().ColumnWidth(0), SKColumnBrowser::kMaxColumnWidth);
  EXPECT_EQ(damaged.view().ColumnWidth(1), SKColumnBrowser::kMinColumnWidth);
  sktest::WriteFile(GetPreferencesFolder() + "UserDefaults.ini", "[ColumnBrowserSettings]\nColumnWidths=wide\n");
  // Text that is no number counts as no stored width, so the column gets the minimum.
  Browser unreadable(host);
  EXPECT_EQ(unreadable.view().ColumnWidth(0), SKColumnBrowser::kMinColumnWidth);
}

}  // namespace
