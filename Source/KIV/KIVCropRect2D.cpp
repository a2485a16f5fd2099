/*
 * Places a crop box over an image, converts it to and from stored fractions, and draws it. Three
 * spaces are chained: the box's local space, centred on 0; the frame, which is the quarter-turned
 * image with its corner at (0, 0); and the host's image space. The box's own transform leads from
 * local to frame, and two matrices link frame and image about their centres. SetNormalizedCrop or
 * BeginNewCrop must set that geometry before points are converted. The working box and shownBox,
 * the drawn one, differ while a rotation is dragged.
 */
#include "KIV/KIVCropRect2D.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Foundation/SKLog.h"

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;
constexpr double kHalfPi = 1.5707963267948966;

uint32_t TranslationBit(const KIVAffineTransform& t) { return (t.m02 != 0 || t.m12 != 0) ? 1u : 0u; }

// Absorbs rounding left by the trigonometry: -1e-17 becomes 0 and 1 - 1e-10 becomes 1. Other
// values pass unchanged, including those outside 0 to 1.
double SnapUnit(double v) {
  if (std::fabs(v) < 1e-9) return 0;
  if (std::fabs(v - 1) < 1e-9) return 1;
  return v;
}

}  // namespace

// ---- KIVAffineTransform ----

void KIVAffineTransform::SetToIdentity() { *this = KIVAffineTransform(); }

void KIVAffineTransform::SetToTranslation(double tx, double ty) {
  SetToIdentity();
  m02 = tx;
  m12 = ty;
  state = type = (tx != 0 || ty != 0) ? 1 : 0;
}

// The turn is applied to a point before what the matrix already holds. A sine or cosine below
// 1e-15 counts as zero, because sin and cos of a rounded multiple of pi/2 are not exactly 0; those
// cases just move and negate entries. The state must be kept true here, as Transform and
// CreateInverse choose their formulas by it.
void KIVAffineTransform::Rotate(double theta) {
  const double s = std::sin(theta), c = std::cos(theta);
  if (std::fabs(s) < 1e-15) {
    if (c >= 0) return;
    m00 = -m00;
    m11 = -m11;
    // With shear present, a half turn changes signs but not which parts exist, so the state stays.
    if (state & 4) {
      m01 = -m01;
      m10 = -m10;
    } else if (m00 == 1 && m11 == 1) {
      state &= ~2u;
    } else {
      state |= 2u;
    }
  } else if (std::fabs(c) < 1e-15) {
    const double a = m00, b = m01, d = m10, e = m11;
    if (s > 0) {
      m00 = b, m01 = -a, m10 = e, m11 = -d;
    } else {
      m00 = -b, m01 = a, m10 = -e, m11 = d;
    }
    // Indexed by the old state: a quarter turn exchanges the scale and shear parts and keeps the
    // translation bit. State 1 becomes 5, state 5 becomes 3, and a full matrix (6 or 7) stays
    // full. The next test drops the scale bit when the diagonal has come back to 1.
    static constexpr uint32_t kMap[8] = {4, 5, 4, 5, 2, 3, 6, 7};
    const uint32_t old = state;
    state = kMap[old & 7];
    if ((old == 4 || old == 5) && m00 == 1 && m11 == 1) state &= ~2u;
  } else {
    const double a = m00, b = m01, d = m10, e = m11;
    m00 = c * a + s * b;
    m01 = -s * a + c * b;
    m10 = c * d + s * e;
    m11 = -s * d + c * e;
    const uint32_t t = TranslationBit(*this);
    if (m01 == 0 && m10 == 0)
      state = (m00 == 1 && m11 == 1) ? t : (2 | t);
    else if (m00 == 0 && m11 == 0)
      state = 4 | t;
    else
      state = 6 | t;
  }
  type = state <= 1 ? int32_t(state) : -1;
}

// The inverse has the same non-trivial parts as the original, so it takes over the state. The
// result is built in a local copy, so out may be this transform itself.
bool KIVAffineTransform::CreateInverse(KIVAffineTransform& out) const {
  KIVAffineTransform r;
  switch (state) {
    case 0:
      break;
    case 1:
      r.m02 = -m02;
      r.m12 = -m12;
      break;
    case 2:
    case 3:
      if (m00 == 0 || m11 == 0) return false;
      r.m00 = 1 / m00;
      r.m11 = 1 / m11;
      if (state == 3) {
        r.m02 = -m02 / m00;
        r.m12 = -m12 / m11;
      }
      break;
    case 4:
    case 5:
      if (m01 == 0 || m10 == 0) return false;
      r.m00 = r.m11 = 0;
      // In a pure shear x' = m02 + y * m01 and y' = m12 + x * m10. Solving for x uses the second
      // equation, which is why m10 and m12 land in the first row of the inverse.
      r.m01 = 1 / m10;
      r.m10 = 1 / m01;
      if (state == 5) {
        r.m02 = -m12 / m10;
        r.m12 = -m02 / m01;
      }
      break;
    case 6:
    case 7: {
      const double det = m00 * m11 - m01 * m10;
      // Written as a negated comparison so that a NaN determinant is refused too.
      if (!(std::fabs(det) > DBL_MIN)) return false;
      r.m00 = m11 / det;
      r.m01 = -m01 / det;
      r.m10 = -m10 / det;
      r.m11 = m00 / det;
      r.m02 = (m01 * m12 - m11 * m02) / det;
      r.m12 = (m10 * m02 - m00 * m12) / det;
      break;
    }
    default:
      return false;
  }
  r.state = state;
  r.type = state == 0 ? 0 : -1;
  out = r;
  return true;
}

// The state, not the matrix entries, decides which terms are used; code that writes entries
// directly must update it as well.
void KIVAffineTransform::Transform(const KIVPoint2D& in, KIVPoint2D& out) const {
  const double x = in.x, y = in.y;
  double ox, oy;
  switch (state) {
    case 0: ox = x, oy = y; break;
    case 1: ox = x + m02, oy = y + m12; break;
    case 2: ox = x * m00, oy = y * m11; break;
    case 3: ox = m02 + x * m00, oy = m12 + y * m11; break;
    case 4: ox = y * m01, oy = x * m10; break;
    case 5: ox = m02 + y * m01, oy = m12 + x * m10; break;
    case 6: ox = x * m00 + y * m01, oy = x * m10 + y * m11; break;
    case 7: ox = m02 + x * m00 + y * m01, oy = m12 + x * m10 + y * m11; break;
    default: return;
  }
  out.x = ox;
  out.y = oy;
}

// Sorting happens before the transform, so out[0] and out[2] stay opposite corners of the box at
// any angle. GetNormalizedCrop relies on this.
void KIVAffineTransform::TransformRectCorners(const KIVRect2D& r, KIVPoint2D out[4]) const {
  const double x1 = std::min(r.p1.x, r.p2.x), x2 = std::max(r.p1.x, r.p2.x);
  const double y1 = std::min(r.p1.y, r.p2.y), y2 = std::max(r.p1.y, r.p2.y);
  Transform({x1, y1}, out[0]);
  Transform({x2, y1}, out[1]);
  Transform({x2, y2}, out[2]);
  Transform({x1, y2}, out[3]);
}

// ---- LineSegment and Intersection ----

bool LineSegment::Intersect(const LineSegment& o, KIVPoint2D& out) const {
  // Solves start + t * r = o.start + u * s with cross products. For (0,0)-(10,0) and (4,-2)-(4,2),
  // denom is 40, t = 16/40 = 0.4 and u = 20/40 = 0.5, so they meet at (4,0). A zero denom means
  // parallel, overlapping on one line, or a segment of no length.
  const double rx = end.x - start.x, ry = end.y - start.y;
  const double sx = o.end.x - o.start.x, sy = o.end.y - o.start.y;
  const double denom = rx * sy - ry * sx;
  if (denom == 0) return false;
  const double qx = o.start.x - start.x, qy = o.start.y - start.y;
  const double t = (qx * sy - qy * sx) / denom;
  const double u = (qx * ry - qy * rx) / denom;
  if (t < 0 || t > 1 || u < 0 || u > 1) return false;
  out = {start.x + t * rx, start.y + t * ry};
  return true;
}

LineSegment LineSegment::Transformed(const KIVAffineTransform& t) const {
  LineSegment r;
  t.Transform(start, r.start);
  t.Transform(end, r.end);
  return r;
}

// A segment through a frame corner can hit two sides, and one that starts on a side hits it at
// distance 0, so the farthest hit is taken as the exit. A segment that ends inside the frame
// without touching a side has none.
bool Intersection::FindExit(const LineSegment& segment, const KIVRect2D& frame, const KIVAffineTransform& inverse,
                            KIVPoint2D& outLocal) {
  const double x1 = std::min(frame.p1.x, frame.p2.x), x2 = std::max(frame.p1.x, frame.p2.x);
  const double y1 = std::min(frame.p1.y, frame.p2.y), y2 = std::max(frame.p1.y, frame.p2.y);
  const LineSegment sides[4] = {{{x1, y1}, {x2, y1}}, {{x2, y1}, {x2, y2}}, {{x1, y2}, {x2, y2}}, {{x1, y1}, {x1, y2}}};
  count = 0;
  for (const LineSegment& side : sides) {
    KIVPoint2D hit;
    if (!segment.Intersect(side, hit)) continue;
    frameHits[count] = hit;
    inverse.Transform(hit, localHits[count]);
    ++count;
  }
  if (count == 0) return false;
  int best = 0;
  double bestDistance = -1;
  for (int i = 0; i < count; ++i) {
    const double dx = frameHits[i].x - segment.start.x, dy = frameHits[i].y - segment.start.y;
    const double d = dx * dx + dy * dy;
    if (d > bestDistance) bestDistance = d, best = i;
  }
  outLocal = localHits[best];
  return true;
}

// ---- ResizeableRect ----

double ResizeableRect::Width() const { return std::fabs(rect.p2.x - rect.p1.x); }
double ResizeableRect::Height() const { return std::fabs(rect.p2.y - rect.p1.y); }

void ResizeableRect::Order() {
  const double x1 = std::min(rect.p1.x, rect.p2.x), x2 = std::max(rect.p1.x, rect.p2.x);
  const double y1 = std::min(rect.p1.y, rect.p2.y), y2 = std::max(rect.p1.y, rect.p2.y);
  rect = {{x1, y1}, {x2, y2}};
}

// Translating first and then rotating makes forward turn a local point about 0 before moving it to
// the centre. Angle, centre, forward and inverse describe one placement, so change them through
// this method and not singly.
void ResizeableRect::SetTransform(double a, double cx, double cy) {
  forward.SetToTranslation(cx, cy);
  forward.Rotate(a);
  if (!forward.CreateInverse(inverse)) SKLog("Unable to invert transformation!");
  angle = a;
  centre = {cx, cy};
}

void ResizeableRect::SetRect(const KIVPoint2D& p1, const KIVPoint2D& p2) {
  KIVPoint2D mid{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
  // The midpoint must go through the old forward before SetTransform replaces it. With the centre
  // at (100,50) and no angle, points (-10,-10) and (30,10) have midpoint (10,0), so the centre
  // becomes (110,50) and the rectangle (-20,-10) to (20,10).
  forward.Transform(mid, mid);
  const double w = std::fabs(p2.x - p1.x), h = std::fabs(p2.y - p1.y);
  SetTransform(angle, mid.x, mid.y);
  rect = {{-w / 2, -h / 2}, {w / 2, h / 2}};
}

KIVRect2D ResizeableRect::GetBounds() const {
  KIVPoint2D c[4];
  forward.TransformRectCorners(rect, c);
  // Start from a real corner: a fixed seed bounds would clip boxes far off the origin.
  KIVRect2D b{c[0], c[0]};
  for (int i = 1; i < 4; ++i) {
    b.p1.x = std::min(b.p1.x, c[i].x);
    b.p1.y = std::min(b.p1.y, c[i].y);
    b.p2.x = std::max(b.p2.x, c[i].x);
    b.p2.y = std::max(b.p2.y, c[i].y);
  }
  return b;
}

// Touching the edge counts as inside, but there is no tolerance: a rounding error past it counts
// as outside.
bool ResizeableRect::ExtendsOutside(const KIVRect2D& r) const {
  const KIVRect2D b = GetBounds();
  return b.p1.x < std::min(r.p1.x, r.p2.x) || b.p2.x > std::max(r.p1.x, r.p2.x) ||
         b.p1.y < std::min(r.p1.y, r.p2.y) || b.p2.y > std::max(r.p1.y, r.p2.y);
}

void ResizeableRect::ScaleToFit(double maxWidth, double maxHeight) {
  const KIVRect2D b = GetBounds();
  const double bw = b.p2.x - b.p1.x, bh = b.p2.y - b.p1.y;
  double factor = (bh - maxHeight > bw - maxWidth) ? maxHeight / bh : maxWidth / bw;
  // Bounds of zero size divide by zero; the box is then left as it is.
  if (!std::isfinite(factor)) return;
  const double w = Width() * factor, h = Height() * factor;
  rect = {{-w / 2, -h / 2}, {w / 2, h / 2}};
}

// Compares height over width. A 200 x 300 box has 1.5; the ratio 3:2 gives 0.67 and 2:3 gives 1.5,
// so the answer is to swap. A tie keeps the given order.
bool ResizeableRect::ShouldSwapRatio(bool on, double rw, double rh) const {
  const double w = Width(), h = Height();
  if (!on || w == 0 || h == 0 || rw == 0 || rh == 0) return false;
  return std::fabs(rh / rw - h / w) > std::fabs(rw / rh - h / w);
}

void ResizeableRect::SetConstraint(bool on, double rw, double rh) {
  // Stored before the early return, so a box that still has no size remembers its ratio for the
  // drag that gives it one.
  constrained = on;
  ratioWidth = rw;
  ratioHeight = rh;
  const double w = Width(), h = Height();
  if (!on || w == 0 || h == 0 || rw == 0 || rh == 0) return;
  if (ShouldSwapRatio(on, rw, rh)) std::swap(ratioWidth, ratioHeight);
  // Keeps the width if the matching height fits, otherwise the height. At 3:2 a 300 x 300 box
  // becomes 300 x 200, and a 300 x 100 box becomes 150 x 100.
  double nw = w, nh = (ratioHeight / ratioWidth) * w;
  if (nh > h) {
    nw = (ratioWidth / ratioHeight) * h;
    nh = h;
  }
  const KIVPoint2D mid{(rect.p1.x + rect.p2.x) / 2, (rect.p1.y + rect.p2.y) / 2};
  SetRect({mid.x - nw / 2, mid.y - nh / 2}, {mid.x + nw / 2, mid.y + nh / 2});
}

KIVRect2D ResizeableRect::GetCornerSquare(int corner, double side) const {
  const double x1 = std::min(rect.p1.x, rect.p2.x), x2 = std::max(rect.p1.x, rect.p2.x);
  const double y1 = std::min(rect.p1.y, rect.p2.y), y2 = std::max(rect.p1.y, rect.p2.y);
  const KIVPoint2D corners[4] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
  // The double modulo brings negative indices into range: -1 gives corner 3.
  const KIVPoint2D c = corners[((corner % 4) + 4) % 4];
  return {{c.x - side / 2, c.y - side / 2}, {c.x + side / 2, c.y + side / 2}};
}

// The four edge zones leave 30 units free at each end for the corners, reach 15 outwards and an
// eighth of the box inwards. HitTest repeats these numbers in its own tests, so change both
// together.
KIVRect2D ResizeableRect::GetTopEdgeZone() const {
  const double x1 = std::min(rect.p1.x, rect.p2.x), x2 = std::max(rect.p1.x, rect.p2.x);
  const double y1 = std::min(rect.p1.y, rect.p2.y);
  return {{x1 + 30, y1 - 15}, {x2 - 30, y1 + Height() / 8}};
}

KIVRect2D ResizeableRect::GetRightEdgeZone() const {
  const double x2 = std::max(rect.p1.x, rect.p2.x);
  const double y1 = std::min(rect.p1.y, rect.p2.y), y2 = std::max(rect.p1.y, rect.p2.y);
  return {{x2 - Width() / 8, y1 + 30}, {x2 + 15, y2 - 30}};
}

KIVRect2D ResizeableRect::GetBottomEdgeZone() const {
  const double x1 = std::min(rect.p1.x, rect.p2.x), x2 = std::max(rect.p1.x, rect.p2.x);
  const double y2 = std::max(rect.p1.y, rect.p2.y);
  return {{x1 + 30, y2 - Height() / 8}, {x2 - 30, y2 + 15}};
}

KIVRect2D ResizeableRect::GetLeftEdgeZone() const {
  const double x1 = std::min(rect.p1.x, rect.p2.x);
  const double y1 = std::min(rect.p1.y, rect.p2.y), y2 = std::max(rect.p1.y, rect.p2.y);
  return {{x1 - 15, y1 + 30}, {x1 + Width() / 8, y2 - 30}};
}

// ---- KIVCropRect2D: placement and results ----

void KIVCropRect2D::SetImageGeometry(const KIVRect2D& image, int q) {
  const double x1 = std::min(image.p1.x, image.p2.x), x2 = std::max(image.p1.x, image.p2.x);
  const double y1 = std::min(image.p1.y, image.p2.y), y2 = std::max(image.p1.y, image.p2.y);
  imageRect = {{x1, y1}, {x2, y2}};
  const bool swapped = q == 1 || q == 3;
  const double w = swapped ? y2 - y1 : x2 - x1, h = swapped ? x2 - x1 : y2 - y1;
  frameRect = {{0, 0}, {w, h}};
  rotation = q;
  imageToFrame.SetToIdentity();
  frameToImage.SetToIdentity();
  const int turns = ((q % 4) + 4) % 4;
  if (turns != 0) {
    // The two matrices are opposite turns with exact entries. For a 400 x 300 image and one turn
    // the frame is 300 x 400, and image point (0,0), which is (-200,-150) from the centre, turns
    // to (-150,200) and lands at frame (0,400).
    imageToFrame.Rotate(-turns * kHalfPi);
    frameToImage.Rotate(turns * kHalfPi);
  }
}

void KIVCropRect2D::SetNormalizedCrop(const KIVNormalizedCrop& given, const KIVRect2D& image, int q) {
  SetImageGeometry(image, q);
  editing = visible = true;
  moving = rotating = resizing = false;
  dragMode = 0;
  rotationGrabOffset = 0;
  const double fw = frameRect.p2.x, fh = frameRect.p2.y;
  KIVNormalizedCrop crop = given;
  const bool broken = std::isnan(crop.left) || std::isnan(crop.top) || std::isnan(crop.right) ||
                      std::isnan(crop.bottom) || std::isnan(crop.angle) || fw == 0 || fh == 0;
  if (broken) {
    crop.left = crop.top = 0;
    crop.right = crop.bottom = 1;
    crop.angle = 0;
  }
  const double a = crop.angle * kDegreesToRadians;
  committedAngle = a;
  // left/top and right/bottom are opposite corners of the turned box, not its bounds.
  const double dx = (crop.right - crop.left) * fw;
  const double dy = (crop.bottom - crop.top) * fh;
  // Turning the diagonal back by the angle gives the box's own sides. In a 100 x 100 frame, left
  // 0.7, top 0.2, right 0.3, bottom 0.8 at 90 degrees has the diagonal (-40,60), hence a half
  // width of 30 and a half height of 20. So right may lie below left in a valid crop.
  const double c = std::cos(-a), s = std::sin(-a);
  const double hw = (c * dx - s * dy) / 2, hh = (s * dx + c * dy) / 2;
  box.rect = {{-hw, -hh}, {hw, hh}};
  box.SetTransform(a, crop.left * fw + dx / 2, crop.top * fh + dy / 2);
  shownBox = box;
}

// Reads box, not shownBox: during a rotation drag the answer is the turned box before it is fitted
// into the frame.
void KIVCropRect2D::GetNormalizedCrop(KIVNormalizedCrop& out) const {
  const double minX = std::min(frameRect.p1.x, frameRect.p2.x), minY = std::min(frameRect.p1.y, frameRect.p2.y);
  const double fw = std::fabs(frameRect.p2.x - frameRect.p1.x), fh = std::fabs(frameRect.p2.y - frameRect.p1.y);
  out.ratioWidth = box.ratioWidth;
  out.ratioHeight = box.ratioHeight;
  out.hasRatio = box.constrained;
  if (fw == 0 || fh == 0) {
    out.left = out.top = 0;
    out.right = out.bottom = 1;
    out.angle = 0;
    return;
  }
  KIVPoint2D c[4];
  box.forward.TransformRectCorners(box.rect, c);
  out.left = SnapUnit((c[0].x - minX) / fw);
  out.top = SnapUnit((c[0].y - minY) / fh);
  out.right = SnapUnit((c[2].x - minX) / fw);
  out.bottom = SnapUnit((c[2].y - minY) / fh);
  out.angle = box.angle * kRadiansToDegrees;
  // SnapUnit would be wrong here, since an angle close to 1 degree has no special meaning.
  if (std::fabs(out.angle) < 1e-9) out.angle = 0;
}

void KIVCropRect2D::GetSizeRect(KIVRect2D& out) const {
  out.p1 = {0, 0};
  out.p2 = {box.Width(), box.Height()};
}

KIVPoint2D KIVCropRect2D::ImageToFrame(double x, double y) const {
  const double x1 = imageRect.p1.x, x2 = imageRect.p2.x, y1 = imageRect.p1.y, y2 = imageRect.p2.y;
  // std::clamp needs ordered limits, which SetImageGeometry guarantees for imageRect.
  KIVPoint2D p{std::clamp(x, x1, x2) - (x1 + x2) / 2, std::clamp(y, y1, y2) - (y1 + y2) / 2};
  imageToFrame.Transform(p, p);
  return {p.x + frameRect.p2.x / 2, p.y + frameRect.p2.y / 2};
}

// Does not clamp, so a box corner beyond the image stays beyond it.
KIVPoint2D KIVCropRect2D::FrameToImage(const KIVPoint2D& f) const {
  KIVPoint2D p{f.x - frameRect.p2.x / 2, f.y - frameRect.p2.y / 2};
  frameToImage.Transform(p, p);
  return {p.x + (imageRect.p1.x + imageRect.p2.x) / 2, p.y + (imageRect.p1.y + imageRect.p2.y) / 2};
}

void KIVCropRect2D::ImageCorners(const ResizeableRect& r, KIVPoint2D out[4]) const {
  r.forward.TransformRectCorners(r.rect, out);
  for (int i = 0; i < 4; ++i) out[i] = FrameToImage(out[i]);
}

void KIVCropRect2D::ClampCornersToImage(KIVPoint2D corners[4]) const {
  ImageCorners(shownBox, corners);
  for (int i = 0; i < 4; ++i) {
    corners[i].x = std::clamp(corners[i].x, imageRect.p1.x, imageRect.p2.x);
    corners[i].y = std::clamp(corners[i].y, imageRect.p1.y, imageRect.p2.y);
  }
}

void KIVCropRect2D::SetConstraint(bool on, double rw, double rh) {
  box.SetConstraint(on, rw, rh);
  shownBox = box;
}

void KIVCropRect2D::GetConstraint(bool& on, double& rw, double& rh) const {
  on = box.constrained;
  rw = box.ratioWidth;
  rh = box.ratioHeight;
}

void KIVCropRect2D::Draw(void* context, const KIVRect2D& shieldRect) {
  if (!callbacks || !visible) return;
  KIVPoint2D c[4];
  ImageCorners(shownBox, c);
  // The shield goes first so that the lines and handles lie on top of it. It is held back until
  // MouseUp ends the drawing of a new box.
  if (shielded && !drawingNewBox) callbacks->DrawShield(context, shieldOpacity, c[0], c[1], c[2], c[3], shieldRect);
  const ResizeableRect& r = shownBox;
  const double x1 = std::min(r.rect.p1.x, r.rect.p2.x), y1 = std::min(r.rect.p1.y, r.rect.p2.y);
  const double w = r.Width(), h = r.Height();
  auto toImage = [&](double x, double y) {
    KIVPoint2D p;
    r.forward.Transform({x, y}, p);
    return FrameToImage(p);
  };
  if (showOverlay && editing) {
    constexpr double kThirds[2] = {0.3333333333333333, 0.6666666666666666};
    for (double t : kThirds) callbacks->DrawLine(context, toImage(x1 + w * t, y1), toImage(x1 + w * t, y1 + h));
    for (double t : kThirds) callbacks->DrawLine(context, toImage(x1, y1 + h * t), toImage(x1 + w, y1 + h * t));
  }
  callbacks->DrawCropBox(context, c[0], c[1], c[2], c[3]);
  if (editing) {
    static const float kGreen[4] = {0, 1, 0, 1};
    const KIVPoint2D local[4] = {{x1, y1}, {x1 + w, y1}, {x1 + w, y1 + h}, {x1, y1 + h}};
    for (const KIVPoint2D& p : local) {
      // The offsets are added in local space, so the handles turn with the box.
      callbacks->DrawHandle(context, kGreen, toImage(p.x - 6, p.y - 6), toImage(p.x + 6, p.y - 6),
                            toImage(p.x + 6, p.y + 6), toImage(p.x - 6, p.y + 6));
    }
    if (showCrosshair) callbacks->DrawCrosshair(context, FrameToImage(r.centre));
  }
}
