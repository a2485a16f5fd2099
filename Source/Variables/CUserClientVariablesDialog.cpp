/*
 * Moves 31 texts between the preferences, the dialog's fields and two kinds of XML snapshot.
 * InitValues fills both m_fields and the shared opening values, and CancelValues later compares
 * the two, so it has to run before either closing path. The two field tables drive both loading
 * and saving of snapshots, which keeps the element names the same in both directions.
 */
#include "Variables/CUserClientVariablesDialog.h"

#include "Foundation/MessageBoxQueue.h"
#include "Foundation/XMLDocument.h"

namespace {

// Snapshot element names beside the record positions they hold.
struct SnapshotField {
  const char* element;
  // Position passed to UserClientJobValues::Member. The two tables together use each position from
  // 0 to 30 once: the client side has 0 and 16 to 30, the user side 1 to 15.
  int member;
};

constexpr SnapshotField kClientFields[] = {
    {"JobName", 0},         {"ClientName", 16},  {"ClientCompanyName", 17}, {"ClientAddress", 18},
    {"ClientAddress2", 19}, {"ClientCity", 20},  {"ClientState", 21},       {"ClientZip", 22},
    {"ClientCountry", 23},  {"ClientPhone", 24}, {"ClientMobile", 25},      {"ClientWeb", 26},
    {"ClientEmail", 27},    {"Client1", 28},     {"Client2", 29},           {"Client3", 30},
};

constexpr SnapshotField kUserFields[] = {
    {"UserName", 1},     {"UserCompanyName", 2}, {"UserAddress", 3}, {"UserAddress2", 4}, {"UserCity", 5},
    {"UserState", 6},    {"UserZip", 7},         {"UserCountry", 8}, {"UserPhone", 9},    {"UserMobile", 10},
    {"UserWeb", 11},     {"UserEmail", 12},      {"User1", 13},      {"User2", 14},       {"User3", 15},
};

template <size_t N>
void LoadSide(XMLDocument& document, const char* rootName, const SnapshotField (&fields)[N],
              UserClientJobValues& values) {
  xmlNodePtr root = document.GetRootElement();
  // The root's name is checked before any field is touched, so a snapshot of the other side leaves
  // the values as they were.
  if (!root || document.GetNodeName(root) != rootName) return;
  for (const SnapshotField& field : fields) {
    // A missing element empties its field instead of keeping the old text, so a loaded snapshot
    // replaces the whole side.
    xmlNodePtr child = document.FindChild(root, field.element);
    *values.Member(field.member) = child ? XMLDocument::GetContent(child) : std::string();
  }
}

template <size_t N>
void SaveSide(XMLDocument& document, const char* rootName, const SnapshotField (&fields)[N],
              const UserClientJobValues& values) {
  xmlNodePtr root = document.CreateRootElement(rootName);
  if (!root) return;
  for (const SnapshotField& field : fields) document.AddTextChild(root, field.element, *values.Member(field.member));
}

}  // namespace

const std::string& CUserClientVariablesDialog::PositionName() {
  static const std::string name = "UserClientDialog";
  return name;
}

const char* CUserClientVariablesDialog::ClientSnapshotFolder() { return "UserClientVariablesDialogClientSettings"; }
const char* CUserClientVariablesDialog::UserSnapshotFolder() { return "UserClientVariablesDialogUserSettings"; }
const char* CUserClientVariablesDialog::ChangesQuestion() {
  return "Changes have been made.  Do you want to save your changes?";
}

// One static copy serves all instances of the dialog; InitValues refreshes it.
UserClientJobValues& CUserClientVariablesDialog::OpeningValues() {
  static UserClientJobValues values;
  return values;
}

void CUserClientVariablesDialog::InitValues() {
  m_fields.LoadFromPreferences();
  OpeningValues().LoadFromPreferences();
}

void CUserClientVariablesDialog::ConfirmValues() {
  m_fields.SaveToPreferences();
  SetGlobalUserClientJobValues(m_fields);
}

CUserClientVariablesDialog::CancelOutcome CUserClientVariablesDialog::CancelValues() {
  // Typing a change and undoing it by hand counts as unchanged, since the texts themselves are
  // compared.
  if (m_fields == OpeningValues()) return CancelOutcome::Cancelled;
  switch (AppUtils::MessageBox(ChangesQuestion(), MB_YESNOCANCEL, 0)) {
    case IDYES:
      ConfirmValues();
      return CancelOutcome::Confirmed;
    case IDNO:
      return CancelOutcome::Cancelled;
    // Any answer other than Yes or No keeps the dialog open with its edits.
    default:
      return CancelOutcome::StayOpen;
  }
}

bool CUserClientVariablesDialog::LoadSnapshot(XMLDocument& document, int buttonID) {
  if (buttonID == kClientSnapshotButtonID)
    LoadSide(document, "ClientSettings", kClientFields, m_fields);
  else if (buttonID == kUserSnapshotButtonID)
    LoadSide(document, "UserSettings", kUserFields, m_fields);
  return true;
}

bool CUserClientVariablesDialog::SaveSnapshot(XMLDocument& document, int buttonID) {
  if (buttonID == kClientSnapshotButtonID)
    SaveSide(document, "ClientSettings", kClientFields, m_fields);
  else if (buttonID == kUserSnapshotButtonID)
    SaveSide(document, "UserSettings", kUserFields, m_fields);
  return true;
}

int CUserClientVariablesDialog::NextFieldInCycle(int index, bool backwards) {
  if (index < 0 || index >= kUserClientJobValueCount) return -1;
  // Adding the count before subtracting 1 keeps the left side of % from going negative: backwards
  // from 0 gives (0 + 31 - 1) % 31 = 30, and forwards from 30 gives 31 % 31 = 0.
  return backwards ? (index + kUserClientJobValueCount - 1) % kUserClientJobValueCount
                   : (index + 1) % kUserClientJobValueCount;
}
