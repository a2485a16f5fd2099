// The preview's movie player over clips ffmpeg makes here: the first frame and
// the picture's size, frames after a seek against ffmpeg's own, exact frame steps
// at 30 and 29.97 fps, names with URI characters, a reference movie that points
// at a URL, and damaged files that must end rather than hang.
// Closing a reference movie's pipeline can leave GLib's 32-byte data list of an
// object that a message's structure let go of (made while GStreamer frees the
// structure, seen only after other movies ran): GStreamer's, not the player's.
#define SK_TEST_LSAN_SUPPRESSIONS "leak:gst_structure_free\n"
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "Source_GTK/Preview/MoviePlayer.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr uint64_t kSecond = 1000000000;

bool WaitFor(const std::function<bool()>& done, MoviePlayer& player, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    player.Poll();
    usleep(10000);
  }
  return true;
}

std::string MakeClip(const std::string& name, const std::string& source, const std::vector<std::string>& codec) {
  const std::string path = sktest::MakeTempDir("movies") + "/" + name;
  std::vector<std::string> argv{"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", source};
  argv.insert(argv.end(), codec.begin(), codec.end());
  argv.push_back(path);
  const sktest::RunResult r = sktest::Run(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

std::string MjpegClip(const std::string& name = "clip.mov") {
  return MakeClip(name, "testsrc=d=2:s=320x240:r=30", {"-c:v", "mjpeg"});
}

// Opened and prerolled to its first frame.
bool OpenAndPreroll(MoviePlayer& player, const std::string& path) {
  if (!player.Open(path)) return false;
  return WaitFor([&] { return player.Frame() != nullptr || player.Failed(); }, player, 20) && !player.Failed();
}

// Waits until the frame shown is the one at `ns` (a container's nanosecond
// rounding of 1001/30000 s apart).
bool WaitForPosition(MoviePlayer& player, uint64_t ns) {
  return WaitFor(
      [&] { return player.FrameIsCurrent() && player.Position() + 1 >= ns && player.Position() <= ns + 1; }, player,
      20);
}

class MoviePlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!sktest::HaveProgram("ffmpeg")) SK_MISSING("the program ffmpeg");
    MoviePlayer::SetAudioSinkName("fakesink");
  }
};

// ffmpeg writes this clip's Motion JPEG as 4:4:4: a decoder that halves the colour
// resolution smears every colour edge of the test pattern.
TEST_F(MoviePlayerTest, FrameAfterASeekIsFfmpegsFrame) {
  const std::string clip = MjpegClip();
  MoviePlayer player;
  ASSERT_TRUE(OpenAndPreroll(player, clip));
  EXPECT_EQ(player.NaturalWidth(), 320);
  EXPECT_EQ(player.NaturalHeight(), 240);
  EXPECT_EQ(player.Position(), 0u);
  for (const char* at : {"1.0", "0.5"}) {
    const uint64_t ns = uint64_t(std::atof(at) * kSecond);
    player.Seek(ns);
    ASSERT_TRUE(WaitForPosition(player, ns)) << at << ": " << player.Position();
    // ffmpeg's frame as BGRA bytes, the layout the player paints.
    const sktest::RunResult r = sktest::Run({"ffmpeg", "-loglevel", "error", "-ss", at, "-i", clip, "-frames:v", "1",
                                             "-f", "rawvideo", "-pix_fmt", "bgra", "-"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(r.out.size(), size_t(320 * 240 * 4));
    cairo_surface_t* frame = player.Frame();
    ASSERT_NE(frame, nullptr);
    cairo_surface_flush(frame);
    const unsigned char* data = cairo_image_surface_get_data(frame);
    const int stride = cairo_image_surface_get_stride(frame);
    double sum = 0;
    int worst = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x)
        for (int c = 0; c < 3; ++c) {
          const int d = std::abs(int(data[y * stride + x * 4 + c]) - int((unsigned char)r.out[(y * 320 + x) * 4 + c]));
          sum += d;
          worst = std::max(worst, d);
        }
    // Both decoders convert the same JPEG; only rounding and chroma filters differ.
    EXPECT_LT(sum / (320 * 240 * 3), 3.0) << at << " worst " << worst;
  }
}

TEST_F(MoviePlayerTest, StepsAreOneFrameAndMovesStopAtZero) {
  struct Case {
    const char* name;
    std::string source;
    std::vector<std::string> codec;
    uint64_t frame;
  };
  const Case cases[] = {
      {"clip.mov", "testsrc=d=2:s=320x240:r=30", {"-c:v", "mjpeg"}, kSecond / 30},
      {"ntsc.mp4", "testsrc=d=2:s=320x240:r=30000/1001", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, 33366666},
  };
  for (const Case& c : cases) {
    const std::string clip = MakeClip(c.name, c.source, c.codec);
    MoviePlayer player;
    ASSERT_TRUE(OpenAndPreroll(player, clip)) << c.name;
    EXPECT_EQ(player.FrameDuration(), c.frame) << c.name;
    player.StepForward();
    EXPECT_TRUE(WaitForPosition(player, c.frame)) << c.name << ": " << player.Position();
    player.StepForward();
    EXPECT_TRUE(WaitForPosition(player, 2 * c.frame)) << c.name << ": " << player.Position();
    player.StepBackward();
    EXPECT_TRUE(WaitForPosition(player, c.frame)) << c.name << ": " << player.Position();
  }
}

TEST_F(MoviePlayerTest, NamesWithUriCharactersPlay) {
  const std::string clip = MjpegClip("a#b?%20.mov");
  MoviePlayer player;
  ASSERT_TRUE(OpenAndPreroll(player, clip));
  player.Play();
  EXPECT_TRUE(player.Playing());
  EXPECT_TRUE(WaitFor([&] { return player.AtEnd(); }, player, 20));
  EXPECT_FALSE(player.Playing());  // the end is rate 0
  EXPECT_FALSE(player.Failed());
  EXPECT_GT(player.Position(), kSecond);
}

// 'moov' > 'rmra' > 'rmda' > 'rdrf' with a URL data reference.
std::string ReferenceMovie(const std::string& url) {
  auto atom = [](const char* type, const std::string& body) {
    const uint32_t size = uint32_t(body.size() + 8);
    std::string a;
    for (int s = 24; s >= 0; s -= 8) a += char((size >> s) & 0xFF);
    return a + type + body;
  };
  std::string rdrf(4, '\0');
  rdrf += "url ";
  const std::string target = url + '\0';
  const uint32_t n = uint32_t(target.size());
  for (int s = 24; s >= 0; s -= 8) rdrf += char((n >> s) & 0xFF);
  rdrf += target;
  return atom("moov", atom("rmra", atom("rmda", atom("rdrf", rdrf))));
}

TEST_F(MoviePlayerTest, AReferenceMovieOpensNothingElse) {
  const int server = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  ASSERT_GE(server, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(server, 4), 0);
  ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/other.mov";
  const std::string path = sktest::MakeTempDir("movies") + "/reference.mov";
  sktest::WriteFile(path, ReferenceMovie(url));
  MoviePlayer player;
  ASSERT_TRUE(player.Open(path));
  player.Play();
  // Often nothing answers the reference at all: the player gives up at its open
  // limit, which the wait allows with a loaded machine's margin.
  EXPECT_TRUE(
      WaitFor([&] { return player.Failed() || player.AtEnd(); }, player, MoviePlayer::kOpenLimitSeconds + 40));
  usleep(300000);
  EXPECT_LT(accept(server, nullptr, nullptr), 0) << "the movie opened " << url;
  EXPECT_EQ(player.Frame(), nullptr);
  close(server);
}

// decodebin can lose a demuxer's error while it links the demuxer (seen with the
// mp4 under load); the player then gives up after its open limit. The wait allows
// that limit and a loaded machine.
TEST_F(MoviePlayerTest, DamagedMoviesEndInAnErrorOrTheirEnd) {
  for (const char* name : {"damaged/exiv2_ghsa_crmj_poc.mov", "damaged/exiv2_issue_2393_poc.mp4"}) {
    const std::string path = sktest::TestDataPath(name);
    SK_SKIP_WITHOUT_TESTDATA(path);
    MoviePlayer player;
    ASSERT_TRUE(player.Open(path)) << name;
    player.Play();
    EXPECT_TRUE(WaitFor([&] { return player.Failed() || player.AtEnd(); }, player,
                        MoviePlayer::kOpenLimitSeconds + 40))
        << name;
    EXPECT_FALSE(player.Playing()) << name;
  }
  // Nothing at all at the path: no player, no crash.
  MoviePlayer none;
  EXPECT_TRUE(none.Open("/nonexistent/movie.mov"));
  EXPECT_TRUE(WaitFor([&] { return none.Failed(); }, none, 20));
}

}  // namespace
