// What the peers read of a file before and after a write: exiftool's and exiv2's
// full dumps, held against the fields a write may change, and the pixels.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace skfidelity {

// One peer's dump of a file: "-Key=value" entries (a value over several lines stays
// one entry), exiftool's warnings, and the last value of each key.
struct Dump {
  std::multiset<std::string> entries;
  std::set<std::string> warnings;
  std::map<std::string, std::string> values;
  bool Has(const std::string& key) const { return values.count(key) > 0; }
  std::string Value(const std::string& key) const {
    auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
  }
};

std::string KeyOf(const std::string& entry);

// exiftool -a -G1 -n -args -validate -all, one dump per file.
std::vector<Dump> ExiftoolArgsDumps(const std::vector<std::string>& paths);
// exiftool -j -a -G1 -n -struct -validate: strings unescaped, other values as the
// compact JSON text (a structure or list keeps its order). Read once per process, and
// once per run where SK_PEER_CACHE names a folder, for the same bytes and extension.
Dump ExiftoolJSONDump(const std::string& path);
// exiv2 -pa: "Key=Type Count Value" (blanks folded; the lines of a value with line
// breaks joined by '\n'), under a time limit (two of the damaged files make exiv2
// loop). `ok` false when exiv2 could not read the file.
Dump Exiv2Dump(const std::string& path, bool* ok = nullptr);

// The entries that differ: what `was` has and `now` lacks, and the other way round.
struct Differences {
  std::vector<std::string> lost, gained;
};
Differences Compare(const Dump& was, const Dump& now);

// Every entry that changed, went or came must be allowed, and no warning is new.
void ExpectOnlyAllowedChanges(const Dump& was, const Dump& now, const std::function<bool(const std::string&)>& allowed);

// ImageMagick's digest of the decoded pixels; "" when it cannot decode the file.
std::string PixelHash(const std::string& path);
// What a JPEG decoder reads of the file (every segment but COM and the APPn that only
// carry metadata, and the scans); "" when the markers do not parse.
std::string DecoderInput(const std::string& jpeg);
// A digest of the pixels for any format: the decoder input of a JPEG, ImageMagick's
// digest of the formats it decodes, else the digest of the embedded preview images.
std::string PixelDigest(const std::string& path);

// exiv2's three rationals of a GPS coordinate, in degrees as exiftool -n gives it.
std::string Degrees(const std::string& value);
// exiv2's values of several keys in one run.
std::map<std::string, std::string> Exiv2Values(const std::string& path, const std::vector<std::string>& keys);

// Tags that change with any metadata write: the file's own facts, offsets of embedded
// images, exiftool's digest reading and the program's own XMP properties.
bool AlwaysCompanion(const std::string& key);
// What the XMP toolkit brings to a packet it makes anew: its name.
bool ToolkitRewrite(const std::string& key, const Dump& before);
// A maker-note entry exiftool could not reach until the block grew.
bool ReachableOnceGrown(const std::string& key, const Dump& before);
// What a new or re-encoded IIM block and a new Photoshop segment bring with them.
bool NewBlockCompanion(const std::string& key, const Dump& before);

// "*" in a pattern matches any run of characters.
bool Matches(const std::string& pattern, const std::string& key);

// exiftool's JSON dump as ExiftoolJSONDump gives it, of many files (in the order of
// the paths).
std::vector<Dump> ExiftoolJSONDumps(const std::vector<std::string>& paths);

// Every warning and error exiftool gives for the file ("-ExifTool:Warning=..."): its
// JSON holds only the first of several.
std::set<std::string> ExiftoolAllWarnings(const std::string& path);

// True when the text is well-formed UTF-8.
bool ValidUTF8(const std::string& s);

// A binary value (exiv2's "Undefined N b0 b1 ..." of a maker note, a part of one) of
// the same size whose bytes changed only inside a run of IIM datasets it holds, the
// run in its own place before and after: the copy of the IIM a raw converter keeps in
// its edit data, which exiftool reads (IPTC2) and holds to account.
bool ChangedOnlyInsideIIM(const std::string& was, const std::string& now);

// A JPEG's metadata segments (APPn, COM) before its first scan, between a start and an
// end of image: a file that holds metadata and no picture, as metadata-only test files do.
std::string MetadataOnlyJPEG(const std::string& jpeg);

}  // namespace skfidelity
