/*
 * Applies one text to one IPTC field of a list of photos. RunCVKeywordsWorker builds the worker
 * and gives it to RunThreadedWorker; each DoWork call handles the photo at m_position through
 * Step, which loads the record, gets the new value from CVKeywordsNewFieldText and saves it. The
 * same position feeds IsDone and the progress display.
 */
#include "Keywords/CVKeywordsWorker.h"

#include <cstdio>
#include <exception>

#include "Document/CSKDoc.h"
#include "Document/SKDocAccess.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCRec.h"

std::string CVKeywordsNewFieldText(const std::string& current, const std::string& text, bool append,
                                   bool listField, char separator) {
  if (!append) return text;
  if (listField) {
    const char delimiters[] = {separator, '\0'};
    std::vector<std::string> pieces, added;
    TokenizeString(pieces, current, delimiters);
    TokenizeString(added, text, delimiters);
    for (const auto& piece : added) {
      // Compared with the growing list, so repeats inside the added text are dropped too:
      // "sky;sea" plus "sea;sun;sun" gives "sky; sea; sun". Repeats already in the current value
      // stay.
      bool present = false;
      for (const auto& have : pieces) present = present || have == piece;
      if (!present) pieces.push_back(piece);
    }
    std::string out;
    for (const auto& piece : pieces) {
      if (!out.empty()) out += std::string(1, separator) + " ";
      out += piece;
    }
    return out;
  }
  // Must come before back(), which is undefined on an empty string.
  if (current.empty()) return text;
  const char last = current.back();
  if (last == ' ' || last == '\t' || last == '\r' || last == '\n') return current + text;
  if (last == '.') return current + "  " + text;
  return current + std::string(1, separator) + " " + text;
}

CVKeywordsWorker::CVKeywordsWorker(CSKDoc* document, std::vector<uint32_t> cells, uint16_t field, std::string text,
                                   bool append)
    : m_document(document), m_cells(std::move(cells)), m_field(field), m_text(std::move(text)), m_append(append) {}

bool CVKeywordsWorker::IsDone() { return m_position.load() >= m_cells.size(); }

int CVKeywordsWorker::GetPercentComplete() {
  // An empty list counts as complete; the division below would be 0 / 0.
  if (m_cells.empty()) return 100;
  return static_cast<int>(static_cast<double>(m_position.load()) / static_cast<double>(m_cells.size()) * 100.0);
}

void CVKeywordsWorker::GetProgressMessage(std::string& message) {
  char text[96];
  std::snprintf(text, sizeof text, "Setting Keywords on %lu of %lu", static_cast<unsigned long>(m_position.load()),
                static_cast<unsigned long>(m_cells.size()));
  message = text;
}

// Changes a single field of the photo's loaded record, then saves the whole record. A photo that
// may not be updated, or whose load, read, set or save answers false, is passed over and counts
// neither as written nor as a failure; only exceptions, caught in DoWork, raise m_failures.
void CVKeywordsWorker::Step(uint32_t cell) {
  if (!m_document) return;
  KIVPrefs* prefs = &KIVPrefs::Of(m_document->Settings());
  if (!SKDoc_ItemCanUpdateIPTC(prefs, m_document, cell)) return;
  IPTCRec* record = IPTCNewRecord();
  if (!record) return;
  std::string current;
  if (SKDoc_LoadItemIntoIPTCRec(prefs, m_document, cell, record) &&
      IPTCGetDataSet(record, m_field, 1, false, current)) {
    const std::string next =
        CVKeywordsNewFieldText(current, m_text, m_append, IPTCIsRepeatableField(m_field), IPTCGetFieldSeparator());
    if (IPTCSetDataSet(record, m_field, 1, next) && SKDoc_SaveItemIPTCRecord(prefs, m_document, cell, record))
      m_written.fetch_add(1);
  }
  IPTCDisposeRecord(&record);
}

bool CVKeywordsWorker::DoWork() {
  // The position advances only after the photo's step has ended, so IsDone cannot turn true while
  // the last photo is still being saved.
  const uint32_t position = m_position.load();
  if (position >= m_cells.size()) return true;
  try {
    Step(m_cells[position]);
  } catch (const std::exception& e) {
    SKLog("Unexpected exception in CVKeywordsWorker->DoWork: %s", e.what());
    m_failures.fetch_add(1);
  } catch (...) {
    SKLog("Unexpected exception in CVKeywordsWorker->DoWork:");
    m_failures.fetch_add(1);
  }
  // A photo whose step threw is skipped, so a run always ends.
  m_position.store(position + 1);
  return true;
}

int RunCVKeywordsWorker(CSKDoc* document, const std::vector<uint32_t>& cells, uint16_t field,
                        const std::string& text, bool append, uint32_t* failures) {
  // On this early return *failures is left as the caller set it.
  if (!document || cells.empty() || text.empty()) return -1;
  CVKeywordsWorker worker(document, cells, field, text, append);
  // The worker lives in this stack frame and holds its own copy of the cells, so the call has to
  // last until the run is over. The views are refreshed whatever the result, as some photos may
  // have been written before a run ended early.
  const int result = RunThreadedWorker(nullptr, document, &worker, 0.0f);
  SKDoc_UpdateAllObservers(document);
  if (failures) *failures = worker.Failures();
  return result;
}
