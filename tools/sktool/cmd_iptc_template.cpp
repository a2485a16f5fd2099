// sktool iptc-template: the dialogs' template files without a window. save fills the
// fields (in a pad also ticks their apply boxes) and runs Save into OUT; load runs
// Load on FILE and prints the fields it leaves.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/ScopedProgramService.h"
#include "IPTCDialogs/CIPTCHeadlessDialog.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "Metadata/IIMDataSets.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Sktool.h"

namespace {

const char kUsage[] = "usage: iptc-template save OUT.XMP [--pad] ID=VALUE... | load FILE [--pad]";

// Takes the place of the program's boxes so that a command can run with no one to answer: an
// alert's text goes to stderr and is answered with 1, DoModal answers 2 without showing a window,
// and both run-loop questions are answered with no.
class StderrBoxes : public AfxMessageBoxSeam {
 public:
  int AfxMessageBox(const std::string& text, int, int) override {
    std::fprintf(stderr, "sktool: %s\n", text.c_str());
    return 1;
  }
  int DoModal(WindowHandle&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
};

// The order of construction matters here. boxes and boxScope are members, so they are in place
// before the constructor body opens the preferences, and they outlast the destructor body that
// closes them. boxes is declared before boxScope because boxScope holds its address and must be
// destroyed first.
struct Session {
  StderrBoxes boxes;
  Session() {
    IPTCDialogsInstall();
    CPreferences::GetPreferences();
  }
  ~Session() {
    CPreferences::TerminatePreferences();
  }
  ScopedProgramService<AfxMessageBoxSeam*> boxScope{&ProgramServices::messageBox, &boxes};
};

// Finds a row by its exact identifier among the rows that have an edit field. A row without one is
// passed over even when its identifier matches, and null means no such text field.
const IPTCDialogFieldRow* FindTextRow(const std::string& identifier) {
  for (const IPTCDialogFieldRow& row : IPTCDialogFieldTable())
    if (row.edit && identifier == row.identifier) return &row;
  return nullptr;
}

}  // namespace

SKTOOL_COMMAND(cmd_iptc_template, "iptc-template",
               "iptc-template save OUT.XMP [--pad] ID=VALUE... | load FILE [--pad]  -- the Save button of IPTC "
               "Info (or the Stationery Pad, with only the given fields ticked) with the text fields set by "
               "their layout identifiers, or the fields after the Load button read an .XMP or .IPT template") {
  const sktool::Args pos = sktool::Positional(args);
  if (pos.size() < 2 || (pos[0] != "save" && pos[0] != "load") || (pos[0] == "load" && pos.size() != 2))
    return sktool::Fail(kUsage);
  const bool pad = sktool::Flag(args, "--pad");
  // Declared before the dialog so that it is destroyed after it; the dialog thus goes away while
  // the preferences are still open.
  Session session;
  auto dialog = std::make_unique<CIPTCHeadlessDialog>(SettingsStore::Current(), pad);
  dialog->OnInitDialog();
  if (pos[0] == "load") {
    if (!dialog->LoadMetadataFileAt(pos[1])) return 1;
    for (const auto& [identifier, value] : dialog->FieldLines())
      std::printf("%s: %s\n", identifier.c_str(), value.c_str());
    return 0;
  }
  // Only the fields named here are ticked, whatever the stored pad had.
  std::memset(dialog->m_padSettings.applyFlags, 0, sizeof dialog->m_padSettings.applyFlags);
  for (size_t i = 2; i < pos.size(); ++i) {
    const size_t equals = pos[i].find('=');
    // Splits at the first '=', so "ID=a=b" sets the text "a=b", and "ID=" sets an empty text and
    // still ticks the field.
    const IPTCDialogFieldRow* row = equals == std::string::npos ? nullptr : FindTextRow(pos[i].substr(0, equals));
    // Leaves before the save below, so one bad argument means that OUT is not written, even if
    // earlier fields were already filled.
    if (!row) return sktool::Fail("not a text field's ID=VALUE: " + pos[i]);
    dialog->Edit(*row).text = pos[i].substr(equals + 1);
    dialog->m_padSettings.applyFlags[IPTCDataSetToFieldIndex(row->item, row->occurrence)] = true;
  }
  return dialog->SaveMetadataFileAt(&pos[1]) ? 0 : 1;
}
