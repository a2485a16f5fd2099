// An IPTC dialog without a window, set up as the program opens one.
#pragma once

#include "IPTCDialogs/CIPTCHeadlessDialog.h"
#include "Settings/SettingsStore.h"

namespace sktest {

// The Info dialog, or with `pad` the stationery pad, after its initialisation.
struct HeadlessIPTCDialog : CIPTCHeadlessDialog {
  explicit HeadlessIPTCDialog(bool pad = false) : CIPTCHeadlessDialog(SettingsStore::Current(), pad) { OnInitDialog(); }
};

}  // namespace sktest
