// The step-wise workers that write one soft edit (colour class, star rating, tag)
// to every item of a work list of document cells. Constructed and destroyed on the
// main thread; their CWorker methods run on the threaded runner's thread, which
// alone touches them until the run ends. The work list belongs to the caller and
// must stay alive and unchanged for the whole run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/ThreadedWorker.h"
#include "Records/KIVPrefs.h"

class CSKDoc;

// Capability bit of items that take tag, rating and colour class.
inline constexpr uint32_t kItemCapabilityTagRateClass = 0x04;

// The part the three share: the list walk, progress and the per-item guard.
class SelectionSoftEditWorker : public CWorker {
 public:
  // Copies the global KIVPrefs; the list is not copied.
  SelectionSoftEditWorker(CSKDoc* document, const std::vector<unsigned long>* cells, const char* name);
  // One item: the edit when it takes it, skipped (and logged) when the edit throws.
  // Always true: a failing item never ends the run.
  bool DoWork() override;
  bool IsDone() override;
  // Items done over the list size, 0..100; 0 for an empty list.
  int GetPercentComplete() override;
  uint32_t NextIndex() const { return m_nextIndex; }
  size_t Count() const { return m_cells ? m_cells->size() : 0; }

 protected:
  virtual void ApplyTo(uint32_t documentCell) = 0;
  CSKDoc* m_document;
  const std::vector<unsigned long>* m_cells;
  uint32_t m_nextIndex = 0;
  KIVPrefs m_prefs;

 private:
  const char* m_name;
};

class ColorClassWorker : public SelectionSoftEditWorker {
 public:
  ColorClassWorker(CSKDoc* document, const std::vector<unsigned long>* cells, int16_t colorClass);
  void GetProgressMessage(std::string& message) override;

 protected:
  void ApplyTo(uint32_t documentCell) override;

 private:
  int16_t m_colorClass;
};

class FiveStarRatingWorker : public SelectionSoftEditWorker {
 public:
  FiveStarRatingWorker(CSKDoc* document, const std::vector<unsigned long>* cells, int16_t rating);
  void GetProgressMessage(std::string& message) override;

 protected:
  // Writes through: the rating also goes into the file's metadata.
  void ApplyTo(uint32_t documentCell) override;

 private:
  int16_t m_rating;
};

class TagWorker : public SelectionSoftEditWorker {
 public:
  TagWorker(CSKDoc* document, const std::vector<unsigned long>* cells, bool tag);
  void GetProgressMessage(std::string& message) override;

 protected:
  void ApplyTo(uint32_t documentCell) override;

 private:
  bool m_tag;
};
