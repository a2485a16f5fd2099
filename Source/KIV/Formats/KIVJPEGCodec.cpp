#include "KIV/Formats/KIVJPEGCodec.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "Foundation/FILEUtils.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVJPEGBandThreads.h"
#include "KIV/Formats/KIVJPEGEighth.h"
#include "KIV/Formats/KIVJPEGRestarts.h"
#include "KIV/KIVBitmapBase.h"
#include "KIV/KIVBitmapSeams.h"
#include "KIV/KIVScaling.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/EXIFByteOrder.h"

const int16_t KIVJPEGQualityTable[101] = {
    200, 175, 155, 140, 132, 123, 114, 105, 98, 93,  // 0-9
    86,  78,  70,  63,  56,  49,  43,  39,  35, 32,  // 10-19
    30,  29,  28,  27,  26,  25,  24,  23,  22, 21,  // 20-29
    20,  19,  19,  18,  18,  17,  17,  16,  16, 15,  // 30-39
    15,  14,  14,  13,  13,  12,  12,  11,  11, 10,  // 40-49
    10,  9,   9,   9,   8,   8,   8,   7,   7,  7,   // 50-59
    6,   6,   6,   6,   6,   5,   5,   5,   5,  5,   // 60-69
    4,   4,   4,   4,   4,   4,   4,   4,   4,  4,   // 70-79
    3,   3,   3,   3,   3,   3,   3,   3,   3,  3,   // 80-89
    2,   2,   2,   2,   2,   2,   2,   2,   2,  2,   // 90-99
    0};

boost::recursive_mutex& KIVDecodeLock() {
  static boost::recursive_mutex lock;
  return lock;
}

namespace {

// ---- Library managers ----

// The library's error manager followed by the place a library error jumps to, and
// the place of a single call that catches its own errors.
struct KIVJPEGErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  jmp_buf* inner = nullptr;
};

void KIVJPEGOutputMessage(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  SKLog("libjpeg: %s", text);
}

void KIVJPEGErrorExit(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  SKLog("KIVJPEGErrorExit: %s", text);
  KIVJPEGErrorManager* manager = reinterpret_cast<KIVJPEGErrorManager*>(cinfo->err);
  longjmp(manager->inner ? *manager->inner : manager->jump, 1);
}

jpeg_error_mgr* InstallErrorManager(KIVJPEGErrorManager* manager) {
  jpeg_error_mgr* err = jpeg_std_error(&manager->pub);
  err->error_exit = KIVJPEGErrorExit;
  err->output_message = KIVJPEGOutputMessage;
  return err;
}

struct KIVJPEGMemorySourceMgr {
  jpeg_source_mgr pub;
  const uint8_t* data;
  size_t length;
  size_t position;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void SourceInit(j_decompress_ptr cinfo) {
  reinterpret_cast<KIVJPEGMemorySourceMgr*>(cinfo->src)->position = 0;
}

boolean SourceFill(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<KIVJPEGMemorySourceMgr*>(cinfo->src);
  const size_t remaining = src->length - src->position;
  if (remaining == 0) {
    if (src->length == 0) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    // Truncated data ends as a complete image: what arrived is decoded.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->pub.next_input_byte = kEndOfImage;
    src->pub.bytes_in_buffer = 2;
    return TRUE;
  }
  // All of it in place: the library's fast Huffman path needs more than a small
  // window, and the data is already in memory.
  src->pub.next_input_byte = src->data + src->position;
  src->pub.bytes_in_buffer = remaining;
  src->position = src->length;
  return TRUE;
}

void SourceSkip(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  auto* src = reinterpret_cast<KIVJPEGMemorySourceMgr*>(cinfo->src);
  size_t n = static_cast<size_t>(count);
  while (n > src->pub.bytes_in_buffer) {
    n -= src->pub.bytes_in_buffer;
    SourceFill(cinfo);
  }
  src->pub.next_input_byte += n;
  src->pub.bytes_in_buffer -= n;
}

void SourceTerm(j_decompress_ptr) {}

void KIVJPEGMemorySource(j_decompress_ptr cinfo, const uint8_t* data, size_t length) {
  if (!cinfo->src)
    cinfo->src = static_cast<jpeg_source_mgr*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(KIVJPEGMemorySourceMgr)));
  auto* src = reinterpret_cast<KIVJPEGMemorySourceMgr*>(cinfo->src);
  src->pub.init_source = SourceInit;
  src->pub.fill_input_buffer = SourceFill;
  src->pub.skip_input_data = SourceSkip;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = SourceTerm;
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = nullptr;
  src->data = data;
  src->length = length;
  src->position = 0;
}

// Under the cache workers' fixed mmap threshold (128 KiB) a bigger chunk would be
// mapped and unmapped for every thumbnail written, each unmapping a TLB flush on
// every core the process runs on.
constexpr size_t kDestChunkSize = 64 * 1024;

struct KIVJPEGMemoryDestMgr {
  jpeg_destination_mgr pub;
  uint8_t** block;
  size_t* size;
  JOCTET* chunk;
  size_t capacity;  // of *block
};

// Appends `n` bytes of the chunk to the caller's block; false when memory ran out.
bool AppendChunk(KIVJPEGMemoryDestMgr* dest, size_t n) {
  if (n == 0) return true;
  const size_t needed = *dest->size + n;
  if (needed > dest->capacity) {
    size_t capacity = dest->capacity ? dest->capacity : kDestChunkSize;
    while (capacity < needed) capacity *= 2;
    auto* grown = static_cast<uint8_t*>(std::realloc(*dest->block, capacity));
    if (!grown) return false;
    *dest->block = grown;
    dest->capacity = capacity;
  }
  std::memcpy(*dest->block + *dest->size, dest->chunk, n);
  *dest->size = needed;
  return true;
}

void DestInit(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<KIVJPEGMemoryDestMgr*>(cinfo->dest);
  dest->chunk = static_cast<JOCTET*>(std::malloc(kDestChunkSize));
  if (!dest->chunk) ERREXIT(cinfo, JERR_FILE_WRITE);
  *dest->block = nullptr;
  *dest->size = 0;
  dest->capacity = 0;
  dest->pub.next_output_byte = dest->chunk;
  dest->pub.free_in_buffer = kDestChunkSize;
}

boolean DestEmpty(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<KIVJPEGMemoryDestMgr*>(cinfo->dest);
  if (!AppendChunk(dest, kDestChunkSize)) ERREXIT(cinfo, JERR_FILE_WRITE);
  dest->pub.next_output_byte = dest->chunk;
  dest->pub.free_in_buffer = kDestChunkSize;
  return TRUE;
}

void DestTerm(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<KIVJPEGMemoryDestMgr*>(cinfo->dest);
  const size_t used = kDestChunkSize - dest->pub.free_in_buffer;
  if (*dest->size == 0 && used > 0) {
    // Everything fits in the first chunk: it becomes the block, without a copy.
    auto* block = static_cast<uint8_t*>(std::realloc(dest->chunk, used));
    *dest->block = block ? block : dest->chunk;
    *dest->size = used;
    dest->capacity = block ? used : kDestChunkSize;
    dest->chunk = nullptr;
    return;
  }
  const bool ok = AppendChunk(dest, used);
  std::free(dest->chunk);
  dest->chunk = nullptr;
  if (!ok) ERREXIT(cinfo, JERR_FILE_WRITE);
}

void KIVJPEGMemoryDest(j_compress_ptr cinfo, uint8_t** block, size_t* size) {
  if (!cinfo->dest)
    cinfo->dest = static_cast<jpeg_destination_mgr*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(KIVJPEGMemoryDestMgr)));
  auto* dest = reinterpret_cast<KIVJPEGMemoryDestMgr*>(cinfo->dest);
  dest->pub.init_destination = DestInit;
  dest->pub.empty_output_buffer = DestEmpty;
  dest->pub.term_destination = DestTerm;
  dest->block = block;
  dest->size = size;
  dest->chunk = nullptr;
  dest->capacity = 0;
}

// The bitmap stores B, G, R, X per pixel as libjpeg-turbo's BGRX output does.
bool HasNativeLayout(const KIVBitmapBase* b) {
  return b->pixels && b->pixelStride == 4 && b->channelStep == -1 && b->firstChannel == b->pixels + 2;
}

// ---- Decoding ----

enum DecodeStage { kStageHeader, kStageSampleRow, kStageOther };

struct DecodeState {
  jpeg_decompress_struct cinfo;
  KIVJPEGErrorManager err;
  KIVBitmapBase* temp = nullptr;
  int status = kKIVOK;
  DecodeStage stage = kStageHeader;
};

// Reads the next scanline; false when the library fails on it.
bool ReadScanline(DecodeState* st, uint8_t* row) {
  jmp_buf here;
  st->err.inner = &here;
  if (setjmp(here)) {
    st->err.inner = nullptr;
    return false;
  }
  JSAMPROW rows[1] = {row};
  jpeg_read_scanlines(&st->cinfo, rows, 1);
  st->err.inner = nullptr;
  return true;
}

// The decoder's scanlines as the scaler asks for them.
class ScanlineRows : public KIVScaleRowSource {
 public:
  explicit ScanlineRows(DecodeState* st) : m_st(st) {}
  const uint8_t* Row(int32_t y, uint8_t* scratch) override {
    for (; m_next <= y; ++m_next)
      if (!ReadScanline(m_st, scratch)) {
        m_failed = true;
        return nullptr;
      }
    return scratch;
  }
  bool Failed() const { return m_failed; }

 private:
  DecodeState* m_st;
  int32_t m_next = 0;
  bool m_failed = false;
};

// The size asked of a decode and the DCT scale that gives it.
struct ScalePlan {
  int32_t wantW = 0, wantH = 0;
  unsigned denom = 1;
  bool scaleOnlyInDCT = false;
  int32_t target = 0;  // the box, positive, or 0 for the full size
};

ScalePlan PlanScale(int32_t imageW, int32_t imageH, int32_t target) {
  ScalePlan plan;
  plan.wantW = imageW;
  plan.wantH = imageH;
  // A negative target asks for the DCT scale alone: the caller scales the rest.
  plan.scaleOnlyInDCT = target < 0;
  if (plan.scaleOnlyInDCT) target = target == INT32_MIN ? INT32_MAX : -target;
  plan.target = target;
  if (target > 0) {
    KIVFitSize(plan.wantW, plan.wantH, target);
    double w = imageW, h = imageH;
    while (plan.denom < 8) {
      w /= 2;
      h /= 2;
      // The library rounds a scaled side up: what it gives is what must cover.
      const double gotW = plan.scaleOnlyInDCT ? std::ceil(w) : w, gotH = plan.scaleOnlyInDCT ? std::ceil(h) : h;
      if (gotW >= plan.wantW && gotH >= plan.wantH) plan.denom *= 2;
      else break;
    }
  }
  return plan;
}

// Decodes into the state's bitmaps; everything the jump may skip lives in `st`.
int DecodeWithLibrary(DecodeState* st, const uint8_t* data, size_t length, KIVBitmapBase* bitmap, int32_t target) {
  j_decompress_ptr cinfo = &st->cinfo;
  cinfo->err = InstallErrorManager(&st->err);
  if (setjmp(st->err.jump)) {
    if (st->stage == kStageSampleRow) {
      SKLog("Failed to create sample array");
      bitmap->Dispose();
      return kKIVOutOfMemory;
    }
    return st->status != kKIVOK ? st->status : kKIVBadJPEGData;
  }
  jpeg_create_decompress(cinfo);
  KIVJPEGMemorySource(cinfo, data, length);
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return kKIVBadJPEGData;
  st->stage = kStageOther;
  cinfo->dct_method = JDCT_ISLOW;

  const int comps = cinfo->num_components;
  const bool cmyk = comps == 4 && (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK);
  if (comps != 1 && comps != 3 && !cmyk) return kKIVBadFormat;

  const ScalePlan plan = PlanScale(static_cast<int32_t>(cinfo->image_width),
                                   static_cast<int32_t>(cinfo->image_height), target);
  const int32_t wantW = plan.wantW, wantH = plan.wantH;
  const bool scaleOnlyInDCT = plan.scaleOnlyInDCT;
  cinfo->scale_num = 1;
  cinfo->scale_denom = plan.denom;

  if (cmyk) cinfo->out_color_space = JCS_CMYK;
  else cinfo->out_color_space = comps == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_calc_output_dimensions(cinfo);
  const int32_t outW = static_cast<int32_t>(cinfo->output_width);
  const int32_t outH = static_cast<int32_t>(cinfo->output_height);
  const bool direct = plan.target <= 0 || scaleOnlyInDCT || (outW == wantW && outH == wantH);

  st->status = bitmap->CreateNoThrow(direct ? outW : wantW, direct ? outH : wantH, 24, bitmap->profileID);
  if (st->status != kKIVOK) {
    if (direct) SKLog("Failed to create non-scaled output bitmap of size (%d, %d)", outW, outH);
    else SKLog("Failed to create scaled bitmap of size (%d, %d)", wantW, wantH);
    return st->status;
  }
  // Rows land in the bitmap's own layout without a conversion pass where it allows,
  // and a scaled decode hands them to the scaler as they come, so the decoded size
  // never takes a bitmap of its own.
  const bool native = !cmyk && HasNativeLayout(bitmap);
  if (native) cinfo->out_color_space = JCS_EXT_BGRX;
  if (native && !direct) {
    jpeg_start_decompress(cinfo);
    ScanlineRows rows(st);
    CBoxFilter box;
    C2PassScale scaler(&box);
    const int status = scaler.ScaleRows(outW, outH, rows, *bitmap);
    if (rows.Failed()) return kKIVBadJPEGData;
    if (status != kKIVOK) return st->status = status;
    // Rows below the last the scaler needed are not decoded.
    if (cinfo->output_scanline < cinfo->output_height) jpeg_abort_decompress(cinfo);
    else jpeg_finish_decompress(cinfo);
    return kKIVOK;
  }

  KIVBitmapBase* into = bitmap;
  if (!direct) {
    st->temp = bitmap->NewEmpty();
    st->status = st->temp ? st->temp->CreateNoThrow(outW, outH, 24, bitmap->profileID) : kKIVOutOfMemory;
    if (st->status != kKIVOK) {
      SKLog("Failed to create output bitmap of size (%d, %d)", outW, outH);
      return st->status;
    }
    into = st->temp;
  }
  if (into->width != outW || into->height != outH) return st->status = kKIVOutOfMemory;

  jpeg_start_decompress(cinfo);
  JSAMPARRAY row = nullptr;
  if (!native) {
    st->stage = kStageSampleRow;
    row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                      static_cast<JDIMENSION>(outW) * cinfo->output_components, 1);
    st->stage = kStageOther;
  }
  const int ch = into->channelStep;
  while (cinfo->output_scanline < cinfo->output_height) {
    const int32_t y = static_cast<int32_t>(cinfo->output_scanline);
    if (native) {
      JSAMPROW dst = into->pixels + static_cast<ptrdiff_t>(y) * into->rowBytes;
      jpeg_read_scanlines(cinfo, &dst, 1);
      continue;
    }
    jpeg_read_scanlines(cinfo, row, 1);
    uint8_t* p = into->firstChannel + static_cast<ptrdiff_t>(y) * into->rowBytes;
    const JSAMPLE* s = row[0];
    for (int32_t x = 0; x < outW; ++x, p += into->pixelStride) {
      if (comps == 1) {
        p[0] = p[ch] = p[2 * ch] = s[0];
        s += 1;
      } else if (cmyk) {
        // Stored inverted: 255 means no ink.
        const unsigned k = s[3];
        p[0] = static_cast<uint8_t>((s[0] * k + 127) / 255);
        p[ch] = static_cast<uint8_t>((s[1] * k + 127) / 255);
        p[2 * ch] = static_cast<uint8_t>((s[2] * k + 127) / 255);
        s += 4;
      } else {
        p[0] = s[0];
        p[ch] = s[1];
        p[2 * ch] = s[2];
        s += 3;
      }
    }
  }
  jpeg_finish_decompress(cinfo);
  return kKIVOK;
}

// ---- Banded decoding ----

// The bands between restart markers at MCU rows decode apart, each from the file's
// headers with the band's height, its own restart segments and an end of image, on
// threads of their own; each band's rows land at their place. A band starts as the
// whole image does after a restart marker (no DC prediction, no bits carried), and
// its MCU rows need no rows of a neighbour as long as no component is upsampled
// across rows, so the pixels are those of the single decode.

struct BandSourceMgr {
  jpeg_source_mgr pub;
  const uint8_t* part[3];
  size_t partLength[3];
  int next;
  int shift;  // the file's number of the band's first restart marker
};

boolean BandSourceFill(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<BandSourceMgr*>(cinfo->src);
  while (src->next < 3 && src->partLength[src->next] == 0) ++src->next;
  if (src->next >= 3) {
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->pub.next_input_byte = kEndOfImage;
    src->pub.bytes_in_buffer = 2;
    return TRUE;
  }
  src->pub.next_input_byte = src->part[src->next];
  src->pub.bytes_in_buffer = src->partLength[src->next];
  ++src->next;
  return TRUE;
}

void BandSourceSkip(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  size_t n = static_cast<size_t>(count);
  while (n > cinfo->src->bytes_in_buffer) {
    n -= cinfo->src->bytes_in_buffer;
    BandSourceFill(cinfo);
  }
  cinfo->src->next_input_byte += n;
  cinfo->src->bytes_in_buffer -= n;
}

// The band's markers keep the file's numbers; the library counts from 0 in each band.
boolean BandResync(j_decompress_ptr cinfo, int desired) {
  auto* src = reinterpret_cast<BandSourceMgr*>(cinfo->src);
  if (cinfo->unread_marker == JPEG_RST0 + ((desired + src->shift) & 7)) {
    cinfo->unread_marker = 0;
    return TRUE;
  }
  return jpeg_resync_to_restart(cinfo, desired);
}

struct BandJob {
  std::vector<uint8_t> header;  // the file's, with the band's height
  const uint8_t* bytes = nullptr;
  size_t byteCount = 0;
  int shift = 0;
  unsigned denom = 1;
  uint8_t* firstRow = nullptr;
  ptrdiff_t rowBytes = 0;
  uint32_t outWidth = 0, outRows = 0;
  bool ok = false;
};

struct BandErrorManager {
  KIVJPEGErrorManager base;
  bool doubt = false;
};

// Damaged data is the single decode's to read its way; bytes left over before the
// end are not damage, and common.
void BandEmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  auto* manager = reinterpret_cast<BandErrorManager*>(cinfo->err);
  if (cinfo->err->msg_code != JWRN_EXTRANEOUS_DATA) manager->doubt = true;
  cinfo->err->num_warnings++;
}

struct BandState {
  jpeg_decompress_struct cinfo;
  BandErrorManager err;
  BandSourceMgr src;
};

bool DecodeBandWithLibrary(BandState* st, BandJob* job) {
  j_decompress_ptr cinfo = &st->cinfo;
  cinfo->err = InstallErrorManager(&st->err.base);
  cinfo->err->emit_message = BandEmitMessage;
  if (setjmp(st->err.base.jump)) return false;
  jpeg_create_decompress(cinfo);
  BandSourceMgr& src = st->src;
  src.pub.init_source = [](j_decompress_ptr) {};
  src.pub.fill_input_buffer = BandSourceFill;
  src.pub.skip_input_data = BandSourceSkip;
  src.pub.resync_to_restart = BandResync;
  src.pub.term_source = SourceTerm;
  src.pub.bytes_in_buffer = 0;
  src.pub.next_input_byte = nullptr;
  src.part[0] = job->header.data();
  src.partLength[0] = job->header.size();
  src.part[1] = job->bytes;
  src.partLength[1] = job->byteCount;
  src.part[2] = kEndOfImage;
  src.partLength[2] = 2;
  src.next = 0;
  src.shift = job->shift;
  cinfo->src = &src.pub;
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return false;
  cinfo->dct_method = JDCT_ISLOW;
  cinfo->scale_num = 1;
  cinfo->scale_denom = job->denom;
  cinfo->out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(cinfo);
  if (cinfo->output_width != job->outWidth || cinfo->output_height != job->outRows) return false;
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW dst = job->firstRow + static_cast<ptrdiff_t>(cinfo->output_scanline) * job->rowBytes;
    jpeg_read_scanlines(cinfo, &dst, 1);
  }
  jpeg_finish_decompress(cinfo);
  return !st->err.doubt;
}

void DecodeBand(BandJob* job) {
  auto st = std::make_unique<BandState>();
  job->ok = DecodeBandWithLibrary(st.get(), job);
  jpeg_destroy_decompress(&st->cinfo);
}

// The bands of one decode, shared with the helpers, which may start after the last
// band is done and then find nothing left.
struct BandRun {
  std::vector<BandJob> jobs;
  std::atomic<size_t> next{0};
  size_t left = 0;
  std::mutex mutex;
  std::condition_variable done;

  void Work() {
    for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
      try {
        DecodeBand(&jobs[i]);
      } catch (...) {
        jobs[i].ok = false;  // out of memory: the single decode says so
      }
      std::lock_guard<std::mutex> hold(mutex);
      if (--left == 0) done.notify_all();
    }
  }
};

// The rows of a decoded buffer for the scaler.
class BufferRows : public KIVScaleRowSource {
 public:
  BufferRows(const uint8_t* pixels, ptrdiff_t rowBytes) : m_pixels(pixels), m_rowBytes(rowBytes) {}
  const uint8_t* Row(int32_t y, uint8_t*) override { return m_pixels + y * m_rowBytes; }

 private:
  const uint8_t* m_pixels;
  ptrdiff_t m_rowBytes;
};

constexpr int kMostBands = 8;
// Under this a decode is over before helpers would have started.
// Starts each reserved helper on the run once, at StartAll or at the latest when it
// ends, found work or not: a helper that never starts keeps its slot for ever.
template <class RunPtr>
class HelperStarts {
 public:
  HelperStarts(RunPtr run, int helpers) : run(std::move(run)), unstarted(helpers) {}
  ~HelperStarts() { StartAll(); }
  HelperStarts(const HelperStarts&) = delete;
  HelperStarts& operator=(const HelperStarts&) = delete;
  void StartAll() {
    for (; unstarted > 0; --unstarted) kiv_jpeg_bands::RunOnHelper([r = run] { r->Work(); });
  }

 private:
  RunPtr run;
  int unstarted;
};

// Where a parallel decode writes its rows: the bitmap itself when the decode gives
// the size asked, else a buffer that Finish scales into the bitmap.
class DecodeTarget {
 public:
  bool Prepare(const ScalePlan& plan, uint32_t width, uint32_t height, KIVBitmapBase* bitmap) {
    outW = width;
    outH = height;
    direct = plan.target <= 0 || plan.scaleOnlyInDCT ||
             (int32_t(outW) == plan.wantW && int32_t(outH) == plan.wantH);
    if (bitmap->CreateNoThrow(direct ? int32_t(outW) : plan.wantW, direct ? int32_t(outH) : plan.wantH, 24,
                              bitmap->profileID) != kKIVOK ||
        !HasNativeLayout(bitmap))
      return false;
    pixels = bitmap->pixels;
    rowBytes = bitmap->rowBytes;
    if (!direct) {
      rowBytes = ptrdiff_t(outW) * 4;
      buffer.reset(static_cast<uint8_t*>(std::malloc(size_t(rowBytes) * outH)));
      if (!buffer) return false;
      pixels = buffer.get();
    }
    return true;
  }
  bool Finish(KIVBitmapBase* bitmap) {
    if (direct) return true;
    BufferRows rows(pixels, rowBytes);
    CBoxFilter box;
    C2PassScale scaler(&box);
    return scaler.ScaleRows(int32_t(outW), int32_t(outH), rows, *bitmap) == kKIVOK;
  }

  uint8_t* pixels = nullptr;
  ptrdiff_t rowBytes = 0;

 private:
  std::unique_ptr<uint8_t, decltype(&std::free)> buffer{nullptr, &std::free};
  uint32_t outW = 0, outH = 0;
  bool direct = false;
};

constexpr uint64_t kLeastBandedPixels = uint64_t(1) << 20;

// The banded decode of a file with restart markers at MCU rows, over `bands` bands
// (0: as many as the free cores allow, none for a small image); false, with nothing
// decoded, where the file, the bitmap or the moment does not suit it or a band
// doubts its data.
bool DecodeInBands(const uint8_t* data, size_t length, KIVBitmapBase* bitmap, int32_t target, int bands) {
  // No scan of the file while every core is decoding already.
  if (bands == 0 && !kiv_jpeg_bands::AnyCoreFree()) return false;
  KIVJPEGRestartLayout L;
  if (!KIVJPEGFindRestarts(data, length, &L) || L.components != 3 || L.cuts.empty()) return false;
  if (bands == 0 && uint64_t(L.width) * L.height < kLeastBandedPixels) return false;
  const ScalePlan plan = PlanScale(int32_t(L.width), int32_t(L.height), target);
  // Upsampling across rows reads the rows of the MCU rows either side; at 1/8 the
  // library upsamples without them.
  if (L.verticallySubsampled && plan.denom != 8) return false;
  const int wanted = std::min<int>(bands > 0 ? bands : kMostBands, int(L.cuts.size()) + 1);
  const int helpers = kiv_jpeg_bands::ReserveHelpers(wanted - 1);
  if (bands == 0 && helpers == 0) return false;
  // Every reserved helper is started, found work or not, to give its slot back.
  auto run = std::make_shared<BandRun>();
  HelperStarts<decltype(run)> helpersOf(run, helpers);
  const int count = bands > 0 ? wanted : helpers + 1;

  const uint32_t outW = (L.width + plan.denom - 1) / plan.denom;
  DecodeTarget out;
  if (!out.Prepare(plan, outW, (L.height + plan.denom - 1) / plan.denom, bitmap)) return false;
  uint8_t* const pixels = out.pixels;
  const ptrdiff_t rowBytes = out.rowBytes;

  // The cuts nearest above even shares of the MCU rows.
  std::vector<const KIVJPEGRestartLayout::Cut*> chosen;
  for (int i = 1; i < count; ++i) {
    const uint32_t ideal = uint32_t(uint64_t(L.mcuRows) * i / count);
    auto at = std::lower_bound(L.cuts.begin(), L.cuts.end(), ideal,
                               [](const KIVJPEGRestartLayout::Cut& c, uint32_t row) { return c.mcuRow < row; });
    if (at == L.cuts.end()) break;
    if (chosen.empty() || chosen.back()->mcuRow < at->mcuRow) chosen.push_back(&*at);
  }
  run->jobs.resize(chosen.size() + 1);
  for (size_t i = 0; i < run->jobs.size(); ++i) {
    BandJob& job = run->jobs[i];
    const uint32_t firstRow = i == 0 ? 0 : chosen[i - 1]->mcuRow;
    const uint32_t endRow = i < chosen.size() ? chosen[i]->mcuRow : L.mcuRows;
    const size_t start = i == 0 ? L.entropyStart : chosen[i - 1]->dataStart;
    const size_t end = i < chosen.size() ? chosen[i]->markerStart : L.entropyEnd;
    const uint32_t top = firstRow * L.mcuHeight;
    const uint32_t height = std::min(endRow * L.mcuHeight, L.height) - top;
    job.header.assign(data, data + L.entropyStart);
    job.header[L.heightOffset] = uint8_t(height >> 8);
    job.header[L.heightOffset + 1] = uint8_t(height);
    job.bytes = data + start;
    job.byteCount = end - start;
    job.shift = i == 0 ? 0 : int(chosen[i - 1]->segment & 7);
    job.denom = plan.denom;
    job.firstRow = pixels + ptrdiff_t(top / plan.denom) * rowBytes;
    job.rowBytes = rowBytes;
    job.outWidth = outW;
    job.outRows = (height + plan.denom - 1) / plan.denom;
  }
  run->left = run->jobs.size();
  helpersOf.StartAll();  // they work while this thread does
  run->Work();
  {
    std::unique_lock<std::mutex> hold(run->mutex);
    run->done.wait(hold, [&] { return run->left == 0; });
  }
  for (const BandJob& job : run->jobs)
    if (!job.ok) return false;
  return out.Finish(bitmap);
}

// ---- The 1/8 decode from DC coefficients ----

// Jobs of one decode shared with the helpers, which may start after the last job is
// done and then find nothing left.
struct ShareRun {
  std::function<void(int)> job;
  int count = 0;
  std::atomic<int> next{0};
  int left = 0;
  std::mutex mutex;
  std::condition_variable done;

  void Work() {
    for (int i; (i = next.fetch_add(1)) < count;) {
      job(i);
      std::lock_guard<std::mutex> hold(mutex);
      if (--left == 0) done.notify_all();
    }
  }
};

// Under this much entropy data a share is not worth a helper.
constexpr size_t kLeastShareBytes = 256 * 1024;
constexpr int kMostShares = 12;

// The 1/8 decode of a baseline JPEG from its DC coefficients, in `shares` shares on
// this thread, or (0) in as many as the free cores and the data allow, at least two;
// false, with the bitmap in any state, where the file, the size asked or the moment
// does not suit it or the decode doubts the data.
bool DecodeEighth(const uint8_t* data, size_t length, KIVBitmapBase* bitmap, int32_t target, int shares) {
  // No scan of the file while every core is decoding already: on one thread the DC
  // decode is no quicker than the library's.
  if (shares == 0 && !kiv_jpeg_bands::AnyCoreFree()) return false;
  KIVJPEGEighth eighth;
  if (!eighth.Parse(data, length)) return false;
  const ScalePlan plan = PlanScale(int32_t(eighth.ImageWidth()), int32_t(eighth.ImageHeight()), target);
  if (plan.denom != 8) return false;
  int helpers = 0;
  if (shares == 0) {
    const int wanted = int(std::min<size_t>(kMostShares, eighth.EntropyBytes() / kLeastShareBytes));
    helpers = wanted > 1 ? kiv_jpeg_bands::ReserveHelpers(wanted - 1) : 0;
    if (helpers == 0) return false;
  }
  // Every reserved helper is started, found work or not, to give its slot back.
  auto run = std::make_shared<ShareRun>();
  HelperStarts<decltype(run)> helpersOf(run, helpers);

  DecodeTarget out;
  if (!out.Prepare(plan, eighth.Width(), eighth.Height(), bitmap)) return false;
  uint8_t* const pixels = out.pixels;
  const ptrdiff_t rowBytes = out.rowBytes;
  bool ok = false;
  if (shares > 0) {
    ok = eighth.Decode(pixels, rowBytes, shares);
  } else {
    ok = eighth.Decode(pixels, rowBytes, helpers + 1, [&](int count, const std::function<void(int)>& job) {
      run->job = job;
      run->count = count;
      run->left = count;
      helpersOf.StartAll();  // they work while this thread does
      run->Work();
      std::unique_lock<std::mutex> hold(run->mutex);
      run->done.wait(hold, [&] { return run->left == 0; });
    });
  }
  if (!ok) return false;
  return out.Finish(bitmap);
}

// ---- Encoding ----

struct EncodeState {
  jpeg_compress_struct cinfo;
  KIVJPEGErrorManager err;
  uint8_t* block = nullptr;
  size_t size = 0;
};

int EncodeWithLibrary(EncodeState* st, KIVBitmapBase* bitmap, int quality, bool arithmetic, bool chroma2x2,
                      bool optimise, const KIVJPEGMarkerSegment* markers) {
  j_compress_ptr cinfo = &st->cinfo;
  cinfo->err = InstallErrorManager(&st->err);
  if (setjmp(st->err.jump)) return kKIVEncodeFailed;
  jpeg_create_compress(cinfo);
  KIVJPEGMemoryDest(cinfo, &st->block, &st->size);
  cinfo->image_width = static_cast<JDIMENSION>(bitmap->width);
  cinfo->image_height = static_cast<JDIMENSION>(bitmap->height);
  const bool native = HasNativeLayout(bitmap);
  cinfo->input_components = native ? 4 : 3;
  cinfo->in_color_space = native ? JCS_EXT_BGRX : JCS_RGB;
  jpeg_set_defaults(cinfo);
  cinfo->arith_code = arithmetic ? TRUE : FALSE;
  if (!arithmetic)
    cinfo->optimize_coding =
        optimise && !SKLogIsActiveFor(SKDebug::FORCE_HUFFMAN_OPTIMIZATION_DISABLED) ? TRUE : FALSE;
  cinfo->comp_info[0].h_samp_factor = cinfo->comp_info[0].v_samp_factor = chroma2x2 ? 2 : 1;
  for (int i = 1; i < cinfo->num_components; ++i)
    cinfo->comp_info[i].h_samp_factor = cinfo->comp_info[i].v_samp_factor = 1;
  if (quality < 0) jpeg_set_linear_quality(cinfo, -quality, TRUE);
  else if (quality <= 100) jpeg_set_linear_quality(cinfo, KIVJPEGQualityTable[quality], TRUE);
  else jpeg_set_quality(cinfo, 100, TRUE);
  cinfo->dct_method = JDCT_FLOAT;
  jpeg_start_compress(cinfo, TRUE);
  for (int i = 0; markers && i < 4; ++i) {
    const KIVJPEGMarkerSegment& m = markers[i];
    if (!m.data) continue;
    // Each whole segment the bytes hold, in turn (an extended XMP takes several).
    for (uint32_t at = 0; uint64_t(at) + 4 <= m.length;) {
      const uint8_t* seg = m.data + at;
      const uint32_t segLength = (uint32_t(seg[2]) << 8) | seg[3];
      // The segment's own length must lie within the bytes given.
      if (seg[0] != 0xFF || segLength < 2 || uint64_t(at) + segLength + 2 > m.length) break;
      jpeg_write_marker(cinfo, seg[1], seg + 4, segLength - 2);
      at += segLength + 2;
    }
  }
  JSAMPARRAY row = nullptr;
  if (!native)
    row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                      static_cast<JDIMENSION>(bitmap->width) * 3, 1);
  const int ch = bitmap->channelStep;
  while (cinfo->next_scanline < cinfo->image_height) {
    const int32_t y = static_cast<int32_t>(cinfo->next_scanline);
    if (native) {
      JSAMPROW src = bitmap->pixels + static_cast<ptrdiff_t>(y) * bitmap->rowBytes;
      jpeg_write_scanlines(cinfo, &src, 1);
      continue;
    }
    const uint8_t* p = bitmap->firstChannel + static_cast<ptrdiff_t>(y) * bitmap->rowBytes;
    JSAMPLE* d = row[0];
    for (int32_t x = 0; x < bitmap->width; ++x, p += bitmap->pixelStride) {
      *d++ = p[0];
      *d++ = p[ch];
      *d++ = p[2 * ch];
    }
    jpeg_write_scanlines(cinfo, row, 1);
  }
  jpeg_finish_compress(cinfo);
  return kKIVOK;
}

// Writes the whole block to `path`; a partial file is removed. 0 or 5.
int WriteBlock(const char* path, const uint8_t* block, size_t size) {
  if (size > UINT32_MAX) return kKIVFileError;
  VTFILE* file = vtfopen(path, "wb", false, true);
  if (!file) return kKIVFileError;
  const bool ok = vtfwrite(file, block, static_cast<uint32_t>(size));
  vtfclose(file);
  if (!ok) {
    FILEDeleteFile(path);
    return kKIVFileError;
  }
  return kKIVOK;
}

// Each thread keeps the block it read its last JPEG into: a new block of that size
// comes from the kernel page by page and goes back with an unmapping, which cost the
// image cache's workers more than reading the file.
class ThreadReadBuffer {
 public:
  static constexpr size_t kKeptBytes = 2 * 1024 * 1024;

  // Lends the thread's block for one read; a nested read gets none.
  class Use {
   public:
    Use() : m_lent(!Block().busy) {
      if (m_lent) Block().busy = true;
    }
    ~Use() {
      if (m_lent) Block().busy = false;
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    // At least `length` bytes, or null when the caller must allocate its own.
    uint8_t* Take(size_t length) {
      ThreadReadBuffer& b = Block();
      if (!m_lent || length > kKeptBytes) return nullptr;
      if (b.capacity < length) {
        std::free(b.data);
        b.data = static_cast<uint8_t*>(std::malloc(length));
        b.capacity = b.data ? length : 0;
      }
      return b.data;
    }

   private:
    bool m_lent;
  };

  ~ThreadReadBuffer() { std::free(data); }

 private:
  static ThreadReadBuffer& Block() {
    thread_local ThreadReadBuffer block;
    return block;
  }
  uint8_t* data = nullptr;
  size_t capacity = 0;
  bool busy = false;
};

// Start of image. Minolta's cameras write their maker-note preview with a zero for
// the marker's first byte; the marker after it shows the JPEG all the same.
bool IsImageStart(const uint8_t* b, size_t available) {
  if (available < 2 || b[1] != 0xD8) return false;
  return b[0] == 0xFF || (b[0] == 0x00 && available >= 3 && b[2] == 0xFF);
}

}  // namespace

int KIVBasicJPEGIsComplete(const char* path, bool* complete) {
  if (!path || !complete) return kKIVBadArgument;
  VTFILE* file = vtfopen(path, "rb", false, false);
  if (!file) return kKIVFileError;
  uint8_t tail[2] = {};
  const bool ok = vtfseek(file, -2, SEEK_END) && vtfread(file, tail, 2);
  vtfclose(file);
  if (!ok) return kKIVFileError;
  *complete = tail[0] == 0xFF && tail[1] == 0xD9;
  return kKIVOK;
}

// ---- Decoding ----

int DecompressJPEG(const uint8_t* data, size_t length, KIVBitmapBase* bitmap, int32_t targetSize) {
  if (!data || length == 0 || !bitmap) return kKIVBadArgument;
  kiv_jpeg_bands::DecodeSlot slot;
  // At 1/8 the DC decode is the quicker, restart markers or not.
  try {
    if (DecodeEighth(data, length, bitmap, targetSize, 0)) return kKIVOK;
  } catch (const std::bad_alloc&) {
    // Out of memory: the single decode says so.
  }
  if (DecodeInBands(data, length, bitmap, targetSize, 0)) return kKIVOK;
  return KIVJPEGDecodeWhole(data, length, bitmap, targetSize);
}

bool KIVJPEGDecodeEighth(const uint8_t* data, size_t length, KIVBitmapBase* bitmap, int32_t targetSize, int shares) {
  if (!data || length == 0 || !bitmap || shares < 1) return false;
  try {
    return DecodeEighth(data, length, bitmap, targetSize, shares);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool KIVJPEGDecodeInBands(const uint8_t* data, size_t length, KIVBitmapBase* bitmap, int32_t targetSize,
                          int bands) {
  if (!data || length == 0 || !bitmap || bands < 1) return false;
  kiv_jpeg_bands::DecodeSlot slot;
  return DecodeInBands(data, length, bitmap, targetSize, bands);
}

int KIVJPEGDecodeWhole(const uint8_t* data, size_t length, KIVBitmapBase* bitmap, int32_t targetSize) {
  if (!data || length == 0 || !bitmap) return kKIVBadArgument;
  auto st = std::make_unique<DecodeState>();
  int status = DecodeWithLibrary(st.get(), data, length, bitmap, targetSize);
  jpeg_destroy_decompress(&st->cinfo);
  if (status == kKIVOK && st->temp) {
    status = KIVScaleBitmap(st->temp, bitmap);
    if (status != kKIVOK) bitmap->Dispose();
  }
  delete st->temp;
  if (status != kKIVOK) SKLog("DecompressJPEG error loading jpeg from data.\n");
  return status;
}

int KIVBasicJPEGLoadImage(const char* path, uint64_t offset, uint64_t length, KIVBitmapBase* bitmap,
                          int32_t targetSize) {
  if (!path || !bitmap) return kKIVBadArgument;
  std::unique_ptr<uint8_t, decltype(&std::free)> buffer(nullptr, &std::free);
  ThreadReadBuffer::Use kept;
  uint8_t* data = nullptr;
  {
    std::lock_guard<boost::recursive_mutex> hold(KIVDecodeLock());
    int64_t size = 0;
    if (!VTFileGetSize(path, &size)) {
      SKLog("KIVBasicJPEGLoadImage couldn't get filesize for '%s'\n", path);
      return kKIVFileError;
    }
    if (length == 0) {
      if (size == 0 || uint64_t(size) <= offset) {
        SKLog("KIVBasicJPEGLoadImage filesize for '%s' is zero\n", path);
        return kKIVFileError;
      }
      length = uint64_t(size) - offset;
    } else if (offset > uint64_t(size) || length > uint64_t(size) - offset) {
      // A length the file does not hold is a read failure, not an allocation of
      // what a damaged header claims.
      SKLog("KIVBasicJPEGLoadImage: '%s' ends before %lu bytes at offset %lu\n", path, (unsigned long)length,
            (unsigned long)offset);
      return kKIVFileError;
    }
    if (length >= kKIVMaxFileSize) return kKIVFileError;
    VTFILE* file = vtfopen(path, "rb", false, false);
    if (!file) {
      SKLog("KIVBasicJPEGLoadImage failed to open '%s' for reading\n", path);
      return kKIVFileError;
    }
    if (!vtfseek(file, static_cast<int64_t>(offset), SEEK_SET)) {
      SKLog("KIVBasicJPEGLoadImage failed to seek to offset %lu in file '%s'\n", (unsigned long)offset, path);
      vtfclose(file);
      return kKIVFileError;
    }
    data = kept.Take(length);
    if (!data) {
      buffer.reset(static_cast<uint8_t*>(std::malloc(length)));
      data = buffer.get();
    }
    if (!data) {
      SKLog("KIVBasicJPEGLoadImage failed to allocate %lu bytes to load file '%s'\n", (unsigned long)length, path);
      vtfclose(file);
      return kKIVOutOfMemory;
    }
    const bool read = vtfread(file, data, static_cast<uint32_t>(length));
    vtfclose(file);
    if (!read) {
      SKLog("KIVBasicJPEGLoadImage failed to read %lu bytes of file '%s'\n", (unsigned long)length, path);
      return kKIVFileError;
    }
  }
  // The copy read is mended, the file never.
  if (data[0] == 0x00 && IsImageStart(data, length)) data[0] = 0xFF;
  return DecompressJPEG(data, length, bitmap, targetSize);
}

// ---- Encoding ----

int KIVBasicJPEGCompress(const char* path, KIVBitmapBase* bitmap, uint8_t** outBlock, size_t* outSize, int quality,
                         bool arithmetic, bool chroma2x2, bool optimise, const KIVJPEGMarkerSegment markers[4]) {
  if (!bitmap || (!path && (!outBlock || !outSize)) || bitmap->depth > 32) return kKIVBadArgument;
  if (!bitmap->pixels || !bitmap->firstChannel || bitmap->width <= 0 || bitmap->height <= 0) return kKIVBadArgument;
  auto st = std::make_unique<EncodeState>();
  int status = EncodeWithLibrary(st.get(), bitmap, quality, arithmetic, chroma2x2, optimise, markers);
  jpeg_destroy_compress(&st->cinfo);
  if (status != kKIVOK) {
    std::free(st->block);
    return status;
  }
  if (!path) {
    *outBlock = st->block;
    *outSize = st->size;
    return kKIVOK;
  }
  status = WriteBlock(path, st->block, st->size);
  std::free(st->block);
  return status;
}

int KIVBasicJPEGCompressToMemory(KIVBitmapBase* bitmap, uint8_t** outBlock, size_t* outSize, int quality,
                                 bool arithmetic, bool chroma2x2, bool optimise) {
  return KIVBasicJPEGCompress(nullptr, bitmap, outBlock, outSize, quality, arithmetic, chroma2x2, optimise, nullptr);
}

int KIVBasicJPEGSaveBitmap(KIVBitmapBase* bitmap, const char* path, int quality, int32_t byteLimit, bool arithmetic,
                           bool chroma2x2, bool optimise, const KIVJPEGMarkerSegment markers[4]) {
  if (!bitmap || !path || quality < 0 || quality > 100) return kKIVBadArgument;
  if (quality == 100 || byteLimit <= 0)
    return KIVBasicJPEGCompress(path, bitmap, nullptr, nullptr, quality, arithmetic, chroma2x2, optimise, markers);

  const size_t limit = static_cast<size_t>(byteLimit);
  const int h = KIVJPEGQualityTable[quality];
  int low = 1, high = h;
  int s = quality < 37 ? 16 : (h + 1) / 2;
  uint8_t* best = nullptr;
  size_t bestSize = 0;
  uint8_t* result = nullptr;
  size_t resultSize = 0;
  auto encode = [&](int scale, uint8_t** block, size_t* size) {
    *block = nullptr;
    *size = 0;
    int status = KIVBasicJPEGCompress(nullptr, bitmap, block, size, -scale, arithmetic, chroma2x2, optimise, markers);
    if (status == kKIVOK && !*block) status = kKIVOutOfMemory;
    return status;
  };
  for (;;) {
    uint8_t* block = nullptr;
    size_t size = 0;
    if (int status = encode(s, &block, &size)) {
      std::free(best);
      return status;
    }
    if (size == limit || (size < limit && s == 1)) {
      std::free(best);
      result = block;
      resultSize = size;
      break;
    }
    if (size < limit) {
      std::free(best);
      best = block;
      bestSize = size;
      if (s == low + 1) {
        if (low == 1) {
          uint8_t* finest = nullptr;
          size_t finestSize = 0;
          if (int status = encode(1, &finest, &finestSize)) {
            std::free(best);
            return status;
          }
          if (finestSize <= limit) {
            std::free(best);
            best = finest;
            bestSize = finestSize;
          } else {
            std::free(finest);
          }
        }
        result = best;
        resultSize = bestSize;
        break;
      }
      high = s;
      s = (s + low) / 2;
      continue;
    }
    std::free(block);
    if (s + 1 >= high) {
      if (high == h) {
        // Nothing fits: the lowest quality the caller accepts, whatever its size.
        std::free(best);
        best = nullptr;
        if (int status = encode(h, &result, &resultSize)) return status;
      } else {
        result = best;
        resultSize = bestSize;
      }
      break;
    }
    low = s;
    s = (high + s) / 2;
  }
  int status = resultSize == 0 ? kKIVOK : WriteBlock(path, result, resultSize);
  std::free(result);
  return status;
}

int KIVBasicJPEGSaveBitmap(const char* path, KIVBitmapBase* bitmap, int quality, int32_t byteLimit, bool arithmetic,
                           bool chroma2x2, bool optimise) {
  return KIVBasicJPEGSaveBitmap(bitmap, path, quality, byteLimit, arithmetic, chroma2x2, optimise, nullptr);
}

bool KIVBasicJPEGMakeThumbnail(size_t byteLimit, KIVBitmapBase* bitmap, uint8_t** outBlock, size_t* outSize) {
  if (!bitmap || !outBlock || !outSize) return false;
  *outBlock = nullptr;
  *outSize = 0;
  for (int scale = 4; scale <= 4096; scale *= 2) {
    uint8_t* block = nullptr;
    size_t size = 0;
    if (KIVBasicJPEGCompressToMemory(bitmap, &block, &size, -scale, false, true, true) != kKIVOK) return false;
    if (size <= byteLimit) {
      *outBlock = block;
      *outSize = size;
      return true;
    }
    std::free(block);
  }
  return false;
}

size_t KIVBasicJPEGGetJFIFLength(const uint8_t* data, size_t length) {
  if (!data || length < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) return 0;
  if (length < 10 || data[3] != 0xE0 || std::memcmp(data + 6, "JFIF", 4) != 0) return 2;
  const size_t jfif = ((size_t(data[4]) << 8) | data[5]) + 4;
  return jfif <= length ? jfif : 2;
}
