// The progress window's poll with a fake clock and a recording view.
#include <gtest/gtest.h>

#include "Foundation/CProgressInfo.h"

namespace {

// Stands in for the window and logs each message and title call, so a test can tell a repeated
// update from none. The alpha starts opaque, which makes it visible when the state hides the
// window.
struct RecordingView : CProgressView {
  double alpha = 1.0;
  int percent = 0;
  std::vector<std::string> messages;
  std::vector<std::string> titles;
  int ended = 0;
  double GetAlpha() const override { return alpha; }
  void SetAlpha(double a) override { alpha = a; }
  int GetBarPercent() const override { return percent; }
  void SetBarPercent(int p) override { percent = p; }
  void SetMessageText(const std::string& text) override { messages.push_back(text); }
  void SetWindowTitle(const std::string& title) override { titles.push_back(title); }
  void EndModalLoop() override { ++ended; }
};

// StartWork only counts and returns at once; the tests then play the worker themselves by calling
// the ProgressDialog functions.
struct CountingInfo : CProgressInfo {
  explicit CountingInfo(float delay = 0) : CProgressInfo(delay) {}
  int starts = 0;
  void StartWork() override { ++starts; }
};

}  // namespace

TEST(ProgressState, SharedFieldsKeepTheirRules) {
  CProgressState state;
  // Only the upper end is limited: 150 becomes 100, while -5 is stored as it is.
  state.SetProgressPercent(150);
  EXPECT_EQ(state.GetProgressPercent(), 100);
  state.SetProgressPercent(-5);
  EXPECT_EQ(state.GetProgressPercent(), -5);
  state.SetProgressMsg("one");
  EXPECT_EQ(state.TakeProgressMsg(), "one");
  EXPECT_EQ(state.TakeProgressMsg(), "");  // shown once
  state.SetErrorCode(9);
  state.SetUserAborted(false);  // any value sets code 1
  EXPECT_EQ(state.GetErrorCode(), 1);
  state.SetErrorCode(4);  // a code set after Cancel replaces the 1
  EXPECT_EQ(state.GetErrorCode(), 4);
}

TEST(ProgressState, FirstPollStartsTheWorkThenPollsCopyTheLastValues) {
  CProgressState state;
  RecordingView view;
  CountingInfo info;
  // Besides storing the info, this sets its back pointer to the state.
  state.SetProgressInfo(&info, 0, view);
  EXPECT_EQ(info.m_dialog, &state);
  state.Poll(0.05, view);
  EXPECT_EQ(info.starts, 1);
  EXPECT_TRUE(view.messages.empty());

  // There is one message slot, not a queue: of two messages set between polls only the later
  // reaches the view.
  ProgressDialogSetMessage(&state, "first");
  ProgressDialogSetMessage(&state, "second");
  ProgressDialogSetPercent(&state, 40);
  state.Poll(0.10, view);
  EXPECT_EQ(view.messages, std::vector<std::string>{"second"});
  EXPECT_EQ(view.percent, 40);
  state.Poll(0.15, view);  // nothing new: the field keeps its text
  EXPECT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(info.starts, 1);

  // Setting the flag does not close the window by itself; the next poll ends the modal loop.
  ProgressDialogSetFinished(&state, true);
  state.Poll(0.20, view);
  EXPECT_EQ(view.ended, 1);
}

TEST(ProgressState, TitleChangesOnlyForANewNonEmptyTitle) {
  CProgressState state;
  RecordingView view;
  CountingInfo info;
  state.SetProgressInfo(&info, 0, view);
  state.Poll(0, view);
  state.Poll(0.05, view);  // no title set: the window keeps "Progress"
  EXPECT_TRUE(view.titles.empty());
  // A title equal to the one the window already has causes no call to the view.
  ProgressDialogSetTitle(&state, "Progress");
  state.Poll(0.10, view);
  EXPECT_TRUE(view.titles.empty());
  ProgressDialogSetTitle(&state, "Recursive Scan Progress");
  state.Poll(0.15, view);
  EXPECT_EQ(view.titles, std::vector<std::string>{"Recursive Scan Progress"});
}

TEST(ProgressState, ShowDelayAndFadeIn) {
  struct Case {
    double delay, runSeconds;
    bool becomesVisible;
  } cases[] = {{1.5, 1.0, false}, {1.5, 3.0, true}, {0, 1.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.runSeconds);
    CProgressState state;
    RecordingView view;
    CountingInfo info(static_cast<float>(c.delay));
    // The clock starts at 100 rather than 0, so a delay measured from zero instead of from this
    // start time would show the window too early.
    state.SetProgressInfo(&info, 100.0, view);
    // Read after SetProgressInfo, which must already have hidden a delayed window; otherwise the
    // maximum would start at 1.
    double maxAlpha = view.alpha;
    double opaqueAt = -1;
    // The small allowance keeps rounding in tick * 0.05 from dropping the last tick.
    for (int tick = 1; tick * 0.05 <= c.runSeconds + 1e-9; ++tick) {
      double now = 100.0 + tick * 0.05;
      state.Poll(now, view);
      maxAlpha = std::max(maxAlpha, view.alpha);
      if (opaqueAt < 0 && view.alpha >= 1.0) opaqueAt = now - 100.0;
    }
    // With a delay of 1.5 the window should be opaque near 1.85 seconds: seven steps of 0.15 pass
    // 1.0, one per 0.05 second poll. The tolerance is about one poll.
    if (!c.becomesVisible) {
      EXPECT_EQ(maxAlpha, 0.0);
    } else if (c.delay > 0) {
      // Seven steps of 0.15 after the delay.
      EXPECT_NEAR(opaqueAt, c.delay + 0.35, 0.051);
    } else {
      EXPECT_EQ(maxAlpha, 1.0);
    }
  }
}

TEST(ProgressState, InvisibleVariantNeverFadesIn) {
  CProgressState state(true);
  RecordingView view;
  CountingInfo info(1.0f);
  state.SetProgressInfo(&info, 0, view);
  // The 99 polls reach 4.95 seconds, well past the delay of 1 second, and the work must still have
  // started exactly once.
  for (int tick = 1; tick < 100; ++tick) state.Poll(tick * 0.05, view);
  EXPECT_EQ(view.alpha, 0.0);
  EXPECT_EQ(info.starts, 1);
}

// Work that runs without a progress window can pass a null dialog to these calls: the setters do
// nothing and the abort query answers false.
TEST(ProgressState, NullDialogIsIgnored) {
  ProgressDialogSetMessage(nullptr, "x");
  ProgressDialogSetErrorCode(nullptr, 6);
  EXPECT_FALSE(ProgressDialogDidUserAbort(nullptr));
}
