// Settings documents, presets and snapshots come from users and other programs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/XMLDocument.h"

// Tries the integer, date and list getters on nodes whatever they hold, and drops the results.
static void Walk(XMLDocument& doc, xmlNodePtr node, int depth) {
  // The depth limit bounds the recursion: a call at depth 64 visits no children, however deep the
  // document nests.
  for (xmlNodePtr c = XMLDocument::GetFirstChild(node); c && depth < 64; c = XMLDocument::GetNextSibling(c)) {
    doc.GetNodeName(c);
    int32_t i;
    XMLDocument::GetInt(c, i);
    int32_t y;
    uint8_t m, d;
    XMLDocument::GetDate(c, y, m, d);
    std::vector<std::string> list;
    XMLDocument::GetStringArray(c, list);
    Walk(doc, c, depth + 1);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  XMLDocument doc;
  if (doc.LoadFromString(std::string(reinterpret_cast<const char*>(data), size))) {
    // The root itself is not passed to the getters, only nodes below it.
    Walk(doc, doc.GetRootElement(), 0);
    std::string out;
    doc.SaveToString(out);
  }
  return 0;
}
