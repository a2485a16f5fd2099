/*
 * Holds the zoom step within its table, loads and stores the panels' state, and decides which crop
 * settings a photo starts from and whether its histogram picture can stay. Each change of the zoom
 * step goes through SetStep, so the step remains a valid index for State(). Bind compares a call
 * with what the previous one remembered, so it has to be told of each change of photo, companion
 * or quality.
 */
#include "Preview/PreviewSidePanelsModel.h"

#include <cmath>

#include "Foundation/KIVDefaults.h"
#include "Settings/CPreferences.h"

namespace {

const char* const kExpandedKeys[kPreviewPanelCount] = {
    "PreviewInfoPanelExpanded", "PreviewCropPanelExpanded", "PreviewZoomPanelExpanded",
    "PreviewHistogramPanelExpanded", "PreviewHighlightsAndShadowsPanelExpanded"};
constexpr const char* kInfoHeightKey = "PreviewInfoPanelHeight";
constexpr const char* kClippingKey = "PreviewHighlightsAndShadowsSetting";
constexpr uint32_t kNone = 0xFFFFFFFF;

}  // namespace

int PreviewZoomStepFor(double factor) {
  if (!(factor >= kPreviewZoomFactors[0])) return 0;  // NaN too
  if (factor > kPreviewZoomFactors[kPreviewZoomSteps - 1]) return kPreviewZoomSteps - 1;
  int best = 0;
  // Because of <=, a later and so larger factor wins a tie: 1.5 lies 0.5 from both 1 (step 3) and
  // 2 (step 4), and the answer is 4.
  for (int i = 1; i < kPreviewZoomSteps; ++i)
    if (std::abs(kPreviewZoomFactors[i] - factor) <= std::abs(kPreviewZoomFactors[best] - factor)) best = i;
  return best;
}

void PreviewZoomControls::SetStep(int step) {
  m_step = step < 0 ? 0 : step >= kPreviewZoomSteps ? kPreviewZoomSteps - 1 : step;
  m_on = true;
}

bool PreviewZoomControls::Increase() {
  // At the last step this returns before SetStep, so zoom that is off stays off; at a lower step
  // the increase also turns zoom on.
  if (m_step >= kPreviewZoomSteps - 1) return false;
  SetStep(m_step + 1);
  return true;
}

bool PreviewZoomControls::Decrease() {
  if (m_step <= 0) return false;
  SetStep(m_step - 1);
  return true;
}

void PreviewZoomControls::AdjustTo(double factor) { SetStep(PreviewZoomStepFor(factor)); }

bool PreviewZoomControls::ToggleSynch() {
  if (!m_on) return false;
  m_synch = !m_synch;
  return true;
}

bool PreviewZoomControls::UpdateSynchPossible(uint32_t primary, uint32_t secondary, uint32_t mode) {
  // The flag holds until the next call. Turning zoom on or off does not refresh it, so this must
  // be called again after such a change.
  m_synchEnabled = primary != kNone && secondary != kNone && mode != 0 && m_on;
  if (m_synchEnabled) return false;
  const bool wasOn = m_synch;
  m_synch = false;
  return wasOn;
}

void PreviewPanelStates::Load(CPreferences* prefs) {
  if (!prefs) return;
  infoHeight = prefs->GetDouble(kInfoHeightKey, 289);
  for (int i = 0; i < kPreviewPanelCount; ++i) expanded[i] = prefs->GetInt(kExpandedKeys[i], 1) != 0;
  clipping = prefs->GetInt(kClippingKey, 0);
  if (clipping < 0 || clipping > 2) clipping = 0;
}

void PreviewPanelStates::Store(CPreferences* prefs) const {
  if (!prefs) return;
  // While the Info panel is collapsed the height stored earlier stays, and Load finds it again.
  if (expanded[int(PreviewPanel::kInfo)]) prefs->SetDouble(kInfoHeightKey, infoHeight);
  for (int i = 0; i < kPreviewPanelCount; ++i) prefs->SetInt(kExpandedKeys[i], expanded[i] ? 1 : 0);
  prefs->SetInt(kClippingKey, clipping);
}

void PreviewPanelStates::ImportExport(CPreferences* from, CPreferences* to) {
  if (!from || !to) return;
  to->SetDouble(kInfoHeightKey, from->GetDouble(kInfoHeightKey, 289));
  for (const char* key : kExpandedKeys) to->SetInt(key, from->GetInt(key, 1));
  to->SetInt(kClippingKey, from->GetInt(kClippingKey, 0));
}

double PreviewInfoHeightIncreased(double height) { return height + 12; }

// A step that would pass 100 is refused whole, not shortened: 112 gives 100, but 111 stays 111.
double PreviewInfoHeightDecreased(double height) { return height - 12 < 100 ? height : height - 12; }

CropSettings PreviewCropSettingsForPhoto(const KIVNormalizedCrop* crop, const CropSettings& current,
                                         const CropSettings& defaults) {
  if (!crop || (crop->left == 0 && crop->top == 0 && crop->right == 1 && crop->bottom == 1))
    return defaults;
  // Starting from a copy of the current settings keeps whatever SetConstraintFromCrop does not
  // touch.
  CropSettings s = current;
  s.SetConstraintFromCrop(*crop);
  return s;
}

PreviewHistogramBinding::Action PreviewHistogramBinding::Bind(const void* document, uint32_t cell, bool movie,
                                                              bool companion, bool highQuality, bool havePicture) {
  const void* oldDocument = m_document;
  m_document = document;
  if (!document || cell == kNone || movie) {
    // With no cell remembered, the next real photo differs from it and gets kDiscard, even if it
    // is the one shown before.
    m_cell = kNone;
    return Action::kDiscard;
  }
  const bool sameItem = document == oldDocument && cell == m_cell;
  const bool changed = cell != m_cell || (sameItem && companion != m_companion);
  // Cell 7 bound again with only the quality flipped gives kInvalidateHistogram. If the companion
  // flag flips as well, this is false and the answer is kDiscard.
  const bool qualityOnly = sameItem && companion == m_companion && highQuality != m_highQuality;
  m_cell = cell;
  m_companion = companion;
  m_highQuality = highQuality;
  if (qualityOnly) return Action::kInvalidateHistogram;
  if (changed || document != oldDocument) return Action::kDiscard;
  return havePicture ? Action::kNothing : Action::kRedraw;
}
