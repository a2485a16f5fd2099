/*
 * Reads picture sizes, first frames and colour profiles from still and movie files through the
 * FFmpeg function table. Each operation builds a Session on its stack, lets Open attach the file
 * and pick the video stream, and where pixels are wanted goes on to DecodeFirstFrame and a scaler;
 * the Session's destructor releases whatever was reached. The startup flags are shared by all
 * threads and guarded by QTLock. Callers that take this lock ask QTIsAvailable first, because a
 * refusal can block on a message box, and the lock order is QTLock, then KIVDecodeLock.
 */
#include "KIV/Formats/KIVFFmpegStill.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/MessageBoxQueue.h"
#include "Foundation/SKLog.h"
#include "KIV/Formats/KIVFFmpegLibrary.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/Formats/KIVMovieMetadata.h"
#include "KIV/KIVBitmapBase.h"
#include "KIV/KIVCrops.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVImagePrefsXML.h"
#include "KIV/KIVMovieTurn.h"
#include "Records/KIVPlugin.h"
#include "KIV/KIVScaling.h"
#include "KIV/KIVStatusText.h"

namespace {

// A still picture's pixel count beyond which decoding is not even tried.
constexpr int64_t kMaxPixels = int64_t(1) << 28;

// Guarded by QTLock.
bool gEntered = false;
// While set, QTIsAvailable answers from gEntered without a new check. QTShutdown leaves it set, so
// the answer stays no until QTStartup runs again or QTDeferStartup clears it.
bool gStartupTried = false;
// Remembers that the last check failed, which tells "refused" apart from "shut down" or "not tried
// yet": gEntered is false in all three cases.
bool gRefused = false;
// Never cleared, so further refusals in the same run stay silent.
bool gTooOldShown = false;
unsigned gVersionForTests = 0;

// The versions found and needed, so the user knows what to install.
std::string TooOldMessage(unsigned format, unsigned codec) {
  // FFmpeg packs a version as major, minor and micro in the bits from 16, from 8 and from 0:
  // 3936356 is 60 * 65536 + 16 * 256 + 100 and prints as "60.16.100".
  auto version = [](unsigned v) {
    return std::to_string(v >> 16) + "." + std::to_string((v >> 8) & 0xFF) + "." + std::to_string(v & 0xFF);
  };
  return "The FFmpeg libraries on this computer are too old to read movies (libavformat " + version(format) +
         ", libavcodec " + version(codec) + "; libavformat " +
         version(AV_VERSION_INT(LIBAVFORMAT_VERSION_MAJOR, LIBAVFORMAT_VERSION_MINOR, 0)) + " and libavcodec " +
         version(AV_VERSION_INT(LIBAVCODEC_VERSION_MAJOR, LIBAVCODEC_VERSION_MINOR, 0)) +
         " or newer are needed).\nInstall a newer FFmpeg from your distribution's packages or from:\n\n"
         "https://ffmpeg.org/download.html";
}

// The "file:" URL of the path made absolute: no other protocol is ever reached.
bool qtGetDataReferenceFromPath(const std::string& path, std::string* url) {
  // An absolute path just gets the prefix. With the working directory /home/u, "pics/a.gif"
  // becomes "file:/home/u/pics/a.gif". A relative name that itself looks like a protocol, such as
  // "concat:a", ends up behind the prefix too and stays a plain file name.
  if (path.empty() || !url) return false;
  if (path[0] == '/') {
    *url = "file:" + path;
    return true;
  }
  std::vector<char> cwd(PATH_MAX);
  // Fails when the working directory is gone or longer than the buffer; Open then reports
  // kKIVFileError.
  if (!::getcwd(cwd.data(), cwd.size())) return false;
  *url = "file:" + std::string(cwd.data()) + "/" + path;
  return true;
}

// The sides are bounded before they are multiplied, and the product is 64-bit, so it cannot
// overflow. 20000 x 20000 is 400,000,000 pixels, above the limit of 268,435,456, and is refused
// whatever the side limit is.
bool SizeFits(int64_t w, int64_t h) {
  return w > 0 && h > 0 && w <= kKIVMaxBitmapSide && h <= kKIVMaxBitmapSide && w * h <= kMaxPixels;
}

// Only reached once QTIsAvailable() said yes, which opened the libraries.
const KIVFFmpegLibrary& FF() { return *KIVLoadFFmpeg(); }

// Owns every FFmpeg object of one operation. Functions can return at any point after filling some
// of the fields, and the destructor frees what is there.
struct Session {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* scaler = nullptr;
  int stream = -1;
  ~Session() {
    // An unused Session must not call FF(): Open may have returned because the libraries did not
    // load, and then there is no table to dereference. Past this line null fields are fine, as
    // each of these FFmpeg calls accepts them.
    if (!format && !codec && !packet && !frame && !scaler) return;
    FF().sws_freeContext(scaler);
    FF().av_frame_free(&frame);
    FF().av_packet_free(&packet);
    FF().avcodec_free_context(&codec);
    FF().avformat_close_input(&format);
  }
};

// Opens the file with the named demuxer and finds its video stream. 0, 5 or 7.
int Open(Session& s, const std::string& path, const char* demuxer) {
  if (path.empty() || !demuxer) return kKIVFileError;
  // The libraries are opened and checked at the first file that needs them.
  if (!QTIsAvailable()) return kKIVFileError;
  // "targa" is a name of this program, not an FFmpeg demuxer, so it is translated to "image2"
  // before the lookup.
  const bool targa = std::strcmp(demuxer, kKIVFFmpegTGA) == 0;
  const AVInputFormat* input = FF().av_find_input_format(targa ? "image2" : demuxer);
  if (!input) return kKIVFileError;
  std::string url;
  if (!qtGetDataReferenceFromPath(path, &url)) return kKIVFileError;
  FF().av_log_set_level(AV_LOG_QUIET);
  s.format = FF().avformat_alloc_context();
  if (!s.format) return kKIVOutOfMemory;
  AVDictionary* options = nullptr;
  // Limits the protocols the demuxer may open to local files, also for references found inside the
  // file.
  FF().av_dict_set(&options, "protocol_whitelist", "file", 0);
  if (targa) {
    // One file, never a numbered sequence, and only ever the Targa decoder.
    FF().av_dict_set(&options, "pattern_type", "none", 0);
    s.format->video_codec_id = AV_CODEC_ID_TARGA;
  }
  // On failure this call frees the context and sets s.format to null, so the Session has nothing
  // left to close.
  int rc = FF().avformat_open_input(&s.format, url.c_str(), input, &options);
  // FFmpeg leaves the options it did not use in the dictionary, so it is freed whether the open
  // succeeded or not.
  FF().av_dict_free(&options);
  if (rc < 0) return rc == AVERROR(ENOMEM) ? kKIVOutOfMemory : kKIVFileError;
  if (FF().avformat_find_stream_info(s.format, nullptr) < 0) return kKIVFileError;
  // Negative when the file has no video stream. The index is kept because DecodeFirstFrame drops
  // packets of other streams by it.
  s.stream = FF().av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  return s.stream >= 0 ? kKIVOK : kKIVFileError;
}

// Decodes the stream's first frame into s.frame. 0, 5 or 7.
int DecodeFirstFrame(Session& s) {
  const AVCodecParameters* par = s.format->streams[s.stream]->codecpar;
  // Checked before a decoder exists, so a header that announces an enormous picture is turned away
  // without allocating frame memory.
  if (!SizeFits(par->width, par->height)) return kKIVBadFormat;
  const AVCodec* decoder = FF().avcodec_find_decoder(par->codec_id);
  if (!decoder) return kKIVFileError;
  s.codec = FF().avcodec_alloc_context3(decoder);
  s.packet = FF().av_packet_alloc();
  s.frame = FF().av_frame_alloc();
  if (!s.codec || !s.packet || !s.frame) return kKIVOutOfMemory;
  // Must come before avcodec_open2: it hands the decoder the size, pixel format and extra data
  // that the container stated.
  if (FF().avcodec_parameters_to_context(s.codec, par) < 0) return kKIVFileError;
  // Frame threading would hold back output until several packets are in, which gains nothing when
  // a single frame is wanted.
  s.codec->thread_count = 1;
  if (FF().avcodec_open2(s.codec, decoder, nullptr) < 0) return kKIVFileError;
  bool draining = false;
  // Each round first asks for a frame and feeds a packet only when the decoder answers EAGAIN,
  // that is, wants more input. A file whose first packet is enough takes two rounds: EAGAIN, send,
  // then the frame.
  for (;;) {
    int rc = FF().avcodec_receive_frame(s.codec, s.frame);
    if (rc == 0) return kKIVOK;
    if (rc == AVERROR(ENOMEM)) return kKIVOutOfMemory;
    // Once draining, no more input can come, so EAGAIN counts as failure as well; without that
    // test the loop could run forever.
    if (rc != AVERROR(EAGAIN) || draining) return kKIVFileError;
    rc = FF().av_read_frame(s.format, s.packet);
    if (rc < 0) {
      draining = true;
      // A null packet tells the decoder that the input has ended, so it gives out a frame it was
      // still holding. A read error is treated like the end of the file.
      FF().avcodec_send_packet(s.codec, nullptr);
      continue;
    }
    if (s.packet->stream_index == s.stream) {
      // Errors other than lack of memory are passed over: a damaged packet is skipped and the next
      // one gets its chance.
      rc = FF().avcodec_send_packet(s.codec, s.packet);
      if (rc == AVERROR(ENOMEM)) {
        FF().av_packet_unref(s.packet);
        return kKIVOutOfMemory;
      }
    }
    // Each packet read holds a reference to its data, which must be dropped before the next read,
    // also for packets of other streams.
    FF().av_packet_unref(s.packet);
  }
}

// Looks for "image2" in place of kKIVFFmpegTGA, because that is the demuxer Open really uses. The
// decoders asked for are those of the still formats; a build without some movie codec passes.
bool LibrariesComplete() {
  for (const char* demuxer : {kKIVFFmpegBMP, kKIVFFmpegGIF, kKIVFFmpegAVI, kKIVFFmpegPICT, "image2", kKIVFFmpegMOV,
                              kKIVFFmpegMP4, kKIVFFmpegMPEG})
    if (!FF().av_find_input_format(demuxer)) return false;
  for (AVCodecID codec : {AV_CODEC_ID_BMP, AV_CODEC_ID_GIF, AV_CODEC_ID_QDRAW, AV_CODEC_ID_TARGA})
    if (!FF().avcodec_find_decoder(codec)) return false;
  return true;
}

// Older libraries of the same major version may lack what the build relies on.
bool VersionAccepted() {
  // The test value replaces libavformat's version alone; the other two are still read from the
  // loaded libraries. The micro part of each limit is 0, so any micro release of the required
  // minor version is enough.
  const unsigned format = gVersionForTests ? gVersionForTests : FF().avformat_version();
  return format >= AV_VERSION_INT(LIBAVFORMAT_VERSION_MAJOR, LIBAVFORMAT_VERSION_MINOR, 0) &&
         FF().avcodec_version() >= AV_VERSION_INT(LIBAVCODEC_VERSION_MAJOR, LIBAVCODEC_VERSION_MINOR, 0) &&
         FF().swscale_version() >= AV_VERSION_INT(LIBSWSCALE_VERSION_MAJOR, LIBSWSCALE_VERSION_MINOR, 0);
}

bool IsGrey(int format) {
  const AVPixFmtDescriptor* d = FF().av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
  // Grey has one component, or two with alpha. Palette formats also count one component though
  // their entries may be coloured, so the flag rules them out. An unknown pixel format has no
  // descriptor and counts as colour.
  return d && !(d->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_RGB)) && d->nb_components <= 2;
}

// Profile kind, colour-space values, crops and sidecar prefs, as every module sets
// a record up after its size.
void FinishInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, bool hasProfile) {
  // Without a profile the record's profileKind is left as it was, not reset.
  if (hasProfile) rec->profileKind = kKIVProfileEmbedded;
  KIVGetColorSpaceInfo(prefs, rec, nullptr);
  KIVInitNormalizedCrops(prefs, rec);
  KIVLoadXMLPrefs(rec, nullptr);
}

// Tells that profile bytes are present, not that they are well formed: QTLoadICCProfile can still
// reject them.
bool HasProfile(const AVStream* stream) {
  size_t size = 0;
  return FF().av_stream_get_side_data(stream, AV_PKT_DATA_ICC_PROFILE, &size) && size > 0;
}

}  // namespace

const char* KIVFFmpegDemuxerFor(uint32_t typeCode) {
  switch (typeCode) {
    case KIVFourCC("WBMP"): return kKIVFFmpegBMP;
    case KIVFourCC("GIFf"): return kKIVFFmpegGIF;
    case KIVFourCC("WAVI"): return kKIVFFmpegAVI;
    case KIVFourCC("PICT"): return kKIVFFmpegPICT;
    case KIVFourCC("TPIC"): return kKIVFFmpegTGA;
    case KIVFourCC("MooV"): return kKIVFFmpegMOV;
    case KIVFourCC("MPG4"): return kKIVFFmpegMP4;
    case KIVFourCC("MPEG"): return kKIVFFmpegMPEG;
    default: return nullptr;
  }
}

// Recursive because the lock is taken again further down the same thread: QTGetImageInfo holds it
// while Open calls QTIsAvailable. Being a local static, it is constructed at first use, also when
// several threads arrive together.
boost::recursive_mutex& QTLock() {
  static boost::recursive_mutex lock;
  return lock;
}

int QTStartup() {
  bool showMessage = false;
  std::string message;
  {
    boost::recursive_mutex::scoped_lock hold(QTLock());
    gStartupTried = true;
    // Already accepted: a repeated call costs nothing and does not look at the version again.
    if (gEntered) return kKIVOK;
    // Set before the checks so that both ways of failing leave it set; acceptance clears it.
    gRefused = true;
    if (!KIVLoadFFmpeg() || !LibrariesComplete()) return 4;
    if (VersionAccepted()) {
      gEntered = true;
      gRefused = false;
      return kKIVOK;
    }
    // The decision is taken under the lock, so of several threads refused at once one alone shows
    // the box.
    showMessage = !gTooOldShown;
    gTooOldShown = true;
    if (showMessage)
      message = TooOldMessage(gVersionForTests ? gVersionForTests : FF().avformat_version(), FF().avcodec_version());
  }
  // Shown without the lock: a worker waits here for the main thread, which may
  // itself need the lock meanwhile.
  if (showMessage) AppUtils::MessageBox(message.c_str(), MB_OK, 0);
  return 4;
}

int QTShutdown() {
  boost::recursive_mutex::scoped_lock hold(QTLock());
  gEntered = false;
  return kKIVOK;
}

void QTDeferStartup() {
  boost::recursive_mutex::scoped_lock hold(QTLock());
  // After QTShutdown this lets the next file start the libraries again. After a refusal the flag
  // stays set, so files fail at once instead of repeating the checks.
  if (!gRefused) gStartupTried = false;
}

bool QTIsAvailable() {
  {
    boost::recursive_mutex::scoped_lock hold(QTLock());
    // The lock is released before QTStartup is called, since that may wait for the main thread.
    // Two threads can both get past this point; the second then finds gEntered set or repeats the
    // same check.
    if (gStartupTried) return gEntered;
  }
  return QTStartup() == kKIVOK;
}

void QTSetLibraryVersionForTests(unsigned version) {
  boost::recursive_mutex::scoped_lock hold(QTLock());
  // Takes effect at the next QTStartup that finds the libraries not yet accepted; call QTShutdown
  // first if they are.
  gVersionForTests = version;
}

int KIVQuickTimeModuleInit(KIVPrefs*, KIVPluginInfo* info) {
  if (!info) return kKIVBadArgument;
  boost::recursive_mutex::scoped_lock hold(QTLock());
  // Does not load anything: before the first check gRefused is false and the module counts as
  // enabled.
  info->enabled = !gRefused;
  return kKIVOK;
}

int KIVFFmpegStillGetSize(const std::string& path, const char* demuxer, int32_t* width, int32_t* height) {
  if (!width || !height) return kKIVBadArgument;
  Session s;
  if (int status = Open(s, path, demuxer)) return status;
  const AVCodecParameters* par = s.format->streams[s.stream]->codecpar;
  if (par->width <= 0 || par->height <= 0) return kKIVFileError;
  // A missing size is an unreadable file, a size too large is a format error. The outputs are
  // written on success alone.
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
  // Checked again on the decoded frame, whose size may differ from the one the container stated.
  if (!SizeFits(f->width, f->height)) return kKIVBadFormat;
  // One zero side is enough to select the natural size for both; the other side is then ignored.
  if (width <= 0 || height <= 0) {
    width = f->width;
    height = f->height;
  }
  if (!SizeFits(width, height)) return kKIVBadFormat;
  const bool sameSize = width == f->width && height == f->height;
  // At the natural size only the pixel format changes: no filtering at all.
  s.scaler = FF().sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), width, height,
                            AV_PIX_FMT_RGB24, sameSize ? SWS_POINT : SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!s.scaler) return kKIVFileError;
  std::vector<uint8_t> rgb;
  // The scaler writes tightly packed RGB: a 100 x 50 picture has rows of 300 bytes and a buffer of
  // 15000.
  const size_t rowBytes = size_t(width) * 3;
  try {
    rgb.resize(rowBytes * size_t(height));
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  }
  uint8_t* planes[4] = {rgb.data(), nullptr, nullptr, nullptr};
  int strides[4] = {int(rowBytes), 0, 0, 0};
  // Returns the number of rows written; fewer than asked for means the picture is incomplete.
  if (FF().sws_scale(s.scaler, f->data, f->linesize, 0, f->height, planes, strides) != height) return kKIVFileError;
  // Created only after decoding and scaling have succeeded, so until then a failure leaves the
  // caller's bitmap as it was.
  if (int status = bitmap->CreateNoThrow(width, height, 24, bitmap->profileID)) return status;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* src = rgb.data() + size_t(y) * rowBytes;
    uint8_t* dst = bitmap->firstChannel + ptrdiff_t(y) * bitmap->rowBytes;
    // Red, green and blue go channelStep bytes apart and pixels pixelStride bytes apart, so the
    // same loop serves different memory layouts. With steps of 1 and 3 the copy is plain RGB.
    for (int32_t x = 0; x < width; ++x, src += 3, dst += bitmap->pixelStride) {
      dst[0] = src[0];
      dst[bitmap->channelStep] = src[1];
      dst[2 * bitmap->channelStep] = src[2];
    }
  }
  return kKIVOK;
}

int QTLoadFileRGBA(const std::string& path, const char* demuxer, int32_t& width, int32_t& height,
                   std::vector<uint8_t>& rgba) {
  if (path.empty() || !demuxer) return kKIVBadArgument;
  // Checked before the lock: a refusal may wait for its message box on the main thread.
  if (!QTIsAvailable()) return kKIVFileError;
  boost::recursive_mutex::scoped_lock holdQT(QTLock());
  // Taken after QTLock, as in QTLoadFileScaled. Taking the two in opposite orders on two threads
  // could deadlock.
  boost::recursive_mutex::scoped_lock holdDecode(KIVDecodeLock());
  Session s;
  if (int status = Open(s, path, demuxer)) return status;
  if (int status = DecodeFirstFrame(s)) return status;
  const AVFrame* f = s.frame;
  if (!SizeFits(f->width, f->height)) return kKIVBadFormat;
  s.scaler = FF().sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width, f->height,
                                 AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
  if (!s.scaler) return kKIVFileError;
  const size_t rowBytes = size_t(f->width) * 4;
  try {
    // The caller's vector is resized before the conversion, so its content counts only when the
    // call returns kKIVOK; width and height are set at the very end.
    rgba.assign(rowBytes * size_t(f->height), 0);
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  }
  uint8_t* planes[4] = {rgba.data(), nullptr, nullptr, nullptr};
  int strides[4] = {int(rowBytes), 0, 0, 0};
  if (FF().sws_scale(s.scaler, f->data, f->linesize, 0, f->height, planes, strides) != f->height) return kKIVFileError;
  width = f->width;
  height = f->height;
  return kKIVOK;
}

int KIVFFmpegMovieGetSize(const std::string& path, const char* demuxer, int32_t* width, int32_t* height) {
  if (!width || !height) return kKIVBadArgument;
  Session s;
  if (int status = Open(s, path, demuxer)) return status;
  const AVStream* stream = s.format->streams[s.stream];
  int64_t w = stream->codecpar->width, h = stream->codecpar->height;
  if (w <= 0 || h <= 0) return kKIVFileError;
  // Only the sides are limited here, not the pixel count, as no frame is decoded. The bound also
  // makes the later casts to int32_t exact.
  if (w > kKIVMaxBitmapSide || h > kKIVMaxBitmapSide) return kKIVBadFormat;
  // As the frame renderer widens non-square pixels, so does the size it announces.
  const AVRational sar = stream->codecpar->sample_aspect_ratio;
  if (sar.num > 0 && sar.den > 0 && sar.num != sar.den) {
    // A 720 x 576 stream with 16:15 pixels gives 720 * 16 / 15 = 768. A ratio below 1 narrows the
    // width instead. A result outside the bitmap range is dropped and the stored width kept.
    const int64_t widened = FF().av_rescale(w, sar.num, sar.den);
    if (widened > 0 && widened <= kKIVMaxBitmapSide) w = widened;
  }
  // And it turns the picture as the track asks: a phone's upright movie is portrait.
  size_t size = 0;
  const uint8_t* matrix = FF().av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  const AVDictionaryEntry* tag = FF().av_dict_get(stream->metadata, "rotate", nullptr, 0);
  // The pixel ratio belongs to the stored width, so it is applied before the turn: 1920 x 1080
  // with a quarter turn is announced as 1080 x 1920.
  KIVMovieTurnOfStream(matrix, size, tag ? tag->value : nullptr).ShownSize(int32_t(w), int32_t(h), width, height);
  return kKIVOK;
}

int QTGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* demuxer) {
  if (!rec) return kKIVBadArgument;
  // Checked before the lock: a refusal may wait for its message box on the main thread.
  if (!QTIsAvailable()) return kKIVFileError;
  boost::recursive_mutex::scoped_lock hold(QTLock());
  Session s;
  // Nothing is written to the record until the size has passed the checks below, so a failure
  // leaves it unchanged.
  if (int status = Open(s, rec->GetFullPath(), demuxer)) return status;
  const AVStream* stream = s.format->streams[s.stream];
  const AVCodecParameters* par = stream->codecpar;
  if (par->width <= 0 || par->height <= 0) return kKIVFileError;
  if (!SizeFits(par->width, par->height)) return kKIVBadFormat;
  rec->imageWidth = rec->previewWidth = par->width;
  rec->imageHeight = rec->previewHeight = par->height;
  rec->isColor = !IsGrey(par->format);
  FinishInfo(prefs, rec, HasProfile(stream));
  return kKIVOK;
}

int QTGetMovieImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* demuxer) {
  if (!rec || !KIVGetLocalImageInfo(rec)) return kKIVBadArgument;
  // An MPEG stream has no boxes or chunks that state the shot.
  KIVMovieFacts facts;
  // For MPEG the facts keep their initial values, and the size test below decides whether FFmpeg
  // is asked.
  const bool boxes = std::strcmp(demuxer, kKIVFFmpegMPEG) != 0 && KIVMovieLoadFacts(rec->GetFullPath(), &facts) == kKIVOK;
  int32_t w = facts.frameWidth, h = facts.frameHeight;
  // The decoder's probe (and loading the libraries) costs far more than the whole
  // record; it is asked only where the boxes leave the frame open.
  if (w <= 0 || h <= 0 || w > kKIVMaxBitmapSide || h > kKIVMaxBitmapSide) {
    // Checked before the lock: a refusal may wait for its message box on the main thread.
    if (!QTIsAvailable()) return kKIVFileError;
    boost::recursive_mutex::scoped_lock hold(QTLock());
    // Takes both sides from FFmpeg, even if the boxes gave one of them, so they belong to the same
    // source.
    if (int status = KIVFFmpegMovieGetSize(rec->GetFullPath(), demuxer, &w, &h)) return status;
  }
  rec->imageWidth = rec->previewWidth = w;
  rec->imageHeight = rec->previewHeight = h;
  rec->isColor = true;
  // The other facts are applied even when the frame size had to come from FFmpeg.
  if (boxes) KIVApplyMovieFacts(facts, rec);
  FinishInfo(prefs, rec, false);
  return kKIVOK;
}

int KIVFFmpegCopyICCProfile(const uint8_t* bytes, size_t size, uint8_t** data, uint32_t* length) {
  if (!data || !length) return kKIVBadArgument;
  *data = nullptr;
  *length = 0;
  if (!bytes || size < 4) return kKIVBadJPEGData;
  // The profile's first four bytes are its size, highest byte first: 00 00 02 0C is 2 * 256 + 12 =
  // 524. Of 600 bytes handed over, the first 524 are copied and the rest ignored; with only 500
  // the profile is refused.
  const uint32_t announced = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) |
                             uint32_t(bytes[3]);
  // A size below 4 could not even cover the size field itself.
  if (announced < 4 || size < announced) return kKIVBadJPEGData;
  auto* copy = static_cast<uint8_t*>(std::calloc(announced, 1));
  if (!copy) return kKIVOutOfMemory;
  std::memcpy(copy, bytes, announced);
  *data = copy;
  *length = announced;
  return kKIVOK;
}

int QTLoadICCProfile(KIVImageInfoRec* rec, uint8_t** data, uint32_t* length) {
  // Cleared before any check, so the outputs are defined on every return.
  if (data) *data = nullptr;
  if (length) *length = 0;
  if (!rec) return kKIVBadArgument;
  const char* demuxer = KIVFFmpegDemuxerFor(rec->typeCode);
  if (!demuxer) return kKIVBadArgument;
  // Checked before the lock: a refusal may wait for its message box on the main thread.
  if (!QTIsAvailable()) return kKIVFileError;
  boost::recursive_mutex::scoped_lock hold(QTLock());
  Session s;
  if (int status = Open(s, rec->GetFullPath(), demuxer)) return status;
  size_t size = 0;
  const uint8_t* profile = FF().av_stream_get_side_data(s.format->streams[s.stream], AV_PKT_DATA_ICC_PROFILE, &size);
  // Reached after the file has opened, so a call without outputs still reports whether it can be
  // read.
  if (!data || !length || !profile || size == 0) return kKIVOK;
  // The bytes belong to the stream and go away with the Session at return, hence the copy.
  return KIVFFmpegCopyICCProfile(profile, size, data, length);
}

int QTLoadFileScaled(const std::string& path, KIVBitmapBase* bitmap, int32_t targetSize, bool importerScaling,
                     const char* demuxer) {
  if (path.empty() || !bitmap) return kKIVBadArgument;
  // Checked before the lock: a refusal may wait for its message box on the main thread.
  if (!QTIsAvailable()) return kKIVFileError;
  boost::recursive_mutex::scoped_lock holdQT(QTLock());
  boost::recursive_mutex::scoped_lock holdDecode(KIVDecodeLock());
  // Without a target size importerScaling has no effect.
  if (targetSize <= 0) return KIVFFmpegStillDecode(path, demuxer, 0, 0, bitmap);
  if (importerScaling) {
    int32_t w = 0, h = 0;
    // This route opens the file twice, first for its size and then to decode it straight to the
    // fitted size, with no full-size bitmap in between.
    if (int status = KIVFFmpegStillGetSize(path, demuxer, &w, &h)) return status;
    KIVFitSize(w, h, targetSize);
    // The lower bound of 1 matters: if fitting a very long, thin picture rounded a side to 0,
    // KIVFFmpegStillDecode would take that as a request for the natural size.
    return KIVFFmpegStillDecode(path, demuxer, std::max(w, 1), std::max(h, 1), bitmap);
  }
  std::unique_ptr<KIVBitmapBase> scratch(bitmap->NewEmpty());
  if (!scratch) return kKIVOutOfMemory;
  // Set before decoding, because KIVFFmpegStillDecode creates a bitmap with the profileID it
  // already carries.
  scratch->profileID = bitmap->profileID;
  if (int status = KIVFFmpegStillDecode(path, demuxer, 0, 0, scratch.get())) return status;
  int32_t w = scratch->width, h = scratch->height;
  KIVFitSize(w, h, targetSize);
  // The target is created after the full-size decode succeeded; KIVScaleBitmap then fills it from
  // the scratch bitmap, which is freed on return.
  if (int status = bitmap->CreateNoThrow(std::max(w, 1), std::max(h, 1), 24, bitmap->profileID)) return status;
  return KIVScaleBitmap(scratch.get(), bitmap);
}

int QTLoadImageScaled(KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize, bool importerScaling,
                      const char* demuxer) {
  // The record is needed for its path before QTLoadFileScaled can check anything; the locks are
  // taken there.
  if (!rec || !bitmap) return kKIVBadArgument;
  return QTLoadFileScaled(rec->GetFullPath(), bitmap, targetSize, importerScaling, demuxer);
}
