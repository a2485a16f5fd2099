// Copying or moving a folder dropped in the navigator, with a modal progress
// window that shows only when the run lasts longer than two seconds. The work
// runs on its own thread (CopyMoveOperation); the main thread waits in its own
// main loop and polls the work twice a second. Main thread only.
#pragma once

#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <sigc++/connection.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Foundation/CopyMoveOperation.h"
#include "Source_GTK/Framework/SKWindowController.h"

class CopyMoveDialogController : public SKWindowController {
 public:
  // Seconds on a monotonic scale; tests move it on by hand. Null restores the clock.
  static void SetClock(std::function<double()> clock);
  // The disk the runs go through (not owned); null restores the real one.
  static void SetFileLayer(CopyMoveFileLayer* layer);

  // Copies (or moves) the item into the destination folder under its own name.
  // 0 on success, else an errno: non-zero also when the run could not start.
  static int32_t runCopyFrom(const std::string& source, const std::string& destinationFolder);
  static int32_t runMoveFrom(const std::string& source, const std::string& destinationFolder);
  static int32_t runCopyMove(bool copy, const std::string& source, const std::string& destinationFolder);

  CopyMoveDialogController();
  ~CopyMoveDialogController() override;

  int32_t performCopyOrMove(bool copy, const std::string& source, const std::string& destination);
  bool isOperationACopy() const { return m_operationIsACopy; }
  void setOperationComplete(bool complete) { m_operationComplete = complete; }
  // Shows the window and runs it modally until endModalDialog.
  void startModalDialog();
  // These act only while the window shows.
  void setIndeterminateProgress();
  void setProgressPercent(double percent);
  void setMessageText(const std::string& text);
  void endModalDialog();
  void onCancelButton();

  bool isModalOperationStarted() const { return m_modalOperationStarted; }
  bool isIndeterminate() const { return m_indeterminate; }
  // The controller of the run in progress, or null.
  static CopyMoveDialogController* Current();

 private:
  // The status callback: takes the work's stage and counts into the window.
  void statusCallback();
  void runMainLoopFor(unsigned milliseconds);

  Gtk::ProgressBar* progressIndicator = nullptr;
  Gtk::Label* progressTextField = nullptr;
  std::unique_ptr<CopyMoveOperation> m_operationRef;
  bool m_operationComplete = false;
  bool m_operationIsACopy = true;
  bool m_modalOperationStarted = false;
  bool m_indeterminate = false;
  int32_t m_status = 0;
  sigc::connection m_statusTimer;
  sigc::connection m_pulseTimer;
};
