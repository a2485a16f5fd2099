// Reads arbitrary bytes as a snapshot of each of the four find panels; what
// loads must save and load again to the same state.
#include <cstdint>
#include <cstring>
#include <string>

#include "FindReplace/ClassicFind.h"
#include "FindReplace/FindPanelSettings.h"
#include "Foundation/XMLDocument.h"

namespace {

// A field added to the state has to be added here too, or its loss in a round trip goes unnoticed.
bool Same(const CustomFindPanelState& a, const CustomFindPanelState& b) {
  return a.findText == b.findText && a.replaceText == b.replaceText && a.findType == b.findType &&
         a.findInWhat == b.findInWhat && a.findFilenames == b.findFilenames && a.findIPTCData == b.findIPTCData &&
         a.caseSensitive == b.caseSensitive && a.selectionHandling == b.selectionHandling && a.fields == b.fields;
}

bool Same(const ClassicFindPanelState& a, const ClassicFindPanelState& b) {
  // The memcmp covers all of boxes only while it is an array inside the struct; for a pointer,
  // sizeof would give the pointer's own size.
  return a.findText == b.findText && a.replaceText == b.replaceText && a.findType == b.findType &&
         a.findInWhat == b.findInWhat && a.findFilenames == b.findFilenames && a.findIPTCData == b.findIPTCData &&
         a.caseSensitive == b.caseSensitive && std::memcmp(a.boxes, b.boxes, sizeof a.boxes) == 0;
}

// Input that does not parse or load is dropped quietly. Once a state has loaded, any failure to
// serialize, parse, reload or match it traps.
template <class State, class Load, class Save>
void RoundTrip(const std::string& text, bool replacePanel, Load load, Save save) {
  XMLDocument document;
  if (!document.LoadFromString(text)) return;
  State state;
  if (!load(document, state, replacePanel)) return;
  XMLDocument saved;
  save(saved, state, replacePanel);
  std::string serialized;
  if (!saved.SaveToString(serialized)) __builtin_trap();
  // The second load starts from a fresh document and state, so a value the save left out cannot
  // survive from the first load.
  XMLDocument again;
  State reread;
  if (!again.LoadFromString(serialized) || !load(again, reread, replacePanel)) __builtin_trap();
  if (!Same(state, reread)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Two flag values and two state types make four independent round trips; a text refused by one
  // loader still reaches the others.
  for (bool replacePanel : {false, true}) {
    RoundTrip<CustomFindPanelState>(text, replacePanel, &LoadCustomFindSnapshot, &SaveCustomFindSnapshot);
    RoundTrip<ClassicFindPanelState>(text, replacePanel, &LoadClassicFindSnapshot, &SaveClassicFindSnapshot);
  }
  return 0;
}
