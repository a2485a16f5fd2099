/*
 * Renders a row in layers: the label capsule or the selection bar, then the icon, then the name
 * through the toolkit's text renderer. The icon strip is added to the requested width and taken
 * off the text area for drawing and editing, so these places must agree on imageStripWidth. Image,
 * label and disabled state are fields of the renderer, so they have to be set for a row before it
 * is drawn.
 */
#include "Source_GTK/Browser/ImageAndTextCell.h"

#include <gdkmm/general.h>
#include <gtkmm/entry.h>
#include <gtkmm/widget.h>

#include <algorithm>
#include <cmath>

#include "Browser/NavigatorFavoritesCommonCore.h"
#include "Browser/RoundRectPaths.h"
#include "Settings/PreferencesNative.h"
#include "Source_GTK/Framework/SKTextWidgets.h"
#include "Source_GTK/Framework/SKTheme.h"

namespace {

constexpr int kImageGap = 3;

Gdk::RGBA Blend(const Gdk::RGBA& from, const Gdk::RGBA& to, double fraction) {
  Gdk::RGBA out;
  out.set_rgba(from.get_red() + (to.get_red() - from.get_red()) * fraction,
               from.get_green() + (to.get_green() - from.get_green()) * fraction,
               from.get_blue() + (to.get_blue() - from.get_blue()) * fraction, 1.0);
  return out;
}

}  // namespace

Gdk::RGBA NavigatorPackedColor(uint32_t packed, bool liftZero) {
  // Bits 8 to 15 are skipped: 0xFF800040 gives red 1.0, green about 0.5 and blue about 0.25.
  double c[3] = {static_cast<double>(packed >> 24) / 255.0, static_cast<double>((packed >> 16) & 0xFF) / 255.0,
                 static_cast<double>(packed & 0xFF) / 255.0};
  if (liftZero)
    for (double& v : c)
      if (v == 0) v = 0.05;
  Gdk::RGBA color;
  color.set_rgba(c[0], c[1], c[2], 1.0);
  return color;
}

ImageAndTextCell::ImageAndTextCell() {
  // A wrap width of -1 turns wrapping off, so a long name does not make its row taller.
  property_wrap_width() = -1;
  property_ellipsize() = Pango::ELLIPSIZE_NONE;
}

bool ImageAndTextCell::colorForIndex(int index, Gdk::RGBA& color) {
  // The colour is left untouched for other indexes, so callers must check the result before using
  // it.
  if (index < 1 || index > 7) return false;
  double r, g, b;
  NavigatorLabelRGB(index, r, g, b);
  color.set_rgba(r, g, b, 1.0);
  return true;
}

int ImageAndTextCell::imageStripWidth() const { return (m_image ? m_image->get_width() : 0) + kImageGap; }

void ImageAndTextCell::get_preferred_width_vfunc(Gtk::Widget& widget, int& minimum_width, int& natural_width) const {
  Gtk::CellRendererText::get_preferred_width_vfunc(widget, minimum_width, natural_width);
  // The base class measures the text alone; without this the column could be too narrow for icon
  // and name together.
  minimum_width += imageStripWidth();
  natural_width += imageStripWidth();
}

void ImageAndTextCell::drawLabelCapsule(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::Rectangle& frame) const {
  Gdk::RGBA base;
  if (!colorForIndex(m_labelColor, base)) return;
  Gdk::RGBA white;
  white.set_rgba(1, 1, 1, 1);
  const Gdk::RGBA light = Blend(base, white, 0.6);
  // The capsule reaches under the icon.
  const double x = frame.get_x() - 16, y = frame.get_y(), w = frame.get_width() + 16, h = frame.get_height() + 2;
  // Half the smaller side makes the ends round without the two arcs of an end overlapping.
  const double r = std::min(w, h) / 2;
  const double bottom = y + h;  // GTK draws y down: the bottom edge is the larger y
  cr->save();
  // The shadow: the lower half of the capsule, one point below the coloured part.
  cr->begin_new_path();
  cr->move_to(x, y + r);
  cr->line_to(x, bottom - r);
  cr->arc_negative(x + r, bottom - r, r, M_PI, M_PI / 2);
  cr->line_to(x + w - r, bottom);
  cr->arc_negative(x + w - r, bottom - r, r, M_PI / 2, 0);
  cr->line_to(x + w, y + r);
  cr->close_path();
  cr->set_source_rgba(0, 0, 0, 0.3);
  cr->fill();
  // One point shorter than the shadow shape, so a line of shadow stays visible below: a cell 18
  // high gives h 20, and the coloured part covers the first 19.
  SKFloatRect clip{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h - 1)};
  RoundRectPath::bezierPathWithRoundRectInRect(cr->cobj(), clip, static_cast<float>(r));
  cr->set_fill_rule(Cairo::FILL_RULE_EVEN_ODD);
  cr->clip();
  const int n = std::max(1, static_cast<int>(h));
  for (int i = 0; i < n; ++i) {
    // Rows run upwards from the full label colour at the bottom towards the lighter one. With h
    // 20, row 0 lies at y + 18, the last line inside the clip, and row 19 at y - 1, which the clip
    // cuts off.
    const Gdk::RGBA line = Blend(base, light, static_cast<double>(i) / n);
    cr->set_source_rgb(line.get_red(), line.get_green(), line.get_blue());
    cr->rectangle(x, bottom - 1 - 1 - i, w, 1);
    cr->fill();
  }
  cr->restore();
}

void ImageAndTextCell::render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                                    const Gdk::Rectangle& background_area, const Gdk::Rectangle& cell_area,
                                    Gtk::CellRendererState flags) {
  const bool highlighted = (flags & Gtk::CELL_RENDERER_SELECTED) != 0;
  const FavoritesNavigatorSettings& settings = GetFavoritesNavigatorSettings();
  if (m_labelColor != 0 && !highlighted) drawLabelCapsule(cr, cell_area);
  if (highlighted) {
    const Gdk::RGBA sel = NavigatorPackedColor(settings.selectionColor);
    // The bar reaches one point above and below the cell, and its rectangle takes the widget's
    // width instead of the cell's.
    const double y = cell_area.get_y() - 1, h = cell_area.get_height() + 2;
    const double width = widget.get_allocated_width();
    cr->save();
    auto gradient = Cairo::LinearGradient::create(0, y, 0, y + h);
    gradient->add_color_stop_rgb(0, sel.get_red(), sel.get_green(), sel.get_blue());
    gradient->add_color_stop_rgb(1, sel.get_red() * 0.95, sel.get_green() * 0.95, sel.get_blue() * 0.95);
    cr->set_source(gradient);
    cr->rectangle(0, y, width, h);
    cr->fill();
    // The gradient ends at 95 percent brightness; this line puts the full colour back on the bar's
    // last point.
    cr->set_source_rgb(sel.get_red(), sel.get_green(), sel.get_blue());
    cr->rectangle(0, cell_area.get_y() + cell_area.get_height(), width, 1);
    cr->fill();
    cr->restore();
  }
  Gdk::Rectangle textArea = cell_area;
  if (m_image) {
    const int strip = imageStripWidth();
    // The gap lies left of the icon: an image 16 wide covers 3 to 19 from the cell's edge, and the
    // text starts at 19. An odd spare point goes above the icon, so 17 against 16 gives an offset
    // of 1.
    const int imageX = cell_area.get_x() + kImageGap;
    const int imageY =
        cell_area.get_y() + static_cast<int>(std::ceil((cell_area.get_height() - m_image->get_height()) / 2.0));
    cr->save();
    Gdk::Cairo::set_source_pixbuf(cr, m_image, imageX, imageY);
    cr->set_operator(Cairo::OPERATOR_OVER);
    cr->paint_with_alpha(m_disabled ? 0.5 : 1.0);
    cr->restore();
    textArea.set_x(cell_area.get_x() + strip);
    textArea.set_width(std::max(0, cell_area.get_width() - strip));
  }
  Gdk::RGBA text;
  // Selection wins over the disabled look, and that over the label. A labelled row uses black
  // because its text lies on the capsule, not on the panel; the themed colour falls back to black
  // when there is none.
  if (highlighted) {
    text = NavigatorPackedColor(settings.selectedTextColor1, true);
    property_weight() = Pango::WEIGHT_BOLD;
  } else {
    property_weight() = Pango::WEIGHT_NORMAL;
    if (m_disabled) {
      text.set_rgba(0.5, 0.5, 0.5, 1);
    } else if (m_labelColor == 0) {
      const SKColor* panel = SKTheme::ColorFor("PanelText");
      text.set_rgba(panel ? panel->red : 0, panel ? panel->green : 0, panel ? panel->blue : 0, 1);
    } else {
      text.set_rgba(0, 0, 0, 1);
    }
  }
  property_foreground_rgba() = text;
  // The bar is ours; the text renderer must not draw a selected look of its own.
  Gtk::CellRendererText::render_vfunc(cr, widget, background_area, textArea,
                                      Gtk::CellRendererState(flags & ~Gtk::CELL_RENDERER_SELECTED));
  // The same renderer draws other rows, so the colour and weight chosen for this one are put back.
  Gdk::RGBA black;
  black.set_rgba(0, 0, 0, 1);
  property_foreground_rgba() = black;
  property_weight() = Pango::WEIGHT_NORMAL;
}

Gtk::CellEditable* ImageAndTextCell::start_editing_vfunc(GdkEvent* event, Gtk::Widget& widget, const Glib::ustring& path,
                                                         const Gdk::Rectangle& background_area,
                                                         const Gdk::Rectangle& cell_area,
                                                         Gtk::CellRendererState flags) {
  Gdk::Rectangle area = cell_area;
  const int strip = imageStripWidth();
  // Places the entry beside the icon, so the icon stays visible during renaming; the width stops
  // at 0 in a narrow cell.
  area.set_x(cell_area.get_x() + strip);
  area.set_width(std::max(0, cell_area.get_width() - strip));
  // The toolkit's text cell makes the entry and keeps its editing behaviour (commit,
  // cancel on focus loss); the row edits in it as an InlineTextView.
  auto* textClass = GTK_CELL_RENDERER_CLASS(g_type_class_peek(GTK_TYPE_CELL_RENDERER_TEXT));
  GtkCellEditable* made =
      textClass->start_editing(GTK_CELL_RENDERER(gobj()), event, widget.gobj(), path.c_str(), background_area.gobj(),
                               area.gobj(), static_cast<GtkCellRendererState>(flags));
  // The text cell returns null when it is not editable, and no editing starts.
  if (!made) return nullptr;
  return Gtk::manage(new InlineTextView(GTK_ENTRY(made)));
}
