#include "BatchTools/RevertRawFiles.h"

#include "Document/SKDocAccess.h"
#include "Settings/CPreferences.h"

namespace {

const BatchPrefKey kKeys[] = {{"RevertRawBackupToXMP", BatchPrefKey::kBool, 1, nullptr}};

}  // namespace

RevertRawFilesThread::RevertRawFilesThread(BatchSelection selection, const KIVPrefs& prefs, bool backupToXMP)
    : BatchToolThread(std::move(selection), prefs), m_backupToXMP(backupToXMP) {}

std::string RevertRawFilesThread::ItemMessage(uint32_t cell) const {
  return "Processing " + SKDoc_ItemNameWithCompanion(m_selection.document, cell, 2);
}

int RevertRawFilesThread::ProcessItem(KIVPrefs* prefs, uint32_t cell) {
  CSKDoc* doc = m_selection.document;
  if (!BatchCanModifyItem(doc, cell)) return kBatchItemFailed;
  return SKDoc_RevertItemChanges(prefs, doc, cell, m_backupToXMP) ? kBatchDone : kBatchItemFailed;
}

void CRevertRawFilesDialog::OnInitDialog() {
  m_backupToXMP.checked = CPreferences::GetPreferences()->GetBool("RevertRawBackupToXMP", true);
}

void CRevertRawFilesDialog::OnOK() {
  CPreferences::GetPreferences()->SetBool("RevertRawBackupToXMP", m_backupToXMP.checked);
  m_host->EndDialog(true);
  BatchSelection selection = SelectionForRun(true);
  if (!selection.document) return;
  RevertRawFilesThread worker(std::move(selection), KIVPrefs::GetGlobalKIVPrefs(), m_backupToXMP.checked);
  m_lastResult = RunBatchToolThread(worker);
  if (m_lastResult != 0) m_host->MessageBox("Errors were encountered when reverting some of the photos.");
}

void RevertRawFilesDialog_ImportExportPreferences(CPreferences* from, CPreferences* to) {
  TransferBatchPrefs(kKeys, from, to);
}
