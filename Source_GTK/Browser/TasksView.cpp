/*
 * Draws the running background tasks as a list of rows that stays current while they progress.
 * SKTasksPanel supplies the records and calls back through the SKTasksTableView interface;
 * ReloadTable then refreshes the existing rows, or rebuilds them when their number has changed. A
 * TaskRow measures its wrapped text with the same helpers for its height request and for drawing,
 * so the two agree at a given width. The panel exists from setupConnections until
 * handleWindowWillClose, and without it the view shows no rows and ignores double-clicks.
 * TasksTabBox puts the view into a scroller under a title strip.
 */
#include "Source_GTK/Browser/TasksView.h"

#include <atkmm/object.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>

#include "Source_GTK/Framework/SKGuard.h"
#include "Source_GTK/Framework/SKTheme.h"

// ---- TaskRow ----

namespace {
constexpr int kRowHeight = 30;
constexpr double kTextInset = 40;  // the square's column and the margins
}  // namespace

// The row is painted rather than built of labels, so its text is given to the accessible object
// for assistive tools to find.
TaskRow::TaskRow(const SKTaskInfo& info) : m_info(info) {
  set_size_request(-1, kRowHeight);
  set_name("TaskRow");
  get_accessible()->set_name(info.text);
}

void TaskRow::setTaskInfo(const SKTaskInfo& info) {
  // Compared before m_info is overwritten; a new text may wrap onto another number of lines and so
  // need another height.
  const bool resize = info.text != m_info.text;
  m_info = info;
  get_accessible()->set_name(info.text);
  if (resize) queue_resize();
  queue_draw();
}

Glib::RefPtr<Pango::Layout> TaskRow::textLayout(int width) const {
  Glib::RefPtr<Pango::Layout> text = const_cast<TaskRow*>(this)->create_pango_layout(m_info.text);
  Pango::FontDescription font;
  font.set_size(10 * PANGO_SCALE);
  text->set_font_description(font);
  // A row 100 wide leaves 60 for the text. At 30 the result would be -10, and a negative width
  // tells Pango not to wrap at all, hence the minimum of 1.
  text->set_width(static_cast<int>(std::max(1.0, width - kTextInset) * PANGO_SCALE));
  text->set_wrap(Pango::WRAP_WORD_CHAR);
  return text;
}

// Gives the amount by which the text reaches below the place where the bars start in a one-line
// row. If the bars started at 18 and the text were 32 high, the row would grow by 14. Without bars
// the row's own height of 30 is the limit.
int TaskRow::extraHeight(const Glib::RefPtr<Pango::Layout>& text) const {
  if (text->get_line_count() <= 1) return 0;
  // The lines below the first push the one-line row's bars under the last line.
  const SKTaskRowLayout one = SKTaskLayoutRow(0, 0, 100, kRowHeight, m_info.barPercentages);
  const double barsTop = one.bars.empty() ? kRowHeight : one.bars.front().y;
  int width = 0, height = 0;
  text->get_pixel_size(width, height);
  return std::max(0, static_cast<int>(std::ceil(height - barsTop)));
}

int TaskRow::heightForWidth(int width) const { return kRowHeight + extraHeight(textLayout(width)); }

// Makes GTK settle the width first and then ask for the height that the wrapped text needs at it.
Gtk::SizeRequestMode TaskRow::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void TaskRow::get_preferred_width_vfunc(int& minimum, int& natural) const {
  // The pane's width decides; the text wraps to it.
  minimum = natural = 0;
}

void TaskRow::get_preferred_height_vfunc(int& minimum, int& natural) const { minimum = natural = kRowHeight; }

void TaskRow::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  minimum = natural = heightForWidth(width);
}

bool TaskRow::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  Glib::RefPtr<Pango::Layout> text = textLayout(static_cast<int>(w));
  const int extra = extraHeight(text);
  // The one-line row's layout, moved down under the extra lines; the square stays centred.
  SKTaskRowLayout layout = SKTaskLayoutRow(0, extra, w, std::max(0.0, h - extra), m_info.barPercentages);
  // The layout was computed for the part below the extra lines, so the square is placed again over
  // the full height: a row 44 high puts it at y 10.
  layout.statusSquare.y = h / 2 - 12;
  double red = 0, green = 0, blue = 0;
  SKTaskStatusRGB(m_info.statusColor, &red, &green, &blue);
  cr->set_source_rgb(red, green, blue);
  cr->rectangle(layout.statusSquare.x, layout.statusSquare.y, layout.statusSquare.width, layout.statusSquare.height);
  cr->fill();
  auto themed = [&cr](const char* key, double r, double g, double b) {
    if (const SKColor* c = SKTheme::ColorFor(key)) cr->set_source_rgba(c->red, c->green, c->blue, c->alpha);
    else cr->set_source_rgb(r, g, b);
  };
  // Gtk::ListBox wraps an appended widget in a ListBoxRow, so the parent knows whether this row is
  // selected.
  auto* listRow = dynamic_cast<Gtk::ListBoxRow*>(get_parent());
  themed(listRow && listRow->is_selected() ? "TasksSelectedText" : "TasksText", 0.1, 0.1, 0.1);
  cr->move_to(layout.text.x, 0);
  text->show_in_cairo_context(cr);
  for (size_t j = 0; j < layout.bars.size(); ++j) {
    const SKTaskRowRect& bar = layout.bars[j];
    themed("TasksProgressBarFill", 0.3, 0.5, 0.9);
    cr->rectangle(bar.x, bar.y, layout.barFillWidths[j], bar.height);
    cr->fill();
    if (!layout.outlineBars) continue;
    themed("TasksProgressBarOutline", 0.4, 0.4, 0.4);
    cr->set_line_width(1);
    cr->rectangle(bar.x + 0.5, bar.y + 0.5, std::max(0.0, bar.width - 1), std::max(0.0, bar.height - 1));
    cr->stroke();
  }
  return true;
}

// ---- TasksView ----

TasksView::TasksView() {
  set_name("tasksView");
  // The rows lie on the pane's colour; a chosen row shows only in its text colour.
  get_style_context()->add_class("sk-tasks");
  // With this off, row_activated comes from a double-click and a single click just selects.
  set_activate_on_single_click(false);
  signal_row_selected().connect([this](Gtk::ListBoxRow*) { queue_draw(); });
  signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
    if (m_panel && row) SK_GUARD("TasksView::doubleClick", [&] { m_panel->DoubleClick(row->get_index()); });
  });
}

TasksView::~TasksView() { handleWindowWillClose(); }

void TasksView::setupConnections() {
  if (!m_panel) m_panel = std::make_unique<SKTasksPanel>(this);
  m_panel->ReloadData();
}

void TasksView::handleWindowWillClose() {
  // The panel was given a pointer to this view, so it is told and dropped while the view is still
  // whole. A later call, such as the destructor's, finds no panel and does nothing.
  if (m_panel) m_panel->WindowWillClose();
  m_panel.reset();
}

int TasksView::RowCount() const { return static_cast<int>(const_cast<TasksView*>(this)->get_children().size()); }

TaskRow* TasksView::RowView(int row) const {
  Gtk::ListBoxRow* item = const_cast<TasksView*>(this)->get_row_at_index(row);
  return item ? dynamic_cast<TaskRow*>(item->get_child()) : nullptr;
}

// get_toplevel returns the topmost ancestor even when that is no window, hence the second test.
bool TasksView::HasWindow() { return m_panel && get_toplevel() && get_toplevel()->get_is_toplevel(); }

void TasksView::ReloadTable() {
  const int rows = m_panel ? m_panel->NumberOfRows() : 0;
  // Progress arrives ten times a second: the rows stay (a double-click needs both
  // presses on the same row) and are only redrawn while their number holds.
  if (rows == RowCount()) {
    for (int row = 0; row < rows; ++row) {
      const SKTaskInfo* info = m_panel->RowAt(row);
      // A missing record is shown as an empty SKTaskInfo, so the number of rows still matches the
      // panel's.
      if (TaskRow* view = RowView(row)) view->setTaskInfo(info ? *info : SKTaskInfo());
    }
    return;
  }
  // get_children returns a list of its own, so removing rows does not disturb the loop.
  for (Gtk::Widget* child : get_children()) {
    remove(*child);
    delete child;
  }
  for (int row = 0; row < rows; ++row) {
    const SKTaskInfo* info = m_panel->RowAt(row);
    auto* cell = Gtk::manage(new TaskRow(info ? *info : SKTaskInfo()));
    // The ListBoxRow that GTK adds around the cell is what RowView steps through to reach the
    // TaskRow.
    append(*cell);
    cell->show();
  }
}

// ---- TasksTabBox ----

namespace {
constexpr int kTasksStrip = 21;
}

TasksTabBox::TasksTabBox(const std::string& title) : NavigatorTabBox(title) {
  set_name("tasksTabBox");
  // Many tasks scroll; they never push the window's splits apart.
  scrollView().set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scrollView().add(m_tasksView);
  show_all_children();
}

void TasksTabBox::get_preferred_width_vfunc(int& minimum, int& natural) const {
  const_cast<TasksTabBox*>(this)->scrollView().get_preferred_width(minimum, natural);
}

void TasksTabBox::get_preferred_height_vfunc(int& minimum, int& natural) const {
  const_cast<TasksTabBox*>(this)->scrollView().get_preferred_height(minimum, natural);
  // The strip adds to the height alone: a scroll view asking for 100 makes the box ask for 121.
  minimum += kTasksStrip;
  natural += kTasksStrip;
}
