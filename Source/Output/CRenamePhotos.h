// The portable logic of the Rename dialog: the preview lines (shared with the Copy
// dialog), the sequence check box's edit of the template, the control states, the
// snapshots and the Alt-key shortcut test. The window controller binds them to its
// controls. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CSKDoc;
class XMLDocument;

struct RenamePreview {
  std::string countLine;
  std::string examples[4];
};

// The count line and up to four example lines: photos 1 to 4 one by one; from five
// on, the first two, " ..." and the last. The global sequence is not changed.
void FillRenamePreview(CSKDoc* document, const std::vector<unsigned long>& cells, const std::string& renameTemplate,
                       RenamePreview& preview);

// The sequence check box: on inserts "{seqn}" at the selection (replacing it, and
// appending it when it still is missing); off removes every sequence variable.
// `selectionStart` and `selectionEnd` are byte offsets into `text`.
void SetSeqnVariableInEdit(bool on, std::string& text, size_t selectionStart, size_t selectionEnd);

// What the dialog's controls show for a template.
struct RenameControlState {
  bool sequenceChecked = false;
  bool setSequenceEnabled = false;
  bool sequenceTextSet = true;  // false: the sequence text stays as it is
  std::string sequenceText;
  bool okEnabled = true;
};
// `photoCount` photos; `noSequenceWarning` when every file has an extension of its own.
RenameControlState ComputeRenameControlState(const std::string& renameTemplate, size_t photoCount,
                                             bool noSequenceWarning);
// True when the photos' (and their companions') extensions are all different.
bool RenameNamesCannotCollide(CSKDoc* document, const std::vector<unsigned long>& cells);

// Snapshots: root "RenamePhotosSettings" with "RenameString".
bool WriteRenameSnapshot(XMLDocument& document, const std::string& renameTemplate);
// False (nothing read) for a document of another kind.
bool ReadRenameSnapshot(const XMLDocument& document, std::string& renameTemplate);

// The Alt-key shortcut: only after a rename from the dialog succeeded in this run.
bool& RenameJobSucceeded();
bool CanRenameWithLastSettings(const std::vector<unsigned long>& cells, const std::string& renameTemplate);
