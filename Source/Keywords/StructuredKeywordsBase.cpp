/*
 * Links one window's state to the shared vocabulary tree. The rows chosen in the columns are kept
 * beside the names they stand for; an edit changes the tree and calls the model's Changed(), which
 * runs OnVocabularyChanged() in the registered objects to turn names back into rows. Edits that
 * add, paste or rename an entry select it after that round. Find() fills the list held by the
 * model, then either FinishFind() selects a hit at once or the list is offered first. Keyword
 * paths are built by climbing from the selected node to the root.
 */
#include "Keywords/StructuredKeywordsBase.h"

#include <algorithm>
#include <cstdio>

#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Metadata/IIMDataSets.h"
#include "NewsAgency/SortSeparatedItems.h"
#include "Settings/PreferencesStructuredKeywords.h"

bool ShouldShowStructuredKeywordsFindResults(const StructuredKeywordsSettings& settings, size_t count) {
  // Capped at 1073741824 so that the cast to int cannot turn a huge count negative.
  return StructuredKeywordsShowsFindList(settings.showFindWhen, static_cast<int>(std::min<size_t>(count, 1u << 30)));
}

StructuredKeywordsBase::StructuredKeywordsBase(StructuredKeywordsSettings& settings)
    : m_settings(settings), m_model(ControlledVocabularyDataModel::GetDataModel()) {
  m_observer = m_model->AddObserver([this] { OnVocabularyChanged(); });
}

StructuredKeywordsBase::StructuredKeywordsBase(StructuredKeywordsSettings& settings,
                                               ControlledVocabularyDataModel* model)
    : m_settings(settings), m_model(model), m_processModel(false) {
  m_observer = m_model->AddObserver([this] { OnVocabularyChanged(); });
}

StructuredKeywordsBase::~StructuredKeywordsBase() {
  // SaveAndRelease() may have destroyed the shared model already, so its pointer is compared
  // before use; a model handed in must still be alive.
  if (!m_processModel || ControlledVocabularyDataModel::ExistingDataModel() == m_model)
    m_model->RemoveObserver(m_observer);
}

void StructuredKeywordsBase::LoadBaseSettings() {
  const StructuredKeywordsSettings& s = m_settings;
  synonymsIndex = std::clamp(s.addSynonyms, 0, 2);
  findExact = s.findExact;
  reverseHierarchy = s.reverseHierarchy;
  sortCollection = s.sortCollection;
  useSeparator = s.useUserSeparator;
}

void StructuredKeywordsBase::SaveBaseSettings() const {
  StructuredKeywordsSettings& s = m_settings;
  s.addSynonyms = synonymsIndex;
  s.findExact = findExact;
  s.reverseHierarchy = reverseHierarchy;
  s.sortCollection = sortCollection;
  s.useUserSeparator = useSeparator;
}

void StructuredKeywordsBase::SetSelection(const std::vector<int>& rows) {
  m_selection = rows;
  RememberSelectionNames();
}

// Column 0 gives the root. With rows {2, 0}, column 1 gives the third top entry and column 2 that
// entry's first child; a larger column stops where the selection ends. A row out of range is
// passed over without descending.
CVNode* StructuredKeywordsBase::ParentNodeForColumn(int column) const {
  CVNode* node = m_model->GetRoot();
  for (int c = 0; c < column && c < static_cast<int>(m_selection.size()); ++c) {
    const int row = m_selection[static_cast<size_t>(c)];
    if (row >= 0 && static_cast<size_t>(row) < node->GetChildCount()) node = node->GetChild(static_cast<size_t>(row));
  }
  return node;
}

CVNode* StructuredKeywordsBase::NodeAt(int row, int column) const {
  if (row < 0) return nullptr;
  return ParentNodeForColumn(column)->GetChild(static_cast<size_t>(row));
}

CVNode* StructuredKeywordsBase::SelectedNode() const {
  if (m_selection.empty()) return nullptr;
  const int column = static_cast<int>(m_selection.size()) - 1;
  return NodeAt(m_selection.back(), column);
}

// Climbs to the root, putting each row in front, so the second child of the first top entry gives
// {0, 1}. Null or the root clears the selection.
void StructuredKeywordsBase::SelectNode(const CVNode* node) {
  std::vector<int> rows;
  for (const CVNode* at = node; at && at->GetParent(); at = at->GetParent())
    rows.insert(rows.begin(), at->GetParent()->IndexOfChild(at));
  SetSelection(rows);
}

// Cuts the selection at the first row that leads to no node, so rows and names keep equal length:
// {0, -1, 1} becomes {0}.
void StructuredKeywordsBase::RememberSelectionNames() {
  m_selectionNames.clear();
  CVNode* node = m_model->GetRoot();
  for (int row : m_selection) {
    CVNode* child = row >= 0 ? node->GetChild(static_cast<size_t>(row)) : nullptr;
    if (!child) break;
    m_selectionNames.push_back(child->GetName());
    node = child;
  }
  m_selection.resize(m_selectionNames.size());
}

// Takes the first sibling of each name and stops at the first name not found. After a deletion the
// choice therefore falls back to the nearest surviving ancestor.
void StructuredKeywordsBase::ResolveSelectionByNames() {
  std::vector<int> rows;
  CVNode* node = m_model->GetRoot();
  for (const std::string& name : m_selectionNames) {
    int found = -1;
    for (size_t i = 0; i < node->GetChildCount() && found < 0; ++i)
      if (node->GetChild(i)->GetName() == name) found = static_cast<int>(i);
    if (found < 0) break;
    rows.push_back(found);
    node = node->GetChild(static_cast<size_t>(found));
  }
  SetSelection(rows);
}

// The selection is resolved before VocabularyReloaded(), which may then read it. The status goes
// because the model has just emptied the found list it described.
void StructuredKeywordsBase::OnVocabularyChanged() {
  ResolveSelectionByNames();
  m_findStatus.clear();
  m_findWantsList = false;
  VocabularyReloaded();
}

void StructuredKeywordsBase::Changed() { m_model->Changed(); }

std::string StructuredKeywordsBase::PathSeparator() const {
  return StructuredKeywordsLevelSeparator(useSeparator, IPTCGetFieldSeparator());
}

std::string StructuredKeywordsBase::SynonymsForNode(const CVNode* node) const {
  std::string out;
  if (!node) return out;
  const std::string separator = PathSeparator();
  // Each synonym carries a leading separator, so the result can be appended straight to a name.
  for (size_t i = 0; i < node->GetChildCount(); ++i)
    if (node->GetChild(i)->IsSynonym()) out += separator + node->GetChild(i)->GetName();
  return out;
}

std::string StructuredKeywordsBase::SelectedKeywordText() const {
  const CVNode* node = SelectedNode();
  if (!node) return "";
  return node->GetName() + (synonymsIndex > 0 ? SynonymsForNode(node) : "");
}

// For Animals over Dog with synonym Hound, ";" as separator and synonymsIndex 1, forward order
// builds "Animals;Dog;Hound" and reverse "Dog;Hound;Animals". Categories add nothing, so an empty
// `path` marks the first keyword met, the one whose synonyms mode 1 includes.
std::string StructuredKeywordsBase::SelectedPath(bool reverse) const {
  const CVNode* node = SelectedNode();
  if (!node) return "";
  const std::string separator = PathSeparator();
  std::string path;
  for (; node && !node->IsRoot(); node = node->GetParent()) {
    if (node->IsCategory()) continue;
    std::string part = node->GetName();
    if ((synonymsIndex > 0 && path.empty()) || synonymsIndex == 2) part += SynonymsForNode(node);
    if (path.empty())
      path = part;
    else
      path = reverse ? path + separator + part : part + separator + path;
  }
  std::string out;
  IPTCGetRepeatableItemsAsString(path, out, true);
  return out;
}

void StructuredKeywordsBase::AddToCollection(const std::string& text) {
  std::vector<std::string> items, given;
  IPTCGetRepeatableItemsAsVector(collection, items);
  IPTCGetRepeatableItemsAsVector(text, given);
  // `items` grows while it is searched, so an entry repeated within `text` is added once.
  for (const auto& item : given)
    if (!IPTCItemExistsInVector(item, items)) items.push_back(item);
  std::string out;
  IPTCFormatVectorAsString(items, out, true);
  if (sortCollection) SortSeparatedItems(out);
  collection = out;
}

void StructuredKeywordsBase::SortCollection() {
  if (sortCollection) SortSeparatedItems(collection);
}

// The length is in bytes, so one ASCII character is too short while one accented letter in UTF-8
// passes. True means the search ran, even with no hit.
bool StructuredKeywordsBase::Find(const std::string& text) {
  if (text.size() <= 1) return false;
  std::vector<CVNode*>& found = m_model->FoundNodes();
  found.clear();
  m_model->FoundIndex() = 0;
  m_model->GetRoot()->Find(text, findExact, found);
  m_findWantsList = !found.empty() && ShouldShowStructuredKeywordsFindResults(m_settings, found.size());
  if (!m_findWantsList) FinishFind();
  return true;
}

void StructuredKeywordsBase::ChooseFound(size_t index) { m_model->FoundIndex() = index; }

void StructuredKeywordsBase::FinishFind() {
  m_findWantsList = false;
  const std::vector<CVNode*>& found = m_model->FoundNodes();
  const size_t index = m_model->FoundIndex();
  if (found.empty()) {
    m_findStatus = "text not found";
  } else if (index < found.size()) {
    SelectNode(found[index]);
    char text[64];
    std::snprintf(text, sizeof text, "found %lu items", static_cast<unsigned long>(found.size()));
    m_findStatus = found.size() == 1 ? "found one item" : text;
  } else {
    SKLog("Find resulted in %ld nodes, but found node index is: %ld", static_cast<long>(found.size()),
          static_cast<long>(index));
  }
  FindUpdated();
}

// The found list is shared but the status is this object's own, so another window's search does
// not enable the buttons here. The literal must match the one FinishFind() sets.
bool StructuredKeywordsBase::NextPreviousEnabled() const {
  return m_model->FoundNodes().size() > 1 && !m_findStatus.empty() && m_findStatus != "text not found";
}

void StructuredKeywordsBase::Next() {
  std::vector<CVNode*>& found = m_model->FoundNodes();
  if (found.empty()) return;
  size_t& index = m_model->FoundIndex();
  // Wraps at the end: with 5 hits, index 4 goes to 0. `index` refers into the model, so the
  // position moves for every window.
  index = index + 1 >= found.size() ? 0 : index + 1;
  SelectNode(found[index]);
  char text[64];
  std::snprintf(text, sizeof text, "%lu of %lu items", static_cast<unsigned long>(index + 1),
                static_cast<unsigned long>(found.size()));
  m_findStatus = text;
  FindUpdated();
}

void StructuredKeywordsBase::Previous() {
  std::vector<CVNode*>& found = m_model->FoundNodes();
  if (found.empty()) return;
  size_t& index = m_model->FoundIndex();
  // Index 0 and an index beyond the list both go to the last hit.
  index = index == 0 || index > found.size() ? found.size() - 1 : index - 1;
  SelectNode(found[index]);
  char text[64];
  std::snprintf(text, sizeof text, "%lu of %lu items", static_cast<unsigned long>(index + 1),
                static_cast<unsigned long>(found.size()));
  m_findStatus = text;
  FindUpdated();
}

CVNode* StructuredKeywordsBase::AddTopLevelEntry() { return AddChildOf(m_model->GetRoot(), false); }

CVNode* StructuredKeywordsBase::AddEntryInColumn(int column) {
  return AddChildOf(column <= 0 ? m_model->GetRoot() : ParentNodeForColumn(column), false);
}

// The type is set before Changed() so that observers see it. SelectNode() comes after, because
// Changed() restores the old selection by its names.
CVNode* StructuredKeywordsBase::AddChildOf(CVNode* node, bool synonym) {
  if (!node) return nullptr;
  CVNode* child = node->AddNewChild();
  if (synonym) child->SetSynonym();
  Changed();
  SelectNode(child);
  return child;
}

CVNode* StructuredKeywordsBase::AddSiblingOf(CVNode* node) {
  if (!node || !node->GetParent()) return nullptr;
  CVNode* sibling = node->AddNewSibling(static_cast<size_t>(std::max(0, node->GetParent()->IndexOfChild(node))));
  if (!sibling) return nullptr;
  Changed();
  SelectNode(sibling);
  return sibling;
}

void StructuredKeywordsBase::DeleteNode(CVNode* node) {
  if (!node || !node->GetParent()) return;
  node->GetParent()->DeleteChild(node);
  Changed();
}

void StructuredKeywordsBase::CutNode(CVNode* node) {
  if (!node || !node->GetParent()) return;
  // The detached subtree belongs to this object until it is pasted or replaced, outside the tree
  // and untouched by reloads.
  std::unique_ptr<CVNode> cut = node->GetParent()->DetachChild(node);
  if (!cut) return;
  m_cut = std::move(cut);  // an earlier cut entry is gone now
  Changed();
}

void StructuredKeywordsBase::PasteInto(CVNode* parent) {
  if (!parent || !m_cut) return;
  // Kept for the selection, since m_cut is empty after the move; one cut therefore serves one
  // paste.
  CVNode* pasted = m_cut.get();
  parent->AddChild(std::move(m_cut));
  parent->SortChildren(false);
  Changed();
  SelectNode(pasted);
}

void StructuredKeywordsBase::SetNodeType(CVNode* node, uint32_t type) {
  if (!node) return;
  node->SetType(type);
  Changed();
}

bool StructuredKeywordsBase::RenameNode(CVNode* node, const std::string& name) {
  if (!node) return false;
  std::string trimmed = name;
  TrimString(trimmed, " \t\v\f");
  if (!IsStorableVocabularyName(trimmed) || !node->Rename(trimmed)) return false;
  Changed();
  // Changed() searched for the old name, so a selected entry has dropped out of the selection and
  // is put back.
  SelectNode(node);
  return true;
}
