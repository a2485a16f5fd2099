// The side panels' logic: zoom steps and controls, stored panel states, the info
// height buttons, the crop settings a photo starts from, and the histogram's redraws.
#include <gtest/gtest.h>

#include "Foundation/KIVDefaults.h"
#include "Preview/PreviewSidePanelsModel.h"
#include "PrefsTestSupport.h"

namespace {

// Passed as a photo or cell id to mean that there is none. It is also what the histogram binding's
// Cell() returns once it shows nothing.
constexpr uint32_t kNone = 0xFFFFFFFF;

TEST(PreviewSidePanels, ZoomStepForAFactor) {
  // Factors between two steps land on one of them: 1.4 stays on step 3 with 1.0, while 1.5 reaches
  // step 4. Factors outside the range take the end steps, so 0.1 gives 0 and 9 gives 10.
  const std::pair<double, int> cases[] = {{1.4, 3}, {1.5, 4}, {1.0, 3}, {0.1, 0}, {9, 10},
                                          {0.25, 0}, {8, 10}, {0.625, 2}, {6.4, 8}};
  for (auto [factor, step] : cases) EXPECT_EQ(PreviewZoomStepFor(factor), step) << factor;
}

TEST(PreviewSidePanels, ZoomControlsStopAtTheEndsAndSynchNeedsTwoZoomedPhotos) {
  PreviewZoomControls z;
  z.SetStep(10);
  EXPECT_FALSE(z.Increase());
  EXPECT_EQ(z.Step(), 10);
  EXPECT_DOUBLE_EQ(z.State().factor, 8);
  z.SetStep(0);
  // Zoom goes off at the lowest step, so the two buttons differ: Decrease has nowhere to go and
  // must not switch zoom on, while Increase moves to step 1 (factor 0.5) and switches it on.
  z.SetOn(false);
  EXPECT_FALSE(z.Decrease());
  EXPECT_FALSE(z.On());  // nothing changed
  EXPECT_TRUE(z.Increase());
  EXPECT_TRUE(z.On());
  EXPECT_DOUBLE_EQ(z.State().factor, 0.5);

  // Synch needs zoom on, two real photos and a mode other than 0. Each row after the first two
  // breaks one of these conditions.
  struct Case {
    uint32_t primary, secondary, mode;
    bool zoom, enabled;
  } cases[] = {{1, 2, 1, true, true},  {1, 2, 2, true, true},     {1, kNone, 1, true, false},
               {1, 2, 0, true, false}, {1, 2, 1, false, false}, {kNone, 2, 2, true, false}};
  for (const Case& c : cases) {
    PreviewZoomControls s;
    s.SetOn(true);
    // Synch is first made possible and switched on, so that the second update has something to
    // clear. Its return value tells whether it did.
    s.UpdateSynchPossible(1, 2, 1);
    s.SetSynch(true);
    s.SetOn(c.zoom);
    const bool cleared = s.UpdateSynchPossible(c.primary, c.secondary, c.mode);
    EXPECT_EQ(s.SynchEnabled(), c.enabled) << c.primary << " " << c.secondary << " " << c.mode;
    EXPECT_EQ(s.Synch(), c.enabled);
    EXPECT_EQ(cleared, !c.enabled);
  }
  PreviewZoomControls off;
  EXPECT_FALSE(off.ToggleSynch());  // only while zoom is on
}

TEST(PreviewSidePanels, InfoHeightButtons) {
  EXPECT_EQ(PreviewInfoHeightDecreased(110), 110);
  // A step is 12 points. From 112 it reaches 100, but from 110 it would reach 98, and then the
  // height stays where it was instead of stopping at the limit.
  EXPECT_EQ(PreviewInfoHeightDecreased(112), 100);
  EXPECT_EQ(PreviewInfoHeightIncreased(289), 301);
  // Pressing the button of the setting in force goes back to 0; any other button's value replaces
  // the current one.
  EXPECT_EQ(PreviewToggledClipping(1, 1), 0);
  EXPECT_EQ(PreviewToggledClipping(2, 1), 1);
  EXPECT_EQ(PreviewToggledClipping(0, 2), 2);
}

TEST(PreviewSidePanels, StatesRoundTripAndACollapsedInfoPanelKeepsItsHeight) {
  sktest::PrefsPtr prefs = sktest::StorePrefs();
  PreviewPanelStates s;
  s.Load(prefs.get());
  EXPECT_EQ(s.infoHeight, 289);
  for (bool e : s.expanded) EXPECT_TRUE(e);
  s.infoHeight = 200;
  s.expanded[int(PreviewPanel::kZoom)] = false;
  s.clipping = 2;
  s.Store(prefs.get());
  PreviewPanelStates back;
  back.Load(prefs.get());
  EXPECT_EQ(back.infoHeight, 200);
  EXPECT_FALSE(back.expanded[int(PreviewPanel::kZoom)]);
  EXPECT_TRUE(back.expanded[int(PreviewPanel::kCrop)]);
  EXPECT_EQ(back.clipping, 2);
  // With the info panel collapsed, the 150 must not reach the store: the earlier 200 stays, while
  // the collapsed flag itself is written.
  back.infoHeight = 150;
  back.expanded[int(PreviewPanel::kInfo)] = false;
  back.Store(prefs.get());
  EXPECT_EQ(prefs->GetDouble("PreviewInfoPanelHeight", 0), 200);
  EXPECT_EQ(prefs->GetInt("PreviewInfoPanelExpanded", 1), 0);

  sktest::PrefsPtr other = sktest::StorePrefs();
  // Copies from the first store to the second. The fallbacks passed to the getters below differ
  // from the expected values, so a key that was not copied fails the check.
  PreviewPanelStates::ImportExport(prefs.get(), other.get());
  EXPECT_EQ(other->GetDouble("PreviewInfoPanelHeight", 0), 200);
  EXPECT_EQ(other->GetInt("PreviewHighlightsAndShadowsSetting", 0), 2);
  EXPECT_EQ(other->GetInt("PreviewZoomPanelExpanded", 1), 0);
}

TEST(PreviewSidePanels, CropSettingsFollowThePhotoAndFallBackToTheDefaults) {
  CropSettings defaults, current;
  defaults.constrained = false, defaults.width = 10, defaults.height = 8;
  current = defaults;
  KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
  // Moving the left edge makes this a real crop; with the identity frame the ratio would be
  // ignored.
  crop.left = 0.1, crop.hasRatio = true, crop.ratioWidth = 3, crop.ratioHeight = 2;
  current = PreviewCropSettingsForPhoto(&crop, current, defaults);
  EXPECT_TRUE(current.constrained);
  EXPECT_EQ(current.GetSummaryText(0), "Constrained: 3 x 2, Grid:off Shield:off");
  // The next photo has no crop: back to the defaults.
  current = PreviewCropSettingsForPhoto(nullptr, current, defaults);
  EXPECT_FALSE(current.constrained);
  EXPECT_EQ(current.width, 10);
  // A whole-image crop counts as none, even with a ratio.
  KIVNormalizedCrop whole = KIVNormalizedCrop::Identity();
  whole.hasRatio = true;
  EXPECT_FALSE(PreviewCropSettingsForPhoto(&whole, current, defaults).constrained);
  // A crop without a ratio is unconstrained but keeps the numbers.
  crop.hasRatio = false;
  // Width 5 differs from the default 10 and from the crop's 3, so the result shows that the
  // numbers come from the current settings.
  current.constrained = true, current.width = 5;
  const CropSettings free = PreviewCropSettingsForPhoto(&crop, current, defaults);
  EXPECT_FALSE(free.constrained);
  EXPECT_EQ(free.width, 5);
}

TEST(PreviewSidePanels, HistogramRedrawsOnlyWhenThePhotoOrItsRenderingChanges) {
  using A = PreviewHistogramBinding::Action;
  // Only the addresses matter: they tell one document from another.
  int doc = 0, other = 0;
  PreviewHistogramBinding b;
  // Each call is compared with what the previous one left, so the order of these lines is part of
  // the test.
  EXPECT_EQ(b.Bind(&doc, 3, false, false, false, false), A::kDiscard);
  EXPECT_EQ(b.Bind(&doc, 3, false, false, false, true), A::kNothing);
  EXPECT_EQ(b.Bind(&doc, 3, false, false, false, false), A::kRedraw);
  EXPECT_EQ(b.Bind(&doc, 3, false, false, true, true), A::kInvalidateHistogram);
  EXPECT_EQ(b.Bind(&doc, 3, false, true, true, true), A::kDiscard);  // the companion's file
  EXPECT_EQ(b.Bind(&doc, 4, false, true, true, true), A::kDiscard);
  EXPECT_EQ(b.Bind(&other, 4, false, true, true, true), A::kDiscard);
  // A movie, no cell or no document: empty.
  EXPECT_EQ(b.Bind(&other, 4, true, true, true, true), A::kDiscard);
  EXPECT_EQ(b.Cell(), kNone);
  EXPECT_EQ(b.Bind(nullptr, 4, false, true, true, true), A::kDiscard);
  EXPECT_EQ(b.Bind(&doc, kNone, false, true, true, true), A::kDiscard);
  b.WindowWillClose();
  EXPECT_EQ(b.Document(), nullptr);
}

}  // namespace
