// The replace questions before a drop: duplicate names refused, no dialog without
// conflicts, the three answers with and without "apply to all", and the close box.
#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/DiskUtils.h"
#include "GtkTestSupport.h"
#include "Source_GTK/Browser/CopyExistsDialogController.h"
#include "TestSupport.h"

namespace {

using Answer = std::function<void(Gtk::Window&)>;

// What the drop does, as the question is told it.
constexpr bool kMoving = false, kCopying = true;

// Gives the answers one per question, in order; each records the question's text.
struct Answers {
  // Grows by one for each dialog answered through Run, so its size tells how often the user was
  // asked.
  std::vector<std::string> questions;
  std::vector<std::string> titles;
  // Call this before determineFilesToCopy, which does not return until its dialogs are answered.
  // An empty list must stop here because Next takes the front element unchecked. The queue is
  // shared, since the handlers run after this method has returned.
  void Run(std::deque<Answer> answers) {
    if (answers.empty()) return;
    auto rest = std::make_shared<std::deque<Answer>>(std::move(answers));
    Next(rest);
  }

 private:
  // Arms a handler for one dialog, which arms the following one after its own answer. With three
  // answers, three dialogs are served in order and a fourth gets none from here. The handler keeps
  // this, so the Answers object must outlive the pending dialogs.
  void Next(std::shared_ptr<std::deque<Answer>> rest) {
    sktest::WhenModal([this, rest](Gtk::Window& window) {
      questions.push_back(LabelText(&window));
      titles.push_back(window.get_title());
      // Copied out first, as pop_front destroys the queued element. The texts above are read
      // before the answer ends the dialog.
      Answer answer = rest->front();
      rest->pop_front();
      answer(window);
      if (!rest->empty()) Next(rest);
    });
  }
  // Searches depth first and returns the first label with the phrase. Other labels fall through to
  // the container test and give an empty string, which the caller's loop takes as "keep looking".
  static std::string LabelText(Gtk::Widget* root) {
    if (auto* label = dynamic_cast<Gtk::Label*>(root))
      if (label->get_text().find("already exists") != Glib::ustring::npos) return label->get_text();
    auto* container = dynamic_cast<Gtk::Container*>(root);
    if (!container) return "";
    for (Gtk::Widget* child : container->get_children()) {
      std::string text = LabelText(child);
      if (!text.empty()) return text;
    }
    return "";
  }
};

// Builds the answer now but clicks later, so label and flag are captured by value. If the dialog
// lacks the check box, the ASSERT leaves the lambda before any button is clicked.
Answer Click(const std::string& label, bool applyToAll = false) {
  return [label, applyToAll](Gtk::Window& window) {
    auto* box = dynamic_cast<Gtk::CheckButton*>(sktest::FindButton(&window, "Apply to all"));
    ASSERT_NE(box, nullptr);
    // Set in both cases, so the result does not depend on the box's initial state.
    box->set_active(applyToAll);
    sktest::ClickButton(window, label);
  };
}

struct CopyExistsDialogTest : sktest::GtkReady, ::testing::Test {
  void SetUp() override {
    src = sktest::MakeTempDir("src");
    dst = sktest::MakeTempDir("dst");
  }
  // The file's content is its own name, while the tests put "old" into files at the destination.
  std::string Src(const std::string& name) {
    sktest::WriteFile(src + "/" + name, name);
    return src + "/" + name;
  }
  std::string src, dst;
  Answers answers;
};

}  // namespace

// The destination is empty, so the refusal comes from the list alone: two source folders supply
// names that would collide there. The list must come back with both entries.
TEST_F(CopyExistsDialogTest, NamesDifferingOnlyInCaseAreRefused) {
  const std::string other = sktest::MakeTempDir("other");
  sktest::WriteFile(other + "/IMG_1.JPG", "x");
  std::vector<std::string> files = {Src("img_1.jpg"), other + "/IMG_1.JPG"};
  std::string title;
  sktest::WhenModal([&](Gtk::Window& window) {
    if (auto* dialog = dynamic_cast<Gtk::MessageDialog*>(&window)) title = dialog->property_text().get_value();
    sktest::ClickButton(window, "Cancel");
  });
  EXPECT_FALSE(CopyExistsDialogController::determineFilesToCopy(files, dst, kMoving));
  EXPECT_EQ(title, "Multiple files with the same name exist");
  EXPECT_EQ(files.size(), 2u);
  EXPECT_EQ(SKModal::Depth(), 0);
}

TEST_F(CopyExistsDialogTest, NoConflictNoDialog) {
  std::vector<std::string> files = {Src("a.jpg"), Src("b.jpg")};
  EXPECT_TRUE(CopyExistsDialogController::determineFilesToCopy(files, dst, kMoving));
  EXPECT_EQ(files.size(), 2u);
  EXPECT_TRUE(answers.questions.empty());
}

// Four files go in and three conflict, but the ticked box lets the first answer serve for all of
// them. The list is filtered in place, leaving only free.jpg.
TEST_F(CopyExistsDialogTest, DontReplaceForAllDropsEveryConflictAndKeepsTheRest) {
  std::vector<std::string> files = {Src("a.jpg"), Src("free.jpg"), Src("b.jpg"), Src("c.jpg")};
  for (const char* name : {"a.jpg", "b.jpg"}) sktest::WriteFile(dst + "/" + name, "old");
  ASSERT_TRUE(DiskUtils::CreateDirectoryPath(dst + "/c.jpg/"));  // a folder counts too
  answers.Run({Click("Don't Replace", true)});
  EXPECT_TRUE(CopyExistsDialogController::determineFilesToCopy(files, dst, kMoving));
  EXPECT_EQ(files, std::vector<std::string>{src + "/free.jpg"});
  ASSERT_EQ(answers.questions.size(), 1u);
  EXPECT_EQ(answers.questions[0],
            "An item named \"a.jpg\" already exists in this location. Do you want to replace it with the one you are "
            "moving?");
  EXPECT_EQ(answers.titles, std::vector<std::string>{"File Conflict"});
}

// Replace keeps a.jpg, Don't Replace removes b.jpg, Replace keeps c.jpg, and d.jpg stays without a
// question. The copying flag changes the verb at the end of the text.
TEST_F(CopyExistsDialogTest, OneAnswerPerConflict) {
  std::vector<std::string> files = {Src("a.jpg"), Src("b.jpg"), Src("c.jpg"), Src("d.jpg")};
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) sktest::WriteFile(dst + "/" + name, "old");
  answers.Run({Click("Replace"), Click("Don't Replace"), Click("Replace")});
  EXPECT_TRUE(CopyExistsDialogController::determineFilesToCopy(files, dst, kCopying));
  EXPECT_EQ(files, (std::vector<std::string>{src + "/a.jpg", src + "/c.jpg", src + "/d.jpg"}));
  // Must be an ASSERT, because the next check indexes the third question.
  ASSERT_EQ(answers.questions.size(), 3u);
  EXPECT_NE(answers.questions[2].find("\"c.jpg\""), std::string::npos);
  for (const std::string& question : answers.questions)
    EXPECT_NE(question.find("replace it with the one you are copying?"), std::string::npos) << question;
}

TEST_F(CopyExistsDialogTest, ReplaceForAllKeepsEverything) {
  std::vector<std::string> files = {Src("a.jpg"), Src("b.jpg")};
  for (const char* name : {"a.jpg", "b.jpg"}) sktest::WriteFile(dst + "/" + name, "old");
  answers.Run({Click("Replace", true)});
  EXPECT_TRUE(CopyExistsDialogController::determineFilesToCopy(files, dst, kMoving));
  EXPECT_EQ(files.size(), 2u);
  EXPECT_EQ(answers.questions.size(), 1u);
}

// Stop overrides the Replace already given for a.jpg: the whole call returns false, so callers
// must go by the result and not by earlier answers.
TEST_F(CopyExistsDialogTest, StopAfterTwoAnswersCopiesNothing) {
  std::vector<std::string> files = {Src("a.jpg"), Src("b.jpg"), Src("c.jpg")};
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) sktest::WriteFile(dst + "/" + name, "old");
  answers.Run({Click("Replace"), Click("Don't Replace"), Click("Stop")});
  EXPECT_FALSE(CopyExistsDialogController::determineFilesToCopy(files, dst, kMoving));
  EXPECT_EQ(answers.questions.size(), 3u);
}

// False does not only mean cancelled: here the question was answered normally, but the list ended
// up empty.
TEST_F(CopyExistsDialogTest, SkippingTheOnlyFileLeavesNothingToCopy) {
  std::vector<std::string> files = {Src("a.jpg")};
  sktest::WriteFile(dst + "/a.jpg", "old");
  answers.Run({Click("Don't Replace")});
  EXPECT_FALSE(CopyExistsDialogController::determineFilesToCopy(files, dst, kMoving));
  EXPECT_TRUE(files.empty());
}

TEST_F(CopyExistsDialogTest, CloseBoxStops) {
  std::vector<std::string> files = {Src("a.jpg")};
  sktest::WriteFile(dst + "/a.jpg", "old");
  sktest::WhenModal([](Gtk::Window& window) {
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    // gdk_event_free releases the event's window, so the event needs a reference of its own;
    // without it the dialog's GdkWindow would lose one it still relies on.
    event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window.gobj()))));
    gtk_main_do_event(event);
    gdk_event_free(event);
  });
  EXPECT_FALSE(CopyExistsDialogController::determineFilesToCopy(files, dst, kMoving));
  // Unlike Don't Replace, closing the dialog leaves the conflicting file in the list; only the
  // false result stops the drop.
  EXPECT_EQ(files.size(), 1u);
}
