// The commands that make or move files, on copies of every camera file, a folder at
// once: Copy Photos (copy, move, rename), Rename, Ingest (two destinations, rename,
// stationery, incremental; and a plain one, both destinations written at once) and the uploads to a loopback FTP server. A copy, move,
// rename, plain ingest or upload is byte for byte; an ingest copy differs from its source only in
// the pad's fields, as both peers read them. The outcome is true: exit 0 means every
// photo was written, a photo left behind is named with why, and no source changes.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Upload/FtpTestServer.h"
#include "tests/support/FidelitySupport.h"
#include "tests/support/HarnessSupport.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using skfidelity::ChangedOnlyInsideIIM;
using skfidelity::ValidUTF8;
using skfidelity::AllowList;
using skfidelity::Change;
using skfidelity::Dump;
using skfidelity::Matches;


const std::string kHeadline = "Zürich – Ünïcödé 東京";

using skfidelity::IsDamaged;
using skfidelity::Lower;
std::vector<std::string> AllFiles() { return skfidelity::CameraFiles(); }

bool IsSidecar(const std::string& r) { return Lower(fs::path(r).extension().string()) == ".xmp"; }

// Words that say why a photo was left (a bare status number does not).
bool SaysWhy(const std::string& text) {
  const std::string t = Lower(text);
  for (const char* w : {"could not", "cannot", "can't", "not ", "no ", "fail", "error", "refus", "unsupported",
                        "skipp", "ends inside"})
    if (t.find(w) != std::string::npos) return true;
  return false;
}

// ---- The files of a case in one source folder ----

struct Source {
  std::string relative, name, bytes;
  std::string sidecarOf;  // a sidecar's photo name, "" for a photo
};

// The group's files under names that stay apart (a number before each stem), a photo
// and its sidecar sharing theirs.
std::vector<Source> Sources(const std::vector<std::string>& relatives) {
  std::vector<Source> out;
  std::map<std::string, std::string> prefixes;  // folder/stem -> prefix
  for (const std::string& r : relatives) {
    const std::string stem = fs::path(r).parent_path().string() + "/" + fs::path(r).stem().string();
    auto it = prefixes.find(stem);
    if (it == prefixes.end()) it = prefixes.emplace(stem, std::to_string(prefixes.size()) + "_").first;
    Source s;
    s.relative = r;
    s.name = it->second + fs::path(r).filename().string();
    s.bytes = sktest::ReadFile(sktest::TestDataPath(r));
    out.push_back(s);
  }
  for (Source& s : out)
    if (IsSidecar(s.relative))
      for (const Source& p : out)
        if (&p != &s && !IsSidecar(p.relative) && fs::path(p.name).stem() == fs::path(s.name).stem()) s.sidecarOf = p.name;
  return out;
}

std::string Fill(const std::vector<Source>& sources, const std::string& tag) {
  const std::string dir = sktest::MakeTempDir(tag) + "/src";
  fs::create_directories(dir);
  for (const Source& s : sources) {
    sktest::WriteFile(dir + "/" + s.name, s.bytes);
    fs::permissions(dir + "/" + s.name, fs::perms::owner_read | fs::perms::owner_write);
  }
  return dir;
}

// ---- What each command must do with each file ----

// The name a template "P_{filenamebase}" gives: the prefix before the old stem, any
// extension case; "" when no file of the folder has it.
std::string Renamed(const std::string& folder, const std::string& prefix, const std::string& name) {
  if (!fs::is_directory(folder)) return std::string();
  const std::string stem = Lower(prefix + fs::path(name).stem().string());
  for (const auto& e : fs::directory_iterator(folder))
    if (Lower(e.path().stem().string()) == stem &&
        Lower(e.path().extension().string()) == Lower(fs::path(name).extension().string()))
      return e.path().string();
  return std::string();
}

// How one command ran over the folder.
struct Outcome {
  std::string name;
  sktest::RunResult run;
};

// Both peers' dumps of one file.
struct Dumps {
  Dump exiftool, exiv2;
};
Dumps DumpsOf(const std::string& path) { return {skfidelity::ExiftoolJSONDump(path), skfidelity::Exiv2Dump(path)}; }

// The collateral of a command in both peers' dumps of what it made of a file, each a
// failure, and every new warning; true when there was any.
bool ExpectOnly(const std::string& command, const Dumps& was, const std::string& now, const AllowList& allowed,
                const std::function<bool(const Change&)>& asked = nullptr) {
  const Dumps after = DumpsOf(now);
  bool any = false;
  for (const auto& [peer, dumps] : std::vector<std::pair<std::string, std::pair<const Dump*, const Dump*>>>{
           {"exiftool", {&was.exiftool, &after.exiftool}}, {"exiv2", {&was.exiv2, &after.exiv2}}}) {
    for (const std::string& line : skfidelity::Collateral(command, allowed, *dumps.first, *dumps.second, peer, asked)) {
      ADD_FAILURE() << line;
      any = true;
    }
    for (const std::string& w : dumps.second->warnings)
      if (w.rfind("-ExifTool:Validate=", 0) != 0 && !dumps.first->warnings.count(w)) {
        ADD_FAILURE() << peer << ": new warning: " << w;
        any = true;
      }
  }
  return any;
}

// A byte-for-byte copy: only the file system's own facts may differ.
const AllowList kByteCopy = {
    {"the file's own facts (name, dates, permissions)", {"System:*"}},
    {"the file's own name, as exiv2 reads a movie", {"Xmp.video.FileName"}},
};

// The ingest copy: the pad's headline (the asked change) and what an IIM write brings.
const AllowList& IngestMayChange() {
  static const AllowList k = {
      {"the file's own facts (name, dates, permissions)", {"System:*"}},
      {"the digests exiftool and the Photoshop block keep of the IIM, which follow any IIM write",
       {"File:CurrentIPTCDigest", "Photoshop:IPTCDigest"}},
      {"an IIM record written anew states its version and character set",
       {"IPTC:CodedCharacterSet", "IPTC:ApplicationRecordVersion", "IPTC2:CodedCharacterSet", "Iptc.Envelope.CharacterSet",
        "Iptc.Application2.RecordVersion"}},
      {"a new Photoshop block and its resources", {"Photoshop:*"},
       [](const Change& c) { return skfidelity::NewBlockCompanion(c.key, *c.before); }},
      {"the XMP toolkit names itself in a packet it makes anew", {"XMP-x:XMPToolkit"},
       [](const Change& c) { return skfidelity::ToolkitRewrite(c.key, *c.before); }},
      {"the program's own XMP properties", {"XMP-skarda:*", "Xmp.skarda.*"}},
      {"a PNG's chunk of the program's own image settings", {"PNG:XMLcomvantrellxip"}},
      {"containers whose content the peers list field by field",
       {"Exif.Image.IPTCNAA", "Exif.Image.ImageResources", "Exif.Image.XMLPacket"}},
      {"a binary value that holds a copy of the IIM (a raw converter's edit data) changed only inside that copy",
       {"Exif.*"},
       [](const Change& c) { return ChangedOnlyInsideIIM(c.before->Value(c.key), c.after->Value(c.key)); }},
  };
  return k;
}

// The pad's headline, the asked change of the ingest.
bool IngestAsked(const Change& c) {
  for (const char* k : {"IPTC:Headline", "IPTC2:Headline", "XMP-photoshop:Headline", "Iptc.Application2.Headline",
                        "Xmp.photoshop.Headline"})
    if (c.key == k) return true;
  return false;
}

// Where a command put each source; "" when it wrote none.
using Placer = std::function<std::vector<std::string>(const Source&)>;

// Each source is at each of its places whole (or, for the ingest, as its list lets
// it change), or the command named it and said why with an exit that is not 0; the
// sources stay as they were unless moved. `saidUndone`: the command named a photo
// whose asked change it could not make, so its exit is not 0 either. True when a
// photo was left.
bool CheckOutcome(const Outcome& o, const std::vector<Source>& sources, const std::string& srcDir, const Placer& places,
                  bool moved, bool ingest, bool saidUndone = false) {
  SCOPED_TRACE(o.name);
  const std::string said = o.run.out + o.run.err;
  bool anyLeft = false;
  for (const Source& s : sources) {
    SCOPED_TRACE(o.name + " on " + s.relative + "\n");
    skfidelity::Note(o.name, s.relative, skfidelity::Outcome::kRun);
    const std::string source = srcDir + "/" + s.name;
    // A source left as it was (a refusal changes no byte of it).
    if (skfidelity::CountedFailures([&] {
          if (!moved || fs::exists(source)) {
            EXPECT_EQ(sktest::ReadFile(source), s.bytes) << "the source changed";
          }
        }))
      skfidelity::Note(o.name, s.relative, skfidelity::Outcome::kCollateral);
    const std::vector<std::string> at = places(s);
    const bool written = !at.empty() && std::all_of(at.begin(), at.end(), [](const std::string& p) { return !p.empty() && fs::exists(p); });
    if (!written) {
      // A sidecar goes with its photo; one of no photo is no photo of the folder.
      if (IsSidecar(s.relative) && s.sidecarOf.empty()) continue;
      anyLeft = true;
      const std::string named = s.sidecarOf.empty() ? s.name : s.sidecarOf;
      if (skfidelity::CountedFailures([&] {
            EXPECT_TRUE(o.run.exitCode != 0 && said.find(named) != std::string::npos && SaysWhy(said))
                << "not written, and not named with why (exit " << o.run.exitCode << "): " << said;
          }))
        skfidelity::Note(o.name, s.relative, skfidelity::Outcome::kFalseOutcome);
      continue;
    }
    skfidelity::Note(o.name, s.relative, skfidelity::Outcome::kWritten);
    if (moved) {
      EXPECT_FALSE(fs::exists(source)) << "moved, but still in the source folder";
    }
    // Only a place whose bytes differ from the source is dumped (equality is the
    // stronger check), the source's dumps are taken once, and a place byte-equal to
    // one already checked needs no second look.
    std::string was, wasPixels;
    Dumps wasDumps;
    std::vector<std::string> checked;
    for (const std::string& p : at) {
      const std::string bytes = sktest::ReadFile(p);
      if (bytes == s.bytes || std::find(checked.begin(), checked.end(), bytes) != checked.end()) continue;
      checked.push_back(bytes);
      if (was.empty()) {
        was = sktest::MakeTempDir("was") + "/" + s.name;
        sktest::WriteFile(was, s.bytes);
        wasDumps = DumpsOf(was);
      }
      if (!ingest || IsSidecar(s.relative)) {
        skfidelity::Note(o.name, s.relative, skfidelity::Outcome::kCollateral);
        ADD_FAILURE() << "not byte for byte: " << p;
        ExpectOnly(o.name, wasDumps, p, kByteCopy);
        continue;
      }
      if (ExpectOnly(o.name, wasDumps, p, IngestMayChange(), IngestAsked))
        skfidelity::Note(o.name, s.relative, skfidelity::Outcome::kCollateral);
      if (wasPixels.empty()) wasPixels = skfidelity::PixelDigest(was);
      if (skfidelity::CountedFailures([&] { EXPECT_EQ(skfidelity::PixelDigest(p), wasPixels) << "the pixels changed: " << p; }))
        skfidelity::Note(o.name, s.relative, skfidelity::Outcome::kCollateral);
    }
  }
  // A run that left no photo and did all it was asked exits 0; one that left some, or
  // named a change it could not make, names them (above) and does not.
  if (skfidelity::CountedFailures([&] {
        EXPECT_EQ(o.run.exitCode == 0, !anyLeft && !saidUndone)
            << "exit " << o.run.exitCode << " though "
            << (anyLeft ? "photos were left" : saidUndone ? "it named a change it could not make" : "every photo was written")
            << ": " << said;
      }))
    if (!sources.empty()) skfidelity::Note(o.name, sources.front().relative + " (the group's exit)", skfidelity::Outcome::kFalseOutcome);
  return anyLeft;
}

// ---- Faults still open ----

struct OpenFault {
  const char* command;
  const char* file;
  const char* words;
};
const OpenFault kOpenFaults[] = {
#include "MoveCommandsOpenFaults.inc"
    {"", "", ""},
};

// Runs `body`; failures on the open list are noted, others fail, and an entry of the
// list for the group that did not occur fails too.
void HoldingOpenFaults(const std::string& command, const std::vector<std::string>& group, const std::function<void()>& body) {
  std::vector<skfidelity::OpenEntry> open;
  for (const OpenFault& o : kOpenFaults)
    if (*o.command && command == o.command && std::find(group.begin(), group.end(), o.file) != group.end())
      open.push_back({std::string(" on ") + o.file + "\n", o.words,
                      std::string(o.command) + " on " + o.file + ": " + o.words, IsDamaged(o.file)});
  skfidelity::HoldOpenFaults(open, body);
}

// ---- The cases ----

constexpr size_t kFilesPerCase = 36;

std::vector<size_t> Cases() {
  std::vector<size_t> cases;
  const size_t files = std::max<size_t>(AllFiles().size(), 1);
  for (size_t f = 0; f < files; f += kFilesPerCase) cases.push_back(f);
  return cases;
}

class MoveCommands : public ::testing::TestWithParam<size_t> {};

TEST_P(MoveCommands, MoveEveryFileWholeAndSayWhatTheyLeft) {
  const std::vector<std::string> files = AllFiles();
  SK_REQUIRE_SAMPLES();
  if (files.empty()) SK_MISSING("the camera test files");
  for (const char* tool : {"exiftool", "exiv2", "identify"}) SK_SKIP_WITHOUT_PROGRAM(tool);
  if (!ftptest::HavePyftpdlib()) SK_MISSING("python3-pyftpdlib");
  const std::vector<std::string> group(files.begin() + GetParam(),
                                       files.begin() + std::min(files.size(), GetParam() + kFilesPerCase));
  const std::vector<Source> sources = Sources(group);
  const std::string sktool = sktest::SktoolPath();
  auto same = [](const std::string& dir) {
    return [dir](const Source& s) { return std::vector<std::string>{dir + "/" + s.name}; };
  };
  auto renamed = [](const std::string& dir, const std::string& prefix) {
    return [dir, prefix](const Source& s) { return std::vector<std::string>{Renamed(dir, prefix, s.name)}; };
  };

  HoldingOpenFaults("copy-photos", group, [&] {
    const std::string src = Fill(sources, "copy"), dest = sktest::MakeTempDir("copydest");
    CheckOutcome({"copy-photos", sktest::Run({sktool, "copy-photos", src, dest})}, sources, src, same(dest), false, false);
  });
  HoldingOpenFaults("copy-photos-move", group, [&] {
    const std::string src = Fill(sources, "move"), dest = sktest::MakeTempDir("movedest");
    CheckOutcome({"copy-photos-move", sktest::Run({sktool, "copy-photos", src, dest, "--move"})}, sources, src,
                 same(dest), true, false);
  });
  HoldingOpenFaults("copy-photos-rename", group, [&] {
    const std::string src = Fill(sources, "crename"), dest = sktest::MakeTempDir("crenamedest");
    CheckOutcome({"copy-photos-rename", sktest::Run({sktool, "copy-photos", src, dest, "--rename", "C_{filenamebase}"})},
                 sources, src, renamed(dest, "C_"), false, false);
  });
  HoldingOpenFaults("rename-photos", group, [&] {
    const std::string src = Fill(sources, "rename");
    const sktest::RunResult r = sktest::Run({sktool, "rename-photos", src, "--template", "R_{filenamebase}"});
    // Each photo is renamed, or keeps its old name whole and is named with why.
    CheckOutcome({"rename-photos", r}, sources, src, renamed(src, "R_"), true, false);
    for (const Source& s : sources) {
      if (!Renamed(src, "R_", s.name).empty()) continue;
      EXPECT_EQ(sktest::ReadFile(src + "/" + s.name), s.bytes) << s.name << " neither renamed nor kept whole";
    }
  });
  HoldingOpenFaults("ingest", group, [&] {
    ASSERT_EQ(sktest::Run({sktool, "stationery", "set", "Headline=" + kHeadline}).exitCode, 0);
    const std::string src = Fill(sources, "ingest");
    const std::string primary = sktest::MakeTempDir("primary"), secondary = sktest::MakeTempDir("secondary");
    const std::vector<std::string> argv = {sktool, "ingest", "--src", src, "--primary", primary, "--secondary", secondary,
                                           "--rename", "I_{filenamebase}", "--stationery", "--incremental"};
    // A file of no type the program reads that is no photo (notes, a track, a
    // profile) keeps its own name; a photo of a kind it cannot read takes the
    // template's.
    std::set<std::string> untyped;
    {
      std::vector<std::string> info{sktool, "info"};
      for (const Source& s : sources) info.push_back(src + "/" + s.name);
      std::istringstream lines(sktest::Run(info).out);
      for (std::string line; std::getline(lines, line);)
        for (const Source& s : sources)
          if (line.rfind(src + "/" + s.name + " type=PRXY ", 0) == 0) untyped.insert(s.name);
    }
    auto photoKind = [](const std::string& name) {
      const std::string e = Lower(fs::path(name).extension().string());
      for (const char* k : {".psb", ".cr3", ".btf", ".raw", ".mrw"})
        if (e == k) return true;
      return false;
    };
    const sktest::RunResult first = sktest::Run(argv);
    const std::string said = first.out + first.err;
    // A photo the pad could not reach is named so, with why: "No Stationery Pad for
    // SOURCE: reason".
    auto saidNoPad = [&](const Source& s) {
      const std::string named = "No Stationery Pad for " + src + "/" + s.name + ": ";
      const size_t at = said.find(named);
      return at != std::string::npos && SaysWhy(said.substr(at + named.size(), said.find('\n', at) - at - named.size()));
    };
    bool anyNoPad = false;
    for (const Source& s : sources) anyNoPad = anyNoPad || saidNoPad(s);
    // Every file takes the template's name, a file of a kind the program cannot read
    // too (keeping its extension), and a sidecar its photo's.
    const bool left = CheckOutcome({"ingest", first}, sources, src,
                                   [&](const Source& s) {
                                     std::vector<std::string> at{Renamed(primary, "I_", s.name),
                                                                 Renamed(secondary, "I_", s.name)};
                                     if (at[0].empty() && untyped.count(s.name) && !photoKind(s.name))
                                       at = {Renamed(primary, "", s.name), Renamed(secondary, "", s.name)};
                                     return at;
                                   },
                                   false, true, anyNoPad);
    // The pad's headline is in every photo copy, as both peers read it, or the photo
    // is named as one the pad could not reach (and then its copy is the source's bytes).
    for (const Source& s : sources) {
      const std::string copy = Renamed(primary, "I_", s.name);
      if (copy.empty() || IsSidecar(s.relative)) continue;
      SCOPED_TRACE("ingest on " + s.relative + "\n");
      // In the copy, or (a raw, a movie) in the sidecar beside it.
      bool padded = sktest::ExiftoolValues(copy, {"XMP-photoshop:Headline"}, {}) == kHeadline + "\n";
      for (const auto& e : fs::directory_iterator(primary))
        if (!padded && e.path().stem() == fs::path(copy).stem() && Lower(e.path().extension().string()) == ".xmp")
          padded = sktest::ExiftoolValues(e.path().string(), {"XMP-photoshop:Headline"}, {}) == kHeadline + "\n";
      if (skfidelity::CountedFailures([&] {
            if (saidNoPad(s)) {
              EXPECT_EQ(sktest::ReadFile(copy), s.bytes) << "said to have no pad, but changed: " << copy;
            } else {
              EXPECT_TRUE(padded) << "not the pad's headline, and not named as one the pad could not reach: " << copy;
            }
          }))
        skfidelity::Note("ingest", s.relative, skfidelity::Outcome::kAskedWrong);
    }
    // Incremental: run again, nothing is copied a second time.
    std::set<std::string> before;
    for (const auto& e : fs::recursive_directory_iterator(primary)) before.insert(e.path().string());
    const sktest::RunResult again = sktest::Run(argv);
    // (A photo the first run could not copy fails again, in words; one it copied is
    // not copied again, so nothing is left undone.)
    EXPECT_EQ(again.exitCode != 0, left) << again.out << again.err;
    for (const auto& e : fs::recursive_directory_iterator(primary))
      EXPECT_TRUE(before.count(e.path().string())) << "copied again: " << e.path();
  });
  // An ingest that neither renames nor applies the pad writes its two destinations
  // at the same time: each photo byte for byte in both, or named with why.
  HoldingOpenFaults("ingest-at-once", group, [&] {
    const std::string src = Fill(sources, "ingestboth");
    const std::string primary = sktest::MakeTempDir("primary"), secondary = sktest::MakeTempDir("secondary");
    CheckOutcome({"ingest-at-once", sktest::Run({sktool, "ingest", "--src", src, "--primary", primary, "--secondary",
                                                 secondary, "--incremental"})},
                 sources, src,
                 [&](const Source& s) {
                   return std::vector<std::string>{Renamed(primary, "", s.name), Renamed(secondary, "", s.name)};
                 },
                 false, false);
  });
  for (const bool tmpl : {false, true}) {
    const std::string command = tmpl ? "upload-template" : "upload";
    HoldingOpenFaults(command, group, [&] {
      const std::string src = Fill(sources, command), root = sktest::MakeTempDir("ftproot");
      ftptest::PyFtpServer server(root, {"--anonymous"});
      ASSERT_TRUE(server.ok());
      const std::string port = std::to_string(server.port());
      const sktest::RunResult r =
          tmpl ? sktest::Run({sktool, "upload-template", src, "--template", "FTP", "--set", "ftp_server=127.0.0.1",
                              "--set", "ftp_port=" + port, "--set", "ftp_anonymous=true"})
               : sktest::Run({sktool, "upload", src, "--ftp", "127.0.0.1:" + port, "--anonymous"});
      CheckOutcome({command, r}, sources, src, same(root), false, false);
    });
  }
}

std::string CaseName(const ::testing::TestParamInfo<size_t>& info) {
  const std::vector<std::string> files = AllFiles();
  std::string name = files.empty() ? "none" : files[info.param];
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(AllFiles, MoveCommands, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace

SK_HARNESS_RUN_SUMMARY()
