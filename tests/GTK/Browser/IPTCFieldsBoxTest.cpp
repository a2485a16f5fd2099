// The IPTC dialogs' scrolling field panel: a focused field comes into view with
// its neighbours, and dragging the background scrolls the panel.
#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/fixed.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include "Source_GTK/Browser/IPTCFieldsBox.h"
#include "tests/support/GtkTestSupport.h"

namespace {

class IPTCFieldsBoxTest : public ::testing::Test, public sktest::GtkReady {
 protected:
  void SetUp() override {
    scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_size_request(300, 200);
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
    box = Gtk::manage(new IPTCFieldsBox());
    auto* fields = Gtk::manage(new Gtk::Fixed());
    fields->set_size_request(280, 1000);
    for (int i = 0; i < 3; ++i) {
      entries[i] = Gtk::manage(new Gtk::Entry());
      fields->put(*entries[i], 10, kTops[i]);
    }
    box->add(*fields);
    scroller->add(*box);
    window.add(*scroller);
    window.show_all();
    sktest::PumpEvents(50);
    box->Bind();
  }
  double Top() { return scroller->get_vadjustment()->get_value(); }
  double Page() { return scroller->get_vadjustment()->get_page_size(); }
  void SetTop(double y) { scroller->get_vadjustment()->set_value(y); }

  static constexpr int kTops[3] = {0, 500, 900};
  Gtk::Window window;
  Gtk::ScrolledWindow* scroller = nullptr;
  IPTCFieldsBox* box = nullptr;
  Gtk::Entry* entries[3] = {};
};

}  // namespace

TEST_F(IPTCFieldsBoxTest, ShowingAFieldBringsItAndItsNeighboursIntoView) {
  ASSERT_EQ(box->ScrollView(), scroller);
  ASSERT_NE(box->ClipView(), nullptr);
  ASSERT_GT(Page(), 50);
  // Binding shows the panel's bottom-left corner.
  EXPECT_DOUBLE_EQ(Top(), 1000 - Page());
  SetTop(0);
  const int h = entries[1]->get_allocated_height();

  // Far below: scrolled just enough for the field and 100 points under it, within a page.
  IPTCFieldsBox::MakeViewVisible(entries[1]);
  EXPECT_DOUBLE_EQ(Top(), std::min(500.0 + h + 100 - Page(), 400.0));
  EXPECT_LE(Top(), 500);
  EXPECT_GE(Top() + Page(), 500 + h);

  // Already in view: nothing moves.
  const double before = Top();
  box->MakeSubviewVisible(entries[1]);
  EXPECT_DOUBLE_EQ(Top(), before);

  // Near the end the panel stops at its bottom edge.
  box->MakeSubviewVisible(entries[2]);
  EXPECT_DOUBLE_EQ(Top(), 1000 - Page());

  // Back to the first field: its top with what lies above it (nothing, the panel's top).
  box->MakeSubviewVisible(entries[0]);
  EXPECT_DOUBLE_EQ(Top(), 0);

  // A view outside any fields box is left alone.
  Gtk::Window other;
  Gtk::Entry lonely;
  other.add(lonely);
  SetTop(300);
  IPTCFieldsBox::MakeViewVisible(&lonely);
  EXPECT_DOUBLE_EQ(Top(), 300);
}

TEST_F(IPTCFieldsBoxTest, DraggingTheBackgroundMovesTheContentWithTheHand) {
  SetTop(400);
  box->MouseDown(50, 100);
  EXPECT_TRUE(box->MouseIsDown());
  box->MouseDragged(50, 150);  // down by 50: the content follows, the panel shows 50 points higher
  EXPECT_DOUBLE_EQ(Top(), 350);
  box->MouseDragged(80, 60);  // up by 40 from the press; horizontal movement does nothing
  EXPECT_DOUBLE_EQ(Top(), 440);
  box->MouseDragged(50, 1000);  // stops at the panel's top edge
  EXPECT_DOUBLE_EQ(Top(), 0);
  box->MouseUp();
  EXPECT_FALSE(box->MouseIsDown());
  box->MouseDragged(50, 20);  // no hand scroll without a press
  EXPECT_DOUBLE_EQ(Top(), 0);
}
