// `sktool ui copyfolder`: copies or moves a folder into a destination folder the
// way a drop in the navigator does, with the progress window after two seconds.
#include <cstdio>
#include <cstring>
#include <string>

#include "Sktool.h"
#include "Source_GTK/Framework/CopyMoveDialog.h"

int VerbCopyFolder(const sktool::Args& args) {
  const bool copy = sktool::Flag(args, "--copy"), move = sktool::Flag(args, "--move");
  const sktool::Args paths = sktool::Positional(args);
  if (copy == move || paths.size() != 2) return sktool::Fail("copyfolder needs --copy or --move, then SOURCE and DESTINATION");
  const int32_t status = CopyMoveDialogController::runCopyMove(copy, paths[0], paths[1]);
  std::printf("status: %d\n", static_cast<int>(status));
  if (status != 0) {
    std::fprintf(stderr, "sktool: %s failed: %s\n", copy ? "copy" : "move", std::strerror(status));
    return 1;
  }
  return 0;
}
