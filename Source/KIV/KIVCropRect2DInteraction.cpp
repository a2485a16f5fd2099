// The crop box's answers to the pointer and the keys.
#include <algorithm>
#include <cmath>

#include "KIV/KIVCropRect2D.h"

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;

// Both ends are included; when lo exceeds hi nothing is within, which HitTest uses for small
// boxes.
bool Within(double v, double lo, double hi) { return v >= lo && v <= hi; }

// The reference corner of a handle: 1, 2 top-left; 3, 4 top-right; 5, 6 bottom-right; 7, 8 bottom-left.
KIVPoint2D ReferenceCorner(const ResizeableRect& r, int h) {
  const double x1 = std::min(r.rect.p1.x, r.rect.p2.x), x2 = std::max(r.rect.p1.x, r.rect.p2.x);
  const double y1 = std::min(r.rect.p1.y, r.rect.p2.y), y2 = std::max(r.rect.p1.y, r.rect.p2.y);
  // An edge handle borrows a corner lying on its own edge. That corner has the right coordinate on
  // the axis the handle moves; the other coordinate is ignored by MoveHandle.
  switch (h) {
    case 3: case 4: return {x2, y1};
    case 5: case 6: return {x2, y2};
    case 7: case 8: return {x1, y2};
    default: return {x1, y1};
  }
}

// Handles run clockwise from the top-left corner, odd numbers at corners and even ones on edges.
// Crossing left to right leaves the top and bottom handles, 2 and 6, as they are. Applying both
// mirrors to a corner gives the opposite one: 1 to 3 to 5.
int MirrorHorizontal(int h) {
  switch (h) {
    case 1: return 3; case 3: return 1;
    case 7: return 5; case 5: return 7;
    case 8: return 4; case 4: return 8;
    default: return h;
  }
}

int MirrorVertical(int h) {
  switch (h) {
    case 1: return 7; case 7: return 1;
    case 3: return 5; case 5: return 3;
    case 2: return 6; case 6: return 2;
    default: return h;
  }
}

bool IsCorner(int h) { return h == 1 || h == 3 || h == 5 || h == 7; }

// Degrees truncated to whole degrees, then to a multiple of 15 towards zero.
double SnapTowardsZero(double degrees) { return double(int(degrees) / 15 * 15); }

}  // namespace

// ---- ResizeableRect: handles ----

int ResizeableRect::MoveHandle(int h, double x, double y) {
  // Ordering first makes p1 the minima, so that p1 beyond p2 after the move can mean just one
  // thing: the handle crossed the opposite side.
  Order();
  if (constrained) {
    if (!IsCorner(h)) return h;
    const KIVRect2D before = rect;
    // The free move is tried on a copy to find out whether the handle flips. After that y is not
    // used, as ApplyRatio derives the height from x. With (0,0)-(30,20) at 3:2 and handle 5
    // dragged to (-15,5), the handle becomes 7, the box collapses onto (0,0) and grows to
    // (-15,0)-(0,10).
    KIVRect2D r = rect;
    if (h == 1) r.p1 = {x, y};
    if (h == 3) r.p2.x = x, r.p1.y = y;
    if (h == 5) r.p2 = {x, y};
    if (h == 7) r.p1.x = x, r.p2.y = y;
    int nh = h;
    if (r.p1.x > r.p2.x) nh = MirrorHorizontal(nh);
    if (r.p1.y > r.p2.y) nh = MirrorVertical(nh);
    rect = before;
    if (nh != h) {
      // Collapse onto the corner that stays put, so the ratio grows from there.
      const KIVPoint2D fixed = ReferenceCorner(*this, MirrorVertical(MirrorHorizontal(h)));
      rect = {fixed, fixed};
    }
    ApplyRatio(nh, x);
    Order();
    return nh;
  }
  switch (h) {
    case 1: rect.p1 = {x, y}; break;
    case 2: rect.p1.y = y; break;
    case 3: rect.p2.x = x, rect.p1.y = y; break;
    case 4: rect.p2.x = x; break;
    case 5: rect.p2 = {x, y}; break;
    case 6: rect.p2.y = y; break;
    case 7: rect.p1.x = x, rect.p2.y = y; break;
    case 8: rect.p1.x = x; break;
    default: return h;
  }
  // The crossing must be read before Order removes it. Handle 5 of (0,0)-(30,20) dragged to
  // (-10,-5) crosses both ways and comes back as handle 1.
  int nh = h;
  if (rect.p1.x > rect.p2.x) nh = MirrorHorizontal(nh);
  if (rect.p1.y > rect.p2.y) nh = MirrorVertical(nh);
  Order();
  return nh;
}

// Expects an ordered rectangle. The corner opposite the handle stays fixed: at 3:2, handle 1 of
// (0,0)-(30,20) moved to x = 15 gets y = 20 - 2/3 * 15 = 10.
void ResizeableRect::ApplyRatio(int h, double x) {
  if (ratioWidth == 0) return;
  const double e = ratioHeight / ratioWidth;
  const double x1 = rect.p1.x, y1 = rect.p1.y, x2 = rect.p2.x, y2 = rect.p2.y;
  switch (h) {
    case 1: rect = {{x, y2 - e * (x2 - x)}, {x2, y2}}; break;
    case 3: rect = {{x1, y2 - e * (x - x1)}, {x, y2}}; break;
    case 5: rect = {{x1, y1}, {x, y1 + e * (x - x1)}}; break;
    case 7: rect = {{x, y1}, {x2, y1 + e * (x2 - x)}}; break;
    default: break;
  }
}

// Rays run from the corners that stay put through those that move, and the place where a ray
// leaves the frame limits the drag. An axis with no limit keeps plus or minus 1e20, which has no
// effect in MouseDragged.
void ResizeableRect::ComputeDragLimits(const KIVRect2D& frame, int h, KIVPoint2D& lower, KIVPoint2D& upper) const {
  lower = {-1e20, -1e20};
  upper = {1e20, 1e20};
  const double x1 = std::min(rect.p1.x, rect.p2.x), x2 = std::max(rect.p1.x, rect.p2.x);
  const double y1 = std::min(rect.p1.y, rect.p2.y), y2 = std::max(rect.p1.y, rect.p2.y);
  const KIVPoint2D TL{x1, y1}, TR{x2, y1}, BR{x2, y2}, BL{x1, y2};
  // The exit of a ray from a corner along a direction, in local space. The ray is
  // longer than the frame whatever the box's size: a ray scaled by a thin box's own
  // width could end inside the frame and leave the side unlimited.
  const double reach = 4 * (std::fabs(frame.p2.x - frame.p1.x) + std::fabs(frame.p2.y - frame.p1.y)) + 1;
  auto exitAlong = [&](const KIVPoint2D& from, double dx, double dy, KIVPoint2D& out) {
    // The direction is brought to unit length, so reach is the ray's true length; forward has no
    // scale and keeps it in frame space. A zero direction gives no exit and so no limit.
    const double length = std::hypot(dx, dy);
    if (length == 0) return false;
    const LineSegment ray({from.x, from.y}, {from.x + reach * dx / length, from.y + reach * dy / length});
    Intersection hits;
    return hits.FindExit(ray.Transformed(forward), frame, inverse, out);
  };
  // Along a side of the box, from one corner past the other (local axes, so a box
  // of zero width still has its directions).
  auto toward = [&](const KIVPoint2D& a, const KIVPoint2D& b, KIVPoint2D& out) {
    const double dx = b.x > a.x ? 1 : b.x < a.x ? -1 : 0, dy = b.y > a.y ? 1 : b.y < a.y ? -1 : 0;
    return exitAlong(a, dx, dy, out);
  };
  // The box is centred on local 0, so an exit past its left or top side has a negative coordinate
  // and one past its right or bottom side does not. The sign test rejects exits on the wrong side,
  // and the nearest exit wins.
  auto narrowLower = [](double v, double& limit) {
    if (v < 0 && v > limit) {
      limit = v;
      return true;
    }
    return false;
  };
  auto narrowUpper = [](double v, double& limit) {
    if (v >= 0 && v < limit) {
      limit = v;
      return true;
    }
    return false;
  };
  const double r = ratioHeight != 0 ? ratioWidth / ratioHeight : 0;
  KIVPoint2D e;
  bool yNarrowed = false;
  switch (h) {
    case 1:
      if (toward(BR, BL, e)) narrowLower(e.x, lower.x);
      if (toward(BR, TR, e)) yNarrowed = narrowLower(e.y, lower.y);
      if (constrained) {
        // Along the diagonal of a centred box with this ratio, x = r * y. At 3:2 a y limit of -40
        // therefore becomes an x limit of -60. It has to be turned into x because a constrained
        // move takes its size from x. The diagonal ray then limits the dragged corner itself.
        if (yNarrowed) narrowLower(r * lower.y, lower.x);
        if (exitAlong(BR, -ratioWidth, -ratioHeight, e)) narrowLower(e.x, lower.x);
      }
      break;
    case 2:
      // On a turned box the two ends of an edge leave the frame at different distances, so both
      // are tried and the tighter limit holds.
      if (toward(BL, TL, e)) narrowLower(e.y, lower.y);
      if (toward(BR, TR, e)) narrowLower(e.y, lower.y);
      break;
    case 3:
      if (toward(BL, BR, e)) narrowUpper(e.x, upper.x);
      if (toward(BL, TL, e)) yNarrowed = narrowLower(e.y, lower.y);
      if (constrained) {
        if (yNarrowed) narrowUpper(-r * lower.y, upper.x);
        if (exitAlong(BL, ratioWidth, -ratioHeight, e)) narrowUpper(e.x, upper.x);
      }
      break;
    case 4:
      if (toward(TL, TR, e)) narrowUpper(e.x, upper.x);
      if (toward(BL, BR, e)) narrowUpper(e.x, upper.x);
      break;
    case 5:
      if (toward(TL, TR, e)) narrowUpper(e.x, upper.x);
      if (toward(TL, BL, e)) yNarrowed = narrowUpper(e.y, upper.y);
      if (constrained) {
        if (yNarrowed) narrowUpper(r * upper.y, upper.x);
        if (exitAlong(TL, ratioWidth, ratioHeight, e)) narrowUpper(e.x, upper.x);
      }
      break;
    case 6:
      if (toward(TL, BL, e)) narrowUpper(e.y, upper.y);
      if (toward(TR, BR, e)) narrowUpper(e.y, upper.y);
      break;
    case 7:
      if (toward(TR, TL, e)) narrowLower(e.x, lower.x);
      if (toward(TR, BR, e)) yNarrowed = narrowUpper(e.y, upper.y);
      if (constrained) {
        if (yNarrowed) narrowLower(-r * upper.y, lower.x);
        if (exitAlong(TR, -ratioWidth, ratioHeight, e)) narrowLower(e.x, lower.x);
      }
      break;
    case 8:
      if (toward(TR, TL, e)) narrowLower(e.x, lower.x);
      if (toward(BR, BL, e)) narrowLower(e.x, lower.x);
      break;
    default:
      break;
  }
}

// ---- KIVCropRect2D: pointer ----

int32_t KIVCropRect2D::HitTest(double x, double y) const {
  KIVPoint2D p = ImageToFrame(x, y);
  // Taking the pointer into local space lets plain upright tests serve a box at any angle.
  box.inverse.Transform(p, p);
  const double x1 = std::min(box.rect.p1.x, box.rect.p2.x), x2 = std::max(box.rect.p1.x, box.rect.p2.x);
  const double y1 = std::min(box.rect.p1.y, box.rect.p2.y), y2 = std::max(box.rect.p1.y, box.rect.p2.y);
  const double w = x2 - x1, h = y2 - y1;
  int32_t hit;
  auto near = [&](double cx, double cy) { return Within(p.x, cx - 10, cx + 10) && Within(p.y, cy - 10, cy + 10); };
  // The order of the tests decides where zones overlap. On a free 200 x 100 box, local (-95,-45)
  // is corner 1, (-80,-30) rotates, (0,-40) is edge 2 and (0,0) is inside. Constrained, (0,-40)
  // counts as inside. The zero-size box of BeginNewCrop answers 1 at its own point, and the drag
  // then flips the handle as required.
  if (near(x1, y1)) hit = 1;
  else if (near(x2, y1)) hit = 3;
  else if (near(x2, y2)) hit = 5;
  else if (near(x1, y2)) hit = 7;
  else if ((Within(p.x, x1 - 10, x1 + 30) && Within(p.y, y1 - 10, y1 + 30)) ||
           (Within(p.x, x2 - 30, x2 + 10) && Within(p.y, y1 - 10, y1 + 30)) ||
           (Within(p.x, x2 - 30, x2 + 10) && Within(p.y, y2 - 30, y2 + 10)) ||
           (Within(p.x, x1 - 10, x1 + 30) && Within(p.y, y2 - 30, y2 + 10)))
    hit = kHitRotate;
  else if (!box.constrained && Within(p.x, x1 + 30, x2 - 30) && Within(p.y, y1 - 15, y1 + h / 8))
    hit = 2;
  else if (!box.constrained && Within(p.x, x2 - w / 8, x2 + 15) && Within(p.y, y1 + 30, y2 - 30))
    hit = 4;
  else if (!box.constrained && Within(p.x, x1 + 30, x2 - 30) && Within(p.y, y2 - h / 8, y2 + 15))
    hit = 6;
  else if (!box.constrained && Within(p.x, x1 - 15, x1 + w / 8) && Within(p.y, y1 + 30, y2 - 30))
    hit = 8;
  else if (Within(p.x, x1, x2) && Within(p.y, y1, y2))
    hit = kHitInside;
  else
    hit = kHitRotate;
  // ImageToFrame has clamped the point, so leaving the image can be seen only in the original x
  // and y.
  if (!Within(x, imageRect.p1.x, imageRect.p2.x) || !Within(y, imageRect.p1.y, imageRect.p2.y)) hit = kHitNone;
  return hit;
}

void KIVCropRect2D::MouseMoved(double x, double y) {
  if (!Interactive()) return;
  // A running drag fixes the cursor, whatever zone the pointer crosses meanwhile.
  if (rotating) return Cursor(2);
  if (moving) return Cursor(1);
  if (resizing) return Cursor(3);
  const int32_t hit = HitTest(x, y);
  Cursor(hit == kHitNone ? 0 : hit == kHitInside ? 1 : hit == kHitRotate ? 2 : 3);
}

bool KIVCropRect2D::BeginNewCrop(double& x, double& y, const KIVRect2D& image, int q) {
  SetImageGeometry(image, q);
  // Without the clamp a press outside the image would make HitTest answer 0 and no drag could
  // start.
  x = std::clamp(x, imageRect.p1.x, imageRect.p2.x);
  y = std::clamp(y, imageRect.p1.y, imageRect.p2.y);
  moving = rotating = resizing = false;
  dragMode = 0;
  rotationGrabOffset = committedAngle = 0;
  const KIVPoint2D p = ImageToFrame(x, y);
  box.rect = {{0, 0}, {0, 0}};
  box.SetTransform(0, p.x, p.y);
  shownBox = box;
  editing = visible = drawingNewBox = true;
  return true;
}

bool KIVCropRect2D::MouseDown(double x, double y, bool on, double rw, double rh) {
  if (!Interactive()) return false;
  rotating = moving = resizing = false;
  const int32_t hit = HitTest(x, y);
  const KIVPoint2D p = ImageToFrame(x, y);
  if (hit == kHitRotate) {
    // The drag subtracts this offset, so the box does not jump to the pointer's direction. In
    // degrees: pointer at 30 and box at 10 give 20, and a pointer moved to 50 turns the box to 30.
    rotationGrabOffset = std::atan2(p.y - box.centre.y, p.x - box.centre.x) - committedAngle;
    dragMode = kHitRotate;
    Cursor(2);
    rotating = true;
  } else if (hit == kHitInside) {
    moveStartPoint = p;
    moveStartCentre = box.centre;
    dragMode = kHitInside;
    Cursor(1);
    moving = true;
  } else if (hit >= 1 && hit <= 8) {
    // Must come before the grab offset is taken, because the new ratio may shrink the box and move
    // its corners.
    if (box.constrained != on || box.ratioWidth != rw || box.ratioHeight != rh) {
      box.SetConstraint(on, rw, rh);
      shownBox = box;
    }
    dragMode = hit;
    KIVPoint2D local;
    box.inverse.Transform(p, local);
    const KIVPoint2D ref = ReferenceCorner(box, hit);
    resizeGrabOffset = {local.x - ref.x, local.y - ref.y};
    Cursor(3);
    resizing = true;
  }
  return rotating || moving || resizing;
}

KIVPoint2D KIVCropRect2D::ShiftInside(const KIVRect2D& b) const {
  KIVPoint2D d;
  const double fx1 = frameRect.p1.x, fy1 = frameRect.p1.y, fx2 = frameRect.p2.x, fy2 = frameRect.p2.y;
  // The result is meaningful for bounds no larger than the frame. In a frame 400 wide, bounds from
  // 380 to 420 give a shift of -20.
  if (fx1 - b.p1.x > 0) d.x = fx1 - b.p1.x;
  else if (b.p2.x > fx2) d.x = fx2 - b.p2.x;
  if (fy1 - b.p1.y > 0) d.y = fy1 - b.p1.y;
  else if (b.p2.y > fy2) d.y = fy2 - b.p2.y;
  return d;
}

void KIVCropRect2D::FitIntoFrame(ResizeableRect& r) const {
  if (!r.ExtendsOutside(frameRect)) return;
  const double fw = frameRect.p2.x - frameRect.p1.x, fh = frameRect.p2.y - frameRect.p1.y;
  KIVRect2D b = r.GetBounds();
  // Scaling comes before the shift, as no shift can bring in a box larger than the frame. Scaling
  // changes the bounds, so they are measured again.
  if (b.p2.x - b.p1.x > fw || b.p2.y - b.p1.y > fh) {
    r.ScaleToFit(fw, fh);
    b = r.GetBounds();
  }
  const KIVPoint2D d = ShiftInside(b);
  r.SetTransform(r.angle, r.centre.x + d.x, r.centre.y + d.y);
}

void KIVCropRect2D::MouseDragged(double x, double y, bool snap) {
  if (!Interactive()) return;
  const KIVPoint2D p = ImageToFrame(x, y);
  if (rotating) {
    const KIVPoint2D c = box.centre;
    double a = std::atan2(p.y - c.y, p.x - c.x) - rotationGrabOffset;
    if (snap) a = SnapTowardsZero(a * kRadiansToDegrees) * kDegreesToRadians;
    // The working box turns at full size and just shownBox is fitted. Each step starts from the
    // full size again, so turning back undoes the shrinking; MouseUp makes the fitted box
    // permanent.
    box.SetTransform(a, c.x, c.y);
    shownBox = box;
    FitIntoFrame(shownBox);
  } else if (moving) {
    // Measured from the start of the drag and not from the last step, so corrections at the
    // frame's edge do not add up.
    KIVPoint2D d{p.x - moveStartPoint.x, p.y - moveStartPoint.y};
    box.SetTransform(box.angle, moveStartCentre.x + d.x, moveStartCentre.y + d.y);
    const KIVPoint2D shift = ShiftInside(box.GetBounds());
    d.x += shift.x;
    d.y += shift.y;
    box.SetTransform(box.angle, moveStartCentre.x + d.x, moveStartCentre.y + d.y);
    shownBox = box;
  } else if (resizing) {
    const int h = dragMode;
    KIVPoint2D t;
    box.inverse.Transform(p, t);
    t = {t.x - resizeGrabOffset.x, t.y - resizeGrabOffset.y};
    ResizeableRect working = box;
    bool swapped = false;
    if (box.constrained) {
      // An unconstrained copy shows the shape the pointer asks for, which decides the ratio's
      // orientation. If that shape is 100 x 180, a 3:2 ratio is used as 2:3 for this step.
      ResizeableRect trial = box;
      trial.constrained = false;
      trial.ratioWidth = trial.ratioHeight = 1;
      trial.MoveHandle(h, t.x, t.y);
      if (trial.ShouldSwapRatio(true, box.ratioWidth, box.ratioHeight)) {
        std::swap(working.ratioWidth, working.ratioHeight);
        swapped = true;
      }
    }
    KIVPoint2D lower, upper;
    working.ComputeDragLimits(frameRect, h, lower, upper);
    t.x = std::min(upper.x, std::max(lower.x, t.x));
    t.y = std::min(upper.y, std::max(lower.y, t.y));
    // The limits hold the handle's own sides only: a handle that flips past the
    // opposite side, or the far corner of a turned box, can still leave the frame.
    // Then the corner goes as far along its way as keeps the box inside.
    auto moved = [&](const KIVPoint2D& target, ResizeableRect& out) {
      // Each call starts from the same working box, since the search below repeats it with other
      // targets. The copy of box supplies the old transform that SetRect needs to re-centre the
      // result.
      ResizeableRect r = working;
      const int nh = r.MoveHandle(h, target.x, target.y);
      out = box;
      out.SetRect(r.rect.p1, r.rect.p2);
      return nh;
    };
    auto fits = [&](const ResizeableRect& r) {
      // The tolerance keeps a corner lying on the frame's edge from failing through rounding.
      const KIVRect2D b = r.GetBounds();
      return b.p1.x >= frameRect.p1.x - 1e-9 && b.p1.y >= frameRect.p1.y - 1e-9 && b.p2.x <= frameRect.p2.x + 1e-9 &&
             b.p2.y <= frameRect.p2.y + 1e-9;
    };
    ResizeableRect result;
    int nh = moved(t, result);
    // The search takes fraction 0 as a fit, so it needs a box that fits to begin with. Forty
    // halvings narrow the fraction to about 1e-12. The last trial may have failed, so the move is
    // repeated with lo, the largest fraction found to fit.
    if (!fits(result) && fits(box)) {
      const KIVPoint2D from = ReferenceCorner(working, h);
      double lo = 0, hi = 1;
      for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        if (moved({from.x + mid * (t.x - from.x), from.y + mid * (t.y - from.y)}, result), fits(result))
          lo = mid;
        else
          hi = mid;
      }
      nh = moved({from.x + lo * (t.x - from.x), from.y + lo * (t.y - from.y)}, result);
    }
    // After a flip the next step must drag the new handle. The grab offset remains good: it is a
    // difference along the local axes, and the angle has not changed.
    dragMode = nh;
    if (swapped && box.constrained) std::swap(box.ratioWidth, box.ratioHeight);
    box.rect = result.rect;
    box.SetTransform(result.angle, result.centre.x, result.centre.y);
    shownBox = box;
  }
}

void KIVCropRect2D::NormaliseAngle(double degrees) {
  // fmod keeps the sign, so f lies between -360 and 360. A 40 x 20 box at 100 degrees becomes 20 x
  // 40 at 10 degrees; at 200 degrees it becomes 40 x 20 at 20, as a half turn maps a centred
  // rectangle onto itself. The box covers the same area, so no new fit is needed.
  const double f = std::fmod(degrees, 360.0);
  double turn = 0;  // degrees by which the local rectangle is turned
  double g = f;
  if (f >= -45 && f <= 45) {
  } else if (f > -135 && f < -45) {
    turn = 90, g = f + 90;
  } else if (f > 45 && f < 135) {
    turn = -90, g = f - 90;
  } else if (f >= -225 && f <= -135) {
    g = f + 180;
  } else if (f >= 135 && f <= 225) {
    g = f - 180;
  } else if (f > -360 && f < -225) {
    turn = 270, g = f + 270;
  } else {
    turn = -270, g = f - 270;
  }
  // A quarter or three-quarter turn of a centred rectangle only exchanges its sides.
  if (turn != 0) {
    const double w = box.Width(), h = box.Height();
    box.rect = {{-h / 2, -w / 2}, {h / 2, w / 2}};
  }
  box.SetTransform(g * kDegreesToRadians, box.centre.x, box.centre.y);
  // Exchanged sides need an exchanged ratio, or the next resize would force the box back to its
  // former shape.
  if (box.constrained && box.ShouldSwapRatio(true, box.ratioWidth, box.ratioHeight))
    std::swap(box.ratioWidth, box.ratioHeight);
  shownBox = box;
  rotationGrabOffset = 0;
  committedAngle = box.angle;
}

void KIVCropRect2D::MouseUp(double, double, bool snap) {
  if (rotating) {
    rotating = false;
    // Takes over the fitted box that the drag has been showing. Moves and resizes have already
    // been written to box.
    box = shownBox;
    double a = box.angle * kRadiansToDegrees;
    if (snap) {
      // Rounding to a whole degree first matters: 45 degrees may come back from radians as
      // 44.9999999, and truncating that would give 30.
      a = double(std::lround(a) / 15 * 15);
      // The box was fitted at the dragged angle; at the snapped one it may reach out.
      box.SetTransform(a * kDegreesToRadians, box.centre.x, box.centre.y);
      FitIntoFrame(box);
    }
    NormaliseAngle(a);
  } else {
    moving = resizing = false;
  }
  drawingNewBox = false;
}

void KIVCropRect2D::SetAngle(double degrees, bool snap) {
  if (snap) degrees = SnapTowardsZero(degrees);
  box.SetTransform(degrees * kDegreesToRadians, box.centre.x, box.centre.y);
  shownBox = box;
  FitIntoFrame(shownBox);
  // Unlike a drag, the fit is committed at once, so a later call with a smaller angle does not
  // restore the size.
  box = shownBox;
  NormaliseAngle(degrees);
}

void KIVCropRect2D::Nudge(const KIVPoint2D& delta) {
  const KIVPoint2D c = box.centre;
  box.SetTransform(box.angle, c.x + delta.x, c.y + delta.y);
  // A step that is too long is shortened, not refused: a box 10 units from the right edge nudged
  // by 25 moves 10.
  const KIVPoint2D shift = ShiftInside(box.GetBounds());
  box.SetTransform(box.angle, c.x + delta.x + shift.x, c.y + delta.y + shift.y);
  shownBox = box;
}
