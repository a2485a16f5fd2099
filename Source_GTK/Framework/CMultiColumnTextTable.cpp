/*
 * Holds an editable table of string rows, moves rows within and between tables by drag and drop,
 * and wraps the table for window code that uses row numbers. MultiColumnTextTable keeps the rows
 * in m_items and copies them to a GTK list store in reloadData; setObjectValue writes an edited
 * cell to both. Methods that change the row list first call EndEditing, because a running edit
 * commits by row number and could otherwise land in a different row. A drag takes a snapshot in
 * m_dragged, from which acceptDrop moves or inserts rows. CMultiColumnTextTable finds the table
 * through its native object.
 */
#include "Source_GTK/Framework/CMultiColumnTextTable.h"

#include <gtk/gtk.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/entry.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "Foundation/StringUtils.h"
#include "Foundation/TableRowMoves.h"
#include "Source_GTK/Framework/SKGuard.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/SKThemedViews.h"

namespace {

// These numbers come back as the info argument of the drag handlers and tell which payload format
// to write or read.
constexpr guint kInternalInfo = 1;
constexpr guint kExternalInfo = 2;

std::vector<Gtk::TargetEntry> MovedRowsTargets() {
  // A drop finds the first target both sides have: the internal one only within
  // the same table.
  return {Gtk::TargetEntry(kMovedRowsInternalType, Gtk::TARGET_SAME_WIDGET, kInternalInfo),
          Gtk::TargetEntry(kMovedRowsExternalType, Gtk::TARGET_SAME_APP, kExternalInfo)};
}

// Works on a copy, so the caller's string keeps its bytes and the cleaned text goes to GTK or into
// a payload.
Glib::ustring ValidText(std::string text) {
  SanitizeUTF8(text);
  return text;
}

// The payloads travel as serialized GVariants: "at" for row indexes, "aas" for rows.
void PutVariant(Gtk::SelectionData& data, GVariant* value) {
  // A value fresh from a builder is floating; sinking it takes ownership, so the unref below
  // releases it. The selection makes its own copy of the bytes, 8 being the bits per unit.
  g_variant_ref_sink(value);
  data.set(data.get_target(), 8, static_cast<const guint8*>(g_variant_get_data(value)),
           static_cast<int>(g_variant_get_size(value)));
  g_variant_unref(value);
}

// Null for bytes that are not a value of the type.
GVariant* TakeVariant(const Gtk::SelectionData& data, const char* type) {
  const guchar* bytes = gtk_selection_data_get_data(data.gobj());
  const gint length = gtk_selection_data_get_length(data.gobj());
  // GTK marks a failed transfer with a negative length.
  if (!bytes || length < 0) return nullptr;
  GBytes* copy = g_bytes_new(bytes, static_cast<gsize>(length));
  GVariant* value = g_variant_new_from_bytes(G_VARIANT_TYPE(type), copy, FALSE);
  g_bytes_unref(copy);
  g_variant_ref_sink(value);
  // Serialized bytes can have the right type string and still be malformed. They are turned away
  // here, so callers can loop over the result without checking it again.
  if (!g_variant_is_normal_form(value)) {
    g_variant_unref(value);
    return nullptr;
  }
  // The caller owns this reference and must unref it.
  return value;
}

}  // namespace

Gtk::TreeModel::Path SKRowPath(size_t row) {
  Gtk::TreeModel::Path path;
  path.push_back(static_cast<int>(row));
  return path;
}

SKStringColumns::SKStringColumns(size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // add() writes the column's index into the column object itself, so the column is registered
    // where it will stay, not as a temporary.
    text.emplace_back();
    add(text.back());
  }
}

// Remembers the editor that is open in any of the tracked renderers, so that EndEditing can close
// it. The handlers hold this tracker's address, so it must outlive their connections.
void SKCellEditTracker::Track(Gtk::CellRenderer& renderer) {
  renderer.signal_editing_started().connect([this](Gtk::CellEditable* editable, const Glib::ustring&) {
    m_editable = editable;
    SKThemeTableFieldEditor(editable);
    editable->signal_remove_widget().connect([this, editable] {
      // The comparison keeps a late removal of an old editor from clearing the pointer to a newer
      // one.
      if (m_editable == editable) m_editable = nullptr;
    });
  });
  renderer.signal_editing_canceled().connect([this] { m_editable = nullptr; });
}

void SKCellEditTracker::EndEditing() {
  Gtk::CellEditable* editable = m_editable;
  if (!editable) return;
  // Cleared before the commit, so a handler that calls EndEditing again returns at once instead of
  // committing twice.
  m_editable = nullptr;
  // The renderer commits on editing-done unless the edit was cancelled; the table
  // usually takes the editor away then, so it is held by its C object meanwhile.
  GtkCellEditable* object = editable->gobj();
  g_object_ref(object);
  gtk_cell_editable_editing_done(object);
  // Needed just when the commit has left the editor in the table; a removed editor has no parent
  // any more.
  if (gtk_widget_get_parent(GTK_WIDGET(object))) gtk_cell_editable_remove_widget(object);
  g_object_unref(object);
}

void SKThemeTableFieldEditor(Gtk::CellEditable* editable) {
  auto* entry = dynamic_cast<Gtk::Entry*>(editable);
  // Editors other than text entries keep their normal look.
  if (!entry) return;
  auto css = Gtk::CssProvider::create();
  const std::string text =
      "entry { color: white; background-color: " + SKThemeCSSColor("TableRowColorSecondary", "#3a3a3a") +
      "; background-image: none; outline: none; box-shadow: none; }\n"
      "entry selection { background-color: " + SKThemeCSSColor("SelectedTextViewBackground", "#3875d7") +
      "; color: " + SKThemeCSSColor("SelectedTextViewText", "white") + "; }\n";
  // A stylesheet that fails to parse is logged, and the editor still gets its style class below.
  try {
    css->load_from_data(text);
    entry->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  } catch (const Glib::Error& e) {
    SK_FRAMEWORK_LOG("SKThemeTableFieldEditor: %s", e.what().c_str());
  }
  entry->get_style_context()->add_class("sk-table-field-editor");
}

// ---- MultiColumnTextTable

MultiColumnTextTable::MultiColumnTextTable(int columnCount) {
  // The columns must exist before awakeFromNib, since BindColumns works on those it finds.
  for (int i = 0; i < columnCount; ++i) append_column(*Gtk::manage(new Gtk::TreeViewColumn("")));
  awakeFromNib();
}

MultiColumnTextTable::MultiColumnTextTable(BaseObjectType* object, const Glib::RefPtr<Gtk::Builder>& builder)
    : SKTableView(object, builder) {
  awakeFromNib();
}

MultiColumnTextTable::~MultiColumnTextTable() = default;

void MultiColumnTextTable::awakeFromNib() {
  // Both constructors come through here. A later call must not empty the rows or connect the
  // handlers a second time.
  if (m_awake) return;
  m_awake = true;
  m_bReloadsEnabled = true;
  m_items.clear();
  m_items.reserve(16);
  get_selection()->set_mode(Gtk::SELECTION_MULTIPLE);
  // While m_keepSelection is set, GTK may not change the selection. This lets a press on one of
  // several selected rows start a drag of them all.
  get_selection()->set_select_function(
      [this](const Glib::RefPtr<Gtk::TreeModel>&, const Gtk::TreeModel::Path&, bool) { return !m_keepSelection; });
  get_style_context()->add_class("sk-multicolumn-table");
  // Creates the store, so it must run before reloadData, which does nothing but count without one.
  BindColumns();
  enable_model_drag_source(MovedRowsTargets(), Gdk::BUTTON1_MASK, Gdk::ACTION_MOVE);
  enable_model_drag_dest(MovedRowsTargets(), Gdk::ACTION_MOVE);
  reloadData();
}

void MultiColumnTextTable::BindColumns() {
  const int count = ColumnCount();
  m_columns = std::make_unique<SKStringColumns>(static_cast<size_t>(count));
  m_store = Gtk::ListStore::create(*m_columns);
  set_model(m_store);
  for (int c = 0; c < count; ++c) {
    Gtk::TreeViewColumn* column = get_column(c);
    // Drops the renderers a .ui file gave the column; they have no link to the store made here.
    column->clear();
    auto* renderer = Gtk::manage(new Gtk::CellRendererText());
    renderer->property_editable() = true;
    renderer->property_ellipsize() = Pango::ELLIPSIZE_END;
    column->pack_start(*renderer, true);
    column->add_attribute(renderer->property_text(), m_columns->text[static_cast<size_t>(c)]);
    column->set_resizable(true);
    column->set_expand(true);
    // Connected before the table's own cancel handler, so the tracker has already forgotten the
    // editor when cancelOperation moves the focus.
    m_edits.Track(*renderer);
    renderer->signal_edited().connect([this, c](const Glib::ustring& path, const Glib::ustring& text) {
      Gtk::TreeModel::Path p(path);
      // The store is a flat list, so a row's path has one number, which is also its index in
      // m_items.
      if (p.size() == 1) setObjectValue(text, c, p[0]);
    });
    renderer->signal_editing_canceled().connect([this] { cancelOperation(); });
  }
}

const MultiColumnTextTable::Row* MultiColumnTextTable::itemAtIndex(size_t row) const {
  return row < m_items.size() ? &m_items[row] : nullptr;
}

void MultiColumnTextTable::setItems(std::vector<Row> items) {
  m_edits.EndEditing();
  m_items = std::move(items);
  if (m_bReloadsEnabled) reloadData();
}

void MultiColumnTextTable::insertItem(const Row& strings, size_t row) {
  m_edits.EndEditing();
  // A row past the end appends: 7 in a table of four rows inserts at 4.
  m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(std::min(row, m_items.size())), strings);
  if (m_bReloadsEnabled) reloadData();
}

void MultiColumnTextTable::getItem(Row& strings, size_t row) const {
  strings.clear();
  if (row < m_items.size()) strings = m_items[row];
}

void MultiColumnTextTable::setItem(const Row& strings, size_t row) {
  m_edits.EndEditing();
  // Tested after EndEditing, so a row out of range still ends a running edit.
  if (row >= m_items.size()) return;
  Row& target = m_items[row];
  // Cells beyond the given strings keep their text: {a, b, c} set from {x} becomes {x, b, c}. A
  // shorter row grows first, so the copy below has room.
  if (target.size() < strings.size()) target.resize(strings.size());
  std::copy(strings.begin(), strings.end(), target.begin());
  if (m_bReloadsEnabled) reloadData();
}

void MultiColumnTextTable::removeRow(size_t row) {
  m_edits.EndEditing();
  if (row >= m_items.size()) return;
  m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(row));
  if (m_bReloadsEnabled) reloadData();
}

void MultiColumnTextTable::removeRows(const std::vector<size_t>& rows) {
  m_edits.EndEditing();
  std::vector<size_t> sorted(rows);
  std::sort(sorted.begin(), sorted.end());
  // A row named twice must be erased once; a second erase would take its neighbour.
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  // From the back, so the remaining indexes stay right: {3, 1, 3} becomes {1, 3}, then 3 is erased
  // before 1. Indexes past the end are skipped.
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
    if (*it < m_items.size()) m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(*it));
  reloadData();
}

std::vector<size_t> MultiColumnTextTable::moveObjectsFromIndexes(const std::vector<size_t>& rows, size_t target) {
  m_edits.EndEditing();
  // Reorders m_items in place; the answer holds the rows' new positions, which acceptDrop uses to
  // select them again.
  std::vector<size_t> positions = MoveRowsToIndex(m_items, rows, target);
  reloadData();
  return positions;
}

void MultiColumnTextTable::enableReloads() {
  m_bReloadsEnabled = true;
  // The reload rewrites the cells, so a running edit is committed to m_items first and its text is
  // part of what is shown.
  m_edits.EndEditing();
  reloadData();
}

void MultiColumnTextTable::reloadData() {
  // Counted before the store is tested, so a call without a store counts too.
  ++m_reloadCount;
  if (!m_store) return;
  SK_GUARD("MultiColumnTextTable::reloadData", [&] {
    // Rows are rewritten in place, so the selection and the scroll position stay
    // where a reload of the same rows would leave them.
    while (m_store->children().size() > m_items.size())
      m_store->erase(m_store->children()[m_store->children().size() - 1]);
    // Runs on from the rewritten rows to the appended ones. With two store rows and three items,
    // rows 0 and 1 are rewritten and item 2 is appended; with five store rows, the last two were
    // erased above.
    size_t i = 0;
    auto write = [this](const Gtk::TreeRow& row, const Row& strings) {
      for (size_t c = 0; c < m_columns->text.size(); ++c) {
        // A row with fewer strings than columns shows empty cells; strings beyond the columns are
        // kept in m_items but not shown.
        Glib::ustring value = c < strings.size() ? ValidText(strings[c]) : Glib::ustring();
        // Setting a value raises row-changed even if it is the same, so unchanged cells are left
        // alone.
        if (Glib::ustring(row[m_columns->text[c]]) != value) row.set_value(m_columns->text[c], value);
      }
    };
    for (const Gtk::TreeRow& row : m_store->children()) write(row, m_items[i++]);
    for (; i < m_items.size(); ++i) write(*m_store->append(), m_items[i]);
  });
}

void MultiColumnTextTable::cancelOperation() {
  // The editor had the keyboard focus; the table takes it back so that keys go on working there.
  grab_focus();
  queue_draw();
}

void MultiColumnTextTable::setObjectValue(const std::string& text, int column, long row) {
  if (row < 0 || static_cast<size_t>(row) >= m_items.size() || column < 0 || column >= ColumnCount()) return;
  Row& target = m_items[static_cast<size_t>(row)];
  // Editing column 2 of a row with one string makes it three long, with an empty string between.
  if (target.size() <= static_cast<size_t>(column)) target.resize(static_cast<size_t>(column) + 1);
  // m_items keeps the text as given, while the cell gets a cleaned copy. The store may have fewer
  // rows than m_items while reloads are off, hence the test below.
  target[static_cast<size_t>(column)] = text;
  // The edited cell shows its new text; the other rows wait for a reload.
  if (static_cast<size_t>(row) < m_store->children().size())
    m_store->children()[static_cast<size_t>(row)].set_value(m_columns->text[static_cast<size_t>(column)],
                                                              ValidText(text));
}

const std::string* MultiColumnTextTable::objectValue(int column, long row) const {
  if (row < 0 || static_cast<size_t>(row) >= m_items.size() || column < 0 || column >= ColumnCount()) return nullptr;
  const Row& r = m_items[static_cast<size_t>(row)];
  // Null tells a cell the row does not have from one that is empty. The pointer holds until
  // m_items or this row changes.
  return static_cast<size_t>(column) < r.size() ? &r[static_cast<size_t>(column)] : nullptr;
}

std::vector<size_t> MultiColumnTextTable::SelectedRows() const {
  std::vector<size_t> rows;
  for (const Gtk::TreeModel::Path& path : const_cast<MultiColumnTextTable*>(this)->get_selection()->get_selected_rows())
    if (path.size() == 1) rows.push_back(static_cast<size_t>(path[0]));
  std::sort(rows.begin(), rows.end());
  return rows;
}

void MultiColumnTextTable::SelectRows(const std::vector<size_t>& rows) {
  auto selection = get_selection();
  // m_keepSelection must be false by now, or the select function would refuse the changes. Rows
  // are checked against the store, so new rows need a reload before they can be selected.
  selection->unselect_all();
  for (size_t row : rows)
    if (row < m_store->children().size()) selection->select(SKRowPath(row));
}

// Makes the two lists of a payload run in parallel: rows[i] is a copy of the item at indexes[i].
// In a table of five, {4, 1, 1, 9} gives the indexes {1, 4}.
MultiColumnTextTable::DragPayload MultiColumnTextTable::writeRowsWithIndexes(const std::vector<size_t>& rows) const {
  DragPayload payload;
  payload.indexes = rows;
  std::sort(payload.indexes.begin(), payload.indexes.end());
  payload.indexes.erase(std::unique(payload.indexes.begin(), payload.indexes.end()), payload.indexes.end());
  // The list is sorted, so the first index at or past the item count and those after it go in one
  // cut.
  payload.indexes.erase(std::lower_bound(payload.indexes.begin(), payload.indexes.end(), m_items.size()),
                        payload.indexes.end());
  for (size_t row : payload.indexes) payload.rows.push_back(m_items[row]);
  return payload;
}

bool MultiColumnTextTable::acceptDrop(const DragPayload& payload, MultiColumnTextTable* source, long dropRow) {
  const size_t at = ClampDropRow(dropRow, m_items.size());
  // Within one table the rows are reordered by index and their texts are not needed.
  if (source == this) {
    if (payload.indexes.empty()) return false;
    SelectRows(moveObjectsFromIndexes(payload.indexes, at));
    return true;
  }
  // Rows of a table with another number of columns do not fit; they stay where they are.
  std::vector<Row> rows;
  std::vector<size_t> taken;
  // Without one index for each row there is no telling which source rows to remove, so the drop
  // then just inserts copies.
  const bool indexed = payload.indexes.size() == payload.rows.size();
  for (size_t i = 0; i < payload.rows.size(); ++i) {
    // The index is skipped along with the row, so a row that does not fit is not removed from its
    // source.
    if (payload.rows[i].size() != static_cast<size_t>(ColumnCount())) continue;
    rows.push_back(payload.rows[i]);
    if (indexed) taken.push_back(payload.indexes[i]);
  }
  // Refused before anything has changed in either table.
  if (rows.empty()) return false;
  m_edits.EndEditing();
  m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), rows.begin(), rows.end());
  reloadData();
  std::vector<size_t> inserted;
  // Three rows dropped at 2 now stand at 2, 3 and 4.
  for (size_t i = 0; i < rows.size(); ++i) inserted.push_back(at + i);
  SelectRows(inserted);
  // The source gives up its rows last, after the copies are in place here.
  if (source && indexed) source->removeRows(taken);
  return true;
}

long MultiColumnTextTable::DropRowAt(int x, int y) {
  Gtk::TreeModel::Path path;
  Gtk::TreeViewDropPosition position;
  // Below the last row there is no row to refer to, so the drop goes to the end.
  if (!get_dest_row_at_pos(x, y, path, position) || path.size() != 1) return static_cast<long>(m_items.size());
  long row = path[0];
  // The lower half of row 2 means position 3, the upper half position 2.
  if (position == Gtk::TREE_VIEW_DROP_AFTER || position == Gtk::TREE_VIEW_DROP_INTO_OR_AFTER) ++row;
  return row;
}

bool MultiColumnTextTable::on_button_press_event(GdkEventButton* event) {
  m_keepSelection = false;
  m_pressedRow = -1;
  Gtk::TreeModel::Path path;
  Gtk::TreeViewColumn* column = nullptr;
  int cx = 0, cy = 0;
  // The default mask leaves out Caps Lock and Num Lock, so a click with those on still counts as
  // plain.
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  // With Ctrl or Shift, on an unselected row or with a single row selected, the normal selection
  // rules apply.
  if (event->type == GDK_BUTTON_PRESS && event->button == 1 && modifiers == 0 &&
      get_path_at_pos(static_cast<int>(event->x), static_cast<int>(event->y), path, column, cx, cy) &&
      path.size() == 1 && get_selection()->is_selected(path) && get_selection()->count_selected_rows() > 1) {
    // Set before the base handler below, which would otherwise reduce the selection to the pressed
    // row before a drag could start.
    m_keepSelection = true;
    m_pressedRow = path[0];
  }
  return SKTableView::on_button_press_event(event);
}

bool MultiColumnTextTable::on_button_release_event(GdkEventButton* event) {
  const bool kept = m_keepSelection;
  m_keepSelection = false;
  // The button came up without a drag, so the click now does what was held back: the pressed row
  // becomes the selection. The flag is cleared first, or SelectRows would have no effect.
  if (kept && m_pressedRow >= 0) SelectRows({static_cast<size_t>(m_pressedRow)});
  m_pressedRow = -1;
  return SKTableView::on_button_release_event(event);
}

void MultiColumnTextTable::on_drag_begin(const Glib::RefPtr<Gdk::DragContext>& context) {
  m_keepSelection = false;
  // Forgotten so that a release after the drag does not reduce the selection.
  m_pressedRow = -1;
  // Taken once at the start; both the data sent and the rows later removed from this table come
  // from this snapshot.
  m_dragged = writeRowsWithIndexes(SelectedRows());
  SKTableView::on_drag_begin(context);
}

void MultiColumnTextTable::on_drag_data_get(const Glib::RefPtr<Gdk::DragContext>&, Gtk::SelectionData& data,
                                            guint info, guint) {
  SK_GUARD("MultiColumnTextTable::on_drag_data_get", [&] {
    GVariantBuilder builder;
    if (info == kInternalInfo) {
      g_variant_builder_init(&builder, G_VARIANT_TYPE("at"));
      // The variadic call reads 64 bits for "t", so the cast must stay even where size_t is
      // narrower.
      for (size_t index : m_dragged.indexes) g_variant_builder_add(&builder, "t", static_cast<guint64>(index));
    } else {
      g_variant_builder_init(&builder, G_VARIANT_TYPE("aas"));
      for (const Row& row : m_dragged.rows) {
        g_variant_builder_open(&builder, G_VARIANT_TYPE("as"));
        // GVariant strings must be valid UTF-8.
        for (const std::string& text : row) g_variant_builder_add(&builder, "s", ValidText(text).c_str());
        g_variant_builder_close(&builder);
      }
    }
    PutVariant(data, g_variant_builder_end(&builder));
  });
}

bool MultiColumnTextTable::on_drag_motion(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time) {
  bool allowed = SKTableView::on_drag_motion(context, x, y, time);
  // Rows land between rows, never on one.
  Gtk::TreeModel::Path path;
  Gtk::TreeViewDropPosition position;
  if (allowed && get_dest_row_at_pos(x, y, path, position)) {
    // Keeps the drop mark in line with DropRowAt: into-or-before lands above the row,
    // into-or-after below it.
    if (position == Gtk::TREE_VIEW_DROP_INTO_OR_BEFORE) set_drag_dest_row(path, Gtk::TREE_VIEW_DROP_BEFORE);
    if (position == Gtk::TREE_VIEW_DROP_INTO_OR_AFTER) set_drag_dest_row(path, Gtk::TREE_VIEW_DROP_AFTER);
  }
  return allowed;
}

void MultiColumnTextTable::on_drag_data_received(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                                                 const Gtk::SelectionData& data, guint info, guint time) {
  // Stays false if the payload cannot be read; the returns inside the lambda still lead to
  // drag_finish.
  bool accepted = false;
  SK_GUARD("MultiColumnTextTable::on_drag_data_received", [&] {
    DragPayload payload;
    MultiColumnTextTable* source = nullptr;
    // GTK knows the source widget just for drags that start in this application; otherwise source
    // stays null.
    if (GtkWidget* widget = gtk_drag_get_source_widget(context->gobj()))
      source = dynamic_cast<MultiColumnTextTable*>(Glib::wrap(widget));
    if (info == kInternalInfo) {
      GVariant* value = TakeVariant(data, "at");
      if (!value) return;
      GVariantIter iter;
      g_variant_iter_init(&iter, value);
      guint64 index = 0;
      while (g_variant_iter_next(&iter, "t", &index)) payload.indexes.push_back(static_cast<size_t>(index));
      g_variant_unref(value);
      // The internal target is limited to the same widget, so the indexes refer to this table's
      // own rows.
      source = this;
    } else {
      GVariant* value = TakeVariant(data, "aas");
      if (!value) return;
      GVariantIter rows;
      g_variant_iter_init(&rows, value);
      GVariantIter* strings = nullptr;
      // Hands out a new iterator for each row, which is freed below after its strings are read.
      while (g_variant_iter_next(&rows, "as", &strings)) {
        Row row;
        const gchar* text = nullptr;
        while (g_variant_iter_next(strings, "&s", &text)) row.push_back(text);
        g_variant_iter_free(strings);
        payload.rows.push_back(std::move(row));
      }
      g_variant_unref(value);
      if (source == this) source = nullptr;
      // The "aas" payload carries texts without positions, so they are taken from the source's
      // snapshot, which lasts until its on_drag_end. acceptDrop compares the counts before it
      // relies on them.
      if (source) payload.indexes = source->m_dragged.indexes;
    }
    accepted = acceptDrop(payload, source, DropRowAt(x, y));
  });
  // The delete argument is false because acceptDrop has already removed the moved rows from the
  // source.
  context->drag_finish(accepted, false, time);
}

void MultiColumnTextTable::on_drag_end(const Glib::RefPtr<Gdk::DragContext>& context) {
  SKTableView::on_drag_end(context);
  m_dragged = DragPayload();
}

// ---- the window objects

SKNativeObject SKTableOuterView(const SKNativeObject& table) {
  Gtk::Widget* widget = table.AsWidget();
  if (!widget) return table;
  // The scroller counts when it is the direct parent; with another container between, the table
  // itself is the outer view.
  if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(widget->get_parent())) return SKNativeObject(scroller);
  return table;
}

int SKTableSetWindowPos(CWnd& table, const CWnd* insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy,
                        uint32_t flags) {
  // The qualified call is needed: a virtual one would come back through the override that calls
  // this function and recurse without end.
  int result = table.CWnd::SetWindowPos(insertAfter, x, y, cx, cy, flags);
  // The scroller follows the table's new size at once.
  if (Gtk::Widget* outer = SKTableOuterView(table.GetNativeObject()).AsWidget()) outer->queue_resize();
  return result;
}

int CMultiColumnTextTable::SetWindowPos(const CWnd* insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy,
                                        uint32_t flags) {
  return SKTableSetWindowPos(*this, insertAfter, x, y, cx, cy, flags);
}

SKNativeObject CMultiColumnTextTable::GetView() { return SKTableOuterView(m_pNativeObject); }

MultiColumnTextTable* CMultiColumnTextTable::Table() const {
  return dynamic_cast<MultiColumnTextTable*>(m_pNativeObject.AsWidget());
}

void CMultiColumnTextTable::SetColumnCount(uint32_t count) {
  m_columnCount = count;
  // Headers set beforehand stay if their number fits. Otherwise they are replaced: a count of 3
  // gives "Column 0", "Column 1" and "Column 2".
  if (m_headers.size() != count) {
    m_headers.clear();
    char text[32];
    for (uint32_t i = 0; i < count; ++i) {
      std::snprintf(text, sizeof text, "Column %" PRIu32, i);
      m_headers.push_back(text);
    }
  }
  MultiColumnTextTable* table = Table();
  if (!table) return;
  // Sets titles on columns that exist and adds none, so a count above the table's own leaves the
  // extra headers unused.
  for (uint32_t i = 0; i < count; ++i)
    if (Gtk::TreeViewColumn* column = table->get_column(static_cast<int>(i))) column->set_title(ValidText(m_headers[i]));
}

int CMultiColumnTextTable::GetItemCount() {
  MultiColumnTextTable* table = Table();
  return table ? static_cast<int>(table->numItems()) : 0;
}

void CMultiColumnTextTable::DeleteAllItems() {
  if (MultiColumnTextTable* table = Table()) {
    std::vector<Row> empty;
    empty.reserve(16);
    table->setItems(std::move(empty));
  }
}

void CMultiColumnTextTable::DeleteSelectedItems() {
  if (MultiColumnTextTable* table = Table()) table->removeRows(table->SelectedRows());
}

bool CMultiColumnTextTable::HasSingleSelection() {
  MultiColumnTextTable* table = Table();
  return table && table->get_selection()->count_selected_rows() == 1;
}

int CMultiColumnTextTable::GetSelectedRow() {
  MultiColumnTextTable* table = Table();
  if (!table) return -1;
  std::vector<size_t> rows = table->SelectedRows();
  // The lowest selected row, as SelectedRows sorts them.
  return rows.empty() ? -1 : static_cast<int>(rows.front());
}

void CMultiColumnTextTable::GetItem(Row& strings, int row) {
  // Cleared first, so without a table or for a bad row the caller gets an empty row, not its old
  // contents.
  strings.clear();
  if (MultiColumnTextTable* table = Table(); table && row >= 0) table->getItem(strings, static_cast<size_t>(row));
}

void CMultiColumnTextTable::SetItem(const Row& strings, int row) {
  if (MultiColumnTextTable* table = Table(); table && row >= 0) table->setItem(strings, static_cast<size_t>(row));
}

void CMultiColumnTextTable::InsertItem(const Row& strings, int row) {
  MultiColumnTextTable* table = Table();
  // The row must have as many strings as SetColumnCount was given, so that call has to come first.
  // -1 appends; lower numbers are ignored.
  if (!table || strings.size() != m_columnCount || row < -1) return;
  table->insertItem(strings, row == -1 ? table->numItems() : static_cast<size_t>(row));
  // The scroller has to learn of the added height; a table without one needs no extra call.
  if (Gtk::Widget* outer = GetView().AsWidget(); outer && outer != table) outer->queue_resize();
}

void CMultiColumnTextTable::InsertItems(const std::vector<Row>& rows, int row) {
  MultiColumnTextTable* table = Table();
  if (!table) return;
  // Holds back the reload in each insertItem, so a batch of 100 rows is shown by the single reload
  // in enableReloads.
  table->disableReloads();
  // Rows inserted at 2 go to 2, 3, 4 and so on, which keeps their order; -1 is passed on unchanged
  // so each one appends.
  for (size_t i = 0; i < rows.size(); ++i) InsertItem(rows[i], row == -1 ? -1 : row + static_cast<int>(i));
  table->enableReloads();
}

// One string for each counted column, which is the size InsertItem asks for.
void CMultiColumnTextTable::AddDefaultItem() { AddItem(Row(m_columnCount, "Default")); }

void CMultiColumnTextTable::GetAllItems(std::vector<Row>& rows) {
  // Adds to what the caller's list already holds; it is not cleared first.
  if (MultiColumnTextTable* table = Table()) rows.insert(rows.end(), table->items().begin(), table->items().end());
}
