// A write command killed (SIGKILL) at moments spread over its run: every photo is
// then its old self byte for byte or a whole new version the peer reads with the
// asked value, no final name holds part of a file, and the next run of the same
// command finishes and leaves no work file behind. The moments are the command's own
// file changes (each KiB written, each rename, sync, truncation...), counted by a
// preloaded library that stops the command at the chosen one: no timing involved.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "HarnessSupport.h"
#include "TestSupport.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kMoments = 20;
// Commands run at once: each is a sanitizer process of its own.
constexpr size_t kAtOnce = 4;

struct KillCase {
  const char* name;
  std::vector<std::string> photos;  // camera files copied into the folder
  std::vector<std::vector<std::string>> setup;  // sktool runs before, once
  // sktool runs on the photos before the command, as an earlier save ("{}" as there)
  std::vector<std::vector<std::string>> before;
  std::vector<std::string> command;  // "{}" the first photo, "{files}" every one
  std::string tag;                   // exiftool's name of the asked field
  std::string value;
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

const std::string kCity = "Kill Town";
const std::string kEarlierCity = "Earlier Town";
const std::string kHeadline = "Killed Headline";

const std::vector<KillCase>& Cases() {
  const std::vector<std::string> saveCity = {"iptc-info", "{}", "--edit", "City=" + kCity, "--press", "ok"};
  const std::vector<std::string> saveEarlierCity = {"iptc-info", "{}", "--edit", "City=" + kEarlierCity, "--press",
                                                    "ok"};
  static const std::vector<KillCase> cases = {
      {"JPEGIPTC", {"jpeg/exif/KonicaMinolta_DiMAGE_Z3.jpg"}, {}, {}, {"jpeg-write-iptc", "{}", "city=" + kCity},
       "City", kCity},
      {"TIFFIPTC", {"tiff/ExifTool_BE.tif"}, {}, {}, saveCity, "City", kCity},
      {"DNGIPTC", {"raw/dng/Canon_EOS_350D_converted_stub.dng"}, {}, {}, saveCity, "City", kCity},
      // A second save first takes the earlier one back: both land in one rename.
      {"TIFFIPTCSavedBefore", {"tiff/ExifTool_BE.tif"}, {}, {saveEarlierCity}, saveCity, "City", kCity},
      {"DNGIPTCSavedBefore", {"raw/dng/Canon_EOS_350D_converted_stub.dng"}, {}, {saveEarlierCity}, saveCity, "City",
       kCity},
      {"StationeryApply",
       {"jpeg/exif/KonicaMinolta_DiMAGE_Z3.jpg", "tiff/ExifTool_BE.tif", "raw/dng/Canon_EOS_350D_converted_stub.dng"},
       {{"stationery", "set", "Headline=" + kHeadline}},
       {},
       {"stationery", "apply", "{files}", "--answer", "yes"},
       "Headline",
       kHeadline},
      // Lossless rotation by the photo's EXIF orientation: turned upright, or untouched.
      {"JPEGRotate", {"jpeg/orientation/landscape_6.jpg"}, {}, {}, {"batch", "rotate", "{}"}, "Orientation",
       "Horizontal (normal)"},
      // The second set: a camera TIFF in big-endian order, and a pad applied over an
      // undeclared Mac Roman IIM, a big-endian TIFF, a PNG's XMP and a Photoshop file.
      {"BigEndianTIFFIPTCSecondSet", {"testdata2/tiff/Nikon_D300S_iptc_xmp_BE.tif"}, {}, {}, saveCity, "City", kCity},
      {"StationeryApplySecondSet",
       {"testdata2/jpeg/iim_macroman_german.jpg", "testdata2/tiff/Nikon_D300S_iptc_xmp_BE.tif",
        "testdata2/png/xmp_iTXt.png", "testdata2/psd/camera_iptc_xmp.psd"},
       {{"stationery", "set", "Headline=" + kHeadline}},
       {},
       {"stationery", "apply", "{files}", "--answer", "yes"},
       "Headline",
       kHeadline},
      {"JPEGRotateSecondSet", {"testdata2/jpeg/orientation/vips_6.jpg"}, {}, {}, {"batch", "rotate", "{}"}, "Orientation",
       "Horizontal (normal)"},
  };
  return cases;
}

// The files of a folder by name; hidden ones (work files) apart.
struct Listing {
  std::map<std::string, std::string> files;
  std::vector<std::string> hidden;
};

Listing List(const std::string& dir) {
  Listing l;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name[0] == '.') l.hidden.push_back(name);
    else l.files[name] = sktest::ReadFile(e.path().string());
  }
  std::sort(l.hidden.begin(), l.hidden.end());
  return l;
}

std::vector<std::string> CommandIn(const KillCase& c, const std::string& dir,
                                   const std::vector<std::string>& command) {
  std::vector<std::string> argv{sktest::SktoolPath()};
  for (const std::string& a : command) {
    if (a == "{}") {
      argv.push_back(dir + "/" + fs::path(c.photos[0]).filename().string());
    } else if (a == "{files}") {
      for (const std::string& p : c.photos) argv.push_back(dir + "/" + fs::path(p).filename().string());
    } else {
      argv.push_back(a);
    }
  }
  return argv;
}

std::vector<std::string> CommandIn(const KillCase& c, const std::string& dir) { return CommandIn(c, dir, c.command); }

// Starts the command in the process group `group` (0: a new one of its own); with
// `stopAt` > 0 it stops for good at that moment of its changes of `dir` (with `log`,
// every moment is listed there); below 0, it runs as it is. Its home is made anew
// beside `output`, or is `keptHome` as an earlier run left it.
pid_t Start(const std::vector<std::string>& argv, const std::string& dir, long stopAt, const std::string& log,
            const std::string& output, pid_t group, const std::string& keptHome = "") {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (stopAt < 0 || std::string(*e).rfind("ASAN_OPTIONS=", 0) != 0) env.push_back(*e);
  const char* asan = getenv("ASAN_OPTIONS");
  // Each run has preferences of its own, copied from the test's after its set-up:
  // runs side by side would otherwise wait on each other's hold of one store.
  const std::string home = keptHome.empty() ? output + ".home" : keptHome;
  std::error_code ec;
  if (keptHome.empty()) fs::remove_all(home, ec);
  for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
    if (const char* from = keptHome.empty() ? getenv(var) : nullptr)
      for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path to = fs::path(home) / var / fs::relative(it->path(), from);
        if (it->is_directory()) fs::create_directories(to);
        else if (it->is_regular_file()) sktest::WriteFile(to.string(), sktest::ReadFile(it->path().string()));
      }
  for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
    fs::create_directories(home + "/" + var, ec);
    env.erase(std::remove_if(env.begin(), env.end(),
                             [&](const std::string& e) { return e.rfind(std::string(var) + "=", 0) == 0; }),
              env.end());
    env.push_back(std::string(var) + "=" + home + "/" + var);
  }
  if (stopAt >= 0) {
    // The library loads before the sanitizer's runtime.
    env.push_back(std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") +
                  "verify_asan_link_order=0");
    env.push_back(std::string("LD_PRELOAD=") + sktest::BesideTest("libsk_stop_at_moment.so"));
    env.push_back("SK_STOP_FOLDER=" + dir);
    env.push_back("SK_STOP_AT=" + std::to_string(stopAt));
    if (!log.empty()) env.push_back("SK_STOP_LOG=" + log);
  }
  std::vector<char*> envp, args;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, group);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, args[0], &fa, &attr, args.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

// How a command ended: killed where it stopped, or its exit code.
struct Ending {
  bool killed = false;
  int code = -1;
};

// Waits for every command of the group: one that stops is killed there (it may hold
// a lock another one waits for), one that ends is reaped.
std::map<pid_t, Ending> KillWhenStopped(pid_t group, size_t count) {
  std::map<pid_t, Ending> endings;
  for (size_t reaped = 0; reaped < count;) {
    int status = 0;
    const pid_t pid = waitpid(-group, &status, WUNTRACED);
    if (pid < 0) {
      if (errno == EINTR) continue;
      break;
    }
    Ending& e = endings[pid];
    if (WIFSTOPPED(status)) {
      kill(pid, SIGKILL);
      e.killed = true;
      continue;  // reaped once it is gone
    }
    ++reaped;
    if (!e.killed) e.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return endings;
}

// Starts a run for each moment, a few at a time (`start` gives it the group to join
// and returns its pid), and waits for each: stopped ones are killed. Each moment's ending.
std::map<long, Ending> RunAtMoments(const std::vector<long>& moments,
                                    const std::function<pid_t(long moment, pid_t group)>& start) {
  std::map<long, Ending> out;
  for (size_t at = 0; at < moments.size(); at += kAtOnce) {
    std::map<pid_t, long> running;
    pid_t group = 0;
    for (size_t i = at; i < std::min(moments.size(), at + kAtOnce); ++i) {
      const pid_t pid = start(moments[i], group);
      if (pid <= 0) {
        ADD_FAILURE() << "sktool did not start";
        continue;
      }
      if (!group) group = pid;
      running[pid] = moments[i];
    }
    if (!group) continue;
    for (const auto& [pid, e] : KillWhenStopped(group, running.size()))
      if (running.count(pid)) out[running[pid]] = e;
  }
  return out;
}

// In the folder of each moment: first the command killed at its moment, then, once
// every one is killed, run again to its end in the killed one's home; `judge` sees
// each ending (`again` for the second run).
void KillThenRunAgain(const std::vector<long>& moments, const std::function<std::string(long)>& dirOf,
                      const std::function<std::vector<std::string>(const std::string&)>& command,
                      const std::function<void(long moment, bool again, const Ending&)>& judge) {
  for (const bool again : {false, true}) {
    const std::map<long, Ending> endings = RunAtMoments(moments, [&](long m, pid_t group) {
      const std::string where = dirOf(m);
      return again ? Start(command(where), where + "/dest", -1, "", where + ".again", group, where + ".out.home")
                   : Start(command(where), where + "/dest", m, "", where + ".out", group);
    });
    for (const auto& [m, e] : endings) judge(m, again, e);
  }
}

// Runs the command in the folder of each moment, a few at a time: with `kill`, each
// stopped and killed at its moment, else run to its end.
std::map<long, Ending> RunAll(const KillCase& c, const std::vector<long>& moments,
                              const std::function<std::string(long)>& dirOf, bool kill, const std::string& suffix) {
  return RunAtMoments(moments, [&](long m, pid_t group) {
    return Start(CommandIn(c, dirOf(m)), dirOf(m), kill ? m : -1, "", dirOf(m) + suffix, group);
  });
}

// What exiftool reads of a file: its error, if any, and every value of the tag.
struct Reading {
  std::string error;
  std::vector<std::string> values;
};

Reading Read(const std::string& path, const std::string& tag) {
  Reading r;
  std::istringstream lines(sktest::ExiftoolOutput({"-a", "-s", "-Error", "-" + tag, path}));
  for (std::string line; std::getline(lines, line);) {
    const size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, line.find_first_of(" \t"));
    const std::string value = line.substr(colon + 2);
    if (key == "Error") r.error = value;
    else if (key == tag) r.values.push_back(value);
  }
  return r;
}

// A whole new version: the peer reads it without error and every copy of the field
// it finds holds the value.
void ExpectNewVersion(const std::string& path, const KillCase& c, const std::string& when) {
  const Reading r = Read(path, c.tag);
  EXPECT_EQ(r.error, "") << when << ": " << path;
  EXPECT_FALSE(r.values.empty()) << when << ": " << path << " has no " << c.tag;
  for (const std::string& v : r.values) EXPECT_EQ(v, c.value) << when << ": " << path;
}

class WriteKill : public ::testing::TestWithParam<KillCase> {};

TEST_P(WriteKill, EveryMomentLeavesTheOldFileOrTheWholeNewOne) {
  const KillCase& c = GetParam();
  SK_REQUIRE_SAMPLES();
  for (const std::string& p : c.photos) SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(p));
  for (const auto& setup : c.setup) {
    std::vector<std::string> argv{sktest::SktoolPath()};
    argv.insert(argv.end(), setup.begin(), setup.end());
    const sktest::RunResult r = sktest::Run(argv);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  }
  const std::string work = sktest::MakeTempDir("kill-" + std::string(c.name));
  // The photos as the command finds them: copied, and saved before where the case says.
  const std::string start = work + "/start";
  fs::create_directories(start);
  for (const std::string& p : c.photos)
    sktest::WriteFile(start + "/" + fs::path(p).filename().string(), sktest::ReadFile(sktest::TestDataPath(p)));
  for (const auto& earlier : c.before) {
    const sktest::RunResult r = sktest::Run(CommandIn(c, start, earlier));
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  }
  auto fill = [&](const std::string& dir) {
    fs::create_directories(dir);
    // With what an earlier save made beside them (a sidecar).
    for (const auto& [name, bytes] : List(start).files) sktest::WriteFile(dir + "/" + name, bytes);
  };

  // The whole run, its moments listed: what a finished command leaves.
  const std::string whole = work + "/whole", log = work + "/moments.txt";
  fill(whole);
  const Listing original = List(whole);
  const pid_t first = Start(CommandIn(c, whole), whole, 0, log, work + "/whole.out", 0);
  ASSERT_GT(first, 0);
  const Ending ending = KillWhenStopped(first, 1)[first];
  ASSERT_FALSE(ending.killed);
  ASSERT_EQ(ending.code, 0) << sktest::ReadFile(work + "/whole.out");
  const Listing finished = List(whole);
  EXPECT_TRUE(finished.hidden.empty());
  for (const auto& [name, bytes] : finished.files) {
    if (original.files.count(name)) {
      std::string photo = name;
      for (const std::string& p : c.photos)
        if (fs::path(p).filename() == name) photo = p;
      skfidelity::Note(c.name, photo, skfidelity::Outcome::kRun);
      if (bytes != original.files.at(name)) skfidelity::Note(c.name, photo, skfidelity::Outcome::kWritten);
      if (skfidelity::CountedFailures([&] { EXPECT_NE(bytes, original.files.at(name)) << name << " was not written"; }))
        skfidelity::Note(c.name, photo, skfidelity::Outcome::kFalseOutcome);
      if (skfidelity::CountedFailures([&] { ExpectNewVersion(whole + "/" + name, c, "finished"); }))
        skfidelity::Note(c.name, photo, skfidelity::Outcome::kAskedWrong);
    }
  }
  long total = 0;
  {
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) total = std::max(total, std::atol(line.c_str()));
  }
  ASSERT_GT(total, 0) << "the command changed nothing in its folder";

  // Moments spread from the first change to the last.
  std::vector<long> moments;
  for (int i = 0; i < kMoments; ++i) {
    const long m = 1 + long((double(total - 1) * i) / (kMoments - 1) + 0.5);
    if (moments.empty() || moments.back() != m) moments.push_back(m);
  }
  const std::function<std::string(long)> dirOf = [&](long m) { return work + "/m" + std::to_string(m); };
  for (long m : moments) fill(dirOf(m));

  // Killed at each moment, a few at a time.
  std::map<long, Ending> killed = RunAll(c, moments, dirOf, true, ".out");
  std::vector<long> unfinished;
  for (long m : moments) {
    const std::string dir = dirOf(m), when = "killed at moment " + std::to_string(m) + " of " + std::to_string(total);
    SCOPED_TRACE(when + " (moments listed in " + log + ")");
    EXPECT_TRUE(killed[m].killed) << "the command ended before its moment: " << sktest::ReadFile(dir + ".out");
    const Listing after = List(dir);
    for (const auto& [name, bytes] : original.files) {
      ASSERT_TRUE(after.files.count(name)) << name << " is gone";
      // The finished run's bytes were read by the peer already.
      const std::string& now = after.files.at(name);
      if (now != bytes && (!finished.files.count(name) || now != finished.files.at(name)))
        ExpectNewVersion(dir + "/" + name, c, when);
    }
    for (const auto& [name, bytes] : after.files) {
      if (original.files.count(name)) continue;
      // A file the command adds (a sidecar) is there whole or not at all.
      ASSERT_TRUE(finished.files.count(name)) << name << " is not a file the command makes";
      if (bytes != finished.files.at(name)) ExpectNewVersion(dir + "/" + name, c, when);
    }
    // A kill after the last change left the finished state: nothing for a next run.
    const bool done = after.hidden.empty() && after.files == finished.files;
    if (!done) unfinished.push_back(m);
  }

  // The next run of the command finishes the work and clears what the kill left.
  std::map<long, Ending> rerun = RunAll(c, unfinished, dirOf, false, ".again");
  for (long m : unfinished)
    EXPECT_EQ(rerun[m].code, 0) << "run again after moment " << m << ": " << sktest::ReadFile(dirOf(m) + ".again");
  for (long m : unfinished) {
    const std::string dir = dirOf(m), when = "run again after moment " + std::to_string(m);
    const Listing again = List(dir);
    EXPECT_TRUE(again.hidden.empty()) << when << ": " << (again.hidden.empty() ? "" : again.hidden[0]) << " left";
    std::set<std::string> names, want;
    for (const auto& f : again.files) names.insert(f.first);
    for (const auto& f : finished.files) want.insert(f.first);
    EXPECT_EQ(names, want) << when;
    for (const auto& [name, bytes] : again.files)
      if (!finished.files.count(name) || bytes != finished.files.at(name)) ExpectNewVersion(dir + "/" + name, c, when);
  }
}

// Every file below `dir` by its path there; hidden ones (work files) apart.
Listing ListTree(const std::string& dir) {
  Listing l;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string rel = fs::relative(it->path(), dir).string();
    if (it->path().filename().string()[0] == '.') l.hidden.push_back(rel);
    else if (it->is_regular_file()) l.files[rel] = sktest::ReadFile(it->path().string());
  }
  std::sort(l.hidden.begin(), l.hidden.end());
  return l;
}

// An ingest to two destinations killed at each of its moments (both destinations
// are watched): every final name in either holds the card's whole file, and a rerun,
// in the killed run's home (its records are in the disk cache), copies just what is
// missing into each, duplicates nothing and leaves no work file: an incremental one,
// and one that is not (it resumes what the killed run began).
// Five photos: the fifth has a raw twin copied after it, two are locked.
class IngestKill : public ::testing::TestWithParam<bool> {};

TEST_P(IngestKill, TwoDestinationsAtEveryMoment) {
  const bool incremental = GetParam();
  const std::string work = sktest::MakeTempDir("kill-ingest");
  const std::string cardTemplate = work + "/card";
  const sktest::RunResult made = sktest::Run({sktest::SktoolPath(), "make-card", cardTemplate, "5"});
  ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
  // The card's photos by file name: what a copy of each must hold.
  std::map<std::string, std::string> card;
  for (const auto& [rel, bytes] : ListTree(cardTemplate + "/DCIM").files) card[fs::path(rel).filename()] = bytes;
  ASSERT_EQ(card.size(), 6u);
  auto prepare = [&](const std::string& at) {
    fs::create_directories(at + "/dest/primary");
    fs::create_directories(at + "/dest/secondary");
    fs::copy(cardTemplate, at + "/card", fs::copy_options::recursive);
  };
  auto command = [incremental](const std::string& at) {
    std::vector<std::string> argv{sktest::SktoolPath(), "ingest", "--src", at + "/card", "--primary",
                                  at + "/dest/primary", "--secondary", at + "/dest/secondary"};
    if (incremental) argv.push_back("--incremental");
    return argv;
  };
  // Each destination: its final names hold the card's files whole; with `all`, every
  // card photo is there once under its own name.
  auto check = [&](const std::string& at, bool all, const std::string& when) {
    for (const char* side : {"primary", "secondary"}) {
      const Listing l = ListTree(at + "/dest/" + side);
      std::set<std::string> names;
      for (const auto& [rel, bytes] : l.files) {
        const std::string name = fs::path(rel).filename();
        names.insert(name);
        ASSERT_TRUE(card.count(name)) << when << ": " << side << "/" << rel << " is not a card photo's name";
        EXPECT_TRUE(bytes == card.at(name)) << when << ": " << side << "/" << rel << " is not the card's file whole";
      }
      EXPECT_EQ(names.size(), l.files.size()) << when << ": a photo twice in " << side;
      if (all) {
        std::set<std::string> want;
        for (const auto& f : card) want.insert(f.first);
        EXPECT_EQ(names, want) << when << ": in " << side;
        EXPECT_TRUE(l.hidden.empty()) << when << ": " << (l.hidden.empty() ? "" : l.hidden[0]) << " left in " << side;
      }
    }
  };

  const std::string whole = work + "/whole", log = work + "/moments.txt";
  prepare(whole);
  const pid_t first = Start(command(whole), whole + "/dest", 0, log, whole + ".out", 0);
  ASSERT_GT(first, 0);
  const Ending ending = KillWhenStopped(first, 1)[first];
  ASSERT_FALSE(ending.killed);
  ASSERT_EQ(ending.code, 0) << sktest::ReadFile(whole + ".out");
  check(whole, true, "finished");
  long total = 0;
  {
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) total = std::max(total, std::atol(line.c_str()));
  }
  ASSERT_GT(total, 0) << "the ingest changed nothing in its destinations";

  // Every moment, a few at a time; then each run again in its own home.
  std::vector<long> moments;
  for (long m = 1; m <= total; ++m) moments.push_back(m);
  auto atOf = [&](long m) { return work + "/m" + std::to_string(m); };
  for (long m : moments) prepare(atOf(m));
  KillThenRunAgain(moments, atOf, command, [&](long m, bool again, const Ending& e) {
    const std::string when = (again ? "run again after moment " : "killed at moment ") + std::to_string(m) + " of " +
                             std::to_string(total) + " (moments listed in " + log + ")";
    if (!again) {
      EXPECT_TRUE(e.killed) << when << ": it ended before: " << sktest::ReadFile(atOf(m) + ".out");
      check(atOf(m), false, when);
    } else {
      EXPECT_EQ(e.code, 0) << when << ": " << sktest::ReadFile(atOf(m) + ".again");
      check(atOf(m), true, when);
    }
  });
}

// A command that writes new files from a source folder into a destination (Copy
// Photos, Save As), killed at moments spread over its changes of the destination:
// every final name there holds a whole file (a copy byte for byte, a Save As file the
// peer reads as the finished run wrote it), the sources stay as they were, and the
// next run of the same command into the same folder finishes and removes every work
// file the killed one left, but never a file that only looks like one of ours.
struct FolderKillCase {
  const char* name;
  std::vector<std::string> photos;
  std::vector<std::string> options;  // after SRC DEST
  bool byteCopy;                     // each new file is a source byte for byte
};

void PrintTo(const FolderKillCase& c, std::ostream* os) { *os << c.name; }

const std::vector<FolderKillCase>& FolderCases() {
  static const std::vector<FolderKillCase> cases = {
      {"CopyPhotos",
       {"jpeg/exif/KonicaMinolta_DiMAGE_Z3.jpg", "tiff/ExifTool_BE.tif", "raw/dng/Canon_EOS_350D_converted_stub.dng",
        "psd/32bit.psb"},
       {},
       true},
      {"CopyPhotosRenamed",
       {"jpeg/exif/KonicaMinolta_DiMAGE_Z3.jpg", "testdata2/tiff/Nikon_D300S_iptc_xmp_BE.tif"},
       {"--rename", "K_{filenamebase}"},
       true},
      {"SaveAsJPEG", {"jpeg/exif/KonicaMinolta_DiMAGE_Z3.jpg", "tiff/ExifTool_BE.tif"}, {"--type", "jpeg"}, false},
      {"SaveAsTIFF", {"testdata2/jpeg/iim_macroman_german.jpg"}, {"--type", "tiff"}, false},
  };
  return cases;
}

// Names that look like our work files but are not ours to remove: another
// program's, or ours with a different spelling.
const std::vector<std::string>& Lookalikes() {
  static const std::vector<std::string> names = {".tmp_notours.JPG", ".tmp_0000000100000002", ".12_replace_temp.tmp.keep",
                                                 ".x_replace_temp.tmp", ".tmp_00000001000000zz.JPG"};
  return names;
}

class FolderWriteKill : public ::testing::TestWithParam<FolderKillCase> {};

TEST_P(FolderWriteKill, EveryMomentLeavesWholeFilesAndTheNextRunCleansUp) {
  const FolderKillCase& c = GetParam();
  SK_REQUIRE_SAMPLES();
  for (const std::string& p : c.photos) SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(p));
  const std::string work = sktest::MakeTempDir("kill-" + std::string(c.name));
  std::map<std::string, std::string> sources;
  for (const std::string& p : c.photos)
    sources[fs::path(p).filename().string()] = sktest::ReadFile(sktest::TestDataPath(p));
  auto prepare = [&](const std::string& at) {
    fs::create_directories(at + "/src");
    fs::create_directories(at + "/dest");
    for (const auto& [name, bytes] : sources) sktest::WriteFile(at + "/src/" + name, bytes);
    for (const std::string& name : Lookalikes()) sktest::WriteFile(at + "/dest/" + name, "not ours");
  };
  auto command = [&](const std::string& at) {
    std::vector<std::string> argv{sktest::SktoolPath(), c.byteCopy ? "copy-photos" : "save-as", at + "/src",
                                  at + "/dest"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    return argv;
  };
  // The hidden names of the destination that are not the lookalikes put there.
  auto workFiles = [&](const Listing& l) {
    std::vector<std::string> out;
    for (const std::string& h : l.hidden)
      if (std::find(Lookalikes().begin(), Lookalikes().end(), h) == Lookalikes().end()) out.push_back(h);
    return out;
  };

  const std::string whole = work + "/whole", log = work + "/moments.txt";
  prepare(whole);
  const pid_t first = Start(command(whole), whole + "/dest", 0, log, whole + ".out", 0);
  ASSERT_GT(first, 0);
  const Ending ending = KillWhenStopped(first, 1)[first];
  ASSERT_FALSE(ending.killed);
  ASSERT_EQ(ending.code, 0) << sktest::ReadFile(whole + ".out");
  const Listing finished = List(whole + "/dest");
  EXPECT_TRUE(workFiles(finished).empty()) << workFiles(finished)[0];
  EXPECT_EQ(finished.hidden.size(), Lookalikes().size()) << "a file that only looks like a work file was removed";
  for (const std::string& p : c.photos) {
    skfidelity::Note(c.name, p, skfidelity::Outcome::kRun);
    skfidelity::Note(c.name, p, skfidelity::Outcome::kWritten);
  }
  ASSERT_EQ(finished.files.size(), sources.size()) << sktest::ReadFile(whole + ".out");
  // What the peer reads of a finished file, to know another run's whole one by.
  auto size = [](const std::string& path) {
    return sktest::ExiftoolOutput({"-s3", "-ImageSize", "-FileType", path});
  };
  std::set<std::string> finishedSizes;
  for (const auto& [name, bytes] : finished.files) {
    if (c.byteCopy)
      EXPECT_TRUE(std::any_of(sources.begin(), sources.end(), [&](const auto& s) { return s.second == bytes; }))
          << name << " is no source's copy";
    else
      finishedSizes.insert(size(whole + "/dest/" + name));
  }
  // A final name holds a whole file: a source's bytes, or what the finished run wrote
  // under that name, or one the peer reads without error as the finished run's.
  auto expectWhole = [&](const std::string& dir, const std::string& when) {
    const Listing l = List(dir + "/dest");
    for (const auto& [name, bytes] : l.files) {
      if (c.byteCopy) {
        EXPECT_TRUE(std::any_of(sources.begin(), sources.end(), [&](const auto& s) { return s.second == bytes; }))
            << when << ": " << name << " is not a whole copy";
        continue;
      }
      if (finished.files.count(name) && finished.files.at(name) == bytes) continue;
      const Reading r = Read(dir + "/dest/" + name, "FileType");
      EXPECT_EQ(r.error, "") << when << ": " << name;
      EXPECT_TRUE(finishedSizes.count(size(dir + "/dest/" + name))) << when << ": " << name << " is not whole";
    }
    for (const auto& [name, bytes] : sources)
      EXPECT_TRUE(sktest::ReadFile(dir + "/src/" + name) == bytes) << when << ": the source " << name << " changed";
    return l;
  };
  long total = 0;
  {
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) total = std::max(total, std::atol(line.c_str()));
  }
  ASSERT_GT(total, 0) << "the command changed nothing in its destination";
  std::vector<long> moments;
  for (int i = 0; i < kMoments; ++i) {
    const long m = 1 + long((double(total - 1) * i) / (kMoments - 1) + 0.5);
    if (moments.empty() || moments.back() != m) moments.push_back(m);
  }
  auto atOf = [&](long m) { return work + "/m" + std::to_string(m); };
  for (long m : moments) prepare(atOf(m));
  KillThenRunAgain(moments, atOf, command, [&](long m, bool again, const Ending& e) {
    const std::string when = (again ? "run again after moment " : "killed at moment ") + std::to_string(m) + " of " +
                             std::to_string(total) + " (moments listed in " + log + ")";
    SCOPED_TRACE(when);
    if (!again) {
      EXPECT_TRUE(e.killed) << "it ended before: " << sktest::ReadFile(atOf(m) + ".out");
      expectWhole(atOf(m), when);
      return;
    }
    EXPECT_EQ(e.code, 0) << sktest::ReadFile(atOf(m) + ".again");
    const Listing l = expectWhole(atOf(m), when);
    const std::vector<std::string> left = workFiles(l);
    EXPECT_TRUE(left.empty()) << (left.empty() ? "" : left[0]) << " left";
    EXPECT_EQ(l.hidden.size() - left.size(), Lookalikes().size()) << "a file not ours was removed";
    // Every source has a whole file in the destination after the second run.
    EXPECT_GE(l.files.size(), sources.size());
  });
}

INSTANTIATE_TEST_SUITE_P(Commands, FolderWriteKill, ::testing::ValuesIn(FolderCases()),
                         [](const ::testing::TestParamInfo<FolderKillCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Resumed, IngestKill, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Incremental" : "NotIncremental");
                         });

INSTANTIATE_TEST_SUITE_P(Commands, WriteKill, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

}  // namespace

SK_HARNESS_RUN_SUMMARY()
