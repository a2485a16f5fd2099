/*
 * Runs the RAW revert over a selection and reports whether it failed. The dialog fills its
 * checkbox from the preferences; at OK it stores the choice, closes, and passes selection and
 * choice to a worker. For each item the worker checks that it may be modified, then leaves the
 * revert and the optional backup to the document layer.
 */
#include "BatchTools/RevertRawFiles.h"

#include "BatchTools/BatchToolSettings.h"
#include "Document/SKDocAccess.h"
#include "Settings/CPreferences.h"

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
  RevertRawSettings settings;
  SettingsRows::LoadRows(kRevertRawSettingRows, settings, CPreferences::GetPreferences());
  m_backupToXMP.checked = settings.backupToXMP;
}

void CRevertRawFilesDialog::OnOK() {
  // Saved before the selection is examined, so the choice is remembered even when there is no
  // document and the run is skipped.
  SettingsRows::SaveRows(kRevertRawSettingRows, RevertRawSettings{m_backupToXMP.checked},
                         CPreferences::GetPreferences());
  m_host->EndDialog(true);
  BatchSelection selection = SelectionForRun(true);
  if (!selection.document) return;
  RevertRawFilesThread worker(std::move(selection), KIVPrefs::Of(m_store), m_backupToXMP.checked);
  m_lastResult = RunBatchToolThread(worker);
  if (m_lastResult != 0) m_host->MessageBox("Errors were encountered when reverting some of the photos.");
}
