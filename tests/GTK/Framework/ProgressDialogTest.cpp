// The progress window under a real display: a short job ends the modal loop and
// its code comes back; Cancel gives 1.
#include <gtest/gtest.h>

#include <algorithm>

#include "Foundation/ProcessUtils.h"
#include "Foundation/ThreadedJob.h"
#include "GtkTestSupport.h"
#include "Source_GTK/Framework/CProgressDialog.h"
#include "Foundation/ScopedProgramService.h"

namespace {

struct SleepyJob : CJob {
  int milliseconds = 300;
  int code = 0;
  bool DoJob(CProgressInfo* progress) override {
    ProgressDialogSetMessage(progress->m_dialog, "Working...");
    SleepMilliseconds(milliseconds);
    if (code) ProgressDialogSetErrorCode(progress->m_dialog, code);
    return true;
  }
};

struct WaitForCancel : CJob {
  bool DoJob(CProgressInfo* progress) override {
    for (int i = 0; i < 500 && !ProgressDialogDidUserAbort(progress->m_dialog); ++i) SleepMilliseconds(10);
    return true;
  }
};

struct ProgressDialogTest : sktest::GtkReady, ::testing::Test {
  // The window the program's start-up hands over.
  ScopedProgramService<ProgressDialogRunner> window{&ProgramServices::progressDialog,
                                                           CProgressDialog::Runner()};
};

}  // namespace

TEST_F(ProgressDialogTest, ShortJobEndsTheModalLoopWithItsCode) {
  SleepyJob job;
  job.code = 9;
  std::string title;
  sktest::WhenModal([&](Gtk::Window& window) { title = window.get_title(); });
  int result = RunThreadedJob(nullptr, nullptr, &job, false, 0);
  EXPECT_EQ(result, 9);
  EXPECT_EQ(title, "Progress");
  EXPECT_EQ(SKModal::Depth(), 0);
}

TEST_F(ProgressDialogTest, CancelButtonGivesOne) {
  WaitForCancel job;
  sktest::WhenModal([](Gtk::Window& window) { sktest::ClickButton(window, "Cancel"); });
  EXPECT_EQ(RunThreadedJob(nullptr, nullptr, &job, false, 0), 1);
}

TEST_F(ProgressDialogTest, ShowDelayKeepsTheWindowTransparentForAShortRun) {
  SleepyJob job;
  job.milliseconds = 200;
  static double maxOpacity = 0;
  maxOpacity = 0;
  sigc::connection probe = Glib::signal_timeout().connect(
      [] {
        if (auto* w = SKModal::InnermostWindow()) maxOpacity = std::max(maxOpacity, w->get_opacity());
        return true;
      },
      20);
  EXPECT_EQ(RunThreadedJob(nullptr, nullptr, &job, false, 1.5f), 0);
  probe.disconnect();
  EXPECT_EQ(maxOpacity, 0.0);
}
