// Reads arbitrary bytes as a snapshot of either panel with custom fields; what
// loads must save and load again to the same state.
#include <cstdint>
#include <string>

#include "FindReplace/FindPanelSettings.h"
#include "Foundation/XMLDocument.h"

namespace {

bool Same(const CustomFindPanelState& a, const CustomFindPanelState& b) {
  return a.findText == b.findText && a.replaceText == b.replaceText && a.findType == b.findType &&
         a.findInWhat == b.findInWhat && a.findFilenames == b.findFilenames && a.findIPTCData == b.findIPTCData &&
         a.caseSensitive == b.caseSensitive && a.selectionHandling == b.selectionHandling && a.fields == b.fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (bool replacePanel : {false, true}) {
    XMLDocument document;
    if (!document.LoadFromString(text)) return 0;
    CustomFindPanelState state;
    if (!LoadCustomFindSnapshot(document, state, replacePanel)) continue;
    XMLDocument saved;
    SaveCustomFindSnapshot(saved, state, replacePanel);
    std::string serialized;
    if (!saved.SaveToString(serialized)) __builtin_trap();
    XMLDocument again;
    CustomFindPanelState reread;
    if (!again.LoadFromString(serialized) || !LoadCustomFindSnapshot(again, reread, replacePanel)) __builtin_trap();
    if (!Same(state, reread)) __builtin_trap();
  }
  return 0;
}
