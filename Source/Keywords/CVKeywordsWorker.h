// Writes a keyword text into the Keywords or the Caption of the photos selected in
// a contact sheet, one photo a step, behind the progress window. The steps reach
// the document only through the SKDoc_ bridges. Counters are atomics: the main
// thread polls them while the run's thread advances them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/ThreadedWorker.h"

class CSKDoc;

// The field's new text. Replace gives `text`; appending to a list field adds the
// pieces (split at the separator) not already there byte for byte; appending to a
// text field joins by two blanks after ".", nothing after white space, else by the
// separator and a blank.
std::string CVKeywordsNewFieldText(const std::string& current, const std::string& text, bool append,
                                   bool listField, char separator);

class CVKeywordsWorker : public CWorker {
 public:
  // `cells` are captured by the caller on the main thread.
  CVKeywordsWorker(CSKDoc* document, std::vector<uint32_t> cells, uint16_t field, std::string text, bool append);
  bool DoWork() override;
  bool IsDone() override;
  int GetPercentComplete() override;
  void GetProgressMessage(std::string& message) override;
  // Photos whose step threw (they were skipped); read after the run.
  uint32_t Failures() const { return m_failures.load(); }
  uint32_t Written() const { return m_written.load(); }

 private:
  void Step(uint32_t cell);
  CSKDoc* m_document;
  std::vector<uint32_t> m_cells;
  std::atomic<uint32_t> m_position{0};
  std::atomic<uint32_t> m_failures{0};
  std::atomic<uint32_t> m_written{0};
  uint16_t m_field;
  std::string m_text;
  bool m_append;
};

// Main thread: runs the worker over the selection behind the progress window and
// refreshes the document's views; nothing for an empty text or selection. Answers
// RunThreadedWorker's result, -1 when nothing ran.
int RunCVKeywordsWorker(CSKDoc* document, const std::vector<uint32_t>& cells, uint16_t field,
                        const std::string& text, bool append, uint32_t* failures = nullptr);
