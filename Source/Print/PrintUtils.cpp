/*
 * Draws and measures printed text through SKTextRendering, taking boxes in the page's y-up space
 * and turning them over for Cairo's clip. Drawing and measuring share one height helper, and each
 * text style made here is deleted before its function returns. Sizes are tried from large to
 * small, so the first that fits is the largest.
 */
#include "Print/PrintUtils.h"

#include <cairo.h>

#include <cmath>

#include "Foundation/SKTextRendering.h"

namespace {

constexpr uint32_t kBlack = 0;

int32_t MeasuredHeight(const std::string& text, const SKTextStyle* style, int32_t width) {
  KIVRect rect;
  int32_t lines = 0;
  SKTextRendering::MeasureString(text, style, width, rect, lines);
  return rect.bottom - rect.top;
}

}  // namespace

int32_t PrintUtils::DrawStrFitToBox(cairo_t* context, const std::string& text, const PrintTextBox& box,
                                    const std::string& fontFace, int32_t minSize, int32_t maxSize, bool centred,
                                    double pageHeight) {
  if (!context || text.empty() || !(box.width > 0)) return 0;
  const int32_t w = static_cast<int32_t>(std::fmin(box.width, 32767.0));
  for (int32_t size = maxSize;; --size) {
    SKTextStyle* style = NewTextStyle(fontFace, static_cast<float>(size), 0, kBlack, 1.0f);
    if (!style->IsValid()) {
      DeleteTextStyle(style);
      return 0;
    }
    const int32_t height = MeasuredHeight(text, style, w);
    // With sizes 10 down to 8 measuring 26, 24 and 21 in a box 20 high, none fits, yet 8 is drawn
    // because the second test ends the loop.
    if (box.height >= height || size <= minSize) {
      cairo_save(context);
      // The clip is in Cairo's y-down space.
      cairo_rectangle(context, box.x, pageHeight - box.y, box.width, box.height);
      cairo_clip(context);
      // For a pageHeight of 792, a box with y 700 and height 20 is clipped from 92 to 112
      // downwards, while this rectangle keeps 680 to 700.
      const KIVRect rect(static_cast<int32_t>(box.x), static_cast<int32_t>(box.y - box.height),
                         static_cast<int32_t>(box.x + box.width), static_cast<int32_t>(box.y));
      SKTextRendering::RenderString(context, text, style, rect, centred, pageHeight);
      cairo_restore(context);
      DeleteTextStyle(style);
      return size;
    }
    DeleteTextStyle(style);
  }
}

int32_t PrintUtils::HeightStr(const std::string& text, const std::string& fontFace, int32_t size, int32_t maxWidth) {
  if (text.empty()) return 0;
  SKTextStyle* style = NewTextStyle(fontFace, static_cast<float>(size), 0, kBlack, 1.0f);
  const int32_t height = MeasuredHeight(text, style, maxWidth);
  DeleteTextStyle(style);
  return height;
}

double PrintUtils::TextHeightAtPointSize(int32_t size) {
  // A measured height of 18 points gives 0.25 inch.
  return HeightStr("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", "Helvetica", size, 0) / 72.0;
}
