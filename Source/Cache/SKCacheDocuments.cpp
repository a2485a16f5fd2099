#include "Cache/SKCacheDocuments.h"

#include "Foundation/AppUtils.h"

namespace {
SKCacheDocuments gNullDocuments;
SKCacheDocuments* gDocuments = nullptr;
}  // namespace

void SKCacheDocuments::GetDocuments(std::vector<CSKDoc*>& out) { AppUtils::GetDocuments(out); }

void SKCacheSetDocuments(SKCacheDocuments* documents) { gDocuments = documents; }

SKCacheDocuments& SKCacheGetDocuments() { return gDocuments ? *gDocuments : gNullDocuments; }
