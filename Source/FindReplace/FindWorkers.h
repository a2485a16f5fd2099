// The step-wise search and replace over the cells of a contact sheet, one item per
// step, behind the progress window. The items are reached through FindItems, so
// the same workers run over a document or a test's stand-in. The chosen fields,
// terms and texts are copied in at construction; the workers' thread only reads
// them.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "FindReplace/FindMatching.h"
#include "Foundation/ThreadedWorker.h"

class CSKDoc;
class IPTCRec;

class FindItems {
 public:
  virtual ~FindItems() = default;
  virtual std::string ItemName(uint32_t cell) = 0;
  // Renames the item with its companion; false when the name is taken or the
  // rename failed.
  virtual bool SetItemName(uint32_t cell, const std::string& name) = 0;
  // Gives an item back a name it had, letter for letter (no extension-case setting).
  virtual bool RestoreItemName(uint32_t cell, const std::string& name) { return SetItemName(cell, name); }
  virtual bool LoadRecord(uint32_t cell, IPTCRec* record) = 0;
  // False also when the save answered success but left every file of the item as it was.
  virtual bool SaveRecord(uint32_t cell, IPTCRec* record) = 0;
  // The words of the last SaveRecord that was refused before writing; "" otherwise.
  virtual std::string LastSaveRefusal() const { return std::string(); }
  // Why the last LoadRecord failed, in words; "" when it did not.
  virtual std::string LastLoadFailure() const { return std::string(); }
  // Why no save can write the item's IPTC/XMP (its kind of file); "" when one can.
  virtual std::string WhyNotWritable(uint32_t /*cell*/) { return std::string(); }
};

// A document's items with the global image-library settings.
class DocumentFindItems : public FindItems {
 public:
  explicit DocumentFindItems(CSKDoc* document) : m_document(document) {}
  std::string ItemName(uint32_t cell) override;
  bool SetItemName(uint32_t cell, const std::string& name) override;
  bool RestoreItemName(uint32_t cell, const std::string& name) override;
  bool LoadRecord(uint32_t cell, IPTCRec* record) override;
  bool SaveRecord(uint32_t cell, IPTCRec* record) override;
  std::string LastSaveRefusal() const override { return m_refusal; }
  std::string LastLoadFailure() const override { return m_loadFailure; }
  std::string WhyNotWritable(uint32_t cell) override;

 private:
  CSKDoc* m_document;
  std::string m_refusal, m_loadFailure;
};

// "Searching %lu of %lu items..." and the percentage of both workers.
std::string FindProgressMessage(size_t index, size_t count);
int FindPercentComplete(size_t index, size_t count);

class FindWorker : public CWorker {
 public:
  FindWorker(FindItems& items, std::vector<uint32_t> cells, FindSearchTerms terms, bool findFilenames,
             bool findIPTCData, std::set<std::string> fields);
  bool DoWork() override;
  bool IsDone() override { return m_index >= m_cells.size(); }
  int GetPercentComplete() override { return FindPercentComplete(m_index, m_cells.size()); }
  void GetProgressMessage(std::string& message) override { message = FindProgressMessage(m_index, m_cells.size()); }

  const std::vector<uint32_t>& Matches() const { return m_matches; }
  // The first matching cell, -1 when none.
  int32_t FirstMatch() const { return m_firstMatch; }

 private:
  size_t m_index = 0;
  int32_t m_firstMatch = -1;
  std::vector<uint32_t> m_cells;
  std::vector<uint32_t> m_matches;
  FindItems& m_items;
  FindSearchTerms m_terms;
  bool m_findFilenames;
  bool m_findIPTCData;
  std::set<std::string> m_fields;
};

// A photo a replace left as it was, and why in words.
struct FindUnchanged {
  uint32_t cell = 0;
  std::string name, reason;
};

struct FindReplaceTexts {
  std::string findText;     // line endings made "\n"
  std::string replaceText;
  bool caseSensitive = false;
  bool findFilenames = false;
  bool findIPTCData = true;
  std::set<std::string> fields;
};

class FindAndReplaceWorker : public CWorker {
 public:
  FindAndReplaceWorker(FindItems& items, std::vector<uint32_t> cells, FindReplaceTexts texts);
  // A failed rename or save ends the run there (the step answers false), with
  // only what was written counted.
  bool DoWork() override;
  bool IsDone() override { return m_index >= m_cells.size(); }
  int GetPercentComplete() override { return FindPercentComplete(m_index, m_cells.size()); }
  void GetProgressMessage(std::string& message) override { message = FindProgressMessage(m_index, m_cells.size()); }

  const std::vector<uint32_t>& ChangedItems() const { return m_changedCells; }
  const std::vector<uint32_t>& UnchangedItems() const { return m_unchangedCells; }
  int32_t FirstChangedItem() const { return m_firstChanged; }
  long PhotosChanged() const { return m_photosChanged; }
  long Occurrences() const { return m_occurrences; }
  // The name of the item the run stopped at; empty while none failed.
  const std::string& FailedItemName() const { return m_failedName; }
  // Why that item's save was refused, in words, when it was.
  const std::string& FailedItemRefusal() const { return m_failedWhy; }
  // The photos left as they were with a reason to name: not searched, not writable, not
  // written. A photo that simply held no occurrence is not among them.
  const std::vector<FindUnchanged>& LeftUnchanged() const { return m_left; }
  // A photo that matched, or that could not be searched, was left unwritten.
  bool Incomplete() const { return m_incomplete; }
  // The cells the run did not reach (after a stop or a cancel).
  std::vector<uint32_t> NotReached() const;

 private:
  bool RenameItem(uint32_t cell, bool& renamed);
  bool ReplaceInItemRecord(uint32_t cell, bool renamed, bool& changed);
  void LeaveUnchanged(uint32_t cell, const std::string& reason, bool incomplete);

  size_t m_index = 0;
  int32_t m_firstChanged = -1;
  std::vector<uint32_t> m_cells;
  std::vector<uint32_t> m_changedCells;
  std::vector<uint32_t> m_unchangedCells;
  FindItems& m_items;
  FindReplaceTexts m_texts;
  long m_photosChanged = 0;
  long m_occurrences = 0;
  std::string m_failedName, m_failedWhy;
  std::vector<FindUnchanged> m_left;
  bool m_incomplete = false;
};

// "2 of 5 photos were left unchanged:" and a paragraph for each; "" when none.
std::string FindUnchangedReport(const std::vector<FindUnchanged>& left, size_t photos);

// The new file name of a replace, or the name unchanged when it holds no occurrence.
std::string ReplacedFileName(const std::string& name, const FindReplaceTexts& texts, int* count);
