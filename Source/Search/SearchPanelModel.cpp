/*
 * Turns search rules into query text and a settings XML document, and reads such documents back.
 * The document stores the finished query beside the separate rules, so a saved search can be run
 * from its query alone or restored rule by rule. Both settings readers reset their output and then
 * share one loop over the root's children. The use counts of rule types are kept apart from this
 * and decide which types a row may still take.
 */
#include "Search/SearchPanelModel.h"

#include <ctime>

#include "Foundation/XMLDocument.h"

// An index outside the table counts as not free, so callers may pass an unchecked type.
bool SearchRuleTypes::IsFree(int type) const {
  if (type < 0 || type >= kRuleCriteriaTypeCount) return false;
  return RuleCriteriaTypeAt(type).canReuse || m_uses[type] == 0;
}

void SearchRuleTypes::Use(int type, bool use) {
  if (type < 0 || type >= kRuleCriteriaTypeCount || RuleCriteriaTypeAt(type).canReuse) return;
  // The count stops at zero: a surplus release leaves 0, and the next use still makes it 1, which
  // marks the type as taken.
  if (use) ++m_uses[type];
  else if (m_uses[type] > 0) --m_uses[type];
}

int SearchRuleTypes::LowestFree() const {
  for (int type = 0; type < kRuleCriteriaTypeCount; ++type)
    if (IsFree(type)) return type;
  return 5;
}

void SearchRuleTypes::Reset() {
  for (int& uses : m_uses) uses = 0;
}

std::string BuildSearchQuery(const std::vector<RuleCriteriaValues>& rules) {
  std::string query;
  query.reserve(500);
  for (const RuleCriteriaValues& rule : rules)
    if (std::optional<std::string> fragment = RuleCriteriaFragment(rule)) query += *fragment + " && ";
  // Each fragment brings its own trailing " && ", so fragments A and B give "A && B && " and the
  // base clause completes the expression. Rules without a fragment add nothing, and with no
  // fragments the base clause stands alone.
  return query + kSearchBaseClause;
}

std::unique_ptr<XMLDocument> BuildSearchSettingsDocument(const SearchSettings& settings) {
  auto document = std::make_unique<XMLDocument>();
  document->NewDocument();
  xmlNodePtr root = document->CreateRootElement("SearchSettings");
  document->AddTextChild(root, "RawQuery", BuildSearchQuery(settings.rules));
  for (const RuleCriteriaValues& rule : settings.rules)
    RuleCriteriaWrite(rule, *document, document->AddChild(root, "SearchRule"));
  // ReadSettingsRoot takes the mere presence of SearchPaths as a folder limit, so an empty list
  // must not write the element.
  if (settings.limitToFolders && !settings.folders.empty())
    document->AddStringArray(root, "SearchPaths", settings.folders);
  return document;
}

namespace {
// The returned node belongs to `document`, which must outlive its use.
xmlNodePtr SettingsRoot(XMLDocument& document, const std::string& path) {
  if (!document.LoadFromFile(path)) return nullptr;
  xmlNodePtr root = document.GetRootElement();
  return root && document.GetNodeName(root) == "SearchSettings" ? root : nullptr;
}
}  // namespace

namespace {
bool ReadSettingsRoot(XMLDocument& document, xmlNodePtr root, SearchSettings& out) {
  if (!root) return false;
  for (xmlNodePtr child = XMLDocument::GetFirstChild(root); child; child = XMLDocument::GetNextSibling(child)) {
    if (child->type != XML_ELEMENT_NODE) continue;
    const std::string name = document.GetNodeName(child);
    if (name == "SearchRule") {
      // Fresh defaults for each element keep values of one rule from leaking into the next.
      RuleCriteriaValues rule = RuleCriteriaDefaults(time(nullptr));
      if (RuleCriteriaRead(document, child, rule)) out.rules.push_back(rule);
    } else if (name == "SearchPaths") {
      out.limitToFolders = true;
      std::vector<std::string> folders;
      XMLDocument::GetStringArray(child, folders);
      // Appending lets several SearchPaths elements add up.
      out.folders.insert(out.folders.end(), folders.begin(), folders.end());
    }
  }
  return true;
}
}  // namespace

bool ReadSearchSettings(const std::string& path, SearchSettings& out) {
  out = SearchSettings();
  XMLDocument document;
  return ReadSettingsRoot(document, SettingsRoot(document, path), out);
}

bool ReadSearchSettingsText(const std::string& text, SearchSettings& out) {
  out = SearchSettings();
  XMLDocument document;
  if (!document.LoadFromString(text)) return false;
  xmlNodePtr root = document.GetRootElement();
  return ReadSettingsRoot(document, root && document.GetNodeName(root) == "SearchSettings" ? root : nullptr, out);
}

// On failure `folders` is empty but `query` keeps its old text.
bool ReadSavedSearchQuery(const std::string& path, std::string& query, std::vector<std::string>& folders) {
  folders.clear();
  XMLDocument document;
  xmlNodePtr root = SettingsRoot(document, path);
  if (!root) return false;
  xmlNodePtr raw = document.FindChild(root, "RawQuery");
  if (!raw) return false;
  query = XMLDocument::GetContent(raw);
  if (xmlNodePtr paths = document.FindChild(root, "SearchPaths")) XMLDocument::GetStringArray(paths, folders);
  return true;
}
