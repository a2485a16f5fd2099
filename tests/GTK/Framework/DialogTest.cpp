/*
 * Runs dialogs modally and checks how they end, what they report and where their windows go. A
 * modal run blocks its caller, so a test first queues a callback with WhenModal, then starts
 * RunModal or DoModal; the callback clicks a button or ends the dialog from inside the loop.
 * TestDialog counts the calls it receives, which lets the tests check them afterwards. Later tests
 * cover dialogs built in code, scrolling child panes, and the controller's loading of UI files and
 * storing of window frames.
 */
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/layout.h>
#include <gtkmm/scrolledwindow.h>

#include <filesystem>

#include "Foundation/MessageBoxQueue.h"
#include "ControlTestSupport.h"
#include "GtkTestSupport.h"
#include "Source_GTK/Framework/AfxMessageBox.h"
#include "Source_GTK/Framework/CDataExchange.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/SKControlCreation.h"
#include "Source_GTK/Framework/SKFrameworkLogSink.h"
#include "Source_GTK/Framework/SKThemedBoxes.h"
#include "Source_GTK/Framework/SKWindowController.h"
#include "Source_GTK/Framework/SKWindowStyle.h"
#include "TestSupport.h"

namespace {

class TestDialog : public CDialog {
 public:
  void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, 10, m_count); }
  bool OnInitDialog() override {
    ++initCalls;
    // 0 means run normally. Otherwise the dialog ends itself while still being set up, and the
    // base class is still called.
    if (endAtInit) EndDialog(endAtInit);
    return CDialog::OnInitDialog();
  }
  void OnDestroy() override { ++destroyCalls; }
  void OnTimer(uint32_t id) override {
    ++timerTicks;
    // The timer stops itself on the third tick and then ends the dialog, so 42 can come back from
    // a modal run without a click.
    if (timerTicks == 3) {
      KillTimer(id);
      EndDialog(42);
    }
  }
  void OnSize(int, int width, int height) override { lastSize = {width, height}; }
  int32_t m_count = 5;
  int initCalls = 0, destroyCalls = 0, timerTicks = 0, endAtInit = 0;
  std::pair<int, int> lastSize{0, 0};
};

class DialogTest : public sktest::GtkReady, public testing::Test {
 protected:
  void SetUp() override {
    controller = std::make_unique<SKWindowController>(sktest::FixturePath("gtk/TestDialog.ui"));
    ASSERT_NE(controller->GetWindow(), nullptr);
    dialog = new TestDialog;
    controller->SetDialog(dialog);
  }
  // The log sink and the captured lines are shared by the whole process, so they are reset here
  // whatever the test did.
  void TearDown() override {
    SKSetFrameworkLogSink(nullptr);
    sktest::LogCapture::Lines().clear();
  }
  std::unique_ptr<SKWindowController> controller;
  TestDialog* dialog = nullptr;
};

TEST_F(DialogTest, ScriptedClicksEndTheModalRunWithOkOrCancel) {
  sktest::WhenModal([](Gtk::Window& w) {
    auto* entry = dynamic_cast<Gtk::Entry*>(SKFindWidgetWithTag(&w, 10));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->get_text(), "5");  // OnInitDialog filled it
    // The edited text reaches m_count when OK is clicked: 12abc is exchanged as 12.
    entry->set_text("12abc");
    sktest::ClickButton(w, "OK");
  });
  EXPECT_EQ(controller->RunModal(), IDOK);
  EXPECT_EQ(dialog->m_count, 12);
  EXPECT_EQ(dialog->destroyCalls, 1);
  // The window is hidden, not destroyed, and that is why the same controller can run it again
  // below.
  EXPECT_FALSE(controller->GetWindow()->get_visible());

  sktest::WhenModal([](Gtk::Window& w) { sktest::ClickButton(w, "Cancel"); });
  EXPECT_EQ(controller->RunModal(), IDCANCEL);
  // A second run starts from IDOK again: a close box ends it as cancel.
  sktest::WhenModal([](Gtk::Window& w) { w.close(); });
  EXPECT_EQ(dialog->DoModal(), IDCANCEL);
  // Three runs, two through RunModal and one through DoModal, and each set the dialog up anew.
  EXPECT_EQ(dialog->initCalls, 3);
}

TEST_F(DialogTest, RunsInsideTheFoundationNestingCount) {
  int countInside = -1;
  bool modalInside = false;
  sktest::WhenModal([&](Gtk::Window& w) {
    countInside = AppUtils::GetModalNestingCount();
    modalInside = AppUtils::IsModalRunLoop();
    sktest::ClickButton(w, "OK");
  });
  // Going through AppUtils raises the count to 1 for the length of the run and brings it back to
  // 0.
  EXPECT_EQ(AppUtils::RunModalDialog(dialog), IDOK);
  EXPECT_EQ(countInside, 1);
  EXPECT_TRUE(modalInside);
  EXPECT_EQ(AppUtils::GetModalNestingCount(), 0);
  EXPECT_FALSE(AppUtils::IsModalRunLoop());
}

TEST_F(DialogTest, TimerFiresInsideTheModalLoop) {
  dialog->SetTimer(9, 10);
  EXPECT_EQ(controller->RunModal(), 42);
  EXPECT_EQ(dialog->timerTicks, 3);
  EXPECT_FALSE(dialog->IsTimerRunning());
}

TEST_F(DialogTest, EndModalLoopLeavesTheWindowUpUntilDoModalClosesIt) {
  bool visibleAfterEnd = false;
  sktest::WhenModal([&](Gtk::Window& w) {
    // Sets the result and leaves the window on screen; hiding it is left to DoModal once the loop
    // returns.
    dialog->EndModalLoop(7);
    visibleAfterEnd = w.get_visible();
  });
  EXPECT_EQ(dialog->DoModal(), 7);
  EXPECT_TRUE(visibleAfterEnd);
  EXPECT_FALSE(controller->GetWindow()->get_visible());
}

TEST_F(DialogTest, EndDialogFromOnInitDialogEndsAtOnce) {
  // No callback is queued, so nothing else would end this run if DoModal overlooked the early end.
  dialog->endAtInit = IDCANCEL;
  EXPECT_EQ(dialog->DoModal(), IDCANCEL);
  EXPECT_EQ(dialog->destroyCalls, 1);
}

TEST_F(DialogTest, OnOkStoresIdOkEvenWhenNothingCanBeExchanged) {
  CDialog lonely;  // no native object: no controls to read
  lonely.OnOK();
  EXPECT_EQ(lonely.GetModalResult(), IDOK);
}

TEST_F(DialogTest, NestedMessageBoxInsideADialog) {
  int boxResult = 0;
  sktest::WhenModal([&](Gtk::Window&) {
    // Has to be queued before AfxMessageBox, which does not return until the alert is answered.
    // The dialog's own loop is waiting below it meanwhile.
    sktest::WhenModal([](Gtk::Window& alert) { sktest::ClickButton(alert, "No"); }, 5000, 2);
    boxResult = AfxMessageBox("Really?", MB_YESNO);
    dialog->EndDialog(IDOK);
  });
  EXPECT_EQ(dialog->DoModal(), IDOK);
  EXPECT_EQ(boxResult, IDNO);
}

TEST_F(DialogTest, SetDefIdMakesTheTaggedButtonTheDefault) {
  dialog->SetDefID(2);
  EXPECT_EQ(controller->GetWindow()->get_default_widget(), controller->GetOutletWithTag(2));
  dialog->SetDefID(10);  // an entry is no button: nothing changes
  dialog->SetDefID(999);
  EXPECT_EQ(controller->GetWindow()->get_default_widget(), controller->GetOutletWithTag(2));
}

TEST(DialogWithoutWindowTest, DoModalOnOtherObjectsAndMissingWindows) {
  sktest::EnsureGtk();
  SKSetFrameworkLogSink(&sktest::LogCapture::Sink);
  TestDialog unattached;
  Gtk::Button button("not a window");
  unattached.Attach(&button);
  // A native object that is not a window gives 0, and OnDestroy is not called since no run began.
  EXPECT_EQ(unattached.DoModal(), 0);
  EXPECT_EQ(unattached.destroyCalls, 0);

  // An empty interface yields a controller without a window; DoModal then logs this and answers
  // IDCANCEL, unlike the 0 above.
  SKWindowController empty(Gtk::Builder::create_from_string("<interface/>"), "Empty");
  auto* d = new TestDialog;
  empty.SetDialog(d);
  EXPECT_EQ(d->DoModal(), IDCANCEL);
  EXPECT_TRUE(sktest::LogCapture::Contains("CDialog::RunModalLoop(), window object is nil"));
  SKSetFrameworkLogSink(nullptr);
}

// Being SKCloseRequestable as well, this dialog is told about a click on the close box and decides
// itself whether to end.
class ScriptDialog : public TestDialog, public SKCloseRequestable {
 public:
  void RequestClose() override { ++closeRequests; }
  int closeRequests = 0;
};

TEST(CodeBuiltDialogTest, CloseBoxNeverClosesAndScriptsGetTheRequest) {
  sktest::EnsureGtk();
  ScriptDialog dialog;
  dialog.Create(kStyleCaption | kStyleSysMenu | kStyleThickFrame, nullptr);
  Gtk::Window* window = dialog.GetDialogWindow();
  ASSERT_NE(window, nullptr);
  int width, height;
  window->get_size_request(width, height);
  EXPECT_EQ(width, 300);  // OnGetMinMaxInfo's minimum
  sktest::WhenModal([&](Gtk::Window& w) {
    w.close();
    // GTK delivers the close request from the event loop, so it must run before the window is
    // checked.
    sktest::PumpEvents();
    EXPECT_TRUE(w.get_visible());
    dialog.EndDialog(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.closeRequests, 1);
  EXPECT_NE(dialog.lastSize.first, 0);  // resizing reported through OnSize
}

TEST(ScrollableChildDialogTest, PaneGoesIntoTheParentsContainer) {
  sktest::EnsureGtk();
  CDialog parent;
  parent.Create(kStyleCaption, nullptr);
  {
    // The block ends the pane's life before the parent's, which lets the check after it see that
    // the pane took its view out of the container.
    CScrollableChildDialog pane(0, &parent);
    ASSERT_NE(pane.GetDocumentView(), nullptr);
    EXPECT_TRUE(IsProUI(SKNativeObject(pane.GetDocumentView())));
    EXPECT_EQ(pane.GetView().AsWidget()->get_parent(), GetContainerView(parent.GetNativeObject()));
    EXPECT_EQ(pane.GetParent(), &parent);
  }
  EXPECT_TRUE(static_cast<Gtk::Container*>(GetContainerView(parent.GetNativeObject()))->get_children().empty());
  CScrollableChildDialog orphan(0, nullptr);  // no container: the pane owns itself
  EXPECT_NE(orphan.GetDocumentView(), nullptr);
}

// The dark look's pane scrolls a container in the window's colour that holds the
// controls; a window without it keeps the plain layout, the bezel and a sideways scroller.
TEST(ScrollableChildDialogTest, TheDarkLookScrollsAFilledContainerThePlainLookALayout) {
  struct Case {
    bool dark;
    Gtk::ShadowType border;
    Gtk::PolicyType sideways;
  };
  for (const Case& c : {Case{true, Gtk::SHADOW_IN, Gtk::POLICY_NEVER}, Case{false, Gtk::SHADOW_ETCHED_IN, Gtk::POLICY_AUTOMATIC}}) {
    sktest::ControlHost host(c.dark);
    CScrollableChildDialog pane(0, &host.wnd);
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(pane.GetView().AsWidget());
    ASSERT_NE(scroller, nullptr) << c.dark;
    Gtk::PolicyType sideways, upDown;
    scroller->get_policy(sideways, upDown);
    EXPECT_EQ(scroller->get_shadow_type(), c.border) << c.dark;
    EXPECT_EQ(sideways, c.sideways) << c.dark;
    EXPECT_EQ(upDown, Gtk::POLICY_AUTOMATIC) << c.dark;
    EXPECT_EQ(sktest::HasClass(scroller, kHUDControlClass), c.dark);
    auto* container = dynamic_cast<ArchiveScrolledContainer*>(pane.GetDocumentView());
    auto* layout = dynamic_cast<Gtk::Layout*>(pane.GetDocumentView());
    // Controls go where the framework places them: the container's layout, or the plain one.
    Gtk::Widget* placed = GetContainerView(pane.GetNativeObject());
    if (c.dark) {
      ASSERT_NE(container, nullptr);
      // The theme is registered just for this comparison and cleared again below, so the next pass
      // starts without it; window is not used after that.
      SKThemeRegisterAtStartup(false);
      const SKColor* window = SKTheme::ColorFor("WindowBackground");
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(container->backgroundColor().green, window->green);
      EXPECT_NE(container->backgroundColor().green, 0.85);
      SKThemeRegistry::Clear();
      EXPECT_EQ(placed, container->positionedChildren());
      EXPECT_TRUE(IsProUI(SKNativeObject(placed)));
    } else {
      EXPECT_EQ(container, nullptr);
      ASSERT_NE(layout, nullptr);
      EXPECT_EQ(placed, layout);
    }
    ASSERT_NE(dynamic_cast<Gtk::Layout*>(placed), nullptr) << c.dark;
    // The scrolled area: 123 by 321 at first, then as the pane is told.
    guint width = 0, height = 0;
    dynamic_cast<Gtk::Layout*>(placed)->get_size(width, height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(123u, 321u)) << c.dark;
    pane.SetContentSize(280, 600);
    // The right and bottom edges count as inside, so 0 to 199 is 200 pixels, the width checked
    // below.
    pane.MoveWindow(0, 0, 199, 199);
    host.Show();
    auto adjustment = scroller->get_vadjustment();
    // The new height reaches the adjustment when GTK lays the window out, so the test waits for it
    // instead of reading it at once.
    EXPECT_TRUE(sktest::PumpUntil([&] { return adjustment->get_upper() == 600; }, 10)) << c.dark << adjustment->get_upper();
    // The pane keeps its own width whatever the content's.
    EXPECT_EQ(scroller->get_allocated_width(), 200) << c.dark;
  }
}

}  // namespace

namespace {

TEST(WindowControllerTest, LoadsByNameFromTheResourcesAndKeepsFrames) {
  sktest::EnsureGtk();
  std::string resources = sktest::MakeTempDir("resources");
  std::filesystem::create_directories(resources + "/ui");
  sktest::WriteFile(resources + "/ui/Sample.ui", sktest::ReadFile(sktest::FixturePath("gtk/TestDialog.ui")));
  // Has to be set before the controller is made: the name Sample is looked up as ui/Sample.ui
  // under this directory.
  setenv("SK_RESOURCES_DIR", resources.c_str(), 1);
  {
    SKWindowController controller("Sample");
    ASSERT_NE(controller.GetWindow(), nullptr);
    EXPECT_EQ(controller.GetFrameName(), "Sample");
    EXPECT_NE(controller.GetOutletWithTag(1), nullptr);
    EXPECT_FALSE(controller.RestoreFrame());  // nothing saved yet
    controller.GetWindow()->move(120, 140);
    controller.GetWindow()->resize(420, 260);
    controller.GetWindow()->set_default_size(420, 260);
    controller.SaveFrame();
  }
  // A second controller of the same name finds the frame saved by the first, so the frame outlives
  // the window.
  SKWindowController again("Sample");
  ASSERT_TRUE(again.RestoreFrame());
  int x, y, w, h;
  again.GetWindow()->get_position(x, y);
  again.GetWindow()->get_size(w, h);
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 140);
  EXPECT_EQ(w, 420);
  unsetenv("SK_RESOURCES_DIR");
  SKSetFrameworkLogSink(&sktest::LogCapture::Sink);
  SKWindowController missing("NoSuchDialog");
  EXPECT_EQ(missing.GetWindow(), nullptr);
  // Without a window the run ends at once as cancelled instead of blocking.
  EXPECT_EQ(missing.RunModal(), IDCANCEL);
  SKSetFrameworkLogSink(nullptr);
}

TEST(WindowControllerTest, DestroyWindowPutsTheWindowAwayAndCallsOnDestroy) {
  sktest::EnsureGtk();
  SKWindowController controller(sktest::FixturePath("gtk/TestDialog.ui"));
  auto* d = new TestDialog;
  controller.SetDialog(d);
  d->ShowWindow(SW_SHOW);
  EXPECT_TRUE(d->IsWindowVisible());
  EXPECT_EQ(d->DestroyWindow(), 1);
  // The window is put away but still held by the controller, so GetWindow stays usable after
  // DestroyWindow.
  EXPECT_FALSE(controller.GetWindow()->get_visible());
  EXPECT_EQ(d->destroyCalls, 1);
}

}  // namespace
