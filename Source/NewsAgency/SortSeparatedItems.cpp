/*
 * Splits a text at commas or semicolons, sorts the pieces ignoring case and joins them with the
 * separator and one space; any other separator leaves the text as it is.
 */
#include "NewsAgency/SortSeparatedItems.h"

#include <boost/regex.hpp>

#include <algorithm>
#include <vector>

#include "Foundation/StringUtils.h"
#include "Metadata/IIMDataSets.h"

void SortSeparatedItems(std::string& text, char separator) {
  if (separator != ',' && separator != ';') return;
  static const boost::regex comma("[\t ]*,[\t ]*"), semicolon("[\t ]*;[\t ]*");
  const boost::regex& pattern = separator == ',' ? comma : semicolon;
  std::vector<std::string> items;
  // The -1 selects the pieces between the matches. They are copied out because text is rebuilt
  // below: "b ,a,,C" yields "b", "a", "" and "C" and becomes "a, b, C".
  boost::sregex_token_iterator it(text.begin(), text.end(), pattern, -1), end;
  for (; it != end; ++it) items.push_back(*it);
  // Empty pieces (also before the first and after the last separator) add nothing below.
  std::stable_sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
    return CompareCaseInsensitive(a, b) < 0;
  });
  text.clear();
  for (const std::string& item : items) {
    if (item.empty()) continue;
    if (!text.empty()) {
      text += separator;
      text += ' ';
    }
    text += item;
  }
}

void SortSeparatedItems(std::string& text) { SortSeparatedItems(text, IPTCGetFieldSeparator()); }
