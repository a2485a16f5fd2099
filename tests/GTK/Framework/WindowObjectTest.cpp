/*
 * Drives CWnd over real GTK objects: each case attaches or creates one, calls the window
 * operations, and compares what CWnd reports with the native state. The two kinds of ownership
 * behave differently: an attached widget outlives its CWnd, while an owned one leaves its
 * container with it. The fixture supplies a window titled "Host" around a Gtk::Fixed, and that
 * title is the text some widgets without a text of their own report. Timers, resizing and closing
 * arrive through the main loop, so those cases pump events before they check.
 */
#include <giomm/simpleaction.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/fixed.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/textview.h>

#include <functional>
#include <memory>

#include "GtkTestSupport.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CWnd.h"
#include "Source_GTK/Framework/SKFrameworkLogSink.h"
#include "Source_GTK/Framework/SKWindowController.h"
#include "Source_GTK/Framework/SKWindowStyle.h"

namespace {

// The window is made in SetUp, while `fixed` is constructed with the fixture, after the GtkReady
// base. `fixed` is declared after `window`, so it is destroyed first and takes itself out of a
// window that still exists.
class WindowObjectTest : public sktest::GtkReady, public testing::Test {
 protected:
  void SetUp() override {
    sktest::EnsureGtk();
    window = std::make_unique<Gtk::Window>();
    window->set_title("Host");
    window->add(fixed);
    fixed.show();
  }
  void TearDown() override {
    // The log sink and the captured lines are shared by the process, so they are reset here;
    // otherwise one case could find the words another one logged.
    SKSetFrameworkLogSink(nullptr);
    sktest::LogCapture::Lines().clear();
  }
  std::unique_ptr<Gtk::Window> window;
  Gtk::Fixed fixed;
};

// One row per kind of native object: what show, hide, enable and the text
// operations do to it.
TEST_F(WindowObjectTest, DispatchTableOverEveryKindOfNativeObject) {
  Gtk::Button button("Press");
  Gtk::Entry entry;
  Gtk::Label label("Caption");
  Gtk::Box box;
  Gtk::TextView textView;
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&button, &entry, &label, &box, &textView}) {
    fixed.put(*w, 0, 0);
    w->show();
  }
  // An action has no widget and so nothing to show. It is the kind for which hiding has to mean
  // something else.
  auto action = Gio::SimpleAction::create("act");
  Gtk::Window plainWindow;
  plainWindow.set_title("Plain");
  SKWindowController controller(Gtk::Builder::create_from_string(
                                    "<interface><object class='GtkWindow' id='window'>"
                                    "<property name='title'>Ctl</property></object></interface>"),
                                "Ctl");

  // `shown` and `enabled` ask GTK directly, so that CWnd's answers are compared with a second
  // source and not with themselves. An `enabled` that just returns true stands for a kind without
  // an enabled state.
  struct Row {
    const char* name;
    SKNativeObject object;
    std::function<bool()> shown;    // whether the native object shows now
    std::function<bool()> enabled;  // its native enabled state
    bool hideDisables;              // hiding falls back to disabling
    // The button's row uses one more value, "self-title": the text read at the start is the
    // window's title, while SetWindowText changes the button's label.
    const char* setText;            // what SetWindowText("New") changes: "self", "window", "none"
    std::string initialText;        // GetWindowText before any change
  } rows[] = {
      {"button", &button, [&] { return button.get_visible(); }, [&] { return button.get_sensitive(); }, false,
       "self-title", "Host"},
      {"entry", &entry, [&] { return entry.get_visible(); }, [&] { return entry.get_sensitive(); }, false, "self",
       ""},
      {"label", &label, [&] { return label.get_visible(); }, [&] { return label.get_sensitive(); }, false, "self",
       "Caption"},
      {"plain view", &box, [&] { return box.get_visible(); }, [&] { return true; }, false, "none", "Host"},
      {"text view", &textView, [&] { return textView.get_visible(); }, [&] { return textView.get_editable(); },
       false, "none", "Host"},
      {"action", action, [] { return false; }, [&] { return action->get_enabled(); }, true, "none", ""},
      {"window", &plainWindow, [&] { return plainWindow.get_visible(); }, [] { return true; }, false, "self",
       "Plain"},
      {"controller", &controller, [&] { return controller.GetWindow()->get_visible(); }, [] { return true; }, false,
       "window", "Ctl"},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets a fresh CWnd, so nothing carries over from the kind before it.
    CWnd wnd;
    wnd.Attach(row.object);
    std::string text;
    wnd.GetWindowText(text);
    EXPECT_EQ(text, row.initialText);

    EXPECT_EQ(wnd.ShowWindow(SW_SHOW), 1);
    // The action's `shown` is false in either state, so this check is left out for it;
    // IsWindowVisible() must then answer false as well.
    if (!row.hideDisables) {
      EXPECT_TRUE(row.shown());
    }
    EXPECT_EQ(wnd.IsWindowVisible(), row.shown());
    EXPECT_EQ(wnd.ShowWindow(SW_HIDE), 1);
    EXPECT_FALSE(row.shown());
    EXPECT_FALSE(wnd.IsWindowVisible());
    // For the action, SW_HIDE disables and SW_SHOW enables again. The SW_SHOW here also puts it
    // back to enabled for the steps that follow.
    if (row.hideDisables) {
      EXPECT_FALSE(row.enabled());
      wnd.ShowWindow(SW_SHOW);
      EXPECT_TRUE(row.enabled());
    }
    // Commands other than hide and show change nothing.
    bool before = row.shown();
    EXPECT_EQ(wnd.ShowWindow(1), 1);
    EXPECT_EQ(row.shown(), before);

    // Returns 1 for every kind, including those on which it has no effect.
    EXPECT_EQ(wnd.EnableWindow(false), 1);
    // The plain view, the window and the controller go on reporting enabled after
    // EnableWindow(false). For the other kinds both the native state and IsWindowEnabled() have to
    // turn false, which is what !hasEnabledState expresses in the next two checks.
    bool hasEnabledState = std::string(row.name) != "plain view" && std::string(row.name) != "window" &&
                           std::string(row.name) != "controller";
    EXPECT_EQ(row.enabled(), !hasEnabledState);
    EXPECT_EQ(wnd.IsWindowEnabled(), !hasEnabledState);
    wnd.EnableWindow(true);
    EXPECT_TRUE(row.enabled());
    EXPECT_TRUE(wnd.IsWindowEnabled());

    wnd.SetWindowText("New");
    wnd.GetWindowText(text);
    std::string how = row.setText;
    // For "window" the new text went to the title of the controller's window, and GetWindowText
    // reads it back from there, so both cases expect "New".
    if (how == "self" || how == "window") {
      EXPECT_EQ(text, "New");
    } else if (how == "self-title") {
      // The label is checked directly, since reading the text through CWnd gives the window's
      // title for a button.
      EXPECT_EQ(button.get_label(), "New");
    } else {
      // The call is ignored, so the text from the start of the loop is still there.
      EXPECT_EQ(text, row.initialText);
    }
    // There is no result to compare: the call just has to get through for each kind, also for an
    // action, which has nothing to draw.
    wnd.Invalidate();
  }
  // The plain view's and the button's texts come from their window's title.
  EXPECT_EQ(window->get_title(), "Host");
}

TEST_F(WindowObjectTest, DisablingATextViewKeepsItReadable) {
  Gtk::TextView view;
  fixed.put(view, 0, 0);
  CWnd wnd;
  wnd.Attach(&view);
  wnd.EnableWindow(false);
  // For a text view the enabled state is its editable flag. Making it insensitive instead would
  // also stop the user from selecting and copying the text.
  EXPECT_FALSE(view.get_editable());
  EXPECT_TRUE(view.get_sensitive());
  EXPECT_FALSE(wnd.IsWindowEnabled());
}

TEST_F(WindowObjectTest, HandleTurnsNullWhenGtkDestroysTheWidget) {
  auto host = std::make_unique<Gtk::Window>();
  // Managed widgets belong to their container, so destroying the host destroys the box and the
  // button while the CWnd still refers to the button.
  auto* box = Gtk::manage(new Gtk::Box());
  host->add(*box);
  auto* button = Gtk::manage(new Gtk::Button("Gone"));
  box->add(*button);
  CWnd wnd;
  wnd.Attach(button);
  EXPECT_EQ(wnd.GetNativeObject().Kind(), SKNativeKind::kWidget);
  host.reset();  // takes its managed children with it
  EXPECT_TRUE(wnd.GetNativeObject().IsNull());
  // Every operation on the gone object is harmless.
  EXPECT_EQ(wnd.ShowWindow(SW_SHOW), 1);
  // Starts with a text of its own, so the empty result proves that GetWindowText cleared it.
  std::string text = "x";
  wnd.GetWindowText(text);
  EXPECT_EQ(text, "");
  EXPECT_FALSE(wnd.IsWindowVisible());
}

TEST_F(WindowObjectTest, DestroyingAnAttachedObjectLeavesTheWidget) {
  auto* button = Gtk::manage(new Gtk::Button("Stays"));
  fixed.put(*button, 0, 0);
  { CWnd wnd; wnd.Attach(button); }
  EXPECT_EQ(button->get_parent(), &fixed);
}

// Counts timer calls and keeps the last id. The using declaration makes the base's TakeOwnedWidget
// callable from the tests, which hand it widgets directly.
class CountingWnd : public CWnd {
 public:
  using CWnd::TakeOwnedWidget;
  void OnTimer(uint32_t id) override {
    ++fired;
    lastID = id;
    // Comes last because the callback may delete this object, as a test below does. Nothing after
    // it may touch a member.
    if (onTimer) onTimer();
  }
  int fired = 0;
  uint32_t lastID = 0;
  std::function<void()> onTimer;
};

TEST_F(WindowObjectTest, OneTimerPerObjectAndKillStopsIt) {
  CountingWnd wnd;
  wnd.CreateEx(0, nullptr, "Timed", 0, RECT{0, 0, 99, 99}, nullptr, 0);
  // A period of 10 against 100 of pumping leaves a wide margin for the two calls expected below,
  // even on a slow machine.
  EXPECT_EQ(wnd.SetTimer(7, 10), 0u);
  EXPECT_EQ(wnd.SetTimer(8, 5000), 0u);  // kept the first
  sktest::PumpEvents(100);
  EXPECT_GE(wnd.fired, 2);
  // The second SetTimer neither replaced the first timer nor added one: the id delivered is still
  // 7.
  EXPECT_EQ(wnd.lastID, 7u);
  // The id passed is not one that was set, and the timer stops all the same: with one timer per
  // object there is nothing to choose.
  EXPECT_EQ(wnd.KillTimer(12345), 1);
  int fired = wnd.fired;
  sktest::PumpEvents(50);
  EXPECT_EQ(wnd.fired, fired);
}

// A timer runs no more once its object is gone: not into the object that takes the
// old one's place (counted here), nor into freed memory (which the sanitizer reports).
TEST_F(WindowObjectTest, DestroyingAnObjectWithARunningTimerIsSafe) {
  // The object is made in storage the test keeps, and a new one in its place after it
  // is destroyed: the old timer, still running, would count in the new one.
  alignas(CountingWnd) unsigned char storage[sizeof(CountingWnd)];
  auto* wnd = new (storage) CountingWnd;
  wnd->CreateEx(0, nullptr, "Timed", 0, RECT{0, 0, 99, 99}, nullptr, 0);
  wnd->SetTimer(1, 5);
  ASSERT_TRUE(sktest::PumpUntil([&] { return wnd->fired >= 2; }, 20)) << "the timer runs";
  // Ends the object's life but leaves its storage in the test's hands, so the next object gets
  // exactly the same address.
  wnd->~CountingWnd();
  auto* successor = new (storage) CountingWnd;
  sktest::PumpEvents(100);  // twenty of the old timer's periods
  EXPECT_EQ(successor->fired, 0) << "the destroyed object's timer still ran";
  // Objects made by placement new in a local buffer are ended by calling the destructor; delete
  // would try to free the buffer.
  successor->~CountingWnd();

  // An object that deletes itself from its own timer is called that once.
  int calls = 0;
  auto* self = new CountingWnd;
  // This object has no native window, which the timer does not need.
  self->SetTimer(2, 5);
  self->onTimer = [self, &calls] {
    // Counted before the delete, because the lambda is stored in the object it deletes and its
    // captures are gone afterwards.
    ++calls;
    delete self;
  };
  ASSERT_TRUE(sktest::PumpUntil([&] { return calls > 0; }, 20)) << "the timer runs";
  // Twenty further periods: a timer that outlived the object would raise the count above one.
  sktest::PumpEvents(100);
  EXPECT_EQ(calls, 1);
}

// Keeps the ids it receives, so the test can tell not just that a call came but which timer it was
// for.
class ControllerWithTimer : public SKWindowController {
 public:
  using SKWindowController::SKWindowController;
  void OnTimer(uint32_t id) override { ids.push_back(id); }
  std::vector<uint32_t> ids;
};

TEST_F(WindowObjectTest, TimerOfAnObjectAttachedToAControllerGoesToTheController) {
  ControllerWithTimer controller(Gtk::Builder::create_from_string(
                                     "<interface><object class='GtkWindow' id='window'/></interface>"),
                                 "T");
  CountingWnd wnd;
  wnd.Attach(&controller);
  // The timer is set on `wnd`, but its calls are expected in the controller it is attached to,
  // while `wnd.fired` stays 0.
  wnd.SetTimer(3, 5);
  sktest::PumpEvents(40);
  wnd.KillTimer(0);
  // Guards the access to the first element on the next line.
  ASSERT_FALSE(controller.ids.empty());
  EXPECT_EQ(controller.ids[0], 3u);
  EXPECT_EQ(wnd.fired, 0);
}

TEST_F(WindowObjectTest, ParentIsKnownOnlyToOwningObjects) {
  // This parent has no native object at all, so what GetParent() returns is a link kept by CWnd
  // and not something read from the widget tree.
  CWnd parent;
  CountingWnd attached;
  attached.Attach(window.get());
  EXPECT_EQ(attached.GetParent(), nullptr);
  CountingWnd owning;
  owning.TakeOwnedWidget(Gtk::manage(new Gtk::Button("b")), &parent, 44);
  // TakeOwnedWidget records the parent and the id but puts the widget nowhere; the test places it
  // in the container itself.
  fixed.put(*owning.GetNativeObject().AsWidget(), 0, 0);
  EXPECT_EQ(owning.GetParent(), &parent);
  // The third argument, 44, ends up as the widget's tag, the number GetDlgItemView searches for.
  EXPECT_EQ(SKGetTag(*owning.GetNativeObject().AsWidget()), 44);
}

TEST_F(WindowObjectTest, OwningObjectRemovesItsWidgetFromTheParent) {
  {
    CountingWnd owning;
    owning.TakeOwnedWidget(Gtk::manage(new Gtk::Button("b")), nullptr, 1);
    fixed.put(*owning.GetNativeObject().AsWidget(), 0, 0);
    // Checked inside the scope, so that the empty container after it can be put down to the
    // destructor.
    EXPECT_EQ(fixed.get_children().size(), 1u);
  }
  EXPECT_TRUE(fixed.get_children().empty());
}

TEST_F(WindowObjectTest, MinimumTrackSizeDefaultsTo300) {
  CWnd wnd;
  MINMAXINFO info{};
  info.ptMinTrackSize.y = 120;
  // Only the width receives the default; the height of 120 set beforehand comes back as it was.
  wnd.OnGetMinMaxInfo(&info);
  EXPECT_EQ(info.ptMinTrackSize.x, 300);
  EXPECT_EQ(info.ptMinTrackSize.y, 120);
}

TEST_F(WindowObjectTest, ProUIOfAPageNotShownFollowsItsNotebook) {
  auto dark = SKMakeCodeBuiltWindow(0);
  auto* notebook = Gtk::manage(new Gtk::Notebook());
  static_cast<Gtk::Fixed*>(dark->get_child())->put(*notebook, 0, 0);
  // The page knows its notebook through the constructor argument alone. With no window above it,
  // the walk up from `inner` ends at the page and has to continue at that notebook, which sits in
  // the dark window.
  CTabCtrlView page(notebook);  // not in the notebook yet: no window
  auto* inner = Gtk::manage(new Gtk::Button("x"));
  page.put(*inner, 0, 0);
  EXPECT_TRUE(IsProUI(SKNativeObject(inner)));
  EXPECT_TRUE(page.IsProUIPage());
  EXPECT_FALSE(IsProUI(SKNativeObject(window.get())));
  // An empty object has no window to follow and counts as not Pro.
  EXPECT_FALSE(IsProUI(SKNativeObject()));
  auto* plain = Gtk::manage(new Gtk::Button("y"));
  fixed.put(*plain, 0, 0);
  EXPECT_FALSE(IsProUI(SKNativeObject(plain)));
}

// Refuses to close until `allowClose` is set, and counts how often it was asked, so a refused
// close can be told from one that never arrived.
class RecordingHandler : public WindowActionCallbackHandler {
 public:
  void OnWindowAction(CWnd*, uint32_t, int) override {}
  void OnWindowResize(CWnd*, int width, int height) override { sizes.emplace_back(width, height); }
  bool OnWindowShouldClose(CWnd*) override {
    ++closeAsked;
    return allowClose;
  }
  std::vector<std::pair<int, int>> sizes;
  int closeAsked = 0;
  bool allowClose = false;
};

TEST_F(WindowObjectTest, WindowDelegateAsksBeforeClosingAndReportsSizes) {
  CWnd wnd;
  // The rectangle's right and bottom edges are part of the window: 10 to 409 is 400 wide and 10 to
  // 309 is 300 high, the size the handler reports below.
  wnd.CreateEx(0, nullptr, "Delegate", kStyleCaption | kStyleSysMenu | kStyleThickFrame, RECT{10, 10, 409, 309},
               nullptr, 0);
  RecordingHandler handler;
  wnd.SetWindowHandler(&handler);
  Gtk::Window* w = wnd.GetNativeObject().AsWindow();
  w->show();
  sktest::PumpEvents(50);
  // Guards back(), which needs at least one reported size.
  ASSERT_FALSE(handler.sizes.empty());
  EXPECT_EQ(handler.sizes.back(), std::make_pair(400, 300));
  w->close();
  // The close request is delivered by the event loop, so nothing has been asked before this pump.
  sktest::PumpEvents();
  EXPECT_EQ(handler.closeAsked, 1);
  EXPECT_TRUE(w->get_visible());
  handler.allowClose = true;
  w->close();
  sktest::PumpEvents();
  EXPECT_FALSE(w->get_visible());
  EXPECT_FALSE(wnd.GetNativeObject().IsNull());  // put away, not destroyed
}

class ThrowingController : public SKWindowController {
 public:
  using SKWindowController::SKWindowController;
  // Runs inside CWnd::ShowWindow, which catches the exception, logs the function's name and the
  // text "boom", and still returns 1.
  void WindowWillShow() override { throw std::runtime_error("boom"); }
};

TEST_F(WindowObjectTest, GuardLogsAnExceptionAndReturnsItsDefault) {
  // The sink is set before the call that throws; TearDown removes it again.
  SKSetFrameworkLogSink(&sktest::LogCapture::Sink);
  ThrowingController controller(Gtk::Builder::create_from_string(
                                    "<interface><object class='GtkWindow' id='window'/></interface>"),
                                "X");
  CWnd wnd;
  wnd.Attach(&controller);
  EXPECT_EQ(wnd.ShowWindow(SW_SHOW), 1);
  EXPECT_TRUE(sktest::LogCapture::Contains("Unexpected exception in CWnd::ShowWindow()"));
  EXPECT_TRUE(sktest::LogCapture::Contains("Exception description: boom"));
}

TEST_F(WindowObjectTest, ContainerViewAndDialogItems) {
  auto* button = Gtk::manage(new Gtk::Button("tagged"));
  SKSetTag(*button, 77);
  fixed.put(*button, 0, 0);
  // A window answers with its child, any other widget with itself, and an empty object with null.
  EXPECT_EQ(GetContainerView(SKNativeObject(window.get())), &fixed);
  EXPECT_EQ(GetContainerView(SKNativeObject(button)), button);
  EXPECT_EQ(GetContainerView(SKNativeObject()), nullptr);
  // The search includes the widget it starts from: the button is found from the button itself. A
  // tag nobody carries gives null.
  EXPECT_EQ(GetDlgItemView(SKNativeObject(button), 77), button);
  EXPECT_EQ(GetDlgItemView(SKNativeObject(window.get()), 78), nullptr);
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

}  // namespace
