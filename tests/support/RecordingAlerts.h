// A message-box seam for tests: notes every text shown and answers OK (dialogs run
// modally answer Cancel), never in a modal or tracking run loop.
#pragma once

#include <string>
#include <vector>

#include "Foundation/AfxMessageBoxSeam.h"

namespace sktest {

class RecordingAlerts : public AfxMessageBoxSeam {
 public:
  int AfxMessageBox(const std::string& text, int, int) override {
    texts.push_back(text);
    return 1;
  }
  int DoModal(WindowHandle&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
  std::vector<std::string> texts;
};

}  // namespace sktest
