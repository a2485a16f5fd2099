#include "KIV/Formats/KIVSystemRaw.h"

#include <fcntl.h>
#include <libraw/libraw.h>
#include <strings.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <boost/thread/recursive_mutex.hpp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <streambuf>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Foundation/SKLog.h"
#include "Foundation/VTFileIO.h"
#include "KIV/CColorManagement.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/Formats/KIVRawOpen.h"
#include "KIV/KIVBitmapBase.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVScaling.h"
#include "KIV/KIVStatusText.h"
#include "Settings/PreferencesNative.h"

namespace {

// Process-wide state, alive until exit. The cache locks are taken alone and never
// around a LibRaw call.
std::recursive_mutex& VersionLock() {
  static std::recursive_mutex lock;
  return lock;
}
std::recursive_mutex& SizeCacheLock() {
  static std::recursive_mutex lock;
  return lock;
}
std::recursive_mutex& BlacklistLock() {
  static std::recursive_mutex lock;
  return lock;
}

std::unordered_map<std::string, std::pair<int32_t, int32_t>>& SizeCache() {
  static std::unordered_map<std::string, std::pair<int32_t, int32_t>> cache(100);
  return cache;
}
std::unordered_map<std::string, uint8_t>& Blacklist() {
  static std::unordered_map<std::string, uint8_t> blacklist(100);
  return blacklist;
}

bool gVersionLookedUp = false;
bool gDecoderPresent = false;
uint16_t gVersion = 0;

using namespace kivraw;

// A file cut off before its sensor data, told without LibRaw's parse of the whole
// header: the open's checks ask for a bit of data per sensor pixel, and the image
// the header describes has at most twice the sensor's pixels (Fuji's turned sensors).
bool TooShortForImage(int64_t fileSize, int32_t imageW, int32_t imageH) {
  if (imageW <= 0 || imageH <= 0) return false;
  return uint64_t(fileSize) * 8 * 2 < uint64_t(imageW) * uint64_t(imageH);
}

// A file cut off before the sensor data that the modules' own parse found, which
// the open's sanity checks refuse as a file fault.
bool EndsBeforeSensorData(int64_t fileSize, uint32_t dataOffset) {
  return dataOffset && int64_t(dataOffset) >= fileSize;
}

// LibRaw copies texts of some headers into fixed buffers unchecked (a Hasselblad
// model, for one), and a damaged file then aborts the process it runs in. Headers are
// therefore parsed first in skarda-raw-probe, a small program beside this one: a
// file that kills it fails alone, as damaged. A fork of this process would not do:
// its other threads may hold a lock (the allocator's) that the child then waits on
// for ever. The programs are started once and kept, one per thread that probes at a
// time, so a probe costs a message, not a start.
struct ProbeProgram {
  pid_t pid = -1;
  int socket = -1;
};

std::mutex& ProbeProgramsLock() {
  static std::mutex lock;
  return lock;
}
// Left to the end: the programs end when this process's end closes their sockets.
std::vector<ProbeProgram>& IdleProbePrograms() {
  static auto* idle = new std::vector<ProbeProgram>;
  return *idle;
}
constexpr size_t kMaxIdleProbePrograms = 16;

std::string ProbeProgramPath() {
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return std::string();
  std::string path(exe, size_t(n));
  path.erase(path.rfind('/') + 1);
  return path + "skarda-raw-probe";
}

// Its socket's end tells it to end.
void EndProbeProgram(ProbeProgram& program) {
  ::close(program.socket);
  int status = 0;
  while (::waitpid(program.pid, &status, 0) < 0 && errno == EINTR) {
  }
  program = ProbeProgram();
}

bool StartProbeProgram(ProbeProgram* program) {
  static const std::string path = ProbeProgramPath();
  int pair[2];
  if (path.empty() || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
  posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
  // What LibRaw or a fortified abort prints is this program's to say in words.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pair[1]);
  if (spawned != 0) {
    ::close(pair[0]);
    VTFileNoteOutsideFault();
    static std::once_flag told;
    std::call_once(told, [&] {
      SKLog("The raw header reader %s could not be started (%s): raw headers are read in this program",
            path.c_str(), std::strerror(spawned));
    });
    return false;
  }
  program->pid = pid;
  program->socket = pair[0];
  return true;
}

bool SendAll(int socket, const void* data, size_t size) {
  const char* from = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t put = ::send(socket, from, size, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    from += put;
    size -= size_t(put);
  }
  return true;
}

// Waits for the program's answer until the budget is spent (a cancel too), with a
// few seconds more for a loaded machine; false when none came whole.
bool ReadAnswer(int fd, const Budget& budget, ProbeAnswer* answer) {
  char* into = reinterpret_cast<char*>(answer);
  size_t got = 0;
  std::chrono::steady_clock::time_point graceEnd{};
  while (got < sizeof *answer) {
    if (budget.Spent()) {
      const auto now = std::chrono::steady_clock::now();
      if (graceEnd == std::chrono::steady_clock::time_point{}) graceEnd = now + std::chrono::seconds(5);
      if (now >= graceEnd || budget.epoch != gCancelEpoch.load()) return false;
    }
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, 100);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    const ssize_t n = ::read(fd, into + got, sizeof *answer - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += size_t(n);
  }
  return true;
}

Outcome ProbeApart(Budget& budget, const std::string& path, int32_t declaredW, int32_t declaredH, int32_t* width,
                   int32_t* height) {
  ProbeProgram program;
  {
    std::lock_guard<std::mutex> hold(ProbeProgramsLock());
    if (!IdleProbePrograms().empty()) {
      program = IdleProbePrograms().back();
      IdleProbePrograms().pop_back();
    }
  }
  if (program.pid < 0 && !StartProbeProgram(&program)) return Probe(budget, path, declaredW, declaredH, width, height);
  budget.Start();
  ProbeRequest request;
  request.budgetMilliseconds = gBudgetMilliseconds.load();
  request.declaredW = declaredW;
  request.declaredH = declaredH;
  request.pathBytes = uint32_t(std::min<size_t>(path.size(), kMaxProbePathBytes));
  ProbeAnswer answer;
  const bool answered = request.pathBytes == path.size() && SendAll(program.socket, &request, sizeof request) &&
                        SendAll(program.socket, path.data(), path.size()) &&
                        ReadAnswer(program.socket, budget, &answer);
  if (!answered) {
    ::close(program.socket);
    ::kill(program.pid, SIGKILL);
    int status = 0;
    while (::waitpid(program.pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL)
      SKLog("LibRaw stopped on the header of %s (signal %d): the file is damaged", path.c_str(), WTERMSIG(status));
    else {
      // A loaded machine may be the cause as well as the file.
      VTFileNoteOutsideFault();
      SKLog("LibRaw gave no answer on %s in its time: the file is taken as damaged", path.c_str());
    }
    return Outcome::kFileFault;
  }
  {
    std::lock_guard<std::mutex> hold(ProbeProgramsLock());
    if (IdleProbePrograms().size() < kMaxIdleProbePrograms) {
      IdleProbePrograms().push_back(program);
      program = ProbeProgram();
    }
  }
  if (program.pid > 0) EndProbeProgram(program);
  if (answer.outcome < int32_t(Outcome::kDecodes) || answer.outcome > int32_t(Outcome::kFileFault))
    return Outcome::kFileFault;
  *width = answer.width;
  *height = answer.height;
  return Outcome(answer.outcome);
}

// LibRaw's processed picture into a new bitmap of its size, in the bitmap's own
// channel layout. False when the picture is not 8-bit grey or RGB, or the bitmap
// cannot be made (left as it was) or filled (disposed).

bool DecodeInto(LibRaw& raw, KIVBitmapBase* bitmap) {
  int w = 0, h = 0, colors = 0, bps = 0;
  raw.get_mem_image_format(&w, &h, &colors, &bps);
  if (bps != 8 || (colors != 1 && colors != 3) || w <= 0 || h <= 0) return false;
  if (bitmap->CreateNoThrow(w, h, 24, bitmap->profileID) != kKIVOK) return false;
  if (bitmap->pixelStride != 4 || bitmap->rowBytes < 4 * w) {
    bitmap->Dispose();
    return false;
  }
  // LibRaw packs each row at the start of the bitmap's row; widening right to left
  // never overwrites a packed pixel not yet read.
  if (raw.copy_mem_image(bitmap->pixels, bitmap->rowBytes, 0) != LIBRAW_SUCCESS) {
    bitmap->Dispose();
    return false;
  }
  const ptrdiff_t first = bitmap->firstChannel - bitmap->pixels;
  const ptrdiff_t step = bitmap->channelStep;
  const ptrdiff_t unused = (first + 3 * step + 4) % 4;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = bitmap->pixels + ptrdiff_t(y) * bitmap->rowBytes;
    for (int x = w - 1; x >= 0; --x) {
      uint8_t r, g, b;
      if (colors == 3) {
        r = row[3 * x];
        g = row[3 * x + 1];
        b = row[3 * x + 2];
      } else {
        r = g = b = row[x];
      }
      uint8_t* px = row + 4 * ptrdiff_t(x);
      px[first] = r;
      px[first + step] = g;
      px[first + 2 * step] = b;
      px[unused] = 0;
    }
  }
  return true;
}

// The window of `source` into a new bitmap of the window's size.
bool CopyWindow(const KIVBitmapBase& source, const Window& w, KIVBitmapBase* destination) {
  if (destination->CreateNoThrow(w.width, w.height, 24, destination->profileID) != kKIVOK) return false;
  for (int32_t y = 0; y < w.height; ++y) {
    const uint8_t* from = source.pixels + ptrdiff_t(w.top + y) * source.rowBytes + ptrdiff_t(w.left) * 4;
    std::memcpy(destination->pixels + ptrdiff_t(y) * destination->rowBytes, from, size_t(w.width) * 4);
  }
  return true;
}

// LibRaw gives sRGB; the rest of the program reads a bitmap in the image's own
// profile, so the pixels go there when it is another one.
void ToImageProfile(KIVImageInfoRec* rec, KIVBitmapBase* bitmap) {
  if (rec->profileKind == 2) return;
  uint8_t* data = nullptr;
  bool owned = false;
  cmsHPROFILE image = CColorManagement::OpenImageProfile(rec, &data, &owned);
  if (image) {
    cmsHPROFILE srgb = CColorManagement::OpenBuiltInProfile(2);
    if (srgb) KIVTranslateBitmapBits(bitmap, srgb, image, 0);
    CColorManagement::CloseProfile(srgb);
  }
  CColorManagement::CloseImageProfile(image, data, owned);
}

bool Decode(Budget& budget, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize) {
  const std::string path = rec->GetFullPath();
  {
    // The header's parse is tried apart first: this process opens only a file whose
    // parse a child survived.
    Budget vetting = budget;
    int32_t w = 0, h = 0;
    if (ProbeApart(vetting, path, rec->imageWidth, rec->imageHeight, &w, &h) != Outcome::kDecodes) return false;
  }
  DecoderLease raw(budget);
  SetOutput(*raw, false);
  if (Open(*raw, path) != LIBRAW_SUCCESS) return false;
  int32_t fullW = 0, fullH = 0;
  if (!OutputSize(*raw, &fullW, &fullH)) return false;
  const Window camera = CameraWindow(fullW, fullH, rec->imageWidth, rec->imageHeight);
  int32_t outW = camera.width, outH = camera.height;
  if (targetSize > 0) KIVFitSize(outW, outH, targetSize);
  const bool bayer = raw->imgdata.idata.filters != 0;
  const bool half = targetSize > 0 && bayer && camera.width / 2 >= outW && camera.height / 2 >= outH;

  raw->recycle();
  SetOutput(*raw, half);
  if (Open(*raw, path) != LIBRAW_SUCCESS || raw->unpack() != LIBRAW_SUCCESS ||
      raw->dcraw_process() != LIBRAW_SUCCESS)
    return false;
  int w = 0, h = 0, colors = 0, bps = 0;
  raw->get_mem_image_format(&w, &h, &colors, &bps);
  if (w <= 0 || h <= 0) return false;
  // The camera window in the decoded picture's own scale (half size, or not).
  Window window = camera;
  if (w != fullW || h != fullH) {
    window.left = int32_t(int64_t(camera.left) * w / fullW);
    window.top = int32_t(int64_t(camera.top) * h / fullH);
    window.width = std::max<int32_t>(1, std::min<int32_t>(w - window.left, int32_t(int64_t(camera.width) * w / fullW)));
    window.height =
        std::max<int32_t>(1, std::min<int32_t>(h - window.top, int32_t(int64_t(camera.height) * h / fullH)));
  }
  const bool whole = window.left == 0 && window.top == 0 && window.width == w && window.height == h;

  if (whole && w == outW && h == outH) return DecodeInto(*raw, bitmap);

  std::unique_ptr<KIVBitmapBase> decoded(bitmap->NewEmpty());
  if (!decoded || !DecodeInto(*raw, decoded.get())) return false;
  raw->recycle();  // its buffers are not needed for the crop and scale
  if (!whole) {
    std::unique_ptr<KIVBitmapBase> cropped(bitmap->NewEmpty());
    if (!cropped || !CopyWindow(*decoded, window, cropped.get())) return false;
    decoded = std::move(cropped);
  }
  if (bitmap->CreateNoThrow(outW, outH, 24, bitmap->profileID) != kKIVOK) return false;
  const bool done = decoded->width == outW && decoded->height == outH ? bitmap->CopyPixelsFrom(*decoded)
                                                                      : KIVScaleBitmap(decoded.get(), bitmap) == kKIVOK;
  if (!done) bitmap->Dispose();
  return done;
}

struct MakerRow {
  const char* uti;
  const char* maker;
};

// Makers as LibRaw's camera list spells them.
constexpr MakerRow kMakers[] = {
    {"com.adobe.raw-image", "Adobe"},          {"com.canon.crw-raw-image", "Canon"},
    {"com.canon.cr2-raw-image", "Canon"},      {"com.canon.tif-raw-image", "Canon"},
    {"com.epson.raw-image", "Epson"},          {"com.fuji.raw-image", "FujiFilm"},
    {"com.leafamerica.raw-image", "Leaf"},     {"com.leica.raw-image", "Leica"},
    {"com.nikon.raw-image", "Nikon"},          {"com.nikon.nrw-raw-image", "Nikon"},
    {"com.olympus.raw-image", "Olympus"},      {"com.olympus.or-raw-image", "Olympus"},
    {"com.panasonic.raw-image", "Panasonic"},  {"com.panasonic.rw2-raw-image", "Panasonic"},
    {"com.pentax.raw-image", "Pentax"},        {"com.phaseone.raw-image", "PhaseOne"},
    {"com.samsung.raw-image", "Samsung"},      {"com.sinar.raw-image", "Sinar"},
    {"com.sony.raw-image", "Sony"},            {"com.sony.arw-raw-image", "Sony"},
};

}  // namespace

void KIVMacRawSetDecodeBudget(std::chrono::milliseconds budget) { gBudgetMilliseconds = budget.count(); }

void KIVMacRawCancelDecodes() { ++gCancelEpoch; }

uint16_t KIVMacRawPackVersion(long major, long minor, long patch) {
  return uint16_t(((major * 256) & 0xFFFF) | ((minor & 0xF) * 16) | (patch & 0xF));
}

uint16_t KIVMacRawVersionFromNumbers(uint32_t numericVersion, const char* shortVersion) {
  if (numericVersion >> 16) return uint16_t(numericVersion >> 16);
  long major = 1, minor = 5, patch = 3;
  if (shortVersion && std::sscanf(shortVersion, "%ld.%ld.%ld", &major, &minor, &patch) != 3) {
    major = 1, minor = 5, patch = 3;
    if (std::sscanf(shortVersion, "%ld.%ld", &major, &minor) != 2) {
      major = 1, minor = 5;
      std::sscanf(shortVersion, "%ld", &major);
    }
  }
  return KIVMacRawPackVersion(major, minor, patch);
}

bool KIVMacRawCheckImageIOVersion() {
  std::lock_guard<std::recursive_mutex> hold(VersionLock());
  if (gVersionLookedUp) return gDecoderPresent;
  // Linked in, so always present; its version text is "major.minor.patch-Release".
  gDecoderPresent = true;
  gVersion = KIVMacRawVersionFromNumbers(0, LibRaw::version());
  gVersionLookedUp = true;
  return true;
}

uint16_t KIVMacRawImageIOVersion() {
  std::lock_guard<std::recursive_mutex> hold(VersionLock());
  return gVersion;
}

bool KIVMacRawCanDecode() { return KIVMacRawCheckImageIOVersion() && GetRawPreviewSettings().previewRawRenderingEnabled; }

const char* KIVMacRawMakerForIdentifier(const char* uti) {
  if (!uti) return nullptr;
  for (const MakerRow& row : kMakers)
    if (std::strcmp(row.uti, uti) == 0) return row.maker;
  return nullptr;
}

bool KIVMacRawIsUTISupported(const char* uti) {
  try {
    const char* maker = KIVMacRawMakerForIdentifier(uti);
    if (!maker || !KIVMacRawCheckImageIOVersion()) return false;
    const char** cameras = LibRaw::cameraList();
    if (!cameras) return false;
    const size_t n = std::strlen(maker);
    for (const char** c = cameras; *c; ++c)
      if (strncasecmp(*c, maker, n) == 0 && ((*c)[n] == ' ' || (*c)[n] == '\0')) return true;
    return false;
  } catch (...) {
    SKLog("Unexpected exception in KIVMacRawIsUTISupported()");
    return false;
  }
}

bool KIVMacRawIdentifierAllows(KIVImageInfoRec* rec, const char* uti, uint16_t version, bool* restoreIFDLink) {
  if (restoreIFDLink) *restoreIFDLink = false;
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !uti) return false;
  if (std::strcmp(uti, "com.olympus.raw-image") == 0)
    return version > 0x155 || strcasecmp(rec->cameraModel.c_str(), "E-1") == 0;
  if (std::strcmp(uti, "com.nikon.raw-image") == 0) return L->bigEndian == L->makerNoteBigEndian;
  if (std::strcmp(uti, "com.canon.tif-raw-image") == 0 && version <= 0x153 && restoreIFDLink)
    *restoreIFDLink = true;
  return true;
}

std::string KIVMacRawKey(const KIVImageInfoRec* rec) {
  if (!rec) return std::string();
  return rec->cameraModel.str() + "-" + std::to_string(rec->imageWidth) + "-" + std::to_string(rec->imageHeight);
}

bool ImageIOCheckModelAndMaxDim(KIVImageInfoRec* rec, const char* uti, int32_t* width, int32_t* height) {
  try {
    if (!rec || !uti || !width || !height || !KIVGetLocalImageInfo(rec) || !KIVMacRawCheckImageIOVersion())
      return false;
    // Never set here: LibRaw reads the camera's structure itself, whatever the link.
    bool restoreIFDLink = false;
    if (!KIVMacRawIdentifierAllows(rec, uti, kKIVMacRawRulesVersion, &restoreIFDLink)) return false;
    if (rec->cameraModel.size() > kKIVMacRawMaxModelLength) return false;
    const std::string key = KIVMacRawKey(rec);
    // LibRaw copies the make and model into fixed buffers with unchecked string
    // calls: a text of bytes no camera writes (a damaged header) is not given to it.
    for (const std::string& text : {rec->cameraMake.str(), rec->cameraModel.str()})
      for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
          SKLog("ImageIOCheckModelAndMaxDim failed to handle %s: its camera make or model is damaged", key.c_str());
          return false;
        }
    {
      std::lock_guard<std::recursive_mutex> hold(SizeCacheLock());
      auto found = SizeCache().find(key);
      if (found != SizeCache().end()) {
        *width = found->second.first;
        *height = found->second.second;
        return true;
      }
    }
    {
      std::lock_guard<std::recursive_mutex> hold(BlacklistLock());
      if (Blacklist().count(key)) return false;
    }
    const std::string path = rec->GetFullPath();
    // Without a size the checks below are left to the probe's own.
    int64_t fileSize = 0;
    const bool sized = VTFileGetSize(path.c_str(), &fileSize);
    if (sized && TooShortForImage(fileSize, rec->imageWidth, rec->imageHeight)) {
      SKLog("ImageIOCheckModelAndMaxDim failed to handle %s: the file is too short for its image", key.c_str());
      return false;
    }
    // The open's checks would find the same and say no more about the camera.
    if (sized && EndsBeforeSensorData(fileSize, KIVGetLocalImageInfo(rec)->rawDataOffset)) {
      SKLog("ImageIOCheckModelAndMaxDim failed to handle %s: the file ends before its sensor data", key.c_str());
      return false;
    }
    Budget budget;
    int32_t w = 0, h = 0;
    const Outcome outcome = ProbeApart(budget, path, rec->imageWidth, rec->imageHeight, &w, &h);
    if (outcome == Outcome::kDecodes && w > 0 && h > 0) {
      std::lock_guard<std::recursive_mutex> hold(SizeCacheLock());
      SizeCache()[key] = {w, h};
      *width = w;
      *height = h;
      return true;
    }
    if (outcome == Outcome::kDecodes)
      SKLog("ImageIOCheckModelAndMaxDim failed to handle %s (%ld by %ld)", key.c_str(), long(w), long(h));
    else
      SKLog("ImageIOCheckModelAndMaxDim failed to handle %s", key.c_str());
    // A short or damaged file says nothing about its camera: only a camera LibRaw
    // has no decoder for is kept from being tried again.
    if (outcome == Outcome::kFileFault) return false;
    SKLog("ImageIOCheckModelAndMaxDim adding %s to blacklist", key.c_str());
    std::lock_guard<std::recursive_mutex> hold(BlacklistLock());
    Blacklist()[key] = 1;
    return false;
  } catch (...) {
    SKLog("Unexpected exception in ImageIOCheckModelAndMaxDim()");
    return false;
  }
}

bool KIVMacRawLoadImage(KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize) {
  if (!bitmap || !rec || !KIVMacRawCanDecode() || !CColorManagement::GetColorManagement() ||
      !KIVGetLocalImageInfo(rec))
    return false;
  Budget budget;
  boost::recursive_mutex::scoped_lock decode(KIVDecodeLock());
  try {
    if (!Decode(budget, rec, bitmap, targetSize)) return false;
    ToImageProfile(rec, bitmap);
    return true;
  } catch (...) {
    SKLog("Unexpected exception in KIVMacRawLoadImage()");
    bitmap->Dispose();
    return false;
  }
}
