// Printed text: drawing a text into a box, shrinking the font a point at a time
// until it fits, and measuring the height a text takes. Any thread that owns the
// context it draws into.
#pragma once

#include <cstdint>
#include <string>

typedef struct _cairo cairo_t;

// A box in the page's y-up space: (x, y) is its top-left corner, the text area
// reaches from y - height up to y.
struct PrintTextBox {
  double x = 0, y = 0, width = 0, height = 0;
};

class PrintUtils {
 public:
  // Draws plain black text in the font at the largest size from maxSize down to
  // minSize whose layout at the box's width is no higher than the box; at minSize
  // it is drawn anyway, clipped to the box. `pageHeight` is the height of the y-up
  // space in the context's units. Answers the size drawn at (0: nothing drawn).
  static int32_t DrawStrFitToBox(cairo_t* context, const std::string& text, const PrintTextBox& box,
                                 const std::string& fontFace, int32_t minSize, int32_t maxSize, bool centred,
                                 double pageHeight);
  // Height in whole points of the text laid out at maxWidth (0: no limit); 0 for
  // an empty text.
  static int32_t HeightStr(const std::string& text, const std::string& fontFace, int32_t size, int32_t maxWidth);
  // One line of the alphabet in Helvetica at the size, in inches.
  static double TextHeightAtPointSize(int32_t size);
  static double ThumbTextHeightAtPointSize(int32_t size, int32_t lines) {
    return lines * TextHeightAtPointSize(size);
  }
};
