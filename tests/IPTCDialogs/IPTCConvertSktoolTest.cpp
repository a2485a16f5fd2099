// sktool iptc-convert on photos exiftool writes: the IIM text is re-encoded and
// marked; the XMP packet, the EXIF texts and everything else stay as they are.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FidelitySupport.h"
#include "TestSupport.h"

namespace {

sktest::RunResult Tool(std::vector<std::string> args) {
  args.insert(args.begin(), sktest::SktoolPath());
  return sktest::Run(args);
}

std::string Exiftool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"exiftool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return sktest::Run(argv).out;
}

// The packet's properties as exiftool lists them, without the program's own (which
// every save keeps up to date).
std::string PacketProperties(const std::string& photo) {
  std::string kept, line;
  const std::string all = Exiftool({"-a", "-G1", "-s", "-XMP:all", photo});
  for (size_t at = 0; at < all.size();) {
    const size_t end = all.find('\n', at);
    line = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.rfind("[XMP-skarda]", 0) != 0) kept += line + "\n";
    at = end == std::string::npos ? all.size() : end + 1;
  }
  return kept;
}

// Latin-1 text in an unmarked IIM block beside an XMP packet that holds a headline
// only: the conversion reads the same text the program showed, so the packet has
// nothing to follow; no XMP copy of the IIM fields is added, the serialiser stays.
TEST(IPTCConvertSktool, ThePacketKeepsItsBytesWhereNoTextChanges) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("convert");
  setenv("XDG_CONFIG_HOME", sktest::MakeTempDir("config").c_str(), 1);
  const std::string photo = sktest::MakeTempDir("convert") + "/latin.jpg";
  ASSERT_EQ(sktest::Run({"convert", "-size", "16x16", "xc:gray", photo}).exitCode, 0);
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-charset", "iptc=Latin", "-IPTC:City=Z\xC3\xBCrich",
                         "-IPTC:Keywords=alpha", "-IPTC:Keywords=beta", "-XMP-photoshop:Headline=Harbour", photo})
                .exitCode,
            0);
  ASSERT_EQ(Exiftool({"-s3", "-IPTC:CodedCharacterSet", photo}), "");
  const std::string packet = PacketProperties(photo);
  ASSERT_NE(packet.find("Harbour"), std::string::npos) << packet;

  const sktest::RunResult r = Tool({"iptc-convert", "--from", "CP1252", "--to", "UTF-8", photo});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("converted"), std::string::npos) << r.out;

  EXPECT_EQ(Exiftool({"-s3", "-IPTC:City", photo}), "Z\xC3\xBCrich\n");
  EXPECT_EQ(Exiftool({"-s3", "-IPTC:CodedCharacterSet", photo}), "UTF8\n");
  EXPECT_EQ(Exiftool({"-s3", "-IPTC:Keywords", photo}), "alpha, beta\n");
  EXPECT_EQ(PacketProperties(photo), packet);
}

// A camera file's caption as programs write "Latin-1": Windows-1252, whose euro sign,
// dash and quotes ISO 8859-1 leaves to control characters. Converted from
// ISO-8859-1 to UTF-8 and back, every character stays as both peers read it; only
// the IIM text's encoding and its 1:90 mark change (no XMP property comes, in a
// file with a packet or without), and the way back gives the first bytes again.
TEST(IPTCConvertSktool, WindowsCharactersOfLatin1TextConvertBothWays) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("exiv2");
  SK_SKIP_WITHOUT_PROGRAM("identify");
  setenv("XDG_CONFIG_HOME", sktest::MakeTempDir("config").c_str(), 1);
  const std::string caption = "Gr\xC3\xB6\xC3\x9F" "e \xE2\x80\x93 1\xE2\x82\xAC \xE2\x80\x9EZitat\xE2\x80\x9C";
  const std::string latin = "Gr\xF6\xDF" "e \x96 1\x80 \x84Zitat\x93";
  const std::string keyword = "l\xE2\x80\x99" "eau";
  for (bool withPacket : {false, true}) {
    SCOPED_TRACE(withPacket ? "with a packet" : "without a packet");
    const std::string photo = sktest::CopyTestData("jpeg/exif/Nikon_D90.jpg", "latin.jpg");
    SK_SKIP_WITHOUT_TESTDATA(photo);
    std::vector<std::string> args{"exiftool", "-q", "-overwrite_original", "-charset", "iptc=cp1252",
                                  "-IPTC:Caption-Abstract=" + caption, "-IPTC:Keywords=" + keyword};
    if (withPacket) args.push_back("-XMP-dc:Title=Hallo");
    args.push_back(photo);
    ASSERT_EQ(sktest::Run(args).exitCode, 0);
    const std::string original = sktest::ReadFile(photo);
    ASSERT_NE(original.find(latin), std::string::npos) << "the caption is not in Windows-1252";
    ASSERT_EQ(Exiftool({"-s3", "-IPTC:CodedCharacterSet", photo}), "");
    const skfidelity::Dump exiftool = skfidelity::ExiftoolJSONDump(photo), exiv2 = skfidelity::Exiv2Dump(photo);
    const std::string pixels = skfidelity::PixelDigest(photo);

    sktest::RunResult r = Tool({"iptc-convert", "--from", "ISO-8859-1", "--to", "UTF-8", photo});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, photo + ": converted\n");
    skfidelity::ExpectOnlyAllowedChanges(exiftool, skfidelity::ExiftoolJSONDump(photo), [](const std::string& key) {
      return key == "IPTC:CodedCharacterSet" || key == "SourceFile" || key.rfind("File:", 0) == 0 ||
             skfidelity::AlwaysCompanion(key);
    });
    // (exiv2 shows unmarked IIM text as its bytes: the texts' own counts change.)
    skfidelity::ExpectOnlyAllowedChanges(exiv2, skfidelity::Exiv2Dump(photo), [](const std::string& key) {
      return key == "Iptc.Envelope.CharacterSet" || key == "Iptc.Application2.Caption" ||
             key == "Iptc.Application2.Keywords";
    });
    EXPECT_EQ(Exiftool({"-s3", "-IPTC:CodedCharacterSet", photo}), "UTF8\n");
    EXPECT_EQ(sktest::Exiv2Value(photo, "Iptc.Application2.Caption"), caption);
    EXPECT_EQ(sktest::Exiv2Value(photo, "Iptc.Application2.Keywords"), keyword);
    EXPECT_EQ(skfidelity::PixelDigest(photo), pixels);

    r = Tool({"iptc-convert", "--from", "UTF-8", "--to", "ISO-8859-1", photo});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, photo + ": converted\n");
    skfidelity::ExpectOnlyAllowedChanges(exiftool, skfidelity::ExiftoolJSONDump(photo), [](const std::string& key) {
      return key == "SourceFile" || key.rfind("File:", 0) == 0 || key.rfind("System:", 0) == 0;
    });
    EXPECT_NE(sktest::ReadFile(photo).find(latin), std::string::npos) << "the caption's bytes are not the first ones";
    EXPECT_EQ(skfidelity::PixelDigest(photo), pixels);

    // A text already in the target encoding has nothing to convert.
    r = Tool({"iptc-convert", "--from", "ISO-8859-1", "--to", "ISO-8859-1", photo});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, photo + ": left alone: its IIM text reads the same in both encodings, nothing to change\n");
  }
}

// IIM text of plain ASCII reads the same in every encoding: the photo of each kind
// that holds such text keeps every byte, unmarked or marked UTF-8, and the words
// say that nothing needed converting (a camera raw's rewrite once moved its IFDs and
// called that a conversion).
TEST(IPTCConvertSktool, PlainASCIITextLeavesEveryKindUnchanged) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  setenv("XDG_CONFIG_HOME", sktest::MakeTempDir("config").c_str(), 1);
  const struct {
    const char* file;
    const char* mark;  // exiftool's CodedCharacterSet to set, "" none
  } photos[] = {{"raw/nikon/Nikon_D70_stub.nef", ""},      {"raw/nikon/Nikon_D70_stub.nef", "UTF8"},
                {"jpeg/iptc/IPTC.jpg", ""},                {"tiff/ExifTool_BE.tif", ""},
                {"psd/Photoshop_stub.psd", ""},            {"jpeg/exif/Nikon_D90.jpg", "UTF8"}};
  const std::vector<std::pair<const char*, const char*>> directions{{"CP1252", "UTF-8"}, {"UTF-8", "CP1252"},
                                                                    {"ISO-8859-1", "UTF-8"}};
  for (const auto& p : photos) {
    const std::string photo = sktest::CopyTestData(p.file, "ascii." + std::string(std::strrchr(p.file, '.') + 1));
    SK_SKIP_WITHOUT_TESTDATA(photo);
    std::vector<std::string> set{"exiftool", "-q", "-m", "-overwrite_original", "-IPTC:City=Kingston",
                                 std::string("-IPTC:CodedCharacterSet=") + p.mark, photo};
    ASSERT_EQ(sktest::Run(set).exitCode, 0) << p.file;
    const std::string bytes = sktest::ReadFile(photo);
    for (const auto& [from, to] : directions) {
      SCOPED_TRACE(std::string(p.file) + " " + p.mark + " " + from + " to " + to);
      const sktest::RunResult r = Tool({"iptc-convert", "--from", from, "--to", to, photo});
      EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
      const bool declared = *p.mark && std::string(to) == "UTF-8";
      EXPECT_EQ(r.out, photo + (declared ? ": left alone: its IIM text is declared UTF-8 already, nothing to change\n"
                                         : ": left alone: its IIM text is plain ASCII, the same in both encodings; "
                                           "nothing needed converting\n"));
      EXPECT_TRUE(sktest::ReadFile(photo) == bytes) << "the photo changed";
    }
  }
}

// A byte that is no character in the named encoding (0x81 is none in ISO-8859-1 as
// photos use it, nor in Windows-1252) would be lost: the file is named, the reason
// given, and it keeps every byte.
TEST(IPTCConvertSktool, BytesThatAreNoCharactersLeaveThePhotoUnchanged) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  setenv("XDG_CONFIG_HOME", sktest::MakeTempDir("config").c_str(), 1);
  const std::string photo = sktest::CopyTestData("jpeg/exif/Nikon_D90.jpg", "stray.jpg");
  SK_SKIP_WITHOUT_TESTDATA(photo);
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-charset", "iptc=cp1252",
                         "-IPTC:Caption-Abstract=Gr\xC3\xB6\xC3\x9F" "e", "-IPTC:Headline=Kosten", photo})
                .exitCode,
            0);
  std::string bytes = sktest::ReadFile(photo);
  const size_t at = bytes.find("Kosten");
  ASSERT_NE(at, std::string::npos);
  bytes[at + 2] = '\x81';
  sktest::WriteFile(photo, bytes);
  for (const char* from : {"ISO-8859-1", "CP1252"}) {
    SCOPED_TRACE(from);
    const sktest::RunResult r = Tool({"iptc-convert", "--from", from, "--to", "UTF-8", photo});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.out, photo + ": left unchanged: its IPTC text holds bytes that are no characters in " + from + "\n");
    EXPECT_TRUE(sktest::ReadFile(photo) == bytes) << "the photo changed";
  }
}

// IIM holds each dataset to a length of its own (32 bytes a By-line), and the block is
// the text's only copy the conversion writes: a text that grows past that length in
// the new encoding is neither written too long nor cut; the photo is named with the
// dataset and left as it was. One that still fits is converted.
TEST(IPTCConvertSktool, TextThatOutgrowsItsDataSetLeavesThePhotoUnchanged) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  setenv("XDG_CONFIG_HOME", sktest::MakeTempDir("config").c_str(), 1);
  const struct {
    const char* byline;  // 30 bytes in Windows-1252, 35 in UTF-8; 13 and 15
    const char* said;    // "" where it is converted
  } cases[] = {
      {"J\xC3\xBCrgen M\xC3\xBC\xC3\x9Fig-\xC3\x96hlenschl\xC3\xA4ger Jr.",
       ": left unchanged: its Creator/Photographer (IIM 2:80) would be 35 bytes long in Unicode (UTF-8), more than the 32 "
       "bytes IIM allows it; nothing was changed\n"},
      {"J\xC3\xBCrgen M\xC3\xBCller", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.byline);
    const std::string photo = sktest::CopyTestData("jpeg/exif/Nikon_D90.jpg", "byline.jpg");
    SK_SKIP_WITHOUT_TESTDATA(photo);
    ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-charset", "iptc=cp1252",
                           std::string("-IPTC:By-line=") + c.byline, photo})
                  .exitCode,
              0);
    const std::string bytes = sktest::ReadFile(photo);
    const sktest::RunResult r = Tool({"iptc-convert", "--from", "CP1252", "--to", "UTF-8", photo});
    if (*c.said) {
      EXPECT_NE(r.exitCode, 0);
      EXPECT_EQ(r.out, photo + c.said);
      EXPECT_TRUE(sktest::ReadFile(photo) == bytes) << "the photo changed";
    } else {
      EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
      EXPECT_EQ(r.out, photo + ": converted\n");
      EXPECT_EQ(Exiftool({"-s3", "-IPTC:By-line", photo}), std::string(c.byline) + "\n");
    }
  }
}

}  // namespace
