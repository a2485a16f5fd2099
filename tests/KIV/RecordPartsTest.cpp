// What a record frees of the parts the floors above attach to it is what each
// attacher set on that record: the module registry's closer when a module opened the
// file for it, the IIM library's disposer with the IIM record. A record with nothing
// attached frees nothing of theirs.
#include <gtest/gtest.h>

#include <string>

#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "TestSupport.h"

namespace {

int gCloses = 0;
const KIVImageInfoRec* gClosed = nullptr;
int gDisposes = 0;
IPTCRec* gDisposed = nullptr;

int CountingCloser(KIVImageInfoRec* rec) {
  ++gCloses;
  gClosed = rec;
  return 0;
}

void CountingDisposer(IPTCRec** iptc) {
  ++gDisposes;
  gDisposed = *iptc;
  IPTCDisposeRecord(iptc);
}

struct Counts {
  Counts() { gCloses = gDisposes = 0, gClosed = nullptr, gDisposed = nullptr; }
};

TEST(RecordParts, EachPartIsFreedByWhatItsAttacherSetOnThatRecord) {
  struct Case {
    const char* name;
    bool closer, iptc, disposer;
    int closes, disposes;
  };
  const Case cases[] = {
      {"nothing attached", false, false, false, 0, 0},
      {"a module hold", true, false, false, 1, 0},
      {"an IIM record", false, true, true, 0, 1},
      {"both", true, true, true, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Counts counts;
    auto* rec = new KIVLocalImageInfoRec();
    IPTCRec* iptc = c.iptc ? IPTCNewRecord() : nullptr;
    if (c.closer) rec->moduleCloser = CountingCloser;
    if (c.iptc) rec->AttachIPTC(iptc, c.disposer ? CountingDisposer : nullptr);
    KIVImageInfoRec* asBase = rec;
    ASSERT_EQ(KIVCloseImage(&asBase), 0);
    EXPECT_EQ(gCloses, c.closes);
    if (c.closes) {
      EXPECT_EQ(gClosed, static_cast<KIVImageInfoRec*>(rec));
    }
    EXPECT_EQ(gDisposes, c.disposes);
    if (c.disposes) {
      EXPECT_EQ(gDisposed, iptc);
    }
  }
}

// Clear frees the IIM record through its disposer and keeps the disposer for the next.
TEST(RecordParts, ClearFreesTheIIMRecordThroughItsDisposer) {
  Counts counts;
  KIVLocalImageInfoRec rec;
  IPTCRec* first = IPTCNewRecord();
  rec.AttachIPTC(first, CountingDisposer);
  rec.Clear();
  EXPECT_EQ(rec.iptc, nullptr);
  EXPECT_EQ(gDisposes, 1);
  EXPECT_EQ(gDisposed, first);
  rec.Clear();  // nothing held: nothing freed
  EXPECT_EQ(gDisposes, 1);
}

// The registry sets its closer when a module opens a file for the record; the IIM
// record the library reads for it comes with the IIM library's disposer.
TEST(RecordParts, TheLibrarySetsBothWhenItOpensAFileAndReadsItsIIM) {
  ASSERT_EQ(KIVInit(), 0);
  const std::string path = sktest::MakeTempDir("recordparts") + "/a.jpg";
  sktest::WriteFile(path, sktest::ReadFile(sktest::FixturePath("jpeg/photoshop-iptc.jpg")));
  KIVPrefs prefs;
  KIVImageInfoRec* rec = nullptr;
  ASSERT_EQ(KIVGetDescription(&prefs, path.c_str(), KIVFourCC("JPEG"), &rec), 0);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->moduleCloser, &KIVCloseImagePlugin);
  ASSERT_EQ(KIVGetImageInfo(&prefs, rec, 1), 0);
  ASSERT_NE(rec->iptc, nullptr);
  EXPECT_EQ(rec->iptcDisposer, &IPTCDisposeRecord);
  EXPECT_EQ(KIVCloseImage(&rec), 0);
}

}  // namespace
