/*
 * Holds a working copy of the clear flags while the chooser is open and writes it back on OK. A
 * box must first be present and then enabled, and loading, bulk ticking and storing all go through
 * those tests. The pad setting picks the table that is loaded and stored, while the military
 * setting only takes boxes away.
 */
#include "IPTCDialogs/ClassicClearIPTCFieldsDialog.h"

#include "Settings/CPreferences.h"

namespace {

// Entries of fields the military forms do not show.
bool MilitaryLacks(int entry) { return entry == 9 || entry == 20 || (entry >= 26 && entry <= 39); }

}  // namespace

CClearIPTCFieldsDialog::CClearIPTCFieldsDialog(IPTCXMPGroupSettings& settings, bool isStationeryPad, bool military)
    : m_isStationeryPad(isStationeryPad), m_military(military), m_settings(settings) {}

bool CClearIPTCFieldsDialog::ClearBoxPresent(int entry) const {
  if (entry < 0 || entry >= kIPTCClearFlagCount || entry == 23) return false;
  return !(m_military && MilitaryLacks(entry));
}

bool CClearIPTCFieldsDialog::ApplyClearBoxPresent(int entry) const {
  return ClearBoxPresent(entry) && entry != kTimeEntry && entry != kAllOthersEntry;
}

bool CClearIPTCFieldsDialog::ClearBoxEnabled(int entry) const {
  if (!ClearBoxPresent(entry)) return false;
  return entry != kTimeEntry || !m_isStationeryPad;
}

bool CClearIPTCFieldsDialog::ApplyClearBoxEnabled(int entry) const {
  return m_isStationeryPad && ApplyClearBoxPresent(entry);
}

void CClearIPTCFieldsDialog::OnInitDialog() {
  const IPTCXMPGroupSettings& s = m_settings;
  const int32_t* clear = m_isStationeryPad ? s.sPadClearFlags : s.infoClearFlags;
  for (int i = 0; i < kIPTCClearFlagCount; ++i) {
    // Presence is enough here, so a pad's disabled Time box still shows its stored flag.
    m_clear[i] = ClearBoxPresent(i) && clear[i] != 0;
    m_applyClear[i] = ApplyClearBoxEnabled(i) && s.sPadApplyClearFlags[i] != 0;
  }
}

void CClearIPTCFieldsDialog::SetEnabledBoxes(bool ticked) {
  for (int i = 0; i < kIPTCClearFlagCount; ++i) {
    if (ClearBoxEnabled(i)) m_clear[i] = ticked;
    if (ApplyClearBoxEnabled(i)) m_applyClear[i] = ticked;
  }
}

void CClearIPTCFieldsDialog::OnOK() {
  IPTCXMPGroupSettings& s = m_settings;
  int32_t* clear = m_isStationeryPad ? s.sPadClearFlags : s.infoClearFlags;
  for (int i = 0; i < kIPTCClearFlagCount; ++i) {
    // An entry without an enabled box keeps its stored flag: OK in military mode leaves entries 26
    // to 39 as they were, although their boxes read as unticked.
    if (ClearBoxEnabled(i)) clear[i] = m_clear[i] ? 1 : 0;
    if (ApplyClearBoxEnabled(i)) s.sPadApplyClearFlags[i] = m_applyClear[i] ? 1 : 0;
  }
  CPreferences::SavePreferences();
}
