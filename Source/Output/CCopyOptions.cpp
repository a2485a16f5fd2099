/*
 * Holds the state and decisions of the copy and move dialog as plain control values, and leaves
 * windows, choosers and message boxes to an OutputDialogHost. OnInitDialog fills the controls from
 * the stored settings, and the handlers that change a choice finish with UpdateControls, which
 * derives titles, visibility and whether OK is allowed. OnBnClickedOk goes through SaveChanges,
 * asks for a folder where the destination type needs one, and runs the job. Snapshots carry the
 * same controls through XML, and RunWithLastSettings starts the job from stored settings without a
 * dialog.
 */
#include "Output/CCopyOptions.h"

#include <algorithm>

#include "Document/SKDocAccess.h"
#include "Foundation/AppUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/SKLog.h"
#include "Foundation/XMLDocument.h"
#include "Output/CRenamePhotos.h"
#include "Output/CopyOptionsSettings.h"
#include "Output/CopyPhotosThread.h"
#include "Settings/CPreferences.h"
#include "Settings/DiskUtilsChoosers.h"
#include "Settings/SettingsGroupsTable.h"
#include "Settings/SettingsTransferSteps.h"
#include "Settings/PreferencesOutputDialogs.h"
#include "Settings/SettingsStore.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"

namespace {

constexpr char kSnapshotRoot[] = "CopyOptionsSettings";
constexpr char kChoosePrompt[] = "Please select the destination folder for copying:";
constexpr char kSetSequenceTitle[] = "Set {seqn} variable...";
constexpr char kResetSequenceTitle[] = "Reset {seqn} variable";

bool RenameLogging() { return SKLogIsActiveFor(SKDebug::RENAME_STRING_LOGGING); }

bool StartsWithPeriod(const std::string& text) { return !text.empty() && text[0] == '.'; }

// Widens the items to unsigned long, the element type the rename functions are given.
std::vector<unsigned long> AsCells(const std::vector<uint32_t>& items) { return {items.begin(), items.end()}; }

// Cleans a folder template in place, keeping the caret where it was when the
// length did not change (the usual case: one character replaced).
void SanitizeTemplateField(OutputText& field) {
  std::string text = field.text;
  SanitizeFileNameTemplate(text, '-');
  if (text == field.text) return;
  const bool sameLength = text.size() == field.text.size();
  field.text = text;
  // The old offsets may lie past the end of a text that became shorter, so the caret goes to the
  // end instead.
  if (!sameLength) field.selStart = field.selEnd = text.size();
}

void AddInt(XMLDocument& document, xmlNodePtr root, const char* name, int value) {
  document.AddTextChild(root, name, std::to_string(value));
}

// Writes value only after the entry was found and read, so on false the caller's own default is
// still in place.
bool ReadInt(const XMLDocument& document, xmlNodePtr root, const char* name, int& value) {
  xmlNodePtr child = document.FindChild(root, name);
  if (!child) return false;
  int32_t read = 0;
  if (!XMLDocument::GetInt(child, read)) return false;
  value = read;
  return true;
}

// `missing` settles an entry that is absent or unreadable: true checks the box, false leaves it as
// it was, which is not the same as unchecking it.
void ReadCheck(const XMLDocument& document, xmlNodePtr root, const char* name, OutputButton& box, bool missing) {
  int value = 0;
  if (ReadInt(document, root, name, value))
    box.checked = value != 0;
  else if (missing)
    box.checked = true;
}

void ReadText(const XMLDocument& document, xmlNodePtr root, const char* name, OutputText& field) {
  // An absent entry keeps both the text and the selection of the field.
  if (xmlNodePtr child = document.FindChild(root, name)) {
    field.text = XMLDocument::GetContent(child);
    field.selStart = field.selEnd = field.text.size();
  }
}

}  // namespace

CCopyOptions::CCopyOptions(SettingsStore& store, OutputDialogHost* host, CSKDoc* document,
                           const std::vector<uint32_t>& items, long singleCell)
    : m_store(store),
      m_host(host),
      m_document(document),
      m_items(items),
      m_singleCell(singleCell),
      m_settings(store.copy),
      m_prefs(KIVPrefs::Of(store)) {
  // Paired with the resume in the destructor, so the document's search query rests for as long as
  // this object lives, however the dialog ends.
  SKDoc_PauseSpotlightSearchQuery(m_document);
}

CCopyOptions::~CCopyOptions() { SKDoc_ResumeSpotlightSearchQuery(m_document); }

// Reduces a stored option to one that has a meaning for these items: 0 unless the document
// combines RAW and JPEG and at least one item has a companion. A stored 2 over photos without
// companions gives 0. hasCompanion may be null; otherwise it reports the companions found even
// when the result is 0 for another reason.
int CCopyOptions::ClampRawPlusJpegOption(CSKDoc* document, const std::vector<uint32_t>& items, int option,
                                         bool* hasCompanion) {
  bool any = false;
  for (uint32_t item : items)
    if (SKDoc_ItemHasCompanion(document, item)) {
      any = true;
      break;
    }
  if (hasCompanion) *hasCompanion = any;
  if (!SKDoc_CombinesRawPlusJPEG(document) || option == 0 || !any) return 0;
  return option;
}

void CCopyOptions::OnInitDialog() {
  const CopyOptionsSettings stored = LoadCopyOptionsSettings(CPreferences::GetPreferences());
  const int type = stored.destinationType;
  // A stored type outside 0 to 3 becomes 3, the choice that asks for a folder when OK is pressed.
  m_destinationType.index = type < 0 || type > 3 ? 3 : type;
  m_copyWAVFilesCheck.checked = m_settings.copyWaveFiles != 0;
  // Asked once here and kept, because UpdateControls needs the answer each time it judges a name
  // without a per-photo variable.
  m_namesCannotCollide = RenameNamesCannotCollide(m_document, AsCells(m_items));
  m_rawPlusJpegOption =
      ClampRawPlusJpegOption(m_document, m_items, m_settings.copyRawPlusJPEGOptions, &m_hasCompanion);
  m_rawPlusJpegCombo.index = m_rawPlusJpegOption;
  if (RenameLogging())
    SKLog("CCopyOptions::OnInitDialog() using rename string as: %s", GetRenameString().c_str());
  m_renameEdit.text = GetRenameString();
  m_renameCopiedPhotosCheck.checked = stored.rename;
  if (m_renameCopiedPhotosCheck.checked) {
    m_renameEdit.focused = true;
    m_renameEdit.selStart = 0;
    m_renameEdit.selEnd = m_renameEdit.text.size();
  }
  m_applyStationeryCheck.checked = stored.applyIPTC;
  m_clearMoveCheck.checked = stored.clearMove;
  // The clear setting wins over the stored check: with both stored as true the dialog opens with
  // Move unchecked, and the user has to choose it again. Overwrite below follows the same rule.
  m_movePhotosCheck.checked = !m_clearMoveCheck.checked && stored.move;
  m_clearOverwriteCheck.checked = stored.clearOverwrite;
  m_overwritePhotosCheck.checked = !m_clearOverwriteCheck.checked && stored.overwrite;
  m_openDestinationCheck.checked = stored.openDestination;
  m_createSubfolderEdit.text = stored.subfolderTemplate;
  m_copyToFolderPathEdit.text = stored.parentFolder;
  m_copyToFolderEdit.text = stored.folderTemplate;
  m_setSequenceButton.title = kSetSequenceTitle;
  // Must come last, as it reads the controls together with m_hasCompanion and
  // m_namesCannotCollide, all set above.
  UpdateControls();
}

// Derives the whole look of the dialog from the current control values, so it can be called after
// any change. okEnabled starts true and the tests can only clear it, so one failed condition is
// enough to block OK, and the button is set once at the end.
void CCopyOptions::UpdateControls() {
  const bool move = m_movePhotosCheck.checked;
  m_okButton.title = move ? "Move" : "Copy";
  m_windowTitle = move ? "Move Options" : "Copy Options";
  m_copyToFolderPathEdit.enabled = false;
  bool okEnabled = true;

  if (SKDoc_CombinesRawPlusJPEG(m_document) && m_hasCompanion) {
    m_rawPlusJpegCombo.enabled = true;
  } else {
    // With nothing to choose, the combo is set back to the option in force, so it cannot show a
    // choice that would have no effect.
    m_rawPlusJpegCombo.enabled = false;
    m_rawPlusJpegCombo.index = m_rawPlusJpegOption;
  }

  const bool rename = m_renameCopiedPhotosCheck.checked;
  m_renameEdit.shown = m_sequenceCheck.shown = m_numPhotosToRename.shown = rename;
  for (OutputText& example : m_examples) example.shown = rename;
  m_renameEdit.enabled = rename;
  if (rename) {
    const std::string& text = m_renameEdit.text;
    bool sequenceShown = false;
    if (HasPerPhotoVariable(text)) {
      sequenceShown = HasSequenceVariable(text);
      m_sequenceCheck.checked = sequenceShown;
      m_pleaseUseSequenceStatic.shown = false;
    } else {
      // Without a per-photo variable all photos would get the same name. One photo may have a
      // fixed name; two or more block OK and show the warning, unless the names were found unable
      // to collide.
      const bool warn = m_items.size() >= 2 && !m_namesCannotCollide;
      m_pleaseUseSequenceStatic.shown = warn;
      if (warn) okEnabled = false;
      // The sequence box follows the text and not the other way round: a name without per-photo
      // variables cannot contain the sequence, so the check is removed.
      m_sequenceCheck.checked = false;
    }
    m_setSequenceButton.shown = m_sequenceStatic.shown = sequenceShown;
    if (sequenceShown) m_sequenceStatic.text = "seqn = " + CSequence::GetGlobalSequenceString();
    // Tested in both cases above, since a name that starts with a period is refused even when it
    // holds a per-photo variable.
    if (text.empty() || StartsWithPeriod(text)) okEnabled = false;
    RenamePreview preview;
    // The count line goes into the preview and comes back, so it keeps its present text if
    // FillRenamePreview leaves it alone.
    preview.countLine = m_numPhotosToRename.text;
    FillRenamePreview(m_store, m_document, AsCells(m_items), text, preview);
    m_numPhotosToRename.text = preview.countLine;
    for (size_t i = 0; i < 4; ++i) m_examples[i].text = preview.examples[i];
  } else {
    m_sequenceStatic.shown = m_setSequenceButton.shown = m_pleaseUseSequenceStatic.shown = false;
  }

  // A destination given in advance locks the destination controls. The tests for an empty
  // subfolder or parent folder are then skipped, as those fields do not decide where the photos
  // go.
  if (!m_predefinedDestination.empty()) {
    for (OutputControl& radio : m_destinationRadios) radio.enabled = false;
    m_createSubfolderEdit.enabled = m_copyToFolderEdit.enabled = false;
    m_copyToFolderButton.enabled = false;
  } else {
    for (OutputControl& radio : m_destinationRadios) radio.enabled = true;
    const int type = m_destinationType.index;
    m_createSubfolderEdit.enabled = type == 1;
    m_copyToFolderButton.enabled = m_copyToFolderEdit.enabled = type == 2;
    m_openDestinationCheck.enabled = type != 0;
    if (type == 1 && m_createSubfolderEdit.text.empty()) okEnabled = false;
    // Type 2 needs the parent folder only; the folder template beside it may stay empty.
    if (type == 2 && m_copyToFolderPathEdit.text.empty()) okEnabled = false;
  }
  SanitizeTemplateField(m_createSubfolderEdit);
  SanitizeTemplateField(m_copyToFolderEdit);
  m_okButton.enabled = okEnabled;
}

// Writes the controls back to the settings. The stationery test comes before the first write, so
// false means that nothing was stored and the dialog should stay open.
bool CCopyOptions::SaveChanges() {
  if (m_applyStationeryCheck.checked && !StationeryPadUsable(&m_prefs)) {
    m_host->MessageBox(kEmptyPadMessage);
    return false;
  }
  if (m_renameCopiedPhotosCheck.checked) {
    // Assigns to the shared rename string itself, so the job started later sees the new name.
    // Writing it to the preferences is a separate step, done by SaveRenameString on OK.
    GetRenameString() = m_renameEdit.text;
    if (RenameLogging())
      SKLog("CCopyOptions::SaveChanges() obtained rename string as: %s", GetRenameString().c_str());
  }
  // The option is stored only when the user could choose it. Otherwise the combo shows the reduced
  // 0, and saving that would wipe out a stored 2 just because the present photos have no
  // companions.
  if (SKDoc_CombinesRawPlusJPEG(m_document) && m_hasCompanion)
    m_settings.copyRawPlusJPEGOptions = m_rawPlusJpegCombo.index;
  m_rawPlusJpegOption = m_rawPlusJpegCombo.index;
  m_settings.copyWaveFiles = m_copyWAVFilesCheck.checked ? 1 : 0;
  CopyOptionsSettings chosen;
  chosen.openDestination = m_openDestinationCheck.checked;
  chosen.applyIPTC = m_applyStationeryCheck.checked;
  chosen.move = m_movePhotosCheck.checked;
  chosen.clearMove = m_clearMoveCheck.checked;
  chosen.overwrite = m_overwritePhotosCheck.checked;
  chosen.clearOverwrite = m_clearOverwriteCheck.checked;
  chosen.rename = m_renameCopiedPhotosCheck.checked;
  chosen.subfolderTemplate = m_createSubfolderEdit.text;
  chosen.parentFolder = m_copyToFolderPathEdit.text;
  chosen.folderTemplate = m_copyToFolderEdit.text;
  chosen.destinationType = m_destinationType.index;
  // Unlike the rename string, these choices reach the preferences at once, so they remain even if
  // the folder chooser is cancelled or the job fails afterwards.
  SaveCopyOptionsSettings(CPreferences::GetPreferences(), chosen);
  return true;
}

void CCopyOptions::OnBnClickedOk() {
  if (!SaveChanges()) return;
  CPreferences* preferences = CPreferences::GetPreferences();
  // Type 3 asks on every OK and starts from the folder chosen last. Cancelling the chooser returns
  // to the open dialog without starting a job.
  if (m_destinationType.index == 3) {
    std::string folder = LoadCopyOptionsSettings(preferences).lastDestination;
    if (!m_host->ChooseFolder(folder, kChoosePrompt, "{50ECCB9E-85A0-4A46-AC59-74487F9D67FB}")) return;
    // Stored before the job starts, because the call below has no argument for this folder.
    StoreCopyLastDestination(preferences, folder);
  }
  if (m_renameCopiedPhotosCheck.checked) {
    if (RenameLogging())
      SKLog("CCopyOptions::OnBnClickedOk() saving rename string as: %s", GetRenameString().c_str());
    SaveRenameString(preferences);
  }
  CSequence::SaveGlobalSequence();
  CopyDestinations destinations;
  m_lastJobCode = RunCopyPhotosJob(m_settings, m_prefs, m_host->ParentWindow(), m_document, m_rawPlusJpegOption,
                                   m_singleCell, m_items, m_predefinedDestination, &destinations);
  // Code 0 means success and is the only result that closes the dialog. With any other code the
  // message is shown and the dialog stays open, so the user can change something and try again.
  if (m_lastJobCode == 0) {
    m_host->StopTimer();
    m_host->EndDialog(true);
    return;
  }
  m_host->MessageBox("There were error(s) during the copy/move operation.");
}

void CCopyOptions::OnCancel() {
  m_host->StopTimer();
  m_host->EndDialog(false);
}

// Close keeps the choices without copying anything, whereas Cancel leaves the stored settings
// alone.
void CCopyOptions::OnBnClickedCloseButton() {
  SaveChanges();
  m_host->StopTimer();
  m_host->EndDialog(false);
}

void CCopyOptions::OnBnClickedJob() { m_host->RunUserClientVariables(); }
void CCopyOptions::OnBnClickedStationeryPad() { m_host->RunStationeryPad(); }

void CCopyOptions::OnBnClickedSequenceCheck() {
  OutputText& field = m_renameEdit;
  // The remembered selection may lie past the end of a text that has become shorter, so the start
  // is limited to its length.
  const size_t start = std::min(field.selStart, field.text.size());
  SetSeqnVariableInEdit(m_sequenceCheck.checked, field.text, start, field.selEnd);
  // "{seqn}" has six characters, so after an insertion at offset 4 the caret stands at 10, right
  // behind the variable. After a removal it goes to the end of the text.
  field.selStart = field.selEnd = m_sequenceCheck.checked ? start + 6 : field.text.size();
  UpdateControls();
}

// With the option key down the click resets the sequence, which matches the title OnTimer gives
// the button. Either way the refresh is needed, since the sequence value and the example names
// shown depend on it.
void CCopyOptions::OnBnClickedSetSequenceVariableButton(bool optionDown) {
  if (optionDown)
    CSequence::ResetSequence(nullptr);
  else
    m_host->RunSetSequence();
  UpdateControls();
}

void CCopyOptions::OnBnClickedRenameCopiedPhotosCheck() {
  if (m_renameCopiedPhotosCheck.checked) {
    // Selects the whole name, as on opening, so that typing replaces it.
    m_renameEdit.focused = true;
    m_renameEdit.selStart = 0;
    m_renameEdit.selEnd = m_renameEdit.text.size();
  }
  UpdateControls();
}

void CCopyOptions::OnBnClickedDestinationControl() {
  if (m_destinationType.index == 1) m_createSubfolderEdit.focused = true;
  if (m_destinationType.index == 2) m_copyToFolderEdit.focused = true;
  UpdateControls();
}

void CCopyOptions::OnBnClickedPickDestination() {
  std::string folder = m_copyToFolderPathEdit.text;
  if (m_host->ChooseFolder(folder, kChoosePrompt, "{6A785898-4E46-4564-B8F9-3C244DF055F4}"))
    m_copyToFolderPathEdit.text = folder;
  // Needed because choosing the parent folder may be what allows OK for type 2. A cancelled
  // chooser leaves the path as it was.
  UpdateControls();
}

void CCopyOptions::OnTimer(bool optionDown) {
  // Timer ticks repeat, so the title is set only when the key state differs from the one shown
  // last.
  if (optionDown == m_resetShown) return;
  m_resetShown = optionDown;
  m_setSequenceButton.title = optionDown ? kResetSequenceTitle : kSetSequenceTitle;
}

// Writes the controls as they stand, saved or not, and stores nothing in the preferences. Fields
// that the current choices make irrelevant are left out, and ReadSnapshot uses the same
// conditions.
bool CCopyOptions::WriteSnapshot(XMLDocument& document) const {
  if (!document.NewDocument()) return false;
  xmlNodePtr root = document.CreateRootElement(kSnapshotRoot);
  if (!root) return false;
  AddInt(document, root, "RawPlusJpegOptions", m_rawPlusJpegCombo.index);
  AddInt(document, root, "ApplyIptcCheckbox", m_applyStationeryCheck.checked);
  AddInt(document, root, "MovePhotosCheckbox", m_movePhotosCheck.checked);
  AddInt(document, root, "ClearMoveSetting", m_clearMoveCheck.checked);
  AddInt(document, root, "OverwritePhotosCheckbox", m_overwritePhotosCheck.checked);
  AddInt(document, root, "ClearOverwriteSetting", m_clearOverwriteCheck.checked);
  AddInt(document, root, "CopyWavFilesCheckbox", m_copyWAVFilesCheck.checked);
  AddInt(document, root, "RenamePhotosCheckbox", m_renameCopiedPhotosCheck.checked);
  AddInt(document, root, "OpenDestinationCheckbox", m_openDestinationCheck.checked);
  if (m_renameCopiedPhotosCheck.checked) {
    document.AddTextChild(root, "RenameString", m_renameEdit.text);
    AddInt(document, root, "RenameSequenceCheck", m_sequenceCheck.checked);
  }
  // A negative index means that no destination is selected; it is written as 3, which ReadSnapshot
  // accepts.
  const int type = m_destinationType.index < 0 ? 3 : m_destinationType.index;
  AddInt(document, root, "DestinationType", type);
  if (type == 2) {
    document.AddTextChild(root, "CopyToFolderRootPath", m_copyToFolderPathEdit.text);
    document.AddTextChild(root, "CopyToFolderPath", m_copyToFolderEdit.text);
  }
  if (type == 1) document.AddTextChild(root, "CreateSubfolderPath", m_createSubfolderEdit.text);
  return true;
}

// Refuses a foreign root before any control is touched. After that, an entry that is not there
// mostly leaves its control alone, so the result can depend on what the dialog showed before.
bool CCopyOptions::ReadSnapshot(const XMLDocument& document) {
  xmlNodePtr root = document.GetRootElement();
  if (!root || document.GetNodeName(root) != kSnapshotRoot) return false;
  ReadInt(document, root, "RawPlusJpegOptions", m_rawPlusJpegCombo.index);
  ReadCheck(document, root, "ApplyIptcCheckbox", m_applyStationeryCheck, false);
  ReadCheck(document, root, "MovePhotosCheckbox", m_movePhotosCheck, false);
  // The two clear settings count as checked when their entry is absent, unlike the other boxes,
  // which then keep their state.
  ReadCheck(document, root, "ClearMoveSetting", m_clearMoveCheck, true);
  ReadCheck(document, root, "OverwritePhotosCheckbox", m_overwritePhotosCheck, false);
  ReadCheck(document, root, "ClearOverwriteSetting", m_clearOverwriteCheck, true);
  ReadCheck(document, root, "CopyWavFilesCheckbox", m_copyWAVFilesCheck, false);
  ReadCheck(document, root, "RenamePhotosCheckbox", m_renameCopiedPhotosCheck, false);
  // The rename check has to be read first, since the name and the sequence check are taken only
  // while renaming is on.
  if (m_renameCopiedPhotosCheck.checked) {
    ReadText(document, root, "RenameString", m_renameEdit);
    ReadCheck(document, root, "RenameSequenceCheck", m_sequenceCheck, false);
  }
  int type = 3;
  // A missing, unreadable or out-of-range type becomes 3, so the index is always one of the four
  // destinations: a stored 7 ends as 3.
  if (!ReadInt(document, root, "DestinationType", type) || type < 0 || type > 3) type = 3;
  m_destinationType.index = type;
  if (type == 2) {
    ReadText(document, root, "CopyToFolderRootPath", m_copyToFolderPathEdit);
    ReadText(document, root, "CopyToFolderPath", m_copyToFolderEdit);
  }
  if (type == 1) ReadText(document, root, "CreateSubfolderPath", m_createSubfolderEdit);
  ReadCheck(document, root, "OpenDestinationCheckbox", m_openDestinationCheck, false);
  // Brings titles, visibility and the OK state in line with the values just read, which the reads
  // themselves do not do.
  UpdateControls();
  return true;
}

// Runs the job at once when the option key is down, there are items and the last settings allow
// it. False stands both for a job that was not started and for one that ended with an error, so
// the caller cannot tell them apart.
bool CCopyOptions::RunWithLastSettings(SettingsStore& store, WindowHandle* parent, CSKDoc* document,
                                       const std::vector<uint32_t>& items, long singleCell, bool optionDown) {
  KIVPrefs& prefs = KIVPrefs::Of(store);
  if (!optionDown || items.empty() || !CanCopyWithLastSettings(&prefs)) return false;
  const CopySettings& settings = store.copy;
  // Reduced in the same way as in OnInitDialog, so a stored option acts here as it would through
  // the dialog; the stored value itself is not changed.
  const int option = ClampRawPlusJpegOption(document, items, settings.copyRawPlusJPEGOptions, nullptr);
  CopyDestinations destinations;
  return RunCopyPhotosJob(settings, prefs, parent, document, option, singleCell, items, "", &destinations) == 0;
}

void OutputDialogHost::MessageBox(const std::string& text) { AppUtils::MessageBox(text.c_str(), MB_OK, 0); }

bool OutputDialogHost::ChooseFolder(std::string& path, const std::string& prompt, const std::string& key) {
  return DiskUtils::ChooseFolder(path, prompt, key, true);
}

bool OutputDialogHost::IsOptionKeyDown() { return AppUtils::IsOptionKeyDown(); }

void OutputDialogHost::RunStationeryPad() { AppUtils::RunStationeryPad(nullptr, 0); }

void InstallCopyOptionsPreferencesTransfer() {
  RegisterSettingsTable(CopyOptionsSettingsTable(), kSettingsGroupCopyOptions);
}
