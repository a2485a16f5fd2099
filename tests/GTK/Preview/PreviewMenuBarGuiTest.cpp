// The application's menu bar in the preview window while the preview is key: its
// commands act on the previewed photo only, not on the sheet's selection. Its own
// program: the preview window lives as long as the process, with the menu bar of
// the first application object, so it must open here first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubar.h>
#include <gtkmm/menuitem.h>

#include "Document/CSKDoc.h"
#include "Records/KIVPrefs.h"
#include "Source_GTK/Preview/PreviewWindowController.h"
#include "PreviewGuiFixture.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using sktest::WaitFor;
using sktest::XidOf;

using sktest::XdotoolQuick;

Gtk::MenuItem* MenuItemLabelled(Gtk::Menu& menu, const std::string& label) {
  for (Gtk::Widget* child : menu.get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(child); item && item->get_label() == label) return item;
  return nullptr;
}

}  // namespace

class PreviewMenuBarGuiTest : public PreviewGuiFixture {
 protected:
};

TEST_F(PreviewMenuBarGuiTest, TheMenuBarWhileThePreviewIsKeyActsOnThePreviewedPhotoOnly) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SK_SKIP_WITHOUT_DISPLAY();
  std::string folder;
  SamplePhotos("MenuBar", {"Casio_EX-Z3.jpg", "Olympus_E-P3.jpg"}, folder);
  OpenPreviewOn(folder, 2, "Casio_EX-Z3.jpg");
  if (HasFatalFailure()) return;
  // Both photos are selected in the sheet; the preview shows the first.
  m_sheet->SelectAll();
  sktest::PumpEvents(100);
  PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
  ASSERT_EQ(XdotoolQuick({"windowfocus", "--sync", XidOf(preview.Container().OneUpViewA())}).exitCode, 0);
  ASSERT_TRUE(WaitFor([&] { return preview.GetWindow()->is_active(); }, 30));
  const uint32_t shown = preview.Container().OneUpViewA().PreviewItem();
  uint32_t other = kPreviewNoCell;
  for (uint32_t i = 0; i < 2; ++i)
    if (m_sheet->VisibleCellToDocumentCell(i) != shown) other = m_sheet->VisibleCellToDocumentCell(i);
  auto* content = dynamic_cast<Gtk::Box*>(preview.GetOutlet("content"));
  ASSERT_NE(content, nullptr);
  Gtk::MenuBar* bar = nullptr;
  for (Gtk::Widget* child : content->get_children())
    if (auto* b = dynamic_cast<Gtk::MenuBar*>(child)) bar = b;
  ASSERT_NE(bar, nullptr);
  Gtk::MenuItem* image = nullptr;
  for (Gtk::Widget* child : bar->get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(child); item && item->get_label() == "_Image") image = item;
  ASSERT_TRUE(image && image->get_submenu());
  Gtk::MenuItem* rotate = MenuItemLabelled(*image->get_submenu(), "Rotate _Clockwise");
  ASSERT_NE(rotate, nullptr);
  // Opening the menu validates it against the preview.
  image->get_submenu()->show();
  image->activate();
  sktest::PumpEvents(100);
  EXPECT_TRUE(rotate->is_sensitive());
  rotate->activate();
  image->get_submenu()->popdown();
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  EXPECT_TRUE(WaitFor([&] { return m_doc->ItemRotation(shown, prefs) == 1; }, 30));
  sktest::PumpEvents(300);
  EXPECT_EQ(m_doc->ItemRotation(other, prefs), 0);
}
