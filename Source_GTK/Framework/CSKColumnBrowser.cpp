/*
 * Shows a tree of items as list columns side by side, where selecting a row that is not a leaf
 * opens a further column to its right. Rows come from the CSKColumnBrowserDelegate:
 * CSKColumnBrowser holds it, ColumnBrowserInternalDelegate queries it and SKColumnBrowser copies
 * the answers into the ColumnMatrix list stores. User clicks, activations, renames and context
 * menu choices travel back to the same delegate. Bind must run before the first column is loaded,
 * because without the internal delegate a column fills with no rows. The m_muted counter separates
 * selection changes made by code from those made by the user.
 */
#include "Source_GTK/Framework/CSKColumnBrowser.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/viewport.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "Foundation/AppFolders.h"
#include "Foundation/DrawingFunctions.h"
#include "Foundation/StringUtils.h"
#include "Source_GTK/Framework/SKGuard.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/SmallControls.h"

namespace {

// Column widths live beside the window frames.
std::string SettingsFile() { return GetPreferencesFolder() + "UserDefaults.ini"; }

// Destroys first and unrefs second, so the object is still held by the KeepMenu reference while
// GTK tears it down. The pointer is passed by reference and ends up null, so a repeated call
// returns at once.
void DestroyMenu(Gtk::Menu*& menu) {
  if (!menu) return;
  gtk_widget_destroy(GTK_WIDGET(menu->gobj()));
  g_object_unref(menu->gobj());
  menu = nullptr;
}

// Keeps a managed menu alive until DestroyMenu.
Gtk::Menu* KeepMenu(Gtk::Menu* menu) {
  // Turns the floating reference into an owned one. It is given back by DestroyMenu, so a menu
  // kept here needs exactly one DestroyMenu.
  g_object_ref_sink(menu->gobj());
  return menu;
}

void PopUp(Gtk::Menu* menu, GdkEvent* event) {
  // Null arrives here when menuForEvent finds no delegate, or when the click hit the empty area of
  // a column other than the first. A menu without items is not shown either.
  if (!menu || menu->get_children().empty()) return;
  menu->show_all();
  menu->popup_at_pointer(event);
}

}  // namespace

// Builds the key under which rows of the same look share one cached attribute list. Bold with
// colour 0xFF0000FF gives "1:ff0000ff"; the zero padding keeps the key at ten characters, well
// within the buffer.
std::string ColumnBrowserStyleKey(bool bold, uint32_t color) {
  char key[32];
  std::snprintf(key, sizeof key, "%d:%08" PRIx32, bold ? 1 : 0, color);
  return key;
}

// ---- ColumnBrowserCell

ColumnBrowserCell::~ColumnBrowserCell() { DestroyMenu(m_menu); }

// Builds a fresh menu on each call and destroys the previous one first, so the returned pointer is
// valid until the next call or the end of the cell. The cell keeps ownership; the caller must not
// free it.
Gtk::Menu* ColumnBrowserCell::menu() {
  DestroyMenu(m_menu);
  if (!m_columnBrowser || !m_columnBrowser->Delegate()) return nullptr;
  CMenu items;
  m_columnBrowser->Delegate()->BuildContextMenu(items, static_cast<int16_t>(m_row), static_cast<int16_t>(m_column));
  // The callback reads m_row and m_column when an item is chosen, not when the menu is built, so
  // the cell has to keep its position while the menu is open.
  m_menu = KeepMenu(SKMakeNativeMenu(items, [this](int32_t tag) { onContextItemChosen(tag); }));
  return m_menu;
}

// Checks the browser and the delegate again, because time passes between building the menu and
// choosing from it.
void ColumnBrowserCell::onContextItemChosen(int32_t tag) {
  if (m_columnBrowser && m_columnBrowser->Delegate())
    m_columnBrowser->Delegate()->OnContextMenuCommand(tag, static_cast<int16_t>(m_row),
                                                      static_cast<int16_t>(m_column));
}

// ---- ColumnMatrix

const ColumnMatrix::Columns& ColumnMatrix::GetColumns() {
  // One record is shared by the matrices: gtkmm gives the columns their indexes when the record is
  // built, and the stores, the search column and the renderers must agree on them.
  static const Columns columns;
  return columns;
}

ColumnMatrix::ColumnMatrix() {
  const Columns& columns = GetColumns();
  m_store = Gtk::ListStore::create(const_cast<Columns&>(columns));
  set_model(m_store);
  set_headers_visible(false);
  set_enable_search(true);
  set_search_column(columns.text);
  get_selection()->set_mode(Gtk::SELECTION_SINGLE);
  get_style_context()->add_class("sk-column-matrix");
  auto* column = Gtk::manage(new Gtk::TreeViewColumn());
  auto* text = Gtk::manage(new Gtk::CellRendererText());
  text->property_ellipsize() = Pango::ELLIPSIZE_END;
  column->pack_start(*text, true);
  // Runs for a row whenever it is drawn or measured. The store holds just the style key; the
  // attributes are looked up through the browser's internal delegate.
  column->set_cell_data_func(*text, [this, text](Gtk::CellRenderer*, const Gtk::TreeModel::iterator& it) {
    const Columns& c = GetColumns();
    text->property_text() = Glib::ustring((*it)[c.text]);
    const ColumnBrowserInternalDelegate* internal = browser() ? browser()->InternalDelegate() : nullptr;
    const Pango::AttrList* attributes =
        internal ? internal->StyleAttributes(Glib::ustring((*it)[c.styleKey])) : nullptr;
    // The renderer is reused from row to row, so an empty list is set when no style is found.
    // Otherwise the previous row's colour and weight would carry over.
    text->property_attributes() = attributes ? *attributes : Pango::AttrList();
  });
  auto* arrow = Gtk::manage(new Gtk::CellRendererText());
  column->pack_end(*arrow, false);
  column->set_cell_data_func(*arrow, [arrow](Gtk::CellRenderer*, const Gtk::TreeModel::iterator& it) {
    // The triangle marks a row that opens a child column. Leaf rows need the explicit empty text
    // because this renderer is shared by the rows too.
    arrow->property_text() = bool((*it)[GetColumns().leaf]) ? "" : "\u25B8";
  });
  column->set_expand(true);
  append_column(*column);
  m_cell.setColumn(0);
  m_cell.setRow(0);
}

ColumnMatrix::~ColumnMatrix() { DestroyMenu(m_menu); }

// Climbs the parent chain, since several containers lie between the matrix and its browser. Gives
// null as long as the matrix has not been packed into one, so callers have to check.
SKColumnBrowser* ColumnMatrix::browser() const {
  for (Gtk::Widget* w = const_cast<ColumnMatrix*>(this)->get_parent(); w; w = w->get_parent())
    if (auto* b = dynamic_cast<SKColumnBrowser*>(w)) return b;
  return nullptr;
}

int ColumnMatrix::matrixColumn() const {
  SKColumnBrowser* b = browser();
  return b ? b->columnOfMatrix(this) : -1;
}

// Takes widget coordinates and converts them, because get_path_at_pos expects bin-window ones.
// Answers -1 below the last row; the list is flat, so a valid path has exactly one index.
int ColumnMatrix::RowAtPoint(double x, double y) {
  int bx = 0, by = 0;
  convert_widget_to_bin_window_coords(static_cast<int>(x), static_cast<int>(y), bx, by);
  Gtk::TreeModel::Path path;
  Gtk::TreeViewColumn* column = nullptr;
  int cx = 0, cy = 0;
  if (!get_path_at_pos(bx, by, path, column, cx, cy) || path.size() != 1) return -1;
  return path[0];
}

// Chooses between two menus: a hit row uses the menu of m_cell, the empty area of the first column
// uses m_menu with row -1 and column 0. The matrix or its cell owns the result.
Gtk::Menu* ColumnMatrix::menuForEvent(double x, double y) {
  SKColumnBrowser* b = browser();
  CSKColumnBrowser* owner = b ? b->getSKColumnBrowser() : nullptr;
  if (!owner || !owner->Delegate()) return nullptr;
  const int column = matrixColumn();
  const int row = RowAtPoint(x, y);
  if (row < 0) {
    // Only the first column's empty area has a menu of its own.
    if (column != 0) return nullptr;
    DestroyMenu(m_menu);
    CMenu items;
    owner->Delegate()->BuildContextMenu(items, -1, 0);
    m_menu = KeepMenu(SKMakeNativeMenu(items, [this](int32_t tag) { onContextItemChosen(tag); }));
    return m_menu;
  }
  // The cell must know its owner and position before menu() is called, which passes them to
  // BuildContextMenu and later to the chosen command.
  m_cell.setColumnBrowser(owner);
  m_cell.setColumn(column);
  m_cell.setRow(row);
  return m_cell.menu();
}

// Reports row -1 and column 0, the same pair with which the empty-area menu was built, so the
// delegate can tell it from a row's menu.
void ColumnMatrix::onContextItemChosen(int32_t tag) {
  SKColumnBrowser* b = browser();
  CSKColumnBrowser* owner = b ? b->getSKColumnBrowser() : nullptr;
  if (owner && owner->Delegate()) owner->Delegate()->OnContextMenuCommand(tag, -1, 0);
}

void ColumnMatrix::on_grab_focus() {
  // A tree view selects its first row when it takes the focus with nothing
  // selected; a column keeps its empty selection.
  const bool none = get_selection()->count_selected_rows() == 0;
  // While this flag is set, the selection handler from AddColumn ignores both the automatic
  // selection and its removal. Without it, merely focusing a column would count as a click and
  // open a child column.
  m_focusing = true;
  Gtk::TreeView::on_grab_focus();
  if (none) get_selection()->unselect_all();
  m_focusing = false;
}

// Treats a right click, or a left click with Ctrl, as a request for the context menu. The event is
// consumed, so the tree view does not move the selection to the clicked row; other presses go to
// the tree view as usual.
bool ColumnMatrix::on_button_press_event(GdkEventButton* event) {
  const bool contextClick = event->type == GDK_BUTTON_PRESS &&
                            (event->button == 3 || (event->button == 1 && (event->state & GDK_CONTROL_MASK)));
  if (!contextClick) return Gtk::TreeView::on_button_press_event(event);
  // Bin-window coordinates: the column has no header.
  int wx = 0, wy = 0;
  // The event carries bin-window coordinates, while menuForEvent takes widget ones and RowAtPoint
  // converts them back.
  convert_bin_window_to_widget_coords(static_cast<int>(event->x), static_cast<int>(event->y), wx, wy);
  PopUp(menuForEvent(wx, wy), reinterpret_cast<GdkEvent*>(event));
  return true;
}

// Returning false for Home lets the key travel up to SKColumnBrowser::on_key_press_event, which
// reloads the first column. The tree view would otherwise use it to jump to its first row.
bool ColumnMatrix::on_key_press_event(GdkEventKey* event) {
  // Home belongs to the browser.
  if (event->keyval == GDK_KEY_Home || event->keyval == GDK_KEY_KP_Home) return false;
  return Gtk::TreeView::on_key_press_event(event);
}

// ---- SKColumnBrowser

SKColumnBrowser::SKColumnBrowser() : m_box(Gtk::ORIENTATION_HORIZONTAL, 0) {
  // The browser scrolls sideways across its columns; vertical scrolling is left to the scroller
  // inside each column.
  set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  get_style_context()->add_class("sk-column-browser");
  add(m_box);
  m_box.show();
  // A box cannot scroll by itself, so add() wraps it in a viewport, and get_child() gives that
  // viewport instead of m_box.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(get_child())) viewport->set_shadow_type(Gtk::SHADOW_NONE);
  // Widths are read before a column exists, since AddColumn sizes the new column from them.
  LoadWidths();
}

SKColumnBrowser::~SKColumnBrowser() = default;

// An index out of range gives null. AddColumn relies on this when it asks for column -1, the one
// before the first.
ColumnMatrix* SKColumnBrowser::matrixInColumn(int column) const {
  return column >= 0 && column < static_cast<int>(m_columns.size()) ? m_columns[static_cast<size_t>(column)].matrix
                                                                      : nullptr;
}

Gtk::Overlay* SKColumnBrowser::overlayInColumn(int column) const {
  return column >= 0 && column < static_cast<int>(m_columns.size()) ? m_columns[static_cast<size_t>(column)].overlay
                                                                      : nullptr;
}

std::string SKColumnBrowser::titleOfColumn(int column) const {
  return column >= 0 && column < static_cast<int>(m_columns.size())
             ? std::string(m_columns[static_cast<size_t>(column)].title->get_text())
             : std::string();
}

int SKColumnBrowser::columnOfMatrix(const ColumnMatrix* matrix) const {
  for (size_t i = 0; i < m_columns.size(); ++i)
    if (m_columns[i].matrix == matrix) return static_cast<int>(i);
  return -1;
}

// A stored 0 means that no width was set, and gives the minimum. Smaller stored values are raised
// to the minimum as well.
int SKColumnBrowser::ColumnWidth(int column) const {
  if (column >= 0 && static_cast<size_t>(column) < m_widths.size() && m_widths[static_cast<size_t>(column)] > 0)
    return std::max(kMinColumnWidth, m_widths[static_cast<size_t>(column)]);
  return kMinColumnWidth;
}

// Remembers the width even when the column is not open. With no widths stored, setting column 2
// gives 0, 0 and the clamped width; the zeros leave columns 0 and 1 at the minimum.
void SKColumnBrowser::SetColumnWidth(int column, int width) {
  if (column < 0) return;
  if (m_widths.size() <= static_cast<size_t>(column)) m_widths.resize(static_cast<size_t>(column) + 1, 0);
  m_widths[static_cast<size_t>(column)] = std::clamp(width, kMinColumnWidth, kMaxColumnWidth);
  if (Gtk::Overlay* overlay = overlayInColumn(column)) overlay->set_size_request(ColumnWidth(column), -1);
  SaveWidths();
}

// A missing file or key leaves the list empty, so the columns start at the minimum width. At most
// 1000 entries are taken over.
void SKColumnBrowser::LoadWidths() {
  m_widths.clear();
  GKeyFile* file = g_key_file_new();
  if (g_key_file_load_from_file(file, SettingsFile().c_str(), G_KEY_FILE_NONE, nullptr)) {
    gsize count = 0;
    gint* widths = g_key_file_get_integer_list(file, kAutosaveName, "ColumnWidths", &count, nullptr);
    // A damaged file gives no column wider than a wide screen.
    for (gsize i = 0; widths && i < count && i < 1000; ++i) m_widths.push_back(std::min(widths[i], kMaxColumnWidth));
    g_free(widths);
  }
  g_key_file_free(file);
}

void SKColumnBrowser::SaveWidths() const {
  const std::string path = SettingsFile();
  g_mkdir_with_parents(path.substr(0, path.rfind('/')).c_str(), 0700);
  GKeyFile* file = g_key_file_new();
  // Loads the present contents first, so that other groups, such as the window frames, and the
  // comments survive when the whole file is written back.
  g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
  std::vector<gint> widths(m_widths.begin(), m_widths.end());
  g_key_file_set_integer_list(file, kAutosaveName, "ColumnWidths", widths.data(), widths.size());
  GError* error = nullptr;
  // A failed save is just logged; the new widths stay in effect in memory.
  if (!g_key_file_save_to_file(file, path.c_str(), &error)) {
    SK_FRAMEWORK_LOG("SKColumnBrowser: cannot save the column widths: %s", error ? error->message : "");
    g_clear_error(&error);
  }
  g_key_file_free(file);
}

// Builds the widgets of one column, appends them on the right and fills the list last. The index
// is captured by the resize handlers and stays correct because columns are added and removed at
// the right end alone.
void SKColumnBrowser::AddColumn() {
  const int index = static_cast<int>(m_columns.size());
  Column column;
  column.box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
  column.overlay = Gtk::manage(new Gtk::Overlay());
  column.scroller = Gtk::manage(new Gtk::ScrolledWindow());
  column.scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  column.matrix = Gtk::manage(new ColumnMatrix());
  // The matrix fills its scroller, so the area below the last row is the column's.
  column.matrix->set_vexpand(true);
  column.scroller->add(*column.matrix);
  column.scroller->set_vexpand(true);
  auto* stack = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  column.title = Gtk::manage(new Gtk::Label());
  column.title->set_ellipsize(Pango::ELLIPSIZE_END);
  column.title->get_style_context()->add_class("sk-column-title");
  // The title is the text of the row selected in the column to the left, so that selection must be
  // made before this call. The first column has no predecessor and keeps an empty title.
  if (ColumnMatrix* previous = matrixInColumn(index - 1)) {
    Gtk::TreeModel::iterator it = previous->get_selection()->get_selected();
    if (it) column.title->set_text(Glib::ustring((*it)[ColumnMatrix::GetColumns().text]));
  }
  stack->pack_start(*column.title, false, false);
  stack->pack_start(*column.scroller, true, true);
  column.overlay->add(*stack);
  column.overlay->set_size_request(ColumnWidth(index), -1);
  column.box->pack_start(*column.overlay, false, false);
  // The handle on the column's right edge resizes that column alone.
  auto* handle = Gtk::manage(new Gtk::EventBox());
  handle->set_size_request(5, -1);
  handle->get_style_context()->add_class("sk-column-resize-handle");
  handle->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
  // Holds the pointer position and the column width at the start of a drag; a width of -1 means
  // that no drag is running. The three handlers share it, and it lives as long as they do.
  auto start = std::make_shared<std::pair<double, int>>(0.0, -1);
  // The cursor belongs to the GDK window, which does not exist until the handle is realized.
  handle->signal_realize().connect([handle] {
    handle->get_window()->set_cursor(Gdk::Cursor::create(handle->get_display(), "col-resize"));
  });
  handle->signal_button_press_event().connect([this, index, start](GdkEventButton* event) {
    *start = {event->x_root, ColumnWidth(index)};
    return true;
  });
  // Moves the column edge during the drag without storing the width. Pressed at x 500 with a width
  // of 300, a pointer at x 530 asks for 330.
  handle->signal_motion_notify_event().connect([this, index, start](GdkEventMotion* event) {
    if (start->second < 0) return false;
    m_columns[static_cast<size_t>(index)].overlay->set_size_request(
        std::max(kMinColumnWidth, start->second + static_cast<int>(event->x_root - start->first)), -1);
    return true;
  });
  handle->signal_button_release_event().connect([this, index, start](GdkEventButton* event) {
    if (start->second < 0) return false;
    // The release stores the final width through SetColumnWidth, so the settings file is written
    // once per drag and not on each motion.
    SetColumnWidth(index, start->second + static_cast<int>(event->x_root - start->first));
    start->second = -1;
    return true;
  });
  column.box->pack_start(*handle, false, false);
  ColumnMatrix* matrix = column.matrix;
  // Passes on just the changes that come from the user: code raises m_muted, and focusing sets its
  // own flag. A change that leaves no row selected is ignored.
  matrix->get_selection()->signal_changed().connect([this, matrix] {
    if (m_muted || matrix->Focusing()) return;
    const int c = columnOfMatrix(matrix);
    Gtk::TreeModel::iterator it = matrix->get_selection()->get_selected();
    if (c >= 0 && it) UserSelected(c, matrix->Store()->get_path(it)[0]);
  });
  matrix->signal_row_activated().connect([this](const Gtk::TreeModel::Path&, Gtk::TreeViewColumn*) {
    if (m_internal) m_internal->itemDoubleClicked();
  });
  m_box.pack_start(*column.box, false, false);
  column.box->show_all();
  // The column has to be in m_columns before FillColumn, which finds its matrix by index.
  m_columns.push_back(column);
  FillColumn(index);
}

// Replaces the rows with the delegate's current ones. Clearing the store can change the selection,
// so the handler is muted for the whole refill. Without an internal delegate, or with a negative
// row count, the column ends up empty.
void SKColumnBrowser::FillColumn(int column) {
  ColumnMatrix* matrix = matrixInColumn(column);
  if (!matrix) return;
  ++m_muted;
  Glib::RefPtr<Gtk::ListStore> store = matrix->Store();
  store->clear();
  const int rows = m_internal ? std::max(0, m_internal->numberOfRowsInColumn(column)) : 0;
  const ColumnMatrix::Columns& c = ColumnMatrix::GetColumns();
  for (int r = 0; r < rows; ++r) {
    ColumnBrowserDisplayedCell cell = m_internal->willDisplayCell(r, column);
    // GTK text must be valid UTF-8, and the delegate's text may not be.
    SanitizeUTF8(cell.text);
    Gtk::TreeRow row = *store->append();
    row[c.text] = cell.text;
    row[c.leaf] = cell.leaf;
    row[c.styleKey] = cell.styleKey;
  }
  --m_muted;
}

// Removes the given column and those to its right, starting at the right end. A negative index
// counts as 0; an index past the end changes nothing.
void SKColumnBrowser::RemoveColumnsFrom(int column) {
  if (column < 0) column = 0;
  if (static_cast<size_t>(column) >= m_columns.size()) return;
  // The rename field sits in one of the overlays but belongs to the internal delegate. It must be
  // taken out first, or destroying the overlay would destroy it too.
  if (m_internal && m_internal->IsRenaming()) m_internal->stopAndReleaseInlineRename();
  ++m_muted;
  while (m_columns.size() > static_cast<size_t>(column)) {
    gtk_widget_destroy(GTK_WIDGET(m_columns.back().box->gobj()));
    m_columns.pop_back();
  }
  --m_muted;
}

void SKColumnBrowser::loadColumnZero() {
  RemoveColumnsFrom(0);
  AddColumn();
  get_hadjustment()->set_value(0);
}

// Columns to the right show children of the old selection, which the refill clears, so they are
// dropped first.
void SKColumnBrowser::reloadColumn(int column) {
  if (column < 0 || column > lastColumn()) return;
  RemoveColumnsFrom(column + 1);
  FillColumn(column);
}

int SKColumnBrowser::selectedRowInColumn(int column) const {
  ColumnMatrix* matrix = matrixInColumn(column);
  if (!matrix) return -1;
  Gtk::TreeModel::iterator it = matrix->get_selection()->get_selected();
  return it ? matrix->Store()->get_path(it)[0] : -1;
}

// Selects by code and does not report a click. With columns 0 to 3 open, selecting in column 1
// removes 2 and 3 and then, unless the row is a leaf, adds a new column 2. Rows or columns that do
// not exist are ignored.
void SKColumnBrowser::selectRow(int row, int column) {
  ColumnMatrix* matrix = matrixInColumn(column);
  if (!matrix || row < 0 || static_cast<size_t>(row) >= matrix->Store()->children().size()) return;
  ++m_muted;
  Gtk::TreeModel::Path path;
  path.push_back(row);
  matrix->get_selection()->select(path);
  matrix->scroll_to_row(path);
  --m_muted;
  // The selection is already in place here, because AddColumn takes the new title from it.
  RemoveColumnsFrom(column + 1);
  if (!bool(matrix->Store()->children()[static_cast<size_t>(row)][ColumnMatrix::GetColumns().leaf])) AddColumn();
  scrollColumnToVisible(column);
}

// The signal arrives after GTK has changed the selection, so normally the second branch runs and
// just rebuilds the child column.
void SKColumnBrowser::UserSelected(int column, int row) {
  if (selectedRowInColumn(column) != row) {
    selectRow(row, column);
  } else {
    RemoveColumnsFrom(column + 1);
    ColumnMatrix* matrix = matrixInColumn(column);
    if (matrix && !bool(matrix->Store()->children()[static_cast<size_t>(row)][ColumnMatrix::GetColumns().leaf]))
      AddColumn();
  }
  // A new child column is brought into view.
  scrollColumnToVisible(lastColumn());
  // Reported last, so the delegate sees the new selection and the final number of columns.
  if (m_internal) m_internal->itemClicked();
}

// Scrolls by the smallest amount that shows the column, its 5-pixel handle included. With widths
// of 300 and 350, column 1 spans 305 to 660; in a page of 500 scrolled to 0 the position becomes
// 160. Stored widths are used because a new column has no allocation yet.
void SKColumnBrowser::scrollColumnToVisible(int column) {
  if (column < 0 || column > lastColumn()) return;
  ++m_scrollCount;
  int left = 0;
  for (int i = 0; i < column; ++i) left += ColumnWidth(i) + 5;
  const int right = left + ColumnWidth(column) + 5;
  Glib::RefPtr<Gtk::Adjustment> h = get_hadjustment();
  if (left < h->get_value())
    h->set_value(left);
  else if (right > h->get_value() + h->get_page_size())
    h->set_value(std::max(0.0, right - h->get_page_size()));
}

void SKColumnBrowser::SetColumnsEnabled(bool enabled) {
  // Disables the scrollers and not the overlays, so the rename field lying in an overlay can still
  // be typed in.
  for (const Column& column : m_columns) column.scroller->set_sensitive(enabled);
}

bool SKColumnBrowser::on_key_press_event(GdkEventKey* event) {
  if (event->keyval == GDK_KEY_Home || event->keyval == GDK_KEY_KP_Home) {
    loadColumnZero();
    return true;
  }
  return Gtk::ScrolledWindow::on_key_press_event(event);
}

// ---- ColumnBrowserInternalDelegate

ColumnBrowserInternalDelegate::ColumnBrowserInternalDelegate(CSKColumnBrowser* columnBrowser,
                                                             SKColumnBrowser* nsBrowser)
    : m_columnBrowser(columnBrowser), m_nsBrowser(nsBrowser) {
  nsBrowser->SetInternalDelegate(this);
  m_renameTextField.set_size_request(50, 22);
  m_renameTextField.signal_activate().connect([this] { controlTextDidEndEditing(kReturnTextMovement); });
  // Connected ahead of the default handler, so that Tab and Shift+Tab commit the name and do not
  // move the focus.
  m_renameTextField.signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        if (event->keyval != GDK_KEY_Tab && event->keyval != GDK_KEY_ISO_Left_Tab) return false;
        controlTextDidEndEditing(kTabTextMovement);
        return true;
      },
      false);
}

// Takes the field out of its overlay and clears its delegate before the members go, so that
// neither the widget tree nor the field points to this object.
ColumnBrowserInternalDelegate::~ColumnBrowserInternalDelegate() {
  if (IsRenaming()) stopAndReleaseInlineRename();
  m_renameTextField.SetDelegate(nullptr);
  // When Bind replaces an internal delegate, the new one registers itself before the old one is
  // destroyed. The comparison keeps the old one from clearing that registration.
  if (SKColumnBrowser* browser = NSBrowser(); browser && browser->InternalDelegate() == this)
    browser->SetInternalDelegate(nullptr);
}

int ColumnBrowserInternalDelegate::numberOfRowsInColumn(int column) {
  CSKColumnBrowserDelegate* delegate = m_columnBrowser->Delegate();
  return delegate ? delegate->GetNumberOfRowsInColumn(static_cast<int16_t>(column)) : 0;
}

// Fetches one row from the delegate and makes sure its style is cached, so StyleAttributes can
// find the key when the row is drawn. Without a delegate the row has the default cell's look.
ColumnBrowserDisplayedCell ColumnBrowserInternalDelegate::willDisplayCell(int row, int column) {
  CSKColumnBrowserCell cell;
  if (CSKColumnBrowserDelegate* delegate = m_columnBrowser->Delegate())
    delegate->GetCellAtRowColumn(cell, static_cast<int16_t>(row), static_cast<int16_t>(column));
  ColumnBrowserDisplayedCell shown{cell.text, cell.leaf, ColumnBrowserStyleKey(cell.bold, cell.color)};
  if (!m_stylesCache.count(shown.styleKey)) {
    float rgba[4];
    UnpackRGBColor(cell.color, rgba);
    Pango::AttrList attributes;
    // Scales channels from 0..1 to Pango's 16-bit range and rounds: 1.0 gives 65535 and 0.5 gives
    // 32768.
    auto colour = Pango::Attribute::create_attr_foreground(static_cast<guint16>(rgba[0] * 65535 + 0.5f),
                                                           static_cast<guint16>(rgba[1] * 65535 + 0.5f),
                                                           static_cast<guint16>(rgba[2] * 65535 + 0.5f));
    attributes.insert(colour);
    auto weight = Pango::Attribute::create_attr_weight(cell.bold ? Pango::WEIGHT_BOLD : Pango::WEIGHT_NORMAL);
    attributes.insert(weight);
    auto size = Pango::Attribute::create_attr_size(12 * Pango::SCALE);
    attributes.insert(size);
    m_stylesCache.emplace(shown.styleKey, attributes);
  }
  return shown;
}

const Pango::AttrList* ColumnBrowserInternalDelegate::StyleAttributes(const std::string& key) const {
  auto it = m_stylesCache.find(key);
  return it == m_stylesCache.end() ? nullptr : &it->second;
}

void ColumnBrowserInternalDelegate::itemClicked() {
  if (CSKColumnBrowserDelegate* delegate = m_columnBrowser->Delegate()) delegate->OnItemClicked();
}

void ColumnBrowserInternalDelegate::itemDoubleClicked() {
  if (CSKColumnBrowserDelegate* delegate = m_columnBrowser->Delegate()) delegate->OnItemDoubleClicked();
}

// Lays the one shared text field over the cell. The row and the column must exist, otherwise
// nothing happens; a rename still running is dropped without being committed.
void ColumnBrowserInternalDelegate::beginEditInRow(int row, int column) {
  SKColumnBrowser* browser = NSBrowser();
  ColumnMatrix* matrix = browser ? browser->matrixInColumn(column) : nullptr;
  Gtk::Overlay* overlay = browser ? browser->overlayInColumn(column) : nullptr;
  if (!matrix || !overlay || row < 0 || static_cast<size_t>(row) >= matrix->Store()->children().size()) return;
  if (IsRenaming()) stopAndReleaseInlineRename();
  Gtk::TreeModel::Path path;
  path.push_back(row);
  // Scrolls before measuring, because the cell area depends on the scroll position.
  matrix->scroll_to_row(path);
  Gdk::Rectangle area;
  matrix->get_cell_area(path, *matrix->get_column(0), area);
  int wx = 0, wy = 0, ox = 0, oy = 0;
  matrix->convert_bin_window_to_widget_coords(area.get_x(), area.get_y(), wx, wy);
  // Without a translation to the overlay, the matrix coordinates serve as an approximation.
  if (!matrix->translate_coordinates(*overlay, wx, wy, ox, oy)) {
    ox = wx;
    oy = wy;
  }
  // Two points narrower on each side, two taller above and below.
  m_renameTextField.set_halign(Gtk::ALIGN_START);
  m_renameTextField.set_valign(Gtk::ALIGN_START);
  // Margins place the field inside the overlay and cannot be negative. A cell at 0,40 of 200 by 20
  // gives margins 2 and 38 and a size of 196 by 24.
  m_renameTextField.set_margin_start(std::max(0, ox + 2));
  m_renameTextField.set_margin_top(std::max(0, oy - 2));
  m_renameTextField.set_size_request(std::max(1, area.get_width() - 4), area.get_height() + 4);
  // The text is read from the delegate again; the copy in the store has been through SanitizeUTF8.
  CSKColumnBrowserCell cell;
  if (CSKColumnBrowserDelegate* delegate = m_columnBrowser->Delegate())
    delegate->GetCellAtRowColumn(cell, static_cast<int16_t>(row), static_cast<int16_t>(column));
  m_renameTextField.SetStringValueNoUndo(cell.text);
  m_renamingRow = row;
  m_renamingCol = column;
  m_renameTextField.SetDelegate(this);
  overlay->add_overlay(m_renameTextField);
  m_renameTextField.show();
  // With the lists disabled, a click cannot change the selection while the name is being edited.
  browser->SetColumnsEnabled(false);
  m_renameTextField.grab_focus();
  browser->scrollColumnToVisible(column);
}

// Ends the rename without telling the delegate, and gives the focus back to the column. The field
// is removed but not destroyed, ready for the next rename. Does nothing when no rename is running.
void ColumnBrowserInternalDelegate::stopAndReleaseInlineRename() {
  if (!IsRenaming()) return;
  const int column = m_renamingCol;
  m_renameTextField.hide();
  m_renameTextField.SetDelegate(nullptr);
  if (Gtk::Container* parent = m_renameTextField.get_parent()) parent->remove(m_renameTextField);
  // Cleared before the focus moves, so an end-of-editing call set off by that move finds no rename
  // and returns.
  m_renamingRow = -1;
  m_renamingCol = -1;
  SKColumnBrowser* browser = NSBrowser();
  if (!browser) return;
  browser->SetColumnsEnabled(true);
  if (ColumnMatrix* matrix = browser->matrixInColumn(column)) matrix->grab_focus();
}

// Commits on Return or Tab and ignores other ways of ending. Position and text are copied first,
// because stopping the rename resets them.
void ColumnBrowserInternalDelegate::controlTextDidEndEditing(int movement) {
  if (!IsRenaming() || (movement != kReturnTextMovement && movement != kTabTextMovement)) return;
  const int row = m_renamingRow, column = m_renamingCol;
  const std::string text = m_renameTextField.StringValue();
  CSKColumnBrowserDelegate* delegate = m_columnBrowser->Delegate();
  const bool accepted = delegate && delegate->RenameItem(static_cast<int16_t>(row), static_cast<int16_t>(column), text);
  stopAndReleaseInlineRename();
  if (accepted) {
    // Reloading reads the names from the delegate again, and also drops the column's selection and
    // the columns to its right.
    if (SKColumnBrowser* browser = NSBrowser()) browser->reloadColumn(column);
  } else {
    SKBeep();
  }
}

void ColumnBrowserInternalDelegate::controlTextDidCancelEditing(InlineRenameTextField*) { stopAndReleaseInlineRename(); }

// ---- CSKColumnBrowser

CSKColumnBrowser::CSKColumnBrowser(CSKColumnBrowserDelegate* delegate, bool ownsDelegate)
    : m_delegate(delegate), m_ownsDelegate(ownsDelegate) {}

// The widget can outlive this object, so its back pointer is cleared first. The internal delegate
// forwards to m_delegate and therefore goes before it; m_delegate is deleted just when it is
// owned.
CSKColumnBrowser::~CSKColumnBrowser() {
  if (SKColumnBrowser* browser = Browser()) browser->setSKColumnBrowser(nullptr);
  m_internalDelegate.reset();
  if (m_ownsDelegate) delete m_delegate;
  m_delegate = nullptr;
}

// Null when there is no native widget or it is of another type. The methods below check for this
// and then do nothing or answer an empty result.
SKColumnBrowser* CSKColumnBrowser::Browser() const { return dynamic_cast<SKColumnBrowser*>(m_pNativeObject.AsWidget()); }

void CSKColumnBrowser::Bind(SKColumnBrowser& browser) {
  browser.setSKColumnBrowser(this);
  m_internalDelegate = std::make_unique<ColumnBrowserInternalDelegate>(this, &browser);
}

// Takes over a browser widget that already exists in the parent's dialog. The result stays false
// when the parent is null or the id does not lead to a column browser.
bool CSKColumnBrowser::SubclassDlgItem(CWnd* parent, uint32_t id) {
  bool bound = false;
  SK_GUARD("CSKColumnBrowser::SubclassDlgItem", [&] {
    if (!parent) return;
    auto* browser = dynamic_cast<SKColumnBrowser*>(GetDlgItemView(parent->GetNativeObject(), static_cast<int32_t>(id)));
    if (!browser) return;
    Attach(SKNativeObject(browser));
    Bind(*browser);
    m_pParentWnd = parent;
    m_nID = id;
    bound = true;
  });
  return bound;
}

bool CSKColumnBrowser::Create(uint32_t style, const RECT& rect, CWnd* parent, uint32_t id) {
  bool created = false;
  SK_GUARD("CSKColumnBrowser::Create", [&] {
    SKControlPlacement placement = SKBeginControlCreation(parent);
    auto* browser = Gtk::manage(new SKColumnBrowser());
    // Paints the background ahead of the default drawing and returns false, so the columns are
    // still drawn on top of it.
    browser->signal_draw().connect(
        [browser](const Cairo::RefPtr<Cairo::Context>& cr) {
          if (ThemeSetSourceColor(cr->cobj(), "WindowBackground")) {
            cr->rectangle(0, 0, browser->get_allocated_width(), browser->get_allocated_height());
            cr->fill();
          }
          return false;
        },
        false);
    Bind(*browser);
    SKPlaceControl(placement, *browser, SKFrameForRect(rect), m_orphan);
    TakeOwnedWidget(browser, parent, id);
    SKFinishControlCreation(*this, style);
    const std::vector<Gtk::Widget*> views{browser};
    SKTheme::skinSubviews(&views);
    created = true;
  });
  return created;
}

void CSKColumnBrowser::LoadColumnZero() {
  if (SKColumnBrowser* browser = Browser()) browser->loadColumnZero();
}

void CSKColumnBrowser::ReloadColumn(int16_t column) {
  if (SKColumnBrowser* browser = Browser()) browser->reloadColumn(column);
}

int16_t CSKColumnBrowser::GetColumnCount() {
  SKColumnBrowser* browser = Browser();
  return static_cast<int16_t>(browser ? browser->lastColumn() + 1 : 0);
}

int16_t CSKColumnBrowser::GetSelectedRowInColumn(int16_t column) {
  SKColumnBrowser* browser = Browser();
  return static_cast<int16_t>(browser ? browser->selectedRowInColumn(column) : -1);
}

bool CSKColumnBrowser::SelectRowInColumn(int16_t row, int16_t column) {
  if (SKColumnBrowser* browser = Browser()) browser->selectRow(row, column);
  return true;
}

// Collects rows from the left and stops at the first column without a selection. Row 2 in column
// 0, row 5 in column 1 and nothing in column 2 give 2, 5.
void CSKColumnBrowser::GetSelectionPath(std::vector<int16_t>& path) {
  path.clear();
  SKColumnBrowser* browser = Browser();
  if (!browser) return;
  for (int column = 0; column <= browser->lastColumn(); ++column) {
    const int row = browser->selectedRowInColumn(column);
    if (row < 0) break;
    path.push_back(static_cast<int16_t>(row));
  }
}

// Works from left to right, because selecting a row is what opens the next column. Columns that
// already match are skipped, since selecting again would rebuild the ones to their right: going
// from 2, 5 to 2, 7 touches column 1 alone.
void CSKColumnBrowser::SetSelectionPath(const std::vector<int16_t>& path) {
  SKColumnBrowser* browser = Browser();
  if (!browser) return;
  for (size_t i = 0; i < path.size(); ++i) {
    const int column = static_cast<int>(i);
    if (browser->selectedRowInColumn(column) == path[i]) continue;
    browser->selectRow(path[i], column);
  }
}

// Searches from the right, so it reports the deepest selected item; a freshly opened child column
// without a selection is passed over. When it answers false, the cell is unchanged.
bool CSKColumnBrowser::ReportSelection(CSKColumnBrowserCell& cell) {
  SKColumnBrowser* browser = Browser();
  if (!browser || !m_delegate) return false;
  for (int column = browser->lastColumn(); column >= 0; --column) {
    const int row = browser->selectedRowInColumn(column);
    if (row < 0) continue;
    m_delegate->GetCellAtRowColumn(cell, static_cast<int16_t>(row), static_cast<int16_t>(column));
    return true;
  }
  return false;
}

void CSKColumnBrowser::WillDisplayCell(CSKColumnBrowserCell& cell, int16_t row, int16_t column) {
  if (m_delegate) m_delegate->GetCellAtRowColumn(cell, row, column);
}
