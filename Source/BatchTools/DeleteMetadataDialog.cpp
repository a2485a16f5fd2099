#include "BatchTools/DeleteMetadataDialog.h"

#include "Document/SKDocAccess.h"
#include "Settings/CPreferences.h"

const char* const kDeleteMetadataKeys[kDeleteKindCount] = {
    "DeleteMetadataExif",          "DeleteMetadataIPTC",       "DeleteMetadataXMP", "DeleteMetadataTIFFImageDesc",
    "DeleteMetadataTIFFArtist",    "DeleteMetadataICC",        "DeleteMetadataPrefs"};

DeleteMetadataWorker::DeleteMetadataWorker(CSKDoc* document, std::vector<uint32_t> cells,
                                           const DeleteMetadataFlags& flags)
    : BatchCellWorker(document, std::move(cells), KIVPrefs::GetGlobalKIVPrefs()), m_flags(flags) {}

bool DeleteMetadataWorker::DoCell(uint32_t cell) {
  if (SKDoc_ItemIsAProxy(&m_prefs, m_document, cell)) return true;
  if (!BatchCanModifyItem(m_document, cell)) return false;
  const DeleteMetadataFlags& f = m_flags;
  return SKDoc_DeleteItemMetadata(&m_prefs, m_document, cell, f[kDeleteExif], f[kDeleteIPTC], f[kDeleteXMP],
                                  f[kDeleteTIFFImageDesc], f[kDeleteTIFFArtist], f[kDeleteICC], f[kDeletePrefs]);
}

void DeleteMetadataDialog::OnInitDialog() {
  CPreferences* preferences = CPreferences::GetPreferences();
  for (int i = 0; i < kDeleteKindCount; ++i) m_checks[i].checked = preferences->GetBool(kDeleteMetadataKeys[i], false);
  OnBnClickedOnADeleteCheck();
}

void DeleteMetadataDialog::OnBnClickedOnADeleteCheck() {
  bool any = false;
  for (const OutputButton& check : m_checks) any = any || check.checked;
  m_okButton.enabled = any;
}

void DeleteMetadataDialog::OnOK() {
  DeleteMetadataFlags flags{};
  CPreferences* preferences = CPreferences::GetPreferences();
  for (int i = 0; i < kDeleteKindCount; ++i) {
    flags[i] = m_checks[i].checked;
    preferences->SetBool(kDeleteMetadataKeys[i], flags[i]);
  }
  BatchSelection selection = SelectionForRun(true);
  if (!selection.document || selection.selectedCount == 0) return;
  m_host->EndDialog(true);
  DeleteMetadataWorker worker(selection.document, selection.cells, flags);
  m_lastResult = RunBatchCellWorker(selection.document, worker);
  // Cancel is the user's choice, not an error.
  if (m_lastResult > 1) m_host->MessageBox("An error occurred while removing metadata.");
}

void DeleteMetadataDialog_ImportExportPreferences(CPreferences* from, CPreferences* to) {
  BatchPrefKey keys[kDeleteKindCount];
  for (int i = 0; i < kDeleteKindCount; ++i) keys[i] = {kDeleteMetadataKeys[i], BatchPrefKey::kBool, 0, nullptr};
  TransferBatchPrefs(keys, from, to);
}
