// Shared helpers of the test programs: the per-process temporary home, paths of
// fixtures and camera files, and running sktool.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <source_location>
#include <string>
#include <vector>

namespace sktest {

// The fresh folder that HOME and the XDG folders of this test process point into.
const std::string& TempRoot();

// A test program started with SK_TEST_SHARED_ROOT set to its parent's TempRoot()
// (a death test's child in the "threadsafe" style, which runs the program again)
// works in the parent's home and folders and leaves them to the parent.
bool SharesParentRoot();

// For the test main, before anything asks for TempRoot(): the folder it answers.
void PresetTempRoot(const char* root);

// A new empty folder inside TempRoot(); removed with it at exit.
std::string MakeTempDir(const std::string& name = "dir");
// A new empty folder on the disk the run was given (SK_DISK_TMPDIR), for a case that
// needs what only a disk's file system does (hand a freed inode out again) when the
// run keeps its scratch in memory; as MakeTempDir without it. Removed at exit.
std::string MakeDiskTempDir(const std::string& name = "dir");
// Removes the folders MakeDiskTempDir made for this process.
void RemoveDiskTempDirs();
// A new empty folder on another volume than TempRoot() (the run's disk folder when the
// scratch is in memory, else /dev/shm), for a case that moves across volumes; "" when
// the machine has none. The caller removes it.
std::string MakeOtherVolumeDir(const std::string& name);

// The second set of camera files: its files are named by this folder name before their
// path in it ("testdata2/jpeg/12bit.jpg"), those of the first set by their path alone.
inline constexpr char kSecondSet[] = "testdata2/";

// Path of a file in the shared camera-file folders (SK_TESTDATA, or SK_TESTDATA2 for a
// name of the second set), or "" when it is absent (the test
// then stops with SK_SKIP_WITHOUT_TESTDATA).
std::string TestDataPath(const std::string& name);

// Path of a small fixture of our own under tests/fixtures.
std::string FixturePath(const std::string& relative);

// One line of the shared test data's expected.tsv (what exiftool reads; "-" for no
// value), the file named as TestDataPath() takes it.
struct ExpectedRow {
  std::string file, fileType, make, model, dateTimeOriginal, orientation, width, height, previewBytes,
      jpgFromRawBytes, thumbnailBytes;
};
// Every row of a set's expected.tsv (the first set's, or kSecondSet's); empty without
// the test data.
std::vector<ExpectedRow> ExpectedTable(const std::string& set = "");

// A copy of a shared test-data file in a fresh temporary folder, under `name`; empty
// when the test data is absent. Tests that write files write copies only.
std::string CopyTestData(const std::string& relative, const std::string& name);

// A write function that always fails with ENOSPC, for the file layer's write hook.
ssize_t FailingWrite(int fd, const void* data, size_t count);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs a program with an argument vector (no shell), feeding `input` on stdin.
RunResult Run(const std::vector<std::string>& argv, const std::string& input = "",
              std::source_location where = std::source_location::current());

// What the peer tools read from a file we wrote: exiftool's -s3 values of the tags
// (a leading "-" is added where missing), `options` such as {"-n", "-f"} before them,
// one line each; ExiftoolValue drops the last line end. exiv2 gives one key's value.
std::string ExiftoolValues(const std::string& path, const std::vector<std::string>& tags,
                           const std::vector<std::string>& options = {});
std::string ExiftoolValue(const std::string& path, const std::string& tag,
                          const std::vector<std::string>& options = {});
std::string Exiv2Value(const std::string& path, const std::string& key);
// exiftool's standard output for a reading command (arguments without the program
// name), from one exiftool the process keeps running; as Run({"exiftool", ...}).out.
std::string ExiftoolOutput(const std::vector<std::string>& args);

// A program built beside the running test binary (the binary itself for "").
std::string BesideTest(const std::string& name);

// The source tree, the build tree and the camera files, found from the test binary's
// folder: the build writes only relative paths into the tests, so that a clone in
// another folder gets the same objects from the compiler cache.
std::string SourceTree();
std::string BuildTree();
std::string TestdataTree();
std::string Testdata2Tree();

// Path of the sktool binary under test.
std::string SktoolPath();
// Runs the sktool under test with these arguments.
inline RunResult RunSktool(std::vector<std::string> args) {
  args.insert(args.begin(), SktoolPath());
  return Run(args);
}

// SK_REQUIRE_TESTDATA=1: every camera file and peer program must be there, and any
// other skip than SK_SKIP_ENVIRONMENT fails the test (the test main checks it).
bool RequireAll();
// The last camera file TestDataPath() did not find, with the folder it looked in.
std::string LastMissingTestData();
// sktool as a user other than this one may run it (the tests that drop to an
// unprivileged user): the build's own when every folder above it lets others in,
// else a copy of it, of the build tree's libraries it loads and of its resources in a
// folder everyone can enter (made once per process, removed at exit). `libraryPath`
// is then the copy's folder, for LD_LIBRARY_PATH; `error` says why there is none.
struct ReachableProgram {
  std::string path, libraryPath, error;
};
const ReachableProgram& SktoolForOtherUsers();
// Runs sktool with `args` as the unprivileged user 65534 (through setpriv), with HOME
// and the XDG config and cache folders under `home`; when there is no sktool that user
// can run, exit code -1 and the reason in `err`.
RunResult RunSktoolAsNobody(const std::string& home, const std::vector<std::string>& args);

// Whether an executable of that name is on PATH.
bool HaveProgram(const std::string& name);
// A mono 8-bit 8 kHz WAV file of that many seconds of silence.
std::string SilentWav(uint32_t seconds);
// Polls `done` every 50 ms without running any main loop (tests of other
// processes); false after `seconds`.
bool WaitUntil(const std::function<bool()>& done, int seconds,
               std::source_location where = std::source_location::current());
// Notes the step the running test is at ("WaitFor", where it was called): when a
// test runs past its watchdog (SK_TEST_WATCHDOG seconds, 0 for none), the program
// ends with a message that names the test and the last step it noted.
void NoteStep(const char* what, const std::source_location& where);

// A stand-in a case starts and leaves running (a server, a daemon, the program under
// test): argv[0] as PATH finds it, started as a child that dies with this process
// (its parent-death signal, which follows the thread that starts it: start it from
// the case's own thread), its output to `out` and `err` (-1: this process's own).
// The pid, or -1.
pid_t SpawnTied(const std::vector<std::string>& argv, int out = -1, int err = -1);

// While it lives, this process and the programs it starts have no session bus: an
// address nothing listens on, which a client refuses at once (unsetting the address
// would have a client look for a bus, and with dbus-x11 start one on the display).
// The process's own bus is back for the cases after it.
class WithoutSessionBus {
 public:
  WithoutSessionBus();
  ~WithoutSessionBus();
  WithoutSessionBus(const WithoutSessionBus&) = delete;
  WithoutSessionBus& operator=(const WithoutSessionBus&) = delete;

 private:
  std::string mSaved;
  bool mHad = false;
};

// For a case that must end its process when it is done (the libraries it loads
// cannot be torn down): true when this process runs this case alone (the caller goes
// on and ends with EndProcessAfterCase()); otherwise the case runs in a run of this
// program of its own, its outcome is reported here, and the answer is false (the
// caller returns at once), so that the cases after it still run.
bool RunsThisCaseAlone(std::source_location where = std::source_location::current());
// Ends the process as its main would after the case that runs alone: with status 1
// when the case failed.
[[noreturn]] void EndProcessAfterCase();

// Runs this test program again on its cases matching `filter` (GoogleTest's form), in
// a process and with a session bus of their own, neither sharded nor writing this
// run's report; `environment` ("NAME=value") is added to its environment.
RunResult RunThisProgram(const std::string& filter, const std::vector<std::string>& environment = {},
                         std::source_location where = std::source_location::current());

// Gives the running case the watchdog's whole time again from now: for a walk whose
// steps each stay within it while the whole walk may not.
void RestartWatchdog();
std::string LastStep();
// How the two kinds of skip begin their messages (the test main tells them apart).
inline constexpr char kEnvironmentSkip[] = "environment: ";
// Whether a test program's output says a case skipped for a property of the machine.
inline bool SkippedForTheMachine(const std::string& output) { return output.find(kEnvironmentSkip) != std::string::npos; }
inline constexpr char kMissingSkip[] = "missing: ";
// Forgets the camera file last not found (each test starts with none named).
void ForgetMissingTestData();

}  // namespace sktest

// The only ways a test skips (tests/Layering holds every other test to them).
// A test that cannot run for want of a camera file, a peer program or another thing an
// install step provides skips on a developer's clone; with SK_REQUIRE_TESTDATA=1 (CI)
// it fails, naming what is missing.
#define SK_MISSING(what)                                                                       \
  do {                                                                                         \
    if (sktest::RequireAll()) GTEST_FAIL() << "missing: " << what << " (SK_REQUIRE_TESTDATA=1)"; \
    GTEST_SKIP() << sktest::kMissingSkip << what;                                               \
  } while (0)

// The camera file TestDataPath() last did not find (a fixture's helper that copies
// camera files returned nothing).
#define SK_MISSING_TESTDATA() SK_MISSING("camera test file " << sktest::LastMissingTestData())

#define SK_SKIP_WITHOUT_TESTDATA(path)    \
  do {                                    \
    if ((path).empty()) SK_MISSING_TESTDATA(); \
  } while (0)

#define SK_SKIP_WITHOUT_PROGRAM(name)                                              \
  do {                                                                              \
    if (!sktest::HaveProgram(name)) SK_MISSING("the program " << std::string(name)); \
  } while (0)

// The two peers every written file is read back in.
#define SK_SKIP_WITHOUT_PEERS()          \
  do {                                   \
    SK_SKIP_WITHOUT_PROGRAM("exiftool"); \
    SK_SKIP_WITHOUT_PROGRAM("exiv2");    \
  } while (0)

// The GUI tests' X server: scripts/test runs them under xvfb-run.
#define SK_SKIP_WITHOUT_DISPLAY() \
  do {                            \
    if (!getenv("DISPLAY")) SK_MISSING("a display (DISPLAY is not set: run the tests under xvfb-run)"); \
  } while (0)

// A skip for a property of the machine that no install step provides (a second
// volume, an unprivileged user, running as root); it stays a skip under
// SK_REQUIRE_TESTDATA=1, and scripts/test lists it at the end of the run.
#define SK_SKIP_ENVIRONMENT(why) GTEST_SKIP() << sktest::kEnvironmentSkip << why
