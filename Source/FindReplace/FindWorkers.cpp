/*
 * Searches or rewrites one cell per DoWork call, with DocumentFindItems turning the item
 * operations into document calls. FindWorker tries the name and then the record, and collects
 * matching cells. FindAndReplaceWorker renames first, then edits and saves the record, and sorts
 * each visited cell into changed or unchanged; a false step means it failed there. Reasons for
 * failures come from the last load or save, so they must be fetched before the next one on the
 * same items object.
 */
#include "FindReplace/FindWorkers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "BatchTools/BatchToolFrame.h"
#include "Document/CSKDoc.h"
#include "Document/SKDocAccess.h"
#include "FindReplace/FindRecordFields.h"
#include "Foundation/PathUtils.h"
#include "KIV/KIV.h"
#include "KIV/KIVNoImageData.h"
#include "KIV/KIVStatusText.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "Settings/SettingsStore.h"

namespace {

// The snapshot of the settings the document works with.
KIVPrefs* Prefs(CSKDoc* document) { return &KIVPrefs::Of(document->Settings()); }

// Owns a fresh record for one cell and disposes of it on every way out. The workers check `record`
// for null before they use it.
struct RecordHolder {
  IPTCRec* record = IPTCNewRecord();
  ~RecordHolder() { IPTCDisposeRecord(&record); }
};

}  // namespace

std::string DocumentFindItems::ItemName(uint32_t cell) { return SKDoc_ItemName(m_document, cell); }
bool DocumentFindItems::SetItemName(uint32_t cell, const std::string& name) {
  return SKDoc_SetItemName(Prefs(m_document), m_document, cell, name);
}
bool DocumentFindItems::RestoreItemName(uint32_t cell, const std::string& name) {
  return SKDoc_SetItemName(Prefs(m_document), m_document, cell, name, true);
}
bool DocumentFindItems::LoadRecord(uint32_t cell, IPTCRec* record) {
  // Cleared on each call, so a reason from an earlier cell cannot be taken for this one.
  m_loadFailure.clear();
  if (SKDoc_LoadItemIntoIPTCRec(Prefs(m_document), m_document, cell, record)) return true;
  if (SKDoc_ItemIsAProxy(Prefs(m_document), m_document, cell)) {
    m_loadFailure = "Skarda does not read this kind of file (it shows a placeholder)";
    return false;
  }
  // The library's words for why the file does not open.
  const std::string path = PathUtils::AppendPathComponent(SKDoc_ItemPathname(m_document, cell), ItemName(cell));
  // The load gave no reason, so the file is opened again step by step: type, description, image
  // info. Each step runs only if the one before succeeded, and the first failing status supplies
  // the words.
  uint32_t type = 0;
  KIVImageInfoRec* rec = nullptr;
  int status = KIVGetType(Prefs(m_document), path.c_str(), &type, true, true);
  if (status == kKIVOK) status = KIVGetDescription(Prefs(m_document), path.c_str(), type, &rec);
  if (status == kKIVOK) status = KIVGetImageInfo(Prefs(m_document), rec, 1);
  if (rec) KIVCloseImage(&rec);
  // If these steps all succeed, the file itself opens and the fault is put down to its IPTC/XMP.
  m_loadFailure = status != kKIVOK ? "it could not be read: " + KIVStatusText(status)
                                   : std::string("its IPTC/XMP could not be read");
  return false;
}
bool DocumentFindItems::SaveRecord(uint32_t cell, IPTCRec* record) {
  m_refusal.clear();
  // Must be taken before the save, as the comparison afterwards needs the former state.
  const BatchFilesState before = BatchFilesState::Of(m_document, cell);
  if (!SKDoc_SaveItemIPTCRecord(Prefs(m_document), m_document, cell, record, &m_refusal)) return false;
  // A save can answer success over a file it left alone: only a changed file counts.
  if (BatchFilesState::Of(m_document, cell) != before) return true;
  m_refusal = "the save answered success but wrote nothing to the file";
  return false;
}
std::string DocumentFindItems::WhyNotWritable(uint32_t cell) {
  SKDocImageInfoPtr info;
  SKDoc_ItemImageInfoPtr(Prefs(m_document), m_document, cell, info);
  // Asked before the general check, so such a file gets this reason and not the one about its
  // kind.
  if (info && KIVHasNoImageData(info.get())) return "it has no image data, only metadata";
  if (SKDoc_ItemCanUpdateIPTC(Prefs(m_document), m_document, cell)) return std::string();
  return "Skarda cannot write IPTC/XMP into " + BatchFileKind(ItemName(cell)) + " files";
}

std::string FindProgressMessage(size_t index, size_t count) {
  char text[96];
  std::snprintf(text, sizeof text, "Searching %lu of %lu items...", static_cast<unsigned long>(index),
                static_cast<unsigned long>(count));
  return text;
}

int FindPercentComplete(size_t index, size_t count) {
  // No items means done; this also avoids a division by zero.
  if (count == 0) return 100;
  // Adding 0.5 rounds to the nearest whole: 1 of 3 gives 33, 2 of 3 gives 67.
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
  // The index moves on before the work, so progress already counts the cell being searched.
  const uint32_t cell = m_cells[m_index++];
  bool match = m_findFilenames && MatchText(m_terms, m_items.ItemName(cell), true);
  // A name that matches settles the cell, and its record is not loaded.
  if (!match && m_findIPTCData) {
    RecordHolder holder;
    // A record that cannot be loaded counts as no match, and the search goes on.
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
  // Callers that want only the name pass null.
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
  // No occurrence in the name: a success with `renamed` false, and the item is not touched.
  if (count == 0) return true;
  char temporary[64];
  // Built from the index and a random number, each kept to five digits: index 7 gives
  // "_###_TMP_00007_" and five more digits. The name carries no extension.
  std::snprintf(temporary, sizeof temporary, "_###_TMP_%05d_%05d", static_cast<int>(m_index % 100000),
                std::rand() % 100000);
  if (!m_items.SetItemName(cell, temporary)) return false;
  if (!m_items.SetItemName(cell, wanted)) {
    // Never left under the temporary name.
    m_items.RestoreItemName(cell, former);
    return false;
  }
  renamed = true;
  // A renamed photo adds one, however many hits its name held.
  ++m_occurrences;
  return true;
}

void FindAndReplaceWorker::LeaveUnchanged(uint32_t cell, const std::string& reason, bool incomplete) {
  m_left.push_back({cell, m_items.ItemName(cell), reason});
  // Once true it stays true for the run; a later harmless entry cannot reset it.
  m_incomplete = m_incomplete || incomplete;
}

std::vector<uint32_t> FindAndReplaceWorker::NotReached() const {
  // The index is held to the size, so a finished run gives an empty range.
  return std::vector<uint32_t>(m_cells.begin() + static_cast<long>(std::min(m_index, m_cells.size())), m_cells.end());
}

// False when a save failed: the run stops there.
bool FindAndReplaceWorker::ReplaceInItemRecord(uint32_t cell, bool renamed, bool& changed) {
  RecordHolder holder;
  if (!holder.record) return true;
  if (!m_items.LoadRecord(cell, holder.record)) {
    // It may hold the text: the run cannot say it replaced everywhere.
    const std::string why = m_items.LastLoadFailure();
    LeaveUnchanged(cell, (why.empty() ? std::string("its IPTC/XMP could not be read") : why) + ", so it was not searched",
                   true);
    return true;
  }
  const int count = ReplaceInRecord(
      holder.record, [this](const std::string& id) { return m_texts.fields.count(id) != 0; },
      [this](std::string& text) {
        // Kept to compare afterwards: replacing "Rome" with "Rome" counts 0, so such a record is
        // not saved.
        const std::string was = text;
        const int n = ReplaceAllInText(text, m_texts.findText, m_texts.replaceText, m_texts.caseSensitive);
        // A replacement that gives the same text changes nothing to write.
        return text == was ? 0 : n;
      });
  // Asked only after the replace, because the count decides the entry: with hits the run is
  // incomplete; without hits the photo is merely listed, and not even that if it was just renamed.
  // Either way the run goes on.
  const std::string cannot = m_items.WhyNotWritable(cell);
  if (!cannot.empty()) {
    if (count > 0) LeaveUnchanged(cell, cannot + "; nothing was written", true);
    else if (!renamed) LeaveUnchanged(cell, cannot, false);
    return true;
  }
  if (count == 0) return true;
  if (m_items.SaveRecord(cell, holder.record)) {
    // Added only after the save succeeded, so edits lost with a failed save are not reported.
    m_occurrences += count;
    changed = true;
    return true;
  }
  m_failedWhy = m_items.LastSaveRefusal();
  // A refusal names the photo itself; the list gives the reason after the name.
  const std::string mark = "was left unchanged: ";
  // From "a.jpg was left unchanged: disk full" the list keeps "disk full". Without the mark the
  // whole refusal follows a general phrase, or the phrase stands alone if there is none.
  const size_t at = m_failedWhy.find(mark);
  LeaveUnchanged(cell,
                 at != std::string::npos ? m_failedWhy.substr(at + mark.size())
                 : m_failedWhy.empty()   ? std::string("its IPTC/XMP could not be written")
                                         : "its IPTC/XMP could not be written: " + m_failedWhy,
                 true);
  return false;
}

bool FindAndReplaceWorker::DoWork() {
  if (IsDone()) return true;
  const uint32_t cell = m_cells[m_index];
  bool changed = false;
  bool ok = true;
  if (m_texts.findFilenames && !FileNameRefusal(ReplacedFileName(m_items.ItemName(cell), m_texts, nullptr)).empty())
    ok = false;  // the run checks every name first; this only guards a direct use
  if (ok && m_texts.findFilenames) ok = RenameItem(cell, changed);
  // `changed` goes in twice: by value as whether the rename happened, and by reference for the
  // result. A photo that was renamed thus stays changed even if its record is not written.
  if (ok && m_texts.findIPTCData) ok = ReplaceInItemRecord(cell, changed, changed);
  // Read again here, so a photo renamed before its save failed is named by its new name.
  if (!ok) m_failedName = m_items.ItemName(cell);
  if (changed) {
    ++m_photosChanged;
    if (m_firstChanged < 0) m_firstChanged = static_cast<int32_t>(cell);
    m_changedCells.push_back(cell);
  } else {
    m_unchangedCells.push_back(cell);
  }
  // Advanced on failure too, which keeps the failed cell out of NotReached.
  ++m_index;
  return ok;
}

std::string FindUnchangedReport(const std::vector<FindUnchanged>& left, size_t photos) {
  if (left.empty()) return std::string();
  // The total is never below the number listed: 2 entries over 5 photos give "2 of 5 photos were
  // left unchanged:", and 1 over 1 gives "1 of 1 photo was left unchanged:".
  std::string text = std::to_string(left.size()) + " of " + std::to_string(std::max(photos, left.size())) +
                     (std::max(photos, left.size()) == 1 ? " photo" : " photos") +
                     (left.size() == 1 ? " was" : " were") + " left unchanged:";
  // A paragraph each: the desktop's message box joins single line breaks.
  for (const FindUnchanged& item : left) text += "\n\n" + item.name + ": " + item.reason;
  return text;
}
