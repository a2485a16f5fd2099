/*
 * Paints one filmstrip cell from back to front: fill, shadow, thumbnail, crop outline, label
 * strip, name, then the marks. The later layers cover the earlier ones, so the order matters.
 * Colours and pictures come in as arguments, with FromPreferences and Shared as ready sources for
 * them. The result tells the caller where the thumbnail landed and whether the cell still waits
 * for a better image.
 */
#include "Preview/FilmstripDrawing.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "Foundation/AppFolders.h"
#include "Foundation/ColorClasses.h"
#include "KIV/KIVBitmapBase.h"
#include "KIV/KIVCropRect2D.h"
#include "KIV/KIVScaling.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/PreferencesPreview.h"

namespace {

// Red is the top byte, green the next and blue the lowest; bits 8 to 15 are ignored. 0xF5FE00B5
// gives red 245, green 254, blue 181.
void SetPacked(cairo_t* cr, uint32_t packed) {
  cairo_set_source_rgb(cr, ((packed >> 24) & 0xFF) / 255.0, ((packed >> 16) & 0xFF) / 255.0, (packed & 0xFF) / 255.0);
}

// A pill w x h with fully rounded ends at the origin.
void Pill(cairo_t* cr, double w, double h) {
  // For 28 x 12 the radius is 6 and the arc centres lie at x = 6 and 22. Cairo joins the two arcs
  // with the top edge, and closing the path adds the bottom one.
  const double r = h / 2;
  cairo_new_path(cr);
  cairo_arc(cr, r, r, r, M_PI / 2, 3 * M_PI / 2);
  cairo_arc(cr, w - r, r, r, -M_PI / 2, M_PI / 2);
  cairo_close_path(cr);
}

void DrawPicture(cairo_t* cr, cairo_surface_t* picture, double x, double y) {
  if (!picture) return;
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_surface(cr, picture, x, y);
  cairo_paint(cr);
  cairo_restore(cr);
}

int PictureWidth(cairo_surface_t* picture) { return picture ? cairo_image_surface_get_width(picture) : 0; }

cairo_surface_t* LoadPicture(const char* name) {
  const std::string path = GetResourcesFolder() + "images/" + name + ".png";
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  // Cairo reports a failed load through an error surface, not null. It still has to be destroyed,
  // and null then makes DrawPicture skip the mark.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

// A soft shadow below the picture, moved 2 points down.
void DrawShadow(cairo_t* cr, double x, double y, double w, double h) {
  cairo_save(cr);
  // Three stacked rectangles, each larger one reaching one unit further out on every side. The
  // outer ring gets one layer of 0.12 and the middle all three, about 0.32 in total.
  for (int i = 3; i >= 1; --i) {
    cairo_set_source_rgba(cr, 0, 0, 0, 0.12);
    cairo_rectangle(cr, x - i + 1, y + 2 - i + 1, w + 2 * (i - 1), h + 2 * (i - 1));
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

void DrawName(cairo_t* cr, const std::string& name, double x, double y, double w, double h, uint32_t colour,
              bool red) {
  // The width stops at 0 because Pango takes a negative one as no limit, and the name would not be
  // ellipsized.
  const double insetX = x + 2, insetW = std::max(0.0, w - 4);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Sans");
  // An absolute size is in device units, so the font resolution does not change it.
  pango_font_description_set_absolute_size(font, 10 * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  // The tallest characters give the line height.
  pango_layout_set_text(layout, "j\u00C9\u00C7\u2020\u222B\u0178", -1);
  int lw = 0, lineHeight = 0;
  // Measured before the name is set, so the line's height and place do not depend on the
  // characters in the name.
  pango_layout_get_pixel_size(layout, &lw, &lineHeight);
  // Plain text, never markup: a name is shown as it is.
  pango_layout_set_text(layout, name.c_str(), int(name.size()));
  pango_layout_set_width(layout, int(insetW * PANGO_SCALE));
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_MIDDLE);
  pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
  const double top = y + h - lineHeight - 2;
  cairo_save(cr);
  cairo_rectangle(cr, insetX, top, insetW, lineHeight);
  // Cuts off what leaves the line, such as the further lines of a name with a line break.
  cairo_clip(cr);
  if (red)
    cairo_set_source_rgb(cr, 1, 0, 0);
  else
    SetPacked(cr, colour);
  cairo_move_to(cr, insetX, top);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
}

}  // namespace

FilmstripCellStyle FilmstripCellStyle::FromPreferences() {
  FilmstripCellStyle s;
  CPreferences* p = CPreferences::GetPreferences();
  // Without preferences the struct's own default colours and switches are used.
  if (!p) return s;
  using Sheet = ContactSheetSettings;
  s.background = StoredContactSheetSetting(p, &Sheet::backgroundColor);
  s.cellBackground = StoredContactSheetSetting(p, &Sheet::cellBackgroundColor);
  s.selectedSet = StoredContactSheetSetting(p, &Sheet::selectedSetColor);
  s.selected = StoredContactSheetSetting(p, &Sheet::selectedColor);
  s.text = StoredContactSheetSetting(p, &Sheet::textColor);
  s.selectedSetText = StoredContactSheetSetting(p, &Sheet::selectedSetTextColor);
  s.selectedText = StoredContactSheetSetting(p, &Sheet::selectedTextColor);
  s.labelBackground = StoredContactSheetSetting(p, &Sheet::labelBackgroundColor);
  s.colorClassBackground = StoredContactSheetSetting(p, &Sheet::colorClassBackgroundColor);
  s.showMarks = StoredPreviewSetting(p, &PreviewSettings::showSoftRotation);
  s.highDPIThumbsQuality = StoredContactSheetSetting(p, &Sheet::highDPIThumbsQuality);
  return s;
}

const FilmstripImages& FilmstripImages::Shared() {
  // Built on the first call and never freed, so the references stay valid until the process ends.
  // A picture that failed to load stays null and is not tried again.
  static const FilmstripImages* images = [] {
    auto* i = new FilmstripImages;
    static const char* const kStars[6] = {"0StarIndicator", "1StarIndicator", "2StarIndicator",
                                          "3StarIndicator", "4StarIndicator", "5StarIndicator"};
    for (int k = 0; k < 6; ++k) i->stars[k] = LoadPicture(kStars[k]);
    i->rotation = LoadPicture("RotationIndicator");
    i->tag = LoadPicture("TagIndicator");
    return i;
  }();
  return *images;
}

FilmstripCellResult DrawFilmstripCell(cairo_t* cr, const FilmstripCellInput& in, const FilmstripCellStyle& style,
                                      const FilmstripImages& images, KIVCropRect2D* cropDrawer) {
  FilmstripCellResult out;
  // Nothing is painted without a record, but the cell asks for housekeeping so that it gets
  // another turn.
  if (!cr || !in.hasRecord) {
    out.wantsHousekeeping = true;
    return out;
  }
  out.drawn = true;
  cairo_save(cr);
  SetPacked(cr, in.fill == 2 ? style.selected : in.fill == 1 ? style.selectedSet : style.cellBackground);
  cairo_rectangle(cr, in.x, in.y, in.width, in.height);
  cairo_fill(cr);

  // `waiting`: the cell asks again until its final image comes. Only a file that
  // could not be read (the error tile) shows its name in red.
  bool waiting = true, red = in.readFailed;
  // When this test fails, the cell shows only its fill, label and marks, and keeps waiting.
  if ((in.capabilities & 0x20) && in.bitmap && in.bitmap->width > 0 && in.bitmap->height > 0) {
    const double s = in.scale > 0 ? in.scale : 1;
    // Pixels to points, rounded: 171 pixels at scale 2 are 85.5 points and become 86.
    int32_t w = int32_t(in.bitmap->width / s + 0.5), h = int32_t(in.bitmap->height / s + 0.5);
    const int32_t side = int32_t(in.thumbSize);
    out.fitted = std::max(w, h) != side;
    if (out.fitted) KIVFitSize(w, h, side);
    const int16_t flags = in.bitmap->flags;
    // A reduced bitmap is final even if it had to be fitted. Any other fitted one keeps the cell
    // waiting; at the right size, only the sRGB or error-tile flag does.
    if (flags & kKIVBitmapIsReduced)
      waiting = false;
    else
      waiting = out.fitted ? true : (flags & (kKIVBitmapIsSRGB | kKIVBitmapIsErrorTile)) != 0;
    red = red || (flags & kKIVBitmapIsErrorTile) != 0;
    // Centres the thumbnail across the cell and in a square of thumbSize that starts 6 below the
    // top. In a 140 x 172 cell at the origin, a 128 x 128 picture lands at 6, 6 and ends at 134,
    // above the label strip at 140.
    const int32_t x = int32_t(in.x + in.width * 0.5) - w / 2;
    const int32_t y = int32_t(side / 2 + in.y + 6) - h / 2;
    out.thumbX = x, out.thumbY = y, out.thumbWidth = w, out.thumbHeight = h;
    // A picture shown at its own size is not smoothed, unless the quality setting is 1 on a
    // high-DPI screen.
    out.interpolation = (out.fitted || (style.highDPIThumbsQuality == 1 && in.isHighDPI)) ? PreviewInterpolation::kHigh
                                                                                         : PreviewInterpolation::kNone;
    DrawShadow(cr, x, y, w, h);
    PreviewPaintPart(cr, *in.bitmap, KIVRect(0, 0, in.bitmap->width, in.bitmap->height), KIVRect(x, y, x + w, y + h),
                     out.interpolation, 0);
    out.thumbnailDrawn = true;
    const KIVNormalizedCrop whole = KIVNormalizedCrop::Identity();
    // A crop equal to the whole image counts as none and gets no outline.
    const bool cropped = in.hasCrop && (in.crop.left != whole.left || in.crop.top != whole.top ||
                                        in.crop.right != whole.right || in.crop.bottom != whole.bottom);
    if (cropped && cropDrawer) {
      const KIVRect2D r{{double(x), double(y)}, {double(x + w), double(y + h)}};
      // The drawer keeps these settings after the call, so one shared between cells has to be
      // given all of them each time.
      cropDrawer->SetNormalizedCrop(in.crop, r, in.rotation);
      cropDrawer->SetEditing(false);
      cropDrawer->SetVisible(true);
      cropDrawer->Draw(cr, r);
    }
  }
  out.labelRed = red;

  // The label strip along the bottom.
  const double lx = in.x, ly = in.y + in.height - 32, lw = in.width;
  SetPacked(cr, style.labelBackground);
  cairo_rectangle(cr, lx, ly, lw, 32);
  cairo_fill(cr);
  // Gets the whole cell, not the strip, because DrawName measures up from the bottom edge.
  DrawName(cr, in.name, in.x, in.y, in.width, in.height,
           in.fill == 2 ? style.selectedText : in.fill == 1 ? style.selectedSetText : style.text, red);

  if (in.marksKnown && style.showMarks && (in.markCapabilities & 4)) {
    // The two pills sit around the middle: in a 140-wide cell at 0, rating covers 36 to 64 and
    // colour class 72 to 100.
    const double midX = lx + lw / 2;
    if (in.markRotation != 0) DrawPicture(cr, images.rotation, lx + 8, ly + 2);
    cairo_save(cr);
    cairo_translate(cr, midX - 34, ly + 4);
    Pill(cr, 28, 12);
    SetPacked(cr, 0xCACA00CA);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_restore(cr);
    // Ratings outside 0..5 show the empty pill.
    if (in.rating >= 0 && in.rating <= 5) DrawPicture(cr, images.stars[in.rating], midX - 34, ly + 2);
    cairo_save(cr);
    cairo_translate(cr, midX + 2, ly + 4);
    Pill(cr, 28, 12);
    const int cc = in.colorClass;
    // Class 0 takes the style's colour, 1 to 8 their class colours, and any other value packed 0,
    // which is black.
    SetPacked(cr, cc == 0 ? style.colorClassBackground : (cc >= 1 && cc <= 8) ? GetColorClassColor(cc) : 0);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_restore(cr);
    // Placed by its right edge, 8 units in from the cell's; a missing picture counts as width 0
    // and draws nothing.
    if (in.tag) DrawPicture(cr, images.tag, lx + lw - 8 - PictureWidth(images.tag), ly + 5);
  }
  cairo_restore(cr);
  out.wantsHousekeeping = waiting;
  return out;
}
