#pragma once

#include <cstdio>
#include <string>

#include "Foundation/AfxMessageBoxSeam.h"

namespace sktool {

// What the program would show in a box goes to stderr; a question gets No.
class PrintedMessageBoxes : public AfxMessageBoxSeam {
 public:
  int AfxMessageBox(const std::string& text, int flags, int) override {
    std::fprintf(stderr, "%s\n", text.c_str());
    return (flags & 0xF) == 4 ? 7 : 1;
  }
  int DoModal(WindowHandle&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
};

}  // namespace sktool
