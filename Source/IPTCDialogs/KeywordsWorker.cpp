/*
 * Each DoWork step takes the photo at m_count, checks that it can be updated, loads its IPTC
 * record, merges the keywords text into it, saves it and then moves m_count on by one. The two
 * counters are atomic and the list of refusals has a mutex, so another thread can ask for progress
 * or the failure text while a step runs. Document access goes through virtual methods, so the step
 * logic also runs with replacements for them.
 */
#include "IPTCDialogs/KeywordsWorker.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "Document/SKDocAccess.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCRec.h"
#include "Settings/SettingsStore.h"
#include "Variables/CodeReplacement.h"

KeywordsWorker::KeywordsWorker(SettingsStore& store, CSKDoc* document, const std::vector<uint32_t>& cells,
                               std::string text, bool add)
    : m_store(store), m_document(document), m_cells(cells), m_text(std::move(text)), m_add(add) {}

bool KeywordsWorker::IsDone() { return m_count.load() >= m_cells.size(); }

int KeywordsWorker::GetPercentComplete() {
  // With no photos the division below would be 0 by 0. Otherwise the cast drops the fraction: 3 of
  // 8 photos gives 37.
  if (m_cells.empty()) return 100;
  return static_cast<int>(static_cast<double>(m_count.load()) / static_cast<double>(m_cells.size()) * 100.0);
}

void KeywordsWorker::GetProgressMessage(std::string& message) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "Setting Keywords on %lu of %lu", static_cast<unsigned long>(m_count.load()),
                static_cast<unsigned long>(m_cells.size()));
  message = buffer;
}

std::string KeywordsWorker::FailureMessage() const {
  if (m_failures.load() == 0) return std::string();
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%lu of %lu photos could not be updated.",
                static_cast<unsigned long>(m_failures.load()), static_cast<unsigned long>(m_cells.size()));
  std::string message = buffer;
  // The worker's thread may be adding a refusal while this one reads the list.
  std::lock_guard<std::mutex> lock(m_refusalsMutex);
  for (const std::string& why : m_refusals) message += "\n" + why;
  return message;
}

// The first reason noted for a photo wins: m_noted blocks later ones until DoWork clears it for
// the next photo. An empty reason does not set the flag, so a more general one can still follow.
void KeywordsWorker::NoteRefusal(const std::string& why) {
  if (why.empty() || m_noted) return;
  m_noted = true;
  std::lock_guard<std::mutex> lock(m_refusalsMutex);
  m_refusals.push_back(PhotoName(m_current) + ": " + why);
}

std::string KeywordsWorker::PhotoName(uint32_t cell) const {
  const std::string name = SKDoc_ItemName(m_document, cell);
  // m_count still holds the number of photos finished before this one, so an unnamed photo met
  // with m_count at 2 becomes "photo 3".
  return name.empty() ? "photo " + std::to_string(m_count.load() + 1) : "\"" + name + "\"";
}

std::string KeywordsWorker::NewKeywords(const std::string& existingText, const std::string& text, bool add) {
  return NewKeywords(existingText, {}, text, add);
}

std::string KeywordsWorker::NewKeywords(const std::string& existingText, const std::vector<std::string>& whole,
                                        const std::string& text, bool add) {
  // Replacing hands the text back as it came, neither split nor cleared of repeats.
  if (!add) return text;
  const std::string separator(1, IPTCGetFieldSeparator());
  std::vector<std::string> existing, added;
  IPTCGetRepeatableItemsKeeping(existingText, whole, existing);
  TokenizeString(added, text, separator.c_str());
  // The comparison is exact, so case matters. Pieces already appended are searched too: with sky
  // and sea present, adding sea, sun and sun leaves sky, sea and sun.
  for (const std::string& piece : added)
    if (std::find(existing.begin(), existing.end(), piece) == existing.end()) existing.push_back(piece);
  std::string out;
  for (size_t i = 0; i < existing.size(); ++i) out += (i ? separator + " " : std::string()) + existing[i];
  return out;
}

bool KeywordsWorker::CanUpdate(uint32_t cell) {
  return SKDoc_ItemCanUpdateIPTC(&KIVPrefs::Of(m_store), m_document, cell);
}
bool KeywordsWorker::Load(uint32_t cell, IPTCRec* rec) {
  return SKDoc_LoadItemIntoIPTCRec(&KIVPrefs::Of(m_store), m_document, cell, rec);
}
std::string KeywordsWorker::WhyCannotUpdate(uint32_t cell) { return SKDoc_ItemWhyCannotUpdateIPTC(m_document, cell); }
std::string KeywordsWorker::WhyUnreadable(uint32_t cell) { return SKDoc_ItemWhyUnreadable(m_document, cell); }
bool KeywordsWorker::Save(uint32_t cell, IPTCRec* rec) {
  std::string why;
  const bool saved = SKDoc_SaveItemIPTCRecord(&KIVPrefs::Of(m_store), m_document, cell, rec, &why);
  if (!saved) NoteRefusal(why);
  return saved;
}

bool KeywordsWorker::UpdatePhoto(uint32_t cell) {
  if (!CanUpdate(cell)) {
    const std::string why = WhyCannotUpdate(cell);
    NoteRefusal(why.empty() ? "Skarda cannot write keywords into it" : why);
    return false;
  }
  IPTCRec* rec = IPTCNewRecord();
  if (!rec) {
    NoteRefusal("there was not enough memory to read its metadata");
    return false;
  }
  bool ok = false;
  try {
    std::string existing;
    if (!Load(cell, rec)) {
      const std::string why = WhyUnreadable(cell);
      NoteRefusal(why.empty() ? "its metadata could not be read" : "the file could not be read: " + why);
    } else if (!IPTCGetDataSet(rec, kIPTCKeywords, 1, false, existing) ||
               !IPTCSetDataSet(rec, kIPTCKeywords, 1, NewKeywords(existing, rec->wholeKeywords, m_text, m_add))) {
      NoteRefusal("its keywords could not be read or set");
    } else {
      // Runs once the new keywords are in the record and before the save, so it works on the text
      // that will be written.
      CodeReplacement::ReplaceCodesInIPTCRecord(rec);
      ok = Save(cell, rec);
      // Does nothing when Save has already noted its own, more precise reason.
      if (!ok) NoteRefusal("it could not be written");
    }
  } catch (...) {
    // The record belongs to this method, so it is released before the exception goes on to DoWork,
    // which counts the photo as failed.
    IPTCDisposeRecord(&rec);
    throw;
  }
  IPTCDisposeRecord(&rec);
  return ok;
}

bool KeywordsWorker::DoWork() {
  const uint32_t position = m_count.load();
  bool updated = false;
  m_current = position < m_cells.size() ? m_cells[position] : 0;
  m_noted = false;
  try {
    // A position past the end makes at() throw, which ends in the handlers below as a failed step
    // instead of a read outside the vector.
    updated = UpdatePhoto(m_cells.at(position));
  } catch (const std::exception& e) {
    SKLog("Unexpected exception in KeywordsWorker->DoWork: %s", e.what());
    NoteRefusal(std::string("its update stopped on an unexpected error: ") + e.what());
  } catch (...) {
    SKLog("Unexpected exception in KeywordsWorker->DoWork:");
    NoteRefusal("its update stopped on an unexpected error");
  }
  // Advance in every case: a photo that throws is never tried again and again.
  if (!updated) m_failures.fetch_add(1);
  m_count.store(position + 1);
  return true;
}
