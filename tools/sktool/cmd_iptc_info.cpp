// sktool iptc-info and stationery: IPTC Info and the Stationery Pad without a
// window, over real photos and the real preferences. The photos given form the
// contact sheet (in that order, all selected when there are two or more); the
// dialogs' questions take the answers given in order.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Browser/HeadlessSheet.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/ScopedProgramService.h"
#include "IPTCDialogs/CIPTCInfo.h"
#include "IPTCDialogs/CIPTCStationeryPad.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "KIV/KIV.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/XMPNamespaces.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "FolderSession.h"
#include "Sktool.h"
#include "Variables/CSequence.h"
#include "SktoolPreferenceServices.h"

namespace {

// Every question takes the next answer given; OK-only boxes print and answer OK.
class ScriptedBoxes : public AfxMessageBoxSeam {
 public:
  int AfxMessageBox(const std::string& text, int flags, int) override {
    std::string shown = text;
    for (char& c : shown)
      if (c == '\n') c = ' ';
    // The low four bits of the flags name the button set, so 0x24 gives 4, the Yes/No box. Set 0
    // has just an OK button; it is printed as a message and uses up no answer.
    const int buttons = flags & 0xF;
    if (buttons == 0) {
      std::printf("message: %s\n", shown.c_str());
      return 1;
    }
    int answer = buttons == 4 ? 7 : 2;  // unanswered: No, or Cancel
    if (!answers.empty()) {
      // An answer serves one question and is then gone. Once the queue is empty, the default of No
      // or Cancel applies.
      answer = answers.front();
      answers.pop_front();
    }
    std::printf("question: %s -> %s\n", shown.c_str(), answer == 6 ? "yes" : answer == 7 ? "no" : "cancel");
    return answer;
  }
  int DoModal(WindowHandle&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }

  // Button codes in the order given, 6 for yes, 7 for no and 2 for cancel, as ParseAnswer makes
  // them.
  std::deque<int> answers;
};

// The keys "held" for a press.
class HeldKeys : public AppNativeSeam {
 public:
  uint16_t ReadModifierWord() override { return word; }
  // Press sets this around a single handler call and puts it back to 0; left set, it would colour
  // the next press.
  uint16_t word = 0;
};

// The contact sheet: the photos given, in that order.
using ToolSheet = HeadlessSheet;

// Holds what both commands need for their whole run: the scripted boxes and keys, the sheet and
// the document behind it. It is made before the dialogs, so it outlives them, and its destructor
// takes the parts down in a fixed order.
struct Session {
  ScriptedBoxes boxes;
  HeldKeys keys;
  ToolSheet sheet;
  std::unique_ptr<CSKDoc> document;
  bool kivStarted = false;
  // Last, so that they are handed over before the constructor's body and taken back after the destructor's.
  ScopedProgramService<AfxMessageBoxSeam*> boxScope{&ProgramServices::messageBox, &boxes};
  ScopedProgramService<AppNativeSeam*> keyScope{&ProgramServices::native, &keys};

  // The preferences are loaded before the global sequence is set up; the destructor mirrors this
  // by saving the sequence before it ends the preferences.
  Session() {
    sktool::UseVariablesEngine();
    IPTCDialogsInstall();
    CPreferences::GetPreferences();
    CSequence::InitGlobalSequence();
  }
  ~Session() {
    // The document goes first, while the cache and the image library still run; the cache is then
    // shut down ahead of the library.
    document.reset();
    // Open passes this flag on to OpenFolderPhotos. It stays false when a command never opens
    // photos, as with "stationery show", and then there is no library to end.
    if (kivStarted) {
      SKCache::ShutdownCache();
      KIVTerminate();
    }
    CSequence::SaveGlobalSequence();
    CPreferences::TerminatePreferences();
  }
  ContactSheetViewRef View() { return sheet.Ref(); }

  // The photos of one folder as the sheet; false with `error` set otherwise.
  bool Open(const std::vector<std::string>& paths, std::string& error) {
    std::vector<unsigned long> cells;
    const bool opened = sktool::OpenFolderPhotos(paths, document, cells, kivStarted, error);
    // The sheet is given the document and cells before the result is looked at, so after a failed
    // opening too it matches what the session holds.
    sheet.Show(document.get(), cells);
    if (!opened) return false;
    // A single photo is shown without being selected here; a caller that needs it selected has to
    // do so itself.
    if (cells.size() >= 2) sheet.Select(cells);
    return true;
  }
};

// A button that is enabled but hidden counts as off, since it could not be clicked.
const char* OnOff(const CIPTCControl& control) { return control.enabled && control.shown ? "on" : "off"; }

void PrintState(const CIPTCInfo& dialog) {
  std::printf("%s\n", dialog.GetWindowTitle().c_str());
  std::printf("buttons: prev %s, save-prev %s, save-next %s, next %s, ok %s, paste %s; stationery \"%s\"\n",
              OnOff(dialog.m_prevButton), OnOff(dialog.m_saveAndPrevButton), OnOff(dialog.m_saveAndNextButton),
              OnOff(dialog.m_nextButton), OnOff(dialog.m_okButton), OnOff(dialog.m_pasteButton),
              dialog.m_copyFromStationeryButton.title.c_str());
}

// Gives the codes that ScriptedBoxes returns to the dialogs. An unknown word leaves `answer` as it
// was.
bool ParseAnswer(const std::string& text, int& answer) {
  if (text == "yes") answer = 6;
  else if (text == "no") answer = 7;
  else if (text == "cancel") answer = 2;
  else return false;
  return true;
}

// The values of repeated "--name VALUE" options in order.
std::vector<std::string> Options(const sktool::Args& args, const std::string& name) {
  std::vector<std::string> values;
  // The bound makes sure a value follows the name, and the inner ++i steps over that value, so it
  // is not looked at as an option in its turn.
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == name) values.push_back(args[++i]);
  return values;
}

// Gives null for an unknown identifier and also for a row without a text field. The callers that
// edit fields report both as an error, while PrintPad goes on to the row's kind.
CIPTCEditField* FieldByIdentifier(CIPTCBaseDialog& dialog, const std::string& identifier) {
  for (const IPTCDialogFieldRow& row : IPTCDialogFieldTable())
    if (row.edit && identifier == row.identifier) return &dialog.Edit(row);
  return nullptr;
}

// One press; false for an unknown button.
bool Press(CIPTCInfo& dialog, HeldKeys& keys, const std::string& button) {
  // Starts with no keys held, so the plain buttons get their ordinary meaning.
  keys.word = 0;
  if (button == "prev") dialog.OnBnClickedIptcPrevButton();
  else if (button == "next") dialog.OnBnClickedIptcNextButton();
  else if (button == "save-prev") dialog.OnBnClickedIptcSavePrevButton();
  else if (button == "save-next") dialog.OnBnClickedIptcSaveNextButton();
  else if (button == "save-upload") dialog.OnBnClickedIptcSaveUploadAndAdvanceButton();
  else if (button == "ok") dialog.OnBnClickedOk();
  else if (button == "cancel") dialog.OnBnClickedCancel();
  else if (button == "copy") dialog.OnBnClickedIptcCopyButton();
  else if (button == "paste") dialog.OnBnClickedIptcPasteButton();
  else if (button == "apply-stationery") dialog.OnBnClickedCopyFromStationery();
  else if (button == "copy-to-stationery" || button == "apply-to-selected" || button == "eval") {
    // These three names are presses of ordinary buttons with keys held: eval is OK with Option,
    // copy-to-stationery is the stationery button with Option, and apply-to-selected adds Control
    // and Command to that.
    keys.word = AppUtils::kOptionKeyBit;
    if (button == "apply-to-selected") keys.word |= AppUtils::kControlKeyBit | AppUtils::kCommandKeyBit;
    if (button == "eval") dialog.OnBnClickedOk();
    else dialog.OnBnClickedCopyFromStationery();
    keys.word = 0;
  } else {
    return false;
  }
  // No run loop is there to fire the dialog's timer, so its handler is called by hand after the
  // press and before the caller prints the state.
  dialog.OnTimer(kIPTCInfoTimerID);
  return true;
}

const char kInfoUsage[] =
    "usage: iptc-info FILE... [--start N] [--edit ID=VALUE]... [--answer yes|no|cancel]... --press BUTTON...";

}  // namespace

// Sorts the arguments into photos, presses, answers and edits, opens the photos as the sheet and
// begins the run at the chosen one. The dialog is initialised, edited and then pressed button by
// button, with its state printed in between, until the buttons run out or it closes.
SKTOOL_COMMAND(cmd_iptc_info, "iptc-info",
               "iptc-info FILE... [--start N] [--edit ID=VALUE]... [--answer yes|no|cancel]... --press BUTTON... "
               "-- IPTC Info without a window on the photos given (one folder; all selected when two or more), "
               "starting at photo N (1 first): the edits go into the fields, then each button is pressed (prev, "
               "next, save-prev, save-next, save-upload, ok, cancel, copy, paste, apply-stationery, "
               "copy-to-stationery, apply-to-selected, eval); the title and button states are printed at the "
               "start and after each press, the questions take the answers in order") {
  Session session;
  const sktool::Args files = sktool::Positional(args, {"--start", "--edit", "--answer", "--press"});
  std::vector<std::string> presses;
  bool inPress = false;
  // --press takes all the words up to the next option: "--press next ok --start 2" gives the
  // presses next and ok. For other options the value is stepped over as well, so the 2 is not
  // taken for a button.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--press") {
      inPress = true;
      continue;
    }
    if (args[i].rfind("--", 0) == 0) {
      inPress = false;
      if (args[i] != "--press") ++i;
      continue;
    }
    if (inPress) presses.push_back(args[i]);
  }
  std::vector<std::string> photos;
  // --press may take several words, so button names can turn up among the positional arguments. A
  // word equal to a pressed button is taken as the button and not as a photo.
  for (const std::string& file : files)
    if (std::find(presses.begin(), presses.end(), file) == presses.end()) photos.push_back(file);
  if (photos.empty()) return sktool::Fail(kInfoUsage);
  for (const std::string& text : Options(args, "--answer")) {
    int answer = 0;
    if (!ParseAnswer(text, answer)) return sktool::Fail("--answer takes yes, no or cancel");
    session.boxes.answers.push_back(answer);
  }
  size_t start = 1;
  if (std::string text; sktool::Option(args, "--start", text)) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // With three photos, 1 to 3 pass. The upper limit matters because the number is used as an
    // index into the sheet's cells below.
    if (text.empty() || *end || value < 1 || static_cast<size_t>(value) > photos.size())
      return sktool::Fail("--start takes 1 to the number of photos");
    start = static_cast<size_t>(value);
  }
  std::string error;
  if (!session.Open(photos, error)) return sktool::Fail(error);

  CIPTCInfo dialog(SettingsStore::Current());
  // Photos are counted from 1 and cells from 0, so --start 3 takes the cell at index 2.
  if (!dialog.BeginRun(session.document.get(), session.View(), nullptr,
                       static_cast<uint32_t>(session.sheet.Cells()[start - 1]))) {
    std::printf("not opened: the photo's IPTC cannot be updated\n");
    return 1;
  }
  dialog.OnInitDialog();
  // Called by hand once before the edits, as Press does after a button, so that the first printed
  // state comes after the timer's work.
  dialog.OnTimer(kIPTCInfoTimerID);
  for (const std::string& edit : Options(args, "--edit")) {
    // The text is split at the first '=', so the value may contain more; without any '=' the edit
    // is refused.
    const size_t equals = edit.find('=');
    CIPTCEditField* field = equals == std::string::npos ? nullptr : FieldByIdentifier(dialog, edit.substr(0, equals));
    if (!field) return sktool::Fail("--edit takes a text field's identifier=value: " + edit);
    field->text = edit.substr(equals + 1);
  }
  PrintState(dialog);
  for (const std::string& button : presses) {
    // A user cannot press a button that is off: saying so is the true outcome.
    if (button == "ok" && !(dialog.m_okButton.enabled && dialog.m_okButton.shown)) {
      std::printf("not pressed: ok is off, the photo's IPTC cannot be updated\n");
      // The same closing pair as at the normal end, OnDestroy before EndRun, since this return
      // leaves early.
      dialog.OnDestroy();
      dialog.EndRun();
      return 1;
    }
    if (!Press(dialog, session.keys, button)) return sktool::Fail("unknown button " + button);
    // A closed dialog takes no more presses, so the buttons still left on the command line are
    // ignored.
    if (dialog.m_modal.Ended()) {
      std::printf("closed: %s\n", dialog.m_modal.result == 1 ? "OK" : "Cancel");
      break;
    }
    PrintState(dialog);
  }
  dialog.OnDestroy();
  dialog.EndRun();
  // A save that was refused or failed said so in its box; the exit code says it too.
  return dialog.m_failedSaves == 0 ? 0 : 1;
}

namespace {

const char kPadUsage[] = "usage: stationery show | set ID=VALUE [--merge]... | apply FILE... [--answer yes|no|cancel]...";

// Row i of the table belongs to apply box i and merge box i, so the three must keep the same
// order. A text field is tried first, then the combo that fits the row's kind; group labels print
// nothing.
void PrintPad(CIPTCStationeryPad& pad) {
  const auto& rows = IPTCStationeryPadRows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const IPTCPadRow& row = rows[i];
    std::string value;
    if (CIPTCEditField* field = FieldByIdentifier(pad, row.identifier)) value = field->text;
    else if (row.kind == IPTCPadRowKind::ColorClass) value = pad.m_colorClassCombo.SelectedText();
    else if (row.kind == IPTCPadRowKind::Rating) value = pad.m_ratingCombo.SelectedText();
    else if (row.kind == IPTCPadRowKind::Tag) value = pad.m_tagCombo.SelectedText();
    else if (row.kind == IPTCPadRowKind::Date) value = pad.m_dateCombo.SelectedText();
    else if (row.kind == IPTCPadRowKind::GroupLabel) continue;
    // Line breaks become spaces so that a row stays on one line of output.
    for (char& c : value)
      if (c == '\n') c = ' ';
    // A row with a merge box prints as "[x] merge" or "[x] replace" before its identifier; other
    // rows leave that word out.
    std::printf("[%c]%s %s: %s\n", pad.m_applyBoxes[i].checked ? 'x' : ' ',
                row.merge == IPTCPadMerge::Box ? (pad.m_mergeBoxes[i].checked ? " merge" : " replace") : "",
                row.identifier, value.c_str());
  }
}

}  // namespace

// show and set work on a pad dialog and need no photos. apply opens photos and uses the stored pad
// record directly, without making a dialog.
SKTOOL_COMMAND(cmd_stationery, "stationery",
               "stationery show | set ID=VALUE [--merge]... | apply FILE... [--answer yes|no|cancel]...  -- the stored IPTC Stationery Pad "
               "without a window: its rows ([x] apply, merge or replace for list fields), typing values into "
               "rows (which ticks them; --merge ticks the merge box of the row before it) then OK, or Apply to "
               "Selected on the photos given (one folder) behind a window-less progress run; its questions take the "
               "answers in order") {
  if (args.empty()) return sktool::Fail(kPadUsage);
  Session session;
  const std::string& verb = args[0];
  if (verb == "show" || verb == "set") {
    CIPTCStationeryPad pad(SettingsStore::Current());
    pad.OnInitDialog();
    pad.OnTimer(kIPTCStationeryPadTimerID);
    if (verb == "show") {
      if (args.size() != 1) return sktool::Fail(kPadUsage);
      PrintPad(pad);
      return 0;
    }
    if (args.size() < 2) return sktool::Fail(kPadUsage);
    // Identifier of the row typed last, which a following --merge refers to; while it is empty,
    // --merge is refused.
    std::string last;
    for (size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "--merge") {
        CIPTCCheckField* merge = last.empty() ? nullptr : pad.MergeBox(last);
        if (!merge) return sktool::Fail("--merge follows ID=VALUE of a row with a merge box");
        merge->SetCheck(1);
        continue;
      }
      const size_t equals = args[i].find('=');
      CIPTCEditField* field =
          equals == std::string::npos ? nullptr : FieldByIdentifier(pad, args[i].substr(0, equals));
      if (!field) return sktool::Fail("set takes a text row's identifier=value: " + args[i]);
      last = args[i].substr(0, equals);
      field->text = args[i].substr(equals + 1);
      // Assigning the text does not tell the pad of the change, so the handler is called after it,
      // with the new text already in place; this is what ticks the row.
      pad.OnFieldChanged(field);
    }
    // Reached only when all the arguments were accepted: an unknown row further along returns
    // before OK is pressed.
    pad.OnBnClickedOk();
    return 0;
  }
  if (verb != "apply" || args.size() < 2) return sktool::Fail(kPadUsage);
  // Leaves out the verb, which would otherwise be taken for a photo.
  const sktool::Args applyArgs(args.begin() + 1, args.end());
  for (const std::string& text : Options(applyArgs, "--answer")) {
    int answer = 0;
    if (!ParseAnswer(text, answer)) return sktool::Fail("--answer takes yes, no or cancel");
    session.boxes.answers.push_back(answer);
  }
  const std::vector<std::string> photos = sktool::Positional(applyArgs, {"--answer"});
  if (photos.empty()) return sktool::Fail(kPadUsage);
  std::string error;
  if (!session.Open(photos, error)) return sktool::Fail(error);
  // Open selects from two photos upwards; applying works on the selection, so a single photo has
  // to be selected here.
  session.sheet.Select(session.sheet.Cells());
  IPTCRec pad;
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  // The flags are examined only if the pad could be loaded; a failed load and a pad with nothing
  // flagged end with the same message.
  if (!IPTC_XMP_Utils::LoadStationeryPad(&prefs, &pad) || !IPTCHasFlaggedFields(&pad))
    return sktool::Fail("the stored Stationery Pad has no fields set to apply");
  return ApplyStationeryToSelection(&prefs, session.View(), &pad) ? 0 : 1;
}
