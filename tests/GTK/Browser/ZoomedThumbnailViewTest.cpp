// The zoomed copy of a dialog's thumbnail: where its window goes, the loader that
// asks until the preview is drawn, and the dialog window's key shortcuts.
#include <gtest/gtest.h>
#include <gtkmm/fixed.h>

#include <chrono>
#include <memory>
#include <thread>

#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Browser/CThumbnailControl.h"
#include "Source_GTK/Browser/ThumbnailControl.h"
#include "Source_GTK/Browser/ZoomedThumbnailView.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/TestSupport.h"

// Which half of the content holds the thumbnail's centre decides the shared corner. In the
// upper-right case the centre is (380 + 100, 20 + 75) = (480, 95), right of 300 and above 200. The
// right edges meet at 1000 + 200, so x = 1200 - 600 = 600, and y stays 500.
TEST(ZoomedThumbnailFrameTest, SizeAndAnchorFollowTheThumbnailsPlaceInTheDialog) {
  struct Case {
    const char* what;
    int contentW, contentH, thumbX, thumbY, itemW, itemH;
    // The expected frame; fit is its longer side in every row. A 2000 x 3000 item in 600 x 400
    // becomes 400 high and 266.67 wide, rounded to 267; 1000 x 3000 gives 133.33, so 133.
    int x, y, w, h, fit;
  };
  // Thumbnail 200 x 150 at the screen point (1000, 500).
  const Case cases[] = {
      {"lower left: shares the bottom-left corner", 600, 400, 20, 200, 3000, 2000, 1000, 250, 600, 400, 600},
      {"upper right: shares the top-right corner", 600, 400, 380, 20, 3000, 2000, 600, 500, 600, 400, 600},
      {"lower right", 600, 400, 380, 200, 3000, 2000, 600, 250, 600, 400, 600},
      {"upper left", 600, 400, 20, 20, 3000, 2000, 1000, 500, 600, 400, 600},
      {"centre on the middle counts as left and top", 600, 400, 200, 125, 3000, 2000, 1000, 500, 600, 400, 600},
      {"twice as wide as the content: the content width", 600, 400, 20, 20, 1200, 300, 1000, 500, 600, 150, 600},
      {"tall: limited by the height, one point at a time", 600, 400, 20, 20, 1000, 3000, 1000, 500, 133, 400, 400},
      {"quarter turn (width and height swapped by the caller)", 600, 400, 20, 20, 2000, 3000, 1000, 500, 267, 400,
       400},
      {"no size known: a square", 600, 400, 20, 20, 0, 0, 1000, 500, 400, 400, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ZoomedThumbnailFrame f =
        ComputeZoomedThumbnailFrame(c.contentW, c.contentH, c.thumbX, c.thumbY, 200, 150, 1000, 500, c.itemW, c.itemH);
    EXPECT_EQ(f.x, c.x);
    EXPECT_EQ(f.y, c.y);
    EXPECT_EQ(f.width, c.w);
    EXPECT_EQ(f.height, c.h);
    EXPECT_EQ(f.fitSize, c.fit);
  }
  // Without a content area nothing opens.
  const ZoomedThumbnailFrame none = ComputeZoomedThumbnailFrame(0, 0, 0, 0, 200, 150, 0, 0, 3000, 2000);
  EXPECT_EQ(none.width, 0);
  EXPECT_EQ(none.height, 0);
}

namespace {

constexpr char kZoomedPhoto[] = "jpeg/exif/Canon_EOS_350D.jpg";

// Everything but these three fields stays zero, including the event's window and time, so this
// suits handlers that decide by type, keyval and state.
GdkEventKey Key(GdkEventType type, guint keyval, guint state) {
  GdkEventKey event{};
  event.type = type;
  event.keyval = keyval;
  event.state = state;
  return event;
}

constexpr guint kCtrlAlt = GDK_CONTROL_MASK | GDK_MOD1_MASK;

class ZoomedThumbnailViewTest : public ::testing::Test, public sktest::GtkReady {
 protected:
  // The cache gets its document registry before the document is made, and TearDown undoes this in
  // reverse. A skip or failed assertion here still leads to TearDown, which therefore has to cope
  // with a null doc and window.
  void SetUp() override {
    SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(kZoomedPhoto));
    ASSERT_EQ(KIVInit(), 0);
    GetIPTCXMPGroupSettings().rawPlusJpegMetadataHandling = 0;
    SKCacheSetDocuments(&documents);
    SKCache::GetCache();
    const std::string path = sktest::CopyTestData(kZoomedPhoto, "a.jpg");
    ASSERT_FALSE(path.empty());
    doc = std::make_unique<CSKDoc>(SettingsStore::Current());
    ASSERT_TRUE(doc->SetDocumentPath(path.substr(0, path.rfind('/') + 1)));
    cell = doc->GetDocumentIDs().at(0);
    SKImageInfoPtr info;
    doc->ItemImageInfoPtr(cell, info, &KIVPrefs::GetGlobalKIVPrefs());

    window = std::make_unique<ZoomedThumbnailWindow>();
    auto* fixed = Gtk::manage(new Gtk::Fixed());
    fixed->set_size_request(600, 400);
    view = Gtk::manage(new ThumbnailControl());
    view->SetBoundsSize(200, 150);
    // The thumbnail's centre is (480, 95) in the 600 x 400 content, so it lies in the upper-right
    // quarter. The corner check in the key test depends on this place and on the 200 x 150 size.
    fixed->put(*view, 380, 20);
    window->add(*fixed);
    window->SetThumbnailControl(view);
    control.Attach(view);
    control.SetItem(doc.get(), cell);
    window->show_all();
    sktest::PumpEvents(50);
  }
  // The control lets go of the item while the document still exists. The window owns the managed
  // view, so view dangles once the window is reset. The cache shuts down after the document, and
  // the registry pointer is cleared before the documents member is destroyed.
  void TearDown() override {
    control.SetItem(nullptr, kThumbnailNoItem);
    window.reset();
    doc.reset();
    SKCache::ShutdownCache();
    SKCacheSetDocuments(nullptr);
  }

  CSKDocCacheDocuments documents;
  std::unique_ptr<CSKDoc> doc;
  uint32_t cell = 0;
  std::unique_ptr<ZoomedThumbnailWindow> window;
  ThumbnailControl* view = nullptr;
  CThumbnailControl control;
};

}  // namespace

// The surface starts out red, so a pixel that is still red means that nothing has been drawn over
// it yet.
TEST_F(ZoomedThumbnailViewTest, LoaderAsksUntilThePreviewIsDrawnAndStopsAtClose) {
  ZoomedThumbnailView zoomed(doc.get(), cell, 300);
  zoomed.SetBoundsSize(300, 200);
  EXPECT_TRUE(zoomed.IsLoaderTimerRunning());
  EXPECT_EQ(zoomed.GetBitmapDimensionScaled(300), 300);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 300, 200);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_paint(cr);
  // Keeps asking (as its timer does) until the photo shows.
  auto pixel = [&](int x, int y) {
    cairo_surface_flush(surface);
    // The stride is in bytes, so a quarter of it is the pixels per row: with a stride of 1200,
    // (150, 100) is index 100 * 300 + 150 = 30150. The mask drops the byte that RGB24 leaves
    // undefined.
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface))[y * cairo_image_surface_get_stride(surface) / 4 + x] & 0xFFFFFF;
  };
  // Loading may take several rounds. The deadline ends the loop if the photo never arrives, and
  // the check after it then reports the failure.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (pixel(150, 100) == 0xFF0000u && std::chrono::steady_clock::now() < deadline) {
    zoomed.FireLoaderTimer();
    zoomed.DrawRect(cr);
    sktest::PumpEvents(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_NE(pixel(150, 100), 0xFF0000u);
  // The 3:2 photo 300 x 200 fills the view.
  EXPECT_NE(pixel(1, 1), 0xFF0000u);
  // The timer has to stop while the document it asks is still alive.
  zoomed.PrepareForClose();
  EXPECT_FALSE(zoomed.IsLoaderTimerRunning());
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

TEST_F(ZoomedThumbnailViewTest, CtrlAltZHoldsTheZoomedCopyOpenAndCtrlAltTTogglesTheTag) {
  GdkEventKey z = Key(GDK_KEY_PRESS, GDK_KEY_z, kCtrlAlt);
  EXPECT_TRUE(window->SendKeyEvent(&z));
  ASSERT_TRUE(view->IsZoomed());
  Gtk::Window* zoomed = view->ZoomedWindow();
  // The thumbnail is in the upper-right quarter: the copy shares its top-right corner.
  sktest::PumpEvents(50);
  // With the top-right corner shared, the right edges agree (vx plus the view's width of 200) and
  // so do the top edges, whatever width the copy gets.
  int zx = 0, zy = 0, vx = 0, vy = 0, w = 0, h = 0;
  zoomed->get_window()->get_origin(zx, zy);
  zoomed->get_size(w, h);
  view->get_window()->get_origin(vx, vy);
  EXPECT_EQ(zx + w, vx + 200);
  EXPECT_EQ(zy, vy);
  // Auto-repeats are swallowed and open nothing more.
  EXPECT_TRUE(window->SendKeyEvent(&z));
  EXPECT_TRUE(window->SendKeyEvent(&z));
  EXPECT_EQ(view->ZoomedWindow(), zoomed);
  GdkEventKey zUp = Key(GDK_KEY_RELEASE, GDK_KEY_z, kCtrlAlt);
  EXPECT_TRUE(window->SendKeyEvent(&zUp));
  EXPECT_FALSE(view->IsZoomed());
  // A release of Z with nothing open goes on as usual.
  EXPECT_FALSE(window->SendKeyEvent(&zUp));

  // With Caps Lock on these are no shortcuts.
  GdkEventKey zCaps = Key(GDK_KEY_PRESS, GDK_KEY_Z, kCtrlAlt | GDK_LOCK_MASK);
  // Caps Lock changes both the keyval, to a capital Z, and the state, so the event carries both.
  EXPECT_FALSE(window->SendKeyEvent(&zCaps));
  EXPECT_FALSE(view->IsZoomed());
  GdkEventKey zCapsUp = Key(GDK_KEY_RELEASE, GDK_KEY_Z, kCtrlAlt | GDK_LOCK_MASK);
  window->SendKeyEvent(&zCapsUp);

  // Ctrl+Alt+T: only with gadgets shown does the tag change.
  GdkEventKey t = Key(GDK_KEY_PRESS, GDK_KEY_t, kCtrlAlt);
  GdkEventKey tUp = Key(GDK_KEY_RELEASE, GDK_KEY_t, kCtrlAlt);
  // The shortcut is consumed even though the tag stays off. The release that follows makes the
  // next press a new one and not a repeat.
  EXPECT_TRUE(window->SendKeyEvent(&t));
  window->SendKeyEvent(&tUp);
  EXPECT_FALSE(doc->ItemTag(cell, &KIVPrefs::GetGlobalKIVPrefs()));
  control.SetShowGadgets(true);
  EXPECT_TRUE(window->SendKeyEvent(&t));
  EXPECT_TRUE(doc->ItemTag(cell, &KIVPrefs::GetGlobalKIVPrefs()));
  window->SendKeyEvent(&tUp);
  GdkEventKey tCaps = Key(GDK_KEY_PRESS, GDK_KEY_T, kCtrlAlt | GDK_LOCK_MASK);
  // The tag is on at this point, so a toggle by mistake would show as off.
  EXPECT_FALSE(window->SendKeyEvent(&tCaps));
  EXPECT_TRUE(doc->ItemTag(cell, &KIVPrefs::GetGlobalKIVPrefs()));

  // Other Ctrl combinations go to the delegate's key equivalents.
  int asked = 0;
  // The handler accepts the first call and refuses the second, which shows that SendKeyEvent
  // passes its answer on. It holds a reference to the local asked, so no Ctrl key may be sent
  // after this body ends.
  window->SetKeyEquivalentHandler([&](GdkEventKey*) { return ++asked == 1; });
  GdkEventKey ctrlS = Key(GDK_KEY_PRESS, GDK_KEY_s, GDK_CONTROL_MASK);
  EXPECT_TRUE(window->SendKeyEvent(&ctrlS));
  EXPECT_FALSE(window->SendKeyEvent(&ctrlS));
  EXPECT_EQ(asked, 2);
  GdkEventKey plain = Key(GDK_KEY_PRESS, GDK_KEY_s, 0);
  EXPECT_FALSE(window->SendKeyEvent(&plain));
  EXPECT_EQ(asked, 2);

  // The window's actions reach the item through the thumbnail.
  window->SetColorClass6();
  EXPECT_EQ(doc->ItemColorClass(cell, &KIVPrefs::GetGlobalKIVPrefs()), 6);
  window->Set3Stars();
  EXPECT_EQ(doc->ItemRating(cell, &KIVPrefs::GetGlobalKIVPrefs()), 3);
  window->SetColorClassNone();
  EXPECT_EQ(doc->ItemColorClass(cell, &KIVPrefs::GetGlobalKIVPrefs()), 0);
}
