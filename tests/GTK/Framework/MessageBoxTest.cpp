/*
 * Checks message boxes in two stages. The plan tests turn a type value into buttons, default,
 * style and closing answer without showing a window. The other tests open the real alert, whose
 * call blocks until it is answered, so the handler that answers it is set up beforehand. A fake
 * notifier records what would go to the desktop, and the last test reaches the same alert from the
 * foundation's message box and from a window object.
 */
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/messagedialog.h>

#include "Foundation/MessageBoxQueue.h"
#include "GtkTestSupport.h"
#include "Source_GTK/Framework/AfxMessageBox.h"
#include "Source_GTK/Framework/CWnd.h"

namespace {

// Stands in for the desktop's notifications and keeps what was posted, in order, so a test can
// check the content and that nothing else was sent.
class FakeNotifier : public SKDesktopNotifier {
 public:
  void Post(const std::string& title, const std::string& description, const std::string& name, int priority,
            bool sticky) override {
    posts.push_back({title, description, name, priority, sticky});
  }
  struct Posted {
    std::string title, description, name;
    int priority;
    bool sticky;
  };
  std::vector<Posted> posts;
};

class MessageBoxTest : public sktest::GtkReady, public testing::Test {
 protected:
  void SetUp() override {
    notifier = std::make_shared<FakeNotifier>();
    SKSetDesktopNotifier(notifier);
  }
  // The notifier and the notifications-only query are global. Both are cleared after each test
  // here, or a query that answers true would keep later notices from being shown.
  void TearDown() override {
    SKSetDesktopNotifier(nullptr);
    SKSetNotificationsOnlyQuery(nullptr);
  }
  std::shared_ptr<FakeNotifier> notifier;
};

std::vector<std::string> Titles(const SKAlertPlan& plan) {
  std::vector<std::string> titles;
  for (const SKAlertButton& b : plan.buttons) titles.push_back(b.title);
  return titles;
}

// Each row gives a type and the plan it must lead to. A type without an icon flag is a warning. A
// default button that the type doesn't have falls back to the first: MB_YESNO with MB_DEFBUTTON3
// has two buttons and gets index 0. otherAnswer is the result when the alert ends without a
// button: the last button's answer.
TEST(MessageBoxPlanTest, ButtonsDefaultStyleAndResultsByType) {
  using V = std::vector<std::string>;
  struct Row {
    uint32_t type;
    V titles;
    size_t defaultIndex;
    SKAlertStyle style;
    int other;
  } rows[] = {
      {MB_OK, V{"OK"}, 0, SKAlertStyle::kWarning, IDOK},
      {MB_OKCANCEL | 0x30, V{"OK", "Cancel"}, 0, SKAlertStyle::kCritical, IDCANCEL},
      {MB_YESNOCANCEL | MB_DEFBUTTON2, V{"Yes", "No", "Cancel"}, 1, SKAlertStyle::kWarning, IDCANCEL},
      {MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONQUESTION, V{"Yes", "No", "Cancel"}, 2, SKAlertStyle::kInformational,
       IDCANCEL},
      {MB_YESNO | MB_DEFBUTTON3, V{"Yes", "No"}, 0, SKAlertStyle::kWarning, IDNO},
      {MB_RETRYCANCEL | MB_ICONINFORMATION, V{"Retry", "Cancel"}, 0, SKAlertStyle::kInformational, IDCANCEL},
      {MB_ICONSTOP, V{"OK"}, 0, SKAlertStyle::kCritical, IDOK},
  };
  for (const Row& row : rows) {
    SKAlertPlan plan = SKPlanMessageBox(row.type);
    EXPECT_EQ(Titles(plan), row.titles) << std::hex << row.type;
    EXPECT_EQ(plan.defaultIndex, row.defaultIndex) << std::hex << row.type;
    EXPECT_EQ(plan.style, row.style) << std::hex << row.type;
    EXPECT_EQ(plan.otherAnswer, row.other) << std::hex << row.type;
    EXPECT_FALSE(plan.unsupported);
  }
  SKAlertPlan yesNoCancel = SKPlanMessageBox(MB_YESNOCANCEL);
  EXPECT_EQ(yesNoCancel.buttons[1].keyval, unsigned(GDK_KEY_n));
  EXPECT_EQ(yesNoCancel.buttons[2].keyval, unsigned(GDK_KEY_Escape));
}

TEST(MessageBoxPlanTest, UnsupportedTypesBecomePlainOkCancel) {
  // The second and third values carry more bits than the first, yet the three plans come out the
  // same.
  for (uint32_t type : {0x2u, 0x1036u, 0x10Fu}) {
    testing::internal::CaptureStderr();
    SKAlertPlan plan = SKPlanMessageBox(type);
    std::string console = testing::internal::GetCapturedStderr();
    char expected[80];
    snprintf(expected, sizeof expected, "Skarda: Error -- Unsupported AfxMessageBox type:0x%x\n", type);
    EXPECT_EQ(console, expected);
    EXPECT_TRUE(plan.unsupported);
    EXPECT_EQ(Titles(plan), (std::vector<std::string>{"OK", "Cancel"}));
    EXPECT_EQ(plan.defaultIndex, 0u);
    EXPECT_FALSE(plan.systemModal);  // every other flag goes too
    EXPECT_EQ(plan.style, SKAlertStyle::kWarning);
  }
}

// A single break becomes a space and a double break stays as a paragraph. "\r\n" counts as one
// break, so a Windows text gives the same result. A lone "\r" becomes a break that is kept, not a
// space.
TEST(MessageBoxPlanTest, LineBreaksFlowAndParagraphsStay) {
  EXPECT_EQ(SKNormalizeMessageBoxText("one\ntwo\n\nthree"), "one two\n\nthree");
  EXPECT_EQ(SKNormalizeMessageBoxText("one\r\ntwo\r\n\r\nthree"), "one two\n\nthree");
  EXPECT_EQ(SKNormalizeMessageBoxText("old\rmac"), "old\nmac");
  EXPECT_EQ(SKNormalizeMessageBoxText(""), "");
}

// The alert is real: each row presses a key or clicks inside its modal loop.
TEST_F(MessageBoxTest, KeysAndClicksGiveTheResultOfTheirButton) {
  struct Row {
    uint32_t type;
    unsigned key;        // 0: click `click` instead
    const char* click;
    // -1 is no result of the box; it marks a row whose key must leave the alert open.
    int expected;
  } rows[] = {
      {MB_OK, GDK_KEY_Return, nullptr, IDOK},
      {MB_OK, GDK_KEY_Escape, nullptr, -1},  // no button has Escape: nothing happens
      {MB_OKCANCEL, GDK_KEY_Escape, nullptr, IDCANCEL},
      {MB_OKCANCEL, GDK_KEY_KP_Enter, nullptr, IDOK},
      {MB_YESNOCANCEL | MB_DEFBUTTON2, GDK_KEY_Return, nullptr, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON2, GDK_KEY_n, nullptr, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON2, GDK_KEY_Escape, nullptr, IDCANCEL},
      {MB_YESNOCANCEL, GDK_KEY_Return, nullptr, IDYES},
      {MB_YESNO, GDK_KEY_Escape, nullptr, IDNO},
      {MB_YESNO, GDK_KEY_n, nullptr, -1},  // "n" belongs to Yes/No/Cancel only
      {MB_RETRYCANCEL, 0, "Retry", IDRETRY},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, 0, "Yes", IDYES},
      {MB_YESNO, 0, "No", IDNO},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.type << " key " << row.key);
    bool stillUp = false;
    // AfxMessageBox blocks in its modal loop, so the handler is set first and runs inside that
    // loop. It refers to row and stillUp, which live until the call has returned.
    sktest::WhenModal([&](Gtk::Window& alert) {
      if (row.key) {
        sktest::PressKey(alert, row.key);
      } else {
        sktest::ClickButton(alert, row.click);
      }
      // For a key that must do nothing, the events are run first so that a wrong reaction could
      // show, and only then is the alert looked up. It has to be closed here, or AfxMessageBox
      // would not return; the result is then the plan's otherAnswer.
      if (row.expected == -1) {
        sktest::PumpEvents();
        stillUp = SKModal::IsRunningFor(&alert);
        alert.close();  // ends it without a button
      }
    });
    int result = AfxMessageBox("Proceed?", row.type, 0);
    if (row.expected == -1) {
      EXPECT_TRUE(stillUp);
      EXPECT_EQ(result, SKPlanMessageBox(row.type).otherAnswer);
    } else {
      EXPECT_EQ(result, row.expected);
    }
  }
}

TEST_F(MessageBoxTest, AlertShowsTitleTextAndStyle) {
  Glib::ustring primary, secondary;
  Gtk::MessageType type = Gtk::MESSAGE_OTHER;
  sktest::WhenModal([&](Gtk::Window& w) {
    // A cast to a reference throws if the window is of another type, so no null check is needed.
    auto& alert = dynamic_cast<Gtk::MessageDialog&>(w);
    primary = alert.property_text();
    secondary = alert.property_secondary_text();
    type = alert.property_message_type();
    sktest::ClickButton(w, "OK");
  });
  EXPECT_EQ(AfxMessageBox("first\nsecond\n\nthird", MB_OKCANCEL | 0x30), IDOK);
  EXPECT_EQ(primary, "Skarda");
  EXPECT_EQ(secondary, "first second\n\nthird");
  EXPECT_EQ(type, Gtk::MESSAGE_ERROR);
  // This box is not system modal, so nothing goes to the desktop.
  EXPECT_TRUE(notifier->posts.empty());

  Glib::ustring title("Copy failed");
  sktest::WhenModal([&](Gtk::Window& w) {
    primary = dynamic_cast<Gtk::MessageDialog&>(w).property_text();
    type = dynamic_cast<Gtk::MessageDialog&>(w).property_message_type();
    sktest::ClickButton(w, "OK");
  });
  // With a title given, it takes the place of "Skarda" as the alert's heading. MB_SYSTEMMODAL
  // makes this a floating notice, which is both shown and posted.
  EXPECT_EQ(AfxMessageBox(&title, "the disk is full", MB_SYSTEMMODAL | MB_ICONINFORMATION, 0), IDOK);
  EXPECT_EQ(primary, "Copy failed");
  EXPECT_EQ(type, Gtk::MESSAGE_INFO);
  // A floating notice also goes to the desktop, under the caller's title.
  ASSERT_EQ(notifier->posts.size(), 1u);
  EXPECT_EQ(notifier->posts[0].title, "Copy failed");
  EXPECT_EQ(notifier->posts[0].description, "the disk is full");
  EXPECT_EQ(notifier->posts[0].name, "Skarda Notification");
  EXPECT_EQ(notifier->posts[0].priority, 2);
  EXPECT_TRUE(notifier->posts[0].sticky);
}

TEST_F(MessageBoxTest, NotificationsOnlyShowsNothingForSystemModalNotices) {
  SKSetNotificationsOnlyQuery([] { return true; });
  Glib::ustring title("ignored title");
  // No handler is set, because no alert may open: the call has to come back by itself with IDOK.
  // The notice is posted under "Skarda" and the caller's title is dropped, unlike the notice that
  // is also shown.
  EXPECT_EQ(AfxMessageBox(&title, "card ejected", MB_SYSTEMMODAL | MB_ICONINFORMATION, 0), IDOK);
  ASSERT_EQ(notifier->posts.size(), 1u);
  EXPECT_EQ(notifier->posts[0].title, "Skarda");
  EXPECT_EQ(sktest::VisibleWindows().size(), 0u);
  // A question still needs an answer, so it is shown.
  sktest::WhenModal([](Gtk::Window& w) { sktest::ClickButton(w, "Yes"); });
  EXPECT_EQ(AfxMessageBox("Eject?", MB_SYSTEMMODAL | MB_YESNO), IDYES);
}

TEST_F(MessageBoxTest, FoundationBoxesAndWindowObjectsComeHere) {
  sktest::WhenModal([](Gtk::Window& w) { sktest::ClickButton(w, "No"); });
  // The foundation's box and CWnd::MessageBox must both end in the alert that the handler answers,
  // and hand its result back to the caller.
  EXPECT_EQ(AppUtils::MessageBoxFromAnyThread("From the foundation", MB_YESNO, 0), IDNO);
  sktest::WhenModal([](Gtk::Window& w) { sktest::ClickButton(w, "Cancel"); });
  CWnd wnd;
  EXPECT_EQ(wnd.MessageBox("From a window", "caption is not shown", MB_OKCANCEL), IDCANCEL);
}

}  // namespace
