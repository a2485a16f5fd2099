/*
 * Turns the text of the resolution field into a checked number and writes it into each selected
 * item. The dialog parses first, and bad text keeps it open; a good value is stored in the
 * preferences and given to the worker together with the unit code. The worker collects the items
 * it could not change, with reasons, and the dialog reports that list after the run.
 */
#include "BatchTools/SetDPIDialog.h"

#include <cctype>

#include "BatchTools/BatchToolSettings.h"
#include "Document/SKDocAccess.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"

namespace {

constexpr int kDefaultResolution = SetDPISettings{}.resolution;

}  // namespace

bool ParseSetDPIResolution(const std::string& text, int* resolution, std::string* error) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Text without a leading number, such as "", "abc" or a lone "-", is accepted as the default
  // instead of being an error.
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) {
    *resolution = kDefaultResolution;
    return true;
  }
  long value = 0;
  // Digits are still consumed once the value passes 65535 but no longer added, so the value cannot
  // exceed 655359 and a long run of digits cannot overflow. "99999999" stops growing at 99999 and
  // then fails the range check.
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    if (value <= 65535) value = value * 10 + (text[i] - '0');
  // "-5" reaches this point as 5 with the negative flag set, so the sign needs its own test. On
  // failure *resolution keeps its old value.
  if (negative || value < 1 || value > 65535) {
    if (error) *error = kSetDPIRangeError;
    return false;
  }
  *resolution = static_cast<int>(value);
  return true;
}

int SetDPIUnitCode(const FileHandlingSettings& settings) { return settings.pixelsPerInch ? 1 : 2; }

SetDPIThread::SetDPIThread(BatchSelection selection, const KIVPrefs& prefs, int resolution, int unit)
    : BatchToolThread(std::move(selection), prefs), m_resolution(resolution), m_unit(unit) {}

int SetDPIThread::ProcessItem(KIVPrefs* prefs, uint32_t cell) {
  CSKDoc* doc = m_selection.document;
  const std::string why = BatchWhyNotModifiable(doc, cell);
  if (!why.empty()) {
    m_unchanged.Add(doc, cell, why);
    return kBatchItemFailed;
  }
  // The files hold the value as 16-bit unsigned; the bridge carries the bits.
  const auto bits = static_cast<int16_t>(static_cast<uint16_t>(m_resolution));
  std::vector<KIVFileNote> notes;
  // Values above 32767 are negative in this form: 40000 is passed as -25536 and has to be read
  // back as unsigned.
  const bool ok = SKDoc_SetItemResolution(prefs, doc, cell, static_cast<int16_t>(m_unit), bits, &notes);
  m_unchanged.AddNotes(cell, notes);
  return ok ? kBatchDone : kBatchItemFailed;
}

void CSetDPIDialog::OnInitDialog() {
  SetDPISettings settings;
  SettingsRows::LoadRows(kSetDPISettingRows, settings, CPreferences::GetPreferences());
  const int value = settings.resolution;
  m_resolutionUnitsStatic.text = SetDPIUnitCode(m_store.fileHandling) == 1 ? "pixels per inch" : "pixels per cm";
  m_resolutionEdit.text = std::to_string(static_cast<unsigned long>(value));
}

void CSetDPIDialog::OnOK() {
  int value = kDefaultResolution;
  std::string error;
  if (!ParseSetDPIResolution(m_resolutionEdit.text, &value, &error)) {
    m_host->MessageBox(error);
    m_resolutionEdit.focused = true;
    return;
  }
  // Reached only with a parsed value, so rejected text is never stored.
  SettingsRows::SaveRows(kSetDPISettingRows, SetDPISettings{value}, CPreferences::GetPreferences());
  m_host->EndDialog(true);
  const BatchSelection selection = SelectionForRun(true);
  // The selection is copied into the worker, not moved, because its count is needed for the report
  // after the run.
  SetDPIThread worker(selection, KIVPrefs::Of(m_store), value, SetDPIUnitCode(m_store.fileHandling));
  m_lastResult = RunBatchToolThread(worker);
  if (m_lastResult > 1) m_host->MessageBox("There were errors during the Set DPI operation.");
  // Files left as they were are named with the reason: no silent success.
  ReportUnchanged(worker.m_unchanged, selection.selectedCount);
}
