/*
 * Runs the copy job that a photo drop uses, once as a copy and once as a move, and compares the
 * source and target folders with what should remain. The fixture supplies the document, its cells
 * and the progress run, while the test installs the seam and asks it for the job. The seam pointer
 * is shared by the whole program, so TearDown clears it before the base fixture goes.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Browser/NavigatorFavoritesCommonCore.h"
#include "Foundation/CProgressInfo.h"
#include "Output/CopyPhotosThread.h"
#include "Source_GTK/Output/PhotoOutputInstall.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/Output/OutputJobFixture.h"

namespace {

class PhotoDropCopyTest : public sktest::OutputJobFixture {
 protected:
  void TearDown() override {
    sktest::SetProgramService(&ProgramServices::navigatorCopySelection, nullptr);
    SetOpenCopyDestinations(nullptr);
    OutputJobFixture::TearDown();
  }
};

// A drop runs the Copy/Move job into the folder, keeping the names and numbering a taken one.
TEST_F(PhotoDropCopyTest, ADropCopiesOrMovesThroughTheCopyJob) {
  InstallPhotoOutput();
  sktest::SetProgramService(&ProgramServices::navigatorCopySelection, &PhotoDropCopySeam());
  for (bool move : {false, true}) {
    std::string folder;
    CSKDoc* doc = MakeDocument({"a.jpg", "b.jpg"}, &folder);
    ASSERT_NE(doc, nullptr);
    const std::string target = sktest::MakeTempDir("target");
    // This occupies one of the two names, so the dropped b.jpg has to land as bA.jpg and the text
    // here must survive.
    sktest::WriteFile(target + "/b.jpg", "taken");
    std::unique_ptr<CProgressInfo> job(
        GetNavigatorCopySelectionSeam().CreateCopyPhotosJob(doc, move, Cells(doc), target));
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(RunProgressDialog(job.get(), nullptr), 0) << move;
    EXPECT_EQ(Listing(target), (std::vector<std::string>{"a.jpg", "b.jpg", "bA.jpg"})) << move;
    EXPECT_EQ(sktest::ReadFile(target + "/b.jpg"), "taken");
    const std::vector<std::string> left = move ? std::vector<std::string>() : std::vector<std::string>{"a.jpg", "b.jpg"};
    EXPECT_EQ(Listing(folder), left) << move;
  }
  // Without a document the seam answers null instead of a job.
  EXPECT_EQ(GetNavigatorCopySelectionSeam().CreateCopyPhotosJob(nullptr, false, {1}, "/tmp"), nullptr);
}

}  // namespace
