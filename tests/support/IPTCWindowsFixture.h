// The shell's browser with what the IPTC windows need installed as the program's
// start-up installs it (the variables, the IPTC dialogs and their windows, the
// stationery lists, the sequence), on preferences no earlier case has touched: the
// pad, its ticked rows and the other stored settings are preferences. TearDown
// stores and lets go of the lists.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Foundation/AfxMessageBoxSeam.h"
#include "IPTCDialogs/CIPTCStationeryPad.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKTextWidgets.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindow.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/ProgramWalkFixture.h"

namespace sktest {

class IPTCWindowsFixture : public ProgramWalkFixture {
 protected:
  IPTCWindowsFixture() : ProgramWalkFixture({.iptcWindows = true}) {}

  // Opens the window's Image > IPTC Stationery Pad… and runs `action` on the pad.
  static void RunPad(ContactSheetWindow* window,
                     const std::function<void(Gtk::Window&, IPTCDialogWindow&, CIPTCStationeryPad&)>& action,
                     std::source_location where = std::source_location::current()) {
    Gtk::MenuItem* padItem = MenuBarItem(window, "Image", "IPTC Stationery Pad…");
    ASSERT_NE(padItem, nullptr);
    bool shown = false;
    WhenModal(
        [&](Gtk::Window& padWindow) {
          shown = true;
          IPTCDialogWindow* current = IPTCDialogWindow::Current();
          ASSERT_NE(current, nullptr);
          action(padWindow, *current, dynamic_cast<CIPTCStationeryPad&>(current->Dialog()));
        },
        60000, 1, where);
    NoteStep("the action of Image > IPTC Stationery Pad…", where);
    padItem->activate();
    EXPECT_TRUE(shown);
    EXPECT_EQ(IPTCDialogWindow::Current(), nullptr);
  }
};

// Message boxes answered from a script: a box with only OK is answered OK, a
// question takes the next of `answers` (Cancel when none is left). Dialogs run for
// real with `runDialogs`, else they answer Cancel at once.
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
  int DoModal(WindowHandle& dialog) override { return runDialogs ? RunDialogModal(dialog) : 2; }
  bool IsModalRunLoop() override { return runDialogs && SKModal::Depth() > 0; }
  bool IsEventTrackingRunLoop() override { return false; }
  std::vector<std::string> asked;
  std::deque<int> answers;
  bool runDialogs = false;
};

// The text a field of the window shows.
inline std::string ShownText(IPTCDialogWindow& w, const CIPTCEditField& field) {
  SKTextView* view = w.TextViewOf(field);
  return view ? std::string(view->get_buffer()->get_text()) : "<no view>";
}

}  // namespace sktest
