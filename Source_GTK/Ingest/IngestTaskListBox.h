// The task list of the ingest tasks window: one row per task, drawn as a status
// square, one line of text and a progress bar under it. CTaskListBox owns the rows
// and feeds a Gtk::TreeView whose one column draws each row with Cairo.
//
// Threads: main thread only.
#pragma once

#include <gtkmm/cellrenderer.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treeview.h>

#include <cairomm/context.h>

#include <functional>
#include <string>
#include <vector>

// Draws one row into the rectangle: square (status 1 green, 2 red, 3 yellow, 0
// none), the text in the theme's table colour, and the bar (percent above 100
// draws as 100).
void DrawTaskListCell(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width, double height,
                      int status, const std::string& message, unsigned percent, bool highlighted);

class CTaskListBox {
 public:
  struct TaskListItem {
    virtual ~TaskListItem() = default;
    int id = 0;
    int status = 0;
    std::string message;
    unsigned percent = 0;
  };

  CTaskListBox();
  ~CTaskListBox();
  CTaskListBox(const CTaskListBox&) = delete;
  CTaskListBox& operator=(const CTaskListBox&) = delete;

  void AddItem(int id, int status, const std::string& message, unsigned percent);
  void SetItem(int id, int status, const std::string& message, unsigned percent);
  void RemoveItem(int id);
  void SelectItem(int id);
  // 0 when no row is selected.
  int GetSelectedItemId() const;
  // Past the end: status 0, empty text, 0 percent.
  void GetItem(size_t index, int& status, std::string& message, unsigned& percent) const;
  size_t GetCount() const { return m_items.size(); }

  // Binds the table view; `selectionChanged` is told when the selection changes.
  void AttachTableView(Gtk::TreeView* view, std::function<void()> selectionChanged);

 private:
  void Reload();

  std::vector<TaskListItem> m_items;
  Gtk::TreeView* m_view = nullptr;
  Glib::RefPtr<Gtk::ListStore> m_store;
  Gtk::TreeModelColumnRecord m_columns;
  Gtk::TreeModelColumn<int> m_idColumn;
  std::function<void()> m_selectionChanged;
  bool m_reloading = false;
};
