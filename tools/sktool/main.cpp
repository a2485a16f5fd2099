#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "Document/DocumentRunServices.h"
// The navigator's and the favourites' services, and the GUI helper's windows'.
#include "Browser/FavoritesViewData.h"
#include "SktoolGuiServices.h"
#include "Foundation/LeakCheckStartup.h"
#include "Foundation/ProgramServices.h"
#include "Foundation/RunTimeZone.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "KIV/Formats/KIVFormatModules.h"
#include "Settings/SettingsStore.h"
#include "Sktool.h"
#include "Variables/ExpandVariables.h"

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
  std::printf("usage: sktool COMMAND [ARGS...]\n       sktool each  -- one command a line on stdin (arguments "
              "separated by tabs), each answered by \"answer EXIT OUTBYTES ERRBYTES\" and its output\n\ncommands:\n");
  for (const auto& [name, entry] : sktool::Commands())
    std::printf("  %s\n", entry.usage.c_str());
}

#ifdef SKTOOL_GUI_HELPER
// The commands this program does not hold, and the list of them all, are the
// helper's beside it; it takes over this process, so exit code, streams and
// process id stay the caller's.
namespace {
std::string HelperPath() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  const std::string path = n > 0 ? std::string(self, size_t(n)) : std::string();
  return path.substr(0, path.rfind('/') + 1) + SKTOOL_GUI_HELPER;
}
}  // namespace

[[noreturn]] static void RunHelper(char** argv) {
  const std::string helper = HelperPath();
  execv(helper.c_str(), argv);
  std::exit(sktool::Fail("cannot start " + helper + ": " + std::strerror(errno)));
}
#endif

namespace {

#ifdef SKTOOL_GUI_HELPER
// A command of the helper runs in a process of its own, its streams this process's.
int RunInHelper(const std::string& name, const sktool::Args& args) {
  const std::string helper = HelperPath();
  std::vector<std::string> words{helper, name};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (const int rc = posix_spawn(&pid, helper.c_str(), nullptr, nullptr, argv.data(), environ))
    return sktool::Fail("cannot start " + helper + ": " + std::strerror(rc));
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
#endif

int RunCommand(const std::string& name, const sktool::Args& args) {
  auto it = sktool::Commands().find(name);
#ifdef SKTOOL_GUI_HELPER
  if (it == sktool::Commands().end()) return RunInHelper(name, args);
#endif
  if (it == sktool::Commands().end())
    return sktool::Fail("unknown command '" + name + "' (see sktool --help)");
  try {
    return it->second.fn(args);
  } catch (const std::exception& e) {
    return sktool::Fail(e.what());
  }
}

std::string Drain(int fd) {
  std::string text;
  lseek(fd, 0, SEEK_SET);
  char buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
  return text;
}

bool WriteAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// The test harnesses' way to run many commands without a process start each (most
// of a command's time under the sanitizer): one command a line on stdin, its
// arguments separated by tabs; each is answered on stdout, in order, with
// "answer EXIT OUTBYTES ERRBYTES\n" followed by exactly that much of what it wrote to
// stdout and to stderr. A command of the helper program runs in a helper process.
int RunLines() {
  const int answers = dup(STDOUT_FILENO);
  const int savedErr = dup(STDERR_FILENO);
  if (answers < 0 || savedErr < 0) return sktool::Fail(std::string("each: ") + std::strerror(errno));
  // Every line first: a command that reads stdin reads nothing, as when run alone.
  std::vector<std::string> lines;
  for (std::string line; std::getline(std::cin, line);) lines.push_back(line);
  if (const int none = open("/dev/null", O_RDONLY); none >= 0) {
    dup2(none, STDIN_FILENO);
    close(none);
  }
  for (const std::string& line : lines) {
    sktool::Args words;
    for (size_t from = 0;;) {
      const size_t tab = line.find('\t', from);
      words.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    const int out = memfd_create("sktool-out", 0), err = memfd_create("sktool-err", 0);
    if (out < 0 || err < 0) return sktool::Fail(std::string("each: ") + std::strerror(errno));
    std::fflush(nullptr);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    const int code = words.front().empty() ? sktool::Fail("each: an empty line names no command")
                                           : RunCommand(words.front(), sktool::Args(words.begin() + 1, words.end()));
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    dup2(answers, STDOUT_FILENO);
    dup2(savedErr, STDERR_FILENO);
    const std::string said = Drain(out), complained = Drain(err);
    close(out);
    close(err);
    if (!WriteAll(answers, "answer " + std::to_string(code) + " " + std::to_string(said.size()) + " " +
                               std::to_string(complained.size()) + "\n" + said + complained))
      return 1;
  }
  close(answers);
  close(savedErr);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The image library reaches the format modules through what they register.
  KIVRegisterFormatModules();
  // The run's settings; it lives until exit, for the threads and objects that end
  // after main.
  SettingsStore::MakeCurrent(new SettingsStore(SettingsFile::kProgram));
  SettleTimeZoneForRun();
  // The program's services, wired here once for the whole run.
  DocumentRunServices documents;
  ProgramServices program;
  program.documents = &documents;
  program.iptcFieldSets = &IPTCFieldSetFiles();
  program.variables = &VariablesEngine();
  // The navigator's and the favourites' services, and the GUI helper's windows' (sktool-gui only).
  program.multiFolderFavorites = &FavoritesViewData::DocumentsSeam();
#ifndef SKTOOL_GUI_HELPER
  sktool::AddGuiProgramServices(program);
#endif
  SetProgramServices(program);
  if (argc == 2 && std::string(argv[1]) == "each") return RunLines();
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
