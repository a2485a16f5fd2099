/*
 * Lays out text with Pango and either draws it on a Cairo context or measures the box it needs. A
 * style is built first and resolves its font name to an installed family; drawing and measuring
 * refuse a style that is not valid. Both then make a fresh Pango context and layout through the
 * same two configure functions and walk the lines with the same helper, so that a text measured at
 * a width breaks into the same lines when drawn at it. Drawing takes a box whose y axis points up
 * and turns it over for Cairo.
 */
#include "Foundation/SKTextRendering.h"

#include <cairo.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cmath>
#include <memory>

#include "Foundation/SKLog.h"

namespace {

constexpr const char* kFallbackFamily = "Helvetica";
// In pixels; serves as the height limit when measuring and as the width when the caller sets none.
constexpr double kMeasureBoxSide = 100000.0;
// Keeps every size, in Pango units, inside Pango's integer fields.
constexpr double kMaxFontSize = 100000.0;
// Pango takes the width as an int in units of 1/1024 pixel: 2000000 * 1024 = 2048000000, just
// below the int limit of 2147483647.
constexpr int32_t kMaxLayoutWidth = 2000000;

struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
using ContextPtr = std::unique_ptr<PangoContext, GObjectUnref>;
using LayoutPtr = std::unique_ptr<PangoLayout, GObjectUnref>;
using FontPtr = std::unique_ptr<PangoFont, GObjectUnref>;
struct DescriptionFree {
  void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
using DescriptionPtr = std::unique_ptr<PangoFontDescription, DescriptionFree>;
struct IterFree {
  void operator()(PangoLayoutIter* i) const { pango_layout_iter_free(i); }
};
using IterPtr = std::unique_ptr<PangoLayoutIter, IterFree>;

// The default Cairo font map is one per thread, so styles can be built anywhere.
PangoFontMap* FontMap() { return pango_cairo_font_map_get_default(); }

// Families owned by the font map; null when the machine has none of that name.
PangoFontFamily* FindFamily(const char* name) {
  PangoFontFamily** families = nullptr;
  int count = 0;
  pango_font_map_list_families(FontMap(), &families, &count);
  PangoFontFamily* found = nullptr;
  // The comparison ignores case for ASCII letters, so "helvetica" finds "Helvetica".
  for (int i = 0; i < count && !found; ++i)
    if (g_ascii_strcasecmp(pango_font_family_get_name(families[i]), name) == 0) found = families[i];
  // Frees the array only; the families in it belong to the font map, so `found` stays usable.
  g_free(families);
  return found;
}

// The family fontconfig picks for the description; "" when no font loads at all.
std::string MatchedFamily(const PangoFontDescription* description) {
  ContextPtr context(pango_font_map_create_context(FontMap()));
  FontPtr font(pango_font_map_load_font(FontMap(), context.get(), description));
  if (!font) return {};
  // Describes the font that was really loaded, whose family can differ from the one asked for. The
  // name is copied into the result before this description is freed.
  DescriptionPtr actual(pango_font_describe(font.get()));
  const char* family = actual ? pango_font_description_get_family(actual.get()) : nullptr;
  return family ? family : "";
}

// Whether the family has a face of its own with exactly these traits, so that
// asking for them does not make fontconfig embolden or slant the plain face.
bool FamilyHasFace(PangoFontFamily* family, bool bold, bool italic) {
  if (!family) return false;
  PangoFontFace** faces = nullptr;
  int count = 0;
  pango_font_family_list_faces(family, &faces, &count);
  bool found = false;
  for (int i = 0; i < count && !found; ++i) {
    // A synthesized face is a plain one that Pango slants or emboldens, which is what this test is
    // meant to rule out.
    if (pango_font_face_is_synthesized(faces[i])) continue;
    DescriptionPtr d(pango_font_face_describe(faces[i]));
    if (!d) continue;
    // Semibold and heavier count as bold, and oblique counts as italic as well, since families
    // name these faces differently.
    const bool faceBold = pango_font_description_get_weight(d.get()) >= PANGO_WEIGHT_SEMIBOLD;
    const bool faceItalic = pango_font_description_get_style(d.get()) != PANGO_STYLE_NORMAL;
    // Both traits must match in one face: separate bold and italic faces do not answer a request
    // for bold italic.
    found = faceBold == bold && faceItalic == italic;
  }
  g_free(faces);
  return found;
}

// Measuring and drawing must lay out alike, or a box measured for a text would
// wrap it differently when drawn: unhinted metrics and unrounded positions, which
// also do not depend on the target.
void ConfigureContext(PangoContext* context) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context, FALSE);
}

void ConfigureLayout(PangoLayout* layout, const std::string& text, const SKTextStyle& style, int32_t width,
                     bool centred) {
  pango_layout_set_font_description(layout, style.GetFont());
  // Breaks between words, and inside a word only when that word alone is wider than the box.
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  // Pango units: a width of 200 pixels is passed as 204800.
  pango_layout_set_width(layout, width * PANGO_SCALE);
  pango_layout_set_alignment(layout, centred ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
}

// Calls fn(iter, logicalLineRect) for each line, from the top, that fits whole in
// boxHeight (Pango units); answers how many did.
template <typename Fn>
int32_t ForEachFittingLine(PangoLayout* layout, int64_t boxHeight, Fn fn) {
  IterPtr iter(pango_layout_get_iter(layout));
  int32_t lines = 0;
  do {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter.get(), nullptr, &logical);
    if (static_cast<int64_t>(logical.y) + logical.height > boxHeight) break;
    fn(iter.get(), logical);
    ++lines;
  } while (pango_layout_iter_next_line(iter.get()));
  return lines;
}

// Text the layout can take: valid UTF-8 without NUL bytes, below Pango's int
// length.
bool UsableText(const std::string& text) {
  return text.size() < static_cast<size_t>(INT32_MAX) &&
         g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

// Atomic because styles may be built on several threads at once; exchange lets just one of them
// log the message.
std::atomic<bool> s_fallbackMatchLogged{false};

}  // namespace

// Resolves the name to an installed family, then adds the traits that family can supply. m_font is
// assigned as the very last step, so each early return leaves a style without a font, which
// IsValid reports as unusable; the constructor itself signals nothing to its caller.
SKTextStyle::SKTextStyle(const std::string& fontName, float size, uint32_t traits, uint32_t packedColour, float alpha)
    : m_size(size), m_traits(traits) {
  std::string name = fontName;
  if (name.empty()) {
    SKLog("SKTextStyle::SKTextStyle() No font name supplied, substituting Helvetica.");
    name = kFallbackFamily;
  }

  // Opacity outside 0..1 is clamped, as the platform colour did; NaN is transparent.
  double a = alpha;
  if (!(a >= 0.0)) a = 0.0;
  if (a > 1.0) a = 1.0;
  m_colour.red = ((packedColour >> 24) & 0xff) / 255.0;
  m_colour.green = ((packedColour >> 16) & 0xff) / 255.0;
  m_colour.blue = (packedColour & 0xff) / 255.0;
  m_colour.alpha = a;
  m_hasColour = true;

  // Pango expects UTF-8 names, so this test has to come before the name reaches the family search
  // or the description.
  if (!UsableText(name)) {
    SKLog("SKTextStyle::SKTextStyle() Unable to create font name");
    return;
  }

  PangoFontFamily* family = FindFamily(name.c_str());
  if (!family) {
    name = kFallbackFamily;
    family = FindFamily(name.c_str());
  }

  DescriptionPtr description(pango_font_description_new());
  pango_font_description_set_family(description.get(), name.c_str());
  // An absolute size is in device units, not points, so it does not depend on a resolution
  // setting: size 12 becomes 12288. NaN, zero and negative sizes are never handed to Pango.
  if (std::isfinite(size) && size > 0)
    pango_font_description_set_absolute_size(description.get(), std::min<double>(size, kMaxFontSize) * PANGO_SCALE);

  if (!family) {
    // Helvetica itself is missing: use what fontconfig matches for it.
    std::string matched = MatchedFamily(description.get());
    if (matched.empty()) return;
    if (!s_fallbackMatchLogged.exchange(true))
      SKLog("SKTextStyle::SKTextStyle() Font \"%s\" is not installed, using fontconfig's match \"%s\"",
            kFallbackFamily, matched.c_str());
    pango_font_description_set_family(description.get(), matched.c_str());
    // Looked up again because the trait test below needs the faces of the family now in use; a
    // null result there simply means no bold or italic.
    family = FindFamily(matched.c_str());
  }

  const bool bold = (traits & kSKTextBold) != 0;
  const bool italic = (traits & kSKTextItalic) != 0;
  // When the family lacks a face with just these traits, none of them is applied and the text
  // comes out plain.
  if ((bold || italic) && FamilyHasFace(family, bold, italic)) {
    if (bold) pango_font_description_set_weight(description.get(), PANGO_WEIGHT_BOLD);
    if (italic) pango_font_description_set_style(description.get(), PANGO_STYLE_ITALIC);
  }

  // Asked after the traits are set, so it names the family of the font that will be loaded for
  // this very description. An empty answer means no font could be loaded.
  m_resolvedFamily = MatchedFamily(description.get());
  if (m_resolvedFamily.empty()) return;
  // Ownership passes from the smart pointer to the style, whose destructor frees it.
  m_font = description.release();
}

SKTextStyle::~SKTextStyle() {
  if (m_font) pango_font_description_free(m_font);
}

// Sizes from 3.0 up pass, and a NaN size fails the comparison. The traits test turns down values
// with any bit set beyond the lowest two.
bool SKTextStyle::IsValid() const { return m_font && m_hasColour && m_size >= 3.0f && m_traits < 4; }

// The caller owns the result and gives it back through DeleteTextStyle. The pointer is never null,
// even when no font was found, so IsValid has to be asked.
SKTextStyle* NewTextStyle(const std::string& fontName, float size, uint32_t traits, uint32_t packedColour, float alpha) {
  return new SKTextStyle(fontName, size, traits, packedColour, alpha);
}

void DeleteTextStyle(SKTextStyle* style) { delete style; }

void SKTextRendering::RenderString(cairo_t* context, const std::string& text, const SKTextStyle* style,
                                   const KIVRect& rect, bool centred) {
  // Turning the box over needs the height of the target, and Cairo reports one only for image
  // surfaces; for other targets the caller must use the overload that takes the height.
  cairo_surface_t* target = context ? cairo_get_target(context) : nullptr;
  if (!target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) {
    SKLog("SKTextRendering::RenderString() Called without an image surface context");
    return;
  }
  RenderString(context, text, style, rect, centred, cairo_image_surface_get_height(target));
}

// Everything is checked before the context is touched, so a refused call leaves it as it was.
// Lines that do not fit whole in the box are left out without a message.
void SKTextRendering::RenderString(cairo_t* context, const std::string& text, const SKTextStyle* style,
                                   const KIVRect& rect, bool centred, double contextHeight) {
  if (!context) {
    SKLog("SKTextRendering::RenderString() Called with NULL context");
    return;
  }
  if (text.empty()) {
    SKLog("SKTextRendering::RenderString() Called with empty VTString");
    return;
  }
  if (!style) {
    SKLog("SKTextRendering::RenderString() Called with NULL SKTextStyle");
    return;
  }
  if (!style->IsValid()) {
    SKLog("SKTextRendering::RenderString() Called with invalid SKTextStyle");
    return;
  }
  if (!UsableText(text)) {
    SKLog("SKTextRendering::RenderString() Unable to create CFString from VTString");
    return;
  }

  // Widened before subtracting, because the distance between two far-apart 32-bit edges can exceed
  // 32 bits.
  const int64_t boxWidth = static_cast<int64_t>(rect.right) - rect.left;
  const int64_t boxHeight = static_cast<int64_t>(rect.bottom) - rect.top;
  // An empty or reversed box draws nothing. With y pointing up, bottom has to be the larger value.
  if (boxWidth <= 0 || boxHeight <= 0) return;
  // The one place where the y-up box meets Cairo's y-down space: its top edge is the
  // larger y.
  const double boxX = rect.left;
  // For a context 600 high and a box with top 100 and bottom 150, boxY is 450, and the text runs
  // down from there to at most 500.
  const double boxY = contextHeight - static_cast<double>(rect.bottom);

  ContextPtr pangoContext(pango_font_map_create_context(FontMap()));
  ConfigureContext(pangoContext.get());
  // Takes over the transformation and resolution of the Cairo context. It has to come before the
  // layout is made, so that the layout is computed with them.
  pango_cairo_update_context(context, pangoContext.get());
  LayoutPtr layout(pango_layout_new(pangoContext.get()));
  ConfigureLayout(layout.get(), text, *style, static_cast<int32_t>(std::min<int64_t>(boxWidth, kMaxLayoutWidth)),
                  centred);

  const SKTextColour& colour = *style->GetColour();
  // Saved so that the caller's source colour is back in place after drawing.
  cairo_save(context);
  cairo_set_source_rgba(context, colour.red, colour.green, colour.blue, colour.alpha);
  ForEachFittingLine(layout.get(), boxHeight * PANGO_SCALE, [&](PangoLayoutIter* iter, const PangoRectangle& logical) {
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
    PangoRectangle lineLogical;
    pango_layout_line_get_extents(line, nullptr, &lineLogical);
    // The layout's line rectangle carries the alignment offset; the line draws from
    // its own origin.
    const double x = boxX + static_cast<double>(logical.x - lineLogical.x) / PANGO_SCALE;
    // Pango counts the baseline from the top of the layout, and the line is drawn with its
    // baseline at the current point, so no ascent has to be added.
    const double y = boxY + static_cast<double>(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
    cairo_move_to(context, x, y);
    pango_cairo_show_layout_line(context, line);
  });
  cairo_restore(context);
}

void SKTextRendering::LoadFonts() {
  DescriptionPtr description(pango_font_description_from_string("Sans 12"));
  // The family name is dropped; the call is made for the font lookup and loading it causes in this
  // thread's font map.
  MatchedFamily(description.get());
}

void SKTextRendering::MeasureString(const std::string& text, const SKTextStyle* style, int32_t maxWidth, KIVRect& rect,
                                    int32_t& lineCount) {
  // Cleared first, so every early return, and a text of which no line fits, reports an empty box
  // and zero lines.
  rect = KIVRect(0, 0, 0, 0);
  lineCount = 0;
  if (text.empty()) {
    SKLog("SKTextRendering::MeasureString() Called with empty VTString");
    return;
  }
  if (!style) {
    SKLog("SKTextRendering::MeasureString() Called with NULL SKTextStyle");
    return;
  }
  if (!style->IsValid()) {
    SKLog("SKTextRendering::MeasureString() Called with invalid SKTextStyle");
    return;
  }
  if (!UsableText(text)) {
    SKLog("SKTextRendering::MeasureString() Unable to create CFString from VTString");
    return;
  }

  // A maxWidth of zero or less means no limit in practice: lines then wrap only at 100000 pixels
  // or at line breaks in the text.
  const int32_t width = maxWidth > 0 ? std::min(maxWidth, kMaxLayoutWidth) : static_cast<int32_t>(kMeasureBoxSide);
  ContextPtr pangoContext(pango_font_map_create_context(FontMap()));
  ConfigureContext(pangoContext.get());
  LayoutPtr layout(pango_layout_new(pangoContext.get()));
  // Alignment only shifts lines sideways and does not change their width or breaks, so the result
  // serves centred drawing too.
  ConfigureLayout(layout.get(), text, *style, width, false);

  int64_t widest = 0;
  int64_t lastBottom = 0;
  const int32_t lines = ForEachFittingLine(
      layout.get(), static_cast<int64_t>(kMeasureBoxSide) * PANGO_SCALE,
      [&](PangoLayoutIter* iter, const PangoRectangle& logical) {
        PangoRectangle lineLogical;
        pango_layout_line_get_extents(pango_layout_iter_get_line_readonly(iter), nullptr, &lineLogical);
        widest = std::max<int64_t>(widest, lineLogical.width);
        // Baseline plus descent: the bottom of the line's logical box.
        const int64_t baseline = pango_layout_iter_get_baseline(iter);
        const int64_t descent = static_cast<int64_t>(logical.y) + logical.height - baseline;
        // Overwritten by each line, so the last one that fits decides the height. A line at y 0,
        // 14 high with its baseline at 11, has descent 3 and bottom 14.
        lastBottom = baseline + descent;
      });
  if (lines == 0) return;
  // Rounded up to whole pixels: 80.2 gives 81. Rounding down would make the box narrower than its
  // widest line, which would then wrap, or too low for its last line, which drawing would leave
  // out.
  rect = KIVRect(0, 0, static_cast<int32_t>(std::ceil(static_cast<double>(widest) / PANGO_SCALE)),
                 static_cast<int32_t>(std::ceil(static_cast<double>(lastBottom) / PANGO_SCALE)));
  lineCount = lines;
}
