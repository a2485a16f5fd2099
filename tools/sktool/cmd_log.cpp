// Logging and debug-switch commands.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Foundation/AppFolders.h"
#include "Foundation/SKLog.h"
#include "Sktool.h"

// Appends numbered test lines to the main log and, as a second command, tells whether a debug
// switch is on. The log command settles the folder before its first SKLog call, so the lines land
// under the disk-cache folder whose log path it then prints. The switch command just looks up one
// name and prints 1 or 0.
SKTOOL_COMMAND(cmd_log, "log", "log [--lines N] [--text TEXT]  -- append N lines (default 1) to SK.log in the disk-cache folder") {
  std::string linesText = "1";
  if (sktool::Flag(args, "--lines") && !sktool::Option(args, "--lines", linesText))
    return sktool::Fail("--lines needs a number");
  char* end = nullptr;
  long lines = std::strtol(linesText.c_str(), &end, 10);
  // Text such as "12x" leaves end on the x and is refused, and a value too big for long is clamped
  // by strtol and then fails the upper limit. Zero is allowed: nothing is appended, but the path
  // is still printed.
  if (linesText.empty() || *end != '\0' || lines < 0 || lines > 1000000)
    return sktool::Fail("--lines must be a whole number from 0 to 1000000, not '" + linesText + "'");
  std::string text = "sktool log";
  if (sktool::Flag(args, "--text") && !sktool::Option(args, "--text", text)) return sktool::Fail("--text needs a value");

  std::string folder = GetDiskCacheFolder();
  if (!MakeFolderPath(folder)) return sktool::Fail("cannot create the disk-cache folder " + folder);
  SKLibUtils::SetDiskCachePath(folder);
  // The user's text is an argument and not the format, so a percent sign in it is logged as it
  // stands.
  for (long i = 1; i <= lines; ++i) SKLog("%s %ld of %ld", text.c_str(), i, lines);
  std::printf("path: %s\n", SKGetMainLogger().GetFilePath().c_str());
  std::printf("lines: %ld\n", lines);
  return 0;
}

SKTOOL_COMMAND(cmd_switch, "switch", "switch NAME  -- print 1 when the debug switch is on in SKDebug.txt, else 0") {
  sktool::Args names = sktool::Positional(args);
  if (names.size() != 1) return sktool::Fail("switch needs exactly one switch name");
  // The exit status is 0 for either answer; a script has to read the printed digit.
  std::printf("%d\n", SKLogIsActiveFor(string_key(names[0])) ? 1 : 0);
  return 0;
}
