// The support-data archive, checked with the system's unzip.
#include <gtest/gtest.h>
#include <unistd.h>

#include "Foundation/AppFolders.h"
#include "Foundation/SupportData.h"
#include "TestSupport.h"

TEST(SupportData, ZipHoldsExactlyOneEntryNamedSKLog) {
  std::string dir = sktest::MakeTempDir("zip");
  std::string source = dir + "/other-name.txt";
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += "line " + std::to_string(i) + " of the log\n";  // more than one buffer
  sktest::WriteFile(source, bytes);
  std::string zip = dir + "/SK_log.zip";
  // A file already stands at the target, so the call must replace it and not add to it.
  sktest::WriteFile(zip, "an older archive");
  ASSERT_TRUE(AppUtils::MakeZipFromSingleFile(source, zip));

  // The skip comes after the archive was made, so that step is tested even where unzip is not
  // installed.
  SK_SKIP_WITHOUT_PROGRAM("unzip");
  sktest::RunResult test = sktest::Run({"unzip", "-t", zip});
  EXPECT_EQ(test.exitCode, 0) << test.out << test.err;
  sktest::RunResult list = sktest::Run({"unzip", "-Z1", zip});
  // The listing has one name per line, so an exact match proves both a single entry and its fixed
  // name, whatever the source was called.
  EXPECT_EQ(list.out, "SK.log\n");
  sktest::RunResult content = sktest::Run({"unzip", "-p", zip, "SK.log"});
  EXPECT_EQ(content.out, bytes);
}

TEST(SupportData, MissingSourceLeavesAnOlderZipUntouched) {
  std::string dir = sktest::MakeTempDir("zip");
  std::string zip = dir + "/SK_log.zip";
  sktest::WriteFile(zip, "an older archive");
  // The source has to be found readable before the target is opened for writing, otherwise the
  // older archive would already be emptied.
  EXPECT_FALSE(AppUtils::MakeZipFromSingleFile(dir + "/missing.log", zip));
  EXPECT_EQ(sktest::ReadFile(zip), "an older archive");
}

TEST(SupportData, AnsweredNoCreatesNothing) {
  // The null alert answers a Yes/No question with Cancel.
  std::string dir = sktest::MakeTempDir("cache");
  SKLibUtils::SetDiskCachePath(dir + "/");
  sktest::WriteFile(dir + "/SK.log", "log");
  AppUtils::RevealSupportData();
  std::string source, zip;
  AppUtils::GetSupportDataPaths(source, zip);
  EXPECT_EQ(zip, dir + "/SK_log.zip");
  // The paths are worked out without creating anything, so the archive reads as empty.
  EXPECT_EQ(sktest::ReadFile(zip), "");
}

TEST(SupportData, SktoolPacksTheMainLog) {
  if (access(sktest::SktoolPath().c_str(), X_OK) != 0) SK_MISSING("sktool (" << sktest::SktoolPath() << ")");
  std::string cache = std::string(getenv("XDG_CACHE_HOME")) + "/Skarda";
  sktest::RunResult log = sktest::Run({sktest::SktoolPath(), "log", "--lines", "5"});
  ASSERT_EQ(log.exitCode, 0) << log.err;
  sktest::RunResult zip = sktest::Run({sktest::SktoolPath(), "support-zip"});
  ASSERT_EQ(zip.exitCode, 0) << zip.err;
  sktest::RunResult content = sktest::Run({"unzip", "-p", cache + "/SK_log.zip", "SK.log"});
  // The log is read after sktool has ended; a line logged after the packing would make the two
  // differ.
  EXPECT_EQ(content.out, sktest::ReadFile(cache + "/SK.log"));
}
