/*
 * Implements the boxes, lists, scrollers and labels that the program lays out or paints itself.
 * The plain layout functions give frames with y running up, and SKFlipRect turns them into GTK's
 * y-down space. SKBoxContainer keeps its children under slot numbers: on each allocation it asks
 * the subclass's frameForSlot for their frames, and on each draw it calls drawBox before the
 * children are painted. Named colours are looked up in the registered theme while drawing, so a
 * redraw is enough to pick up a changed table.
 */
#include "Source_GTK/Framework/SKThemedBoxes.h"

#include <glibmm/main.h>
#include <gtkmm/window.h>
#include <pango/pangocairo.h>

#include <algorithm>

#include "Foundation/DrawingFunctions.h"
#include "Settings/CPreferences.h"
#include "Settings/SKNotificationCenter.h"
#include "Settings/SettingsTable.h"
#include "Source_GTK/Framework/CWnd.h"
#include "Source_GTK/Framework/FavoritesNavigatorPrefsDialog.h"
#include "Source_GTK/Framework/SKGradientTheme.h"
#include "Source_GTK/Framework/SKGuard.h"

namespace {

constexpr double kFavoritesStrip = 22;
constexpr double kNavigatorStrip = 21;
constexpr double kScrollerWidth = 17;

// Slot numbers have a meaning within one box class, so both lists start at 0.
enum : int { kScrollSlot = 0, kCornerSlot = 1 };
enum : int { kGallerySlot = 0, kVerticalSlot = 1, kHorizontalSlot = 2 };

// An unknown name or a missing theme leaves the source as it was, and the next fill or stroke uses
// the colour set before.
void SetColor(const Cairo::RefPtr<Cairo::Context>& cr, const char* name) {
  const SKColor* c = SKTheme::ColorFor(name);
  if (c) cr->set_source_rgba(c->red, c->green, c->blue, c->alpha);
}

void FillRect(const Cairo::RefPtr<Cairo::Context>& cr, SKBoxRect r, const char* name) {
  SetColor(cr, name);
  cr->rectangle(r.x, r.y, r.width, r.height);
  cr->fill();
}

// Text with its layout's top-left at (x, y), y-down.
void DrawText(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, double x, double y, double width,
              double points, bool bold, bool centred, bool ellipsize = false) {
  // The text is painted in the context's current source, so callers set the colour first.
  PangoLayout* layout = pango_cairo_create_layout(cr->cobj());
  PangoFontDescription* font = pango_font_description_from_string("Sans");
  // Pango counts in units of 1/PANGO_SCALE, 1024 to the point: 11 points become 11264.
  pango_font_description_set_size(font, static_cast<int>(points * PANGO_SCALE));
  if (bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
  pango_layout_set_font_description(layout, font);
  // The layout has taken its own copy of the description.
  pango_font_description_free(font);
  pango_layout_set_text(layout, text.c_str(), -1);
  // The width gives centring its reference. Text that is wider wraps onto further lines unless
  // ellipsize is set.
  pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
  if (ellipsize) pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  pango_layout_set_alignment(layout, centred ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT);
  cr->move_to(x, y);
  pango_cairo_show_layout(cr->cobj(), layout);
  g_object_unref(layout);
}

// The title strip, its shadow line and its title, in the box's y-down space.
void DrawTabStrip(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double strip, bool shadowLine,
                  const std::string& title, double textDrop, bool centred = false) {
  FillRect(cr, {0, 0, w, h}, "PanelBackground");
  // The strip lies at the top of the y-up box, so its flipped y is h - ((h - strip) + strip) = 0.
  FillRect(cr, SKFlipRect({0, h - strip, w, strip}, h), "TabBoxBackground");
  if (shadowLine) {
    // Saved so that the missing antialiasing and the line width do not reach the title below.
    cr->save();
    cr->set_antialias(Cairo::ANTIALIAS_NONE);
    cr->set_line_width(1);
    // Cairo has no shadows: the line's shadow is the line again, 1.5 lower, in the shadow colour.
    const double lineY = SKFlipRect({0, h - 1, 0, 0}, h).y;
    // lineY comes out as h - ((h - 1) + 0) = 1, so the shadow runs at 2.5. It goes first and the
    // line is drawn over it; both start and end one unit outside the box, which hides their ends.
    SetColor(cr, "TabBoxShadow");
    cr->move_to(-1, lineY + 1.5);
    cr->line_to(w + 1, lineY + 1.5);
    cr->stroke();
    SetColor(cr, "TabBoxBackground");
    cr->move_to(-1, lineY);
    cr->line_to(w + 1, lineY);
    cr->stroke();
    cr->restore();
  }
  if (title.empty()) return;
  // The flipped y is strip + textDrop - 21: 6 for the favorites box (22 and 5), 3 for the
  // navigator (21 and 3) and 5 for the archive box (22 and 4). The foreground copy goes one pixel
  // higher, over the background copy, which gives the embossed look.
  const SKBoxRect text = SKFlipRect({centred ? 0.0 : 8.0, h - strip - textDrop, w, 21}, h);
  SetColor(cr, "TabBoxTextBackground");
  DrawText(cr, title, text.x, text.y, w, 11, false, centred);
  SetColor(cr, "TabBoxTextForeground");
  DrawText(cr, title, text.x, text.y - 1, w, 11, false, centred);
}

}  // namespace

// The flip is its own inverse. In a box 100 high a frame at y 0 with height 78 moves to y 22, and
// flipping that gives 0 again.
SKBoxRect SKFlipRect(SKBoxRect r, double boxHeight) { return {r.x, boxHeight - (r.y + r.height), r.width, r.height}; }

// Frames are y-up. A 200 by 100 box gives the scroll view {0, 0, 200, 78} and the corner view
// {135, 78, 65, 22}, which after the flip sits in the strip at the top right. A box lower than the
// strip leaves the scroll view no height.
SKTabBoxLayout FavoritesTabBoxLayout(double width, double height) {
  return {{0, 0, width, std::max(0.0, height - kFavoritesStrip)}, {width - 65, height - kFavoritesStrip, 65, 22}};
}

// The corner frame is 4 higher than the strip and ends 4 short of the right edge. Its flipped y is
// therefore -4, which SKBoxContainer::on_size_allocate cuts back to 0.
SKTabBoxLayout NavigatorTabBoxLayout(double width, double height) {
  return {{0, 0, width, std::max(0.0, height - kNavigatorStrip)}, {width - 59, height - kNavigatorStrip, 55, 25}};
}

// Side by side, the gallery scrolls vertically with its scroller at the right; otherwise it
// scrolls horizontally with the scroller at the bottom. Both scrollers get a frame, but one is
// marked as shown. With h = 100 in the second case the flipped gallery covers y 1 to 83 and the
// scroller 83 to 100, so one pixel stays free at the top.
SKGalleryLayout GalleryContainerLayout(double w, double h, bool sideBySide) {
  SKGalleryLayout l;
  if (sideBySide) {
    l.galleryView = {0, 0, w - kScrollerWidth, h - 1};
    l.galleryVertical = true;
    l.verticalScroller = {w - kScrollerWidth, 0, kScrollerWidth, h - 1};
    l.verticalShown = true;
    l.horizontalScroller = {0, h - kScrollerWidth, w, kScrollerWidth};
  } else {
    l.galleryView = {0, kScrollerWidth, w, h - 18};
    l.verticalScroller = {w - kScrollerWidth, 0, kScrollerWidth, h};
    l.horizontalScroller = {0, 0, w, kScrollerWidth};
    l.horizontalShown = true;
  }
  return l;
}

// Without a parent there is nothing to align with, so the frame is left of the origin and has no
// height.
SKBoxRect PreviewControlsScrollerFrame(bool hasSuperview, double superWidth, double superHeight) {
  if (!hasSuperview) return {-kScrollerWidth, 0, kScrollerWidth, 0};
  return {superWidth - kScrollerWidth, 0, kScrollerWidth, superHeight};
}

// ---- BackgroundBorderScrollView ----

BackgroundBorderScrollView::BackgroundBorderScrollView() {
  set_shadow_type(Gtk::SHADOW_IN);
  set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
}

// The name is stored, not the colour; on_draw looks it up each time.
void BackgroundBorderScrollView::setBackgroundColor(const std::string& themeColorName) {
  m_background = themeColorName;
  queue_draw();
}

bool BackgroundBorderScrollView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  FillRect(cr, {0, 0, w, h}, m_background.c_str());
  const bool drawn = Gtk::ScrolledWindow::on_draw(cr);
  // Drawn after the base class, so that the outermost pixels of its sunken frame disappear under
  // the background colour.
  SetColor(cr, m_background.c_str());
  cr->set_line_width(1);
  // The half-pixel inset centres the 1-wide line on the edge pixels, so it fills exactly one row
  // or column of them.
  cr->rectangle(0.5, 0.5, w - 1, h - 1);
  cr->stroke();
  return drawn;
}

// ---- SKBoxContainer ----

SKBoxContainer::SKBoxContainer() { set_has_window(false); }

// Unparenting drops the reference each remaining child's set_parent took.
SKBoxContainer::~SKBoxContainer() {
  for (Child& child : m_children) child.widget->unparent();
  m_children.clear();
}

// The slot decides the child's frame at every allocation. The child must not have a parent yet, as
// GTK refuses a second one, and two children in one slot get the same frame.
void SKBoxContainer::place(Gtk::Widget& child, int slot) {
  m_children.push_back({&child, slot, {}});
  child.set_parent(*this);
}

// The frame is the one of the last allocation, y-down, relative to the box and already cut to it.
// It is empty before the first allocation and for a widget that is not in the box.
SKBoxRect SKBoxContainer::childFrame(const Gtk::Widget& child) const {
  for (const Child& c : m_children)
    if (c.widget == &child) return c.frame;
  return {};
}

// A child that comes through add() gets the next number as its slot. In a NavigatorTabBox, which
// holds its scroll view from the start, the first one added therefore lands in slot 1, the corner.
void SKBoxContainer::on_add(Gtk::Widget* child) {
  if (child) place(*child, static_cast<int>(m_children.size()));
}

void SKBoxContainer::on_remove(Gtk::Widget* child) {
  auto it = std::find_if(m_children.begin(), m_children.end(), [child](const Child& c) { return c.widget == child; });
  if (it == m_children.end()) return;
  // Asked before unparent, which may drop the last reference and free the child.
  const bool visible = child->get_visible();
  // Taken off the list first, so that a walk started by unparent no longer meets the child.
  m_children.erase(it);
  child->unparent();
  if (visible) queue_resize();
}

// The flag for internal children is ignored: the box has none, so forall and foreach visit the
// same widgets.
void SKBoxContainer::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  // A callback may remove the child it is given.
  std::vector<Gtk::Widget*> widgets;
  for (const Child& c : m_children) widgets.push_back(c.widget);
  for (Gtk::Widget* widget : widgets) callback(widget->gobj(), data);
}

GType SKBoxContainer::child_type_vfunc() const { return Gtk::Widget::get_type(); }

// The children's wishes do not count here: the box may shrink to nothing and its frames come from
// the room it is given.
void SKBoxContainer::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = 0;
  natural = 100;
}

void SKBoxContainer::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = 0;
  natural = 100;
}

void SKBoxContainer::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  const double w = allocation.get_width(), h = allocation.get_height();
  for (Child& c : m_children) {
    c.frame = SKFlipRect(frameForSlot(c.slot, w, h), h);
    // A child that reaches past the box (the navigator's pop-up is 25 high in a 21
    // high strip) is cut to it, so that it never covers the pane above.
    const double top = std::max(0.0, c.frame.y), bottom = std::min(h, c.frame.y + c.frame.height);
    // For the navigator's pop-up the flipped frame runs from -4 to 21, so top is 0, bottom is 21
    // and the height becomes 21. The frame is stored for hidden children too, as the visibility
    // test comes after this.
    c.frame.height = std::max(0.0, bottom - top);
    c.frame.y = top;
    if (!c.widget->get_visible()) continue;
    // Children measure before they are placed, as GTK asks.
    int minimum = 0, natural = 0;
    c.widget->get_preferred_width(minimum, natural);
    c.widget->get_preferred_height(minimum, natural);
    // The box has no window of its own, so its children are placed in the coordinates of the
    // window it shares and its own origin is added. Sizes are raised to 1 because GTK does not
    // accept an empty allocation.
    Gtk::Allocation a(allocation.get_x() + static_cast<int>(c.frame.x), allocation.get_y() + static_cast<int>(c.frame.y),
                      std::max(1, static_cast<int>(c.frame.width)), std::max(1, static_cast<int>(c.frame.height)));
    c.widget->size_allocate(a);
    // A child whose frame is empty got a size of 1 above and is kept off the screen here. Its own
    // visible flag stays as it was, so it returns when the box grows.
    c.widget->set_child_visible(c.frame.width > 0 && c.frame.height > 0);
  }
}

bool SKBoxContainer::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  SK_GUARD("SKBoxContainer::drawRect", [&] {
    // The save and restore keep colours and line settings made by drawBox away from the children,
    // which are painted over it afterwards.
    cr->save();
    drawBox(cr, get_allocated_width(), get_allocated_height());
    cr->restore();
  });
  return Gtk::Container::on_draw(cr);
}

// ---- Tab boxes ----

SKPaneTabBox::SKPaneTabBox(const char* name, const std::string& title) : m_title(title) {
  set_name(name);
  m_scrollView.setBackgroundColor("PanelBackground");
  place(m_scrollView, kScrollSlot);
}

void SKPaneTabBox::setTitle(const std::string& title) {
  m_title = title;
  queue_draw();
}

FavoritesTabBox::FavoritesTabBox(const std::string& title) : SKPaneTabBox("FavoritesTabBox", title) {
  place(m_cornerView, kCornerSlot);
}

SKBoxRect FavoritesTabBox::frameForSlot(int slot, double width, double height) {
  const SKTabBoxLayout l = FavoritesTabBoxLayout(width, height);
  return slot == kScrollSlot ? l.scrollView : l.cornerView;
}

void FavoritesTabBox::drawBox(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) {
  DrawTabStrip(cr, width, height, kFavoritesStrip, true, m_title, 5);
}

NavigatorTabBox::NavigatorTabBox(const std::string& title) : SKPaneTabBox("NavigatorTabBox", title) {}

// The pop-up takes the slot that FavoritesTabBox gives to its own corner view.
void NavigatorTabBox::setSortPopup(Gtk::Widget& popup) { place(popup, kCornerSlot); }

SKBoxRect NavigatorTabBox::frameForSlot(int slot, double width, double height) {
  const SKTabBoxLayout l = NavigatorTabBoxLayout(width, height);
  return slot == kScrollSlot ? l.scrollView : l.cornerView;
}

void NavigatorTabBox::drawBox(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) {
  DrawTabStrip(cr, width, height, kNavigatorStrip, false, m_title, 3);
}

// ---- The archive windows' box ----

ArchiveTabBox::ArchiveTabBox(const std::string& title) : m_title(title) {
  set_name("ArchiveTabBox");
}

void ArchiveTabBox::setContent(Gtk::Widget& content) { place(content, kScrollSlot); }

void ArchiveTabBox::setTitle(const std::string& title) {
  m_title = title;
  queue_draw();
}

// The slot is ignored: whatever is placed here gets all the room below the title strip.
SKBoxRect ArchiveTabBox::frameForSlot(int, double width, double height) {
  return {0, 0, width, std::max(0.0, height - kFavoritesStrip)};
}

void ArchiveTabBox::on_size_allocate(Gtk::Allocation& allocation) {
  SKBoxContainer::on_size_allocate(allocation);
  // The flip changes neither width nor height, so the unflipped frame will do. A 300 by 222 box
  // reports 300 by 200 to the handler, after the content has been placed, and does so on every
  // allocation, even at an unchanged size.
  const SKBoxRect content = frameForSlot(kScrollSlot, allocation.get_width(), allocation.get_height());
  if (m_handler) m_handler->OnWindowResize(nullptr, static_cast<int>(content.width), static_cast<int>(content.height));
  queue_draw();
}

void ArchiveTabBox::drawBox(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) {
  DrawTabStrip(cr, width, height, kFavoritesStrip, true, m_title, 4, true);
}

// ---- The bordered fill ----

BorderFillContainer::BorderFillContainer() {
  // Without a visible window the box paints straight onto its parent's.
  set_visible_window(false);
  set_name("BorderFillContainer");
}

// The pointer is kept, not the colours, so they must live as long as the box shows them. Null
// makes the box draw nothing of its own.
void BorderFillContainer::setRepresentedObject(const SKBorderFillColors* colors) {
  m_colors = colors;
  queue_draw();
}

void BorderFillContainer::drawBox(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) const {
  if (!m_colors) return;
  // Red is in bits 24-31, green in 16-23 and blue in 0-7; bits 8-15 are skipped. 0xFF800040 gives
  // red 1, green 128/255 and blue 64/255.
  auto packed = [&](uint32_t c) {
    cr->set_source_rgba(((c >> 24) & 255) / 255.0, ((c >> 16) & 255) / 255.0, (c & 255) / 255.0, 1);
  };
  packed(m_colors->fill);
  cr->rectangle(0, 0, w, h);
  cr->fill();
  packed(m_colors->border);
  cr->set_line_width(1);
  cr->rectangle(0.5, 0.5, std::max(0.0, w - 1), std::max(0.0, h - 1));
  cr->stroke();
}

bool BorderFillContainer::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  SK_GUARD("BorderFillContainer::drawRect", [&] { drawBox(cr, get_allocated_width(), get_allocated_height()); });
  return Gtk::EventBox::on_draw(cr);
}

// ---- The list without highlight ----

NoHilightTableView::NoHilightTableView() {
  set_name("NoHilightTableView");
  // Nothing is ever chosen in it, so nothing shows as chosen.
  get_selection()->set_mode(Gtk::SELECTION_NONE);
  get_style_context()->add_class("sk-nohilight");
  set_can_focus(false);
}

// This is vertical padding: appendTextColumn passes it as the y value and keeps the renderer's own
// x padding.
int NoHilightTableView::CellPadding(int column) {
  if (column == 0) return 3;
  return column == 2 || column == 3 ? 4 : 0;
}

void NoHilightTableView::appendTextColumn(const std::string& title,
                                          const Gtk::TreeModelColumn<Glib::ustring>& column) {
  // append_column answers the new number of columns, so the first call gives 1 and index 0.
  const int index = append_column(title, column) - 1;
  Gtk::TreeViewColumn* added = get_column(index);
  if (!added) return;
  for (Gtk::CellRenderer* cell : added->get_cells()) {
    cell->property_cell_background_set() = false;
    cell->set_padding(cell->property_xpad(), CellPadding(index));
  }
}

// ---- Filled bins ----

SKFilledBin::SKFilledBin(const std::string& themeColorName) : m_themeColor(themeColorName) {
  set_visible_window(false);
}

// Leaves the theme name empty, which is what marks the colour as a fixed one.
SKFilledBin::SKFilledBin(double greyLevel) : m_color{greyLevel, greyLevel, greyLevel, 1} { set_visible_window(false); }

void SKFilledBin::setBackgroundShade(double level) { setBackgroundColor({level, level, level, 1}); }

void SKFilledBin::setBackgroundColor(const SKColor& color) {
  // With the name gone the box no longer follows the theme, and backgroundColor answers m_color.
  m_themeColor.clear();
  m_color = color;
  queue_draw();
}

SKColor SKFilledBin::backgroundColor() const {
  if (m_themeColor.empty()) return m_color;
  const SKColor* c = SKTheme::ColorFor(m_themeColor);
  // Opaque black stands in for a name the theme lacks. on_draw tests for that case beforehand and
  // does not paint it.
  return c ? *c : SKColor{};
}

bool SKFilledBin::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // Without a theme (before start-up registers one) the toolkit's background stays.
  if (!m_themeColor.empty() && !SKTheme::ColorFor(m_themeColor)) return Gtk::EventBox::on_draw(cr);
  const SKColor c = backgroundColor();
  cr->set_source_rgba(c.red, c.green, c.blue, c.alpha);
  cr->paint();
  return Gtk::EventBox::on_draw(cr);
}

// The layout is made on the first call and belongs to this container through manage and add. Later
// calls answer the same one, with the children already positioned in it.
Gtk::Layout& ArchiveScrolledContainer::holdPositionedChildren() {
  if (!m_positioned) {
    m_positioned = Gtk::manage(new Gtk::Layout());
    add(*m_positioned);
    m_positioned->show();
  }
  return *m_positioned;
}

void ArchiveScrolledContainer::setContentSize(int width, int height) {
  Gtk::Layout& area = holdPositionedChildren();
  // Negative sizes become 0 before the cast, since -1 as an unsigned value would be 4294967295.
  area.set_size(static_cast<guint>(std::max(0, width)), static_cast<guint>(std::max(0, height)));
  // A layout asks for no room; the scroll view learns the height from here.
  area.set_size_request(-1, std::max(0, height));
}

FavNavColorBox::FavNavColorBox() : SKFilledBin("PanelBackground") {
  // The callback holds this, so the observer has to be removed before the box goes; the destructor
  // sees to that.
  m_observer = SKNotificationCenter::AddObserver(VTFavoritesNavigatorColorsChanged, [this](const std::string&) {
    SK_GUARD("FavNavColorBox::handleColorsChanged", [&] { handleColorsChanged(); });
  });
  // The box is in no window yet while it is being constructed, so the window is looked up whenever
  // the hierarchy changes.
  signal_hierarchy_changed().connect([this](Gtk::Widget*) { watchWindow(); });
  // This call counts as well, so m_colorChanges has been raised once before a notification
  // arrives.
  handleColorsChanged();
}

FavNavColorBox::~FavNavColorBox() { handleWindowWillClose(); }

void FavNavColorBox::handleColorsChanged() {
  ++m_colorChanges;
  queue_draw();
}

// Runs when the window hides and again from the destructor. Setting m_observer to 0 makes the
// second run harmless, and watchWindow does not register the observer anew.
void FavNavColorBox::handleWindowWillClose() {
  if (m_observer) SKNotificationCenter::RemoveObserver(m_observer);
  m_observer = 0;
  m_windowHide.disconnect();
}

void FavNavColorBox::watchWindow() {
  m_windowHide.disconnect();
  // Outside a window get_toplevel answers the topmost widget there is; the cast then gives null
  // and no signal is connected.
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  // A closed window's box hears nothing more.
  if (window) m_windowHide = window->signal_hide().connect([this] { handleWindowWillClose(); });
}

// ---- The preview's gallery ----

PreviewControlsScroller::PreviewControlsScroller() : Gtk::Scrollbar(Glib::RefPtr<Gtk::Adjustment>(), Gtk::ORIENTATION_VERTICAL) {
  // Bound to the program's own theme in both looks.
  get_style_context()->add_class(kSKThemeKeyedClass);
}

PreviewControlsScroller::~PreviewControlsScroller() {
  // Both callbacks hold this, so neither may stay connected past the scroller's life.
  m_changed.disconnect();
  m_idle.disconnect();
}

void PreviewControlsScroller::follow(const Glib::RefPtr<Gtk::Adjustment>& adjustment) {
  m_changed.disconnect();
  set_adjustment(adjustment);
  // Keeps a show_all on a parent from bringing back a scroller that was hidden because everything
  // fits.
  set_no_show_all(true);
  if (adjustment) m_changed = adjustment->signal_changed().connect([this] { updateVisibilityLater(); });
  updateVisibilityLater();
}

bool PreviewControlsScroller::contentOverflows() const {
  auto a = const_cast<PreviewControlsScroller*>(this)->get_adjustment();
  // The half unit absorbs rounding: with a page of 100, a range of 100.4 counts as fitting and one
  // of 101 overflows.
  return a && a->get_upper() - a->get_lower() > a->get_page_size() + 0.5;
}

// The adjustment can change in the middle of a layout pass, and showing or hiding a widget asks
// for another one, so the change waits for the idle loop. Several changes before that share one
// callback; returning false ends it, and the next change can queue a new one.
void PreviewControlsScroller::updateVisibilityLater() {
  if (m_idle.connected()) return;
  m_idle = Glib::signal_idle().connect([this] {
    set_visible(contentOverflows());
    return false;
  });
}

void PreviewControlsScroller::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = static_cast<int>(kScrollerWidth);
}

// With a parent the given place is ignored and the scroller takes the parent's right edge at full
// height. In a windowless parent of 200 by 100 at (10, 20) it gets x 10 + 183 = 193, y 20, width
// 17 and height 100.
void PreviewControlsScroller::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Widget* parent = get_parent();
  Gtk::Allocation a = allocation;
  if (parent) {
    const Gtk::Allocation p = parent->get_allocation();
    const SKBoxRect f = PreviewControlsScrollerFrame(true, p.get_width(), p.get_height());
    const SKBoxRect down = SKFlipRect(f, p.get_height());
    // Windowless parents share their window's coordinates.
    const int originX = parent->get_has_window() ? 0 : p.get_x(), originY = parent->get_has_window() ? 0 : p.get_y();
    a = Gtk::Allocation(originX + static_cast<int>(down.x), originY + static_cast<int>(down.y),
                        static_cast<int>(f.width), std::max(1, static_cast<int>(f.height)));
  } else {
    a.set_width(static_cast<int>(kScrollerWidth));
  }
  Gtk::Scrollbar::on_size_allocate(a);
}

// Null outlets are stored but not placed, and on_size_allocate then lays out nothing. Each call
// places its widgets anew, so they must be without a parent.
void GalleryContainerView::setOutlets(Gtk::Widget* galleryView, Gtk::Scrollbar* verticalScroller,
                                      Gtk::Scrollbar* horizontalScroller, Gtk::Paned* splitView) {
  m_galleryView = galleryView;
  m_verticalScroller = verticalScroller;
  m_horizontalScroller = horizontalScroller;
  m_splitView = splitView;
  if (galleryView) place(*galleryView, kGallerySlot);
  if (verticalScroller) place(*verticalScroller, kVerticalSlot);
  if (horizontalScroller) place(*horizontalScroller, kHorizontalSlot);
  queue_resize();
}

void GalleryContainerView::setSplitView(Gtk::Paned* splitView) {
  m_splitView = splitView;
  queue_resize();
}

// Without a split view the answer is false, the layout with the horizontal scroller.
bool GalleryContainerView::sideBySide() const {
  // The Paned splits side by side when it runs horizontally.
  return m_splitView && m_splitView->get_orientation() == Gtk::ORIENTATION_HORIZONTAL;
}

SKBoxRect GalleryContainerView::frameForSlot(int slot, double width, double height) {
  const SKGalleryLayout l = GalleryContainerLayout(width, height, sideBySide());
  if (slot == kGallerySlot) return l.galleryView;
  return slot == kVerticalSlot ? l.verticalScroller : l.horizontalScroller;
}

void GalleryContainerView::on_size_allocate(Gtk::Allocation& allocation) {
  if (!m_galleryView || !m_verticalScroller || !m_horizontalScroller || !m_splitView) {
    set_allocation(allocation);
    return;
  }
  const SKGalleryLayout l = GalleryContainerLayout(allocation.get_width(), allocation.get_height(), sideBySide());
  // Visibility is settled before the base class runs, because that skips hidden children and a
  // scroller just shown would get no place in this pass.
  m_verticalScroller->set_visible(l.verticalShown);
  m_horizontalScroller->set_visible(l.horizontalShown);
  SKBoxContainer::on_size_allocate(allocation);
  // Told only of a change: a receiver that relays out must not start another pass.
  if (m_receiver && m_reported != int(l.galleryVertical)) {
    // Stored before the call, so an allocation started by the receiver finds the value already
    // reported.
    m_reported = int(l.galleryVertical);
    m_receiver(l.galleryVertical);
  }
}

void GalleryContainerView::drawBox(const Cairo::RefPtr<Cairo::Context>&, double, double) {}

// ---- Gradient boxes and the embossed label ----

CGradientBox::CGradientBox(const std::string& title, bool tabStyle) : m_title(title), m_tab(tabStyle) {
  set_visible_window(false);
}

void CGradientBox::setTitle(const std::string& title) {
  m_title = title;
  queue_draw();
}

void CGradientBox::drawBox(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) const {
  // The gradients run from their bottom edge up: draw them in a y-up space.
  cr->save();
  // Puts y 0 at the bottom edge. With h = 20 the tab gradient covers 5 to 19 in this space, which
  // is 1 to 15 from the top.
  cr->translate(0, h);
  cr->scale(1, -1);
  if (m_tab)
    DrawGradientRect(cr->cobj(), 0.5f, 1.0f, {0, h - 15, w, 14});
  else
    DrawGradientRect(cr->cobj(), 0.075f, 0.4f, {0, 0, w, h});
  // The text must come after this, or it would be drawn upside down.
  cr->restore();
  if (m_title.empty()) return;
  if (m_tab) {
    // The light copy goes first at y 2 and the black title over it at y 0, so the light edge shows
    // below the letters.
    cr->set_source_rgba(1, 1, 1, 0.5);
    DrawText(cr, m_title, 0, 1 + 1, w, 11, false, true);
    cr->set_source_rgba(0, 0, 0, 1);
    DrawText(cr, m_title, 0, 1 - 1, w, 11, false, true);
  } else {
    // The other way round from a tab: the background copy lies at y 1, above the title at y 3.
    SetColor(cr, "TabBoxTextBackground");
    DrawText(cr, m_title, 0, 2 - 1, w, 11, false, true);
    SetColor(cr, "TabBoxTextForeground");
    DrawText(cr, m_title, 0, 2 + 1, w, 11, false, true);
  }
}

bool CGradientBox::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  SK_GUARD("CGradientBox::drawRect", [&] { drawBox(cr, get_allocated_width(), get_allocated_height()); });
  return Gtk::EventBox::on_draw(cr);
}

CEmbossedTextField::CEmbossedTextField(const std::string& text, double pointSize)
    : m_text(text), m_pointSize(pointSize) {
  // The height is fixed at twice the point size, 26 for 13 points; the width is left to
  // get_preferred_width_vfunc.
  set_size_request(-1, static_cast<int>(pointSize * 2));
}

void CEmbossedTextField::setStringValue(const std::string& text) {
  m_text = text;
  queue_draw();
}

void CEmbossedTextField::get_preferred_width_vfunc(int& minimum, int& natural) const {
  auto layout = const_cast<CEmbossedTextField*>(this)->create_pango_layout(m_text);
  // Must be the same font as DrawText uses with bold set, or the measured width would not fit the
  // drawn text.
  Pango::FontDescription font("Sans");
  font.set_size(static_cast<int>(m_pointSize * PANGO_SCALE));
  font.set_weight(Pango::WEIGHT_BOLD);
  layout->set_font_description(font);
  int w = 0, h = 0;
  layout->get_pixel_size(w, h);
  natural = w + 1;
  // A shrinking label may go down to nothing, and on_draw then ends the text with an ellipsis. Any
  // other insists on its full width, so its text does not wrap.
  minimum = m_shrinks ? 0 : natural;
}

void CEmbossedTextField::setShrinks(bool shrinks) {
  m_shrinks = shrinks;
  queue_resize();
}

bool CEmbossedTextField::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  SK_GUARD("CEmbossedTextField::drawRect", [&] {
    const double w = get_allocated_width();
    cr->set_antialias(Cairo::ANTIALIAS_NONE);
    // The black copy lies one pixel lower and the mostly opaque white one is drawn over it.
    cr->set_source_rgba(0, 0, 0, 1);
    DrawText(cr, m_text, 0, 1, w, m_pointSize, true, false, m_shrinks);
    cr->set_source_rgba(1, 1, 1, 0.7);
    DrawText(cr, m_text, 0, 0, w, m_pointSize, true, false, m_shrinks);
  });
  // The label is complete, so the base class's drawing is not called.
  return true;
}

// These adjustments are placeholders: a scrolled window puts its own in their place when the view
// is added.
SKClipView::SKClipView() : Gtk::Viewport(Gtk::Adjustment::create(0, 0, 0), Gtk::Adjustment::create(0, 0, 0)) {}

namespace {

// A debugging switch set up outside the program.
struct ClipViewDebugSettings {
  bool frameClipViews = false;
};
constexpr SettingRow<ClipViewDebugSettings> kClipViewDebugRows[] = {
    {"SKFrameClipViews", SettingKind::Bool, false, &ClipViewDebugSettings::frameClipViews, kSettingReadOnly},
};
static_assert(SettingRowsAgree(kClipViewDebugRows), "a row's member or default is not of its kind");

}  // namespace

bool SKClipView::FramesClipViews() {
  return SettingsRows::LoadedRows(kClipViewDebugRows, CPreferences::GetPreferences()).frameClipViews;
}

SKClipView* SKClipView::ReplaceViewport(Gtk::ScrolledWindow& scroll, Gtk::Viewport& viewport) {
  auto* clip = Gtk::manage(new SKClipView());
  // Shadow type and child are read while the old viewport is still in the scroll view; removing it
  // below may free it.
  clip->set_shadow_type(viewport.get_shadow_type());
  Gtk::Widget* child = viewport.get_child();
  // The child outlives its move from one viewport to the other.
  if (child) {
    // This extra reference keeps the child alive while it has no parent. It is given back once the
    // new view holds the child.
    child->reference();
    viewport.remove();
  }
  scroll.remove();
  scroll.add(*clip);
  if (child) {
    clip->add(*child);
    child->unreference();
  }
  clip->show();
  return clip;
}

bool SKClipView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const bool handled = Gtk::Viewport::on_draw(cr);
  // The contents' window lies over the view window and is drawn after it, so the
  // frame goes on last, in the contents' pass, moved back to the widget's corner.
  Glib::RefPtr<Gdk::Window> view = get_view_window();
  Glib::RefPtr<Gdk::Window> bin = get_bin_window();
  // The windows exist only while the view is realized, and passes for other windows are left
  // alone.
  if (!view || !bin || !gtk_cairo_should_draw_window(cr->cobj(), bin->gobj())) return handled;
  int vx = 0, vy = 0, bx = 0, by = 0;
  view->get_position(vx, vy);
  bin->get_position(bx, by);
  cr->save();
  // Undoes the offsets of both windows. With the view window at (1, 1) and the contents scrolled
  // to (0, -40) the shift is (-1, 39), so the frame stays put while the contents scroll.
  cr->translate(-(vx + bx), -(vy + by));
  cr->set_source_rgb(1, 0, 0);
  cr->set_line_width(1);
  cr->rectangle(0.5, 0.5, std::max(0, get_allocated_width() - 1), std::max(0, get_allocated_height() - 1));
  cr->stroke();
  cr->restore();
  return handled;
}
