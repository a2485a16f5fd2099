/*
 * Shows rows of a label and check boxes in a tree view. The rows in m_items are the master copy,
 * and the list store behind the view mirrors them by position. Program changes go to m_items first
 * and reach the store through reloadData, which most edits skip while reloads are disabled; a
 * click goes through setObjectValue, which writes both. The window object at the end forwards to
 * the table and does nothing, or answers with empty values, when its native object is not such a
 * table.
 */
#include "Source_GTK/Framework/CLabeledMultiColumnCheckboxTable.h"

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "Foundation/StringUtils.h"
#include "Source_GTK/Framework/SKGuard.h"

// Model columns follow the view's order: the label is column 0, and the check box of view column c
// is checks[c - 1].
LabeledMultiColumnCheckboxTable::Columns::Columns(size_t count) {
  add(label);
  for (size_t i = 0; i < count; ++i) {
    checks.emplace_back();
    add(checks.back());
  }
}

// Three check columns make four view columns, the first for the label. They must exist before
// awakeFromNib, which puts the cell renderers into them.
LabeledMultiColumnCheckboxTable::LabeledMultiColumnCheckboxTable(int checkColumns) {
  for (int i = 0; i <= checkColumns; ++i) append_column(*Gtk::manage(new Gtk::TreeViewColumn("")));
  awakeFromNib();
}

LabeledMultiColumnCheckboxTable::LabeledMultiColumnCheckboxTable(BaseObjectType* object,
                                                                 const Glib::RefPtr<Gtk::Builder>& builder)
    : SKTableView(object, builder) {
  awakeFromNib();
}

LabeledMultiColumnCheckboxTable::~LabeledMultiColumnCheckboxTable() = default;

void LabeledMultiColumnCheckboxTable::awakeFromNib() {
  // A second run would replace the store and pack the columns anew.
  if (m_awake) return;
  m_awake = true;
  m_bReloadsEnabled = true;
  m_items.reserve(16);
  get_selection()->set_mode(Gtk::SELECTION_MULTIPLE);
  get_style_context()->add_class("sk-checkbox-table");
  set_reorderable(false);
  BindColumns();
  reloadData();
}

void LabeledMultiColumnCheckboxTable::BindColumns() {
  // A negative count must not reach the cast to size_t, where it would become a huge number.
  const int checks = std::max(0, CheckColumnCount());
  m_columns = std::make_unique<Columns>(static_cast<size_t>(checks));
  m_store = Gtk::ListStore::create(*m_columns);
  set_model(m_store);
  if (get_n_columns() == 0) return;
  Gtk::TreeViewColumn* labelColumn = get_column(0);
  // Renderers already packed in the column are dropped, so that only the one bound to the store is
  // shown.
  labelColumn->clear();
  auto* text = Gtk::manage(new Gtk::CellRendererText());
  text->property_editable() = shouldEditTableColumn(0);
  text->property_ellipsize() = Pango::ELLIPSIZE_END;
  labelColumn->pack_start(*text, true);
  labelColumn->add_attribute(text->property_text(), m_columns->label);
  labelColumn->set_expand(true);
  labelColumn->set_resizable(true);
  for (int c = 1; c <= checks; ++c) {
    Gtk::TreeViewColumn* column = get_column(c);
    column->clear();
    auto* toggle = Gtk::manage(new Gtk::CellRendererToggle());
    toggle->property_activatable() = shouldEditTableColumn(c);
    column->pack_start(*toggle, false);
    column->add_attribute(toggle->property_active(), m_columns->checks[static_cast<size_t>(c - 1)]);
    // GTK's toggle renderer only reports the click and changes no data itself. The handler takes
    // the opposite of the stored state, and a state the row lacks counts as unchecked, so the
    // first click on it checks the box.
    toggle->signal_toggled().connect([this, c](const Glib::ustring& path) {
      Gtk::TreeModel::Path p(path);
      if (p.size() != 1 || static_cast<size_t>(p[0]) >= m_items.size()) return;
      const Row& row = m_items[static_cast<size_t>(p[0])];
      const size_t state = static_cast<size_t>(c - 1);
      setObjectValue(!(state < row.checkStates.size() && row.checkStates[state]), c, p[0]);
    });
  }
}

// Null past the end. The pointer leads into m_items, so do not keep it across a call that inserts,
// removes or replaces rows.
const LabeledMultiColumnCheckboxTable::Row* LabeledMultiColumnCheckboxTable::itemAtIndex(size_t row) const {
  return row < m_items.size() ? &m_items[row] : nullptr;
}

void LabeledMultiColumnCheckboxTable::setItems(std::vector<Row> items) {
  m_items = std::move(items);
  if (m_bReloadsEnabled) reloadData();
}

void LabeledMultiColumnCheckboxTable::insertItem(const Row& row, size_t at) {
  // An index past the end appends: with 5 rows, 9 becomes 5.
  m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(std::min(at, m_items.size())), row);
  if (m_bReloadsEnabled) reloadData();
}

void LabeledMultiColumnCheckboxTable::getItem(Row& row, size_t at) const {
  // Cleared first, so that an index past the end yields an empty row and not the caller's old
  // contents.
  row.checkStates.clear();
  row.label.clear();
  if (at < m_items.size()) row = m_items[at];
}

void LabeledMultiColumnCheckboxTable::setItem(const Row& row, size_t at) {
  if (at >= m_items.size()) return;
  Row& target = m_items[at];
  target.label = row.label;
  // States the new row does not mention are kept: {1, 0, 1} set with {0} becomes {0, 0, 1}.
  if (target.checkStates.size() < row.checkStates.size()) target.checkStates.resize(row.checkStates.size());
  std::copy(row.checkStates.begin(), row.checkStates.end(), target.checkStates.begin());
  if (m_bReloadsEnabled) reloadData();
}

void LabeledMultiColumnCheckboxTable::removeRow(size_t row) {
  if (row >= m_items.size()) return;
  m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(row));
  if (m_bReloadsEnabled) reloadData();
}

void LabeledMultiColumnCheckboxTable::removeRows(const std::vector<size_t>& rows) {
  // Rows go from the highest index down, so that each removal leaves the remaining indexes valid.
  // Duplicates are dropped first, or the second one would remove the row that moved up: {3, 1, 3}
  // removes 3, then 1.
  std::vector<size_t> sorted(rows);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
    if (*it < m_items.size()) m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(*it));
  // Unlike removeRow, this reloads even while reloads are disabled.
  reloadData();
}

void LabeledMultiColumnCheckboxTable::enableReloads() {
  m_bReloadsEnabled = true;
  reloadData();
}

// Brings the store in line with m_items by position: surplus rows leave at the end, the others are
// rewritten, and missing ones are appended. With 5 store rows and 3 items, store rows 4 and 3 go
// and 0 to 2 are rewritten. A selection therefore stays with the row's position, not with its
// item.
void LabeledMultiColumnCheckboxTable::reloadData() {
  ++m_reloadCount;
  if (!m_store) return;
  SK_GUARD("LabeledMultiColumnCheckboxTable::reloadData", [&] {
    // In place, so the cursor and an edit on a row that stays are kept.
    while (m_store->children().size() > m_items.size())
      m_store->erase(m_store->children()[m_store->children().size() - 1]);
    auto write = [this](const Gtk::TreeRow& row, const Row& item) {
      // Glib::ustring expects valid UTF-8. Only this copy is sanitized; m_items keeps the label as
      // it was given.
      std::string text = item.label;
      SanitizeUTF8(text);
      const Glib::ustring label(text);
      // Cells are written only when they differ, so an unchanged row sends no change signal to the
      // view.
      if (Glib::ustring(row[m_columns->label]) != label) row.set_value(m_columns->label, label);
      for (size_t c = 0; c < m_columns->checks.size(); ++c) {
        bool value = c < item.checkStates.size() && item.checkStates[c];
        if (bool(row[m_columns->checks[c]]) != value) row.set_value(m_columns->checks[c], value);
      }
    };
    size_t i = 0;
    // The removal above leaves no more store rows than items, which keeps this index in range.
    for (const Gtk::TreeRow& row : m_store->children()) write(row, m_items[i++]);
    for (; i < m_items.size(); ++i) write(*m_store->append(), m_items[i]);
  });
}

// Columns count from the label, so column 1 is checkStates[0]. The cell is written straight to the
// store, without a reload.
void LabeledMultiColumnCheckboxTable::setObjectValue(bool checked, int column, long row) {
  if (row < 0 || static_cast<size_t>(row) >= m_items.size() || !shouldEditTableColumn(column) ||
      column > CheckColumnCount())
    return;
  std::vector<bool>& states = m_items[static_cast<size_t>(row)].checkStates;
  const size_t state = static_cast<size_t>(column - 1);
  // A row may hold fewer states than there are columns; the gap is filled with unchecked ones.
  if (states.size() <= state) states.resize(state + 1);
  states[state] = checked;
  // While reloads are disabled the store can have fewer rows than m_items; the next reload then
  // shows the state.
  if (static_cast<size_t>(row) < m_store->children().size())
    m_store->children()[static_cast<size_t>(row)].set_value(m_columns->checks[state], checked);
}

std::vector<size_t> LabeledMultiColumnCheckboxTable::SelectedRows() const {
  std::vector<size_t> rows;
  auto* self = const_cast<LabeledMultiColumnCheckboxTable*>(this);
  for (const Gtk::TreeModel::Path& path : self->get_selection()->get_selected_rows())
    if (path.size() == 1) rows.push_back(static_cast<size_t>(path[0]));
  std::sort(rows.begin(), rows.end());
  return rows;
}

// ---- the window object

int CLabeledMultiColumnCheckboxTable::SetWindowPos(const CWnd* insertAfter, int32_t x, int32_t y, int32_t cx,
                                                   int32_t cy, uint32_t flags) {
  return SKTableSetWindowPos(*this, insertAfter, x, y, cx, cy, flags);
}

SKNativeObject CLabeledMultiColumnCheckboxTable::GetView() { return SKTableOuterView(m_pNativeObject); }

LabeledMultiColumnCheckboxTable* CLabeledMultiColumnCheckboxTable::Table() const {
  return dynamic_cast<LabeledMultiColumnCheckboxTable*>(m_pNativeObject.AsWidget());
}

// The count leaves out the label: 3 gives the titles "Column 0" to "Column 3". Existing titles are
// kept if their number already fits. No view columns are added here, and titles without a column
// are passed over.
void CLabeledMultiColumnCheckboxTable::SetColumnCount(uint32_t checkColumns) {
  m_columnCount = checkColumns;
  if (m_headers.size() != size_t(checkColumns) + 1) {
    m_headers.clear();
    char text[32];
    for (uint32_t i = 0; i <= checkColumns; ++i) {
      std::snprintf(text, sizeof text, "Column %" PRIu32, i);
      m_headers.push_back(text);
    }
  }
  LabeledMultiColumnCheckboxTable* table = Table();
  if (!table) return;
  for (uint32_t i = 0; i <= checkColumns; ++i)
    if (Gtk::TreeViewColumn* column = table->get_column(static_cast<int>(i))) column->set_title(m_headers[i]);
}

int CLabeledMultiColumnCheckboxTable::GetItemCount() {
  LabeledMultiColumnCheckboxTable* table = Table();
  return table ? static_cast<int>(table->numItems()) : 0;
}

void CLabeledMultiColumnCheckboxTable::GetItem(Row& row, int at) {
  row = Row();
  if (LabeledMultiColumnCheckboxTable* table = Table(); table && at >= 0) table->getItem(row, static_cast<size_t>(at));
}

void CLabeledMultiColumnCheckboxTable::SetItem(const Row& row, int at) {
  if (LabeledMultiColumnCheckboxTable* table = Table(); table && at >= 0) table->setItem(row, static_cast<size_t>(at));
}

bool CLabeledMultiColumnCheckboxTable::IsRowSelected(int row) {
  LabeledMultiColumnCheckboxTable* table = Table();
  if (!table || row < 0 || static_cast<size_t>(row) >= table->numItems()) return false;
  return table->get_selection()->is_selected(SKRowPath(static_cast<size_t>(row)));
}

// An index of -1 appends. The row must have exactly as many states as SetColumnCount was given,
// otherwise it is ignored, so that call comes first.
void CLabeledMultiColumnCheckboxTable::InsertItem(const Row& row, int at) {
  LabeledMultiColumnCheckboxTable* table = Table();
  if (!table || row.checkStates.size() != m_columnCount || at < -1) return;
  table->insertItem(row, at == -1 ? table->numItems() : static_cast<size_t>(at));
  if (Gtk::Widget* outer = GetView().AsWidget(); outer && outer != table) outer->queue_resize();
}

void CLabeledMultiColumnCheckboxTable::InsertItems(const std::vector<Row>& rows, int at) {
  LabeledMultiColumnCheckboxTable* table = Table();
  if (!table) return;
  // One reload at the end serves the whole batch, and reloads are on afterwards whatever they were
  // before. Three rows at 2 go to 2, 3 and 4, which keeps their order.
  table->disableReloads();
  for (size_t i = 0; i < rows.size(); ++i) InsertItem(rows[i], at == -1 ? -1 : at + static_cast<int>(i));
  table->enableReloads();
}
