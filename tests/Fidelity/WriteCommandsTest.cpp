// Every write command of sktool on a copy of every camera file: exiftool's JSON dump
// and exiv2's dump before and after differ only in what the command's own list lets it
// change, the asked values read back the same in both peers, the pixels stay, and
// the outcome is true: exit 0 means written (or says in words why nothing needed
// writing), a refusal says why in words and changes no byte of the file.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/FidelitySupport.h"
#include "tests/support/HarnessSupport.h"
#include "tests/support/SktoolEach.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using skfidelity::ChangedOnlyInsideIIM;
using skfidelity::ValidUTF8;
using skfidelity::Allowance;
using skfidelity::AllowList;
using skfidelity::Change;
using skfidelity::Dump;
using skfidelity::Matches;
using skfidelity::Outcome;

// Text that no code page but Unicode holds, in a field that takes 32 bytes.
const std::string kText = "Zürich – Ünïcödé 東京";

// ---- The files ----

using skfidelity::Ext;
using skfidelity::IsDamaged;
using skfidelity::IsJPEG;
using skfidelity::IsMovie;
using skfidelity::IsRaw;
using skfidelity::Lower;
std::vector<std::string> AllFiles() { return skfidelity::CameraFiles(); }

bool IsTIFF(const std::string& r) { return Ext(r) == ".tif" || Ext(r) == ".tiff"; }
bool IsPSD(const std::string& r) { return Ext(r) == ".psd" || Ext(r) == ".psb"; }
bool IsPNG(const std::string& r) { return Ext(r) == ".png"; }
// Movies keep their metadata in a sidecar.
bool Photo(const std::string& r) { return IsJPEG(r) || IsTIFF(r) || IsPSD(r) || IsPNG(r) || IsRaw(r) || IsMovie(r); }
bool IsBMP(const std::string& r) { return Ext(r) == ".bmp"; }
bool IsGIF(const std::string& r) { return Ext(r) == ".gif"; }
// The preview's turn and crop: every kind the program shows keeps them, a BMP or a
// GIF in a settings sidecar of its own.
bool TakesItemState(const std::string& r) { return Photo(r) || IsBMP(r) || IsGIF(r); }

// ---- The commands and what each may change ----

struct Named {
  std::string value;
  std::vector<std::string> exiftoolKeys, exiv2Keys;
  // The files whose format keeps the value under these keys (all when not given).
  std::function<bool(const std::string& relative)> where = nullptr;
};

// A command as the harness runs it on a copy: set-up steps before the first dump
// (their changes are not the command's), the write itself, and a check by a second
// process that what it reported is stored.
struct Command {
  std::string name;
  // The files the command writes. Others it refuses in words or says it had nothing
  // to do, and leaves them byte-identical.
  std::function<bool(const std::string& relative)> takes;
  // "{}" stands for one copy (the step runs once for each), "{files}" for all the
  // copies and "{dir}" for their folder (the step runs once).
  std::vector<std::vector<std::string>> setup;
  std::vector<std::string> write;
  std::vector<Named> named;
  // Its written allow-list: the fields it may change beyond the asked ones, each entry
  // with its reason (exiftool and exiv2 keys; "*" for any run of characters).
  AllowList allowed;
  // Where the file held nothing the command changes, it may leave it unchanged.
  std::function<bool(const Dump& exiftoolBefore)> hasWork;
  // A reading by a new process of what the command stored, and the text it must show.
  std::vector<std::string> readBack;
  std::string readBackShows;
  // Further checks on the two dumps.
  std::function<void(const Dump& before, const Dump& after)> check;
  // The set-up is half of the command (Mask before Unmask): the first dump is taken
  // before it.
  bool setupIsPart = false;
  // exiftool's own write of the asked values: a validation warning that this write
  // brings too is the peer's rule about such values, not damage by the command.
  std::vector<std::string> peerWrite = {};
  // The fields of the asked change beyond the named values (exiftool and exiv2 keys),
  // which `check` or the read-back holds to account.
  std::vector<std::string> asked = {};
  // A set-up by exiftool on each copy after the program's own set-up (exiftool's
  // arguments before the file), where the program has no way to make the file.
  std::vector<std::string> peerSetup = {};
  // Made for each copy after the first dumps, before the write: what the write reads
  // beside the copy (a track), never a change of the copy.
  std::function<void(const std::string& copy)> prepare = nullptr;
};

// The command's set-up (not part of it) changed the copies.
bool SetsUp(const Command& c) { return (!c.setup.empty() || !c.peerSetup.empty()) && !c.setupIsPart; }

// exiftool's set-up of the copies (a file it cannot write stays as it was).
void RunPeerSetup(const Command& c, const std::vector<std::string>& paths) {
  if (c.peerSetup.empty()) return;
  for (const std::string& path : paths) {
    std::vector<std::string> args = {"exiftool", "-q", "-q", "-overwrite_original"};
    args.insert(args.end(), c.peerSetup.begin(), c.peerSetup.end());
    args.push_back(path);
    sktest::Run(args);
  }
}

// An IPTC write brings the record's version and character set, and a new Photoshop
// block its resolution resource (but a copyright flag only with a copyright status).
const std::vector<std::string> kIIMCompanions = {
    "IPTC:CodedCharacterSet", "IPTC:ApplicationRecordVersion", "IPTC2:CodedCharacterSet",
    "Iptc.Envelope.CharacterSet", "Iptc.Application2.RecordVersion",
};
// (One entry of the commands that write the IIM, needed when a file of any needs it:
// where the photo had no IIM, the asked field, a crop or colour class in the program's
// settings, a moved date or converted text starts a record.)
Allowance IIMCompanions() {
  return {"an IIM record written anew states its version and character set", kIIMCompanions, nullptr, "IIM companions"};
}

bool HasGroup(const Dump& d, const std::string& prefix) {
  return std::any_of(d.entries.begin(), d.entries.end(), [&](const std::string& e) { return e.rfind("-" + prefix, 0) == 0; });
}

// A value without exiv2's type and count.
std::string ValueOf(const std::string& key, const std::string& value) {
  if (key.find(':') != std::string::npos) return value;
  const size_t a = value.find(' '), b = a == std::string::npos ? a : value.find(' ', a + 1);
  std::string v = b == std::string::npos ? std::string() : value.substr(b + 1);
  const std::string lang = "lang=\"x-default\" ";
  if (v.rfind(lang, 0) == 0) v = v.substr(lang.size());
  return v;
}

// A value the program copied from the file's own IIM into a new XMP packet (or the
// other way round): the same text under the other standard's name.
bool Mirrors(const std::string& entry, const Dump& before, const Dump& after) {
  const std::string key = skfidelity::KeyOf(entry);
  const std::string value = entry.substr(std::min(entry.size(), key.size() + 2));
  if (value.empty()) return false;
  const bool xmp = key.rfind("XMP-", 0) == 0 || key.rfind("Xmp.", 0) == 0;
  const bool iim = key.rfind("IPTC", 0) == 0 || key.rfind("Iptc.", 0) == 0;
  if (!xmp && !iim) return false;
  const std::string bare = ValueOf(key, value);
  for (const Dump* d : {&before, &after})
    for (const auto& [k, v] : d->values) {
      const bool other = xmp ? (k.rfind("IPTC", 0) == 0 || k.rfind("Iptc.", 0) == 0)
                             : (k.rfind("XMP-", 0) == 0 || k.rfind("Xmp.", 0) == 0);
      const std::string w = ValueOf(k, v);
      if (other && !w.empty() && (w == bare || "[\"" + w + "\"]" == bare || w == "[\"" + bare + "\"]")) return true;
    }
  return false;
}

const Named kCity = {kText, {"IPTC:City", "XMP-photoshop:City"}, {"Iptc.Application2.City", "Xmp.photoshop.City"}};
const Named kHeadline = {kText, {"IPTC:Headline", "XMP-photoshop:Headline"},
                         {"Iptc.Application2.Headline", "Xmp.photoshop.Headline"}};

// The IPTC writers take what the program's IPTC save takes.
bool TakesIPTC(const std::string& r) { return Photo(r) && !IsDamaged(r); }

// The asked field in the IIM (both of exiftool's groups) and exiv2's name of it.
std::vector<std::string> IIMFields(const std::vector<std::string>& fields) {
  std::vector<std::string> a;
  for (const std::string& f : fields) {
    a.push_back("IPTC:" + f);
    a.push_back("IPTC2:" + f);
    a.push_back("Iptc.Application2." + f);
  }
  return a;
}

// The items of exiftool's JSON value of a list (["a","b"], JSON-escaped), or the one value.
std::vector<std::string> ListItems(const std::string& value) {
  if (value.size() < 2 || value.front() != '[' || value.back() != ']') {
    if (value.empty()) return {};
    return {value};
  }
  std::vector<std::string> items;
  std::string item;
  bool inside = false;
  for (size_t i = 1; i + 1 < value.size(); ++i) {
    const char ch = value[i];
    if (!inside) {
      if (ch == '"') inside = true;
      continue;
    }
    if (ch == '\\' && i + 2 < value.size()) {
      const char e = value[++i];
      item += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
    } else if (ch == '"') {
      items.push_back(item);
      item.clear();
      inside = false;
    } else {
      item += ch;
    }
  }
  return items;
}

// Seconds since the epoch of an EXIF-style date ("YYYY:MM:DD HH:MM:SS"); -1 if none.
long long DateSeconds(const std::string& v) {
  std::tm t{};
  if (std::sscanf(v.c_str(), "%d:%d:%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                  &t.tm_sec) != 6 &&
      std::sscanf(v.c_str(), "%d-%d-%dT%d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                  &t.tm_sec) != 6)
    return -1;
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  return static_cast<long long>(timegm(&t));
}

bool IsDateKey(const std::string& key) {
  if (key.rfind("System:", 0) == 0 || key.rfind("File:", 0) == 0) return false;
  const std::string tag = Lower(key.substr(key.find_last_of(":.") + 1));
  return tag.find("date") != std::string::npos || tag.find("time") != std::string::npos;
}

// A new Photoshop block brings its resolution resource, with the file's resolution.
bool NewPhotoshopResolution(const std::string& entry, const Dump& before) {
  const std::string key = skfidelity::KeyOf(entry);
  if (HasGroup(before, "Photoshop:")) return false;
  return key == "Photoshop:XResolution" || key == "Photoshop:YResolution" || key == "Photoshop:DisplayedUnitsX" ||
         key == "Photoshop:DisplayedUnitsY";
}

// The digits of a date and time ("2008:07:01 17:27:03" -> "20080701172703").
std::string Digits(const std::string& v) {
  std::string d;
  for (char ch : v)
    if (std::isdigit(static_cast<unsigned char>(ch))) d += ch;
  return d;
}

// A date the program copied from another date the file states (the IIM's date
// created from the EXIF capture date): never one it made up.
bool MirrorsDate(const std::string& entry, const Dump& before) {
  const std::string key = skfidelity::KeyOf(entry);
  if (!IsDateKey(key)) return false;
  const std::string digits = Digits(ValueOf(key, entry.substr(std::min(entry.size(), key.size() + 2))));
  if (digits.size() < 6) return false;
  for (const auto& [k, v] : before.values)
    if (IsDateKey(k) && Digits(ValueOf(k, v)).find(digits.substr(0, std::min<size_t>(digits.size(), 14))) != std::string::npos)
      return true;
  return false;
}

// An IIM text of exiv2's dump converted as asked: the old bytes of the same key read as
// CP1252 (a value gone is the old one, whose converted text is in the file now).
// With `toCP1252`, the other way: the new bytes read as CP1252 are the old text.
bool ReadAsCP1252(const Change& c, bool toCP1252 = false) {
  if (c.peer != "exiv2") return false;
  const Dump& from = c.lost ? *c.after : *c.before;
  auto bare = [](const std::string& v) { return ValueOf("Iptc.", v); };
  const std::string prefix = "-" + c.key + "=";
  for (auto it = from.entries.lower_bound(prefix); it != from.entries.end() && it->rfind(prefix, 0) == 0; ++it) {
    std::string old = bare(it->substr(prefix.size())), now = bare(c.value);
    if (c.lost) std::swap(old, now);
    if (toCP1252 ? skfidelity::FromCP1252(now) == old : skfidelity::FromCP1252(old) == now) return true;
  }
  return false;
}

// Undeclared IIM text in CP1252 that other code pages lack: the euro sign and curly quotes.
const std::string kCP1252Text = "Größe – 1€ „Zitat“ ‘x’";

// A track of one fix (47.5 -8.25, 12.5 m) at the camera time the program reads of the
// copy, as UTC, beside it ("COPY.gpx"); a copy of no camera time gets a fix it cannot
// match.
void TrackOnCameraTime(const std::string& copy) {
  const std::string info = sktest::Run({sktest::SktoolPath(), "info", copy}).out;
  std::smatch m;
  std::string when = "2000-01-01T00:00:00";
  static const std::regex capture(" capture=([0-9]{4}-[0-9]{2}-[0-9]{2})(T[0-9]{2}:[0-9]{2}:[0-9]{2})?");
  if (std::regex_search(info, m, capture)) when = m[1].str() + (m[2].matched ? m[2].str() : std::string("T00:00:00"));
  sktest::WriteFile(copy + ".gpx",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
                    "<trk><trkseg><trkpt lat=\"47.5\" lon=\"-8.25\"><ele>12.5</ele><time>" +
                        when + "Z</time></trkpt></trkseg></trk></gpx>\n");
}

std::vector<Command> Commands() {
  std::vector<Command> c;
  // IPTC Info's OK, the Stationery Pad's Apply and the JPEG writer: the asked field,
  // in the IIM and its XMP copy.
  const AllowList cityAllowed = {IIMCompanions()};
  c.push_back({"jpeg-write-iptc", [](const std::string& r) { return IsJPEG(r) && !IsDamaged(r); }, {},
               {"jpeg-write-iptc", "{}", "city=" + kText}, {kCity}, cityAllowed, nullptr, {}, "", nullptr});
  c.push_back({"iptc-info-ok", TakesIPTC, {}, {"iptc-info", "{}", "--edit", "City=" + kText, "--press", "ok"},
               {kCity}, cityAllowed, nullptr, {}, "", nullptr});
  const AllowList headlineAllowed = {IIMCompanions()};
  c.push_back({"stationery-apply", TakesIPTC, {{"stationery", "set", "Headline=" + kText}},
               {"stationery", "apply", "{files}", "--answer", "yes"}, {kHeadline}, headlineAllowed, nullptr, {}, "", nullptr});
  // Keywords: added to the file's own; the peers list them all.
  c.push_back({"keywords-apply", TakesIPTC, {}, {"keywords-apply", "--add", kText, "{files}"}, {},
               {IIMCompanions()},
               nullptr, {}, "", [](const Dump& before, const Dump& after) {
                 // Added to: every keyword the file had, in the IIM or the XMP, is still
                 // an item of its own in both (which the write makes equal), beside the
                 // new one. A raw file or a movie keeps the XMP copy only, in its sidecar.
                 std::vector<std::string> had = ListItems(before.Value("IPTC:Keywords"));
                 const size_t fromIIM = had.size();
                 for (const std::string& k : ListItems(before.Value("XMP-dc:Subject"))) had.push_back(k);
                 had.push_back(kText);
                 // An undeclared IIM keyword now declared UTF-8 is the same words in their
                 // own encoding (exiftool read the old bytes as CP1252).
                 const bool undeclared = !before.Has("IPTC:CodedCharacterSet");
                 std::vector<const char*> keys = {"XMP-dc:Subject"};
                 if (after.Has("IPTC:Keywords")) keys.push_back("IPTC:Keywords");
                 for (const char* key : keys) {
                   const std::vector<std::string> now = ListItems(after.Value(key));
                   const bool iim = std::string(key).rfind("IPTC", 0) == 0;
                   for (size_t i = 0; i < had.size(); ++i)
                     if (const std::string& k = had[i]; !k.empty()) {
                       const bool recoded = i < fromIIM && undeclared && std::any_of(now.begin(), now.end(), [&](const std::string& n) {
                         return skfidelity::SameWordsRecoded(k, n, true);
                       });
                       // Where the XMP holds the whole keyword, the IIM copy is cut to the
                       // 64 bytes IIM allows.
                       const bool cut = iim && k.size() > 64 && std::any_of(now.begin(), now.end(), [&](const std::string& n) {
                         return !n.empty() && n.size() <= 64 && k.rfind(n, 0) == 0;
                       });
                       EXPECT_TRUE(cut || recoded || std::find(now.begin(), now.end(), k) != now.end())
                           << "keyword lost from " << key << ": " << k << " (before: IIM " << before.Value("IPTC:Keywords")
                           << ", XMP " << before.Value("XMP-dc:Subject") << "; after: " << after.Value(key) << ")";
                     }
                 }
               }});
  c.back().asked = IIMFields({"Keywords"});
  c.back().asked.insert(c.back().asked.end(), {"XMP-dc:Subject", "Xmp.dc.subject"});
  // Find and Replace over a headline the set-up wrote.
  // (The headline is applied to each copy alone: an apply over the group stops at
  // the first photo it must refuse and leaves the rest without it.)
  c.push_back({"find-replace", TakesIPTC, {{"stationery", "set", "Headline=Alpha Beta"}, {"stationery", "apply", "{}", "--answer", "yes"}},
               {"find-replace", "{dir}", "--find", "Alpha", "--replace", kText}, {},
               headlineAllowed,
               // Only a photo the set-up could give the headline has it to replace.
               [](const Dump& d) {
                 return d.Value("XMP-photoshop:Headline").find("Alpha") != std::string::npos ||
                        d.Value("IPTC:Headline").find("Alpha") != std::string::npos;
               },
               {}, "", [](const Dump&, const Dump& after) {
                 if (after.Has("IPTC:Headline")) {
                   EXPECT_EQ(after.Value("IPTC:Headline"), kText + " Beta");
                 }
                 EXPECT_EQ(after.Value("XMP-photoshop:Headline"), kText + " Beta");
               }});
  c.back().asked = IIMFields({"Headline"});
  c.back().asked.insert(c.back().asked.end(), {"XMP-photoshop:Headline", "Xmp.photoshop.Headline"});
  // GPS: the position, and what a GPS directory brings with it.
  const AllowList gpsAllowed = {
      // (A version added beside another directory's, none changed or gone: a damaged
      // IFD0 whose GPS directory could not be read gets one anew.)
      {"a GPS directory made anew states its version", {"GPS:GPSVersionID", "Exif.GPSInfo.GPSVersionID"},
       [](const Change& c) {
         return !c.lost && std::none_of(c.all->lost.begin(), c.all->lost.end(), [&](const std::string& e) {
           return skfidelity::KeyOf(e) == c.key;
         });
       }},
      {"the position's copy in the XMP, where the program keeps it (a PNG, a raw file's sidecar)",
       {"XMP-exif:GPSLatitude", "XMP-exif:GPSLongitude", "Xmp.exif.GPSLatitude", "Xmp.exif.GPSLongitude"}},
      {"exiftool's position derived from the asked fields", {"Composite:GPSLatitude", "Composite:GPSLongitude"}},
  };
  // A file with EXIF gets the position there; a PNG (and a raw file's sidecar) in XMP.
  auto exifGPS = [](const std::string& r) { return IsJPEG(r) || IsTIFF(r); };
  const std::vector<Named> position = {
      {"47.5 -8.25", {"Composite:GPSPosition"}, {}},
      {"47.5", {"GPS:GPSLatitude"}, {"Exif.GPSInfo.GPSLatitude"}, exifGPS},
      {"N", {"GPS:GPSLatitudeRef"}, {"Exif.GPSInfo.GPSLatitudeRef"}, exifGPS},
      {"8.25", {"GPS:GPSLongitude"}, {"Exif.GPSInfo.GPSLongitude"}, exifGPS},
      {"W", {"GPS:GPSLongitudeRef"}, {"Exif.GPSInfo.GPSLongitudeRef"}, exifGPS},
  };
  auto takesGPS = [](const std::string& r) { return (IsJPEG(r) || IsTIFF(r) || IsRaw(r) || IsPNG(r)) && !IsDamaged(r); };
  const std::vector<std::string> peerGPS = {"-GPSLatitude=47.5", "-GPSLatitudeRef=N", "-GPSLongitude=8.25",
                                            "-GPSLongitudeRef=W"};
  c.push_back({"set-gps", takesGPS, {}, {"set-gps", "{}", "47.5", "-8.25"}, position, gpsAllowed, nullptr, {}, "",
               nullptr, false, peerGPS});
  c.push_back({"gps-apply", takesGPS, {}, {"gps-apply", "{dir}", "--lat", "47.5", "--lon", "-8.25"}, position,
               gpsAllowed, nullptr, {}, "", nullptr, false, peerGPS});
  // Import from a track of one fix on the photo's camera time: the fix's position,
  // altitude, time and speed, in the EXIF and in the XMP that holds GPS.
  std::vector<Named> fix = position;
  fix.push_back({"12.5", {"GPS:GPSAltitude"}, {}, exifGPS});
  c.push_back({"gps-import", takesGPS, {}, {"gps-import", "{}", "{}.gpx", "--hours", "0", "--overwrite"}, fix,
               gpsAllowed, nullptr, {}, "", nullptr, false, peerGPS});
  for (const char* tag : {"GPSAltitude", "GPSAltitudeRef", "GPSTimeStamp", "GPSDateStamp", "GPSSpeed", "GPSSpeedRef"})
    c.back().asked.insert(c.back().asked.end(), {std::string("GPS:") + tag, std::string("Exif.GPSInfo.") + tag});
  for (const char* tag : {"GPSAltitude", "GPSAltitudeRef", "GPSSpeed", "GPSSpeedRef"})
    c.back().asked.insert(c.back().asked.end(), {std::string("XMP-exif:") + tag, std::string("Xmp.exif.") + tag});
  c.back().asked.insert(c.back().asked.end(), {"XMP-exif:GPSDateTime", "Xmp.exif.GPSTimeStamp"});
  c.back().prepare = TrackOnCameraTime;
  // An IFD0 text, where the file has the entry.
  c.push_back({"exif-set-text", [](const std::string& r) { return IsJPEG(r) && !IsDamaged(r); }, {},
               {"exif-set-text", "{}", "Artist", "Jane Doe"}, {{"Jane Doe", {"IFD0:Artist"}, {"Exif.Image.Artist"}}},
               {}, [](const Dump& d) { return d.Has("IFD0:Artist"); }, {}, "", nullptr});
  // The preview's and grid's settings of a photo: stored where a new process reads them.
  c.push_back({"item-state-rotation", TakesItemState, {}, {"item-state", "{files}", "--set-rotation", "1"}, {}, {}, nullptr,
               {"item-state", "{files}"}, "rotation: 1", nullptr});
  // (The turn is stored as the photo's orientation, which the read-back holds to account.)
  c.back().asked = {"*:Orientation", "Exif.*.Orientation", "XMP-tiff:Orientation", "Xmp.tiff.Orientation"};
  // The crop is the asked change (the read-back holds it to account); the program keeps
  // it in its settings in the IIM too, which may start a record.
  const std::vector<std::string> crop = {"XMP-crs:Crop*", "XMP-crs:HasCrop", "XMP-crs:HasSettings",
                                         "XMP-crs:AlreadyApplied", "Xmp.crs.Crop*", "Xmp.crs.HasCrop",
                                         "Xmp.crs.HasSettings", "Xmp.crs.AlreadyApplied"};
  const AllowList cropAllowed = {IIMCompanions()};
  c.push_back({"item-state-crop", TakesItemState, {}, {"item-state", "{files}", "--set-crop", "0.1,0.1,0.9,0.9,0"}, {},
               cropAllowed, nullptr, {"item-state", "{files}"}, "crop: 0.1,0.1,0.9,0.9,0", nullptr});
  c.back().asked = crop;
  c.push_back({"remove-crops", TakesItemState, {{"item-state", "{files}", "--set-crop", "0.1,0.1,0.9,0.9,0"}},
               {"remove-crops", "{files}"}, {}, cropAllowed, nullptr, {"item-state", "{files}"}, "crop: 0,0,1,1,0", nullptr});
  c.back().asked = crop;
  // Batch tools.
  const std::vector<std::string> resolution = {
      "IFD0:XResolution", "IFD0:YResolution", "IFD0:ResolutionUnit", "JFIF:XResolution", "JFIF:YResolution",
      "JFIF:ResolutionUnit", "Photoshop:XResolution", "Photoshop:YResolution", "Photoshop:DisplayedUnitsX",
      "Photoshop:DisplayedUnitsY", "XMP-tiff:XResolution", "XMP-tiff:YResolution", "XMP-tiff:ResolutionUnit",
      "Exif.Image.XResolution", "Exif.Image.YResolution", "Exif.Image.ResolutionUnit", "Xmp.tiff.XResolution",
      "Xmp.tiff.YResolution", "Xmp.tiff.ResolutionUnit"};
  c.push_back({"batch-set-dpi", [](const std::string& r) { return (IsJPEG(r) || IsTIFF(r) || IsPSD(r) || IsRaw(r)) && !IsDamaged(r); },
               {}, {"batch", "set-dpi", "--res", "300", "{files}"}, {},
               {},
               // A file whose every resolution already reads 300 per inch needs nothing.
               [](const Dump& d) {
                 struct Fields {
                   const char *x, *y, *unit, *inch;
                 };
                 bool any = false;
                 for (const Fields& f : {Fields{"IFD0:XResolution", "IFD0:YResolution", "IFD0:ResolutionUnit", "2"},
                                         Fields{"JFIF:XResolution", "JFIF:YResolution", "JFIF:ResolutionUnit", "1"},
                                         Fields{"Photoshop:XResolution", "Photoshop:YResolution",
                                                "Photoshop:DisplayedUnitsX", "1"}}) {
                   if (!d.Has(f.x)) continue;
                   any = true;
                   if (d.Value(f.x) != "300" || d.Value(f.y) != "300" || d.Value(f.unit) != f.inch) return true;
                 }
                 return !any;
               },
               {}, "",
               [](const Dump&, const Dump& after) {
                 for (const char* k : {"IFD0:XResolution", "JFIF:XResolution", "Photoshop:XResolution"})
                   if (after.Has(k)) {
                     EXPECT_EQ(after.Value(k), "300") << k;
                   }
               }});
  c.back().asked = resolution;
  c.push_back({"batch-embed-icc", [](const std::string& r) { return IsJPEG(r) && !IsDamaged(r); }, {},
               {"batch", "embed-icc", "--builtin", "2", "{files}"}, {},
               {},
               [](const Dump& d) { return !HasGroup(d, "ICC"); }, {}, "",
               [](const Dump&, const Dump& after) { EXPECT_TRUE(HasGroup(after, "ICC")) << "no profile embedded"; }});
  c.back().asked = {"ICC_Profile:*", "ICC-header:*", "ICC-meas:*", "ICC-view:*", "ICC-chrm:*", "ICC-clrt:*",
                    "Exif.Image.InterColorProfile"};
  // The rating and the class, wherever the program states them, are the asked change.
  const std::vector<std::string> ratingFields = {"XMP-xmp:Rating", "Xmp.xmp.Rating", "XMP-xmp:Label",
                                                 "Xmp.xmp.Label", "XMP-photoshop:Urgency", "Xmp.photoshop.Urgency",
                                                 "IPTC:Urgency", "Iptc.Application2.Urgency",
                                                 "XMP-microsoft:RatingPercent", "IFD0:Rating", "IFD0:RatingPercent",
                                                 "Exif.Image.Rating", "Exif.Image.RatingPercent"};
  const AllowList ratingAllowed = {IIMCompanions()};
  auto rated = [](const Dump& d) {
    for (const char* k : {"XMP-xmp:Rating", "IFD0:Rating"})
      if (d.Has(k) && d.Value(k) != "0") return true;
    return false;
  };
  c.push_back({"batch-remap-rating", Photo, {}, {"batch", "remap-rating", "--map", "012345", "--keep-rating", "{files}"},
               {}, ratingAllowed, rated, {}, "", nullptr});
  c.back().asked = ratingFields;
  c.push_back({"batch-remap-class", Photo, {}, {"batch", "remap-class", "--map", "012345012", "--keep-class", "{files}"},
               {}, ratingAllowed, [](const Dump& d) { return d.Has("XMP-xmp:Label") || d.Has("XMP-photoshop:Urgency"); },
               {}, "", nullptr});
  c.back().asked = ratingFields;
  // Capture times one hour on: every date that says when the photo was taken moves by
  // exactly that, and keeps its distance to the others.
  c.push_back({"batch-adjust-times", [](const std::string& r) { return (IsJPEG(r) || IsTIFF(r) || IsPSD(r) || IsRaw(r)) && !IsDamaged(r); },
               {}, {"batch", "adjust-times", "--hours", "1", "--iptc", "{files}"}, {},
               {IIMCompanions()},
               [](const Dump& d) { return d.Has("ExifIFD:DateTimeOriginal") || d.Has("ExifIFD:CreateDate"); }, {}, "",
               nullptr});
  // Every date that says when the photo was taken, which `check` holds to one hour on.
  c.back().asked = {"ExifIFD:DateTimeOriginal", "ExifIFD:CreateDate", "IFD0:ModifyDate", "Exif.Image.DateTime", "IFD1:ModifyDate", "Exif.Thumbnail.DateTime",
                "XMP-xmp:ModifyDate", "Xmp.xmp.ModifyDate", "IFD0:DateTimeOriginal", "Exif.Image.DateTimeOriginal", "IFD0:CreateDate",
                "Composite:SubSecCreateDate", "Composite:DateTimeCreated", "Composite:DigitalCreationDateTime",
                "XMP-exif:DateTimeOriginal", "XMP-xmp:CreateDate", "XMP-photoshop:DateCreated", "IPTC:DateCreated",
                "IPTC:TimeCreated", "IPTC:DigitalCreationDate", "IPTC:DigitalCreationTime", "Exif.Photo.DateTimeOriginal",
                "Exif.Photo.DateTimeDigitized", "Xmp.exif.DateTimeOriginal", "Xmp.xmp.CreateDate",
                "Xmp.photoshop.DateCreated", "Iptc.Application2.DateCreated", "Iptc.Application2.TimeCreated",
                "Iptc.Application2.DigitizationDate", "Iptc.Application2.DigitizationTime"};
  c.back().check = [](const Dump& before, const Dump& after) {
                 for (const auto& [key, value] : after.values)
                   if (IsDateKey(key) && before.Has(key) && before.Value(key) != value) {
                     const long long was = DateSeconds(before.Value(key)), now = DateSeconds(value);
                     if (was >= 0 && now >= 0) {
                       EXPECT_EQ(now - was, 3600) << key << ": " << before.Value(key) << " -> " << value;
                     }
                   }
                 for (const char* k : {"ExifIFD:DateTimeOriginal", "ExifIFD:CreateDate", "XMP-exif:DateTimeOriginal",
                                       "XMP-xmp:CreateDate", "XMP-photoshop:DateCreated"})
                   if (before.Has(k) && DateSeconds(before.Value(k)) >= 0) {
                     EXPECT_EQ(DateSeconds(after.Value(k)) - DateSeconds(before.Value(k)), 3600) << k << " did not move";
                   }
               };
  // The TIFF image description and artist: only those entries go.
  c.push_back({"batch-delete-description", Photo, {}, {"batch", "delete-metadata", "--desc", "--artist", "{files}"}, {},
               {}, [](const Dump& d) { return d.Has("IFD0:ImageDescription") || d.Has("IFD0:Artist"); }, {}, "",
               [](const Dump&, const Dump& after) {
                 EXPECT_FALSE(after.Has("IFD0:ImageDescription"));
                 EXPECT_FALSE(after.Has("IFD0:Artist"));
               }});
  c.back().asked = {"IFD0:ImageDescription", "IFD0:Artist", "Exif.Image.ImageDescription", "Exif.Image.Artist"};
  // Mask then Unmask: what was hidden comes back as it was.
  c.push_back({"batch-mask-unmask", Photo, {{"batch", "mask", "--exif", "--iptc", "--xmp", "--icc", "{files}"}},
               {"batch", "unmask", "--exif", "--iptc", "--xmp", "--icc", "{files}"}, {}, {},
               [](const Dump& d) { return HasGroup(d, "XMP") || HasGroup(d, "IPTC") || HasGroup(d, "ICC") ||
                                          HasGroup(d, "IFD0") || HasGroup(d, "ExifIFD"); },
               {}, "", nullptr, true});
  // Update IPTC/XMP: the IIM and XMP copies of the same fields agree. The asked change
  // is each copy made the value of the other (the base list's copied values).
  c.push_back({"batch-update-iptc-xmp", TakesIPTC, {}, {"batch", "update-iptc-xmp", "{files}"}, {},
               {IIMCompanions()}, nullptr, {}, "", nullptr});
  // Converting the IIM text from Latin-1 to UTF-8: the text fields and the mark.
  c.push_back({"iptc-convert", TakesIPTC, {}, {"iptc-convert", "--from", "CP1252", "--to", "UTF-8", "{files}"}, {},
               {IIMCompanions(),
                {"the converted text is the old bytes read as CP1252, as asked", {"Iptc.Application2.*"},
                 [](const Change& c) { return ReadAsCP1252(c); }}},
               [](const Dump& d) { return HasGroup(d, "IPTC"); }, {}, "", nullptr});
  // Both directions over a caption exiftool stored in CP1252 without a mark (or in
  // UTF-8 with one): the words read the same after, now in the other encoding.
  auto captionKept = [](const Dump& before, const Dump& after) {
    if (before.Value("IPTC:Caption-Abstract") != kCP1252Text) return;
    EXPECT_EQ(after.Value("IPTC:Caption-Abstract"), kCP1252Text);
  };
  c.push_back({"iptc-convert-from-cp1252", TakesIPTC, {}, {"iptc-convert", "--from", "CP1252", "--to", "UTF-8", "{files}"},
               {},
               {IIMCompanions(),
                {"the converted text is the old bytes read as CP1252, as asked", {"Iptc.Application2.*"},
                 [](const Change& c) { return ReadAsCP1252(c); }}},
               [](const Dump& d) { return HasGroup(d, "IPTC"); }, {}, "", captionKept});
  c.back().peerSetup = {"-charset", "iptc=cp1252", "-IPTC:CodedCharacterSet=", "-IPTC:Caption-Abstract=" + kCP1252Text};
  c.back().check = [captionKept](const Dump& before, const Dump& after) {
    captionKept(before, after);
    if (before.Value("IPTC:Caption-Abstract") == kCP1252Text) {
      EXPECT_NE(after.Value("IPTC:CodedCharacterSet").find("%G"), std::string::npos) << "not declared UTF-8";
    }
  };
  c.push_back({"iptc-convert-to-cp1252", TakesIPTC, {}, {"iptc-convert", "--from", "UTF-8", "--to", "CP1252", "{files}"},
               {},
               {{"the text written in CP1252 drops the mark that said UTF-8, as asked",
                 {"IPTC:CodedCharacterSet", "IPTC2:CodedCharacterSet", "Iptc.Envelope.CharacterSet"},
                 [](const Change& c) { return c.lost; }},
                {"the converted text is the old text in CP1252 bytes, as asked", {"Iptc.Application2.*"},
                 [](const Change& c) { return ReadAsCP1252(c, true); }}},
               [](const Dump& d) { return HasGroup(d, "IPTC"); }, {}, "", captionKept});
  // (The headline too, so that no older undeclared text stands under the new mark.)
  c.back().peerSetup = {"-charset", "iptc=UTF8", "-IPTC:CodedCharacterSet=UTF8", "-IPTC:Caption-Abstract=" + kCP1252Text,
                        "-IPTC:Headline=" + kCP1252Text};
  return c;
}

// ---- Running one command on one file ----

bool PerCopy(const std::vector<std::string>& argv) { return std::find(argv.begin(), argv.end(), "{}") != argv.end(); }

std::vector<std::string> Expand(const std::vector<std::string>& argv, const std::vector<std::string>& copies,
                                const std::string& copy) {
  std::vector<std::string> out{sktest::SktoolPath()};
  for (const std::string& a : argv) {
    if (a == "{}") out.push_back(copy);
    else if (a == "{}.gpx") out.push_back(copy + ".gpx");
    else if (a == "{files}") out.insert(out.end(), copies.begin(), copies.end());
    else if (a == "{dir}") out.push_back(fs::path(copies.front()).parent_path().string());
    else out.push_back(a);
  }
  return out;
}

// A step over the copies: once for all (the same result for each), or once for each.
std::map<std::string, sktest::RunResult> RunStep(const std::vector<std::string>& argv,
                                                 const std::vector<std::string>& copies) {
  std::map<std::string, sktest::RunResult> results;
  if (!PerCopy(argv)) {
    const sktest::RunResult r = sktest::Run(Expand(argv, copies, ""));
    for (const std::string& copy : copies) results[copy] = r;
  } else {
    // One command for each copy, all in one sktool process.
    std::vector<std::vector<std::string>> each;
    for (const std::string& copy : copies) {
      each.push_back(Expand(argv, copies, copy));
      each.back().erase(each.back().begin());
    }
    const std::vector<sktest::RunResult> answers = sktest::RunSktoolEach(each);
    for (size_t k = 0; k < copies.size(); ++k) results[copies[k]] = answers[k];
  }
  return results;
}

std::string Said(const sktest::RunResult& r) { return r.out + r.err; }

// The line of a report that names the photo ("" when none does).
std::string LineNaming(const std::string& said, const std::string& name) {
  std::istringstream lines(said);
  for (std::string line; std::getline(lines, line);)
    if (line.find(name) != std::string::npos) return line;
  return std::string();
}

// Words that say nothing needed writing (not that it could not be written).
bool SaysNothingNeeded(const std::string& text) {
  const std::string t = Lower(text);
  for (const char* w : {"already", "nothing to change", "nothing needed", "no change"})
    if (t.find(w) != std::string::npos) return true;
  return false;
}

// A group's report of how many photos it changed ("in 6 photos", "2 of 6 photos").
bool CountsWhatItDid(const std::string& said) {
  static const std::regex count("\\b[0-9]+ (of [0-9]+ )?photos?\\b");
  return std::regex_search(said, count);
}

// Words that say why nothing was written (a bare status number does not).
bool SaysWhy(const std::string& text) {
  const std::string t = Lower(text);
  for (const char* w : {"unchanged", "nothing", "no ", "none", "not ", "skipp", "cannot", "can't", "refus", "fail",
                        "error", "unsupported", "does not", "doesn't", "only ", "left alone"})
    if (t.find(w) != std::string::npos) return true;
  return false;
}

// The XMP sidecars of a copy: files of its stem with the extension .xmp, any case
// (an .xmp file given as the copy is no sidecar of itself).
std::set<std::string> SidecarsOf(const std::string& copy) {
  std::set<std::string> s;
  const std::string stem = fs::path(copy).stem().string();
  for (const auto& e : fs::directory_iterator(fs::path(copy).parent_path()))
    // (An XMP sidecar, or the settings sidecar of a kind without metadata of its own.)
    if ((Lower(e.path().extension().string()) == ".xmp" || Lower(e.path().extension().string()) == ".xip") &&
        e.path().stem().string() == stem &&
        e.path().filename() != fs::path(copy).filename())
      s.insert(e.path().string());
  return s;
}

// The asked change: a named value's keys (the IIM's in either of exiftool's groups) and
// the command's further asked fields.
bool Asked(const Command& c, const std::string& key) {
  for (const Named& n : c.named)
    for (const auto* keys : {&n.exiftoolKeys, &n.exiv2Keys})
      for (const std::string& k : *keys)
        if (k == key || ("IPTC2" + k.substr(std::min<size_t>(4, k.size()))) == key) return true;
  return std::any_of(c.asked.begin(), c.asked.end(), [&](const std::string& p) { return Matches(p, key); });
}

// What every metadata write may change, each with its reason.
const AllowList& EveryWrite() {
  static const AllowList k = [] {
    AllowList list = {
      {"the file's own facts (name, size, dates, permissions)",
       {"System:*"}},
      {"the digests exiftool and the Photoshop block keep of the IIM, which follow any IIM write",
       {"File:CurrentIPTCDigest", "Photoshop:IPTCDigest"}},
      {"the program's own XMP properties", {"XMP-skarda:*", "Xmp.skarda.*"}},
      {"the program's own image settings in the IIM", {"IPTC:Prefs"}},
      {"a PNG's chunk of the program's own image settings", {"PNG:XMLcomvantrellxip"}},
      {"derived by exiftool from the tags it reads: their change shows in those tags", {"Composite:*"}},
      {"containers whose content the peers list field by field",
       {"Exif.Image.XMLPacket", "Exif.Image.IPTCNAA", "Exif.Image.ImageResources"}},
      {"exiv2 shows an embedded preview whole: its own metadata may follow the file's (the pixel digest holds the main image)",
       {"Exif.*.PreviewImage"}},
      {"a value the program copied from the file's own IIM into its XMP or the other way round: the same text under "
       "the other standard's name",
       {},
       [](const Change& c) { return !c.lost && Mirrors("-" + c.key + "=" + c.value, *c.before, *c.after); }},
      {"a date copied from another date the file states (the IIM's date created from the EXIF capture date)",
       {},
       [](const Change& c) { return !c.lost && MirrorsDate("-" + c.key + "=" + c.value, *c.before); }},
      {"a new Photoshop block brings its resolution resource, with the file's resolution",
       {"Photoshop:XResolution", "Photoshop:YResolution", "Photoshop:DisplayedUnitsX", "Photoshop:DisplayedUnitsY"},
       [](const Change& c) { return !c.lost && NewPhotoshopResolution("-" + c.key + "=" + c.value, *c.before); }},
      {"a binary value that holds a copy of the IIM (a raw converter's edit data) changed only inside that copy",
       {"Exif.*"},
       [](const Change& c) { return ChangedOnlyInsideIIM(c.before->Value(c.key), c.after->Value(c.key)); }},
      {"the XMP toolkit names itself in a packet it makes anew", {"XMP-x:XMPToolkit"},
       [](const Change& c) { return skfidelity::ToolkitRewrite(c.key, *c.before); }},
  };
    // (Shared by every command: an entry is needed when a file of any command needs it.)
    for (Allowance& a : list) a.list = "every write";
    return list;
  }();
  return k;
}

// The validation warnings exiftool gives after its own write of the command's values
// into a copy of `bytes` (the file as the command met it); none without such a write.
std::set<std::string> PeerWriteWarnings(const Command& c, const std::string& bytes, const std::string& relative) {
  if (c.peerWrite.empty()) return {};
  const std::string path = sktest::MakeTempDir("peer") + "/photo" + Ext(relative);
  sktest::WriteFile(path, bytes);
  std::vector<std::string> args = c.peerWrite;
  args.insert(args.end(), {"-overwrite_original", path});
  sktest::ExiftoolOutput(args);
  if (sktest::ReadFile(path) == bytes) return {};  // the peer wrote nothing: nothing to go by
  return skfidelity::ExiftoolJSONDump(path).warnings;
}

// A warning's words with the place a maker note's directory stands in named by its
// group ("-MakerNotes-"): exiftool names it by its tag ("-MakerNoteNikon-") once its
// process has tried to write a file of such a note, by its group before, the same
// place in both. (The harness's one exiftool reads the photo before any such write
// and the written file after.)
std::string InTheNotesGroup(const std::string& warning) {
  static const std::regex kNoteTag("-MakerNote[A-Z][A-Za-z0-9]*-");
  return std::regex_replace(warning, kNoteTag, "-MakerNotes-");
}

// The collateral of the command in one peer's dumps, each difference a failure (words
// "peer: changed or lost: -Key=value" or "peer: new: -Key=value"), and its new warnings.
// `peerWarnings` gives the warnings of exiftool's own write of the same values (asked
// for only when a new warning needs it). True when something was collateral.
bool ExpectOnlyAllowed(const Command& c, const Dump& before, const Dump& after, const char* peer,
                       const std::function<std::set<std::string>()>& peerWarnings = nullptr) {
  AllowList list = EveryWrite();
  list.insert(list.end(), c.allowed.begin(), c.allowed.end());
  const std::vector<std::string> collateral =
      skfidelity::Collateral(c.name, list, before, after, peer, [&](const Change& d) { return Asked(c, d.key); });
  for (const std::string& line : collateral) ADD_FAILURE() << line;
  bool any = !collateral.empty();
  for (const std::string& w : after.warnings) {
    if (w.rfind("-ExifTool:Validate=", 0) == 0 || before.warnings.count(w)) continue;
    // A value the file had, which the validation now reaches, is not the write's.
    const std::string unknown = "Unknown value for ";
    const size_t at = w.find(unknown);
    if (at != std::string::npos) {
      const std::string key = w.substr(at + unknown.size());
      if (before.Value(key) == after.Value(key)) continue;
    }
    if (peerWarnings && peerWarnings().count(w)) continue;
    if (before.warnings.count(InTheNotesGroup(w))) continue;
    ADD_FAILURE() << peer << ": new warning: " << w;
    any = true;
  }
  return any;
}

// What the peers read of a file before a command: taken once per file and set-up,
// and only where the command wrote something.
struct Before {
  Dump exiftool, exiv2;
  bool exiv2Reads = false;
};

Before DumpBefore(const std::string& path) {
  Before b;
  b.exiftool = skfidelity::ExiftoolJSONDump(path);
  // Every warning the file had, not only the first the JSON holds: a write that mends
  // the cause of the first shows the next, which is not the write's.
  if (!b.exiftool.warnings.empty())
    for (const std::string& w : skfidelity::ExiftoolAllWarnings(path)) b.exiftool.warnings.insert(w);
  b.exiv2 = skfidelity::Exiv2Dump(path, &b.exiv2Reads);
  return b;
}

// A file the peers read with a warning or an error (a JPEG without a scan, a cut
// file): the command may refuse it in words even with exit 0.
bool Imperfect(const Dump& d) {
  return std::any_of(d.warnings.begin(), d.warnings.end(), [](const std::string& w) {
    return w.rfind("-ExifTool:Warning=", 0) == 0 || w.rfind("-ExifTool:Error=", 0) == 0;
  });
}

// The cache of one test's files: the original's bytes, dumps and pixel digest.
struct Originals {
  std::map<std::string, Before> dumps;
  std::map<std::string, std::string> pixels, bytes;
  // (Read once: every command starts from the same files.)
  const std::string& Bytes(const std::string& relative) {
    auto it = bytes.find(relative);
    if (it == bytes.end()) it = bytes.emplace(relative, sktest::ReadFile(sktest::TestDataPath(relative))).first;
    return it->second;
  }
  const Before& Of(const std::string& relative) {
    auto it = dumps.find(relative);
    if (it == dumps.end()) it = dumps.emplace(relative, DumpBefore(sktest::TestDataPath(relative))).first;
    return it->second;
  }
  const std::string& Pixels(const std::string& relative) {
    auto it = pixels.find(relative);
    if (it == pixels.end())
      it = pixels.emplace(relative, skfidelity::PixelDigest(sktest::TestDataPath(relative))).first;
    return it->second;
  }
};

// One copy of a file in the command's folder, and what it was before the command.
struct Copy {
  std::string relative, path, bytes;
  std::string after;  // the bytes after the command (and the group's read-back)
  std::set<std::string> sidecars;
  std::map<std::string, std::string> sidecarBytes;
  Before setUp;  // the dumps after a set-up that is not the command's
};

// How the group's run went: run on each copy alone, how many copies it left as they
// were, and of how many.
struct GroupRun {
  bool alone = false;
  size_t unchanged = 0, files = 0;
  sktest::RunResult readBack;  // a new process's reading of all the copies
};

// The lines a reading of several photos printed for one ("photo: PATH" begins each).
std::string BlockOf(const std::string& out, const std::string& copy) {
  const std::string head = "photo: " + copy + "\n";
  const size_t at = out.find(head);
  if (at == std::string::npos) return std::string();
  const size_t from = at + head.size(), end = out.find("\nphoto: ", from);
  return out.substr(from, end == std::string::npos ? std::string::npos : end + 1 - from);
}

void Check(const Command& c, const Copy& f, const sktest::RunResult& r, const GroupRun& group, Originals& originals);

// The command on copies of a group of files in one folder, as a user runs it on a
// selection; each copy is then checked on its own.
void RunGroup(const Command& c, const std::vector<std::string>& relatives, Originals& originals) {
  SCOPED_TRACE(c.name);
  const std::string dir = sktest::MakeTempDir("w");
  std::vector<Copy> files;
  std::vector<std::string> paths;
  for (size_t i = 0; i < relatives.size(); ++i) {
    // A number before the name keeps two stems from pairing as raw and JPEG.
    Copy& f = files.emplace_back();
    f.relative = relatives[i];
    f.path = dir + "/" + std::to_string(i) + "_" + fs::path(relatives[i]).filename().string();
    fs::copy_file(sktest::TestDataPath(relatives[i]), f.path);
    paths.push_back(f.path);
  }
  // A set-up that is half of the command is held to account with it: the sidecars
  // are those before it.
  auto takeSidecars = [](Copy& f) {
    f.sidecars = SidecarsOf(f.path);
    for (const std::string& s : f.sidecars) f.sidecarBytes[s] = sktest::ReadFile(s);
  };
  if (c.setupIsPart)
    for (Copy& f : files) takeSidecars(f);
  for (const auto& step : c.setup) RunStep(step, paths);
  RunPeerSetup(c, paths);
  const bool setUp = SetsUp(c);
  for (Copy& f : files) {
    f.bytes = setUp ? sktest::ReadFile(f.path) : originals.Bytes(f.relative);
    // (A set-up that left the file as it was leaves it read as the original.)
    if (setUp) f.setUp = f.bytes == originals.Bytes(f.relative) ? originals.Of(f.relative) : DumpBefore(f.path);
    if (!c.setupIsPart) takeSidecars(f);
  }
  if (c.prepare)
    for (const std::string& path : paths) c.prepare(path);
  const std::map<std::string, sktest::RunResult> results = RunStep(c.write, paths);
  GroupRun group;
  group.alone = PerCopy(c.write);
  if (!c.readBack.empty() && !PerCopy(c.readBack)) group.readBack = sktest::Run(Expand(c.readBack, paths, ""));
  group.files = files.size();
  for (Copy& f : files) {
    f.after = sktest::ReadFile(f.path);
    group.unchanged += f.after == f.bytes ? 1 : 0;
  }
  for (const Copy& f : files) Check(c, f, results.at(f.path), group, originals);
  // A whole run of the program goes over every file of both sets: a group's copies go
  // once judged (left where a failure may want them looked at).
  if (!::testing::Test::HasFailure()) {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
}

void Check(const Command& c, const Copy& f, const sktest::RunResult& r, const GroupRun& group, Originals& originals) {
  const std::string& relative = f.relative;
  const std::string& copy = f.path;
  SCOPED_TRACE(c.name + " on " + relative);
  const bool changed = f.after != f.bytes;
  bool sidecarChanged = SidecarsOf(copy) != f.sidecars;
  for (const auto& [s, b] : f.sidecarBytes)
    if (fs::exists(s) && sktest::ReadFile(s) != b) sidecarChanged = true;
  const bool written = changed || sidecarChanged;
  const bool setUp = SetsUp(c);
  const Before& before = setUp ? f.setUp : originals.Of(relative);
  const bool takes = c.takes(relative);
  // What the command said of this file: run on it alone, anything; run on the group,
  // the file's name, a message for the whole selection when it wrote none, or the
  // count of the photos it left of the selection ("2 of 6").
  const std::string name = fs::path(copy).filename().string();
  // (How many a run leaves can differ with the damaged neighbours' time-bounded reads:
  // any count of the whole selection will do.)
  const std::regex count("\\b[0-9]+ of " + std::to_string(group.files) + "\\b");
  const bool namesIt = group.alone || Said(r).find(name) != std::string::npos || group.unchanged == group.files ||
                       std::regex_search(Said(r), count);

  skfidelity::Note(c.name, relative, Outcome::kRun);
  if (written) skfidelity::Note(c.name, relative, Outcome::kWritten);
  if (!written && c.setupIsPart) return;  // given back as it was
  // The outcome is true: a refusal (an exit that is not 0; run on the group, one whose
  // errors name the photo) says why, names the photo and changes none of its bytes; an
  // exit of 0 that wrote nothing is right only where there was nothing to do, and says
  // so. (A damaged file or one the peers read with a warning is held to the same.)
  const bool refusedIt = r.exitCode != 0 && (group.alone || r.err.find(name) != std::string::npos);
  const int falseOutcomes = skfidelity::CountedFailures([&] {
    if (!written) {
      if (r.exitCode != 0) {
        EXPECT_TRUE(SaysWhy(Said(r)) && namesIt) << "refused without saying why (exit " << r.exitCode << "): " << Said(r);
      } else if (c.readBack.empty()) {
        const bool work = !c.hasWork || c.hasWork(before.exiftool);
        // What it said of this photo: its own line of a group's report, or all it said.
        const std::string own = group.alone ? Said(r) : LineNaming(Said(r), name);
        if (takes && work) {
          // (The command may find that nothing needed writing where the peers thought
          // otherwise, and say so; a refusal with exit 0 is no true outcome.)
          EXPECT_TRUE(SaysNothingNeeded(own)) << "exit 0 and nothing written: " << Said(r);
        } else {
          // (Nothing to do: a group's count of what it did says the rest needed nothing.)
          EXPECT_TRUE((SaysWhy(Said(r)) && namesIt) || (!group.alone && CountsWhatItDid(Said(r))))
              << "exit 0, nothing written and nothing said why: " << Said(r);
        }
      }
    } else {
      EXPECT_TRUE(takes || IsDamaged(relative)) << "wrote a file it is not meant for: " << Said(r);
      EXPECT_FALSE(refusedIt) << "refused (exit " << r.exitCode << "), but the file changed: " << Said(r);
    }
  });
  if (falseOutcomes) skfidelity::Note(c.name, relative, Outcome::kFalseOutcome);
  if (!written && (r.exitCode != 0 || !takes)) return;
  // Reported stored: exit 0, or, run on the group, no refusal that names this photo.
  const bool stored = r.exitCode == 0 || (!group.alone && r.err.find(name) == std::string::npos);
  int askedWrong = skfidelity::CountedFailures([&] {
    if (!c.readBack.empty() && takes && stored) {
      const sktest::RunResult back =
          PerCopy(c.readBack) ? sktest::Run(Expand(c.readBack, {copy}, copy)) : group.readBack;
      // (A reading of one photo prints its lines alone.)
      const std::string read = PerCopy(c.readBack) || group.files == 1 ? back.out : BlockOf(back.out, copy);
      EXPECT_NE(read.find(c.readBackShows), std::string::npos)
          << "reported stored, but a new process reads:\n" << back.out << back.err << "\n(the command said: " << Said(r) << ")";
    }
  });
  if (!written) {
    if (askedWrong) skfidelity::Note(c.name, relative, Outcome::kAskedWrong);
    return;
  }

  const Dump after = skfidelity::ExiftoolJSONDump(copy);
  std::optional<std::set<std::string>> peerWarnings;
  bool collateral = ExpectOnlyAllowed(c, before.exiftool, after, "exiftool", [&]() -> const std::set<std::string>& {
    if (!peerWarnings) peerWarnings = PeerWriteWarnings(c, f.bytes, relative);
    return *peerWarnings;
  });
  // Two of the damaged movies make exiv2 loop: a file it could not read before is
  // not given to it again.
  bool exiv2ReadsNow = false;
  const Dump after2 = before.exiv2Reads ? skfidelity::Exiv2Dump(copy, &exiv2ReadsNow) : Dump();
  if (before.exiv2Reads) {
    collateral |= skfidelity::CountedFailures([&] { EXPECT_TRUE(exiv2ReadsNow) << "exiv2 no longer reads the file"; }) > 0;
    collateral |= ExpectOnlyAllowed(c, before.exiv2, after2, "exiv2");
  }
  if (changed) {
    collateral |= skfidelity::CountedFailures([&] {
      EXPECT_EQ(skfidelity::PixelDigest(copy), originals.Pixels(relative)) << "the pixels changed";
    }) > 0;
  }
  if (collateral) skfidelity::Note(c.name, relative, Outcome::kCollateral);

  // The asked values, in both peers: in the file, or in the sidecar the program keeps
  // for a raw file or a movie (which then holds the XMP copy only).
  // Where only the sidecar was written, what it says comes before the file's own
  // (a movie's packet): the program reads it first.
  const bool sidecarOnly = !changed;
  Dump all = after;
  std::vector<std::string> places{copy};
  for (const std::string& sidecar : SidecarsOf(copy)) {
    places.insert(sidecarOnly ? places.begin() : places.end(), sidecar);
    for (const auto& [k, v] : skfidelity::ExiftoolJSONDump(sidecar).values)
      if (sidecarOnly || !all.Has(k)) all.values[k] = v;
  }
  auto wanted = [&](const std::string& key) {
    return !sidecarOnly || key.rfind("XMP", 0) == 0 || key.rfind("Xmp.", 0) == 0;
  };
  askedWrong += skfidelity::CountedFailures([&] {
  for (const Named& n : c.named) {
    if (n.where && !n.where(relative)) continue;
    for (const std::string& k : n.exiftoolKeys)
      if (wanted(k)) {
        EXPECT_EQ(all.Value(k), n.value) << "exiftool " << k;
      }
    if (!exiv2ReadsNow && places.size() == 1) continue;
    std::map<std::string, std::string> exiv2;
    for (const std::string& place : places)
      if (place != copy || before.exiv2Reads)
        for (const auto& [k, v] : skfidelity::Exiv2Values(place, n.exiv2Keys)) exiv2.emplace(k, v);
    for (const std::string& k : n.exiv2Keys) {
      if (!wanted(k)) continue;
      std::string v = exiv2.count(k) ? exiv2.at(k) : std::string();
      if (k.find("GPSInfo.GPSL") != std::string::npos && k.back() != 'f') v = skfidelity::Degrees(v);
      if (v.rfind("lang=\"x-default\" ", 0) == 0) v = v.substr(17);
      EXPECT_EQ(v, n.value) << "exiv2 " << k;
    }
  }
  if (c.check) c.check(before.exiftool, all);
  });
  if (askedWrong) skfidelity::Note(c.name, relative, Outcome::kAskedWrong);
}

// ---- Faults still open ----

// A failure the harness finds and that is not mended yet: the command, the file, and
// words of the failure. Each still fails the case when it no longer occurs, so the
// list only shrinks.
struct OpenFault {
  const char* command;
  const char* file;
  const char* words;
};
const OpenFault kOpenFaults[] = {
#include "WriteCommandsOpenFaults.inc"
};

// Runs the command on the group; failures on the open list are noted, every other
// one fails the case, and an entry of the list that did not occur fails it too.
void RunGroupHoldingOpenFaults(const Command& c, const std::vector<std::string>& relatives, Originals& originals) {
  // A damaged or imperfect file's faults may or may not show, as its reading is
  // bounded in time.
  std::vector<skfidelity::OpenEntry> open;
  for (const OpenFault& o : kOpenFaults)
    if (c.name == o.command && std::find(relatives.begin(), relatives.end(), o.file) != relatives.end())
      open.push_back({std::string(" on ") + o.file + "\n", o.words,
                      std::string(o.command) + " on " + o.file + ": " + o.words,
                      IsDamaged(o.file) || Imperfect(originals.Of(o.file).exiftool)});
  skfidelity::HoldOpenFaults(open, [&] { RunGroup(c, relatives, originals); });
}

// ---- The cases: the files in small groups, every command on each ----

constexpr size_t kFilesPerCase = 10;

std::vector<size_t> Cases() {
  std::vector<size_t> cases;
  const size_t files = std::max<size_t>(AllFiles().size(), 1);
  for (size_t f = 0; f < files; f += kFilesPerCase) cases.push_back(f);
  return cases;
}

class WriteCommands : public ::testing::TestWithParam<size_t> {};

TEST_P(WriteCommands, ChangeOnlyWhatTheyAreAsked) {
  const std::vector<std::string> files = AllFiles();
  SK_REQUIRE_SAMPLES();
  if (files.empty()) SK_MISSING("the camera test files");
  for (const char* tool : {"exiftool", "exiv2", "identify"}) SK_SKIP_WITHOUT_PROGRAM(tool);
  Originals originals;
  const std::vector<std::string> group(files.begin() + GetParam(),
                                       files.begin() + std::min(files.size(), GetParam() + kFilesPerCase));
  for (const Command& command : Commands()) RunGroupHoldingOpenFaults(command, group, originals);
}

std::string CaseName(const ::testing::TestParamInfo<size_t>& info) {
  const std::vector<std::string> files = AllFiles();
  std::string name = files.empty() ? "none" : files[info.param];
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(AllFiles, WriteCommands, ::testing::ValuesIn(Cases()), CaseName);

// ---- Import GPS Coordinates from every track of both sets ----

// The GPS logs of both sets, by their names.
std::vector<std::string> Tracks() {
  std::vector<std::string> logs;
  for (const std::string& set : {std::string(), std::string(sktest::kSecondSet)}) {
    const std::string folder = sktest::TestDataPath(set + "gps");
    if (folder.empty()) continue;
    for (const auto& e : fs::directory_iterator(folder)) logs.push_back(set + "gps/" + e.path().filename().string());
  }
  std::sort(logs.begin(), logs.end());
  return logs.empty() ? std::vector<std::string>{"none"} : logs;
}

// A photo whose capture time is the log's first fix (UTC) takes that fix's position, as
// exiftool's own geotagging of another copy reads it, and nothing but the fix; a log the
// command cannot read, or one of no fixes, is named with why, with an exit that is not 0,
// and no byte of the photo changes.
void ImportTrack(const std::string& name) {
  const std::string log = sktest::TestDataPath(name), source = sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg");
  SK_SKIP_WITHOUT_TESTDATA(log);
  SK_SKIP_WITHOUT_TESTDATA(source);
  const std::string command = "gps-import";
  SCOPED_TRACE(command + " on " + name + "\n");
  const sktest::RunResult track = sktest::Run({sktest::SktoolPath(), "gps-track", log});
  char first[32] = {};
  const bool fixes = track.exitCode == 0 && std::sscanf(track.out.c_str(), "%*d fixes, first %31[0-9: -]", first) == 1;
  const std::string dir = sktest::MakeTempDir("gpsimport"), photo = dir + "/photo.jpg";
  sktest::WriteFile(photo, sktest::ReadFile(source));
  std::string when = first;
  std::replace(when.begin(), when.end(), '-', ':');
  while (!when.empty() && when.back() == ' ') when.pop_back();
  if (fixes) {
    ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-DateTimeOriginal=" + when, photo}).exitCode, 0);
  }
  const std::string bytes = sktest::ReadFile(photo);
  const Dump before = skfidelity::ExiftoolJSONDump(photo), before2 = skfidelity::Exiv2Dump(photo);
  const std::string peer = sktest::MakeTempDir("gpspeer") + "/peer.jpg";
  sktest::WriteFile(peer, bytes);
  const sktest::RunResult r = sktest::Run({sktest::SktoolPath(), "gps-import", dir, log, "--hours", "0", "--overwrite"});
  const bool written = sktest::ReadFile(photo) != bytes;
  skfidelity::Note(command, name, Outcome::kRun);
  if (written) skfidelity::Note(command, name, Outcome::kWritten);
  if (skfidelity::CountedFailures([&] {
        if (!written) {
          EXPECT_TRUE(r.exitCode != 0 && SaysWhy(Said(r))) << "nothing written (exit " << r.exitCode << "): " << Said(r);
        } else {
          EXPECT_EQ(r.exitCode, 0) << "written, but exit " << r.exitCode << ": " << Said(r);
        }
        EXPECT_EQ(written, fixes) << (fixes ? "a log of fixes wrote nothing: " : "a log of no fixes wrote: ") << Said(r);
      }))
    skfidelity::Note(command, name, Outcome::kFalseOutcome);
  if (!written) return;
  // The fix is the asked change: every GPS field of a photo that had none.
  auto asked = [](const Change& c) {
    return Matches("GPS:*", c.key) || Matches("Exif.GPSInfo.*", c.key) || Matches("Composite:GPS*", c.key);
  };
  const AllowList list = {{"the file's own facts (name, size, dates, permissions)", {"System:*"}}};
  bool collateral = false;
  const Dump after = skfidelity::ExiftoolJSONDump(photo), after2 = skfidelity::Exiv2Dump(photo);
  for (const auto& [peerName, was, now] : {std::tuple<const char*, const Dump*, const Dump*>{"exiftool", &before, &after},
                                           std::tuple<const char*, const Dump*, const Dump*>{"exiv2", &before2, &after2}})
    for (const std::string& line : skfidelity::Collateral(command, list, *was, *now, peerName, asked)) {
      ADD_FAILURE() << line;
      collateral = true;
    }
  if (collateral) skfidelity::Note(command, name, Outcome::kCollateral);
  sktest::Run({"exiftool", "-q", "-overwrite_original", "-geotag", log, "-geotime<${DateTimeOriginal}+00:00", peer});
  if (skfidelity::CountedFailures([&] {
        for (const char* tag : {"GPSLatitude", "GPSLongitude"}) {
          const std::string ours = sktest::ExiftoolValue(photo, tag, {"-n"}), theirs = sktest::ExiftoolValue(peer, tag, {"-n"});
          EXPECT_FALSE(ours.empty()) << tag;
          if (!ours.empty() && !theirs.empty()) {
            EXPECT_NEAR(std::stod(ours), std::stod(theirs), 0.00005) << tag;
          }
        }
      }))
    skfidelity::Note(command, name, Outcome::kAskedWrong);
}

class GPSImportEveryTrack : public ::testing::TestWithParam<std::string> {};

TEST_P(GPSImportEveryTrack, WritesTheFixAndNothingElse) {
  SK_REQUIRE_SAMPLES();
  for (const char* tool : {"exiftool", "exiv2", "gpsbabel"}) SK_SKIP_WITHOUT_PROGRAM(tool);
  std::vector<skfidelity::OpenEntry> open;
  for (const OpenFault& o : kOpenFaults)
    if (std::string(o.command) == "gps-import" && GetParam() == o.file)
      open.push_back({std::string(" on ") + o.file + "\n", o.words, std::string(o.command) + " on " + o.file + ": " + o.words});
  skfidelity::HoldOpenFaults(open, [&] { ImportTrack(GetParam()); });
}

INSTANTIATE_TEST_SUITE_P(BothSets, GPSImportEveryTrack, ::testing::ValuesIn(Tracks()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// ---- A photo without a picture ----

// Every command, run on such a file and a whole photo after it, refuses the file in
// words naming it and the reason, changes none of its bytes, counts it as an error, and
// goes on to write the photo. (exiftool refuses to write such a file at all.)
TEST(WriteCommandsWithoutAPicture, RefuseThatFileInWordsAndGoOn) {
  for (const char* tool : {"exiftool", "exiv2"}) SK_SKIP_WITHOUT_PROGRAM(tool);
  const std::string source = sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg");
  SK_SKIP_WITHOUT_TESTDATA(source);
  // Fields that give every command something to do on both files (a headline beyond
  // ASCII, stored as CP1252 without a mark, gives the conversion of its encoding some).
  const std::string base = sktest::MakeTempDir("frameless") + "/base.jpg";
  fs::copy_file(source, base);
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-IFD0:Artist=Someone", "-XMP-xmp:Rating=3",
                         "-XMP-xmp:Label=Red", "-charset", "iptc=cp1252", "-IPTC:Headline=Alpha B\xC3\xAAta",
                         "-XMP-photoshop:Headline=Alpha B\xC3\xAAta",
                         "-IFD0:XResolution=72", "-IFD0:YResolution=72", "-IFD0:ResolutionUnit=inches",
                         "-XMP-crs:HasCrop=True", "-XMP-crs:CropLeft=0.1", "-XMP-crs:CropTop=0.1",
                         "-XMP-crs:CropRight=0.9", "-XMP-crs:CropBottom=0.9", "-XMP-crs:CropAngle=0", base})
                .exitCode,
            0);
  const std::string photoBytes = sktest::ReadFile(base);
  const std::string framelessBytes = skfidelity::MetadataOnlyJPEG(photoBytes);
  ASSERT_LT(framelessBytes.size(), photoBytes.size() / 2) << "the picture is left out";
  // The peers read it as a JPEG without a scan, its metadata whole.
  {
    const std::string stub = fs::path(base).parent_path().string() + "/stub.jpg";
    sktest::WriteFile(stub, framelessBytes);
    const Dump peer = skfidelity::ExiftoolJSONDump(stub);
    ASSERT_EQ(peer.Value("IFD0:Artist"), "Someone");
    ASSERT_EQ(peer.Value("IPTC:Headline"), "Alpha B\xC3\xAAta");
    ASSERT_FALSE(peer.Has("File:ImageWidth"));
  }
  for (const Command& c : Commands()) {
    SCOPED_TRACE(c.name);
    const std::string dir = sktest::MakeTempDir("frameless");
    const std::string frameless = dir + "/0_frameless.jpg", photo = dir + "/1_photo.jpg";
    sktest::WriteFile(frameless, framelessBytes);
    sktest::WriteFile(photo, photoBytes);
    const std::vector<std::string> paths{frameless, photo};
    for (const auto& step : c.setup) RunStep(step, paths);
    RunPeerSetup(c, paths);
    EXPECT_TRUE(sktest::ReadFile(frameless) == framelessBytes) << "the set-up changed the file without a picture";
    const std::string photoSetUp = sktest::ReadFile(photo);
    if (c.prepare)
      for (const std::string& path : paths) c.prepare(path);
    const std::map<std::string, sktest::RunResult> results = RunStep(c.write, paths);
    const sktest::RunResult& r = results.at(frameless);
    EXPECT_TRUE(sktest::ReadFile(frameless) == framelessBytes) << "a refusal changed the file: " << Said(r);
    EXPECT_TRUE(SidecarsOf(frameless).empty()) << Said(r);
    EXPECT_NE(r.exitCode, 0) << "not counted as an error: " << Said(r);
    EXPECT_NE(Said(r).find("0_frameless.jpg"), std::string::npos) << "the file is not named: " << Said(r);
    EXPECT_NE(Said(r).find("no image data"), std::string::npos) << "the reason is not given: " << Said(r);
    EXPECT_EQ(Said(r).find("does not fit"), std::string::npos) << Said(r);
    // The run went on to the photo after it.
    EXPECT_TRUE(sktest::ReadFile(photo) != photoSetUp) << "the photo after it was not written: " << Said(results.at(photo));
  }
}

}  // namespace

SK_HARNESS_RUN_SUMMARY()
