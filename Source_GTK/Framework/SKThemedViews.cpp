#include "Source_GTK/Framework/SKThemedViews.h"

#include <gtk/gtk.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/layout.h>
#include <gtkmm/window.h>

#include <cmath>
#include <cstdio>

#include "Foundation/StringUtils.h"
#include "Source_GTK/Framework/SKReplaceInParent.h"
#include "Source_GTK/Framework/SKTextWidgets.h"

SKTableView::SKTableView() { CommonInit(); }

SKTableView::SKTableView(BaseObjectType* object, const Glib::RefPtr<Gtk::Builder>&) : Gtk::TreeView(object) {
  CommonInit();
}

void SKTableView::CommonInit() {
  get_style_context()->add_class("sk-table-view");
  get_style_context()->add_class("sk-panel");
}

SKScrollView::SKScrollView() { get_style_context()->add_class("sk-scroll-view"); }

SKScrollView::SKScrollView(BaseObjectType* object, const Glib::RefPtr<Gtk::Builder>&) : Gtk::ScrolledWindow(object) {
  get_style_context()->add_class("sk-scroll-view");
}

SKTextViewFrame::SKTextViewFrame(int width, int height) : m_width(width), m_height(height) {
  set_has_window(false);
  set_size_request(width, height);
}

SKTextViewFrame::SKTextViewFrame() : m_width(-1), m_height(-1), m_follow(true) { set_has_window(false); }

void SKTextViewFrame::SetInset(double x, double y) {
  m_xInset = x;
  m_yInset = y;
  AdjustSubviewsToFrame();
}

void SKTextViewFrame::AdjustSubviewsToFrame() {
  if (m_follow) {
    queue_resize();
    return;
  }
  std::vector<Gtk::Widget*> children = get_children();
  std::optional<SKRectF> frame = InsetSubviewFrame(m_width, m_height, m_xInset, m_yInset, children.size());
  if (!frame) return;
  move(*children[0], static_cast<int>(frame->x), static_cast<int>(frame->y));
  children[0]->set_size_request(std::max(1, static_cast<int>(frame->width)), std::max(1, static_cast<int>(frame->height)));
}

bool SKTextViewFrame::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  SKFrameShapes shapes = TextFrameShapes(get_allocated_width(), get_allocated_height());
  const char* start = m_dark ? "TextViewFrameGradientStartDarkUI" : "TextViewFrameGradientStart";
  const char* end = m_dark ? "TextViewFrameGradientEndDarkUI" : "TextViewFrameGradientEnd";
  const SKColor* a = SKTheme::ColorFor(start);
  const SKColor* b = SKTheme::ColorFor(end);
  const SKRectF& g = shapes.gradient.rect;
  auto gradient = Cairo::LinearGradient::create(0, g.y, 0, g.y + g.height);
  gradient->add_color_stop_rgba(0, a ? a->red : 0.61, a ? a->green : 0.61, a ? a->blue : 0.61, a ? a->alpha : 1);
  gradient->add_color_stop_rgba(1, b ? b->red : 0.574, b ? b->green : 0.574, b ? b->blue : 0.574, b ? b->alpha : 1);
  SKRoundedRectPath(cr, shapes.gradient);
  cr->set_source(gradient);
  cr->fill();
  SKRoundedRectPath(cr, shapes.upperShadow);
  if (!ThemeSetSourceColor(cr->cobj(), m_dark ? "TextViewFrameUpperShadowDarkUI" : "TextViewFrameUpperShadow"))
    cr->set_source_rgb(0.18, 0.18, 0.18);
  cr->fill();
  SKRoundedRectPath(cr, shapes.background);
  if (!ThemeSetSourceColor(cr->cobj(), m_dark ? "TextViewBackgroundDarkUI" : "TextViewBackground"))
    cr->set_source_rgb(1, 1, 1);
  cr->fill();
  return Gtk::Fixed::on_draw(cr);
}

void SKTextViewFrame::on_size_allocate(Gtk::Allocation& allocation) {
  std::vector<Gtk::Widget*> children = get_children();
  std::optional<SKRectF> frame =
      m_follow ? InsetSubviewFrame(allocation.get_width(), allocation.get_height(), m_xInset, m_yInset, children.size())
               : std::nullopt;
  if (!frame) {
    Gtk::Fixed::on_size_allocate(allocation);
    return;
  }
  set_allocation(allocation);
  // Without a window of its own the child's place counts from the parent's window.
  Gtk::Allocation inner(allocation.get_x() + static_cast<int>(frame->x), allocation.get_y() + static_cast<int>(frame->y),
                        std::max(1, static_cast<int>(frame->width)), std::max(1, static_cast<int>(frame->height)));
  children[0]->size_allocate(inner);
}

bool SKTextViewFrame::FittedSize(bool horizontal, int& minimum, int& natural) const {
  std::vector<const Gtk::Widget*> children = get_children();
  if (!m_follow || children.size() != 1) return false;
  if (horizontal)
    children[0]->get_preferred_width(minimum, natural);
  else
    children[0]->get_preferred_height(minimum, natural);
  const int insets = 2 * static_cast<int>(std::ceil(horizontal ? m_xInset : m_yInset));
  minimum += insets;
  natural += insets;
  return true;
}

void SKTextViewFrame::get_preferred_width_vfunc(int& minimum, int& natural) const {
  if (!FittedSize(true, minimum, natural)) Gtk::Fixed::get_preferred_width_vfunc(minimum, natural);
}

void SKTextViewFrame::get_preferred_height_vfunc(int& minimum, int& natural) const {
  if (!FittedSize(false, minimum, natural)) Gtk::Fixed::get_preferred_height_vfunc(minimum, natural);
}

SKTextViewFrame* SKTextViewFrame::EmbedTextViewInFrame(Gtk::TextView& view, bool forceDarkUI) {
  return Embed(view, forceDarkUI);
}

SKTextViewFrame* SKTextViewFrame::EmbedTableViewInFrame(Gtk::TreeView& view) { return Embed(view, false); }

SKTextViewFrame* SKTextViewFrame::Embed(Gtk::Widget& view, bool dark) {
  auto* scroller = dynamic_cast<SKScrollView*>(view.get_parent());
  if (!scroller) return nullptr;
  if (auto* existing = dynamic_cast<SKTextViewFrame*>(scroller->get_parent())) return existing;
  Gtk::Widget* parent = scroller->get_parent();
  auto* fixed = dynamic_cast<Gtk::Fixed*>(parent);
  auto* layout = dynamic_cast<Gtk::Layout*>(parent);
  if (!fixed && !layout) return parent ? EmbedFollowingAllocation(*scroller, dark) : nullptr;
  int x = 0, y = 0, w = -1, h = -1;
  gtk_container_child_get(GTK_CONTAINER(parent->gobj()), GTK_WIDGET(scroller->gobj()), "x", &x, "y", &y, nullptr);
  scroller->get_size_request(w, h);
  if (w < 0) w = scroller->get_allocated_width();
  if (h < 0) h = scroller->get_allocated_height();
  auto* frame = Gtk::manage(new SKTextViewFrame(w, h));
  frame->SetDarkUI(dark);
  // The scroller is kept alive across the move.
  g_object_ref(scroller->gobj());
  if (fixed) {
    fixed->remove(*scroller);
    fixed->put(*frame, x, y);
  } else {
    layout->remove(*scroller);
    layout->put(*frame, x, y);
  }
  frame->put(*scroller, 1, 1);
  scroller->set_size_request(std::max(1, w - 2), std::max(1, h - 2));
  g_object_unref(scroller->gobj());
  frame->show();
  return frame;
}

SKTextViewFrame* SKTextViewFrame::EmbedFollowingAllocation(SKScrollView& scroller, bool dark) {
  auto* frame = Gtk::manage(new SKTextViewFrame());
  frame->SetDarkUI(dark);
  // The scroller is kept alive across the move.
  g_object_ref(scroller.gobj());
  const bool replaced = SKReplaceInParent(scroller, *frame);
  if (replaced) frame->put(scroller, 0, 0);
  g_object_unref(scroller.gobj());
  if (!replaced) {
    delete frame;
    return nullptr;
  }
  frame->show();
  return frame;
}

const char* SKDatePickerCell::HighlightColorKey(Gtk::Widget& picker) {
  auto* window = dynamic_cast<Gtk::Window*>(picker.get_toplevel());
  // A picker made of fields has the focus when one of them has it.
  Gtk::Widget* focus = window ? window->get_focus() : nullptr;
  bool focused = focus && (focus == &picker || focus->is_ancestor(picker));
  return DatePickerHighlightColorKey(focused, window && window->is_active());
}

std::string VTStringValue(const Gtk::Entry& field) { return field.get_text(); }

void SetVTStringValue(Gtk::Entry& field, const std::string& text) {
  std::string valid = text;
  SanitizeUTF8(valid);
  field.set_text(valid);
}

namespace {
constexpr const char* kTextColorKey = "sk-text-color";
}

void SetButtonTextColor(Gtk::Button& button, const SKColor& color) {
  auto* label = dynamic_cast<Gtk::Label*>(button.get_child());
  if (!label) return;
  auto* stored = new SKColor(color);
  g_object_set_data_full(G_OBJECT(button.gobj()), kTextColorKey, stored, [](gpointer p) { delete static_cast<SKColor*>(p); });
  char css[160];
  std::snprintf(css, sizeof css, "label { color: rgba(%d,%d,%d,%.3f); }", int(color.red * 255 + 0.5),
                int(color.green * 255 + 0.5), int(color.blue * 255 + 0.5), color.alpha);
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(css);
  label->get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

SKColor ButtonTextColor(Gtk::Button& button, bool* set) {
  if (auto* stored = static_cast<SKColor*>(g_object_get_data(G_OBJECT(button.gobj()), kTextColorKey))) {
    if (set) *set = true;
    return *stored;
  }
  if (set) *set = false;
  // The control text colour the theme gives the label.
  SKColor out;
  if (auto* label = dynamic_cast<Gtk::Label*>(button.get_child())) {
    Gdk::RGBA c = label->get_style_context()->get_color(label->get_style_context()->get_state());
    out = {c.get_red(), c.get_green(), c.get_blue(), c.get_alpha()};
  }
  return out;
}
