/*
 * Shows strings as rows of a Gtk::ListStore and reports selections as row numbers from 0. Bind
 * must come first, as it makes the store that SetRows writes to; m_muted then holds back
 * selectionChanged while code alters the selection.
 */
#include "Source_GTK/IPTCDialogs/PickListEditorListView.h"

void PickListEditorListView::Bind(Gtk::TreeView* table, const char* title) {
  m_table = table;
  m_store = Gtk::ListStore::create(m_columns);
  if (!m_table) return;
  m_table->set_model(m_store);
  m_table->remove_all_columns();
  m_table->append_column(title, m_columns.text);
  if (Gtk::TreeViewColumn* column = m_table->get_column(0)) column->set_max_width(4000);
  m_table->get_selection()->set_mode(Gtk::SELECTION_MULTIPLE);
  // The callbacks are tested when a signal arrives, so they may be assigned after Bind, as the
  // keywords panel does.
  m_table->get_selection()->signal_changed().connect([this] {
    if (!m_muted && selectionChanged) selectionChanged();
  });
  m_table->signal_row_activated().connect([this](const Gtk::TreeModel::Path&, Gtk::TreeViewColumn*) {
    if (rowActivated) rowActivated();
  });
}

void PickListEditorListView::SetRows(const std::vector<std::string>& rows) {
  m_muted = true;
  m_store->clear();
  for (const std::string& row : rows) (*m_store->append())[m_columns.text] = row;
  m_muted = false;
}

std::vector<int> PickListEditorListView::Selected() const {
  std::vector<int> rows;
  if (!m_table) return rows;
  for (const Gtk::TreeModel::Path& path : m_table->get_selection()->get_selected_rows())
    if (!path.empty()) rows.push_back(path[0]);
  return rows;
}

void PickListEditorListView::SetSelected(const std::vector<int>& rows) {
  if (!m_table) return;
  m_muted = true;
  m_table->get_selection()->unselect_all();
  for (int row : rows) {
    Gtk::TreeModel::Path path;
    path.push_back(row);
    m_table->get_selection()->select(path);
  }
  m_muted = false;
}
