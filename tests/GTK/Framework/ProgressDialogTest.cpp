// The progress window under a real display: a short job ends the modal loop and
// its code comes back; Cancel gives 1; Ctrl+Q typed into it asks whether to quit
// once the work has finished, and the program quits then only after a Yes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/AppUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/ThreadedJob.h"
#include "GtkTestSupport.h"
#include "GuiWalkSupport.h"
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

// Works until the question has been answered (at most 20 s); the answer given is
// `answer`.
std::atomic<bool> gAnswered{false};
struct WaitForTheQuestion : CJob {
  bool DoJob(CProgressInfo* progress) override {
    ProgressDialogSetTitle(progress->m_dialog, "Saving selected Photos...");
    for (int i = 0; i < 2000 && !gAnswered; ++i) SleepMilliseconds(10);
    // A little more work after the answer: the quit must wait for it.
    SleepMilliseconds(200);
    done = true;
    return true;
  }
  std::atomic<bool> done{false};
};

struct RecordedQuestions : AfxMessageBoxSeam {
  int answer = IDYES;
  std::vector<std::string> asked;
  std::vector<int> flags;
  int AfxMessageBox(const std::string& text, int type, int) override {
    asked.push_back(text);
    flags.push_back(type);
    gAnswered = true;
    return answer;
  }
  int DoModal(WindowHandle&) override { return IDCANCEL; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
};

struct CountingShell : AppShellSeam {
  int terminations = 0;
  bool jobDoneAtTermination = false;
  const WaitForTheQuestion* job = nullptr;
  void Terminate() override {
    ++terminations;
    jobDoneAtTermination = job && job->done;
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

// Ctrl+Q in the progress window, typed as a user does: a question that names the
// work; Yes quits once the work and its window are done, No lets it go on and
// quits nothing.
TEST_F(ProgressDialogTest, CtrlQAsksAndQuitsOnlyOnceTheWorkHasFinished) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  for (const int answer : {IDYES, IDNO}) {
    SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
    gAnswered = false;
    RecordedQuestions questions;
    questions.answer = answer;
    CountingShell shell;
    WaitForTheQuestion job;
    shell.job = &job;
    ScopedProgramService<AfxMessageBoxSeam*> boxes{&ProgramServices::messageBox, &questions};
    ScopedProgramService<AppShellSeam*> app{&ProgramServices::shell, &shell};
    bool typed = false;
    // The key goes to the window once the X server shows it and has given it the
    // focus (asked again until it has: a loaded server maps the window late).
    sktest::WhenModal([&](Gtk::Window& window) {
      // The job names itself first (the window takes it at its next poll).
      sktest::WaitFor([&] { return window.get_title() == "Saving selected Photos..."; }, 10);
      bool focused = false;
      for (int attempt = 0; attempt < 20 && !focused; ++attempt) {
        sktest::Xdotool({"windowfocus", sktest::XidOf(window)}, 0);
        focused = sktest::WaitFor([&] { return window.is_active(); }, 1);
      }
      typed = focused && sktest::Xdotool({"key", "ctrl+q"}, 0).exitCode == 0;
    });
    EXPECT_EQ(RunThreadedJob(nullptr, nullptr, &job, false, 0), 0);
    EXPECT_TRUE(typed);
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_NE(questions.asked[0].find("Saving selected Photos..."), std::string::npos) << questions.asked[0];
    EXPECT_NE(questions.asked[0].find("Quit Skarda as soon as it has finished?"), std::string::npos)
        << questions.asked[0];
    EXPECT_EQ(questions.flags[0] & 0xF, static_cast<int>(MB_YESNO));
    EXPECT_EQ(SKModal::Depth(), 0);
    if (answer == IDYES) {
      EXPECT_TRUE(sktest::WaitFor([&] { return shell.terminations > 0; }, 10));
      EXPECT_EQ(shell.terminations, 1);
      EXPECT_TRUE(shell.jobDoneAtTermination);
    } else {
      sktest::PumpEvents(400);
      EXPECT_EQ(shell.terminations, 0);
    }
  }
}
