// Background runs behind the window-less progress poll: the result codes, the
// image-cache pause, the busy counter and a worker's message box during start-up.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "Foundation/AppFolders.h"
#include "Foundation/AppServiceSeams.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/QWCustomDataLoaderJob.h"
#include "Foundation/ThreadedJob.h"
#include "Foundation/ThreadedWorker.h"
#include "TestSupport.h"
#include "Foundation/ScopedProgramService.h"

namespace {

// A worker scripted step by step; `onStep` runs inside DoWork (on the run's thread).
struct ScriptedWorker : CWorker {
  int steps = 3;
  int doWorkCalls = 0;
  int isDoneCalls = 0;
  int failStep = -1;
  bool throwStd = false;
  bool throwOther = false;
  std::function<void(int)> onStep;

  bool DoWork() override {
    ++doWorkCalls;
    if (onStep) onStep(doWorkCalls);
    if (throwStd) throw std::runtime_error("disk on fire");
    if (throwOther) throw 42;
    return doWorkCalls != failStep;
  }
  bool IsDone() override {
    ++isDoneCalls;
    return doWorkCalls >= steps;
  }
  int GetPercentComplete() override { return doWorkCalls * 100 / (steps ? steps : 1); }
  void GetProgressMessage(std::string& message) override { message = "step"; }
};

struct FlagJob : CJob {
  bool answer = true;
  bool throwIt = false;
  int code = 0;
  bool ran = false;
  bool DoJob(CProgressInfo* progress) override {
    ran = true;
    if (code) ProgressDialogSetErrorCode(progress->m_dialog, code);
    if (throwIt) throw std::runtime_error("job broke");
    return answer;
  }
};

struct CountingCache : SKImageCacheSeam {
  bool exists = true;
  std::atomic<int> suspends{0}, resumes{0};
  bool CacheExists() override { return exists; }
  void SuspendWorkers() override { ++suspends; }
  void ResumeWorkers() override { ++resumes; }
};

// The run's window pointer, captured from inside the work so a test can press Cancel.
std::atomic<CProgressState*> g_dialog{nullptr};

struct RunTest : ::testing::Test {
  std::string logDir;
  void SetUp() override {
    logDir = sktest::MakeTempDir("log");
    SKLibUtils::SetDiskCachePath(logDir + "/");
  }
  void TearDown() override { SKSeams::SetImageCache(nullptr); }
};

}  // namespace

TEST_F(RunTest, WorkerResultCodes) {
  struct Case {
    const char* name;
    int steps, failStep;
    bool cancelInStep;
    int expected;
    int expectedDoWork;
  } cases[] = {
      {"first step false", 3, 1, false, 6, 1},
      {"already done", 0, -1, false, 0, 1},
      {"three steps", 3, -1, false, 0, 3},
      {"cancel during step 2", 5, -1, true, 1, 2},
      {"cancel and false in one step", 5, 2, true, 6, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedWorker worker;
    worker.steps = c.steps;
    worker.failStep = c.failStep;
    if (c.cancelInStep)
      worker.onStep = [&](int step) {
        if (step == 2) {
          // Cancel pressed while the step runs.
          CProgressState* dialog = g_dialog.load();
          ASSERT_NE(dialog, nullptr);
          dialog->SetUserAborted(true);
        }
      };
    g_dialog = nullptr;
    ScopedProgramService runner(&ProgramServices::progressDialog, [](CProgressInfo* info, bool navAgent) {
      // Same poll as the default runner; the window pointer is published first.
      struct Publish : CProgressInfo {
        CProgressInfo* inner;
        explicit Publish(CProgressInfo* i) : CProgressInfo(i->m_showDelay), inner(i) {}
        void StartWork() override {
          inner->m_dialog = m_dialog;
          g_dialog = m_dialog;
          inner->StartWork();
        }
      } publish(info);
      return RunProgressDialogWithoutWindow(&publish, navAgent);
    });
    int result = RunThreadedWorker(nullptr, nullptr, &worker, 0);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(worker.doWorkCalls, c.expectedDoWork);
    if (c.failStep == 1) {
      EXPECT_EQ(worker.isDoneCalls, 0);
    }
    EXPECT_FALSE(AppUtils::IsBusy());
  }
}

TEST_F(RunTest, ExceptionsGiveCodeEightAndTheLogLine) {
  ScriptedWorker worker;
  worker.throwStd = true;
  EXPECT_EQ(RunThreadedWorker(nullptr, nullptr, &worker, 0), 8);
  ScriptedWorker other;
  other.throwOther = true;
  EXPECT_EQ(RunThreadedWorker(nullptr, nullptr, &other, 0), 8);
  FlagJob job;
  job.throwIt = true;
  EXPECT_EQ(RunThreadedJob(nullptr, nullptr, &job, false, 0), 8);
  std::string log = sktest::ReadFile(logDir + "/SK.log");
  EXPECT_NE(log.find("Unexpected exception in CThreadedWorker::operator() what: disk on fire"), std::string::npos);
  EXPECT_NE(log.find("Unexpected exception in CThreadedWorker::operator()\n"), std::string::npos);
  EXPECT_NE(log.find("Unexpected exception in CThreadedJob::operator()"), std::string::npos);
}

TEST_F(RunTest, JobCodesAndNullTasks) {
  FlagJob ok;
  EXPECT_EQ(RunThreadedJob(nullptr, nullptr, &ok, false, 0), 0);
  EXPECT_TRUE(ok.ran);
  FlagJob failing;
  failing.answer = false;
  EXPECT_EQ(RunThreadedJob(nullptr, nullptr, &failing, false, 0), 6);
  FlagJob ownCode;
  ownCode.code = 9;
  EXPECT_EQ(RunThreadedJob(nullptr, nullptr, &ownCode, false, 0), 9);

  bool runnerCalled = false;
  static bool* called = nullptr;
  called = &runnerCalled;
  ScopedProgramService runner(&ProgramServices::progressDialog, [](CProgressInfo*, bool) {
    *called = true;
    return 0;
  });
  EXPECT_EQ(RunThreadedWorker(nullptr, nullptr, nullptr, 0), -1);
  EXPECT_EQ(RunNavAgentWorker(nullptr, nullptr), -1);
  EXPECT_EQ(RunThreadedJob(nullptr, nullptr, nullptr, true, 0), -1);
  EXPECT_FALSE(runnerCalled);
}

TEST_F(RunTest, ImageCachePausedOnlyWhenAskedAndPresent) {
  CountingCache cache;
  SKSeams::SetImageCache(&cache);
  FlagJob job;
  RunThreadedJob(nullptr, nullptr, &job, false, 0);
  EXPECT_EQ(cache.suspends, 0);
  RunThreadedJob(nullptr, nullptr, &job, true, 0);
  EXPECT_EQ(cache.suspends, 1);
  EXPECT_EQ(cache.resumes, 1);
  cache.exists = false;
  RunThreadedJob(nullptr, nullptr, &job, true, 0);
  EXPECT_EQ(cache.suspends, 1);
  // Workers always pause a present cache, and resume it after an exception too.
  cache.exists = true;
  ScriptedWorker worker;
  worker.throwStd = true;
  RunThreadedWorker(nullptr, nullptr, &worker, 0);
  EXPECT_EQ(cache.suspends, 2);
  EXPECT_EQ(cache.resumes, 2);
}

TEST_F(RunTest, BusyWhileTheWindowRuns) {
  struct BusyProbe : CJob {
    std::atomic<bool> seenBusy{false};
    bool DoJob(CProgressInfo*) override { return true; }
  } job;
  EXPECT_FALSE(AppUtils::IsBusy());
  static bool busyInside = false;
  {
    ScopedProgramService runner(&ProgramServices::progressDialog, [](CProgressInfo* info, bool nav) {
      busyInside = AppUtils::IsBusy();
      return RunProgressDialogWithoutWindow(info, nav);
    });
    RunThreadedJob(nullptr, nullptr, &job, false, 0);
    EXPECT_TRUE(busyInside);
    busyInside = true;
    ScriptedWorker worker;
    RunNavAgentWorker(nullptr, &worker);
    EXPECT_FALSE(busyInside);  // the invisible variant leaves the counter alone
  }
  EXPECT_FALSE(AppUtils::IsBusy());
}

TEST_F(RunTest, WorkerMessageBoxIsAnsweredByThePollBeforeTheTimerRuns) {
  // No application timer runs here: only the progress poll can serve the box.
  struct AskingJob : CJob {
    int answer = -1;
    bool DoJob(CProgressInfo*) override {
      answer = AppUtils::MessageBox("Replace the file?", 4, 0);
      return true;
    }
  } job;
  EXPECT_EQ(RunThreadedJob(nullptr, nullptr, &job, false, 0), 0);
  EXPECT_EQ(job.answer, 2);  // the null alert's answer to a Yes/No box
}

TEST_F(RunTest, NewsAgencyLoaderAtStartup) {
  struct Data : SKNewsAgencySeam {
    bool loaded = false, loads = true;
    int reloads = 0, gets = 0;
    bool IsLoaded() override { return loaded; }
    bool GetQWCustom(CProgressState*) override {
      ++gets;
      return loads;
    }
    void ReloadWriteIns() override { ++reloads; }
  } data;
  SKSeams::SetNewsAgency(&data);
  data.loaded = true;
  EXPECT_TRUE(QWCustomDataLoaderJob::LoadAtStartup());
  EXPECT_EQ(data.gets, 0);  // already there: no run
  data.loaded = false;
  EXPECT_TRUE(QWCustomDataLoaderJob::LoadAtStartup());
  EXPECT_EQ(data.reloads, 1);
  data.loads = false;
  EXPECT_FALSE(QWCustomDataLoaderJob::LoadAtStartup());
  EXPECT_EQ(data.reloads, 1);
  SKSeams::SetNewsAgency(nullptr);
}
