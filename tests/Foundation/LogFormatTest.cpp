// SKLogFormat's overflow rule and the scope timer's lines.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "Foundation/AppFolders.h"
#include "Foundation/SKLog.h"
#include "Foundation/VTCodeTimer.h"
#include "TestSupport.h"

// A message fits when its length plus the terminator is at most the buffer size. Otherwise the
// result is -1 and the replacement is stored, if it fits: its 16 characters need 17 bytes, so a
// 17-byte buffer gets it and a 16-byte one ends up empty.
TEST(LogFormat, OverflowTable) {
  struct Case {
    int bufferSize;
    size_t messageLength;
    int result;
    bool whole;  // else the expected replacement
    const char* replacement;
  };
  const Case cases[] = {
      {4096, 4095, 4095, true, ""},  {4096, 4096, -1, false, "<data too large>"},
      {4096, 0, 0, true, ""},        {17, 16, 16, true, ""},
      {17, 17, -1, false, "<data too large>"}, {16, 15, 15, true, ""},
      {16, 16, -1, false, ""},       {1, 1, -1, false, ""},
  };
  for (const Case& c : cases) {
    std::string message(c.messageLength, 'x');
    std::string buffer(size_t(c.bufferSize) + 8, '#');  // guard bytes past the given size
    int n = SKLogFormat(buffer.data(), c.bufferSize, "%s", message.c_str());
    SCOPED_TRACE(std::to_string(c.bufferSize) + "/" + std::to_string(c.messageLength));
    EXPECT_EQ(n, c.result);
    EXPECT_EQ(std::string(buffer.c_str()), c.whole ? message : std::string(c.replacement));
    // The guard bytes must survive even when the message is too long.
    EXPECT_EQ(buffer.substr(size_t(c.bufferSize)), std::string(8, '#'));
  }
  EXPECT_EQ(SKLogFormat(nullptr, 10, "x"), -1);
}

TEST(LogFormat, TimerAndStopwatchLines) {
  std::string dir = sktest::MakeTempDir("cache");
  // Set before the first line is logged, since lines are held back while the folder is unknown.
  SKLibUtils::SetDiskCachePath(dir);
  { VTCodeTimer timer("load thumbnails"); }
  // Under its limit, so nothing is logged; the next call is over by 1.25 - 1.0 = 0.250.
  SKLogStopwatchIfSlow(0.4, 0.5, "/x/y/SKDoc.cpp", 12, "fast step");
  SKLogStopwatchIfSlow(1.25, 1.0, "/x/y/SKDoc.cpp", 99, "rescan");
  std::string text = sktest::ReadFile(dir + "/SK.log");
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(\] \[TIMING\] load thumbnails 0\.\d{6}\n)"))) << text;
  EXPECT_EQ(text.find("fast step"), std::string::npos);
  EXPECT_NE(text.find("] STOPWATCH: TIME 1.250 EXCEEDS LIMIT 1.000 BY 0.250 IN SKDoc.cpp:99: rescan\n"),
            std::string::npos)
      << text;
}
