// The Send Photos dialog opened from the grid's command: completion in the To
// field, the To menu's marks and choices, and OK handing the message to xdg-email
// (a recording xdg-email-hook.sh first on PATH).
#include <gtest/gtest.h>

#include <gtkmm/checkmenuitem.h>
#include <gtkmm/entry.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/textview.h>
#include <gtkmm/treeview.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Browser/ContactSheetCommandServices.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Output/EmailAddressBook.h"
#include "Output/EmailSend.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Framework/SKThemedViews.h"
#include "Source_GTK/Output/EmailSendPhotosDialog.h"
#include "Source_GTK/Output/PhotoOutputInstall.h"
#include "Source_GTK/Output/SaveAsDialogController.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "tests/support/ContactSheetFixture.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/ProgramServicesSupport.h"

namespace {

// Pumps the main loop until the condition holds; false after 30 s.
bool WaitHalfAMinute(const std::function<bool()>& condition,
                     std::source_location where = std::source_location::current()) {
  return sktest::WaitFor(condition, 30, where);
}

// The completion pop-up when it shows (GTK keeps it private): a mapped pop-up
// window holding a tree view.
Gtk::TreeView* CompletionList() {
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    if (window->get_window_type() != Gtk::WINDOW_POPUP || !window->get_mapped()) continue;
    std::vector<Gtk::Widget*> pending = {window};
    while (!pending.empty()) {
      Gtk::Widget* widget = pending.back();
      pending.pop_back();
      if (auto* tree = dynamic_cast<Gtk::TreeView*>(widget)) return tree;
      if (auto* container = dynamic_cast<Gtk::Container*>(widget))
        for (Gtk::Widget* child : container->get_children()) pending.push_back(child);
    }
  }
  return nullptr;
}

// WhenModal, and a walk that stops at a failed assertion ends its window's modal
// session, so that the test fails instead of waiting on the window for ever.
void WalkModal(std::function<void(Gtk::Window&)> walk, int timeoutMs = 60000) {
  sktest::WhenModal(
      [walk = std::move(walk)](Gtk::Window& window) {
        const int depth = SKModal::Depth();
        walk(window);
        if (::testing::Test::HasFatalFailure() && SKModal::Depth() == depth && SKModal::InnermostWindow() == &window)
          SKModal::AbortInnermost();
      },
      timeoutMs);
}

void SendKey(Gtk::Window& window, unsigned keyval) {
  GdkDisplay* display = gdk_display_get_default();
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) && count > 0)
      event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    GdkSeat* seat = gdk_display_get_default_seat(display);
    if (seat && gdk_seat_get_keyboard(seat)) gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  sktest::PumpEvents();
}

Gtk::MenuItem* ItemTitled(Gtk::Menu& menu, const std::string& title) {
  for (Gtk::Widget* child : menu.get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(child))
      if (item->get_label() == title) return item;
  return nullptr;
}

bool IsChecked(Gtk::MenuItem* item) {
  auto* check = dynamic_cast<Gtk::CheckMenuItem*>(item);
  return check && check->get_active();
}

class SendPhotosDialogTest : public sktest::ContactSheetFixture<> {
 protected:
  // The grid's commands as the start-up wires them.
  sktest::ProgramServicesScope programServices;

  void SetUp() override {
    ContactSheetFixture::SetUp();
    sktest::UseVariablesEngine();
    sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
    SK_SKIP_WITHOUT_PROGRAM("xdg-email");
    hook = sktest::MakeTempDir("hook");
    uris = hook + "/uris";
    sktest::WriteFile(hook + "/xdg-email-hook.sh", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + uris + "'\n");
    std::filesystem::permissions(hook + "/xdg-email-hook.sh", std::filesystem::perms::owner_all);
    setenv("PATH", (hook + ":" + std::getenv("PATH")).c_str(), 1);
    EmailAddressBook::SetSharedFolderForTesting(sktest::FixturePath("vcard"));
    InstallPhotoOutput();
    sktest::SetProgramService(&ProgramServices::navigatorCopySelection, &PhotoDropCopySeam());
  }
  void TearDown() override {
    EmailAddressBook::SetSharedFolderForTesting("");
    ContactSheetFixture::TearDown();
  }
  std::string hook, uris;
};

TEST_F(SendPhotosDialogTest, CompletesGroupsMarksPresentAddressesAndHandsOffOnOK) {
  ASSERT_TRUE(CopyPhotos({"Canon_EOS_350D.jpg", "Nikon_D90.jpg"}, {"a.jpg", "b.jpg"}));
  Bind(2);
  Select({0, 1});
  CPreferences::GetPreferences()->SetInt("SendPhotosImageRadioValue", 0);
  CPreferences::GetPreferences()->SetString("SendPhotosTo", "");

  bool walked = false;
  WalkModal([&](Gtk::Window& window) {
    SendPhotosDialog* dialog = SendPhotosDialog::Running();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(&window, &dialog->Window());
    Gtk::Entry& to = dialog->RecipientField(SendPhotosDialog::kToMenu);

    // Typing "<Fam" offers the group's reference. The dialog takes the X focus
    // itself: with the server's focus following the pointer (no window manager),
    // the list popping up under the pointer would take it, and the field's loss of
    // focus would close the list again.
    window.get_window()->focus(GDK_CURRENT_TIME);
    WaitHalfAMinute([&] { return window.is_active(); });
    to.grab_focus();
    sktest::PumpEvents();
    for (char c : std::string("<Fam")) SendKey(window, gdk_unicode_to_keyval(static_cast<guint32>(c)));
    if (to.get_text() != "<Fam") {
      // The display gave no keyboard focus: the text goes in as typing would leave it.
      to.set_text("<Fam");
      to.set_position(-1);
    }
    EXPECT_EQ(dialog->OfferedCompletions(SendPhotosDialog::kToMenu), std::vector<std::string>{"<Family>"});
    if (to.has_focus()) {
      ASSERT_TRUE(WaitHalfAMinute([] { return CompletionList() != nullptr; })) << "no completion list for " << to.get_text();
      Gtk::TreeView* list = CompletionList();
      ASSERT_EQ(list->get_model()->children().size(), 1u);
      Glib::ustring offered;
      list->get_model()->children().begin()->get_value(0, offered);
      EXPECT_EQ(offered, "<Family>");
      SendKey(*dynamic_cast<Gtk::Window*>(list->get_toplevel()), GDK_KEY_Escape);
    }

    // The To menu marks what the field holds; choosing an unmarked address adds it.
    to.set_text("desk@example.org, anna@work.example");
    dialog->RecipientMenuButton(SendPhotosDialog::kToMenu).set_active(true);
    sktest::PumpEvents();
    Gtk::Menu& menu = dialog->RecipientMenu(SendPhotosDialog::kToMenu);
    EXPECT_FALSE(IsChecked(ItemTitled(menu, "<Family>")));
    EXPECT_TRUE(IsChecked(ItemTitled(menu, "Berg, Anna : anna@work.example")));
    EXPECT_FALSE(IsChecked(ItemTitled(menu, "Berg, Anna : anna@home.example")));
    Gtk::MenuItem* bo = ItemTitled(menu, "Berg, Bo : bo@example.org");
    ASSERT_NE(bo, nullptr);
    EXPECT_FALSE(IsChecked(bo));
    bo->activate();
    menu.popdown();
    sktest::PumpEvents();
    EXPECT_EQ(to.get_text(), "desk@example.org, anna@work.example, bo@example.org");

    // Choosing the marked entry removes that address whole.
    dialog->RecipientMenuButton(SendPhotosDialog::kToMenu).set_active(true);
    sktest::PumpEvents();
    Gtk::MenuItem* anna = ItemTitled(menu, "Berg, Anna : anna@work.example");
    ASSERT_TRUE(IsChecked(anna));
    anna->activate();
    menu.popdown();
    sktest::PumpEvents();
    EXPECT_EQ(to.get_text(), "desk@example.org, bo@example.org");

    // Text selected in the field while typing goes before the address is added.
    to.set_text("desk@example.org, bo@example.org, half-typ");
    to.grab_focus();
    const int length = static_cast<int>(to.get_text().size());
    to.select_region(length - 10, length);
    dialog->RecipientMenuButton(SendPhotosDialog::kToMenu).set_active(true);
    sktest::PumpEvents();
    if (Gtk::MenuItem* annaHome = ItemTitled(menu, "Berg, Anna : anna@home.example")) annaHome->activate();
    menu.popdown();
    sktest::PumpEvents();
    EXPECT_EQ(to.get_text(), "desk@example.org, bo@example.org, anna@home.example");
    // The address book's menu leaves the field's selection alone: the button takes no focus.
    EXPECT_FALSE(dialog->RecipientMenuButton(SendPhotosDialog::kToMenu).get_focus_on_click());
    to.set_text("desk@example.org, bo@example.org");
    walked = true;
    sktest::ClickButton(window, "OK");
  }, 60000);
  sheet->RunSendPhotosViaEmail();
  EXPECT_TRUE(walked);

  // One message with both attachments went to the composer.
  const std::string sent = sktest::ReadFile(uris);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), '\n'), 1) << sent;
  EXPECT_EQ(sent.rfind("mailto:desk@example.org?", 0), 0u) << sent;
  EXPECT_NE(sent.find("to=bo@example.org"), std::string::npos) << sent;
  EXPECT_NE(sent.find("a.jpg"), std::string::npos) << sent;
  EXPECT_NE(sent.find("b.jpg"), std::string::npos) << sent;
  EXPECT_EQ(CPreferences::GetPreferences()->GetString("SendPhotosTo", ""), "desk@example.org, bo@example.org");
}

TEST_F(SendPhotosDialogTest, CancelStoresNothingAndSendsNothing) {
  ASSERT_TRUE(CopyPhotos({"Canon_EOS_350D.jpg"}, {"a.jpg"}));
  Bind(1);
  Select({0});
  CPreferences::GetPreferences()->SetString("SendPhotosTo", "keep@example.org");
  WalkModal([&](Gtk::Window& window) {
    SendPhotosDialog::Running()->RecipientField(SendPhotosDialog::kToMenu).set_text("changed@example.org");
    EXPECT_TRUE(sktest::MoveWindowTo(window, 37, 45));
    sktest::ClickButton(window, "Cancel");
  }, 60000);
  sheet->RunSendPhotosViaEmail();
  // The window comes back where it was left.
  EXPECT_EQ(sktest::SavedWindowFrame("SendPhotosDialog").rfind("37 45 ", 0), 0u)
      << sktest::SavedWindowFrame("SendPhotosDialog");
  EXPECT_FALSE(std::filesystem::exists(uris));
  EXPECT_EQ(CPreferences::GetPreferences()->GetString("SendPhotosTo", ""), "keep@example.org");
}

Gtk::TextView* FindTextView(Gtk::Widget* widget) {
  if (auto* view = dynamic_cast<Gtk::TextView*>(widget)) return view;
  if (auto* container = dynamic_cast<Gtk::Container*>(widget))
    for (Gtk::Widget* child : container->get_children())
      if (Gtk::TextView* view = FindTextView(child)) return view;
  return nullptr;
}

// The grey of one pixel of the widget as drawn; -1 where it drew nothing opaque.
double GreyAt(Gtk::Widget& widget, int x, int y) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, widget.get_allocated_width(),
                                             widget.get_allocated_height());
  auto cr = Cairo::Context::create(surface);
  gtk_widget_draw(widget.gobj(), cr->cobj());
  surface->flush();
  const unsigned char* p = surface->get_data() + y * surface->get_stride() + x * 4;
  if (p[3] != 255) return -1;
  return (p[0] + p[1] + p[2]) / (3.0 * 255);
}

// The message body sits in the themed frame, packed where its scroller was: as wide
// as the column, the scroller one point inside, the frame's edge darker than the
// page of text it holds.
TEST_F(SendPhotosDialogTest, TheMessageBodySitsInTheThemedFrameWhichFollowsTheDialog) {
  ASSERT_TRUE(CopyPhotos({"Canon_EOS_350D.jpg"}, {"a.jpg"}));
  Bind(1);
  Select({0});
  bool walked = false;
  WalkModal([&](Gtk::Window& window) {
    sktest::PumpEvents(100);
    Gtk::TextView* body = FindTextView(&window);
    ASSERT_NE(body, nullptr);
    auto* scroller = dynamic_cast<SKScrollView*>(body->get_parent());
    ASSERT_NE(scroller, nullptr);
    auto* frame = dynamic_cast<SKTextViewFrame*>(scroller->get_parent());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->FollowsAllocation());
    auto* column = dynamic_cast<Gtk::Box*>(frame->get_parent());
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(frame->get_allocated_width(), column->get_allocated_width());
    EXPECT_GE(frame->get_allocated_height(), 120);
    const Gtk::Allocation f = frame->get_allocation(), s = scroller->get_allocation();
    EXPECT_EQ(s.get_x(), f.get_x() + 1);
    EXPECT_EQ(s.get_y(), f.get_y() + 1);
    EXPECT_EQ(s.get_width(), f.get_width() - 2);
    EXPECT_EQ(s.get_height(), f.get_height() - 2);
    // Typing goes into the framed body.
    body->get_buffer()->set_text("Dear desk,");
    sktest::PumpEvents(100);
    const int middle = frame->get_allocated_height() / 2;
    const double edge = GreyAt(*frame, 0, middle), page = GreyAt(*frame, frame->get_allocated_width() / 2, middle);
    EXPECT_GE(edge, 0);
    EXPECT_LT(edge, page);
    walked = true;
    sktest::ClickButton(window, "Cancel");
  }, 60000);
  sheet->RunSendPhotosViaEmail();
  EXPECT_TRUE(walked);
  EXPECT_FALSE(std::filesystem::exists(uris));
}

// Records the alerts; the modal loops stay the framework's.
class FrameworkRecordingBoxes : public AfxMessageBoxSeam {
 public:
  explicit FrameworkRecordingBoxes(AfxMessageBoxSeam& framework) : m_framework(framework) {}
  int AfxMessageBox(const std::string& text, int, int) override {
    shown.push_back(text);
    return 1;
  }
  int DoModal(WindowHandle& dialog) override { return m_framework.DoModal(dialog); }
  bool IsModalRunLoop() override { return m_framework.IsModalRunLoop(); }
  bool IsEventTrackingRunLoop() override { return m_framework.IsEventTrackingRunLoop(); }
  std::vector<std::string> shown;

 private:
  AfxMessageBoxSeam& m_framework;
};

TEST_F(SendPhotosDialogTest, TheOnePhotoFormsRefuseAnItemThatIsNotALocalFile) {
  ASSERT_TRUE(CopyPhotos({"Canon_EOS_350D.jpg"}, {"a.jpg"}));
  Bind(1);
  AfxMessageBoxSeam& framework = GetAfxMessageBoxSeam();
  FrameworkRecordingBoxes boxes(framework);
  sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
  bool opened = false;
  // A window that opened anyway is ended at once, so the test cannot hang on it.
  sigc::connection guard = Glib::signal_timeout().connect(
      [&opened] {
        if (SKModal::Depth() > 0) {
          opened = true;
          SKModal::AbortInnermost();
        }
        return true;
      },
      5);
  // The photo's cell past the sheet's items stands for an item without a local file.
  const ContactSheetViewRef view = sheet->Handle();
  RunSendPhotosDialog(view, 5);
  RunSaveAsCommand(view, 5);
  guard.disconnect();
  sktest::SetProgramService(&ProgramServices::messageBox, &framework);
  EXPECT_FALSE(opened);
  EXPECT_EQ(boxes.shown, (std::vector<std::string>{
                             "The photo you're trying to send is not locally\navailable and cannot be sent.",
                             "The photo you're trying to save is not locally\navailable and cannot be saved."}));
  EXPECT_FALSE(std::filesystem::exists(uris));
}

}  // namespace
