/*
 * Copies a text while dropping the second brace of each doubled pair; one without pairs returns
 * early and unchanged.
 */
#include "Metadata/VariableBraces.h"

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
