// The background-task pane: `TasksView`, one drawn row per task of the process-wide
// list (upload queues, ingest tasks), and `TasksTabBox`, the titled box that holds
// it in a scroller. The browser window and the preview window each show one; every
// view follows the list by itself. A double-click on a row tells the task's owner,
// which shows its window. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <pangomm/layout.h>

#include <memory>
#include <string>

#include "Document/BackgroundTaskList.h"
#include "Source_GTK/Framework/SKThemedBoxes.h"

// One row: the status square, the text and the task's bars. The pane is narrow:
// a text longer than its width wraps onto more lines and the row grows to show it
// whole, the bars under the last line.
class TaskRow : public Gtk::DrawingArea {
 public:
  explicit TaskRow(const SKTaskInfo& info);
  const SKTaskInfo& info() const { return m_info; }
  // Takes the record's new state and redraws.
  void setTaskInfo(const SKTaskInfo& info);
  // The row's height at `width`: 30, and more for each line the text wraps onto.
  int heightForWidth(int width) const;
  // The text as the row lays it out at `width`.
  Glib::RefPtr<Pango::Layout> textLayout(int width) const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;

 private:
  // How far the text's extra lines push the bars down.
  int extraHeight(const Glib::RefPtr<Pango::Layout>& text) const;
  SKTaskInfo m_info;
};

class TasksView : public Gtk::ListBox, public SKTasksTableView {
 public:
  TasksView();
  ~TasksView() override;
  // Connects the view to the task list (once) and fills its rows at once, so a
  // window opened while tasks run shows them.
  void setupConnections();
  // The window goes: the view no longer follows the list.
  void handleWindowWillClose();
  bool IsConnected() const { return m_panel != nullptr; }
  int RowCount() const;
  // The drawn row, or null.
  TaskRow* RowView(int row) const;

  // ---- SKTasksTableView ----
  bool HasWindow() override;
  void ReloadTable() override;

 private:
  std::unique_ptr<SKTasksPanel> m_panel;
};

// The pane: the navigator's box without its pop-up (a title strip 21 high, drawn the
// same way) over the table in its themed scroll view, which shows "PanelBackground"
// behind the rows.
class TasksTabBox : public NavigatorTabBox {
 public:
  explicit TasksTabBox(const std::string& title = "Tasks");
  TasksView& tasksView() { return m_tasksView; }

 protected:
  // As tall as the strip and the scroll view ask, as wide as the scroll view.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;

 private:
  TasksView m_tasksView;
};
