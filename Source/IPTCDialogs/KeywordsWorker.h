// Writes one keywords text into the IPTC keywords of each selected photo of a
// sheet, adding to or replacing what the photo holds; one photo a step on the
// thread of RunThreadedWorker. A photo that cannot be updated, read or written,
// and a step that throws, is counted as failed and the run goes on.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Foundation/ThreadedWorker.h"

class CSKDoc;
class IPTCRec;
class SettingsStore;

class KeywordsWorker : public CWorker {
 public:
  // The cells stay the caller's and must outlive the run, as does the store, whose
  // image-library snapshot each photo's check, read and save take.
  KeywordsWorker(SettingsStore& store, CSKDoc* document, const std::vector<uint32_t>& cells, std::string text,
                 bool add);

  bool DoWork() override;
  bool IsDone() override;
  int GetPercentComplete() override;
  void GetProgressMessage(std::string& message) override;

  uint32_t Count() const { return m_count.load(); }
  uint32_t Failures() const { return m_failures.load(); }
  // "%lu of %lu photos could not be updated." after a run with failures, then each
  // photo left as it was on a line of its own: its name and why; else "".
  std::string FailureMessage() const;

  // The keywords text a photo holding `existing` gets. The typed text is split by the
  // separator; the photo's own keywords in `whole` stay one keyword each.
  static std::string NewKeywords(const std::string& existing, const std::string& text, bool add);
  static std::string NewKeywords(const std::string& existing, const std::vector<std::string>& whole,
                                 const std::string& text, bool add);

 protected:
  // The document's photos; tests replace them.
  virtual bool CanUpdate(uint32_t cell);
  virtual bool Load(uint32_t cell, IPTCRec* rec);
  virtual bool Save(uint32_t cell, IPTCRec* rec);
  // Why the photo cannot take new keywords, in words.
  virtual std::string WhyCannotUpdate(uint32_t cell);
  // Why its metadata could not be read, in words ("" when unknown).
  virtual std::string WhyUnreadable(uint32_t cell);
  // Keeps the words of a refusal of the photo being updated for the failure message.
  void NoteRefusal(const std::string& why);

 private:
  // One photo; false when it was not updated.
  bool UpdatePhoto(uint32_t cell);
  // The photo's name for the failure message.
  std::string PhotoName(uint32_t cell) const;

  SettingsStore& m_store;
  CSKDoc* m_document;
  const std::vector<uint32_t>& m_cells;
  std::atomic<uint32_t> m_count{0};
  std::atomic<uint32_t> m_failures{0};
  std::string m_text;
  bool m_add;
  mutable std::mutex m_refusalsMutex;
  std::vector<std::string> m_refusals;
  // The photo being updated, and whether its refusal was noted.
  uint32_t m_current = 0;
  bool m_noted = false;
};
