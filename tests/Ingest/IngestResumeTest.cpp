// An ingest that renames by a numbered template or applies the Stationery Pad,
// killed at a chosen moment and run again: each destination ends as a run never
// killed leaves it (each photo once, under the name the first run gave it or the
// next of the sequence, the pad applied once), and the sequence moves on as far.
// Ingests in a row give every copy a number of its own.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Ingest/IngestFileCopy.h"
#include "TestSupport.h"
#include "tests/support/TwoAtATime.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The environment of one trial: its own preferences (sequence, pad) and records.
std::vector<std::string> TrialEnvironment(const std::string& root) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v(*e);
    bool own = false;
    for (const char* name : {"ASAN_OPTIONS=", "LD_PRELOAD=", "HOME=", "XDG_CONFIG_HOME=", "XDG_CACHE_HOME=",
                             "XDG_DATA_HOME=", "XDG_STATE_HOME="})
      own = own || v.rfind(name, 0) == 0;
    if (!own) env.push_back(v);
  }
  for (const char* sub : {"home", "config", "cache", "data", "state"}) fs::create_directories(root + "/" + sub);
  env.push_back("HOME=" + root + "/home");
  env.push_back("XDG_CONFIG_HOME=" + root + "/config");
  env.push_back("XDG_CACHE_HOME=" + root + "/cache");
  env.push_back("XDG_DATA_HOME=" + root + "/data");
  env.push_back("XDG_STATE_HOME=" + root + "/state");
  return env;
}

// Starts sktool in the trial's environment; with `folder`, the stop library watches
// it and stops the program at moment `stopAt` (0: never). Output goes to `out`.
pid_t Start(const std::vector<std::string>& args, const std::string& root, const std::string& folder, long stopAt,
            const std::string& log, const std::string& out) {
  std::vector<std::string> env = TrialEnvironment(root);
  const char* asan = getenv("ASAN_OPTIONS");
  std::string asanOptions = asan && *asan ? std::string(asan) : std::string();
  if (!folder.empty()) {
    // The library loads before the sanitizer's runtime.
    asanOptions += std::string(asanOptions.empty() ? "" : ":") + "verify_asan_link_order=0";
    env.push_back("LD_PRELOAD=" + sktest::BesideTest("libsk_stop_at_moment.so"));
    env.push_back("SK_STOP_FOLDER=" + folder);
    env.push_back("SK_STOP_AT=" + std::to_string(stopAt));
    if (!log.empty()) env.push_back("SK_STOP_LOG=" + log);
  }
  if (!asanOptions.empty()) env.push_back("ASAN_OPTIONS=" + asanOptions);
  std::vector<char*> envp, argv;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Runs sktool to its end in the trial's environment: its exit code and words.
std::pair<int, std::string> RunIn(const std::vector<std::string>& args, const std::string& root) {
  const std::string out = root + "/said.txt";
  const pid_t pid = Start(args, root, "", 0, "", out);
  if (pid <= 0) return {-1, "sktool did not start"};
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, sktest::ReadFile(out)};
}

// The final files of a destination by relative path, with their bytes; work files apart.
std::map<std::string, std::string> Tree(const std::string& destination, std::vector<std::string>* work = nullptr) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(destination, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    const std::string relative = fs::relative(it->path(), destination).string();
    if (IngestCopyServices::IsWorkFileName(it->path().filename().string())) {
      if (work) work->push_back(relative);
      continue;
    }
    files[relative] = sktest::ReadFile(it->path().string());
  }
  return files;
}

std::string Names(const std::map<std::string, std::string>& tree) {
  std::string names;
  for (const auto& [name, bytes] : tree) names += name + " ";
  return names;
}

struct Case {
  const char* name;
  const char* rename;                  // rename template, or null: the card's names
  std::vector<std::string> stationery;  // the pad's rows (ID=VALUE), or none
  const char* sequenceAfter;            // what a later job continues from after a whole run
};

TEST(IngestResume, AKilledRenamingOrStationeryIngestResumesAsIfNeverKilled) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string sktool = sktest::SktoolPath();
  const std::string pristine = sktest::MakeTempDir("card");
  ASSERT_EQ(sktest::Run({sktool, "make-card", pristine, "7"}).exitCode, 0);
  const Case cases[] = {
      {"numbered names", "Trip_{seqn}", {}, "008"},
      {"numbered names and the pad", "{filenamebase}_{seqn}", {"Keywords=harbour, {seqn}", "Headline=Day one"}, "008"},
      {"the card's names and the pad", nullptr, {"Keywords=harbour", "Headline=Day one"}, "001"},
      {"a numbered pad", "Day_{filenamebase}", {"Description/Caption=Photo {seqn}", "Keywords=harbour"}, "008"},
  };
  const std::string work = sktest::MakeTempDir("resume");
  std::mt19937 random(20261220);
  for (size_t c = 0; c < std::size(cases); ++c) {
    const Case& test = cases[c];
    SCOPED_TRACE(test.name);
    const std::string caseRoot = work + "/" + std::to_string(c);
    // Each run its own card (an incremental ingest remembers a card), destinations,
    // preferences and records, its pad set first.
    auto prepare = [&](const std::string& root) {
      fs::create_directories(root + "/dest");
      fs::copy(pristine, root + "/card", fs::copy_options::recursive);
      if (test.stationery.empty()) return std::string();
      std::vector<std::string> set = {sktool, "stationery", "set"};
      set.insert(set.end(), test.stationery.begin(), test.stationery.end());
      const auto [code, said] = RunIn(set, root);
      return code == 0 ? std::string() : "the pad was not set: " + said;
    };
    auto ingest = [&](const std::string& root) {
      std::vector<std::string> args = {sktool,        "ingest",          "--src",       root + "/card",
                                       "--primary",   root + "/dest/p",  "--secondary", root + "/dest/s",
                                       "--incremental", "--batch",       "3"};
      if (test.rename) args.insert(args.end(), {"--rename", test.rename});
      if (!test.stationery.empty()) args.push_back("--stationery");
      return args;
    };
    // The sequence text a later job continues from.
    auto sequence = [&](const std::string& root) {
      const std::string said = RunIn({sktool, "prefs", "get", "SequenceString"}, root).second;
      const size_t at = said.find("value: ");
      return at == std::string::npos ? said : said.substr(at + 7, said.find('\n', at) - at - 7);
    };

    // A whole run is the reference and counts the moments.
    const std::string reference = caseRoot + "/reference";
    ASSERT_EQ(prepare(reference), "");
    const std::string log = caseRoot + "/moments.log";
    const pid_t counted = Start(ingest(reference), reference, reference + "/dest", 0, log, reference + "/out.txt");
    ASSERT_GT(counted, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(counted, &status, 0), counted);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << sktest::ReadFile(reference + "/out.txt");
    const auto wantP = Tree(reference + "/dest/p"), wantS = Tree(reference + "/dest/s");
    // Seven photos, the fifth with its RAW twin.
    ASSERT_EQ(wantP.size(), 8u) << Names(wantP);
    EXPECT_EQ(Names(wantS), Names(wantP));
    // The seven photos' numbers are taken for good: a later job never gives them again.
    const std::string wantSequence = sequence(reference);
    EXPECT_EQ(wantSequence, test.sequenceAfter);
    // The pad is applied once: its keywords each once, in IIM and XMP.
    if (!test.stationery.empty()) {
      for (const auto& [name, bytes] : wantP) {
        if (name.find(".JPG") == std::string::npos) continue;
        const std::string keywords =
            sktest::ExiftoolValues(reference + "/dest/p/" + name, {"IPTC:Keywords", "XMP-dc:Subject"}, {"-sep", "|"});
        EXPECT_EQ(std::count(keywords.begin(), keywords.end(), '\n'), 2) << name << ": " << keywords;
        EXPECT_EQ(keywords.find("harbour|harbour"), std::string::npos) << name << ": " << keywords;
        EXPECT_NE(keywords.find("harbour"), std::string::npos) << name << ": " << keywords;
      }
    }
    std::vector<long> renames, flushes, all, secondaryNames;
    {
      std::ifstream in(log);
      for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        long number = 0;
        std::string what, path;
        fields >> number >> what >> path;
        all.push_back(number);
        // A final name, not a work file's.
        if ((what == "renameat2" || what == "rename") &&
            !IngestCopyServices::IsWorkFileName(fs::path(path).filename().string())) {
          renames.push_back(number);
          if (path.find("/dest/s/") != std::string::npos) secondaryNames.push_back(number);
        }
        if (what == "fdatasync" || what == "fsync") flushes.push_back(number);
      }
    }
    ASSERT_GE(renames.size(), 16u);
    ASSERT_FALSE(secondaryNames.empty());
    // Named in the first destination, not yet in the second; and named in both, not
    // yet recorded.
    std::vector<long> stops = {secondaryNames.front(), secondaryNames.front() + 1};
    auto pick = [&](const std::vector<long>& from, size_t count) {
      for (size_t i = 0; i < count; ++i)
        stops.push_back(from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)]);
    };
    pick(renames, 4);  // between the destinations, or within a batch's names
    pick(flushes, 2);  // written, not yet flushed or named
    pick(all, 2);      // anywhere

    auto trial = [&](size_t run) {
      std::ostringstream wrong;
      const std::string root = caseRoot + "/" + std::to_string(run);
      if (const std::string failed = prepare(root); !failed.empty()) return failed;
      const pid_t pid = Start(ingest(root), root, root + "/dest", stops[run], "", root + "/out.txt");
      int st = 0;
      if (pid <= 0 || ::waitpid(pid, &st, WUNTRACED) != pid) return std::string("sktool did not start");
      if (!WIFSTOPPED(st)) return std::string("the ingest ended before the moment");
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      const auto [code, said] = RunIn(ingest(root), root);
      if (code != 0 || said.find("Ingest complete.") == std::string::npos)
        wrong << "the second ingest said: " << said << "\n";
      for (const auto& [destination, want] : {std::pair{root + "/dest/p", &wantP}, std::pair{root + "/dest/s", &wantS}}) {
        std::vector<std::string> left;
        const auto found = Tree(destination, &left);
        if (Names(found) != Names(*want))
          wrong << destination << " holds " << Names(found) << "\n  where a whole run leaves " << Names(*want) << "\n";
        for (const auto& [name, bytes] : found)
          if (want->count(name) && want->at(name) != bytes) wrong << destination << "/" << name << " differs\n";
        for (const std::string& name : left) wrong << "a work file is left: " << destination << "/" << name << "\n";
      }
      const std::string next = sequence(root);
      if (next != wantSequence) wrong << "the sequence goes on from " << next << " where a whole run leaves " << wantSequence;
      fs::remove_all(root);
      return wrong.str();
    };
    const std::vector<std::string> wrong = sktest::RunTwoAtATime(stops.size(), trial);
    for (size_t run = 0; run < stops.size(); ++run)
      EXPECT_EQ(wrong[run], "") << "stopped at moment " << stops[run];
  }
}

// The journal of names is flushed once per batch of copies, before the batch names
// them, not once per photo: a card of many photos costs the same per photo as a
// small one. Both ways of naming the copies (the card's names and a template).
TEST(IngestResume, TheJournalOfNamesIsFlushedOncePerBatch) {
  const std::string sktool = sktest::SktoolPath();
  const std::string pristine = sktest::MakeTempDir("card");
  constexpr int kPhotos = 80;
  ASSERT_EQ(sktest::Run({sktool, "make-card", pristine, std::to_string(kPhotos)}).exitCode, 0);
  for (const char* rename : {"", "Trip_{seqn}"}) {
    SCOPED_TRACE(*rename ? rename : "the card's names");
    const std::string root = sktest::MakeTempDir("journal");
    fs::copy(pristine, root + "/card", fs::copy_options::recursive);
    std::vector<std::string> args = {sktool,        "ingest", "--src",   root + "/card", "--primary", root + "/dest/p",
                                     "--secondary", root + "/dest/s",    "--batch",      "32"};
    if (*rename) args.insert(args.end(), {"--rename", rename});
    // The stop library watches the record folder and only counts (it never stops).
    const std::string log = root + "/moments.log";
    const pid_t pid = Start(args, root, root + "/cache", 0, log, root + "/out.txt");
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << sktest::ReadFile(root + "/out.txt");
    for (const std::string& destination : {root + "/dest/p", root + "/dest/s"})
      EXPECT_EQ(Tree(destination).size(), kPhotos + kPhotos / 5u) << destination;
    size_t journalFlushes = 0, journalWrites = 0;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      long number = 0;
      std::string what, path;
      fields >> number >> what >> path;
      if (path.size() < 6 || path.compare(path.size() - 6, 6, ".names") != 0) continue;
      if (what == "fdatasync" || what == "fsync") ++journalFlushes;
      if (what == "write") ++journalWrites;
    }
    // Each photo is named in the journal, and it is flushed once per batch: the
    // batches grow to 32 copies, 16 photos of two destinations.
    EXPECT_GT(journalWrites, 0u);
    EXPECT_GT(journalFlushes, 0u);
    EXPECT_LE(journalFlushes, static_cast<size_t>(kPhotos / 4));
  }
}

// Numbered ingests one after the other, of cards with a photo the library cannot
// read (renamed by the template all the same) and a file of no photo type (which
// keeps its name): every number once, none skipped, and the next job goes on after.
TEST(IngestResume, EveryCopyANumberOfItsOwnAndTheNextIngestGoesOn) {
  const std::string sktool = sktest::SktoolPath();
  // A BigTIFF header with an empty directory: a photo's extension, no image the library reads.
  const std::string bigTIFF = std::string("II\x2b\0\x08\0\0\0\x10\0\0\0\0\0\0\0", 16) + std::string(16, '\0');
  struct Case {
    const char* rename;
    std::vector<std::string> first, second;  // the copies' names, in any order
  };
  const Case cases[] = {
      {"R_{seqn}",
       {"R_001.TIF", "R_002.JPG", "R_003.JPG", "R_004.JPG", "NOTES.TXT"},
       {"R_005.TIF", "R_006.JPG", "R_007.JPG", "NOTES.TXT"}},
      {"{filenamebase}-{seqn}",
       {"IMG_0000-001.TIF", "IMG_0001-002.JPG", "IMG_0002-003.JPG", "IMG_0003-004.JPG", "NOTES.TXT"},
       {"IMG_0000-005.TIF", "IMG_0001-006.JPG", "IMG_0002-007.JPG", "NOTES.TXT"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.rename);
    const std::string root = sktest::MakeTempDir("numbering");
    for (const auto& [card, photos] : {std::pair{root + "/card1", "3"}, std::pair{root + "/card2", "2"}}) {
      ASSERT_EQ(sktest::Run({sktool, "make-card", card, photos}).exitCode, 0);
      // First in the copy's order, so a number it took and kept would go to the next photo too.
      sktest::WriteFile(card + "/DCIM/100CAMRA/IMG_0000.TIF", bigTIFF);
      sktest::WriteFile(card + "/DCIM/100CAMRA/NOTES.TXT", "not a photo");
    }
    size_t run = 0;
    for (const auto& [card, want] : {std::pair{root + "/card1", &test.first}, std::pair{root + "/card2", &test.second}}) {
      const auto [code, said] = RunIn({sktool, "ingest", "--src", card, "--primary", root + "/p", "--secondary",
                                       root + "/s", "--incremental", "--rename", test.rename},
                                      root);
      EXPECT_EQ(code, 0) << said;
      for (const std::string& destination : {root + "/p", root + "/s"}) {
        std::set<std::string> names;
        for (const auto& [name, bytes] : Tree(destination)) names.insert(fs::path(name).filename().string());
        std::set<std::string> expected(want->begin(), want->end());
        if (run == 1) {
          expected.insert(test.first.begin(), test.first.end());
          expected.insert("NOTESA.TXT");  // the second card's, made unique in the folder
        }
        EXPECT_EQ(names, expected) << destination << "\n" << said;
      }
      ++run;
    }
    const std::string said = RunIn({sktool, "prefs", "get", "SequenceString"}, root).second;
    EXPECT_NE(said.find("value: 008\n"), std::string::npos) << said;
  }
}

// Every TIFF of the camera files, ingested to two destinations under a numbered
// template: each copy is its source byte for byte and takes a number of its own
// (a file of a TIFF's extension the library cannot read too); an unknown type keeps its name.
TEST(IngestResume, EveryTIFFIngestsWholeUnderANumberOfItsOwn) {
  const std::string folder = sktest::TestDataPath("tiff");
  if (folder.empty()) SK_MISSING("camera test files " << sktest::LastMissingTestData());
  const std::string sktool = sktest::SktoolPath();
  const std::string root = sktest::MakeTempDir("tiffs");
  fs::create_directories(root + "/card");
  std::map<std::string, std::string> sources;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    fs::copy_file(e.path(), root + "/card/" + e.path().filename().string());
    sources[e.path().filename().string()] = sktest::ReadFile(e.path().string());
  }
  ASSERT_GE(sources.size(), 10u);
  const auto [code, said] = RunIn({sktool, "ingest", "--src", root + "/card", "--primary", root + "/p", "--secondary",
                                   root + "/s", "--incremental", "--rename", "{filenamebase}_{seqn}"},
                                  root);
  EXPECT_EQ(code, 0) << said;
  for (const std::string& destination : {root + "/p", root + "/s"}) {
    std::set<std::string> numbers, found;
    for (const auto& [name, bytes] : Tree(destination)) {
      const fs::path path(name);
      const std::string stem = path.stem().string(), extension = path.extension().string();
      std::string source = name;
      const size_t cut = stem.rfind('_');
      if (!sources.count(name) && cut != std::string::npos) {
        numbers.insert(stem.substr(cut + 1));
        // The template keeps the base name; the extension may change its letter case.
        for (const auto& [candidate, data] : sources)
          if (fs::path(candidate).stem().string() == stem.substr(0, cut) &&
              strcasecmp(fs::path(candidate).extension().string().c_str(), extension.c_str()) == 0)
            source = candidate;
      }
      if (!sources.count(source)) {
        ADD_FAILURE() << destination << "/" << name << " is no copy of a card's file";
        continue;
      }
      EXPECT_TRUE(found.insert(source).second) << source << " copied twice to " << destination;
      EXPECT_EQ(bytes, sources.at(source)) << destination << "/" << name << " differs from " << source;
    }
    EXPECT_EQ(found.size(), sources.size()) << destination << "\n" << said;
    // The numbered copies share no number.
    size_t numbered = 0;
    for (const auto& [name, bytes] : Tree(destination)) numbered += !sources.count(name);
    EXPECT_EQ(numbers.size(), numbered) << destination << "\n" << said;
  }
}

}  // namespace
