// Drawing and measuring UTF-8 text with Pango: captions, watermarks and error
// tiles drawn into Cairo bitmaps, and captions measured for printing. A call works
// only on its arguments; any thread may call, and a style may be shared between
// threads as long as nobody deletes it while it is used.
#pragma once

#include <cstdint>
#include <string>

#include "Foundation/KIVRect.h"

typedef struct _cairo cairo_t;
typedef struct _PangoFontDescription PangoFontDescription;

// Traits of a text style.
enum : uint32_t {
  kSKTextBold = 1,
  kSKTextItalic = 2,
};

// Colour of a text style, each part 0..1.
struct SKTextColour {
  double red = 0, green = 0, blue = 0, alpha = 1;
};

// Font, size, bold and italic, colour and opacity of drawn text. Owns its font
// description. Valid when it has a font and a colour, a size of at least 3 and
// traits below 4; drawing and measuring refuse an invalid style.
class SKTextStyle {
 public:
  // packedColour: red bits 24-31, green 16-23, blue 0-7 (bits 8-15 ignored). An
  // empty font name means Helvetica (logged); a family this machine lacks means
  // Helvetica, which fontconfig resolves to its match when it is not installed.
  // Bold and italic take the family's own faces; a family without them stays plain.
  SKTextStyle(const std::string& fontName, float size, uint32_t traits, uint32_t packedColour, float alpha);
  virtual ~SKTextStyle();
  SKTextStyle(const SKTextStyle&) = delete;
  SKTextStyle& operator=(const SKTextStyle&) = delete;

  bool IsValid() const;

  // Null when no font could be made.
  const PangoFontDescription* GetFont() const { return m_font; }
  // Null when no colour could be made.
  const SKTextColour* GetColour() const { return m_hasColour ? &m_colour : nullptr; }
  float GetSize() const { return m_size; }
  uint32_t GetTraits() const { return m_traits; }
  // The family the font resolves to on this machine; "" without a font.
  std::string GetResolvedFamily() const { return m_resolvedFamily; }

 private:
  PangoFontDescription* m_font = nullptr;
  SKTextColour m_colour;
  bool m_hasColour = false;
  float m_size;
  uint32_t m_traits;
  std::string m_resolvedFamily;
};

// A new style on the heap (never null); DeleteTextStyle destroys it.
SKTextStyle* NewTextStyle(const std::string& fontName, float size, uint32_t traits, uint32_t packedColour, float alpha);
// Null is allowed.
void DeleteTextStyle(SKTextStyle* style);

class SKTextRendering {
 public:
  // Draws the text into the box, wrapped at its width, each line left-aligned or
  // centred; only lines that fit whole in the box's height are drawn. The box is in
  // y-up coordinates measured from the bottom edge of the context's image surface
  // (its top is the larger y). Empty text, a null or invalid style, or a target that
  // is not an image surface are logged and draw nothing.
  static void RenderString(cairo_t* context, const std::string& text, const SKTextStyle* style,
                           const KIVRect& rect, bool centred);
  // The same for any target: contextHeight is the height of the y-up space.
  static void RenderString(cairo_t* context, const std::string& text, const SKTextStyle* style,
                           const KIVRect& rect, bool centred, double contextHeight);

  // Lays the text out at maxWidth (0: no limit, that is 100000) in a box 100000
  // high. rect becomes 0, 0, ceil(widest line), ceil(top to the last baseline plus
  // its descent); lineCount the number of lines. Refusals (as for drawing) leave
  // zeros.
  static void MeasureString(const std::string& text, const SKTextStyle* style, int32_t maxWidth, KIVRect& rect,
                            int32_t& lineCount);
  // Reads the machine's font configuration and loads the default font, as a program's
  // window does when it starts, so that the first text drawn does not wait for it.
  static void LoadFonts();
};
