// `sktool movie-time` and the movie lines of `sktool item-state`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

TEST(MovieSktool, MovieTimeTable) {
  // 54000000 / 600 is 90000 seconds, or 25 hours, which wraps to 1. 4294967296 is 2^32, one more
  // than 32 bits can hold, so it must be refused rather than cut to 0.
  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::string out;
  } cases[] = {
      {{"200", "600"}, 0, "00:00:00.34\n"},
      {{"5", "0"}, 0, "00:00:00.00\n"},
      {{"54000000", "600"}, 0, "01:00:00.00\n"},  // 25 hours
      {{"200"}, 1, ""},
      {{"200", "-1"}, 1, ""},
      {{"2x", "600"}, 1, ""},
      {{"200", "4294967296"}, 1, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "movie-time");
    const sktest::RunResult r = sktest::RunSktool(args);
    // Compares success with failure, not the exact exit code.
    EXPECT_EQ(r.exitCode != 0, c.exitCode != 0) << c.args[0] << " " << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[0];
    if (c.exitCode) {
      EXPECT_NE(r.err.find("movie-time needs"), std::string::npos) << r.err;
    }
  }
}

TEST(MovieSktool, ItemStateNamesTheMovieTimesOfMoviesOnly) {
  SK_SKIP_WITHOUT_PROGRAM("ffmpeg");
  const std::string dir = sktest::MakeTempDir("movie");
  const std::string clip = dir + "/clip.mov";
  // Makes a one-second clip on the spot, so the test needs no movie among the samples.
  const sktest::RunResult made = sktest::Run({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i",
                                              "testsrc=d=1:s=160x120:r=30", "-c:v", "mjpeg", clip});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  sktest::RunResult r = sktest::RunSktool({"item-state", clip});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The newline in front pins movieTime to the start of a line, and the single string also checks
  // that posterTime follows directly. A new clip has both times unset, shown as 0/0.
  EXPECT_NE(r.out.find("\nmovieTime: 0/0\nposterTime: 0/0\n"), std::string::npos) << r.out;
  const std::string photo = dir + "/photo.jpg";
  // Works on a copy in the temporary directory; SK_SOURCE_DIR must be set to find the sample.
  sktest::WriteFile(photo, sktest::ReadFile(std::string(getenv("SK_SOURCE_DIR")) + "/Resources/Samples/Casio_EX-Z3.jpg"));
  r = sktest::RunSktool({"item-state", photo});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.find("posterTime"), std::string::npos) << r.out;
}

}  // namespace
