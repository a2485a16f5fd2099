// The Clear IPTC Fields chooser of the classic dialogs: which of the 40 entries their
// Clear empties and, in a pad, which apply boxes it unticks. It works on the Info set
// (clear boxes with Time) or the pad set (clear and apply-clear boxes, no Time); the
// other boxes are disabled, and in military mode the boxes of fields the military
// forms lack are absent. Nothing reaches the tables before OK. Main thread.
#pragma once

#include "Settings/PreferencesIPTCXMP.h"

class CClearIPTCFieldsDialog {
 public:
  static constexpr int kTimeEntry = 22;
  static constexpr int kAllOthersEntry = 24;

  // `settings` holds the tables the boxes are ticked from and OK stores into.
  CClearIPTCFieldsDialog(IPTCXMPGroupSettings& settings, bool isStationeryPad, bool military);

  // Enabled boxes: those that OK stores and Clear All and Clear None change.
  bool ClearBoxEnabled(int entry) const;
  bool ApplyClearBoxEnabled(int entry) const;
  // Absent from the military layout (and entry 23, which has no box).
  bool ClearBoxPresent(int entry) const;
  bool ApplyClearBoxPresent(int entry) const;

  // Ticks the boxes from the tables.
  void OnInitDialog();
  void OnBnClickedClearAllButton() { SetEnabledBoxes(true); }
  void OnBnClickedClearNoneButton() { SetEnabledBoxes(false); }
  // Stores every enabled box into its table entry and saves the preferences.
  void OnOK();

  bool m_isStationeryPad;
  bool m_military;
  bool m_clear[kIPTCClearFlagCount] = {};
  bool m_applyClear[kIPTCClearFlagCount] = {};

 private:
  void SetEnabledBoxes(bool ticked);

  IPTCXMPGroupSettings& m_settings;
};
