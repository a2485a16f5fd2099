// The shell's browser with what the IPTC windows need installed as the program's
// start-up installs it (the variables, the IPTC dialogs and their windows, the
// stationery lists, the sequence), on preferences no earlier case has touched: the
// pad, its ticked rows and the other stored settings are preferences.
#pragma once

#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/IPTCDialogs/CustomClearIPTCFieldsDialogController.h"
#include "Variables/CSequence.h"
#include "Variables/VariablesInstall.h"
#include "tests/support/PrefsTestSupport.h"
#include "tests/support/ShellBrowserFixture.h"

namespace sktest {

class IPTCWindowsFixture : public ShellBrowserFixture {
 protected:
  void SetUp() override {
    StartWithoutPreferences();
    ShellBrowserFixture::SetUp();
    VariablesInstall();
    IPTCDialogsInstall();
    IPTCDialogsWindowsInstall();
    CPreferences::GetPreferences();
    CIPTCStationeryLists::InitializeIPTCStationeryLists();
    CSequence::InitGlobalSequence();
  }
};

}  // namespace sktest
