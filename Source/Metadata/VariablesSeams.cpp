/*
 * Forwards two calls to the function pointers held in ProgramServices, which are looked up afresh
 * on each call.
 */
#include "Metadata/VariablesSeams.h"

#include "Foundation/ProgramServices.h"

bool HookedHasSequenceVariable(const std::string& text) {
  const VariablesServices* engine = GetProgramServices().variables;
  auto fn = engine ? engine->hasSequenceVariable : nullptr;
  // An empty text is answered here without calling the engine; a missing engine or slot gives
  // false.
  return fn && !text.empty() && fn(text);
}

bool HookedExpandVariablesInText(KIVPrefs* prefs, CSequence* sequence, KIVImageInfoRec* info, IPTCRec* record,
                                 std::string& text, bool iptcValues, bool sortable, bool fileNameMode) {
  const VariablesServices* engine = GetProgramServices().variables;
  auto fn = engine ? engine->expandVariablesInText : nullptr;
  return fn && fn(prefs, sequence, info, record, text, iptcValues, sortable, fileNameMode);
}
