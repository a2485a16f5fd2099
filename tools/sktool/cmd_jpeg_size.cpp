// sktool jpeg-size: the output dialogs' live size estimate of one photo, computed
// by the same worker over a headless document of the photo's folder.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "Output/JPEGSizingThread.h"
#include "FolderSession.h"
#include "Records/KIVPrefs.h"
#include "Settings/SettingsStore.h"
#include "Sktool.h"

namespace {

// Prints the estimated byte count of one photo saved as a JPEG. The options are checked first,
// then a folder session opens the file, and a sizing worker gets a single request that the command
// polls until a size arrives or two minutes pass. The worker is given the session's document
// pointer, so the session is declared first and destroyed last.
bool ParseWhole(const std::string& text, long low, long high, long& value) {
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  // The number must fill the whole text: "85" passes, while "85%" stops at the percent sign and
  // fails. Empty text needs its own test, since strtol leaves end on the terminator there too.
  return !text.empty() && *end == '\0' && value >= low && value <= high;
}

}  // namespace

SKTOOL_COMMAND(cmd_jpeg_size, "jpeg-size",
               "jpeg-size FILE --quality Q [--scale PX] [--crop] [--subsample]  -- the bytes the photo's picture "
               "takes as a JPEG at quality Q (0-100), fitted into PX pixels and cropped as the output dialogs "
               "estimate it (no metadata counted)") {
  const sktool::Args files = sktool::Positional(args, {"--quality", "--scale"});
  if (files.size() != 1) return sktool::Fail("jpeg-size needs one FILE");
  std::string text;
  long quality = 0, scale = 0;
  if (!sktool::Option(args, "--quality", text) || !ParseWhole(text, 0, 100, quality))
    return sktool::Fail("--quality needs a number from 0 to 100");
  // Without --scale the value stays 0, which the request turns into mode 0 with a 0 by 0 box;
  // --scale 1024 gives mode 1 with 1024 for both sides.
  if (sktool::Flag(args, "--scale") && (!sktool::Option(args, "--scale", text) || !ParseWhole(text, 32, 8000, scale)))
    return sktool::Fail("--scale needs a number from 32 to 8000");
  sktool::FolderSession session;
  std::string error;
  if (!session.Open(files, error)) return sktool::Fail(error);
  JPEGSizingThread sizing(session.document.get(), KIVPrefs::Of(SettingsStore::Current()));
  sizing.RequestSize(uint32_t(session.sheet.Cells().front()), sktool::Flag(args, "--crop"), scale > 0 ? 1 : 0,
                     int32_t(scale), int32_t(scale), int32_t(quality), sktool::Flag(args, "--subsample"), 1, 0);
  int32_t size = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // Zero stands for no answer yet; a negative size also ends the loop and is reported as a failure
  // below.
  while (size == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sizing.GetComputedSize(size);
  }
  sizing.StopThread();
  if (size <= 0) return sktool::Fail("the size of " + files[0] + " could not be estimated");
  std::printf("%ld\n", long(size));
  return 0;
}
