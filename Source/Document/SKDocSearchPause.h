// A document's live search query paused for the scope: its updates would change
// the sheet under a dialog or a run working on the selection. Main thread.
#pragma once

#include "Document/SKDocAccess.h"

class SKDocSearchPause {
 public:
  // Nothing for a null document.
  explicit SKDocSearchPause(CSKDoc* document) : m_document(document) { SKDoc_PauseSpotlightSearchQuery(m_document); }
  ~SKDocSearchPause() { SKDoc_ResumeSpotlightSearchQuery(m_document); }
  SKDocSearchPause(const SKDocSearchPause&) = delete;
  SKDocSearchPause& operator=(const SKDocSearchPause&) = delete;

 private:
  CSKDoc* m_document;
};
