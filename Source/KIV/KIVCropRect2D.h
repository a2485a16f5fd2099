// The crop box laid over an image: turns a stored normalised crop into the box's
// size and its four corners on the image, draws itself through a callbacks
// interface, and answers the crop tool's mouse and keys. Every host view is y-down;
// all geometry is in doubles in the host's coordinates. Output code uses it without
// callbacks (placement and results only); without callbacks Draw and the mouse
// operations do nothing. A box belongs to one thread.
#pragma once

#include <cstdint>

#include "Records/KIVNormalizedCrop.h"

// A point of two doubles.
struct KIVPoint2D {
  double x = 0;
  double y = 0;
};

// A rectangle given by two corners in any order; users take the minimum and
// maximum of each axis.
struct KIVRect2D {
  KIVPoint2D p1;
  KIVPoint2D p2;
};

// A two-dimensional affine transform; `state` says which parts are not trivial
// (1 translation, 2 scale, 4 shear), `type` is 0 identity, 1 translation, -1 other.
class KIVAffineTransform {
 public:
  KIVAffineTransform() = default;
  virtual ~KIVAffineTransform() = default;
  KIVAffineTransform(const KIVAffineTransform&) = default;
  KIVAffineTransform& operator=(const KIVAffineTransform&) = default;

  void SetToIdentity();
  void SetToTranslation(double tx, double ty);
  // Post-multiplies by a turn; quarter and half turns stay exact.
  void Rotate(double theta);
  // False (out untouched) when the transform cannot be inverted.
  bool CreateInverse(KIVAffineTransform& out) const;
  // `in` and `out` may be the same point. A state above 7 leaves out untouched.
  void Transform(const KIVPoint2D& in, KIVPoint2D& out) const;
  // (min x, min y), (max x, min y), (max x, max y), (min x, max y), transformed.
  void TransformRectCorners(const KIVRect2D& rect, KIVPoint2D out[4]) const;

  double m00 = 1, m01 = 0, m02 = 0;
  double m10 = 0, m11 = 1, m12 = 0;
  uint32_t state = 0;
  int32_t type = 0;
};

// A segment between two points.
class LineSegment {
 public:
  LineSegment() = default;
  LineSegment(const KIVPoint2D& s, const KIVPoint2D& e) : start(s), end(e) {}
  virtual ~LineSegment() = default;
  // Where the two segments cross (both parameters in [0, 1]); parallel never meet.
  bool Intersect(const LineSegment& other, KIVPoint2D& out) const;
  LineSegment Transformed(const KIVAffineTransform& transform) const;

  KIVPoint2D start;
  KIVPoint2D end;
};

// Where a segment leaves a rectangle.
class Intersection {
 public:
  virtual ~Intersection() = default;
  // The hit with the frame's sides farthest from the segment's start, in the local
  // space of `inverse`; false when the segment meets no side.
  bool FindExit(const LineSegment& segment, const KIVRect2D& frame, const KIVAffineTransform& inverse,
                KIVPoint2D& outLocal);

  KIVPoint2D frameHits[4];
  KIVPoint2D localHits[4];
  int count = 0;
};

// The box: a rectangle centred on 0 in its local space, turned by `angle` about
// `centre` in frame space, optionally held to a ratio width : height.
class ResizeableRect {
 public:
  ResizeableRect() = default;
  virtual ~ResizeableRect() = default;
  ResizeableRect(const ResizeableRect&) = default;
  ResizeableRect& operator=(const ResizeableRect&) = default;

  // Points in the current local space; the box keeps its angle and is re-centred.
  void SetRect(const KIVPoint2D& p1, const KIVPoint2D& p2);
  void SetTransform(double angle, double cx, double cy);
  // The frame-space rectangle that encloses the turned box.
  KIVRect2D GetBounds() const;
  bool ExtendsOutside(const KIVRect2D& rect) const;
  void ScaleToFit(double maxWidth, double maxHeight);
  // Shrinks (never grows) the box to the ratio, taking the orientation closer to it.
  void SetConstraint(bool constrained, double ratioWidth, double ratioHeight);
  bool ShouldSwapRatio(bool constrained, double ratioWidth, double ratioHeight) const;
  // Moves handle 1-8 to the local point; answers the handle after any flip.
  int MoveHandle(int handle, double x, double y);
  void ApplyRatio(int handle, double x);
  // Limits of the handle's reference corner (local space) that keep the box inside.
  void ComputeDragLimits(const KIVRect2D& frame, int handle, KIVPoint2D& lower, KIVPoint2D& upper) const;
  // Hit zones in local space.
  KIVRect2D GetCornerSquare(int corner, double side) const;
  KIVRect2D GetTopEdgeZone() const;
  KIVRect2D GetRightEdgeZone() const;
  KIVRect2D GetBottomEdgeZone() const;
  KIVRect2D GetLeftEdgeZone() const;

  double Width() const;
  double Height() const;
  // The rectangle with its first point at the minima.
  void Order();

  KIVRect2D rect;
  double angle = 0;
  KIVAffineTransform forward;
  KIVAffineTransform inverse;
  KIVPoint2D centre;
  double ratioWidth = 0;
  double ratioHeight = 0;
  bool constrained = false;
};

// The drawing interface of the crop box. Corners are in image space, in the order
// (-w/2, -h/2), (w/2, -h/2), (w/2, h/2), (-w/2, h/2) of the box; the context is the
// host's, passed through untouched.
class KIVCropRect2DCallbacks {
 public:
  virtual ~KIVCropRect2DCallbacks() = default;
  // 0 crop, 1 move, 2 rotate, 3 size, other values the arrow.
  virtual void SetCursor(int kind) = 0;
  virtual void DrawCropBox(void* context, const KIVPoint2D& c1, const KIVPoint2D& c2, const KIVPoint2D& c3,
                           const KIVPoint2D& c4) = 0;
  virtual void DrawQuad(void* context, const float colour[4], const KIVPoint2D& c1, const KIVPoint2D& c2,
                        const KIVPoint2D& c3, const KIVPoint2D& c4) = 0;
  virtual void DrawHandle(void* context, const float colour[4], const KIVPoint2D& c1, const KIVPoint2D& c2,
                          const KIVPoint2D& c3, const KIVPoint2D& c4) = 0;
  virtual void DrawCrosshair(void* context, const KIVPoint2D& point) = 0;
  virtual void DrawShield(void* context, double opacity, const KIVPoint2D& c1, const KIVPoint2D& c2,
                          const KIVPoint2D& c3, const KIVPoint2D& c4, const KIVRect2D& rect) = 0;
  virtual void DrawLine(void* context, const KIVPoint2D& from, const KIVPoint2D& to) = 0;
};

class KIVCropRect2D {
 public:
  // Hit codes of HitTest.
  enum : int32_t { kHitNone = 0, kHitInside = 9, kHitRotate = 10 };

  explicit KIVCropRect2D(KIVCropRect2DCallbacks* callbacks = nullptr) : callbacks(callbacks) {}
  virtual ~KIVCropRect2D() = default;

  void SetEditing(bool on) { editing = on; }
  void SetVisible(bool on) { visible = on; }
  bool IsVisible() const { return visible; }
  void SetShowOverlay(bool on) { showOverlay = on; }
  void SetShowCrosshair(bool on) { showCrosshair = on; }
  void SetShielded(bool on) { shielded = on; }
  void SetShieldOpacity(double opacity) { shieldOpacity = opacity; }
  void SetConstraint(bool constrained, double ratioWidth, double ratioHeight);
  void GetConstraint(bool& constrained, double& ratioWidth, double& ratioHeight) const;

  // Places the box over the image rectangle, the image turned by `rotation` quarter
  // turns (axes swapped for 1 and 3). The crop's ratio fields are not read. A crop
  // with a NaN field, or a zero-size image rectangle, places the whole frame.
  void SetNormalizedCrop(const KIVNormalizedCrop& crop, const KIVRect2D& imageRect, int rotation);
  // The box as a crop with its constraint; values within 1e-9 of 0 or 1 are snapped,
  // so that a whole-image box compares equal to the whole-image crop.
  void GetNormalizedCrop(KIVNormalizedCrop& out) const;
  // (0, 0) to the box's own width and height, before its angle, in frame units.
  void GetSizeRect(KIVRect2D& out) const;
  // The box's corners in image space, each clamped into the image rectangle.
  void ClampCornersToImage(KIVPoint2D corners[4]) const;
  // Draws through the callbacks: shield, thirds, outline, handles, crosshair.
  void Draw(void* context, const KIVRect2D& shieldRect);

  // ---- Interaction (pointer positions in image space) ----
  // 0 outside the image, 1-8 the handles, 9 inside the box, 10 the rotation zones.
  int32_t HitTest(double x, double y) const;
  void MouseMoved(double x, double y);
  // Starts a zero-size box at the point (clamped into the image, written back).
  bool BeginNewCrop(double& x, double& y, const KIVRect2D& imageRect, int rotation);
  bool MouseDown(double x, double y, bool constrained, double ratioWidth, double ratioHeight);
  void MouseDragged(double x, double y, bool snap);
  void MouseUp(double x, double y, bool snap);
  // Turns the box about its centre and fits it into the frame.
  void SetAngle(double degrees, bool snap);
  // Moves the box by a frame-space distance, never out of the frame.
  void Nudge(const KIVPoint2D& delta);

  // Image space to frame space (clamped into the image) and back.
  KIVPoint2D ImageToFrame(double x, double y) const;
  KIVPoint2D FrameToImage(const KIVPoint2D& p) const;

  double rotationGrabOffset = 0;
  double committedAngle = 0;
  bool rotating = false;
  KIVPoint2D resizeGrabOffset;
  int32_t dragMode = 0;
  bool resizing = false;
  KIVPoint2D moveStartPoint;
  KIVPoint2D moveStartCentre;
  bool moving = false;
  ResizeableRect box;
  ResizeableRect shownBox;
  KIVRect2D imageRect;
  KIVRect2D frameRect;
  KIVAffineTransform imageToFrame;
  KIVAffineTransform frameToImage;
  int32_t rotation = 0;
  KIVCropRect2DCallbacks* callbacks = nullptr;
  bool editing = false;
  bool visible = false;
  bool drawingNewBox = false;
  bool showOverlay = true;
  bool showCrosshair = false;
  bool shielded = false;
  double shieldOpacity = 0;

 private:
  void SetImageGeometry(const KIVRect2D& image, int q);
  bool Interactive() const { return callbacks && visible && editing; }
  void Cursor(int kind) const {
    if (callbacks) callbacks->SetCursor(kind);
  }
  // The frame-space shift that brings the bounds back inside the frame.
  KIVPoint2D ShiftInside(const KIVRect2D& bounds) const;
  // Scales the box down when it is larger than the frame, then shifts it inside.
  void FitIntoFrame(ResizeableRect& r) const;
  // Stores the box at an equivalent angle in [-45, 45] (or near +-90 past 315).
  void NormaliseAngle(double degrees);
  void ImageCorners(const ResizeableRect& r, KIVPoint2D out[4]) const;
};
