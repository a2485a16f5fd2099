#include "FindReplace/FindWorkers.h"

#include <cstdio>
#include <cstdlib>

#include "Document/SKDocAccess.h"
#include "FindReplace/FindRecordFields.h"
#include "KIV/KIVPrefs.h"
#include "Metadata/IPTCRec.h"

namespace {

KIVPrefs* Prefs() { return &KIVPrefs::GetGlobalKIVPrefs(); }

struct RecordHolder {
  IPTCRec* record = IPTCNewRecord();
  ~RecordHolder() { IPTCDisposeRecord(&record); }
};

}  // namespace

std::string DocumentFindItems::ItemName(uint32_t cell) { return SKDoc_ItemName(m_document, cell); }
bool DocumentFindItems::SetItemName(uint32_t cell, const std::string& name) {
  return SKDoc_SetItemName(Prefs(), m_document, cell, name);
}
bool DocumentFindItems::RestoreItemName(uint32_t cell, const std::string& name) {
  return SKDoc_SetItemName(Prefs(), m_document, cell, name, true);
}
bool DocumentFindItems::LoadRecord(uint32_t cell, IPTCRec* record) {
  return SKDoc_LoadItemIntoIPTCRec(Prefs(), m_document, cell, record);
}
bool DocumentFindItems::SaveRecord(uint32_t cell, IPTCRec* record) {
  m_refusal.clear();
  return SKDoc_SaveItemIPTCRecord(Prefs(), m_document, cell, record, &m_refusal);
}

std::string FindProgressMessage(size_t index, size_t count) {
  char text[96];
  std::snprintf(text, sizeof text, "Searching %lu of %lu items...", static_cast<unsigned long>(index),
                static_cast<unsigned long>(count));
  return text;
}

int FindPercentComplete(size_t index, size_t count) {
  if (count == 0) return 100;
  const int percent = static_cast<int>(static_cast<double>(index) / static_cast<double>(count) * 100.0 + 0.5);
  return percent > 100 ? 100 : percent;
}

FindWorker::FindWorker(FindItems& items, std::vector<uint32_t> cells, FindSearchTerms terms, bool findFilenames,
                       bool findIPTCData, std::set<std::string> fields)
    : m_cells(std::move(cells)),
      m_items(items),
      m_terms(std::move(terms)),
      m_findFilenames(findFilenames),
      m_findIPTCData(findIPTCData),
      m_fields(std::move(fields)) {}

bool FindWorker::DoWork() {
  if (IsDone()) return true;
  const uint32_t cell = m_cells[m_index++];
  bool match = m_findFilenames && MatchText(m_terms, m_items.ItemName(cell), true);
  if (!match && m_findIPTCData) {
    RecordHolder holder;
    if (holder.record && m_items.LoadRecord(cell, holder.record))
      match = FindInRecord(
          holder.record, [this](const std::string& id) { return m_fields.count(id) != 0; },
          [this](const std::string& text) { return MatchText(m_terms, text, false); });
  }
  if (match) {
    if (m_firstMatch < 0) m_firstMatch = static_cast<int32_t>(cell);
    m_matches.push_back(cell);
  }
  return true;
}

std::string ReplacedFileName(const std::string& name, const FindReplaceTexts& texts, int* count) {
  std::string replaced = name;
  // An empty find text fills only empty texts, and a name is never empty.
  const int n = texts.findText.empty() ? 0 : ReplaceAllInText(replaced, texts.findText, texts.replaceText,
                                                               texts.caseSensitive);
  if (count) *count = n;
  return n > 0 ? replaced : name;
}

FindAndReplaceWorker::FindAndReplaceWorker(FindItems& items, std::vector<uint32_t> cells, FindReplaceTexts texts)
    : m_cells(std::move(cells)), m_items(items), m_texts(std::move(texts)) {}

bool FindAndReplaceWorker::RenameItem(uint32_t cell, bool& renamed) {
  renamed = false;
  const std::string former = m_items.ItemName(cell);
  int count = 0;
  const std::string wanted = ReplacedFileName(former, m_texts, &count);
  if (count == 0) return true;
  char temporary[64];
  std::snprintf(temporary, sizeof temporary, "_###_TMP_%05d_%05d", static_cast<int>(m_index % 100000),
                std::rand() % 100000);
  if (!m_items.SetItemName(cell, temporary)) return false;
  if (!m_items.SetItemName(cell, wanted)) {
    // Never left under the temporary name.
    m_items.RestoreItemName(cell, former);
    return false;
  }
  renamed = true;
  ++m_occurrences;
  return true;
}

bool FindAndReplaceWorker::DoWork() {
  if (IsDone()) return true;
  const uint32_t cell = m_cells[m_index];
  bool changed = false;
  bool ok = true;
  if (m_texts.findFilenames && !FileNameRefusal(ReplacedFileName(m_items.ItemName(cell), m_texts, nullptr)).empty())
    ok = false;  // the run checks every name first; this only guards a direct use
  if (ok && m_texts.findFilenames) ok = RenameItem(cell, changed);
  if (ok && m_texts.findIPTCData) {
    RecordHolder holder;
    if (holder.record && m_items.LoadRecord(cell, holder.record)) {
      const int count = ReplaceInRecord(
          holder.record, [this](const std::string& id) { return m_texts.fields.count(id) != 0; },
          [this](std::string& text) {
            return ReplaceAllInText(text, m_texts.findText, m_texts.replaceText, m_texts.caseSensitive);
          });
      if (count > 0) {
        if (m_items.SaveRecord(cell, holder.record)) {
          m_occurrences += count;
          changed = true;
        } else {
          ok = false;
          m_failedWhy = m_items.LastSaveRefusal();
        }
      }
    }
  }
  if (!ok) m_failedName = m_items.ItemName(cell);
  if (changed) {
    ++m_photosChanged;
    if (m_firstChanged < 0) m_firstChanged = static_cast<int32_t>(cell);
    m_changedCells.push_back(cell);
  } else {
    m_unchangedCells.push_back(cell);
  }
  ++m_index;
  return ok;
}
