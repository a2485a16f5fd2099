/*
 * Presents a CIPTCFieldsListEditor as a GTK tree view with editable labels, row counts, switches
 * and drag reordering. The editor owns the data and the list store is only a picture of it: edits
 * and accepted drops change the editor, then Reload rebuilds the store and restores the selection.
 * Selection changes travel the other way through ReadSelection, muted during a rebuild. A static
 * map from table widget to view lets a drop find the view its drag began in, so rows can move
 * between two tables.
 */
#include "Source_GTK/IPTCDialogs/FieldListEditorView.h"

#include <gtk/gtk.h>
#include <gtkmm/cellrenderercombo.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// The views by table, so that a drop finds the table its drag came from.
std::map<GtkWidget*, FieldListEditorView*>& Views() {
  static std::map<GtkWidget*, FieldListEditorView*> views;
  return views;
}

// Zero or a negative count marks a field without a row count and shows the second single-row
// title; a count of 3 shows "3".
std::string RowsTitle(const IPTCFieldListRow& row) {
  if (row.numRows <= 0) return IPTCFieldSingleRowTitles()[1];
  return std::to_string(row.numRows);
}

}  // namespace

// Removes the map entry, so a later drop cannot reach a destroyed view through its table.
FieldListEditorView::~FieldListEditorView() {
  if (m_table) Views().erase(GTK_WIDGET(m_table->gobj()));
}

// The list is flat, so the first index of the path is the row: "3" gives 3. An empty path gives
// -1, which callers have to test.
int FieldListEditorView::RowOfPath(const Glib::ustring& path) {
  Gtk::TreeModel::Path p(path);
  return p.empty() ? -1 : p[0];
}

// The editor is kept as a raw pointer and used by the signal handlers, so it has to stay alive as
// long as they can fire. With a null table only the stores are made.
void FieldListEditorView::Bind(Gtk::TreeView* table, CIPTCFieldsListEditor* editor) {
  m_table = table;
  m_editor = editor;
  m_store = Gtk::ListStore::create(m_columns);
  m_counts = Gtk::ListStore::create(m_countColumns);
  for (int32_t count : IPTCFieldMultiRowCounts()) (*m_counts->append())[m_countColumns.title] = std::to_string(count);
  if (!m_table) return;
  Views()[GTK_WIDGET(m_table->gobj())] = this;
  m_table->set_model(m_store);
  // Columns from the layout are dropped so that the fixed indexes below hold: 0 Field, 1 Field
  // Label, 2 Rows.
  m_table->remove_all_columns();
  m_table->get_selection()->set_mode(Gtk::SELECTION_MULTIPLE);

  m_table->append_column("Field", m_columns.identifier);
  auto* label = Gtk::manage(new Gtk::CellRendererText);
  label->property_editable() = true;
  // The new text goes to the editor and not to the store, which Reload then rebuilds from it. The
  // range check covers a path that no longer matches a row.
  label->signal_edited().connect([this](const Glib::ustring& path, const Glib::ustring& text) {
    const int row = RowOfPath(path);
    if (row < 0 || static_cast<size_t>(row) >= m_editor->rows.size()) return;
    m_editor->rows[static_cast<size_t>(row)].label = text;
    Reload();
  });
  m_table->append_column("Field Label", *label);
  m_table->get_column(1)->add_attribute(label->property_text(), m_columns.label);

  auto* rows = Gtk::manage(new Gtk::CellRendererCombo);
  rows->property_model() = m_counts;
  rows->property_text_column() = 0;
  rows->property_has_entry() = false;
  rows->signal_edited().connect([this](const Glib::ustring& path, const Glib::ustring& text) {
    const int row = RowOfPath(path);
    const std::vector<int32_t>& counts = IPTCFieldMultiRowCounts();
    // The combo hands back the chosen text, so it is compared with each count to find the menu
    // index. Text matching no count changes nothing.
    for (size_t i = 0; i < counts.size(); ++i)
      if (text == std::to_string(counts[i])) m_editor->SetRowsMenuIndex(row, static_cast<int>(i));
    Reload();
  });
  m_table->append_column("Rows", *rows);
  m_table->get_column(2)->add_attribute(rows->property_text(), m_columns.rowsText);
  m_table->get_column(2)->add_attribute(rows->property_editable(), m_columns.rowsEditable);
  m_table->get_column(2)->add_attribute(rows->property_sensitive(), m_columns.rowsEditable);

  const std::pair<const char*, bool IPTCFieldListRow::*> switches[] = {{"Enabled", &IPTCFieldListRow::enabled},
                                                                       {"Visible", &IPTCFieldListRow::visible}};
  for (const auto& [title, member] : switches) {
    auto* toggle = Gtk::manage(new Gtk::CellRendererToggle);
    // The init-capture copies the member pointer, since C++17 lambdas cannot capture a structured
    // binding directly.
    toggle->signal_toggled().connect([this, member = member](const Glib::ustring& path) {
      const int row = RowOfPath(path);
      if (row < 0 || static_cast<size_t>(row) >= m_editor->rows.size()) return;
      IPTCFieldListRow& r = m_editor->rows[static_cast<size_t>(row)];
      r.*member = !(r.*member);
      Reload();
    });
    // append_column returns the new number of columns, so with three present it gives 4 and the
    // new column's index is 3.
    const int index = m_table->append_column(title, *toggle) - 1;
    m_table->get_column(index)->add_attribute(toggle->property_active(),
                                              member == &IPTCFieldListRow::enabled ? m_columns.enabled : m_columns.visible);
  }
  for (int i = 0; i < 2; ++i) m_table->get_column(i)->set_max_width(4000);
  // Reload clears and reselects rows, which fires this signal. Unmuted, ReadSelection would empty
  // the very list of selected rows that Reload is looping over.
  m_table->get_selection()->signal_changed().connect([this] {
    if (!m_muted) ReadSelection();
  });
  BindDrags();
  Reload();
}

void FieldListEditorView::ReadSelection() {
  m_editor->selected.clear();
  for (const Gtk::TreeModel::Path& path : m_table->get_selection()->get_selected_rows())
    if (!path.empty()) m_editor->selected.push_back(path[0]);
  // Kept in ascending order, whatever order the rows were selected in.
  std::sort(m_editor->selected.begin(), m_editor->selected.end());
}

// The whole store is rebuilt, which drops GTK's selection, so it is set again from the row indexes
// in the editor. Code that moves rows therefore has to update those indexes before calling this.
void FieldListEditorView::Reload() {
  if (!m_editor || !m_store) return;
  m_muted = true;
  m_store->clear();
  for (size_t i = 0; i < m_editor->rows.size(); ++i) {
    const IPTCFieldListRow& r = m_editor->rows[i];
    Gtk::TreeModel::Row row = *m_store->append();
    row[m_columns.identifier] = r.identifier;
    row[m_columns.label] = r.label;
    bool editable = false;
    m_editor->RowsMenuIndex(static_cast<int>(i), editable);
    row[m_columns.rowsText] = RowsTitle(r);
    row[m_columns.rowsEditable] = editable;
    row[m_columns.enabled] = r.enabled;
    row[m_columns.visible] = r.visible;
  }
  if (m_table) {
    m_table->get_selection()->unselect_all();
    for (int i : m_editor->selected) {
      Gtk::TreeModel::Path path;
      path.push_back(i);
      m_table->get_selection()->select(path);
    }
  }
  m_muted = false;
}

// Three cases are handled: rows moved within this table (internal type only), rows from another
// bound table, and external data whose source is no bound table. Any other mix, such as this
// table's own drag offered as external, is refused and nothing is reloaded.
bool FieldListEditorView::HandleDrop(int row, const std::string& target, const std::string& data,
                                     FieldListEditorView* source) {
  bool accepted = false;
  if (source == this && target == kFieldRowsInternalType) {
    accepted = m_editor->AcceptDrop(row, data, nullptr, m_editor);
  } else if (source && source != this) {
    // The other table of the dialog: its rows travel with the drag.
    std::string internal, external;
    // A drag delivers data for one target only, so both forms are produced afresh from the
    // source's editor; external data that did arrive takes precedence.
    source->m_editor->DragData(internal, external);
    if (target == kFieldRowsExternalType) external = data;
    accepted = m_editor->AcceptDrop(row, internal, &external, source->m_editor);
    // AcceptDrop was given the source's editor as well, so that table is redrawn along with this
    // one.
    if (accepted) source->Reload();
  } else if (!source && target == kFieldRowsExternalType) {
    accepted = m_editor->AcceptDrop(row, std::string(), &data, nullptr);
  }
  if (accepted) Reload();
  return accepted;
}

void FieldListEditorView::BindDrags() {
  std::vector<Gtk::TargetEntry> targets = {Gtk::TargetEntry(kFieldRowsInternalType, Gtk::TARGET_SAME_APP),
                                           Gtk::TargetEntry(kFieldRowsExternalType, Gtk::TARGET_SAME_APP)};
  m_table->enable_model_drag_source(targets, Gdk::BUTTON1_MASK, Gdk::ACTION_MOVE);
  m_table->enable_model_drag_dest(targets, Gdk::ACTION_MOVE);
  m_table->signal_drag_data_get().connect(
      [this](const Glib::RefPtr<Gdk::DragContext>&, Gtk::SelectionData& data, guint, guint) {
        std::string internal, external;
        m_editor->DragData(internal, external);
        const std::string& text = data.get_target() == kFieldRowsInternalType ? internal : external;
        // The 8 is the number of bits per unit, meaning plain bytes; the size is passed, so the
        // text needs no terminator.
        data.set(data.get_target(), 8, reinterpret_cast<const guint8*>(text.data()), static_cast<int>(text.size()));
      },
      true);
  m_table->signal_drag_data_received().connect(
      [this](const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, const Gtk::SelectionData& data, guint,
             guint time) {
        // This handler runs before the tree view's own, and stopping the emission keeps GTK from
        // handling the same drop a second time.
        g_signal_stop_emission_by_name(m_table->gobj(), "drag-data-received");
        // A drop below the last row finds no path and so appends. Over row 2, the upper part gives
        // 2 (insert before) and the lower part 2 + 1 = 3 (insert after).
        int row = static_cast<int>(m_editor->rows.size());
        Gtk::TreeModel::Path path;
        Gtk::TreeViewDropPosition position;
        if (m_table->get_dest_row_at_pos(x, y, path, position) && !path.empty())
          row = path[0] + (position == Gtk::TREE_VIEW_DROP_AFTER || position == Gtk::TREE_VIEW_DROP_INTO_OR_AFTER);
        FieldListEditorView* source = nullptr;
        if (GtkWidget* widget = gtk_drag_get_source_widget(context->gobj()))
          if (auto it = Views().find(widget); it != Views().end()) source = it->second;
        const std::string text = data.get_length() > 0 ? data.get_data_as_string() : std::string();
        const bool accepted = HandleDrop(row, data.get_target(), text, source);
        // The delete argument is false even for a move, because AcceptDrop works on the editors
        // directly and GTK must not ask the source to delete its rows.
        context->drag_finish(accepted, false, time);
      },
      false);
}
