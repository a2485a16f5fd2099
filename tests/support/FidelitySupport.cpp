#include "FidelitySupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <string_view>

#include "TestSupport.h"

#include <unistd.h>

namespace skfidelity {

namespace fs = std::filesystem;

std::string KeyOf(const std::string& entry) {
  const size_t eq = entry.find('=');
  return entry.substr(1, eq == std::string::npos ? std::string::npos : eq - 1);
}

namespace {

void Add(Dump& d, const std::string& key, const std::string& value) {
  const std::string entry = "-" + key + "=" + value;
  if (key == "ExifTool:Warning" || key == "ExifTool:Validate" || key == "ExifTool:Error")
    d.warnings.insert(entry);
  else
    d.entries.insert(entry);
  d.values[key] = value;
}

// A small reader of exiftool's JSON: one array of objects.
class JSONReader {
 public:
  explicit JSONReader(const std::string& text) : s_(text) {}

  bool Objects(Dump& d) {
    Blanks();
    if (!Take('[')) return false;
    for (;;) {
      Blanks();
      if (Take(']')) return true;
      if (!Take('{')) return false;
      for (;;) {
        Blanks();
        if (Take('}')) break;
        std::string key, value;
        if (!String(key)) return false;
        Blanks();
        if (!Take(':')) return false;
        Blanks();
        if (Peek() == '"') {
          if (!String(value)) return false;
        } else if (!Compact(value)) {
          return false;
        }
        if (key != "SourceFile") Add(d, key, value);
        Blanks();
        Take(',');
      }
      Blanks();
      Take(',');
    }
  }

 private:
  char Peek() const { return p_ < s_.size() ? s_[p_] : '\0'; }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++p_;
    return true;
  }
  void Blanks() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\n' || s_[p_] == '\r' || s_[p_] == '\t')) ++p_;
  }
  static void PutUTF8(std::string& out, uint32_t c) {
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
  bool String(std::string& out) {
    if (!Take('"')) return false;
    while (p_ < s_.size() && s_[p_] != '"') {
      char c = s_[p_++];
      if (c != '\\') {
        out += c;
        continue;
      }
      if (p_ >= s_.size()) return false;
      c = s_[p_++];
      switch (c) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          if (p_ + 4 > s_.size()) return false;
          uint32_t code = std::stoul(s_.substr(p_, 4), nullptr, 16);
          p_ += 4;
          if (code >= 0xD800 && code < 0xDC00 && p_ + 6 <= s_.size() && s_[p_] == '\\' && s_[p_ + 1] == 'u') {
            const uint32_t low = std::stoul(s_.substr(p_ + 2, 4), nullptr, 16);
            p_ += 6;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          PutUTF8(out, code);
          break;
        }
        default: out += c;
      }
    }
    return Take('"');
  }
  // A number, literal, list or structure as compact text: blanks outside strings go.
  bool Compact(std::string& out) {
    int depth = 0;
    while (p_ < s_.size()) {
      const char c = s_[p_];
      if (c == '"') {
        const size_t start = p_;
        std::string ignored;
        if (!String(ignored)) return false;
        out += s_.substr(start, p_ - start);
        continue;
      }
      if (depth == 0 && (c == ',' || c == '}' || c == ']')) return true;
      if (c == '[' || c == '{') ++depth;
      if (c == ']' || c == '}') --depth;
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') out += c;
      ++p_;
    }
    return depth == 0;
  }

  const std::string& s_;
  size_t p_ = 0;
};

// A peer's reading of a file's bytes, once per process and once per run (below).
sktest::RunResult PeerRunOnce(std::vector<std::string> argv, const std::string& path, bool exiftoolSession = false);

}  // namespace

std::vector<Dump> ExiftoolArgsDumps(const std::vector<std::string>& paths) {
  std::vector<Dump> dumps;
  for (const std::string& p : paths) {
    // A reading of hundreds of files is many steps, each within the watchdog's time.
    sktest::RestartWatchdog();
    Dump& d = dumps.emplace_back();
    std::istringstream in(sktest::ExiftoolOutput({"-a", "-G1", "-n", "-args", "-validate", "-all", p}));
    std::string line, entry;
    auto finish = [&] {
      if (entry.empty()) return;
      const std::string key = KeyOf(entry);
      Add(d, key, entry.substr(std::min(entry.size(), key.size() + 2)));
      entry.clear();
    };
    while (std::getline(in, line)) {
      if (!line.empty() && line[0] == '-' && line.find(':') != std::string::npos) {
        finish();
        entry = line;
      } else {
        entry += "\n" + line;
      }
    }
    finish();
    EXPECT_FALSE(d.entries.empty()) << "exiftool read nothing of " << p;
  }
  return dumps;
}

Dump ExiftoolJSONDump(const std::string& path) {
  Dump d;
  // (Read once per run for the same bytes: the file system's facts, System:*, are then
  // those of the first file of these bytes, which a comparison allows to differ anyway.)
  const std::string text =
      PeerRunOnce({"exiftool", "-j", "-a", "-G1", "-n", "-struct", "-validate", "-all"}, path, true).out;
  EXPECT_TRUE(JSONReader(text).Objects(d)) << "exiftool's JSON of " << path << " does not read:\n" << text;
  EXPECT_FALSE(d.entries.empty()) << "exiftool read nothing of " << path;
  return d;
}

namespace {

uint64_t Fnv64(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

// A peer's reading of a file depends only on the program, its arguments, the file's
// bytes and the extension of its name: the same reading is run once per process, and
// once per test run where SK_PEER_CACHE names a folder (scripts/test makes one per
// run, so nothing read under one run's load outlives it). The cached result keeps the
// exit code and the output, not what went to stderr.
sktest::RunResult PeerRunOnce(std::vector<std::string> argv, const std::string& path, bool exiftoolSession) {
  const std::string bytes = sktest::ReadFile(path);
  std::string ext = fs::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  std::string call;
  for (const std::string& a : argv) call += a + '\0';
  // (The library's hash, built optimised: a loop of our own runs unoptimised here.)
  const std::string_view all(bytes), back = all.substr(all.size() / 2);
  char key[128];
  std::snprintf(key, sizeof key, "%016llx%016zx%016zx-%zu%s", (unsigned long long)Fnv64(call),
                std::hash<std::string_view>()(all), std::hash<std::string_view>()(back), bytes.size(), ext.c_str());
  static std::mutex lock;
  static std::map<std::string, sktest::RunResult> memo;
  {
    std::lock_guard<std::mutex> held(lock);
    auto it = memo.find(key);
    if (it != memo.end()) return it->second;
  }
  const char* folder = getenv("SK_PEER_CACHE");
  const std::string stored = folder && *folder ? std::string(folder) + "/" + key : std::string();
  sktest::RunResult r;
  bool found = false;
  if (!stored.empty() && fs::exists(stored)) {
    const std::string text = sktest::ReadFile(stored);
    const size_t eol = text.find('\n');
    if (eol != std::string::npos) {
      r.exitCode = std::atoi(text.substr(0, eol).c_str());
      r.out = text.substr(eol + 1);
      found = true;
    }
  }
  if (!found) {
    argv.push_back(path);
    if (exiftoolSession) {
      // The process's one exiftool answers: it gives the output, not the exit code.
      r.out = sktest::ExiftoolOutput(std::vector<std::string>(argv.begin() + 1, argv.end()));
      r.exitCode = 0;
    } else {
      r = sktest::Run(argv);
    }
    r.err.clear();
    if (!stored.empty()) {
      // Written whole under a name of its own, then renamed: a reader in another
      // process never sees half of it.
      const std::string work = stored + ".w" + std::to_string(::getpid());
      sktest::WriteFile(work, std::to_string(r.exitCode) + "\n" + r.out);
      std::error_code ec;
      fs::rename(work, stored, ec);
    }
  }
  std::lock_guard<std::mutex> held(lock);
  memo.emplace(key, r);
  return r;
}

}  // namespace

Dump Exiv2Dump(const std::string& path, bool* ok) {
  Dump d;
  const sktest::RunResult r = PeerRunOnce({"timeout", "10", "exiv2", "-q", "-pa"}, path);
  if (ok) *ok = r.exitCode == 0 || r.exitCode == 253;  // 253: read, but no metadata
  // "Key  Type  Count  Value", the blanks folded; a value with line breaks goes on in
  // lines of its own, which stay with its key.
  static const std::regex kKeyLine("^(Exif|Iptc|Xmp)\\.[^ ]+ +[^ ]+ +[0-9]+( |$)");
  auto folded = [](const std::string& line, size_t from) {
    std::string out;
    bool blank = false;
    for (size_t i = line.find_first_not_of(' ', from); i != std::string::npos && i < line.size(); ++i) {
      if (line[i] == ' ') {
        blank = true;
        continue;
      }
      if (blank && !out.empty()) out += ' ';
      blank = false;
      out += line[i];
    }
    return out;
  };
  std::istringstream in(r.out);
  std::string line, key, value;
  bool open = false;
  while (std::getline(in, line)) {
    if (std::regex_search(line, kKeyLine)) {
      if (open) Add(d, key, value);
      const size_t gap = line.find(' ');
      key = line.substr(0, gap);
      value = folded(line, gap);
      open = true;
    } else if (open) {
      value += "\n" + folded(line, 0);
    }
  }
  if (open) Add(d, key, value);
  return d;
}

namespace {

// exiftool shows a binary value as "(Binary data N bytes, use -b option to extract)",
// but after some files of a run (a CRW with a large JpgFromRaw) shows a short one of
// printable bytes as its text: the same N bytes either way, as far as the dump tells.
bool SameBinary(const std::string& a, const std::string& b) {
  const std::string ka = KeyOf(a);
  if (ka != KeyOf(b) || a.size() <= ka.size() + 2 || b.size() <= ka.size() + 2) return false;
  const std::string va = a.substr(ka.size() + 2), vb = b.substr(ka.size() + 2);
  auto sizeShown = [](const std::string& v) -> long {
    static const std::regex shown("^\\(Binary data ([0-9]+) bytes, use -b option to extract\\)$");
    std::smatch m;
    return std::regex_match(v, m, shown) ? std::stol(m[1]) : -1;
  };
  const long na = sizeShown(va), nb = sizeShown(vb);
  return (na >= 0 && nb < 0 && size_t(na) == vb.size()) || (nb >= 0 && na < 0 && size_t(nb) == va.size());
}

}  // namespace

Differences Compare(const Dump& was, const Dump& now) {
  Differences d;
  std::set_difference(was.entries.begin(), was.entries.end(), now.entries.begin(), now.entries.end(),
                      std::back_inserter(d.lost));
  std::set_difference(now.entries.begin(), now.entries.end(), was.entries.begin(), was.entries.end(),
                      std::back_inserter(d.gained));
  for (auto lost = d.lost.begin(); lost != d.lost.end();) {
    auto same = std::find_if(d.gained.begin(), d.gained.end(), [&](const std::string& g) { return SameBinary(*lost, g); });
    if (same == d.gained.end()) {
      ++lost;
      continue;
    }
    d.gained.erase(same);
    lost = d.lost.erase(lost);
  }
  return d;
}

void ExpectOnlyAllowedChanges(const Dump& was, const Dump& now, const std::function<bool(const std::string&)>& allowed) {
  const Differences d = Compare(was, now);
  for (const std::string& e : d.lost) EXPECT_TRUE(allowed(KeyOf(e))) << "changed or lost: " << e;
  for (const std::string& e : d.gained) EXPECT_TRUE(allowed(KeyOf(e))) << "new: " << e;
  for (const std::string& warning : now.warnings)
    if (warning.rfind("-ExifTool:Validate=", 0) != 0) {
      EXPECT_TRUE(was.warnings.count(warning)) << "new warning: " << warning;
    }
}

namespace {

// The TIFF with every directory's Orientation set to 1, or "" when none says
// otherwise: ImageMagick decodes tiled and JPEG-compressed TIFFs through libtiff's
// RGBA reader, which turns the pixels by the tag, and a digest is of the stored
// pixels (the tag is metadata, compared in the dumps).
std::string UprightTIFF(std::string bytes) {
  if (bytes.size() < 8 || !(bytes.compare(0, 4, "II*\0", 4) == 0 || bytes.compare(0, 4, "MM\0*", 4) == 0))
    return std::string();
  const bool little = bytes[0] == 'I';
  auto u16 = [&](size_t at) -> uint32_t {
    const uint32_t a = uint8_t(bytes[at]), b = uint8_t(bytes[at + 1]);
    return little ? a | b << 8 : a << 8 | b;
  };
  auto u32 = [&](size_t at) -> uint32_t { return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2); };
  bool changed = false;
  uint32_t ifd = u32(4);
  for (int hops = 0; ifd != 0 && hops < 64 && size_t(ifd) + 2 <= bytes.size(); ++hops) {
    const uint32_t count = u16(ifd);
    if (size_t(ifd) + 2 + size_t(count) * 12 + 4 > bytes.size()) break;
    for (uint32_t i = 0; i < count; ++i) {
      const size_t e = size_t(ifd) + 2 + size_t(i) * 12;
      if (u16(e) != 0x0112 || u16(e + 2) != 3 || u32(e + 4) != 1 || u16(e + 8) == 1) continue;
      bytes[e + 8] = little ? 1 : 0;
      bytes[e + 9] = little ? 0 : 1;
      changed = true;
    }
    ifd = u32(size_t(ifd) + 2 + size_t(count) * 12);
  }
  return changed ? bytes : std::string();
}

}  // namespace

std::string PixelHash(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (ext == ".tif" || ext == ".tiff") {
    const std::string upright = UprightTIFF(sktest::ReadFile(path));
    if (!upright.empty()) {
      const std::string copy = sktest::MakeTempDir("upright") + "/upright" + ext;
      sktest::WriteFile(copy, upright);
      const sktest::RunResult r = PeerRunOnce({"identify", "-quiet", "-format", "%#"}, copy);
      std::error_code ec;
      fs::remove_all(fs::path(copy).parent_path(), ec);
      return r.exitCode == 0 ? r.out : std::string();
    }
  }
  const sktest::RunResult r = PeerRunOnce({"identify", "-quiet", "-format", "%#"}, path);
  return r.exitCode == 0 ? r.out : std::string();
}

std::string DecoderInput(const std::string& jpeg) {
  std::string out;
  size_t p = 2;
  while (p + 4 <= jpeg.size() && uint8_t(jpeg[p]) == 0xFF) {
    const uint8_t code = uint8_t(jpeg[p + 1]);
    if (code == 0xFF) {
      ++p;
      continue;
    }
    if (code == 0xDA) return out + jpeg.substr(p);
    const size_t size = ((size_t(uint8_t(jpeg[p + 2])) << 8) | uint8_t(jpeg[p + 3])) + 2;
    if (!((code >= 0xE1 && code <= 0xED) || code == 0xEF || code == 0xFE)) {
      std::string segment = jpeg.substr(p, size);
      // JFIF's density is not read by a decoder: a new resolution keeps the pixels.
      if (code == 0xE0 && segment.size() >= 16 && segment.compare(4, 5, std::string("JFIF\0", 5)) == 0)
        segment.replace(11, 5, 5, '\0');
      out += segment;
    }
    p += size;
  }
  return std::string();
}

std::string PixelDigest(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  const std::string bytes = sktest::ReadFile(path);
  if (bytes.size() > 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xD8) {
    const std::string input = DecoderInput(bytes);
    if (!input.empty()) return "jpeg:" + std::to_string(std::hash<std::string>()(input));
  }
  static const std::set<std::string> decoded = {".tif", ".tiff", ".png", ".psd", ".psb", ".gif", ".bmp", ".jpg", ".jpeg"};
  if (decoded.count(ext)) {
    const std::string hash = PixelHash(path);
    if (!hash.empty()) return "pixels:" + hash;
  }
  // Raw sensor data and movies: the embedded images stand for the pixels, each as a
  // decoder reads it (a preview's own metadata may follow the file's).
  std::string digest = "embedded:";
  for (const char* tag : {"-PreviewImage", "-JpgFromRaw", "-ThumbnailImage", "-OtherImage"}) {
    const std::string image = sktest::ExiftoolOutput({"-q", "-b", tag, path});
    const std::string input = DecoderInput(image);
    digest += std::to_string(std::hash<std::string>()(input.empty() ? image : input)) + ",";
  }
  return digest;
}

std::string Degrees(const std::string& value) {
  double part[3] = {}, num = 0, den = 0;
  if (std::sscanf(value.c_str(), "%lf/%lf %lf/%lf", &part[0], &num, &part[1], &den) != 4) return value;
  part[0] /= num;
  part[1] /= den;
  if (std::sscanf(value.c_str(), "%*f/%*f %*f/%*f %lf/%lf", &num, &den) == 2 && den != 0) part[2] = num / den;
  char out[32];
  std::snprintf(out, sizeof out, "%.10g", part[0] + part[1] / 60 + part[2] / 3600);
  return out;
}

std::map<std::string, std::string> Exiv2Values(const std::string& path, const std::vector<std::string>& keys) {
  std::vector<std::string> argv{"timeout", "10", "exiv2", "-q"};
  for (const std::string& k : keys) {
    argv.push_back("-K");
    argv.push_back(k);
  }
  // Key, type and count first: a line that begins so begins a value, any other goes
  // on the value before (one with line breaks).
  argv.insert(argv.end(), {"-Pkycv", path});
  std::map<std::string, std::string> out;
  std::istringstream in(sktest::Run(argv).out);
  static const std::regex kKeyLine("^((Exif|Iptc|Xmp)\\.[^ ]+) +[^ ]+ +[0-9]+( +|$)");
  std::string line, key;
  std::smatch m;
  while (std::getline(in, line)) {
    if (!std::regex_search(line, m, kKeyLine)) {
      if (!key.empty()) out[key] += "\n" + line;
      continue;
    }
    key = m[1].str();
    out[key] = line.substr(size_t(m.length(0)));
  }
  return out;
}

bool AlwaysCompanion(const std::string& key) {
  // exiftool gives the places of embedded images as file offsets: they move with
  // the segments before them (that the images stay valid, the warnings check).
  const bool place = key.size() > 10 && key.compare(key.size() - 10, 10, "ImageStart") == 0;
  return place || key.rfind("System:", 0) == 0 || key == "ExifTool:ExifToolVersion" || key == "File:CurrentIPTCDigest" ||
         key == "Photoshop:IPTCDigest" || key.rfind("XMP-skarda:", 0) == 0;
}

bool ToolkitRewrite(const std::string& key, const Dump& before) {
  const bool hadXMP = std::any_of(before.entries.begin(), before.entries.end(),
                                  [](const std::string& e) { return e.rfind("-XMP-", 0) == 0; });
  return !hadXMP && key == "XMP-x:XMPToolkit";
}

bool ReachableOnceGrown(const std::string& key, const Dump& before) {
  const size_t colon = key.find(':');
  if (colon == std::string::npos) return false;
  const std::string warning = "Bad offset for MakerNotes " + key.substr(colon + 1);
  return std::any_of(before.warnings.begin(), before.warnings.end(), [&](const std::string& w) {
    return w.size() >= warning.size() && w.compare(w.size() - warning.size(), warning.size(), warning) == 0;
  });
}

bool NewBlockCompanion(const std::string& key, const Dump& before) {
  for (const char* group : {"IPTC:", "IPTC2:"})
    for (const char* tag : {"CodedCharacterSet", "ApplicationRecordVersion"})
      if (key == std::string(group) + tag) return true;
  const bool hadPhotoshop = std::any_of(before.entries.begin(), before.entries.end(),
                                        [](const std::string& e) { return e.rfind("-Photoshop:", 0) == 0; });
  return !hadPhotoshop && key.rfind("Photoshop:", 0) == 0;
}

bool Matches(const std::string& pattern, const std::string& key) {
  // Iterative glob with '*' only.
  size_t p = 0, k = 0, star = std::string::npos, mark = 0;
  while (k < key.size()) {
    if (p < pattern.size() && pattern[p] == key[k]) {
      ++p, ++k;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = k;
    } else if (star != std::string::npos) {
      p = star + 1;
      k = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<Dump> ExiftoolJSONDumps(const std::vector<std::string>& paths) {
  // One reading per file, each read once per run for its bytes (the harnesses dump the
  // same camera files again and again).
  std::vector<Dump> dumps;
  for (const std::string& p : paths) dumps.push_back(ExiftoolJSONDump(p));
  return dumps;
}

std::set<std::string> ExiftoolAllWarnings(const std::string& path) {
  std::set<std::string> out;
  std::istringstream in(
      PeerRunOnce({"exiftool", "-args", "-a", "-G1", "-validate", "-ExifTool:Warning", "-ExifTool:Error"}, path, true).out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("-ExifTool:Warning=", 0) == 0 || line.rfind("-ExifTool:Error=", 0) == 0) out.insert(line);
  return out;
}

namespace {

std::vector<int> ValueBytes(const std::string& value) {
  std::istringstream in(value);
  std::string type;
  size_t n = 0;
  if (!(in >> type >> n) || (type != "Undefined" && type != "Byte")) return {};
  std::vector<int> bytes;
  for (int b = 0; bytes.size() <= n && in >> b;) bytes.push_back(b);
  return bytes.size() == n ? bytes : std::vector<int>();
}

size_t IIMRunEnd(const std::vector<int>& b, size_t at) {
  size_t p = at;
  while (p + 5 <= b.size() && b[p] == 0x1C && !(b[p + 3] & 0x80)) p += 5 + size_t((b[p + 3] << 8) | b[p + 4]);
  if (p == at || p > b.size()) return 0;
  while (p < b.size() && b[p] == 0) ++p;
  return p;
}

}  // namespace

bool ValidUTF8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (!n || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n;
  }
  return true;
}

bool ChangedOnlyInsideIIM(const std::string& was, const std::string& now) {
  const std::vector<int> a = ValueBytes(was), b = ValueBytes(now);
  if (a.empty() || a.size() != b.size()) return false;
  size_t first = 0, last = a.size();
  while (first < a.size() && a[first] == b[first]) ++first;
  if (first == a.size()) return false;
  while (a[last - 1] == b[last - 1]) --last;
  for (size_t at = first + 1; at-- > 0 && first - at < 65536;) {
    if (a[at] != 0x1C || b[at] != 0x1C) continue;
    const size_t end = IIMRunEnd(a, at);
    if (end && end == IIMRunEnd(b, at) && end >= last) return true;
  }
  return false;
}

std::string MetadataOnlyJPEG(const std::string& jpeg) {
  std::string out = jpeg.substr(0, 2);
  size_t p = 2;
  while (p + 4 <= jpeg.size() && uint8_t(jpeg[p]) == 0xFF && uint8_t(jpeg[p + 1]) != 0xDA) {
    const uint8_t code = uint8_t(jpeg[p + 1]);
    const size_t n = 2 + ((size_t(uint8_t(jpeg[p + 2])) << 8) | uint8_t(jpeg[p + 3]));
    if ((code >= 0xE0 && code <= 0xEF) || code == 0xFE) out += jpeg.substr(p, n);
    p += n;
  }
  return out + "\xFF\xD9";
}

}  // namespace skfidelity
