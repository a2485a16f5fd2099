/*
 * Shows a tree of FileSysNode objects in a Gtk::TreeView and leaves content, titles, clicks,
 * menus, renames and drops to a delegate. A row holds a raw node pointer and the node's path; its
 * children are filled in when it is expanded, and reloadData rebuilds the store and restores open
 * rows and selection by path. Row numbers count the rows open to view from 0, so they shift when
 * rows open or close. Edits finish through GTK's edited and canceled signals, and incoming drags
 * first fetch their paths, then consult the delegate on motion and on drop.
 */
#include "Source_GTK/Browser/SKOutlineView.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/convert.h>
#include <glibmm/main.h>
#include <gtkmm/entry.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "Browser/NavigatorFavoritesCommonCore.h"
#include "Browser/RoundRectPaths.h"
#include "Browser/SearchNode.h"
#include "Document/FileSysNode.h"
#include "Foundation/AppFolders.h"
#include "Foundation/SKLog.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Framework/SKTextWidgets.h"
#include "Source_GTK/Framework/SKTheme.h"

namespace {

const char kURIListTarget[] = "text/uri-list";
// Indentation of one outline level (the expander and its gap).
constexpr int kIndentationPerLevel = 16;

// The icon kind that NavigatorIconPixbuf can unwrap; it carries a GDK pixbuf behind the node's own
// icon type.
class PixbufNodeIcon : public FileSysNodeIcon {
 public:
  explicit PixbufNodeIcon(Glib::RefPtr<Gdk::Pixbuf> pixbuf) : pixbuf(std::move(pixbuf)) {}
  Glib::RefPtr<Gdk::Pixbuf> pixbuf;
};

// Scales to fit 16 by 16 and keeps the proportions, so a 32 by 16 image becomes 16 by 8. A missing
// or unreadable file gives null instead of an exception.
std::shared_ptr<FileSysNodeIcon> IconFromFile(const std::string& path) {
  try {
    return std::make_shared<PixbufNodeIcon>(Gdk::Pixbuf::create_from_file(path, 16, 16, true));
  } catch (const Glib::Error&) {
    return nullptr;
  }
}

class GtkNodeLooks : public FileSysNodeLooks {
 public:
  std::shared_ptr<FileSysNodeIcon> WorkspaceIcon(const std::string&) override { return nullptr; }
  // Tries the icon theme first and the bundled PNG second, then keeps the result for later calls.
  std::shared_ptr<FileSysNodeIcon> GenericFolderIcon() override {
    if (!m_loaded) {
      // Set before the attempts, so a failure is remembered too: when both sources fail, later
      // calls answer null without going to the disk again.
      m_loaded = true;
      try {
        if (auto theme = Gtk::IconTheme::get_default())
          if (auto pixbuf = theme->load_icon("folder", 16, Gtk::ICON_LOOKUP_FORCE_SIZE))
            m_folder = std::make_shared<PixbufNodeIcon>(pixbuf);
      } catch (const Glib::Error&) {
      }
      if (!m_folder) m_folder = IconFromFile(GetResourcesFolder() + "images/GenericFolderIcon.png");
    }
    return m_folder;
  }

 private:
  bool m_loaded = false;
  std::shared_ptr<FileSysNodeIcon> m_folder;
};

}  // namespace

// Runs from the constructor of each view, but registers just once. The looks object is static
// because its address is handed out and must stay valid after this returns.
void InstallNavigatorNodeLooks() {
  static GtkNodeLooks looks;
  static bool installed = false;
  if (installed) return;
  installed = true;
  SetFileSysNodeLooks(&looks);
  SearchNode::SetIconLoader([](const std::string& fileName) {
    // Swaps the extension for .png: "find.tiff" loads images/find.png. A name without a dot is
    // kept whole, since rfind then gives npos.
    std::string base = fileName.substr(0, fileName.rfind('.'));
    return IconFromFile(GetResourcesFolder() + "images/" + base + ".png");
  });
}

// A null icon, or one of another kind, gives an empty pixbuf reference.
Glib::RefPtr<Gdk::Pixbuf> NavigatorIconPixbuf(const std::shared_ptr<FileSysNodeIcon>& icon) {
  auto* pixbufIcon = dynamic_cast<PixbufNodeIcon*>(icon.get());
  return pixbufIcon ? pixbufIcon->pixbuf : Glib::RefPtr<Gdk::Pixbuf>();
}

// Keeps the order of the local files and decodes escapes, so %20 becomes a space. Entries with
// another scheme are skipped, and one that cannot be converted is dropped without losing the rest.
std::vector<std::string> NavigatorPathsFromURIs(const std::vector<Glib::ustring>& uris) {
  std::vector<std::string> paths;
  for (const Glib::ustring& uri : uris) {
    try {
      if (uri.compare(0, 7, "file://") != 0) continue;
      std::string path = Glib::filename_from_uri(uri);
      if (!path.empty()) paths.push_back(path);
    } catch (const Glib::Error&) {
    }
  }
  return paths;
}

std::string SKOutlineViewDelegate::objectValueForItem(FileSysNode* item) { return item ? item->itemName() : ""; }

SKOutlineView::SKOutlineView(const std::string& columnIdentifier) : m_columnIdentifier(columnIdentifier) {
  InstallNavigatorNodeLooks();
  m_store = Gtk::TreeStore::create(m_columns);
  set_model(m_store);
  set_headers_visible(false);
  // Typing in the list would otherwise open GTK's own search box.
  set_enable_search(false);
  get_selection()->set_mode(Gtk::SELECTION_SINGLE);
  m_column.set_title(columnIdentifier);
  m_column.pack_start(m_cell, true);
  m_column.set_cell_data_func(m_cell, sigc::mem_fun(*this, &SKOutlineView::onCellData));
  // Fixed sizing leaves the width to calculateAndSetColumnWidth.
  m_column.set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
  append_column(m_column);
  set_expander_column(m_column);
  // Editing is switched on just for the moment editRow needs it; a permanently editable cell would
  // let a plain click start a rename.
  m_cell.property_editable() = false;
  m_cell.signal_editing_started().connect(sigc::mem_fun(*this, &SKOutlineView::onEditingStarted));
  m_cell.signal_edited().connect(sigc::mem_fun(*this, &SKOutlineView::onEdited));
  m_cell.signal_editing_canceled().connect(sigc::mem_fun(*this, &SKOutlineView::onEditingCanceled));
  setUpDragAndDrop();
}

// The idle callback captures this, so a pending one must not outlive the view.
SKOutlineView::~SKOutlineView() { m_widthIdle.disconnect(); }

Gtk::Window* SKOutlineView::window() {
  Gtk::Widget* top = get_toplevel();
  // get_toplevel answers the topmost ancestor even when the view is not inside a window yet, hence
  // the second test.
  return top && top->get_is_toplevel() ? dynamic_cast<Gtk::Window*>(top) : nullptr;
}

// ---- Rows ----

void SKOutlineView::appendItem(const Gtk::TreeModel::iterator& parent, FileSysNode* node) {
  // An empty parent iterator means the top level. The path is stored beside the node so that
  // reloadData can recognise rows without reading nodes that may be gone.
  Gtk::TreeModel::iterator row = parent ? m_store->append(parent->children()) : m_store->append();
  (*row)[m_columns.node] = node;
  (*row)[m_columns.path] = node->pathName();
  // A placeholder child gives the row its disclosure triangle until it is expanded.
  if (m_delegate && m_delegate->isItemExpandable(node)) {
    // The null node marks the placeholder; visibleRows and reloadData pass over such rows, so it
    // gets no row number.
    Gtk::TreeModel::iterator placeholder = m_store->append(row->children());
    (*placeholder)[m_columns.node] = nullptr;
  }
}

// Replaces whatever the row holds, the placeholder or children from an earlier expansion, with the
// delegate's current answer. The old rows go even when there is no node or delegate to supply new
// ones.
void SKOutlineView::fillChildren(const Gtk::TreeModel::iterator& iter) {
  FileSysNode* node = (*iter)[m_columns.node];
  while (!iter->children().empty()) m_store->erase(iter->children().begin());
  if (!node || !m_delegate) return;
  const long count = m_delegate->numberOfChildrenOfItem(node);
  for (long i = 0; i < count; ++i)
    if (FileSysNode* child = m_delegate->childOfItem(i, node)) appendItem(iter, child);
}

// Remembers open rows and the selection as paths, rebuilds the top level, then reopens what was
// open. Node pointers would not do as keys, because the delegate may hand out new nodes for the
// same folders.
void SKOutlineView::reloadData() {
  // An open entry refers to a row that is about to vanish, so it is closed while the store is
  // still intact.
  if (m_editing) abortEditing();
  std::set<Glib::ustring> expanded;
  map_expanded_rows([this, &expanded](Gtk::TreeView*, const Gtk::TreeModel::Path& path) {
    if (Gtk::TreeModel::iterator iter = m_store->get_iter(path)) expanded.insert((*iter)[m_columns.path]);
  });
  Glib::ustring selectedPath;
  if (Gtk::TreeModel::iterator iter = get_selection()->get_selected()) selectedPath = (*iter)[m_columns.path];

  // While this is set, on_test_expand_row skips shouldExpandItem and itemWillExpand, and
  // on_row_expanded skips measuring, which is done once at the end.
  m_reloading = true;
  // Tells an on_test_expand_row that is waiting in itemWillExpand that its iterator is no longer
  // usable.
  ++m_generation;
  // The model may already have freed the nodes of the old rows: GTK measures rows
  // while they go, and must not read them then.
  m_clearing = true;
  m_store->clear();
  m_clearing = false;
  if (m_delegate) {
    const long count = m_delegate->numberOfChildrenOfItem(nullptr);
    for (long i = 0; i < count; ++i)
      if (FileSysNode* node = m_delegate->childOfItem(i, nullptr)) appendItem(Gtk::TreeModel::iterator(), node);
  }
  // Rows that were open open again, outermost first, without asking the delegate.
  std::vector<Gtk::TreeModel::iterator> pending;
  // The iterators may wait in this queue while other rows are added, because those of a
  // Gtk::TreeStore stay valid as long as their own row exists.
  for (auto& row : m_store->children()) pending.push_back(row);
  Gtk::TreeModel::iterator selectedIter;
  while (!pending.empty()) {
    Gtk::TreeModel::iterator iter = pending.front();
    pending.erase(pending.begin());
    FileSysNode* node = (*iter)[m_columns.node];
    if (!node) continue;
    const Glib::ustring path = (*iter)[m_columns.path];
    // The same path can occur in more than one place; the first match from the outermost level
    // inward gets the selection.
    if (!selectedPath.empty() && path == selectedPath && !selectedIter) selectedIter = iter;
    if (expanded.count(path)) {
      // Fills the children through on_test_expand_row, so they exist when the next line queues
      // them. A child's own open state can be restored only after its parent is open.
      expand_row(m_store->get_path(iter), false);
      for (auto& child : iter->children()) pending.push_back(child);
    }
  }
  if (selectedIter) get_selection()->select(selectedIter);
  m_reloading = false;
  calculateAndSetColumnWidth();
  queue_draw();
}

// First half of a refresh: notes the paths of the open folders, and on request the top-level ones,
// without doubling a path that is both. refreshVisible must follow to use and empty the list.
void SKOutlineView::prepareRefreshVisible(bool withTopLevel) {
  if (numberOfRows() == 0) return;
  m_refreshPaths = expandedPaths();
  if (!withTopLevel) return;
  for (const std::string& path : topLevelPaths())
    if (std::find(m_refreshPaths.begin(), m_refreshPaths.end(), path) == m_refreshPaths.end())
      m_refreshPaths.push_back(path);
}

// Second half of a refresh. Nodes are looked up again by path, one path at a time, so the lookup
// sees what the preceding rescans changed. The list is emptied even for a null root, so stale
// paths do not reach the next refresh.
void SKOutlineView::refreshVisible(FileSysNode* root) {
  if (root)
    for (const std::string& path : m_refreshPaths) {
      std::vector<FileSysNode*> nodes;
      root->findNodesWithPath(path, nodes);
      for (FileSysNode* node : nodes) {
        node->rescanForChildren();
        node->rescanChildrenForChildren(SettingsStore::Current().favoritesNavigator);
      }
    }
  m_refreshPaths.clear();
}

void SKOutlineView::rescanVisibleRows(FileSysNode* root) {
  if (!root) return;
  // Paths are copied out before the first rescan, so the second loop no longer depends on the rows
  // or their nodes.
  std::vector<std::string> paths;
  for (const Gtk::TreeModel::Path& path : visibleRows())
    if (Gtk::TreeModel::iterator iter = m_store->get_iter(path)) paths.push_back(Glib::ustring((*iter)[m_columns.path]));
  for (const std::string& path : paths) {
    std::vector<FileSysNode*> nodes;
    root->findNodesWithPath(path, nodes);
    for (FileSysNode* node : nodes) node->rescanForChildren();
  }
}

// Walks depth first, top to bottom, and enters just the expanded rows, so the position in the
// result is the row number. With A open over A1 and A2, followed by B, the rows are A 0, A1 1, A2
// 2, B 3. Children of a closed row may still be in the store but are not counted.
std::vector<Gtk::TreeModel::Path> SKOutlineView::visibleRows() {
  std::vector<Gtk::TreeModel::Path> rows;
  std::function<void(const Gtk::TreeNodeChildren&)> walk = [&](const Gtk::TreeNodeChildren& children) {
    for (auto& row : children) {
      FileSysNode* node = row[m_columns.node];
      if (!node) continue;
      Gtk::TreeModel::Path path = m_store->get_path(row);
      rows.push_back(path);
      if (row_expanded(path)) walk(row.children());
    }
  };
  walk(m_store->children());
  return rows;
}

// An empty path stands for a number out of range; callers test for it. With four rows, 0 to 3 are
// valid and -1 and 4 are not.
Gtk::TreeModel::Path SKOutlineView::pathForRow(int row) {
  std::vector<Gtk::TreeModel::Path> rows = visibleRows();
  if (row < 0 || static_cast<size_t>(row) >= rows.size()) return Gtk::TreeModel::Path();
  return rows[static_cast<size_t>(row)];
}

int SKOutlineView::numberOfRows() { return static_cast<int>(visibleRows().size()); }

FileSysNode* SKOutlineView::itemAtRow(int row) {
  Gtk::TreeModel::Path path = pathForRow(row);
  if (path.empty()) return nullptr;
  Gtk::TreeModel::iterator iter = m_store->get_iter(path);
  return iter ? static_cast<FileSysNode*>((*iter)[m_columns.node]) : nullptr;
}

// Compares pointers, not paths, and finds just rows open to view: an item under a closed parent
// gives -1, as does null.
int SKOutlineView::rowForItem(const FileSysNode* item) {
  if (!item) return -1;
  std::vector<Gtk::TreeModel::Path> rows = visibleRows();
  for (size_t i = 0; i < rows.size(); ++i) {
    Gtk::TreeModel::iterator iter = m_store->get_iter(rows[i]);
    if (iter && static_cast<FileSysNode*>((*iter)[m_columns.node]) == item) return static_cast<int>(i);
  }
  return -1;
}

namespace {
// Lets "/a/b/" and "/a/b" match in rowForPath. The size test keeps the root "/" from becoming
// empty.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}
}  // namespace

int SKOutlineView::rowForPath(const std::string& path) {
  const std::string wanted = WithoutTrailingSlash(path);
  std::vector<Gtk::TreeModel::Path> rows = visibleRows();
  for (size_t i = 0; i < rows.size(); ++i) {
    Gtk::TreeModel::iterator iter = m_store->get_iter(rows[i]);
    if (iter && WithoutTrailingSlash(Glib::ustring((*iter)[m_columns.path]).raw()) == wanted)
      return static_cast<int>(i);
  }
  return -1;
}

std::vector<std::string> SKOutlineView::expandedPaths() {
  std::vector<std::string> paths;
  map_expanded_rows([this, &paths](Gtk::TreeView*, const Gtk::TreeModel::Path& path) {
    if (Gtk::TreeModel::iterator iter = m_store->get_iter(path)) paths.push_back(Glib::ustring((*iter)[m_columns.path]));
  });
  return paths;
}

std::vector<std::string> SKOutlineView::topLevelPaths() {
  std::vector<std::string> paths;
  for (auto& row : m_store->children())
    if (static_cast<FileSysNode*>(row[m_columns.node])) paths.push_back(Glib::ustring(row[m_columns.path]));
  return paths;
}

// The path has one index per level, so a top-level row (size 1) is level 0 and its child level 1;
// -1 when there is no such row.
int SKOutlineView::levelForRow(int row) {
  Gtk::TreeModel::Path path = pathForRow(row);
  return path.empty() ? -1 : path.size() - 1;
}

int SKOutlineView::selectedRow() {
  Gtk::TreeModel::iterator iter = get_selection()->get_selected();
  if (!iter) return -1;
  Gtk::TreeModel::Path selected = m_store->get_path(iter);
  std::vector<Gtk::TreeModel::Path> rows = visibleRows();
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i] == selected) return static_cast<int>(i);
  return -1;
}

// A number out of range leaves the present selection as it is.
void SKOutlineView::selectRow(int row) {
  Gtk::TreeModel::Path path = pathForRow(row);
  if (path.empty()) return;
  get_selection()->unselect_all();
  get_selection()->select(path);
}

void SKOutlineView::deselectAll() { get_selection()->unselect_all(); }

void SKOutlineView::scrollRowToVisible(int row) {
  Gtk::TreeModel::Path path = pathForRow(row);
  // Before the view is realized there is no area to scroll, so the request is dropped, not kept
  // for later.
  if (!path.empty() && get_realized()) scroll_to_row(path);
}

namespace {
// The first row of the subtree whose node is the item.
Gtk::TreeModel::iterator FindItem(const Gtk::TreeNodeChildren& children, const FileSysNode* item,
                                  const Gtk::TreeModelColumn<FileSysNode*>& column) {
  for (auto& row : children) {
    if (static_cast<FileSysNode*>(row[column]) == item) return row;
    if (Gtk::TreeModel::iterator found = FindItem(row.children(), item, column)) return found;
  }
  return Gtk::TreeModel::iterator();
}
}  // namespace

// Searches the whole store, unlike rowForItem, so rows under closed parents are found as well. An
// item whose parent was not yet expanded has no row and counts as closed.
bool SKOutlineView::isItemExpanded(const FileSysNode* item) {
  Gtk::TreeModel::iterator iter = item ? FindItem(m_store->children(), item, m_columns.node) : Gtk::TreeModel::iterator();
  return iter && row_expanded(m_store->get_path(iter));
}

// Goes through on_test_expand_row, so the delegate may still refuse. Nothing happens for null or
// for an item without a row.
void SKOutlineView::expandItem(const FileSysNode* item) {
  if (Gtk::TreeModel::iterator iter = item ? FindItem(m_store->children(), item, m_columns.node)
                                           : Gtk::TreeModel::iterator())
    expand_row(m_store->get_path(iter), false);
}

void SKOutlineView::collapseItem(const FileSysNode* item) {
  if (Gtk::TreeModel::iterator iter = item ? FindItem(m_store->children(), item, m_columns.node)
                                           : Gtk::TreeModel::iterator())
    collapse_row(m_store->get_path(iter));
}

// Takes coordinates of the tree's inner window, as button events deliver them; -1 below the last
// row. Drag positions are relative to the widget and go to dropTargetAt instead.
int SKOutlineView::rowAtPoint(double x, double y) {
  Gtk::TreeModel::Path path;
  Gtk::TreeViewColumn* column = nullptr;
  int cellX = 0, cellY = 0;
  if (!get_path_at_pos(static_cast<int>(x), static_cast<int>(y), path, column, cellX, cellY)) return -1;
  std::vector<Gtk::TreeModel::Path> rows = visibleRows();
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i] == path) return static_cast<int>(i);
  return -1;
}

// The rectangle is in the inner window's coordinates, not the widget's, and stays empty for a row
// out of range.
Gdk::Rectangle SKOutlineView::rectOfRow(int row) {
  Gdk::Rectangle area;
  Gtk::TreeModel::Path path = pathForRow(row);
  if (!path.empty()) get_background_area(path, m_column, area);
  return area;
}

// One renderer serves all rows, so image, label and disabled state are reset first; otherwise a
// row would show what the row before it left behind. The delegate's willDisplayCell comes last and
// can override the text and icon set here.
void SKOutlineView::onCellData(Gtk::CellRenderer*, const Gtk::TreeModel::iterator& iter) {
  FileSysNode* node = (*iter)[m_columns.node];
  m_cell.setImage(Glib::RefPtr<Gdk::Pixbuf>());
  m_cell.setLabelColorIndex(0);
  m_cell.setDisabled(false);
  if (!node || !m_delegate || m_clearing) {
    m_cell.property_text() = "";
    return;
  }
  m_cell.property_text() = m_delegate->objectValueForItem(node);
  m_cell.setImage(NavigatorIconPixbuf(node->getIcon()));
  m_delegate->willDisplayCell(m_cell, node);
}

// ---- Expansion ----

bool SKOutlineView::on_test_expand_row(const Gtk::TreeModel::iterator& iter, const Gtk::TreeModel::Path&) {
  FileSysNode* node = (*iter)[m_columns.node];
  // For this handler true means refuse, the opposite of shouldExpandItem's answer.
  if (!node) return true;
  if (!m_reloading && m_delegate) {
    if (!m_delegate->shouldExpandItem(node)) return true;
    // itemWillExpand may lead to reloadData, which raises the counter and deletes the row behind
    // iter; comparing the two values avoids touching it afterwards.
    const unsigned generation = m_generation;
    m_delegate->itemWillExpand(node);
    // The rows were rebuilt meanwhile: this row is gone.
    if (generation != m_generation) return true;
  }
  fillChildren(iter);
  // A row left without children cannot open.
  return iter->children().empty();
}

void SKOutlineView::on_row_expanded(const Gtk::TreeModel::iterator& iter, const Gtk::TreeModel::Path& path) {
  Gtk::TreeView::on_row_expanded(iter, path);
  if (!m_reloading) calculateAndSetColumnWidth();
}

void SKOutlineView::on_row_collapsed(const Gtk::TreeModel::iterator& iter, const Gtk::TreeModel::Path& path) {
  Gtk::TreeView::on_row_collapsed(iter, path);
  calculateAndSetColumnWidth();
}

// ---- Width, colours, drawing ----

void SKOutlineView::calculateAndSetColumnWidth() {
  int width = 0;
  std::vector<Gtk::TreeModel::Path> rows = visibleRows();
  for (const Gtk::TreeModel::Path& path : rows) {
    Gtk::TreeModel::iterator iter = m_store->get_iter(path);
    if (!iter) continue;
    // Loads the shared renderer with this row's content, since the preferred width is that of
    // whatever the cell holds now.
    onCellData(&m_cell, iter);
    int minimum = 0, natural = 0;
    m_cell.get_preferred_width(*this, minimum, natural);
    const int level = path.size() - 1;
    // A cell 100 wide at level 2 needs 100 + 38 + 10 = 148: 16 * 1.2 * 2 is 38.4, cut to 38.
    width = std::max(width, natural + static_cast<int>(kIndentationPerLevel * 1.2 * level) + 10);
  }
  if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(get_parent())) {
    const int content = scroller->get_allocated_width();
    // With 148 needed, a scroller of 300 gives 293, while one of 120 leaves 148 and the list
    // scrolls sideways.
    if (content > width) width = content - 7;
  }
  width = std::max(width, 1);
  // An unchanged width is left alone, so the idle call after an allocation does not ask for a new
  // layout without need.
  if (width != m_column.get_width() || width != m_column.get_fixed_width()) {
    m_column.set_fixed_width(width);
    m_column.set_min_width(width);
    m_column.set_max_width(width);
  }
}

void SKOutlineView::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::TreeView::on_size_allocate(allocation);
  // Setting the width while GTK allocates would ask for another allocation at once.
  if (!m_widthIdle.connected())
    m_widthIdle = Glib::signal_idle().connect([this] {
      // Returning false below makes this run once; further allocations before it runs share the
      // same pending call.
      calculateAndSetColumnWidth();
      return false;
    });
}

// Paints the scroller as well, so the area around the list matches. Without a theme colour the
// former background stays and the view is just redrawn.
void SKOutlineView::handleColorsChanged() {
  if (const SKColor* color = SKTheme::ColorFor("PanelBackground")) {
    Gdk::RGBA rgba;
    rgba.set_rgba(color->red, color->green, color->blue, color->alpha);
    override_background_color(rgba);
    if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(get_parent())) scroller->override_background_color(rgba);
  }
  queue_draw();
}

void SKOutlineView::setDropHighlightRow(int row) {
  if (row == m_dropRow) return;
  m_dropRow = row;
  queue_draw();
}

// Draws the drop mark over the finished rows, which is why the base class goes first and the fill
// is mostly transparent.
bool SKOutlineView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const bool result = Gtk::TreeView::on_draw(cr);
  Gtk::TreeModel::Path path = m_dropRow >= 0 ? pathForRow(m_dropRow) : Gtk::TreeModel::Path();
  if (!path.empty()) {
    Gdk::Rectangle area;
    get_background_area(path, m_column, area);
    int x = 0, y = 0;
    // The row area is relative to the scrolled inner window while cr draws in widget coordinates;
    // without this the mark would be off by the scroll distance.
    convert_bin_window_to_widget_coords(area.get_x(), area.get_y(), x, y);
    // Spans the widget's width, not the column's. For a row at y 40, 20 high, in a view 200 wide,
    // the frame starts at 2.5, 41.5 and measures 195 by 17.
    SKFloatRect r{2.5f, static_cast<float>(y) + 1.5f, static_cast<float>(get_allocated_width()) - 5.0f,
                  static_cast<float>(area.get_height()) - 3.0f};
    cr->save();
    cr->set_source_rgba(0, 0, 1, 0.2);
    RoundRectPath::fillRoundRectInRect(cr->cobj(), r, 4);
    cr->set_line_width(2);
    cr->set_source_rgba(0, 0, 1, 0.8);
    RoundRectPath::strokeRoundRectInRect(cr->cobj(), r, 4);
    cr->restore();
  }
  return result;
}

// ---- Clicks and the contextual menu ----

Gtk::Menu* SKOutlineView::menuForEvent(GdkEventButton* event) {
  const int row = event ? rowAtPoint(event->x, event->y) : -1;
  if (row < 0) {
    deselectAll();
    return nullptr;
  }
  abortEditing();
  FileSysNode* item = itemAtRow(row);
  if (!item || !m_delegate) return nullptr;
  if (m_delegate->answersShouldSelectItem() && m_delegate->shouldSelectItem(item)) selectRow(row);
  // The view keeps the menu because it is still on screen after the click handler returns. The
  // next menu replaces it.
  m_contextMenu.reset(m_delegate->contextMenuForItem(item));
  return m_contextMenu.get();
}

bool SKOutlineView::on_button_press_event(GdkEventButton* event) {
  // Right clicks end here and do not reach GTK's handler, so the selection changes just as
  // menuForEvent decides.
  if (event->type == GDK_BUTTON_PRESS && event->button == 3) {
    if (Gtk::Menu* menu = menuForEvent(event)) {
      if (!menu->get_attach_widget()) menu->attach_to_widget(*this);
      menu->popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
    }
    return true;
  }
  if (event->type == GDK_BUTTON_PRESS && event->button == 1) {
    // Kept for on_drag_begin, which runs after the pointer has moved away from the pressed row.
    m_pressX = static_cast<int>(event->x);
    m_pressY = static_cast<int>(event->y);
    m_pressMoved = false;
  }
  const bool handled = Gtk::TreeView::on_button_press_event(event);
  // GTK has handled the press by now, so the delegate sees the updated selection. A double click
  // below the rows reports null.
  if (event->type == GDK_2BUTTON_PRESS && event->button == 1 && m_delegate && !m_editing) {
    const int row = rowAtPoint(event->x, event->y);
    m_delegate->doubleClick(row >= 0 ? itemAtRow(row) : nullptr);
  }
  return handled;
}

bool SKOutlineView::on_button_release_event(GdkEventButton* event) {
  const bool handled = Gtk::TreeView::on_button_release_event(event);
  // A release that ends a drag or falls into an edit is not a click. GDK sends a release for both
  // halves of a double click, so singleClick can run before and after doubleClick.
  if (event->button == 1 && m_delegate && !m_editing && !m_isDragInProgress) {
    const int row = rowAtPoint(event->x, event->y);
    m_delegate->singleClick(row >= 0 ? itemAtRow(row) : nullptr);
  }
  return handled;
}

// ---- Inline editing ----

void SKOutlineView::editRow(int row) {
  Gtk::TreeModel::Path path = pathForRow(row);
  if (path.empty()) return;
  selectRow(row);
  grab_focus();
  // The cell is editable just while set_cursor opens the entry; the open entry is not affected by
  // switching it off again.
  m_cell.property_editable() = true;
  set_cursor(path, m_column, m_cell, true);
  m_cell.property_editable() = false;
}

void SKOutlineView::onEditingStarted(Gtk::CellEditable* editable, const Glib::ustring& path) {
  m_editing = true;
  // kNone stands for an ending no key announced, such as lost focus. onEditingCanceled relies on
  // this reset.
  m_editEnd = SKEditEnd::kNone;
  m_editPath = path;
  m_editable = editable;
  auto* entry = dynamic_cast<Gtk::Entry*>(editable);
  if (!entry) return;
  // Tracks the text as it is typed, because the canceled signal carries none and onEditingCanceled
  // may still have to commit it.
  m_editText = entry->get_text();
  entry->select_region(0, -1);
  entry->signal_changed().connect([this, entry] { m_editText = entry->get_text(); });
  // The final false connects ahead of the entry's own handler. Return and Escape are only noted
  // and passed on, so GTK ends the edit itself; Tab is consumed here, or it would move the focus
  // instead of reporting its direction.
  entry->signal_key_press_event().connect(
      [this](GdkEventKey* key) {
        switch (key->keyval) {
          case GDK_KEY_Return:
          case GDK_KEY_KP_Enter:
            m_editEnd = SKEditEnd::kReturn;
            return false;
          case GDK_KEY_Escape:
            m_editEnd = SKEditEnd::kEscape;
            return false;
          case GDK_KEY_Tab:
            endEditing(SKEditEnd::kTab);
            return true;
          case GDK_KEY_ISO_Left_Tab:
            endEditing(SKEditEnd::kBacktab);
            return true;
          default:
            return false;
        }
      },
      false);
}

void SKOutlineView::endEditing(SKEditEnd end) {
  if (!m_editing || !m_editable) return;
  m_editEnd = end;
  // The signal handlers run inside editing_done and clear m_editable, so remove_widget needs this
  // copy.
  Gtk::CellEditable* editable = m_editable;
  // Chooses which signal follows: canceled for endings the view does not commit, edited for the
  // others.
  if (!commitsEditEnding(end)) editable->property_editing_canceled() = true;
  editable->editing_done();
  editable->remove_widget();
}

void SKOutlineView::abortEditing() { endEditing(SKEditEnd::kEscape); }

void SKOutlineView::onEdited(const Glib::ustring& path, const Glib::ustring& text) {
  if (!m_editing) return;
  // Cleared before the delegate is told, so a reloadData it triggers does not try to abort an edit
  // that is already ending.
  m_editing = false;
  m_editable = nullptr;
  // GTK reports the text as edited, yet the view's rule for this ending can still discard it.
  if (commitsEditEnding(m_editEnd) && m_delegate) {
    if (Gtk::TreeModel::iterator iter = m_store->get_iter(path))
      if (FileSysNode* node = (*iter)[m_columns.node]) m_delegate->setObjectValueForItem(text, node);
  }
  grab_focus();
  queue_draw();
}

void SKOutlineView::onEditingCanceled() {
  if (!m_editing) return;
  m_editing = false;
  m_editable = nullptr;
  // Losing the focus cancels the entry; the view's rule decides whether that commits.
  if (m_editEnd == SKEditEnd::kNone && commitsEditEnding(SKEditEnd::kNone) && m_delegate) {
    if (Gtk::TreeModel::iterator iter = m_store->get_iter(m_editPath))
      if (FileSysNode* node = (*iter)[m_columns.node]) m_delegate->setObjectValueForItem(m_editText, node);
  }
  grab_focus();
  queue_draw();
}

// ---- Drag and drop ----

unsigned SKOutlineView::draggingSourceOperationMaskForLocal(bool isLocal) {
  return isLocal ? localDragMask() : externalDragMask();
}

void SKOutlineView::setUpDragAndDrop() {
  std::vector<Gtk::TargetEntry> targets = {Gtk::TargetEntry(kURIListTarget)};
  drag_source_set(targets, Gdk::BUTTON1_MASK, Gdk::ACTION_COPY | Gdk::ACTION_MOVE | Gdk::ACTION_LINK);
  // With no default behaviour requested, GTK neither answers motion nor finishes drops; the
  // handlers below must call drag_status and drag_finish themselves.
  drag_dest_set(targets, Gtk::DestDefaults(0), Gdk::ACTION_COPY | Gdk::ACTION_MOVE | Gdk::ACTION_LINK);
}

void SKOutlineView::on_drag_begin(const Glib::RefPtr<Gdk::DragContext>& context) {
  Gtk::TreeView::on_drag_begin(context);
  m_isDragInProgress = true;
  m_dragItems.clear();
  // Uses the pressed position, as the pointer may be over another row once GTK recognises the
  // drag. A press off the rows leaves the list empty.
  const int row = rowAtPoint(m_pressX, m_pressY);
  if (FileSysNode* node = row >= 0 ? itemAtRow(row) : nullptr) m_dragItems.push_back(node);
}

void SKOutlineView::on_drag_data_get(const Glib::RefPtr<Gdk::DragContext>&, Gtk::SelectionData& data, guint,
                                     guint) {
  std::vector<std::string> paths;
  // The delegate turns the items into paths and can refuse, in which case the receiver gets no
  // data.
  if (!m_delegate || !m_delegate->writeItems(m_dragItems, paths)) return;
  std::vector<Glib::ustring> uris;
  for (const std::string& path : paths) {
    try {
      uris.push_back(Glib::filename_to_uri(path));
    } catch (const Glib::Error&) {
    }
  }
  data.set_uris(uris);
}

void SKOutlineView::on_drag_data_delete(const Glib::RefPtr<Gdk::DragContext>&) {
  // The drop target took the items away for good (the desktop's Trash).
  if (m_delegate) m_delegate->draggedItemsDeleted();
}

void SKOutlineView::on_drag_end(const Glib::RefPtr<Gdk::DragContext>& context) {
  Gtk::TreeView::on_drag_end(context);
  m_isDragInProgress = false;
  m_dragItems.clear();
}

SKOutlineDrop SKOutlineView::makeDrop(const Glib::RefPtr<Gdk::DragContext>& context) {
  SKOutlineDrop drop;
  drop.paths = m_motionPaths;
  drop.hasFileNames = !m_motionPaths.empty();
  drop.source = Gtk::Widget::drag_get_source_widget(context);
  // A source inside the program states its own mask. For a drag from another program the source is
  // null, the cast fails and GDK's actions are translated instead.
  if (auto* source = dynamic_cast<NavigatorDragSource*>(drop.source))
    drop.sourceMask = source->draggingSourceOperationMaskForLocal(true);
  else
    drop.sourceMask = NavigatorFavoritesCommon::maskForActions(context->get_actions());
  return drop;
}

// Three results are possible: onto a row (item set), into a top-level gap (item null, childIndex 0
// or more), or the top level as a whole (item null, childIndex -1). False means there is no usable
// row here.
bool SKOutlineView::dropTargetAt(int x, int y, FileSysNode*& item, long& childIndex, int& highlightRow) {
  item = nullptr;
  childIndex = -1;
  highlightRow = -1;
  Gtk::TreeModel::Path path;
  Gtk::TreeViewDropPosition position = Gtk::TREE_VIEW_DROP_INTO_OR_BEFORE;
  if (!get_dest_row_at_pos(x, y, path, position)) return true;  // below the rows: the top level
  Gtk::TreeModel::iterator iter = m_store->get_iter(path);
  if (!iter) return false;
  FileSysNode* node = (*iter)[m_columns.node];
  if (!node) return false;
  const bool gap = position == Gtk::TREE_VIEW_DROP_BEFORE || position == Gtk::TREE_VIEW_DROP_AFTER;
  if (gap && allowsTopLevelGaps() && path.size() == 1) {
    // Before the third top-level row (path 2) gives 2, after it gives 3. Where gaps are not
    // allowed, the edge of a row counts as the row itself.
    childIndex = path[0] + (position == Gtk::TREE_VIEW_DROP_AFTER ? 1 : 0);
    return true;
  }
  item = node;
  highlightRow = rowForItem(node);
  return true;
}

// Asks the delegate about the position and shows the answer: a frame around a row, an insertion
// line for a gap, or neither when the operation is 0.
unsigned SKOutlineView::evaluateDrop(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y) {
  FileSysNode* item = nullptr;
  long childIndex = -1;
  int highlight = -1;
  unsigned operation = 0;
  if (m_delegate && dropTargetAt(x, y, item, childIndex, highlight))
    operation = m_delegate->validateDrop(makeDrop(context), item, childIndex);
  setDropHighlightRow(operation ? highlight : -1);
  const long topCount = static_cast<long>(m_store->children().size());
  if (operation && !item && childIndex >= 0 && topCount > 0) {
    Gtk::TreeModel::Path gap;
    // An index past the end has no row of its own. With four rows, 4 is drawn after row 3, while 1
    // is drawn before row 1.
    gap.push_back(static_cast<int>(std::min(childIndex, topCount - 1)));
    set_drag_dest_row(gap, childIndex >= topCount ? Gtk::TREE_VIEW_DROP_AFTER : Gtk::TREE_VIEW_DROP_BEFORE);
  } else {
    unset_drag_dest_row();
  }
  return operation;
}

namespace {
// The order matters when several bits are set: copy and move together give move. A generic
// operation also counts as a move, and no known bit refuses the drop.
Gdk::DragAction ActionFor(unsigned operation) {
  if (operation & kNavigatorDragMove) return Gdk::ACTION_MOVE;
  if (operation & kNavigatorDragCopy) return Gdk::ACTION_COPY;
  if (operation & kOutlineDragGeneric) return Gdk::ACTION_MOVE;
  if (operation & kOutlineDragLink) return Gdk::ACTION_LINK;
  return Gdk::DragAction(0);
}
}  // namespace

bool SKOutlineView::on_drag_motion(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time) {
  // A new context means a new drag, so the paths of the previous one are discarded.
  if (context->gobj() != m_motionContext) {
    m_motionContext = context->gobj();
    m_motionPaths.clear();
    m_motionPathsKnown = false;
    m_dropRequested = false;
    m_isDragInProgress = true;
  }
  m_motionX = x;
  m_motionY = y;
  // The paths arrive asynchronously. Until then there is nothing to judge, and
  // on_drag_data_received sends the status for the position saved above.
  if (!m_motionPathsKnown) {
    drag_get_data(context, kURIListTarget, time);
    return true;
  }
  context->drag_status(ActionFor(evaluateDrop(context, x, y)), time);
  return true;
}

// GTK also sends a leave just before a drop, so the paths must stay in place for on_drag_drop.
void SKOutlineView::on_drag_leave(const Glib::RefPtr<Gdk::DragContext>&, guint) {
  setDropHighlightRow(-1);
  unset_drag_dest_row();
  // A drag that only passes over leaves no mark; one of ours ends in on_drag_end.
  if (m_dragItems.empty()) m_isDragInProgress = false;
}

bool SKOutlineView::on_drag_drop(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time) {
  m_motionX = x;
  m_motionY = y;
  m_dropRequested = true;
  // Dropped before the paths came: ask for them and let on_drag_data_received call this again,
  // with m_dropRequested telling it to.
  if (!m_motionPathsKnown) {
    drag_get_data(context, kURIListTarget, time);
    return true;
  }
  FileSysNode* item = nullptr;
  long childIndex = -1;
  int highlight = -1;
  bool accepted = false;
  if (m_delegate && dropTargetAt(x, y, item, childIndex, highlight)) {
    const SKOutlineDrop drop = makeDrop(context);
    // Removed before the delegate starts, so the mark does not stay on screen while acceptDrop
    // works.
    setDropHighlightRow(-1);
    accepted = m_delegate->acceptDrop(drop, item, childIndex);
  }
  // The false says the source need not delete anything, even after a move; carrying out the
  // operation is up to acceptDrop.
  context->drag_finish(accepted, false, time);
  setDropHighlightRow(-1);
  unset_drag_dest_row();
  // Forgetting the context and paths makes the next drag fetch its own.
  m_motionContext = nullptr;
  m_motionPathsKnown = false;
  m_dropRequested = false;
  if (m_dragItems.empty()) m_isDragInProgress = false;
  return true;
}

void SKOutlineView::on_drag_data_received(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                                          const Gtk::SelectionData& data, guint, guint time) {
  m_motionPaths = NavigatorPathsFromURIs(data.get_uris());
  // Must be set before on_drag_drop is called below, or that would request the data again. Data
  // without usable paths counts as known too, and makeDrop then reports hasFileNames as false.
  m_motionPathsKnown = true;
  if (m_dropRequested) {
    on_drag_drop(context, x, y, time);
    return;
  }
  context->drag_status(ActionFor(evaluateDrop(context, m_motionX, m_motionY)), time);
}
