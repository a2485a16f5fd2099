// What the program reads of every camera file agrees with exiftool's reading, field
// family by family: sktool's info, exif, iptc and read-xmp against expected.tsv and
// exiftool's full dump. Each value is brought to one form on both sides (dates,
// rationals, orientation numbers, GPS degrees) before it is compared. A difference
// fails unless it is a judged convention (below, each with its reason) or a fault on
// the open list, which the mends take off.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>

#include "tests/support/FidelitySupport.h"
#include "tests/support/HarnessSupport.h"
#include "tests/support/SktoolEach.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using skfidelity::Dump;

using skfidelity::IsDamaged;
using skfidelity::IsJPEG;
using skfidelity::Lower;
bool Starts(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// ---- The files and both readings ----

std::vector<std::string> AllFiles() { return skfidelity::CameraFiles(); }

// "key: value" lines, or info's "key=value" tokens (a value in quotes may hold blanks).
using Fields = std::map<std::string, std::string>;

Fields ColonLines(const std::string& text) {
  Fields f;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t c = line.find(": ");
    if (c == std::string::npos || c == 0 || line.find(' ') < c) continue;
    f[line.substr(0, c)] = line.substr(c + 2);
  }
  return f;
}

Fields InfoTokens(const std::string& line) {
  Fields f;
  size_t i = line.find(" type=");
  if (i == std::string::npos) return f;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const size_t eq = line.find('=', i);
    if (eq == std::string::npos) break;
    const std::string key = line.substr(i, eq - i);
    std::string value;
    size_t j = eq + 1;
    if (j < line.size() && line[j] == '"') {
      const size_t close = line.find("\" ", j + 1);
      const size_t end = close == std::string::npos ? line.size() - 1 : close;
      value = line.substr(j + 1, end - j - 1);
      j = end + 1;
    } else {
      const size_t sp = line.find(' ', j);
      value = line.substr(j, sp == std::string::npos ? std::string::npos : sp - j);
      j = sp == std::string::npos ? line.size() : sp;
    }
    f[key] = value;
    i = j;
  }
  return f;
}

struct Reading {
  std::string file;
  const sktest::ExpectedRow* expected = nullptr;
  Dump exiftool;
  Fields info, exif, iptc, xmp;
  std::string infoError;  // the words of a refusal
};

// sktool's output of one command per file: four sktool processes side by side, each
// running the command on every fourth file in turn (neighbours in a folder of big
// files spread over them all).
std::vector<std::string> SktoolEach(const std::vector<std::string>& paths, const std::vector<std::string>& command) {
  std::vector<std::string> out(paths.size());
  constexpr size_t kProcesses = 4;
  auto work = [&](size_t first) {
    std::vector<std::vector<std::string>> commands;
    for (size_t k = first; k < paths.size(); k += kProcesses) {
      std::vector<std::string>& words = commands.emplace_back(command);
      words.insert(words.begin() + 1, paths[k]);
    }
    const std::vector<sktest::RunResult> answers = sktest::RunSktoolEach(commands);
    for (size_t i = 0; i < answers.size(); ++i) out[first + i * kProcesses] = answers[i].out;
  };
  std::vector<std::future<void>> pool;
  for (size_t first = 0; first < std::min(kProcesses, paths.size()); ++first)
    pool.push_back(std::async(std::launch::async, work, first));
  for (auto& p : pool) p.get();
  return out;
}

enum Need { kInfo = 1, kExif = 2, kIIM = 4, kXMP = 8 };

std::vector<Reading> ReadAll(int need) {
  std::vector<Reading> all;
  const std::vector<std::string> files = AllFiles();
  static const std::vector<sktest::ExpectedRow> table = [] {
    std::vector<sktest::ExpectedRow> both = sktest::ExpectedTable();
    for (const sktest::ExpectedRow& row : sktest::ExpectedTable(sktest::kSecondSet)) both.push_back(row);
    return both;
  }();
  std::vector<std::string> paths;
  for (const std::string& f : files) {
    Reading& r = all.emplace_back();
    r.file = f;
    for (const auto& row : table)
      if (row.file == f) r.expected = &row;
    paths.push_back(sktest::TestDataPath(f));
  }
  const std::vector<Dump> dumps = skfidelity::ExiftoolArgsDumps(paths);
  for (size_t k = 0; k < all.size(); ++k) all[k].exiftool = dumps[k];
  if (need & kInfo) {
    sktest::RestartWatchdog();
    std::vector<std::string> argv{sktest::SktoolPath(), "info"};
    argv.insert(argv.end(), paths.begin(), paths.end());
    std::istringstream in(sktest::Run(argv).out);
    std::string line;
    while (std::getline(in, line))
      for (size_t k = 0; k < all.size(); ++k)
        if (Starts(line, paths[k] + " ")) {
          const std::string rest = line.substr(paths[k].size() + 1);
          if (Starts(rest, "error: ")) all[k].infoError = rest.substr(7);
          else all[k].info = InfoTokens(line.substr(paths[k].size()));
        }
  }
  auto each = [&](int bit, const std::vector<std::string>& command, Fields Reading::*into, bool jpegOnly) {
    if (!(need & bit)) return;
    // Each reading of every file is a step of its own for the watchdog.
    sktest::RestartWatchdog();
    std::vector<std::string> some;
    std::vector<size_t> which;
    for (size_t k = 0; k < all.size(); ++k)
      if (!jpegOnly || IsJPEG(all[k].file) || fs::path(all[k].file).extension() == ".xmp") {
        some.push_back(paths[k]);
        which.push_back(k);
      }
    const std::vector<std::string> outs = SktoolEach(some, command);
    for (size_t i = 0; i < which.size(); ++i) all[which[i]].*into = ColonLines(outs[i]);
  };
  each(kExif, {"exif"}, &Reading::exif, false);
  // The IIM and XMP commands read JPEGs and sidecars; the other formats' blocks are
  // held to account through info's block places.
  each(kIIM, {"iptc"}, &Reading::iptc, true);
  each(kXMP, {"read-xmp", "--info", "1", "1"}, &Reading::xmp, true);
  return all;
}

// ---- One form for both sides ----

std::string Value(const Dump& d, const std::vector<std::string>& keys) {
  for (const std::string& k : keys)
    if (d.Has(k) && !Trim(d.Value(k)).empty()) return Trim(d.Value(k));
  return "";
}
std::string Tsv(const std::string& v) { return v == "-" ? "" : v; }

// A number as written by either side (a rational "a/b" too); NaN if none.
double Number(const std::string& s) {
  if (s.empty()) return NAN;
  const size_t slash = s.find('/');
  char* end = nullptr;
  if (slash != std::string::npos) {
    const double a = std::strtod(s.c_str(), nullptr), b = std::strtod(s.c_str() + slash + 1, nullptr);
    return b == 0 ? NAN : a / b;
  }
  const double v = std::strtod(s.c_str(), &end);
  return end == s.c_str() ? NAN : v;
}

// A date in one form: "YYYY-MM-DD HH:MM:SS", the sub-seconds and the zone "+HH:MM"
// apart; "" parts when the text has none.
struct When {
  std::string at, sub, zone;
};
When ParseWhen(std::string s) {
  When w;
  s = Trim(s);
  int Y, M, D, h = 0, m = 0, sec = 0, n = 0;
  if (std::sscanf(s.c_str(), "%4d%*[:-]%2d%*[:-]%2d%n", &Y, &M, &D, &n) < 3 || n < 8) return w;
  size_t i = n;
  bool time = false;
  if (i < s.size() && (s[i] == ' ' || s[i] == 'T')) {
    int k = 0;
    if (std::sscanf(s.c_str() + i + 1, "%2d:%2d%n", &h, &m, &k) == 2) {
      time = true;
      i += 1 + k;
      if (i < s.size() && s[i] == ':' && std::sscanf(s.c_str() + i + 1, "%2d%n", &sec, &k) == 1) i += 1 + k;
      if (i < s.size() && s[i] == '.') {
        const size_t b = ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
        w.sub = s.substr(b, i - b);
      }
    }
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", Y, M, D, h, m, sec);
  w.at = time ? buf : std::string(buf).substr(0, 10);
  const std::string z = s.substr(std::min(i, s.size()));
  if (z == "Z") w.zone = "+00:00";
  else if (z.size() >= 5 && (z[0] == '+' || z[0] == '-'))
    w.zone = z.substr(0, 3) + ":" + z.substr(z.size() - 2);
  return w;
}

// An IIM date "YYYYMMDD" or exiftool's "YYYY:MM:DD" as digits; a time as "HHMMSS+HHMM".
std::string Digits(const std::string& s) {
  std::string d;
  for (char c : s)
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-') d += c;
  return d;
}

// Orientation 1-8 as quarter turns clockwise and a mirror ("1", "2m").
std::string Turns(int orientation) {
  static const char* k[] = {"0", "0", "0m", "2", "2m", "3m", "1", "1m", "3"};
  return orientation >= 1 && orientation <= 8 ? k[orientation] : "0";
}

// Our four-character type codes and exiftool's type names.
std::string TypeName(const std::string& code) {
  static const std::map<std::string, std::string> k = {
      {"JPEG", "JPEG"}, {"TIFF", "TIFF"}, {"APSD", "PSD"},  {"PNGf", "PNG"},  {"GIFf", "GIF"},  {"WBMP", "BMP"},
      {"ADNG", "DNG"},  {"CCR2", "CR2"},  {"CCRW", "CRW"},  {"FRAF", "RAF"},  {"FX3F", "X3F"},  {"LMOS", "MOS"},
      {"MPG4", "MP4"},  {"MooV", "MOV"},  {"NNEF", "NEF"},  {"P1IQ", "IIQ"},  {"PEF", "PEF"},   {"PRW2", "RW2"},
      {"SARW", "ARW"},  {"WAVI", "AVI"},  {"PRXY", "proxy"}};
  auto it = k.find(code);
  return it == k.end() ? code : it->second;
}

// ---- The comparison ----

bool Near(const std::string& a, const std::string& b, double rel) {
  const double x = Number(a), y = Number(b);
  return !std::isnan(x) && !std::isnan(y) && std::fabs(x - y) <= rel * std::max(std::fabs(x), std::fabs(y)) + 1e-9;
}


struct Difference {
  std::string family, file, field, ours, theirs;
  std::string Words() const { return field + ": ours \"" + ours + "\", exiftool \"" + theirs + "\""; }
};

struct Tally {
  std::map<std::string, std::pair<int, int>> byFamily;  // agreeing, compared
  std::vector<Difference> differences;
};

// A difference that is right by the program's rules.
struct Convention {
  const char* name;
  const char* reason;
  std::function<bool(const Reading&, const Difference&)> holds;
};

bool HasKeyEnding(const Dump& d, const std::string& tail) {
  return std::any_of(d.values.begin(), d.values.end(), [&](const auto& kv) {
    return kv.first.size() > tail.size() && kv.first.compare(kv.first.size() - tail.size(), tail.size(), tail) == 0;
  });
}

bool HasKeyStarting(const Dump& d, const std::string& head) {
  return std::any_of(d.values.begin(), d.values.end(), [&](const auto& kv) { return Starts(kv.first, head); });
}

// exiftool's type of the file, and whether it is a photo type the image library's
// format table does not list (its "RAW" names Panasonic's too, which it lists).
std::string TheirType(const Reading& r) {
  return r.expected ? Tsv(r.expected->fileType) : Value(r.exiftool, {"File:FileType"});
}
bool UnlistedPhotoType(const Reading& r) {
  static const std::set<std::string> unlisted = {"CR3", "PSB", "BTF", "MRW"};
  const std::string type = TheirType(r);
  return unlisted.count(type) || (type == "RAW" && HasKeyStarting(r.exiftool, "KyoceraRaw:"));
}
bool IsProxy(const Reading& r) { return r.info.count("type") && r.info.at("type") == "PRXY"; }

// Nothing but the file's own facts: exiftool found no tag in it.
bool ExiftoolReadsNothing(const Dump& d) {
  return std::all_of(d.values.begin(), d.values.end(), [](const auto& kv) {
    return Starts(kv.first, "ExifTool:") || Starts(kv.first, "File:") || Starts(kv.first, "System:");
  });
}

// Whether the JPEG's EXIF (else Photoshop) thumbnail that exiftool finds is turned
// against the photo's frame: one is landscape, the other portrait.
bool ThumbnailTurnedAgainstFrame(const Reading& r) {
  int W = 0, H = 0;
  if (std::sscanf(Value(r.exiftool, {"Composite:ImageSize"}).c_str(), "%d%*[x ]%d", &W, &H) != 2 || W == H) return false;
  const std::string path = sktest::TestDataPath(r.file);
  for (const char* tag : {"-ThumbnailImage", "-PhotoshopThumbnail"}) {
    const std::string bytes = sktest::Run({"exiftool", "-b", tag, path}).out;
    if (bytes.empty()) continue;
    int w = 0, h = 0;
    if (std::sscanf(sktest::Run({"exiftool", "-s3", "-ImageSize", "-"}, bytes).out.c_str(), "%dx%d", &w, &h) != 2)
      return false;
    return w != h && (w < h) != (W < H);
  }
  return false;
}

// Whether two sizes have one shape, within a pixel and a half of rounding.
bool OneShape(long w, long h, long W, long H) {
  return w > 0 && h > 0 && W > 0 && H > 0 && 2 * std::labs(h * W - w * H) <= 3 * std::max(W, H);
}

// Whether the JPEG's EXIF thumbnail has another shape than the frame while the EXIF
// pixel size shows the frame neither as it is nor scaled (a cut): the thumbnail then
// shows the picture before the cut.
bool ThumbnailOfAnotherShapeAfterCut(const Reading& r) {
  int W = 0, H = 0;
  if (std::sscanf(Value(r.exiftool, {"Composite:ImageSize"}).c_str(), "%d%*[x ]%d", &W, &H) != 2) return false;
  const long w = std::atol(Value(r.exiftool, {"ExifIFD:ExifImageWidth"}).c_str()),
             h = std::atol(Value(r.exiftool, {"ExifIFD:ExifImageHeight"}).c_str());
  if ((w == W && h == H) || OneShape(w, h, W, H)) return false;
  const std::string bytes = sktest::Run({"exiftool", "-b", "-ThumbnailImage", sktest::TestDataPath(r.file)}).out;
  int tw = 0, th = 0;
  if (bytes.empty() ||
      std::sscanf(sktest::Run({"exiftool", "-s3", "-ImageSize", "-"}, bytes).out.c_str(), "%dx%d", &tw, &th) != 2)
    return false;
  return !OneShape(tw, th, W, H);
}

// Whether our thumbnail place "offset:length:..." is the uncompressed strip of the
// IFD whose image exiftool wraps in a TIFF of its own (ThumbnailTIFF).
bool ThumbnailIsTheTIFFStrip(const Reading& r) {
  if (!r.info.count("thumb")) return false;
  unsigned long offset = 0, length = 0;
  if (std::sscanf(r.info.at("thumb").c_str(), "%lu:%lu:", &offset, &length) != 2) return false;
  for (const auto& [key, value] : r.exiftool.values) {
    const size_t colon = key.find(':');
    if (colon == std::string::npos || key.substr(colon) != ":ThumbnailTIFF") continue;
    const std::string group = key.substr(0, colon);
    if (Value(r.exiftool, {group + ":StripOffsets"}) == std::to_string(offset) &&
        Value(r.exiftool, {group + ":StripByteCounts"}) == std::to_string(length))
      return true;
  }
  return false;
}

// Whether the embedded image exiftool names for the field is no picture: bytes in
// which exiftool itself finds no frame (a stub's bare start and end markers).
bool TheirEmbeddedIsNoPicture(const Reading& r, const std::string& field) {
  const std::string path = sktest::TestDataPath(r.file);
  const char* tag = field == "thumbnail" ? "-ThumbnailImage" : "-PreviewImage";
  const std::string bytes = sktest::Run({"exiftool", "-b", tag, path}).out;
  return !bytes.empty() && Trim(sktest::Run({"exiftool", "-s3", "-ImageSize", "-"}, bytes).out).empty();
}

// Whether a JPEG's markers break off at a reserved marker (0x02-0xBF) before any
// frame header: no decoder reaches a frame past it. (A 0 byte after 0xFF is no marker.)
bool ReservedMarkerBeforeFrame(const Reading& r) {
  const std::string b = sktest::ReadFile(sktest::TestDataPath(r.file));
  if (b.size() < 4 || uint8_t(b[0]) != 0xFF || uint8_t(b[1]) != 0xD8) return false;
  for (size_t at = 2; at + 4 <= b.size();) {
    // Bytes between segments are skipped, as a decoder skips them.
    if (uint8_t(b[at]) != 0xFF) {
      ++at;
      continue;
    }
    const uint8_t m = uint8_t(b[at + 1]);
    if (m == 0xFF || m == 0) {
      ++at;
      continue;
    }
    if (m >= 0x02 && m <= 0xBF) return true;
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) return false;
    if (m == 0xDA || m == 0xD9) return false;
    at += 2 + ((size_t(uint8_t(b[at + 2])) << 8) | uint8_t(b[at + 3]));
  }
  return false;
}

// exiftool's reading of a JPEG's EXIF segment taken out of the file alone, by key
// ("" where it has none).
std::string TheirReadingOfTheEXIFAlone(const Reading& r, const std::vector<std::string>& keys) {
  static std::mutex lock;
  static std::map<std::string, Dump> read;
  std::lock_guard<std::mutex> hold(lock);
  if (!read.count(r.file)) {
    Dump& d = read[r.file];
    const std::string b = sktest::ReadFile(sktest::TestDataPath(r.file));
    for (size_t at = 2; at + 10 <= b.size() && uint8_t(b[at]) == 0xFF;) {
      const size_t n = (size_t(uint8_t(b[at + 2])) << 8) | uint8_t(b[at + 3]);
      if (uint8_t(b[at + 1]) == 0xE1 && b.compare(at + 4, 6, std::string("Exif\0\0", 6)) == 0 && n > 8) {
        const std::string exif = sktest::MakeTempDir("exifalone") + "/alone.exif";
        sktest::WriteFile(exif, b.substr(at + 10, std::min(n - 8, b.size() - at - 10)));
        d = skfidelity::ExiftoolArgsDumps({exif})[0];
        break;
      }
      at += 2 + n;
    }
  }
  return Value(read[r.file], keys);
}

// Whether the XMP of the file holds `text` or one of its list items beyond ASCII.
bool XMPTwinHolds(const Dump& d, const std::string& text) {
  return std::any_of(d.values.begin(), d.values.end(), [&](const auto& kv) {
    const bool wide = std::any_of(kv.second.begin(), kv.second.end(), [](char c) { return uint8_t(c) >= 0x80; });
    return Starts(kv.first, "XMP-") && wide && text.find(kv.second) != std::string::npos;
  });
}

// The text of an AVI's IDIT chunk, where it has one.
std::string AVIDateChunk(const Reading& r) {
  const std::string b = sktest::ReadFile(sktest::TestDataPath(r.file));
  const size_t at = b.find("IDIT");
  if (at == std::string::npos || at + 8 > b.size()) return "";
  const size_t n = uint8_t(b[at + 4]) | size_t(uint8_t(b[at + 5])) << 8;
  return Trim(std::string(b.substr(at + 8, std::min(n, b.size() - at - 8)).c_str()));
}

std::string Text(std::string s);

const std::vector<Convention>& Conventions() {
  static const std::vector<Convention> k = {
      // exiftool's ThumbnailTIFF counts the TIFF header and IFD it builds around the
      // strip; ours is the strip's bytes in the file.
      {"strip thumbnail", "an uncompressed thumbnail is offered as its strip, which exiftool wraps as a TIFF",
       [](const Reading& r, const Difference& d) {
         return d.field == "thumbnail" && !d.ours.empty() && d.theirs.empty() && ThumbnailIsTheTIFFStrip(r);
       }},
      // The camera's preview showed the frame before the photo was resized or cut.
      // (A TIFF's EXIF may stand in IFD0 itself.)
      {"preview of a resized photo", "a JPEG or TIFF whose EXIF pixel size is not its frame offers no maker-note preview",
       [](const Reading& r, const Difference& d) {
         const std::string w = Value(r.exiftool, {"ExifIFD:ExifImageWidth", "IFD0:ExifImageWidth"}),
                           h = Value(r.exiftool, {"ExifIFD:ExifImageHeight", "IFD0:ExifImageHeight"});
         int W = 0, H = 0;
         return d.field == "preview" && d.ours.empty() && (IsJPEG(r.file) || TheirType(r) == "TIFF") && !w.empty() && !h.empty() &&
                std::sscanf(Value(r.exiftool, {"Composite:ImageSize"}).c_str(), "%d%*[x ]%d", &W, &H) == 2 &&
                (std::to_string(W) != w || std::to_string(H) != h);
       }},
      {"raw preview as thumbnail", "a raw file without an EXIF thumbnail offers its small preview as the thumbnail",
       [](const Reading& r, const Difference& d) {
         return d.field == "thumbnail" && !d.ours.empty() && d.theirs.empty() && !IsJPEG(r.file) && r.expected &&
                d.ours == Tsv(r.expected->previewBytes);
       }},
      // The thumbnail is then left from before a turn that did not make it anew; a
      // camera's letterbox of a turned photo looks the same from its header alone.
      {"turned thumbnail", "a JPEG's thumbnail turned against the photo's frame is not offered",
       [](const Reading& r, const Difference& d) {
         return d.field == "thumbnail" && d.ours.empty() && IsJPEG(r.file) && ThumbnailTurnedAgainstFrame(r);
       }},
      {"thumbnail before a cut", "a JPEG thumbnail of another shape than the frame is offered only while the EXIF pixel size shows the frame as it is or scaled",
       [](const Reading& r, const Difference& d) {
         return d.field == "thumbnail" && d.ours.empty() && IsJPEG(r.file) && ThumbnailOfAnotherShapeAfterCut(r);
       }},
      // The XMP standard names pdf:CreationDate an alias of xmp:CreateDate, and the XMP
      // toolkit reads it as that; exiftool keeps it apart.
      {"pdf alias", "pdf:CreationDate is read as its alias xmp:CreateDate",
       [](const Reading& r, const Difference& d) {
         return d.field == "dateCreated" && d.theirs.empty() && !d.ours.empty() &&
                d.ours == ParseWhen(Value(r.exiftool, {"XMP-pdf:CreationDate"})).at +
                              ParseWhen(Value(r.exiftool, {"XMP-pdf:CreationDate"})).zone;
       }},
      {"main image's JPEG as preview", "a TIFF whose main image is one JPEG stream offers that stream as its preview",
       [](const Reading& r, const Difference& d) {
         return d.field == "preview" && d.theirs.empty() && !d.ours.empty() &&
                d.ours == Value(r.exiftool, {"IFD0:OtherImageLength"}) && r.info.count("preview") &&
                Starts(r.info.at("preview"), Value(r.exiftool, {"IFD0:OtherImageStart"}) + ":");
       }},
      {"no picture", "an embedded block in which no frame is found is not offered as a thumbnail or preview",
       [](const Reading& r, const Difference& d) {
         return d.family == "embedded" && d.ours.empty() && !d.theirs.empty() && TheirEmbeddedIsNoPicture(r, d.field);
       }},
      {"unlisted type", "a type the image library's format table does not list is shown as a proxy card",
       [](const Reading& r, const Difference& d) {
         // Sidecars, notes and sounds are no photos either; a phone's 3GP movie is no
         // MP4 of the table's.
         static const std::set<std::string> others = {"XMP", "XML", "TXT", "WAV", "3GP"};
         return d.field == "type" && d.ours == "proxy" && (others.count(d.theirs) || UnlistedPhotoType(r));
       }},
      {"type not supported", "type not supported: the file's date is shown, with the file's zone and no sub-seconds",
       [](const Reading& r, const Difference& d) {
         if (d.family != "date" || !IsProxy(r) || !UnlistedPhotoType(r)) return false;
         return d.field != "capture" || d.ours == "the file's date";
       }},
      {"nothing to read", "a file in which exiftool finds nothing but its type may be refused in words",
       [](const Reading& r, const Difference& d) {
         return d.field == "type" && Starts(d.ours, "refused") && ExiftoolReadsNothing(r.exiftool);
       }},
      {"damaged refused", "a file exiftool itself finds broken may be refused in words",
       [](const Reading& r, const Difference& d) {
         return d.field == "type" && Starts(d.ours, "refused") && IsDamaged(r.file) &&
                (r.exiftool.Has("ExifTool:Error") || r.exiftool.Has("ExifTool:Warning"));
       }},
      {"fraction", "the program keeps sub-seconds to ten-thousandths of a second",
       [](const Reading&, const Difference& d) {
         // Within half a ten-thousandth of a second, whatever the fraction's size.
         return d.field == "subseconds" && !d.ours.empty() && d.theirs.size() > 4 &&
                std::fabs(Number("0." + d.ours) - Number("0." + d.theirs)) <= 5e-5 + 1e-12;
       }},
      {"text ends at NUL", "an EXIF text ends at its first NUL; exiftool shows the bytes after it too",
       [](const Reading&, const Difference& d) {
         return (d.field == "make" || d.field == "model") && !d.ours.empty() && Starts(d.theirs, d.ours + ",");
       }},
      {"file date", "with no date in the file the capture date is the file's own date",
       [](const Reading&, const Difference& d) { return d.field == "capture" && d.theirs.empty(); }},
      // A localised name ("Verde") or a word of the user's own is the file's text, not
      // one of the program's classes; the program reads it and shows it as it is.
      {"label of its own", "an xmp:Label naming none of the colour classes is shown in its own words, no class",
       [](const Reading& r, const Difference& d) {
         return d.field == "label" && d.ours == "none" && d.theirs == "set" && r.xmp.count("label") &&
                Text(r.xmp.at("label")) == Text(Value(r.exiftool, {"XMP-xmp:Label"}));
       }},
      {"camera zone", "the zone the camera's maker note records is the capture zone",
       [](const Reading& r, const Difference& d) {
         return d.field == "zone" && d.theirs.empty() && HasKeyEnding(r.exiftool, ":TimeZone");
       }},
      // The peers' own faults, each shown on the file's bytes.
      {"frame past a reserved marker", "a JPEG whose markers break off at a reserved marker before any frame has no size; exiftool skips on to bytes no decoder reaches",
       [](const Reading& r, const Difference& d) {
         return d.field == "size" && d.ours.empty() && !d.theirs.empty() && IsJPEG(r.file) && ReservedMarkerBeforeFrame(r);
       }},
      {"AVI date with seconds", "an AVI's IDIT date \"YYYY/MM/DD HH:MM:SS\" keeps its seconds; exiftool 12.57 reads that form without them",
       [](const Reading& r, const Difference& d) {
         if (d.field != "capture" || d.ours.size() != 19 || d.theirs.size() != 19) return false;
         std::string idit = d.ours;
         std::replace(idit.begin(), idit.end(), '-', '/');
         return d.theirs.compare(16, 3, ":00") == 0 && d.ours.compare(0, 16, d.theirs, 0, 16) == 0 && AVIDateChunk(r) == idit;
       }},
      {"EXIF before a segment past the end", "exiftool stops at a JPEG segment that runs past the file's end and reads none of its EXIF; it reads ours from that EXIF segment alone",
       [](const Reading& r, const Difference& d) {
         if ((d.family != "exposure" && d.family != "gps") || d.ours.empty() || !d.theirs.empty() || !IsJPEG(r.file) ||
             !r.exiftool.warnings.count("-ExifTool:Warning=JPEG format error"))
           return false;
         const std::string alone = d.family == "gps" ? TheirReadingOfTheEXIFAlone(r, {"Composite:" + d.field})
                                                     : TheirReadingOfTheEXIFAlone(r, {"ExifIFD:" + d.field, "IFD0:" + d.field});
         return Near(d.ours, alone, 1e-9);
       }},
      {"undeclared Mac Roman IIM", "undeclared IIM text in Mac Roman is read as Mac Roman, as its XMP twin or its letters show; exiftool reads all undeclared IIM text as CP1252",
       [](const Reading& r, const Difference& d) {
         if (d.family != "iim" || d.ours.empty() || d.theirs.empty() || r.exiftool.Has("IPTC:CodedCharacterSet")) return false;
         std::string bytes;
         if (!skfidelity::ToCP1252(d.theirs, &bytes) || skfidelity::FromMacRoman(bytes) != d.ours) return false;
         return skfidelity::SameWordsRecoded(d.theirs, d.ours, true,
                                              [&](const std::string& t) { return XMPTwinHolds(r.exiftool, t); });
       }},
  };
  return k;
}

void Compare(Tally& t, const Reading& r, const std::string& family, const std::string& field, const std::string& ours,
             const std::string& theirs, const std::function<bool(const std::string&, const std::string&)>& same = nullptr) {
  if (ours.empty() && theirs.empty()) return;
  auto& [agree, compared] = t.byFamily[family];
  ++compared;
  if (!ours.empty() && !theirs.empty() && (ours == theirs || (same && same(ours, theirs)))) {
    ++agree;
    return;
  }
  const Difference d{family, r.file, field, ours, theirs};
  for (const Convention& c : Conventions())
    if (c.holds(r, d)) {
      ++agree;
      // (The run holds every convention to some file that needs it.)
      skfidelity::NoteAllowances("read conventions", {{std::string(c.name) + ": " + c.reason, {}}}, {{true}});
      return;
    }
  t.differences.push_back(d);
}

// The type named by a damaged file's card or refusal ("TIFF (damaged: ...)"), else "".
std::string DamagedType(const std::string& words) {
  const size_t at = words.find(" (damaged: ");
  return at != std::string::npos && at > 0 && words.find(' ') == at ? words.substr(0, at) : "";
}

void HeaderFamilies(Tally& t, const Reading& r) {
  const sktest::ExpectedRow* e = r.expected;
  const std::string kind = r.info.count("kind") ? DamagedType(r.info.at("kind")) : "";
  const std::string ours = !r.infoError.empty() ? (DamagedType(r.infoError).empty() ? "refused: " + r.infoError
                                                                                     : DamagedType(r.infoError))
                           : !kind.empty()        ? kind
                           : r.info.count("type") ? TypeName(r.info.at("type"))
                                                  : "";
  Compare(t, r, "type", "type", ours, e ? Tsv(e->fileType) : Value(r.exiftool, {"File:FileType"}));
  if (r.info.empty()) return;
  // A proxy's card stands for a file the program does not read: its frame is the card's.
  if (r.info.count("type") && r.info.at("type") == "PRXY") return;
  // exiftool's size of the main image, else the first one it finds.
  std::string size = Value(r.exiftool, {"Composite:ImageSize"});
  std::replace(size.begin(), size.end(), ' ', 'x');
  // An X3F's header states the photo's size; exiftool's composite is the frame of the
  // JPEG it read last, a stub's placeholder.
  const std::string x3fW = Value(r.exiftool, {"SigmaRaw:ImageWidth"}), x3fH = Value(r.exiftool, {"SigmaRaw:ImageHeight"});
  if (!x3fW.empty() && !x3fH.empty()) size = x3fW + "x" + x3fH;
  if (size.empty() && e && !Tsv(e->width).empty()) size = Tsv(e->width) + "x" + Tsv(e->height);
  // "-": the program knows no size.
  Compare(t, r, "size", "size", r.info.count("size") && r.info.at("size") != "-" ? r.info.at("size") : "", size);
  const std::string m = r.info.count("mirror") && r.info.at("mirror") == "1" ? "m" : "";
  std::string theirs = e && !Tsv(e->orientation).empty() ? Turns(std::atoi(e->orientation.c_str())) : "0";
  // An X3F without EXIF data names its turn in its header, in degrees clockwise.
  const std::string x3fTurn = Value(r.exiftool, {"SigmaRaw:Rotation"});
  if ((!e || Tsv(e->orientation).empty()) && !x3fTurn.empty()) theirs = std::to_string(std::atoi(x3fTurn.c_str()) / 90 % 4);
  Compare(t, r, "orientation", "orientation", r.info.count("rotation") ? r.info.at("rotation") + m : "", theirs);
  // Embedded images: the thumbnail's and the preview's byte counts.
  auto length = [&](const std::string& key) {
    if (!r.info.count(key) || r.info.at(key) == "-") return std::string();
    const std::string v = r.info.at(key);
    const size_t a = v.find(':'), b = v.find(':', a + 1);
    return a == std::string::npos ? std::string() : v.substr(a + 1, b == std::string::npos ? b : b - a - 1);
  };
  if (e) {
    // The EXIF thumbnail, else the one of the Photoshop resources.
    std::string thumb = Tsv(e->thumbnailBytes);
    const std::string ps = Value(r.exiftool, {"Photoshop:PhotoshopThumbnail"});
    if (thumb.empty() && Starts(ps, "(Binary data ")) thumb = std::to_string(std::atol(ps.c_str() + 13));
    Compare(t, r, "embedded", "thumbnail", length("thumb"), thumb);
    // exiftool's preview, or its JpgFromRaw where ours is that one; no preview of ours
    // matches neither, so one exiftool finds and we miss shows.
    const std::string preview = length("preview");
    const std::string theirsPreview = !preview.empty() && preview == Tsv(e->jpgFromRawBytes) ? preview
                                      : Tsv(e->previewBytes).empty()                          ? Tsv(e->jpgFromRawBytes)
                                                                                              : Tsv(e->previewBytes);
    Compare(t, r, "embedded", "preview", preview, theirsPreview);
  }
}

// A date of the calendar: a zero or impossible one is no date.
bool Calendar(const std::string& v) {
  int Y = 0, M = 0, D = 0, h = 0, m = 0, s = 0;
  const int n = std::sscanf(v.c_str(), "%d%*[:-]%d%*[:-]%d%*[ T]%d:%d:%d", &Y, &M, &D, &h, &m, &s);
  return n >= 3 && Y > 0 && M >= 1 && M <= 12 && D >= 1 && D <= 31 && h < 24 && m < 60 && s < 60;
}

// The capture date by the order the program follows, from exiftool's fields.
When TheirCapture(const Dump& d) {
  for (const auto& keys : std::vector<std::vector<std::string>>{
           {"Composite:SubSecDateTimeOriginal", "ExifIFD:DateTimeOriginal", "CanonRaw:DateTimeOriginal"},
           // A movie's own statements of its shot: Apple's key, the user data's, AVI's.
           {"Keys:CreationDate"},
           {"UserData:ContentCreateDate", "ItemList:ContentCreateDate"},
           {"RIFF:DateTimeOriginal"},
           {"XMP-exif:DateTimeOriginal"},
           {"XMP-photoshop:DateCreated"}}) {
    const std::string v = Value(d, keys);
    if (Calendar(v)) {
      When w = ParseWhen(v);
      if (w.zone.empty() && keys[0][0] == 'C') w.zone = ParseWhen("2000:01:01 00:00:00" + Value(d, {"ExifIFD:OffsetTimeOriginal"})).zone;
      return w;
    }
  }
  const std::string iimDate = Value(d, {"IPTC:DateCreated"});
  if (Calendar(iimDate)) {
    const std::string time = Value(d, {"IPTC:TimeCreated"});
    return ParseWhen(iimDate + (time.empty() ? "" : " " + time));
  }
  for (const auto& keys : std::vector<std::vector<std::string>>{
           {"Composite:SubSecCreateDate", "ExifIFD:CreateDate"},
           {"XMP-xmp:CreateDate"},
           {"IFD0:ModifyDate"},
           {"QuickTime:CreateDate"},
           {"RIFF:DateCreated"}}) {
    const std::string v = Value(d, keys);
    if (!Calendar(v)) continue;
    When w = ParseWhen(v);
    // QuickTime keeps the movie header's time in UTC; exiftool shows it without the zone.
    if (keys[0] == "QuickTime:CreateDate" && w.zone.empty()) w.zone = "+00:00";
    return w;
  }
  return {};
}

// A file's own date in local time, as the program shows a capture date: when the
// file was made where the file system keeps it, else when it was last changed. A copy
// made with its times kept has the two apart.
std::string FileDate(const std::string& path) {
  struct statx stx {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_MTIME | STATX_BTIME, &stx) != 0) return "";
  time_t when = static_cast<time_t>(stx.stx_mtime.tv_sec);
  if ((stx.stx_mask & STATX_BTIME) && stx.stx_btime.tv_sec != 0) when = static_cast<time_t>(stx.stx_btime.tv_sec);
  struct tm tm {};
  localtime_r(&when, &tm);
  char b[32];
  std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S", &tm);
  return b;
}

void DateFamily(Tally& t, const Reading& r) {
  if (r.info.empty() || !r.info.count("capture") || r.info.at("capture") == "-") return;
  const When ours = ParseWhen(r.info.at("capture")), theirs = TheirCapture(r.exiftool);
  // A date without a time compares as the date alone.
  std::string oursAt = theirs.at.size() == 10 ? ours.at.substr(0, 10) : ours.at;
  // The file's own date changes with every copy of the test files: named, not shown.
  if (ours.at == FileDate(sktest::TestDataPath(r.file))) oursAt = "the file's date";
  Compare(t, r, "date", "capture", oursAt, theirs.at);
  if (theirs.at.empty()) return;
  Compare(t, r, "date", "subseconds", ours.sub, theirs.sub,
          [](const std::string& a, const std::string& b) { return Near("0." + a, "0." + b, 1e-9); });
  Compare(t, r, "date", "zone", ours.zone, theirs.zone);
}

void CameraFamilies(Tally& t, const Reading& r) {
  const Dump& d = r.exiftool;
  auto ours = [&](const char* k) { return r.exif.count(k) ? Trim(r.exif.at(k)) : std::string(); };
  const sktest::ExpectedRow* e = r.expected;
  if (!r.info.empty() && r.infoError.empty()) {
    std::string make = e ? Tsv(e->make) : "", model = e ? Tsv(e->model) : "";
    // A judged convention: a JPEG's camera is its EXIF's, as exiv2 reads it too.
    // exiftool's unqualified name is the last one found, which may be another block's
    // (a Canon CIFF record in a later APP0 segment).
    if (IsJPEG(r.file) && !Value(d, {"IFD0:Make"}).empty()) {
      make = Value(d, {"IFD0:Make"});
      model = Value(d, {"IFD0:Model"});
    }
    Compare(t, r, "camera", "make", ours("Make"), make);
    Compare(t, r, "camera", "model", ours("Model"), model);
  }
  const auto near = [](const std::string& a, const std::string& b) { return Near(a, b, 0.01); };
  // A CRW keeps them in its own records, which exiftool reads as Canon's; an X3F
  // without EXIF data and a Kyocera raw keep them in their own headers.
  const bool crw = Starts(Value(d, {"File:FileType"}), "CRW");
  auto theirs = [&](const char* tag, const char* canon) {
    const std::string n = tag;
    return Value(d, crw ? std::vector<std::string>{canon}
                        : std::vector<std::string>{"ExifIFD:" + n, "IFD0:" + n, "SigmaRaw:" + n, "KyoceraRaw:" + n});
  };
  // exiftool -n gives Kyocera's ISO as the camera's code: third stops from 7 (ISO 25).
  std::string iso = theirs("ISO", "CanonRaw:BaseISO");
  if (!crw && Value(d, {"ExifIFD:ISO", "IFD0:ISO", "SigmaRaw:ISO"}).empty() && !iso.empty()) {
    static const int kKyoceraISO[] = {25, 32, 40, 50, 64, 80, 100, 125, 160, 200, 250, 320, 400};
    const int code = std::atoi(iso.c_str());
    iso = code >= 7 && code <= 19 ? std::to_string(kKyoceraISO[code - 7]) : iso;
  }
  // Judged conventions: EXIF writes zero for a value not known, which exiftool shows
  // and the program leaves out; and where the EXIF holds no ISO the program reads the
  // maker note's, which exiftool gives as Composite:ISO or as Nikon:ISO's last number.
  const auto known = [](std::string v) { return Number(v) == 0 ? std::string() : v; };
  if (iso.empty() && !crw) iso = Value(d, {"Composite:ISO"});
  if (iso.empty() && !crw) {
    const std::string nikon = Value(d, {"Nikon:ISO"});
    iso = nikon.substr(nikon.find_last_of(' ') + 1);
  }
  Compare(t, r, "exposure", "FNumber", ours("FNumber"), theirs("FNumber", "Canon:FNumber"), near);
  Compare(t, r, "exposure", "ExposureTime", ours("ExposureTime"), known(theirs("ExposureTime", "Canon:ExposureTime")), near);
  Compare(t, r, "exposure", "ISO", ours("ISO"), known(iso), near);
  Compare(t, r, "exposure", "FocalLength", ours("FocalLength"),
          known(Value(d, {"ExifIFD:FocalLength", "IFD0:FocalLength", "SigmaRaw:FocalLength", "KyoceraRaw:FocalLength"})),
          near);
  const auto degrees = [](const std::string& a, const std::string& b) {
    const double x = Number(a), y = Number(b);
    // The record holds doubles and sktool prints twelve digits: within a tenth of a millimetre.
    return !std::isnan(x) && !std::isnan(y) && std::fabs(x - y) < 1e-9;
  };
  Compare(t, r, "gps", "GPSLatitude", ours("GPSLatitude"), Value(d, {"Composite:GPSLatitude"}), degrees);
  Compare(t, r, "gps", "GPSLongitude", ours("GPSLongitude"), Value(d, {"Composite:GPSLongitude"}), degrees);
}

// The IIM fields `sktool iptc` shows and exiftool's names of them.
const std::vector<std::pair<std::string, std::string>> kIIMFields = {
    {"dateCreated", "DateCreated"},      {"timeCreated", "TimeCreated"},
    {"city", "City"},                    {"provinceState", "Province-State"},
    {"countryName", "Country-PrimaryLocationName"}, {"countryCode", "Country-PrimaryLocationCode"},
    {"objectName", "ObjectName"},        {"category", "Category"},
    {"keywords", "Keywords"},            {"editStatus", "EditStatus"},
    {"byline", "By-line"},               {"bylineTitle", "By-lineTitle"},
    {"credit", "Credit"},                {"source", "Source"},
    {"writerEditor", "Writer-Editor"},   {"caption", "Caption-Abstract"},
    {"headline", "Headline"},            {"specialInstructions", "SpecialInstructions"},
    {"transmissionReference", "OriginalTransmissionReference"}, {"urgency", "Urgency"},
    {"copyrightNotice", "CopyrightNotice"}, {"sublocation", "Sub-location"},
    {"supplementalCategory", "SupplementalCategories"},
    {"objectAttributeReference", "ObjectAttributeReference"}, {"subjectReference", "SubjectReference"},
};

// Line ends as each side writes them, and a list's items joined by ", ".
std::string Text(std::string s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      out += '\n';
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      out += s[i];
    }
  }
  return Trim(out);
}

// exiftool -args shows each CR and LF of a text as "."; a line break of ours ("\n",
// whichever of CR, LF or CR LF the file held) compares as a run of them.
bool SameAsArgs(const std::string& ours, const std::string& theirs) {
  auto form = [](const std::string& s, bool breaks) {
    std::string out;
    for (char c : s) {
      const char k = breaks && c == '\n' ? '.' : c;
      if (k == '.' && !out.empty() && out.back() == '.') continue;
      out += k;
    }
    return out;
  };
  return ours.find('\n') != std::string::npos && form(ours, true) == form(theirs, false);
}

// A list of keywords as the record holds it: no item twice (ignoring case), a
// hierarchical one ("a|b") in its spaced form ("a | b").
std::string RecordKeywords(const std::string& list) {
  std::vector<std::string> items;
  std::set<std::string> seen;
  size_t at = 0;
  while (at <= list.size()) {
    size_t end = list.find(", ", at);
    if (end == std::string::npos) end = list.size();
    std::string item = Trim(list.substr(at, end - at)), spaced, lower;
    at = end + 2;
    std::vector<std::string> pieces;
    for (size_t p = 0;;) {
      const size_t bar = item.find('|', p);
      pieces.push_back(item.substr(p, bar == std::string::npos ? std::string::npos : bar - p));
      if (bar == std::string::npos) break;
      p = bar + 1;
    }
    const bool hierarchy = pieces.size() > 1 && std::none_of(pieces.begin(), pieces.end(), [](const std::string& s) { return s.empty(); });
    if (hierarchy)
      for (const std::string& piece : pieces) spaced += (spaced.empty() ? "" : " | ") + piece;
    else
      spaced = item;
    for (char c : spaced) lower += char(std::tolower(static_cast<unsigned char>(c)));
    if (!spaced.empty() && seen.insert(lower).second) items.push_back(spaced);
  }
  std::string out;
  for (const std::string& i : items) out += (out.empty() ? "" : ", ") + i;
  return out;
}

// sktool iptc writes a line break as "\n" and a backslash as "\\".
std::string Unescaped(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'n' || s[i + 1] == '\\')) {
      out += s[i + 1] == 'n' ? '\n' : '\\';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

void IIMFamily(Tally& t, const Reading& r) {
  if (!IsJPEG(r.file)) return;
  for (const auto& [ours, theirs] : kIIMFields) {
    std::string o;
    if (ours == "supplementalCategory") {
      for (const char* n : {"supplementalCategory1", "supplementalCategory2", "supplementalCategory3"})
        if (r.iptc.count(n)) o += (o.empty() ? "" : ", ") + r.iptc.at(n);
    } else if (!ours.empty() && r.iptc.count(ours)) {
      o = Text(Unescaped(r.iptc.at(ours)));
    }
    std::string th = Text(Value(r.exiftool, {"IPTC:" + theirs}));
    // The record's keywords are a list without repeats.
    if (theirs == "Keywords") th = RecordKeywords(th);
    if (theirs == "DateCreated" || theirs == "TimeCreated") {
      o = Digits(o);
      th = Digits(th);
    }
    Compare(t, r, "iim", ours.empty() ? theirs : ours, o, th, SameAsArgs);
  }
}

// The XMP fields `sktool read-xmp` shows and exiftool's keys of them (the first found).
// The date created is the first of the three the program reads it from.
const std::vector<std::pair<std::string, std::vector<std::string>>> kXMPFields = {
    {"dateCreated", {"XMP-photoshop:DateCreated", "XMP-xmp:CreateDate", "XMP-exif:DateTimeOriginal"}},  {"city", {"XMP-photoshop:City"}},
    {"provinceState", {"XMP-photoshop:State"}},      {"countryName", {"XMP-photoshop:Country"}},
    {"countryCode", {"XMP-iptcCore:CountryCode"}},   {"objectName", {"XMP-dc:Title"}},
    {"keywords", {"XMP-dc:Subject"}},                {"byline", {"XMP-dc:Creator"}},
    {"bylineTitle", {"XMP-photoshop:AuthorsPosition"}}, {"credit", {"XMP-photoshop:Credit"}},
    {"source", {"XMP-photoshop:Source"}},            {"writerEditor", {"XMP-photoshop:CaptionWriter"}},
    {"caption", {"XMP-dc:Description"}},             {"headline", {"XMP-photoshop:Headline"}},
    {"specialInstructions", {"XMP-photoshop:Instructions"}},
    {"transmissionReference", {"XMP-photoshop:TransmissionReference"}},
    {"urgency", {"XMP-photoshop:Urgency"}},          {"copyrightNotice", {"XMP-dc:Rights"}},
    {"sublocation", {"XMP-iptcCore:Location"}},      {"scene", {"XMP-iptcCore:Scene"}},
    {"subjectCode", {"XMP-iptcCore:SubjectCode"}},   {"intellectualGenre", {"XMP-iptcCore:IntellectualGenre"}},
    {"usageTerms", {"XMP-xmpRights:UsageTerms"}},    {"webStatement", {"XMP-xmpRights:WebStatement"}},
    {"contactAddress", {"XMP-iptcCore:CreatorAddress"}}, {"contactCity", {"XMP-iptcCore:CreatorCity"}},
    {"contactRegion", {"XMP-iptcCore:CreatorRegion"}}, {"contactPostalCode", {"XMP-iptcCore:CreatorPostalCode"}},
    {"contactCountry", {"XMP-iptcCore:CreatorCountry"}}, {"contactEmail", {"XMP-iptcCore:CreatorWorkEmail"}},
    {"contactPhone", {"XMP-iptcCore:CreatorWorkTelephone"}}, {"contactURL", {"XMP-iptcCore:CreatorWorkURL"}},
    {"personInImage", {"XMP-iptcExt:PersonInImage"}}, {"organisationInImageName", {"XMP-iptcExt:OrganisationInImageName"}},
    {"organisationInImageCode", {"XMP-iptcExt:OrganisationInImageCode"}}, {"event", {"XMP-iptcExt:Event"}},
    {"modelReleaseID", {"XMP-plus:ModelReleaseID"}}, {"propertyReleaseID", {"XMP-plus:PropertyReleaseID"}},
    {"imageSupplierName", {"XMP-plus:ImageSupplierName"}}, {"imageSupplierID", {"XMP-plus:ImageSupplierID"}},
    {"imageSupplierImageID", {"XMP-plus:ImageSupplierImageID"}}, {"rating", {"XMP-xmp:Rating"}},
    {"label", {"XMP-xmp:Label"}},
    // IPTC Extension fields no reading shows yet: counted, so that reading them shows.
    {"licensorName", {"XMP-plus:LicensorName"}},     {"", {"XMP-iptcExt:AltTextAccessibility"}},
    {"", {"XMP-iptcExt:ExtDescrAccessibility"}},     {"", {"XMP-iptcExt:DigitalImageGUID"}},
    {"", {"XMP-iptcExt:Genre"}},                     {"", {"XMP-iptcExt:EventId"}},
};

void XMPFamilies(Tally& t, const Reading& r) {
  // A colour label from the contact sheet's record, of every type that carries XMP.
  if (!r.info.empty() && r.info.count("color")) {
    const bool ours = r.info.at("color") != "0";
    const bool theirs = !Value(r.exiftool, {"XMP-xmp:Label"}).empty();
    if (ours || theirs) Compare(t, r, "labels", "label", ours ? "set" : "none", theirs ? "set" : "none");
  }
  if (!IsJPEG(r.file) && fs::path(r.file).extension() != ".xmp") return;
  for (const auto& [ours, keys] : kXMPFields) {
    std::string o = ours.empty() || !r.xmp.count(ours) ? "" : Text(Unescaped(r.xmp.at(ours)));
    std::string th = Text(Value(r.exiftool, keys));
    // The record's keywords are dc:subject's (else photoshop:Keywords') and then the
    // hierarchical ones of lr:hierarchicalSubject, without repeats.
    if (ours == "keywords") {
      const std::string flat = th.empty() ? Text(Value(r.exiftool, {"XMP-photoshop:Keywords"})) : th;
      const std::string tree = Text(Value(r.exiftool, {"XMP-lr:HierarchicalSubject"}));
      th = RecordKeywords(flat + (flat.empty() || tree.empty() ? "" : ", ") + tree);
    }
    const std::string family = ours == "rating" || ours == "label" ? "labels" : "xmp";
    if (ours == "rating" && o == "0" && th.empty()) continue;
    if (ours == "dateCreated") {
      // A date alone gives way to the full date and time of the same day the packet
      // states as the shot's.
      const When alone = ParseWhen(th), full = ParseWhen(Value(r.exiftool, {"XMP-exif:DateTimeOriginal"}));
      if (alone.at.size() == 10 && full.at.size() > 10 && Starts(full.at, alone.at))
        th = Value(r.exiftool, {"XMP-exif:DateTimeOriginal"});
      const When a = ParseWhen(o), b = ParseWhen(th);
      o = a.at.empty() ? o : a.at + a.zone;
      th = b.at.empty() ? th : b.at + b.zone;
    }
    Compare(t, r, family, ours.empty() ? keys[0] : ours, o, th, SameAsArgs);
  }
}

// ---- The open faults and the run ----

struct OpenFault {
  const char* family;
  const char* file;
  const char* words;
};
const OpenFault kOpenFaults[] = {
#include "ReadAgreementOpenFaults.inc"
};

std::map<std::string, std::pair<int, int>>& RunTable() {
  static std::map<std::string, std::pair<int, int>> table;
  return table;
}

void Judge(const std::set<std::string>& families, int need,
           const std::vector<std::function<void(Tally&, const Reading&)>>& steps) {
  SK_REQUIRE_SAMPLES();
  if (AllFiles().empty()) SK_MISSING("the camera test files");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  Tally t;
  {
    skfidelity::AllowList conventions;
    for (const Convention& c : Conventions()) conventions.push_back({std::string(c.name) + ": " + c.reason, {}});
    skfidelity::NoteAllowances("read conventions", conventions, {});
  }
  std::string command = "read";
  for (const std::string& f : families) command += " " + f;
  for (const Reading& r : ReadAll(need)) {
    skfidelity::Note(command, r.file, skfidelity::Outcome::kRun);
    for (const auto& step : steps) step(t, r);
  }
  // A reading that differs from the peer's is the reading asked for, wrong.
  for (const Difference& d : t.differences) skfidelity::Note(command, d.file, skfidelity::Outcome::kAskedWrong);
  std::set<const OpenFault*> met;
  for (const Difference& d : t.differences) {
    const OpenFault* open = nullptr;
    for (const OpenFault& o : kOpenFaults)
      if (d.family == o.family && d.file == o.file && d.Words().find(o.words) != std::string::npos) open = &o;
    if (open) {
      met.insert(open);
      continue;
    }
    ADD_FAILURE() << d.family << " on " << d.file << ": " << d.Words();
  }
  for (const OpenFault& o : kOpenFaults)
    if (families.count(o.family) && !met.count(&o))
      ADD_FAILURE() << "mended, take it off the list of open faults: " << o.family << " on " << o.file << ": " << o.words;
  for (const auto& [family, counts] : t.byFamily) {
    RunTable()[family] = counts;
    std::printf("agreement %-12s %4d / %4d  %5.1f %%\n", family.c_str(), counts.first, counts.second,
                counts.second ? 100.0 * counts.first / counts.second : 100.0);
  }
}

// The table of every family this process compared, at the end of the run.
class TableAtEnd : public ::testing::Environment {
 public:
  void TearDown() override {
    if (RunTable().empty()) return;
    int a = 0, c = 0;
    std::printf("\nfamily        agree / compared\n");
    for (const auto& [family, counts] : RunTable()) {
      std::printf("%-12s  %5d / %5d  %5.1f %%\n", family.c_str(), counts.first, counts.second,
                  counts.second ? 100.0 * counts.first / counts.second : 100.0);
      a += counts.first, c += counts.second;
    }
    std::printf("%-12s  %5d / %5d  %5.1f %%\n", "all", a, c, c ? 100.0 * a / c : 100.0);
  }
};
const auto* const kTable = ::testing::AddGlobalTestEnvironment(new TableAtEnd);

TEST(ReadAgreement, TypeSizeOrientationAndEmbeddedImages) {
  Judge({"type", "size", "orientation", "embedded"}, kInfo, {HeaderFamilies});
}

TEST(ReadAgreement, CaptureDateCameraExposureAndGPS) {
  Judge({"date", "camera", "exposure", "gps"}, kInfo | kExif, {DateFamily, CameraFamilies});
}

TEST(ReadAgreement, IIMText) { Judge({"iim"}, kIIM, {IIMFamily}); }

TEST(ReadAgreement, XMPAndLabels) { Judge({"xmp", "labels"}, kInfo | kXMP, {XMPFamilies}); }

// The photo's orientation is IFD0's, never the thumbnail IFD1's, and a mirrored one
// reads as its flip and turns; exiftool writes each case on a copy.
TEST(ReadAgreement, OrientationIsIFD0s) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string photo = "jpeg/exif/Canon_EOS_350D.jpg";
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(photo));
  struct Case {
    int ifd0, ifd1;
    const char* shows;
  };
  for (const Case& c : std::vector<Case>{{6, 1, "rotation=1 mirror=0"}, {1, 6, "rotation=0 mirror=0"},
                                         {8, 3, "rotation=3 mirror=0"}, {5, 1, "rotation=3 mirror=1"},
                                         {2, 8, "rotation=0 mirror=1"}, {7, 1, "rotation=1 mirror=1"},
                                         {4, 6, "rotation=2 mirror=1"}}) {
    const std::string copy = sktest::CopyTestData(photo, "o.jpg");
    const auto set = sktest::Run({"exiftool", "-q", "-overwrite_original", "-n", "-IFD0:Orientation=" + std::to_string(c.ifd0),
                                  "-IFD1:Orientation=" + std::to_string(c.ifd1), copy});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    ASSERT_EQ(sktest::ExiftoolValue(copy, "IFD1:Orientation", {"-n"}), std::to_string(c.ifd1));
    const std::string line = sktest::Run({sktest::SktoolPath(), "info", copy}).out;
    EXPECT_NE(line.find(std::string(" ") + c.shows + " "), std::string::npos) << c.ifd0 << "/" << c.ifd1 << ": " << line;
  }
}

// A turn the user stores on a mirrored photo keeps the mirror under it: the file's
// orientation names the flip and the new quarter turns.
TEST(ReadAgreement, ATurnKeepsTheMirror) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string photo = "jpeg/orientation/landscape_5.jpg";
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(photo));
  for (const auto& [turns, orientation] : std::vector<std::pair<int, const char*>>{{0, "2"}, {1, "7"}, {2, "4"}, {3, "5"}}) {
    const std::string copy = sktest::CopyTestData(photo, "m.jpg");
    const auto set = sktest::Run({sktest::SktoolPath(), "item-state", copy, "--set-rotation", std::to_string(turns)});
    ASSERT_EQ(set.exitCode, 0) << set.out << set.err;
    EXPECT_EQ(sktest::ExiftoolValue(copy, "IFD0:Orientation", {"-n"}), orientation) << turns << " turns";
    const std::string line = sktest::Run({sktest::SktoolPath(), "info", copy}).out;
    EXPECT_NE(line.find(" rotation=" + std::to_string(turns) + " mirror=1 "), std::string::npos) << line;
  }
}

// Every orientation of the same picture shows upright: the image cache's loader gives
// the picture (mirrored where the file says), the sheet turns it by the quarter turns
// the record holds. landscape_N stores it so that orientation N makes landscape_1 (each
// bears its own number, so the match is the nearest of the candidates, not an equality).
TEST(ReadAgreement, EveryOrientationShowsUpright) {
  SK_SKIP_WITHOUT_PROGRAM("convert");
  if (sktest::TestDataPath("jpeg/orientation/landscape_1.jpg").empty()) SK_MISSING("the orientation photos");
  const std::string out = sktest::MakeTempDir("thumbs");
  std::vector<std::string> argv{sktest::SktoolPath(), "thumb"}, paths;
  for (int n = 1; n <= 8; ++n) paths.push_back(sktest::TestDataPath("jpeg/orientation/landscape_" + std::to_string(n) + ".jpg"));
  argv.insert(argv.end(), paths.begin(), paths.end());
  for (const char* a : {"--size", "64", "--out"}) argv.push_back(a);
  argv.push_back(out);
  const auto made = sktest::Run(argv);
  ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
  std::vector<std::string> info{sktest::SktoolPath(), "info"};
  info.insert(info.end(), paths.begin(), paths.end());
  std::istringstream lines(sktest::Run(info).out);
  std::string line;
  std::vector<int> turns;
  while (std::getline(lines, line)) turns.push_back(std::atoi(InfoTokens(line.substr(line.find(' '))).at("rotation").c_str()));
  ASSERT_EQ(turns.size(), 8u);
  const std::string upright = out + "/landscape_1.jpg";
  // The mean grey difference from the upright picture of thumbnail n shown with `extra`.
  auto distance = [&](int n, const std::vector<std::string>& extra) {
    std::vector<std::string> c{"convert", upright, "(", out + "/landscape_" + std::to_string(n) + ".jpg", "-rotate",
                               std::to_string(90 * turns[n - 1])};
    c.insert(c.end(), extra.begin(), extra.end());
    for (const char* a : {")", "-compose", "difference", "-composite", "-colorspace", "gray", "-format", "%[fx:mean]", "info:"})
      c.push_back(a);
    return std::atof(sktest::Run(c).out.c_str());
  };
  for (int n = 2; n <= 8; ++n) {
    const double shown = distance(n, {});
    EXPECT_LT(shown, distance(n, {"-flop"})) << "landscape_" << n << " shows mirrored";
    EXPECT_LT(shown, distance(n, {"-rotate", "180"})) << "landscape_" << n << " shows upside down";
  }
}

// The mean grey difference between two pictures of one size, the second after the
// ImageMagick operations given; 1 when they do not compare.
double Distance(const std::string& upright, const std::string& image, const std::vector<std::string>& ops) {
  std::vector<std::string> c{"convert", upright, "(", image};
  c.insert(c.end(), ops.begin(), ops.end());
  for (const char* a : {")", "-compose", "difference", "-composite", "-colorspace", "gray", "-format", "%[fx:mean]", "info:"})
    c.push_back(a);
  const auto r = sktest::Run(c);
  return r.exitCode == 0 && !r.out.empty() ? std::atof(r.out.c_str()) : 1.0;
}

// A Save As and a lossless rotation write every orientation's picture upright as it
// is shown, its flip included, and say orientation 1.
TEST(ReadAgreement, WrittenUprightAsShown) {
  SK_SKIP_WITHOUT_PROGRAM("convert");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string upright = sktest::TestDataPath("jpeg/orientation/landscape_1.jpg");
  if (upright.empty()) SK_MISSING("the orientation photos");
  for (const char* how : {"batch rotate", "save-as"}) {
    const std::string in = sktest::MakeTempDir("in"), out = sktest::MakeTempDir("out");
    std::vector<std::string> copies;
    for (int n = 3; n <= 8; ++n) {
      const std::string name = "landscape_" + std::to_string(n) + ".jpg";
      copies.push_back(in + "/" + name);
      sktest::WriteFile(copies.back(), sktest::ReadFile(sktest::TestDataPath("jpeg/orientation/" + name)));
    }
    std::vector<std::string> argv{sktest::SktoolPath()}, written = copies;
    if (std::string(how) == "save-as") {
      argv.insert(argv.end(), {"save-as", in, out, "--type", "jpeg", "--quality", "95"});
    } else {
      argv.insert(argv.end(), {"batch", "rotate"});
      argv.insert(argv.end(), copies.begin(), copies.end());
    }
    const auto r = sktest::Run(argv);
    ASSERT_EQ(r.exitCode, 0) << how << ": " << r.out << r.err;
    if (std::string(how) == "save-as") {
      written.clear();
      for (const auto& e : fs::directory_iterator(out)) written.push_back(e.path().string());
      ASSERT_EQ(written.size(), copies.size()) << r.out;
    }
    for (const std::string& w : written) {
      const std::string o = sktest::ExiftoolValue(w, "Orientation", {"-n"});
      EXPECT_TRUE(o.empty() || o == "1") << how << ": " << w << " says orientation " << o;
      // A lossless turn trims the partial blocks at an edge: landscape, within a block.
      int width = 0, height = 0;
      std::sscanf(sktest::Run({"identify", "-format", "%w %h", w}).out.c_str(), "%d %d", &width, &height);
      EXPECT_TRUE(width > 600 - 16 && width <= 600 && height > 450 - 16 && height <= 450)
          << how << ": " << w << " is " << width << "x" << height;
      const double d = Distance(upright, w, {"-resize", "600x450!"});
      EXPECT_LT(d, Distance(upright, w, {"-resize", "600x450!", "-flop"})) << how << ": " << w << " is mirrored";
      EXPECT_LT(d, Distance(upright, w, {"-resize", "600x450!", "-rotate", "180"})) << how << ": " << w << " is upside down";
    }
  }
}

// info's thumb= or preview= place of each file, one sktool process for all.
std::vector<std::string> Places(const std::vector<std::string>& paths, const std::string& key) {
  std::vector<std::string> argv{sktest::SktoolPath(), "info"};
  argv.insert(argv.end(), paths.begin(), paths.end());
  const std::string out = sktest::Run(argv).out;
  std::vector<std::string> places;
  for (const std::string& p : paths) {
    const size_t at = out.find(p + " ");
    const size_t end = out.find('\n', at);
    const Fields f = at == std::string::npos ? Fields() : InfoTokens(out.substr(at + p.size(), end - at - p.size()));
    places.push_back(f.count(key) ? f.at(key) : "missing line");
  }
  return places;
}

// A thumbnail is judged by its own frame: it is offered where its shape is the
// photo's, whatever the EXIF pixel size says (none, zero, or the size before a
// resize that made the thumbnail anew); one of another shape only while that size
// shows the frame unchanged or scaled; one turned against the photo never.
TEST(ReadAgreement, ThumbnailJudgedByItsOwnFrame) {
  SK_SKIP_WITHOUT_PROGRAM("convert");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string dir = sktest::MakeTempDir("thumbframe");
  // A 300x200 photo; thumbnails of its shape, a camera's letterboxed 160x120, and turned.
  for (const auto& [name, how] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"photo", {"-size", "300x200", "gradient:red-blue"}},
           {"fits", {"-size", "150x100", "gradient:red-blue"}},
           {"box", {"-size", "160x120", "xc:black", "-fill", "red", "-draw", "rectangle 0,7 159,112"}},
           {"turned", {"-size", "100x150", "gradient:red-blue"}}}) {
    std::vector<std::string> c{"convert"};
    c.insert(c.end(), how.begin(), how.end());
    c.push_back(dir + "/" + name + ".jpg");
    ASSERT_EQ(sktest::Run(c).exitCode, 0) << name;
  }
  struct Case {
    const char* name;
    const char* thumb;
    const char* pixelSize;  // the EXIF pixel size written, "" for none
    bool offered;
  };
  const std::vector<Case> cases{
      {"no pixel size, the photo's shape", "fits", "", true},
      {"zero pixel size, the photo's shape", "fits", "0x0", true},
      {"resized from 4:3, thumbnail made anew", "fits", "640x480", true},
      {"the frame's pixel size, letterboxed", "box", "300x200", true},
      {"scaled down by half, letterboxed", "box", "600x400", true},
      {"cropped from 4:3, letterbox left stale", "box", "400x300", false},
      {"no pixel size, letterboxed", "box", "", false},
      {"turned against the frame", "turned", "300x200", false},
      {"turned, no pixel size", "turned", "", false},
  };
  // Every case written by one exiftool run.
  std::vector<std::string> paths;
  std::string args;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string path = dir + "/case" + std::to_string(i) + ".jpg";
    sktest::WriteFile(path, sktest::ReadFile(dir + "/photo.jpg"));
    args += "-q\n-overwrite_original\n-n\n-ThumbnailImage<=" + dir + "/" + c.thumb + ".jpg\n";
    if (*c.pixelSize) {
      int w = 0, h = 0;
      std::sscanf(c.pixelSize, "%dx%d", &w, &h);
      args += "-ExifIFD:ExifImageWidth=" + std::to_string(w) + "\n-ExifIFD:ExifImageHeight=" + std::to_string(h) + "\n";
    }
    args += path + "\n-execute\n";
    paths.push_back(path);
  }
  sktest::WriteFile(dir + "/args", args);
  const auto r = sktest::Run({"exiftool", "-@", dir + "/args"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (size_t i = 0; i < cases.size(); ++i)
    ASSERT_FALSE(sktest::ExiftoolValue(paths[i], "IFD1:ThumbnailLength").empty()) << cases[i].name;
  const std::vector<std::string> thumbs = Places(paths, "thumb");
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string length = sktest::ExiftoolValue(paths[i], "IFD1:ThumbnailLength", {"-n"});
    if (cases[i].offered)
      EXPECT_NE(thumbs[i].find(":" + length + ":"), std::string::npos) << cases[i].name << ": thumb=" << thumbs[i];
    else
      EXPECT_EQ(thumbs[i], "-") << cases[i].name;
  }
}

// Without an EXIF thumbnail, the JPEG thumbnail of a JFIF extension segment (JFXX,
// code 0x10) is the thumbnail, where exiftool finds it; one of the bare-pixel codes,
// one turned against the photo, or bytes that are no JPEG are not; an EXIF thumbnail
// goes first.
TEST(ReadAgreement, JFIFExtensionThumbnail) {
  SK_SKIP_WITHOUT_PROGRAM("convert");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string dir = sktest::MakeTempDir("jfxx");
  for (const auto& [name, size] : std::vector<std::pair<std::string, std::string>>{
           {"photo", "300x200"}, {"thumb", "90x60"}, {"turned", "60x90"}, {"exif", "150x100"}})
    ASSERT_EQ(sktest::Run({"convert", "-size", size, "gradient:red-blue", dir + "/" + name + ".jpg"}).exitCode, 0) << name;
  const std::string photo = sktest::ReadFile(dir + "/photo.jpg");
  // The photo with a JFXX segment of `code` and `body` right after its start.
  auto withJFXX = [&](char code, const std::string& body) {
    const size_t length = 2 + 6 + body.size();
    const std::string segment = std::string("\xFF\xE0", 2) + char(length >> 8) + char(length & 0xFF) +
                                std::string("JFXX\0", 5) + code + body;
    return photo.substr(0, 2) + segment + photo.substr(2);
  };
  struct Case {
    const char* name;
    std::string bytes;
    bool exifThumbnail;
    bool offered;  // exiftool's thumbnail of that block is the one offered
  };
  const std::string thumb = sktest::ReadFile(dir + "/thumb.jpg");
  const std::vector<Case> cases{
      {"a JPEG thumbnail", withJFXX('\x10', thumb), false, true},
      {"turned against the photo", withJFXX('\x10', sktest::ReadFile(dir + "/turned.jpg")), false, false},
      {"bare RGB pixels", withJFXX('\x13', std::string("\x02\x02", 2) + std::string(12, '\x7F')), false, false},
      {"no JPEG in it", withJFXX('\x10', "<not an image at all>"), false, false},
      {"beside an EXIF thumbnail", withJFXX('\x10', thumb), true, true},
  };
  std::vector<std::string> paths;
  std::string args;
  for (size_t i = 0; i < cases.size(); ++i) {
    paths.push_back(dir + "/case" + std::to_string(i) + ".jpg");
    sktest::WriteFile(paths.back(), cases[i].bytes);
    if (cases[i].exifThumbnail)
      args += "-q\n-overwrite_original\n-ThumbnailImage<=" + dir + "/exif.jpg\n" + paths.back() + "\n-execute\n";
  }
  sktest::WriteFile(dir + "/args", args);
  ASSERT_EQ(sktest::Run({"exiftool", "-@", dir + "/args"}).exitCode, 0);
  const std::vector<std::string> thumbs = Places(paths, "thumb");
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string bytes = sktest::ReadFile(paths[i]);
    const std::string theirs =
        sktest::Run({"exiftool", "-b", cases[i].exifThumbnail ? "-IFD1:ThumbnailImage" : "-JFXX:ThumbnailImage", paths[i]}).out;
    if (!cases[i].offered) {
      EXPECT_EQ(thumbs[i], "-") << cases[i].name;
      continue;
    }
    unsigned long offset = 0, length = 0;
    ASSERT_EQ(std::sscanf(thumbs[i].c_str(), "%lu:%lu:", &offset, &length), 2) << cases[i].name << ": " << thumbs[i];
    ASSERT_FALSE(theirs.empty()) << cases[i].name;
    EXPECT_TRUE(offset + length <= bytes.size() && bytes.compare(offset, length, theirs) == 0)
        << cases[i].name << ": the bytes at " << thumbs[i] << " are not exiftool's thumbnail";
  }
}

// The 12 bytes of an IFD entry of one LONG, in either byte order.
std::string LongEntry(uint16_t tag, uint32_t value, bool bigEndian) {
  std::string e(12, '\0');
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) e[at + k] = char(bigEndian ? v >> (8 * (n - 1 - k)) : v >> (8 * k));
  };
  put(0, tag, 2);
  put(2, 4, 2);
  put(4, 1, 4);
  put(8, value, 4);
  return e;
}

// The larger preview a camera keeps in its JPEG's maker note is offered, at the
// place exiftool finds; once its length runs past the end of the file it is not.
TEST(ReadAgreement, MakerNotePreviewsOfJPEGs) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  struct Case {
    const char* photo;
    // The maker note's entry that gives the preview's length; 0 for a note of bare
    // words, where the length follows the start (as the file's own offset).
    uint16_t lengthTag;
  };
  const std::vector<Case> cases{{"jpeg/exif/Nikon_D90.jpg", 0x0202},
                                {"jpeg/exif/Casio_EX-Z3.jpg", 0x0003},
                                {"jpeg/exif/Pentax_istD.jpg", 0x0003},
                                {"jpeg/exif/Nikon_E5700.jpg", 0x0202},
                                {"jpeg/exif/Sigma_DP1.jpg", 0x001b},
                                {"jpeg/exif/Samsung_S730.jpg", 0}};
  std::vector<std::string> paths, names;
  for (const Case& c : cases) {
    SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(c.photo));
    const std::string copy = sktest::CopyTestData(c.photo, "p.jpg");
    const std::string start = sktest::ExiftoolValue(copy, "PreviewImageStart", {"-n"});
    const std::string length = sktest::ExiftoolValue(copy, "PreviewImageLength", {"-n"});
    ASSERT_FALSE(length.empty()) << c.photo;
    paths.push_back(copy);
    names.push_back(std::string(c.photo) + " as it is");
    // The same photo whose note says the preview runs 1 byte past the file's end.
    std::string bytes = sktest::ReadFile(copy);
    const uint32_t n = uint32_t(std::stoul(length));
    const uint32_t tooLong = uint32_t(bytes.size() - std::stoul(start) + 1);
    bool patched = false;
    for (bool be : {true, false}) {
      if (!c.lengthTag) {
        // A LONG entry's last 8 bytes are its value; two of them make the words.
        const std::string words = LongEntry(0, uint32_t(std::stoul(start)), be).substr(8) + LongEntry(0, n, be).substr(8);
        const size_t at = bytes.find(words);
        if (at == std::string::npos) continue;
        bytes.replace(at + 4, 4, LongEntry(0, tooLong, be).substr(8));
        patched = true;
        break;
      }
      const size_t at = bytes.find(LongEntry(c.lengthTag, n, be));
      if (at == std::string::npos) continue;
      bytes.replace(at, 12, LongEntry(c.lengthTag, tooLong, be));
      patched = true;
      break;
    }
    ASSERT_TRUE(patched) << c.photo;
    const std::string cut = sktest::MakeTempDir("past") + "/past.jpg";
    sktest::WriteFile(cut, bytes);
    ASSERT_EQ(sktest::ExiftoolValue(cut, "PreviewImageLength", {"-n"}), std::to_string(tooLong)) << c.photo;
    paths.push_back(cut);
    names.push_back(std::string(c.photo) + " with the preview past the end");
  }
  const std::vector<std::string> previews = Places(paths, "preview"), thumbs = Places(paths, "thumb");
  for (size_t i = 0; i < paths.size(); ++i) {
    if (i % 2 == 0) {
      const std::string want = sktest::ExiftoolValue(paths[i], "PreviewImageStart", {"-n"}) + ":" +
                               sktest::ExiftoolValue(paths[i], "PreviewImageLength", {"-n"}) + ":";
      EXPECT_EQ(previews[i].rfind(want, 0), 0u) << names[i] << ": preview=" << previews[i];
    } else {
      EXPECT_EQ(previews[i], "-") << names[i];
    }
    // The EXIF thumbnail stays offered either way.
    EXPECT_NE(thumbs[i], "-") << names[i];
  }
}

// A Nikon JPEG's maker-note preview is offered while the photo is as the camera
// wrote it: its Software names the camera's firmware (in the forms reflex and
// compact models write) or Nikon Transfer; another program's name drops it.
TEST(ReadAgreement, NikonPreviewOfTheCamerasFirmware) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string photo = "jpeg/exif/Nikon_E5700.jpg";
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(photo));
  const std::vector<std::pair<std::string, bool>> cases{
      {"E5700v1.0", true},   {"Ver.1.00", true}, {"v981-79", true}, {"Nikon Transfer 1.1 W", true},
      {"GIMP 2.10.34", false}, {"E5700 edit", false}, {"", false}};
  const std::string dir = sktest::MakeTempDir("firmware");
  std::vector<std::string> paths;
  std::string args;
  for (size_t i = 0; i < cases.size(); ++i) {
    paths.push_back(dir + "/n" + std::to_string(i) + ".jpg");
    sktest::WriteFile(paths.back(), sktest::ReadFile(sktest::TestDataPath(photo)));
    args += "-q\n-overwrite_original\n-IFD0:Software=" + cases[i].first + "\n" + paths.back() + "\n-execute\n";
  }
  sktest::WriteFile(dir + "/args", args);
  ASSERT_EQ(sktest::Run({"exiftool", "-@", dir + "/args"}).exitCode, 0);
  const std::vector<std::string> previews = Places(paths, "preview");
  for (size_t i = 0; i < cases.size(); ++i) {
    ASSERT_EQ(sktest::ExiftoolValue(paths[i], "IFD0:Software"), cases[i].first);
    const std::string want = sktest::ExiftoolValue(paths[i], "PreviewImageStart", {"-n"}) + ":" +
                             sktest::ExiftoolValue(paths[i], "PreviewImageLength", {"-n"}) + ":";
    if (cases[i].second) EXPECT_EQ(previews[i].rfind(want, 0), 0u) << "Software \"" << cases[i].first << "\": preview=" << previews[i];
    else EXPECT_EQ(previews[i], "-") << "Software \"" << cases[i].first << "\"";
  }
}

// The large thumbnail a camera indexes behind its JPEG in a multi-picture index is
// the preview, at the place exiftool finds; an image of another kind (a gain map) or
// one whose length runs past the end of the file is not.
TEST(ReadAgreement, MultiPicturePreviews) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string photo = "jpeg/exif/Panasonic_DMC-LX7.jpg", gainMap = "jpeg/xmp/Google_Pixel6_ultrahdr.jpg";
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(photo));
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(gainMap));
  const std::string original = sktest::TestDataPath(photo);
  const std::string bytes = sktest::ReadFile(original);
  const unsigned long start = std::stoul(sktest::ExiftoolValue(original, "MPImage2:MPImageStart", {"-n"}));
  const unsigned long length = std::stoul(sktest::ExiftoolValue(original, "MPImage2:MPImageLength", {"-n"}));
  const size_t mpf = bytes.find(std::string("MPF\0", 4));
  ASSERT_NE(mpf, std::string::npos);
  const bool be = bytes.compare(mpf + 4, 2, "MM") == 0;
  // The second index entry: its kind, length and offset from the index's TIFF header.
  auto word = [&](uint32_t v) { return LongEntry(0, v, be).substr(8); };
  const std::string entry = word(uint32_t(length)) + word(uint32_t(start - (mpf + 4)));
  const size_t at = bytes.find(entry);
  ASSERT_NE(at, std::string::npos);
  struct Case {
    const char* name;
    std::string bytes;
    bool offered;
  };
  std::vector<Case> cases{{"as it is", bytes, true}, {"a gain map", bytes, false}, {"past the end", bytes, false}};
  cases[1].bytes.replace(at - 4, 4, word(0x000000));
  cases[2].bytes.replace(at, 4, word(uint32_t(bytes.size() - start + 1)));
  std::vector<std::string> paths;
  const std::string dir = sktest::MakeTempDir("mpf");
  for (size_t i = 0; i < cases.size(); ++i) {
    paths.push_back(dir + "/m" + std::to_string(i) + ".jpg");
    sktest::WriteFile(paths.back(), cases[i].bytes);
  }
  paths.push_back(sktest::TestDataPath(gainMap));
  cases.push_back({"a camera's gain map", "", false});
  const std::vector<std::string> previews = Places(paths, "preview");
  const std::string want = std::to_string(start) + ":" + std::to_string(length) + ":";
  for (size_t i = 0; i < cases.size(); ++i) {
    if (cases[i].offered) EXPECT_EQ(previews[i].rfind(want, 0), 0u) << cases[i].name << ": preview=" << previews[i];
    else EXPECT_EQ(previews[i], "-") << cases[i].name;
  }
}

// A contact sheet's cell of a JPEG comes from the preview it offers before the small
// EXIF thumbnail: with the thumbnail replaced by a red one, no cell shows red.
TEST(ReadAgreement, CellsComeFromTheOfferedPreview) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("convert");
  const std::vector<std::string> photos{"jpeg/exif/Panasonic_DMC-LX7.jpg", "jpeg/exif/Nikon_E5700.jpg",
                                        "jpeg/exif/Sigma_DP1.jpg", "jpeg/exif/Samsung_S730.jpg",
                                        // Its preview's first byte is a zero where the marker's 0xFF belongs.
                                        "jpeg/exif/Minolta_DiMAGE_7Hi.jpg"};
  const std::string dir = sktest::MakeTempDir("cells"), out = sktest::MakeTempDir("cellsout");
  ASSERT_EQ(sktest::Run({"convert", "-size", "160x120", "xc:red", dir + "/red.jpg"}).exitCode, 0);
  std::vector<std::string> argv{sktest::SktoolPath(), "thumb"}, copies;
  std::string args;
  for (const std::string& p : photos) {
    SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(p));
    copies.push_back(dir + "/" + fs::path(p).filename().string());
    sktest::WriteFile(copies.back(), sktest::ReadFile(sktest::TestDataPath(p)));
    args += "-q\n-overwrite_original\n-ThumbnailImage<=" + dir + "/red.jpg\n" + copies.back() + "\n-execute\n";
  }
  sktest::WriteFile(dir + "/args", args);
  ASSERT_EQ(sktest::Run({"exiftool", "-@", dir + "/args"}).exitCode, 0);
  const std::vector<std::string> previews = Places(copies, "preview");
  argv.insert(argv.end(), copies.begin(), copies.end());
  for (const char* a : {"--size", "128", "--embedded", "--jobs", "2", "--out"}) argv.push_back(a);
  argv.push_back(out);
  const auto made = sktest::Run(argv);
  ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
  for (size_t i = 0; i < copies.size(); ++i) {
    EXPECT_NE(previews[i], "-") << photos[i] << " offers no preview";
    const std::string cell = out + "/" + fs::path(copies[i]).filename().string();
    float r = 0, g = 0;
    ASSERT_EQ(std::sscanf(sktest::Run({"convert", cell, "-format", "%[fx:mean.r] %[fx:mean.g]", "info:"}).out.c_str(), "%f %f", &r, &g), 2)
        << photos[i];
    EXPECT_FALSE(r > 0.8f && g < 0.2f) << photos[i] << ": the cell shows the red thumbnail";
  }
}

// The JPEG in a FlashPix "Screen Nail" stream is the preview, whether the stream lies
// in one APP2 segment or runs over several: its bytes, as the loaders read them, are
// exiftool's PreviewImage. A list that names the stream longer than its segments
// hold, data of another stream, or a gap between a stream's segments give none.
TEST(ReadAgreement, FlashPixScreenNailPreviews) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  struct Case {
    std::string name;
    std::string bytes;
    bool offered;
  };
  std::vector<Case> cases;
  std::vector<std::string> theirs;  // exiftool's preview of each case's photo
  for (const std::string photo : {"jpeg/exif/Kodak_DX6490.jpg", "jpeg/exif/Kodak_Z1012_IS.jpg"}) {
    SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(photo));
    const std::string bytes = sktest::ReadFile(sktest::TestDataPath(photo));
    const std::string preview = sktest::Run({"exiftool", "-b", "-PreviewImage", sktest::TestDataPath(photo)}).out;
    ASSERT_GT(preview.size(), 1000u) << photo;
    // The contents list's entry of the stream: its size, a default byte, its UTF-16 name.
    const std::string nail = std::string("S\0c\0r\0e\0e\0n\0 \0N\0a\0i\0l\0", 22);
    const size_t name = bytes.find(nail);
    ASSERT_NE(name, std::string::npos) << photo;
    const size_t size = bytes.rfind(std::string("\0/\0", 3), name) - 4;
    const uint32_t streamSize = uint32_t((uint8_t(bytes[size]) << 24) | (uint8_t(bytes[size + 1]) << 16) |
                                         (uint8_t(bytes[size + 2]) << 8) | uint8_t(bytes[size + 3]));
    ASSERT_GT(streamSize, preview.size()) << photo;
    // The data segments of stream 1 (the Screen Nail's index in both lists).
    const std::string head("FPXR\0\0\x02\0\x01", 9);
    std::vector<size_t> data;
    for (size_t at = bytes.find(head); at != std::string::npos; at = bytes.find(head, at + 1)) data.push_back(at);
    ASSERT_FALSE(data.empty()) << photo;
    const std::string stem = photo.substr(photo.rfind('/') + 1) + ": ";
    auto add = [&](const std::string& what, std::string b, bool offered) {
      cases.push_back({stem + what, std::move(b), offered});
      theirs.push_back(preview);
    };
    add("as it is", bytes, true);
    std::string longer = bytes;
    if (data.size() == 1) longer.replace(size + 2, 2, "\xFF\xF0");
    else longer[size + 3] = char(uint8_t(longer[size + 3]) + 1);
    add("stream longer than its segments", longer, false);
    std::string other = bytes;
    other[data[0] + 8] = 5;
    add("data of another stream", other, false);
    if (data.size() > 1) {
      // The second segment starts a byte past the end of the first.
      std::string gap = bytes;
      gap[data[1] + 12] = char(uint8_t(gap[data[1] + 12]) + 1);
      add("a gap between its segments", gap, false);
    }
  }
  ASSERT_GE(cases.size(), 7u) << "one of the photos is in one segment, the other over several";
  const std::string dir = sktest::MakeTempDir("fpxr");
  std::vector<std::string> paths;
  for (size_t i = 0; i < cases.size(); ++i) {
    paths.push_back(dir + "/k" + std::to_string(i) + ".jpg");
    sktest::WriteFile(paths.back(), cases[i].bytes);
  }
  const std::vector<std::string> previews = Places(paths, "preview");
  for (size_t i = 0; i < cases.size(); ++i) {
    if (!cases[i].offered) {
      EXPECT_EQ(previews[i], "-") << cases[i].name;
      continue;
    }
    unsigned long offset = 0, length = 0;
    ASSERT_EQ(std::sscanf(previews[i].c_str(), "%lu:%lu:", &offset, &length), 2) << cases[i].name << ": " << previews[i];
    EXPECT_EQ(length, theirs[i].size()) << cases[i].name;
    const std::string out = paths[i] + ".preview";
    const sktest::RunResult r = sktest::Run({sktest::SktoolPath(), "embedded", paths[i], "preview", out});
    ASSERT_EQ(r.exitCode, 0) << cases[i].name << ": " << r.err;
    EXPECT_TRUE(sktest::ReadFile(out) == theirs[i]) << cases[i].name << ": the preview's bytes are not exiftool's";
  }
}

// Embedded images not kept as one run of the file are offered with exiftool's byte
// count and frame, and read as its bytes: a FlashPix preview over several segments,
// a movie's user-data thumbnail, a JPEG's XMP thumbnail (base64 text).
TEST(ReadAgreement, EmbeddedImagesOfManyRunsOrOfText) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  struct Case {
    std::string path;
    const char* key;  // info's field
    const char* tag;  // exiftool's
  };
  const std::vector<Case> cases{
      {sktest::TestDataPath("jpeg/exif/Kodak_Z1012_IS.jpg"), "preview", "-PreviewImage"},
      {sktest::TestDataPath("video/uuid540_xmp_thumbnail.mp4"), "thumb", "-ThumbnailImage"},
      {sktest::FixturePath("embedded/xmp-thumbnail.jpg"), "thumb", "-XMP:ThumbnailImage"},
  };
  std::vector<std::string> paths;
  for (const Case& c : cases) {
    SK_SKIP_WITHOUT_TESTDATA(c.path);
    paths.push_back(c.path);
  }
  const std::vector<std::string> thumbs = Places(paths, "thumb"), previews = Places(paths, "preview");
  const std::string dir = sktest::MakeTempDir("runs");
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string theirs = sktest::Run({"exiftool", "-b", c.tag, c.path}).out;
    ASSERT_GT(theirs.size(), 100u) << c.path;
    const std::string theirsFile = dir + "/theirs" + std::to_string(i) + ".jpg";
    sktest::WriteFile(theirsFile, theirs);
    std::string frame = sktest::ExiftoolValue(theirsFile, "ImageSize");
    std::replace(frame.begin(), frame.end(), ' ', 'x');
    const std::string& place = std::string(c.key) == "thumb" ? thumbs[i] : previews[i];
    unsigned long offset = 0, length = 0;
    char size[32] = {};
    ASSERT_EQ(std::sscanf(place.c_str(), "%lu:%lu:%31s", &offset, &length, size), 3) << c.path << ": " << place;
    EXPECT_EQ(length, theirs.size()) << c.path;
    EXPECT_EQ(std::string(size), frame) << c.path;
    const std::string ours = dir + "/ours" + std::to_string(i) + ".jpg";
    const sktest::RunResult r = sktest::Run({sktest::SktoolPath(), "embedded", c.path, c.key, ours});
    ASSERT_EQ(r.exitCode, 0) << c.path << ": " << r.err;
    EXPECT_TRUE(sktest::ReadFile(ours) == theirs) << c.path << ": the bytes read are not exiftool's";
  }
}

// A raw file's preview and thumbnail JPEGs are offered only while their places lie
// within the file and hold a JPEG: a length running 1 byte past the end, or bytes
// that are not an image, leave that one out and the other offered.
TEST(ReadAgreement, RawEmbeddedImagesThatAreNoImage) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  struct Photo {
    const char* file;
    uint16_t previewLengthTag;  // the IFD0 entry that gives the preview's length
  };
  struct Case {
    const char* name;
    bool preview;  // the preview is spoilt, else the thumbnail
    bool pastEnd;  // by its length, else by its bytes
  };
  const std::vector<Photo> photos{{"raw/canon/Canon_EOS-1Ds_MkIII_truncated.cr2", 279},
                                  {"raw/sony/Sony_SLT-A55V_truncated.arw", 514}};
  const std::vector<Case> cases{{"as it is", false, false},
                                {"preview past the end", true, true},
                                {"preview bytes no JPEG", true, false},
                                {"thumbnail past the end", false, true},
                                {"thumbnail bytes no JPEG", false, false}};
  std::vector<std::string> paths, names, wantPreview, wantThumb;
  for (const Photo& p : photos) {
    SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(p.file));
    const std::string original = sktest::TestDataPath(p.file);
    const std::string bytes = sktest::ReadFile(original);
    const std::string place[2] = {
        sktest::ExiftoolValue(original, "ThumbnailOffset", {"-n"}) + ":" + sktest::ExiftoolValue(original, "ThumbnailLength", {"-n"}),
        sktest::ExiftoolValue(original, "PreviewImageStart", {"-n"}) + ":" +
            sktest::ExiftoolValue(original, "PreviewImageLength", {"-n"})};
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      std::string b = bytes;
      unsigned long start = 0, length = 0;
      ASSERT_EQ(std::sscanf(place[c.preview].c_str(), "%lu:%lu", &start, &length), 2) << p.file;
      if (i > 0 && c.pastEnd) {
        const uint16_t tag = c.preview ? p.previewLengthTag : 514;
        bool patched = false;
        for (bool be : {true, false}) {
          const size_t at = b.find(LongEntry(tag, uint32_t(length), be));
          if (at == std::string::npos) continue;
          b.replace(at, 12, LongEntry(tag, uint32_t(b.size() - start + 1), be));
          patched = true;
          break;
        }
        ASSERT_TRUE(patched) << p.file << ": " << c.name;
      } else if (i > 0) {
        b.replace(start, 16, "<Dummy  image.> ");
      }
      const std::string path = sktest::MakeTempDir("noimage") + "/" + fs::path(p.file).filename().string();
      sktest::WriteFile(path, b);
      paths.push_back(path);
      names.push_back(std::string(p.file) + ", " + c.name);
      wantPreview.push_back(i > 0 && c.preview ? "-" : place[1] + ":");
      wantThumb.push_back(i > 0 && !c.preview ? "-" : place[0] + ":");
    }
  }
  const std::vector<std::string> previews = Places(paths, "preview"), thumbs = Places(paths, "thumb");
  for (size_t i = 0; i < paths.size(); ++i) {
    for (const auto& [got, want, what] : {std::tuple{previews[i], wantPreview[i], "preview"}, {thumbs[i], wantThumb[i], "thumb"}}) {
      if (want == "-") EXPECT_EQ(got, "-") << names[i] << ": " << what;
      else EXPECT_EQ(got.rfind(want, 0), 0u) << names[i] << ": " << what << "=" << got << ", exiftool " << want;
    }
  }
}

// A thumbnail info offers is one the loader delivers: over every camera file whose
// info names a thumbnail place, the embedded thumbnail makes a cell (an uncompressed
// EXIF strip of a JPEG is not offered; a TIFF's maker-note JPEG is, and loads; a
// PNG's EXIF thumbnail loads from its eXIf chunk or its decoded raw profile). A
// movie's cell is made from its frames: its thumbnail is offered to be extracted.
TEST(ReadAgreement, OfferedThumbnailsAreDelivered) {
  SK_REQUIRE_SAMPLES();
  if (AllFiles().empty()) SK_MISSING("the camera test files");
  std::vector<std::string> paths;
  for (const std::string& f : AllFiles()) paths.push_back(sktest::TestDataPath(f));
  const std::vector<std::string> thumbs = Places(paths, "thumb");
  std::vector<std::string> offered;
  for (size_t i = 0; i < paths.size(); ++i)
    if (thumbs[i] != "-" && thumbs[i] != "missing line" && !Starts(AllFiles()[i], "video/") &&
        !Starts(AllFiles()[i], std::string(sktest::kSecondSet) + "video/"))
      offered.push_back(paths[i]);
  ASSERT_GT(offered.size(), 50u);
  for (const char* photo : {"png/vivo_legacy_raw_profile_exif.png", "png/vivo_eXIf.png"})
    EXPECT_NE(std::find(offered.begin(), offered.end(), sktest::TestDataPath(photo)), offered.end())
        << photo << " offers no thumbnail";
  for (const char* photo : {"tiff/Olympus_C7070_camera_thumb.tif"})
    EXPECT_NE(std::find(offered.begin(), offered.end(), sktest::TestDataPath(std::string(sktest::kSecondSet) + photo)), offered.end())
        << photo << " offers no thumbnail";
  for (const char* photo : {"jpeg/Kodak_DC210_rgb_thumbnail.jpg", "jpeg/Sony_DSC-D700_rgb_thumbnail.jpg"})
    EXPECT_EQ(std::find(offered.begin(), offered.end(), sktest::TestDataPath(std::string(sktest::kSecondSet) + photo)), offered.end())
        << photo << " offers a thumbnail the loader does not decode";
  const std::string out = sktest::MakeTempDir("offered");
  std::vector<std::string> argv{sktest::SktoolPath(), "thumb"};
  argv.insert(argv.end(), offered.begin(), offered.end());
  for (const char* a : {"--size", "64", "--embedded", "--jobs", "4", "--out"}) argv.push_back(a);
  argv.push_back(out);
  const sktest::RunResult made = sktest::Run(argv);
  // Each failure names its photo on a line of its own.
  std::istringstream lines(made.err);
  std::string line;
  while (std::getline(lines, line))
    if (line.find("thumbnail") != std::string::npos) ADD_FAILURE() << line;
}

// A DNG under a name of its own (GoPro's GPR) is read by the DNG module, as exiftool
// reads it, and not shown as a card.
TEST(ReadAgreement, DNGUnderAnotherName) {
  const std::string dng = "raw/dng/Canon_EOS_350D_converted_stub.dng";
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(dng));
  const std::string copy = sktest::CopyTestData(dng, "GOPR0001.GPR");
  const std::string line = sktest::Run({sktest::SktoolPath(), "info", copy}).out;
  const Fields f = InfoTokens(line.substr(copy.size()));
  ASSERT_TRUE(f.count("type")) << line;
  EXPECT_EQ(f.at("type"), "ADNG") << line;
  const std::string original = sktest::Run({sktest::SktoolPath(), "info", sktest::TestDataPath(dng)}).out;
  const Fields o = InfoTokens(original.substr(sktest::TestDataPath(dng).size()));
  for (const char* key : {"size", "camera", "capture", "preview"}) EXPECT_EQ(f.at(key), o.at(key)) << key;
}

// Where a file has no EXIF camera, its XMP's tiff:Make and tiff:Model name it, in
// every format that carries XMP; an EXIF camera wins over the XMP's.
TEST(ReadAgreement, CameraFromXMPWithoutEXIF) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("convert");
  const std::string dir = sktest::MakeTempDir("xmpcamera");
  struct Case {
    const char* name;
    bool exif;  // an EXIF camera besides the XMP's
    const char* camera;
  };
  const std::vector<Case> cases{{"a.jpg", false, "Scanco Scan 9"}, {"b.tif", false, "Scanco Scan 9"},
                                {"c.png", false, "Scanco Scan 9"}, {"d.jpg", true, "Exifco E1"},
                                {"e.tif", true, "Exifco E1"}};
  std::vector<std::string> paths;
  std::string args;
  for (const Case& c : cases) {
    paths.push_back(dir + "/" + c.name);
    ASSERT_EQ(sktest::Run({"convert", "-size", "16x8", "gradient:red-blue", paths.back()}).exitCode, 0) << c.name;
    args += "-q\n-overwrite_original\n-XMP-tiff:Make=Scanco\n-XMP-tiff:Model=Scan 9\n";
    if (c.exif) args += "-IFD0:Make=Exifco\n-IFD0:Model=E1\n";
    args += paths.back() + "\n-execute\n";
  }
  sktest::WriteFile(dir + "/args", args);
  ASSERT_EQ(sktest::Run({"exiftool", "-@", dir + "/args"}).exitCode, 0);
  std::vector<std::string> argv{sktest::SktoolPath(), "info"};
  argv.insert(argv.end(), paths.begin(), paths.end());
  const std::string out = sktest::Run(argv).out;
  for (size_t i = 0; i < cases.size(); ++i) {
    ASSERT_EQ(sktest::ExiftoolValue(paths[i], "XMP-tiff:Make"), "Scanco") << cases[i].name;
    const size_t at = out.find(paths[i] + " ");
    ASSERT_NE(at, std::string::npos) << cases[i].name << ": " << out;
    const Fields f = InfoTokens(out.substr(at + paths[i].size(), out.find('\n', at) - at - paths[i].size()));
    EXPECT_EQ(f.count("camera") ? f.at("camera") : "", cases[i].camera) << cases[i].name;
  }
}

// The normalisation itself, on the forms each side writes.
TEST(ReadAgreement, OneFormForBothSides) {
  struct Case {
    const char* text;
    const char* at;
    const char* sub;
    const char* zone;
  };
  for (const Case& c : std::vector<Case>{{"2011:04:25 01:55:30.00", "2011-04-25 01:55:30", "00", ""},
                                         {"2011-04-25T01:55:30.5+09:00", "2011-04-25 01:55:30", "5", "+09:00"},
                                         {"2007:04:19 11:03:15-06:00", "2007-04-19 11:03:15", "", "-06:00"},
                                         {"2020-01-02T03:04:05Z", "2020-01-02 03:04:05", "", "+00:00"},
                                         {"2007:04:19", "2007-04-19", "", ""},
                                         {"20070419 110315-0600", "", "", ""}}) {
    const When w = ParseWhen(c.text);
    EXPECT_EQ(w.at, c.at) << c.text;
    EXPECT_EQ(w.sub, c.sub) << c.text;
    EXPECT_EQ(w.zone, c.zone) << c.text;
  }
  EXPECT_EQ(Turns(1), "0");
  EXPECT_EQ(Turns(6), "1");
  EXPECT_EQ(Turns(4), "2m");
  EXPECT_EQ(Turns(5), "3m");
  EXPECT_EQ(Turns(7), "1m");
  EXPECT_NEAR(Number("28/10"), 2.8, 1e-9);
  EXPECT_TRUE(Calendar("2011:04:25 01:55:30.00+09:00"));
  EXPECT_TRUE(Calendar("2009:06:24"));
  EXPECT_FALSE(Calendar("0000:00:00 00:00:00"));
  EXPECT_FALSE(Calendar("2017:08:21 15:08:70"));
  EXPECT_EQ(Digits("11:03:15-06:00"), Digits("110315-0600"));
  EXPECT_EQ(InfoTokens(" type=JPEG camera=\"NIKON D90\" rating=0").at("camera"), "NIKON D90");
}

}  // namespace

SK_HARNESS_RUN_SUMMARY()
