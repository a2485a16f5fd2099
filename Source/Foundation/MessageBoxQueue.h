// Message boxes from any thread, and the modal nesting count. A worker thread
// never shows a window: it queues a request that the main thread serves
// (application timer tick, progress-window poll) and waits for the reply
// addressed to it.
#pragma once

#include <cstdint>
#include <string>

#include "Foundation/AppHandles.h"
#include "Foundation/MessageBoxCodes.h"
#include "Foundation/ThreadSafeQueue.h"

struct MessageBoxRequest {
  std::string text;     // UTF-8
  uint64_t thread = 0;  // GetCurrentThreadID of the requester
  int flags = 0;        // a type word of MB_ bits
  int helpId = 0;
};

struct MessageBoxReply {
  uint64_t thread = 0;  // the requester, copied from the request
  int result = 0;       // the button pressed: IDOK, IDCANCEL, IDYES, IDNO
};

// The process-wide request and reply queues.
ThreadSafeQueue<MessageBoxRequest>& GetMessageBoxRequestQueue();
ThreadSafeQueue<MessageBoxReply>& GetMessageBoxReplyQueue();

namespace AppUtils {

// Any thread. On the main thread shows the box at once; elsewhere queues a request
// and blocks until the main thread answers it. Answers IDCANCEL at once when
// the service has stopped (shut-down).
int MessageBoxFromAnyThread(const std::string& text, int flags, int helpId);
int MessageBox(const char* text, int flags, int helpId);
int MessageBoxWithFlags(const char* text, int flags);
// An information alert above every window (MB_SYSTEMMODAL | MB_ICONINFORMATION).
int MessageBoxInfo(const char* text);

// Main thread only: shows the box inside the modal nesting count; an exception
// from the alert gives 0.
int MessageBoxOnMainThread(const std::string& text, int flags, int helpId);

// Main thread only: serves at most one waiting request. Called from the
// application timer's tick and from the progress window's poll.
void ServiceMessageBoxRequests();

// Main thread only, once the application timer has stopped: answers every waiting
// request with 2 (Cancel), and every later request of a worker at once. Restart
// (tests) with `stopped` false.
void SetMessageBoxServiceStopped(bool stopped);
bool IsMessageBoxServiceStopped();

// Main thread only: runs the dialog's modal loop inside the nesting count; an
// exception (or no dialog) gives 2 (cancel). The int is not used.
int RunModalDialog(WindowHandle* dialog, int unused = 0);

// Main thread only: a message box or modal dialog of ours is up, or the main loop
// runs a modal panel.
bool IsModalDialogActive();
// The modal nesting count (main thread only).
int GetModalNestingCount();
bool IsModalRunLoop();
bool IsEventTrackingRunLoop();

}  // namespace AppUtils
