// Metadata writes through the program's commands never make up a date: a file
// without dates gets none, an IIM date without its time gets no time, and an XMP
// date keeps its fraction and zone. A date a file states may be copied into its other
// standard, exactly. Each case compares exiftool's and exiv2's full dumps and the
// pixels before and after.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

// exiftool's full dump: every "Group:Tag" with its values.
using Dump = std::map<std::string, std::vector<std::string>>;

Dump ExiftoolDump(const std::string& path) {
  Dump d;
  std::istringstream in(sktest::ExiftoolOutput({"-a", "-G1", "-n", "-struct", "-args", "-all", path}));
  std::string line, key;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (!line.empty() && line[0] == '-' && eq != std::string::npos && line.find(':') < eq) {
      key = line.substr(1, eq - 1);
      d[key].push_back(line.substr(eq + 1));
    } else if (!key.empty()) {
      d[key].back() += "\n" + line;
    }
  }
  return d;
}

bool Ignored(const std::string& key) {
  return key.rfind("System:", 0) == 0 || key.rfind("File:", 0) == 0 || key.rfind("ExifTool:", 0) == 0 ||
         key.rfind("Composite:", 0) == 0;
}

std::vector<std::string> Changed(const Dump& was, const Dump& now) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : was)
    if (!Ignored(k) && (!now.count(k) || now.at(k) != v)) keys.push_back(k);
  for (const auto& [k, v] : now)
    if (!Ignored(k) && !was.count(k)) keys.push_back(k);
  return keys;
}

// A date key the program itself keeps up to date (the packet's own stamp, its own
// namespace) is no date of the photo.
bool IsPhotoDate(const std::string& key) {
  if (key == "XMP-xmp:MetadataDate" || key.rfind("XMP-skarda:", 0) == 0 || key.find("GPS") != std::string::npos)
    return false;
  return key.find("Date") != std::string::npos || key.find("Time") != std::string::npos;
}

// The digits of a value: "2004:02:26 10:11:12+01:00" and "20040226" compare by them.
std::string Digits(const std::string& v) {
  std::string d;
  for (char c : v)
    if (c >= '0' && c <= '9') d += c;
  return d;
}

// A new date value copies a date the file stated: its digits are those of a stated
// date (the date alone, the time with its zone alone, or the whole date and time).
bool CopiesAStatedDate(const Dump& was, const std::string& value) {
  const std::string d = Digits(value);
  if (d.size() < 6) return false;
  // IIM states its date and time apart.
  if (was.count("IPTC:DateCreated") && was.count("IPTC:TimeCreated") &&
      Digits(was.at("IPTC:DateCreated").front() + was.at("IPTC:TimeCreated").front()) == d)
    return true;
  for (const auto& [k, values] : was) {
    if (Ignored(k) || !IsPhotoDate(k)) continue;
    for (const std::string& v : values) {
      const std::string s = Digits(v);
      if (s == d || (s.size() >= 8 && (s.substr(0, 8) == d || s.substr(8) == d))) return true;
    }
  }
  return false;
}

std::vector<std::string> Exiv2Dump(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(sktest::Run({"exiv2", "-pa", path}).out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string PixelHash(const std::string& path) {
  return sktest::Run({"identify", "-quiet", "-format", "%#", path}).out;
}

class NoMadeUpDates : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", sktest::MakeTempDir("config").c_str(), 1);
    setenv("XDG_CACHE_HOME", sktest::MakeTempDir("cache").c_str(), 1);
  }
  sktest::RunResult Tool(std::vector<std::string> args) {
    args.insert(args.begin(), sktest::SktoolPath());
    return sktest::Run(args);
  }
  // A small picture in a folder of its own, its metadata set by exiftool.
  std::string Make(const std::string& name, const std::vector<std::string>& tags) {
    const std::string path = sktest::MakeTempDir("photo") + "/" + name;
    EXPECT_EQ(sktest::Run({"convert", "-size", "16x16", "gradient:gray20-gray80", "-depth", "8", path}).exitCode, 0);
    std::vector<std::string> argv = {"exiftool", "-q", "-overwrite_original"};
    argv.insert(argv.end(), tags.begin(), tags.end());
    argv.push_back(path);
    EXPECT_EQ(sktest::Run(argv).exitCode, 0) << name;
    return path;
  }
};

struct Fixture {
  const char* name;
  const char* file;
  std::vector<std::string> tags;
};

struct Command {
  const char* name;
  std::function<std::vector<std::vector<std::string>>(const std::string& path)> argv;
  // exiftool keys (beyond dates) and exiv2 keys the command may change.
  std::vector<std::string> fields;
};

bool Allowed(const std::string& key, const std::vector<std::string>& fields) {
  // The program's own stamps and the bookkeeping an IIM or XMP write brings.
  static const std::vector<std::string> kOwn = {
      "XMP-skarda:", "XMP-x:XMPToolkit", "IPTC:CodedCharacterSet", "IPTC:ApplicationRecordVersion",
      "Photoshop:IPTCDigest", "XMP-xmp:MetadataDate", "Xmp.skarda.", "Xmp.xmp.MetadataDate",
      "Iptc.Envelope.CharacterSet", "Iptc.Application2.RecordVersion",
      // TIFF's containers, whose contents are compared key by key
      "Exif.Image.IPTCNAA", "Exif.Image.XMLPacket", "Exif.Image.ImageResources"};
  for (const std::string& own : kOwn)
    if (key.rfind(own, 0) == 0) return true;
  for (const std::string& f : fields)
    if (key.find(f) != std::string::npos) return true;
  return false;
}

TEST_F(NoMadeUpDates, WritesAddNoDateAndKeepTheDatesThereWhole) {
  const Fixture fixtures[] = {
      {"JPEG without dates", "plain.jpg", {"-IPTC:Headline=Alpha Beta", "-IPTC:City=Here", "-XMP-dc:Title=Alpha"}},
      {"JPEG with an XMP date of fraction and zone",
       "xmpdate.jpg",
       {"-IPTC:Headline=Alpha Beta", "-XMP-photoshop:Headline=Alpha Beta",
        "-XMP-xmp:CreateDate=2019:03:04 05:06:07.25+02:00", "-XMP-photoshop:DateCreated=2019:03:04 05:06:07.25+02:00"}},
      {"JPEG with an IIM date and no time",
       "iimdate.jpg",
       {"-IPTC:Headline=Alpha Beta", "-IPTC:DateCreated=2004:02:26"}},
      {"JPEG with an IIM time in UTC",
       "utc.jpg",
       {"-IPTC:Headline=Alpha Beta", "-IPTC:DateCreated=2011:05:06", "-IPTC:TimeCreated=07:08:09+00:00"}},
      {"TIFF without dates", "plain.tif", {"-IPTC:Headline=Alpha Beta", "-XMP-dc:Title=Alpha"}},
      {"TIFF with an IIM date and no time",
       "iimdate.tif",
       {"-IPTC:Headline=Alpha Beta", "-IPTC:DateCreated=2004:02:26"}},
      {"PSD with an XMP date only", "xmpdate.psd", {"-XMP-xmp:CreateDate=2011:06:27 21:35:33+02:00"}},
  };
  // The title is the IIM object name too.
  const std::vector<std::string> headline = {":Headline",
                                             ":Title",
                                             ":ObjectName",
                                             "Xmp.photoshop.Headline",
                                             "Iptc.Application2.Headline",
                                             "Xmp.dc.title",
                                             "Iptc.Application2.ObjectName"};
  const auto folder = [](const std::string& path) { return fs::path(path).parent_path().string(); };
  std::vector<Command> commands = {
      {"stationery apply",
       [](const std::string& p) {
         return std::vector<std::vector<std::string>>{{"stationery", "apply", p}};
       },
       {":Headline", "Xmp.photoshop.Headline", "Iptc.Application2.Headline"}},
      {"find-replace",
       [&](const std::string& p) {
         return std::vector<std::vector<std::string>>{{"find-replace", folder(p), "--find", "Alpha", "--replace", "X"}};
       },
       headline},
      {"iptc-info",
       [](const std::string& p) {
         return std::vector<std::vector<std::string>>{{"iptc-info", p, "--edit", "City=X", "--press", "ok"}};
       },
       {":City", "Xmp.photoshop.City", "Iptc.Application2.City"}},
      {"keywords-apply",
       [](const std::string& p) {
         return std::vector<std::vector<std::string>>{{"keywords-apply", "--add", "X", p}};
       },
       {":Keywords", ":Subject", "Xmp.dc.subject", "Iptc.Application2.Keywords", ":HierarchicalSubject",
        "Xmp.lr.hierarchicalSubject"}},
      {"batch remap-rating",
       [](const std::string& p) {
         return std::vector<std::vector<std::string>>{{"batch", "remap-rating", p}};
       },
       {":Rating", ":Label", ":Urgency", "Xmp.xmp.Rating", "Xmp.xmp.Label", "Iptc.Application2.Urgency"}},
      {"iptc-convert",
       [](const std::string& p) {
         return std::vector<std::vector<std::string>>{{"iptc-convert", "--from", "CP1252", "--to", "UTF-8", p}};
       },
       // The record is rewritten into both standards: the IIM texts (and a stated
       // date) may be copied into XMP.
       {"XMP-photoshop:City", "XMP-photoshop:Headline", "Xmp.photoshop.City", "Xmp.photoshop.Headline"}},
  };
  ASSERT_EQ(Tool({"stationery", "set", "Headline=Alpha Beta"}).exitCode, 0);
  for (const Fixture& f : fixtures) {
    for (const Command& c : commands) {
      SCOPED_TRACE(std::string(f.name) + ", " + c.name);
      const std::string path = Make(f.file, f.tags);
      const Dump was = ExiftoolDump(path);
      const std::vector<std::string> exiv2Was = Exiv2Dump(path);
      const std::string pixels = PixelHash(path);
      for (const std::vector<std::string>& argv : c.argv(path)) {
        const sktest::RunResult r = Tool(argv);
        // A batch tool that finds the photo already so says it and ends with 1.
        const bool already = r.exitCode == 1 && argv[0] == "batch" && r.out.find(": it already has ") != std::string::npos;
        ASSERT_TRUE(r.exitCode == 0 || already) << argv[0] << ": " << r.out << r.err;
      }
      const Dump now = ExiftoolDump(path);
      for (const std::string& k : Changed(was, now)) {
        if (IsPhotoDate(k)) {
          // A date there before stays as it was; a new one only copies a stated date.
          EXPECT_FALSE(was.count(k)) << "date changed: " << k << " " << was.at(k).front() << " -> "
                                     << (now.count(k) ? now.at(k).front() : "(gone)");
          if (!was.count(k))
            EXPECT_TRUE(CopiesAStatedDate(was, now.at(k).front())) << "date made up: " << k << " " << now.at(k).front();
        } else {
          EXPECT_TRUE(Allowed(k, c.fields)) << "changed: " << k;
        }
      }
      std::vector<std::string> exiv2Now = Exiv2Dump(path);
      for (const std::string& l : exiv2Was)
        if (std::find(exiv2Now.begin(), exiv2Now.end(), l) == exiv2Now.end())
          EXPECT_TRUE(Allowed(l, c.fields)) << "exiv2 lost: " << l;
      for (const std::string& l : exiv2Now)
        if (std::find(exiv2Was.begin(), exiv2Was.end(), l) == exiv2Was.end()) {
          const std::string key = l.substr(0, l.find(' '));
          const bool date = key.find("Date") != std::string::npos || key.find("Time") != std::string::npos;
          EXPECT_TRUE(Allowed(l, c.fields) || (date && CopiesAStatedDate(was, l.substr(l.rfind("  ") + 2))))
              << "exiv2 new: " << l;
        }
      EXPECT_EQ(PixelHash(path), pixels);
    }
  }
}

}  // namespace
