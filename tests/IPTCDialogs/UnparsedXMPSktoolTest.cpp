// The commands that save a photo's IPTC (Stationery Pad apply, IPTC Info OK,
// keywords apply, find and replace, Update IPTC/XMP) on photos whose XMP packet
// does not parse: each refuses the whole save, says so naming the photo, exits
// non-zero and leaves the file as it was, byte for byte; with a packet that parses
// the same command writes IIM and XMP alike.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// The same property twice: libxml reads it, the XMP toolkit refuses it.
const char kDuplicatePacket[] =
    "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
    "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
    "xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' photoshop:Credit='Agency'>"
    "<photoshop:Credit>Twice</photoshop:Credit></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
// NULs inside the XML: the XMP toolkit reads past them, exiv2 and our reader stop.
const std::string kNULPacket = std::string(
    "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
    "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
    "xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' photoshop:Credit='Agency'>") +
    std::string(4, '\0') + "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
const char kGoodPacket[] =
    "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
    "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
    "xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' photoshop:Credit='Agency'>"
    "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";

struct Photo {
  const char* source;  // in the shared test data
  const char* name;
  bool ownPacket;  // keeps the packet it came with (one that does not parse)
};

const Photo kPhotos[] = {
    {"jpeg/progressive/Nikon_D300_progressive.jpg", "Nikon_D300_progressive.jpg", true},
    {"jpeg/exif/Nikon_D90.jpg", "Nikon_D90.jpg", false},
    {"tiff/ExifTool_BE.tif", "ExifTool_BE.tif", false},
};

// One command over the folder `dir` holding `path`.
struct Command {
  const char* label;
  std::function<std::vector<std::string>(const std::string& dir, const std::string& path)> args;
};

using Args = std::vector<std::string>;
const Command kCommands[] = {
    {"stationery apply", [](const std::string&, const std::string& p) { return Args{"stationery", "apply", p}; }},
    {"iptc-info ok",
     [](const std::string&, const std::string& p) {
       return Args{"iptc-info", p, "--edit", "Headline=Written", "--press", "ok"};
     }},
    {"keywords-apply", [](const std::string&, const std::string& p) { return Args{"keywords-apply", "--add", "Written", p}; }},
    {"find-replace",
     [](const std::string& d, const std::string&) {
       return Args{"find-replace", d, "--find", "Findme", "--replace", "Written", "--field", "Headline"};
     }},
    {"batch update-iptc-xmp", [](const std::string&, const std::string& p) { return Args{"batch", "update-iptc-xmp", p}; }},
};

class UnparsedXMPSktool : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", sktest::MakeTempDir("config").c_str(), 1);
    setenv("XDG_CACHE_HOME", sktest::MakeTempDir("cache").c_str(), 1);
  }
  sktest::RunResult Tool(std::vector<std::string> args) {
    args.insert(args.begin(), sktest::SktoolPath());
    return sktest::Run(args);
  }
  // A copy of the photo alone in a new folder, with an IIM headline to find and,
  // unless it keeps its own, `packet` as its XMP.
  std::string Prepare(const Photo& photo, const std::string& packet) {
    const std::string dir = sktest::MakeTempDir("photo");
    const std::string from = sktest::TestDataPath(photo.source);
    if (from.empty()) return "";
    const std::string path = dir + "/" + photo.name;
    std::filesystem::copy_file(from, path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    std::vector<std::string> argv{"exiftool", "-q", "-m", "-overwrite_original", "-IPTC:Headline=Findme"};
    if (!photo.ownPacket) {
      sktest::WriteFile(dir + "/packet.bin", packet);
      argv.push_back("-XMP<=" + dir + "/packet.bin");
    }
    argv.push_back(path);
    EXPECT_EQ(sktest::Run(argv).exitCode, 0) << photo.name;
    if (!photo.ownPacket) std::filesystem::remove(dir + "/packet.bin");
    return path;
  }
  std::string Dump(const std::string& path) {
    return sktest::ExiftoolOutput({"-j", "-a", "-G1", "-n", "-struct", "-x", "System:all", path}) + "\n--\n" +
           sktest::Run({"exiv2", "-pa", path}).out;
  }
};

TEST_F(UnparsedXMPSktool, EverySaveCommandRefusesInWordsAndLeavesTheFileAsItWas) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("exiv2");
  ASSERT_EQ(Tool({"stationery", "set", "Headline=Written"}).exitCode, 0);
  for (const std::string& packet : {std::string(kDuplicatePacket), kNULPacket})
  for (const Photo& photo : kPhotos) {
    if (photo.ownPacket && packet != kDuplicatePacket) continue;
    for (const Command& command : kCommands) {
      SCOPED_TRACE(std::string(photo.name) + ", " + command.label + (packet == kNULPacket ? ", NULs inside" : ""));
      const std::string path = Prepare(photo, packet);
      SK_SKIP_WITHOUT_TESTDATA(path);
      const std::string bytes = sktest::ReadFile(path), dump = Dump(path);
      const sktest::RunResult r = Tool(command.args(std::filesystem::path(path).parent_path().string(), path));
      EXPECT_NE(r.exitCode, 0) << r.out << r.err;
      const std::string said = r.out + r.err;
      EXPECT_NE(said.find(std::string("\"") + photo.name + "\" was left unchanged: its XMP packet does not parse"),
                std::string::npos)
          << said;
      EXPECT_TRUE(sktest::ReadFile(path) == bytes) << "the file was changed";
      EXPECT_TRUE(Dump(path) == dump) << "exiftool or exiv2 reads the file differently";
      size_t entries = 0;
      for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        entries += entry.path() == path ? 0 : 1;
      EXPECT_EQ(entries, 0u) << "no work file or sidecar is left beside the photo";
    }
  }
}

// The check lets a packet that parses through: IIM and XMP both take the edit, and
// the packet's own property stays.
TEST_F(UnparsedXMPSktool, APacketThatParsesTakesTheSameSaves) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  ASSERT_EQ(Tool({"stationery", "set", "Headline=Written"}).exitCode, 0);
  // NULs after the packet's end are padding, not part of it.
  for (const std::string& packet : {std::string(kGoodPacket), kGoodPacket + std::string(4, '\0')})
  for (const Photo& photo : kPhotos) {
    if (photo.ownPacket) continue;
    for (const Command& command : kCommands) {
      if (std::string(command.label) == "batch update-iptc-xmp") continue;  // writes no new value
      SCOPED_TRACE(std::string(photo.name) + ", " + command.label + (packet == kGoodPacket ? "" : ", padded"));
      const std::string path = Prepare(photo, packet);
      SK_SKIP_WITHOUT_TESTDATA(path);
      const sktest::RunResult r = Tool(command.args(std::filesystem::path(path).parent_path().string(), path));
      EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
      if (std::string(command.label) == "keywords-apply") {
        const std::string iim = sktest::ExiftoolValue(path, "IPTC:Keywords", {"-sep", ", "});
        EXPECT_TRUE(iim.ends_with("Written")) << iim;
        EXPECT_EQ(sktest::ExiftoolValue(path, "XMP-dc:Subject", {"-sep", ", "}), iim);
      } else {
        EXPECT_EQ(sktest::ExiftoolValues(path, {"IPTC:Headline", "XMP-photoshop:Headline"}), "Written\nWritten\n");
      }
      EXPECT_EQ(sktest::ExiftoolValue(path, "XMP-photoshop:Credit"), "Agency");
    }
  }
}

// Capture times moved over a packet with NULs inside (dates in it, as a damaged
// photo's): the dates in the packet cannot be moved with the others, so none moves;
// the photo is named with the reason and the run does not say it succeeded.
TEST_F(UnparsedXMPSktool, CaptureTimesAreNotMovedInPartOverAPacketWithNULs) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("exiv2");
  const std::string packet =
      std::string("<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                  "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
                  "xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/'>"
                  "<photoshop:DateCreated>2007-08-15T10:13:13+01:00</photoshop:DateCreated>\n") +
      std::string(40, '\0') + "\n</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
  const std::string path = Prepare(kPhotos[1], packet);
  SK_SKIP_WITHOUT_TESTDATA(path);
  ASSERT_EQ(sktest::ExiftoolValue(path, "XMP-photoshop:DateCreated"), "2007:08:15 10:13:13+01:00");
  const std::string bytes = sktest::ReadFile(path);
  const sktest::RunResult r = Tool({"batch", "adjust-times", "--hours", "1", "--iptc", path});
  EXPECT_NE(r.exitCode, 0) << r.out << r.err;
  const std::string said = r.out + r.err;
  EXPECT_NE(said.find(std::string(kPhotos[1].name) + ": its XMP packet does not parse"), std::string::npos) << said;
  EXPECT_TRUE(sktest::ReadFile(path) == bytes) << "the photo was written in part";
}

}  // namespace
