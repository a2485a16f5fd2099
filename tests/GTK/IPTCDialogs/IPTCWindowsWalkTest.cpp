// Walks IPTC Info and the Stationery Pad as a user does: a folder open in the
// browser window, "I" on the selected photo opens IPTC Info on its caption, typing
// and Ctrl+N save it and move on, the close box with changes asks; the pad from the
// Image menu ticks the rows typed into, OK keeps it and the menu's Apply IPTC
// Stationery writes it into the selected photos. exiftool reads the files back.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <gtkmm/clipboard.h>
#include <gtkmm/treeview.h>
#include <string>
#include <vector>

#include "tests/support/GuiWalkSupport.h"
#include "Document/CSKDoc.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "IPTCDialogs/CIPTCInfo.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/CIPTCStationeryPad.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/CDateTimeCtrl.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/IPTCDialogs/CustomClearIPTCFieldsDialogController.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindow.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Settings/PreferencesAutocomplete.h"
#include "Source_GTK/Framework/SKEditServices.h"
#include "Source_GTK/VariablesDialogs/EditServicesInstall.h"
#include "Variables/Autocomplete.h"
#include "Variables/CSequence.h"
#include "Variables/CodeReplacement.h"
#include "tests/support/AutocompleteTestSupport.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

// From gdk/gdkx.h, which cannot come after the glibmm headers (Xlib's macros).
extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

namespace {

using sktest::WaitFor;

// Records the questions; answers from the queue (Cancel when it is empty).
class ScriptedBoxes : public AfxMessageBoxSeam {
 public:
  int AfxMessageBox(const std::string& text, int flags, int) override {
    asked.push_back(text);
    if ((flags & 0xF) == 0) return 1;
    if (answers.empty()) return 2;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  int DoModal(CDialog&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
  std::vector<std::string> asked;
  std::deque<int> answers;
};

std::string ExifCaption(const std::string& path, const char* tag = "-IPTC:Caption-Abstract") {
  sktest::RunResult r = sktest::Run({"exiftool", "-s3", tag, path});
  return r.out;
}

// Types the text into the window's focused widget key by key.
void Type(Gtk::Window& window, const std::string& text) {
  for (char c : text) sktest::PressKey(window, gdk_unicode_to_keyval(static_cast<unsigned char>(c)));
}

// The grid takes keys only in the key window: give it the X focus (xdotool).
bool MakeKeyWindow(Gtk::Window& window) {
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window.gobj()));
  if (!gdkWindow) return false;
  sktest::RunResult r =
      sktest::Run({"timeout", "20", "xdotool", "windowfocus", "--sync", std::to_string(gdk_x11_window_get_xid(gdkWindow))});
  return r.exitCode == 0 && WaitFor([&] { return window.is_active(); });
}

Gtk::TreeView* FindTreeView(Gtk::Widget* widget) {
  if (auto* tree = dynamic_cast<Gtk::TreeView*>(widget)) return tree;
  if (auto* container = dynamic_cast<Gtk::Container*>(widget))
    for (Gtk::Widget* child : container->get_children())
      if (Gtk::TreeView* tree = FindTreeView(child)) return tree;
  return nullptr;
}

// The word-completion list open over `owner` (a pop-up list window), else null.
Gtk::TreeView* OpenCompletionList(Gtk::Window& owner) {
  for (Gtk::Window* w : Gtk::Window::list_toplevels())
    if (w->get_visible() && w->get_window_type() == Gtk::WINDOW_POPUP && w->get_transient_for() == &owner)
      if (Gtk::TreeView* list = FindTreeView(w)) return list;
  return nullptr;
}

std::vector<std::string> ListRows(Gtk::TreeView* list, std::string* chosen) {
  std::vector<std::string> rows;
  Glib::RefPtr<Gtk::TreeModel> model = list->get_model();
  for (const Gtk::TreeRow& row : model->children()) {
    Glib::ustring word;
    row.get_value(0, word);
    rows.push_back(word);
    if (chosen && list->get_selection()->is_selected(row)) *chosen = word;
  }
  return rows;
}

}  // namespace

class IPTCWindowsWalkTest : public sktest::ShellBrowserFixture {
 protected:
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    IPTCDialogsInstall();
    IPTCDialogsWindowsInstall();
    CPreferences::GetPreferences();
    CIPTCStationeryLists::InitializeIPTCStationeryLists();
    CSequence::InitGlobalSequence();
  }
  void TearDown() override {
    SetAfxMessageBoxSeam(nullptr);
    CIPTCStationeryLists::SaveAndRelease();
    ShellBrowserFixture::TearDown();
  }

  // Copies the two sample photos, opens their folder and waits for both cells.
  bool OpenFolder() {
    const std::string nikon = sktest::TestDataPath("jpeg/exif/Nikon_D90.jpg");
    const std::string pentax = sktest::TestDataPath("jpeg/exif/Pentax_istD.jpg");
    if (nikon.empty() || pentax.empty()) return false;
    folder = sktest::MakeTempDir("walk");
    first = folder + "/Nikon_D90.jpg";
    second = folder + "/Pentax_istD.jpg";
    std::filesystem::copy_file(nikon, first);
    std::filesystem::copy_file(pentax, second);
    sktest::Run({"exiftool", "-q", "-overwrite_original", "-IPTC:Caption-Abstract=Harbour at dawn", first});
    doc = controller.NewDocumentFromPath(folder, nullptr);
    if (!doc) return false;
    window = GetShellBrowserSeam().KeyContactSheetWindow();
    sheet = window ? window->selectedContactSheetView() : nullptr;
    return sheet && WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == 2; });
  }

  // The first photo alone selected, in the key window whose grid takes the keys.
  bool SelectFirstPhotoInKeyWindow() {
    sheet->SelectNone();
    sheet->SelectRangeFromThrough(0, 0);
    if (!MakeKeyWindow(*window)) return false;
    sheet->SetFocus();
    sktest::PumpEvents();
    return true;
  }

  std::string folder, first, second;
  CSKDoc* doc = nullptr;
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet = nullptr;
};

TEST_F(IPTCWindowsWalkTest, TheIKeyOpensIPTCInfoWhoseNextKeySavesAndMovesOn) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  ScriptedBoxes boxes;
  SetAfxMessageBoxSeam(&boxes);
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  ASSERT_TRUE(SelectFirstPhotoInKeyWindow());

  bool shown = false;
  sktest::WhenModal(
      [&](Gtk::Window& info) {
        shown = true;
        IPTCDialogWindow* current = IPTCDialogWindow::Current();
        ASSERT_NE(current, nullptr);
        auto& dialog = dynamic_cast<CIPTCInfo&>(current->Dialog());
        // Titled with the photo's name once on screen.
        EXPECT_TRUE(WaitFor([&] { return info.get_title() == "IPTC Info for Nikon_D90.jpg"; })) << info.get_title();
        ASSERT_TRUE(WaitFor([&] { return info.get_focus() == current->TextViewOf(dialog.m_captionEdit); }));
        SKTextView* caption = current->TextViewOf(dialog.m_captionEdit);
        EXPECT_EQ(caption->get_buffer()->get_text(), "Harbour at dawn");
        EXPECT_TRUE(caption->get_buffer()->get_has_selection());
        // The navigation buttons follow the dialog: nothing before the first photo.
        Gtk::Button* previous = sktest::FindButton(&info, "Previous");
        Gtk::Button* next = sktest::FindButton(&info, "Next");
        ASSERT_TRUE(previous && next);
        EXPECT_FALSE(previous->get_sensitive());
        EXPECT_TRUE(next->get_sensitive());

        sktest::PressKey(info, GDK_KEY_End);
        Type(info, ", calm");
        EXPECT_EQ(dialog.m_captionEdit.text, "Harbour at dawn, calm");
        // The date row: "Current Date" locks the pickers, "Date Created" gives them back.
        Gtk::ComboBoxText* dateMode = current->ComboOf(dialog.m_dateCombo);
        SKDatePicker* date = current->DateOf(dialog.m_dateControl);
        ASSERT_TRUE(dateMode && date);
        EXPECT_TRUE(date->get_sensitive());
        dateMode->set_active(1);
        EXPECT_FALSE(date->get_sensitive());
        dateMode->set_active(0);
        EXPECT_TRUE(date->get_sensitive());
        sktest::PressKey(info, GDK_KEY_n, GDK_CONTROL_MASK);
        EXPECT_EQ(info.get_title(), "IPTC Info for Pentax_istD.jpg");
        EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front();
        EXPECT_EQ(ExifCaption(first), "Harbour at dawn, calm\n");
        EXPECT_TRUE(previous->get_sensitive());

        // Ctrl+B saves without asking and goes back; a key without Ctrl is typed.
        caption->SelectText();
        Type(info, "Gull n");
        EXPECT_EQ(info.get_title(), "IPTC Info for Pentax_istD.jpg");
        sktest::PressKey(info, GDK_KEY_b, GDK_CONTROL_MASK);
        EXPECT_EQ(info.get_title(), "IPTC Info for Nikon_D90.jpg");
        EXPECT_TRUE(boxes.asked.empty());
        EXPECT_EQ(ExifCaption(second), "Gull n\n");
        // Ctrl+Shift+N with changes asks first; not saving leaves the file alone.
        caption->SelectText();
        Type(info, "Lost");
        sktest::PressKey(info, GDK_KEY_N, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
        EXPECT_EQ(info.get_title(), "IPTC Info for Pentax_istD.jpg");
        ASSERT_EQ(boxes.asked.size(), 1u);
        EXPECT_EQ(boxes.asked[0], "Changes have been made.  Do you want to save your changes?");
        EXPECT_EQ(ExifCaption(first), "Harbour at dawn, calm\n");

        // The close box with changes asks; Cancel keeps the window, No closes it unsaved.
        caption->SelectText();
        Type(info, "Tern");
        info.close();
        sktest::PumpEvents();
        EXPECT_EQ(boxes.asked.size(), 2u);
        EXPECT_TRUE(info.get_visible());
        boxes.answers = {7};
        info.close();
      },
      60000);
  sktest::PressKey(*window, GDK_KEY_i);
  EXPECT_TRUE(shown);
  EXPECT_EQ(IPTCDialogWindow::Current(), nullptr);
  EXPECT_EQ(boxes.asked.size(), 3u);
  EXPECT_EQ(ExifCaption(second), "Gull n\n");
  EXPECT_EQ(ExifCaption(first), "Harbour at dawn, calm\n");
}

TEST_F(IPTCWindowsWalkTest, ThePadFromTheMenuTicksWhatIsTypedAndItsApplyWritesTheSelection) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  sheet->SelectAll();
  sktest::PumpEvents();
  Gtk::MenuBar* bar = sktest::FindMenuBar(window);
  ASSERT_NE(bar, nullptr);
  Gtk::Menu* image = sktest::OpenMenu(*bar, "Image");
  ASSERT_NE(image, nullptr);
  Gtk::MenuItem* padItem = sktest::FindMenuItem(*image, "IPTC Stationery Pad…");
  Gtk::MenuItem* applyItem = sktest::FindMenuItem(*image, "Apply IPTC Stationery");
  bar->cancel();
  ASSERT_TRUE(padItem && applyItem);

  bool shown = false;
  sktest::WhenModal(
      [&](Gtk::Window& padWindow) {
        shown = true;
        IPTCDialogWindow* current = IPTCDialogWindow::Current();
        ASSERT_NE(current, nullptr);
        auto& pad = dynamic_cast<CIPTCStationeryPad&>(current->Dialog());
        EXPECT_EQ(padWindow.get_title(), "IPTC Stationery Pad");
        Gtk::CheckButton* headlineBox = current->CheckOf(*pad.ApplyBox("Headline"));
        Gtk::CheckButton* urgencyBox = current->CheckOf(*pad.ApplyBox("Urgency"));
        ASSERT_TRUE(headlineBox && urgencyBox);
        EXPECT_FALSE(headlineBox->get_active());
        // Typing ticks the row; clearing the text again does not untick it.
        SKTextView* headline = current->TextViewOf(pad.m_headlineEdit);
        ASSERT_NE(headline, nullptr);
        headline->grab_focus();
        Type(padWindow, "Xa");
        EXPECT_TRUE(headlineBox->get_active());
        sktest::PressKey(padWindow, GDK_KEY_BackSpace);
        sktest::PressKey(padWindow, GDK_KEY_BackSpace);
        EXPECT_TRUE(headlineBox->get_active());
        Type(padWindow, "Regatta");
        // A choice in a pop-up ticks its row too.
        Gtk::ComboBoxText* urgency = current->ComboOf(pad.m_urgencyCombobox);
        ASSERT_NE(urgency, nullptr);
        urgency->set_active(2);
        EXPECT_TRUE(urgencyBox->get_active());
        // The colour class's evaluate field shows only with its evaluate choice.
        SKTextView* eval = current->TextViewOf(pad.m_colorClassEval);
        ASSERT_NE(eval, nullptr);
        EXPECT_FALSE(eval->get_parent()->get_visible());
        current->ComboOf(pad.m_colorClassCombo)->set_active(static_cast<int>(pad.m_colorClassCombo.items.size()) - 1);
        EXPECT_TRUE(eval->get_parent()->get_visible());
        // Typing into an evaluate field ticks its row.
        Gtk::CheckButton* colourBox = current->CheckOf(*pad.ApplyBox("Color Class"));
        ASSERT_NE(colourBox, nullptr);
        colourBox->set_active(false);
        eval->grab_focus();
        Type(padWindow, "3");
        EXPECT_TRUE(colourBox->get_active());
        colourBox->set_active(false);
        // Only City's box has a red title.
        auto* cityTitle = dynamic_cast<Gtk::Label*>(current->CheckOf(*pad.ApplyBox("City"))->get_child());
        ASSERT_NE(cityTitle, nullptr);
        EXPECT_NE(std::string(gtk_label_get_label(cityTitle->gobj())).find("foreground"), std::string::npos);
        auto* headlineTitle = dynamic_cast<Gtk::Label*>(headlineBox->get_child());
        ASSERT_NE(headlineTitle, nullptr);
        EXPECT_EQ(std::string(gtk_label_get_label(headlineTitle->gobj())).find("foreground"), std::string::npos);
        sktest::ClickButton(padWindow, "OK");
      },
      60000);
  padItem->activate();
  ASSERT_TRUE(shown);
  EXPECT_EQ(IPTCDialogWindow::Current(), nullptr);

  applyItem->activate();
  EXPECT_TRUE(WaitFor([&] { return ExifCaption(first, "-IPTC:Headline") == "Regatta\n" &&
                                   ExifCaption(second, "-IPTC:Headline") == "Regatta\n"; }))
      << ExifCaption(first, "-IPTC:Headline") << ExifCaption(second, "-IPTC:Headline");
  EXPECT_EQ(ExifCaption(first, "-IPTC:Urgency"), "3\n");
  // Only ticked rows are applied: the caption stays the photo's own.
  EXPECT_EQ(ExifCaption(first), "Harbour at dawn\n");
}

// A user in IPTC Info: a code typed into the caption is replaced at once; a partial
// word opens the completion list, which Down browses without touching the word,
// Right closes without inserting and Return inserts from; a two-line paste becomes
// one line in a one-line field and stays two in the caption; Ctrl+Z undoes the
// paste. Real keys through the X server (xdotool), as a user types them.
TEST_F(IPTCWindowsWalkTest, InfoFieldsReplaceCodesCompleteWordsPastePlainAndUndo) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  const std::string codes = sktest::TempRoot() + "/codes.txt";
  sktest::WriteFile(codes, "ny\tNew York\n");
  CodeReplacement::Clear();
  CodeReplacement::LoadCodeFile(codes);
  CodeReplacement::SetDelimiter('\\');
  AutocompleteSettings& autocomplete = sktest::CompleteFromWords("Harbourside\nHarbinger\nOslo\n");
  InstallEditServices();
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  ScriptedBoxes boxes;
  SetAfxMessageBoxSeam(&boxes);
  ASSERT_TRUE(SelectFirstPhotoInKeyWindow());

  bool shown = false;
  sktest::WhenModal(
      [&](Gtk::Window& info) {
        shown = true;
        IPTCDialogWindow* current = IPTCDialogWindow::Current();
        ASSERT_NE(current, nullptr);
        auto& dialog = dynamic_cast<CIPTCInfo&>(current->Dialog());
        SKTextView* caption = current->TextViewOf(dialog.m_captionEdit);
        ASSERT_TRUE(WaitFor([&] { return info.get_focus() == caption; }));
        ASSERT_TRUE(MakeKeyWindow(info));
        Glib::RefPtr<Gtk::TextBuffer> buffer = caption->get_buffer();
        auto caret = [&] { return buffer->get_iter_at_mark(buffer->get_insert()).get_offset(); };

        // The selected caption is typed over; the closing backslash replaces the code.
        sktest::Xdotool({"type", "--delay", "40", "\\ny\\"});
        EXPECT_TRUE(WaitFor([&] { return buffer->get_text() == "New York"; }, 20)) << buffer->get_text();
        EXPECT_EQ(caret(), 8);
        EXPECT_EQ(dialog.m_captionEdit.text, "New York");

        // Completion: the list opens for "Ha" and typing goes on into the caption.
        sktest::Xdotool({"type", "--delay", "40", " Ha"});
        ASSERT_TRUE(WaitFor([&] { return OpenCompletionList(info) != nullptr; }, 20));
        sktest::Xdotool({"type", "--delay", "40", "r"});
        EXPECT_EQ(buffer->get_text(), "New York Har");
        Gtk::TreeView* list = OpenCompletionList(info);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(ListRows(list, nullptr), (std::vector<std::string>{"Harbinger", "Harbourside"}));
        // Down browses: a word is chosen, the typed word stays.
        sktest::Xdotool({"key", "Down"});
        std::string chosen;
        ListRows(list, &chosen);
        EXPECT_EQ(chosen, "Harbinger");
        EXPECT_EQ(buffer->get_text(), "New York Har");
        // Right ends completion without inserting.
        sktest::Xdotool({"key", "Right"});
        EXPECT_TRUE(WaitFor([&] { return OpenCompletionList(info) == nullptr; }, 20));
        EXPECT_EQ(buffer->get_text(), "New York Har");
        EXPECT_EQ(caret(), 12);
        // Typing on opens it again; Down Down and Return insert the second word.
        sktest::Xdotool({"type", "--delay", "40", "b"});
        ASSERT_TRUE(WaitFor([&] { return OpenCompletionList(info) != nullptr; }, 20));
        sktest::Xdotool({"key", "Down", "Down", "Return"});
        EXPECT_TRUE(WaitFor([&] { return buffer->get_text() == "New York Harbourside"; }, 20)) << buffer->get_text();
        EXPECT_EQ(OpenCompletionList(info), nullptr);
        EXPECT_EQ(caret(), 20);

        // A paste of two lines: kept in the caption, one line in the one-line City.
        Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->set_text("Pier 4\nWest quay");
        sktest::Xdotool({"key", "ctrl+v"});
        EXPECT_TRUE(WaitFor([&] { return buffer->get_text() == "New York HarboursidePier 4\nWest quay"; }, 20))
            << buffer->get_text();
        // Ctrl+Z takes the paste back as one step.
        sktest::Xdotool({"key", "ctrl+z"});
        EXPECT_TRUE(WaitFor([&] { return buffer->get_text() == "New York Harbourside"; }, 20)) << buffer->get_text();
        SKTextView* city = current->TextViewOf(dialog.m_cityEdit);
        ASSERT_NE(city, nullptr);
        city->grab_focus();
        city->SelectText();
        sktest::Xdotool({"key", "ctrl+v"});
        EXPECT_TRUE(WaitFor([&] { return city->get_buffer()->get_text() == "Pier 4 West quay"; }, 20))
            << city->get_buffer()->get_text();
        EXPECT_EQ(dialog.m_cityEdit.text, "Pier 4 West quay");
        boxes.answers = {7};  // do not save
        info.close();
      },
      60000);
  sktest::PressKey(*window, GDK_KEY_i);
  EXPECT_TRUE(shown);
  EXPECT_EQ(IPTCDialogWindow::Current(), nullptr);
  autocomplete = AutocompleteSettings();
  AutocompleteSettingsDialog::RebuildWordList();
  GetEditServices() = SKEditServices();
  CodeReplacement::Clear();
}
