// The one structured keyword vocabulary of the process: loaded from the user's
// "StructuredKeywords_UTF-8.txt" on first use, written back when a vocabulary
// window closes and at quit. Every change is announced to the observers, which
// reload whatever they show of the tree before touching it again. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Keywords/CVNode.h"

// Whether a text may be read as a vocabulary: not the binary "RVLB" form, no control
// bytes but TAB, CR and LF. `showMessages` explains a refusal in a message box.
bool IsLoadableVocabularyText(const std::string& text, bool showMessages);

class ControlledVocabularyDataModel {
 public:
  ControlledVocabularyDataModel();
  virtual ~ControlledVocabularyDataModel();
  ControlledVocabularyDataModel(const ControlledVocabularyDataModel&) = delete;
  ControlledVocabularyDataModel& operator=(const ControlledVocabularyDataModel&) = delete;

  // Created and loaded on the first call.
  static ControlledVocabularyDataModel* GetDataModel();
  // Saves, destroys and forgets the model when there is one.
  static void SaveAndRelease();
  // The model when one exists; never creates it.
  static ControlledVocabularyDataModel* ExistingDataModel();

  CVNode* GetRoot() const { return m_root.get(); }
  // Writes the vocabulary file through a temporary file in its folder; false (and
  // logged) when it could not. A file refused at load is first moved aside.
  bool SaveDataModel();
  // The whole vocabulary to another file, the same way; false when it failed.
  bool ExportVocabulary(const std::string& path);
  // Replaces the vocabulary by the file's; false (nothing changed) when unreadable
  // or refused.
  bool LoadVocabulary(const std::string& path, bool showMessages = true);
  // Merges the file's entries in; false when unreadable or refused.
  bool ImportVocabularyFromFile(const std::string& path, bool showMessages = true);
  bool ImportVocabulary(const std::string& text, bool showMessages = true);
  static void ParseVocabularyText(CVNode* root, const std::string& text);
  static void MergeNodes(CVNode* target, CVNode* source);
  bool LoadSampleVocabulary();
  // The vocabulary file's path (the settings' one, else the preferences folder's).
  static std::string VocabularyFilePath();
  static std::string SampleVocabularyPath();
  // Whether the file found at load was refused or unreadable and not yet moved aside.
  bool HoldsRejectedFile() const { return m_rejected; }

  // Observers of changes; the id is for RemoveObserver. Changed() tells them all
  // (the one that changed the tree too) and empties the found list.
  int AddObserver(std::function<void()> observer);
  void RemoveObserver(int id);
  void Changed();
  unsigned long Generation() const { return m_generation; }

  // The found entries shared by every vocabulary window and the position in them.
  std::vector<CVNode*>& FoundNodes() { return m_found; }
  size_t& FoundIndex() { return m_foundIndex; }

 private:
  void LoadAtStart();
  bool MoveRejectedAside();
  std::unique_ptr<CVNode> m_root;
  bool m_rejected = false;
  std::vector<std::pair<int, std::function<void()>>> m_observers;
  int m_nextObserver = 1;
  unsigned long m_generation = 0;
  std::vector<CVNode*> m_found;
  size_t m_foundIndex = 0;
};

// Writes `text` to `path` through a temporary file in the same folder that replaces
// the old file only once every byte is on disk. False leaves the old file as it was.
bool WriteVocabularyFileReplacing(const std::string& path, const std::string& text);
