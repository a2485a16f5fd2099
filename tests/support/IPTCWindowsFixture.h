// The shell's browser with what the IPTC windows need installed as the program's
// start-up installs it (the variables, the IPTC dialogs and their windows, the
// stationery lists, the sequence), on preferences no earlier case has touched: the
// pad, its ticked rows and the other stored settings are preferences. TearDown
// stores and lets go of the lists.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "IPTCDialogs/CIPTCStationeryPad.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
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

}  // namespace sktest
