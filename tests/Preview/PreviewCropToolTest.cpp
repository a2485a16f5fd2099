// The crop tool of the large preview over a scripted item: constraints, what a
// press, drag and release store, rotated nudges, Remove, the context commands, and
// the busy, precache and tool-mode counts after every way a drag can end.
#include <gtest/gtest.h>

#include <vector>

#include "Foundation/KIVDefaults.h"
#include "Preview/CoreGraphicsCropCallbacks.h"
#include "Preview/PreviewCropTool.h"

namespace {

// Starts from Identity and sets just the four edges, so angle and ratio fields keep their identity
// values until a test sets them. Edges are fractions of the image: on the host's 400 by 300
// rectangle, 0.25 lies 100 points across and 75 down.
KIVNormalizedCrop Crop(double l, double t, double r, double b) {
  KIVNormalizedCrop c = KIVNormalizedCrop::Identity();
  c.left = l, c.top = t, c.right = r, c.bottom = b;
  return c;
}

// One StoreCrop call as the tool made it, kept with its write-through flag so that tests can check
// the order and kind of stores as well as the final crop.
struct Store {
  KIVNormalizedCrop crop;
  bool writeThrough;
};

// Stands in for the view around the tool. The item is a set of plain fields that tests change
// directly, and the three mode setters become running counts, so a call that is never undone shows
// as a value other than zero.
class Host : public PreviewCropHost {
 public:
  bool HaveItem() override { return haveItem; }
  bool ReadCrop(KIVNormalizedCrop* c) override {
    // Returns before touching the output, so the caller's crop stays as it was when reading fails.
    if (!readable) return false;
    *c = crop;
    return true;
  }
  bool StoreCrop(const KIVNormalizedCrop& c, bool writeThrough) override {
    // Recorded before the read-only check, so a refused store still counts as an attempt;
    // ReadOnlyPhotoKeepsItsCrop relies on this.
    stores.push_back({c, writeThrough});
    if (readOnly) return false;
    crop = c;
    return true;
  }
  uint32_t Capabilities() override { return capabilities; }
  bool ImageRect(KIVRect2D* r, int* q) override {
    *r = {{0, 0}, {400, 300}};
    *q = rotation;
    return true;
  }
  CropSettings GetCropParameters() override { return settings; }
  void SetCropParameters(const CropSettings& s) override { settings = s; }
  void SetModalToolMode(bool on) override { toolMode += on ? 1 : -1; }
  void SetBusy(bool on) override { busy += on ? 1 : -1; }
  // The sign is the reverse of the other two counts: switching precaching off adds one and
  // switching it on takes one away. All three therefore rise at the start of a drag and fall at
  // its end.
  void SetPrecaching(bool on) override { precacheOff += on ? -1 : 1; }
  void ItemUpdated() override { ++updates; }
  void Redraw() override {}

  // Compares net counts. Raising a mode twice and dropping it once would leave 1 and fail, which a
  // plain on/off flag would not show.
  bool Balanced() const { return toolMode == 0 && busy == 0 && precacheOff == 0; }

  bool haveItem = true, readable = true, readOnly = false;
  uint32_t capabilities = 0xFF;
  int rotation = 0;
  KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
  CropSettings settings;
  std::vector<Store> stores;
  int toolMode = 0, busy = 0, precacheOff = 0, updates = 0;
};

// Declaration order matters: the tool is built from the box and the host, so both come before it.
// Members are destroyed in reverse, so the host is still alive when the tool's destructor calls it
// to end a running drag.
struct Fixture {
  Fixture() {
    // Odd values on purpose for the tests: 10 by 8 differs from the ratios given to crops, so a
    // result shows whether it came from the settings or from the crop.
    host.settings.constrained = false;
    host.settings.width = 10;
    host.settings.height = 8;
  }
  PreviewCropCallbacks callbacks;
  KIVCropRect2D box{&callbacks};
  Host host;
  PreviewCropTool tool{box, host};
  // Call this after filling in host.crop, since UpdateItemCrop is what makes the tool take over
  // the item's crop.
  void On() {
    tool.SetCurrentTool(1);
    tool.UpdateItemCrop();
  }
};

// A ratio held by the crop wins over the settings: 3 by 2 is reported as constrained although the
// settings say unconstrained 10 by 8. With an identity crop the settings come through unchanged.
TEST(PreviewCropTool, ToolTakesTheCropsRatioOrTheSettingsUnconstrained) {
  Fixture f;
  f.host.crop = Crop(0.1, 0.1, 0.7, 0.5);
  f.host.crop.hasRatio = true, f.host.crop.ratioWidth = 3, f.host.crop.ratioHeight = 2;
  f.On();
  bool constrained = false;
  double w = 0, h = 0;
  f.tool.GetConstraint(&constrained, &w, &h);
  EXPECT_TRUE(constrained);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);

  Fixture g;
  g.On();
  g.tool.GetConstraint(&constrained, &w, &h);
  EXPECT_FALSE(constrained);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 8);
}

// The press alone enters the crop loop and raises busy to 1. Releasing at the same point must undo
// that without a store, or a mere click would rewrite the photo's crop.
TEST(PreviewCropTool, ClickAndReleaseStoresNothing) {
  Fixture f;
  f.On();
  ASSERT_TRUE(f.tool.Press(100, 100, false, false));
  EXPECT_TRUE(f.tool.InCropLoop());
  EXPECT_EQ(f.host.busy, 1);
  f.tool.Release(100, 100, false, false);
  EXPECT_TRUE(f.host.stores.empty());
  EXPECT_TRUE(f.host.crop == KIVNormalizedCrop::Identity());
  EXPECT_TRUE(f.host.Balanced());
}

// With no crop yet, the press point becomes one corner and the release point the other. From 50,
// 60 to 250, 210 on 400 by 300 gives 0.125, 0.2, 0.625 and 0.7. The drags in between must not
// store anything.
TEST(PreviewCropTool, NewBoxIsStoredAtTheRelease) {
  Fixture f;
  f.On();
  ASSERT_TRUE(f.tool.Press(50, 60, false, false));
  f.tool.Drag(150, 120, false);
  f.tool.Drag(250, 210, false);
  EXPECT_TRUE(f.host.stores.empty());
  f.tool.Release(250, 210, false, false);
  ASSERT_EQ(f.host.stores.size(), 1u);
  EXPECT_TRUE(f.host.stores[0].writeThrough);
  EXPECT_NEAR(f.host.crop.left, 50 / 400.0, 1e-6);
  EXPECT_NEAR(f.host.crop.top, 60 / 300.0, 1e-6);
  EXPECT_NEAR(f.host.crop.right, 250 / 400.0, 1e-6);
  EXPECT_NEAR(f.host.crop.bottom, 210 / 300.0, 1e-6);
  EXPECT_TRUE(f.host.Balanced());
}

// The press at 200, 150 is inside the box, so it moves instead of being redrawn. Forty points of
// 400 add 0.1 to left and right, while top stays because y never changes.
TEST(PreviewCropTool, DragInsideMovesTheBoxAndStoresOnce) {
  Fixture f;
  f.host.crop = Crop(0.25, 0.25, 0.75, 0.75);  // 100..300 x 75..225
  f.On();
  ASSERT_TRUE(f.tool.Press(200, 150, false, false));
  f.tool.Drag(220, 150, false);
  f.tool.Drag(240, 150, false);
  f.tool.Release(240, 150, false, false);
  ASSERT_EQ(f.host.stores.size(), 1u);
  EXPECT_NEAR(f.host.crop.left, 0.35, 1e-6);
  EXPECT_NEAR(f.host.crop.right, 0.85, 1e-6);
  EXPECT_NEAR(f.host.crop.top, 0.25, 1e-6);
  EXPECT_TRUE(f.host.Balanced());
}

// The box starts at 100, 75, so the corner ends just 5 points from it in each direction, under the
// limit of sixteen. What is stored last is the full image, 0 to 1, still carrying the 4 by 3
// ratio.
TEST(PreviewCropTool, ShrunkBelowSixteenRemovesTheCropKeepingItsRatio) {
  Fixture f;
  f.host.crop = Crop(0.25, 0.25, 0.75, 0.75);
  f.host.crop.hasRatio = true, f.host.crop.ratioWidth = 4, f.host.crop.ratioHeight = 3;
  f.On();
  // The bottom-right corner dragged up to the top-left one.
  ASSERT_TRUE(f.tool.Press(300, 225, false, false));
  f.tool.Drag(105, 80, false);
  f.tool.Release(105, 80, false, false);
  // The number of stores is left open here; just the last one is checked.
  ASSERT_FALSE(f.host.stores.empty());
  const KIVNormalizedCrop& last = f.host.stores.back().crop;
  EXPECT_EQ(last.left, 0);
  EXPECT_EQ(last.right, 1);
  EXPECT_TRUE(last.hasRatio);
  EXPECT_EQ(last.ratioWidth, 4);
}

// Runs the same drag and ends it differently in each row. The last column is the number of stores
// expected: a plain release writes the crop, and the other endings drop it but must still restore
// the counts.
TEST(PreviewCropTool, CountsComeBackOnEveryWayOut) {
  struct Case {
    const char* what;
    void (*end)(Fixture&);
    size_t stores;
  } cases[] = {
      {"release", [](Fixture& f) { f.tool.Release(250, 200, false, false); }, 1},
      {"release over an overlay widget", [](Fixture& f) { f.tool.Release(250, 200, false, true); }, 0},
      {"the grab was lost", [](Fixture& f) { f.tool.CancelDrag(); }, 0},
      {"the tool was switched off", [](Fixture& f) { f.tool.SetCurrentTool(0); }, 0},
      {"the photo vanished",
       [](Fixture& f) {
         // The item goes away before the release, so the release has nothing to store into and
         // must still leave the loop.
         f.host.haveItem = false;
         f.tool.Release(250, 200, false, false);
       },
       0},
  };
  for (const Case& c : cases) {
    // A fresh fixture for each row keeps one ending's leftover counts from cancelling or hiding
    // another's.
    Fixture f;
    f.On();
    ASSERT_TRUE(f.tool.Press(50, 50, false, false)) << c.what;
    f.tool.Drag(250, 200, false);
    c.end(f);
    EXPECT_TRUE(f.host.Balanced()) << c.what << " " << f.host.busy << f.host.precacheOff << f.host.toolMode;
    EXPECT_EQ(f.host.stores.size(), c.stores) << c.what;
    EXPECT_FALSE(f.tool.InCropLoop()) << c.what;
  }
  // The view going away mid-drag.
  Host host;
  // The host, callbacks and box sit outside the inner block so that they outlive the tool, whose
  // destructor has to end the drag through the host.
  PreviewCropCallbacks callbacks;
  KIVCropRect2D box{&callbacks};
  {
    PreviewCropTool tool(box, host);
    tool.SetCurrentTool(1);
    ASSERT_TRUE(tool.Press(50, 50, false, false));
  }
  EXPECT_TRUE(host.Balanced());
}

// The last two Press arguments are Alt and Space, each enough to refuse the press. Capabilities of
// 1 leave out the bit that cropping needs.
TEST(PreviewCropTool, PressIsRefusedWithoutTheToolTheCapabilityOrWithAltOrSpace) {
  Fixture f;
  EXPECT_FALSE(f.tool.Press(50, 50, false, false));  // no tool
  f.On();
  EXPECT_FALSE(f.tool.Press(50, 50, true, false));
  EXPECT_FALSE(f.tool.Press(50, 50, false, true));
  f.host.capabilities = 1;
  EXPECT_FALSE(f.tool.Press(50, 50, false, false));
  // The tool is still selected here, so this also shows that selecting it leaves the counts at
  // zero; they belong to the drag.
  EXPECT_TRUE(f.host.Balanced());
}

// A nudge given in screen directions is turned into the image's own axes. For one quarter turn x,
// y becomes y, -x, so 10, 0 gives 0, -10; two turns negate both, and three give -y, x. The length
// is kept.
TEST(PreviewCropTool, NudgeFollowsTheRotation) {
  struct Case {
    double dx, dy;
    int q;
    double x, y;
  } cases[] = {{1, 0, 1, 0, -1}, {10, 0, 1, 0, -10}, {1, 0, 2, -1, 0}, {0, 1, 3, -1, 0}, {-1, 0, 0, -1, 0}};
  for (const Case& c : cases) {
    const KIVPoint2D p = PreviewRotateNudge(c.dx, c.dy, c.q);
    EXPECT_EQ(p.x, c.x) << c.q;
    EXPECT_EQ(p.y, c.y) << c.q;
  }
  Fixture f;
  f.host.crop = Crop(0.25, 0.25, 0.75, 0.75);
  f.On();
  EXPECT_TRUE(f.tool.Nudge(1, true));  // Alt+Shift+Right: ten points right
  ASSERT_EQ(f.host.stores.size(), 1u);
  // Ten points of 400 are 0.025, added to 0.25.
  EXPECT_NEAR(f.host.crop.left, 0.275, 1e-6);
  // Without a crop there is no box to move, so Nudge returns false and stores nothing.
  Fixture none;
  none.On();
  EXPECT_FALSE(none.tool.Nudge(1, false));
  EXPECT_TRUE(none.host.stores.empty());
}

// With Alt the removal takes two stores: first the full image with its ratio, not written through,
// then the same without the ratio, written through. Without Alt a single store leaves the ratio
// flag set.
TEST(PreviewCropTool, RemoveWithAltClearsTheRatio) {
  Fixture f;
  f.host.crop = Crop(0.2, 0.2, 0.8, 0.8);
  f.host.crop.hasRatio = true, f.host.crop.ratioWidth = 3, f.host.crop.ratioHeight = 2;
  f.On();
  f.tool.RemoveCrop(true);
  ASSERT_EQ(f.host.stores.size(), 2u);
  EXPECT_FALSE(f.host.stores[0].writeThrough);
  EXPECT_TRUE(f.host.stores[0].crop.hasRatio);
  EXPECT_TRUE(f.host.stores[1].writeThrough);
  EXPECT_FALSE(f.host.crop.hasRatio);
  EXPECT_EQ(f.host.crop.ratioWidth, 0);
  EXPECT_EQ(f.host.crop.right, 1);

  Fixture g;
  g.host.crop = f.host.stores[0].crop;
  g.host.crop = Crop(0.2, 0.2, 0.8, 0.8);
  g.host.crop.hasRatio = true;
  g.On();
  g.tool.RemoveCrop(false);
  ASSERT_EQ(g.host.stores.size(), 1u);
  EXPECT_TRUE(g.host.crop.hasRatio);  // the next new box keeps the old ratio flag
}

// The move is tried once and refused by the host. The tool must not retry, and the refused drag
// still has to bring the counts back.
TEST(PreviewCropTool, ReadOnlyPhotoKeepsItsCrop) {
  Fixture f;
  f.host.crop = Crop(0.25, 0.25, 0.75, 0.75);
  f.host.readOnly = true;
  f.On();
  ASSERT_TRUE(f.tool.Press(200, 150, false, false));
  f.tool.Drag(240, 150, false);
  f.tool.Release(240, 150, false, false);
  EXPECT_EQ(f.host.stores.size(), 1u);
  EXPECT_EQ(f.host.crop.left, 0.25);
  EXPECT_TRUE(f.host.Balanced());
}

// The copied crop lives outside the fixture, which is why a second host can paste it. The copy is
// taken before the rotation is cleared, so the paste brings back angle 5 although the first photo
// now has 0.
TEST(PreviewCropTool, ContextCommands) {
  Fixture f;
  f.host.crop = Crop(0.1, 0.2, 0.6, 0.7);
  f.host.crop.angle = 5;
  f.host.crop.hasRatio = true, f.host.crop.ratioWidth = 5, f.host.crop.ratioHeight = 4;
  f.On();
  f.tool.CopyCrop();
  ASSERT_TRUE(HasDefaultNormalizedCrop());
  f.tool.ClearCropRotation();
  EXPECT_EQ(f.host.crop.angle, 0);
  f.tool.UnconstrainCrop();
  EXPECT_FALSE(f.host.crop.hasRatio);
  EXPECT_FALSE(f.host.settings.constrained);
  // The crop's 5 by 4 ratio is handed to the settings, replacing the fixture's 10, while the
  // constraint itself is switched off.
  EXPECT_EQ(f.host.settings.width, 5);

  Fixture g;
  g.On();
  g.tool.PasteCrop();
  EXPECT_EQ(g.host.crop.left, 0.1);
  EXPECT_EQ(g.host.crop.angle, 5);
}

}  // namespace
