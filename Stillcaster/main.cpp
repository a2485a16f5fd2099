// skarda-stillcaster PATH TIME-VALUE TIME-SCALE
//
// Decodes the frame of the movie at PATH shown at TIME-VALUE / TIME-SCALE seconds,
// turned as the track's display matrix (or "rotate" tag) asks, and writes "[Stillcaster]:", three native int32 values (0, width, height) and
// width x height pixels of four bytes X, R, G, B, rows top to bottom, to standard
// output. Nothing is written unless a whole frame is ready; the exit status is 0
// on success and 1 otherwise, with the reason on standard error.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "KIV/KIVMovieTurn.h"

namespace {

constexpr char kMarker[] = "[Stillcaster]:";
// The reader refuses larger frames anyway; do not make them.
constexpr int kMaxSide = 32767;

int Fail(const char* what, int code = 0) {
  char text[AV_ERROR_MAX_STRING_SIZE] = "";
  if (code < 0) av_strerror(code, text, sizeof(text));
  std::fprintf(stderr, "skarda-stillcaster: %s%s%s\n", what, code < 0 ? ": " : "", text);
  return 1;
}

bool WriteAll(const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    const ssize_t put = ::write(STDOUT_FILENO, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

bool ParseInt64(const char* text, int64_t* out) {
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0') return false;
  *out = v;
  return true;
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::vector<char> cwd(PATH_MAX);
  if (!::getcwd(cwd.data(), cwd.size())) return path;
  return std::string(cwd.data()) + "/" + path;
}

struct Resources {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* kept = nullptr;
  SwsContext* scaler = nullptr;
  ~Resources() {
    sws_freeContext(scaler);
    av_frame_free(&kept);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
};

// Decodes from the current read position until a frame at or after `target` (in
// stream time) arrives; the last frame before it serves when the stream ends first.
// Frames without a time of their own (common in MPEG streams) are counted on from
// the last timed frame by `frameStep`.
// `first` gets the time of the first frame decoded (AV_NOPTS_VALUE when untimed).
int DecodeFrameAt(Resources& r, int streamIndex, int64_t target, int64_t frameStep, int64_t* first) {
  bool have = false;
  bool draining = false;
  int64_t last = AV_NOPTS_VALUE;
  *first = AV_NOPTS_VALUE;
  for (;;) {
    int rc = avcodec_receive_frame(r.codec, r.frame);
    if (rc == 0) {
      int64_t pts = r.frame->best_effort_timestamp;
      if (pts == AV_NOPTS_VALUE && last != AV_NOPTS_VALUE && frameStep > 0) pts = last + frameStep;
      if (pts != AV_NOPTS_VALUE) last = pts;
      if (!have) *first = pts;
      av_frame_unref(r.kept);
      av_frame_move_ref(r.kept, r.frame);
      have = true;
      if (pts == AV_NOPTS_VALUE || pts >= target) return 0;
      continue;
    }
    if (rc == AVERROR_EOF) return have ? 0 : rc;
    if (rc != AVERROR(EAGAIN)) return rc;
    if (draining) return have ? 0 : AVERROR_EOF;
    rc = av_read_frame(r.format, r.packet);
    if (rc < 0) {
      draining = true;
      avcodec_send_packet(r.codec, nullptr);
      continue;
    }
    if (r.packet->stream_index == streamIndex) {
      rc = avcodec_send_packet(r.codec, r.packet);
      if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA) {
        av_packet_unref(r.packet);
        return rc;
      }
    }
    av_packet_unref(r.packet);
  }
}

// The turn the track asks for: its display matrix, else its "rotate" tag.
KIVMovieTurn StreamTurn(const AVStream* stream) {
  size_t size = 0;
  const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  const AVDictionaryEntry* tag = av_dict_get(stream->metadata, "rotate", nullptr, 0);
  return KIVMovieTurnOfStream(matrix, size, tag ? tag->value : nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: skarda-stillcaster PATH TIME-VALUE TIME-SCALE\n");
    return 2;
  }
  int64_t value = 0, scale = 0;
  if (!ParseInt64(argv[2], &value) || !ParseInt64(argv[3], &scale)) return Fail("bad frame time");
  av_log_set_level(AV_LOG_ERROR);

  // Only the named file is read: no URLs and no other protocols, whatever the
  // container refers to.
  const std::string url = "file:" + AbsolutePath(argv[1]);
  Resources r;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  int rc = avformat_open_input(&r.format, url.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (rc < 0) return Fail("cannot open the movie", rc);
  if ((rc = avformat_find_stream_info(r.format, nullptr)) < 0) return Fail("cannot read the movie", rc);
  const AVCodec* decoder = nullptr;
  const int streamIndex = av_find_best_stream(r.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (streamIndex < 0 || !decoder) return Fail("no video stream", streamIndex);
  AVStream* stream = r.format->streams[streamIndex];

  r.codec = avcodec_alloc_context3(decoder);
  if (!r.codec) return Fail("out of memory");
  if ((rc = avcodec_parameters_to_context(r.codec, stream->codecpar)) < 0) return Fail("bad codec parameters", rc);
  r.codec->thread_count = 0;
  if ((rc = avcodec_open2(r.codec, decoder, nullptr)) < 0) return Fail("cannot open the decoder", rc);
  r.packet = av_packet_alloc();
  r.frame = av_frame_alloc();
  r.kept = av_frame_alloc();
  if (!r.packet || !r.frame || !r.kept) return Fail("out of memory");

  const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  int64_t target = start;
  if (scale > 0 && value > 0)
    target += av_rescale_q(value, AVRational{1, static_cast<int>(std::min<int64_t>(scale, INT_MAX))},
                           stream->time_base);
  int64_t frameStep = 0;
  if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0)
    frameStep = av_rescale_q(1, av_inv_q(stream->avg_frame_rate), stream->time_base);
  // Seeking in some containers (MPEG program streams) lands past the time asked for;
  // then seek again from further back, doubling the step, down to the start.
  const int64_t second = av_rescale_q(1, AVRational{1, 1}, stream->time_base);
  for (int attempt = 0;; ++attempt) {
    const int64_t back = attempt == 0 ? 0 : second << std::min(attempt - 1, 20);
    const int64_t seekTo = std::max(start, target - back);
    if (target > start || attempt > 0) {
      if (av_seek_frame(r.format, streamIndex, seekTo, AVSEEK_FLAG_BACKWARD) >= 0) avcodec_flush_buffers(r.codec);
    }
    int64_t first = AV_NOPTS_VALUE;
    if ((rc = DecodeFrameAt(r, streamIndex, target, frameStep, &first)) < 0) return Fail("no frame decoded", rc);
    if (first == AV_NOPTS_VALUE || first <= target || seekTo <= start || attempt >= 12) break;
  }

  const AVFrame* f = r.kept;
  int width = f->width, height = f->height;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return Fail("bad frame size");
  // Non-square pixels are shown widened, as players do.
  const AVRational sar = f->sample_aspect_ratio;
  if (sar.num > 0 && sar.den > 0 && sar.num != sar.den) {
    const int64_t w = av_rescale(width, sar.num, sar.den);
    if (w > 0 && w <= kMaxSide) width = static_cast<int>(w);
  }
  r.scaler = sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), width, height,
                            AV_PIX_FMT_0RGB, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!r.scaler) return Fail("unsupported pixel format");
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> pixels;
  try {
    pixels.resize(rowBytes * static_cast<size_t>(height));
  } catch (...) {
    return Fail("out of memory");
  }
  uint8_t* planes[4] = {pixels.data(), nullptr, nullptr, nullptr};
  int strides[4] = {static_cast<int>(rowBytes), 0, 0, 0};
  if (sws_scale(r.scaler, f->data, f->linesize, 0, f->height, planes, strides) != height)
    return Fail("conversion failed");

  // The picture as the track shows it: a phone's upright movie is stored on its side.
  const KIVMovieTurn turn = StreamTurn(stream);
  if (!turn.IsIdentity()) {
    int32_t shownW = 0, shownH = 0;
    turn.ShownSize(width, height, &shownW, &shownH);
    std::vector<uint8_t> shown;
    try {
      shown.resize(pixels.size());
    } catch (...) {
      return Fail("out of memory");
    }
    for (int32_t y = 0; y < shownH; ++y)
      for (int32_t x = 0; x < shownW; ++x) {
        int32_t sx = 0, sy = 0;
        turn.Source(width, height, x, y, &sx, &sy);
        std::memcpy(&shown[(size_t(y) * shownW + x) * 4], &pixels[size_t(sy) * rowBytes + size_t(sx) * 4], 4);
      }
    pixels.swap(shown);
    width = shownW;
    height = shownH;
  }

  const int32_t header[3] = {0, width, height};
  if (!WriteAll(kMarker, sizeof(kMarker) - 1) || !WriteAll(header, sizeof(header)) ||
      !WriteAll(pixels.data(), pixels.size()))
    return Fail("cannot write the frame");
  return 0;
}
