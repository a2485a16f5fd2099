#include "Metadata/VariablesSeams.h"

VariablesHooks& GetVariablesHooks() {
  static VariablesHooks hooks;
  return hooks;
}

bool HookedHasSequenceVariable(const std::string& text) {
  auto fn = GetVariablesHooks().hasSequenceVariable;
  return fn && !text.empty() && fn(text);
}

bool HookedExpandVariablesInText(KIVPrefs* prefs, CSequence* sequence, KIVImageInfoRec* info, IPTCRec* record,
                                 std::string& text, bool iptcValues, bool sortable, bool fileNameMode) {
  auto fn = GetVariablesHooks().expandVariablesInText;
  return fn && fn(prefs, sequence, info, record, text, iptcValues, sortable, fileNameMode);
}
