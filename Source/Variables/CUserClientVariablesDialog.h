// The User/Client Variables dialog's logic: the 31 field texts, the opening values
// that Cancel compares with, confirming, the client and user snapshots and the
// Tab cycle through the fields. The window controller exchanges m_fields with its
// 31 text fields around every call. Main thread only.
#pragma once

#include <string>

#include "Variables/UserClientValues.h"

class CPreferences;
class XMLDocument;

class CUserClientVariablesDialog {
 public:
  enum : int { kUserSnapshotButtonID = 0, kClientSnapshotButtonID = 1 };
  // What Cancel decided: close as cancelled, close after storing (Yes), stay open.
  enum class CancelOutcome { Cancelled, Confirmed, StayOpen };

  static const std::string& PositionName();          // "UserClientDialog"
  static const char* ClientSnapshotFolder();         // "UserClientVariablesDialogClientSettings"
  static const char* UserSnapshotFolder();           // "UserClientVariablesDialogUserSettings"
  static const char* ChangesQuestion();

  // The values as they were in the preferences when the dialog last opened.
  static UserClientJobValues& OpeningValues();

  // Loads the fields and the opening values from the preferences.
  void InitValues();
  // Stores the fields in the preferences and makes them the global copy.
  void ConfirmValues();
  // Unchanged fields cancel at once; otherwise asks Yes/No/Cancel and acts on it.
  CancelOutcome CancelValues();

  // Fills the fields of the button's side from a snapshot; always true. A root
  // that does not belong to the button changes nothing.
  bool LoadSnapshot(XMLDocument& document, int buttonID);
  // Writes the button's side as the document's root; always true.
  bool SaveSnapshot(XMLDocument& document, int buttonID);

  // The field after (or before) `index` in the Tab cycle; -1 outside 0..30.
  static int NextFieldInCycle(int index, bool backwards);

  static void UpdateUserClientJobVariables() { ::UpdateUserClientJobVariables(); }

  UserClientJobValues m_fields;  // what the 31 fields show, in record order
};
