/*
 * Each answer starts by looking the cell up in the document and then asks its item, usually with
 * the library settings; a missing document or item gives a neutral answer. Sort data takes a
 * batched path through state kept per run. BeginSortRun only notes the cells, the first
 * ItemSortData call reads the cache rows for those with unloaded records, and later calls answer
 * from that map. EndSortRun drops cells and rows, after which each item is asked directly.
 */
#include "Browser/ContactSheetSortSource.h"

#include "Cache/CCachedImage.h"
#include "Document/CSKDoc.h"
#include "Foundation/VTDateTime.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "Settings/SKSortCache.h"
#include "Variables/ExpandVariables.h"

std::vector<uint32_t> CSKDocSortSource::DocumentIDs() {
  return m_document ? m_document->GetDocumentIDs() : std::vector<uint32_t>{};
}

std::string CSKDocSortSource::ItemName(uint32_t cell) {
  return m_document ? m_document->ItemName(cell) : std::string();
}

namespace {

// The item whose record the sort data come from, when that record is not loaded.
CCachedImage* UnreadMetadataSource(CCachedImage* item) {
  // Rows are fetched by file path, so the path must be that of the item which supplies the
  // metadata, possibly the companion. A record that exists but has not been read counts as not
  // loaded.
  CCachedImage* source = item->UsesCompanionForMetadata() ? item->GetCompanion() : item;
  SKImageInfoPtr rec;
  source->GetShallowImageInfoPtr(rec, false, false);
  return rec && rec->infoRead ? nullptr : source;
}

}  // namespace

// Clears whatever an unfinished run left behind. Nothing is read yet, so a run that never asks for
// sort data costs no cache request.
void CSKDocSortSource::BeginSortRun(const std::vector<uint32_t>& cells) {
  EndSortRun();
  m_runCells = cells;
}

void CSKDocSortSource::EndSortRun() {
  m_runCells.clear();
  m_runSortData.clear();
  m_runRead = false;
}

void CSKDocSortSource::ReadRunSortData() {
  // Set before the work, so that a run whose map stays empty does not walk all its cells again on
  // every call.
  m_runRead = true;
  if (!m_document) return;
  std::vector<uint32_t> unread;
  std::vector<std::string> paths;
  for (uint32_t cell : m_runCells) {
    CCachedImage* item = m_document->CachedImageAt(cell);
    CCachedImage* source = item ? UnreadMetadataSource(item) : nullptr;
    if (!source) continue;
    unread.push_back(cell);
    paths.push_back(source->GetFilePath());
  }
  std::vector<SKSortCacheFound> found = SKSortCache::GetSortInfoForPaths(paths);
  // Relies on the rows coming back in the order of the paths. With run cells 4, 7 and 9 and only 7
  // loaded, unread holds 4 and 9, so found[1] belongs to cell 9.
  for (size_t i = 0; i < found.size(); ++i) m_runSortData.emplace(unread[i], std::move(found[i]));
}

bool CSKDocSortSource::ItemSortData(uint32_t cell, SKSortCacheInfo& info) {
  CCachedImage* item = m_document ? m_document->CachedImageAt(cell) : nullptr;
  if (!item) return false;
  if (!m_runRead && !m_runCells.empty()) ReadRunSortData();
  // A record loaded since the rows were read answers as it would have without them.
  auto row = m_runSortData.find(cell);
  if (row == m_runSortData.end() || !UnreadMetadataSource(item)) return item->GetSortInfo(&info);
  // A row marked not found is kept as well: it answers false without another request, and info
  // stays as it was.
  if (row->second.found) info = row->second.info;
  return row->second.found;
}

void CSKDocSortSource::ItemCaptureTime(uint32_t cell, VTDateTime& out) {
  if (CCachedImage* item = m_document ? m_document->CachedImageAt(cell) : nullptr) item->GetCaptureTime(m_prefs, out);
}

int64_t CSKDocSortSource::ItemModificationTime(uint32_t cell) {
  CCachedImage* item = m_document ? m_document->CachedImageAt(cell) : nullptr;
  return item ? item->GetModificationTime() : 0;
}

int32_t CSKDocSortSource::ItemColorClass(uint32_t cell) {
  CCachedImage* item = m_document ? m_document->CachedImageAt(cell) : nullptr;
  return item ? item->GetColorClass(m_prefs) : 0;
}

int32_t CSKDocSortSource::ItemRating(uint32_t cell) {
  CCachedImage* item = m_document ? m_document->CachedImageAt(cell) : nullptr;
  return item ? item->GetRating(m_prefs) : 0;
}

bool CSKDocSortSource::ItemTag(uint32_t cell) {
  CCachedImage* item = m_document ? m_document->CachedImageAt(cell) : nullptr;
  return item && item->GetTag(m_prefs);
}

uint8_t CSKDocSortSource::ItemSelection(uint32_t cell) {
  return m_document ? m_document->ItemSelection(cell) : 0;
}

bool CSKDocSortSource::ExpandCustomSort(uint32_t cell, const std::string& primary, const std::string& secondary,
                                        std::string& primaryOut, std::string& secondaryOut) {
  CCachedImage* item = m_document ? m_document->CachedImageAt(cell) : nullptr;
  if (!item) return false;
  SKImageInfoPtr info;
  if (!item->GetDeepImageInfo(m_prefs, info) || !info) return false;
  // The record is owned here, so from this point every path must reach the dispose call below.
  IPTCRec* record = IPTCNewRecord();
  if (!record) return false;
  const bool loaded = item->LoadMetadataIPTCRec(m_prefs, record);
  if (loaded) {
    // Sortable values pad numbers and shift signed ones, so that texts order as the values do.
    if (!primary.empty()) {
      // The expansion works in place, so the output starts as a copy of the template.
      primaryOut = primary;
      ExpandVariablesForImage(m_prefs, nullptr, info.get(), record, false, false, true, false, nullptr, false,
                              primaryOut);
    }
    if (!secondary.empty()) {
      secondaryOut = secondary;
      ExpandVariablesForImage(m_prefs, nullptr, info.get(), record, false, false, true, false, nullptr, false,
                              secondaryOut);
    }
  }
  IPTCDisposeRecord(&record);
  return loaded;
}
