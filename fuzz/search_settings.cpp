// A saved search's settings document over arbitrary bytes: read or refused, and
// every restored rule makes a query the engine accepts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Search/SKQueryParser.h"
#include "Search/SearchPanelModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  SearchSettings settings;
  if (!ReadSearchSettingsText(text, settings)) return 0;
  for (const RuleCriteriaValues& rule : settings.rules)
    if (rule.type < 0 || rule.type >= kRuleCriteriaTypeCount) __builtin_trap();
  // Restored values are escaped on the way into the query: it always parses.
  std::string error;
  if (!SKParseQuery(BuildSearchQuery(settings.rules), &error)) __builtin_trap();
  return 0;
}
