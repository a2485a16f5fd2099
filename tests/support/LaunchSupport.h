// Starting the real program beside the test for one launch: it opens the folder,
// finishes its start-up and quits, with the leak checker quiet about the desktop
// libraries' own allocations.
#pragma once

#include <cstdlib>
#include <string>

#include "tests/support/TestSupport.h"

namespace sktest {

inline RunResult LaunchAndQuit(const std::string& program, const std::string& folder) {
  const std::string suppressions = MakeTempDir("lsan") + "/lsan.supp";
  WriteFile(suppressions, "leak:libfontconfig.so\nleak:_dl_init\nleak:libdbus-1.so\n");
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("LSAN_OPTIONS", ("suppressions=" + suppressions).c_str(), 1);
  setenv("ASAN_OPTIONS", "fast_unwind_on_malloc=0", 1);
  setenv("SKARDA_QUIT_AFTER_LAUNCH", "1", 1);
  return Run({program, folder});
}

}  // namespace sktest
