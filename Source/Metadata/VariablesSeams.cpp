#include "Metadata/VariablesSeams.h"

VariablesHooks& GetVariablesHooks() {
  static VariablesHooks hooks;
  return hooks;
}

bool HasSequenceVariable(const std::string& text) {
  auto fn = GetVariablesHooks().hasSequenceVariable;
  return fn && !text.empty() && fn(text);
}

bool ExpandVariablesInText(KIVPrefs* prefs, CSequence* sequence, KIVImageInfoRec* info, IPTCRec* record,
                           std::string& text, bool iptcValues, bool sortable, bool fileNameMode) {
  auto fn = GetVariablesHooks().expandVariablesInText;
  return fn && fn(prefs, sequence, info, record, text, iptcValues, sortable, fileNameMode);
}

void UnescapeVariableBraces(std::string& text) {
  if (text.find("{{") == std::string::npos && text.find("}}") == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) ++i;
    out += c;
  }
  text.swap(out);
}
