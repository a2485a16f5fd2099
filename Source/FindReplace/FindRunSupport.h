// What the runs of the four find panels share over a sheet: the scope, the cache
// workers held for a run, and the selection afterwards. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Browser/ContactSheetViewBridges.h"
#include "FindReplace/FindRuns.h"

class CSKDoc;

namespace FindRunSupport {

void Show(const FindMessageSink& sink, const std::string& text);

// Suspends the image cache's workers for the length of a run.
struct CacheSuspension {
  bool suspended = false;
  CacheSuspension();
  ~CacheSuspension();
  CacheSuspension(const CacheSuspension&) = delete;
  CacheSuspension& operator=(const CacheSuspension&) = delete;
};

struct Scope {
  CSKDoc* document = nullptr;
  std::vector<unsigned long> all;  // every cell the sheet shows
  std::vector<uint32_t> cells;     // the cells to search, in display order
};

// False when the run stops before it starts (the sound or the message given).
bool TakeScope(ContactSheetViewRef view, int32_t findInWhat, const FindMessageSink& sink, Scope& scope);
// Every cell the sheet shows deselected.
void Deselect(const Scope& scope);
// The cells selected (added to what is), the sheet told the count.
void Select(ContactSheetViewRef view, const Scope& scope, const std::vector<uint32_t>& cells);

}  // namespace FindRunSupport
