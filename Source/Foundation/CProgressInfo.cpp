#include "Foundation/CProgressInfo.h"

#include <glib.h>

#include <algorithm>
#include <chrono>

#include "Foundation/MessageBoxQueue.h"
#include "Foundation/ProgramServices.h"
#include "Foundation/SKLog.h"

namespace {

constexpr double kFadeStep = 0.15;
constexpr guint kPollMilliseconds = 50;

}  // namespace

CProgressState::CProgressState(bool isNavAgent)
    : m_currentDialogTitle(isNavAgent ? "" : "Progress"), m_isNavAgent(isNavAgent) {}

void CProgressState::SetProgressInfo(CProgressInfo* info, double now, CProgressView& view) {
  m_pProgressInfo = info;
  if (info) info->m_dialog = this;
  m_startProcess = true;
  if (m_isNavAgent) {
    view.SetAlpha(0);
  } else if (info && info->m_showDelay > 0) {
    m_hasShowTime = true;
    m_showTime = now + info->m_showDelay;
    view.SetAlpha(0);
  }
}

void CProgressState::Poll(double now, CProgressView& view) {
  if (m_inPoll) return;
  m_inPoll = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{m_inPoll};

  if (!m_isNavAgent && m_hasShowTime && view.GetAlpha() != 1.0 && m_showTime < now)
    view.SetAlpha(std::min(1.0, view.GetAlpha() + kFadeStep));

  // A worker that asks for a message box before the application timer runs (or
  // while it is held up) still gets its answer.
  AppUtils::ServiceMessageBoxRequests();

  if (IsProgressFinished()) {
    view.EndModalLoop();
    return;
  }
  if (m_startProcess) {
    m_startProcess = false;
    SetProgressFinished(false);
    if (m_pProgressInfo) m_pProgressInfo->StartWork();
    return;
  }
  int percent = GetProgressPercent();
  if (percent != view.GetBarPercent()) view.SetBarPercent(percent);
  std::string message = TakeProgressMsg();
  if (!message.empty()) view.SetMessageText(message);
  // A run that never sets a title keeps the one the window has.
  std::string title = GetDialogTitle();
  if (!title.empty() && title != m_currentDialogTitle) {
    view.SetWindowTitle(title);
    m_currentDialogTitle = title;
  }
}

void CProgressState::SetProgressMsg(const std::string& message) {
  std::lock_guard<std::mutex> lock(m_accessor_mutex);
  m_sharedProgressMessage = message;
}

std::string CProgressState::TakeProgressMsg() {
  std::lock_guard<std::mutex> lock(m_accessor_mutex);
  std::string out;
  out.swap(m_sharedProgressMessage);
  return out;
}

void CProgressState::SetProgressPercent(int percent) {
  std::lock_guard<std::mutex> lock(m_accessor_mutex);
  m_sharedPercentComplete = std::min(percent, 100);
}

int CProgressState::GetProgressPercent() const {
  std::lock_guard<std::mutex> lock(m_accessor_mutex);
  return m_sharedPercentComplete;
}

void CProgressState::SetDialogTitle(const std::string& title) {
  std::lock_guard<std::mutex> lock(m_accessor_mutex);
  m_sharedDialogTitle = title;
}

std::string CProgressState::GetDialogTitle() const {
  std::lock_guard<std::mutex> lock(m_accessor_mutex);
  return m_sharedDialogTitle;
}

void CProgressState::SetProgressFinished(bool finished) {
  std::lock_guard<std::mutex> lock(m_accessor_mutex);
  m_sharedProgressFinished = finished;
}

bool CProgressState::IsProgressFinished() const {
  std::lock_guard<std::mutex> lock(m_accessor_mutex);
  return m_sharedProgressFinished;
}

void CProgressState::SetUserAborted(bool aborted) {
  std::lock_guard<std::mutex> lock(m_accessor_mutex);
  m_sharedProgressAborted = aborted;
  m_errorCode = 1;
}

bool CProgressState::DidUserAbort() const {
  std::lock_guard<std::mutex> lock(m_accessor_mutex);
  return m_sharedProgressAborted;
}

void CProgressState::SetErrorCode(int code) {
  std::lock_guard<std::mutex> lock(m_accessor_mutex);
  m_errorCode = code;
}

int CProgressState::GetErrorCode() const {
  std::lock_guard<std::mutex> lock(m_accessor_mutex);
  return m_errorCode;
}

void ProgressDialogSetMessage(CProgressState* dialog, const std::string& message) {
  if (dialog) dialog->SetProgressMsg(message);
}

void ProgressDialogSetPercent(CProgressState* dialog, int32_t percent) {
  if (dialog) dialog->SetProgressPercent(percent);
}

void ProgressDialogSetFinished(CProgressState* dialog, bool finished) {
  if (dialog) dialog->SetProgressFinished(finished);
}

bool ProgressDialogDidUserAbort(CProgressState* dialog) { return dialog && dialog->DidUserAbort(); }

void ProgressDialogSetTitle(CProgressState* dialog, const std::string& title) {
  if (dialog) dialog->SetDialogTitle(title);
}

void ProgressDialogSetErrorCode(CProgressState* dialog, int32_t code) {
  if (dialog) dialog->SetErrorCode(code);
}

double ProgressClockNow() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// The poll's view when there is no window: it only remembers what would be shown.
class NoWindowView : public CProgressView {
 public:
  explicit NoWindowView(GMainLoop* loop) : m_loop(loop) {}
  double GetAlpha() const override { return m_alpha; }
  void SetAlpha(double alpha) override { m_alpha = alpha; }
  int GetBarPercent() const override { return m_percent; }
  void SetBarPercent(int percent) override { m_percent = percent; }
  void SetMessageText(const std::string&) override {}
  void SetWindowTitle(const std::string&) override {}
  void EndModalLoop() override {
    m_ended = true;
    g_main_loop_quit(m_loop);
  }
  bool Ended() const { return m_ended; }

 private:
  GMainLoop* m_loop;
  double m_alpha = 1.0;
  int m_percent = 0;
  bool m_ended = false;
};

struct NoWindowRun {
  CProgressState* state;
  NoWindowView* view;
};

gboolean PollNoWindow(gpointer data) {
  auto* run = static_cast<NoWindowRun*>(data);
  try {
    run->state->Poll(ProgressClockNow(), *run->view);
  } catch (const std::exception& e) {
    SKLog("Unexpected exception in RunProgressDialogWithoutWindow what: %s", e.what());
  } catch (...) {
    SKLog("Unexpected exception in RunProgressDialogWithoutWindow");
  }
  return run->view->Ended() ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

}  // namespace

int RunProgressDialogWithoutWindow(CProgressInfo* info, bool navAgent) {
  CProgressState state(navAgent);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  NoWindowView view(loop);
  NoWindowRun run{&state, &view};
  state.SetProgressInfo(info, ProgressClockNow(), view);
  guint source = g_timeout_add(kPollMilliseconds, &PollNoWindow, &run);
  g_main_loop_run(loop);
  if (!view.Ended()) g_source_remove(source);
  g_main_loop_unref(loop);
  return state.GetErrorCode();
}

namespace {
int RunWithProgramWindow(CProgressInfo* info, bool navAgent) {
  const ProgressDialogRunner runner = GetProgramServices().progressDialog;
  return runner ? runner(info, navAgent) : RunProgressDialogWithoutWindow(info, navAgent);
}
}  // namespace

int RunProgressDialog(CProgressInfo* info, WindowHandle*) { return RunWithProgramWindow(info, false); }

int RunNavAgentProgressDialog(CProgressInfo* info, WindowHandle*) { return RunWithProgramWindow(info, true); }
