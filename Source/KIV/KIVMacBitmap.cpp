/*
 * Keeps bitmap pixels in the one 32-bit layout that Cairo can draw on directly, with a surface
 * over the same memory. Creation drops the old buffer, gets zeroed memory (from the heap when
 * small, from a pool of mappings or the kernel when large), sets the format fields and wraps the
 * pixels; disposal finishes the surface before the pixels go. Drawing paints that surface, a view
 * of part of it or a masked copy into a context or into another bitmap wrapped for the call. Text
 * is rendered on a scratch surface first and then laid over the bitmap.
 */
#include "KIV/KIVMacBitmap.h"

#include <cairo.h>
#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "Foundation/AppFolders.h"
#include "Foundation/MD5.h"
#include "Foundation/SKLog.h"
#include "Foundation/SKTextRendering.h"
#include "KIV/KIVRectRoutines.h"
#include "KIV/KIVScaling.h"
#include "KIV/KIVStatusText.h"

namespace {

// Cairo keeps a pixel as one native-endian 32-bit word 0xXXRRGGBB.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;
// On a little-endian machine the word 0xXXRRGGBB lies in memory as BB GG RR XX, so red is byte 2
// and steps of -1 lead to green and blue. On a big-endian one it lies as XX RR GG BB, so red is
// byte 1 and the step is +1.
constexpr ptrdiff_t kRedOffset = kLittleEndian ? 2 : 1;
constexpr int32_t kChannelStep = kLittleEndian ? -1 : 1;
constexpr size_t kPageSize = 4096;
// From this size on the pixels come straight from the kernel: page-aligned and
// already zero, so the buffer is not written twice before a decoder fills it.
constexpr size_t kMappedPixelBytes = 128 * 1024;

// Mappings of freed bitmaps kept for the next bitmaps of about their size. A new
// mapping costs a page fault per page, and an unmapping interrupts every CPU the
// process runs on: with the cache's workers making thumbnails side by side that
// took more time than the decoding. Bounded, so memory still goes back.
class MappingPool {
 public:
  // A zeroed block of at least `bytes`, or null; `mapped` is the block's size.
  void* Take(size_t bytes, size_t& mapped) {
    std::lock_guard<std::mutex> hold(m_mutex);
    // Best fit: among blocks that are large enough but at most a quarter over the request, the
    // smallest wins. A request for 1,000,000 bytes can take a block of 1,250,000 but nothing
    // larger, so a small bitmap does not tie up a big mapping. `best` equal to the list's size
    // means none was found.
    size_t best = m_blocks.size();
    for (size_t i = 0; i < m_blocks.size(); ++i) {
      const size_t have = m_blocks[i].bytes;
      if (have >= bytes && have - bytes <= bytes / 4 && (best == m_blocks.size() || have < m_blocks[best].bytes))
        best = i;
    }
    if (best == m_blocks.size()) return nullptr;
    void* memory = m_blocks[best].memory;
    mapped = m_blocks[best].bytes;
    m_total -= mapped;
    m_blocks.erase(m_blocks.begin() + static_cast<ptrdiff_t>(best));
    // A reused block still holds an earlier bitmap's pixels. Only the bytes asked for are cleared;
    // the rest of the block, up to `mapped`, keeps its old content.
    std::memset(memory, 0, bytes);
    return memory;
  }

  // Keeps the block or unmaps it; the oldest blocks go when the pool is full.
  void Give(void* memory, size_t bytes) {
    // Blocks to drop are gathered under the lock but unmapped after it is released, so that other
    // threads do not wait for munmap.
    std::vector<Block> dropped;
    if (bytes > kLargestBlock) {
      dropped.push_back(Block{memory, bytes});
    } else {
      std::lock_guard<std::mutex> hold(m_mutex);
      m_blocks.push_back(Block{memory, bytes});
      m_total += bytes;
      // The new block itself always stays, since it is at most 2 MiB and the limit is 8 MiB. With
      // four blocks of 2 MiB kept, a fifth makes 10 MiB and the oldest goes.
      while (m_total > kPoolBytes || m_blocks.size() > kMaxBlocks) {
        dropped.push_back(m_blocks.front());
        m_total -= m_blocks.front().bytes;
        m_blocks.erase(m_blocks.begin());
      }
    }
    for (const Block& b : dropped) munmap(b.memory, b.bytes);
  }

 private:
  static constexpr size_t kPoolBytes = 8 * 1024 * 1024;
  static constexpr size_t kLargestBlock = 2 * 1024 * 1024;
  static constexpr size_t kMaxBlocks = 32;
  struct Block {
    void* memory;
    size_t bytes;
  };
  std::mutex m_mutex;
  std::vector<Block> m_blocks;  // oldest first
  size_t m_total = 0;
};

// Never destroyed: bitmaps may be freed during static destruction.
MappingPool& Mappings() {
  static MappingPool* pool = new MappingPool;
  return *pool;
}

struct CairoDestroy {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using ContextPtr = std::unique_ptr<cairo_t, CairoDestroy>;

// Flushes before destroying: whatever Cairo drew must be in the pixels when the
// wrapper goes.
struct SurfaceDestroy {
  void operator()(cairo_surface_t* s) const {
    cairo_surface_flush(s);
    cairo_surface_destroy(s);
  }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDestroy>;

// Cairo draws only on its own byte order, with a stride that is a multiple of 4 and covers the
// width. A bitmap that fails one of these tests cannot be wrapped, so nothing here draws into it.
bool HasNativeLayout(const KIVBitmapBase* b) {
  return b && b->pixels && b->width > 0 && b->height > 0 && b->depth == 32 && b->pixelStride == 4 &&
         b->channelStep == kChannelStep && b->firstChannel == b->pixels + kRedOffset &&
         b->rowBytes >= int64_t(b->width) * 4 && b->rowBytes % 4 == 0 && b->width <= kKIVMaxBitmapSide &&
         b->height <= kKIVMaxBitmapSide;
}

// Cairo reports failure with an error surface, not with null, so the status has to be asked and
// the error surface destroyed. The surface does not own `data`: the pixels must stay until it is
// finished or destroyed.
cairo_surface_t* WrapPixels(uint8_t* data, int32_t width, int32_t height, int32_t stride) {
  cairo_surface_t* s = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_RGB24, width, height, stride);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

// Red is the top byte, green the next and blue the lowest; bits 8 to 15 are not read. 0xFF800040
// gives red 1.0, green 128/255 and blue 64/255.
void SetSourceColour(cairo_t* cr, uint32_t packed) {
  cairo_set_source_rgba(cr, ((packed >> 24) & 0xFF) / 255.0, ((packed >> 16) & 0xFF) / 255.0, (packed & 0xFF) / 255.0,
                        1.0);
}

// Flipping mirrors the picture top to bottom within the
// rectangle from y to y + h.
void FlipWithin(cairo_t* cr, double x, double y, double h) {
  // A point at height Y lands at 2y + h - Y and keeps its x. With y = 10 and h = 100, 10 becomes
  // 110, 30 becomes 90 and 110 becomes 10, so the rectangle maps onto itself.
  cairo_translate(cr, x, y + h);
  cairo_scale(cr, 1, -1);
  cairo_translate(cr, -x, -y);
}

// Paints `image` (sw x sh) scaled into the rectangle.
void PaintScaled(cairo_t* cr, cairo_surface_t* image, int32_t sw, int32_t sh, double x, double y, double w, double h,
                 cairo_filter_t filter) {
  // Empty sizes must leave before the scaling: a scale of zero would put the context into an error
  // state that stops all later drawing on it.
  if (sw <= 0 || sh <= 0 || w <= 0 || h <= 0) return;
  cairo_save(cr);
  // The clip holds back the padded edges set below, which would otherwise cover the whole context.
  // It is set before the translation and scaling because the rectangle is in the caller's
  // coordinates.
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, w / sw, h / sh);
  cairo_set_source_surface(cr, image, 0, 0);
  // Setting the source surface makes a new pattern with default settings, so the filter and the
  // extend mode have to be set afterwards, on the pattern the context now holds.
  cairo_pattern_t* pattern = cairo_get_source(cr);
  cairo_pattern_set_filter(pattern, filter);
  // Edge pixels stretch outwards instead of fading into transparency.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
}

// An ARGB32 copy of a part of the bitmap in which the pixels within the mask ranges
// are transparent; null when it cannot be made.
cairo_surface_t* NewMaskedCopy(const KIVBitmapBase& b, const KIVRect& part, uint32_t low, uint32_t high) {
  // The part is not checked against the bitmap here: callers pass either the whole bitmap or a
  // rectangle that SourceRectInside accepted. The surface returned belongs to the caller.
  const int32_t w = part.right - part.left, h = part.bottom - part.top;
  if (w <= 0 || h <= 0) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_surface_flush(s);
  uint8_t* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  // The bounds are packed like the fill colour and include both ends. With low 0xF0F000F0 and high
  // 0xFFFF00FF a pixel (250, 245, 240) is masked, while (250, 245, 239) is kept, because all three
  // channels must be in range.
  const uint8_t lr = low >> 24, hr = high >> 24, lg = low >> 16, hg = high >> 16, lb = low, hb = high;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* p = b.firstChannel + ptrdiff_t(part.top + y) * b.rowBytes + ptrdiff_t(part.left) * b.pixelStride;
    uint32_t* out = reinterpret_cast<uint32_t*>(data + ptrdiff_t(y) * stride);
    for (int32_t x = 0; x < w; ++x, p += b.pixelStride) {
      const uint8_t r = p[0], g = p[b.channelStep], bl = p[2 * b.channelStep];
      const bool masked = r >= lr && r <= hr && g >= lg && g <= hg && bl >= lb && bl <= hb;
      // ARGB32 holds premultiplied colour, but with alpha only 0 or 255 no multiplication is
      // needed. Writing whole words keeps this right in either byte order.
      out[x] = masked ? 0u : (0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | bl);
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

bool SourceRectInside(const KIVBitmapBase& b, const KIVRect& r, const char* who) {
  // Right and bottom are exclusive, so right equal to the width passes. Empty or reversed
  // rectangles can pass too; DrawRects and NewMaskedCopy turn those down by their width and
  // height.
  if (r.right > b.width || r.left < 0 || r.top < 0 || r.bottom > b.height) {
    SKLog("%s srcRect is out of bounds of bitmap", who);
    SKLog("srcRect(%d, %d, %d, %d)", r.left, r.top, r.right, r.bottom);
    SKLog("bitmap size(%d, %d)", b.width, b.height);
    return false;
  }
  return true;
}

// Two passes of a small box blur over an 8-bit plane: close enough to the soft
// shadow of a blur of 3.
void BlurPlane(std::vector<uint8_t>& plane, int32_t w, int32_t h) {
  // Rows are averaged into `tmp` and columns back into `plane`, so no average reads a value
  // already changed in its own step. A lone 90 becomes 30, 30, 30 across and then 10 in each cell
  // of a 3 x 3 block. At the borders `n` counts just the neighbours that exist.
  std::vector<uint8_t> tmp(plane.size());
  const int r = 1;
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        int sum = 0, n = 0;
        for (int32_t k = std::max(0, x - r); k <= std::min(w - 1, x + r); ++k, ++n) sum += plane[size_t(y) * w + k];
        tmp[size_t(y) * w + x] = uint8_t(sum / n);
      }
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        int sum = 0, n = 0;
        for (int32_t k = std::max(0, y - r); k <= std::min(h - 1, y + r); ++k, ++n) sum += tmp[size_t(k) * w + x];
        plane[size_t(y) * w + x] = uint8_t(sum / n);
      }
  }
}

std::mutex s_proxyPictureLock;
cairo_surface_t* s_proxyPicture = nullptr;  // read once, kept for the life of the process

cairo_surface_t* ProxyPicture() {
  // Held during the file read, so two cards drawn at once cannot both load the picture and lose
  // one of the surfaces. The result is shared, and callers must not destroy it.
  std::lock_guard<std::mutex> lock(s_proxyPictureLock);
  if (s_proxyPicture) return s_proxyPicture;
  const std::string folder = GetResourcesFolder();
  if (folder.empty()) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create_from_png((folder + "SkardaProxy.png").c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    // Tried again by the next card.
    cairo_surface_destroy(s);
    return nullptr;
  }
  s_proxyPicture = s;
  return s_proxyPicture;
}

}  // namespace

// The caller owns the surface but not the pixels, so it must be gone before the bitmap is disposed
// of. It is separate from the bitmap's own surface and must be flushed before the pixels are read
// directly, which SurfaceDestroy does.
cairo_surface_t* KIVWrapBitmapInSurface(KIVBitmapBase* bitmap) {
  if (!HasNativeLayout(bitmap)) return nullptr;
  return WrapPixels(bitmap->pixels, bitmap->width, bitmap->height, bitmap->rowBytes);
}

// ---- Life cycle ----

KIVMacBitmap::KIVMacBitmap(uint32_t id) { profileID = id; }

KIVMacBitmap::KIVMacBitmap(const KIVMacBitmap& other) : KIVBitmapBase() {
  // No destructor runs for an object whose constructor throws, so whatever a failed Create left
  // behind has to be released here.
  try {
    Create(other.width, other.height, other.depth, other.profileID);
  } catch (...) {
    Dispose();
    throw;
  }
  CopyPixelsFrom(other);
  flags = other.flags;
}

KIVMacBitmap::KIVMacBitmap(int32_t w, int32_t h, int32_t, uint32_t id) {
  try {
    Create(w, h, 32, id);
  } catch (...) {
    Dispose();
    throw;
  }
}

KIVMacBitmap::~KIVMacBitmap() { Dispose(); }

void KIVMacBitmap::Create(int32_t w, int32_t h, int32_t, uint32_t id) {
  // The old surface points at the old pixels, and the allocator overwrites m_image without
  // destroying it, so both must go first. The depth argument is ignored: pixels are created with
  // 32 bits.
  Dispose();
  profileID = id;
  if (KIVBitmapAllocatorProc(w, h, id) != kKIVOK) throw KIVException();
}

int KIVMacBitmap::CreateNoThrow(int32_t w, int32_t h, int32_t, uint32_t id) {
  try {
    Dispose();
    profileID = id;
    return KIVBitmapAllocatorProc(w, h, id);
  } catch (...) {
    return kKIVOutOfMemory;
  }
}

int KIVMacBitmap::Dispose() {
  try {
    if (m_image) {
      // Anyone still holding a reference gets a finished surface, never freed pixels.
      cairo_surface_finish(m_image);
      cairo_surface_destroy(m_image);
      m_image = nullptr;
    }
    // The size and format fields keep their values, so whether a bitmap has content shows in
    // `pixels` or `m_image`, not in its width and height.
    FreePixels();
    return kKIVOK;
  } catch (...) {
    return kKIVOutOfMemory;
  }
}

void KIVMacBitmap::FreePixels() {
  // A non-zero m_mappedBytes marks a mapping, zero a heap buffer; the two must not be mixed up. It
  // is the block's real size, which can exceed what the bitmap needs, and the pool has to get that
  // size back.
  if (pixels && m_mappedBytes) Mappings().Give(pixels, m_mappedBytes);
  else if (pixels) std::free(pixels);
  m_mappedBytes = 0;
  pixels = nullptr;
  firstChannel = nullptr;
}

KIVBitmapBase* KIVMacBitmap::NewEmpty() { return new KIVMacBitmap(0u); }

KIVBitmapBase* KIVMacBitmap::NewBitmap(int32_t w, int32_t h, int32_t, uint32_t id) {
  std::unique_ptr<KIVMacBitmap> made(new KIVMacBitmap(id));
  made->Create(w, h, 32, id);
  return made.release();
}

bool KIVMacBitmap::CopyPixelsFrom(const KIVBitmapBase& other) {
  // Size and depth must match, as nothing is scaled or converted. The result is true even when one
  // side has no pixels and nothing was copied.
  if (other.width != width || other.height != height || other.depth != depth) return false;
  if (pixels && other.pixels && width > 0 && height > 0) {
    if (other.rowBytes == rowBytes) {
      std::memcpy(pixels, other.pixels, GetDataSize(width, height, depth));
    } else {
      // The rows are padded differently, so each is copied alone and no further than its pixel
      // bytes or the shorter row.
      const size_t row = std::min<size_t>(std::min(rowBytes, other.rowBytes), size_t(width) * 4);
      for (int32_t y = 0; y < height; ++y)
        std::memcpy(pixels + ptrdiff_t(y) * rowBytes, other.pixels + ptrdiff_t(y) * other.rowBytes, row);
    }
  }
  return true;
}

void KIVMacBitmap::SetFormat(int32_t w, int32_t h, int32_t d, uint32_t id) {
  width = w;
  height = h;
  depth = d;
  rowBytes = GetRowBytesFor(w, d);
  pixelStride = 4;
  channelStep = kChannelStep;
  // Derived from `pixels`, so the new buffer must be in place before the format is set.
  firstChannel = pixels ? pixels + kRedOffset : nullptr;
  profileID = id;
}

void KIVMacBitmap::internalCreate(int32_t w, int32_t h, int32_t d, uint32_t id) {
  if (w < 1 || h < 1)
    SKLog("*** SK4 ZERO-SIZE BITMAP ERROR: KIVMacBitmap::internalCreate: called with width=%ld height=%ld\n", long(w),
          long(h));
  // Sizes past Cairo's limits or the cap are refused before anything is allocated.
  if (w > kKIVMaxBitmapSide || h > kKIVMaxBitmapSide) throw KIVException();
  const size_t bytes = GetAllocationSize(w, h, d);
  // GetRowBytesFor gives 0 for a row too long for 32 bits. The total is then 0 as well and would
  // pass the size cap, hence the separate test.
  if (bytes > kKIVMaxBitmapBytes || GetRowBytesFor(w, d) == 0) throw KIVException();
  void* memory = nullptr;
  // Stays 0 for a heap buffer; for a mapping it becomes the block's size, which FreePixels relies
  // on.
  size_t mapped = 0;
  if (bytes >= kMappedPixelBytes) {
    memory = Mappings().Take(bytes, mapped);
    if (!memory) {
      memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (memory == MAP_FAILED) throw KIVException();
      mapped = bytes;
#ifdef MADV_POPULATE_WRITE
      // Every pixel gets written: the pages made in one call cost far less than a
      // fault on each (two where a pixel's spare byte is read before it is written).
      // Kernels without it refuse, and the pages come on first touch as before.
      (void)madvise(memory, bytes, MADV_POPULATE_WRITE);
#endif
    }
  } else {
    // Heap memory is not zeroed, unlike a new mapping, so it is cleared below. A height below 1
    // needs 0 bytes; asking for at least 1 still gives a real pointer.
    if (posix_memalign(&memory, kPageSize, std::max<size_t>(bytes, 1)) != 0 || !memory) throw KIVException();
    std::memset(memory, 0, bytes);
  }
  // The old buffer goes only once the new one exists, so an exception above leaves the pixels and
  // format as they were.
  FreePixels();
  pixels = static_cast<uint8_t*>(memory);
  m_mappedBytes = mapped;
  SetFormat(w, h, d, id);
}

int KIVMacBitmap::KIVBitmapAllocatorProc(int32_t w, int32_t h, uint32_t id) {
  try {
    internalCreate(w, h, 32, id);
    // Cairo makes no surface without pixels; such a bitmap keeps its buffer until Dispose.
    cairo_surface_t* image = (w >= 1 && h >= 1) ? WrapPixels(pixels, w, h, rowBytes) : nullptr;
    if (!image) {
      SKLog("KIVMacBitmap::KIVBitmapAllocatorProc() unable to create core graphics image");
      return kKIVOutOfMemory;
    }
    m_image = image;
    return kKIVOK;
  } catch (...) {
    return kKIVOutOfMemory;
  }
}

void KIVMacBitmap::Swap(KIVBitmapBase& base) {
  KIVMacBitmap* other = dynamic_cast<KIVMacBitmap*>(&base);
  if (!other) {
    SKLog("KIVMacBitmap::Swap() called with a bitmap of another kind");
    return;
  }
  // Each field that describes the buffer has to move with it: m_mappedBytes decides how the pixels
  // are freed, and m_image points into them. Leaving one behind would free memory the wrong way or
  // draw on the other bitmap's pixels.
  std::swap(width, other->width);
  std::swap(height, other->height);
  std::swap(depth, other->depth);
  std::swap(rowBytes, other->rowBytes);
  std::swap(pixelStride, other->pixelStride);
  std::swap(channelStep, other->channelStep);
  std::swap(firstChannel, other->firstChannel);
  std::swap(pixels, other->pixels);
  std::swap(m_mappedBytes, other->m_mappedBytes);
  std::swap(profileID, other->profileID);
  std::swap(flags, other->flags);
  std::swap(m_image, other->m_image);
}

// ---- Sizes ----

int32_t KIVMacBitmap::GetRowBytesFor(int32_t w, int32_t d) const {
  const int64_t t = int64_t(std::max(w, 0)) * std::max(d, 0) / 8;
  // Rounds up to a multiple of 16, then adds 16 while the result is zero or a power of two. At 32
  // bits a width of 100 gives 400, a width of 128 gives 512 and so 528, and a width of 1 goes from
  // 16 over 32 to 48.
  int64_t a = (t + 15) & ~int64_t(15);
  while (a == 0 || (a & (a - 1)) == 0) a += 16;
  return a > INT32_MAX ? 0 : int32_t(a);
}

size_t KIVMacBitmap::GetDataSize(int32_t w, int32_t h, int32_t d) const {
  return size_t(GetRowBytesFor(w, d)) * size_t(std::max(h, 0));
}

size_t KIVMacBitmap::GetAllocationSize(int32_t w, int32_t h, int32_t d) const { return GetDataSize(w, h, d); }

size_t KIVMacBitmap::GetMemorySize() const { return GetAllocationSize(width, height, depth) + 48; }

bool KIVMacBitmap::UploadTexture(uint32_t) { return false; }

// The surface stays the bitmap's own and is valid until Dispose; callers must not destroy it.
// Marking it dirty makes Cairo drop anything it cached from the pixels before they were changed
// behind its back.
cairo_surface_t* KIVMacBitmap::GetSurface() {
  if (!m_image) return nullptr;
  // Pixels are written directly by decoders and scalers.
  cairo_surface_mark_dirty(m_image);
  return m_image;
}

// ---- Saving ----

bool KIVMacBitmap::SaveAsFile(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* path, uint32_t type,
                              const KIVSaveBitmapArgs& args) {
  // A TIFF gets a thumbnail only when a side exceeds 512, so 800 x 600 has one and 512 x 512 has
  // none; a JPEG is given one at any size. Other types pass null. When making it throws, no file
  // is written.
  std::unique_ptr<KIVBitmapBase> thumbnail;
  try {
    if (type == kKIVTIFFType && (width > 512 || height > 512))
      thumbnail.reset(NewScaledToFit(512, true));
    else if (type == kKIVJPEGType)
      thumbnail.reset(NewScaledToFit(160, true));
  } catch (...) {
    return false;
  }
  return KIVSaveBitmapAsFile(prefs, rec, this, thumbnail.get(), path, type, args) == kKIVOK;
}

// ---- Drawing into contexts ----

void KIVMacBitmap::Draw(cairo_t* context, int32_t x, int32_t y, bool flip) {
  DrawInRect(context, x, y, width, height, flip);
}

void KIVMacBitmap::DrawMasked(cairo_t* context, int32_t x, int32_t y, uint32_t low, uint32_t high, uint32_t fill,
                              bool flip) {
  DrawMaskedInRect(context, x, y, width, height, low, high, fill, flip);
}

void KIVMacBitmap::DrawInRect(cairo_t* context, int32_t x, int32_t y, int32_t w, int32_t h, bool flip) {
  cairo_surface_t* image = GetSurface();
  if (!context || !image) return;
  cairo_save(context);
  if (flip) FlipWithin(context, x, y, h);
  PaintScaled(context, image, width, height, x, y, w, h, CAIRO_FILTER_GOOD);
  cairo_restore(context);
}

void KIVMacBitmap::DrawMaskedInRect(cairo_t* context, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t low,
                                    uint32_t high, uint32_t fill, bool flip) {
  if (!context || !GetSurface()) return;
  cairo_save(context);
  if (flip) FlipWithin(context, x, y, h);
  // The fill goes down first and shows through where the copy is transparent. When no masked copy
  // can be made, the whole image is painted over it instead.
  SetSourceColour(context, fill);
  cairo_rectangle(context, x, y, w, h);
  cairo_fill(context);
  cairo_surface_t* masked = NewMaskedCopy(*this, KIVRect(0, 0, width, height), low, high);
  PaintScaled(context, masked ? masked : m_image, width, height, x, y, w, h, CAIRO_FILTER_GOOD);
  if (masked) cairo_surface_destroy(masked);
  cairo_restore(context);
}

void KIVMacBitmap::DrawRectInto(KIVBitmapBase* destination, const KIVRect& rect) {
  cairo_surface_t* image = GetSurface();
  if (!image) return;
  // Declared before the context, so it is destroyed after it: the context ends first, and the
  // flush then brings all drawing into the destination's pixels.
  SurfacePtr target(KIVWrapBitmapInSurface(destination));
  if (!target) return;
  ContextPtr cr(cairo_create(target.get()));
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return;
  cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
  PaintScaled(cr.get(), image, width, height, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
              CAIRO_FILTER_BEST);
}

int KIVMacBitmap::DrawInto(KIVBitmapBase* destination) {
  cairo_surface_t* image = GetSurface();
  SurfacePtr target(KIVWrapBitmapInSurface(destination));
  // Only a destination that cannot be drawn on gives 1. Without pixels of its own this bitmap
  // draws nothing and still returns 0.
  if (!target) return 1;
  ContextPtr cr(cairo_create(target.get()));
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return 1;
  cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
  if (image)
    PaintScaled(cr.get(), image, width, height, 0, 0, destination->width, destination->height, CAIRO_FILTER_NEAREST);
  return 0;
}

void KIVMacBitmap::DrawRects(cairo_t* context, const KIVRect& src, const KIVRect& dst, bool flip) {
  if (!SourceRectInside(*this, src, "KIVMacBitmap::DrawRects():")) return;
  if (!context || !GetSurface()) return;
  // The view starts at the part's first pixel and keeps the full row step: left 64 and top 32
  // begin 32 * rowBytes + 256 bytes in. Scaling then pads from the part's own edges and does not
  // mix in pixels from outside it.
  const int32_t sw = src.right - src.left, sh = src.bottom - src.top;
  // A view of the part, over the same pixels.
  cairo_surface_t* part = sw > 0 && sh > 0
                              ? WrapPixels(pixels + ptrdiff_t(src.top) * rowBytes + ptrdiff_t(src.left) * 4, sw, sh,
                                           rowBytes)
                              : nullptr;
  if (!part) {
    SKLog("KIVMacBitmap::DrawRects(): CGImageCreate() returned NULL");
    return;
  }
  int32_t x, y, w, h;
  KIVRectToXYWH(dst, x, y, w, h);
  cairo_save(context);
  if (flip) FlipWithin(context, x, y, h);
  PaintScaled(context, part, sw, sh, x, y, w, h, CAIRO_FILTER_GOOD);
  cairo_restore(context);
  cairo_surface_destroy(part);
}

void KIVMacBitmap::DrawRectsColorRemapped(cairo_t* context, const KIVRect& src, const KIVRect& dst, uint32_t low,
                                          uint32_t high, uint32_t fill, bool flip) {
  if (!SourceRectInside(*this, src, "KIVMacBitmap::DrawRectsColorRemapped():")) return;
  if (!context || !GetSurface()) return;
  // Made before anything is drawn, so a failure leaves the context untouched; unlike
  // DrawMaskedInRect, there is no fallback to the unmasked image.
  cairo_surface_t* masked = NewMaskedCopy(*this, src, low, high);
  if (!masked) return;
  int32_t x, y, w, h;
  KIVRectToXYWH(dst, x, y, w, h);
  cairo_save(context);
  if (flip) FlipWithin(context, x, y, h);
  SetSourceColour(context, fill);
  cairo_rectangle(context, x, y, w, h);
  cairo_fill(context);
  PaintScaled(context, masked, src.right - src.left, src.bottom - src.top, x, y, w, h, CAIRO_FILTER_GOOD);
  cairo_restore(context);
  cairo_surface_destroy(masked);
}

// ---- Text, digest, placeholder card ----

void KIVMacBitmap::DrawText(const std::string& fontName, int16_t size, uint32_t packedColour, const std::string& text,
                            int16_t x, int16_t y, int16_t w) {
  // Style 1 asks for centring, which takes effect only when x is 0, without a shadow; 255 is full
  // opacity.
  KIVMacDrawTextInBitmap(this, text, fontName, size, 1, packedColour, 255, x, y, w);
}

void KIVMacBitmap::GetPixelDigest(uint8_t out[16]) const {
  MD5Context ctx;
  MD5Init(&ctx);
  if (pixels && width > 0 && height > 0) {
    // Only the pixels count, not the padding after them, whose content is arbitrary: at a width of
    // 128, 512 bytes of each 528-byte row are hashed. The spare byte of each pixel is included.
    // Without pixels the digest is that of empty input.
    const size_t row = size_t(width) * size_t(depth / 8);
    for (int32_t y = 0; y < height; ++y) MD5Update(&ctx, pixels + ptrdiff_t(y) * rowBytes, row);
  }
  MD5Final(out, &ctx);
}

void KIVMacBitmap::DrawProxyImage(const std::string& label) {
  cairo_surface_t* image = GetSurface();
  if (!image) return;
  // Whoever makes a new photo from a bitmap must tell the card from an image.
  flags |= kKIVBitmapIsPlaceholder;
  {
    ContextPtr cr(cairo_create(image));
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return;
    // The gradient runs upwards from the bottom edge, so the lighter grey is at the bottom and the
    // darker one at the top.
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, height, 0, 0);
    cairo_pattern_add_color_stop_rgb(gradient, 0, 0.37109375, 0.37109375, 0.37109375);
    cairo_pattern_add_color_stop_rgb(gradient, 1, 0.09765625, 0.09765625, 0.09765625);
    if (cairo_pattern_status(gradient) == CAIRO_STATUS_SUCCESS)
      cairo_set_source(cr.get(), gradient);
    else
      cairo_set_source_rgb(cr.get(), 0, 0, 0);
    cairo_paint(cr.get());
    cairo_pattern_destroy(gradient);

    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    cairo_set_line_width(cr.get(), 1);
    cairo_rectangle(cr.get(), 0.5, 0.5, width - 1, height - 1);
    cairo_stroke(cr.get());

    if (cairo_surface_t* picture = ProxyPicture()) {
      // 256 units of a 512-wide card, overlapping its bottom-left corner.
      const double s = width / 512.0;
      // The picture is stretched to a square and placed partly outside the card. A card 512 wide
      // gets a side of 256, 24 past the left edge and 32 below the bottom; one 256 wide gets 128,
      // 12 and 16.
      const int pw = cairo_image_surface_get_width(picture), ph = cairo_image_surface_get_height(picture);
      const double side = 256 * s;
      cairo_save(cr.get());
      cairo_translate(cr.get(), -24 * s, height + 32 * s - side);
      cairo_scale(cr.get(), side / pw, side / ph);
      cairo_set_source_surface(cr.get(), picture, 0, 0);
      cairo_paint(cr.get());
      cairo_restore(cr.get());
    }
  }
  cairo_surface_flush(image);
  KIVDrawProxyLabel(this, label);
}

void KIVMacDrawTextInBitmap(KIVBitmapBase* bitmap, const std::string& text, const std::string& fontName, int16_t size,
                            int32_t styleFlags, uint32_t packedColour, int32_t alpha, int32_t x, int32_t y,
                            int32_t width) {
  SurfacePtr target(KIVWrapBitmapInSurface(bitmap));
  if (!target || text.empty()) return;
  // Bit 0 of the flags centres, bit 1 adds the shadow, and bits 2 and 3 go to the text style as a
  // number from 0 to 3. Flags of 7 mean centred, with shadow, style 1.
  std::unique_ptr<SKTextStyle, void (*)(SKTextStyle*)> style(
      NewTextStyle(fontName, size, uint32_t(styleFlags >> 2) & 3, packedColour, 1.0f), DeleteTextStyle);
  if (!style || !style->IsValid()) return;

  KIVRect measured;
  int32_t lines = 0;
  SKTextRendering::MeasureString(text, style.get(), width, measured, lines);
  const int32_t tw = measured.right - measured.left, th = measured.bottom - measured.top;
  if (tw <= 0 || th <= 0) return;
  // Zero stands for "no position given", so another x is kept even with the centring flag. A text
  // 80 wide in a width of 200 starts at 100 - 40 = 60.
  if ((styleFlags & 1) && x == 0) x = width / 2 - tw / 2;

  // The text goes onto a transparent scratch first, so that its shadow can be made
  // from its coverage and both can be laid down at the requested opacity.
  const bool shadow = (styleFlags & 2) != 0;
  // Leaves room for the blur, which spreads coverage by 2 pixels on each side and would otherwise
  // be cut off at the scratch's edge.
  const int32_t pad = shadow ? 4 : 0;
  const int32_t sw = tw + 2 * pad, sh = th + 2 * pad;
  SurfacePtr scratch(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh));
  if (cairo_surface_status(scratch.get()) != CAIRO_STATUS_SUCCESS) return;
  {
    ContextPtr scr(cairo_create(scratch.get()));
    SKTextRendering::RenderString(scr.get(), text, style.get(), KIVRect(pad, pad, pad + tw, pad + th),
                                  (styleFlags & 1) != 0, sh);
  }
  // The shadow code reads the scratch's memory directly, so Cairo's pending drawing must have
  // reached it.
  cairo_surface_flush(scratch.get());

  ContextPtr cr(cairo_create(target.get()));
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return;
  const double opacity = std::clamp(alpha, 0, 255) / 255.0;
  if (shadow) {
    // Takes just the alpha, the top byte of each ARGB32 word, so the shadow follows the shape of
    // the text and not its colour.
    std::vector<uint8_t> plane(size_t(sw) * sh);
    const uint8_t* data = cairo_image_surface_get_data(scratch.get());
    const int stride = cairo_image_surface_get_stride(scratch.get());
    for (int32_t yy = 0; yy < sh; ++yy)
      for (int32_t xx = 0; xx < sw; ++xx)
        plane[size_t(yy) * sw + xx] = uint8_t(reinterpret_cast<const uint32_t*>(data + ptrdiff_t(yy) * stride)[xx] >> 24);
    BlurPlane(plane, sw, sh);
    // Cairo wants A8 rows padded to its own stride, 12 bytes for a width of 10, while the blurred
    // plane is tight, so the rows are copied one by one. `maskData` must outlive the mask surface,
    // which only points at it.
    const int maskStride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, sw);
    std::vector<uint8_t> maskData(size_t(maskStride) * sh);
    for (int32_t yy = 0; yy < sh; ++yy) std::memcpy(&maskData[size_t(yy) * maskStride], &plane[size_t(yy) * sw], sw);
    cairo_surface_t* mask =
        cairo_image_surface_create_for_data(maskData.data(), CAIRO_FORMAT_A8, sw, sh, maskStride);
    if (cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS) {
      // Shadow offset 4 right and 4 down, black at a third, as the platform draws it.
      cairo_set_source_rgba(cr.get(), 0, 0, 0, opacity / 3.0);
      cairo_mask_surface(cr.get(), mask, x - pad + 4, y - pad + 4);
    }
    cairo_surface_destroy(mask);
  }
  // Painted after the shadow so that it lies on top. Taking off the padding puts the text itself
  // at x, y: with a shadow and x = 20 the scratch starts at 16.
  cairo_set_source_surface(cr.get(), scratch.get(), x - pad, y - pad);
  cairo_paint_with_alpha(cr.get(), opacity);
}

void KIVMacMeasureText(const std::string& text, const std::string& fontName, int16_t size, int32_t styleFlags,
                       int32_t width, int32_t& outWidth, int32_t& outHeight, int32_t& outLines) {
  outWidth = outHeight = outLines = 0;
  std::unique_ptr<SKTextStyle, void (*)(SKTextStyle*)> style(
      NewTextStyle(fontName, size, uint32_t(styleFlags >> 2) & 3, 0, 1.0f), DeleteTextStyle);
  // An unusable style is reported as -1 by -1 with 0 lines, which callers can tell from a text
  // that measures 0. The size never includes a shadow, whatever the flags say.
  if (!style || !style->IsValid()) {
    outWidth = outHeight = -1;
    return;
  }
  KIVRect measured;
  SKTextRendering::MeasureString(text, style.get(), width, measured, outLines);
  outWidth = measured.right - measured.left;
  outHeight = measured.bottom - measured.top;
}
