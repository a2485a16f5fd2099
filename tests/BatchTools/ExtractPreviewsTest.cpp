// Extract Previews over a real document: the written files hold exactly the
// preview exiftool reads from each raw file, equal base names get unique names,
// and the closing message follows the failure count.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "BatchSheet.h"
#include "BatchTools/ExtractPreviews.h"
#include "Settings/SettingsStore.h"

namespace {

using batchtest::BatchSheetTest;

// Runs the preview extraction on raw files in an open document and compares the output folder with
// what exiftool pulls from the same sources. The fixture adds and opens the copies, and the
// candidate check comes before the run because it tells whether the selection has a preview to
// extract. The closing text is tested apart from any document.
class ExtractPreviews : public BatchSheetTest {};

TEST_F(ExtractPreviews, BytesEqualExiftoolsPreviewWithUniqueNames) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string cr2 = sktest::TestDataPath("raw/canon/Canon_EOS-1Ds_MkIII_truncated.cr2");
  const std::string arw = sktest::TestDataPath("raw/sony/Sony_SLT-A55V_truncated.arw");
  SK_SKIP_WITHOUT_TESTDATA(cr2);
  SK_SKIP_WITHOUT_TESTDATA(arw);
  ASSERT_TRUE(Add(cr2, "IMG.CR2"));
  // Same base name as the CR2, so both previews would want the same output name.
  ASSERT_TRUE(Add(arw, "IMG.ARW"));
  Open({"IMG.CR2", "IMG.ARW"});
  ASSERT_TRUE(ExtractPreviewsHasCandidates(&KIVPrefs::Of(SettingsStore::Current()), View()));
  const std::string out = sktest::MakeTempDir("previews") + "/";
  ExtractPreviewsOptions plain;
  // With every metadata option off, nothing is added to the previews and they can be compared byte
  // for byte.
  plain.copyIPTC = plain.preservePrefs = plain.preserveExif = plain.embedICC = false;
  EXPECT_EQ(RunExtractPreviews(SettingsStore::Current(), View(), out, plain), 0);
  EXPECT_TRUE(boxes.shown.empty());

  // Sets of whole contents make the comparison independent of which preview got which name and of
  // the directory's order.
  std::set<std::string> wanted;
  for (const std::string& raw : {cr2, arw}) wanted.insert(sktest::Run({"exiftool", "-b", "-PreviewImage", raw}).out);
  std::set<std::string> names, written;
  for (const auto& entry : std::filesystem::directory_iterator(out)) {
    names.insert(entry.path().filename().string());
    written.insert(sktest::ReadFile(entry.path().string()));
  }
  // An overwritten file would leave one name here. Stopping also keeps names.begin() below valid.
  ASSERT_EQ(names.size(), 2u);
  // The case of the extension follows the file-handling setting.
  EXPECT_TRUE(names.count("IMG.jpg") || names.count("IMG.JPG")) << *names.begin();
  // On a mismatch the sizes are printed, written ones first and wanted ones after slashes, instead
  // of binary data.
  std::string sizes;
  for (const std::string& w : written) sizes += std::to_string(w.size()) + " ";
  for (const std::string& w : wanted) sizes += "/" + std::to_string(w.size());
  EXPECT_TRUE(written == wanted) << sizes;
}

TEST_F(ExtractPreviews, RawWithoutPreviewIsNoCandidate) {
  const std::string stub = sktest::TestDataPath("raw/canon/Canon_EOS_350D_stub.cr2");
  SK_SKIP_WITHOUT_TESTDATA(stub);
  ASSERT_TRUE(Add(stub, "a.CR2"));
  Open({"a.CR2"});
  EXPECT_FALSE(ExtractPreviewsHasCandidates(&KIVPrefs::Of(SettingsStore::Current()), View()));
}

TEST(ExtractPreviewsText, FollowsTheCount) {
  EXPECT_EQ(ExtractPreviewsResultText(0, false), "");
  EXPECT_EQ(ExtractPreviewsResultText(1, false), "One of the selected photos failed to extract its preview.");
  EXPECT_EQ(ExtractPreviewsResultText(3, false), "Some of the selected photos failed to extract their previews.");
  // The flag alone selects the plural text, even with a count of zero.
  EXPECT_EQ(ExtractPreviewsResultText(0, true), "Some of the selected photos failed to extract their previews.");
}

}  // namespace
