// The keywords worker over a real sheet: appending to Keywords and to the Caption of
// camera JPEGs, skipping what cannot be updated, and what exiftool reads back.
#include <gtest/gtest.h>

#include "Document/CSKDoc.h"
#include "Records/KIVPrefs.h"
#include "Keywords/CVKeywordsWorker.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCRec.h"
#include "tests/support/ContactSheetFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// Drives RunCVKeywordsWorker over a contact sheet of two camera JPEGs and checks the stored IPTC
// fields with exiftool. SetField first gives both photos known keywords and captions through the
// document's own record calls. The worker then runs on a list of cells, the document flushes its
// records, and only after that does exiftool read the files. The fixture's document and sheet are
// shared by these steps, so their order matters.
class CVKeywordsWorkerTest : public sktest::ContactSheetFixture<> {
 protected:
  // Loads the item's record before setting the two fields, so the save starts from what the photo
  // holds. The chained `ok` stops at the first failure, yet the record is disposed of either way.
  bool SetField(uint32_t visible, const std::string& keywords, const std::string& caption) {
    IPTCRec* rec = IPTCNewRecord();
    bool ok = doc->LoadItemIntoIPTCRec(Cell(visible), rec, &KIVPrefs::GetGlobalKIVPrefs());
    ok = ok && IPTCSetDataSet(rec, kIPTCKeywords, 1, keywords) && IPTCSetDataSet(rec, kIPTCCaption, 1, caption);
    ok = ok && doc->SaveItemIPTCRecord(Cell(visible), rec, &KIVPrefs::GetGlobalKIVPrefs());
    IPTCDisposeRecord(&rec);
    return ok;
  }
};

}  // namespace

TEST_F(CVKeywordsWorkerTest, AppendsToKeywordsAndCaptionsAndSkipsWhatCannotBeUpdated) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  if (!CopyPhotos({"Canon_EOS_1000D.jpg", "Canon_EOS_350D.jpg"}, {"a.jpg", "b.jpg"}, "cvworker"))
    SK_MISSING("camera test files");
  Bind(2);
  ASSERT_TRUE(SetField(VisibleNamed("a.jpg"), "Cat", "A dog."));
  ASSERT_TRUE(SetField(VisibleNamed("b.jpg"), "", "A dog"));
  // A cell past the document's items cannot be updated: skipped, still counted.
  const uint32_t a = Cell(VisibleNamed("a.jpg")), b = Cell(VisibleNamed("b.jpg"));
  // The bad cell sits between the good ones, so b.jpg changes only if the worker goes on after
  // skipping it.
  const std::vector<uint32_t> cells = {a, 999999, b};
  // Starts at 7 so that a 0 afterwards proves the worker wrote the count.
  uint32_t failures = 7;
  EXPECT_EQ(RunCVKeywordsWorker(doc.get(), cells, kIPTCKeywords, "Animals, Dog", true, &failures), 0);
  EXPECT_EQ(failures, 0u);
  EXPECT_EQ(RunCVKeywordsWorker(doc.get(), cells, kIPTCCaption, "Animals, Dog", true), 0);
  EXPECT_EQ(RunCVKeywordsWorker(doc.get(), {}, kIPTCCaption, "x", true), -1) << "nothing selected";
  EXPECT_EQ(RunCVKeywordsWorker(doc.get(), cells, kIPTCCaption, "", true), -1) << "nothing to apply";
  doc->FlushIPTCRecords();
  struct Case {
    const char* file;
    const char* tag;
    const char* value;
  } cases[] = {{"a.jpg", "IPTC:Keywords", "Cat, Animals, Dog"},
               {"b.jpg", "IPTC:Keywords", "Animals, Dog"},
               {"a.jpg", "IPTC:Caption-Abstract", "A dog.  Animals, Dog"},
               {"b.jpg", "IPTC:Caption-Abstract", "A dog, Animals, Dog"}};
  // The joint depends on the old text: "A dog." ends a sentence and gets two spaces, "A dog" gets
  // a comma, and empty keywords get no separator.
  for (const Case& c : cases) EXPECT_EQ(Exif(c.tag, c.file), c.value) << c.file << " " << c.tag;
  // Replace writes exactly the text.
  EXPECT_EQ(RunCVKeywordsWorker(doc.get(), {a}, kIPTCCaption, "Dog", false), 0);
  doc->FlushIPTCRecords();
  EXPECT_EQ(Exif("IPTC:Caption-Abstract", "a.jpg"), "Dog");
  EXPECT_EQ(Exif("IPTC:Caption-Abstract", "b.jpg"), "A dog, Animals, Dog");
}
