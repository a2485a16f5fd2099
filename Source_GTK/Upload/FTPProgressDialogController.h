// The native window of one upload queue, "Upload:<name>", from FTPProgressDialog.ui:
// the two lists, the button images of the light or dark theme, three bars and the
// 100 ms timer that drives the window's logic. Main thread only.
#pragma once

#include <glibmm/main.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treeview.h>

#include <memory>
#include <string>
#include <vector>

#include "Source_GTK/Framework/CWindowPosition.h"
#include "Source_GTK/Framework/SKThemedBoxes.h"
#include "Source_GTK/Framework/SKWindowController.h"
#include "Upload/FTPProgressDialog.h"

class FTPQueue;

class FTPProgressDialogController : public SKWindowController, public FTPProgressView, public CWindowPositionSize {
 public:
  explicit FTPProgressDialogController(const std::shared_ptr<FTPQueue>& queue);
  ~FTPProgressDialogController() override;

  // ---- FTPProgressView ----
  void SetTitle(const std::string& title) override;
  void SetQueueRows(const std::vector<std::string>& rows, int selected) override;
  int SelectedQueueRow() override;
  void AppendStatusRow(const std::string& text) override;
  std::string GetStatisticsText() override;
  void SetStatisticsText(const std::string& text) override;
  void SetFileText(const std::string& text) override;
  void SetProgress(int bar, int value) override;
  void HideSecondBar() override;
  void EnableRetry(bool enable) override;
  void EnableDelete(bool enable) override;
  std::string GetCancelLabel() override;
  void SetCancelLabel(const std::string& label) override;
  void Present() override;
  int MessageBox(const std::string& text, int flags) override;
  void OpenLog(const std::string& path) override;
  void CloseWindow() override;

  bool WindowShouldClose() override;
  // "Upload:<destination>", as the Window menu lists the window.
  std::string WindowTitle() const;
  // ---- CWindowPositionSize: "FTPProgress_Position" and "FTPProgress_Size" ----
  CWnd* GetPositionedWindow() override { return nullptr; }
  Gtk::Window* GetPositionedGtkWindow() override { return GetWindow(); }
  const std::string& GetPositionName() override;
  CFTPProgressDialog& Logic() { return *m_logic; }
  Gtk::TreeView& StatusList() { return m_statusTable; }

 private:
  void SaveWhileShown();
  Gtk::TreeView* AttachList(Gtk::TreeView* view, const char* header, Glib::RefPtr<Gtk::ListStore>& store);

  Gtk::TreeModelColumnRecord m_columns;
  Gtk::TreeModelColumn<Glib::ustring> m_text;
  Glib::RefPtr<Gtk::ListStore> m_queueRows, m_statusRows;
  Gtk::TreeView* m_ftpQueueList = nullptr;
  Gtk::TreeView* m_ftpStatusList = nullptr;
  // The status log: read only, so no row ever shows as chosen.
  NoHilightTableView m_statusTable;
  std::unique_ptr<CFTPProgressDialog> m_logic;
  sigc::connection m_timer;
};

// Opens a new queue's window and brings it to the front; installed as the queues'
// window opener at start-up.
void OpenFTPProgressWindow(const std::shared_ptr<FTPQueue>& queue);
// The open upload windows (tests).
std::vector<FTPProgressDialogController*> OpenFTPProgressWindows();

namespace UploadShell {
// Start-up: deletes leftover session folders and lets new queues open their windows.
void Initialize();
// Quit: stops every queue (joining its threads) and deletes the session folders.
void Terminate();
}  // namespace UploadShell
