// The crop tool of a large preview: places the crop box from the shown item's
// stored crop, turns presses, drags, releases and Alt+arrows into the box's
// operations, stores the result at the release (a box under 16 in either
// direction removes the crop instead), and runs the crop commands of the context
// menu. The view supplies the item, the image rectangle and the window through
// PreviewCropHost. While a drag lasts the window is in its tool mode, the program
// counts as busy and the cache does not precache; every path out of a drag gives
// all three back. Main thread only.
#pragma once

#include <cstdint>

#include "Foundation/KIVDefaults.h"
#include "KIV/KIVCropRect2D.h"
#include "Preview/CropSettings.h"

class PreviewCropHost {
 public:
  virtual ~PreviewCropHost() = default;
  // A document and a cell are shown.
  virtual bool HaveItem() = 0;
  // The item's crop for the preview; false when it cannot be read.
  virtual bool ReadCrop(KIVNormalizedCrop* crop) = 0;
  // False when the item refused it (read-only, vanished).
  virtual bool StoreCrop(const KIVNormalizedCrop& crop, bool writeThrough) = 0;
  virtual uint32_t Capabilities() = 0;
  // Where the image lies in the view and its quarter turns; false without an image.
  virtual bool ImageRect(KIVRect2D* rect, int* rotation) = 0;
  virtual bool HaveWindow() { return true; }
  // The side panel's crop settings (the current ones until it exists).
  virtual CropSettings GetCropParameters() { return CropSettings(); }
  virtual void SetCropParameters(const CropSettings& settings) { settings.MakeCurrent(); }
  virtual void SetModalToolMode(bool on) = 0;
  virtual void SetBusy(bool busy) = 0;
  virtual void SetPrecaching(bool on) = 0;
  // The document announces the item and the window's controls follow.
  virtual void ItemUpdated() = 0;
  virtual void Redraw() = 0;
  virtual void OpenCropSettings() {}
};

class PreviewCropTool {
 public:
  // The box is the view's (not owned).
  PreviewCropTool(KIVCropRect2D& box, PreviewCropHost& host) : m_box(box), m_host(host) {}
  ~PreviewCropTool();

  int CurrentTool() const { return m_tool; }
  // 1 the crop tool, 0 none.
  void SetCurrentTool(int tool);
  bool InCropLoop() const { return m_inCropLoop; }
  void GetConstraint(bool* constrained, double* w, double* h) const {
    *constrained = m_constrained, *w = m_constrainWidth, *h = m_constrainHeight;
  }

  // The item's crop other than the whole image; false when unread or none.
  bool ItemHasCrop(KIVNormalizedCrop* crop = nullptr);
  void UpdateItemCrop();
  void CropSettingsChanged();
  void WriteCropToImage();
  // Option also drops the ratio.
  void RemoveCrop(bool option);

  // A press at the point (view coordinates); true when a drag started.
  bool Press(double x, double y, bool option, bool space);
  void Drag(double x, double y, bool snap);
  // The release: ends the drag, then stores or removes the crop unless an overlay
  // widget took the press.
  void Release(double x, double y, bool snap, bool overlayPressed);
  // A drag that ends without a release (the grab was lost, the view went away):
  // the counts and the tool mode come back, nothing is stored.
  void CancelDrag();
  // Alt+arrow with the item's rotation; key 0 Left, 1 Right, 2 Up, 3 Down. False
  // when there is nothing to nudge.
  bool Nudge(int key, bool shift);

  // Context commands.
  void CopyCrop();
  void PasteCrop();
  void ClearCropRotation();
  void UnconstrainCrop();

 private:
  void EndDrag();

  KIVCropRect2D& m_box;
  PreviewCropHost& m_host;
  int m_tool = 0;
  bool m_inCropLoop = false;
  bool m_constrained = false;
  double m_constrainWidth = 10, m_constrainHeight = 8;
};

// A nudge turned into the image's orientation: r 1 (dy, -dx), 2 (-dx, -dy), 3 (-dy, dx).
KIVPoint2D PreviewRotateNudge(double dx, double dy, int rotation);
// The crop box is smaller than the threshold in either direction.
inline constexpr double kPreviewSmallCrop = 16;
