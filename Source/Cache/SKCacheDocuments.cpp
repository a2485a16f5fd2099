/*
 * Hands out the installed documents object or a static empty one, so callers need no null test.
 */
#include "Cache/SKCacheDocuments.h"

namespace {
SKCacheDocuments gNullDocuments;
SKCacheDocuments* gDocuments = nullptr;
}  // namespace

void SKCacheDocuments::GetDocuments(std::vector<DocumentHandle*>& out) { out.clear(); }

void SKCacheSetDocuments(SKCacheDocuments* documents) { gDocuments = documents; }

SKCacheDocuments& SKCacheGetDocuments() { return gDocuments ? *gDocuments : gNullDocuments; }
