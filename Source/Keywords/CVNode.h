// One entry of the structured keyword vocabulary: a keyword, a category label or a
// synonym, owning its children. The text form is one entry a line, indented by
// TABs, categories in "[]" and synonyms in "{}". Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CVNode {
 public:
  enum Type : uint32_t { kKeyword = 1, kCategory = 2, kSynonym = 3 };

  // Name and type come from the text: "[a]" is the category a, "{a}" the synonym a,
  // anything else (also "[]", "{}", "[a") a keyword named as written.
  CVNode(const std::string& text, int32_t depth);
  virtual ~CVNode();
  CVNode(const CVNode&) = delete;
  CVNode& operator=(const CVNode&) = delete;

  std::string GetName() const { return m_name; }
  CVNode* GetParent() const { return m_parent; }
  int32_t GetDepth() const { return m_depth; }
  size_t GetChildCount() const { return m_children.size(); }
  // Null past the end.
  CVNode* GetChild(size_t index) const;
  uint32_t GetType() const { return m_type; }
  bool IsKeyword() const { return m_type == kKeyword; }
  bool IsCategory() const { return m_type == kCategory; }
  bool IsSynonym() const { return m_type == kSynonym; }
  void SetKeyword() { m_type = kKeyword; }
  void SetCategory() { m_type = kCategory; }
  void SetSynonym() { m_type = kSynonym; }
  void SetType(uint32_t type);
  // "Top:Middle:Entry"; the root is never part of it.
  std::string GetPath() const;
  // False when a sibling (or the node itself) already has exactly this name.
  bool Rename(const std::string& newName);
  // Synonyms first, then the rest, each group by case-insensitive name.
  void SortChildren(bool recursive);
  // Appends without sorting; the node's subtree takes its depths from here.
  void AddChild(std::unique_ptr<CVNode> node);
  // Destroys the child with its subtree; nothing when it is not a child.
  void DeleteChild(CVNode* node);
  // Null when it is not a child.
  std::unique_ptr<CVNode> DetachChild(CVNode* node);
  // A keyword "Untitled", "Untitled 1"... among the children; sorted in.
  CVNode* AddNewChild();
  // The same among the siblings, inserted at `index` of the parent; null for the root.
  CVNode* AddNewSibling(size_t index);
  // The subtree in the text form; false when a write failed.
  bool dumpData(std::FILE* fp) const;
  void AppendText(std::string& out) const;
  // Pre-order; ASCII-case-insensitive whole-name (exact) or substring match.
  void Find(const std::string& text, bool exact, std::vector<CVNode*>& results);
  // The index of the child, or -1.
  int IndexOfChild(const CVNode* node) const;
  bool IsRoot() const { return m_depth < 0 && !m_parent; }

 private:
  void SetDepthBelow(int32_t parentDepth);
  std::string UniqueUntitledName() const;
  CVNode* m_parent = nullptr;
  std::string m_name;
  int32_t m_depth;
  std::vector<std::unique_ptr<CVNode>> m_children;
  uint32_t m_type = kKeyword;
};

// Whether a name survives the text form unchanged: not empty, no control bytes, no
// blanks at its ends, not wrapped in "[]" or "{}".
bool IsStorableVocabularyName(const std::string& name);

// The sibling order of two names: localised and case-insensitive, falling back to
// the bytes, so that it stays a strict weak order for any bytes. Negative: a first.
int CompareVocabularyNames(const std::string& a, const std::string& b);
