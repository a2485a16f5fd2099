// What the contact sheet's sort and filters read of a document's items, and the
// implementation over a CSKDoc. Main thread only (the document's items are stable
// there).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Settings/SKSortCache.h"

class CSKDoc;
class KIVPrefs;
class VTDateTime;

// The narrow view of a document that the sort engine needs. Cells without an item
// answer the neutral values (empty, 0, false).
class ContactSheetSortSource {
 public:
  virtual ~ContactSheetSortSource() = default;
  // The document's cells in document order.
  virtual std::vector<uint32_t> DocumentIDs() = 0;
  virtual std::string ItemName(uint32_t cell) = 0;
  // Colour class, rating, tag and times from the loaded image information or the
  // sort cache; false when neither has the item.
  virtual bool ItemSortData(uint32_t cell, SKSortCacheInfo& info) = 0;
  // A sort run that reads the sort data of these cells begins, or ends: a source may
  // read them all at once in between.
  virtual void BeginSortRun(const std::vector<uint32_t>& /*cells*/) {}
  virtual void EndSortRun() {}
  // Leaves `out` untouched when the item has no capture time.
  virtual void ItemCaptureTime(uint32_t cell, VTDateTime& out) = 0;
  // Seconds since 1970, 0 when unknown.
  virtual int64_t ItemModificationTime(uint32_t cell) = 0;
  // 0 (none) to 8.
  virtual int32_t ItemColorClass(uint32_t cell) = 0;
  // 0 to 5.
  virtual int32_t ItemRating(uint32_t cell) = 0;
  virtual bool ItemTag(uint32_t cell) = 0;
  virtual uint8_t ItemSelection(uint32_t cell) = 0;
  // Expands each non-empty template for the item into its output (sortable
  // numbers); false, outputs untouched, without image info or loadable metadata.
  virtual bool ExpandCustomSort(uint32_t cell, const std::string& primary, const std::string& secondary,
                                std::string& primaryOut, std::string& secondaryOut) = 0;
};

// The sort source over a real document and the image-library settings to read it
// with. Neither is owned; both must outlive the source.
class CSKDocSortSource : public ContactSheetSortSource {
 public:
  CSKDocSortSource(CSKDoc* document, KIVPrefs* prefs) : m_document(document), m_prefs(prefs) {}

  std::vector<uint32_t> DocumentIDs() override;
  std::string ItemName(uint32_t cell) override;
  bool ItemSortData(uint32_t cell, SKSortCacheInfo& info) override;
  // The first sort data asked for in a run read the sort cache's rows of all the
  // run's cells whose image information is not loaded, in one request (a round trip
  // each was most of a sort by capture time of a cached folder).
  void BeginSortRun(const std::vector<uint32_t>& cells) override;
  void EndSortRun() override;
  void ItemCaptureTime(uint32_t cell, VTDateTime& out) override;
  int64_t ItemModificationTime(uint32_t cell) override;
  int32_t ItemColorClass(uint32_t cell) override;
  int32_t ItemRating(uint32_t cell) override;
  bool ItemTag(uint32_t cell) override;
  uint8_t ItemSelection(uint32_t cell) override;
  bool ExpandCustomSort(uint32_t cell, const std::string& primary, const std::string& secondary,
                        std::string& primaryOut, std::string& secondaryOut) override;

 private:
  CSKDoc* m_document;
  KIVPrefs* m_prefs;
  std::vector<uint32_t> m_runCells;
  bool m_runRead = false;
  std::unordered_map<uint32_t, SKSortCacheFound> m_runSortData;

  void ReadRunSortData();
};
