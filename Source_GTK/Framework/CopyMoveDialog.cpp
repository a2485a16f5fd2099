#include "Source_GTK/Framework/CopyMoveDialog.h"

#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "Foundation/SKLog.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKTheme.h"

namespace {

std::function<double()>& Clock() {
  static std::function<double()> clock;
  return clock;
}

double Now() {
  if (Clock()) return Clock()();
  return static_cast<double>(g_get_monotonic_time()) / 1e6;
}

CopyMoveFileLayer* s_layer = nullptr;
CopyMoveDialogController* s_current = nullptr;

constexpr double kWindowDelaySeconds = 2.0;
constexpr unsigned kStatusIntervalMs = 500;
constexpr unsigned kLoopSliceMs = 100;

}  // namespace

void CopyMoveDialogController::SetClock(std::function<double()> clock) { Clock() = std::move(clock); }
void CopyMoveDialogController::SetFileLayer(CopyMoveFileLayer* layer) { s_layer = layer; }
CopyMoveDialogController* CopyMoveDialogController::Current() { return s_current; }

int32_t CopyMoveDialogController::runCopyFrom(const std::string& source, const std::string& destinationFolder) {
  return runCopyMove(true, source, destinationFolder);
}

int32_t CopyMoveDialogController::runMoveFrom(const std::string& source, const std::string& destinationFolder) {
  return runCopyMove(false, source, destinationFolder);
}

int32_t CopyMoveDialogController::runCopyMove(bool copy, const std::string& source,
                                              const std::string& destinationFolder) {
  CopyMoveDialogController controller;
  controller.m_operationIsACopy = copy;
  if (Gtk::Window* window = controller.GetWindow()) window->set_title(copy ? "Copying Folders" : "Moving Folders");
  return controller.performCopyOrMove(copy, source, destinationFolder);
}

CopyMoveDialogController::CopyMoveDialogController() : SKWindowController("CopyMoveProgressDialog") {
  Gtk::Window* window = GetWindow();
  if (!window) return;
  if (!RestoreFrame()) window->move(0, 0);
  SKTheme::skinWindow(*window);
  GetBuilder()->get_widget("progressIndicator", progressIndicator);
  GetBuilder()->get_widget("progressTextField", progressTextField);
  Gtk::Button* cancel = nullptr;
  GetBuilder()->get_widget("cancelButton", cancel);
  if (cancel) cancel->signal_clicked().connect([this] { onCancelButton(); });
  // The close box stands for Cancel.
  window->signal_delete_event().connect([this](GdkEventAny*) {
    onCancelButton();
    return true;
  });
}

CopyMoveDialogController::~CopyMoveDialogController() {
  m_statusTimer.disconnect();
  m_pulseTimer.disconnect();
  if (m_operationRef) {
    m_operationRef->Cancel();
    m_operationRef->Wait();
  }
  if (s_current == this) s_current = nullptr;
}

void CopyMoveDialogController::runMainLoopFor(unsigned milliseconds) {
  bool elapsed = false;
  sigc::connection slice = Glib::signal_timeout().connect(
      [&elapsed] {
        elapsed = true;
        return false;
      },
      milliseconds);
  while (!elapsed && !m_operationComplete) g_main_context_iteration(nullptr, TRUE);
  slice.disconnect();
}

int32_t CopyMoveDialogController::performCopyOrMove(bool copy, const std::string& source,
                                                    const std::string& destination) {
  m_operationIsACopy = copy;
  m_operationRef = std::make_unique<CopyMoveOperation>(copy, source, destination, s_layer);
  // Refused before anything is written: the caller must not take this for success.
  const int32_t refused = m_operationRef->Check();
  if (refused != 0) {
    SKLog("CopyMoveDialogController: cannot %s '%s' into '%s' (error %" PRId32 ")", copy ? "copy" : "move",
          source.c_str(), destination.c_str(), refused);
    m_operationRef.reset();
    return refused;
  }
  CopyMoveDialogController* outer = s_current;
  s_current = this;
  m_operationRef->Start();
  m_status = 0;
  m_statusTimer = Glib::signal_timeout().connect(
      [this] {
        statusCallback();
        return !m_operationComplete;
      },
      kStatusIntervalMs);
  const double deadline = Now() + kWindowDelaySeconds;
  while (!m_operationComplete) {
    runMainLoopFor(kLoopSliceMs);
    // Completion need not wait for the next status tick.
    if (!m_operationComplete && m_operationRef->Poll().stage == CopyMoveOperation::kComplete) statusCallback();
    if (!m_operationComplete && !m_modalOperationStarted && GetWindow() && Now() > deadline) {
      startModalDialog();
      // Ended by completion or by Cancel.
      if (m_operationRef->IsCancelled()) break;
    }
  }
  m_statusTimer.disconnect();
  m_operationRef->Wait();
  m_status = m_operationRef->Poll().status;
  m_operationComplete = true;
  s_current = outer;
  return m_status;
}

void CopyMoveDialogController::startModalDialog() {
  Gtk::Window* window = GetWindow();
  if (m_operationComplete || !window) return;
  m_modalOperationStarted = true;
  statusCallback();
  if (!m_modalOperationStarted) return;  // completed meanwhile
  SKModal::RunForWindow(*window);
}

void CopyMoveDialogController::setIndeterminateProgress() {
  if (!m_modalOperationStarted || !progressIndicator) return;
  m_indeterminate = true;
  if (!m_pulseTimer.connected())
    m_pulseTimer = Glib::signal_timeout().connect(
        [this] {
          if (progressIndicator) progressIndicator->pulse();
          return true;
        },
        100);
}

void CopyMoveDialogController::setProgressPercent(double percent) {
  if (!m_modalOperationStarted || !progressIndicator) return;
  m_indeterminate = false;
  m_pulseTimer.disconnect();
  progressIndicator->set_fraction(std::clamp(percent / 100.0, 0.0, 1.0));
}

void CopyMoveDialogController::setMessageText(const std::string& text) {
  if (!m_modalOperationStarted || !progressTextField) return;
  progressTextField->set_text(text);
}

void CopyMoveDialogController::endModalDialog() {
  if (!m_modalOperationStarted) return;
  m_pulseTimer.disconnect();
  Gtk::Window* window = GetWindow();
  if (window && window->get_visible()) SaveFrame();
  SKModal::Abort(window);
  if (window) window->hide();
  m_modalOperationStarted = false;
}

void CopyMoveDialogController::onCancelButton() {
  if (!m_operationRef) return;
  m_operationRef->Cancel();
  endModalDialog();
}

void CopyMoveDialogController::statusCallback() {
  if (!m_operationRef) return;
  const CopyMoveOperation::Progress progress = m_operationRef->Poll();
  m_status = progress.status;
  switch (progress.stage) {
    case CopyMoveOperation::kUndefined:
      setIndeterminateProgress();
      setMessageText("");
      break;
    case CopyMoveOperation::kPreflighting:
      setIndeterminateProgress();
      setMessageText(m_operationIsACopy ? "Determining number of items to copy..."
                                        : "Determining number of items to move...");
      break;
    case CopyMoveOperation::kRunning: {
      if (progress.totalBytes > 1)
        setProgressPercent(static_cast<double>(progress.bytesCompleted) / static_cast<double>(progress.totalBytes) *
                           100.0);
      else
        setProgressPercent(progress.totalObjects ? 100.0 * progress.objectsCompleted / progress.totalObjects : 0);
      char text[96];
      std::snprintf(text, sizeof text, "Completed %" PRIu32 " of %" PRIu32 " items", progress.objectsCompleted,
                    progress.totalObjects);
      setMessageText(text);
      break;
    }
    case CopyMoveOperation::kComplete:
      m_operationComplete = true;
      endModalDialog();
      break;
  }
}
