// sktool's scaling against ImageMagick's box filter on a real camera photo.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "TestSupport.h"

namespace {

// Tries the PATH entries in order and returns the first "dir/name" the process may execute, or an
// empty string when none fits or PATH is unset. An empty entry is passed over, not read as the
// current directory. The last entry has no colon after it, which ends the loop.
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string candidate = dir + "/" + name;
    if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

}  // namespace

TEST(ScalingPeer, CameraPhotoTo256MatchesImageMagickBox) {
  const std::string photo = sktest::TestDataPath("jpeg/exif/Olympus_E-P3.jpg");
  SK_SKIP_WITHOUT_TESTDATA(photo);
  const std::string convert = FindProgram("convert"), compare = FindProgram("compare");
  SK_SKIP_WITHOUT_PROGRAM("convert");
  SK_SKIP_WITHOUT_PROGRAM("compare");

  const std::string dir = sktest::MakeTempDir("peer");
  const std::string png = dir + "/photo.png", ours = dir + "/ours.png", theirs = dir + "/theirs.png";
  // Decoding the JPEG once, into a PNG both scalers read, keeps differences between JPEG decoders
  // out of the comparison.
  ASSERT_EQ(sktest::Run({convert, photo, png}).exitCode, 0);

  const sktest::RunResult scaled = sktest::Run({sktest::SktoolPath(), "scale", png, ours, "256"});
  ASSERT_EQ(scaled.exitCode, 0) << scaled.err;
  EXPECT_EQ(scaled.out, "width: 256\nheight: 192\n");
  // "256x" fixes the width alone and ImageMagick derives the height from the proportions, which
  // has to come to the same 192 for the pictures to be compared pixel by pixel.
  ASSERT_EQ(sktest::Run({convert, png, "-filter", "Box", "-resize", "256x", theirs}).exitCode, 0);

  // compare prints "absolute (normalised)" on stderr and exits 1 when the images differ at all.
  const sktest::RunResult mae = sktest::Run({compare, "-metric", "MAE", ours, theirs, "null:"});
  ASSERT_LE(mae.exitCode, 1) << mae.err;
  const size_t open = mae.err.find('(');
  ASSERT_NE(open, std::string::npos) << mae.err;
  // Parsing starts just after the parenthesis and strtod stops by itself at the closing one.
  const double normalised = std::strtod(mae.err.c_str() + open + 1, nullptr);
  // Within a level of 255 on average.
  EXPECT_LT(normalised, 1.0 / 255) << mae.err;

  const sktest::RunResult bad = sktest::Run({sktest::SktoolPath(), "scale", dir + "/missing.png", ours, "256"});
  EXPECT_NE(bad.exitCode, 0);
  EXPECT_NE(bad.err.find("cannot read PNG"), std::string::npos);
}
