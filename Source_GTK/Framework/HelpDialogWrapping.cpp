#include "Source_GTK/Framework/HelpDialogWrapping.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>

namespace {

// The tool-tip font: the desktop's interface font, as GTK's tool tips use it.
Pango::FontDescription ToolTipFont() {
  gchar* name = nullptr;
  if (GtkSettings* settings = gtk_settings_get_default()) g_object_get(settings, "gtk-font-name", &name, nullptr);
  Pango::FontDescription font(name ? name : "Sans 10");
  g_free(name);
  return font;
}

void PutText(const std::string& text) {
  Glib::RefPtr<Pango::Layout> layout = SharedLayoutForWrappingForToolTips();
  layout->set_text(text);
}

void SetLayoutWidth(int width) {
  SharedLayoutForWrappingForToolTips()->set_width(width < 0 ? -1 : width * PANGO_SCALE);
}

unsigned LayoutLineCount() {
  Glib::RefPtr<Pango::Layout> layout = SharedLayoutForWrappingForToolTips();
  return layout->get_text().empty() ? 0 : static_cast<unsigned>(layout->get_line_count());
}

std::string JoinedLayoutLines() {
  Glib::RefPtr<Pango::Layout> layout = SharedLayoutForWrappingForToolTips();
  const Glib::ustring text = layout->get_text();
  if (text.empty()) return "";
  const std::string& bytes = text.raw();
  std::string joined;
  bool first = true;
  for (GSList* l = pango_layout_get_lines_readonly(layout->gobj()); l; l = l->next) {
    auto* line = static_cast<PangoLayoutLine*>(l->data);
    const size_t start = std::min(static_cast<size_t>(line->start_index), bytes.size());
    const size_t length = std::min(static_cast<size_t>(line->length), bytes.size() - start);
    if (!first) joined += '\n';
    joined += StringStrippedOfLineEndings(bytes.substr(start, length));
    first = false;
  }
  return joined;
}

int LayoutPixelHeight() {
  int width = 0, height = 0;
  SharedLayoutForWrappingForToolTips()->get_pixel_size(width, height);
  return SharedLayoutForWrappingForToolTips()->get_text().empty() ? 0 : height;
}

}  // namespace

Glib::RefPtr<Pango::Layout> SharedLayoutForWrappingForToolTips() {
  // Never released: tool tips are wrapped until the program ends.
  static auto* layout = new Glib::RefPtr<Pango::Layout>();
  if (!*layout) {
    PangoContext* context = nullptr;
    if (GdkScreen* screen = gdk_screen_get_default()) context = gdk_pango_context_get_for_screen(screen);
    if (!context) context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    *layout = Pango::Layout::create(Glib::wrap(context, false));
    (*layout)->set_font_description(ToolTipFont());
    (*layout)->set_wrap(Pango::WRAP_WORD_CHAR);
  }
  return *layout;
}

std::string StringWrappedForToolTipToPixelWidth(const std::string& text, unsigned width) {
  SetLayoutWidth(static_cast<int>(std::min(width, 100000u)));
  PutText(text);
  std::string wrapped = JoinedLayoutLines();
  PutText("");
  return wrapped;
}

std::string StringWrappedForToolTipToLineCount(const std::string& text, unsigned lineCount) {
  const double n = std::max(lineCount, 1u);
  PutText(text);
  int lower = 1, upper = 10000;
  unsigned linesLower = 0, linesUpper = 0;
  bool measuredLower = false, measuredUpper = false;
  while (lower < upper - 1) {
    double estimate;
    if (!measuredLower && !measuredUpper) {
      SetLayoutWidth(-1);
      int oneLine = 0, height = 0;
      SharedLayoutForWrappingForToolTips()->get_pixel_size(oneLine, height);
      estimate = oneLine / n;
    } else if (!measuredUpper) {
      estimate = linesLower / n * lower;
    } else if (!measuredLower) {
      estimate = linesUpper / n * upper;
    } else {
      estimate = (linesLower / n * lower + linesUpper / n * upper) / 2;
    }
    int width = static_cast<int>(estimate);
    if (width <= lower)
      width = lower + 1;
    else if (width >= upper)
      width = upper - 1;
    SetLayoutWidth(width);
    const unsigned lines = LayoutLineCount();
    if (lines > n) {
      lower = width;
      linesLower = lines;
      measuredLower = true;
    } else {
      upper = width;
      linesUpper = lines;
      measuredUpper = true;
    }
  }
  SetLayoutWidth(upper);
  std::string wrapped = JoinedLayoutLines();
  PutText("");
  return wrapped;
}

std::string StringWrappedForToolTipToWidthToHeightRatio(const std::string& text, float ratio) {
  PutText(text);
  int low = 10, high = 10000;
  while (low < high - 1) {
    int mid = (low + high) / 2;
    if (mid == low)
      mid = low + 1;
    else if (mid == high)
      mid -= 1;
    SetLayoutWidth(mid);
    const int height = LayoutPixelHeight();
    if (height == 0) {
      high = mid;
      continue;
    }
    if (ratio > static_cast<double>(mid) / height)
      low = mid;
    else
      high = mid;
  }
  SetLayoutWidth(high);
  return JoinedLayoutLines();
}

unsigned NumberOfLines(Gtk::TextView& view) {
  Glib::RefPtr<Gtk::TextBuffer> buffer = view.get_buffer();
  if (!buffer || buffer->size() == 0) return 0;
  Gtk::TextIter at = buffer->begin();
  unsigned count = 1;
  while (view.forward_display_line(at)) ++count;
  return count;
}

std::vector<std::string> Lines(Gtk::TextView& view) {
  std::vector<std::string> lines;
  Glib::RefPtr<Gtk::TextBuffer> buffer = view.get_buffer();
  if (!buffer || buffer->size() == 0) return lines;
  Gtk::TextIter start = buffer->begin();
  for (;;) {
    Gtk::TextIter next = start;
    const bool more = view.forward_display_line(next);
    if (!more) next = buffer->end();
    lines.push_back(StringStrippedOfLineEndings(buffer->get_text(start, next, true)));
    if (!more) break;
    start = next;
  }
  return lines;
}

std::string StringStrippedOfLineEndings(const std::string& text) {
  std::string stripped;
  stripped.reserve(text.size());
  for (char c : text)
    if (c != '\r' && c != '\n') stripped += c;
  return stripped;
}

void SetLineSpacingTo(Gtk::TextView& view, int points) {
  Glib::RefPtr<Gtk::TextBuffer> buffer = view.get_buffer();
  if (!buffer || buffer->size() == 0) return;
  Glib::RefPtr<Gtk::TextTag> tag = buffer->get_tag_table()->lookup("sk-line-spacing");
  if (!tag) tag = buffer->create_tag("sk-line-spacing");
  tag->property_pixels_inside_wrap() = points;
  tag->property_pixels_below_lines() = points;
  buffer->apply_tag(tag, buffer->begin(), buffer->end());
}
