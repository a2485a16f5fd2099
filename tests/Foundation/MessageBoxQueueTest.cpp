// Message boxes from any thread through the main thread, and the modal nesting count.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/AppUtilsCommon.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/ScopedProgramService.h"
#include "ProgramServiceOverride.h"

// A dialog as the message-box seam sees it: only a window handle.
class FakeDialog : public WindowHandle {
 public:
  int result = 1;
  bool throws = false;
};

namespace {

// Answers the number at the end of the text ("question 6" -> 6) and records what
// the modal state was while the box was up.
class FakeFramework : public AfxMessageBoxSeam {
 public:
  int AfxMessageBox(const std::string& text, int flags, int helpId) override {
    ++boxes;
    lastFlags = flags;
    lastHelpId = helpId;
    activeInside = AppUtils::IsModalDialogActive();
    nestingInside = AppUtils::GetModalNestingCount();
    shownOn = GetCurrentThreadID();
    if (serveInside) AppUtils::ServiceMessageBoxRequests();
    if (text == "throw") throw std::runtime_error("alert failed");
    return std::stoi(text.substr(text.rfind(' ') + 1));
  }
  int DoModal(WindowHandle& window) override {
    nestingInside = AppUtils::GetModalNestingCount();
    activeInside = AppUtils::IsModalDialogActive();
    FakeDialog& dialog = static_cast<FakeDialog&>(window);
    if (dialog.throws) throw std::runtime_error("dialog failed");
    return dialog.result;
  }
  bool IsModalRunLoop() override { return modalRunLoop; }
  bool IsEventTrackingRunLoop() override { return false; }

  std::atomic<int> boxes{0};
  int lastFlags = -1, lastHelpId = -1, nestingInside = -1;
  bool activeInside = false, serveInside = false, modalRunLoop = false;
  uint64_t shownOn = 0;
};

class MessageBoxQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppUtils::SetStartingUp(true);  // this thread is the main thread
    // A stopped service is process-wide and would answer every worker Cancel.
    AppUtils::SetMessageBoxServiceStopped(false);
    sktest::SetProgramService(&ProgramServices::messageBox, &fake);
  }
  void TearDown() override {
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
    AppUtils::SetMessageBoxServiceStopped(false);
  }

  // Serves requests as the application timer would until `done` workers finished.
  void RunMainLoopUntil(const std::atomic<int>& done, int workers) {
    while (done < workers) {
      AppUtils::ServiceMessageBoxRequests();
      SleepMilliseconds(1);
    }
  }

  FakeFramework fake;
};

// A worker that never queues its request fails the test instead of hanging it.
constexpr int kRequestWaitMs = 30000;

}  // namespace

TEST_F(MessageBoxQueueTest, OnTheMainThreadTheBoxIsImmediate) {
  EXPECT_EQ(AppUtils::MessageBoxFromAnyThread("sure? 6", 4, 9), 6);
  EXPECT_EQ(fake.boxes, 1);
  EXPECT_EQ(fake.lastFlags, 4);
  EXPECT_EQ(fake.lastHelpId, 9);
  EXPECT_TRUE(fake.activeInside);
  EXPECT_EQ(fake.nestingInside, 1);
  EXPECT_EQ(AppUtils::GetModalNestingCount(), 0);
  EXPECT_TRUE(GetMessageBoxRequestQueue().empty());

  EXPECT_EQ(AppUtils::MessageBoxInfo("note 1"), 1);
  EXPECT_EQ(fake.lastFlags, 4160);
  EXPECT_EQ(fake.lastHelpId, 0);
  EXPECT_EQ(AppUtils::MessageBoxWithFlags("q 7", 4), 7);
  EXPECT_EQ(AppUtils::MessageBox("q 2", 1, 3), 2);
  EXPECT_EQ(fake.lastHelpId, 3);
}

TEST_F(MessageBoxQueueTest, TwoWorkersEachGetTheirOwnAnswer) {
  std::atomic<int> done{0};
  int answerA = 0, answerB = 0;
  uint64_t main = GetCurrentThreadID();
  std::thread a([&] {
    answerA = AppUtils::MessageBoxFromAnyThread("worker a 6", 4, 0);
    ++done;
  });
  std::thread b([&] {
    answerB = AppUtils::MessageBoxFromAnyThread("worker b 7", 4, 0);
    ++done;
  });
  RunMainLoopUntil(done, 2);
  a.join();
  b.join();
  EXPECT_EQ(answerA, 6);
  EXPECT_EQ(answerB, 7);
  EXPECT_EQ(fake.boxes, 2);
  EXPECT_EQ(fake.shownOn, main);
  EXPECT_TRUE(fake.activeInside);
}

TEST_F(MessageBoxQueueTest, RepliesInTheOtherOrderStillFindTheirWorkers) {
  std::atomic<int> done{0};
  int answers[2] = {0, 0};
  std::vector<std::thread> workers;
  for (int i = 0; i < 2; ++i)
    workers.emplace_back([&, i] {
      answers[i] = AppUtils::MessageBoxFromAnyThread("w " + std::to_string(i), 0, 0);
      ++done;
    });
  // Take both requests before answering, then answer the later one first.
  std::vector<MessageBoxRequest> requests;
  while (requests.size() < 2) {
    MessageBoxRequest r;
    GetMessageBoxRequestQueue().wait_remove(r, kRequestWaitMs);
    requests.push_back(r);
  }
  EXPECT_NE(requests[0].thread, requests[1].thread);
  for (int i = 1; i >= 0; --i)
    GetMessageBoxReplyQueue().add(MessageBoxReply{requests[size_t(i)].thread, 100 + i});
  for (auto& w : workers) w.join();
  for (int i = 0; i < 2; ++i) {
    int index = requests[0].text == "w " + std::to_string(i) ? 0 : 1;
    EXPECT_EQ(answers[i], 100 + index);
  }
  EXPECT_EQ(fake.boxes, 0);
}

// Waits until `n` workers have queued their requests and puts them back, so that
// all of them are waiting at once.
static void WaitForRequests(size_t n) {
  std::vector<MessageBoxRequest> requests;
  while (requests.size() < n) {
    MessageBoxRequest r;
    GetMessageBoxRequestQueue().wait_remove(r, kRequestWaitMs);
    requests.push_back(r);
  }
  for (const MessageBoxRequest& r : requests) GetMessageBoxRequestQueue().add(r);
}

TEST_F(MessageBoxQueueTest, OneRequestPerServiceStep) {
  std::atomic<int> done{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < 3; ++i)
    workers.emplace_back([&] {
      AppUtils::MessageBoxFromAnyThread("x 1", 0, 0);
      ++done;
    });
  WaitForRequests(3);
  AppUtils::ServiceMessageBoxRequests();
  EXPECT_EQ(fake.boxes, 1);
  EXPECT_FALSE(GetMessageBoxRequestQueue().empty());
  RunMainLoopUntil(done, 3);
  for (auto& w : workers) w.join();
  EXPECT_EQ(fake.boxes, 3);
}

TEST_F(MessageBoxQueueTest, AServedBoxDoesNotServeTheNextInsideIt) {
  fake.serveInside = true;  // as a progress poll running inside the box's loop would
  std::atomic<int> done{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < 2; ++i)
    workers.emplace_back([&] {
      AppUtils::MessageBoxFromAnyThread("x 1", 0, 0);
      ++done;
    });
  WaitForRequests(2);
  AppUtils::ServiceMessageBoxRequests();
  EXPECT_EQ(fake.boxes, 1);
  RunMainLoopUntil(done, 2);
  for (auto& w : workers) w.join();
  EXPECT_EQ(fake.boxes, 2);
}

TEST_F(MessageBoxQueueTest, StoppedServiceAnswersCancel) {
  std::atomic<int> done{0};
  int answer = 0;
  std::thread worker([&] {
    answer = AppUtils::MessageBoxFromAnyThread("late 6", 4, 0);
    ++done;
  });
  while (GetMessageBoxRequestQueue().empty()) SleepMilliseconds(1);
  AppUtils::SetMessageBoxServiceStopped(true);  // the application timer has stopped
  worker.join();
  EXPECT_EQ(answer, 2);
  EXPECT_TRUE(GetMessageBoxRequestQueue().empty());
  int later = 0;
  std::thread after([&] { later = AppUtils::MessageBoxFromAnyThread("later 6", 4, 0); });
  after.join();
  EXPECT_EQ(later, 2);
  EXPECT_EQ(fake.boxes, 0);
  EXPECT_EQ(AppUtils::MessageBoxFromAnyThread("main 6", 4, 0), 6);  // the main thread still shows its own
}

TEST_F(MessageBoxQueueTest, ExceptionsGiveTheirResultsAndRestoreTheCount) {
  EXPECT_EQ(AppUtils::MessageBoxOnMainThread("throw", 0, 0), 0);
  EXPECT_EQ(AppUtils::GetModalNestingCount(), 0);

  FakeDialog ok;
  ok.result = 1;
  EXPECT_EQ(AppUtils::RunModalDialog(&ok), 1);
  EXPECT_EQ(fake.nestingInside, 1);
  EXPECT_TRUE(fake.activeInside);
  FakeDialog failing;
  failing.throws = true;
  EXPECT_EQ(AppUtils::RunModalDialog(&failing), 2);
  EXPECT_EQ(AppUtils::RunModalDialog(nullptr), 2);
  EXPECT_EQ(AppUtils::GetModalNestingCount(), 0);
  EXPECT_FALSE(AppUtils::IsModalDialogActive());
  fake.modalRunLoop = true;
  EXPECT_TRUE(AppUtils::IsModalDialogActive());
}

TEST(MessageBoxNullSeam, AnswersWithoutAWindowFramework) {
  EXPECT_EQ(AppUtils::MessageBoxOnMainThread("no framework", 0, 0), 1);
  EXPECT_EQ(AppUtils::MessageBoxOnMainThread("no framework", 4, 0), 2);
  EXPECT_FALSE(AppUtils::IsModalRunLoop());
  EXPECT_FALSE(AppUtils::IsEventTrackingRunLoop());
}

// The box is the one the program services hold; a hand-over for a scope nests and
// puts back what was there before, down to none (the null box).
TEST(MessageBoxNullSeam, HandOversForAScopeNestAndPutThePreviousBack) {
  FakeFramework outer, inner;
  {
    ScopedProgramService outerScope(&ProgramServices::messageBox, &outer);
    EXPECT_EQ(GetProgramServices().messageBox, &outer);
    EXPECT_EQ(AppUtils::MessageBoxOnMainThread("outer 6", MB_YESNO, 0), IDYES);
    {
      ScopedProgramService innerScope(&ProgramServices::messageBox, &inner);
      inner.modalRunLoop = true;
      EXPECT_EQ(AppUtils::MessageBoxOnMainThread("inner 7", MB_YESNO, 0), IDNO);
      EXPECT_TRUE(AppUtils::IsModalRunLoop());
      {
        // A scope may also take the box away for a while.
        ScopedProgramService none(&ProgramServices::messageBox, nullptr);
        EXPECT_EQ(AppUtils::MessageBoxOnMainThread("none 6", MB_YESNO, 0), IDCANCEL);
        EXPECT_FALSE(AppUtils::IsModalRunLoop());
      }
      EXPECT_EQ(AppUtils::MessageBoxOnMainThread("inner 4", MB_RETRYCANCEL, 0), IDRETRY);
    }
    EXPECT_EQ(AppUtils::MessageBoxOnMainThread("outer 1", MB_OK, 0), IDOK);
    EXPECT_FALSE(AppUtils::IsModalRunLoop());
  }
  EXPECT_EQ(GetProgramServices().messageBox, nullptr);
  EXPECT_EQ(AppUtils::MessageBoxOnMainThread("after 6", MB_YESNO, 0), IDCANCEL);
  EXPECT_EQ(outer.boxes, 2);
  EXPECT_EQ(inner.boxes, 2);
}

TEST(MessageBoxMainThread, RecordedBeforeMainRuns) {
  // Static initialisation ran on this thread: a box asked for before anything
  // called SetStartingUp is shown at once instead of queued to itself.
  EXPECT_TRUE(AppUtils::IsMainThread());
  EXPECT_EQ(AppUtils::MessageBoxFromAnyThread("early", 0, 0), 1);
  EXPECT_TRUE(GetMessageBoxRequestQueue().empty());
}
