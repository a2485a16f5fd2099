#include "Source_GTK/Framework/SKThemedViews.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/layout.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/window.h>

#include <cmath>
#include <cstdio>

#include "Foundation/StringUtils.h"
#include "Source_GTK/Framework/SKGradientTheme.h"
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

namespace {
constexpr const char* kCornerKey = "sk-table-corner-view";
}

SKTableCornerView::SKTableCornerView(const std::string& themeKey) : m_themeKey(themeKey) { set_no_show_all(true); }

SKTableCornerView::~SKTableCornerView() {
  if (m_table) g_object_remove_weak_pointer(G_OBJECT(m_table), reinterpret_cast<gpointer*>(&m_table));
  if (m_scroller) g_object_remove_weak_pointer(G_OBJECT(m_scroller), reinterpret_cast<gpointer*>(&m_scroller));
}

Gtk::ScrolledWindow* SKTableCornerView::Scroller() const {
  return m_scroller ? Glib::wrap(GTK_SCROLLED_WINDOW(m_scroller)) : nullptr;
}

Gtk::Overlay* SKTableCornerView::OverlayParent() { return dynamic_cast<Gtk::Overlay*>(get_parent()); }

void SKTableCornerView::SetThemeKey(const std::string& themeKey) {
  m_themeKey = themeKey;
  queue_draw();
}

const char* SKTableCornerView::KeyForLook(bool useLightUITheme) {
  return useLightUITheme ? kGradientThemeKey : SKThemeRegistry::kThemeKey;
}

const SKTheme& SKTableCornerView::ThemeForKey(const std::string& key) {
  if (key == kGradientThemeKey) {
    if (auto* registered = dynamic_cast<SKGradientTheme*>(SKThemeRegistry::Lookup(SKThemeRegistry::kDefaultKey)))
      return *registered;
    static const SKGradientTheme builtIn;
    return builtIn;
  }
  if (SKTheme* registered = SKThemeRegistry::Lookup(key)) return *registered;
  if (SKTheme* own = SKThemeRegistry::Lookup(SKThemeRegistry::kThemeKey)) return *own;
  static const SKTheme builtIn(false);
  return builtIn;
}

SKTableCornerView* SKTableCornerView::Of(Gtk::TreeView& table) {
  return static_cast<SKTableCornerView*>(g_object_get_data(G_OBJECT(table.gobj()), kCornerKey));
}

SKTableCornerView* SKTableCornerView::Attach(Gtk::TreeView& table, const std::string& themeKey) {
  if (SKTableCornerView* existing = Of(table)) {
    existing->SetThemeKey(themeKey);
    return existing;
  }
  auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(table.get_parent());
  if (!scroller) return nullptr;
  // Only lists in boxes and single-child containers get a corner.
  Gtk::Container* parent = scroller->get_parent();
  if (!dynamic_cast<Gtk::Box*>(parent) && !dynamic_cast<Gtk::Bin*>(parent)) return nullptr;
  auto* overlay = Gtk::manage(new Gtk::Overlay());
  // The overlay takes the scroller's place and packing; the scroller is kept alive across the move.
  g_object_ref(scroller->gobj());
  if (!SKReplaceInParent(*scroller, *overlay)) {
    g_object_unref(scroller->gobj());
    delete overlay;
    return nullptr;
  }
  overlay->add(*scroller);
  g_object_unref(scroller->gobj());
  auto* corner = Gtk::manage(new SKTableCornerView(themeKey));
  corner->m_table = GTK_WIDGET(table.gobj());
  corner->m_scroller = GTK_WIDGET(scroller->gobj());
  g_object_add_weak_pointer(G_OBJECT(corner->m_table), reinterpret_cast<gpointer*>(&corner->m_table));
  g_object_add_weak_pointer(G_OBJECT(corner->m_scroller), reinterpret_cast<gpointer*>(&corner->m_scroller));
  overlay->add_overlay(*corner);
  overlay->set_visible(scroller->get_visible());
  // A scroller drawn over the list has no column beside the header to close.
  scroller->set_overlay_scrolling(false);
  overlay->signal_get_child_position().connect(sigc::mem_fun(*corner, &SKTableCornerView::Place), false);
  scroller->signal_size_allocate().connect(sigc::hide(sigc::mem_fun(*corner, &SKTableCornerView::Follow)), true);
  g_object_set_data(G_OBJECT(table.gobj()), kCornerKey, corner);
  return corner;
}

int SKTableCornerView::HeaderHeight() const {
  if (!m_table || !gtk_tree_view_get_headers_visible(GTK_TREE_VIEW(m_table)) || !gtk_widget_get_realized(m_table))
    return 0;
  int x = 0, y = 0;
  gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(m_table), 0, 0, &x, &y);
  return std::max(0, y);
}

bool SKTableCornerView::FollowNeeded(bool& shown) const {
  Gtk::ScrolledWindow* scroller = Scroller();
  Gtk::Scrollbar* scrollbar = scroller ? scroller->get_vscrollbar() : nullptr;
  if (!scrollbar) return false;
  shown = HeaderHeight() > 0 && scrollbar->get_visible() && scrollbar->get_child_visible();
  return get_visible() != shown;
}

void SKTableCornerView::Follow() {
  bool shown = false;
  if (m_followPending || !FollowNeeded(shown)) return;
  // Changed after this layout pass, which is still allocating the scroller.
  m_followPending = true;
  Glib::signal_idle().connect_once(sigc::mem_fun(*this, &SKTableCornerView::ApplyFollow));
}

void SKTableCornerView::ApplyFollow() {
  m_followPending = false;
  bool shown = false;
  if (FollowNeeded(shown)) set_visible(shown);
}

bool SKTableCornerView::Place(Gtk::Widget* child, Gdk::Rectangle& where) {
  Gtk::ScrolledWindow* scroller = Scroller();
  Gtk::Overlay* overlay = OverlayParent();
  if (child != this || !scroller || !overlay) return false;
  // The scroller leaves the header's height free above it (the list's border).
  Gtk::Scrollbar* scrollbar = scroller->get_vscrollbar();
  const int header = HeaderHeight();
  int x = 0, y = 0;
  if (scrollbar && header > 0 && scrollbar->translate_coordinates(*overlay, 0, 0, x, y))
    where = Gdk::Rectangle(x, y - header, std::max(1, scrollbar->get_allocated_width()), header);
  else
    where = Gdk::Rectangle(0, 0, 1, 1);
  return true;
}

bool SKTableCornerView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const SKGradient fill = ThemeForKey(m_themeKey).TableHeaderFill();
  const double height = get_allocated_height();
  auto gradient = Cairo::LinearGradient::create(0, 0, 0, height);
  gradient->add_color_stop_rgba(0, fill.start.red, fill.start.green, fill.start.blue, fill.start.alpha);
  gradient->add_color_stop_rgba(1, fill.end.red, fill.end.green, fill.end.blue, fill.end.alpha);
  cr->rectangle(0, 0, get_allocated_width(), height);
  cr->set_source(gradient);
  cr->fill();
  return true;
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

void SKTextViewFrame::SetFrameSize(int width, int height) {
  m_width = width;
  m_height = height;
  set_size_request(width, height);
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

std::string SKThemeCSSColor(const char* key, const char* fallback) {
  const SKColor* c = SKTheme::ColorFor(key);
  if (!c) return fallback;
  char text[64];
  std::snprintf(text, sizeof text, "rgba(%d,%d,%d,%.3f)", static_cast<int>(c->red * 255 + 0.5),
                static_cast<int>(c->green * 255 + 0.5), static_cast<int>(c->blue * 255 + 0.5), c->alpha);
  return text;
}

SKTextViewFrame* SKMakeTextViewIntoTextField(SKTextView& view) {
  auto* fixed = dynamic_cast<Gtk::Fixed*>(view.get_parent());
  if (!fixed) return nullptr;
  int w = -1, h = -1;
  view.get_size_request(w, h);
  if (w < 0) w = view.get_allocated_width();
  if (h < 0) h = view.get_allocated_height();
  auto* frame = Gtk::manage(new SKTextViewFrame(w, h));
  // The clip: no scrollers and no background; it follows the insertion point.
  auto* clip = Gtk::manage(new Gtk::ScrolledWindow());
  clip->set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_EXTERNAL);
  clip->set_shadow_type(Gtk::SHADOW_NONE);
  clip->get_style_context()->add_class("sk-field-clip");
  // The frame takes the view's place; the view is kept alive across the move.
  g_object_ref(view.gobj());
  SKReplaceInParent(view, *frame);
  view.set_size_request(-1, -1);
  clip->add(view);
  g_object_unref(view.gobj());
  frame->put(*clip, 0, 0);
  frame->SetInset(3, 2);

  view.SetFieldEditor(true);
  view.set_editable(true);
  view.set_wrap_mode(Gtk::WRAP_NONE);
  view.set_justification(Gtk::JUSTIFY_LEFT);
  view.set_accepts_tab(false);
  view.set_left_margin(0);
  view.set_top_margin(3);
  view.get_style_context()->add_class("sk-field-text");
  auto css = Gtk::CssProvider::create();
  css->load_from_data("scrolledwindow.sk-field-clip { background: transparent; }\n"
                      "textview.sk-field-text, textview.sk-field-text text { background: transparent; color: " +
                      SKThemeCSSColor("TextViewText", "black") + "; caret-color: " +
                      SKThemeCSSColor("InsertionPoint", "black") + "; font-size: 12px; }\n"
                      "textview.sk-field-text text selection { background-color: " +
                      SKThemeCSSColor("SelectedTextViewBackground", "#3875d7") + "; color: " +
                      SKThemeCSSColor("SelectedTextViewText", "white") + "; }\n");
  view.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  clip->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  frame->show_all();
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
