/*
 * Draws notebook tabs as custom label widgets and keeps them in step with the notebook that holds
 * them. A bar attaches itself to one notebook under an object-data key, listens to its signals and
 * repaints the cells; a cell finds the bar through its parent and shares its style. Without a
 * style a cell draws just a close button and a title. During a drag one static pointer names the
 * dragged cell, so the bar under the pointer, which may be a different one, can switch the drag
 * image between tab and page picture.
 */
#include "Source_GTK/Framework/SKTabBar.h"

#include <gdkmm/general.h>
#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

#include "Source_GTK/Framework/SKGuard.h"

namespace {

constexpr char kBarKey[] = "sk-tab-bar";
constexpr char kStyleClass[] = "sk-tabstyle";
// The tab being dragged out of a bar, while the drag lasts.
SKTabCellView* s_draggedCell = nullptr;

// A picture of the page about 200 points wide, framed, for the drag image.
Cairo::RefPtr<Cairo::ImageSurface> PagePicture(Gtk::Widget& page) {
  // A page 800 by 600 is scaled by 0.25 to 200 by 150; one narrower than 200 keeps its size. A
  // page without an allocation gives a null picture, which BeginDragImages ignores.
  const int width = page.get_allocated_width(), height = page.get_allocated_height();
  if (width <= 0 || height <= 0) return {};
  const double scale = std::min(1.0, 200.0 / width);
  const int w = std::max(1, static_cast<int>(width * scale)), h = std::max(1, static_cast<int>(height * scale));
  auto picture = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
  auto cr = Cairo::Context::create(picture);
  cr->set_source_rgb(0.78, 0.78, 0.78);
  cr->paint();
  cr->save();
  cr->scale(scale, scale);
  gtk_widget_draw(GTK_WIDGET(page.gobj()), cr->cobj());
  cr->restore();
  cr->set_source_rgb(0, 0, 0);
  cr->set_line_width(1);
  // The half-pixel offset centres the one-pixel line on a pixel row, so the frame stays sharp.
  cr->rectangle(0.5, 0.5, w - 1, h - 1);
  cr->stroke();
  return picture;
}

// The notebook's own tab chrome is off: the cells draw the whole tab.
constexpr char kCSS[] =
    "notebook.sk-tabstyle > header { background: none; border: none; box-shadow: none; padding: 0; margin: 0; }\n"
    "notebook.sk-tabstyle > header.top > tabs { margin: 0 0 0 3px; }\n"
    "notebook.sk-tabstyle > header > tabs > tab, notebook.sk-tabstyle > header > tabs > tab:checked,\n"
    "notebook.sk-tabstyle > header > tabs > tab:hover {\n"
    "  padding: 0; margin: 0; border: none; background: none; box-shadow: none; outline: none;\n"
    "  min-height: 0; min-width: 0; }\n"
    "notebook.sk-tabstyle > header > tabs > arrow { min-height: 0; min-width: 0; padding: 0 3px; margin: 0;"
    " color: rgb(168,168,168); }\n";

}  // namespace

// A window that is active itself is key. One that is not, but has an active window directly
// transient for it, such as its dialog, is main. A widget outside any top-level window counts as
// inactive.
SKTabWindowState SKTabWindowStateOf(const Gtk::Widget& widget) {
  auto* top = dynamic_cast<const Gtk::Window*>(widget.get_toplevel());
  if (!top || !top->get_is_toplevel()) return SKTabWindowState::kInactive;
  if (top->is_active()) return SKTabWindowState::kKey;
  SKTabWindowState state = SKTabWindowState::kInactive;
  GList* windows = gtk_window_list_toplevels();
  for (GList* l = windows; l; l = l->next) {
    GtkWindow* window = GTK_WINDOW(l->data);
    if (gtk_window_get_transient_for(window) == top->gobj() && gtk_window_is_active(window))
      state = SKTabWindowState::kMain;
  }
  g_list_free(windows);
  return state;
}

// ---- SKTabCellView ----

SKTabCellView::SKTabCellView(Gtk::Widget& page, const std::string& title) : m_page(page), m_title(title) {
  // A drawing area does not ask for pointer events by itself; without this mask the hover and
  // close-button handlers would not run.
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::ENTER_NOTIFY_MASK |
             Gdk::LEAVE_NOTIFY_MASK);
  set_tooltip_text(title);
}

// A tab can be destroyed in the middle of its drag; the bars' drag handlers must not find a dead
// cell through the static pointer.
SKTabCellView::~SKTabCellView() {
  if (s_draggedCell == this) s_draggedCell = nullptr;
}

void SKTabCellView::SetTitle(const std::string& title) {
  if (title == m_title) return;
  m_title = title;
  set_tooltip_text(title);
  queue_resize();
}

void SKTabCellView::SetCountProvider(std::function<int()> provider) {
  m_countProvider = std::move(provider);
  RefreshCount();
}

// A missing provider or a negative count gives 0. An unchanged count returns early, so the bar's
// regular polling costs no new layout; a changed one asks for a resize because the count is part
// of what the style measures.
bool SKTabCellView::RefreshCount() {
  const int count = m_countProvider ? std::max(m_countProvider(), 0) : 0;
  if (count == m_count) return false;
  m_count = count;
  queue_resize();
  return true;
}

void SKTabCellView::SetEdited(bool edited) {
  if (edited == m_edited) return;
  m_edited = edited;
  queue_draw();
}

// Null while the cell has no parent or sits in the drag window, which CellState takes as the sign
// of a drag.
Gtk::Notebook* SKTabCellView::ParentNotebook() const {
  return dynamic_cast<Gtk::Notebook*>(const_cast<Gtk::Container*>(get_parent()));
}

// This is how a cell made by AppendTab first gets its style, and how one dropped into another
// notebook with a bar changes to the style there.
void SKTabCellView::on_parent_changed(Gtk::Widget* previous) {
  Gtk::DrawingArea::on_parent_changed(previous);
  // Keeps the style while the tab is dragged in the drag window.
  if (SKTabBar* bar = SKTabBar::ForNotebook(ParentNotebook())) TakeStyle(bar->Style());
}

void SKTabCellView::TakeStyle(const std::shared_ptr<SKTabStyle>& style) {
  m_style = style;
  queue_resize();
}

// Builds a fresh snapshot for measuring, hit testing and drawing alike, so selection and
// neighbours are read from the notebook each time and never stored in the cell.
SKTabCell SKTabCellView::CellState() const {
  SKTabCell cell;
  cell.frame = {0, 0, static_cast<double>(get_allocated_width()), static_cast<double>(get_allocated_height())};
  cell.title = m_title;
  cell.count = m_count;
  cell.edited = m_edited;
  cell.highlighted = m_hover;
  cell.closeButtonOver = m_closeOver;
  // The button looks pressed only while the pointer is over it, which shows that letting go
  // elsewhere will not close the tab.
  cell.closeButtonPressed = m_closePressed && m_closeOver;
  if (Gtk::Notebook* notebook = ParentNotebook()) {
    const int page = notebook->page_num(m_page);
    const int current = notebook->get_current_page();
    cell.selected = page >= 0 && page == current;
    // With tab 3 current, tab 2 gets this flag, as its right neighbour is the selected one.
    if (page >= 0 && page + 1 == current) cell.stateFlags |= SKTabCell::kRightNeighbourSelectedFlag;
  } else {
    // In the drag window: the dragged tab is the selected one.
    cell.selected = true;
  }
  if (cell.selected) cell.stateFlags |= SKTabCell::kSelectedFlag;
  return cell;
}

SKTabRect SKTabCellView::CloseButtonRect() const {
  if (m_style) return m_style->CloseButtonRectForTabCell(CellState());
  return {4, (get_allocated_height() - 16) / 2.0, 16, 16};
}

bool SKTabCellView::InCloseButton(double x, double y) const {
  const SKTabRect r = CloseButtonRect();
  // The right and bottom edges are exclusive, and an empty rectangle is never hit.
  return !r.IsEmpty() && x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// The notebook lays tabs out at their minimum and scrolls when they do not fit,
// so the tab asks for its desired width, kept between the minimum and the cap.
int SKTabCellView::TabWidth() const {
  if (m_style) {
    const SKTabCell cell = CellState();
    const double least = m_style->MinimumWidthOfTabCell(cell);
    // The upper bound is raised to the style's minimum when that exceeds the cap, because
    // std::clamp needs a lower bound no greater than the upper one.
    return static_cast<int>(
        std::clamp(m_style->DesiredWidthOfTabCell(cell), least, std::max<double>(least, SKTabBar::kMaxCellWidth)));
  }
  auto layout = const_cast<SKTabCellView*>(this)->create_pango_layout(m_title);
  int width = 0, height = 0;
  layout->get_pixel_size(width, height);
  // Button 16, gap 4, text and a margin of 4: a text 100 wide asks for 124, while one 20 wide
  // would ask for 44 and is raised to 50.
  return std::clamp(16 + 4 + width + 4, 16 + 4 + 30, SKTabBar::kMaxCellWidth);
}

void SKTabCellView::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = TabWidth();
  // While the page picture is the image, the cell grows to hold it. Since this depends on
  // m_showPicture, whoever changes that flag must queue a resize.
  if (m_showPicture && m_pagePicture) minimum = natural = std::max(natural, m_pagePicture->get_width());
}

void SKTabCellView::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = m_style ? static_cast<int>(m_style->TabCellHeight()) : 22;
  if (m_showPicture && m_pagePicture) minimum = natural = std::max(natural, m_pagePicture->get_height());
}

void SKTabCellView::DrawTab(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!m_style) return DrawPlain(cr);
  SKTabCell cell = CellState();
  if (IsDragging()) {
    // The drag image keeps the tab's own size when it grows for the picture.
    cell.frame = {0, 0, static_cast<double>(TabWidth()), m_style->TabCellHeight()};
  }
  m_style->DrawTabCell(cr->cobj(), cell, SKTabWindowStateOf(*this));
}

bool SKTabCellView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  SK_GUARD("SKTabCellView::drawWithFrame", [&] {
    if (!IsDragging()) return DrawTab(cr);
    const double weight = PictureWeight();
    // The tab is drawn into a group first, so that it fades as one image; fading its background,
    // title and button separately would let each show through the next.
    if (weight < 1) {
      cr->push_group();
      DrawTab(cr);
      cr->pop_group_to_source();
      cr->paint_with_alpha(1 - weight);
    }
    if (weight > 0) {
      cr->set_source(m_pagePicture, 0, 0);
      cr->paint_with_alpha(weight);
    }
  });
  return true;
}

// A null picture starts neither the fade nor its timer. The picture is taken once, so later
// changes of the page do not show in the drag image.
void SKTabCellView::BeginDragImages(Cairo::RefPtr<Cairo::ImageSurface> pagePicture) {
  if (!pagePicture) return;
  m_pagePicture = pagePicture;
  m_showPicture = false;
  m_fade.reset();
  // Redraws while the fade runs; the animation itself calls nobody.
  m_fadeTick = Glib::signal_timeout().connect(
      [this] {
        // Returning true keeps the 20 ms timer going between fades; EndDragImages is what stops
        // it.
        if (m_fade && m_fade->IsAnimating()) queue_draw();
        return true;
      },
      20);
}

// Drops the picture and queues a resize, since the cell may still have the picture's size when it
// lands back in a notebook.
void SKTabCellView::EndDragImages() {
  m_fadeTick.disconnect();
  m_fade.reset();
  m_pagePicture.clear();
  m_showPicture = false;
  queue_resize();
}

void SKTabCellView::SetDragOverTabBar(bool over) {
  // Equal values mean there is something to change: over a bar with the picture showing, or away
  // from it with the tab showing. Repeated motion events with the same answer stop here and do not
  // restart the fade.
  if (!IsDragging() || over != m_showPicture) return;
  // The new fade starts where the old one stood, so a switch midway reverses it.
  const double shown = m_fade ? std::clamp<double>(m_fade->CurrentProgress(), 0, 1) : 1;
  m_fade = std::make_unique<SKAnimation>(0.25);
  // If a fade to the picture is at 0.3, the reverse fade begins at 0.7; PictureWeight then gives 1
  // - 0.7 = 0.3 again, so the image does not jump. With no earlier fade it begins at 0.
  m_fade->SetCurrentProgress(static_cast<float>(1 - shown));
  m_fade->StartAnimation();
  m_showPicture = !over;
  queue_resize();
}

double SKTabCellView::PictureWeight() {
  const double progress = m_fade ? std::clamp<double>(m_fade->CurrentProgress(), 0, 1) : 1;
  // The progress runs towards whichever image is wanted, so it is the picture's weight in one
  // direction and the tab's in the other.
  return m_showPicture ? progress : 1 - progress;
}

// The notebook draws the tab; this is the close button and the title.
void SKTabCellView::DrawPlain(const Cairo::RefPtr<Cairo::Context>& cr) {
  const SKTabRect close = CloseButtonRect();
  auto icon = Gtk::IconTheme::get_default()->load_icon("window-close-symbolic", 16, Gtk::ICON_LOOKUP_FORCE_SIZE);
  if (icon) {
    Gdk::Cairo::set_source_pixbuf(cr, icon, close.x, close.y);
    cr->paint_with_alpha(m_closeOver ? 1.0 : 0.6);
  }
  auto layout = create_pango_layout(m_title);
  const int left = static_cast<int>(close.x + close.width + 4);
  // Pango reads a negative width as no limit, so a very narrow cell is held at 0. The width is set
  // before the layout is measured, so the height belongs to the shortened text.
  layout->set_width(std::max(get_allocated_width() - left - 4, 0) * PANGO_SCALE);
  layout->set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
  int width = 0, height = 0;
  layout->get_pixel_size(width, height);
  get_style_context()->render_layout(cr, left, (get_allocated_height() - height) / 2, layout);
}

bool SKTabCellView::on_button_press_event(GdkEventButton* event) {
  // Checking the type leaves out the extra events GDK sends for double and triple clicks. Without
  // a menu action a right click falls through and goes on to the notebook.
  if (event->type == GDK_BUTTON_PRESS && event->button == 3 && m_menuAction) return m_menuAction(event);
  if (event->type != GDK_BUTTON_PRESS || event->button != 1 || !InCloseButton(event->x, event->y)) {
    // Selecting and dragging the tab belong to the notebook.
    return false;
  }
  m_closePressed = m_closeOver = true;
  queue_draw();
  // Claiming the press keeps the notebook from selecting the tab or starting a drag from its close
  // button.
  return true;
}

bool SKTabCellView::on_button_release_event(GdkEventButton* event) {
  // Only a release that follows a press on the close button is taken; leaving the button before
  // letting go cancels the close.
  if (event->button != 1 || !m_closePressed) return false;
  m_closePressed = false;
  queue_draw();
  if (InCloseButton(event->x, event->y) && m_closeAction) {
    // The cell goes away with its tab: close after this event is done.
    auto action = m_closeAction;
    // The lambda holds its own copy of the action, so it does not need the cell when it runs.
    Glib::signal_idle().connect_once([action] { action(); });
  }
  return true;
}

bool SKTabCellView::on_motion_notify_event(GdkEventMotion* event) {
  const bool over = InCloseButton(event->x, event->y);
  // Redraws only when something visible changes. The hover test also catches a pointer that is
  // already inside without an enter event having set the flag.
  if (over != m_closeOver || !m_hover) {
    m_closeOver = over;
    m_hover = true;
    queue_draw();
  }
  // The notebook still needs the motion to notice that a drag begins.
  return false;
}

bool SKTabCellView::on_enter_notify_event(GdkEventCrossing* event) {
  m_hover = true;
  m_closeOver = InCloseButton(event->x, event->y);
  queue_draw();
  return false;
}

bool SKTabCellView::on_leave_notify_event(GdkEventCrossing* event) {
  // A grab (the notebook's drag, the close button held) is no leaving.
  if (event->mode != GDK_CROSSING_NORMAL) return false;
  m_hover = m_closeOver = false;
  queue_draw();
  return false;
}

// ---- SKTabBar ----

SKTabBar::SKTabBar(Gtk::Notebook& notebook) : m_notebook(notebook) {
  // A plain pointer that owns nothing; ForNotebook reads it and the destructor clears it.
  g_object_set_data(G_OBJECT(notebook.gobj()), kBarKey, this);
  notebook.set_scrollable(true);
  notebook.popup_enable();
  m_css = Gtk::CssProvider::create();
  m_css->load_from_data(kCSS);
  // One step above the application's priority, so these rules win over an application style sheet.
  notebook.get_style_context()->add_provider(m_css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  // Connected ahead of the notebook's own drawing, so the bar's background lies under the tabs.
  m_connections.push_back(notebook.signal_draw().connect(sigc::mem_fun(*this, &SKTabBar::DrawBackground), false));
  // The neighbour flags follow the page order and the selection.
  m_connections.push_back(notebook.signal_switch_page().connect([this](Gtk::Widget*, guint) { RedrawCells(); }));
  m_connections.push_back(notebook.signal_page_reordered().connect([this](Gtk::Widget*, guint) { RedrawCells(); }));
  m_connections.push_back(notebook.signal_page_added().connect([this](Gtk::Widget*, guint) { RedrawCells(); }));
  m_connections.push_back(notebook.signal_page_removed().connect([this](Gtk::Widget*, guint) { RedrawCells(); }));
  // Moving the notebook to another window changes whose activity the tabs must follow.
  m_connections.push_back(notebook.signal_hierarchy_changed().connect([this](Gtk::Widget*) { WatchToplevel(); }));
  // After the notebook's own handler has moved the tab into its drag window.
  m_connections.push_back(notebook.signal_drag_begin().connect([this](const Glib::RefPtr<Gdk::DragContext>&) {
    SK_GUARD("SKTabBar::dragBegan", [&] { DragBegan(); });
  }));
  m_connections.push_back(notebook.signal_drag_end().connect([this](const Glib::RefPtr<Gdk::DragContext>&) {
    SK_GUARD("SKTabBar::dragEnded", [&] { DragEnded(); });
  }));
  // Over any tab bar of the program the drag shows the tab; elsewhere the page.
  m_connections.push_back(notebook.signal_drag_motion().connect(
      [this](const Glib::RefPtr<Gdk::DragContext>&, int, int y, guint) {
        // The cell may come from another bar: the bar under the pointer judges by its own header
        // height. Returning false leaves the drop itself to the notebook.
        if (s_draggedCell) s_draggedCell->SetDragOverTabBar(y < HeaderBounds().height);
        return false;
      },
      false));
  m_connections.push_back(notebook.signal_drag_leave().connect([](const Glib::RefPtr<Gdk::DragContext>&, guint) {
    if (s_draggedCell) s_draggedCell->SetDragOverTabBar(false);
  }));
  // Counts are polled twice a second, because a count provider is only a function and cannot
  // report a change.
  m_countTimer = Glib::signal_timeout().connect(
      [this] {
        RefreshCounts();
        return true;
      },
      500);
  WatchToplevel();
}

// The notebook may still emit signals after this, so the timer and the connections go first; they
// would call into a destroyed bar.
SKTabBar::~SKTabBar() {
  m_countTimer.disconnect();
  m_activeWatch.disconnect();
  for (sigc::connection& connection : m_connections) connection.disconnect();
  // The provider holds no reference back; the notebook may outlive the bar briefly.
  m_notebook.get_style_context()->remove_provider(m_css);
  g_object_set_data(G_OBJECT(m_notebook.gobj()), kBarKey, nullptr);
}

// Null for a null notebook as well as for one without a bar, so the result of ParentNotebook can
// be passed in unchecked.
SKTabBar* SKTabBar::ForNotebook(const Gtk::Notebook* notebook) {
  return notebook ? static_cast<SKTabBar*>(g_object_get_data(G_OBJECT(notebook->gobj()), kBarKey)) : nullptr;
}

// Any name but SKTabStyle's own turns the style off. The CSS class goes with it, since that class
// hides the notebook's tab chrome, which plain cells need.
void SKTabBar::SetStyleNamed(const std::string& name) {
  auto context = m_notebook.get_style_context();
  if (name == SKTabStyle::Name()) {
    if (!m_style) m_style = std::make_shared<SKTabStyle>();
    context->add_class(kStyleClass);
  } else {
    m_style.reset();
    context->remove_class(kStyleClass);
  }
  for (int n = 0; n < m_notebook.get_n_pages(); ++n)
    if (Gtk::Widget* page = m_notebook.get_nth_page(n))
      if (SKTabCellView* cell = CellOf(m_notebook, *page)) cell->TakeStyle(m_style);
  // Called again with the same action just to renew the button's image for the new style. The
  // parameter is a copy, so moving it back into the member is harmless.
  if (m_addAction) SetAddTabAction(m_addAction);
  m_notebook.queue_resize();
}

std::string SKTabBar::StyleName() const { return m_style ? SKTabStyle::Name() : std::string(); }

SKTabCellView& SKTabBar::AppendTab(Gtk::Widget& page, const std::string& title) {
  auto* cell = Gtk::manage(new SKTabCellView(page, title));
  cell->show();
  // The notebook's pop-up menu can take a text only from a plain label, so a custom cell needs a
  // separate one.
  auto* menuLabel = Gtk::manage(new Gtk::Label(title));
  m_notebook.append_page(page, *cell, *menuLabel);
  m_notebook.set_tab_reorderable(page, true);
  return *cell;
}

// Null for a page whose tab label is some other widget, or that has none; callers skip such pages.
SKTabCellView* SKTabBar::CellOf(Gtk::Notebook& notebook, Gtk::Widget& page) {
  return dynamic_cast<SKTabCellView*>(notebook.get_tab_label(page));
}

void SKTabBar::SetTabTitle(Gtk::Widget& page, const std::string& title) {
  if (SKTabCellView* cell = CellOf(m_notebook, page)) cell->SetTitle(title);
  // The menu entry is a separate label, so a new title has to be set in both places.
  m_notebook.set_menu_label_text(page, title);
}

void SKTabBar::SetAddTabAction(std::function<void()> action) {
  m_addAction = std::move(action);
  // The button is built once; later calls replace only the action and the image. Its handlers read
  // m_addAction when they run, so they use the latest one.
  if (!m_addButton) {
    m_addButton = Gtk::manage(new Gtk::EventBox());
    m_addImage = Gtk::manage(new Gtk::Image());
    m_addButton->add(*m_addImage);
    // An image has no window to receive events, so the event box supplies one, which stays
    // invisible to let the bar's background through.
    m_addButton->set_visible_window(false);
    m_addButton->set_tooltip_text("New Tab");
    m_addButton->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK |
                            Gdk::LEAVE_NOTIFY_MASK);
    auto show = [this](SKTabStyle::Image role) {
      cairo_surface_t* image = m_style ? m_style->ImageFor(role) : nullptr;
      if (image) {
        // Passing false makes the wrapper take its own reference, so dropping it does not release
        // the one the style holds.
        m_addImage->set(Cairo::RefPtr<Cairo::Surface>(new Cairo::Surface(image, false)));
      } else {
        m_addImage->set_from_icon_name("list-add-symbolic", Gtk::ICON_SIZE_MENU);
      }
    };
    m_addButton->signal_enter_notify_event().connect([show](GdkEventCrossing*) {
      show(SKTabStyle::kAddTabButtonRollover);
      return false;
    });
    m_addButton->signal_leave_notify_event().connect([show](GdkEventCrossing*) {
      show(SKTabStyle::kAddTabButton);
      return false;
    });
    m_addButton->signal_button_press_event().connect([show](GdkEventButton* event) {
      if (event->button == 1) show(SKTabStyle::kAddTabButtonPressed);
      // Claims the left press so it does not reach the notebook.
      return event->button == 1;
    });
    m_addButton->signal_button_release_event().connect([this, show](GdkEventButton* event) {
      if (event->button != 1) return false;
      show(SKTabStyle::kAddTabButtonRollover);
      // The release arrives here even when the pointer has left the button in between, so the
      // position decides whether the click counts.
      const bool inside = event->x >= 0 && event->y >= 0 && event->x < m_addButton->get_allocated_width() &&
                          event->y < m_addButton->get_allocated_height();
      if (inside && m_addAction) SK_GUARD("SKTabBar::addTab", m_addAction);
      return true;
    });
    m_addButton->set_margin_start(4);
    m_addButton->set_margin_end(4);
    m_addButton->show_all();
    m_notebook.set_action_widget(m_addButton, Gtk::PACK_END);
  }
  cairo_surface_t* image = m_style ? m_style->ImageFor(SKTabStyle::kAddTabButton) : nullptr;
  if (image) m_addImage->set(Cairo::RefPtr<Cairo::Surface>(new Cairo::Surface(image, false)));
  else m_addImage->set_from_icon_name("list-add-symbolic", Gtk::ICON_SIZE_MENU);
}

void SKTabBar::RefreshCounts() {
  for (int n = 0; n < m_notebook.get_n_pages(); ++n)
    if (Gtk::Widget* page = m_notebook.get_nth_page(n))
      if (SKTabCellView* cell = CellOf(m_notebook, *page)) cell->RefreshCount();
}

void SKTabBar::DragBegan() {
  // Without a style the drag keeps the image GTK gives it, with no page picture.
  if (!m_style) return;
  for (int n = 0; n < m_notebook.get_n_pages(); ++n) {
    Gtk::Widget* page = m_notebook.get_nth_page(n);
    SKTabCellView* cell = page ? CellOf(m_notebook, *page) : nullptr;
    // The dragged tab's cell sits in the notebook's drag window.
    if (!cell || cell->get_parent() == &m_notebook) continue;
    // Set before the images begin, because the motion and leave handlers reach the cell only
    // through this pointer.
    s_draggedCell = cell;
    cell->BeginDragImages(PagePicture(*page));
    return;
  }
}

void SKTabBar::DragEnded() {
  // The tab may have been dropped into another bar: the cell lives on there.
  if (s_draggedCell) s_draggedCell->EndDragImages();
  s_draggedCell = nullptr;
}

void SKTabBar::RedrawCells() {
  for (int n = 0; n < m_notebook.get_n_pages(); ++n)
    if (Gtk::Widget* page = m_notebook.get_nth_page(n))
      if (Gtk::Widget* label = m_notebook.get_tab_label(*page)) label->queue_draw();
  m_notebook.queue_draw();
}

// Drops the old watch before looking for the new window, so one bar never follows two. A notebook
// taken out of its window watches nothing until it is placed again.
void SKTabBar::WatchToplevel() {
  m_activeWatch.disconnect();
  auto* top = dynamic_cast<Gtk::Window*>(m_notebook.get_toplevel());
  if (!top || !top->get_is_toplevel()) return;
  m_activeWatch = top->property_is_active().signal_changed().connect([this] {
    RedrawCells();
    // A dialog of the window takes the focus just after the window loses it.
    Glib::signal_idle().connect_once(sigc::mem_fun(*this, &SKTabBar::RedrawCells));
  });
}

SKTabRect SKTabBar::HeaderBounds() const {
  const Gtk::Allocation bar = m_notebook.get_allocation();
  double height = 0;
  const int current = m_notebook.get_current_page();
  // The header's height is the distance from the notebook's top to the current page's: a page at y
  // 58 in a notebook at y 30 gives 28. With no page, or before layout, the style's cell height
  // serves, and without a style the height is 0.
  if (Gtk::Widget* page = current >= 0 ? m_notebook.get_nth_page(current) : nullptr)
    height = page->get_allocation().get_y() - bar.get_y();
  if (height <= 0 && m_style) height = m_style->TabCellHeight();
  return {0, 0, static_cast<double>(bar.get_width()), height};
}

bool SKTabBar::DrawBackground(const Cairo::RefPtr<Cairo::Context>& cr) {
  // With no style or hidden tabs nothing is painted here, and GTK's own look remains.
  if (!m_style || !m_notebook.get_show_tabs()) return false;
  SK_GUARD("SKTabBar::drawTabBar", [&] {
    SKTabBarState bar;
    bar.bounds = HeaderBounds();
    bar.orientation = SKTabStyle::kHorizontal;
    // The cells are the tabs' label widgets, which draw themselves.
    cr->save();
    m_style->DrawTabBar(cr->cobj(), bar, bar.bounds, SKTabWindowStateOf(m_notebook));
    cr->restore();
  });
  // False in every case, so the notebook goes on to draw its tabs and page over the background.
  return false;
}
