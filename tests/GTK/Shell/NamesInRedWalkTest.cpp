// The names under the cells as the X server shows them in the browser window: while
// the cells of a folder just opened still load, no name is red; once they are read,
// only the file that could not be read is named in red (the colour of damaged files).
#include <gtest/gtest.h>
#include <gdk/gdk.h>

#include <string>

#include "Cache/SKCache.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "tests/support/CacheWorkersPause.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ProgramWalkFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using sktest::WaitFor;

class NamesInRedWalk : public sktest::ProgramWalkFixture {
 protected:
  NamesInRedWalk() : ProgramWalkFixture({.programs = {"xdotool"}, .display = true, .diskCache = true}) {}

  // Red pixels on screen in the strip under cell `v`'s thumbnail, where its name stands.
  int RedInTheName(uint32_t v) {
    _UnsRect r;
    sheet->DrawingRectForCell(&r, v);
    const int h = static_cast<int>(r.bottom - r.top);
    const int top = static_cast<int>(r.bottom) - h / 4 - static_cast<int>(sheet->VisibleStart());
    GdkWindow* drawn = sheet->DrawingArea().get_window() ? sheet->DrawingArea().get_window()->gobj() : nullptr;
    if (!drawn) return -1;
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(drawn, static_cast<int>(r.left), top,
                                                 static_cast<int>(r.right - r.left), h / 4);
    if (!shot) return -1;
    const int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    int red = 0;
    for (int y = 0; y < gdk_pixbuf_get_height(shot); ++y)
      for (int x = 0; x < gdk_pixbuf_get_width(shot); ++x) {
        const guchar* p = pixels + y * stride + x * channels;
        if (p[0] > 200 && p[1] < 90 && p[2] < 90) ++red;
      }
    g_object_unref(shot);
    return red;
  }
};

TEST_F(NamesInRedWalk, OnlyTheFileThatCouldNotBeReadIsNamedInRedOnScreen) {
  // The cache's workers wait, so the cells are still loading when first shown.
  sktest::CacheWorkersPause workers;
  std::string folder;
  sheet = OpenPhotoCopies({"Canon_EOS_350D.jpg", "testdata2/damaged/raf_header_only.raf"}, "namesinred", folder, doc,
                          window);
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING_TESTDATA();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sktest::MoveWindowTo(*window, 0, 0));
  FocusBrowser();
  sheet->Grid().SelectNone();
  ASSERT_TRUE(WaitFor([&] { return sheet->DrawingArea().get_window() && sheet->DrawingArea().get_window()->is_viewable(); }, 10));
  sktest::PumpEvents(500);
  uint32_t raw = 0;
  for (uint32_t v = 0; v < sheet->GetNumItems(); ++v)
    if (doc->ItemName(sheet->VisibleCellToDocumentCell(v)) == "raf_header_only.raf") raw = v;
  const uint32_t photo = 1 - raw;
  // Loading: no name in red.
  EXPECT_EQ(RedInTheName(photo), 0) << "a photo still loading is named in red";
  EXPECT_EQ(RedInTheName(raw), 0) << "a raw still loading is named in red";

  workers.Resume();
  EXPECT_TRUE(WaitFor(
      [&] {
        sheet->DrawingArea().queue_draw();
        sktest::PumpEvents(100);
        return RedInTheName(raw) > 10;
      },
      30))
      << "the raw the program cannot read is not named in red";
  EXPECT_EQ(RedInTheName(photo), 0) << "the photo that was read is named in red";
}

}  // namespace
