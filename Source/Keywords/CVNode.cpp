/*
 * Keeps the keyword vocabulary as a tree in which each node owns its children and points back to
 * its parent without owning it. Adding a node sets its parent and the depths of its subtree, and
 * those depths become the TAB indentation when AppendText writes the tree. The root is a
 * parentless node of negative depth that paths, searches and the written text leave out. Renaming
 * and creating entries re-sort the siblings, so an index into the children does not survive these
 * calls, while node pointers do.
 */
#include "Keywords/CVNode.h"

#include <algorithm>
#include <cstring>

#include <glib.h>

#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"

namespace {

// Bytes outside A to Z pass unchanged, so the bytes of a multibyte UTF-8 character match only
// exactly.
unsigned char AsciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

// The caller must ensure that at + b.size() does not exceed a.size(); there is no bounds check
// here.
bool AsciiEqualNoCase(const std::string& a, size_t at, const std::string& b) {
  for (size_t i = 0; i < b.size(); ++i)
    if (AsciiLower(static_cast<unsigned char>(a[at + i])) != AsciiLower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// An empty text is found in every name as a substring, but as an exact match only in an empty
// name.
bool NameMatches(const std::string& name, const std::string& text, bool exact) {
  if (exact) return name.size() == text.size() && AsciiEqualNoCase(name, 0, text);
  if (text.size() > name.size()) return false;
  for (size_t at = 0; at + text.size() <= name.size(); ++at)
    if (AsciiEqualNoCase(name, at, text)) return true;
  return false;
}

}  // namespace

int CompareVocabularyNames(const std::string& a, const std::string& b) {
  // CompareCaseInsensitive already breaks its ties on the raw bytes for text it
  // cannot convert, so the sort below never sees an inconsistent order.
  return CompareCaseInsensitive(a, b);
}

CVNode::CVNode(const std::string& text, int32_t depth) : m_depth(depth) {
  if (text.size() >= 3 && text.front() == '[' && text.back() == ']') {
    m_name = text.substr(1, text.size() - 2);
    m_type = kCategory;
  } else if (text.size() >= 3 && text.front() == '{' && text.back() == '}') {
    m_name = text.substr(1, text.size() - 2);
    m_type = kSynonym;
  } else {
    m_name = text;
  }
}

CVNode::~CVNode() = default;

CVNode* CVNode::GetChild(size_t index) const { return index < m_children.size() ? m_children[index].get() : nullptr; }

void CVNode::SetType(uint32_t type) {
  // An unknown value is ignored and the old type stays.
  if (type == kKeyword || type == kCategory || type == kSynonym) m_type = type;
}

std::string CVNode::GetPath() const {
  std::string path = m_name;
  // Built from the entry upwards, each ancestor put in front: "Entry", "Middle:Entry",
  // "Top:Middle:Entry".
  for (const CVNode* up = m_parent; up && !up->IsRoot(); up = up->m_parent) path = up->m_name + ":" + path;
  return path;
}

bool IsStorableVocabularyName(const std::string& name) {
  if (name.empty()) return false;
  // Read as unsigned char, since with a signed char the bytes of non-ASCII letters would be
  // negative and fail the test below 0x20.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return false;
  // The file would read such a keyword back as a category or a synonym.
  if (name.compare(0, 3, "\xEF\xBB\xBF") == 0) return false;  // lost on the file's first line
  // The length limit mirrors the constructor's: "[]" reads back as a keyword and may be stored,
  // "[a]" would not.
  if (name.size() >= 3 && ((name.front() == '[' && name.back() == ']') || (name.front() == '{' && name.back() == '}')))
    return false;
  return name.find_first_of(" \t\v\f") != 0 && name.find_last_not_of(" \t\v\f") == name.size() - 1;
}

bool CVNode::Rename(const std::string& newName) {
  if (!m_parent) {
    m_name = newName;
    return true;
  }
  // The comparison is by exact bytes, so "Sky" and "sky" may stand side by side. The node is among
  // the siblings itself, which is why renaming to the current name answers false.
  for (const auto& sibling : m_parent->m_children)
    if (sibling && sibling->m_name == newName) return false;
  m_name = newName;
  m_parent->SortChildren(false);
  return true;
}

namespace {

// CompareCaseInsensitive's order, with each name's collation made once per sort
// instead of once per comparison.
struct SortKey {
  bool synonym = false;
  std::string collation;
  bool valid = true;
  // Points at the node's own name; it stays valid during the sort because only the owning pointers
  // move, not the nodes.
  const std::string* name = nullptr;
};

SortKey MakeSortKey(const CVNode& node, const std::string& name) {
  SortKey key;
  key.synonym = node.IsSynonym();
  key.name = &name;
  std::string text = name;
  key.valid = IsValidUTF8(text);
  // GLib's case folding and collation need valid UTF-8, so a repaired copy is used; the key still
  // remembers that the name was invalid.
  if (!key.valid) SanitizeUTF8(text);
  gchar* folded = g_utf8_casefold(text.c_str(), -1);
  gchar* collated = g_utf8_collate_key(folded, -1);
  key.collation = collated ? collated : "";
  g_free(collated);
  g_free(folded);
  return key;
}

// Valid names with equal keys, such as "Sky" and "sky", count as equal and keep their order under
// the stable sort. Otherwise a valid name precedes an invalid one, and two invalid names are
// ordered by their raw bytes, as repair may have made different names look alike.
bool SortsBefore(const SortKey& a, const SortKey& b) {
  if (a.synonym != b.synonym) return a.synonym;
  if (int c = a.collation.compare(b.collation); c != 0) return c < 0;
  if (a.valid && b.valid) return false;
  if (a.valid != b.valid) return a.valid;
  return *a.name < *b.name;
}

}  // namespace

void CVNode::SortChildren(bool recursive) {
  std::vector<std::pair<SortKey, std::unique_ptr<CVNode>>> keyed;
  keyed.reserve(m_children.size());
  for (auto& child : m_children) {
    // The key has to be made before the child is moved out, which leaves a null pointer in
    // m_children until the loop after the sort refills it.
    SortKey key = MakeSortKey(*child, child->m_name);
    keyed.emplace_back(std::move(key), std::move(child));
  }
  // Stable, so that a written file reads back in the same order.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return SortsBefore(a.first, b.first); });
  for (size_t i = 0; i < keyed.size(); ++i) m_children[i] = std::move(keyed[i].second);
  if (recursive)
    for (auto& child : m_children) child->SortChildren(true);
}

void CVNode::SetDepthBelow(int32_t parentDepth) {
  m_depth = parentDepth + 1;
  for (auto& child : m_children)
    if (child) child->SetDepthBelow(m_depth);
}

void CVNode::AddChild(std::unique_ptr<CVNode> node) {
  if (!node) return;
  node->m_parent = this;
  // Under the root, at depth -1, the node gets depth 0 and its own children depth 1.
  node->SetDepthBelow(m_depth);
  m_children.push_back(std::move(node));
}

int CVNode::IndexOfChild(const CVNode* node) const {
  for (size_t i = 0; i < m_children.size(); ++i)
    if (m_children[i].get() == node) return static_cast<int>(i);
  return -1;
}

void CVNode::DeleteChild(CVNode* node) {
  const int index = IndexOfChild(node);
  if (index >= 0) m_children.erase(m_children.begin() + index);
}

// The detached node keeps its old parent pointer and depths until AddChild gives it new ones.
std::unique_ptr<CVNode> CVNode::DetachChild(CVNode* node) {
  const int index = IndexOfChild(node);
  if (index < 0) return nullptr;
  std::unique_ptr<CVNode> out = std::move(m_children[static_cast<size_t>(index)]);
  m_children.erase(m_children.begin() + index);
  return out;
}

std::string CVNode::UniqueUntitledName() const {
  std::string candidate = "Untitled";
  unsigned long counter = 1;
  for (;;) {
    bool taken = false;
    for (const auto& child : m_children)
      if (child && child->m_name == candidate) taken = true;
    // The first free name wins: beside "Untitled" and "Untitled 2" the result is "Untitled 1".
    if (!taken) return candidate;
    candidate = "Untitled " + std::to_string(counter++);
  }
}

CVNode* CVNode::AddNewChild() {
  auto node = std::make_unique<CVNode>(UniqueUntitledName(), m_depth + 1);
  node->m_type = kKeyword;  // never typed by its text
  // Taken before ownership moves into the tree; sorting does not relocate the node, so the pointer
  // can be returned.
  CVNode* made = node.get();
  AddChild(std::move(node));
  SortChildren(false);
  return made;
}

CVNode* CVNode::AddNewSibling(size_t index) {
  if (!m_parent) return nullptr;
  auto node = std::make_unique<CVNode>(m_parent->UniqueUntitledName(), m_depth);
  node->m_type = kKeyword;
  node->m_parent = m_parent;
  CVNode* made = node.get();
  auto& siblings = m_parent->m_children;
  // An index past the end is clamped to it. The sort that follows is stable, so the index only
  // decides the place among siblings that compare equal.
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(std::min(index, siblings.size())), std::move(node));
  m_parent->SortChildren(false);
  return made;
}

void CVNode::AppendText(std::string& out) const {
  if (!IsRoot()) {
    // Top-level entries, at depth 0, get no TAB. The clamp keeps a negative depth from turning
    // into a huge count when cast to size_t.
    out.append(static_cast<size_t>(std::max(m_depth, 0)), '\t');
    if (IsCategory())
      out += "[" + m_name + "]";
    else if (IsSynonym())
      out += "{" + m_name + "}";
    else
      out += m_name;
    out += '\n';
  }
  for (const auto& child : m_children)
    if (child) child->AppendText(out);
}

bool CVNode::dumpData(std::FILE* fp) const {
  if (!fp) {
    SKLog("CVNode::dumpData() fp is NULL!");
    return false;
  }
  std::string text;
  AppendText(text);
  // An empty tree writes nothing and still succeeds. Success means the stream took the bytes; an
  // error on flushing or closing can only show up at the caller.
  return std::fwrite(text.data(), 1, text.size(), fp) == text.size();
}

// Adds to results without clearing it. The pointers are not owning and dangle once their nodes are
// deleted.
void CVNode::Find(const std::string& text, bool exact, std::vector<CVNode*>& results) {
  if (!IsRoot() && NameMatches(m_name, text, exact)) results.push_back(this);
  for (auto& child : m_children)
    if (child) child->Find(text, exact, results);
}
