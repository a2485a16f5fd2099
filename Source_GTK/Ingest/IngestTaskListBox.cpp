/*
 * Keeps the rows of a task list in a vector and mirrors just their ids into a one-column
 * Gtk::ListStore, so the tree view can select and scroll while text, status and percent are read
 * from the vector at drawing time. A row's place in the store equals its index in the vector;
 * adding and removing rebuild the store to keep that so, while changing a row asks for a redraw.
 * Rows may be added before a view is attached, because attaching fills the store from the vector.
 */
#include "Source_GTK/Ingest/IngestTaskListBox.h"

#include <gtkmm/treeviewcolumn.h>
#include <pangomm/layout.h>

#include <algorithm>

#include "Source_GTK/Framework/SKTheme.h"

namespace {

constexpr int kRowHeight = 36;

SKColor ThemeColor(const char* name, SKColor fallback) {
  const SKColor* color = SKTheme::ColorFor(name);
  return color ? *color : fallback;
}

// Draws from the fields the list sets before each row.
class TaskListBoxCell : public Gtk::CellRenderer {
 public:
  TaskListBoxCell() : Glib::ObjectBase(typeid(TaskListBoxCell)) {}
  int status = 0;
  unsigned percent = 0;
  std::string message;

 protected:
  void get_preferred_height_vfunc(Gtk::Widget&, int& minimum, int& natural) const override {
    minimum = natural = kRowHeight;
  }
  void get_preferred_width_vfunc(Gtk::Widget&, int& minimum, int& natural) const override {
    minimum = 100;
    natural = 300;
  }
  void render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget&, const Gdk::Rectangle&,
                    const Gdk::Rectangle& cell, Gtk::CellRendererState flags) override {
    DrawTaskListCell(cr, cell.get_x(), cell.get_y(), cell.get_width(), cell.get_height(), status, message, percent,
                     (flags & Gtk::CELL_RENDERER_SELECTED) != 0);
  }
};

}  // namespace

// For a row of 300 by 36 at 0,0 the middle is 18: the square covers 6 to 30, text and bar start at
// x 36 and are 260 wide, and the bar runs from 18 to 34. The text column stays in place when no
// square is drawn. A row too narrow for any text gets at most the square.
void DrawTaskListCell(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width, double height,
                      int status, const std::string& message, unsigned percent, bool highlighted) {
  cr->save();
  const double midY = y + height * 0.5;
  const double left = x + 4;
  if (status >= 1 && status <= 3) {
    static const SKColor squares[] = {{0.16, 0.72, 0.2, 1}, {0.86, 0.12, 0.12, 1}, {0.95, 0.8, 0.1, 1}};
    const SKColor& c = squares[status - 1];
    cr->set_source_rgba(c.red, c.green, c.blue, c.alpha);
    cr->rectangle(left, midY - 12, 24, 24);
    cr->fill();
  }
  const double tx = left + 24 + 8;
  const double tw = x + width - 4 - tx;
  if (tw > 0) {
    const SKColor text = highlighted ? ThemeColor("TableSelectedText", {1, 1, 1, 1}) : ThemeColor("TableText", {0, 0, 0, 1});
    Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create(cr);
    layout->set_font_description(Pango::FontDescription("Sans 10"));
    layout->set_text(message);
    layout->set_width(static_cast<int>(tw * PANGO_SCALE));
    layout->set_ellipsize(Pango::ELLIPSIZE_END);
    int textWidth = 0, textHeight = 0;
    layout->get_pixel_size(textWidth, textHeight);
    cr->set_source_rgba(text.red, text.green, text.blue, text.alpha);
    // The text ends one pixel above the middle, where the bar starts; text taller than that half
    // is held at the row's top edge instead of running into the row above.
    cr->move_to(tx, std::max(y, midY - textHeight - 1));
    layout->show_in_cairo_context(cr);

    const double barHeight = height * 0.5 - 2;
    if (barHeight > 0) {
      const double done = std::min(percent, 100u) / 100.0 * tw;
      cr->set_source_rgba(0.24, 0.52, 0.88, 1);  // the knob colour
      cr->rectangle(tx, midY, done, barHeight);
      cr->fill();
      const SKColor outline = ThemeColor("IngestProgressBarOutline", {0.1, 0.1, 0.1, 1});
      cr->set_source_rgba(outline.red, outline.green, outline.blue, outline.alpha);
      cr->set_line_width(1);
      // The half-pixel shift puts the one-pixel line on whole pixels, and the size less one keeps
      // it inside the bar's rectangle.
      cr->rectangle(tx + 0.5, midY + 0.5, tw - 1, barHeight - 1);
      cr->stroke();
    }
  }
  cr->restore();
}

CTaskListBox::CTaskListBox() { m_columns.add(m_idColumn); }

CTaskListBox::~CTaskListBox() {
  // The cell function holds this object, so the view is left without rows to draw. The view must
  // still exist at this point.
  if (m_view) m_view->unset_model();
}

void CTaskListBox::AddItem(int id, int status, const std::string& message, unsigned percent) {
  TaskListItem item;
  item.id = id;
  item.status = status;
  item.message = message;
  item.percent = std::min(percent, 100u);
  m_items.push_back(item);
  Reload();
}

void CTaskListBox::SetItem(int id, int status, const std::string& message, unsigned percent) {
  for (TaskListItem& item : m_items) {
    if (item.id != id) continue;
    // Compared with the capped percent, as stored: setting 150 twice stores 100 once and the
    // second call draws nothing.
    if (item.status == status && item.message == message && item.percent == std::min(percent, 100u)) return;
    item.status = status;
    item.message = message;
    item.percent = std::min(percent, 100u);
    if (m_view) m_view->queue_draw();
    return;
  }
}

void CTaskListBox::RemoveItem(int id) {
  auto it = std::find_if(m_items.begin(), m_items.end(), [id](const TaskListItem& i) { return i.id == id; });
  if (it == m_items.end()) return;
  m_items.erase(it);
  Reload();
}

void CTaskListBox::SelectItem(int id) {
  if (!m_view || !m_store) return;
  for (size_t i = 0; i < m_items.size(); ++i) {
    if (m_items[i].id != id) continue;
    Gtk::TreePath path;
    path.push_back(static_cast<int>(i));
    m_view->get_selection()->unselect_all();
    m_view->get_selection()->select(path);
    m_view->scroll_to_row(path);
    return;
  }
}

// An id of 0 cannot be told from no selection, so Reload would not select such a row again.
int CTaskListBox::GetSelectedItemId() const {
  if (!m_view) return 0;
  Gtk::TreeModel::iterator it = m_view->get_selection()->get_selected();
  if (!it) return 0;
  return (*it)[m_idColumn];
}

void CTaskListBox::GetItem(size_t index, int& status, std::string& message, unsigned& percent) const {
  if (index >= m_items.size()) {
    status = 0;
    message.clear();
    percent = 0;
    return;
  }
  status = m_items[index].status;
  message = m_items[index].message;
  percent = m_items[index].percent;
}

void CTaskListBox::AttachTableView(Gtk::TreeView* view, std::function<void()> selectionChanged) {
  m_view = view;
  m_selectionChanged = std::move(selectionChanged);
  m_store = Gtk::ListStore::create(m_columns);
  view->set_model(m_store);
  auto* cell = Gtk::manage(new TaskListBoxCell);
  auto* column = Gtk::manage(new Gtk::TreeViewColumn("tasks"));
  column->pack_start(*cell, true);
  // One renderer draws all the rows, so its fields must be overwritten for each of them; GetItem
  // sets all three even for an index past the end.
  column->set_cell_data_func(*cell, [this, cell](Gtk::CellRenderer*, const Gtk::TreeModel::iterator& it) {
    const size_t index = static_cast<size_t>(m_store->get_path(it)[0]);
    GetItem(index, cell->status, cell->message, cell->percent);
  });
  view->append_column(*column);
  view->get_selection()->signal_changed().connect([this] {
    if (!m_reloading && m_selectionChanged) m_selectionChanged();
  });
  Reload();
}

void CTaskListBox::Reload() {
  if (!m_store) return;
  // The id is read before the store is cleared, because clearing loses the selection. Selecting it
  // again comes after the flag is dropped, so that change does reach the listener.
  const int selected = GetSelectedItemId();
  m_reloading = true;
  m_store->clear();
  for (const TaskListItem& item : m_items) (*m_store->append())[m_idColumn] = item.id;
  m_reloading = false;
  if (selected) SelectItem(selected);
}
