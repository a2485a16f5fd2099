/*
 * Splits a find text into terms once per search, tests candidates against them, and edits texts
 * for the replace side. PrepareSearchTerms must run before MatchText, which relies on the terms
 * already being folded. ReplaceAllInText does not use terms: it looks for the whole needle, blanks
 * included, so "a b" with every word wanted matches "b a" but replaces nothing there.
 */
#include "FindReplace/FindMatching.h"

#include <locale>


// Loops stop at the empty last entry, and FindFieldRow::field is an index into this order, so a
// new identifier goes before the end mark and kSearchableIPTCFieldCount changes with it.
const char* const SearchableIPTCFields[] = {
    "Description/Caption", "Description Writers", "Headline", "Keywords", "Title/Object Name", "Job ID/Trans Ref",
    "Edit Status", "Category", "Supp Cat 1", "Supp Cat 2", "Supp Cat 3", "IPTC Scene", "IPTC Subject Code",
    "Intellectual Genre", "Rights Usage Terms", "Special Instructions", "City", "Location", "State/Province",
    "Country", "ISO Country Code", "Creator/Photographer", "Creator's Job Title", "Credit", "Source", "Copyright",
    "Copyright URL", "Contact Address", "Contact City", "Contact State", "Contact Zip", "Contact Country",
    "Contact Emails", "Contact Phones", "Contact Web URLs", "Persons shown", "Featured Org. Name",
    "Featured Org. Code", "Event", "Additional Model Info", "Model Ages", "Model Release IDs", "Image Creators",
    "Copyright Owners", "Property Release IDs", "Image Supplier Name", "Image Supplier ID", "Supplier's Image ID",
    "Image Registry Entries", "Max. Image Dimensions", "Location Created", "Location Shown", "Artwork or Object",
    "Personality", "Routing Destinations", "Routing Exclusions", "",
};

namespace {

std::vector<std::string> Tokenize(const std::string& text) {
  std::vector<std::string> terms;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of(" \t\r\n", start);
    const size_t stop = end == std::string::npos ? text.size() : end;
    // Two separators in a row give stop == start, which is skipped: "a  b" yields "a" and "b",
    // never an empty term that would match everything.
    if (stop > start) terms.push_back(text.substr(start, stop - start));
    start = stop + 1;
  }
  return terms;
}

}  // namespace

void FindUpperCase(std::string& text) {
  const auto& ctype = std::use_facet<std::ctype<char>>(std::locale::classic());
  if (!text.empty()) ctype.toupper(text.data(), text.data() + text.size());
}

FindSearchTerms PrepareSearchTerms(const std::string& findText, bool caseSensitive, int32_t findType) {
  FindSearchTerms terms;
  terms.findText = findText;
  terms.caseSensitive = caseSensitive;
  terms.allTerms = findType == 1;
  terms.fieldTerms = Tokenize(findText);
  // Linux names are bytes: the file-system form of the text is the text.
  terms.fileNameTerms = Tokenize(findText);
  // The terms are folded here and the candidate in MatchText, both by the same flag; changing
  // caseSensitive on prepared terms would compare folded text with unfolded.
  if (!caseSensitive) {
    for (std::string& term : terms.fieldTerms) FindUpperCase(term);
    for (std::string& term : terms.fileNameTerms) FindUpperCase(term);
  }
  return terms;
}

bool MatchText(const FindSearchTerms& terms, const std::string& candidate, bool isFileName) {
  std::string copy = candidate;
  if (!terms.caseSensitive) FindUpperCase(copy);
  if (terms.findText.empty()) return copy.empty();
  const std::vector<std::string>& list = isFileName ? terms.fileNameTerms : terms.fieldTerms;
  // The find text is not empty at this point, so an empty list means it held nothing but
  // separators.
  if (list.empty()) return true;
  for (const std::string& term : list) {
    const bool found = copy.find(term) != std::string::npos;
    if (terms.allTerms && !found) return false;
    if (!terms.allTerms && found) return true;
  }
  // Getting here means no term was missing when all are required, or none was found when one is
  // enough.
  return terms.allTerms;
}

int ReplaceAllInText(std::string& text, const std::string& needle, const std::string& replacement,
                     bool caseSensitive) {
  std::string key = needle;
  if (!caseSensitive) FindUpperCase(key);
  if (key.empty()) {
    if (!text.empty()) return 0;
    text = replacement;
    return 1;
  }
  int count = 0;
  size_t start = 0;
  while (true) {
    // The folded copy is made again after each change. Folding keeps the byte length, so a
    // position in the copy is valid in the text. Replacing "a" by "aa" in "aa" gives "aaa" with
    // start 2, then "aaaa" with start 4, and ends with a count of 2.
    std::string copy = text;
    if (!caseSensitive) FindUpperCase(copy);
    const size_t at = copy.find(key, start);
    if (at == std::string::npos) break;
    text.replace(at, key.size(), replacement);
    ++count;
    start = at + replacement.size();
  }
  return count;
}

std::string FileNameRefusal(const std::string& name) {
  if (name.empty()) return "it would be empty";
  if (name == "." || name == "..") return "\"" + name + "\" names a folder";
  if (name.find('/') != std::string::npos) return "it would hold \"/\"";
  if (name.find('\0') != std::string::npos) return "it would hold a NUL character";
  return {};
}
