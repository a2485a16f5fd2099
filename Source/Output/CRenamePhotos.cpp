/*
 * Turns a name template into preview lines and control states, and hands it to the rename job. The
 * free functions hold the rules and work on plain values; the dialog object feeds them the edit
 * field's text and copies their answers into its controls. Changes to the template or the sequence
 * end in UpdateControls, which recomputes everything from the text. The stored template behind
 * GetRenameString() is shared state: the dialog starts from it, SaveChanges writes it back, and
 * both the job and the shortcut read it. The shortcut also depends on a flag that a successful OK
 * sets.
 */
#include "Output/CRenamePhotos.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "Document/SKDocAccess.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/PathUtils.h"
#include "Foundation/XMLDocument.h"
#include "Output/RenamePhotosThread.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesOutputDialogs.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"

namespace {

constexpr char kSnapshotRoot[] = "RenamePhotosSettings";

// Searches from the start again after each erase, so an occurrence formed by joining the two
// remaining ends goes too. `what` must not be empty: an empty string is found every time and the
// loop would not end.
void RemoveAll(std::string& text, const std::string& what) {
  for (size_t at; (at = text.find(what)) != std::string::npos;) text.erase(at, what.size());
}

// Changes ASCII letters only; other bytes, such as those of UTF-8 characters, pass through
// unchanged.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

void FillRenamePreview(SettingsStore& store, CSKDoc* document, const std::vector<unsigned long>& cells,
                       const std::string& renameTemplate, RenamePreview& preview) {
  const size_t n = cells.size();
  // This early return leaves countLine as the caller set it, so the caller has to fill it
  // beforehand.
  if (!renameTemplate.empty() && renameTemplate[0] == '.') {
    for (std::string& line : preview.examples) line.clear();
    preview.examples[0] = "Filenames cannot begin with a period ( . )";
    return;
  }
  char line[2048];
  std::snprintf(line, sizeof line, "%d photo%s to rename:", static_cast<int>(n), n == 1 ? "" : "s");
  preview.countLine = line;
  CSequence sequence;
  CSequence::CopyGlobalSequence(&sequence, 0);
  CSequence::SetTotal(&sequence, static_cast<uint32_t>(n));
  for (size_t i = 0; i < 4; ++i) {
    std::string& example = preview.examples[i];
    example.clear();
    // The zero test must come first: n is unsigned, so n - 1 would wrap round to a huge value.
    if (n == 0 || i > n - 1) continue;
    // With 4 photos n - 1 is 3 and all four are listed; with 5 this slot becomes the dots and the
    // last slot shows photo 5 (k = 4).
    if (i == 2 && n - 1 > 3) {
      example = " ...";
      continue;
    }
    const size_t k = i == 3 ? n - 1 : i;
    const std::string oldName = SKDoc_ItemName(document, static_cast<uint32_t>(cells[k]));
    const uint32_t first = CSequence::GetNumber(&sequence);
    // The number is offset by the photo's position, as skipped photos count too: starting at 10,
    // the fifth photo is previewed with number 14 and index 5. The start number is put back
    // afterwards so that offsets don't add up from one example to the next.
    CSequence::SetNumber(&sequence, first + static_cast<uint32_t>(k));
    CSequence::SetIndex(&sequence, static_cast<uint32_t>(k + 1));
    std::string error;
    const std::string newName = BuildNewFileName(store, document, cells[k], &sequence, renameTemplate, error);
    CSequence::SetNumber(&sequence, first);
    std::snprintf(line, sizeof line, "%d.  \"%s\" will become \"%s\"", static_cast<int>(k + 1), oldName.c_str(),
                  newName.c_str());
    example = line;
  }
}

void SetSeqnVariableInEdit(bool on, std::string& text, size_t selectionStart, size_t selectionEnd) {
  if (on) {
    // Offsets past the end are clamped, and an end before the start becomes an empty selection, so
    // replace() can't throw for its position.
    selectionStart = std::min(selectionStart, text.size());
    selectionEnd = std::min(std::max(selectionEnd, selectionStart), text.size());
    text.replace(selectionStart, selectionEnd - selectionStart, "{seqn}");
    if (text.find("{seqn}") == std::string::npos) text += "{seqn}";
    return;
  }
  RemoveAll(text, "{seqn}");
  RemoveAll(text, "{sequence}");
  RemoveAll(text, "{auto}");
}

RenameControlState ComputeRenameControlState(const std::string& renameTemplate, size_t photoCount,
                                             bool noSequenceWarning) {
  RenameControlState state;
  // Without a per-photo variable all photos would get the same base name. That is fine for a
  // single photo, and for several when their extensions keep the names apart; otherwise OK is
  // disabled. A template with a per-photo variable other than a sequence one takes neither branch
  // and clears the sequence text.
  if (!HasPerPhotoVariable(renameTemplate)) {
    if (photoCount < 2) {
      state.sequenceText.clear();
    } else if (!noSequenceWarning) {
      state.sequenceText = "Please sequence or use another renaming variable.";
      state.okEnabled = false;
    } else {
      state.sequenceTextSet = false;
    }
  } else if (HasSequenceVariable(renameTemplate)) {
    state.sequenceChecked = true;
    state.setSequenceEnabled = true;
    state.sequenceText = "seqn = " + CSequence::GetGlobalSequenceString();
  }
  if (!renameTemplate.empty() && renameTemplate[0] == '.') state.okEnabled = false;
  if (renameTemplate.empty()) state.okEnabled = false;
  return state;
}

// Counts files and distinct extensions, ignoring ASCII case. A CR2 with a JPG companion gives 2
// and 2, so true; a.JPG and b.jpg give 1 and 2, so false. No photos gives true.
bool RenameNamesCannotCollide(CSKDoc* document, const std::vector<unsigned long>& cells) {
  std::unordered_map<std::string, int> extensions(100);
  size_t files = 0;
  for (unsigned long cell : cells) {
    const uint32_t item = static_cast<uint32_t>(cell);
    ++extensions[Lower(PathUtils::GetExtension(SKDoc_ItemName(document, item)))];
    ++files;
    if (SKDoc_ItemHasCompanion(document, item)) {
      ++extensions[Lower(PathUtils::GetExtension(SKDoc_GetCompanionPath(document, item)))];
      ++files;
    }
  }
  return extensions.size() >= files;
}

bool WriteRenameSnapshot(XMLDocument& document, const std::string& renameTemplate) {
  if (!document.NewDocument()) return false;
  xmlNodePtr root = document.CreateRootElement(kSnapshotRoot);
  return root && document.AddTextChild(root, "RenameString", renameTemplate);
}

bool ReadRenameSnapshot(const XMLDocument& document, std::string& renameTemplate) {
  xmlNodePtr root = document.GetRootElement();
  if (!root || document.GetNodeName(root) != kSnapshotRoot) return false;
  xmlNodePtr child = document.FindChild(root, "RenameString");
  // A matching root without the child still counts as read and empties the template.
  renameTemplate = child ? XMLDocument::GetContent(child) : std::string();
  return true;
}

bool& RenameJobSucceeded() {
  static bool succeeded = false;
  return succeeded;
}

// Stricter than the dialog for several photos: differing extensions are not enough here, a
// per-photo variable is required. With fewer than two, a fixed name will do if it is
// representable.
bool CanRenameWithLastSettings(const std::vector<unsigned long>& cells, const std::string& renameTemplate) {
  if (!RenameJobSucceeded()) return false;
  if (cells.size() < 2) return !renameTemplate.empty() && DiskUtils::IsRepresentableName(renameTemplate);
  return HasPerPhotoVariable(renameTemplate);
}

CRenamePhotos::CRenamePhotos(SettingsStore& store, OutputDialogHost* host, CSKDoc* document,
                             const std::vector<unsigned long>& cells, long singleCell)
    : m_store(store), m_host(host), m_document(document), m_cells(cells), m_singleCell(singleCell) {
  // Paired with the resume in the destructor, so the query stays paused for as long as this object
  // lives.
  SKDoc_PauseSpotlightSearchQuery(m_document);
}

CRenamePhotos::~CRenamePhotos() { SKDoc_ResumeSpotlightSearchQuery(m_document); }

void CRenamePhotos::OnInitDialog() {
  // Must precede UpdateControls, which uses the result. Once is enough, as the list of photos
  // stays the same while the dialog is open.
  m_noSequenceWarning = RenameNamesCannotCollide(m_document, m_cells);
  if (SKLogIsActiveFor(SKDebug::RENAME_STRING_LOGGING))
    SKLog("CRenamePhotos::OnInitDialog() setting rename text field string as: %s", GetRenameString().c_str());
  m_renameEdit.text = GetRenameString();
  m_renameEdit.focused = true;
  m_renameEdit.selStart = 0;
  m_renameEdit.selEnd = m_renameEdit.text.size();
  m_setSequenceButton.title = "Set {seqn} variable...";
  UpdateControls();
}

void CRenamePhotos::UpdateControls() {
  const std::string& text = m_renameEdit.text;
  const RenameControlState state = ComputeRenameControlState(text, m_cells.size(), m_noSequenceWarning);
  m_sequenceCheck.checked = state.sequenceChecked;
  m_setSequenceButton.enabled = state.setSequenceEnabled;
  if (state.sequenceTextSet) m_sequenceStatic.text = state.sequenceText;
  RenamePreview preview;
  // Seeded with the label's present text, because a template starting with a period leaves the
  // count line unfilled and the label would otherwise go blank.
  preview.countLine = m_numPhotosToRename.text;
  FillRenamePreview(m_store, m_document, m_cells, text, preview);
  m_numPhotosToRename.text = preview.countLine;
  for (size_t i = 0; i < 4; ++i) m_examples[i].text = preview.examples[i];
  m_okButton.enabled = !text.empty() && state.okEnabled;
}

void CRenamePhotos::SaveChanges() {
  // The shared string is set first because SaveRenameString is given only the preferences, not the
  // text.
  GetRenameString() = m_renameEdit.text;
  if (SKLogIsActiveFor(SKDebug::RENAME_STRING_LOGGING)) {
    SKLog("CRenamePhotos::SaveChanges() obtained rename string as: %s", GetRenameString().c_str());
    SKLog("CRenamePhotos::SaveChanges() saving rename string as: %s", GetRenameString().c_str());
  }
  SaveRenameString(CPreferences::GetPreferences());
  CSequence::SaveGlobalSequence();
}

void CRenamePhotos::OnBnClickedOk() {
  SaveChanges();
  m_lastJobCode = DoRenamePhotos(m_store, m_host->ParentWindow(), m_document, m_cells, GetRenameString());
  // Codes 0 and 1 count as success. From 2 up the dialog stays open with its timer running, so the
  // user can try again; the template has been stored by then either way.
  if (m_lastJobCode < 2) {
    RenameJobSucceeded() = true;
    m_host->StopTimer();
    m_host->EndDialog(true);
  }
}

void CRenamePhotos::OnCancel() {
  m_host->StopTimer();
  m_host->EndDialog(false);
}

void CRenamePhotos::OnBnClickedCloseButton() {
  // Unlike Cancel, Close keeps the template and the sequence, yet it ends the dialog with false
  // since nothing was renamed.
  SaveChanges();
  m_host->StopTimer();
  m_host->EndDialog(false);
}

void CRenamePhotos::OnBnClickedJob() { m_host->RunUserClientVariables(); }

void CRenamePhotos::OnBnClickedSequenceCheck() {
  OutputText& field = m_renameEdit;
  // Taken before the edit, since the caret is placed from it: 6 is the length of "{seqn}", so
  // "IMG_" with the caret at 4 becomes "IMG_{seqn}" with the caret at 10. The check box must
  // already hold its new state when this is called.
  const size_t start = std::min(field.selStart, field.text.size());
  SetSeqnVariableInEdit(m_sequenceCheck.checked, field.text, start, field.selEnd);
  field.selStart = field.selEnd = m_sequenceCheck.checked ? std::min(start + 6, field.text.size()) : field.text.size();
  UpdateControls();
}

void CRenamePhotos::OnSetSequenceButton(bool optionDown) {
  if (optionDown)
    CSequence::ResetSequence(nullptr);
  else
    m_host->RunSetSequence();
  UpdateControls();
}

void CRenamePhotos::OnTimer(bool optionDown) {
  // Called repeatedly, so the title is touched only when the key's state changes. The flag starts
  // false, matching the title OnInitDialog sets.
  if (optionDown == m_optionTitleShown) return;
  m_optionTitleShown = optionDown;
  m_setSequenceButton.title = optionDown ? "Reset {seqn} variable" : "Set {seqn} variable...";
}

bool CRenamePhotos::WriteSnapshot(XMLDocument& document) const { return WriteRenameSnapshot(document, m_renameEdit.text); }

bool CRenamePhotos::ReadSnapshot(const XMLDocument& document) {
  if (!ReadRenameSnapshot(document, m_renameEdit.text)) return true;
  // The old offsets belong to the replaced text and could lie beyond the new one.
  m_renameEdit.selStart = m_renameEdit.selEnd = m_renameEdit.text.size();
  UpdateControls();
  return true;
}

bool CRenamePhotos::RunWithLastSettings(SettingsStore& store, WindowHandle* parent, CSKDoc* document,
                                        const std::vector<unsigned long>& cells, bool optionDown) {
  if (!optionDown || cells.empty()) return false;
  const std::string& renameTemplate = GetRenameString();
  // The job starts only if the template qualifies, so false means either that nothing ran or that
  // the job ended with code 2 or more.
  return CanRenameWithLastSettings(cells, renameTemplate) &&
         DoRenamePhotos(store, parent, document, cells, renameTemplate) < 2;
}
