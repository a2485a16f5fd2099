/*
 * Checks how an image record is described, read, re-read and freed, mostly against the fake
 * modules in fake::gModules. The usual path is to set a module's switches and getInfo hook, call
 * fake::Start(), write a file into a temp folder, get a record from Describe(), pass it to Read()
 * and close it. The module's reads_ counter then tells whether a Read() reached the module or was
 * answered from the record. The last tests work on local records and on the InternedString table
 * directly.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "FakeModules.h"
#include "Metadata/IPTCRec.h"
#include "TestSupport.h"

namespace {

// Index into fake::gModules, the same slot the registry gives JPEG; slot 1 is TIFF.
const int kJPEGFormat = 0;

// A failed status is recorded but does not stop the test, since gtest's ASSERT macros need a
// function returning void, so the result can be null. The caller closes the record with
// KIVCloseImage().
KIVImageInfoRec* Describe(const std::string& path) {
  KIVImageInfoRec* rec = nullptr;
  EXPECT_EQ(KIVGetDescription(&KIVPrefs::GetGlobalKIVPrefs(), path.c_str(), kKIVJPEGType, &rec), 0);
  return rec;
}

// Mode 0 takes what the record already holds, mode 1 first compares it with the file. A record not
// yet read is parsed in either mode.
int Read(KIVImageInfoRec* rec, int mode) { return KIVGetImageInfo(&KIVPrefs::GetGlobalKIVPrefs(), rec, mode); }

}  // namespace

TEST(KIVGetImageInfo, ParsedOnceAndAgainOnlyWhenTheFileChanged) {
  fake::gModules[kJPEGFormat].reads = true;
  ASSERT_EQ(fake::Start(), 0);
  std::string path = sktest::MakeTempDir("read") + "/IMG_1234.JPG";
  sktest::WriteFile(path, "abc");
  KIVImageInfoRec* rec = Describe(path);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(Read(rec, 0), 0);
  EXPECT_EQ(Read(rec, 0), 0);
  // The file is unchanged, so even the validating read leaves the count at 1.
  EXPECT_EQ(Read(rec, 1), 0);
  EXPECT_EQ(fake::gModules[kJPEGFormat].reads_, 1);
  EXPECT_EQ(rec->imageNumber, 1234);
  EXPECT_TRUE(rec->imageNumberFromName);
  EXPECT_EQ(rec->dataForkSize, 3u);

  // One byte more takes the size from 3 to 4, so the change does not rest on the timestamp alone.
  sktest::WriteFile(path, "abcd");
  EXPECT_EQ(Read(rec, 0), 0);  // trusted without validation
  EXPECT_EQ(fake::gModules[kJPEGFormat].reads_, 1);
  EXPECT_EQ(Read(rec, 1), 0);
  EXPECT_EQ(fake::gModules[kJPEGFormat].reads_, 2);
  EXPECT_EQ(rec->dataForkSize, 4u);
  EXPECT_EQ(KIVCloseImage(&rec), 0);
  EXPECT_EQ(rec, nullptr);
  EXPECT_GE(fake::gModules[kJPEGFormat].closes, 1);
  // The first close set the pointer to null, and closing a null record still answers 0.
  EXPECT_EQ(KIVCloseImage(&rec), 0);
}

TEST(KIVGetImageInfo, ImageNumberOnlyFromTwelveCharacterNames) {
  fake::gModules[kJPEGFormat].reads = true;
  ASSERT_EQ(fake::Start(), 0);
  std::string dir = sktest::MakeTempDir("numbers");
  struct Case {
    const char* name;
    // The number expected, or -1 for none. IMG_1234.JPG has 12 characters and four digits before
    // the dot; IMG_12A4.JPG has the length but a letter among the digits, IMG1234.JPG has 11
    // characters and IMG_01234.JPG 13. Leading zeros drop out, so 0007 gives 7.
    int number;
  } cases[] = {{"IMG_1234.JPG", 1234}, {"IMG_12A4.JPG", -1}, {"IMG1234.JPG", -1}, {"IMG_01234.JPG", -1},
               {"DSC_0007.JPG", 7}};
  for (const Case& c : cases) {
    sktest::WriteFile(dir + "/" + c.name, "x");
    KIVImageInfoRec* rec = Describe(dir + "/" + c.name);
    ASSERT_EQ(Read(rec, 1), 0);
    EXPECT_EQ(rec->imageNumber, c.number) << c.name;
    // Without EXIF or IPTC dates the file's modification date stands in.
    EXPECT_EQ(rec->captureDate.year, rec->fileDate.year);
    KIVCloseImage(&rec);
  }
}

TEST(KIVGetImageInfo, ModuleHandsTheRecordToAnotherType) {
  fake::gModules[kJPEGFormat].reads = true;
  fake::gModules[kJPEGFormat].getInfo = [](KIVImageInfoRec* rec) {
    // The hook changes the type before it returns kKIVTypeChanged; the library then reads the
    // record again with the new type's module, and the caller sees only that second status, 0.
    rec->typeCode = kKIVTIFFType;
    return kKIVTypeChanged;
  };
  fake::gModules[1].reads = true;
  ASSERT_EQ(fake::Start(), 0);
  std::string path = sktest::MakeTempDir("handover") + "/a.jpg";
  sktest::WriteFile(path, "x");
  KIVImageInfoRec* rec = Describe(path);
  EXPECT_EQ(Read(rec, 1), 0);
  EXPECT_EQ(rec->typeCode, kKIVTIFFType);
  EXPECT_EQ(fake::gModules[1].reads_, 1);
  KIVCloseImage(&rec);
}

TEST(KIVGetImageInfo, FailedReadLeavesTheRecordUntyped) {
  fake::gModules[kJPEGFormat].reads = true;
  fake::gModules[kJPEGFormat].getInfo = [](KIVImageInfoRec*) { return kKIVBadFormat; };
  ASSERT_EQ(fake::Start(), 0);
  std::string path = sktest::MakeTempDir("bad") + "/a.jpg";
  sktest::WriteFile(path, "x");
  KIVImageInfoRec* rec = Describe(path);
  EXPECT_EQ(Read(rec, 1), kKIVBadFormat);
  EXPECT_TRUE(KIVIsUntypedImage(rec));
  // The type is gone after the failure, so the second read answers 1, as for a type without a
  // module, and not kKIVBadFormat again.
  EXPECT_EQ(Read(rec, 1), 1);
  KIVCloseImage(&rec);
}

TEST(KIVGetImageInfo, ATypeWithoutAModuleAnswersNotSupported) {
  ASSERT_EQ(KIVInit(), 0);
  const uint32_t none = KIVFourCC("ZZZZ");
  std::string path = sktest::MakeTempDir("nomodule") + "/a.zzz";
  sktest::WriteFile(path, "x");
  KIVImageInfoRec* rec = nullptr;
  EXPECT_EQ(KIVGetDescription(&KIVPrefs::GetGlobalKIVPrefs(), path.c_str(), none, &rec), 1);
  // A refused description leaves the caller's pointer null, so there is nothing to close.
  EXPECT_EQ(rec, nullptr);
  EXPECT_EQ(KIVGetDescription(&KIVPrefs::GetGlobalKIVPrefs(), nullptr, none, &rec), 1);
}

TEST(KIVGetImageInfo, TwoThreadsNeverBothReadOneRecord) {
  // Static because the hook captures nothing, and a lambda without captures can reach only static
  // variables.
  static std::atomic<int> inside{0};
  static std::atomic<int> overlaps{0};
  fake::gModules[kJPEGFormat].reads = true;
  fake::gModules[kJPEGFormat].getInfo = [](KIVImageInfoRec*) {
    if (++inside > 1) ++overlaps;
    // The sleep keeps the first reader inside long enough for the other threads to arrive; without
    // it an overlap could go unseen.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    --inside;
    return 0;
  };
  ASSERT_EQ(fake::Start(), 0);
  std::string path = sktest::MakeTempDir("threads") + "/a.jpg";
  sktest::WriteFile(path, "x");
  KIVImageInfoRec* rec = Describe(path);
  std::vector<std::thread> threads;
  // Whichever thread comes first parses the file. The other three find the record already read, so
  // four calls make one module read.
  for (int i = 0; i < 4; ++i) threads.emplace_back([rec] { EXPECT_EQ(Read(rec, 0), 0); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(fake::gModules[kJPEGFormat].reads_, 1);
  EXPECT_EQ(overlaps, 0);
  KIVCloseImage(&rec);
}

TEST(KIVGetImageInfoDeathTest, ReentryIsRefusedInsteadOfHanging) {
  // The threadsafe style starts the test binary afresh for the child process, which runs this test
  // from its top, so the setup below happens there too.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  fake::gModules[kJPEGFormat].reads = true;
  static int inner = -1;
  fake::gModules[kJPEGFormat].getInfo = [](KIVImageInfoRec* rec) {
    // Calls back into the library for the record that is being read on this same thread, where
    // waiting for the read to end would never finish.
    inner = Read(rec, 1);
    return 0;
  };
  ASSERT_EQ(fake::Start(), 0);
  std::string path = sktest::MakeTempDir("reentry") + "/a.jpg";
  sktest::WriteFile(path, "x");
  KIVImageInfoRec* rec = Describe(path);
  // In a debug build the statement must die with "re-entered" in its output. With NDEBUG it simply
  // runs in this process, and the abort() fires unless the inner call returned kKIVReentered.
  EXPECT_DEBUG_DEATH(
      {
        Read(rec, 1);
        if (inner != kKIVReentered) std::abort();
      },
      "re-entered");
  KIVCloseImage(&rec);
}

TEST(KIVImageInfoRec, DefaultsPathsAndStaleness) {
  KIVLocalImageInfoRec rec;
  EXPECT_EQ(rec.typeCode, kKIVUnknownType);
  EXPECT_EQ(rec.imageNumber, -1);
  EXPECT_EQ(rec.camera.flash, 0x7FFF);
  EXPECT_EQ(rec.camera.apertureValue, -9999.0f);
  EXPECT_EQ(rec.resolution, 72);
  EXPECT_EQ(rec.resolutionUnit, 1);
  EXPECT_EQ(rec.colorSpaceInfo.gamma, -1.0f);
  rec.SetPath("/a/b/c.jpg");
  EXPECT_EQ(rec.GetFullPath(), "/a/b/c.jpg");
  // The folder path keeps its trailing slash.
  EXPECT_EQ(rec.GetAltFolderPath(), "/a/b/");
  bool missing = false;
  EXPECT_TRUE(rec.IsStale("/nowhere/c.jpg", &missing));
  EXPECT_TRUE(missing);

  fake::gModules[kJPEGFormat].reads = true;
  ASSERT_EQ(fake::Start(), 0);
  std::string dir = sktest::MakeTempDir("stale");
  sktest::WriteFile(dir + "/IMG_0001.JPG", "x");
  KIVImageInfoRec* r = Describe(dir + "/IMG_0001.JPG");
  ASSERT_EQ(Read(r, 1), 0);
  EXPECT_FALSE(r->IsStale(r->GetFullPath(), &missing));
  sktest::WriteFile(dir + "/IMG_0001.JPG", "xy");
  EXPECT_TRUE(r->IsStale(r->GetFullPath(), &missing));
  // The flag was still true from the /nowhere path, so IsStale() has to clear it for a file that
  // exists and not only set it for one that is gone.
  EXPECT_FALSE(missing);
  KIVCloseImage(&r);
}

TEST(KIVImageInfoRec, TheIPTCIsFreedOnlyUnderTheRecordsLock) {
  // A cache worker measures the IPTC under the lock; freeing it meanwhile was a
  // use after free.
  KIVLocalImageInfoRec rec;
  rec.AttachIPTC(IPTCNewRecord(), IPTCDisposeRecord);
  ASSERT_TRUE(rec.lock.Lock());
  std::atomic<bool> done{false};
  // Blocks in KIVDisposeImageIPTC() until this thread unlocks the record, and only then sets done.
  std::thread other([&] {
    EXPECT_EQ(KIVDisposeImageIPTC(&rec), kKIVOK);
    done = true;
  });
  // A window to see that the holder keeps the record whole (it cannot fail falsely).
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done);
  EXPECT_NE(rec.iptc, nullptr);
  rec.lock.Unlock();
  other.join();
  EXPECT_EQ(rec.iptc, nullptr);

  // The holder itself frees it without waiting on itself.
  rec.AttachIPTC(IPTCNewRecord(), IPTCDisposeRecord);
  ASSERT_TRUE(rec.lock.Lock());
  EXPECT_EQ(KIVDisposeImageIPTC(&rec), kKIVOK);
  EXPECT_EQ(rec.iptc, nullptr);
  // Disposing must leave the caller's own hold in place, as the Unlock() below depends on it.
  EXPECT_TRUE(rec.lock.HeldByCaller());
  rec.lock.Unlock();
}

TEST(KIVImageInfoRec, TempFileGoesWithTheRecord) {
  std::string path = sktest::MakeTempDir("temp") + "/t.tmp";
  sktest::WriteFile(path, "x");
  {
    // The inner scope ends the record's life, so its destructor has run before access() looks for
    // the file.
    KIVLocalImageInfoRec rec;
    rec.tempFilePath = path;
  }
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST(InternedString, EqualTextsShareOneCopyAcrossThreads) {
  size_t before = InternedString::TableSize();
  std::vector<std::thread> threads;
  // Sized before the threads start and never resized while they run; each thread writes only its
  // own element, so the vector needs no lock.
  std::vector<InternedString> held(8);
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&held, i] {
      // k % 10 makes ten different texts, but only the last one, 999 % 10 = 9, is kept. The other
      // nine must leave the table with their last holder, which gives before + 1, and clearing
      // held removes the tenth.
      for (int k = 0; k < 1000; ++k) {
        InternedString s(std::string("/photos/") + std::to_string(k % 10) + "/");
        if (k == 999) held[i] = s;
      }
    });
  for (auto& t : threads) t.join();
  for (auto& h : held) EXPECT_EQ(h, held[0]);
  EXPECT_EQ(held[0].str(), "/photos/9/");
  EXPECT_EQ(InternedString::TableSize(), before + 1);
  held.clear();
  EXPECT_EQ(InternedString::TableSize(), before);
}
