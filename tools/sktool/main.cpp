#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "Foundation/LeakCheckStartup.h"
#include "Sktool.h"

// The ui verbs open a display: fontconfig keeps its caches until exit and GLib
// its first quark block, which a sanitizer build would report as leaks (the
// quark block, allocated while the libraries start, is left out through
// LeakCheckStartup.h). The scripting bridge's interpreter keeps its objects in
// memory mappings that the leak checker does not scan, so what it allocates
// looks unreferenced.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:_dl_init\n"
         "leak:libruby-3.1.so\n"
         "leak:libcrypto.so\n"
         "leak:atk_bridge_adaptor_init\n";
}
// The interpreter frees the signal stacks of its threads without putting the
// sanitizer's back, which it would then fail to unmap: it keeps none here. GTK's
// style parser calls strspn on the rest of the theme at every token, which strict
// string checks read whole each time (seconds per window); our code calls neither
// strspn nor strcspn.
extern "C" __attribute__((weak, used)) const char* __asan_default_options() {
  return "use_sigaltstack=0:intercept_strspn=0";
}

namespace sktool {
namespace {
struct Entry {
  std::string usage;
  CommandFn fn;
};
std::map<std::string, Entry>& Commands() {
  static std::map<std::string, Entry> commands;
  return commands;
}
}  // namespace

Registrar::Registrar(const char* name, const char* usage, CommandFn fn) {
  Commands()[name] = Entry{usage, fn};
}

std::string JobCodeText(int code) {
  // The job windows share these codes: 1 stopped (by the user, or nothing to do),
  // 8 an exception; every other non-zero code is a failure the log describes.
  const char* words = code == 0   ? "done"
                      : code == 1 ? "stopped"
                      : code == 8 ? "an unexpected error stopped the job"
                                  : "failed";
  return std::string(words) + " (error code " + std::to_string(code) + ")";
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "sktool: %s\n", message.c_str());
  return 2;
}

bool Option(const Args& args, const std::string& name, std::string& value) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == name) {
      if (i + 1 >= args.size()) return false;
      value = args[i + 1];
      return true;
    }
  }
  return false;
}

bool Flag(const Args& args, const std::string& name) {
  return std::find(args.begin(), args.end(), name) != args.end();
}

Args Positional(const Args& args, const std::vector<std::string>& withValue) {
  Args out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (std::find(withValue.begin(), withValue.end(), a) != withValue.end()) {
      ++i;
      continue;
    }
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) continue;
    out.push_back(a);
  }
  return out;
}

}  // namespace sktool

static void PrintHelp() {
  std::printf("usage: sktool COMMAND [ARGS...]\n\ncommands:\n");
  for (const auto& [name, entry] : sktool::Commands())
    std::printf("  %s\n", entry.usage.c_str());
}

#ifdef SKTOOL_GUI_HELPER
// The commands this program does not hold, and the list of them all, are the
// helper's beside it; it takes over this process, so exit code, streams and
// process id stay the caller's.
[[noreturn]] static void RunHelper(char** argv) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string helper = n > 0 ? std::string(self, size_t(n)) : std::string();
  helper = helper.substr(0, helper.rfind('/') + 1) + SKTOOL_GUI_HELPER;
  execv(helper.c_str(), argv);
  std::exit(sktool::Fail("cannot start " + helper + ": " + std::strerror(errno)));
}
#endif

int main(int argc, char** argv) {
#ifdef SKTOOL_GUI_HELPER
  if (argc < 2 || !sktool::Commands().count(argv[1])) RunHelper(argv);
#endif
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
    PrintHelp();
    return argc < 2 ? 2 : 0;
  }
  auto it = sktool::Commands().find(argv[1]);
  if (it == sktool::Commands().end())
    return sktool::Fail(std::string("unknown command '") + argv[1] + "' (see sktool --help)");
  sktool::Args args(argv + 2, argv + argc);
  try {
    return it->second.fn(args);
  } catch (const std::exception& e) {
    return sktool::Fail(e.what());
  }
}
