// `sktool crop` and `sktool preview-fit`: the crop box's placement and the large
// preview's fitting, as the table tests read them.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "KIV/KIVCropRect2D.h"
#include "Preview/PreviewGeometry.h"
#include "Sktool.h"

namespace {

// Decimal numbers separated by `sep`; false unless exactly `count` finite ones.
bool ParseList(const std::string& text, char sep, size_t count, std::vector<double>& out) {
  // Clearing first matters to callers that pass a filled vector, such as the default scale in
  // preview-fit; the old entries would otherwise be counted. After a failure out may hold the
  // numbers read so far.
  out.clear();
  size_t start = 0;
  while (true) {
    const size_t end = text.find(sep, start);
    const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty part fails the whole list, so "1,,2" and "1,2," are both refused.
    if (part.empty()) return false;
    char* stop = nullptr;
    errno = 0;
    const double v = std::strtod(part.c_str(), &stop);
    // strtod reads "inf" and "nan" without an error, so isfinite has to refuse them; errno catches
    // numbers out of range.
    if (errno != 0 || *stop != '\0' || !std::isfinite(v)) return false;
    out.push_back(v);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out.size() == count;
}

// "WxH" with both sides whole numbers in [0, 100000].
bool ParseSize(const std::string& text, int32_t& w, int32_t& h) {
  // Splits at the first x and lets ParseList do the rest: "640x480" becomes "640,480". A second x
  // stays in the height and stops strtod there, so "640x480x2" fails.
  const size_t cross = text.find('x');
  if (cross == std::string::npos) return false;
  std::vector<double> v;
  if (!ParseList(text.substr(0, cross) + "," + text.substr(cross + 1), ',', 2, v)) return false;
  // The range tests come before the casts because converting a double that does not fit int32_t is
  // undefined. A fraction fails the comparison with its cast: 640.5 is not 640.
  if (v[0] < 0 || v[1] < 0 || v[0] > 100000 || v[1] > 100000 || v[0] != int32_t(v[0]) || v[1] != int32_t(v[1]))
    return false;
  w = int32_t(v[0]);
  h = int32_t(v[1]);
  return true;
}

}  // namespace

SKTOOL_COMMAND(cmd_preview_fit, "preview-fit",
               "preview-fit --view WxH --image WxH [--rot Q] [--scale S]  -- the large preview's fit size, stretch "
               "ratio, image rectangle and the bitmap size it asks the cache for") {
  std::string text;
  int32_t vw, vh, iw, ih;
  // The four sizes have no initial value; these early returns ensure that ParseSize has set them
  // before they are used.
  if (!sktool::Option(args, "--view", text) || !ParseSize(text, vw, vh)) return sktool::Fail("preview-fit needs --view WxH");
  if (!sktool::Option(args, "--image", text) || !ParseSize(text, iw, ih))
    return sktool::Fail("preview-fit needs --image WxH");
  int q = 0;
  if (sktool::Flag(args, "--rot")) {
    // Just one digit from 0 to 3 passes, so subtracting '0' below gives the number of quarter
    // turns.
    if (!sktool::Option(args, "--rot", text) || text.size() != 1 || text[0] < '0' || text[0] > '3')
      return sktool::Fail("--rot needs 0-3");
    q = text[0] - '0';
  }
  std::vector<double> scale{1.0};
  if (sktool::Flag(args, "--scale") &&
      (!sktool::Option(args, "--scale", text) || !ParseList(text, ',', 1, scale) || scale[0] < 1 || scale[0] > 4))
    return sktool::Fail("--scale needs a number from 1 to 4");
  PreviewViewGeometry g;
  g.width = vw;
  g.height = vh;
  g.pointToPixelScale = scale[0];
  // An odd number of quarter turns swaps the sides: a 4000 by 3000 image with --rot 1 gets limits
  // of 3000 by 4000.
  g.maxRenderWidth = (q == 1 || q == 3) ? ih : iw;
  g.maxRenderHeight = (q == 1 || q == 3) ? iw : ih;
  KIVRect r;
  const bool haveRect = g.GetScaledImageRect(iw, ih, q, &r);
  std::printf("fit: %d\n", g.ScaleSizeForImage(iw, ih, q));
  std::printf("stretch: %.6g\n", g.StretchRatioForImage(iw, ih, q));
  // r is printed only when GetScaledImageRect reported a rectangle.
  if (haveRect)
    std::printf("rect: %d %d %d %d\n", r.left, r.top, r.right, r.bottom);
  else
    std::printf("rect: none\n");
  std::printf("request: %d\n", g.ScaleSizeForItem(iw, ih, q));
  return 0;
}

// Order matters here: the crop is placed, then constrained, then read three ways, so the printed
// results describe the same box.
SKTOOL_COMMAND(cmd_crop, "crop",
               "crop --image X1,Y1,X2,Y2 --rot Q --crop L,T,R,B,ANGLE [--constrain RW:RH]  -- places the crop box "
               "and prints its size, its corners clamped to the image and the crop read back") {
  std::string text;
  std::vector<double> image, crop, ratio;
  if (!sktool::Option(args, "--image", text) || !ParseList(text, ',', 4, image))
    return sktool::Fail("crop needs --image X1,Y1,X2,Y2");
  if (!sktool::Option(args, "--rot", text) || text.size() != 1 || text[0] < '0' || text[0] > '3')
    return sktool::Fail("crop needs --rot 0-3");
  const int q = text[0] - '0';
  if (!sktool::Option(args, "--crop", text) || !ParseList(text, ',', 5, crop))
    return sktool::Fail("crop needs --crop L,T,R,B,ANGLE");
  const bool constrain = sktool::Flag(args, "--constrain");
  if (constrain && (!sktool::Option(args, "--constrain", text) || !ParseList(text, ':', 2, ratio) || ratio[0] <= 0 ||
                    ratio[1] <= 0))
    return sktool::Fail("--constrain needs RW:RH, both above 0");
  KIVCropRect2D box;
  KIVNormalizedCrop in;
  in.left = crop[0], in.top = crop[1], in.right = crop[2], in.bottom = crop[3], in.angle = crop[4];
  // The four image numbers become two corner points, X1,Y1 and X2,Y2.
  box.SetNormalizedCrop(in, {{image[0], image[1]}, {image[2], image[3]}}, q);
  // The ratio is applied after the crop is placed and before anything is read, so the size,
  // corners and crop printed below follow it.
  if (constrain) box.SetConstraint(true, ratio[0], ratio[1]);
  KIVRect2D size;
  box.GetSizeRect(size);
  KIVPoint2D corners[4];
  box.ClampCornersToImage(corners);
  KIVNormalizedCrop out;
  box.GetNormalizedCrop(out);
  std::printf("size: %g x %g\n", size.p2.x, size.p2.y);
  std::printf("corners: %g,%g %g,%g %g,%g %g,%g\n", corners[0].x, corners[0].y, corners[1].x, corners[1].y,
              corners[2].x, corners[2].y, corners[3].x, corners[3].y);
  std::printf("crop: %.10g,%.10g,%.10g,%.10g,%.10g\n", out.left, out.top, out.right, out.bottom, out.angle);
  // The ratio read back is printed only if one was asked for.
  if (constrain) std::printf("ratio: %g:%g\n", out.ratioWidth, out.ratioHeight);
  return 0;
}
