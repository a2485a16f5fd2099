// sktool's tab-bar commands: the geometry lines of one cell, and a picture of a
// real bar that ImageMagick's identify reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

TEST(TabBarToolTest, TabgeomPrintsTheCellGeometry) {
  sktest::RunResult result =
      sktest::Run({sktest::SktoolPath(), "tabgeom", "--width", "120", "--count", "7", "--selected"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Only the text before "desired:" is compared; the desired width is not pinned here. The cell
  // starts at x 0 and is 120 wide, so the counter lies at 120 - 4 - 20 = 96, and the minimum is 54
  // plus the 20-point counter and a 4-point gap, 78.
  EXPECT_EQ(result.out.substr(0, result.out.find("desired:")),
            "close: 4 4 12 12\nicon: 0 0 0 0\nindicator: 0 0 0 0\ncounter: 96 4 20 14\nminimum: 78\n");
  // Each of these argument lists must give exit code 2 and a message on standard error that
  // carries the tool's name. The label bad[1] is the value of the first option, so for the refused
  // count it shows 120.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"--width", "0"}, {"--width", "120", "--count", "-1"}, {"--width", "12x"}, {"--width", "90", "--icon", "16"}}) {
    std::vector<std::string> argv = {sktest::SktoolPath(), "tabgeom"};
    argv.insert(argv.end(), bad.begin(), bad.end());
    result = sktest::Run(argv);
    EXPECT_EQ(result.exitCode, 2) << bad[1];
    EXPECT_NE(result.err.find("sktool: "), std::string::npos);
  }
}

TEST(TabBarToolTest, UiTabbarDrawsTheBarThatIdentifyReads) {
  SK_SKIP_WITHOUT_PROGRAM("identify");
  const std::string png = sktest::MakeTempDir("tabbar") + "/tabs.png";
  sktest::RunResult result = sktest::Run({sktest::SktoolPath(), "ui", "tabbar", "--tabs",
                                          "One,Two:7,A very long title that cannot fit in its tab", "--select", "1",
                                          "--png", png});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Three tabs; the second selected with its badge; the third at the widest a tab grows.
  EXPECT_NE(result.out.find("tab 0 "), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("selected=1 count=7 title=Two\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("width=200 height=22 selected=0 count=0 title=A very long"), std::string::npos)
      << result.out;
  sktest::RunResult identify = sktest::Run({"identify", "-format", "%m %w %h", png});
  ASSERT_EQ(identify.exitCode, 0) << identify.err;
  // These eight characters hold the format and the width, so the picture's height is left open.
  EXPECT_EQ(identify.out.substr(0, 8), "PNG 640 ");
  // A single tab has index 0 alone, so selecting 3 is refused.
  EXPECT_EQ(sktest::Run({sktest::SktoolPath(), "ui", "tabbar", "--tabs", "One", "--select", "3"}).exitCode, 2);
}

}  // namespace
