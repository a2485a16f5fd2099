// The square above a list's scroller: the header fill of each theme key, the key of
// each look, where Attach puts it, and that it shows only while the scroller does.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/fixed.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/window.h>

#include <string>

#include "GtkTestSupport.h"
#include "Source_GTK/Framework/SKGradientTheme.h"
#include "Source_GTK/Framework/SKThemedViews.h"

namespace {

struct TableCornerView : sktest::GtkReady, ::testing::Test {
  TableCornerView() {
    SKThemeRegistry::Clear();
    SKThemeRegisterAtStartup(true);
    m_columns.add(m_text);
  }
  ~TableCornerView() override { SKThemeRegistry::Clear(); }

  void Fill(Gtk::TreeView& table, Glib::RefPtr<Gtk::ListStore>& store, int rows) {
    if (!store) {
      store = Gtk::ListStore::create(m_columns);
      table.set_model(store);
      table.append_column("Status log", m_text);
    }
    store->clear();
    for (int i = 0; i < rows; ++i) (*store->append())[m_text] = "line " + std::to_string(i);
  }

  Gtk::TreeModelColumnRecord m_columns;
  Gtk::TreeModelColumn<Glib::ustring> m_text;
};

TEST_F(TableCornerView, FillByThemeKeyAndTheAttachRules) {
  // The keys and their fills: the light gradient theme's header fill even before it
  // is registered, the program's own theme's under "SKTheme".
  EXPECT_STREQ(SKTableCornerView::KeyForLook(true), "gradientTheme");
  EXPECT_STREQ(SKTableCornerView::KeyForLook(false), "SKTheme");
  const SKHUDRole* header = SKGradientTheme::Role("tableHeaderCellNormalFill");
  ASSERT_NE(header, nullptr);
  const SKGradient light = SKTableCornerView::ThemeForKey("gradientTheme").TableHeaderFill();
  EXPECT_EQ(light.start, header->colors.front());
  EXPECT_EQ(light.end, header->colors.back());
  SKGradientThemeRegisterAtStartup(true);
  EXPECT_EQ(&SKTableCornerView::ThemeForKey("gradientTheme"), SKThemeRegistry::Lookup(SKThemeRegistry::kDefaultKey));
  EXPECT_EQ(&SKTableCornerView::ThemeForKey("SKTheme"), SKThemeRegistry::Lookup(SKThemeRegistry::kThemeKey));
  EXPECT_NE(SKTableCornerView::ThemeForKey("SKTheme").TableHeaderFill().start, light.start);

  // Only a table directly in a scroller that sits in a box or a single-child container.
  Gtk::TreeView loose;
  EXPECT_EQ(SKTableCornerView::Attach(loose, "gradientTheme"), nullptr);
  Gtk::Fixed fixed;
  Gtk::ScrolledWindow fixedScroller;
  Gtk::TreeView inFixed;
  fixedScroller.add(inFixed);
  fixed.put(fixedScroller, 0, 0);
  EXPECT_EQ(SKTableCornerView::Attach(inFixed, "gradientTheme"), nullptr);

  // In a box the scroller keeps its place and packing.
  Gtk::Window window;
  Gtk::Box box(Gtk::ORIENTATION_VERTICAL, 4);
  Gtk::Label above("above"), below("below");
  Gtk::ScrolledWindow& scroller = *Gtk::manage(new Gtk::ScrolledWindow());
  Gtk::TreeView& table = *Gtk::manage(new Gtk::TreeView());
  Glib::RefPtr<Gtk::ListStore> store;
  Fill(table, store, 80);
  scroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  scroller.add(table);
  box.pack_start(above, false, false);
  box.pack_start(scroller, true, true, 3);
  box.pack_start(below, false, false);
  window.add(box);
  window.set_default_size(300, 240);
  SKTableCornerView* corner = SKTableCornerView::Attach(table, "gradientTheme");
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(SKTableCornerView::Of(table), corner);
  auto* overlay = dynamic_cast<Gtk::Overlay*>(scroller.get_parent());
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->get_parent(), &box);
  const std::vector<Gtk::Widget*> children = box.get_children();
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[1], overlay);
  gboolean expand = FALSE;
  guint padding = 0;
  gtk_container_child_get(GTK_CONTAINER(box.gobj()), GTK_WIDGET(overlay->gobj()), "expand", &expand, "padding", &padding,
                          nullptr);
  EXPECT_TRUE(expand);
  EXPECT_EQ(padding, 3u);
  EXPECT_FALSE(scroller.get_overlay_scrolling());
  EXPECT_EQ(SKTableCornerView::Attach(table, "SKTheme"), corner);
  EXPECT_EQ(corner->ThemeKey(), "SKTheme");
  EXPECT_EQ(SKTableCornerView::Attach(table, "gradientTheme"), corner);

  // Shown: exactly above the scroller and as high as the header.
  window.show_all();
  Gtk::Scrollbar* bar = scroller.get_vscrollbar();
  Gtk::Widget* headerButton = table.get_column(0)->get_button();
  ASSERT_TRUE(sktest::PumpUntil([&] { return corner->get_visible() && corner->get_allocated_height() > 1; }, 20));
  sktest::PumpEvents(100);
  const int headerHeight = headerButton->get_allocated_height();
  EXPECT_GT(headerHeight, 10);
  EXPECT_EQ(corner->get_allocated_height(), headerHeight);
  EXPECT_EQ(corner->get_allocated_width(), bar->get_allocated_width());
  int cornerX = 0, cornerY = 0, barX = 0, barY = 0, headerX = 0, headerY = 0;
  ASSERT_TRUE(corner->translate_coordinates(window, 0, 0, cornerX, cornerY));
  ASSERT_TRUE(bar->translate_coordinates(window, 0, 0, barX, barY));
  ASSERT_TRUE(headerButton->translate_coordinates(window, 0, 0, headerX, headerY));
  EXPECT_EQ(cornerX, barX);
  EXPECT_EQ(cornerY + headerHeight, barY);
  EXPECT_EQ(cornerY, headerY);
  // The header fill, top to bottom (0.951 to 0.818 grey).
  const auto drawn = sktest::DrawnWidget(*corner);
  const int bottom = corner->get_allocated_height() - 1;
  EXPECT_NEAR(sktest::DrawnChannel(drawn, 1, 0, 1), 242, 2);
  EXPECT_NEAR(sktest::DrawnChannel(drawn, 1, bottom, 1), 209, 2);

  // Gone with the scroller, back with it.
  Fill(table, store, 1);
  EXPECT_TRUE(sktest::PumpUntil([&] { return !corner->get_visible(); }, 20));
  Fill(table, store, 80);
  EXPECT_TRUE(sktest::PumpUntil([&] { return corner->get_visible(); }, 20));
}

}  // namespace
