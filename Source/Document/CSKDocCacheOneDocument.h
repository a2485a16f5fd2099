// The image cache's view of a single document, for a harness that opens one folder
// without the application's document list.
#pragma once

#include <vector>

#include "Document/CSKDoc.h"

class CSKDocCacheOneDocument : public CSKDocCacheDocuments {
 public:
  void ListDocuments(std::vector<CSKDoc*>& out) override {
    out.clear();
    if (doc) out.push_back(doc);
  }
  CSKDoc* doc = nullptr;  // not owned; null: no document
};
