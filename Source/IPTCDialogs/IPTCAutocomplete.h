// Word completion in the fields of IPTC Info and the Stationery Pad: with
// "AutocompleteIPTCFieldsOnly" on, a field completes only from its own pick list;
// with it off the field's list is not asked and the general word list is used.
// Main thread.
#pragma once

#include <string>
#include <vector>

#include "Foundation/AppHandles.h"
#include "Foundation/AutocompleteHelper.h"

// The rest of the first of at most five entries from the prefix's place in the
// key's list that starts with a non-empty prefix ("" for an entry equal to it).
bool IPTCGetAutocompleteMatch(const std::string& key, const std::string& prefix, std::string& completion);
// Appends every entry of the key's list that starts with the prefix; true when any.
bool IPTCGetAutocompleteMatches(const std::string& key, const std::string& prefix, std::vector<std::string>& matches);
// Whether a field may fall back to the general word list.
bool IPTCUseGeneralAutocomplete();

// The completion source of one field, for its text view.
class IPTCFieldAutocompleteHelper : public AutocompleteHelper {
 public:
  explicit IPTCFieldAutocompleteHelper(std::string key) : m_key(std::move(key)) {}
  bool CompletePartialWord(WindowHandle*, const std::string& partialWord, std::string& completion) override {
    return IPTCGetAutocompleteMatch(m_key, partialWord, completion);
  }
  bool GetCompletions(const std::string& partialWord, std::vector<std::string>& completions) override {
    return IPTCGetAutocompleteMatches(m_key, partialWord, completions);
  }
  bool UseGlobalAutocomplete() override { return IPTCUseGeneralAutocomplete(); }
  const std::string& Key() const { return m_key; }

 private:
  std::string m_key;
};
