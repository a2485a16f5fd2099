// The folders a Save As wrote into open afterwards; from six on the user is asked first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/AfxMessageBoxSeam.h"
#include "Source_GTK/Output/PhotoOutputInstall.h"
#include "ProgramServiceOverride.h"

namespace {

class RecordingBoxes : public AfxMessageBoxSeam {
 public:
  // Answering No keeps the run from opening six or seven folders after the question, and the text
  // is kept for comparison.
  int AfxMessageBox(const std::string& text, int, int) override {
    asked.push_back(text);
    return 7;  // No
  }
  int DoModal(WindowHandle&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
  std::vector<std::string> asked;
};

TEST(SaveAsDestinations, SixOrMoreFoldersAskBeforeOpening) {
  const struct {
    size_t folders;
    bool asks;
  } cases[] = {{6, true}, {7, true}, {5, false}};
  for (const auto& c : cases) {
    RecordingBoxes boxes;
    sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
    std::vector<std::string> folders;
    for (size_t i = 0; i < c.folders; ++i) folders.push_back("/tmp/sk-not-there/" + std::to_string(i) + "/");
    OpenSaveAsDestinations(folders);
    // The box lives on this round's stack, so the program has to let go of it before the round
    // ends.
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
    const std::string question = "Warning: " + std::to_string(c.folders) +
                                 " folders were generated.  Do you still want to open them?";
    // A missing question and a differently worded one both count as not asked: 6 folders pass only
    // with "6" in the text, 5 pass when nothing was recorded.
    EXPECT_EQ(!boxes.asked.empty() && boxes.asked[0] == question, c.asks) << c.folders;
  }
}

}  // namespace
