// An ingest killed in the middle: every file under its final name equals its
// source, and the next run completes and leaves no work file behind.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/ProcessUtils.h"
#include "Ingest/IngestFileCopy.h"
#include "TestSupport.h"
#include "tests/support/TwoAtATime.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

TEST(IngestKill, AKilledIngestLeavesOnlyWholeCopies) {
  const std::string card = sktest::MakeTempDir("card");
  ASSERT_EQ(sktest::Run({sktest::SktoolPath(), "make-card", card, "200"}).exitCode, 0);
  const std::string primary = sktest::MakeTempDir("primary");
  const std::string sktool = sktest::SktoolPath();
  std::vector<std::string> args = {sktool, "ingest", "--src", card, "--primary", primary, "--incremental"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, sktool.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  // Killed mid-copy: as soon as some copies are there (a faster sktool finished the
  // whole card within the half second this once waited on top).
  auto count = [&] {
    size_t n = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(primary, ec), end; !ec && it != end; it.increment(ec)) n += 1;
    return n;
  };
  for (int i = 0; i < 3000 && count() < 40; ++i) SleepMilliseconds(10);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);

  auto check = [&](bool workFilesAllowed) {
    size_t finals = 0;
    for (const auto& e : fs::recursive_directory_iterator(primary)) {
      if (!e.is_regular_file()) continue;
      const std::string name = e.path().filename().string();
      if (IngestCopyServices::IsWorkFileName(name)) {
        EXPECT_TRUE(workFilesAllowed) << name;
        continue;
      }
      std::string relative = fs::relative(e.path(), primary).string();
      // A second copy of a file copied before the kill carries a letter before its extension.
      if (!fs::exists(card + "/" + relative)) relative.erase(relative.rfind('.') - 1, 1);
      EXPECT_EQ(sktest::ReadFile(e.path().string()), sktest::ReadFile(card + "/" + relative)) << relative;
      ++finals;
    }
    return finals;
  };
  const size_t before = check(true);
  EXPECT_GT(before, 0u);
  EXPECT_LT(before, 240u);
  const sktest::RunResult rerun = sktest::Run(args);
  EXPECT_EQ(rerun.exitCode, 0) << rerun.out << rerun.err;
  EXPECT_NE(rerun.out.find("Ingest complete."), std::string::npos) << rerun.out;
  // A file copied before the kill may be copied again, never under a damaged name.
  EXPECT_GE(check(false), 240u);
}

// Killed after five of six photos reached both destinations, the resumed incremental
// ingest copies the sixth alone: each photo once in each destination, whole.
TEST(IngestKill, AResumedIngestCopiesOnlyWhatIsMissing) {
  const std::string card = sktest::MakeTempDir("card");
  ASSERT_EQ(sktest::Run({sktest::SktoolPath(), "make-card", card, "6"}).exitCode, 0);
  const std::string primary = sktest::MakeTempDir("primary"), secondary = sktest::MakeTempDir("secondary");
  const std::string sktool = sktest::SktoolPath();
  std::vector<std::string> args = {sktool, "ingest", "--src", card, "--primary", primary, "--secondary", secondary,
                                   "--incremental", "--hold-before", "IMG_0006.JPG"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, sktool.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // The ingest says when it holds (the pipe ends, and the wait with it, if it ends first).
  std::string said;
  char c;
  while (said.find("held before copying") == std::string::npos && ::read(out[0], &c, 1) == 1) said += c;
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(out[0]);
  ASSERT_NE(said.find("held before copying"), std::string::npos) << said;

  const std::string folder = "/DCIM/100CAMRA/";
  auto names = [&](const std::string& destination) {
    std::set<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(destination))
      if (e.is_regular_file()) found.insert(fs::relative(e.path(), destination).string());
    return found;
  };
  const std::set<std::string> five = {"DCIM/100CAMRA/IMG_0001.JPG", "DCIM/100CAMRA/IMG_0002.JPG",
                                      "DCIM/100CAMRA/IMG_0003.JPG", "DCIM/100CAMRA/IMG_0004.JPG",
                                      "DCIM/100CAMRA/IMG_0005.JPG", "DCIM/100CAMRA/IMG_0005.CR2"};
  EXPECT_EQ(names(primary), five);
  EXPECT_EQ(names(secondary), five);
  args.resize(args.size() - 2);
  const sktest::RunResult rerun = sktest::Run(args);
  EXPECT_EQ(rerun.exitCode, 0) << rerun.out << rerun.err;
  std::set<std::string> six = five;
  six.insert("DCIM/100CAMRA/IMG_0006.JPG");
  for (const std::string& destination : {primary, secondary}) {
    EXPECT_EQ(names(destination), six) << destination << "\n" << rerun.out;
    for (const std::string& name : six)
      EXPECT_EQ(sktest::ReadFile(destination + "/" + name), sktest::ReadFile(card + "/" + name)) << name;
  }
}

// One moment at which the stop library can halt a program: its number and kind.
struct Moment {
  long number = 0;
  std::string what, path;
};

// Starts sktool with the stop library watching `folder`; stopAt 0 never stops.
// `extra`: variables ("NAME=value") set for it in place of the test's own.
pid_t StartWatched(const std::vector<std::string>& args, const std::string& folder, long stopAt,
                   const std::string& log, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> env;
  auto replaced = [&](const std::string& e) {
    return std::any_of(extra.begin(), extra.end(),
                       [&](const std::string& x) { return e.rfind(x.substr(0, x.find('=') + 1), 0) == 0; });
  };
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("ASAN_OPTIONS=", 0) != 0 && std::string(*e).rfind("LD_PRELOAD=", 0) != 0 &&
        !replaced(*e))
      env.push_back(*e);
  env.insert(env.end(), extra.begin(), extra.end());
  const char* asan = getenv("ASAN_OPTIONS");
  // The library loads before the sanitizer's runtime.
  env.push_back(std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") +
                "verify_asan_link_order=0");
  env.push_back("LD_PRELOAD=" + sktest::BesideTest("libsk_stop_at_moment.so"));
  env.push_back("SK_STOP_FOLDER=" + folder);
  env.push_back("SK_STOP_AT=" + std::to_string(stopAt));
  if (!log.empty()) env.push_back("SK_STOP_LOG=" + log);
  std::vector<char*> envp, argv;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// The files of a folder tree by relative path (work files apart).
std::set<std::string> FinalNames(const std::string& root, std::set<std::string>* work = nullptr) {
  std::set<std::string> names;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    const std::string relative = fs::relative(it->path(), root).string();
    if (IngestCopyServices::IsWorkFileName(it->path().filename().string())) {
      if (work) work->insert(relative);
      continue;
    }
    names.insert(relative);
  }
  return names;
}

// Killed at twenty-four moments of its batches (a copy written but not flushed,
// flushed but not yet named, named but its folder not flushed, the second
// destination's copy half written while the first is written beside it, ...), an
// ingest to two destinations leaves under final names only whole copies of the
// card's files, and the next run copies the rest: each file once in each destination.
TEST(IngestKill, AKillDuringABatchLosesNoCopyAndMakesNoDuplicate) {
  const std::string sktool = sktest::SktoolPath();
  const std::string pristine = sktest::MakeTempDir("card");
  ASSERT_EQ(sktest::Run({sktool, "make-card", pristine, "8"}).exitCode, 0);
  std::set<std::string> cardFiles;
  for (const std::string& name : FinalNames(pristine + "/DCIM")) cardFiles.insert("DCIM/" + name);
  cardFiles.erase("DCIM/100CAMRA/._IMG_0001.JPG");
  ASSERT_EQ(cardFiles.size(), 9u);

  // Each way of flushing a batch: each file, or its whole file system once (as on
  // a local disk by default), watched at its own flush call.
  const struct {
    const char* flush;
    const char* moment;
    bool eachFile;
  } kinds[] = {{"files", "fdatasync", true}, {"filesystem", "syncfs", false}};
  for (const auto& c : kinds) {
    SCOPED_TRACE(c.flush);
    const std::string work = sktest::MakeTempDir("batches");
    // Each run its own card (an incremental ingest remembers a card it copied) and destinations.
    auto prepare = [&](int run) {
      const std::string root = work + "/" + std::to_string(run);
      fs::create_directories(root + "/dest");
      fs::copy(pristine, root + "/card", fs::copy_options::recursive);
      return root;
    };
    auto ingest = [&](const std::string& root) {
      return std::vector<std::string>{sktool,      "ingest", "--src", root + "/card", "--primary", root + "/dest/p",
                                      "--secondary", root + "/dest/s", "--incremental", "--batch", "3",
                                      "--flush",     c.flush};
    };
    auto wait = [](pid_t pid, bool& stopped) {
      int status = 0;
      if (::waitpid(pid, &status, WUNTRACED) != pid) return false;
      stopped = WIFSTOPPED(status);
      return true;
    };

    // A whole run counts the moments.
    const std::string logRoot = prepare(0);
    const std::string log = work + "/moments.log";
    const pid_t counted = StartWatched(ingest(logRoot), logRoot + "/dest", 0, log);
    ASSERT_GT(counted, 0);
    bool stopped = true;
    ASSERT_TRUE(wait(counted, stopped));
    ASSERT_FALSE(stopped);
    std::vector<Moment> moments;
    {
      std::ifstream in(log);
      for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        Moment m;
        fields >> m.number >> m.what >> m.path;
        moments.push_back(m);
      }
    }
    auto kind = [&](const std::string& what) {
      std::vector<long> numbers;
      for (const Moment& m : moments)
        if (m.what == what) numbers.push_back(m.number);
      return numbers;
    };
    const std::vector<long> flushes = kind(c.moment), names = kind("renameat2");
    // Nine files to two destinations: the copies are flushed and named in batches.
    ASSERT_EQ(names.size(), 18u);
    if (c.eachFile) {
      ASSERT_EQ(flushes.size(), 18u);
    } else {
      // One flush of the file system for each batch, before any of its names.
      ASSERT_FALSE(flushes.empty());
      ASSERT_LT(flushes.size(), names.size());
      ASSERT_LT(flushes.front(), names.front());
      ASSERT_TRUE(kind("fdatasync").empty());
    }
    // The bytes of the copies into the second destination, which go beside the first's.
    std::vector<long> secondCopies;
    for (const Moment& m : moments)
      if (m.what == "write" && m.path.find("/dest/s/") != std::string::npos) secondCopies.push_back(m.number);
    ASSERT_FALSE(secondCopies.empty());

    std::mt19937 random(20261220);
    std::vector<long> stops;
    auto pick = [&](const std::vector<long>& from, size_t count) {
      for (size_t i = 0; i < count; ++i)
        stops.push_back(from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)]);
    };
    std::vector<long> all;
    for (const Moment& m : moments) all.push_back(m.number);
    pick(flushes, 7);  // written, not flushed
    pick(names, 7);    // flushed, not named
    pick(all, 6);      // anywhere else in a batch
    pick(secondCopies, 4);

    // One run stopped at a moment, killed, checked and run again: what was wrong, in words.
    auto trial = [&](size_t run) {
      std::ostringstream wrong;
      const std::string root = prepare(static_cast<int>(run) + 1);
      const pid_t pid = StartWatched(ingest(root), root + "/dest", stops[run], "");
      bool halted = false;
      if (pid <= 0 || !wait(pid, halted)) return std::string("sktool did not start");
      if (!halted) return std::string("the ingest ended before the moment");
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      for (const std::string& destination : {root + "/dest/p", root + "/dest/s"})
        for (const std::string& name : FinalNames(destination)) {
          if (!cardFiles.count(name))
            wrong << "after the kill, " << destination << " holds " << name << ", no file of the card\n";
          else if (sktest::ReadFile(destination + "/" + name) != sktest::ReadFile(root + "/card/" + name))
            wrong << "after the kill, " << destination << "/" << name << " differs from the card's\n";
        }
      const sktest::RunResult rerun = sktest::Run(ingest(root));
      if (rerun.exitCode != 0 || rerun.out.find("Ingest complete.") == std::string::npos)
        wrong << "the second ingest said: " << rerun.out << rerun.err << "\n";
      for (const std::string& destination : {root + "/dest/p", root + "/dest/s"}) {
        std::set<std::string> left;
        const std::set<std::string> found = FinalNames(destination, &left);
        for (const std::string& name : found)
          if (!cardFiles.count(name)) wrong << "after the second ingest, " << destination << " holds " << name << "\n";
        for (const std::string& name : cardFiles)
          if (!found.count(name))
            wrong << "after the second ingest, " << destination << " lacks " << name << "\n";
          else if (sktest::ReadFile(destination + "/" + name) != sktest::ReadFile(root + "/card/" + name))
            wrong << "after the second ingest, " << destination << "/" << name << " differs from the card's\n";
        for (const std::string& name : left) wrong << "a work file is left: " << destination << "/" << name << "\n";
      }
      fs::remove_all(root);
      return wrong.str();
    };
    const std::vector<std::string> wrong = sktest::RunTwoAtATime(stops.size(), trial);
    for (size_t run = 0; run < stops.size(); ++run)
      EXPECT_EQ(wrong[run], "") << "stopped at moment " << stops[run];
  }
}

// The record of an incremental ingest claims a photo only once its copies' names
// are on the disk: a batch's names are flushed by the next batch's flush (or their
// folders' at the end), so the photos are recorded one batch later. Stopped at
// moments of its batches (the record's writes among them) and killed, the ingest
// has recorded no photo whose final names were not flushed after they were given
// (by a flush of the file system, or of the photo's folder), every recorded photo
// is whole in both destinations, and the next run copies the rest and records all.
TEST(IngestKill, ARecordClaimsOnlyPhotosWhoseNamesWereFlushed) {
  const std::string sktool = sktest::SktoolPath();
  const std::string pristine = sktest::MakeTempDir("card");
  ASSERT_EQ(sktest::Run({sktool, "make-card", pristine, "12"}).exitCode, 0);
  std::set<std::string> cardFiles;
  for (const std::string& name : FinalNames(pristine + "/DCIM")) cardFiles.insert("DCIM/" + name);
  cardFiles.erase("DCIM/100CAMRA/._IMG_0001.JPG");
  ASSERT_EQ(cardFiles.size(), 14u);
  auto stem = [](const std::string& path) { return path.substr(0, path.rfind('.') + 1); };

  for (const char* flush : {"filesystem", "files"}) {
    SCOPED_TRACE(flush);
    const std::string work = sktest::MakeTempDir("record");
    auto prepare = [&](int run) {
      const std::string root = work + "/" + std::to_string(run);
      fs::create_directories(root + "/dest");
      fs::create_directories(root + "/cache");
      fs::copy(pristine, root + "/card", fs::copy_options::recursive);
      return root;
    };
    auto ingest = [&](const std::string& root) {
      return std::vector<std::string>{sktool,      "ingest", "--src", root + "/card", "--primary", root + "/dest/p",
                                      "--secondary", root + "/dest/s", "--incremental", "--batch", "4",
                                      "--flush",     flush};
    };
    // The record lives in the run's own cache folder, watched with the destinations.
    auto cache = [](const std::string& root) { return std::vector<std::string>{"XDG_CACHE_HOME=" + root + "/cache"}; };
    // The record's lines (whole ones: a cut line is no record), by path below the card.
    auto recorded = [](const std::string& root) {
      std::set<std::string> paths;
      std::error_code ec;
      for (fs::directory_iterator it(root + "/cache/Skarda/ingest/incremental", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() != '{' || name.back() != '}') continue;
        const std::string text = sktest::ReadFile(it->path().string());
        for (size_t at = 0, end = 0; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
          const std::string line = text.substr(at, end - at);
          paths.insert(line.substr(line.front() == '/' ? 1 : 0, line.find('\t') - (line.front() == '/' ? 1 : 0)));
        }
      }
      return paths;
    };
    auto readLog = [](const std::string& path) {
      std::vector<Moment> moments;
      std::ifstream in(path);
      for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        Moment m;
        fields >> m.number >> m.what >> m.path;
        moments.push_back(m);
      }
      return moments;
    };
    auto ends = [](const std::string& text, const std::string& tail) {
      return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };

    const std::string countRoot = prepare(0);
    const pid_t counted = StartWatched(ingest(countRoot), countRoot, 0, work + "/moments.log", cache(countRoot));
    ASSERT_GT(counted, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(counted, &status, 0), counted);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_FALSE(recorded(countRoot).empty()) << "no record in the run's cache folder";
    const std::vector<Moment> moments = readLog(work + "/moments.log");
    std::vector<long> recordWrites, names, all;
    for (const Moment& m : moments) {
      all.push_back(m.number);
      if (m.what == "renameat2" && m.path.find("/dest/") != std::string::npos) names.push_back(m.number);
      if (m.what == "write" && m.path.find("/ingest/incremental/{") != std::string::npos && ends(m.path, "}"))
        recordWrites.push_back(m.number);
    }
    ASSERT_EQ(names.size(), 2 * cardFiles.size());
    // Recorded a batch at a time, not once at the end.
    ASSERT_GE(recordWrites.size(), 3u);

    std::vector<long> stops = recordWrites;  // just before each write of the record
    std::mt19937 random(20270101);
    auto pick = [&](const std::vector<long>& from, size_t count) {
      for (size_t i = 0; i < count; ++i)
        stops.push_back(from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)]);
    };
    pick(names, 4);
    pick(all, 4);
    for (long& stop : stops) stop += 1;  // just after it

    auto trial = [&](size_t run) {
      std::ostringstream wrong;
      const std::string root = prepare(static_cast<int>(run) + 1);
      const std::string log = root + "/../moments." + std::to_string(run) + ".log";
      const pid_t pid = StartWatched(ingest(root), root, stops[run], log, cache(root));
      int status = 0;
      if (pid <= 0 || ::waitpid(pid, &status, WUNTRACED) != pid) return std::string("sktool did not start");
      if (!WIFSTOPPED(status)) return std::string("the ingest ended before the moment");
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      const std::vector<Moment> seen = readLog(log);
      const long stoppedAt = seen.empty() ? 0 : seen.back().number;
      for (const std::string& photo : recorded(root)) {
        if (!cardFiles.count(photo)) {
          wrong << "the record holds " << photo << ", no file of the card\n";
          continue;
        }
        for (const std::string& name : cardFiles) {
          if (stem(name) != stem(photo)) continue;
          for (const char* destination : {"/dest/p/", "/dest/s/"}) {
            const std::string copy = root + destination + name;
            if (!fs::exists(copy) || sktest::ReadFile(copy) != sktest::ReadFile(root + "/card/" + name)) {
              wrong << "recorded, but " << destination << name << " is missing or not whole\n";
              continue;
            }
            long given = 0;
            for (const Moment& m : seen)
              if (m.what == "renameat2" && ends(m.path, destination + name)) given = m.number;
            const std::string folder = destination + name.substr(0, name.rfind('/'));
            const bool flushed = std::any_of(seen.begin(), seen.end(), [&](const Moment& m) {
              return m.number > given && m.number < stoppedAt &&
                     (m.what == "syncfs" || (m.what == "fsync" && ends(m.path, folder)));
            });
            if (!flushed) wrong << "recorded before the name " << destination << name << " was flushed\n";
          }
        }
      }
      for (const std::string& destination : {root + "/dest/p", root + "/dest/s"})
        for (const std::string& name : FinalNames(destination))
          if (!cardFiles.count(name) || sktest::ReadFile(destination + "/" + name) !=
                                            sktest::ReadFile(root + "/card/" + name))
            wrong << "after the kill, " << destination << "/" << name << " is no whole copy of the card's\n";
      std::vector<std::string> again = ingest(root);
      again.insert(again.begin(), {"env", "XDG_CACHE_HOME=" + root + "/cache"});
      const sktest::RunResult rerun = sktest::Run(again);
      if (rerun.exitCode != 0 || rerun.out.find("Ingest complete.") == std::string::npos)
        wrong << "the second ingest said: " << rerun.out << rerun.err << "\n";
      for (const std::string& destination : {root + "/dest/p", root + "/dest/s"}) {
        std::set<std::string> left;
        if (FinalNames(destination, &left) != cardFiles) wrong << destination << " lacks a photo or holds another\n";
        for (const std::string& name : left) wrong << "a work file is left: " << destination << "/" << name << "\n";
      }
      const std::set<std::string> record = recorded(root);
      for (const std::string& name : cardFiles)
        if (std::none_of(record.begin(), record.end(), [&](const std::string& p) { return stem(p) == stem(name); }))
          wrong << "after the second ingest, the record lacks " << name << "\n";
      fs::remove_all(root);
      ::unlink(log.c_str());
      return wrong.str();
    };
    const std::vector<std::string> wrong = sktest::RunTwoAtATime(stops.size(), trial);
    for (size_t run = 0; run < stops.size(); ++run)
      EXPECT_EQ(wrong[run], "") << "stopped at moment " << stops[run];
  }
}

}  // namespace
