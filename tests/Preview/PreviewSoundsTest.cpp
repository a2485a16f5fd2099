// The preview's sound button and "A" key over a sheet of two photos, one with a
// voice annotation beside it: play, stop on a second press, play again, switch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Cache/CCachedImage.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Foundation/AsyncOpenALSoundPlayer.h"
#include "KIV/KIV.h"
#include "Records/KIVPrefs.h"
#include "Preview/PreviewSounds.h"
#include "Settings/SettingsStore.h"
#include "tests/support/TestSupport.h"

namespace {

// Silence long enough to be still playing whatever the machine's load.
std::string LongWav() { return sktest::SilentWav(120); }

class PreviewSoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ALSOFT_DRIVERS", "null", 1);
    ASSERT_EQ(KIVInit(), 0);
    SKCacheSetDocuments(&documents);
    SKCache::GetCache();
    const std::string folder = sktest::MakeTempDir("sounds") + "/";
    const std::string jpeg = sktest::ReadFile(sktest::FixturePath("../../Resources/Samples/Casio_EX-Z3.jpg"));
    ASSERT_FALSE(jpeg.empty());
    sktest::WriteFile(folder + "a.jpg", jpeg);
    sktest::WriteFile(folder + "a.wav", LongWav());
    sktest::WriteFile(folder + "b.jpg", jpeg);
    doc = std::make_unique<CSKDoc>(SettingsStore::Current());
    ASSERT_TRUE(doc->SetDocumentPath(folder));
    for (uint32_t cell : doc->GetDocumentIDs()) (doc->ItemName(cell) == "a.jpg" ? a : b) = cell;
    ASSERT_TRUE(AsyncSoundPlayer::initSoundPlayer());
  }
  void TearDown() override {
    AsyncSoundPlayer::terminateSoundPlayer();
    doc.reset();
    SKCache::ShutdownCache();
    SKCacheSetDocuments(nullptr);
  }
  uint32_t Press(uint32_t cell, uint32_t last) { return PreviewPlayItemSounds(doc.get(), cell, last, &KIVPrefs::GetGlobalKIVPrefs()); }
  size_t Loaded() { return AsyncSoundPlayer::GetPlayer()->LoadedCount(); }

  CSKDocCacheDocuments documents;
  std::unique_ptr<CSKDoc> doc;
  uint32_t a = kPreviewNoSoundCell, b = kPreviewNoSoundCell;
};

TEST_F(PreviewSoundsTest, SecondPressStopsThirdPlaysAgainAnotherPhotoSwitches) {
  ASSERT_NE(a, kPreviewNoSoundCell);
  ASSERT_NE(b, kPreviewNoSoundCell);
  ASSERT_TRUE(doc->ItemHasSound(a, &KIVPrefs::GetGlobalKIVPrefs()));
  // A photo without sound plays nothing and is not remembered.
  EXPECT_EQ(Press(b, kPreviewNoSoundCell), kPreviewNoSoundCell);
  EXPECT_EQ(Loaded(), 0u);
  uint32_t last = Press(a, kPreviewNoSoundCell);
  EXPECT_EQ(last, a);
  EXPECT_EQ(Loaded(), 1u);
  EXPECT_TRUE(AsyncSoundPlayer::IsPlaying());
  last = Press(a, last);  // while it plays: stop
  EXPECT_FALSE(AsyncSoundPlayer::IsPlaying());
  EXPECT_EQ(Loaded(), 0u);
  last = Press(a, last);  // from the start again
  EXPECT_TRUE(AsyncSoundPlayer::IsPlaying());
  EXPECT_EQ(Loaded(), 1u);
  // Another photo while this one plays: this one stops, that one has nothing to play.
  last = Press(b, last);
  EXPECT_FALSE(AsyncSoundPlayer::IsPlaying());
  EXPECT_EQ(last, a);
  // Without a document or a cell nothing starts.
  EXPECT_EQ(PreviewPlayItemSounds(nullptr, a, b, &KIVPrefs::GetGlobalKIVPrefs()), b);
  EXPECT_EQ(Press(kPreviewNoSoundCell, b), b);
}

}  // namespace
