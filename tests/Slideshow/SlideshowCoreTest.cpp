// The engine's state machine with a fake clock, fake timelines and a fake stage.
#include <gtest/gtest.h>

#include <vector>

#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/ScopedProgramService.h"
#include "KIV/KIVMacBitmap.h"
#include "Slideshow/Slideshow.h"
#include "Slideshow/SlideshowCore.h"

namespace {

// Photos without content that start out selected. Ratings, colour classes and loads are logged as
// calls, and the getters do not reflect them, so a test sees what the core wrote and not a
// resulting state.
struct FakeData : SlideshowData {
  std::vector<bool> selected;
  std::vector<KIVBitmapBasePtr> bitmaps;
  std::vector<int> loads;
  std::vector<std::pair<int, int>> ratings, colorClasses;
  explicit FakeData(int n) : selected(n, true) {
    for (int i = 0; i < n; ++i) bitmaps.push_back(std::make_shared<KIVMacBitmap>());
  }
  int count() override { return static_cast<int>(selected.size()); }
  bool is_selected(int i) override { return selected[i]; }
  void set_selected(int i, bool s) override { selected[i] = s; }
  bool tag(int) override { return false; }
  void set_tag(int, bool) override {}
  short color_class(int) override { return 0; }
  void set_color_class(int i, short v) override { colorClasses.emplace_back(i, v); }
  short rating(int) override { return 0; }
  void set_rating(int i, short v) override { ratings.emplace_back(i, v); }
  void preload(int, int, int, int) override {}
  KIVBitmapBasePtr load(int i, int, int, int, int*) override {
    loads.push_back(i);
    // An index out of range is still logged above, but gives null instead of reading past the
    // vector.
    return i >= 0 && i < count() ? bitmaps[i] : nullptr;
  }
  std::string caption(int, const std::string& t) override { return t; }
};

// The core gets a reference and the getters read the fields at call time. Tests set the fields
// before Make, so that the core has them from the start.
struct FakeParams : SlideshowParams {
  bool fadeOn = true, waitKey = false, loopOn = false;
  float delay = 2;
  bool render_text() override { return false; }
  std::string text() override { return {}; }
  int num_lines() override { return 1; }
  int font_size() override { return 24; }
  uint32_t font_color() override { return 0; }
  std::string font_name() override { return "Sans"; }
  bool fade() override { return fadeOn; }
  int fade_speed() override { return 500; }
  uint32_t fade_color() override { return 0; }
  bool wait_for_key() override { return waitKey; }
  float delay_seconds() override { return delay; }
  bool loop() override { return loopOn; }
  bool shuffle() override { return false; }
  bool play_sounds() override { return false; }
  bool apply_crop() override { return false; }
};

// Timelines that play until the test completes them.
struct FakeStage : SlideshowStageOps {
  // Stays true from the start of a fade until the test clears it or the core stops the timelines;
  // time alone never ends a fade here.
  bool playing = false, quitCalled = false;
  // Keeps the whole history, so a test can tell a new value from one that was set earlier.
  std::vector<int> opacities;
  int uploads = 0;
  bool load_texture() override {
    ++uploads;
    return true;
  }
  void set_caption(const std::string&) override {}
  void set_opacity(int o) override { opacities.push_back(o); }
  // Both fades raise the same flag. Clearing it does not inform the core: whoever ends a fade must
  // also call on_transition_completed.
  void start_fade_in() override { playing = true; }
  void start_fade_out() override { playing = true; }
  bool is_transition_playing() override { return playing; }
  void stop_timelines() override { playing = false; }
  void quit() override { quitCalled = true; }
  void image_area(int* w, int* h) override { *w = 640, *h = 480; }
  int display_profile_id() override { return 0; }
};

// Drives the core by hand: it moves when a test calls on_idle, sends a key or reports a finished
// fade, and its time is now. A test first changes data, params or caps, then calls Make and begin,
// then pumps.
class CoreTest : public ::testing::Test {
 protected:
  explicit CoreTest(int n = 3) : data(n) {}
  // Kept apart from the constructor so that a test can change the settings first. A second call
  // replaces the core but keeps the same data, params and stage objects.
  void Make(bool colorClassCentric = true) {
    core = std::make_unique<SlideshowCore>(data, params, stage, [this] { return now; }, [this] { return caps; },
                                           colorClassCentric);
  }
  // Idle passes until the predicate holds, completing fades as they start.
  template <class Pred>
  bool Pump(Pred pred, int guard = 200) {
    // The guard bounds the passes, so a state that is never reached ends in a failed check and not
    // in a hang.
    for (int i = 0; i < guard; ++i) {
      if (pred()) return true;
      if (stage.playing) {
        // Cleared before the core is told, so that it does not find the fade still playing inside
        // its own callback.
        stage.playing = false;
        core->on_transition_completed();
      }
      // False from on_idle means that the show has ended; the predicate gets one last look, since
      // the end may be what it waits for.
      if (!core->on_idle()) return pred();
    }
    return pred();
  }
  // On screen with its own delay running (the next one is made current while the
  // previous one still shows).
  bool Visible(int index) {
    // The next change may lie at most one delay ahead: at time 1000 with a delay of 2, a next_time
    // of 1002 passes and 1003 does not.
    return core->state() == SlideshowCore::VISIBLE && core->current_index() == index &&
           core->next_time() <= now + core->delay();
  }

  FakeData data;
  FakeParams params;
  FakeStage stage;
  double now = 1000;
  bool caps = false;
  // Declared last and so destroyed first, while the data, params and stage it was given still
  // exist.
  std::unique_ptr<SlideshowCore> core;
};

TEST_F(CoreTest, FirstPhotoAtOnceAndDelayCountedAfterFadeIn) {
  Make();
  ASSERT_TRUE(core->begin());
  core->on_idle();  // loads and makes photo 0 current without waiting
  EXPECT_EQ(core->current_index(), 0);
  core->on_idle();  // START: upload, fade in
  EXPECT_TRUE(stage.playing);
  // The clock goes to 1010 during the fade. Counted from the start of the fade, the delay would be
  // over by now; counted from its end, the next change is due at 1012.
  now += 10;  // the fade takes long; the delay has not started
  stage.playing = false;
  core->on_transition_completed();
  core->on_idle();  // FADE_IN done: the delay starts now
  EXPECT_DOUBLE_EQ(core->next_time(), now + 2);
  now += 1.9;
  // The predicate never holds, so this simply runs 20 idle passes. At 1.9 of 2 seconds the photo
  // must stay; the 0.2 added below makes it due.
  ASSERT_TRUE(Pump([&] { return false; }, 20) == false);
  EXPECT_EQ(core->current_index(), 0);
  now += 0.2;
  EXPECT_TRUE(Pump([&] { return Visible(1); }));
}

TEST_F(CoreTest, EndWithoutLoopFadesOutAndEscapeQuitsAtOnce) {
  Make();
  ASSERT_TRUE(core->begin());
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Pump([&] { return Visible(i); })) << i << " state " << core->state() << " at " << core->current_index();
    // Five seconds is more than the delay of 2, so the next change is due at once.
    now += 5;
  }
  // Taken first, so the final 0 must come from a new call and not from an earlier fade.
  size_t before = stage.opacities.size();
  EXPECT_TRUE(Pump([&] { return core->is_done(); }));
  EXPECT_FALSE(core->is_user_abort());
  ASSERT_GT(stage.opacities.size(), before);
  EXPECT_EQ(stage.opacities.back(), 0);  // faded out to the fade colour

  // A second core with a stage of its own, so quitCalled cannot come from the show that has just
  // ended.
  FakeStage otherStage;
  SlideshowCore escaping(data, params, otherStage, [this] { return now; }, [] { return false; }, true);
  ASSERT_TRUE(escaping.begin());
  escaping.on_idle();
  // The second pass starts the first fade-in, and the stage still reports it as playing when
  // Escape arrives. The next pass must end the show without waiting for that fade.
  escaping.on_idle();
  escaping.on_key_event(0xff1b, false);
  EXPECT_FALSE(escaping.on_idle());
  EXPECT_TRUE(otherStage.quitCalled);
  EXPECT_TRUE(escaping.is_user_abort());
}

TEST_F(CoreTest, ForwardKeyDuringFadeSlamsTheIncomingPhoto) {
  Make();
  ASSERT_TRUE(core->begin());
  ASSERT_TRUE(Pump([&] { return Visible(0); }));
  core->on_key_event(' ', false);
  // Let the fade-out run and the fade-in of photo 1 start, then press again.
  for (int i = 0; i < 50 && !(core->state() == SlideshowCore::FADE_IN && stage.playing); ++i) {
    // Done by hand instead of with Pump, which would complete the fade-in too. The loop must stop
    // while photo 1 is still fading in.
    if (stage.playing) {
      stage.playing = false;
      core->on_transition_completed();
    }
    core->on_idle();
  }
  ASSERT_TRUE(stage.playing);
  ASSERT_EQ(core->current_index(), 1);
  core->on_key_event(0xff53, false);
  EXPECT_EQ(core->state(), SlideshowCore::SLAM_VISIBLE);
  // The next index stays at 1 and does not become 2: a key during the fade-in finishes the
  // incoming photo and does not skip it.
  EXPECT_EQ(core->next_index(), 1);
  EXPECT_TRUE(Pump([&] { return Visible(1); }));
  // The clock has not moved in this test, so this is 1002.
  EXPECT_DOUBLE_EQ(core->next_time(), now + 2);  // a fresh delay
}

TEST_F(CoreTest, CapsLockHoldsButNotTheFirstPhoto) {
  caps = true;
  Make();
  ASSERT_TRUE(core->begin());
  EXPECT_TRUE(Pump([&] { return Visible(0); }));
  // Thirty delays pass while the key holds the show.
  now += 60;
  Pump([&] { return false; }, 30);
  EXPECT_EQ(core->current_index(), 0);
  // The change is long overdue, so releasing the key is enough and the clock need not move.
  caps = false;
  EXPECT_TRUE(Pump([&] { return Visible(1); }));
}

TEST_F(CoreTest, DeselectAdvancesAtOnce) {
  // With the show waiting for keys and the clock standing still, the delay cannot cause the change
  // to photo 1; it must come from the key.
  params.waitKey = true;
  Make();
  ASSERT_TRUE(core->begin());
  ASSERT_TRUE(Pump([&] { return Visible(0); }));
  core->on_key_event('d', false);
  EXPECT_FALSE(data.selected[0]);
  EXPECT_TRUE(Pump([&] { return Visible(1); }));
}

// With centric set a plain 3 goes to the colour class and with control to the rating; without
// centric it is the other way round. A 7 is no rating and is dropped in rating mode. During a fade
// the 5 still sets a rating, while the 4, and the 6 in colour class mode, are ignored. 0xffb2 acts
// like the digit 2.
TEST_F(CoreTest, DigitsDuringAFadeAndColourClassMode) {
  struct Case {
    bool centric, control;
    unsigned key;
    bool duringFade;
    int rating, colorClass;  // -1: none set
  } cases[] = {
      {true, false, '3', false, -1, 3},   {true, true, '3', false, 3, -1},  {false, false, '3', false, 3, -1},
      {false, true, '7', false, -1, 7},   {false, false, '7', false, -1, -1}, {false, false, '5', true, 5, -1},
      {false, false, '4', true, -1, -1},  {true, false, '6', true, -1, -1}, {false, false, 0xffb2, false, 2, -1},
  };
  for (const Case& c : cases) {
    data.ratings.clear();
    data.colorClasses.clear();
    // Assigns into the same object, so references to it stay valid, and clears a playing flag that
    // the previous case may have left.
    stage = FakeStage();
    Make(c.centric);
    ASSERT_TRUE(core->begin());
    ASSERT_TRUE(Pump([&] { return Visible(0); }));
    // Raises the flag without a real fade: the core is still VISIBLE, but the stage reports a
    // running transition.
    stage.playing = c.duringFade;
    core->on_key_event(c.key, c.control);
    SCOPED_TRACE(testing::Message() << "key " << c.key << " control " << c.control << " centric " << c.centric);
    // An empty log becomes -1, so one comparison covers both the value and the case that nothing
    // was set.
    EXPECT_EQ(data.ratings.empty() ? -1 : data.ratings[0].second, c.rating);
    EXPECT_EQ(data.colorClasses.empty() ? -1 : data.colorClasses[0].second, c.colorClass);
  }
}

TEST_F(CoreTest, IndexSearchesWrapOnlyWhenLooping) {
  // Assigned before Make, so the core meets five photos from the start. Photos 1 and 3 are
  // selected: from 3 the forward search finds nothing unless it may wrap round to 1.
  data = FakeData(5);
  data.selected = {false, true, false, true, false};
  Make();
  EXPECT_EQ(core->find_next_index(1, false), 3);
  EXPECT_EQ(core->find_next_index(3, false), -1);
  EXPECT_EQ(core->find_next_index(3, true), 1);
  EXPECT_EQ(core->find_previous_index(1, false), -1);
  EXPECT_EQ(core->find_previous_index(1, true), 3);
  // Starting from -1 lets photo 0 be examined too, which is how a first photo can be found.
  EXPECT_EQ(core->find_next_index(-1, false), 1);
  data.selected = {false, false, false, false, false};
  // With nothing selected even a wrapping search must end with -1 instead of going round forever,
  // and begin then refuses to start.
  EXPECT_EQ(core->find_next_index(2, true), -1);
  EXPECT_FALSE(core->begin());
}

TEST_F(CoreTest, SinglePhotoLoopingStaysWithoutTransitions) {
  data = FakeData(1);
  params.loopOn = true;
  params.waitKey = true;
  Make();
  ASSERT_TRUE(core->begin());
  ASSERT_TRUE(Pump([&] { return Visible(0); }));
  // Taken once the photo is on screen. An equal count after both keys shows that the picture was
  // not uploaded again to fade into itself.
  const int uploads = stage.uploads;
  core->on_key_event(' ', false);
  Pump([&] { return false; }, 30);
  core->on_key_event(0xff51, false);
  Pump([&] { return false; }, 30);
  EXPECT_EQ(stage.uploads, uploads);
  EXPECT_TRUE(Visible(0));
  EXPECT_FALSE(core->is_done());
}

// The engine a dialog hands in runs in the calling order: the scene graph started,
// the show made, set up and played, the scene graph let go; the message when no
// show could start, and the scene graph let go all the same.
std::vector<std::string> gEngineCalls;
// Read by RecordedShow::init, so each case must set it before the engine runs.
bool gShowSetsUp = true;
// Logs its destructor as well, which makes it visible that the show is deleted before the scene
// graph is let go.
struct RecordedShow : Slideshow {
  bool init() override {
    gEngineCalls.push_back("init");
    return gShowSetsUp;
  }
  void run() override { gEngineCalls.push_back("run"); }
  ~RecordedShow() override { gEngineCalls.push_back("deleted"); }
};
bool StartScene() {
  gEngineCalls.push_back("start");
  return true;
}
void EndScene() { gEngineCalls.push_back("end"); }
// Notes in the log if either pointer is missing. The show is made with new and handed over, so the
// runner has to delete it.
Slideshow* MakeShow(SlideshowData* data, SlideshowParams* params) {
  gEngineCalls.push_back(data && params ? "make" : "make without data");
  return new RecordedShow;
}
// Puts the message into the same log as the engine calls, so its place among them is checked along
// with its text.
struct RecordedBoxes : AfxMessageBoxSeam {
  int AfxMessageBox(const std::string& text, int, int) override {
    gEngineCalls.push_back(text);
    return 1;
  }
  int DoModal(WindowHandle&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
};

// A failed init skips run but still deletes the show, then gives the message, then calls end.
// Without a make function the scene graph is started and ended around the message. An empty engine
// has no start or end to call, so the message stands alone.
TEST(SlideshowEngineRun, CallsTheHandedInEngineInOrder) {
  constexpr const char* kNoStart = "Error: unable to start Slide Show";
  struct Case {
    const char* name;
    SlideshowEngine engine;
    bool setsUp;
    bool started;
    std::vector<std::string> calls;
  } cases[] = {
      {"plays", {&StartScene, &EndScene, &MakeShow}, true, true, {"start", "make", "init", "run", "deleted", "end"}},
      {"no stage", {&StartScene, &EndScene, &MakeShow}, false, false,
       {"start", "make", "init", "deleted", kNoStart, "end"}},
      {"no engine", {&StartScene, &EndScene, nullptr}, true, false, {"start", kNoStart, "end"}},
      {"nothing handed in", {}, true, false, {kNoStart}},
  };
  RecordedBoxes boxes;
  // Declared after boxes and so destroyed before it, which keeps the installed pointer valid for
  // the whole life of this scope.
  ScopedProgramService boxScope(&ProgramServices::messageBox, &boxes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is global, so calls from the previous case would otherwise stand in front of this
    // one's.
    gEngineCalls.clear();
    gShowSetsUp = c.setsUp;
    FakeData data(2);
    FakeParams params;
    EXPECT_EQ(RunSlideshowEngine(c.engine, data, params), c.started);
    EXPECT_EQ(gEngineCalls, c.calls);
  }
}

}  // namespace
