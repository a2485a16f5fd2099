/*
 * Runs image loads into new bitmaps under a shared hold of the image load gate and turns a failure
 * into an error tile. The file loaders hand RunLoad a lambda that does the actual decoding, while
 * the movie frame path takes the gate itself around a child process whose output comes back
 * through a pipe. Error tiles live in a small list, most recent first, and callers get copies. One
 * mutex guards that list and another the renderer path and the chosen frame time; neither is held
 * while a tile is drawn or a child runs.
 */
#include "KIV/KIVBitmapLoaders.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Foundation/SKLog.h"
#include "KIV/KIV.h"
#include "KIV/KIVLoadGate.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVScaling.h"
#include "KIV/KIVStatusText.h"
#include "KIV/KIVThumbnails.h"
#include "KIV/KIVInternal.h"

extern char** environ;

namespace {

// Compared by length and without the terminating zero, so the length constant must change together
// with the text.
constexpr char kRendererMarker[] = "[Stillcaster]:";
constexpr size_t kRendererMarkerLength = 14;
// Exclusive bound: a side of 32 is refused and 33 is accepted.
constexpr int32_t kMinFrameSide = 32;

std::mutex gRendererMutex;
std::string gRenderer;

// Reads exactly n bytes; false on an error or end of data.
bool ReadFully(int fd, void* buffer, size_t n) {
  auto* p = static_cast<uint8_t*>(buffer);
  while (n > 0) {
    const ssize_t got = ::read(fd, p, n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

// readlink does not terminate its result, so the string is built from the returned length. The
// last slash is dropped: "/opt/x/app" gives "/opt/x", and "/app" gives an empty text, to which the
// caller adds its own slash.
std::string ProgramFolder() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0) return std::string();
  std::string path(buffer, static_cast<size_t>(n));
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The common frame of every loader: gate, load, log, tile.
KIVMacBitmap* RunLoad(const std::string& path, uint32_t profileID, int* status, int32_t tileSize, bool tile,
                      bool quietNoThumbnail, const std::function<int(KIVBitmapBase*)>& load) {
  // The bitmap stays owned here until success, so a throw from the loader frees it and also lets
  // go of the gate; *status is then not written.
  auto bitmap = std::make_unique<KIVMacBitmap>(profileID);
  int result = kKIVOK;
  {
    ImageLoadGate::SharedHold hold(GetImageLoadGate());
    result = load(bitmap.get());
  }
  if (status) *status = result;
  if (result == kKIVOK) return bitmap.release();
  // A file without an embedded thumbnail is an ordinary answer for the thumbnail loader and is not
  // logged.
  if (!(quietNoThumbnail && result == kKIVNoThumbnail))
    SKLog("KIV failed to load '%s': %s\n", path.c_str(), KIVStatusText(result).c_str());
  bitmap.reset();
  return tile ? KIVMacCreateErrorBitmap(result, tileSize) : nullptr;
}

std::string RecordPath(KIVImageInfoRec* rec) { return rec ? rec->GetFullPath() : std::string(); }

}  // namespace

namespace {

const char* ErrorTileWords(int status) {
  return status == kKIVOutOfMemory          ? "Out\nOf\nMemory"
         : status == kKIVUnsupportedVariant ? "Unsupported\nFormat\nVariant"
                                            : "Unable to\nRender\nImage";
}

// Laying out the words takes milliseconds, and a sheet asks for a failed cell's tile
// at every redraw: each kind of tile is drawn once per width and then copied.
struct DrawnTile {
  // Matched by address, not by text, so it must be a pointer that ErrorTileWords returned.
  const char* words;
  int32_t width;
  // Shared and const: a caller can go on copying the tile after the lock is released, even if
  // another thread drops it from the list meanwhile.
  std::shared_ptr<const KIVMacBitmap> tile;
};
// At the limit the tile at the back, the one unused for longest, makes room for the new one.
constexpr size_t kDrawnTilesKept = 12;
std::mutex gDrawnTilesMutex;
std::vector<DrawnTile> gDrawnTiles;  // most recent first

std::unique_ptr<KIVMacBitmap> DrawErrorTile(const char* words, int32_t w) {
  std::unique_ptr<KIVMacBitmap> tile;
  try {
    // Size 256 gives a tile of 256 by 170, since the division rounds down.
    tile = std::make_unique<KIVMacBitmap>(w, (2 * w) / 3, 0, 0);
  } catch (...) {
    return nullptr;
  }
  tile->flags |= kKIVBitmapIsErrorTile;
  // A failure to draw the words still leaves a flagged tile to show, so only a failed allocation
  // gives null.
  try {
    KIVMacDrawTextInBitmap(tile.get(), words, "Geneva", 12, 5, 0xff000000u, 200, 0, 0, w);
  } catch (...) {
  }
  return tile;
}

// The kept drawing of the status's words at the size's width, drawn now if need be;
// null when it cannot be made.
std::shared_ptr<const KIVMacBitmap> KeptErrorTile(int status, int32_t size) {
  // Clamping comes before the lookup, so sizes 600 and 1000 share the one tile of width 512.
  const int32_t w = std::clamp<int32_t>(size, 128, 512);
  const char* words = ErrorTileWords(status);
  {
    std::lock_guard<std::mutex> hold(gDrawnTilesMutex);
    auto kept = std::find_if(gDrawnTiles.begin(), gDrawnTiles.end(),
                             [&](const DrawnTile& t) { return t.words == words && t.width == w; });
    if (kept != gDrawnTiles.end()) {
      // Moves the found tile to the front and shifts those before it back by one, which keeps the
      // list in order of last use.
      std::rotate(gDrawnTiles.begin(), kept, kept + 1);
      return gDrawnTiles.front().tile;
    }
  }
  // Drawn without the lock: a thread whose fonts are loaded does not wait for one
  // that loads them. Two threads drawing the same tile keep one of the two.
  std::shared_ptr<KIVMacBitmap> drawn = DrawErrorTile(words, w);
  if (!drawn) return nullptr;
  std::lock_guard<std::mutex> hold(gDrawnTilesMutex);
  // Another thread may have added the same tile since the lookup; removing it first prevents
  // duplicates and keeps it from costing a different tile its place.
  std::erase_if(gDrawnTiles, [&](const DrawnTile& t) { return t.words == words && t.width == w; });
  if (gDrawnTiles.size() >= kDrawnTilesKept) gDrawnTiles.pop_back();
  gDrawnTiles.insert(gDrawnTiles.begin(), DrawnTile{words, w, drawn});
  return drawn;
}

}  // namespace

KIVMacBitmap* KIVMacCreateErrorBitmap(int status, int32_t size) {
  const std::shared_ptr<const KIVMacBitmap> tile = KeptErrorTile(status, size);
  if (!tile) return nullptr;
  // The caller owns and may draw on its tile: it gets a copy.
  try {
    return new KIVMacBitmap(*tile);
  } catch (...) {
    return nullptr;
  }
}

void KIVMacPrepareErrorBitmap(int status, int32_t size) { KeptErrorTile(status, size); }

KIVMacBitmap* KIVMacLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, bool loadFlag, uint32_t profileID, int* status) {
  return RunLoad(RecordPath(rec), profileID, status, 256, true, false,
                 [&](KIVBitmapBase* b) { return KIVLoadFileAsBitmap(prefs, rec, b, loadFlag); });
}

KIVMacBitmap* KIVMacLoadImageScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, int32_t size, bool loadFlag,
                                    uint32_t profileID, int* status) {
  return RunLoad(RecordPath(rec), profileID, status, size, true, false,
                 [&](KIVBitmapBase* b) { return KIVLoadFileScaled(prefs, rec, b, size, loadFlag); });
}

KIVMacBitmap* KIVMacLoadThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, int32_t size, uint32_t profileID,
                                  int* status) {
  KIVMacBitmap* bitmap = RunLoad(RecordPath(rec), profileID, status, size, false, true,
                                 [&](KIVBitmapBase* b) { return KIVLoadFileThumbnail(prefs, rec, b, size); });
  // The flag is set after RunLoad because the loader fills the bitmap there; this call asks for no
  // tile, so a failure arrives as null.
  if (bitmap) bitmap->flags |= kKIVBitmapIsSRGB;
  return bitmap;
}

KIVMacBitmap* KIVMacLoadHighQualityThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, int32_t size, uint32_t profileID,
                                             int* status) {
  return RunLoad(RecordPath(rec), profileID, status, size, true, false,
                 [&](KIVBitmapBase* b) { return KIVLoadFileHighQualityThumbnail(prefs, rec, b, size); });
}

KIVMacBitmap* KIVMacLoadJPEGFile(const char* path, int32_t size, uint32_t profileID, int* status) {
  return RunLoad(path ? path : "", profileID, status, size, true, false, [&](KIVBitmapBase* b) {
    // The JPEG module's decoder; without the modules no file is read.
    KIVPluginProcs jpeg;
    // The procedure table is fetched on each call and the decoder pointer tested before use, so a
    // missing module becomes a status instead of a call through null.
    if (!kiv_internal::JPEGModuleProcs(&jpeg) || !jpeg.LoadFileAtSize) return int(kKIVUnsupportedFile);
    return jpeg.LoadFileAtSize(path, 0, 0, b, size);
  });
}

KIVMacBitmap* KIVMacLoadImageFromPath(const char* path, uint32_t profileID, int* status) {
  int local = kKIVOK;
  // The steps below test *out, so a caller that passes null still needs a real variable behind it.
  int* out = status ? status : &local;
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  uint32_t type = kKIVUnknownType;
  *out = KIVGetType(&prefs, path, &type, false, true);
  if (*out != kKIVOK) return nullptr;
  KIVImageInfoRec* rec = nullptr;
  *out = KIVGetDescription(&prefs, path, type, &rec);
  KIVMacBitmap* result = nullptr;
  if (*out == kKIVOK) *out = KIVGetImageInfo(&prefs, rec, 1);
  if (*out == kKIVOK) result = KIVMacLoadImage(&prefs, rec, true, profileID, out);
  // Closed only after the load, which reads through the record, and also when the info step failed
  // after the description had made one.
  if (rec) KIVCloseImage(&rec);
  return result;
}

KIVMacBitmap* KIVMacNewScaledBitmap(KIVBitmapBase* source, int32_t width, int32_t height, int32_t,
                                    bool highQuality) {
  // The result is 32 bits deep whatever depth the caller names. If the scaler throws, the bitmap
  // is freed on the way out.
  auto bitmap = std::make_unique<KIVMacBitmap>(width, height, 32, source ? source->profileID : 0);
  if (source) {
    if (highQuality) KIVScaleBitmapHighQuality(source, bitmap.get());
    else KIVScaleBitmap(source, bitmap.get());
  }
  return bitmap.release();
}

int KIVReadVideoFrame(int fd, KIVMacBitmap* bitmap) {
  if (fd < 0 || !bitmap) return kKIVFileError;
  char marker[kRendererMarkerLength];
  if (!ReadFully(fd, marker, sizeof(marker)) || std::memcmp(marker, kRendererMarker, kRendererMarkerLength) != 0)
    return kKIVFileError;
  // Read as native integers, since the child runs on the same machine; the first one is skipped.
  int32_t header[3];
  if (!ReadFully(fd, header, sizeof(header))) return kKIVFileError;
  const int64_t width = header[1], height = header[2];
  if (width <= kMinFrameSide || height <= kMinFrameSide || width > kKIVMaxBitmapSide || height > kKIVMaxBitmapSide)
    return kKIVFileError;
  // Computed in 64 bits: two sides of 32767 need 4294705156 bytes, too many for a signed 32-bit
  // integer though still just under the byte cap.
  const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
  if (bytes > kKIVMaxBitmapBytes) return kKIVFileError;
  try {
    bitmap->internalCreate(static_cast<int32_t>(width), static_cast<int32_t>(height), 32, 0);
  } catch (...) {
    return kKIVFileError;
  }
  std::vector<uint8_t> buffer;
  try {
    buffer.resize(static_cast<size_t>(bytes));
  } catch (...) {
    return kKIVFileError;
  }
  if (!ReadFully(fd, buffer.data(), buffer.size())) return kKIVFileError;
  // The pipe's byte order is X, R, G, B; the bitmap's is its own.
  const uint8_t* s = buffer.data();
  const int ch = bitmap->channelStep;
  for (int64_t y = 0; y < height; ++y) {
    // Each row starts again from rowBytes because bitmap rows may be padded, whereas the pipe's
    // rows follow each other without gaps.
    uint8_t* p = bitmap->firstChannel + y * bitmap->rowBytes;
    for (int64_t x = 0; x < width; ++x, s += 4, p += bitmap->pixelStride) {
      // s[0] is the unused byte and is not copied. The step may be negative: where blue has the
      // lowest address, green lies one byte below red.
      p[0] = s[1];
      p[ch] = s[2];
      p[2 * ch] = s[3];
    }
  }
  return kKIVOK;
}

void KIVSetVideoFrameRenderer(const std::string& executable) {
  std::lock_guard<std::mutex> hold(gRendererMutex);
  gRenderer = executable;
}

std::string KIVGetVideoFrameRenderer() {
  {
    std::lock_guard<std::mutex> hold(gRendererMutex);
    if (!gRenderer.empty()) return gRenderer;
  }
  return ProgramFolder() + "/skarda-stillcaster";
}

namespace {

struct VideoFrameChoice {
  std::string path;
  int64_t value = 0;
  int32_t scale = 0;
} gVideoFrameChoice;  // guarded by gRendererMutex

}  // namespace

void KIVSetVideoFrameChoice(const std::string& path, int64_t value, int32_t scale) {
  std::lock_guard<std::mutex> hold(gRendererMutex);
  // There is one slot, so a new choice replaces the old one even for a different movie, and a
  // scale of zero or less empties it.
  gVideoFrameChoice = scale > 0 ? VideoFrameChoice{path, value, scale} : VideoFrameChoice{};
}

KIVMacBitmap* KIVMacRenderVideoFrame(KIVPrefs*, KIVImageInfoRec* rec, uint32_t profileID, int* status) {
  auto bitmap = std::make_unique<KIVMacBitmap>(profileID);
  int result = kKIVFileError;
  const std::string path = RecordPath(rec);
  {
    ImageLoadGate::SharedHold hold(GetImageLoadGate());
    int fds[2];
    if (rec && ::pipe2(fds, O_CLOEXEC) == 0) {
      // Must come before the lock below: this call takes gRendererMutex itself, and a std::mutex
      // cannot be locked twice by one thread.
      const std::string tool = KIVGetVideoFrameRenderer();
      int64_t frameValue = rec->movieFrameTime.value;
      int32_t frameScale = rec->movieFrameTime.scale;
      {
        std::lock_guard<std::mutex> choice(gRendererMutex);
        if (gVideoFrameChoice.scale > 0 && gVideoFrameChoice.path == path)
          frameValue = gVideoFrameChoice.value, frameScale = gVideoFrameChoice.scale;
      }
      const std::string value = std::to_string(frameValue);
      const std::string scale = std::to_string(frameScale);
      // The array only borrows these strings' characters, so the strings must live until
      // posix_spawn returns.
      std::vector<char*> argv = {const_cast<char*>(tool.c_str()), const_cast<char*>(path.c_str()),
                                 const_cast<char*>(value.c_str()), const_cast<char*>(scale.c_str()), nullptr};
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      // The copy on standard output stays open in the child, while the pipe's own descriptors
      // close on exec.
      posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
      pid_t child = -1;
      const int spawned = posix_spawn(&child, tool.c_str(), &actions, nullptr, argv.data(), environ);
      posix_spawn_file_actions_destroy(&actions);
      ::close(fds[1]);
      // The parent's write end is already closed here; left open, it would keep the read from ever
      // seeing the end of data when the child stops early.
      if (spawned == 0) result = KIVReadVideoFrame(fds[0], bitmap.get());
      ::close(fds[0]);
      if (spawned == 0) {
        int childStatus = 0;
        // Collects the child so that it does not remain as a zombie. The read end is closed first,
        // so a child still writing after a refused header gets an error instead of blocking on a
        // full pipe while this waits for it.
        while (::waitpid(child, &childStatus, 0) < 0 && errno == EINTR) {
        }
      }
    }
  }
  if (status) *status = result;
  if (result == kKIVOK) return bitmap.release();
  SKLog("KIV failed to render '%s': %s\n", path.c_str(), KIVStatusText(result).c_str());
  bitmap.reset();
  return KIVMacCreateErrorBitmap(result, 256);
}
