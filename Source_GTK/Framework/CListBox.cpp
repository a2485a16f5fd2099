/*
 * Keeps a list of strings and a GTK list store in step and answers index-based list box calls from
 * them. CListBox passes changes to its CListBoxDataSource, which edits m_items and the store
 * together and then asks for a width update that a 100 ms timer carries out later. Row numbers
 * index both lists, so both must hold the same rows in the same order. Create builds the widgets
 * and the target that reports selection changes and double clicks, while Attach binds an existing
 * tree view without a target. The selection is read from the table itself, not from a copy.
 */
#include "Source_GTK/Framework/CListBox.h"

#include <gtk/gtk.h>
#include <glibmm/main.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/treeselection.h>

#include <algorithm>
#include <cmath>

#include "Foundation/ControlRules.h"
#include "Foundation/StringUtils.h"
#include "Source_GTK/Framework/SKGuard.h"
#include "Source_GTK/Framework/SKTheme.h"

namespace {
Gtk::TreeModel::Path RowPath(int row) {
  Gtk::TreeModel::Path path;
  path.push_back(row);
  return path;
}
}  // namespace

// The timer callback holds this object's address, so the timer must be disconnected before the
// object goes; the destructor does that through KillTimer.
CListBoxDataSource::CListBoxDataSource() : m_store(Gtk::ListStore::create(m_columns)) {
  // g_get_real_time answers microseconds, so 1,500,000 becomes 1.5 seconds, the unit m_updateTime
  // uses.
  m_clock = [] { return static_cast<double>(g_get_real_time()) / 1e6; };
  // GLib timers also run inside modal loops and drags.
  m_timer = Glib::signal_timeout().connect(
      [this] {
        FireUpdateSizesTimer();
        // True keeps the GLib timer running; false would remove it after this tick.
        return true;
      },
      100);
}

CListBoxDataSource::~CListBoxDataSource() { KillTimer(); }

void CListBoxDataSource::SetTableView(Gtk::TreeView* table) { m_table = SKNativeObject(table); }

std::string CListBoxDataSource::ObjectValueForRow(int row) const {
  // The sign is tested before the cast, since -1 as a size_t would be a huge number.
  if (row < 0 || static_cast<size_t>(row) >= m_items.size()) return {};
  return m_items[static_cast<size_t>(row)];
}

void CListBoxDataSource::AppendObject(const std::string& item, bool doSort) {
  m_items.push_back(item);
  if (doSort) {
    // Sorting rebuilds the store from m_items, which already holds the new item; appending a row
    // here as well would show it twice.
    SortItemsNow();
  } else {
    (*m_store->append())[m_columns.text] = item;
  }
  RequestSizeUpdate();
}

void CListBoxDataSource::InsertObject(const std::string& item, size_t index) {
  // An index past the end appends: 9 in a list of three becomes 3. The position is used as given,
  // without sorting.
  index = std::min(index, m_items.size());
  m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(index), item);
  (*m_store->insert(m_store->children()[static_cast<unsigned>(index)]))[m_columns.text] = item;
  RequestSizeUpdate();
}

void CListBoxDataSource::RemoveObjectAtIndex(size_t index) {
  SK_GUARD("CListBoxDataSource::removeObjectAtIndex", [&] {
    if (index >= m_items.size()) return;
    // The item goes before its store row, because erasing the row can raise a selection change,
    // and a handler that reads the items then finds the shorter list.
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
    m_store->erase(m_store->children()[static_cast<unsigned>(index)]);
    RequestSizeUpdate();
  });
}

void CListBoxDataSource::RemoveAllObjects() {
  m_updateTime = -1.0;
  m_items.clear();
  // Clearing the store drops the selected rows, which would be reported like a user's change
  // unless muted. Create sets this callback; until then it is empty, hence the test.
  if (muteSelection) muteSelection(true);
  m_store->clear();
  if (muteSelection) muteSelection(false);
  UpdateSizes();
}

void CListBoxDataSource::SortItemsNow() {
  std::stable_sort(m_items.begin(), m_items.end(), OrderedBefore);
  Rebuild();
}

// The rows shown again from the items; the selected row numbers stay selected.
void CListBoxDataSource::Rebuild() {
  auto* table = dynamic_cast<Gtk::TreeView*>(m_table.AsWidget());
  std::vector<Gtk::TreeModel::Path> selected;
  // The paths are plain positions, not tied to a text. If "b" is selected at row 0 and "a" is
  // sorted in before it, row 0 is selected again and now shows "a".
  if (table) selected = table->get_selection()->get_selected_rows();
  if (muteSelection) muteSelection(true);
  m_store->clear();
  for (const std::string& item : m_items) (*m_store->append())[m_columns.text] = item;
  if (table)
    for (const Gtk::TreeModel::Path& path : selected)
      if (!path.empty() && static_cast<size_t>(path[0]) < m_items.size()) table->get_selection()->select(path);
  if (muteSelection) muteSelection(false);
}

// A further request moves the due time on: requests at 10.00 and 10.05 s leave it at 10.15, so a
// burst of changes ends in one measurement after 0.1 s of quiet.
void CListBoxDataSource::RequestSizeUpdate() { m_updateTime = m_clock() + 0.1; }

void CListBoxDataSource::FireUpdateSizesTimer() {
  // -1 marks that nothing is pending. The due time must have passed, so a tick at exactly that
  // time leaves the work to the next one.
  if (m_updateTime > 0 && m_updateTime < m_clock()) {
    UpdateSizes();
    m_updateTime = -1.0;
  }
}

// Fits the column to the longest item and the parent's width. Without a table or a column no width
// changes, though the call is still counted.
void CListBoxDataSource::UpdateSizes() {
  ++m_sizeUpdates;
  auto* table = dynamic_cast<Gtk::TreeView*>(m_table.AsWidget());
  if (!table) return;
  Gtk::Widget* parent = table->get_parent();
  double parentWidth = 0;
  if (parent) {
    int width = -1, height = -1;
    parent->get_size_request(width, height);
    // An explicit size request wins over the allocated width, which may not be settled before the
    // parent is laid out.
    parentWidth = width > 0 ? width : parent->get_allocated_width();
  }
  double natural = 0;
  int longest = LongestItemIndex(m_items);
  Gtk::TreeViewColumn* column = table->get_column(0);
  if (longest >= 0) {
    Glib::RefPtr<Pango::Layout> layout = table->create_pango_layout(m_items[static_cast<size_t>(longest)]);
    int textWidth = 0, textHeight = 0;
    layout->get_pixel_size(textWidth, textHeight);
    int xpad = 0, ypad = 0;
    if (column)
      if (Gtk::CellRenderer* cell = column->get_first_cell()) cell->get_padding(xpad, ypad);
    // The renderer pads both sides, so a text of 80 pixels with an xpad of 2 needs 84.
    natural = textWidth + 2.0 * xpad;
  }
  double width = ListColumnWidth(parent != nullptr, parentWidth, longest >= 0, natural);
  if (!column) return;
  // Rounded up so that a fraction of a pixel does not cut the text, 84.2 giving 85, and held at 1
  // or more.
  int pixels = std::max(1, static_cast<int>(std::ceil(width)));
  column->set_max_width(pixels);
  column->set_fixed_width(pixels);
}

void CListBoxDataSource::KillTimer() { m_timer.disconnect(); }

CListBox::CListBox() = default;

CListBox::~CListBox() {
  m_dataSource.KillTimer();
  // The callback holds a raw pointer to the target, so it is dropped while the target still
  // exists.
  m_dataSource.muteSelection = nullptr;
  if (Gtk::TreeView* table = Table()) {
    // The table may outlive this object in its window.
    if (!m_bOwnsNativeObject) table->unset_model();
  }
  if (m_bOwnsNativeObject)
    if (Gtk::Widget* scroller = m_scrollView.AsWidget())
      if (scroller->get_parent()) gtk_widget_destroy(scroller->gobj());
}

void CListBox::BindTable(Gtk::TreeView& table) {
  table.set_model(m_dataSource.Store());
  m_dataSource.SetTableView(&table);
  // Create passes a table without columns and relies on the one added here for its get_column(0);
  // a table that already has columns keeps its own.
  if (table.get_n_columns() == 0) table.append_column("", m_dataSource.GetColumns().text);
}

void CListBox::Attach(SKNativeObject nativeObject) {
  CWnd::Attach(nativeObject);
  if (auto* table = dynamic_cast<Gtk::TreeView*>(nativeObject.AsWidget())) BindTable(*table);
}

SKNativeObject CListBox::GetView() { return m_scrollView.IsNull() ? m_pNativeObject : m_scrollView; }

int CListBox::Create(uint32_t style, const RECT& rect, CWnd* parent, uint32_t id) {
  SKControlPlacement placement = SKBeginControlCreation(parent);
  SKControlFrame frame = SKFrameForRect(rect);
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  scroller->set_shadow_type(placement.themed ? Gtk::SHADOW_NONE : Gtk::SHADOW_IN);
  if (placement.themed) scroller->get_style_context()->add_class(kHUDControlClass);

  auto* table = Gtk::manage(new Gtk::TreeView());
  BindTable(*table);
  table->set_headers_visible(false);
  table->set_enable_search(true);
  table->set_reorderable(false);
  table->get_selection()->set_mode((style & LBS_MULTIPLESEL) ? Gtk::SELECTION_MULTIPLE : Gtk::SELECTION_SINGLE);
  Gtk::TreeViewColumn* column = table->get_column(0);
  column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
  column->set_resizable(false);
  // The starting width, held between 1 and INT32_MAX; UpdateSizes replaces it once the first
  // update comes due.
  column->set_fixed_width(std::max<int>(1, static_cast<int>(std::min<int64_t>(frame.width, INT32_MAX))));
  // Alternating row backgrounds, from the theme in the dark look.
  bool themed = placement.themed;
  if (auto* cell = dynamic_cast<Gtk::CellRendererText*>(column->get_first_cell())) {
    cell->property_editable() = false;
    // Runs whenever the table needs a cell's data. The theme is looked up afresh here, so a
    // changed theme shows on the next draw.
    column->set_cell_data_func(*cell, [themed, cell](Gtk::CellRenderer*, const Gtk::TreeModel::iterator& it) {
      Gtk::TreeModel::Path path(it);
      bool odd = !path.empty() && (path[0] % 2) == 1;
      SKColor colour = odd ? SKColor{0.95, 0.95, 0.95, 1} : SKColor{1, 1, 1, 1};
      if (themed)
        if (SKTheme* theme = SKThemeRegistry::Lookup(SKThemeRegistry::kThemeKey)) {
          std::vector<SKColor> rows = theme->AlternatingRowColors();
          // The modulo lets a theme with a single colour work: 1 % 1 is 0, so odd rows share entry
          // 0, while with two or more colours they take entry 1.
          if (!rows.empty()) colour = rows[odd ? 1 % rows.size() : 0];
        }
      Gdk::RGBA rgba;
      rgba.set_rgba(colour.red, colour.green, colour.blue, colour.alpha);
      cell->property_cell_background_rgba() = rgba;
    });
  }
  scroller->add(*table);
  table->show();

  m_sorted = (style & LBS_SORT) != 0;
  if (m_sorted) m_dataSource.SortItemsNow();

  auto target = std::make_unique<ListBoxTarget>(this);
  // Ownership moves to m_pTarget below, so the signal handlers and muteSelection keep this raw
  // pointer instead.
  ListBoxTarget* raw = target.get();
  target->Track(table->get_selection()->signal_changed().connect([raw] {
    if (!raw->muted) raw->Send(WA_SELCHANGE);
  }));
  target->Track(table->signal_row_activated().connect(
      [raw](const Gtk::TreeModel::Path&, Gtk::TreeViewColumn*) { raw->Send(WA_DBLCLK); }));
  target->SetHandler(m_pHandler);
  m_pTarget = std::move(target);
  m_dataSource.muteSelection = [raw](bool mute) { raw->muted = mute; };

  SKPlaceControl(placement, *scroller, frame, m_orphan);
  m_scrollView = SKNativeObject(scroller);
  TakeOwnedWidget(table, parent, 0);
  m_nID = id;
  m_dataSource.RequestSizeUpdate();
  SKFinishControlCreation(*this, style);
  return 1;
}

void CListBox::Reload() {
  // The store has already told the view about its changed rows; this just asks for a repaint.
  if (Gtk::TreeView* table = Table()) table->queue_draw();
}

void CListBox::SetSorted(bool sorted) {
  m_sorted = sorted;
  // Turning sorting off leaves the present order; strings added later go to the end.
  if (!sorted) return;
  m_dataSource.SortItemsNow();
  Reload();
}

void CListBox::ResetContent() {
  m_dataSource.RemoveAllObjects();
  Reload();
}

int CListBox::AddString(const char* text) {
  if (!text) {
    SK_FRAMEWORK_LOG("CListBox::AddString() was passed a NULL string.");
    return -1;
  }
  int result = -1;
  SK_GUARD("CListBox::AddString", [&] {
    std::string item(text);
    // Cleaned before it is stored, as GTK and Pango need valid UTF-8.
    SanitizeUTF8(item);
    m_dataSource.AppendObject(item, m_sorted);
    Reload();
    result = static_cast<int>(m_dataSource.Count()) - 1;
  });
  return result;
}

int CListBox::DeleteString(uint32_t index) {
  int result = GetCount();
  SK_GUARD("CListBox::DeleteString", [&] {
    if (index >= m_dataSource.Count()) {
      result = -1;
      // Leaves the lambda, not the method; the answer travels out through result.
      return;
    }
    m_dataSource.RemoveObjectAtIndex(index);
    result = GetCount();
  });
  return result;
}

void CListBox::DeleteSelectedItems() {
  SK_GUARD("CListBox::DeleteSelectedItems", [&] {
    std::vector<int> rows = SelectedRows();
    Gtk::TreeView* table = Table();
    // Deselecting first means that the erasures below do not touch a selected row. The row numbers
    // were collected before this.
    if (table) table->get_selection()->unselect_all();
    // From the highest row down, so a removal does not shift the rows still to go: with 1 and 3
    // selected, 3 goes first and 1 still names the same item.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) m_dataSource.RemoveObjectAtIndex(static_cast<size_t>(*it));
    Reload();
  });
}

int CListBox::GetText(uint32_t index, std::string& text) {
  int result = -1;
  SK_GUARD("CListBox::GetText", [&] {
    if (index >= m_dataSource.Count()) return;
    text = m_dataSource.Items()[index];
    // A character outside the Basic Multilingual Plane counts as two, so the answer can differ
    // from both the byte count and the number of characters.
    result = static_cast<int>(UTF16Length(text));
  });
  return result;
}

int CListBox::GetCount() { return static_cast<int>(m_dataSource.Count()); }

std::vector<int> CListBox::SelectedRows() {
  std::vector<int> rows;
  Gtk::TreeView* table = Table();
  if (!table) return rows;
  for (const Gtk::TreeModel::Path& path : table->get_selection()->get_selected_rows())
    if (!path.empty()) rows.push_back(path[0]);
  std::sort(rows.begin(), rows.end());
  return rows;
}

int CListBox::GetCurSel() {
  std::vector<int> rows = SelectedRows();
  // With several rows selected this is the topmost, as SelectedRows sorts them.
  return rows.empty() ? -1 : rows.front();
}

int CListBox::SetCurSel(int row) {
  Gtk::TreeView* table = Table();
  if (!table) return 0;
  Glib::RefPtr<Gtk::TreeSelection> selection = table->get_selection();
  // The muted flag is not set here, so a selection changed in code takes the same signal path as a
  // click.
  selection->unselect_all();
  if (row >= 0 && row < GetCount()) selection->select(RowPath(row));
  return 0;
}

bool CListBox::GetSel(int row) {
  Gtk::TreeView* table = Table();
  if (!table || row < 0 || row >= GetCount()) return false;
  return table->get_selection()->is_selected(RowPath(row));
}

int CListBox::SetSel(int row, bool select) {
  Gtk::TreeView* table = Table();
  if (!table) return 0;
  Glib::RefPtr<Gtk::TreeSelection> selection = table->get_selection();
  if (row == -1) {
    // GTK allows select_all in multiple selection mode, which Create sets for LBS_MULTIPLESEL.
    if (select)
      selection->select_all();
    else
      selection->unselect_all();
    return 0;
  }
  if (row < 0 || row >= GetCount()) return 0;
  if (select)
    selection->select(RowPath(row));
  else
    selection->unselect(RowPath(row));
  return 0;
}

int CListBox::GetSelCount() { return static_cast<int>(SelectedRows().size()); }

int CListBox::GetSelItems(int maxItems, int* items) {
  std::vector<int> rows = SelectedRows();
  int n = 0;
  for (int row : rows) {
    // With rows 2, 5 and 7 selected and room for two, 2 and 5 are written and the answer is 2. A
    // null array gives 0.
    if (n >= maxItems || !items) break;
    items[n++] = row;
  }
  return n;
}

int CListBox::FindStringExact(int start, const char* text) {
  if (!text) return -1;
  std::string wanted(text);
  const std::vector<std::string>& items = m_dataSource.Items();
  // The whole text must match, so "ab" does not find "abc".
  return WrapSearch(items.size(), start, [&](size_t i) { return EqualsNoCase(items[i], wanted); });
}

int CListBox::GetTopIndex() { return GetCount() > 0 ? 0 : -1; }

void CListBox::SetTopIndex(int row) {
  Gtk::TreeView* table = Table();
  if (table && row >= 0 && row < GetCount()) table->scroll_to_row(RowPath(row));
}
