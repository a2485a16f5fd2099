#include "Browser/ContactSheetSortSource.h"

#include "Cache/CCachedImage.h"
#include "Document/CSKDoc.h"
#include "Foundation/VTDateTime.h"
#include "KIV/KIVImageInfo.h"
#include "KIV/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "Settings/SKSortCache.h"
#include "Variables/ExpandVariables.h"

std::vector<uint32_t> CSKDocSortSource::DocumentIDs() {
  return m_document ? m_document->GetDocumentIDs() : std::vector<uint32_t>{};
}

std::string CSKDocSortSource::ItemName(uint32_t cell) {
  return m_document ? m_document->ItemName(cell) : std::string();
}

bool CSKDocSortSource::ItemSortData(uint32_t cell, SKSortCacheInfo& info) {
  CCachedImage* item = m_document ? m_document->CachedImageAt(cell) : nullptr;
  return item && item->GetSortInfo(&info);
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
  IPTCRec* record = IPTCNewRecord();
  if (!record) return false;
  const bool loaded = item->LoadMetadataIPTCRec(m_prefs, record);
  if (loaded) {
    // Sortable values pad numbers and shift signed ones, so that texts order as the values do.
    if (!primary.empty()) {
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
