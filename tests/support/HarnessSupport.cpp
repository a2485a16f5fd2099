/*
 * Judges what a command changed in a photo's metadata beyond what it was allowed to, and keeps the
 * count of such findings for the whole test program. Collateral compares two dumps, drops the
 * differences that have an explanation, returns the rest and tells NoteAllowances which allow-list
 * entries were needed. Note and NoteAllowances write into one tally behind a lock; googletest
 * hooks registered at start-up add the finished cases and, at the end, print the tally and can
 * save it to a file. SummedRun merges such files, so it has to run after the processes that write
 * them. CountedFailures and HoldOpenFaults run a body with its failures held back, then raise them
 * again or match them to listed faults.
 */
#include "HarnessSupport.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <tuple>

#include "TestSupport.h"

namespace skfidelity {

namespace fs = std::filesystem;

// ---- The files ----

std::vector<std::string> CameraFiles() {
  // Names carry their set: a file of the first set is its path under the root, one of the second
  // set has kSecondSet in front. SetOf and InSet rely on that prefix. A set whose folder is absent
  // is passed over without an error.
  std::vector<std::string> files;
  for (const std::string& set : {std::string(), std::string(sktest::kSecondSet)}) {
    const std::string root = sktest::TestDataPath(set);
    if (root.empty() || !fs::is_directory(root)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (!e.is_regular_file()) continue;
      const std::string rel = fs::relative(e.path(), root).string();
      if (rel.find('/') == std::string::npos) continue;  // the set's own notes
      if (rel.rfind("gps/", 0) == 0 || rel.rfind("icc/", 0) == 0) continue;
      files.push_back(set + rel);
    }
  }
  // A directory iterator promises no order, so the sort is what makes the list the same from run
  // to run.
  std::sort(files.begin(), files.end());
  return files;
}

std::string SetOf(const std::string& name) {
  return name.rfind(sktest::kSecondSet, 0) == 0 ? "testdata2" : "testdata";
}

std::string InSet(const std::string& name) {
  const size_t n = std::strlen(sktest::kSecondSet);
  return name.rfind(sktest::kSecondSet, 0) == 0 ? name.substr(n) : name;
}

// Returns the first gap it meets, worded for a message, or an empty string when each file listed
// in both tables is there. LastMissingTestData is read straight after the lookup that failed,
// before another lookup is made.
std::string MissingSamples() {
  for (const std::string& set : {std::string(), std::string(sktest::kSecondSet)}) {
    const std::string table = sktest::TestDataPath(set + "expected.tsv");
    if (table.empty()) return "camera test file " + sktest::LastMissingTestData();
    std::istringstream in(sktest::ReadFile(table));
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
      const std::string file = line.substr(0, line.find('\t'));
      if (!file.empty() && sktest::TestDataPath(set + file).empty())
        return "camera test file " + sktest::LastMissingTestData() + ", which its expected.tsv lists";
    }
  }
  return std::string();
}

// The cast to unsigned char matters: tolower is undefined for the negative values a plain char can
// hold, as with the bytes of accented names.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

std::string Ext(const std::string& relative) { return Lower(fs::path(relative).extension().string()); }
bool IsJPEG(const std::string& r) { return Ext(r) == ".jpg" || Ext(r) == ".jpeg"; }
bool IsRaw(const std::string& r) { return InSet(r).rfind("raw/", 0) == 0; }
bool IsMovie(const std::string& r) { return InSet(r).rfind("video/", 0) == 0; }
bool IsDamaged(const std::string& r) {
  return InSet(r).rfind("damaged/", 0) == 0 || InSet(r).rfind("regress/", 0) == 0;
}

// ---- Encodings of undeclared IIM text ----

namespace {

// Appends one code point in the shortest form that holds it. 0x20AC falls in the three-byte branch
// and becomes E2 82 AC: its top 4 bits, then two groups of 6.
void PutUTF8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18)), out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
  }
}

// The lead byte alone sets the length, and continuation bytes are not checked, so the text should
// be valid UTF-8. A sequence cut off at the end gives a code point from the bytes there are,
// without reading past the string.
std::vector<uint32_t> CodePoints(const std::string& utf8) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

// CP1252's characters of 0x80-0x9F (0 where it has none; exiftool then keeps the byte's
// own code point).
constexpr std::array<uint16_t, 32> kCP1252High = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Mac Roman's characters of 0x80-0xFF.
constexpr std::array<uint16_t, 128> kMacRomanHigh = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7,
    0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5,
    0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9,
    0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248,
    0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7,
    0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD,
    0x02DB, 0x02C7};

// How much a reading looks like words: letters of the Latin-1 range count for it,
// other characters beyond ASCII against it (a text read in the wrong code page shows
// symbols and rare letters where its accented letters were).
int WordsScore(const std::string& utf8) {
  // ASCII counts for nothing, as it reads the same in both code pages. 0xD7 and 0xF7 lie among the
  // letters but are the multiplication and division signs, so they count against the reading.
  int score = 0;
  for (uint32_t c : CodePoints(utf8)) {
    if (c < 0x80) continue;
    const bool latinLetter = c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7;
    score += latinLetter ? 1 : -1;
  }
  return score;
}

}  // namespace

std::string FromCP1252(const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    // A zero in the table makes the condition false, so the byte passes through as its own code
    // point. ToCP1252 accepts the same code points back, which keeps the round trip exact for any
    // byte.
    const uint32_t c = b >= 0x80 && b < 0xA0 && kCP1252High[b - 0x80] ? kCP1252High[b - 0x80] : b;
    PutUTF8(out, c);
  }
  return out;
}

std::string FromMacRoman(const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes) PutUTF8(out, b < 0x80 ? b : kMacRomanHigh[b - 0x80]);
  return out;
}

// The inverse of FromCP1252. It returns false at the first character the code page lacks, and the
// output then holds just the part converted so far.
bool ToCP1252(const std::string& utf8, std::string* bytes) {
  bytes->clear();
  for (uint32_t c : CodePoints(utf8)) {
    // Characters whose byte equals their code point. Zero is taken here too, so the search below
    // never matches one of the table's empty slots.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF) || (c >= 0x80 && c < 0xA0 && !kCP1252High[c - 0x80])) {
      *bytes += char(c);
      continue;
    }
    const auto at = std::find(kCP1252High.begin(), kCP1252High.end(), c);
    if (at == kCP1252High.end()) return false;
    *bytes += char(0x80 + (at - kCP1252High.begin()));
  }
  return true;
}

// True when the new text is the old bytes decoded from CP1252 or Mac Roman. A reading from
// exiftool has already been decoded as CP1252 and is first turned back into bytes; other readings
// are taken as the bytes themselves. The optional twin says whether the photo holds a given text
// elsewhere.
bool SameWordsRecoded(const std::string& was, const std::string& now, bool exiftoolReading,
                      const std::function<bool(const std::string&)>& twin) {
  std::string bytes = was;
  if (exiftoolReading && !ToCP1252(was, &bytes)) return false;
  // Equal text is no recoding, and a new value that is not valid UTF-8 cannot be the result of
  // one.
  if (!ValidUTF8(now) || bytes == now) return false;
  // (Bytes that are valid UTF-8 were written as UTF-8: no other encoding is taken then.)
  if (ValidUTF8(bytes)) return false;
  const std::string cp1252 = FromCP1252(bytes), mac = FromMacRoman(bytes);
  // The photo's own twin of the text names its encoding where it holds one reading alone.
  if (twin && twin(cp1252) != twin(mac)) return now == (twin(cp1252) ? cp1252 : mac);
  // A tie goes to CP1252. The byte 0x8E reads as 0x017D in CP1252, scoring -1, and as 0x00E9 in
  // Mac Roman, scoring 1, so there Mac Roman is chosen. Just the chosen reading may match the new
  // text; the other one is not tried.
  const std::string& words = WordsScore(mac) > WordsScore(cp1252) ? mac : cp1252;
  return words == now;
}

// ---- Collateral ----

namespace {

// The tag of a key: after exiftool's group or exiv2's last dot.
std::string TagOf(const std::string& key) { return key.substr(key.find_last_of(":.") + 1); }

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A value without exiv2's type and count.
std::string Bare(const std::string& peer, const std::string& value) {
  if (peer != "exiv2") return value;
  // Cuts after the second space: "String 5 Paris" has its spaces at 6 and 8 and gives "Paris". A
  // value with fewer than two spaces gives an empty string.
  const size_t a = value.find(' '), b = a == std::string::npos ? a : value.find(' ', a + 1);
  return b == std::string::npos ? std::string() : value.substr(b + 1);
}

bool IIMKey(const std::string& key) {
  return key.rfind("IPTC:", 0) == 0 || key.rfind("IPTC2:", 0) == 0 || key.rfind("Iptc.Application2.", 0) == 0;
}

bool DeclaresUTF8(const Dump& d) {
  // The declaration comes in two forms: the raw escape sequence that selects UTF-8, or the word
  // UTF8. Each key is asked for, since the peers name the field differently.
  for (const char* k : {"IPTC:CodedCharacterSet", "IPTC2:CodedCharacterSet", "Iptc.Envelope.CharacterSet"})
    if (d.Value(k).find("\x1b%G") != std::string::npos || d.Value(k) == "UTF8") return true;
  return false;
}

bool DeclaresAny(const Dump& d) {
  for (const char* k : {"IPTC:CodedCharacterSet", "IPTC2:CodedCharacterSet", "Iptc.Envelope.CharacterSet"})
    if (d.Has(k)) return true;
  return false;
}

}  // namespace

// Tells whether a key holds a position inside the file. Such numbers shift whenever the file is
// rewritten, so Collateral does not report them.
bool IsPlace(const std::string& key) {
  static const std::set<std::string> kPointers = {
      // exiv2's names of the places of directories and of the thumbnail
      "Exif.Image.ExifTag", "Exif.Image.GPSTag", "Exif.Photo.InteroperabilityTag", "Exif.Image.SubIFDs",
      "Exif.Thumbnail.JPEGInterchangeFormat", "Exif.Image.JPEGInterchangeFormat"};
  if (kPointers.count(key)) return true;
  // The dot in front and the match at the very end keep JPEGInterchangeFormatLength out: a length
  // is a value, and a change to it is still judged.
  if (key.rfind("Exif.", 0) == 0 && EndsWith(key, ".JPEGInterchangeFormat")) return true;
  const std::string tag = TagOf(key);
  // Suffixes decide first, then the word list below takes values back out. "IFD0:StripOffsets" is
  // a place; a tag such as TimeZoneOffset passes the suffix test but holds "Time", so it is not.
  if (!(EndsWith(tag, "Offset") || EndsWith(tag, "Offsets") || EndsWith(tag, "ImageStart") || EndsWith(tag, "RawStart")))
    return false;
  // (An offset of time, exposure or the like is a value, not a place in the file.)
  for (const char* value : {"Time", "Zone", "UTC", "Exposure", "Flash", "Focus", "Level", "Bias", "Color", "Tone",
                            "Black", "White", "Crop", "Zoom", "Lens", "Shift", "Distance", "Angle", "Balance"})
    if (tag.find(value) != std::string::npos) return false;
  return true;
}

// Returns one line for each difference that nothing explains; an empty result means no collateral
// change. Recoded IIM texts are paired off first, then each remaining entry is judged by itself.
// The key test, the asked predicate and the allow-list are all applied under the name of the peer
// that made both dumps.
std::vector<std::string> Collateral(const std::string& command, const AllowList& allowed, const Dump& before,
                                    const Dump& after, const std::string& peer,
                                    const std::function<bool(const Change&)>& asked) {
  Differences d = Compare(before, after);
  // The same words in another encoding: each lost IIM entry paired with a new one of its
  // key whose text is the old bytes read in their own encoding.
  if (!DeclaresAny(before) && DeclaresUTF8(after)) {
    // A text the photo's XMP holds (a twin of an IIM field).
    auto inXMP = [&](const std::string& text) {
      // The text counts as held when it is an XMP value as a whole, the value after the x-default
      // language mark, or a quoted part of a value. The dump from before the command is searched,
      // so text the command itself wrote cannot serve as evidence.
      return std::any_of(before.values.begin(), before.values.end(), [&](const auto& kv) {
        if (kv.first.rfind("XMP-", 0) != 0 && kv.first.rfind("Xmp.", 0) != 0) return false;
        const std::string v = Bare(peer, kv.second);
        const std::string lang = "lang=\"x-default\" ";
        return v == text || (v.rfind(lang, 0) == 0 && v.substr(lang.size()) == text) ||
               v.find("\"" + text + "\"") != std::string::npos;
      });
    };
    // Each pair found is taken out of both lists, so a new entry can excuse one lost entry at
    // most. Where two old values were lost and one recoded value came back, the second loss stays
    // and is judged below.
    for (auto lost = d.lost.begin(); lost != d.lost.end();) {
      const std::string key = KeyOf(*lost);
      auto same = d.gained.end();
      if (IIMKey(key)) {
        // An entry reads "-key=value", so the value starts two characters past the key's length.
        // The min keeps substr from throwing when an entry is shorter than that.
        const std::string was = Bare(peer, lost->substr(std::min(lost->size(), key.size() + 2)));
        same = std::find_if(d.gained.begin(), d.gained.end(), [&](const std::string& g) {
          return KeyOf(g) == key && SameWordsRecoded(was, Bare(peer, g.substr(std::min(g.size(), key.size() + 2))),
                                                     peer != "exiv2", inXMP);
        });
      }
      if (same == d.gained.end()) {
        ++lost;
        continue;
      }
      d.gained.erase(same);
      lost = d.lost.erase(lost);
    }
  }
  // A maker note shown whole holds offsets of its own: where places moved, its bytes
  // move with them, at the same size.
  const bool placesMoved = std::any_of(d.gained.begin(), d.gained.end(), [](const std::string& e) { return IsPlace(KeyOf(e)); });
  // The first two words of an exiv2 value, as in "Undefined 1234" from "Undefined 1234 1 2 3".
  // With fewer than two spaces the whole value is returned.
  auto typeAndCount = [](const std::string& v) {
    const size_t a = v.find(' '), b = a == std::string::npos ? a : v.find(' ', a + 1);
    return v.substr(0, b);
  };
  // Each key of each entry, or the entry of no keys, is noted needed on its own.
  // A field of one value in both dumps that changed is judged by its new value.
  auto single = [](const Dump& dump, const std::string& key) {
    // The entries are sorted, so those of one key lie side by side and lower_bound lands on the
    // first. The closing equals sign keeps a key from matching a longer one that begins the same
    // way. True for exactly one entry: none or several give false.
    const std::string from = "-" + key + "=";
    auto it = dump.entries.lower_bound(from);
    return it != dump.entries.end() && it->rfind(from, 0) == 0 && (++it == dump.entries.end() || it->rfind(from, 0) != 0);
  };
  std::vector<std::vector<bool>> needed(allowed.size());
  // An allowance without keys still gets one slot, so that it too can be marked as needed.
  // NoteAllowances walks its slots by the same rule.
  for (size_t i = 0; i < allowed.size(); ++i) needed[i].assign(std::max<size_t>(allowed[i].keys.size(), 1), false);
  std::vector<std::string> out;
  // The order of the tests matters. A difference excused by one of the early returns never reaches
  // the allow-list, so it does not count as a need for an entry there. The asked predicate and
  // each allowance's condition see the whole context through the pointers, with the recoded pairs
  // already gone from the differences.
  auto judge = [&](const std::string& entry, bool lost) {
    Change c;
    c.peer = peer;
    c.key = KeyOf(entry);
    c.value = entry.substr(std::min(entry.size(), c.key.size() + 2));
    c.lost = lost;
    c.before = &before;
    c.after = &after;
    c.all = &d;
    if (IsPlace(c.key)) return;
    // A changed value shows up twice, as a lost entry and as a gained one. When a field goes from
    // 1 to 6, the loss is dropped here and the gain is judged, which gives one report and not two.
    // Fields with several values, or none on one side, keep their losses.
    if (lost && single(before, c.key) && single(after, c.key)) return;
    if (c.key == "Exif.Photo.MakerNote" && placesMoved && before.Has(c.key) && after.Has(c.key) &&
        typeAndCount(before.Value(c.key)) == typeAndCount(after.Value(c.key)))
      return;
    if (asked && asked(c)) return;
    bool ok = false;
    for (size_t i = 0; i < allowed.size(); ++i) {
      const Allowance& a = allowed[i];
      std::vector<size_t> keys;
      for (size_t k = 0; k < a.keys.size(); ++k)
        if (Matches(a.keys[k], c.key)) keys.push_back(k);
      if (a.keys.empty()) keys.push_back(0);
      // An allowance applies when one of its keys matches, or it has no keys, and its condition,
      // if set, holds. The loop does not stop at the first that applies: each one that would
      // excuse the change is marked, so overlapping entries do not appear unneeded.
      if (keys.empty() || (a.when && !a.when(c))) continue;
      for (size_t k : keys) needed[i][k] = true;
      ok = true;
    }
    if (!ok) out.push_back(peer + (lost ? ": changed or lost: " : ": new: ") + entry);
  };
  for (const std::string& e : d.lost) judge(e, true);
  for (const std::string& e : d.gained) judge(e, false);
  NoteAllowances(command, allowed, needed);
  return out;
}

// ---- The run's tally ----

namespace {

// Note stores an outcome as its number and Print uses that number as the index here. The names
// must therefore follow the order of Outcome's values, and Print's loop bound must match their
// count.
const char* const kOutcomeNames[] = {"runs", "written", "collateral", "asked wrong", "false outcomes"};

// Holds sets of file names and not plain counters, so a file noted twice for the same outcome
// counts once, also when tallies of several processes are merged. The methods take no lock
// themselves: callers that share a tally hold it around them.
struct Tally {
  std::mutex lock;
  // (command, set, outcome) -> the files
  std::map<std::tuple<std::string, std::string, int>, std::set<std::string>> counts;
  std::set<std::string> commands;
  // (command, reason) -> needed by some file
  std::map<std::pair<std::string, std::string>, bool> allowances;
  std::set<std::string> cases;

  // Reads the lines Text writes and adds them to what is already held, so several files can be
  // merged in any order. The first cell and the number of cells decide the kind of line, and a
  // line that fits none is ignored.
  void Merge(const std::string& text) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> f;
      std::stringstream cells(line);
      for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
      if (f.size() == 2 && f[0] == "case") cases.insert(f[1]);
      if (f.size() == 5 && f[0] == "count") {
        commands.insert(f[1]);
        counts[{f[1], f[2], std::atoi(f[3].c_str())}].insert(f[4]);
      }
      // The map lookup creates the entry as not needed, and the OR can only raise it. An entry
      // noted with 0 in each file thus stays in the map and fails the final check, while a single
      // 1 is enough to clear it.
      if (f.size() == 4 && f[0] == "allow") allowances[{f[1], f[3]}] |= f[2] == "1";
    }
  }
  // The order of the cells must stay in step with Merge. Tabs part the cells and newlines the
  // records, so names, keys and reasons must contain neither.
  std::string Text() const {
    std::string s;
    for (const std::string& c : cases) s += "case\t" + c + "\n";
    for (const auto& [k, files] : counts)
      for (const std::string& f : files)
        s += "count\t" + std::get<0>(k) + "\t" + std::get<1>(k) + "\t" + std::to_string(std::get<2>(k)) + "\t" + f + "\n";
    for (const auto& [k, needed] : allowances)
      s += "allow\t" + k.first + "\t" + (needed ? "1" : "0") + "\t" + k.second + "\n";
    return s;
  }
  // The summary lines, a line per command and set.
  void Print(const std::string& harness, const std::string& what) const {
    std::printf("\n%s: %s\n", harness.c_str(), what.c_str());
    // Goes by the commands noted, not by the counts, so a command that ran without a finding, or
    // on one set alone, still gets its lines with zeros.
    for (const std::string& command : commands)
      for (const char* set : {"testdata", "testdata2"}) {
        std::string line = harness + " " + command + " over " + set + ":";
        for (int o = 0; o < 5; ++o) {
          const auto it = counts.find({command, set, o});
          line += std::string(o ? "," : "") + " " + kOutcomeNames[o] + " " +
                  std::to_string(it == counts.end() ? 0 : it->second.size());
        }
        std::printf("%s\n", line.c_str());
      }
    std::fflush(stdout);
  }
  // A failure for each entry no file needed.
  void ExpectEveryAllowanceNeeded() const {
    for (const auto& [k, needed] : allowances)
      EXPECT_TRUE(needed) << "an allow-list entry no file needs, take it off: " << k.first << ": " << k.second;
  }
};

Tally& TheTally() {
  static Tally* t = new Tally;  // (used from the global tear-down, after statics may go)
  return *t;
}

std::string HarnessName() {
  std::string name = fs::path(sktest::BesideTest("")).filename().string();
  // The longer prefix comes first: "test_fidelity_CropTest" becomes "CropTest" and, below, "Crop".
  // Were "test_" taken off first, "fidelity_" would stay in the name.
  for (const char* prefix : {"test_fidelity_", "test_"})
    if (name.rfind(prefix, 0) == 0) name = name.substr(std::strlen(prefix));
  if (EndsWith(name, "Test")) name.resize(name.size() - 4);
  return name;
}

// Must equal the registered name of the case that calls SummedRun. That case has not finished
// while it sums, and under another name it would list itself as missing.
const char kSummaryCase[] = "HarnessRun.SummedOverTheShards";

// Notes each finished case, and at the program's end prints the tally, writes it for
// the run's summary and, where this process ran every case, checks the allow-lists.
class TallyCases : public ::testing::EmptyTestEventListener {
 public:
  // Records that a case ended, whatever its result. SummedRun needs this to tell a complete run
  // from one where a process stopped early.
  void OnTestEnd(const ::testing::TestInfo& info) override {
    Tally& t = TheTally();
    std::lock_guard<std::mutex> held(t.lock);
    t.cases.insert(std::string(info.test_suite_name()) + "." + info.name());
  }
};

class TallyAtEnd : public ::testing::Environment {
 public:
  void TearDown() override {
    Tally& t = TheTally();
    std::lock_guard<std::mutex> held(t.lock);
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    // A filter, a shard or a disabled case makes the two counts differ. The allow-lists are
    // checked here for a whole run alone, because an entry may be needed by a case that ran in
    // another process.
    const bool whole = unit.test_to_run_count() == unit.total_test_count();
    if (!t.commands.empty()) t.Print(HarnessName(), whole ? "the whole run" : "the cases this process ran");
    // (A process whose cases noted nothing reports them all the same: the sum needs every case.)
    if (const char* folder = getenv("SK_HARNESS_TALLY"); folder && *folder && !getenv("SK_HARNESS_SUMMARY")) {
      std::error_code ec;
      fs::create_directories(folder, ec);
      // The process id keeps shards of one program from writing over each other's file. The name
      // in front is what SummedRun selects by.
      const std::string path = std::string(folder) + "/" + HarnessName() + "." + std::to_string(getpid()) + ".tally";
      // Written under another extension and then renamed: SummedRun reads files ending in .tally
      // alone, so it does not pick up one that is still being written.
      sktest::WriteFile(path + ".w", t.Text());
      fs::rename(path + ".w", path, ec);
    }
    if (whole) t.ExpectEveryAllowanceNeeded();
  }
};

// The initialiser runs before main, so the hooks are in place before the tests start. Googletest
// takes ownership of both objects, which is why nothing here deletes them.
[[maybe_unused]] const bool kTallyListening = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TallyCases);
  ::testing::AddGlobalTestEnvironment(new TallyAtEnd);
  return true;
}();

}  // namespace

void Note(const std::string& command, const std::string& file, Outcome what) {
  // A command run on one more file is progress: a harness case over hundreds of files
  // is many steps, each within the watchdog's time, on however slow a machine.
  if (what == Outcome::kRun) sktest::RestartWatchdog();
  Tally& t = TheTally();
  std::lock_guard<std::mutex> held(t.lock);
  // The command is kept apart from its counts, as Print lists commands from this set.
  t.commands.insert(command);
  t.counts[{command, SetOf(file), int(what)}].insert(file);
}

void NoteAllowances(const std::string& command, const AllowList& list, const std::vector<std::vector<bool>>& needed) {
  Tally& t = TheTally();
  std::lock_guard<std::mutex> held(t.lock);
  t.commands.insert(command);
  for (size_t i = 0; i < list.size(); ++i) {
    const Allowance& a = list[i];
    for (size_t k = 0; k < std::max<size_t>(a.keys.size(), 1); ++k) {
      // A key is identified together with its reason, and is filed under the allowance's list
      // where it names one, else under the command. Commands that share a list therefore share the
      // need: an entry used by one of them is needed for all. Slots absent from the marks count as
      // not needed.
      const std::string id = a.keys.empty() ? a.reason : a.keys[k] + " (" + a.reason + ")";
      t.allowances[{a.list.empty() ? command : a.list, id}] |= i < needed.size() && k < needed[i].size() && needed[i][k];
    }
  }
}

// Runs the body and returns how many failures it raised on this thread, while still letting them
// count against the case. Failures from other threads are not held back and are not in the number.
int CountedFailures(const std::function<void()>& body) {
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter hold(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    body();
  }
  int n = 0;
  for (int i = 0; i < failures.size(); ++i) {
    const ::testing::TestPartResult& f = failures.GetTestPartResult(i);
    if (!f.failed()) continue;
    ++n;
    // Raised again after the holding scope has closed; inside it they would be caught once more.
    // Each keeps its own file and line, but a fatal failure comes back as a non-fatal one, so
    // callers have to look at the returned number to stop.
    ADD_FAILURE_AT(f.file_name() ? f.file_name() : "?", f.line_number()) << f.message();
  }
  return n;
}

void SummedRun() {
  const char* summary = getenv("SK_HARNESS_SUMMARY");
  const char* folder = getenv("SK_HARNESS_TALLY");
  // Both variables are needed: the summary switch must be exactly "1" and the folder must be
  // named. Otherwise the case passes without summing anything.
  if (!summary || std::strcmp(summary, "1") != 0 || !folder || !*folder) {
    std::printf("no sharded run to sum: a whole run prints its summary at its end\n");
    return;
  }
  Tally all;
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an empty loop and no exception, and
  // the cases then show up as missing. The dot after the harness name keeps out another harness
  // whose name merely starts the same.
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().extension() == ".tally" && e.path().filename().string().rfind(HarnessName() + ".", 0) == 0)
      all.Merge(sktest::ReadFile(e.path().string()));
  // Every case of the program but this one must have reported.
  std::vector<std::string> missing;
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
    for (int i = 0; i < suite.total_test_count(); ++i) {
      const std::string name = std::string(suite.name()) + "." + suite.GetTestInfo(i)->name();
      if (name != kSummaryCase && !all.cases.count(name)) missing.push_back(name);
    }
  }
  all.Print(HarnessName(), missing.empty() ? "the whole run, summed over its shards"
                                           : "a part of a run (" + std::to_string(missing.size()) +
                                                 " cases did not report, " + missing.front() +
                                                 " the first): the allow-lists are judged over a whole run");
  // With cases missing, an entry may look unneeded just because the case that needs it did not
  // report, so the check is left out.
  if (missing.empty()) all.ExpectEveryAllowanceNeeded();
}

// ---- Faults not yet mended ----

void HoldOpenFaults(const std::vector<OpenEntry>& entries, const std::function<void()>& body) {
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter hold(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    body();
  }
  // The entries by scope: a failure's message is searched once for each scope, not
  // once for each entry (a harness's list holds thousands).
  std::map<std::string, std::vector<size_t>> byScope;
  // Indexes go in ascending order and refer to the caller's list, so an entry's place in that list
  // survives the grouping.
  for (size_t i = 0; i < entries.size(); ++i) byScope[entries[i].scope].push_back(i);
  std::vector<bool> met(entries.size(), false);
  for (int i = 0; i < failures.size(); ++i) {
    const ::testing::TestPartResult& f = failures.GetTestPartResult(i);
    const std::string text = f.message();
    // The list's size stands for no match yet, as it is never a valid index.
    size_t last = entries.size();
    for (const auto& [scope, which] : byScope) {
      if (text.find(scope) == std::string::npos) continue;
      // An entry matches when the failure's text holds both its scope and its words, and the match
      // latest in the list wins across all scopes. If entries 2 and 5 both match, 5 alone is
      // marked as met; 2 still needs a failure of its own.
      for (size_t k : which)
        if ((last == entries.size() || k > last) && text.find(entries[k].words) != std::string::npos) last = k;
    }
    if (last < entries.size()) {
      // One entry can absorb any number of failures. What matches no entry is raised again below
      // as a failure of the running case.
      met[last] = true;
      continue;
    }
    ADD_FAILURE_AT(f.file_name() ? f.file_name() : "?", f.line_number()) << text;
  }
  // An entry that held nothing back fails the case, so the list cannot keep entries that no longer
  // apply; mayNotShow exempts faults that need not appear in each run.
  for (size_t i = 0; i < entries.size(); ++i)
    if (!met[i] && !entries[i].mayNotShow)
      ADD_FAILURE() << "mended, take it off the list of open faults: " << entries[i].shown;
}

}  // namespace skfidelity
