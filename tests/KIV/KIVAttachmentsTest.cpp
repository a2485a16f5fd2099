#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <tuple>
#include <vector>

#include <thread>

#include "KIV/KIV.h"
#include "KIV/KIVInternal.h"
#include "TestSupport.h"

namespace {

struct Folder {
  std::string dir = sktest::MakeTempDir("photos");
  void Touch(const std::string& name) { sktest::WriteFile(dir + "/" + name, "x"); }
  std::vector<std::string> Attached(const std::string& photo, const char (&type)[5], bool* appended = nullptr) {
    KIVLocalImageInfoRec rec;
    rec.SetPath(dir + "/" + photo);
    rec.typeCode = KIVFourCC(type);
    EXPECT_EQ(KIVCheckForAttachedFiles(&rec, nullptr), 0);
    if (appended) *appended = rec.attachedAppended[0];
    return rec.attachedNames;
  }
};

using Names = std::vector<std::string>;

}  // namespace

TEST(KIVCompanions, LetterCaseFollowsThePhotoAndMixedCaseIsFound) {
  ASSERT_EQ(KIVInit(), 0);
  Folder f;
  f.Touch("IMG_0001.CR2");
  f.Touch("IMG_0001.XMP");
  f.Touch("img_0001.thm");
  EXPECT_EQ(f.Attached("IMG_0001.CR2", "CCR2"), (Names{"IMG_0001.XMP", "img_0001.thm"}));
  f.Touch("IMG_0002.cr2");
  f.Touch("IMG_0002.Xmp");
  EXPECT_EQ(f.Attached("IMG_0002.cr2", "CCR2"), (Names{"IMG_0002.Xmp"}));

  std::vector<std::string> paths;
  EXPECT_EQ(KIVGetAttachedFilesListForPath((f.dir + "/IMG_0001.CR2").c_str(), nullptr, paths), 0);
  EXPECT_EQ(paths, (Names{f.dir + "/IMG_0001.XMP", f.dir + "/img_0001.thm"}));
}

// The folders' listings are shared between threads: each thread, in a folder of
// its own (more folders than listings are kept), finds its own companions.
TEST(KIVCompanions, ThreadsInManyFoldersEachFindTheirOwn) {
  ASSERT_EQ(KIVInit(), 0);
  constexpr int kFolders = 12;
  std::vector<Folder> folders(kFolders);
  for (int i = 0; i < kFolders; ++i) {
    folders[i].Touch("IMG_0001.CR2");
    folders[i].Touch("img_0001." + std::string(i % 2 ? "XMP" : "thm"));
  }
  std::vector<int> wrong(kFolders, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kFolders; ++i)
    threads.emplace_back([&, i] {
      const Names want{"img_0001." + std::string(i % 2 ? "XMP" : "thm")};
      for (int round = 0; round < 20; ++round) {
        KIVLocalImageInfoRec rec;
        rec.SetPath(folders[i].dir + "/IMG_0001.CR2");
        rec.typeCode = KIVFourCC("CCR2");
        if (KIVCheckForAttachedFiles(&rec, nullptr) != 0 || rec.attachedNames != want) ++wrong[i];
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, std::vector<int>(kFolders, 0));
}

// A folder unchanged for a while is listed once for all its records' questions;
// a companion added or removed later changes the folder and is seen at once.
TEST(KIVCompanions, ASettledFolderStillShowsCompanionsAddedAndRemoved) {
  ASSERT_EQ(KIVInit(), 0);
  Folder f;
  f.Touch("IMG_0001.CR2");
  f.Touch("IMG_0002.CR2");
  const auto settle = [&] {
    timeval past[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
    ASSERT_EQ(utimes(f.dir.c_str(), past), 0);
  };
  settle();
  EXPECT_EQ(f.Attached("IMG_0001.CR2", "CCR2"), Names{});
  f.Touch("IMG_0001.XMP");
  EXPECT_EQ(f.Attached("IMG_0001.CR2", "CCR2"), (Names{"IMG_0001.XMP"}));
  settle();
  EXPECT_EQ(f.Attached("IMG_0001.CR2", "CCR2"), (Names{"IMG_0001.XMP"}));
  f.Touch("img_0002.thm");
  EXPECT_EQ(f.Attached("IMG_0002.CR2", "CCR2"), (Names{"img_0002.thm"}));
  settle();
  ASSERT_EQ(unlink((f.dir + "/IMG_0001.XMP").c_str()), 0);
  EXPECT_EQ(f.Attached("IMG_0001.CR2", "CCR2"), Names{});
  EXPECT_EQ(f.Attached("IMG_0002.CR2", "CCR2"), (Names{"img_0002.thm"}));
}

TEST(KIVCompanions, AppendedNamesAndPerTypeRules) {
  ASSERT_EQ(KIVInit(), 0);
  Folder f;
  f.Touch("IMG_0001.NEF");
  f.Touch("IMG_0001.NEF.NKS");
  bool appended = false;
  EXPECT_EQ(f.Attached("IMG_0001.NEF", "NNEF", &appended), (Names{"IMG_0001.NEF.NKS"}));
  EXPECT_TRUE(appended);

  f.Touch("IMG_0001.JPG");
  f.Touch("IMG_0001.XIP");
  f.Touch("IMG_0001.TIF");
  EXPECT_EQ(f.Attached("IMG_0001.JPG", "JPEG"), Names{});
  EXPECT_EQ(f.Attached("IMG_0001.TIF", "TIFF"), (Names{"IMG_0001.XIP"}));
}

TEST(KIVCompanions, SoundNamedAfterTheImageNumber) {
  ASSERT_EQ(KIVInit(), 0);
  Folder f;
  f.Touch("DSC_1234.NEF");
  f.Touch("SND_1234.WAV");
  EXPECT_EQ(f.Attached("DSC_1234.NEF", "NNEF"), (Names{"SND_1234.WAV"}));
  f.Touch("DSC_1234.JPG");
  EXPECT_EQ(f.Attached("DSC_1234.NEF", "NNEF"), Names{});  // the sound belongs to the JPEG
  EXPECT_EQ(f.Attached("DSC_1234.JPG", "JPEG"), (Names{"SND_1234.WAV"}));

  // Names of 11 and 13 characters never use the SND_ rule.
  f.Touch("DSC_123.JPG");
  f.Touch("SND_123.WAV");
  f.Touch("DSC_12345.JPG");
  f.Touch("SND_12345.WAV");
  EXPECT_EQ(f.Attached("DSC_123.JPG", "JPEG"), Names{});
  EXPECT_EQ(f.Attached("DSC_12345.JPG", "JPEG"), Names{});
}

TEST(KIVCompanions, AtMostTwentyAreKept) {
  ASSERT_EQ(KIVInit(), 0);
  KIVLocalImageInfoRec rec;
  for (int i = 1; i <= 21; ++i) {
    int status = KIVAttachFileName(&rec, ("f" + std::to_string(i) + (i == 3 ? ".wav" : ".xmp")).c_str(), false);
    EXPECT_EQ(status, i <= 20 ? 0 : 1);
  }
  EXPECT_EQ(rec.attachedCount, 20);
  EXPECT_EQ(rec.soundCount, 1);
  EXPECT_TRUE(rec.hasXMPSidecar);
  rec.typeCode = kKIVJPEGType;
  std::string name;
  EXPECT_EQ(KIVGetNthAttachedFileName(&rec, 20, name), 0);
  EXPECT_EQ(name, "f20.xmp");
  EXPECT_EQ(KIVGetNthAttachedFileName(&rec, 21, name), 0);
  EXPECT_EQ(name, "");
  EXPECT_EQ(KIVGetNthAttachedFileName(&rec, 0, name), 1);
}

TEST(KIVCompanions, ExtensionListsForUpload) {
  ASSERT_EQ(KIVInit(), 0);
  std::vector<std::string> list;
  EXPECT_EQ(KIVGetAttachmentExtensionsForType("/a/IMG.nef", KIVFourCC("NNEF"), list), 0);
  EXPECT_EQ(list, (Names{"XMP", "THM", "LZN", "FLT", "nef.BIB", "nef.RDSF", "nef.IDSF", "nef.IDPRE", "nef.NKS",
                         "XIP", "WAV", ""}));
  list.clear();
  EXPECT_EQ(KIVGetAttachmentExtensionsForType("/a/clip.mov", KIVFourCC("MooV"), list), 0);
  EXPECT_EQ(list, (Names{"THM", "XMP", "XIP", ""}));
}

TEST(KIVExtensions, BuildAndStripExtensions) {
  ASSERT_EQ(KIVInit(), 0);
  std::string ext;
  EXPECT_EQ(KIVGetExtension("/a/b.x", KIVFourCC("SARW"), ext, false), 0);
  EXPECT_EQ(ext, ".ARW");
  EXPECT_EQ(KIVGetExtension("/a/b.xyz", kKIVProxyType, ext, true), 0);
  EXPECT_EQ(ext, ".XYZ");
  std::string name = "photo";
  KIVAddExtensionVTString(name, nullptr, kKIVJPEGType, true);
  EXPECT_EQ(name, "photo.JPG");
  name = "photo.jpeg";
  KIVAddExtensionVTString(name, nullptr, kKIVJPEGType, true);
  EXPECT_EQ(name, "photo.jpeg");
  std::string removed;
  EXPECT_EQ(KIVRemoveExtensionVTString(name, &removed, nullptr, kKIVJPEGType), 0);
  EXPECT_EQ(name, "photo");
  EXPECT_EQ(removed, "jpeg");
  name = "photo.tif";
  KIVRemoveExtensionVTString(name, &removed, nullptr, kKIVJPEGType);
  EXPECT_EQ(name, "photo.tif");
  // A new name takes the photo's own extension when it is one of the type's.
  for (const auto& [reference, upper, made] : std::vector<std::tuple<const char*, bool, const char*>>{
           {"/a/b.tiff", true, "photo.TIFF"}, {"/a/b.tiff", false, "photo.tiff"}, {"/a/b.Tif", true, "photo.TIF"},
           {"/a/b.jpeg", true, "photo.TIF"}, {"/a/b", true, "photo.TIF"}}) {
    name = "photo";
    KIVAddExtensionVTString(name, reference, KIVFourCC("TIFF"), upper);
    EXPECT_EQ(name, made) << reference;
  }
  // One no type claims is the file's own too (a camera's name for its DNGs): a rename
  // keeps it; one that another type claims is a misnamed file's, and goes.
  for (const auto& [reference, upper, made] : std::vector<std::tuple<const char*, bool, const char*>>{
           {"/a/GOPR0001.GPR", true, "photo.GPR"}, {"/a/GOPR0001.gpr", false, "photo.gpr"},
           {"/a/b.dng", true, "photo.DNG"}, {"/a/b.NEF", true, "photo.DNG"}}) {
    name = "photo";
    KIVAddExtensionVTString(name, reference, KIVFourCC("ADNG"), upper);
    EXPECT_EQ(name, made) << reference;
  }
}

TEST(KIVCompanions, APinnedLookAtAFolderEndsWithThePin) {
  ASSERT_EQ(KIVInit(), 0);
  Folder f;
  f.Touch("IMG_0001.CR2");
  timeval past[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
  ASSERT_EQ(utimes(f.dir.c_str(), past), 0);
  {
    // One look at the folder answers the questions asked under the pin.
    kiv_internal::FolderListingPin pin;
    EXPECT_EQ(f.Attached("IMG_0001.CR2", "CCR2"), Names{});
    f.Touch("IMG_0001.XMP");
    EXPECT_EQ(f.Attached("IMG_0001.CR2", "CCR2"), Names{});
  }
  // Past the pin the folder is looked at again and the new companion is found.
  EXPECT_EQ(f.Attached("IMG_0001.CR2", "CCR2"), (Names{"IMG_0001.XMP"}));
}

// The workers of a newly opened folder all look in it at once: one of them reads the
// folder and the others wait for that listing, each getting the same answers.
TEST(KIVCompanions, ThreadsLookingInOneFolderAtOnceReadItOnce) {
  ASSERT_EQ(KIVInit(), 0);
  Folder f;
  for (int i = 0; i < 3000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.CR2", i);
    f.Touch(name);
  }
  f.Touch("IMG_0007.Xmp");
  timeval past[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
  ASSERT_EQ(utimes(f.dir.c_str(), past), 0);
  const uint64_t readBefore = kiv_internal::FolderListingsRead();
  constexpr int kThreads = 8;
  std::vector<Names> found(kThreads);
  std::atomic<int> waiting{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      --waiting;
      while (waiting.load() > 0) std::this_thread::yield();
      found[t] = f.Attached(t % 2 ? "IMG_0007.CR2" : "IMG_0008.CR2", "CCR2");
    });
  for (auto& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(found[t], t % 2 ? Names{"IMG_0007.Xmp"} : Names{}) << t;
  EXPECT_EQ(kiv_internal::FolderListingsRead() - readBefore, 1u);
}
