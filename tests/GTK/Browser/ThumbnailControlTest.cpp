// The dialogs' thumbnail control over a real document: the picture arrives and is
// asked for until final, the gadgets edit the item, the zoomed copy opens and
// closes with the button.
#include <gtest/gtest.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/fixed.h>

#include <chrono>
#include <functional>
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

namespace {

constexpr char kPhoto[] = "jpeg/exif/Canon_EOS_350D.jpg";
constexpr int kWidth = 200;
constexpr int kHeight = 150;

// An offscreen picture of the well.
struct Picture {
  Picture() : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight)), cr(cairo_create(surface)) {}
  ~Picture() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  uint32_t At(int x, int y) {
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface))[y * stride + x] & 0xFFFFFF;
  }
  int Count(int x0, int y0, int w, int h, const std::function<bool(int, int, int)>& test) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) {
        const uint32_t p = At(x, y);
        if (test(p >> 16, (p >> 8) & 0xFF, p & 0xFF)) ++n;
      }
    return n;
  }
  cairo_surface_t* surface;
  cairo_t* cr;
};

GdkEventButton Button(double x, double y, GdkEventType type = GDK_BUTTON_PRESS) {
  GdkEventButton event{};
  event.type = type;
  event.x = x;
  event.y = y;
  event.button = 1;
  return event;
}

GdkEventMotion Motion(double x, double y) {
  GdkEventMotion event{};
  event.type = GDK_MOTION_NOTIFY;
  event.x = x;
  event.y = y;
  event.state = GDK_BUTTON1_MASK;
  return event;
}

class ThumbnailControlTest : public ::testing::Test, public sktest::GtkReady {
 protected:
  void SetUp() override {
    SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(kPhoto));
    ASSERT_EQ(KIVInit(), 0);
    GetIPTCXMPGroupSettings().rawPlusJpegMetadataHandling = 0;
    SKCacheSetDocuments(&documents);
    SKCache::GetCache();
    path = sktest::CopyTestData(kPhoto, "a.jpg");
    ASSERT_FALSE(path.empty());
    doc = std::make_unique<CSKDoc>(SettingsStore::Current());
    ASSERT_TRUE(doc->SetDocumentPath(path.substr(0, path.rfind('/') + 1)));
    ASSERT_EQ(doc->GetDocumentIDs().size(), 1u);
    cell = doc->GetDocumentIDs()[0];
    SKImageInfoPtr info;
    doc->ItemImageInfoPtr(cell, info, prefs());
    ASSERT_TRUE(doc->ItemHasDeepImageInfo(cell));

    window = std::make_unique<Gtk::Window>();
    window->set_default_size(600, 400);
    view = Gtk::manage(new ThumbnailControl());
    view->SetBoundsSize(kWidth, kHeight);
    // In the lower-left quarter of a 600 x 400 content area.
    auto* fixed = Gtk::manage(new Gtk::Fixed());
    fixed->set_size_request(600, 400);
    fixed->put(*view, 20, 200);
    window->add(*fixed);
    control.Attach(view);
  }
  void TearDown() override {
    control.SetItem(nullptr, kThumbnailNoItem);
    window.reset();
    doc.reset();
    SKCache::ShutdownCache();
    SKCacheSetDocuments(nullptr);
  }
  KIVPrefs* prefs() { return &KIVPrefs::GetGlobalKIVPrefs(); }
  // Loads and draws as the dialog's timer does until the control keeps its bitmap
  // after drawing (a stretched draft is dropped and asked for again); false after 20 s.
  bool LoadUntilKept(Picture& picture) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      control.LoadImageIfNeeded();
      if (control.Bitmap()) {
        view->DrawRect(picture.cr, SKFloatRect{0, 0, kWidth, kHeight});
        if (control.Bitmap()) return true;
        ++draftsDropped;
      }
      sktest::PumpEvents(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  static std::string Exiftool(const std::string& tag, const std::string& file) {
    return sktest::ExiftoolValues(file, {tag});
  }

  CSKDocCacheDocuments documents;
  std::string path;
  std::unique_ptr<CSKDoc> doc;
  uint32_t cell = 0;
  std::unique_ptr<Gtk::Window> window;
  ThumbnailControl* view = nullptr;
  CThumbnailControl control;
  int draftsDropped = 0;
};

}  // namespace

TEST_F(ThumbnailControlTest, DrawsThePhotoCentredAndFramedOnceTheFinalBitmapArrives) {
  Picture empty;
  // Unbound, the view draws nothing at all.
  cairo_set_source_rgb(empty.cr, 1, 0, 0);
  cairo_paint(empty.cr);
  view->DrawRect(empty.cr, SKFloatRect{0, 0, kWidth, kHeight});
  EXPECT_EQ(empty.At(100, 75), 0xFF0000u);

  control.SetItem(doc.get(), cell);
  // Without a bitmap only the background and the frame.
  view->DrawRect(empty.cr, SKFloatRect{0, 0, kWidth, kHeight});
  EXPECT_EQ(empty.At(100, 75), 0x343434u);
  EXPECT_EQ(empty.At(0, 0), 0x000000u);
  EXPECT_EQ(empty.At(kWidth - 1, kHeight - 1), 0x000000u);

  Picture picture;
  ASSERT_TRUE(LoadUntilKept(picture));
  // Asked at no more than the well's size.
  EXPECT_LE(std::max(control.Bitmap()->width, control.Bitmap()->height), kWidth);
  // What stays is final or drawn at its own size.
  EXPECT_TRUE((control.Bitmap()->flags & 4) != 0 || control.Bitmap()->width == kWidth);
  // The 3:2 photo fills the width: background above and below it, the photo in the middle.
  EXPECT_EQ(picture.At(100, 3), 0x343434u);
  EXPECT_EQ(picture.At(100, kHeight - 4), 0x343434u);
  EXPECT_NE(picture.At(100, 75), 0x343434u);
  EXPECT_EQ(picture.At(0, 75), 0x000000u);  // the frame is drawn over the picture

  // Another item drops the bitmap; the same item keeps it.
  control.SetItem(doc.get(), cell);
  EXPECT_TRUE(control.Bitmap());
  control.SetItem(doc.get(), kThumbnailNoItem);
  EXPECT_FALSE(control.Bitmap());
  control.LoadImageIfNeeded();
  EXPECT_FALSE(control.Bitmap());
}

TEST_F(ThumbnailControlTest, WithoutGadgetsNothingIsEditedAndAClickZooms) {
  control.SetItem(doc.get(), cell);
  EXPECT_FALSE(control.ShowGadgets());
  EXPECT_EQ(view->MenuForEvent(nullptr), nullptr);
  view->SetRating(3);
  view->ToggleTag();
  view->SetColorClass(2);
  EXPECT_EQ(doc->ItemRating(cell, prefs()), 0);
  EXPECT_FALSE(doc->ItemTag(cell, prefs()));
  EXPECT_EQ(doc->ItemColorClass(cell, prefs()), 0);
  long stars = 9;
  EXPECT_FALSE(view->TestRatingArea(20, kHeight - 10, &stars, false));
  EXPECT_EQ(stars, 9);  // left as it was

  window->show_all();
  sktest::PumpEvents(50);
  // A press where a tag box would be opens the zoomed copy: there are no gadgets.
  SKFloatRect tag;
  view->TagBoxRect(&tag);
  GdkEventButton down = Button(tag.x + 2, tag.y + 2);
  view->MouseDown(&down);
  ASSERT_TRUE(view->IsZoomed());
  ASSERT_NE(view->ZoomedWindow(), nullptr);
  sktest::PumpEvents(50);
  // The 3:2 photo at the largest fit of the content area, sharing the thumbnail's
  // bottom-left corner.
  int width = 0, height = 0;
  view->ZoomedWindow()->get_size(width, height);
  EXPECT_EQ(width, 600);
  EXPECT_EQ(height, 400);
  int zx = 0, zy = 0, vx = 0, vy = 0;
  view->ZoomedWindow()->get_window()->get_origin(zx, zy);
  view->get_window()->get_origin(vx, vy);
  EXPECT_EQ(zx, vx);
  EXPECT_EQ(zy + height, vy + kHeight);
  ASSERT_NE(view->ZoomedView(), nullptr);
  EXPECT_EQ(view->ZoomedView()->RequestSize(), 600);
  EXPECT_TRUE(view->ZoomedView()->IsLoaderTimerRunning());
  // A second press does nothing; the release closes it.
  Gtk::Window* first = view->ZoomedWindow();
  view->MouseDown(&down);
  EXPECT_EQ(view->ZoomedWindow(), first);
  GdkEventButton up = Button(tag.x + 2, tag.y + 2, GDK_BUTTON_RELEASE);
  view->MouseUp(&up);
  EXPECT_FALSE(view->IsZoomed());
  EXPECT_FALSE(view->MouseButtonIsDown());

  // The dialog's end of the modal run closes an open one too.
  view->MouseDown(&down);
  ASSERT_TRUE(view->IsZoomed());
  control.KillZoomedThumbnail();
  EXPECT_FALSE(view->IsZoomed());
}

TEST_F(ThumbnailControlTest, GadgetsEditTagRatingAndColourClassOfTheItem) {
  control.SetItem(doc.get(), cell);
  control.SetShowGadgets(true);
  window->show_all();
  sktest::PumpEvents(50);

  // Tag box: press and release inside toggles the tag.
  SKFloatRect tag;
  view->TagBoxRect(&tag);
  ASSERT_GT(tag.width, 0);
  GdkEventButton down = Button(tag.x + tag.width / 2, tag.y + tag.height / 2);
  GdkEventButton up = Button(tag.x + tag.width / 2, tag.y + tag.height / 2, GDK_BUTTON_RELEASE);
  view->MouseDown(&down);
  EXPECT_EQ(view->GadgetButtonPressed(), 0);
  EXPECT_FALSE(view->IsZoomed());
  view->MouseUp(&up);
  EXPECT_TRUE(doc->ItemTag(cell, prefs()));
  EXPECT_EQ(view->GadgetButtonPressed(), -1);
  // Released outside the box: no change.
  GdkEventButton away = Button(5, 5, GDK_BUTTON_RELEASE);
  view->MouseDown(&down);
  view->MouseUp(&away);
  EXPECT_TRUE(doc->ItemTag(cell, prefs()));

  // Rating: the star value from the horizontal position.
  SKFloatRect rating;
  view->RatingRect(&rating);
  constexpr long starW = 12;  // the star picture's width
  long probe = -2;
  ASSERT_TRUE(view->TestRatingArea(rating.x + rating.width - 1, rating.y + 2, &probe, false));
  EXPECT_EQ(probe, 5);
  struct Hit {
    double x;
    long stars;
  };
  const int first = static_cast<int>(rating.x + rating.width * 0.5f - 2.5f * starW);
  const Hit hits[] = {{first - 1.0, 0}, {first + 0.5, 1}, {first + starW + 0.5, 2}, {first + 4.5 * starW, 5}};
  for (const Hit& h : hits) {
    long value = -2;
    EXPECT_TRUE(view->TestRatingArea(h.x, rating.y + 2, &value, false)) << h.x;
    EXPECT_EQ(value, h.stars) << h.x;
  }
  long outside = -2;
  EXPECT_FALSE(view->TestRatingArea(first + 1, rating.y - 30, &outside, false));
  EXPECT_EQ(outside, -1);
  EXPECT_TRUE(view->TestRatingArea(first + 1, rating.y - 30, &outside, true));

  // A rating drag changes the item on every step and writes the file once, at the release.
  GdkEventButton press = Button(first + starW + 2, rating.y + 4);
  view->MouseDown(&press);
  EXPECT_EQ(view->GadgetButtonPressed(), 1);
  EXPECT_EQ(doc->ItemRating(cell, prefs()), 2);
  GdkEventMotion drag = Motion(first + 3 * starW + 2, rating.y - 40);  // above the strip still counts
  view->MouseDragged(&drag);
  EXPECT_EQ(doc->ItemRating(cell, prefs()), 4);
  EXPECT_NE(Exiftool("XMP:Rating", path), "4\n");
  GdkEventButton release = Button(first + 3 * starW + 2, rating.y - 40, GDK_BUTTON_RELEASE);
  view->MouseUp(&release);
  EXPECT_EQ(doc->ItemRating(cell, prefs()), 4);
  EXPECT_EQ(Exiftool("XMP:Rating", path), "4\n");

  // Colour class through the context menu: nine items, the current one checked.
  doc->SetItemColorClass(cell, 3, prefs());
  std::unique_ptr<Gtk::Menu> menu(view->MenuForEvent(nullptr));
  ASSERT_TRUE(menu);
  std::vector<Gtk::Widget*> items = menu->get_children();
  ASSERT_EQ(items.size(), 9u);
  EXPECT_TRUE(dynamic_cast<Gtk::CheckMenuItem*>(items[2])->get_active());
  EXPECT_FALSE(dynamic_cast<Gtk::CheckMenuItem*>(items[8])->get_active());
  dynamic_cast<Gtk::MenuItem*>(items[4])->activate();
  EXPECT_EQ(doc->ItemColorClass(cell, prefs()), 5);
  dynamic_cast<Gtk::MenuItem*>(items[8])->activate();
  EXPECT_EQ(doc->ItemColorClass(cell, prefs()), 0);

  // The stars as drawn: a rating beyond five shows five full stars, none shows none.
  auto gold = [](int r, int g, int b) { return r > 200 && g > 150 && b < 80; };
  Picture picture;
  ASSERT_TRUE(LoadUntilKept(picture));
  doc->SetItemRating(cell, 7, false, prefs());
  view->DrawRect(picture.cr, SKFloatRect{0, 0, kWidth, kHeight});
  const int full = picture.Count(first, static_cast<int>(rating.y), 5 * starW, 12, gold);
  EXPECT_GT(full, 30);
  EXPECT_GT(picture.Count(first + 4 * starW, static_cast<int>(rating.y), starW, 12, gold), 5);
  doc->SetItemRating(cell, 0, false, prefs());
  view->DrawRect(picture.cr, SKFloatRect{0, 0, kWidth, kHeight});
  EXPECT_EQ(picture.Count(first, static_cast<int>(rating.y), 5 * starW, 12, gold), 0);
}
