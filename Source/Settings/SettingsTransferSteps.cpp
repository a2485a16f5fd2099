/*
 * Holds one process-wide, ordered list of named copy functions and runs either all of them or
 * those of one archive group. Both public registration calls go through Register, which keeps
 * names unique and refuses a null function, so the run loops call `copy` unchecked. Runs walk a
 * snapshot of the list, so a step registered during a run first takes part in the next one.
 */
#include "Settings/SettingsTransferSteps.h"

#include <algorithm>
#include <string_view>

#include "Settings/SettingsTable.h"

namespace {

std::vector<SettingsTransferStep> gSettingsTransferSteps;

// The entry keeps the name and table pointers, not copies, so both must outlive the registration.
// Names are compared by text, and a repeated name overwrites its slot without changing the running
// order.
void Register(const SettingsTransferStep& step) {
  if (!step.copy) return;
  for (SettingsTransferStep& held : gSettingsTransferSteps)
    if (std::string_view(held.name) == step.name) {
      held = step;
      return;
    }
  gSettingsTransferSteps.push_back(step);
}

}  // namespace

void RegisterSettingsTable(const SettingsTable& table, int32_t archiveGroup) {
  Register({table.name, archiveGroup, table.transfer, &table});
}

void RegisterSettingsStep(const char* name, int32_t archiveGroup, PreferencesTransferFn copy) {
  Register({name, archiveGroup, copy, nullptr});
}

void UnregisterSettingsTransfer(const char* name) {
  std::erase_if(gSettingsTransferSteps,
                [name](const SettingsTransferStep& step) { return std::string_view(step.name) == name; });
}

void ClearSettingsTransfers() { gSettingsTransferSteps.clear(); }

std::vector<SettingsTransferStep> GetSettingsTransfers() { return gSettingsTransferSteps; }

PreferencesTransferFn FindSettingsTransfer(const char* name) {
  for (const SettingsTransferStep& step : gSettingsTransferSteps)
    if (std::string_view(step.name) == name) return step.copy;
  return nullptr;
}

void RunSettingsTransfers(CPreferences* from, CPreferences* to) {
  // A copy of the list: a step may register another while it runs.
  for (const SettingsTransferStep& step : GetSettingsTransfers()) step.copy(from, to);
}

// Kind 0 marks conversion-only steps, so asking for it runs nothing and returns false.
bool RunSettingsGroupTransfers(int32_t kind, CPreferences* from, CPreferences* to) {
  bool ran = false;
  for (const SettingsTransferStep& step : GetSettingsTransfers())
    if (kind != 0 && step.archiveGroup == kind) {
      step.copy(from, to);
      ran = true;
    }
  return ran;
}

bool HasSettingsGroupTransfer(int32_t kind) {
  return kind != 0 && std::any_of(gSettingsTransferSteps.begin(), gSettingsTransferSteps.end(),
                                  [kind](const SettingsTransferStep& step) { return step.archiveGroup == kind; });
}
