// What the structured keywords windows share, without widgets: the selection in the
// vocabulary's columns, keyword paths with synonyms, the collection of keywords,
// the find over the vocabulary and the edits of the tree. The windows hold rows and
// names, never nodes: after any change of the vocabulary (here or in another
// window) they resolve the selection again by its names. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Keywords/ControlledVocabularyDataModel.h"

struct StructuredKeywordsSettings;

class StructuredKeywordsBase {
 public:
  // `settings` holds the controls' values (LoadBaseSettings, SaveBaseSettings).
  explicit StructuredKeywordsBase(StructuredKeywordsSettings& settings);
  // Over another model (tools, tests), which must outlive this object.
  StructuredKeywordsBase(StructuredKeywordsSettings& settings, ControlledVocabularyDataModel* model);
  virtual ~StructuredKeywordsBase();
  StructuredKeywordsBase(const StructuredKeywordsBase&) = delete;
  StructuredKeywordsBase& operator=(const StructuredKeywordsBase&) = delete;

  // The controls' values (the windows keep them in step with their widgets).
  int synonymsIndex = 2;  // 0 none, 1 the chosen keyword's, 2 every keyword's
  bool reverseHierarchy = false;
  bool useSeparator = false;
  bool sortCollection = false;
  bool findExact = true;
  std::string collection;

  // Reads the controls' values from the settings, and stores them back.
  void LoadBaseSettings();
  void SaveBaseSettings() const;

  // The selected row of each column from the first; the last is the chosen entry.
  const std::vector<int>& Selection() const { return m_selection; }
  void SetSelection(const std::vector<int>& rows);
  // The node reached by following the selected rows of the columns before `column`.
  CVNode* ParentNodeForColumn(int column) const;
  CVNode* NodeAt(int row, int column) const;
  CVNode* SelectedNode() const;
  // Selects the node (its rows from the top entry down).
  void SelectNode(const CVNode* node);

  std::string PathSeparator() const;
  std::string SynonymsForNode(const CVNode* node) const;
  // The selected keyword followed by its synonyms when they are asked for.
  std::string SelectedKeywordText() const;
  std::string SelectedPath(bool reverse) const;
  std::string SelectedPath() const { return SelectedPath(reverseHierarchy); }
  void AddToCollection(const std::string& text);
  void SortCollection();

  // The find. Find answers false when the text is too short (nothing happens).
  enum class FindStep { kNothing, kListed, kSelected };
  bool Find(const std::string& text);
  void Next();
  void Previous();
  std::string FindStatus() const { return m_findStatus; }
  bool NextPreviousEnabled() const;
  // Whether the last Find wants the list of found entries shown (the window asks
  // the user, then calls ChooseFound or leaves it).
  bool FindWantsList() const { return m_findWantsList; }
  void ChooseFound(size_t index);
  void FinishFind();

  // Edits. Each announces the change to every window; the new entry is selected.
  CVNode* AddTopLevelEntry();
  CVNode* AddEntryInColumn(int column);
  CVNode* AddChildOf(CVNode* node, bool synonym);
  CVNode* AddSiblingOf(CVNode* node);
  void DeleteNode(CVNode* node);
  void CutNode(CVNode* node);
  bool HasCutNode() const { return m_cut != nullptr; }
  // Into `parent` (the entry for "as child", its parent for "as sibling").
  void PasteInto(CVNode* parent);
  void SetNodeType(CVNode* node, uint32_t type);
  // Trims the name; false (nothing changed) when it is refused.
  bool RenameNode(CVNode* node, const std::string& name);

  ControlledVocabularyDataModel& Model() const { return *m_model; }

 protected:
  // After every change of the vocabulary, in any window: reload what is shown.
  virtual void VocabularyReloaded() {}
  // The find changed the selection or the status line.
  virtual void FindUpdated() {}
  void Changed();
  void RememberSelectionNames();

 private:
  void OnVocabularyChanged();
  void ResolveSelectionByNames();
  StructuredKeywordsSettings& m_settings;
  ControlledVocabularyDataModel* m_model;
  bool m_processModel = true;
  int m_observer = 0;
  std::vector<int> m_selection;
  std::vector<std::string> m_selectionNames;
  std::unique_ptr<CVNode> m_cut;
  std::string m_findStatus;
  bool m_findWantsList = false;
};

// Whether the list of found entries is shown for this many, by the threshold code.
bool ShouldShowStructuredKeywordsFindResults(const StructuredKeywordsSettings& settings, size_t count);
