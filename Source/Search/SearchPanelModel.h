// The search panel's portable half: which criteria types its rows hold, the query
// text of its rules and the saved-search settings document.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Search/RuleCriteria.h"

class XMLDocument;

// Every search adds this: images, videos and movies, never mail or contact cards.
inline constexpr char kSearchBaseClause[] =
    "(kMDItemContentTypeTree = 'public.image' || kMDItemContentTypeTree = 'public.video' || kMDItemContentTypeTree = "
    "'public.movie') && (kMDItemContentType != com.apple.mail.emlx) && (kMDItemContentType != public.vcard)";

// Types held by rows: a type that cannot be reused is taken while any row holds it.
// Uses are counted, so two restored rows of one type free it only when both go.
class SearchRuleTypes {
 public:
  bool IsFree(int type) const;
  void Use(int type, bool use);
  // The lowest free type (Keywords is always free).
  int LowestFree() const;
  void Reset();

 private:
  int m_uses[kRuleCriteriaTypeCount] = {};
};

// The rules' fragments joined by " && ", then the base clause.
std::string BuildSearchQuery(const std::vector<RuleCriteriaValues>& rules);

struct SearchSettings {
  std::vector<RuleCriteriaValues> rules;
  bool limitToFolders = false;
  std::vector<std::string> folders;
};

// "SearchSettings" with RawQuery, one SearchRule per rule and, when limited to a
// non-empty folder list, SearchPaths.
std::unique_ptr<XMLDocument> BuildSearchSettingsDocument(const SearchSettings& settings);
// The rules (rejected ones left out) and folders of a saved search; false when the
// file cannot be read or is not a search settings document.
bool ReadSearchSettings(const std::string& path, SearchSettings& out);
// The same from the document's text.
bool ReadSearchSettingsText(const std::string& text, SearchSettings& out);
// What running a saved search needs: its RawQuery and, when it lists any, the
// folders; false when the file cannot be read, has another root or no RawQuery.
bool ReadSavedSearchQuery(const std::string& path, std::string& query, std::vector<std::string>& folders);
