/*
 * Sharpens RGB images by splitting each row into luminance and chrominance, amplifying the
 * luminance detail and converting back. The public entry points pick a sample class, 8 or 16 bits,
 * and run one shared template over it. That template checks the settings, allocates a ring of 2r +
 * 1 converted rows, then for each image row sharpens the centre of the ring, writes it, slides the
 * ring and loads the next row. A source row enters the ring before that row is written, so source
 * and destination may be the same image. The first non-zero status ends the run.
 */
#include "Kernels/KIVSharpen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The two hooks form a pair: a block obtained through the first is handed to the second. Replace
// them together, and not while a filter call still holds its window.
void* (*NORMAllocHook)(size_t size) = std::malloc;
void (*NORMFreeHook)(void* memory) = std::free;

void* NORMAlloc(size_t size) { return NORMAllocHook ? NORMAllocHook(size) : nullptr; }

// Accepting null lets the Window destructor run after a failed or skipped allocation.
void NORMFree(void* memory) {
  if (NORMFreeHook && memory) NORMFreeHook(memory);
}

NORMUserParams::NORMUserParams() = default;
NORMUserParams::~NORMUserParams() = default;

// Truncation comes before the range checks, so a radius of 65537 is stored as 1 and accepted as 1.
// The enabled field becomes 1 even for radius 0; FilterImage then finds no kernel and does not
// sharpen.
void NORMUserParams::SetSharpenParams(uint32_t radius, uint32_t amount, uint32_t threshold) {
  sharpenRadius = static_cast<uint16_t>(radius);
  sharpenAmount = static_cast<uint16_t>(amount);
  sharpenThreshold = static_cast<uint16_t>(threshold);
  sharpenEnabled = 1;
}

// A row outside the image still returns no error; RowAddress turns the null address into the
// missing-row code of its caller. The row offset is computed in ptrdiff_t because y times rowBytes
// can exceed 32 bits.
int NORMGetRowAddress(const NORMImageDescriptor* descriptor, int32_t y, uint8_t** address) {
  if (!descriptor || !address) return kNORMNoDescriptor;
  // A row outside the image has no address rather than one past the buffer.
  if (!descriptor->firstChannel || y < 0 || y >= descriptor->height) {
    *address = nullptr;
    return kNORMNoError;
  }
  *address = descriptor->firstChannel + static_cast<ptrdiff_t>(y) * descriptor->rowBytes;
  return kNORMNoError;
}

int NORMSetSourceCallbacks(NORMImageDescriptor* source, NORMRowAddressProc rowAddress) {
  if (!source) return kNORMNoSource;
  source->rowAddress = rowAddress;
  return kNORMNoError;
}

int NORMSetDestCallbacks(NORMImageDescriptor* destination, NORMRowAddressProc rowAddress, NORMRowDoneProc rowDone) {
  if (!destination) return kNORMNoDestination;
  destination->rowAddress = rowAddress;
  destination->rowDone = rowDone;
  return kNORMNoError;
}

namespace {

// Several fields are 16-bit values kept in 32-bit slots; only the low half counts.
inline uint32_t Low16(int32_t field) { return static_cast<uint16_t>(field); }

// Weights from -r to +r, summing to 128.
const int32_t kBlurKernel1[] = {18, 92, 18};
// The sum of 128 matches the shift by 7 in both blur passes. A flat area of value v therefore
// blurs to (128 v + 63) >> 7 = v and produces no detail to amplify. New weights must keep that
// sum.
const int32_t kBlurKernel2[] = {2, 29, 66, 29, 2};
const int32_t kBlurKernel3[] = {1, 7, 31, 50, 31, 7, 1};

// Null for radius 0 is what turns sharpening off in FilterImage.
const int32_t* BlurKernel(int r) {
  switch (r) {
    case 1: return kBlurKernel1;
    case 2: return kBlurKernel2;
    case 3: return kBlurKernel3;
    default: return nullptr;
  }
}

// Upper bound of a sharpened luminance. It keeps 64 * y in the Out conversions below 2^29, leaving
// room in 32 bits for the chrominance terms.
constexpr int32_t kLumaMax = (1 << 23) - 1;

// 8-bit samples: full-range YCbCr with 15 fractional bits of luminance.
struct Samples8 {
  using Chroma = uint8_t;
  // The luminance weights add up to 2^21 - 1, so 64 * y stays on a 2^21 scale: grey 200 gives y =
  // 6553597, about 200 x 32768. The chrominance weights almost cancel for equal samples, so grey
  // gives exactly 128 in both bytes. The extremes are 1 and 255, which is why the casts need no
  // clamp.
  static void In(const uint8_t* p, ptrdiff_t step, int32_t& y, Chroma& cb, Chroma& cr) {
    const int32_t r = p[0], g = p[step], b = p[2 * step];
    y = (627048 * r + 1231028 * g + 239075 * b + 31) >> 6;
    cb = static_cast<Chroma>(((b * (1 << 20) + 1048575 - 694702 * g - 353872 * r) >> 21) + 128);
    cr = static_cast<Chroma>(((r * (1 << 20) + 1048575 - 878056 * g - 170518 * b) >> 21) + 128);
  }
  // Adding 1048575, one less than half of 2^21, rounds to nearest; grey 200 returns as 200. The
  // clamps are needed because sharpened luminance combined with unchanged chrominance can leave
  // the RGB range. The round trip is not exact for every colour, since chrominance is kept in
  // whole bytes: 0, 0, 255 comes back as 0, 0, 254.
  static void Out(uint8_t* p, ptrdiff_t step, int32_t y, Chroma cbByte, Chroma crByte) {
    const int32_t cb = int32_t(cbByte) - 128, cr = int32_t(crByte) - 128, base = 64 * y + 1048575;
    p[0] = static_cast<uint8_t>(std::clamp((base + 2940207 * cr) >> 21, 0, 255));
    p[step] = static_cast<uint8_t>(std::clamp((base - 721713 * cb - 1497659 * cr) >> 21, 0, 255));
    p[2 * step] = static_cast<uint8_t>(std::clamp((base + 3716153 * cb) >> 21, 0, 255));
  }
};

// 16-bit samples, on the same luminance scale as the 8-bit form. Samples need not be
// aligned, so they go through memcpy.
struct Samples16 {
  using Chroma = uint16_t;
  static int32_t Get(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static void Put(uint8_t* p, int32_t v) {
    const uint16_t s = static_cast<uint16_t>(std::clamp(v, 0, 65535));
    std::memcpy(p, &s, sizeof s);
  }
  // Here the weights add up to 8192, so white gives 8192 x 65535 / 64 = 8388480, just below
  // kLumaMax. The shifted chrominance peaks at 32767, so with the bias of 32767 the stored word is
  // at most 65534. Coefficients this small keep the products of 16-bit samples inside 32 bits.
  static void In(const uint8_t* p, ptrdiff_t step, int32_t& y, Chroma& cb, Chroma& cr) {
    const int32_t r = Get(p), g = Get(p + step), b = Get(p + 2 * step);
    y = (2449 * r + 4809 * g + 934 * b + 31) >> 6;
    cb = static_cast<Chroma>(((4096 * b - 2713 * g - 1381 * r + 4095) >> 13) + 32767);
    cr = static_cast<Chroma>(((4096 * r - 3429 * g - 665 * b + 4095) >> 13) + 32767);
  }
  static void Out(uint8_t* p, ptrdiff_t step, int32_t y, Chroma cbWord, Chroma crWord) {
    const int32_t cb = int32_t(cbWord) - 32767, cr = int32_t(crWord) - 32767, base = 64 * y + 4095;
    Put(p, (base + 11485 * cr) >> 13);
    Put(p + step, (base - 2818 * cb - 5849 * cr) >> 13);
    Put(p + 2 * step, (base + 14516 * cb) >> 13);
  }
};

// Must run before a Window is built: the radius sizes its buffers, and a radius above 3 would need
// more slots than the seven in m_slot. A negative setting is refused as well, because Low16 reads
// -1 as 65535.
int CheckBeforeAllocation(const NORMUserParams& p) {
  if (Low16(p.chromaSmoothRadius1) > 16) return kNORMBadChromaRadius1;
  if (Low16(p.chromaSmoothRadius2) > 16) return kNORMBadChromaRadius2;
  if (Low16(p.sharpenRadius) > 3) return kNORMBadSharpenRadius;
  return kNORMNoError;
}

// These settings do not influence memory, so for a non-empty image a failed allocation is reported
// ahead of them. Amount and threshold matter only with a radius: an amount of 900 passes at radius
// 0 and fails at radius 1.
int CheckAfterAllocation(const NORMUserParams& p) {
  if (Low16(p.chromaSmoothAmount) > 100) return kNORMBadChromaAmount;
  // Only bits 8 to 15 are tested: 255 passes, 256 fails, and bits above the low half are ignored
  // as in Low16.
  if (p.chromaSmoothThreshold1 & 0xFF00) return kNORMBadChromaThreshold1;
  if (p.chromaSmoothThreshold2 & 0xFF00) return kNORMBadChromaThreshold2;
  if (Low16(p.sharpenRadius) > 3) return kNORMBadSharpenRadius;
  if (Low16(p.sharpenRadius) != 0) {
    if (Low16(p.sharpenAmount) > 800) return kNORMBadSharpenAmount;
    if (Low16(p.sharpenThreshold) > 20) return kNORMBadSharpenThreshold;
  }
  return kNORMNoError;
}

// The sliding window: 2r + 1 rows of padded luminance and chrominance and their
// horizontally blurred luminance, addressed through a ring of slot numbers so that
// sliding moves no pixels.
template <class S>
class Window {
 public:
  using Chroma = typename S::Chroma;

  // A padded row has r extra pixels at each end, so 100 pixels at radius 2 take 104 entries.
  // Blurred rows and the output row hold the bare width.
  Window(int32_t width, int r) : m_width(width), m_r(r), m_rows(2 * r + 1), m_padded(size_t(width) + 2 * r) {}
  ~Window() { NORMFree(m_memory); }

  // One block holds everything, so the destructor's single free covers each early return of
  // FilterImage. The 32-bit arrays come first and the narrower chrominance last, which keeps every
  // array aligned without filler.
  bool Allocate() {
    const size_t rows = size_t(m_rows);
    const size_t lumaBytes = rows * m_padded * sizeof(int32_t);
    const size_t blurBytes = rows * size_t(m_width) * sizeof(int32_t);
    const size_t outBytes = size_t(m_width) * sizeof(int32_t);
    const size_t chromaBytes = rows * m_padded * sizeof(Chroma);
    m_memory = NORMAlloc(lumaBytes + blurBytes + outBytes + 2 * chromaBytes);
    if (!m_memory) return false;
    auto* base = static_cast<uint8_t*>(m_memory);
    m_luma = reinterpret_cast<int32_t*>(base);
    m_blur = reinterpret_cast<int32_t*>(base + lumaBytes);
    m_out = reinterpret_cast<int32_t*>(base + lumaBytes + blurBytes);
    m_cb = reinterpret_cast<Chroma*>(base + lumaBytes + blurBytes + outBytes);
    m_cr = m_cb + rows * m_padded;
    for (int i = 0; i < m_rows && i < kMaxRows; ++i) m_slot[i] = i;
    return true;
  }

  // Positions run from 0, the top row, through r, the centre, to 2r, the bottom. Slide changes
  // which slot a position names, so fetch these pointers again after it.
  int32_t* Luma(int position) { return m_luma + size_t(m_slot[position]) * m_padded; }
  int32_t* Blur(int position) { return m_blur + size_t(m_slot[position]) * m_width; }
  Chroma* Cb(int position) { return m_cb + size_t(m_slot[position]) * m_padded; }
  Chroma* Cr(int position) { return m_cr + size_t(m_slot[position]) * m_padded; }
  int32_t* Out() { return m_out; }

  // Converts an image row into the window row at `position`, padded with its end
  // pixels' values.
  void ConvertIn(int position, const uint8_t* row, const NORMImageDescriptor& d) {
    int32_t* luma = Luma(position);
    Chroma* cb = Cb(position);
    Chroma* cr = Cr(position);
    const ptrdiff_t stride = d.pixelStride, step = d.channelStep;
    for (int32_t x = 0; x < m_width; ++x)
      S::In(row + x * stride, step, luma[m_r + x], cb[m_r + x], cr[m_r + x]);
    // Repeating the end pixels lets the horizontal blur run without edge tests. A one-pixel row
    // works too, as both ends then copy the same pixel.
    for (int i = 0; i < m_r; ++i) {
      luma[i] = luma[m_r];
      cb[i] = cb[m_r];
      cr[i] = cr[m_r];
      luma[m_r + m_width + i] = luma[m_r + m_width - 1];
      cb[m_r + m_width + i] = cb[m_r + m_width - 1];
      cr[m_r + m_width + i] = cr[m_r + m_width - 1];
    }
  }

  // Turns the radius into a tap count of 2r + 1; radius 0 does nothing.
  void BlurHorizontally(int position, const int32_t* kernel) {
    switch (m_r) {
      case 1: BlurHorizontally<3>(position, kernel); break;
      case 2: BlurHorizontally<5>(position, kernel); break;
      case 3: BlurHorizontally<7>(position, kernel); break;
      default: break;
    }
  }

  // Copies the blurred row too, so a repeated edge row need not be blurred again.
  void CopyRow(int from, int to) {
    std::memcpy(Luma(to), Luma(from), m_padded * sizeof(int32_t));
    std::memcpy(Cb(to), Cb(from), m_padded * sizeof(Chroma));
    std::memcpy(Cr(to), Cr(from), m_padded * sizeof(Chroma));
    std::memcpy(Blur(to), Blur(from), size_t(m_width) * sizeof(int32_t));
  }

  // The top row's slot becomes the bottom row's.
  void Slide() {
    // With r = 1 the slots 0, 1, 2 become 1, 2, 0. The bottom position then still holds the old
    // top row, so it must be loaded or copied over before the next Unsharp.
    const int top = m_slot[0];
    for (int i = 0; i + 1 < m_rows; ++i) m_slot[i] = m_slot[i + 1];
    m_slot[m_rows - 1] = top;
  }

  // Unsharp mask of the centre row into Out().
  void Unsharp(const int32_t* kernel, int32_t k, int32_t t) {
    switch (m_r) {
      case 1: Unsharp<3>(kernel, k, t); break;
      case 2: Unsharp<5>(kernel, k, t); break;
      case 3: Unsharp<7>(kernel, k, t); break;
      default: break;
    }
  }

  static constexpr int kMaxRows = 7;

 private:
  // The tap count is a constant so that the kernel loops unroll. Sums of 128 x a
  // luminance below 2^23 stay inside 32 bits.
  template <int Taps>
  void BlurHorizontally(int position, const int32_t* kernel) {
    // Padded entry x + r is image pixel x, so the taps x to x + 2r are centred on that pixel and
    // never leave the padded row.
    const int32_t* __restrict luma = Luma(position);
    int32_t* __restrict out = Blur(position);
    for (int32_t x = 0; x < m_width; ++x) {
      // Starting at 63 makes the shift by 7 round to nearest, with exact halves going down.
      int32_t sum = 63;
      for (int j = 0; j < Taps; ++j) sum += kernel[j] * luma[x + j];
      out[x] = sum >> 7;
    }
  }

  template <int Taps>
  void Unsharp(const int32_t* kernel, int32_t k, int32_t t) {
    const int32_t* __restrict centre = Luma(m_r) + m_r;
    int32_t* __restrict out = m_out;
    const int32_t* blurred[Taps];
    // Completes the separable blur: the rows are already blurred horizontally, so weighting them
    // by position gives the vertical pass.
    for (int j = 0; j < Taps; ++j) blurred[j] = Blur(j);
    for (int32_t x = 0; x < m_width; ++x) {
      int32_t sum = 63;
      for (int j = 0; j < Taps; ++j) sum += kernel[j] * blurred[j][x];
      const int32_t y = centre[x];
      // 64 bits: at large amounts and radii the amplified detail can pass 2^31.
      const int64_t a = (int64_t(y - (sum >> 7)) * k) >> 6;
      // Detail within the threshold leaves the pixel alone, and larger detail is reduced by the
      // threshold, so there is no jump where it starts to act. For example, with y at 100 levels,
      // a blur of 90, amount 150 (k = 96) and threshold 3, a is 15 levels and the result is 100 +
      // 15 - 3 = 112.
      int64_t v = y;
      if (a > t)
        v = y + a - t;
      else if (a < -t)
        v = y + a + t;
      out[x] = static_cast<int32_t>(std::clamp<int64_t>(v, 0, kLumaMax));
    }
  }

  int32_t m_width;
  int m_r;
  int m_rows;
  size_t m_padded;
  void* m_memory = nullptr;
  int32_t* m_luma = nullptr;
  int32_t* m_blur = nullptr;
  int32_t* m_out = nullptr;
  Chroma* m_cb = nullptr;
  Chroma* m_cr = nullptr;
  // Maps a window position to the row of the buffers that holds it; the first m_rows entries are a
  // permutation of 0 to 2r.
  int m_slot[kMaxRows] = {};
};

// Asks a descriptor for a row; its callback's code, or `missing` when it gave none.
int RowAddress(const NORMImageDescriptor* d, int32_t y, uint8_t** address, int missing) {
  *address = nullptr;
  if (!d->rowAddress) return missing;
  // The address was cleared beforehand, so a callback that reports success without storing one is
  // treated as a missing row. A callback's own error code passes through unchanged.
  const int status = d->rowAddress(d, y, address);
  if (status != kNORMNoError) return status;
  return *address ? kNORMNoError : missing;
}

template <class S>
int FilterImage(const NORMImageDescriptor* source, const NORMImageDescriptor* destination,
                const NORMUserParams& params) {
  if (!source) return kNORMNoSource;
  if (!destination) return kNORMNoDestination;
  if (params.mode > 1) return kNORMNoError;
  if (const int status = CheckBeforeAllocation(params)) return status;
  // The destination is written row for row at the source's width: it must be the
  // same size or rows would run past its buffer.
  if (destination->width != source->width || destination->height != source->height) return kNORMNoDescriptor;

  const int32_t width = source->width, height = source->height;
  // An empty image needs no memory, but its remaining settings are still checked.
  if (width <= 0 || height <= 0) return CheckAfterAllocation(params);

  const int r = static_cast<int>(Low16(params.sharpenRadius));
  Window<S> window(width, r);
  if (!window.Allocate()) return kNORMOutOfMemory;
  if (const int status = CheckAfterAllocation(params)) return status;

  const int32_t* kernel = BlurKernel(r);
  const bool sharpen = Low16(params.sharpenEnabled) != 0 && kernel;
  // Scales percent to 64ths: 100 gives 64, which adds the detail once, and 800 gives 512, eight
  // times. The fraction is dropped, so an amount of 1 gives 0 and changes nothing.
  const int32_t k = static_cast<int32_t>(Low16(params.sharpenAmount) * 0.64);
  // One 8-bit level is 2^15 luminance units, for 16-bit images as well.
  const int32_t t = static_cast<int32_t>(Low16(params.sharpenThreshold)) << 15;

  // Blurs each row horizontally once, on entry; the result then serves every centre row within r
  // of it.
  auto load = [&](int position, int32_t y) -> int {
    uint8_t* row;
    if (const int status = RowAddress(source, y, &row, kNORMNoSourceRow)) return status;
    window.ConvertIn(position, row, *source);
    if (sharpen) window.BlurHorizontally(position, kernel);
    return kNORMNoError;
  };

  // Above the image the first row repeats, below it the last.
  if (const int status = load(r, 0)) return status;
  for (int i = 0; i < r; ++i) window.CopyRow(r, i);
  // An image shorter than the radius is filled downward from the row above: with height 1 and r =
  // 2, row 0 is copied to position 3 and from there to position 4.
  for (int i = 1; i <= r; ++i) {
    if (i < height) {
      if (const int status = load(r + i, i)) return status;
    } else {
      window.CopyRow(r + i - 1, r + i);
    }
  }

  const ptrdiff_t stride = destination->pixelStride, step = destination->channelStep;
  for (int32_t y = 0; y < height; ++y) {
    const int32_t* luma = window.Luma(r) + r;
    if (sharpen) {
      window.Unsharp(kernel, k, t);
      luma = window.Out();
    }
    const typename S::Chroma* cb = window.Cb(r) + r;
    const typename S::Chroma* cr = window.Cr(r) + r;
    uint8_t* row;
    if (const int status = RowAddress(destination, y, &row, kNORMNoDestinationRow)) return status;
    for (int32_t x = 0; x < width; ++x) S::Out(row + x * stride, step, luma[x], cb[x], cr[x]);
    if (destination->rowDone)
      if (const int status = destination->rowDone(destination, y, row)) return status;

    if (y + 1 == height) break;
    // Row y + r + 1 is read only now, after row y has been written: in-place safe.
    window.Slide();
    // With r = 0 this test always holds, because the last row has already left the loop; the copy
    // from position 2r - 1 therefore never sees a negative position.
    if (y + r + 1 < height) {
      if (const int status = load(2 * r, y + r + 1)) return status;
    } else {
      window.CopyRow(2 * r - 1, 2 * r);
    }
  }
  return kNORMNoError;
}

}  // namespace

int NORMFilterImage8(const NORMImageDescriptor* source, const NORMImageDescriptor* destination,
                     const NORMUserParams& params) {
  return FilterImage<Samples8>(source, destination, params);
}

int NORMFilterImage16(const NORMImageDescriptor* source, const NORMImageDescriptor* destination,
                      const NORMUserParams& params) {
  return FilterImage<Samples16>(source, destination, params);
}

// The source's depth class decides the sample size for both images; any value other than 1 selects
// 16 bits.
int NORMFilterImage(const NORMImageDescriptor* source, const NORMImageDescriptor* destination,
                    const NORMUserParams& params) {
  if (!source) return kNORMNoSource;
  return source->depthClass == 1 ? NORMFilterImage8(source, destination, params)
                                 : NORMFilterImage16(source, destination, params);
}
