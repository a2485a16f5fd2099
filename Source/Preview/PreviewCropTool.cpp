/*
 * Runs a crop edit as a cycle of Press, Drag and Release on a box that the view owns. The item's
 * stored crop is what counts and the box only shows it, so the methods that change the crop go
 * through UpdateItemCrop, which loads the box again from the host. m_inCropLoop marks a running
 * drag: it keeps that reload from hiding a new box and ensures that the host's three drag states
 * are given back once. Host and box must outlive the tool, since its destructor may still use
 * both.
 */
#include "Preview/PreviewCropTool.h"

#include "Settings/CPreferences.h"
#include "Settings/PreferencesApplication.h"

namespace {

// Only the four edges count, compared exactly: a whole image that still carries a ratio, as
// RemoveCrop stores it, is no crop.
bool IsWholeImage(const KIVNormalizedCrop& c) { return c.left == 0 && c.top == 0 && c.right == 1 && c.bottom == 1; }

}  // namespace

// The Right key with rotation 1 turns (1, 0) into (0, -1). Values other than 1, 2 and 3 leave the
// step unchanged.
KIVPoint2D PreviewRotateNudge(double dx, double dy, int rotation) {
  switch (rotation) {
    case 1: return {dy, -dx};
    case 2: return {-dx, -dy};
    case 3: return {-dy, dx};
    default: return {dx, dy};
  }
}

PreviewCropTool::~PreviewCropTool() { CancelDrag(); }

bool PreviewCropTool::ItemHasCrop(KIVNormalizedCrop* out) {
  if (!m_host.HaveItem()) return false;
  KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
  if (!m_host.ReadCrop(&crop) || IsWholeImage(crop)) return false;
  if (out) *out = crop;
  return true;
}

void PreviewCropTool::SetCurrentTool(int tool) {
  m_tool = tool == 1 ? 1 : 0;
  if (m_tool == 1) {
    m_constrained = false;
    CPreferences* prefs = CPreferences::GetPreferences();
    m_constrainWidth = StoredApplicationSetting(prefs, &ApplicationSettings::cropConstrainedWidth);
    m_constrainHeight = StoredApplicationSetting(prefs, &ApplicationSettings::cropConstrainedHeight);
    KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
    if (ItemHasCrop(&crop)) {
      m_constrained = crop.hasRatio;
      m_constrainWidth = crop.ratioWidth;
      m_constrainHeight = crop.ratioHeight;
    }
    m_box.SetEditing(true);
  } else {
    // m_tool is already 0 here, so the reload inside CancelDrag cannot make the box editable
    // again.
    CancelDrag();
    m_box.SetEditing(false);
  }
  m_host.Redraw();
}

void PreviewCropTool::UpdateItemCrop() {
  KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
  KIVRect2D rect;
  int rotation = 0;
  if (!ItemHasCrop(&crop) || !m_host.ImageRect(&rect, &rotation)) {
    // During a drag the box is the user's new one, not yet stored.
    if (!m_inCropLoop) {
      m_box.SetEditing(false);
      m_box.SetVisible(false);
    }
    m_host.Redraw();
    return;
  }
  m_box.SetNormalizedCrop(crop, rect, rotation);
  m_box.SetConstraint(crop.hasRatio, crop.ratioWidth, crop.ratioHeight);
  // The tool decides only whether the box can be edited; a stored crop is visible without it.
  m_box.SetEditing(m_tool == 1);
  m_box.SetVisible(true);
  m_host.Redraw();
}

void PreviewCropTool::CropSettingsChanged() {
  if (m_host.HaveWindow()) {
    const CropSettings s = m_host.GetCropParameters();
    m_box.SetShielded(s.shielded);
    m_box.SetShieldOpacity(s.shieldOpacity);
    m_box.SetShowOverlay(s.showOverlay);
    m_box.SetShowCrosshair(s.showCrosshair);
  }
  UpdateItemCrop();
}

void PreviewCropTool::WriteCropToImage() {
  if (!m_host.HaveWindow() || !m_host.HaveItem()) return;
  KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
  m_box.GetNormalizedCrop(crop);
  m_host.StoreCrop(crop, true);
  // The settings are read first so that only the constraint changes and the shield and overlay
  // choices survive.
  CropSettings s = m_host.GetCropParameters();
  m_box.GetConstraint(s.constrained, s.width, s.height);
  m_host.SetCropParameters(s);
  m_host.ItemUpdated();
  UpdateItemCrop();
}

void PreviewCropTool::RemoveCrop(bool option) {
  if (!m_host.HaveItem()) return;
  KIVNormalizedCrop old = KIVNormalizedCrop::Identity();
  KIVNormalizedCrop whole = KIVNormalizedCrop::Identity();
  // ReadCrop is asked directly, not ItemHasCrop, so the ratio is kept even when the item already
  // shows the whole image. With option two stores follow, and only the second, without a ratio, is
  // written through.
  if (m_host.ReadCrop(&old)) {
    whole.ratioWidth = old.ratioWidth;
    whole.ratioHeight = old.ratioHeight;
    whole.hasRatio = old.hasRatio;
  }
  m_host.StoreCrop(whole, !option);
  if (option) {
    whole.ratioWidth = whole.ratioHeight = 0;
    whole.hasRatio = false;
    m_host.StoreCrop(whole, true);
  }
  UpdateItemCrop();
  m_host.ItemUpdated();
}

bool PreviewCropTool::Press(double x, double y, bool option, bool space) {
  if (m_tool != 1 || option || space || m_inCropLoop || !m_host.HaveItem()) return false;
  if (!(m_host.Capabilities() & 2)) return false;
  KIVRect2D rect;
  int rotation = 0;
  if (!m_host.ImageRect(&rect, &rotation)) return false;
  // The constraint is taken from the settings at each press, so a change in the panel applies from
  // the next drag on.
  const CropSettings s = m_host.GetCropParameters();
  m_constrained = s.constrained;
  m_constrainWidth = s.width;
  m_constrainHeight = s.height;
  bool started = false;
  if (ItemHasCrop()) {
    started = m_box.MouseDown(x, y, m_constrained, m_constrainWidth, m_constrainHeight);
  } else {
    double px = x, py = y;
    if (m_box.BeginNewCrop(px, py, rect, rotation)) {
      m_box.SetEditing(true);
      m_box.SetVisible(true);
      m_box.MouseDown(px, py, m_constrained, m_constrainWidth, m_constrainHeight);
      started = true;
    }
  }
  // Host states are raised only after the box has accepted the press, so a refused press leaves
  // none to give back.
  if (!started) return false;
  m_inCropLoop = true;
  m_host.SetModalToolMode(true);
  m_host.SetBusy(true);
  m_host.SetPrecaching(false);
  m_host.Redraw();
  return true;
}

void PreviewCropTool::Drag(double x, double y, bool snap) {
  if (!m_inCropLoop) return;
  m_box.MouseDragged(x, y, snap);
  m_host.Redraw();
}

void PreviewCropTool::EndDrag() {
  // Cleared before the host calls, so a CancelDrag that arrives during one of them returns at once
  // and nothing is given back twice.
  m_inCropLoop = false;
  m_host.SetBusy(false);
  m_host.SetPrecaching(true);
  m_host.SetModalToolMode(false);
}

void PreviewCropTool::CancelDrag() {
  if (!m_inCropLoop) return;
  EndDrag();
  // Must follow EndDrag: while the flag is set, the unfinished box of an uncropped photo would
  // stay on screen.
  UpdateItemCrop();
}

void PreviewCropTool::Release(double x, double y, bool snap, bool overlayPressed) {
  // The flag is cleared first, so what the drag was is kept for the store below.
  const bool wasInCropLoop = m_inCropLoop;
  if (wasInCropLoop) EndDrag();
  if (overlayPressed || m_tool != 1 || !wasInCropLoop) return;
  m_box.MouseUp(x, y, snap);
  // A photo that vanished during the drag gets nothing.
  if (!m_host.HaveItem()) {
    UpdateItemCrop();
    return;
  }
  KIVRect2D size;
  m_box.GetSizeRect(size);
  const double w = size.p2.x - size.p1.x, h = size.p2.y - size.p1.y;
  // The corners may come in either order, hence the absolute values. A box 200 wide and 10 high
  // counts as too small; one of exactly 16 by 16 is stored.
  if ((w < 0 ? -w : w) < kPreviewSmallCrop || (h < 0 ? -h : h) < kPreviewSmallCrop) {
    // An uncropped photo is left as it is: a click writes nothing into the file.
    if (ItemHasCrop()) RemoveCrop(false);
    else UpdateItemCrop();
  } else {
    WriteCropToImage();
  }
}

bool PreviewCropTool::Nudge(int key, bool shift) {
  if (m_tool != 1 || m_inCropLoop || key < 0 || key > 3 || !ItemHasCrop()) return false;
  KIVRect2D rect;
  int rotation = 0;
  if (!m_host.ImageRect(&rect, &rotation)) return false;
  const double step = shift ? 10 : 1;
  const double dx = key == 0 ? -step : key == 1 ? step : 0, dy = key == 2 ? -step : key == 3 ? step : 0;
  m_box.Nudge(PreviewRotateNudge(dx, dy, rotation));
  // Each key press is stored at once; there is no release to wait for.
  WriteCropToImage();
  return true;
}

void PreviewCropTool::CopyCrop() {
  KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
  if (ItemHasCrop(&crop)) SetDefaultNormalizedCrop(crop);
}

void PreviewCropTool::PasteCrop() {
  if (!m_host.HaveItem() || !HasDefaultNormalizedCrop()) return;
  // Default construction picks up the copied crop, which is why the other methods start from
  // Identity().
  const KIVNormalizedCrop crop;  // a copy of the default crop
  m_host.StoreCrop(crop, true);
  CropSettingsChanged();
  m_host.ItemUpdated();
}

void PreviewCropTool::ClearCropRotation() {
  KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
  KIVRect2D rect;
  int rotation = 0;
  if (!ItemHasCrop(&crop) || !m_host.ImageRect(&rect, &rotation)) return;
  // The box is loaded from the stored crop first, because WriteCropToImage saves whatever the box
  // holds.
  m_box.SetNormalizedCrop(crop, rect, rotation);
  m_box.SetAngle(0, true);
  WriteCropToImage();
}

void PreviewCropTool::UnconstrainCrop() {
  if (!m_host.HaveWindow()) return;
  KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
  if (!ItemHasCrop(&crop)) return;
  m_box.SetConstraint(false, crop.ratioWidth, crop.ratioHeight);
  WriteCropToImage();
  // Read again because WriteCropToImage has just set the constraint from the box; the crop's own
  // ratio numbers go in last and stay, with the constraint off.
  CropSettings s = m_host.GetCropParameters();
  s.constrained = false;
  s.width = crop.ratioWidth;
  s.height = crop.ratioHeight;
  m_host.SetCropParameters(s);
}
