#include "Source_GTK/Browser/TasksView.h"

#include <atkmm/object.h>
#include <pangomm/layout.h>

#include <algorithm>

#include "Source_GTK/Framework/SKGuard.h"
#include "Source_GTK/Framework/SKTheme.h"

// ---- TaskRow ----

TaskRow::TaskRow(const SKTaskInfo& info) : m_info(info) {
  set_size_request(-1, 30);
  set_name("TaskRow");
  get_accessible()->set_name(info.text);
}

void TaskRow::setTaskInfo(const SKTaskInfo& info) {
  m_info = info;
  get_accessible()->set_name(info.text);
  queue_draw();
}

bool TaskRow::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  const SKTaskRowLayout layout = SKTaskLayoutRow(0, 0, w, h, m_info.barPercentages);
  double red = 0, green = 0, blue = 0;
  SKTaskStatusRGB(m_info.statusColor, &red, &green, &blue);
  cr->set_source_rgb(red, green, blue);
  cr->rectangle(layout.statusSquare.x, layout.statusSquare.y, layout.statusSquare.width, layout.statusSquare.height);
  cr->fill();
  auto themed = [&cr](const char* key, double r, double g, double b) {
    if (const SKColor* c = SKTheme::ColorFor(key)) cr->set_source_rgba(c->red, c->green, c->blue, c->alpha);
    else cr->set_source_rgb(r, g, b);
  };
  auto* listRow = dynamic_cast<Gtk::ListBoxRow*>(get_parent());
  themed(listRow && listRow->is_selected() ? "TasksSelectedText" : "TasksText", 0.1, 0.1, 0.1);
  Glib::RefPtr<Pango::Layout> text = create_pango_layout(m_info.text);
  Pango::FontDescription font;
  font.set_size(10 * PANGO_SCALE);
  text->set_font_description(font);
  text->set_width(static_cast<int>(std::max(0.0, layout.text.width) * PANGO_SCALE));
  text->set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
  cr->move_to(layout.text.x, layout.text.y);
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
  if (m_panel) m_panel->WindowWillClose();
  m_panel.reset();
}

int TasksView::RowCount() const { return static_cast<int>(const_cast<TasksView*>(this)->get_children().size()); }

TaskRow* TasksView::RowView(int row) const {
  Gtk::ListBoxRow* item = const_cast<TasksView*>(this)->get_row_at_index(row);
  return item ? dynamic_cast<TaskRow*>(item->get_child()) : nullptr;
}

bool TasksView::HasWindow() { return m_panel && get_toplevel() && get_toplevel()->get_is_toplevel(); }

void TasksView::ReloadTable() {
  const int rows = m_panel ? m_panel->NumberOfRows() : 0;
  // Progress arrives ten times a second: the rows stay (a double-click needs both
  // presses on the same row) and are only redrawn while their number holds.
  if (rows == RowCount()) {
    for (int row = 0; row < rows; ++row) {
      const SKTaskInfo* info = m_panel->RowAt(row);
      if (TaskRow* view = RowView(row)) view->setTaskInfo(info ? *info : SKTaskInfo());
    }
    return;
  }
  for (Gtk::Widget* child : get_children()) {
    remove(*child);
    delete child;
  }
  for (int row = 0; row < rows; ++row) {
    const SKTaskInfo* info = m_panel->RowAt(row);
    auto* cell = Gtk::manage(new TaskRow(info ? *info : SKTaskInfo()));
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
  minimum += kTasksStrip;
  natural += kTasksStrip;
}
