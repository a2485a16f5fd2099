// The modal progress window behind which background runs execute: polls the run's
// shared state every 0.05 s, fades in after the run's show delay and offers Cancel.
// The invisible variant keeps the application modal while the navigation agent
// shows a chooser. Main thread only.
#pragma once

#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <sigc++/connection.h>

#include "Foundation/CProgressInfo.h"
#include "Source_GTK/Framework/SKWindowController.h"

class CProgressDialog : public SKWindowController, public CProgressView {
 public:
  // Loads "ProgressDialog" or, for the invisible variant, "NavAgentProgressDialog".
  explicit CProgressDialog(bool navAgent = false);
  ~CProgressDialog() override;

  // Runs the window modally until the run has finished; answers its result code.
  // Without a loadable window the run goes on without one.
  static int RunProgressDialog(CProgressInfo* info);
  static int RunNavAgentProgressDialog(CProgressInfo* info);
  // The runner that makes the foundation's RunProgressDialog use this window, as
  // ProgramServices::progressDialog takes it.
  static ProgressDialogRunner Runner();

  // Takes the run and starts the 0.05 s poll.
  void SetProgressInfo(CProgressInfo* info);
  // The Cancel button.
  void OnAbort();
  // Ctrl+Q: asks whether to quit once the work has finished; the work goes on.
  void OnQuitKey();
  bool QuitsWhenDone() const { return m_quitWhenDone; }
  bool WindowShouldClose() override;

  CProgressState& GetState() { return m_state; }

  // CProgressView.
  double GetAlpha() const override;
  void SetAlpha(double alpha) override;
  int GetBarPercent() const override { return m_barPercent; }
  void SetBarPercent(int percent) override;
  void SetMessageText(const std::string& text) override;
  void SetWindowTitle(const std::string& title) override;
  void EndModalLoop() override;

 private:
  static int Run(CProgressInfo* info, bool navAgent);
  void InstallTimer();
  void RemoveTimer();
  bool FireTimer();

  CProgressState m_state;
  Gtk::ProgressBar* m_progressBar = nullptr;
  Gtk::Label* m_progressMessage = nullptr;
  sigc::connection m_timer;
  int m_barPercent = 0;
  double m_alpha = 1.0;
  bool m_quitWhenDone = false;
};
