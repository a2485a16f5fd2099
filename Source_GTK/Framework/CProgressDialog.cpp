/*
 * Runs a job behind a modal progress window and returns its error code. Run builds the dialog on
 * its stack, hands the job to m_state and enters the modal loop. A timer then polls m_state,
 * passing it this dialog to act on, until EndModalLoop stops both timer and loop. Cancel, closing
 * the window and Ctrl+Q only set flags, so the work is never cut off from here. Everything relies
 * on the main loop running.
 */
#include "Source_GTK/Framework/CProgressDialog.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>

#include <algorithm>

#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/AppUtils.h"
#include "Source_GTK/Framework/SKGuard.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKTheme.h"

namespace {
constexpr unsigned kPollMilliseconds = 50;

// The program quits once every modal window has closed (the job's own report
// comes first); the shell's termination check still asks about what else is
// running, but not again whether to quit: the user said so.
void QuitWhenNothingIsModal() {
  // The callback captures nothing, so it may outlive the dialog that scheduled it. Returning true
  // keeps the 100 ms check going, false ends it.
  Glib::signal_timeout().connect(
      [] {
        if (SKModal::Depth() > 0) return true;
        AppUtils::SetQuitConfirmed();
        AppUtils::GetShellSeam().Terminate();
        return false;
      },
      100);
}
}  // namespace

CProgressDialog::CProgressDialog(bool navAgent)
    : SKWindowController(navAgent ? "NavAgentProgressDialog" : "ProgressDialog"), m_state(navAgent) {
  Gtk::Window* window = GetWindow();
  // Run makes the same test and then does the job without a window.
  if (!window) return;
  m_progressBar = dynamic_cast<Gtk::ProgressBar*>(GetOutlet("progressBar"));
  m_progressMessage = dynamic_cast<Gtk::Label*>(GetOutlet("progressMessage"));
  if (auto* cancel = dynamic_cast<Gtk::Button*>(GetOutlet("cancelButton")))
    cancel->signal_clicked().connect([this] { OnAbort(); });
  // The menus' Ctrl+Q cannot reach the program behind a modal window: the window
  // answers it itself.
  if (!navAgent)
    window->signal_key_press_event().connect(
        [this](GdkEventKey* event) {
          // The mask drops Caps Lock and Num Lock, so Ctrl+Q works with either on. Shift stays in,
          // so Ctrl+Shift+Q is passed on.
          const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
          if (mods != GDK_CONTROL_MASK || (event->keyval != GDK_KEY_q && event->keyval != GDK_KEY_Q)) return false;
          OnQuitKey();
          return true;
        },
        false);
  if (navAgent) {
    window->set_position(Gtk::WIN_POS_CENTER);
    // Starts fully transparent; it becomes visible only when a later SetAlpha raises the opacity.
    SetAlpha(0);
  } else {
    if (!RestoreFrame()) window->move(0, 0);
    SKTheme::skinWindow(*window);
  }
}

// The timer's slot points at this object, so it must not fire after destruction.
CProgressDialog::~CProgressDialog() { RemoveTimer(); }

void CProgressDialog::SetProgressInfo(CProgressInfo* info) {
  m_state.SetProgressInfo(info, ProgressClockNow(), *this);
  InstallTimer();
}

void CProgressDialog::OnAbort() { m_state.SetUserAborted(true); }

void CProgressDialog::OnQuitKey() {
  // After a Yes, further presses do nothing; after a No, the next press asks again.
  if (m_quitWhenDone) return;
  Gtk::Window* window = GetWindow();
  const std::string job = window ? std::string(window->get_title()) : std::string();
  const std::string text = "Skarda is still working (" + (job.empty() ? std::string("a job") : job) +
                           ").\n\nQuit Skarda as soon as it has finished? Until then the work goes on; Cancel "
                           "in this window stops it.";
  m_quitWhenDone = GetAfxMessageBoxSeam().AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION, 0) == IDYES;
}

bool CProgressDialog::WindowShouldClose() {
  // Only the work can end the run; Escape and the window manager's close act as Cancel.
  OnAbort();
  return false;
}

void CProgressDialog::InstallTimer() {
  // A repeated SetProgressInfo keeps the running timer instead of adding a second one.
  if (m_timer.connected()) return;
  m_timer = Glib::signal_timeout().connect(sigc::mem_fun(*this, &CProgressDialog::FireTimer), kPollMilliseconds);
}

void CProgressDialog::RemoveTimer() {
  if (m_timer.connected()) m_timer.disconnect();
}

bool CProgressDialog::FireTimer() {
  SK_GUARD("CProgressDialog::FireTimer", [&] { m_state.Poll(ProgressClockNow(), *this); });
  // The poll may have called EndModalLoop, which disconnects the timer; the answer then is false
  // and the source ends.
  return m_timer.connected();
}

double CProgressDialog::GetAlpha() const { return m_alpha; }

void CProgressDialog::SetAlpha(double alpha) {
  m_alpha = alpha;
  if (Gtk::Window* window = GetWindow()) window->set_opacity(alpha);
}

void CProgressDialog::SetBarPercent(int percent) {
  // The field keeps the raw value while the bar gets a clamped fraction: 150 is stored as 150 but
  // drawn as 1.0.
  m_barPercent = percent;
  if (m_progressBar) m_progressBar->set_fraction(std::clamp(percent, 0, 100) / 100.0);
}

void CProgressDialog::SetMessageText(const std::string& text) {
  if (m_progressMessage) m_progressMessage->set_text(text);
}

void CProgressDialog::SetWindowTitle(const std::string& title) {
  if (Gtk::Window* window = GetWindow()) window->set_title(title);
}

void CProgressDialog::EndModalLoop() {
  RemoveTimer();
  SKModal::Abort(GetWindow());
}

int CProgressDialog::Run(CProgressInfo* info, bool navAgent) {
  CProgressDialog dialog(navAgent);
  Gtk::Window* window = dialog.GetWindow();
  if (!window) return RunProgressDialogWithoutWindow(info, navAgent);
  dialog.SetProgressInfo(info);
  SKModal::RunForWindow(*window);
  // The loop can also end from outside (a test, a shut-down): let the work finish.
  while (info && dialog.GetState().HasStartedWork() && !dialog.GetState().IsProgressFinished()) {
    // The iteration blocks until some source is ready; a running poll timer wakes it about every
    // 50 ms.
    dialog.OnAbort();
    Glib::MainContext::get_default()->iteration(true);
  }
  // The other kind is centred each time, so its position is not kept.
  if (!navAgent) dialog.SaveFrame();
  window->hide();
  // This only schedules the quit, so the caller still receives the error code first.
  if (dialog.m_quitWhenDone) QuitWhenNothingIsModal();
  return dialog.GetState().GetErrorCode();
}

int CProgressDialog::RunProgressDialog(CProgressInfo* info) { return Run(info, false); }

int CProgressDialog::RunNavAgentProgressDialog(CProgressInfo* info) { return Run(info, true); }

ProgressDialogRunner CProgressDialog::Runner() { return &CProgressDialog::Run; }
