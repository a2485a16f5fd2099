#include "Foundation/MessageBoxQueue.h"

#include <mutex>

#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/AppUtilsCommon.h"
#include "Foundation/ProcessUtils.h"

namespace {

constexpr int kFlagsInformation = MB_SYSTEMMODAL | MB_ICONINFORMATION;

// Guards the stopped flag together with the adding of requests, so that no request
// slips in after the stop has answered the waiting ones.
std::mutex s_serviceLock;
bool s_serviceStopped = false;

int s_modalNesting = 0;
bool s_serving = false;

struct ModalNesting {
  ModalNesting() { ++s_modalNesting; }
  ~ModalNesting() { --s_modalNesting; }
};

[[maybe_unused]] const bool s_queuesMade = (GetMessageBoxRequestQueue(), GetMessageBoxReplyQueue(), true);

}  // namespace

// Never destroyed: a worker may still wait on them while the process exits.
ThreadSafeQueue<MessageBoxRequest>& GetMessageBoxRequestQueue() {
  static auto* queue = new ThreadSafeQueue<MessageBoxRequest>;
  return *queue;
}

ThreadSafeQueue<MessageBoxReply>& GetMessageBoxReplyQueue() {
  static auto* queue = new ThreadSafeQueue<MessageBoxReply>;
  return *queue;
}

namespace AppUtils {

int MessageBoxFromAnyThread(const std::string& text, int flags, int helpId) {
  uint64_t me = GetCurrentThreadID();
  if (me == GetMainThreadID()) return MessageBoxOnMainThread(text, flags, helpId);
  {
    std::lock_guard<std::mutex> lock(s_serviceLock);
    if (s_serviceStopped) return IDCANCEL;
    GetMessageBoxRequestQueue().add(MessageBoxRequest{text, me, flags, helpId});
  }
  ThreadSafeQueue<MessageBoxReply>& replies = GetMessageBoxReplyQueue();
  for (;;) {
    MessageBoxReply reply;
    replies.wait_remove(reply, -1);
    if (reply.thread == me) return reply.result;
    // Another waiting worker's answer: put it back and let that worker take it.
    replies.add(reply);
    SleepMilliseconds(10);
  }
}

int MessageBox(const char* text, int flags, int helpId) {
  return MessageBoxFromAnyThread(text ? text : "", flags, helpId);
}

int MessageBoxWithFlags(const char* text, int flags) { return MessageBox(text, flags, 0); }

int MessageBoxInfo(const char* text) { return MessageBox(text, kFlagsInformation, 0); }

int MessageBoxOnMainThread(const std::string& text, int flags, int helpId) {
  std::string copy = text;
  ModalNesting nesting;
  try {
    return GetAfxMessageBoxSeam().AfxMessageBox(copy, flags, helpId);
  } catch (...) {
    return 0;
  }
}

void ServiceMessageBoxRequests() {
  // The timer tick and the progress poll both serve; a box being shown runs a
  // nested loop that must not serve the next request inside it.
  if (s_serving) return;
  ThreadSafeQueue<MessageBoxRequest>& requests = GetMessageBoxRequestQueue();
  if (requests.empty()) return;
  MessageBoxRequest request;
  try {
    requests.remove(request);
  } catch (const ThreadSafeQueueException&) {
    return;
  }
  s_serving = true;
  int result = MessageBoxOnMainThread(request.text, request.flags, request.helpId);
  s_serving = false;
  GetMessageBoxReplyQueue().add(MessageBoxReply{request.thread, result});
}

void SetMessageBoxServiceStopped(bool stopped) {
  std::lock_guard<std::mutex> lock(s_serviceLock);
  s_serviceStopped = stopped;
  if (!stopped) return;
  ThreadSafeQueue<MessageBoxRequest>& requests = GetMessageBoxRequestQueue();
  while (!requests.empty()) {
    MessageBoxRequest request;
    requests.remove(request);
    GetMessageBoxReplyQueue().add(MessageBoxReply{request.thread, IDCANCEL});
  }
}

bool IsMessageBoxServiceStopped() {
  std::lock_guard<std::mutex> lock(s_serviceLock);
  return s_serviceStopped;
}

int RunModalDialog(WindowHandle* dialog, int) {
  if (!dialog) return IDCANCEL;
  ModalNesting nesting;
  try {
    return GetAfxMessageBoxSeam().DoModal(*dialog);
  } catch (...) {
    return IDCANCEL;
  }
}

bool IsModalDialogActive() { return s_modalNesting > 0 || IsModalRunLoop(); }

int GetModalNestingCount() { return s_modalNesting; }

bool IsModalRunLoop() { return GetAfxMessageBoxSeam().IsModalRunLoop(); }

bool IsEventTrackingRunLoop() { return GetAfxMessageBoxSeam().IsEventTrackingRunLoop(); }

}  // namespace AppUtils
