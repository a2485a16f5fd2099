// The ingest tasks window: the task list, the selected task's messages, Stop,
// Clean Up, the always-show check box and the show/hide pop-up. One per process,
// made hidden on first use, hidden (never destroyed) when closed; its 100 ms
// timer runs the registry's timer step also while the window is hidden.
//
// Threads: main thread only.
#pragma once

#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/textview.h>
#include <gtkmm/treeview.h>

#include <string>

#include "Ingest/IngestTasks.h"
#include "Source_GTK/Framework/SKWindowController.h"
#include "Source_GTK/Ingest/IngestTaskListBox.h"

class IngestTasksDialogController : public SKWindowController, public IngestTasksUI {
 public:
  IngestTasksDialogController();
  ~IngestTasksDialogController() override;

  // ---- IngestTasksUI ----
  bool IsVisible() override;
  void Show() override;
  void Hide() override;
  void AddRow(const IngestTaskRow& row) override;
  void SetRow(const IngestTaskRow& row) override;
  void RemoveRow(uint32_t id) override;
  void SelectRow(uint32_t id) override;
  uint32_t SelectedId() override;
  std::string MessagesText() override;
  void SetMessagesText(const std::string& text) override;
  bool AskOKCancel(const std::string& text) override;
  bool AskStop(const std::string& text) override;
  void InfoAlert(const std::string& text) override;
  void Beep() override;

  bool WindowShouldClose() override;
  CTaskListBox& GetTaskList() { return m_taskList; }

 private:
  CTaskListBox m_taskList;
  Gtk::TextView* m_messages = nullptr;
  Gtk::CheckButton* m_alwaysShow = nullptr;
  Gtk::ComboBoxText* m_autoShowHide = nullptr;
  sigc::connection m_timer;
  bool m_filling = false;
};

// What the application shell calls (main thread).
namespace IngestShell {
// Start-up: the ingest log, the busy-source guard, the copy services and the window factory.
void Initialize();
// Quit, after DestroyTasks.
void Terminate();
// The window, made on first use, shown.
void ShowTasks(bool force);
// Every task record and the window.
void DestroyTasks();
int RunningCount();
// The window when it has been made, else null.
IngestTasksDialogController* GetTasksWindow();
}  // namespace IngestShell
