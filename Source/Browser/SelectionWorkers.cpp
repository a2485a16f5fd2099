/*
 * Applies one edit, a colour class, a rating or a tag, to a list of cells, one cell per DoWork
 * call. The base class does the walking: it checks that the item accepts such edits, calls the
 * subclass's ApplyTo, logs what is thrown and moves on. The subclasses add the value, the progress
 * text and the document call. The cell list is held by pointer and must outlive the worker.
 */
#include "Browser/SelectionWorkers.h"

#include <exception>

#include "Document/CSKDoc.h"
#include "Document/SKDocAccess.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"

// The document is used already here, to find its preferences, so it must not be null.
SelectionSoftEditWorker::SelectionSoftEditWorker(CSKDoc* document, const std::vector<unsigned long>* cells,
                                                 const char* name)
    : m_document(document), m_cells(cells), m_prefs(KIVPrefs::Of(document->Settings())), m_name(name) {}

bool SelectionSoftEditWorker::IsDone() { return m_nextIndex >= Count(); }

int SelectionSoftEditWorker::GetPercentComplete() {
  const size_t count = Count();
  // Prevents a division by zero; IsDone is already true for an empty list.
  if (count == 0) return 0;
  return static_cast<int>(static_cast<double>(m_nextIndex) / static_cast<double>(count) * 100.0);
}

bool SelectionSoftEditWorker::DoWork() {
  // Keeps a call after the last cell from reading past the end of the list.
  if (IsDone()) return true;
  const uint32_t cell = static_cast<uint32_t>((*m_cells)[m_nextIndex]);
  try {
    // An item without this capability is left unchanged but still counts as progress.
    if (SKDoc_ItemCapabilities(m_document, cell) & kItemCapabilityTagRateClass) ApplyTo(cell);
  } catch (const std::exception& e) {
    // One bad item must not cost the user the rest of the selection.
    SKLog("Unexpected exception in %s->DoWork: %s", m_name, e.what());
  } catch (...) {
    SKLog("Unexpected exception in %s->DoWork:", m_name);
  }
  // Runs after a failure too; otherwise the same cell would be tried forever.
  ++m_nextIndex;
  return true;
}

ColorClassWorker::ColorClassWorker(CSKDoc* document, const std::vector<unsigned long>* cells, int16_t colorClass)
    : SelectionSoftEditWorker(document, cells, "ColorClassWorker"), m_colorClass(colorClass) {}

void ColorClassWorker::GetProgressMessage(std::string& message) {
  // A failure while building the text must not stop the edit; the caller's message then stays as
  // it was.
  try {
    message = StringPrintf("Setting Color Class %ld on %lu of %lu", static_cast<long>(m_colorClass),
                           static_cast<unsigned long>(m_nextIndex), static_cast<unsigned long>(Count()));
  } catch (...) {
  }
}

void ColorClassWorker::ApplyTo(uint32_t documentCell) {
  SKDoc_SetItemColorClass(&m_prefs, m_document, documentCell, m_colorClass);
}

FiveStarRatingWorker::FiveStarRatingWorker(CSKDoc* document, const std::vector<unsigned long>* cells, int16_t rating)
    : SelectionSoftEditWorker(document, cells, "FiveStarRatingWorker"), m_rating(rating) {}

void FiveStarRatingWorker::GetProgressMessage(std::string& message) {
  try {
    // The index counts finished cells: rating 3 on five cells starts with "Setting rating 3 on 0
    // of 5".
    message = StringPrintf("Setting rating %ld on %lu of %lu", static_cast<long>(m_rating),
                           static_cast<unsigned long>(m_nextIndex), static_cast<unsigned long>(Count()));
  } catch (...) {
  }
}

void FiveStarRatingWorker::ApplyTo(uint32_t documentCell) {
  SKDoc_SetItemRating(&m_prefs, m_document, documentCell, m_rating, true);
}

TagWorker::TagWorker(CSKDoc* document, const std::vector<unsigned long>* cells, bool tag)
    : SelectionSoftEditWorker(document, cells, "TagWorker"), m_tag(tag) {}

void TagWorker::GetProgressMessage(std::string& message) {
  try {
    message = StringPrintf("%s %lu of %lu", m_tag ? "Tagging" : "Un-tagging", static_cast<unsigned long>(m_nextIndex),
                           static_cast<unsigned long>(Count()));
  } catch (...) {
  }
}

void TagWorker::ApplyTo(uint32_t documentCell) { SKDoc_SetItemTag(&m_prefs, m_document, documentCell, m_tag); }
