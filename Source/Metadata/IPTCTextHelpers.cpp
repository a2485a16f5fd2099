/*
 * Small in-place string helpers: one trims trailing characters, and two switch a keyword hierarchy
 * between the tight form "A|B" and the spaced form "A | B". Text without a bar is left untouched
 * by both.
 */
#include <cstring>

#include "Foundation/StringUtils.h"
#include "Metadata/IPTCInternal.h"

namespace iptc_detail {

void TrimTrailingChars(std::string& text, const char* set) {
  size_t last = text.find_last_not_of(set);
  // When only characters from the set remain, nothing is kept.
  text.erase(last == std::string::npos ? 0 : last + 1);
}

void CompactKeywordHierarchy(std::string& text) {
  if (text.find('|') == std::string::npos) return;
  std::string out;
  size_t pos = 0;
  // Empty levels survive: "a||b" stays "a||b", and a trailing bar is kept.
  while (true) {
    size_t bar = text.find('|', pos);
    std::string piece = text.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
    TrimString(piece);
    out += piece;
    if (bar == std::string::npos) break;
    out += '|';
    pos = bar + 1;
  }
  text.swap(out);
}

void ExpandKeywordHierarchy(std::string& text) {
  if (text.find('|') == std::string::npos) return;
  std::vector<std::string> pieces;
  TokenizeString(pieces, text, "|");
  std::string out;
  for (const std::string& p : pieces) {
    if (!out.empty()) out += " | ";
    out += p;
  }
  text.swap(out);
}

}  // namespace iptc_detail
