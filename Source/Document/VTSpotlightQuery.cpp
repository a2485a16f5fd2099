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
    if (std::unique_ptr<VTSpotlightQuery> query = Factory()()) return query;
  }
  return std::make_unique<VTSpotlightQuery>();
}

bool VTSpotlightQueryExists() { return static_cast<bool>(Factory()); }
