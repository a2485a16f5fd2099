// The logic of an upload queue's window "Upload:<name>": it polls its queue every
// 100 ms, shows the waiting files, a status log of finished ones, progress bars,
// statistics and the current file, offers move up/down, remove, retry, view log and
// cancel, and keeps the queue's entry in the Tasks panel. The native window is a
// view; the queue never calls the window. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Document/BackgroundTaskList.h"
#include "Upload/FTPTransferInterfaces.h"

class FTPQueueWindowSource;
struct ApplicationSettings;

// What the logic needs of the native window.
class FTPProgressView {
 public:
  virtual ~FTPProgressView() = default;
  virtual void SetTitle(const std::string& title) = 0;
  // Replaces the queue list's rows and selects `selected` (-1: none).
  virtual void SetQueueRows(const std::vector<std::string>& rows, int selected) = 0;
  virtual int SelectedQueueRow() = 0;
  virtual void AppendStatusRow(const std::string& text) = 0;
  virtual std::string GetStatisticsText() = 0;
  virtual void SetStatisticsText(const std::string& text) = 0;
  virtual void SetFileText(const std::string& text) = 0;
  // Bar 0 and 1 the two transfer slots, 2 the whole queue; 0 to 10000.
  virtual void SetProgress(int bar, int value) = 0;
  virtual void HideSecondBar() = 0;
  virtual void EnableRetry(bool enable) = 0;
  virtual void EnableDelete(bool enable) = 0;
  virtual std::string GetCancelLabel() = 0;
  virtual void SetCancelLabel(const std::string& label) = 0;
  virtual void Present() = 0;
  // AfxMessageBox flags and results.
  virtual int MessageBox(const std::string& text, int flags) = 0;
  virtual void OpenLog(const std::string& path) = 0;
  // Destroys the native window (the logic goes with it).
  virtual void CloseWindow() = 0;
};

class CFTPProgressDialog {
 public:
  static constexpr unsigned kTimerID = 243;

  // `settings` holds the stall warning's switch and spacing, read at each tick.
  CFTPProgressDialog(const ApplicationSettings& settings, std::shared_ptr<FTPQueueWindowSource> queue,
                     FTPProgressView* view);
  ~CFTPProgressDialog();
  CFTPProgressDialog(const CFTPProgressDialog&) = delete;
  CFTPProgressDialog& operator=(const CFTPProgressDialog&) = delete;

  void OnInitDialog();
  void OnTimer(unsigned id);
  void OnBnClickedMoveUpButton();
  void OnBnClickedMoveDownButton();
  void OnBnClickedRetryButton();
  void OnBnClickedDeleteButton();
  void OnBnClickedViewLogButton();
  void OnBnClickedCancel();
  // The window closes: task and double-click slot go, the queue is disposed.
  void Close();

  const std::string& GetTitle() const { return m_title; }
  const SKTaskInfo& GetTask() const { return m_task; }
  int NotFinished() const { return m_not_finished; }
  int Finished() const { return m_finished; }
  int Failed() const { return m_failed; }
  size_t StatusRowCount() const { return m_shown_ids.size(); }

  // Seconds for the stall warning's spacing (replaceable by tests).
  using Clock = double (*)();
  static void SetClock(Clock clock);

 private:
  void RefreshLists();
  void RefillQueueList();
  void AppendStatusLines();

  std::shared_ptr<FTPQueueWindowSource> m_queue;
  FTPProgressView* m_view;
  const ApplicationSettings& m_settings;
  double m_last_percent[3] = {0, 0, 0};
  uint32_t m_remembered_id = 0xFFFFFFFFu;
  std::string m_statistics_format;
  std::string m_title;
  std::vector<FTPTransferListItem> m_queue_lines;
  std::vector<FTPTransferListItem> m_status_lines;
  std::set<uint32_t> m_shown_ids;
  int m_not_finished = 0;
  int m_finished = 0;
  int m_failed = 0;
  double m_last_stall_warning = 0;
  SKTaskInfo m_task;
  int m_double_click_connection = 0;
  bool m_closed = false;
};
