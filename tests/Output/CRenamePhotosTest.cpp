#include "Output/CRenamePhotos.h"

#include "Foundation/XMLDocument.h"
#include "OutputJobFixture.h"

namespace {

class CRenamePhotosTest : public sktest::OutputJobFixture {};

TEST_F(CRenamePhotosTest, PreviewListsOneFourAndFivePhotos) {
  struct Case {
    std::vector<std::string> names;
    std::string count;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases{
      {{"a.jpg"}, "1 photo to rename:", {"1.  \"a.jpg\" will become \"0041.JPG\"", "", "", ""}},
      {{"a.jpg", "b.jpg", "c.jpg", "d.jpg"},
       "4 photos to rename:",
       {"1.  \"a.jpg\" will become \"0041.JPG\"", "2.  \"b.jpg\" will become \"0042.JPG\"",
        "3.  \"c.jpg\" will become \"0043.JPG\"", "4.  \"d.jpg\" will become \"0044.JPG\""}},
      {{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"},
       "5 photos to rename:",
       {"1.  \"a.jpg\" will become \"0041.JPG\"", "2.  \"b.jpg\" will become \"0042.JPG\"", " ...",
        "5.  \"e.jpg\" will become \"0045.JPG\""}},
  };
  for (const Case& c : cases) {
    CSequence::SetSequence(nullptr, "", 41, 4);
    CSKDoc* doc = MakeDocument(c.names);
    ASSERT_NE(doc, nullptr);
    const std::vector<uint32_t> cells = Cells(doc);
    RenamePreview preview;
    FillRenamePreview(doc, {cells.begin(), cells.end()}, "{seqn}", preview);
    EXPECT_EQ(preview.countLine, c.count);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(preview.examples[i], c.lines[i]) << c.count << " line " << i + 1;
    EXPECT_EQ(CSequence::GetGlobalSequenceString(), "0041");
  }
}

TEST_F(CRenamePhotosTest, APeriodFirstIsRefused) {
  CSKDoc* doc = MakeDocument({"a.jpg"});
  ASSERT_NE(doc, nullptr);
  RenamePreview preview;
  preview.countLine = "kept";
  FillRenamePreview(doc, {Cells(doc)[0]}, ".x", preview);
  EXPECT_EQ(preview.countLine, "kept");
  EXPECT_EQ(preview.examples[0], "Filenames cannot begin with a period ( . )");
  EXPECT_FALSE(ComputeRenameControlState(".x", 1, false).okEnabled);
}

TEST(RenameControls, StatesFollowTheTemplate) {
  VariablesInstall();
  EXPECT_FALSE(ComputeRenameControlState("Trip", 2, false).okEnabled);
  EXPECT_EQ(ComputeRenameControlState("Trip", 2, false).sequenceText,
            "Please sequence or use another renaming variable.");
  EXPECT_TRUE(ComputeRenameControlState("Trip", 2, true).okEnabled);
  EXPECT_TRUE(ComputeRenameControlState("Trip", 1, false).okEnabled);
  EXPECT_FALSE(ComputeRenameControlState("", 1, false).okEnabled);
  const RenameControlState seq = ComputeRenameControlState("Trip_{seqn}", 5, false);
  EXPECT_TRUE(seq.okEnabled);
  EXPECT_TRUE(seq.sequenceChecked);
  EXPECT_TRUE(seq.setSequenceEnabled);
  EXPECT_EQ(seq.sequenceText.rfind("seqn = ", 0), 0u);
}

TEST(RenameControls, TheSequenceBoxInsertsAndRemoves) {
  std::string text = "Trip_";
  SetSeqnVariableInEdit(true, text, 5, 5);
  SetSeqnVariableInEdit(true, text, 0, 0);
  EXPECT_EQ(text, "{seqn}Trip_{seqn}");
  text = "a{seqn}b{sequence}c{auto}d";
  SetSeqnVariableInEdit(false, text, 0, 0);
  EXPECT_EQ(text, "abcd");
  text = "xyz";
  SetSeqnVariableInEdit(true, text, 1, 2);
  EXPECT_EQ(text, "x{seqn}z");
}

TEST(RenameSnapshots, RoundTripAndIgnoreOtherRoots) {
  XMLDocument document;
  ASSERT_TRUE(WriteRenameSnapshot(document, "Trip_{seqn}"));
  std::string text;
  ASSERT_TRUE(ReadRenameSnapshot(document, text));
  EXPECT_EQ(text, "Trip_{seqn}");
  XMLDocument other;
  ASSERT_TRUE(other.NewDocument());
  other.CreateRootElement("CopyOptionsSettings");
  text = "unchanged";
  EXPECT_FALSE(ReadRenameSnapshot(other, text));
  EXPECT_EQ(text, "unchanged");
}

TEST(RenameShortcut, OnlyAfterASuccessfulDialogRename) {
  VariablesInstall();
  RenameJobSucceeded() = false;
  EXPECT_FALSE(CanRenameWithLastSettings({1}, "Trip"));
  RenameJobSucceeded() = true;
  EXPECT_TRUE(CanRenameWithLastSettings({1}, "Trip"));
  EXPECT_FALSE(CanRenameWithLastSettings({1, 2}, "Trip"));
  RenameJobSucceeded() = false;
}

}  // namespace
