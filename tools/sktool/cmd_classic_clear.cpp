// sktool classic-clear: the Clear IPTC Fields chooser's Clear All or Clear None
// followed by OK, over the real preferences; prints the three tables afterwards.
#include <cstdio>
#include <string>

#include "IPTCDialogs/ClassicClearIPTCFieldsDialog.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Sktool.h"

namespace {

const char kUsage[] = "usage: classic-clear PAD|INFO --all|--none [--military]";

// Writes one digit for each flag in table order, with any nonzero value shown as 1: flags 0, 2, 1
// begin the text with "011". Taking the array by reference fixes its length at compile time.
std::string TableText(const int32_t (&flags)[kIPTCClearFlagCount]) {
  std::string text;
  for (int32_t flag : flags) text += flag ? '1' : '0';
  return text;
}

}  // namespace

SKTOOL_COMMAND(cmd_classic_clear, "classic-clear",
               "classic-clear PAD|INFO --all|--none [--military]  -- the classic dialogs' Clear IPTC Fields "
               "chooser opened from the pad or IPTC Info: Clear All or Clear None, then OK; prints the Info, "
               "pad and pad apply-clear tables") {
  const sktool::Args pos = sktool::Positional(args);
  const bool all = sktool::Flag(args, "--all"), none = sktool::Flag(args, "--none");
  // The test all == none refuses both choices together as well as neither, so exactly one button
  // is pressed below.
  if (pos.size() != 1 || (pos[0] != "PAD" && pos[0] != "INFO") || all == none) return sktool::Fail(kUsage);
  CPreferences::GetPreferences();
  CClearIPTCFieldsDialog dialog(SettingsStore::Current().iptcXmp, pos[0] == "PAD", sktool::Flag(args, "--military"));
  // The dialog's handlers are called directly, in the order of a real use: set up, one button,
  // then OK.
  dialog.OnInitDialog();
  if (all)
    dialog.OnBnClickedClearAllButton();
  else
    dialog.OnBnClickedClearNoneButton();
  dialog.OnOK();
  // Read after OnOK so that the printed tables show the result, and before the preferences are
  // terminated.
  const IPTCXMPGroupSettings& s = GetIPTCXMPGroupSettings();
  std::printf("IPTCInfoClearFlag: %s\nIPTCSPadClearFlag: %s\nIPTCSPadApplyClearFlag: %s\n",
              TableText(s.infoClearFlags).c_str(), TableText(s.sPadClearFlags).c_str(),
              TableText(s.sPadApplyClearFlags).c_str());
  CPreferences::TerminatePreferences();
  return 0;
}
