// Scripted dialogs from the command line: try queries in a hidden dialog's context.
#include <cstdio>
#include <string>

#include "Foundation/AppFolders.h"
#include "Scripting/DynDialogQueries.h"
#include "Scripting/RubyBridge.h"
#include "Sktool.h"

namespace {

// Starts the bridge; false (with the reason on stderr) when it does not run.
bool StartBridge() {
  std::string folder = GetDiskCacheFolder();
  if (MakeFolderPath(folder)) SKLibUtils::SetDiskCachePath(folder);
  std::string reason = RubyBridge::StartAndVerify();
  if (reason.empty()) return true;
  std::fprintf(stderr, "sktool: the scripting bridge failed to start: %s\n", reason.c_str());
  return false;
}

}  // namespace

SKTOOL_COMMAND(cmd_dyndialog_eval, "dyndialog-eval",
               "dyndialog-eval CODE  -- evaluate CODE in a hidden dynamic dialog's context (`bridge` sends "
               "queries) and print the result's inspect, or 'RubyException: TEXT'") {
  if (args.size() != 1) return sktool::Fail("dyndialog-eval takes one CODE argument");
  if (!StartBridge()) return 1;
  int status = 0;
  {
    DynDialogCore dialog;
    try {
      dialog.Context().Eval("bridge = SK::Dlg.bridge; nil");
      std::printf("%s\n", dialog.Context().Eval("begin\n" + args[0] + "\nend.inspect").c_str());
    } catch (const RubyException& e) {
      std::printf("RubyException: %s\n", e.what());
      status = 1;
    }
    std::fflush(stdout);
  }
  terminate_ruby_bridge();
  return status;
}
