/*
 * Hands out search queries from one process-wide factory, falling back to the base query, which
 * compiles nothing, and words folder lists for messages.
 */
#include "Document/VTSpotlightQuery.h"

namespace {
VTSpotlightQueryFactory& Factory() {
  static VTSpotlightQueryFactory factory;
  return factory;
}
}  // namespace

void SetVTSpotlightQueryFactory(VTSpotlightQueryFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<VTSpotlightQuery> MakeVTSpotlightQuery() {
  if (Factory()) {
    // A factory that answers null falls through to the base query below.
    if (std::unique_ptr<VTSpotlightQuery> query = Factory()()) return query;
  }
  return std::make_unique<VTSpotlightQuery>();
}

bool VTSpotlightQueryExists() { return static_cast<bool>(Factory()); }

std::string VTFoldersInWords(const std::vector<std::string>& folders) {
  const size_t n = folders.size();
  if (n == 0) return std::string();
  if (n == 1) return folders[0];
  if (n <= 3) {
    std::string words;
    for (size_t i = 0; i + 1 < n; ++i) words += (i ? ", " : "") + folders[i];
    return words + " and " + folders[n - 1];
  }
  // Four or more folders get here, so the number is at least 2: five give "/a, /b and 3 other
  // folders".
  return folders[0] + ", " + folders[1] + " and " + std::to_string(n - 2) + " other folders";
}

std::string VTNoMatchesText(const std::vector<std::string>& searched) {
  if (searched.empty()) return "No photos match this search.";
  return "No photos in " + VTFoldersInWords(searched) + " match this search.";
}
