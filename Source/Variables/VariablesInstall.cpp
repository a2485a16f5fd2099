/*
 * Connects the variables engine at start-up: the group handlers first, then one settings step and
 * two settings tables. The global sequence is offered as a pair of function pointers, filled from
 * the two wrappers in the unnamed namespace. That pair is a single static object, so the returned
 * reference stays valid for the whole run.
 */
#include "Variables/VariablesInstall.h"

#include "Settings/PreferencesGroupSeams.h"
#include "Settings/SettingsGroupsTable.h"
#include "Settings/SettingsTransferSteps.h"
#include "Variables/Autocomplete.h"
#include "Variables/CSequence.h"
#include "Variables/CodeReplacement.h"
#include "Variables/ExpandVariables.h"
#include "Variables/InfoText.h"
#include "Variables/VariableGroups.h"

namespace {

std::string GlobalSequenceString() { return CSequence::GetGlobalSequenceString(); }

void SetGlobalSequenceString(const std::string& text) { CSequence::SetGlobalSequenceString(text); }

}  // namespace

void VariablesInstall() {
  InstallVariableGroups();
  RegisterSettingsStep("CSequence::TransferPreferences", kSettingsGroupSequence, &CSequence::TransferPreferences);
  RegisterSettingsTable(CodeReplacementSettingsTable(), 0);
  RegisterSettingsTable(InfoText::InfoTextSettingsTable(), kSettingsGroupInfoText);
}

const PreferencesSequenceServices& VariablesPreferencesSequence() {
  static const PreferencesSequenceServices services{&GlobalSequenceString, &SetGlobalSequenceString};
  return services;
}
