// A document host that answers "nothing to do" to every call, for headless cases
// that open folders into documents without a window.
#pragma once

#include <string>

#include "Document/CSKDoc.h"

namespace sktest {

class QuietHost : public CSKDocHost {
 public:
  void DocumentNotified(const DocumentNotification&) override {}
  int IsFolderInUse(const std::string&) override { return 0; }
  void ShowFolderInUse(const std::string&) override {}
  bool IsRemovableAndEjectable(const std::string&) override { return false; }
  void RemoveDocument(CSKDoc*) override {}
};

}  // namespace sktest
