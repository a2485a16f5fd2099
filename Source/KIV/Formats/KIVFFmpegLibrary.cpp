/*
 * Opens the four FFmpeg libraries with dlopen and fills a table of function pointers from them.
 * KIVLoadFFmpeg runs Load a single time, and Load uses HandleOf to find the handle each listed
 * function belongs to. The table is handed out only when every library opened and every function
 * was found, so callers need not test single pointers.
 */
#include "KIV/Formats/KIVFFmpegLibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "Foundation/SKLog.h"

namespace {

// Two steps are needed so that the argument is expanded before it is quoted: a major version of 58
// gives "58", where a single #x would give the macro's name.
#define KIV_FFMPEG_STRING2(x) #x
#define KIV_FFMPEG_STRING(x) KIV_FFMPEG_STRING2(x)

// Sonames of the major versions of the headers; loaded in dependency order.
struct Soname {
  const char* library;
  const char* file;
};
constexpr Soname kSonames[] = {
    {"avutil", "libavutil.so." KIV_FFMPEG_STRING(LIBAVUTIL_VERSION_MAJOR)},
    {"swscale", "libswscale.so." KIV_FFMPEG_STRING(LIBSWSCALE_VERSION_MAJOR)},
    {"avcodec", "libavcodec.so." KIV_FFMPEG_STRING(LIBAVCODEC_VERSION_MAJOR)},
    {"avformat", "libavformat.so." KIV_FFMPEG_STRING(LIBAVFORMAT_VERSION_MAJOR)},
};

void* HandleOf(void* const (&handles)[4], const char* library) {
  for (size_t i = 0; i < 4; ++i)
    if (std::string(kSonames[i].library) == library) return handles[i];
  return nullptr;
}

bool Load(KIVFFmpegLibrary& lib) {
  void* handles[4] = {};
  for (size_t i = 0; i < 4; ++i) {
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps the
    // symbols out of the global scope, so they are reached through the handles.
    handles[i] = dlopen(kSonames[i].file, RTLD_NOW | RTLD_LOCAL);
    if (!handles[i]) {
      SKLog("FFmpeg: cannot open %s: %s", kSonames[i].file, dlerror());
      return false;
    }
  }
  // A miss does not end the pass, so one run logs every absent function.
  bool complete = true;
#define KIV_FFMPEG_RESOLVE(library, name)                                                \
  lib.name = reinterpret_cast<decltype(lib.name)>(dlsym(HandleOf(handles, #library), #name)); \
  if (!lib.name) {                                                                     \
    SKLog("FFmpeg: %s lacks %s", #library, #name);                                     \
    complete = false;                                                                  \
  }
  KIV_FFMPEG_FUNCTIONS(KIV_FFMPEG_RESOLVE)
#undef KIV_FFMPEG_RESOLVE
  // The handles stay open for the process's life: the functions are kept.
  return complete;
}

}  // namespace

const KIVFFmpegLibrary* KIVLoadFFmpeg() {
  static KIVFFmpegLibrary library;
  static bool loaded = false;
  static std::once_flag once;
  // Threads that arrive during the load wait for it. A failure is kept as well: later calls return
  // null without trying again.
  std::call_once(once, [] { loaded = Load(library); });
  return loaded ? &library : nullptr;
}
