// The 1/8 decode of a 24-MP JPEG without restart markers (4:2:2 and 4:2:0, camera
// quality): libjpeg-turbo's own, the DC decode on one thread in one share, and the
// program's choice (the DC decode on the free cores).
#include <benchmark/benchmark.h>

#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVStatusText.h"

namespace {

// Texture over gradients: about the bytes a camera's 24 MP at quality 95 gives.
std::string Make24MP(int lumaV) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The error handler has to be in place before jpeg_create_compress(), which already reports its
  // own failures through it.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  // A null buffer of size 0 makes libjpeg allocate the memory and enlarge it as needed; the caller
  // then owns it and frees it after the copy into `out`.
  jpeg_mem_dest(&c, &mem, &memSize);
  c.image_width = 6000;
  c.image_height = 4000;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  // Set after jpeg_set_defaults(), which would overwrite these factors. Chroma stays at 1 x 1, so
  // luma 2 x 1 gives 4:2:2 and 2 x 2 gives 4:2:0.
  c.comp_info[0].h_samp_factor = 2;
  c.comp_info[0].v_samp_factor = lumaV;
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(6000 * 3);
  uint32_t seed = 7;
  while (c.next_scanline < c.image_height) {
    const int y = int(c.next_scanline);
    for (int x = 0; x < 6000; ++x) {
      seed = seed * 1103515245u + 12345u;
      // Four bits of the generator give a noise of -8 to 7, and the fixed seed repeats the same
      // picture in every run.
      const int noise = int((seed >> 16) & 15) - 8;
      // The three channels share the noise but differ in the slope down the picture. At x = 300, y
      // = 80 the checker term is 0 and the values before noise are 70, 63 and 60. The largest sum
      // is 127 + 60 + 7 = 194, so the clamp only acts below 0.
      for (int k = 0; k < 3; ++k)
        row[size_t(x) * 3 + size_t(k)] =
            uint8_t(std::clamp(((x / 3 + y / (k + 2)) % 256) / 2 + ((x / 50 + y / 40) & 1) * 60 + noise, 0, 255));
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string out(reinterpret_cast<char*>(mem), memSize);
  std::free(mem);
  return out;
}

const std::string& Photo(int lumaV) {
  // The first call makes both photos, whichever is asked for. The benchmarks call this before
  // their loops, which keeps the encoding out of the times.
  static const std::string s422 = Make24MP(1), s420 = Make24MP(2);
  return lumaV == 1 ? s422 : s420;
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

void BM_LibraryEighth(benchmark::State& state) {
  const std::string& j = Photo(int(state.range(0)));
  for (auto _ : state) {
    // A new bitmap each round keeps a decode from reusing the memory of the one before.
    KIVMacBitmap b;
    if (KIVJPEGDecodeWhole(Bytes(j), j.size(), &b, -1) != kKIVOK) state.SkipWithError("library decode failed");
  }
  // Counts compressed bytes, so the three decoders' rates compare for the same photo.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(j.size()));
}

void BM_DCEighthOneShare(benchmark::State& state) {
  const std::string& j = Photo(int(state.range(0)));
  for (auto _ : state) {
    KIVMacBitmap b;
    // The last argument holds the decode to one share. Success here is a true result, not a kKIVOK
    // status as in the other two.
    if (!KIVJPEGDecodeEighth(Bytes(j), j.size(), &b, -1, 1)) state.SkipWithError("DC decode refused");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(j.size()));
}

void BM_ProgramEighth(benchmark::State& state) {
  const std::string& j = Photo(int(state.range(0)));
  for (auto _ : state) {
    KIVMacBitmap b;
    if (DecompressJPEG(Bytes(j), j.size(), &b, -1) != kKIVOK) state.SkipWithError("decode failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(j.size()));
}

}  // namespace

// 1: 4:2:2, 2: 4:2:0.
BENCHMARK(BM_LibraryEighth)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DCEighthOneShare)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
// With the work spread over several cores, only real time shows the gain.
BENCHMARK(BM_ProgramEighth)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
