// The contract between a background run and the progress window that shows it:
// the run object (`CProgressInfo`), the window's shared state (`CProgressState`,
// written by the run's thread, polled by the main thread every 0.05 s) and the
// operations the run reports through. The native layer installs the real window;
// without one (tools, headless tests) the same poll runs in a nested GLib main
// loop with no window.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "Foundation/AppHandles.h"

class CProgressInfo;

// What one poll changes on screen. Main thread only.
class CProgressView {
 public:
  virtual ~CProgressView() = default;
  virtual double GetAlpha() const = 0;
  virtual void SetAlpha(double alpha) = 0;
  virtual int GetBarPercent() const = 0;
  virtual void SetBarPercent(int percent) = 0;
  virtual void SetMessageText(const std::string& text) = 0;
  virtual void SetWindowTitle(const std::string& title) = 0;
  // Stops the polling timer and ends the window's modal loop.
  virtual void EndModalLoop() = 0;
};

// The progress window's state shared with the run's thread. The accessors take the
// lock for their own access only and may be called from any thread; SetProgressInfo
// and Poll are main-thread only.
class CProgressState {
 public:
  explicit CProgressState(bool isNavAgent = false);
  CProgressState(const CProgressState&) = delete;
  CProgressState& operator=(const CProgressState&) = delete;

  // Takes the run (not owned) and points it at this state. With a show delay above
  // 0 (never for the invisible variant) the view's alpha becomes 0 until `now` +
  // delay. `now` is in seconds of any steady clock, the same one Poll is given.
  void SetProgressInfo(CProgressInfo* info, double now, CProgressView& view);
  // One poll: fade-in, serving a worker's message box, ending the loop when the run
  // has finished, starting the work on the first poll, else copying percent,
  // message and title to the view. A poll inside a poll (a message box's nested
  // loop) does nothing.
  void Poll(double now, CProgressView& view);

  void SetProgressMsg(const std::string& message);
  // The stored message, emptied: a message is shown once.
  std::string TakeProgressMsg();
  // Stores min(percent, 100); there is no lower bound.
  void SetProgressPercent(int percent);
  int GetProgressPercent() const;
  void SetDialogTitle(const std::string& title);
  std::string GetDialogTitle() const;
  void SetProgressFinished(bool finished);
  bool IsProgressFinished() const;
  // Stores the flag and, whatever its value, sets the result code to 1.
  void SetUserAborted(bool aborted);
  bool DidUserAbort() const;
  void SetErrorCode(int code);
  int GetErrorCode() const;

  bool IsNavAgent() const { return m_isNavAgent; }
  // The first poll has called the run's StartWork.
  bool HasStartedWork() const { return m_pProgressInfo && !m_startProcess; }
  CProgressInfo* GetProgressInfo() const { return m_pProgressInfo; }
  // The title last put on the window ("Progress" at first, "" for the invisible variant).
  const std::string& GetCurrentTitle() const { return m_currentDialogTitle; }

 private:
  CProgressInfo* m_pProgressInfo = nullptr;
  bool m_startProcess = false;
  bool m_hasShowTime = false;
  double m_showTime = 0;
  bool m_inPoll = false;
  std::string m_currentDialogTitle;
  bool m_isNavAgent;

  mutable std::mutex m_accessor_mutex;
  std::string m_sharedProgressMessage;
  std::string m_sharedDialogTitle;
  int32_t m_sharedPercentComplete = 0;
  int32_t m_errorCode = 0;
  bool m_sharedProgressFinished = false;
  bool m_sharedProgressAborted = false;
};

// Anything run behind the progress window. StartWork is called once, on the main
// thread, at the window's first poll: it must start the work on another thread and
// return at once. The work ends with ProgressDialogSetFinished(dialog, true).
class CProgressInfo {
 public:
  explicit CProgressInfo(float showDelay = 0) : m_showDelay(showDelay) {}
  virtual ~CProgressInfo() = default;
  virtual void StartWork() = 0;

  CProgressState* m_dialog = nullptr;  // set by the window when it takes the run
  float m_showDelay = 0;               // seconds the window stays invisible; <= 0 shows it at once
};

// Report operations of the work; any thread; a null dialog is ignored (false).
void ProgressDialogSetMessage(CProgressState* dialog, const std::string& message);
void ProgressDialogSetPercent(CProgressState* dialog, int32_t percent);
void ProgressDialogSetFinished(CProgressState* dialog, bool finished);
bool ProgressDialogDidUserAbort(CProgressState* dialog);
void ProgressDialogSetTitle(CProgressState* dialog, const std::string& title);
void ProgressDialogSetErrorCode(CProgressState* dialog, int32_t code);

// Main thread: runs the progress window modally until the work has finished and
// answers the run's result code (0 done, 1 cancelled, 6 failed, 8 exception, or the
// work's own). The parent window is not used.
int RunProgressDialog(CProgressInfo* info, WindowHandle* parent = nullptr);
// The same behind the always-invisible variant that ignores the show delay.
int RunNavAgentProgressDialog(CProgressInfo* info, WindowHandle* parent = nullptr);

// The native layer's window: runs `info` modally and answers the result code. The
// executable hands its own over in ProgramServices::progressDialog (null: the
// window-less one below).
using ProgressDialogRunner = int (*)(CProgressInfo* info, bool navAgent);
// The window-less runner: the same polls every 0.05 s in a nested GLib main loop on
// the default context, so timers keep firing meanwhile.
int RunProgressDialogWithoutWindow(CProgressInfo* info, bool navAgent);
// Seconds of the steady clock the polls are given.
double ProgressClockNow();
