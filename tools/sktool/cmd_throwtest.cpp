// `sktool throw-test`: raises one of the program's own exceptions inside the
// framework's guard (or, with --uncaught, lets it end the process), so that its
// trace lands in SK.log of the disk-cache folder.
#include <cstdio>
#include <string>
#include <thread>

#include "Foundation/AppFolders.h"
#include "Foundation/SKLog.h"
#include "Foundation/VTExceptionHandler.h"
#include "Sktool.h"
#include "Source_GTK/Framework/SKGuard.h"

namespace {

class SktoolTestException : public SKException {
 public:
  using SKException::SKException;
};

[[gnu::noinline]] void RaiseTestException(const std::string& reason) { throw SktoolTestException(reason); }

}  // namespace

SKTOOL_COMMAND(cmd_throwtest, "throw-test",
               "throw-test [--reason TEXT] [--uncaught]  -- raise an exception of the program's own type; its trace "
               "goes to SK.log in the disk-cache folder (--uncaught: the process ends through it)") {
  std::string reason = "sktool throw-test";
  if (sktool::Flag(args, "--reason") && !sktool::Option(args, "--reason", reason))
    return sktool::Fail("--reason needs a text");
  const std::string folder = GetDiskCacheFolder();
  if (!MakeFolderPath(folder)) return sktool::Fail("cannot create the disk-cache folder " + folder);
  SKLibUtils::SetDiskCachePath(folder);
  VTExceptionHandler::Install();
  std::printf("path: %s\n", SKGetMainLogger().GetFilePath().c_str());
  std::fflush(stdout);
  // sktool's main catches what a command throws; a thread's body does not.
  if (sktool::Flag(args, "--uncaught")) std::thread([&] { RaiseTestException(reason); }).join();
  const bool ran = SK_GUARD("sktool::ThrowTest", [&] { RaiseTestException(reason); });
  std::printf("caught: %s\n", ran ? "no" : "yes");
  return 0;
}
