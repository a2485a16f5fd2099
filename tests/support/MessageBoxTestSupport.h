// Message boxes answered by the test while every other window runs as in the
// program: notes get OK, questions the set answer; what was asked is kept.
#pragma once

#include <string>
#include <vector>

#include "Foundation/AfxMessageBoxSeam.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/SKModal.h"

namespace sktest {

class AnsweringBoxes : public AfxMessageBoxSeam {
 public:
  // 7 (No) unless a test sets another answer (1 OK, 6 Yes, 2 Cancel).
  explicit AnsweringBoxes(int questionAnswer = 7) : answer(questionAnswer) {}
  int AfxMessageBox(const std::string& text, int flags, int) override {
    asked.push_back(text);
    return (flags & 0xF) == 0 ? 1 : answer;
  }
  int DoModal(WindowHandle& dialog) override { return RunDialogModal(dialog); }
  bool IsModalRunLoop() override { return SKModal::Depth() > 0; }
  bool IsEventTrackingRunLoop() override { return false; }
  int answer;
  std::vector<std::string> asked;
};

}  // namespace sktest
