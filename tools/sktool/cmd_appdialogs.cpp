// sktool crash-check, crash-send and update-check: the built-in crash reporter's
// start-up decision and report, and the update request.
#include <cstdio>
#include <string>

#include "AppDialogs/CrashReporterCore.h"
#include "AppDialogs/UpdateCheck.h"
#include "Foundation/AppFolders.h"
#include "Scripting/RubyBridge.h"
#include "Settings/CPreferences.h"
#include "Sktool.h"

SKTOOL_COMMAND(cmd_crash_check, "crash-check",
               "crash-check  -- the crash log the start-up would offer (its date is then stored), or 'none'") {
  if (!args.empty()) return sktool::Fail("crash-check takes no arguments");
  const std::string path = CrashReporter::CheckForRecentCrash();
  std::printf("%s\n", path.empty() ? "none" : path.c_str());
  return 0;
}

// The exit code tells the failures apart: 2 for bad arguments or an unreadable log, 1 when the log
// was read but the send failed.
SKTOOL_COMMAND(cmd_crash_send, "crash-send",
               "crash-send FILE --url URL [--email E] [--text T]  -- post the crash report of FILE with the last run "
               "of SK.log") {
  // Options with values are named here so that their values are not counted as a second FILE.
  const sktool::Args files = sktool::Positional(args, {"--url", "--email", "--text"});
  std::string url, email, text;
  if (files.size() != 1 || !sktool::Option(args, "--url", url))
    return sktool::Fail("crash-send needs FILE and --url URL");
  sktool::Option(args, "--email", email);
  sktool::Option(args, "--text", text);
  const std::optional<std::string> log = CrashReporter::ReadCrashLog(files[0]);
  if (!log) return sktool::Fail("crash-send: " + files[0] + " is missing, empty or not UTF-8 text");
  // A disk cache path that is already set wins; the default folder serves only when it is empty.
  const std::string folder = SKLibUtils::GetDiskCachePath().empty() ? GetDiskCacheFolder() : SKLibUtils::GetDiskCachePath();
  const std::string body = CrashReporter::ReportBody(
      CrashReporter::ReportFields(*log, CrashReporter::FindLastSKLogExcerpt(folder), text, email));
  const CrashReporter::SendResult result = CrashReporter::SendCrashReport(url, body);
  if (!result.ok) {
    std::fprintf(stderr, "Crash Report send failed: %s\n", result.error.empty() ? "empty reply" : result.error.c_str());
    return 1;
  }
  std::printf("sent\n");
  return 0;
}

SKTOOL_COMMAND(cmd_update_check, "update-check",
               "update-check [--host H] [--port N] [--scheme http|https] [--fallback ADDR]  -- ask the update "
               "server; prints 'update available' or 'up to date'") {
  UpdateCheck::Endpoints endpoints = UpdateCheck::GetEndpoints();
  std::string value;
  if (sktool::Option(args, "--host", value)) endpoints.host = value;
  if (sktool::Option(args, "--fallback", value)) endpoints.fallbackAddress = value;
  // The scheme is read before the port because it resets the port to 80 or 443. With "--port 8080
  // --scheme http" the result is still 8080, whatever the order on the command line.
  if (sktool::Option(args, "--scheme", value)) {
    if (value != "http" && value != "https") return sktool::Fail("--scheme is http or https");
    endpoints.scheme = value;
    endpoints.port = value == "http" ? 80 : 443;
  }
  if (sktool::Option(args, "--port", value)) {
    char* end = nullptr;
    const long port = std::strtol(value.c_str(), &end, 10);
    // The whole text must be a number: "80x" leaves end on the x and is refused, and so is a value
    // outside the range.
    if (value.empty() || *end || port < 1 || port > 65535) return sktool::Fail("--port is 1 to 65535");
    endpoints.port = static_cast<int>(port);
  }
  // The cache path is set only if the folder could be made, and before the bridge starts.
  std::string folder = GetDiskCacheFolder();
  if (MakeFolderPath(folder)) SKLibUtils::SetDiskCachePath(folder);
  // An empty reason means the bridge is up. It runs just for the length of the check: the answer
  // is kept in a variable so that the bridge is stopped on either result before printing.
  const std::string reason = RubyBridge::StartAndVerify();
  if (!reason.empty()) return sktool::Fail("the scripting bridge failed to start: " + reason);
  const bool available = UpdateCheck::IsUpdateAvailable(endpoints);
  terminate_ruby_bridge();
  std::printf("%s\n", available ? "update available" : "up to date");
  // Both answers exit 0; a script has to read the printed line.
  return 0;
}
