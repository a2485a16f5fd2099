// The movie-frame renderer program through the image library's frame loader, on
// movies made by Debian's ffmpeg command and checked against its own frames.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "KIV/KIVBitmapLoaders.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "tests/support/TestSupport.h"

extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

// A 2-second 96 x 64 test pattern at 10 frames per second; its frame counter
// makes every frame different.
std::string MakeMovie(const std::string& dir) {
  const std::string path = dir + "/movie.mp4";
  const auto r = sktest::Run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=10",
                              "-t", "2", "-pix_fmt", "yuv420p", "-c:v", "mpeg4", "-q:v", "2", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

// ffmpeg's own frame at `seconds` as X, R, G, B bytes.
std::string PeerFrame(const std::string& movie, const char* seconds) {
  const auto r = sktest::Run({"ffmpeg", "-v", "error", "-ss", seconds, "-i", movie, "-frames:v", "1", "-f",
                              "rawvideo", "-pix_fmt", "0rgb", "-sws_flags", "bicubic", "-"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

// Mean absolute difference of the colour bytes of a bitmap and an X, R, G, B frame.
double MeanDifference(const KIVMacBitmap& b, const std::string& peer) {
  if (peer.size() != size_t(b.width) * b.height * 4) return 1e9;
  double sum = 0;
  const auto* s = reinterpret_cast<const uint8_t*>(peer.data());
  for (int32_t y = 0; y < b.height; ++y)
    for (int32_t x = 0; x < b.width; ++x, s += 4) {
      const uint8_t* p = b.firstChannel + ptrdiff_t(y) * b.rowBytes + x * b.pixelStride;
      for (int c = 0; c < 3; ++c) sum += std::abs(int(p[c * b.channelStep]) - int(s[1 + c]));
    }
  return sum / (double(b.width) * b.height * 3);
}

KIVMacBitmap* Render(const std::string& path, int64_t value, int32_t scale, int* status) {
  KIVLocalImageInfoRec rec;
  rec.SetPath(path);
  rec.movieFrameTime.value = value;
  rec.movieFrameTime.scale = scale;
  return KIVMacRenderVideoFrame(nullptr, &rec, 1001, status);
}

}  // namespace

TEST(Stillcaster, FrameAtTheTimeMatchesFfmpeg) {
  const std::string dir = sktest::MakeTempDir();
  const std::string movie = MakeMovie(dir);
  const std::string peerAt15 = PeerFrame(movie, "1.5");
  const std::string peerAt05 = PeerFrame(movie, "0.5");
  int status = -1;
  std::unique_ptr<KIVMacBitmap> frame(Render(movie, 15, 10, &status));
  ASSERT_EQ(status, 0);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->width, 96);
  EXPECT_EQ(frame->height, 64);
  EXPECT_EQ(frame->profileID, 0u);
  EXPECT_FALSE(frame->flags & kKIVBitmapIsErrorTile);
  const double same = MeanDifference(*frame, peerAt15);
  EXPECT_LT(same, 2.0);
  // Another frame differs clearly, so the comparison tells frames apart.
  EXPECT_GT(MeanDifference(*frame, peerAt05), same + 1.0);

  // Time 0 (no frame time kept) gives the first frame.
  std::unique_ptr<KIVMacBitmap> first(Render(movie, 0, 0, &status));
  ASSERT_EQ(status, 0);
  EXPECT_LT(MeanDifference(*first, PeerFrame(movie, "0")), 2.0);
}

// A seek in an MPEG program stream lands past the time asked for; the frame given is
// still the one ffmpeg shows at that time.
TEST(Stillcaster, MPEGSeeksLandOnTheFrameAtTheTime) {
  const std::string dir = sktest::MakeTempDir();
  const std::string movie = dir + "/movie.mpg";
  const auto made = sktest::Run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=25",
                                 "-t", "3", "-c:v", "mpeg2video", "-q:v", "2", "-f", "mpeg", movie});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  int status = -1;
  std::unique_ptr<KIVMacBitmap> frame(Render(movie, 15, 10, &status));
  ASSERT_EQ(status, 0);
  const double same = MeanDifference(*frame, PeerFrame(movie, "1.5"));
  EXPECT_LT(same, 3.0);
  EXPECT_GT(MeanDifference(*frame, PeerFrame(movie, "1.92")), same + 1.0);
}

TEST(Stillcaster, OddPathsAndBadInput) {
  const std::string dir = sktest::MakeTempDir();
  const std::string movie = MakeMovie(dir);
  const std::string odd = dir + "/a b'c;\"d\ne$(x).mp4";
  ASSERT_EQ(std::rename(movie.c_str(), odd.c_str()), 0);
  int status = -1;
  std::unique_ptr<KIVMacBitmap> frame(Render(odd, 5, 10, &status));
  EXPECT_EQ(status, 0);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->width, 96);

  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {{"text.mov", "not a movie at all\n"}, {"empty.mp4", ""}, {"missing.mp4", std::string()}};
  for (const Case& c : cases) {
    const std::string path = dir + "/" + c.name;
    if (std::string(c.name) != "missing.mp4") sktest::WriteFile(path, c.bytes);
    std::unique_ptr<KIVMacBitmap> tile(Render(path, 0, 0, &status));
    EXPECT_EQ(status, 5) << c.name;
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->flags & kKIVBitmapIsErrorTile) << c.name;
  }
}

// A playlist inside a "movie" that points at the network is not followed.
TEST(Stillcaster, NoNetworkReferences) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t len = sizeof(addr);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/segment.ts";

  const std::string dir = sktest::MakeTempDir();
  const std::string playlist = dir + "/clip.m3u8";
  sktest::WriteFile(playlist, "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n" + url + "\n#EXT-X-ENDLIST\n");
  int status = -1;
  std::unique_ptr<KIVMacBitmap> tile(Render(playlist, 0, 0, &status));
  EXPECT_EQ(status, 5);
  ASSERT_NE(tile, nullptr);
  EXPECT_TRUE(tile->flags & kKIVBitmapIsErrorTile);
  const int peer = ::accept(listener, nullptr, nullptr);
  EXPECT_LT(peer, 0) << "the renderer connected to " << url;
  if (peer >= 0) ::close(peer);
  ::close(listener);
}
