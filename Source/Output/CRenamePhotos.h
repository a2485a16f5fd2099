// The portable logic of the Rename dialog: the preview lines (shared with the Copy
// dialog), the sequence check box's edit of the template, the control states, the
// snapshots, the Alt-key shortcut and the dialog object over value controls. The
// window controller binds them to its widgets. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/AppHandles.h"
#include "Output/OutputDialogControls.h"

class CSKDoc;
class SettingsStore;
class XMLDocument;

struct RenamePreview {
  std::string countLine;
  std::string examples[4];
};

// The count line and up to four example lines: photos 1 to 4 one by one; from five
// on, the first two, " ..." and the last, named by the store's settings. The global
// sequence is not changed.
void FillRenamePreview(SettingsStore& store, CSKDoc* document, const std::vector<unsigned long>& cells,
                       const std::string& renameTemplate, RenamePreview& preview);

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

// The Rename dialog's portable half over the value controls its window binds.
class CRenamePhotos {
 public:
  // `cells` are the photos (document cells); `singleCell` is -1 for the selection.
  // The examples and the rename follow the store's settings.
  CRenamePhotos(SettingsStore& store, OutputDialogHost* host, CSKDoc* document, const std::vector<unsigned long>& cells,
                long singleCell);
  ~CRenamePhotos();
  CRenamePhotos(const CRenamePhotos&) = delete;
  CRenamePhotos& operator=(const CRenamePhotos&) = delete;

  void OnInitDialog();
  void UpdateControls();
  void SaveChanges();
  void OnBnClickedOk();
  void OnCancel();
  void OnBnClickedCloseButton();
  void OnBnClickedJob();
  void OnBnClickedSequenceCheck();
  void OnSetSequenceButton(bool optionDown);
  void OnTimer(bool optionDown);
  bool WriteSnapshot(XMLDocument& document) const;
  bool ReadSnapshot(const XMLDocument& document);

  // The Alt-key shortcut: renames at once with the stored template when it still
  // qualifies. True when it ran and succeeded.
  static bool RunWithLastSettings(SettingsStore& store, WindowHandle* parent, CSKDoc* document,
                                  const std::vector<unsigned long>& cells, bool optionDown);

  static const char* WindowPositionName() { return "RenamePhotos"; }
  static const char* SnapshotFolder() { return "RenameDialogSettings"; }

  OutputButton m_sequenceCheck;
  OutputText m_sequenceStatic;
  OutputText m_renameEdit;
  OutputButton m_setSequenceButton;
  OutputText m_numPhotosToRename;
  OutputText m_examples[4];
  OutputButton m_okButton;

  const std::vector<unsigned long>& Cells() const { return m_cells; }
  long SingleCell() const { return m_singleCell; }
  // The result of the last rename OK ran (-1: none ran).
  int LastJobCode() const { return m_lastJobCode; }

 private:
  SettingsStore& m_store;
  OutputDialogHost* m_host;
  CSKDoc* m_document;
  std::vector<unsigned long> m_cells;
  long m_singleCell;
  bool m_optionTitleShown = false;
  bool m_noSequenceWarning = false;
  int m_lastJobCode = -1;
};
