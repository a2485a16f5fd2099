// `sktool ui table` and `sktool ui colbrowser`: the multi-column text table and
// the column browser, built in a window and driven as a dialog would.
#include <glib.h>
#include <gtkmm/fixed.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/StringUtils.h"
#include "Sktool.h"
#include "Source_GTK/Framework/CMultiColumnTextTable.h"
#include "Source_GTK/Framework/CSKColumnBrowser.h"

namespace {

// "0,2:4" into the rows 0 and 2 and the drop row 4.
bool ParseMove(const std::string& text, std::vector<size_t>& rows, long& drop) {
  // Splits at the first colon, so "0,2:4" leaves the list "0,2" on the left and the drop row "4"
  // on the right. Rows are appended as they are parsed, so on false the vector may already hold
  // some of them and the caller must not use it.
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  char tail = 0;
  // The extra %c catches trailing text: "4" converts one item and passes, "4x" converts two and
  // fails, and an empty right side converts none and fails.
  if (std::sscanf(text.c_str() + colon + 1, "%ld%c", &drop, &tail) != 1) return false;
  std::string list = text.substr(0, colon);
  std::vector<std::string> parts;
  SplitCommas(list, parts);
  for (const std::string& part : parts) {
    unsigned long row = 0;
    // The empty test refuses lists such as "0,,2"; the same %c probe as above refuses "2x".
    if (part.empty() || std::sscanf(part.c_str(), "%lu%c", &row, &tail) != 1) return false;
    // Rows keep the order in which they were typed, and a row named twice stays in twice.
    rows.push_back(row);
  }
  return !rows.empty();
}

// The comma depends on whether anything has been written yet, so {"0", "2"} becomes "0,2" and an
// empty list gives an empty string, which the callers print as a blank line.
std::string JoinNumbers(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ",") + item;
  return out;
}

}  // namespace

// A table with the given headers and rows "<row>" in every column; moves rows by
// the drag handlers and prints each row's original number in the new order.
int VerbTable(const sktool::Args& args) {
  std::string cols = "Name,Identifier", rowsText = "5", move;
  // The flag being present while its value cannot be read means the value is missing. An option
  // that is absent altogether keeps the default set above, and the same pattern serves the other
  // options.
  if (sktool::Flag(args, "--cols") && !sktool::Option(args, "--cols", cols)) return sktool::Fail("--cols needs a list");
  if (sktool::Flag(args, "--rows") && !sktool::Option(args, "--rows", rowsText)) return sktool::Fail("--rows needs a count");
  unsigned rowCount = 0;
  char tail = 0;
  // Besides trailing text this caps the count, which bounds the memory for the rows built below.
  // Zero is allowed and gives an empty table.
  if (std::sscanf(rowsText.c_str(), "%u%c", &rowCount, &tail) != 1 || rowCount > 100000)
    return sktool::Fail("--rows needs a count from 0 to 100000");
  std::vector<size_t> moved;
  long drop = 0;
  if (sktool::Flag(args, "--move") && (!sktool::Option(args, "--move", move) || !ParseMove(move, moved, drop)))
    return sktool::Fail("--move needs ROW,ROW…:DROPROW");
  // GTK works with UTF-8 strings, so the headers are checked before a widget gets to see them.
  if (!IsValidUTF8(cols)) return sktool::Fail("--cols needs UTF-8 text");
  std::vector<std::string> headers;
  SplitCommas(cols, headers);
  // At least one header is a precondition for the rest: the column count comes from this list, and
  // the printing at the end takes the front element of each row.
  if (headers.empty()) return sktool::Fail("--cols needs at least one header");

  // Declared before the table wrapper, so it is destroyed after it: the view, a managed child
  // owned by its container, still exists while the wrapper goes away.
  Gtk::Window window;
  window.set_title("Table");
  auto* fixed = Gtk::manage(new Gtk::Fixed());
  window.add(*fixed);
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  auto* view = Gtk::manage(new MultiColumnTextTable(static_cast<int>(headers.size())));
  scroller->add(*view);
  scroller->set_size_request(400, 200);
  fixed->put(*scroller, 10, 10);
  CMultiColumnTextTable table;
  // The wrapper is tied to the view before headers, column count and rows are given to it. Its
  // column count and the one passed to the view's constructor both come from headers.size() and
  // must agree.
  table.Attach(SKNativeObject(view));
  table.m_headers = headers;
  table.SetColumnCount(static_cast<uint32_t>(headers.size()));
  std::vector<std::vector<std::string>> rows;
  // Builds each row as one copy of its number per column: with two headers, row 3 is {"3", "3"}.
  // The text is thus the row's original position, which is what makes a later move visible.
  for (unsigned i = 0; i < rowCount; ++i) rows.emplace_back(headers.size(), std::to_string(i));
  table.AddItems(rows);
  window.show_all();
  // The view is both the source and the target of the drop, as when rows are dragged within one
  // table. What the drag side writes goes straight into the drop side, so no pointer events or
  // main loop are needed.
  if (!moved.empty()) view->acceptDrop(view->writeRowsWithIndexes(moved), view, drop);
  if (sktool::Flag(args, "--print")) {
    std::vector<std::vector<std::string>> all;
    table.GetAllItems(all);
    std::vector<std::string> firsts;
    // One column is enough to identify a row, since all its cells were filled with the same
    // number.
    for (const auto& row : all) firsts.push_back(row.front());
    std::printf("%s\n", JoinNumbers(firsts).c_str());
  }
  return 0;
}

namespace {

// A tab-indented outline, one node a line, served to the browser.
struct OutlineNode {
  std::string name;
  std::vector<std::unique_ptr<OutlineNode>> children;
};

// Answers the browser's questions from the outline tree. It keeps no state per column: what a
// column shows is worked out on each call from the browser's current selection. The tree is
// borrowed and must outlive the delegate.
class OutlineDelegate : public CSKColumnBrowserDelegate {
 public:
  explicit OutlineDelegate(OutlineNode& root) : m_root(root) {}
  // The browser's constructor takes the delegate, so the delegate has to exist first and learns of
  // the browser afterwards. Until then only column 0 can be resolved.
  void SetBrowser(CSKColumnBrowser* browser) { m_browser = browser; }
  void GetRootTitle(std::string& title) override { title = "Root"; }
  int GetNumberOfRowsInColumn(int16_t column) override {
    const OutlineNode* node = NodeOfColumn(column);
    // A column with no selected row to its left has no node and so reports zero rows instead of
    // failing.
    return node ? static_cast<int>(node->children.size()) : 0;
  }
  void GetCellAtRowColumn(CSKColumnBrowserCell& cell, int16_t row, int16_t column) override {
    const OutlineNode* node = NodeOfColumn(column);
    // For a row or column that does not exist the cell is left as the caller passed it.
    if (!node || row < 0 || static_cast<size_t>(row) >= node->children.size()) return;
    const OutlineNode& child = *node->children[static_cast<size_t>(row)];
    cell.text = child.name;
    cell.leaf = child.children.empty();
  }
  void BuildContextMenu(CMenu&, int16_t, int16_t) override {}
  void OnItemClicked() override {}
  void OnItemDoubleClicked() override {}
  void OnContextMenuCommand(int32_t, int16_t, int16_t) override {}
  // The outline is read-only here, so a rename is always refused.
  bool RenameItem(int16_t, int16_t, const std::string&) override { return false; }
  void ClearCache() override {}

 private:
  // The node whose children column `column` shows, following the selection.
  const OutlineNode* NodeOfColumn(int column) const {
    // Walks down from the root, one selected row per column to the left. With row 1 selected in
    // column 0 and row 0 in column 1, column 2 shows the children of
    // root.children[1]->children[0]. Column 0 skips the loop and is the root itself.
    const OutlineNode* node = &m_root;
    for (int c = 0; c < column && node; ++c) {
      const int row = m_browser ? m_browser->GetSelectedRowInColumn(static_cast<int16_t>(c)) : -1;
      // A row of -1, from a missing browser here, ends the walk; so does a row past the end of the
      // children.
      if (row < 0 || static_cast<size_t>(row) >= node->children.size()) return nullptr;
      node = node->children[static_cast<size_t>(row)].get();
    }
    return node;
  }
  OutlineNode& m_root;
  CSKColumnBrowser* m_browser = nullptr;
};

// Empty on success, else the reason.
std::string ReadOutline(const std::string& path, OutlineNode& root) {
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return "cannot read " + path;
  // Copied with its length and freed at once, so that none of the returns below has to release the
  // GLib buffer.
  std::string text(contents, length);
  g_free(contents);
  if (!IsValidUTF8(text)) return path + " is not UTF-8 text";
  // The entry at index d is the parent for a line indented by d tabs; the root at index 0 takes
  // the unindented lines.
  std::vector<OutlineNode*> stack{&root};
  size_t lineNumber = 0, start = 0;
  // The test includes the end position, so a last line without a newline is read too. After it
  // start becomes size + 1 and the loop ends. A text ending in a newline yields one more empty
  // line, which is skipped below.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t depth = 0;
    while (depth < line.size() && line[depth] == '\t') ++depth;
    // Lines that are empty or hold only tabs make no node but still count, so the line number in
    // an error matches the file.
    if (depth == line.size()) continue;
    // A line may go at most one level deeper than the node before it. After a node at depth 1 the
    // stack holds three entries, so depth 2 is accepted and depth 3 is refused; the first node
    // must have no indent.
    if (depth + 1 > stack.size()) return "line " + std::to_string(lineNumber) + " is indented below no parent";
    // Drops the entries of deeper or equal nodes, so the last one left is this line's parent.
    stack.resize(depth + 1);
    auto node = std::make_unique<OutlineNode>();
    node->name = line.substr(depth);
    stack.back()->children.push_back(std::move(node));
    // The raw pointer stays good when the vector of children grows, because each node lives in its
    // own allocation behind a unique_ptr.
    stack.push_back(stack.back()->children.back().get());
  }
  return "";
}

}  // namespace

// The browser over the outline file; selects a path of names and prints the
// selected row of each column.
int VerbColBrowser(const sktool::Args& args) {
  std::string treePath, select;
  if (!sktool::Option(args, "--tree", treePath)) return sktool::Fail("colbrowser needs --tree FILE");
  if (sktool::Flag(args, "--select") && !sktool::Option(args, "--select", select))
    return sktool::Fail("--select needs NAME/NAME/…");
  OutlineNode root;
  const std::string problem = ReadOutline(treePath, root);
  if (!problem.empty()) return sktool::Fail(problem);
  // Root, delegate, window and browser are declared in the order in which they depend on each
  // other, so they are destroyed the other way round and the browser goes first.
  OutlineDelegate delegate(root);
  CWnd window;
  window.CreateEx(0, nullptr, "Column Browser", 0, {100, 100, 699, 399}, nullptr, 0);
  CSKColumnBrowser browser(&delegate, false);
  delegate.SetBrowser(&browser);
  if (!browser.Create(kControlStyleVisible, {10, 10, 589, 289}, &window, 1))
    return sktool::Fail("the column browser could not be built");
  browser.LoadColumnZero();
  window.GetNativeObject().AsWindow()->show_all();
  if (!select.empty()) {
    std::vector<std::string> names;
    size_t from = 0;
    while (from <= select.size()) {
      size_t slash = select.find('/', from);
      if (slash == std::string::npos) slash = select.size();
      names.push_back(select.substr(from, slash - from));
      from = slash + 1;
    }
    // Names must be taken left to right: the rows of a column depend on the selection in the
    // columns before it, so each name is selected before the next one is looked up.
    for (size_t column = 0; column < names.size(); ++column) {
      int found = -1;
      const int rows = delegate.GetNumberOfRowsInColumn(static_cast<int16_t>(column));
      for (int row = 0; row < rows && found < 0; ++row) {
        CSKColumnBrowserCell cell;
        // The name is compared with the text the browser fills in for display. Of several rows
        // with the same name the first one wins.
        browser.WillDisplayCell(cell, static_cast<int16_t>(row), static_cast<int16_t>(column));
        if (cell.text == names[column]) found = row;
      }
      // The name must be in the outline and the browser must also have opened that column, or
      // there is nothing to select in.
      if (found < 0 || static_cast<int>(column) >= browser.GetColumnCount())
        return sktool::Fail("no \"" + names[column] + "\" in column " + std::to_string(column));
      browser.SelectRowInColumn(static_cast<int16_t>(found), static_cast<int16_t>(column));
    }
  }
  if (sktool::Flag(args, "--path")) {
    std::vector<int16_t> path;
    browser.GetSelectionPath(path);
    std::vector<std::string> rows;
    for (int16_t row : path) rows.push_back(std::to_string(row));
    std::printf("%s\n", JoinNumbers(rows).c_str());
  }
  return 0;
}
