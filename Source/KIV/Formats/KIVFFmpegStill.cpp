#include "KIV/Formats/KIVFFmpegStill.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "Foundation/SKLog.h"
#include "KIV/KIVBitmapBase.h"
#include "KIV/KIVImageInfo.h"
#include "KIV/KIVPlugin.h"
#include "KIV/KIVScaling.h"
#include "KIV/KIVStatus.h"

namespace {

// A still picture's pixel count beyond which decoding is not even tried.
constexpr int64_t kMaxPixels = int64_t(1) << 28;

std::string AbsoluteURL(const std::string& path) {
  if (!path.empty() && path[0] == '/') return "file:" + path;
  std::vector<char> cwd(PATH_MAX);
  if (!::getcwd(cwd.data(), cwd.size())) return "file:" + path;
  return "file:" + std::string(cwd.data()) + "/" + path;
}

bool SizeFits(int64_t w, int64_t h) {
  return w > 0 && h > 0 && w <= kKIVMaxBitmapSide && h <= kKIVMaxBitmapSide && w * h <= kMaxPixels;
}

struct Session {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* scaler = nullptr;
  int stream = -1;
  ~Session() {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
};

// Opens the file with the named demuxer and finds its video stream. 0, 5 or 7.
int Open(Session& s, const std::string& path, const char* demuxer) {
  if (path.empty() || !demuxer) return kKIVFileError;
  const AVInputFormat* input = av_find_input_format(demuxer);
  if (!input) return kKIVFileError;
  av_log_set_level(AV_LOG_QUIET);
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const std::string url = AbsoluteURL(path);
  int rc = avformat_open_input(&s.format, url.c_str(), input, &options);
  av_dict_free(&options);
  if (rc < 0) return rc == AVERROR(ENOMEM) ? kKIVOutOfMemory : kKIVFileError;
  if (avformat_find_stream_info(s.format, nullptr) < 0) return kKIVFileError;
  s.stream = av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  return s.stream >= 0 ? kKIVOK : kKIVFileError;
}

// Decodes the stream's first frame into s.frame. 0, 5 or 7.
int DecodeFirstFrame(Session& s) {
  const AVCodecParameters* par = s.format->streams[s.stream]->codecpar;
  if (!SizeFits(par->width, par->height)) return kKIVBadFormat;
  const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
  if (!decoder) return kKIVFileError;
  s.codec = avcodec_alloc_context3(decoder);
  s.packet = av_packet_alloc();
  s.frame = av_frame_alloc();
  if (!s.codec || !s.packet || !s.frame) return kKIVOutOfMemory;
  if (avcodec_parameters_to_context(s.codec, par) < 0) return kKIVFileError;
  s.codec->thread_count = 1;
  if (avcodec_open2(s.codec, decoder, nullptr) < 0) return kKIVFileError;
  bool draining = false;
  for (;;) {
    int rc = avcodec_receive_frame(s.codec, s.frame);
    if (rc == 0) return kKIVOK;
    if (rc == AVERROR(ENOMEM)) return kKIVOutOfMemory;
    if (rc != AVERROR(EAGAIN) || draining) return kKIVFileError;
    rc = av_read_frame(s.format, s.packet);
    if (rc < 0) {
      draining = true;
      avcodec_send_packet(s.codec, nullptr);
      continue;
    }
    if (s.packet->stream_index == s.stream) {
      rc = avcodec_send_packet(s.codec, s.packet);
      if (rc == AVERROR(ENOMEM)) {
        av_packet_unref(s.packet);
        return kKIVOutOfMemory;
      }
    }
    av_packet_unref(s.packet);
  }
}

}  // namespace

bool QTIsAvailable() {
  static const bool available = avcodec_find_decoder(AV_CODEC_ID_BMP) && avcodec_find_decoder(AV_CODEC_ID_GIF) &&
                                av_find_input_format(kKIVFFmpegBMP) && av_find_input_format(kKIVFFmpegGIF) &&
                                av_find_input_format(kKIVFFmpegAVI);
  return available;
}

int KIVQuickTimeModuleInit(KIVPrefs*, KIVPluginInfo* info) {
  if (!info) return kKIVBadArgument;
  info->enabled = QTIsAvailable();
  return kKIVOK;
}

int KIVFFmpegStillGetSize(const std::string& path, const char* demuxer, int32_t* width, int32_t* height) {
  if (!width || !height) return kKIVBadArgument;
  Session s;
  if (int status = Open(s, path, demuxer)) return status;
  const AVCodecParameters* par = s.format->streams[s.stream]->codecpar;
  if (par->width <= 0 || par->height <= 0) return kKIVFileError;
  if (!SizeFits(par->width, par->height)) return kKIVBadFormat;
  *width = par->width;
  *height = par->height;
  return kKIVOK;
}

int KIVFFmpegStillDecode(const std::string& path, const char* demuxer, int32_t width, int32_t height,
                         KIVBitmapBase* bitmap) {
  if (!bitmap) return kKIVBadArgument;
  Session s;
  if (int status = Open(s, path, demuxer)) return status;
  if (int status = DecodeFirstFrame(s)) return status;
  const AVFrame* f = s.frame;
  if (!SizeFits(f->width, f->height)) return kKIVBadFormat;
  if (width <= 0 || height <= 0) {
    width = f->width;
    height = f->height;
  }
  if (!SizeFits(width, height)) return kKIVBadFormat;
  const bool sameSize = width == f->width && height == f->height;
  // At the natural size only the pixel format changes: no filtering at all.
  s.scaler = sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), width, height,
                            AV_PIX_FMT_RGB24, sameSize ? SWS_POINT : SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!s.scaler) return kKIVFileError;
  std::vector<uint8_t> rgb;
  const size_t rowBytes = size_t(width) * 3;
  try {
    rgb.resize(rowBytes * size_t(height));
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  }
  uint8_t* planes[4] = {rgb.data(), nullptr, nullptr, nullptr};
  int strides[4] = {int(rowBytes), 0, 0, 0};
  if (sws_scale(s.scaler, f->data, f->linesize, 0, f->height, planes, strides) != height) return kKIVFileError;
  if (int status = bitmap->CreateNoThrow(width, height, 24, bitmap->profileID)) return status;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* src = rgb.data() + size_t(y) * rowBytes;
    uint8_t* dst = bitmap->firstChannel + ptrdiff_t(y) * bitmap->rowBytes;
    for (int32_t x = 0; x < width; ++x, src += 3, dst += bitmap->pixelStride) {
      dst[0] = src[0];
      dst[bitmap->channelStep] = src[1];
      dst[2 * bitmap->channelStep] = src[2];
    }
  }
  return kKIVOK;
}

int KIVFFmpegMovieGetSize(const std::string& path, const char* demuxer, int32_t* width, int32_t* height) {
  if (!width || !height) return kKIVBadArgument;
  Session s;
  if (int status = Open(s, path, demuxer)) return status;
  const AVStream* stream = s.format->streams[s.stream];
  int64_t w = stream->codecpar->width, h = stream->codecpar->height;
  if (w <= 0 || h <= 0) return kKIVFileError;
  if (w > kKIVMaxBitmapSide || h > kKIVMaxBitmapSide) return kKIVBadFormat;
  // As the frame renderer widens non-square pixels, so does the size it announces.
  const AVRational sar = stream->codecpar->sample_aspect_ratio;
  if (sar.num > 0 && sar.den > 0 && sar.num != sar.den) {
    const int64_t widened = av_rescale(w, sar.num, sar.den);
    if (widened > 0 && widened <= kKIVMaxBitmapSide) w = widened;
  }
  *width = int32_t(w);
  *height = int32_t(h);
  return kKIVOK;
}

int QTGetImageInfo(KIVPrefs*, KIVImageInfoRec* rec, const char* demuxer) {
  if (!rec) return kKIVBadArgument;
  int32_t w = 0, h = 0;
  if (int status = KIVFFmpegStillGetSize(rec->GetFullPath(), demuxer, &w, &h)) return status;
  rec->imageWidth = w;
  rec->imageHeight = h;
  rec->isColor = true;
  return kKIVOK;
}

int QTGetMovieImageInfo(KIVPrefs*, KIVImageInfoRec* rec, const char* demuxer) {
  if (!rec) return kKIVBadArgument;
  int32_t w = 0, h = 0;
  if (int status = KIVFFmpegMovieGetSize(rec->GetFullPath(), demuxer, &w, &h)) return status;
  rec->imageWidth = w;
  rec->imageHeight = h;
  rec->isColor = true;
  return kKIVOK;
}

int QTLoadICCProfile(KIVImageInfoRec* rec, uint8_t** data, uint32_t* length) {
  if (!rec || !data || !length) return kKIVBadArgument;
  *data = nullptr;
  *length = 0;
  return kKIVOK;
}

int QTLoadImageScaled(KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize, bool importerScaling,
                      const char* demuxer) {
  if (!rec || !bitmap) return kKIVBadArgument;
  const std::string path = rec->GetFullPath();
  if (targetSize <= 0) return KIVFFmpegStillDecode(path, demuxer, 0, 0, bitmap);
  int32_t w = rec->imageWidth, h = rec->imageHeight;
  if (w <= 0 || h <= 0) {
    if (int status = KIVFFmpegStillGetSize(path, demuxer, &w, &h)) return status;
  }
  if (importerScaling) {
    KIVFitSize(w, h, targetSize);
    return KIVFFmpegStillDecode(path, demuxer, std::max(w, 1), std::max(h, 1), bitmap);
  }
  std::unique_ptr<KIVBitmapBase> scratch(bitmap->NewEmpty());
  if (!scratch) return kKIVOutOfMemory;
  scratch->profileID = bitmap->profileID;
  if (int status = KIVFFmpegStillDecode(path, demuxer, 0, 0, scratch.get())) return status;
  w = scratch->width;
  h = scratch->height;
  KIVFitSize(w, h, targetSize);
  if (int status = bitmap->CreateNoThrow(std::max(w, 1), std::max(h, 1), 24, bitmap->profileID)) return status;
  return KIVScaleBitmap(scratch.get(), bitmap);
}
