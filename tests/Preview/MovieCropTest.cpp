// The crop tool over a movie picture: which presses it takes, what a drag keeps,
// Alt-Remove, and the box waiting for the picture's size.
#include <gtest/gtest.h>

#include <vector>

#include "Preview/CoreGraphicsCropCallbacks.h"
#include "Preview/MovieCrop.h"

namespace {

// Keeps the crop in memory, so whatever the tool stores is what it reads back next time. The
// picture size and the settings are plain members, which lets a test change them between two
// calls.
class Host : public PreviewCropHost {
 public:
  bool HaveItem() override { return true; }
  bool ReadCrop(KIVNormalizedCrop* c) override {
    *c = crop;
    return true;
  }
  bool StoreCrop(const KIVNormalizedCrop& c, bool writeThrough) override {
    crop = c;
    // The bool adds 0 or 1, so this counts just the stores made with writeThrough; other stores
    // change the crop and leave the count alone.
    writes += writeThrough;
    return true;
  }
  uint32_t Capabilities() override { return 0xFF; }
  bool ImageRect(KIVRect2D* r, int* q) override {
    *q = 0;
    return Geometry().CropFrame(r);
  }
  CropSettings GetCropParameters() override { return settings; }
  void SetCropParameters(const CropSettings& s) override { settings = s; }
  void SetModalToolMode(bool) override {}
  void SetBusy(bool) override {}
  void SetPrecaching(bool) override {}
  void ItemUpdated() override {}
  void Redraw() override {}
  // Built anew on each call, so a change to naturalW or naturalH takes effect at once. In the 800
  // x 600 view the picture area is 800 x 580 from y 2, which puts a 320 x 240 picture at x (800 -
  // 320) / 2 = 240 and y 2 + (580 - 240) / 2 = 172.
  MovieViewGeometry Geometry() const { return MovieViewGeometry(800, 600, naturalW, naturalH); }

  double naturalW = 320, naturalH = 240;  // picture at 240,172 .. 560,412
  KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
  CropSettings settings;
  int writes = 0;
};

struct Fixture {
  Fixture() {
    host.settings.constrained = false;
    tool.Tool().SetCurrentTool(1);
    tool.UpdateItemCrop();
  }
  // The order of these members matters: the box takes the address of the callbacks, and the tool
  // is built from the box and the host, so each must exist before the next.
  PreviewCropCallbacks callbacks;
  KIVCropRect2D box{&callbacks};
  Host host;
  MovieCropTool tool{box, host, [this] { return host.Geometry(); }};
  // True means that the press was taken, not that a crop was kept. After a refused press neither
  // the drag nor the release is sent.
  bool Drag(double x1, double y1, double x2, double y2) {
    if (!tool.Press(x1, y1, false)) return false;
    tool.Tool().Drag(x2, y2, false);
    tool.Tool().Release(x2, y2, false, false);
    return true;
  }
  bool HasCrop() { return tool.Tool().ItemHasCrop(); }
};

TEST(MovieCrop, PressesOutsideThePictureOrWithAltNeverCrop) {
  Fixture f;
  // The picture covers x 240 to 560 and y 172 to 412. In order: left of it, in the strip, on the
  // right edge (which counts as outside), and inside it but with Alt.
  const struct {
    double x, y;
    bool alt;
  } refused[] = {{100, 300, false}, {300, 590, false}, {560, 300, false}, {300, 300, true}};
  for (const auto& p : refused) {
    EXPECT_FALSE(f.tool.Press(p.x, p.y, p.alt)) << p.x << "," << p.y;
    EXPECT_FALSE(f.tool.Tool().InCropLoop());
  }
  f.tool.Tool().SetCurrentTool(0);
  EXPECT_FALSE(f.tool.Press(300, 300, false));  // no tool: the player's press
  EXPECT_EQ(f.host.writes, 0);
}

TEST(MovieCrop, SmallBoxesAreRemovedAndAltRemoveDropsTheRatio) {
  Fixture f;
  // One short side is enough to lose the box, however tall it is.
  ASSERT_TRUE(f.Drag(300, 180, 315, 380));  // 15 x 200 is not kept
  EXPECT_FALSE(f.HasCrop());
  EXPECT_EQ(f.host.writes, 0);
  ASSERT_TRUE(f.Drag(250, 180, 266, 196));  // 16 x 16 is
  EXPECT_TRUE(f.HasCrop());
  EXPECT_NEAR(f.host.crop.right - f.host.crop.left, 16.0 / 320, 1e-9);
  f.tool.Tool().RemoveCrop(false);

  ASSERT_TRUE(f.Drag(250, 180, 400, 300));
  // The ratio is put straight into the stored crop, because a free drag sets none that RemoveCrop
  // could keep or drop.
  f.host.crop.hasRatio = true, f.host.crop.ratioWidth = 3, f.host.crop.ratioHeight = 2;
  f.tool.Tool().RemoveCrop(false);
  EXPECT_FALSE(f.HasCrop());
  EXPECT_TRUE(f.host.crop.hasRatio);  // plain Remove keeps the ratio
  f.tool.Tool().RemoveCrop(true);
  EXPECT_FALSE(f.host.crop.hasRatio);
  EXPECT_EQ(f.host.crop.ratioWidth, 0);
  EXPECT_EQ(f.host.crop.ratioHeight, 0);
}

TEST(MovieCrop, BoxWaitsForThePictureSize) {
  Fixture f;
  f.host.crop.left = 0.25, f.host.crop.top = 0.25, f.host.crop.right = 0.75, f.host.crop.bottom = 0.75;
  f.host.naturalW = f.host.naturalH = 0;
  f.tool.UpdateItemCrop();
  EXPECT_TRUE(f.tool.NeedsCropUpdate());
  EXPECT_FALSE(f.box.IsVisible());
  // A tick while the size is still 0 must leave the update pending, or the box would be lost for
  // good.
  f.tool.Tick();
  EXPECT_TRUE(f.tool.NeedsCropUpdate());
  f.host.naturalW = 320, f.host.naturalH = 240;
  f.tool.Tick();
  EXPECT_FALSE(f.tool.NeedsCropUpdate());
  EXPECT_TRUE(f.box.IsVisible());
  KIVRect2D r;
  f.box.GetSizeRect(r);
  // Half of the picture's width: (0.75 - 0.25) * 320 = 160. The absolute value keeps the check
  // free of the order of the corners.
  EXPECT_NEAR(std::abs(r.p2.x - r.p1.x), 160, 1e-6);
}

}  // namespace
