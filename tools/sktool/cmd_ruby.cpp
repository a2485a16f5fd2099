// The scripting bridge from the command line: start it and evaluate texts.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "Foundation/AppFolders.h"
#include "Foundation/SKLog.h"
#include "Scripting/RubyBridge.h"
#include "Scripting/RubyContext.h"
#include "Sktool.h"

namespace {

// A value as the conversion table reads it: strings quoted, arrays in brackets.
std::string Show(const RubyQueryParam& value) {
  // Arrays and hashes call Show again for their items, so nested values print nested; a tag
  // without a case of its own prints as nil.
  switch (value.tag()) {
    case RubyQueryParam::DT_INT64:
      return std::to_string(value.int_value());
    case RubyQueryParam::DT_DOUBLE: {
      char text[64];
      // Seventeen significant digits are enough to read the same double back, so 0.1 shows as
      // 0.10000000000000001.
      std::snprintf(text, sizeof text, "%.17g", value.double_value());
      return text;
    }
    case RubyQueryParam::DT_BOOL:
      return value.bool_value() ? "true" : "false";
    case RubyQueryParam::DT_STRING:
      return "\"" + value.getstr() + "\"";
    case RubyQueryParam::DT_VECTOR: {
      std::string out = "[";
      const RubyQueryParam::Vector& items = value.getvec();
      for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + Show(items[i]);
      return out + "]";
    }
    case RubyQueryParam::DT_HASH: {
      std::string out = "{";
      bool first = true;
      // Only later keys get the comma, so two entries print as {"a" => 1, "b" => 2}.
      for (const auto& [key, item] : *value.gethash()) {
        out += (first ? "\"" : ", \"") + key + "\" => " + Show(item);
        first = false;
      }
      return out + "}";
    }
    default:
      return "nil";
  }
}

}  // namespace

SKTOOL_COMMAND(cmd_ruby, "ruby",
               "ruby [-e CODE]...  -- start the scripting bridge and evaluate each CODE in a new context; prints the "
               "result or 'RubyException: TEXT'") {
  std::vector<std::string> codes;
  // The whole argument list is checked before the bridge starts, so a bad argument means that no
  // code runs. With no -e at all the bridge is only started and stopped.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "-e") return sktool::Fail("ruby takes only -e CODE arguments, not '" + args[i] + "'");
    if (i + 1 >= args.size()) return sktool::Fail("-e needs the code to evaluate");
    // The step past the code keeps it from being checked as an option in the next round.
    codes.push_back(args[++i]);
  }
  std::string folder = GetDiskCacheFolder();
  if (MakeFolderPath(folder)) SKLibUtils::SetDiskCachePath(folder);
  std::string reason = RubyBridge::StartAndVerify();
  if (!reason.empty()) {
    std::fprintf(stderr, "sktool: the scripting bridge failed to start: %s\n", reason.c_str());
    RubyBridge::ReportStartupFailure(reason);
  }
  for (const std::string& code : codes) {
    try {
      // The context lives for one code only. WaitResult blocks until the evaluation ends, and an
      // exception ends just this code: the loop goes on and the exit code stays 0.
      RubyContext context;
      context.EvalAsync(code);
      std::printf("%s\n", Show(context.WaitResult()).c_str());
    } catch (const RubyException& e) {
      std::printf("RubyException: %s\n", e.what());
    }
    // Flushing shows each result before the next code runs, even when the output goes to a pipe.
    std::fflush(stdout);
  }
  terminate_ruby_bridge();
  return 0;
}
