// Renaming a photo in place in a browser window over camera JPEGs, with the real
// pointer and keyboard (xdotool): a double click on a photo's name, or Return, "m"
// or "M" on the selected photo, opens the name field over the cell while the grid
// around it stays drawn; Return renames the file on disk, Escape leaves it. The
// keys reach the grid also after the quick-search field had them, as the click on
// the photo takes the keyboard.
#include <gtest/gtest.h>
#include <gtkmm/searchentry.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/SKTextWidgets.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// How many different colours the window shows in the rectangle of the widget: a
// photo's thumbnail shows many, a blank area one.
int ShownColours(Gtk::Widget& widget, int left, int top, int width, int height) {
  Gtk::Widget* toplevel = widget.get_toplevel();
  GdkWindow* window = toplevel ? gtk_widget_get_window(GTK_WIDGET(toplevel->gobj())) : nullptr;
  int wx = 0, wy = 0;
  if (!window || !widget.translate_coordinates(*toplevel, left, top, wx, wy)) return 0;
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(window, wx, wy, width, height);
  if (!pixbuf) return 0;
  std::vector<uint32_t> colours;
  const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < height && colours.size() < 64; y += 3)
    for (int x = 0; x < width && colours.size() < 64; x += 3) {
      const guchar* p = pixels + y * stride + x * channels;
      const uint32_t colour = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
      if (std::find(colours.begin(), colours.end(), colour) == colours.end()) colours.push_back(colour);
    }
  g_object_unref(pixbuf);
  return static_cast<int>(colours.size());
}

class InlineRenameWalkTest : public sktest::ShellBrowserFixture {
 protected:
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    // The in-cell controls (the name among them) answer once the deep read is in.
    StartApplicationTimer();
  }

  // Opens the three photos, nothing selected, every deep read in, the window focused.
  bool Open() {
    sheet = OpenPhotoCopies({"Canon_EOS_350D.jpg", "Nikon_D40.jpg", "Olympus_E-P3.jpg"}, "rename", folder, doc,
                            window);
    if (!sheet) return false;
    sheet->Grid().SelectNone();
    const bool deep = sktest::WaitFor(
        [&] {
          for (uint32_t visible = 0; visible < 3; ++visible)
            if (!doc->ItemHasDeepImageInfo(sheet->VisibleCellToDocumentCell(visible))) return false;
          return true;
        },
        60);
    if (!deep) return false;
    sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)});
    return true;
  }

  std::string NameOf(uint32_t visible) { return doc->ItemName(sheet->VisibleCellToDocumentCell(visible)); }

  // The thumbnail square of the visible cell as the grid shows it (first row).
  int ThumbnailColours(uint32_t visible) {
    const SKIntRect t = sheet->ThumbRectForCell(visible, 60, 60);
    return ShownColours(sheet->DrawingArea(), t.left, t.top, t.right - t.left, t.bottom - t.top);
  }

  // Clicks the visible cell's name line (clicks 2: a double click) or its thumbnail.
  bool ClickName(uint32_t visible, int clicks) {
    _UnsRect r;
    sheet->DrawingRectForCell(&r, visible);
    const int x = static_cast<int>((r.left + r.right) / 2);
    const int y = static_cast<int>(r.bottom) - static_cast<int>(sheet->BottomThumbMargin()) - 6;
    if (!sktest::MovePointerTo(sheet->DrawingArea(), x, y, 100)) return false;
    return sktest::Xdotool({"click", "--repeat", std::to_string(clicks), "--delay", "80", "1"}).exitCode == 0;
  }
  bool ClickThumbnail(uint32_t visible) {
    const SKIntRect t = sheet->ThumbRectForCell(visible, 60, 60);
    return sktest::ClickAt(sheet->DrawingArea(), (t.left + t.right) / 2, (t.top + t.bottom) / 2);
  }

  bool EditorOpenOn(uint32_t visible) {
    InlineRenameTextField* field = sheet->RenameTextField();
    return field && sheet->RenameDocumentCell() == sheet->VisibleCellToDocumentCell(visible) &&
           field->get_mapped() && field->has_focus();
  }

  std::string folder;
  CSKDoc* doc = nullptr;
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet = nullptr;
};

TEST_F(InlineRenameWalkTest, ADoubleClickOnTheNameOpensTheFieldOverAGridStillDrawn) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  const bool opened = Open();
  if (!opened && !sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  ASSERT_TRUE(opened);
  // The photos are drawn before the rename starts.
  for (uint32_t visible : {0u, 1u, 2u})
    ASSERT_TRUE(sktest::WaitFor([&] { return ThumbnailColours(visible) > 8; }, 30)) << visible;

  const std::string before = NameOf(1);
  ASSERT_EQ(before, "Nikon_D40.jpg");
  ASSERT_TRUE(ClickName(1, 2));
  ASSERT_TRUE(sktest::WaitFor([&] { return EditorOpenOn(1); }, 5)) << sheet->RenameDocumentCell();
  EXPECT_EQ(sheet->RenameTextField()->get_text(), "Nikon_D40");

  // While the field is open, the other photos and the one renamed stay in view.
  for (uint32_t visible : {0u, 1u, 2u})
    EXPECT_TRUE(sktest::WaitFor([&] { return ThumbnailColours(visible) > 8; }, 5))
        << "cell " << visible << " shows " << ThumbnailColours(visible) << " colours while the name is edited";

  // Return renames the file; the extension comes back in the type's case.
  sktest::Xdotool({"key", "ctrl+a"});
  sktest::Xdotool({"type", "--delay", "30", "Harbour"});
  sktest::Xdotool({"key", "Return"});
  EXPECT_TRUE(sktest::WaitFor([&] { return !sheet->IsBusy() && fs::exists(folder + "/Harbour.JPG"); }, 10));
  EXPECT_FALSE(fs::exists(folder + "/" + before));
  EXPECT_EQ(sheet->RenameDocumentCell(), kNoCell);
  EXPECT_FALSE(sheet->RenameTextField()->get_mapped());
}

TEST_F(InlineRenameWalkTest, ReturnAndMOnTheSelectedPhotoOpenTheFieldAfterTheQuickSearchHadTheKeys) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  const bool opened = Open();
  if (!opened && !sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  ASSERT_TRUE(opened);
  Gtk::SearchEntry* search = sktest::FindSearchEntry(window);
  ASSERT_NE(search, nullptr);
  ASSERT_TRUE(sktest::WaitFor([&] { return search->get_mapped(); }, 5));

  // The user types in the quick search and takes it back, then clicks a photo.
  sktest::ClickWidget(*search);
  ASSERT_TRUE(sktest::WaitFor([&] { return search->has_focus(); }, 5));
  sktest::Xdotool({"type", "--delay", "30", "x"});
  sktest::Xdotool({"key", "BackSpace"});
  ASSERT_TRUE(sktest::WaitFor([&] { return search->get_text().empty(); }, 5)) << search->get_text();
  ASSERT_TRUE(ClickThumbnail(2));
  ASSERT_TRUE(sktest::WaitFor([&] { return sheet->NumItemsSelected() == 1; }, 5));
  ASSERT_EQ(doc->ItemSelection(sheet->VisibleCellToDocumentCell(2)) & 1, 1);

  const std::string name = NameOf(2);
  // "M" as Caps Lock gives it: Shift with a letter extends nothing and is swallowed.
  const std::vector<std::vector<std::string>> presses{{"Return"}, {"m"}, {"Caps_Lock", "m", "Caps_Lock"}};
  for (const std::vector<std::string>& keys : presses) {
    const std::string key = keys.size() == 1 ? keys[0] : "M";
    std::vector<std::string> arguments{"key"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    sktest::Xdotool(arguments);
    EXPECT_TRUE(sktest::WaitFor([&] { return EditorOpenOn(2); }, 5)) << key;
    EXPECT_TRUE(search->get_text().empty()) << key << ": " << search->get_text();
    // Escape closes the field and the file keeps its name.
    sktest::Xdotool({"key", "Escape"});
    EXPECT_TRUE(sktest::WaitFor([&] { return sheet->RenameDocumentCell() == kNoCell; }, 5)) << key;
    EXPECT_EQ(NameOf(2), name) << key;
    EXPECT_TRUE(fs::exists(folder + "/" + name)) << key;
  }

  // A click on another photo while the field is open closes it without renaming
  // and selects that photo.
  sktest::Xdotool({"key", "Return"});
  ASSERT_TRUE(sktest::WaitFor([&] { return EditorOpenOn(2); }, 5));
  sktest::Xdotool({"type", "--delay", "30", "Elsewhere"});
  ASSERT_TRUE(ClickThumbnail(0));
  EXPECT_TRUE(sktest::WaitFor([&] { return sheet->RenameDocumentCell() == kNoCell; }, 5));
  EXPECT_TRUE(sktest::WaitFor([&] { return doc->ItemSelection(sheet->VisibleCellToDocumentCell(0)) & 1; }, 5));
  EXPECT_EQ(NameOf(2), name);
  EXPECT_TRUE(fs::exists(folder + "/" + name));
  EXPECT_FALSE(fs::exists(folder + "/Elsewhere.JPG"));
}

}  // namespace
