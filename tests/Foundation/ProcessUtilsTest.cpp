// Process primitives, colour classes, application flags, folders and the image
// library's default records.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/AppFolders.h"
#include "Foundation/AppUtilsCommon.h"
#include "Foundation/ColorClasses.h"
#include "Foundation/KIVDefaults.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/RunTimeZone.h"
#include "TestSupport.h"

// Both functions draw from one process-wide counter, and the exact values hold only if nothing in
// the process has taken a number before. Each thread fills its own vector, so the counter is the
// only thing they share.
TEST(ProcessUtils, SequenceNumbersFromTwoThreadsAreDistinct) {
  std::vector<int32_t> a, b;
  std::thread ta([&] {
    for (int i = 0; i < 1000; ++i) a.push_back(NextSequenceNumber());
  });
  std::thread tb([&] {
    for (int i = 0; i < 1000; ++i) b.push_back(AppUtils::GetUniqueNumber());
  });
  ta.join();
  tb.join();
  std::set<int32_t> all(a.begin(), a.end());
  all.insert(b.begin(), b.end());
  // 2000 different values between 1 and 2000 leave no room for a duplicate or a gap.
  EXPECT_EQ(all.size(), 2000u);
  EXPECT_EQ(*all.begin(), 1);
  EXPECT_EQ(*all.rbegin(), 2000);
  EXPECT_EQ(NextSequenceNumber(), 2001);
}

TEST(ProcessUtils, GUIDText) {
  std::string g1, g2;
  CreateGUIDString(g1);
  CreateGUIDString(g2);
  // The third group is in lower case and the others in upper case; the pattern holds the text to
  // that mix. The length of 38 is 32 digits, 4 hyphens and 2 braces.
  std::regex form(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9a-f]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})");
  EXPECT_TRUE(std::regex_match(g1, form)) << g1;
  EXPECT_TRUE(std::regex_match(g2, form)) << g2;
  EXPECT_EQ(g1.size(), 38u);
  EXPECT_NE(g1, g2);
  const uint8_t bytes[16] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xAB, 0xCD,
                             0x8e, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0xFF};
  // The first three groups are read as little-endian numbers, so 01 02 03 04 prints as 04030201
  // and AB CD as cdab. The last eight bytes print in their stored order.
  EXPECT_EQ(FormatGUIDBytes(bytes), "{04030201-0605-cdab-8E09-0A0B0C0D0EFF}");
}

TEST(ProcessUtils, ThreadIdsAndNames) {
  uint64_t mine = GetCurrentThreadID();
  EXPECT_EQ(mine, uint64_t(gettid()));
  uint64_t other = 0;
  std::string shortName, longName;
  // The names are set on a separate thread so that the test's own thread keeps its name. The
  // results are read only after join.
  std::thread t([&] {
    other = GetCurrentThreadID();
    char name[32] = "";
    SetCurrentThreadName("cache_worker_3");
    pthread_getname_np(pthread_self(), name, sizeof name);
    shortName = name;
    // Linux allows 15 characters in a thread name. This one has 18, so the first seven and the
    // last seven are kept around a tilde; a name of exactly 15 passes unchanged.
    SetCurrentThreadName("VTKeyValueDBWorker");
    pthread_getname_np(pthread_self(), name, sizeof name);
    longName = name;
    SetCurrentThreadName(nullptr);  // ignored
  });
  t.join();
  EXPECT_NE(other, mine);
  EXPECT_EQ(shortName, "cache_worker_3");
  EXPECT_EQ(longName, "VTKeyVa~BWorker");
  EXPECT_EQ(ShortenThreadName("exactly15chars!"), "exactly15chars!");
  EXPECT_EQ(ShortenThreadName("SKSortCacheWorker"), "SKSortC~eWorker");
  EXPECT_EQ(ShortenThreadName("SKSortCacheWorker").size(), 15u);
}

TEST(ProcessUtils, ClockAndMemory) {
  double t = GetTimeSeconds();
  // 1.6e9 seconds after 1970 falls in 2020, so a clock that counts from system start would fail
  // here.
  EXPECT_GT(t, 1.6e9);
  uint32_t ticks = GetSystemTickCount();
  SleepMilliseconds(50);
  // The unsigned difference stays right even if the counter wraps during the sleep. The bound is
  // low because a tick may be much coarser than a millisecond.
  EXPECT_GE(GetSystemTickCount() - ticks, 2u);
  EXPECT_GE(GetTimeSeconds() - t, 0.049);
  uint64_t kb = GetProcessMemoryKB();
  EXPECT_NE(kb, kProcessMemoryUnknown);
  EXPECT_GT(kb, 1000u);
  EXPECT_EQ(AppUtils::GetTimingCounter(), 0u);
}

// Unset, TZ names the zone's file and local times stay what they were; a TZ the
// user set is kept.
TEST(ProcessUtils, TheTimeZoneIsSettledOncePerRunAndAUsersZoneStays) {
  // The text is copied because the pointer from getenv may not survive later changes to the
  // environment. The flag tells an unset variable from an empty one, which matters when it is put
  // back.
  const char* was = std::getenv("TZ");
  const bool had = was != nullptr;
  const std::string saved = had ? was : "";
  // Renders hour, minute, daylight-saving flag and zone name, so a change in any of them shows.
  // localtime_r need not reread TZ itself, hence the tzset calls after each change the test makes.
  auto local = [](time_t t) {
    tm out{};
    localtime_r(&t, &out);
    return std::to_string(out.tm_hour) + ":" + std::to_string(out.tm_min) + " dst " + std::to_string(out.tm_isdst) +
           " " + (out.tm_zone ? out.tm_zone : "");
  };
  const time_t winter = 1767225600, summer = 1782864000;  // 2026-01-01 and 2026-07-01, 00:00 UTC
  ::unsetenv("TZ");
  ::tzset();
  // The reference is taken with TZ unset, before the call under test. One date in winter and one
  // in summer catch a zone whose daylight-saving rule got lost.
  const std::string inWinter = local(winter), inSummer = local(summer);
  SettleTimeZoneForRun();
  if (::access("/etc/localtime", R_OK) == 0)
    EXPECT_STREQ(std::getenv("TZ"), "/etc/localtime");
  else
    EXPECT_EQ(std::getenv("TZ"), nullptr);
  EXPECT_EQ(local(winter), inWinter);
  EXPECT_EQ(local(summer), inSummer);

  ::setenv("TZ", "Pacific/Auckland", 1);
  ::tzset();
  const std::string there = local(winter);
  SettleTimeZoneForRun();
  EXPECT_STREQ(std::getenv("TZ"), "Pacific/Auckland");
  EXPECT_EQ(local(winter), there);

  // The environment belongs to the whole process, so later tests must find TZ as it was.
  if (had)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

TEST(ColorClasses, Table) {
  const char* labels[] = {"Winner", "Winner Alt", "Superior", "Superior Alt", "Typical", "Typical Alt", "Extras", "Trash"};
  const uint32_t colors[] = {0xFF0000FF, 0xFF000000, 0xFF7F0000, 0xFFFF0000, 0x00FF0000, 0x00FF00FF, 0x000000FF,
                             0x64640064};
  // The defaults have to be read before the setters below run, since those change tables that
  // outlive the call.
  for (int c = 1; c <= 8; ++c) {
    EXPECT_EQ(GetColorClassName(c), labels[c - 1]) << c;
    EXPECT_EQ(GetColorClassColor(c), colors[c - 1]) << c;
  }
  EXPECT_EQ(GetColorClassName(0), "");
  EXPECT_EQ(GetColorClassName(9), "");
  EXPECT_EQ(GetColorClassColor(9), 0u);
  // The argument orders differ: the colour setter takes the class last, the name setter takes it
  // first. Class 9 is out of range and both calls are ignored.
  SetColorClassColor(0x11220033, 9);
  SetColorClassName(9, "Nine");
  EXPECT_EQ(GetColorClassColor(9), 0u);
  EXPECT_EQ(GetColorClassName(9), "");
  // An empty name does not blank the class; it reads back as "Winner alt", with a small a unlike
  // the initial label.
  SetColorClassName(2, "");
  EXPECT_EQ(GetColorClassName(2), "Winner alt");
  SetColorClassName(2, "Best");
  EXPECT_EQ(GetColorClassName(2), "Best");
  // The three parts land in the top, second and lowest bytes, and bits 8 to 15 stay zero: 1, 2, 3
  // gives 0x01020003.
  SetColorClassColor(PackColorClassColor(1, 2, 3), 5);
  EXPECT_EQ(GetColorClassColor(5), 0x01020003u);
}

TEST(AppUtilsCommon, SplitOnTabs) {
  struct Case {
    std::string text;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"no tab", {"no tab"}},      {"a\t\tb", {"a", "", "b"}}, {"\ta", {"a"}},        {"a\t", {"a"}},
      {"", {}},                    {"\t\t", {}},               {"\t\ta\t\tb", {"a", "", "b"}},
      {"a\t\t", {"a", ""}},
  };
  for (const Case& c : cases) {
    // The old entry proves that the output is cleared, even for empty text. Leading tabs are
    // skipped, empty pieces in the middle are kept and one empty piece at the end is dropped, so
    // "a\t\t" gives "a" and one empty string.
    std::vector<std::string> out = {"stale"};
    AppUtils::SplitOnTabs(c.text, out);
    EXPECT_EQ(out, c.pieces) << c.text;
  }
}

TEST(AppUtilsCommon, Flags) {
  // These first checks describe a process in which nobody has yet asked to quit or terminate, so
  // they must come before the setters.
  EXPECT_TRUE(AppUtils::IsStartingUp());
  EXPECT_FALSE(AppUtils::IsApplicationTerminated());
  EXPECT_FALSE(AppUtils::IsQuitRequested());
  EXPECT_EQ(AppUtils::GetMainFrameWindow(), nullptr);
  uint64_t worker = 0;
  std::thread t([&] {
    AppUtils::SetStartingUp(false);  // the thread that calls it becomes the main thread
    worker = GetCurrentThreadID();
  });
  t.join();
  EXPECT_FALSE(AppUtils::IsStartingUp());
  EXPECT_EQ(AppUtils::GetMainThreadID(), worker);
  EXPECT_FALSE(AppUtils::IsMainThread());
  // Calling it from here also makes this thread the main thread again, after the worker had taken
  // that role.
  AppUtils::SetStartingUp(true);
  EXPECT_TRUE(AppUtils::IsMainThread());
  AppUtils::SetApplicationTerminated(true);
  AppUtils::SetQuitRequested();
  EXPECT_TRUE(AppUtils::IsApplicationTerminated());
  EXPECT_TRUE(AppUtils::IsQuitRequested());
}

TEST(AppFolders, FollowTheXDGVariables) {
  const std::string root = sktest::TempRoot();
  EXPECT_EQ(GetPreferencesFolder(), root + "/config/Skarda/");
  EXPECT_EQ(AppUtils::GetPreferencesFolderPath(), root + "/config/Skarda/");
  EXPECT_EQ(GetDiskCacheFolder(), root + "/cache/Skarda/");
  // With the relative value ignored and the cache variable unset, both folders fall back to the
  // ones below the home folder.
  setenv("XDG_CONFIG_HOME", "relative/path", 1);  // not absolute: ignored
  unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(GetPreferencesFolder(), root + "/home/.config/Skarda/");
  EXPECT_EQ(GetDiskCacheFolder(), root + "/home/.cache/Skarda/");
  std::string deep = root + "/made/a/b/c/";
  EXPECT_TRUE(MakeFolderPath(deep));
  // The second call finds the folder in place and must still report success.
  EXPECT_TRUE(MakeFolderPath(deep));
  EXPECT_TRUE(std::filesystem::is_directory(deep));
  // A plain file in the middle of the path cannot become a folder, so this has to fail.
  sktest::WriteFile(root + "/afile", "x");
  EXPECT_FALSE(MakeFolderPath(root + "/afile/sub"));
  EXPECT_EQ(SKLibUtils::GetDiskCachePath(), "");
  SKLibUtils::SetDiskCachePath("/x/y/");
  EXPECT_EQ(SKLibUtils::GetDiskCachePath(), "/x/y/");
}

TEST(KIVDefaults, DefaultCrop) {
  KIVNormalizedCrop fresh;
  EXPECT_EQ(fresh, KIVNormalizedCrop::Identity());
  EXPECT_EQ(fresh.left, 0);
  EXPECT_EQ(fresh.bottom, 1);
  EXPECT_EQ(fresh.ratioHeight, 1);
  EXPECT_FALSE(fresh.hasRatio);
  EXPECT_FALSE(HasDefaultNormalizedCrop());
  KIVNormalizedCrop square;
  square.left = 0.1;
  square.ratioWidth = 4;
  square.ratioHeight = 4;
  square.hasRatio = true;
  // From here on, default-constructed crops start with these values instead of the identity crop.
  // That is why fresh is examined first.
  SetDefaultNormalizedCrop(square);
  EXPECT_TRUE(HasDefaultNormalizedCrop());
  EXPECT_EQ(KIVNormalizedCrop(), square);
  EXPECT_EQ(GetDefaultNormalizedCrop(), square);
}
