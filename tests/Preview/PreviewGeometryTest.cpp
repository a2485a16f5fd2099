// The large preview's fitting, stretching, requested size, image rectangle and
// status text.
#include <gtest/gtest.h>

#include <cmath>

#include "Preview/PreviewGeometry.h"

namespace {

PreviewViewGeometry GeometryView(double w, double h) {
  PreviewViewGeometry g;
  g.width = w;
  g.height = h;
  return g;
}

// The fitted image's lower right corner, as the fit size places it.
bool ClearOfCorner(const PreviewViewGeometry& g, int32_t w, int32_t h, int rot) {
  KIVRect r;
  if (!g.GetScaledImageRect(w, h, rot, &r)) return false;
  const KIVRect gadgets = g.GadgetsRect();
  return r.right - 1 < gadgets.left + 2 || r.bottom - 1 < gadgets.top + 2;
}

TEST(PreviewGeometry, FitTable) {
  struct Case {
    double vw, vh;
    int32_t w, h;
    int rot;
    int32_t fit;
    KIVRect rect;
  };
  const Case cases[] = {
      // Landscape in a landscape view: the corner test shrinks it from 996 to 993.
      {1000, 700, 3000, 2000, 0, 993, {4, 19, 997, 681}},
      // Turned a quarter: the sides swap and the height limits it.
      {1000, 700, 3000, 2000, 1, 696, {268, 2, 732, 698}},
      {1000, 700, 3000, 2000, 3, 696, {268, 2, 732, 698}},
      {1000, 700, 2000, 3000, 0, 696, {268, 2, 732, 698}},
      // A small photo is not enlarged by the fit, only by the stretch.
      {500, 500, 200, 100, 0, 200, {2, 126, 498, 374}},
  };
  for (const Case& c : cases) {
    const PreviewViewGeometry g = GeometryView(c.vw, c.vh);
    EXPECT_EQ(g.ScaleSizeForImage(c.w, c.h, c.rot), c.fit) << c.w << "x" << c.h << " q" << c.rot;
    KIVRect r;
    ASSERT_TRUE(g.GetScaledImageRect(c.w, c.h, c.rot, &r));
    EXPECT_EQ(r, c.rect) << r.left << " " << r.top << " " << r.right << " " << r.bottom;
  }
  EXPECT_NEAR(GeometryView(500, 500).StretchRatioForImage(200, 100, 0), 2.48, 1e-12);
  EXPECT_EQ(GeometryView(1000, 700).StretchRatioForImage(3000, 2000, 0), 1.0);
  KIVRect r;
  EXPECT_FALSE(GeometryView(500, 500).GetScaledImageRect(0, 100, 0, &r));
}

TEST(PreviewGeometry, StretchOffCapsAStandInThumbnailAtTheRenderSize) {
  PreviewViewGeometry g = GeometryView(1000, 1000);
  g.stretchImagesToFit = false;
  EXPECT_EQ(g.StretchRatioForImage(100, 50, 0), 1.0);
  g.forceScale = true;
  g.maxRenderWidth = 400;
  g.maxRenderHeight = 200;
  EXPECT_EQ(g.StretchRatioForImage(100, 50, 0), 4.0);
  g.stretchImagesToFit = true;
  EXPECT_NEAR(g.StretchRatioForImage(100, 50, 0), 9.96, 1e-12);
}

TEST(PreviewGeometry, RequestedSizeFollowsZoomAndPixelScale) {
  PreviewViewGeometry g = GeometryView(1000, 700);
  EXPECT_EQ(g.ScaleSizeForItem(6000, 4000, 0), 993);
  g.pointToPixelScale = 2;  // HighDPIPreviewsQuality 2 on a backing scale of 2
  EXPECT_EQ(g.ScaleSizeForItem(6000, 4000, 0), 1986);
  EXPECT_EQ(g.ScaleSizeForImage(6000, 4000, 0), 993);  // drawn size in points unchanged
  // Past the photo's own size the request is the whole render size.
  EXPECT_EQ(g.ScaleSizeForItem(1200, 800, 0), 1200);
  g.pointToPixelScale = 1;
  g.zoomOn = true;
  EXPECT_EQ(g.ScaleSizeForItem(6000, 4000, 0), 6000);
  EXPECT_EQ(g.ScaleSizeForItem(0, 4000, 0), 0);
}

TEST(PreviewGeometry, TinyViewsStillAskForAPicture) {
  for (const auto& size : {std::pair{0.0, 0.0}, {100.0, 20.0}, {234.0, 36.0}, {3.0, 500.0}}) {
    const PreviewViewGeometry g = GeometryView(size.first, size.second);
    EXPECT_GE(g.ScaleSizeForImage(3000, 2000, 0), 1) << size.first;
    EXPECT_GE(g.ScaleSizeForItem(3000, 2000, 1), 1) << size.first;
    const double r = g.StretchRatioForImage(30, 20, 0);
    EXPECT_TRUE(std::isfinite(r) && r >= 1) << size.first;
  }
}

TEST(PreviewGeometry, FittedImagesStayClearOfTheOverlayCorner) {
  for (double vw : {300.0, 640.0, 1001.0}) {
    for (double vh : {200.0, 480.0, 777.0}) {
      for (int rot = 0; rot < 4; ++rot) EXPECT_TRUE(ClearOfCorner(GeometryView(vw, vh), 4000, 3000, rot)) << vw << vh << rot;
    }
  }
}

TEST(PreviewGeometry, StatusTexts) {
  PreviewStatusInput in;
  in.haveItem = true;
  in.name = "IMG_1.JPG";
  in.infoRead = true;
  in.renderWidth = 3000;
  in.renderHeight = 2000;
  in.itemBytes = 2 << 20;
  PreviewViewGeometry g = GeometryView(754, 704);  // fits 3000 x 2000 at a quarter
  EXPECT_EQ(PreviewStatusMessage(g, in), "IMG_1.JPG (3000 x 2000 2048K) 25%");
  in.companionRead = true;
  in.companionBytes = 1 << 20;
  in.name = "IMG_1.CR2+JPG";
  EXPECT_EQ(PreviewStatusMessage(g, in), "IMG_1.CR2+JPG (3000 x 2000 1024K+2048K) 25%");
  in.highQuality = in.canRenderRAW = true;
  in.companionRead = false;
  EXPECT_EQ(PreviewStatusMessage(g, in), "IMG_1.CR2+JPG [RAW] (3000 x 2000 2048K) 25%");
  in.highQuality = false;
  g.zoomOn = true;
  g.zoomFactor = 2;
  EXPECT_EQ(PreviewStatusMessage(g, in), "IMG_1.CR2+JPG (3000 x 2000 2048K) 200% ZOOM");
  in.infoRead = false;
  EXPECT_EQ(PreviewStatusMessage(g, in), "IMG_1.CR2+JPG");
  in.haveItem = false;
  EXPECT_EQ(PreviewStatusMessage(g, in), "[none selected]");
}

}  // namespace
