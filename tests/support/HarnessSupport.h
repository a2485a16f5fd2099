// What the harnesses over every camera file share: the files of both sets, their
// kinds, what counts as collateral of a write, the run's tally of every command, and
// the holding of a harness's list of faults not yet mended.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "FidelitySupport.h"
#include "TestSupport.h"

namespace skfidelity {

// ---- The files ----

// Every file of both sets of shared test data under a folder (each set's own notes, the
// GPS logs and the colour profiles left out), the first set's by their path in it, the
// second's with its folder's name before (sktest::kSecondSet), sorted.
std::vector<std::string> CameraFiles();
// The set a file name is of ("testdata" or "testdata2"), and the name inside it.
std::string SetOf(const std::string& name);
std::string InSet(const std::string& name);
// What of the two sets is missing (a folder, or a file its expected.tsv lists), in words;
// "" when both are whole.
std::string MissingSamples();

std::string Lower(std::string s);
// The extension of a name, in lower case, with its dot.
std::string Ext(const std::string& relative);
bool IsJPEG(const std::string& relative);
bool IsRaw(const std::string& relative);
bool IsMovie(const std::string& relative);
// The folders of files made damaged on purpose and of files that once broke a reader.
bool IsDamaged(const std::string& relative);

// ---- What counts as collateral ----

// One difference of a peer's dumps before and after a command: a field changed (its
// new value), gone (its old value, `lost`) or new.
struct Change {
  std::string peer;  // "exiftool" or "exiv2"
  std::string key, value;
  bool lost = false;
  const Dump* before = nullptr;
  const Dump* after = nullptr;
  const Differences* all = nullptr;  // every difference of the two dumps
};

// One entry of a command's written allow-list: the fields it lets change (exiftool's or
// exiv2's keys, "*" standing for any run of characters; none: any field), further held
// to `when` where given, and why the command may change them.
struct Allowance {
  std::string reason;
  std::vector<std::string> keys;
  std::function<bool(const Change&)> when = nullptr;
  // The list the entry belongs to, where several commands share it ("" for the
  // command's own): it is needed when a file of any of them needs it.
  std::string list = "";
};
using AllowList = std::vector<Allowance>;

// The collateral of a command: every field of one peer's dumps that changed, went or
// came and is neither the asked change (`asked`) nor one an entry of `allowed` names.
// Not collateral, for every command: an IIM text that holds the same words in another
// encoding where the old one was undeclared and the new one is declared, and an offset
// or place that moves with the data (with a maker note of the same size whose inner
// offsets moved with it). A field of one value in both dumps that changed is judged by
// its new value alone. Each line is "peer: changed or lost: -Key=value" or "peer:
// new: -Key=value". The entries that allowed a difference are noted as needed for the
// command (see NoteAllowances).
std::vector<std::string> Collateral(const std::string& command, const AllowList& allowed, const Dump& before,
                                    const Dump& after, const std::string& peer,
                                    const std::function<bool(const Change&)>& asked = nullptr);

// The places and offsets that move with the data, as either peer names them.
bool IsPlace(const std::string& key);
// Whether `now` holds the same words as `was` (an IIM value, exiftool's reading or
// exiv2's bytes) in UTF-8, `was` having been stored without a declared character set:
// its bytes read in the encoding they were written in (UTF-8 where they are valid
// UTF-8, else CP1252 or Mac Roman: the one of the two `twin` finds in the photo's XMP
// where it finds one alone, else whichever reads as letters rather than symbols).
bool SameWordsRecoded(const std::string& was, const std::string& now, bool exiftoolReading,
                      const std::function<bool(const std::string&)>& twin = nullptr);
// The bytes of an undeclared IIM text read as CP1252 or as Mac Roman, in UTF-8.
std::string FromCP1252(const std::string& bytes);
std::string FromMacRoman(const std::string& bytes);
// exiftool's reading of undeclared IIM bytes (as CP1252) back to the bytes; false when
// a character has no CP1252 byte.
bool ToCP1252(const std::string& utf8, std::string* bytes);

// ---- The run's tally ----

// What one command did with one file, counted per command and set over the run.
enum class Outcome { kRun, kWritten, kCollateral, kAskedWrong, kFalseOutcome };
void Note(const std::string& command, const std::string& file, Outcome what);
// The allow-list of a command as it was used on a file: every key of every entry (or an
// entry of no keys) is declared, and those that allowed a difference, by `needed` of
// each entry and key, are noted needed. (Collateral notes its own.)
void NoteAllowances(const std::string& command, const AllowList& list, const std::vector<std::vector<bool>>& needed);
// Runs `body`: its failures are reported as they were, and counted.
int CountedFailures(const std::function<void()>& body);
// At the end of a test program that ran every case, and in the summary test of a run
// sharded over processes (each shard writes its tally to SK_HARNESS_TALLY; the summary
// test runs with SK_HARNESS_SUMMARY=1 after them): a line per command and set ("runs,
// written, collateral, asked wrong, false outcomes"), and a failure for every entry
// of an allow-list that no file needed.
void SummedRun();

// The case that sums a sharded run; it does nothing in a shard of its own.
#define SK_HARNESS_RUN_SUMMARY() \
  TEST(HarnessRun, SummedOverTheShards) { skfidelity::SummedRun(); }

// ---- Faults not yet mended ----

// One entry of a harness's list of faults not yet mended: a failure whose message
// holds `scope` (the trace line that names the command and the file) and `words` is
// expected. `shown` is how the entry is named when it no longer occurs; `mayNotShow`
// spares that report (a damaged file is read under time limits).
struct OpenEntry {
  std::string scope, words, shown;
  bool mayNotShow = false;
};

// Runs `body` with its failures held: a failure some entry expects is noted against
// the last such entry in the list's order, every other one fails the test as it was,
// and an entry no failure met fails it as mended.
void HoldOpenFaults(const std::vector<OpenEntry>& entries, const std::function<void()>& body);

}  // namespace skfidelity

// Both sets of camera files must be whole: a missing one fails under SK_REQUIRE_TESTDATA=1.
#define SK_REQUIRE_SAMPLES()                                                  \
  do {                                                                        \
    const std::string missing_ = skfidelity::MissingSamples();                \
    if (!missing_.empty()) SK_MISSING(missing_);                              \
  } while (0)
