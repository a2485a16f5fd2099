// 256-pixel thumbnails of a camera JPEG three ways: the library's thumbnail call
// (type, description, deep read and the module's loader), the embedded preview alone,
// and a full-size decode resampled down.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchLibrary.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "Foundation/SKTextRendering.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/KIVBitmapLoaders.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVScaling.h"
#include "KIV/KIVThumbnails.h"

namespace {

// Times several ways to a small picture of one camera JPEG, and the drawing of an error tile. The
// library routes need LibraryReady to succeed before OpenRecord, and whoever receives a record
// must release it with KIVCloseImage. BM_LibraryThumbnail opens its record inside the loop and so
// pays for the reading on each pass, while BM_EmbeddedPreview opens one record beforehand and
// times the preview load alone. A failed step ends the benchmark with SkipWithError.
constexpr int32_t kThumbnailSize = 256;

// $SK_TESTDATA's copy, else the shared folder beside the source tree; empty when absent.
std::string CameraJPEG() {
  const std::string relative = "jpeg/exif/Canon_EOS_350D.jpg";
  std::filesystem::path path;
  // A variable that is set but empty counts as unset.
  if (const char* base = std::getenv("SK_TESTDATA"); base && *base) {
    path = std::filesystem::path(base) / relative;
  } else {
    // Two steps up lead from this source file to the folder that holds bench, so the path does not
    // depend on the working directory when the compiler was given an absolute file name.
    const std::filesystem::path sourceDir = std::filesystem::path(__FILE__).parent_path().parent_path();
    path = sourceDir / "../shared/testdata" / relative;
  }
  // With an error code, a path that cannot be examined counts as absent instead of throwing.
  std::error_code ec;
  return std::filesystem::exists(path, ec) ? path.string() : std::string();
}

bool LibraryReady() {
  // The static makes the library start once for all callers. A failure is remembered too and is
  // not retried.
  static const bool ready = benchlib::StartLibrary() == 0;
  return ready;
}

// A described and deeply read record of the file, or null.
KIVImageInfoRec* OpenRecord(KIVPrefs& prefs, const std::string& path) {
  uint32_t type = 0;
  if (KIVGetType(&prefs, path.c_str(), &type, false, true) != 0) return nullptr;
  KIVImageInfoRec* rec = nullptr;
  if (KIVGetDescription(&prefs, path.c_str(), type, &rec) != 0 || !rec) return nullptr;
  // By now the record exists, so a failed deep read has to close it before returning null.
  if (KIVGetImageInfo(&prefs, rec, 1) != 0) {
    KIVCloseImage(&rec);
    return nullptr;
  }
  return rec;
}

void BM_LibraryThumbnail(benchmark::State& state) {
  const std::string path = CameraJPEG();
  if (path.empty()) return state.SkipWithError("camera JPEG not found (set SK_TESTDATA)");
  if (!LibraryReady()) return state.SkipWithError("KIVInit failed");
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  for (auto _ : state) {
    KIVImageInfoRec* rec = OpenRecord(prefs, path);
    if (!rec) return state.SkipWithError("cannot read the image info");
    KIVMacBitmap bitmap;
    const int status = KIVLoadFileThumbnail(&prefs, rec, &bitmap, kThumbnailSize);
    // Closed before the status is looked at, so that the early return below does not leak the
    // record.
    KIVCloseImage(&rec);
    if (status != 0) return state.SkipWithError("thumbnail load failed");
    benchmark::DoNotOptimize(bitmap.pixels);
  }
}

void BM_EmbeddedPreview(benchmark::State& state) {
  const std::string path = CameraJPEG();
  if (path.empty()) return state.SkipWithError("camera JPEG not found (set SK_TESTDATA)");
  if (!LibraryReady()) return state.SkipWithError("KIVInit failed");
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  KIVImageInfoRec* rec = OpenRecord(prefs, path);
  if (!rec) return state.SkipWithError("cannot read the image info");
  for (auto _ : state) {
    KIVMacBitmap bitmap;
    if (KIVPluginLoadEmbeddedJPEG(&prefs, rec, &bitmap, kThumbnailSize) != 0) {
      state.SkipWithError("embedded preview load failed");
      // Leaves the loop instead of returning, so that the record is still closed below.
      break;
    }
    benchmark::DoNotOptimize(bitmap.pixels);
  }
  KIVCloseImage(&rec);
}

void BM_FullDecodeAndScale(benchmark::State& state) {
  const std::string path = CameraJPEG();
  if (path.empty()) return state.SkipWithError("camera JPEG not found (set SK_TESTDATA)");
  for (auto _ : state) {
    KIVMacBitmap full;
    if (KIVBasicJPEGLoadImage(path.c_str(), 0, 0, &full, 0) != 0) return state.SkipWithError("decode failed");
    int32_t w = full.width, h = full.height;
    // Turns the decoded size in w and h into the thumbnail's size, which the bitmap below is then
    // created with.
    KIVFitSize(w, h, kThumbnailSize);
    KIVMacBitmap thumbnail(w, h, 32, 0u);
    if (KIVScaleBitmapHighQuality(&full, &thumbnail) != 0) return state.SkipWithError("scale failed");
    benchmark::DoNotOptimize(thumbnail.pixels);
  }
}

}  // namespace

// The error tile a cell shows for a file with no picture: its words drawn anew.
void BM_ErrorTile(benchmark::State& state) {
  // Loaded ahead of the loop, so the tile times leave out the cost of reading fonts.
  SKTextRendering::LoadFonts();
  for (auto _ : state) {
    KIVMacBitmap* tile = KIVMacCreateErrorBitmap(5, int32_t(state.range(0)));
    if (!tile) return state.SkipWithError("no tile");
    benchmark::DoNotOptimize(tile->pixels);
    // The caller owns the tile; without this each pass would leak one.
    delete tile;
  }
}

BENCHMARK(BM_LibraryThumbnail)->Unit(benchmark::kMillisecond);
// The two arguments are the tile sizes, which the benchmark reads through state.range(0).
BENCHMARK(BM_ErrorTile)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmbeddedPreview)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullDecodeAndScale)->Unit(benchmark::kMillisecond);
