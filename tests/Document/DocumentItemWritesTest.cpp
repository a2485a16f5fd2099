// Item writes through a contact sheet that go through to the photo (IPTC save, tag,
// colour class, rating), set up the way the program starts: the image library,
// the image cache with the documents seam, the global library preferences. What a
// write leaves is read back by exiftool and by a fresh sheet over a fresh cache.
#include <gtest/gtest.h>

#include <memory>

#include "Cache/CCachedImage.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "KIV/KIV.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Settings/SettingsStore.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr char kCamera[] = "jpeg/exif/Canon_EOS_350D.jpg";

class DocumentItemWritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(kCamera));
    ASSERT_EQ(KIVInit(), 0);
    GetIPTCXMPGroupSettings().rawPlusJpegMetadataHandling = 0;
    SKCacheSetDocuments(&documents);
    SKCache::GetCache();
    folder = sktest::MakeTempDir("sheet") + "/";
  }
  void TearDown() override {
    doc.reset();
    SKCache::ShutdownCache();
    SKCacheSetDocuments(nullptr);
  }

  // A copy the user may write (the shared test data is read-only, and a plain
  // filesystem copy keeps that).
  std::string Copy(const std::string& name) {
    const std::string path = folder + name;
    sktest::WriteFile(path, sktest::ReadFile(sktest::TestDataPath(kCamera)));
    return path;
  }
  // Opens the folder as a sheet; the cell of the one item named.
  uint32_t Open(const std::string& name) {
    doc = std::make_unique<CSKDoc>(SettingsStore::Current());
    EXPECT_TRUE(doc->SetDocumentPath(folder));
    for (uint32_t cell : doc->GetDocumentIDs())
      if (doc->ItemName(cell) == name) return cell;
    ADD_FAILURE() << name << " not in the sheet";
    return 0;
  }
  // The same folder in a new sheet over a new cache: nothing is left in memory.
  uint32_t Reopen(const std::string& name) {
    doc.reset();
    SKCache::ShutdownCache();
    SKCache::GetCache();
    return Open(name);
  }
  static std::string Exiftool(const std::string& tag, const std::string& path) {
    return sktest::ExiftoolValues(path, {tag});
  }
  KIVPrefs* prefs() { return &KIVPrefs::GetGlobalKIVPrefs(); }

  CSKDocCacheDocuments documents;
  std::string folder;
  std::unique_ptr<CSKDoc> doc;
};

}  // namespace

TEST_F(DocumentItemWritesTest, SoftEditsReachTheFileAndEachKeepsTheOthers) {
  const std::string path = Copy("a.jpg");
  uint32_t cell = Open("a.jpg");
  ASSERT_NE(cell, 0u);

  doc->SetItemColorClass(cell, 1, prefs());
  doc->SetItemTag(cell, true, prefs());
  doc->SetItemRating(cell, 4, true, prefs());
  EXPECT_TRUE(doc->ItemTag(cell, prefs()));
  EXPECT_EQ(doc->ItemColorClass(cell, prefs()), 1);
  EXPECT_EQ(doc->ItemRating(cell, prefs()), 4);
  EXPECT_EQ(Exiftool("XMP-skarda:Tagged", path), "True\n");
  EXPECT_EQ(Exiftool("XMP-skarda:ColorClass", path), "1\n");
  EXPECT_EQ(Exiftool("XMP:Rating", path), "4\n");

  cell = Reopen("a.jpg");
  EXPECT_TRUE(doc->ItemTag(cell, prefs()));
  EXPECT_EQ(doc->ItemColorClass(cell, prefs()), 1);
  EXPECT_EQ(doc->ItemRating(cell, prefs()), 4);

  // Taking the tag off and a second colour class keep the rating.
  doc->ToggleItemTag(cell, prefs());
  doc->SetItemColorClass(cell, 5, prefs());
  EXPECT_EQ(Exiftool("XMP-skarda:Tagged", path), "False\n");
  EXPECT_EQ(Exiftool("XMP-skarda:ColorClass", path), "5\n");
  EXPECT_EQ(Exiftool("XMP:Rating", path), "4\n");
  cell = Reopen("a.jpg");
  EXPECT_FALSE(doc->ItemTag(cell, prefs()));
  EXPECT_EQ(doc->ItemColorClass(cell, prefs()), 5);
  EXPECT_EQ(doc->ItemRating(cell, prefs()), 4);
}

TEST_F(DocumentItemWritesTest, IPTCSaveReachesTheFileAndKeepsTheSoftEdits) {
  const std::string path = Copy("a.jpg");
  uint32_t cell = Open("a.jpg");
  ASSERT_NE(cell, 0u);
  doc->SetItemColorClass(cell, 2, prefs());
  doc->SetItemTag(cell, true, prefs());

  IPTCRec iptc;
  ASSERT_TRUE(doc->LoadItemIntoIPTCRec(cell, &iptc, prefs()));
  iptc.caption = "Harbour at dawn";
  EXPECT_TRUE(doc->SaveItemIPTCRecord(cell, &iptc, prefs()));
  EXPECT_EQ(Exiftool("IPTC:Caption-Abstract", path), "Harbour at dawn\n");
  EXPECT_EQ(Exiftool("XMP-skarda:Tagged", path), "True\n");
  EXPECT_EQ(Exiftool("XMP-skarda:ColorClass", path), "2\n");

  cell = Reopen("a.jpg");
  IPTCRec back;
  ASSERT_TRUE(doc->LoadItemIntoIPTCRec(cell, &back, prefs()));
  EXPECT_EQ(back.caption, "Harbour at dawn");
  EXPECT_TRUE(doc->ItemTag(cell, prefs()));
  EXPECT_EQ(doc->ItemColorClass(cell, prefs()), 2);
}

