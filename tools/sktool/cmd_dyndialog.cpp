// Scripted dialogs from the command line: try queries in a hidden dialog's context.
#include <cstdio>
#include <string>

#include <cinttypes>

#include "Foundation/AfxMessageBoxSeam.h"
#include "SktoolMessageBoxes.h"
#include "Foundation/AppFolders.h"
#include "Foundation/ScopedProgramService.h"
#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "Scripting/DynDialogQueries.h"
#include "Scripting/RubyBridge.h"
#include "Sktool.h"
#include "SktoolDisplay.h"
#include "Source_GTK/Framework/SKFramework.h"
#include "Source_GTK/Scripting/DynDialog.h"

namespace {

// Starts the bridge; false (with the reason on stderr) when it does not run.
bool StartBridge() {
  std::string folder = GetDiskCacheFolder();
  // The cache path is set before the bridge starts. If the folder cannot be made, the path is left
  // as it was and the start is still tried.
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
  sktool::PrintedMessageBoxes boxes;
  // Takes the address of boxes, which is declared first and so outlives this scope.
  ScopedProgramService<AfxMessageBoxSeam*> boxScope{&ProgramServices::messageBox, &boxes};
  int status = 0;
  {
    // The inner block destroys the dialog, and the Ruby context it holds, before
    // terminate_ruby_bridge runs.
    DynDialogCore dialog;
    try {
      // Gives CODE a local named bridge; the closing nil keeps the bridge object from being the
      // result of this Eval.
      dialog.Context().Eval("bridge = SK::Dlg.bridge; nil");
      // begin and end make inspect apply to the value of the last statement, so "a = 2; a * 3"
      // prints 6. The line breaks keep a comment at the end of CODE from swallowing the end.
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

SKTOOL_COMMAND(cmd_dyndialog, "dyndialog",
               "dyndialog --script FILE --class NAME  -- run the scripted dialog class SK::NAME defined in FILE (needs "
               "a display) and print each event sent to it: the event, then the control's name when it has one") {
  std::string script, className;
  if (!sktool::Option(args, "--script", script) || !sktool::Option(args, "--class", className) || className.empty())
    return sktool::Fail("dyndialog needs --script FILE --class NAME");
  std::string text;
  if (!ReadFileToString(script, text)) return sktool::Fail("cannot read " + script);
  if (!sktool::InitDisplay()) return sktool::Fail("dyndialog needs a display; none could be opened");
  // The framework seams are installed once a display is open and before the bridge and the dialog
  // exist.
  SKInstallFrameworkSeams();
  if (!StartBridge()) return 1;
  int status = 0;
  {
    DynDialog dialog;
    // Set before the script is evaluated, so events sent while the dialog is being created can be
    // reported too. The lambda refers to the dialog that holds it.
    dialog.eventObserver = [&dialog](uint64_t id, const std::string& event, long argument) {
      std::string name;
      try {
        // Asks the Ruby side for the control's name by id. An exception leaves the name empty and
        // the event is printed without it, so a failed lookup does not end the dialog.
        name = dialog.Context().Eval(StringPrintf("SK::Dlg::DynDialog.control_name(%" PRIu64 ")", id));
      } catch (const RubyException&) {
      }
      std::string line = event;
      if (!name.empty()) line += " " + name;
      // A zero argument is left out: event "E" from control "ok" prints "E ok" with 0 and "E ok 3"
      // with 3.
      if (argument != 0) line += StringPrintf(" %ld", argument);
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    };
    try {
      // The script must run first, because it defines the class that CreateRubyDialog looks up by
      // name.
      dialog.Context().Eval(text);
      dialog.CreateRubyDialog(className, nullptr);
      const int result = dialog.RunModal();
      // The dialog's result is only printed; the exit status becomes 1 only through a
      // RubyException.
      std::printf("ended %d\n", result);
    } catch (const RubyException& e) {
      std::printf("RubyException: %s\n", e.what());
      status = 1;
    }
    std::fflush(stdout);
  }
  terminate_ruby_bridge();
  return status;
}
