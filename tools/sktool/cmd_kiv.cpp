// Image-library checks: the type each file gets, and the companions found beside it.
#include <cstdio>
#include <string>
#include <vector>

#include "KIV/KIV.h"
#include "KIV/KIVStatusText.h"
#include "Sktool.h"

namespace {

// Two checks of the image library: one prints the type of each file, the other lists the companion
// files beside a single file. Both start the library through this helper, which reports its own
// failure so that callers just return 1, and both shut it down again after their last library
// query.
int StartLibrary() {
  int status = KIVInit();
  if (status != kKIVOK) std::fprintf(stderr, "sktool: the image library did not start: %s\n", KIVStatusText(status).c_str());
  return status;
}

}  // namespace

SKTOOL_COMMAND(kiv_type, "type", "type FILE...  -- the image type of each file (\"????\" when none fits)") {
  sktool::Args files = sktool::Positional(args);
  if (files.empty()) return sktool::Fail("type: give at least one file");
  if (StartLibrary() != kKIVOK) return 1;
  int exitCode = 0;
  for (const std::string& file : files) {
    uint32_t type = 0;
    int status = KIVGetType(&KIVPrefs::GetGlobalKIVPrefs(), file.c_str(), &type, true, true);
    if (status == kKIVOK) {
      std::printf("%s: %s\n", file.c_str(), KIVFourCCToString(type).c_str());
    } else if (status == kKIVUnsupportedFile) {
      std::printf("%s: ????\n", file.c_str());
    } else {
      std::fprintf(stderr, "sktool: type: %s: cannot be read: %s\n", file.c_str(), KIVStatusText(status).c_str());
      exitCode = 1;
    }
  }
  KIVTerminate();
  return exitCode;
}

SKTOOL_COMMAND(kiv_companions, "companions", "companions FILE  -- the companion files found beside FILE, one a line") {
  sktool::Args files = sktool::Positional(args);
  if (files.size() != 1) return sktool::Fail("companions: give one file");
  if (StartLibrary() != kKIVOK) return 1;
  std::vector<std::string> found;
  int status = KIVGetAttachedFilesListForPath(files[0].c_str(), nullptr, found);
  // The library is shut down before the status is tested, so the failing and the normal return
  // share one call. The found paths are strings owned by this function and can be printed
  // afterwards.
  KIVTerminate();
  if (status != kKIVOK) {
    std::fprintf(stderr, "sktool: companions: %s: no type: %s\n", files[0].c_str(), KIVStatusText(status).c_str());
    return 1;
  }
  for (const std::string& path : found) std::printf("%s\n", path.c_str());
  return 0;
}
