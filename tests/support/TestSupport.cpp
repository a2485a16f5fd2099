/*
 * Gives tests their temporary folders, test data lookup, program runs and a note of the step last
 * begun. The folder helpers build on TempRoot, which settles its answer once per process, so
 * PresetTempRoot has to be called before it. Run notes the step, offers an exiftool command to a
 * session kept running, and otherwise starts a child through RunProgram; the sktool, exiv2 and
 * own-process helpers go through Run as well. The disk root and the step note are shared between
 * threads under mutexes, while the last missing data name is kept per thread.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

// RunProgram hands this to the child, so changes made with setenv reach the programs a test
// starts.
extern char** environ;

namespace sktest {

// A variable that is set but empty counts as not shared, so TempRoot can take its value without
// checking it again.
bool SharesParentRoot() {
  const char* shared = getenv("SK_TEST_SHARED_ROOT");
  return shared && *shared;
}

namespace {
// Made by the test main's supervisor before the program's start-up: plain data.
char gPresetRoot[PATH_MAX];
}  // namespace

// Has no effect once TempRoot has been called, because the answer is cached there. A path longer
// than the buffer is cut, but stays terminated.
void PresetTempRoot(const char* root) { std::snprintf(gPresetRoot, sizeof gPresetRoot, "%s", root); }

// A shared root wins over a preset one, and a new folder is made just when neither exists. If
// making it throws, the static stays uninitialised and the next call tries again.
const std::string& TempRoot() {
  static const std::string root = [] {
    if (SharesParentRoot()) return std::string(getenv("SK_TEST_SHARED_ROOT"));
    if (gPresetRoot[0]) return std::string(gPresetRoot);
    const char* tmp = getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/sktest.XXXXXX";
    // mkdtemp fills in the X's in place, so `templ` holds the real path from here on.
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    return templ;
  }();
  return root;
}

// The number is shared by all names, so a folder is new even when a name repeats: "copy" may give
// copy.1 and then "home" gives home.2. In a child that shares the root the first would be
// copy.1000001.
std::string MakeTempDir(const std::string& name) {
  // A child sharing its parent's root numbers its folders apart from the parent's.
  static std::atomic<int> counter{SharesParentRoot() ? 1000000 : 0};
  std::string dir = TempRoot() + "/" + name + "." + std::to_string(++counter);
  std::filesystem::create_directories(dir);
  return dir;
}

namespace {
// Guards gDiskRoot, which stays empty until the first folder on the disk is asked for and is
// emptied again by RemoveDiskTempDirs.
std::mutex gDiskRootLock;
std::string gDiskRoot;
}  // namespace

// Without SK_DISK_TMPDIR this is the same as MakeTempDir. Otherwise one root per process is made
// on first use and the folders are numbered inside it.
std::string MakeDiskTempDir(const std::string& name) {
  const char* disk = getenv("SK_DISK_TMPDIR");
  if (!disk || !*disk) return MakeTempDir(name);
  static std::atomic<int> counter{0};
  std::lock_guard<std::mutex> hold(gDiskRootLock);
  if (gDiskRoot.empty()) {
    std::string templ = std::string(disk) + "/sktest-disk.XXXXXX";
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed in " + std::string(disk));
    gDiskRoot = templ;
  }
  std::string dir = gDiskRoot + "/" + name + "." + std::to_string(++counter);
  std::filesystem::create_directories(dir);
  return dir;
}

void RemoveDiskTempDirs() {
  std::lock_guard<std::mutex> hold(gDiskRootLock);
  if (gDiskRoot.empty() || std::getenv("SK_KEEP_TEST_HOME")) return;
  std::error_code ec;
  // The error_code form keeps a file that cannot be removed from throwing out of the clean-up.
  // Clearing the name afterwards makes a later MakeDiskTempDir begin a new root instead of using
  // the deleted one.
  std::filesystem::remove_all(gDiskRoot, ec);
  gDiskRoot.clear();
}

// Finds a writable place whose device number differs from TempRoot's, for cases where a rename or
// hard link must not work. Returns "" when there is none, which the caller has to handle. The
// folder is not recorded here, so RemoveDiskTempDirs does not delete it.
std::string MakeOtherVolumeDir(const std::string& name) {
  struct stat own {};
  if (::stat(TempRoot().c_str(), &own) != 0) return std::string();
  const char* disk = getenv("SK_DISK_TMPDIR");
  for (const std::string place : {std::string(disk ? disk : ""), std::string("/dev/shm"), std::string("/tmp")}) {
    struct stat there {};
    if (place.empty() || ::stat(place.c_str(), &there) != 0 || there.st_dev == own.st_dev ||
        ::access(place.c_str(), W_OK) != 0)
      continue;
    std::string templ = place + "/sk-" + name + ".XXXXXX";
    if (mkdtemp(templ.data())) return templ;
  }
  return std::string();
}

namespace {
// Per thread, so LastMissingTestData has to be asked on the thread whose lookup failed.
thread_local std::string gLastMissing;
}

// Returns "" for a missing file and notes what was missing. A lookup that succeeds leaves the note
// alone, so an older miss stays until another one replaces it or ForgetMissingTestData clears it.
std::string TestDataPath(const std::string& name) {
  // A name of the second set begins with its folder's name; the first set has no such folder.
  const bool second = name.rfind(kSecondSet, 0) == 0;
  const char* variable = second ? "SK_TESTDATA2" : "SK_TESTDATA";
  const std::string relative = second ? name.substr(std::strlen(kSecondSet)) : name;
  const char* base = getenv(variable);
  if (!base || !*base) {
    gLastMissing = name + " (" + variable + " is not set)";
    return "";
  }
  std::string path = std::string(base) + "/" + relative;
  if (std::filesystem::exists(path)) return path;
  // Tells a folder that is not there from a single file missing in it: the first names the folder,
  // the second the full path.
  gLastMissing = std::filesystem::exists(base) ? path : relative + " (the folder " + base + " is absent)";
  return "";
}

std::string LastMissingTestData() { return gLastMissing.empty() ? std::string("(none named)") : gLastMissing; }

void ForgetMissingTestData() { gLastMissing.clear(); }

// Exactly "1" turns this on; "0", "yes" or an empty value leave it off.
bool RequireAll() {
  const char* v = getenv("SK_REQUIRE_TESTDATA");
  return v && std::strcmp(v, "1") == 0;
}

namespace {
// The executable's path as PATH finds it, or "".
std::string ProgramPath(const std::string& name) {
  // A name with a slash is taken as a path and not looked up in PATH, as execvp does it.
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
  const char* path = getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  // Empty entries in PATH are skipped, so the current folder is not searched on their account.
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
  return "";
}
}  // namespace

bool HaveProgram(const std::string& name) { return !ProgramPath(name).empty(); }

// A missing table gives no rows, and TestDataPath has then noted its name. The first cell gets the
// set's prefix put back, so that it can be passed to TestDataPath as it is.
std::vector<ExpectedRow> ExpectedTable(const std::string& set) {
  std::vector<ExpectedRow> rows;
  {
    const std::string table = TestDataPath(set + "expected.tsv");
    if (table.empty()) return rows;
    std::istringstream in(ReadFile(table));
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
      std::vector<std::string> f;
      std::stringstream cells(line);
      std::string cell;
      while (std::getline(cells, cell, '\t')) f.push_back(cell);
      // Blank and short lines are passed over here, which also keeps the indexes up to f[10] in
      // range. Cells past the eleventh are ignored.
      if (f.size() < 11) continue;
      rows.push_back({set + f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]});
    }
  }
  return rows;
}

// Gives a test a file it may change without touching the original. The copy gets a folder of its
// own, so two copies under one name do not meet. Returns "" when the source is missing.
std::string CopyTestData(const std::string& relative, const std::string& name) {
  const std::string source = TestDataPath(relative);
  if (source.empty()) return "";
  const std::string path = MakeTempDir("copy") + "/" + name;
  WriteFile(path, ReadFile(source));
  return path;
}

// Has the shape of write(2) and fails as a full disk does, so code that takes its write function
// as a parameter can be led down that path.
ssize_t FailingWrite(int, const void*, size_t) {
  errno = ENOSPC;
  return -1;
}

// Without SK_FIXTURES the result is relative, so it depends on the folder the test runs in.
// Whether the file exists is not checked.
std::string FixturePath(const std::string& relative) {
  const char* base = getenv("SK_FIXTURES");
  return std::string(base ? base : "tests/fixtures") + "/" + relative;
}

// A file that cannot be opened gives "", the same as an empty one, so a caller that must tell them
// apart has to check first.
std::string ReadFile(const std::string& path) {
  // One allocation of the file's size: the harnesses read every photo many times, and
  // a stream's growing buffer copies it over and over.
  std::string bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  struct stat st {};
  // The extra byte leaves room for the read that finds the end. For a 1000-byte file the first
  // read brings 1000 bytes and the second, with at least one byte of room, returns 0 and ends the
  // loop without a detour through `chunk`. The size is a hint: a file that grows or reports 0 is
  // still read to its end.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(size_t(st.st_size) + 1);
  char chunk[65536];
  for (;;) {
    const size_t have = bytes.size();
    if (bytes.capacity() > have) {
      // Straight into the string while it has room.
      bytes.resize(bytes.capacity());
      const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
      // Cuts off the room the read did not fill, on a short read, at the end and on an error
      // alike. Shrinking does not allocate, so errno still belongs to the read when it is tested
      // below.
      bytes.resize(have + (n > 0 ? size_t(n) : 0));
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(chunk, size_t(n));
  }
  ::close(fd);
  return bytes;
}

// Replaces what the file held. The folder has to exist already, since a stream does not make one.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An empty name gives the path of the running executable itself, which FromProgramFolder and
// RunThisProgram rely on. readlink does not terminate its result, hence the string built from the
// length.
std::string BesideTest(const std::string& name) {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  const std::string path(self, static_cast<size_t>(n));
  return name.empty() ? path : path.substr(0, path.rfind('/')) + "/" + name;
}

namespace {
// Works on the text of the path alone, so the target need not exist. With the program in /b/tests,
// ".." becomes /b/tests/.., which normalises to "/b/"; the loop below then leaves "/b", while a
// lone "/" is kept.
std::string FromProgramFolder(const char* relative) {
  const std::filesystem::path bin = std::filesystem::path(BesideTest("")).parent_path();
  std::string out = (bin / relative).lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}
}  // namespace

std::string SourceTree() { return FromProgramFolder(SK_SOURCE_FROM_BIN); }
std::string BuildTree() { return FromProgramFolder(".."); }
std::string TestdataTree() { return FromProgramFolder(SK_TESTDATA_FROM_BIN); }
std::string Testdata2Tree() { return FromProgramFolder(SK_TESTDATA2_FROM_BIN); }

// The bare name is found through PATH when it is run.
std::string SktoolPath() {
  const char* p = getenv("SKTOOL");
  return p ? p : "sktool";
}

namespace {

// The first folder above `path` that others may not enter, or "".
std::string FolderOthersCannotEnter(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::string closed;
  // Goes on to the root and overwrites `closed` at each hit, so the folder reported is the closed
  // one nearest the root: with /a and /a/b both closed it is /a.
  for (; !folder.empty(); folder = folder.parent_path()) {
    struct stat st {};
    // Entering a folder takes the execute bit, not the read bit. A folder that cannot be examined
    // counts as closed.
    if (stat(folder.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) closed = folder.string();
    if (folder == folder.root_path()) break;
  }
  return closed;
}

// Links `from` to `to`, or copies it where a link cannot be made (another volume).
void LinkOrCopy(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::create_hard_link(from, to, ec);
  // This form throws, and SktoolForOtherUsers turns the exception into its `error` text.
  if (ec) std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace

// Worked out once per process, failures included. Either `error` says why there is no program, or
// `path` names the tool itself, or `path` names a copy under /tmp and `libraryPath` the folder
// with its libraries.
const ReachableProgram& SktoolForOtherUsers() {
  static const ReachableProgram program = [] {
    namespace fs = std::filesystem;
    ReachableProgram found;
    std::error_code ec;
    const fs::path tool = fs::canonical(SktoolPath(), ec);
    if (ec) {
      found.error = "sktool is not at " + SktoolPath();
      return found;
    }
    const std::string closed = FolderOthersCannotEnter(tool.string());
    if (closed.empty()) {
      found.path = tool.string();
      return found;
    }
    try {
      char templ[] = "/tmp/sktool-shared.XXXXXX";
      if (!mkdtemp(templ)) throw std::runtime_error(std::string("mkdtemp failed: ") + std::strerror(errno));
      const fs::path copy = templ;
      // mkdtemp makes the folder for its owner alone, and without this the copy would be as closed
      // to others as the original.
      fs::permissions(copy, fs::perms(0755));
      // Static because an atexit handler cannot capture. It is built before the handler is
      // registered, and since exit undoes things in reverse order, the string is still alive when
      // the handler reads it.
      static const std::string removeAtExit = copy.string();
      std::atexit([] {
        std::error_code ignored;
        fs::remove_all(removeAtExit, ignored);
      });
      LinkOrCopy(tool, copy / "sktool");
      // The libraries of the build tree it loads, as the loader finds them.
      const std::string buildRoot = tool.parent_path().parent_path().string() + "/";
      std::istringstream libraries(Run({"ldd", tool.string()}).out);
      for (std::string line; std::getline(libraries, line);) {
        const size_t arrow = line.find("=> ");
        if (arrow == std::string::npos) continue;
        // For "libq.so => /b/lib/libq.so (0x7f00)" this takes the text after the arrow up to " (",
        // which is /b/lib/libq.so. A library that ldd reports as "not found" yields those words,
        // which do not begin with the build root and so are skipped.
        const std::string library = line.substr(arrow + 3, line.find(" (", arrow) - arrow - 3);
        if (library.rfind(buildRoot, 0) == 0) LinkOrCopy(library, copy / fs::path(library).filename());
      }
      // canonical follows Resources when it is a link itself; with copy_symlinks the copy would
      // otherwise be a link back into the closed folder.
      fs::copy(fs::canonical(tool.parent_path() / "Resources"), copy / "Resources",
               fs::copy_options::recursive | fs::copy_options::copy_symlinks);
      // Set after the copying is done, so a failure halfway leaves `path` empty, and that is what
      // RunSktoolAsNobody tests.
      found.path = (copy / "sktool").string();
      found.libraryPath = copy.string();
    } catch (const std::exception& e) {
      found.error = "others cannot enter " + closed + ", and copying sktool out of it failed: " + e.what();
    }
    return found;
  }();
  return program;
}

// Changing the user takes privileges, so setpriv fails in a test run by an ordinary user. `home`
// has to be open to the unprivileged user for sktool to write there.
RunResult RunSktoolAsNobody(const std::string& home, const std::vector<std::string>& args) {
  const ReachableProgram& tool = SktoolForOtherUsers();
  if (tool.path.empty()) return RunResult{-1, "", "no sktool the unprivileged user can run: " + tool.error};
  // The variables are set by env after the switch of user, so LD_LIBRARY_PATH reaches sktool but
  // not setpriv or env.
  std::vector<std::string> argv{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "env",
                                "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                                "XDG_CACHE_HOME=" + home + "/cache"};
  if (!tool.libraryPath.empty()) argv.push_back("LD_LIBRARY_PATH=" + tool.libraryPath);
  argv.push_back(tool.path);
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv);
}

namespace {
// SK_TEST_RUN_LOG names a file that gets one line per program a test ran: its wall
// time and its words, to see where a slow test's time goes.
class RunLog {
 public:
  // The time logged is the object's lifetime, so it has to be a named local that spans the run.
  // Long words are cut to 120 characters to keep the line readable.
  explicit RunLog(const std::vector<std::string>& argv) : m_start(std::chrono::steady_clock::now()) {
    if (!getenv("SK_TEST_RUN_LOG")) return;
    for (const std::string& a : argv) m_words += (m_words.empty() ? "" : " ") + a.substr(0, 120);
  }
  ~RunLog() {
    const char* file = getenv("SK_TEST_RUN_LOG");
    if (!file) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    // Keeps the lines of programs that end at the same time on different threads apart.
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    std::ofstream(file, std::ios::app) << seconds << '\t' << m_words << '\n';
  }

 private:
  std::chrono::steady_clock::time_point m_start;
  std::string m_words;
};
}  // namespace

namespace {
bool RunInExiftoolSession(const std::vector<std::string>& argv, RunResult& result);
RunResult RunProgram(const std::vector<std::string>& argv, const std::string& input);

// Whether the run is an xdotool search (alone or under "timeout N") that ended on the
// X error of a window going away while it read it (a menu, a closing window): such a
// run said nothing about the windows asked for.
bool SearchMetAGoneWindow(const std::vector<std::string>& argv, const RunResult& r) {
  if (r.exitCode == 0 || r.err.find("BadWindow") == std::string::npos) return false;
  // Under "timeout 60 xdotool search" the command begins at word 2, so "search" is expected at
  // word 3; without timeout it is word 1.
  size_t at = std::filesystem::path(argv[0]).filename() == "timeout" ? 2 : 0;
  if (argv.size() < at + 2 || std::filesystem::path(argv[at]).filename() != "xdotool" || argv[at + 1] != "search")
    return false;
  // The X error has to come from a request that reads windows; a BadWindow from another request is
  // reported as it is.
  for (const char* request : {"(X_GetWindowAttributes)", "(X_GetProperty)", "(X_QueryTree)"})
    if (r.err.find(request) != std::string::npos) return true;
  return false;
}
}  // namespace

// An exiftool command with arguments and no input may be answered by the running session; when
// that declines, the command is started like any other. The step is noted first, so that it is
// already on record if the program hangs.
RunResult Run(const std::vector<std::string>& argv, const std::string& input, std::source_location where) {
  if (!argv.empty()) {
    // A hang names the command (its first words): "timeout 60 xdotool search …".
    std::string step = "Run";
    for (size_t i = 0; i < argv.size() && step.size() < 100; ++i) step += " " + argv[i];
    // Words are added until the text reaches 100 characters, and one long word can still carry it
    // far past that; 117 characters and the dots make 120.
    if (step.size() > 120) step = step.substr(0, 117) + "...";
    NoteStep(step.c_str(), where);
  }
  const RunLog logged(argv);
  // exiftool's commands go to the one the process keeps running, which answers as a
  // run of its own would: output, errors and exit status.
  if (RunResult r; input.empty() && argv.size() > 1 && argv[0] == "exiftool" && RunInExiftoolSession(argv, r))
    return r;
  RunResult result = RunProgram(argv, input);
  // At most 21 runs in all, and the last result is returned even if it met a vanished window too.
  // The input is sent from its start again for each run.
  for (int again = 0; again < 20 && SearchMetAGoneWindow(argv, result); ++again) result = RunProgram(argv, input);
  return result;
}

namespace {
// Reads stdout and stderr in one poll loop, so that neither pipe fills up while the other is
// waited on. A program that cannot be started is reported through `err` and not by an exception;
// failing to make the pipes does throw.
RunResult RunProgram(const std::vector<std::string>& argv, const std::string& input) {
  // Close-on-exec keeps these ends out of children started meanwhile on other threads, which would
  // hold the pipes open and delay their end. The copies made by adddup2 lose the flag, so the
  // child keeps 0, 1 and 2.
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe2(inPipe, O_CLOEXEC) || pipe2(outPipe, O_CLOEXEC) || pipe2(errPipe, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The child's ends must be closed here: while this process held a write end itself, the reads
  // below would never see the end of the output.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  RunResult result;
  if (rc != 0) {
    close(inPipe[1]);
    close(outPipe[0]);
    close(errPipe[0]);
    result.err = std::string("spawn failed: ") + strerror(rc);
    return result;
  }
  size_t written = 0;
  // With nothing to send, the child finds the end of its input at once and does not wait for more.
  if (input.empty()) {
    close(inPipe[1]);
    inPipe[1] = -1;
  }
  struct pollfd fds[3] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {inPipe[1], POLLOUT, 0}};
  // Counts the output streams not yet at their end. The loop stops when both are closed, not when
  // the child exits, so output still in the pipes is not lost.
  int open = 2;
  while (open > 0) {
    int n = poll(fds, inPipe[1] >= 0 ? 3 : 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
        char buf[65536];
        ssize_t r = read(fds[i].fd, buf, sizeof buf);
        if (r <= 0) {
          close(fds[i].fd);
          // poll ignores a negative descriptor, so the finished stream drops out while the array
          // keeps its layout.
          fds[i].fd = -1;
          --open;
        } else {
          (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(r));
        }
      }
    }
    if (inPipe[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t w = (fds[2].revents & POLLOUT) ? write(inPipe[1], input.data() + written, input.size() - written) : -1;
      if (w > 0) written += static_cast<size_t>(w);
      if (w <= 0 || written == input.size()) {
        close(inPipe[1]);
        inPipe[1] = -1;
      }
    }
  }
  // Reached when the child closed both outputs before it had taken its whole input; without this,
  // waitpid could wait for a child that still waits for input.
  if (inPipe[1] >= 0) close(inPipe[1]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal gets the number a shell would report: signal 9 gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}
}  // namespace

namespace {
// Takes off every line end at the back, so "a\r\n\n" becomes "a"; line ends inside the text stay.
std::string WithoutLineEnd(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}
}  // namespace

namespace {

// One exiftool kept running for the process's commands (-stay_open): a start of
// exiftool costs a third of a second, a command on the running one milliseconds.
// Only the main thread uses it, so that the parent-death signal, which follows the
// thread that started it, ends it with this process however that ends.
class ExiftoolSession {
 public:
  ~ExiftoolSession() {
    // A forked child inherits this object but not the right to end the session: its getpid differs
    // from m_owner, and waitpid would not find the process among its children.
    if (m_pid <= 0 || m_owner != getpid()) return;
    const std::string bye = "-stay_open\nFalse\n";
    if (write(m_in, bye.data(), bye.size()) < 0) {
    }
    close(m_in);
    close(m_out);
    close(m_err);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
  }

  // exiftool's output, errors and exit status for these arguments, as a run of its
  // own would give them; false when the session cannot take them (the caller then
  // runs exiftool itself).
  bool Command(const std::vector<std::string>& args, RunResult& result) {
    // On Linux the two ids are equal just in the main thread.
    if (gettid() != getpid()) return false;
    std::string script;
    for (const std::string& a : args) {
      // An argument file line loses leading blanks, ends at a line end and is a
      // comment after "#"; options that steer the session itself are not passed on,
      // nor "-", which would read the session's own input.
      if (a.empty() || a == "-" || a.find_first_of("\n\r") != std::string::npos || a[0] == ' ' || a[0] == '\t' ||
          a[0] == '#')
        return false;
      // "-execute" is matched as a prefix because it may carry a number, as in -execute5; the
      // others have to match whole.
      for (const char* own : {"-stay_open", "-@", "-config", "-execute", "-echo3", "-echo4", "-k", "-pause"})
        if (a == own || (a.rfind(own, 0) == 0 && std::string(own) == "-execute")) return false;
      script += a + "\n";
    }
    // The session is started by the first command that gets this far. If the start fails, m_failed
    // makes later commands return false without another try.
    std::lock_guard<std::mutex> hold(m_lock);
    // A forked child leaves its parent's exiftool alone.
    if (m_failed || (m_pid > 0 && m_owner != getpid()) || (m_pid <= 0 && !Start())) return false;
    // Relative names mean what they mean to exiftool's own folder, and the time zone,
    // locale and home are the ones it started with.
    if (std::error_code error; std::filesystem::current_path(error) != m_folder) return false;
    // A test that changes TZ or HOME gets runs of its own, and the session serves again once the
    // old values are back.
    if (Environment() != m_environment) return false;
    // The number ties the markers to this command. For the third one stdout ends in "{status3=0}"
    // and "{ready3}" on lines of their own, and stderr in "{done3}". The status has to be asked
    // for, since a session that stays open has no exit status to give.
    const std::string n = std::to_string(++m_sequence);
    const std::string ready = "{ready" + n + "}\n", done = "{done" + n + "}\n", status = "{status" + n + "=";
    script += "-echo3\n" + status + "${status}}\n-echo4\n" + done + "-execute" + n + "\n";
    for (size_t at = 0; at < script.size();) {
      const ssize_t w = write(m_in, script.data() + at, script.size() - at);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return Fail();
      at += size_t(w);
    }
    // Both streams are read as they come, so that neither pipe fills while the other
    // is waited on.
    std::string out, err;
    auto ends = [](const std::string& text, const std::string& mark) {
      return text.size() >= mark.size() && text.compare(text.size() - mark.size(), mark.size(), mark) == 0;
    };
    // The two pipes fill independently, so the marker on one says nothing about the other;
    // stopping at the first could leave text behind for the next command.
    while (!ends(out, ready) || !ends(err, done)) {
      struct pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
      const int n = poll(fds, 2, -1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Fail();
      for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[65536];
        const ssize_t r = read(fds[i].fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        // The end of a stream in the middle of a command means that exiftool has gone.
        if (r <= 0) return Fail();
        (i == 0 ? out : err).append(buf, size_t(r));
      }
    }
    out.resize(out.size() - ready.size());
    err.resize(err.size() - done.size());
    // With "12\n{status3=0}\n" left, the mark is at 3, atoi reads the 0 up to the brace, and
    // cutting at 3 gives back "12\n". Searching from the end finds the line added last.
    const size_t mark = out.rfind(status);
    if (mark == std::string::npos || !ends(out, "}\n")) return Fail();
    // `result` is written after the last point of failure, so a false return leaves it untouched.
    result.exitCode = std::atoi(out.c_str() + mark + status.size());
    out.resize(mark);
    result.out = std::move(out);
    result.err = std::move(err);
    return true;
  }

 private:
  // What exiftool's answers depend on besides its arguments and the files.
  static std::vector<std::string> Environment() {
    std::vector<std::string> values;
    for (const char* name : {"TZ", "LANG", "LC_ALL", "LC_CTYPE", "LC_TIME", "HOME", "EXIFTOOL_HOME", "PATH"}) {
      const char* v = getenv(name);
      // An unset variable gives "" and an empty one "TZ=", so the comparison in Command tells them
      // apart.
      values.push_back(v ? std::string(name) + "=" + v : std::string());
    }
    return values;
  }

  // Starts exiftool reading its arguments from stdin, and records the process, folder and
  // environment that Command compares later. A failure on the way closes the pipes made so far.
  bool Start() {
    const std::string program = ProgramPath("exiftool");
    int inPipe[2], outPipe[2], errPipe[2];
    if (program.empty() || pipe2(inPipe, O_CLOEXEC) != 0) return StartFailed(-1, -1, -1, -1, -1, -1);
    if (pipe2(outPipe, O_CLOEXEC) != 0) return StartFailed(inPipe[0], inPipe[1], -1, -1, -1, -1);
    if (pipe2(errPipe, O_CLOEXEC) != 0) return StartFailed(inPipe[0], inPipe[1], outPipe[0], outPipe[1], -1, -1);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      // If the parent ended before prctl took effect, no signal would ever come; a changed parent
      // id shows that case.
      if (getppid() != parent) _exit(127);
      dup2(inPipe[0], 0);
      dup2(outPipe[1], 1);
      dup2(errPipe[1], 2);
      const char* argv[] = {program.c_str(), "-stay_open", "True", "-@", "-", nullptr};
      execv(argv[0], const_cast<char* const*>(argv));
      // _exit does not flush the stdio buffers copied from the parent or run its exit handlers,
      // which exit would do a second time.
      _exit(127);
    }
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    // The child's ends are closed by now and are passed as -1, so that a number possibly reused by
    // another thread is not closed again.
    if (pid < 0) return StartFailed(-1, inPipe[1], outPipe[0], -1, errPipe[0], -1);
    m_pid = pid;
    m_owner = parent;
    m_folder = std::filesystem::current_path();
    m_environment = Environment();
    m_in = inPipe[1];
    m_out = outPipe[0];
    m_err = errPipe[0];
    return true;
  }
  bool StartFailed(int a, int b, int c, int d, int e, int f) {
    for (int fd : {a, b, c, d, e, f})
      if (fd >= 0) close(fd);
    m_failed = true;
    return false;
  }
  // A session that broke is not used again; what it was asked is run anew.
  bool Fail() {
    m_failed = true;
    return false;
  }

  std::mutex m_lock;
  pid_t m_pid = -1, m_owner = -1;
  std::filesystem::path m_folder;
  std::vector<std::string> m_environment;
  int m_in = -1, m_out = -1, m_err = -1;
  unsigned m_sequence = 0;
  // Final once set: no code turns it back, so the rest of the process's exiftool commands run on
  // their own.
  bool m_failed = false;
};

// The first call builds the object, but exiftool itself starts with the first command it accepts.
// The static's destructor ends it at a normal exit.
ExiftoolSession& Exiftool() {
  static ExiftoolSession session;
  return session;
}

// Drops the program's name, which has to be there; Run checks for more than one word before
// calling.
bool RunInExiftoolSession(const std::vector<std::string>& argv, RunResult& result) {
  return Exiftool().Command(std::vector<std::string>(argv.begin() + 1, argv.end()), result);
}

}  // namespace

// Gives stdout alone; the exit status and errors are dropped. The log entry sits in a block of its
// own, so that it is closed before the fallback and does not count the time Run logs itself.
std::string ExiftoolOutput(const std::vector<std::string>& args) {
  {
    std::vector<std::string> words{"(exiftool session)"};
    words.insert(words.end(), args.begin(), args.end());
    const RunLog logged(words);
    if (RunResult r; Exiftool().Command(args, r)) return r.out;
  }
  std::vector<std::string> argv{"exiftool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv).out;
}

std::string ExiftoolValues(const std::string& path, const std::vector<std::string>& tags,
                           const std::vector<std::string>& options) {
  std::vector<std::string> args{"-s3"};
  args.insert(args.end(), options.begin(), options.end());
  // "Make" becomes "-Make", while a tag that already has its dash is passed on unchanged.
  for (const std::string& tag : tags) args.push_back(!tag.empty() && tag[0] == '-' ? tag : "-" + tag);
  args.push_back(path);
  return ExiftoolOutput(args);
}

std::string ExiftoolValue(const std::string& path, const std::string& tag, const std::vector<std::string>& options) {
  return WithoutLineEnd(ExiftoolValues(path, {tag}, options));
}

// -g selects keys by pattern, so a key contained in others brings their values too, a line for
// each.
std::string Exiv2Value(const std::string& path, const std::string& key) {
  return WithoutLineEnd(Run({"exiv2", "-q", "-g", key, "-Pv", path}).out);
}

// Builds 8-bit mono PCM at 8000 samples a second, so a second is 8000 bytes. Two seconds give
// 16000 data bytes and a file of 16044. `seconds` must not exceed 536870, or the size no longer
// fits its 32 bits.
std::string SilentWav(uint32_t seconds) {
  // WAV numbers are little-endian, whatever the machine: 8000, which is 0x1F40, goes out as 40 1F.
  auto put16 = [](std::string& s, uint16_t v) { s.push_back(char(v & 0xFF)), s.push_back(char(v >> 8)); };
  auto put32 = [&](std::string& s, uint32_t v) { put16(s, uint16_t(v & 0xFFFF)), put16(s, uint16_t(v >> 16)); };
  const uint32_t rate = 8000, bytes = rate * seconds;
  std::string s = "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for
  // the data header make 36.
  put32(s, 36 + bytes);
  s += "WAVEfmt ";
  put32(s, 16);
  put16(s, 1), put16(s, 1), put32(s, rate), put32(s, rate), put16(s, 1), put16(s, 8);
  s += "data";
  put32(s, bytes);
  // 8-bit samples are unsigned, so silence is the middle value 0x80; zeros would be full negative
  // deflection.
  return s + std::string(bytes, '\x80');
}

// `done` is asked at least once, even with 0 seconds, and once more after the last sleep before
// giving up. It is not interrupted, so one that blocks can outlast the deadline.
bool WaitUntil(const std::function<bool()>& done, int seconds, std::source_location where) {
  NoteStep("WaitUntil", where);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Starts a program that is killed when the thread calling this ends, so call it from one that
// outlives the program. Returns -1 if nothing could be started; otherwise the caller has to reap
// the pid. A failed exec shows as exit status 127. A negative `out` or `err` leaves that stream as
// the test's own.
pid_t SpawnTied(const std::vector<std::string>& argv, int out, int err) {
  if (argv.empty()) return -1;
  // Everything the child needs is made before the fork: it only calls exec.
  const std::string program = ProgramPath(argv[0]);
  if (program.empty()) return -1;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    if (out >= 0) dup2(out, 1);
    if (err >= 0) dup2(err, 2);
    execv(program.c_str(), args.data());
    _exit(127);
  }
  return pid;
}

WithoutSessionBus::WithoutSessionBus() {
  if (const char* address = getenv("DBUS_SESSION_BUS_ADDRESS")) {
    mSaved = address;
    mHad = true;
  }
  // Points at a socket that is not there instead of removing the variable, because bus libraries
  // fall back to a default address when it is unset.
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + TempRoot() + "/no-session-bus").c_str(), 1);
}

// mHad tells an empty value from none, so the environment ends up as it was found. The variable
// belongs to the whole process, so other threads see the change meanwhile.
WithoutSessionBus::~WithoutSessionBus() {
  if (mHad)
    setenv("DBUS_SESSION_BUS_ADDRESS", mSaved.c_str(), 1);
  else
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// Inherited shard settings could leave the wanted case out of the child's share, and an inherited
// report path would have it write over this process's report. Dropping the shared root gives the
// child one of its own; `environment` comes after the removals, so it can set these names again.
RunResult RunThisProgram(const std::string& filter, const std::vector<std::string>& environment,
                         std::source_location where) {
  std::vector<std::string> argv{"env", "-u", "GTEST_TOTAL_SHARDS", "-u", "GTEST_SHARD_INDEX", "-u", "GTEST_OUTPUT",
                                "-u", "XML_OUTPUT_FILE", "-u", "SK_TEST_SHARED_ROOT"};
  argv.insert(argv.end(), environment.begin(), environment.end());
  argv.push_back(BesideTest(""));
  argv.push_back("--gtest_also_run_disabled_tests");
  argv.push_back("--gtest_filter=" + filter);
  return Run(argv, "", where);
}

// True means the caller goes on with its body; false means a child has already run the case and
// its result is reported here. The child's filter selects one case, so there the first test
// returns true and the recursion ends. Has to be called from inside a running test.
bool RunsThisCaseAlone(std::source_location where) {
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  if (unit.test_to_run_count() == 1) return true;
  const ::testing::TestInfo* info = unit.current_test_info();
  const std::string name = std::string(info->test_suite_name()) + "." + info->name();
  const RunResult run = RunThisProgram(name, {}, where);
  // A filter that matches nothing can still exit with 0, so the exit status alone does not prove
  // that the case ran.
  if (run.out.find("[ RUN      ] " + name) == std::string::npos) {
    ADD_FAILURE_AT(where.file_name(), where.line()) << name << " did not run in a process of its own:\n"
                                                    << run.out << run.err;
  } else if (run.out.find("[  SKIPPED ] " + name) != std::string::npos) {
    // The child's own words say whether it lacked a file or tool or skipped for the machine.
    const bool machine = SkippedForTheMachine(run.out);
    // A skip in gtest returns without a value, which a function returning bool cannot do; the
    // lambda gives it a void function to leave.
    [&] {
      if (machine) SK_SKIP_ENVIRONMENT(name << " skipped in its own process:\n" << run.out);
      SK_MISSING(name << " skipped in its own process:\n" << run.out);
    }();
  } else {
    EXPECT_EQ(run.exitCode, 0) << name << " in a process of its own:\n" << run.out << run.err;
  }
  return false;
}

// Ends the process without static destructors or exit handlers, so buffers are flushed and folders
// removed by hand first. A root shared with the parent is left to the parent.
void EndProcessAfterCase() {
  std::fflush(nullptr);
  RemoveDiskTempDirs();
  if (!std::getenv("SK_KEEP_TEST_HOME") && !SharesParentRoot()) {
    std::error_code ec;
    std::filesystem::remove_all(TempRoot(), ec);
  }
  _exit(::testing::Test::HasFailure() ? 1 : 0);
}

namespace {
std::mutex gStepMutex;
std::string* gStep = new std::string;  // left to the end: the watchdog reads it until exit
}  // namespace

void NoteStep(const char* what, const std::source_location& where) {
  std::string file = where.file_name();
  // Takes the last "tests/", so /src/tests/ui/a.cpp is shown as tests/ui/a.cpp whatever folder the
  // build ran in.
  if (const size_t tests = file.rfind("tests/"); tests != std::string::npos) file.erase(0, tests);
  std::lock_guard<std::mutex> lock(gStepMutex);
  *gStep = std::string(what) + " at " + file + ":" + std::to_string(where.line());
  // The run log (see RunLog) also gets each step, with the seconds since the first.
  if (const char* log = getenv("SK_TEST_RUN_LOG")) {
    static const auto start = std::chrono::steady_clock::now();
    const double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::ofstream(log, std::ios::app) << "step\t" << at << '\t' << *gStep << '\n';
  }
}

// Returns a copy made under the lock, so a NoteStep on another thread cannot change the text while
// it is read.
std::string LastStep() {
  std::lock_guard<std::mutex> lock(gStepMutex);
  return *gStep;
}

}  // namespace sktest

#include <gtest/gtest.h>

#include "SktoolEach.h"

namespace sktest {

// Runs many commands in one sktool process and splits its output into a result per command, in the
// order given. A nonzero exit or text on the process's own stderr also marks the running test as
// failed, without stopping it.
std::vector<RunResult> RunSktoolEach(const std::vector<std::vector<std::string>>& commands,
                                     std::source_location where) {
  std::vector<RunResult> results(commands.size());
  if (commands.empty()) return results;
  std::string input;
  for (const std::vector<std::string>& words : commands) {
    std::string line;
    for (const std::string& w : words) {
      // Tabs separate words and line breaks separate commands, so neither can be sent inside an
      // argument. The check throws before sktool is started.
      if (w.find_first_of("\t\n") != std::string::npos)
        throw std::runtime_error("RunSktoolEach: an argument holds a tab or a line break: " + w);
      line += (line.empty() ? "" : "\t") + w;
    }
    input += line + "\n";
  }
  const RunResult all = Run({SktoolPath(), "each"}, input, where);
  size_t at = 0, k = 0;
  for (; k < commands.size(); ++k) {
    // An answer is a line with the exit code and two byte counts, then the bytes. For "answer 0 3
    // 2\nabcxy" the line ends at 12, `out` is the 3 bytes from 13, "abc", `err` the 2 from 16,
    // "xy", and the next answer begins at 18. Going by counts lets the output hold line breaks or
    // text that looks like an answer.
    const size_t eol = all.out.find('\n', at);
    int code = 0;
    size_t outBytes = 0, errBytes = 0;
    if (eol == std::string::npos ||
        std::sscanf(all.out.substr(at, eol - at).c_str(), "answer %d %zu %zu", &code, &outBytes, &errBytes) != 3 ||
        eol + 1 + outBytes + errBytes > all.out.size())
      break;
    results[k].exitCode = code;
    results[k].out = all.out.substr(eol + 1, outBytes);
    results[k].err = all.out.substr(eol + 1 + outBytes, errBytes);
    at = eol + 1 + outBytes + errBytes;
  }
  // `k` and `at` carry on from where the answers stopped: the commands left get -1 and whatever
  // sktool printed after its last complete answer.
  for (; k < commands.size(); ++k)
    results[k] = RunResult{-1, "", "sktool each ended (exit " + std::to_string(all.exitCode) +
                                       ") before answering: " + all.err + all.out.substr(at)};
  // What a run of its own says at its exit (the leak check, a sanitizer's report) is
  // said here once for them all.
  if (all.exitCode != 0 || !all.err.empty())
    GTEST_MESSAGE_AT_(where.file_name(), int(where.line()),
                      ("sktool each ended with exit " + std::to_string(all.exitCode) + ": " + all.err).c_str(),
                      ::testing::TestPartResult::kNonFatalFailure);
  return results;
}

}  // namespace sktest
