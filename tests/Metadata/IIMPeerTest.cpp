// Our IIM blocks against exiftool, and the sktool iptc commands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Metadata/IPTCUtils.h"
#include "TestSupport.h"

namespace {

std::string Segment(unsigned char marker, const std::string& payload) {
  std::string s = {'\xFF', static_cast<char>(marker)};
  size_t n = payload.size() + 2;
  s += static_cast<char>(n >> 8);
  s += static_cast<char>(n & 0xFF);
  return s + payload;
}

// An 8x8 grey baseline JPEG: one quantisation table, one-code Huffman tables and a
// single block whose DC difference is 0, followed by end-of-block.
std::string TinyJPEG(const std::string& extraSegments = "") {
  std::string j = "\xFF\xD8";
  j += extraSegments;
  j += Segment(0xDB, std::string(1, '\0') + std::string(64, '\x01'));
  j += Segment(0xC0, std::string("\x08\x00\x08\x00\x08\x01\x01\x11\x00", 9));
  std::string oneCode = std::string(1, '\x01') + std::string(15, '\0') + std::string(1, '\0');
  j += Segment(0xC4, std::string(1, '\x00') + oneCode);
  j += Segment(0xC4, std::string(1, '\x10') + oneCode);
  j += Segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6));
  j += "\x3F\xFF\xD9";
  return j;
}

// The block as the Photoshop IPTC resource of an APP13 segment.
std::string PhotoshopSegment(const std::string& iim) {
  std::string r = std::string("Photoshop 3.0", 14) + "8BIM" + std::string("\x04\x04\x00\x00", 4);
  size_t n = iim.size();
  r += {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
  r += iim;
  if (n & 1) r += '\0';
  return Segment(0xED, r);
}

bool HaveExiftool() { return sktest::Run({"exiftool", "-ver"}).exitCode == 0; }

std::string Pack(IPTCRec& rec, const std::string& encoding) {
  IPTCCodingPrefs prefs;
  prefs.iptcWriteEncoding = encoding;
  uint8_t* out = nullptr;
  uint32_t length = 0;
  EXPECT_EQ(IPTCPackRecToBinary(&prefs, &rec, &out, &length, false), 0);
  std::string block(reinterpret_cast<char*>(out), length);
  std::free(out);
  return block;
}

// 40,000 bytes of text with two-byte characters throughout.
std::string LongCaption() {
  std::string caption;
  for (int i = 0; caption.size() < 40000 - 12; ++i) caption += (i % 7 ? "word " : "\xC3\x9C" "ber ");
  while (caption.size() < 40000) caption += 'x';
  return caption;
}

TEST(IIMPeerTest, LongCaptionReadsBackInExiftool) {
  if (!HaveExiftool()) GTEST_SKIP() << "exiftool not installed";
  for (const char* encoding : {"UTF-8", "MACROMAN"}) {
    IPTCRec rec;
    rec.caption = LongCaption();
    rec.keywords = "one, two|three";
    rec.city = "K\xC3\xB8" "benhavn";
    std::string path = sktest::MakeTempDir("peer") + "/long.jpg";
    sktest::WriteFile(path, TinyJPEG(PhotoshopSegment(Pack(rec, encoding))));

    // Without the UTF-8 mark exiftool must be told the block's encoding.
    std::vector<std::string> charset;
    if (std::string(encoding) == "MACROMAN") charset = {"-charset", "iptc=MacRoman"};
    std::vector<std::string> argv = {"exiftool", "-b", "-IPTC:Caption-Abstract", path};
    argv.insert(argv.begin() + 1, charset.begin(), charset.end());
    auto caption = sktest::Run(argv);
    ASSERT_EQ(caption.exitCode, 0) << caption.err;
    EXPECT_EQ(caption.out.size(), 40000u) << encoding;
    EXPECT_TRUE(caption.out == rec.caption) << encoding;

    argv = {"exiftool", "-s", "-s", "-IPTC:Keywords", "-IPTC:City", "-warning", path};
    argv.insert(argv.begin() + 1, charset.begin(), charset.end());
    auto all = sktest::Run(argv);
    EXPECT_EQ(all.out, "Keywords: one, two|three\nCity: K\xC3\xB8" "benhavn\n") << encoding;
  }
}

TEST(IIMPeerTest, ReadsWhatExiftoolWrites) {
  if (!HaveExiftool()) GTEST_SKIP() << "exiftool not installed";
  std::string dir = sktest::MakeTempDir("fromexif");
  std::string path = dir + "/x.jpg";
  sktest::WriteFile(path, TinyJPEG());
  std::string captionFile = dir + "/caption.txt";
  std::string caption = LongCaption();
  sktest::WriteFile(captionFile, caption);
  // -m: exiftool keeps to the IIM maximum lengths unless told otherwise.
  auto w = sktest::Run({"exiftool", "-q", "-m", "-overwrite_original", "-codedcharacterset=utf8",
                        "-IPTC:Keywords=a", "-IPTC:Keywords=b|c", "-IPTC:Caption-Abstract<=" + captionFile,
                        "-IPTC:City=\xC3\x9C" "ber", path});
  ASSERT_EQ(w.exitCode, 0) << w.err;

  auto r = sktest::Run({sktest::SktoolPath(), "iptc", path});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("keywords: a, b | c\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("city: \xC3\x9C" "ber\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("caption: " + caption + "\n"), std::string::npos);
  EXPECT_NE(r.out.find("utf8: 1\n"), std::string::npos);
}

TEST(IIMPeerTest, PackedTextRecordReadsBackFieldForField) {
  if (!HaveExiftool()) GTEST_SKIP() << "exiftool not installed";
  std::string dir = sktest::MakeTempDir("pack");
  sktest::WriteFile(dir + "/rec.txt",
                    "# a record\n"
                    "objectName=Title\n"
                    "keywords=a, b|c\n"
                    "keywords=d\n"
                    "caption=\xC3\x9C" "ber\n"
                    "headline=Head\n"
                    "byline=Me\n"
                    "city=Oslo\n"
                    "countryCode=NOR\n"
                    "dateCreated=20240229\n"
                    "timeCreated=143000+0100\n"
                    "supplementalCategory2=two\n");
  auto pack = sktest::Run({sktest::SktoolPath(), "iptc-pack", dir + "/rec.txt"});
  ASSERT_EQ(pack.exitCode, 0) << pack.err;
  sktest::WriteFile(dir + "/b.iim", pack.out);
  sktest::WriteFile(dir + "/tiny.jpg", TinyJPEG());
  auto embed = sktest::Run({"exiftool", "-q", "-IPTC<=" + dir + "/b.iim", "-o", dir + "/b.jpg", dir + "/tiny.jpg"});
  ASSERT_EQ(embed.exitCode, 0) << embed.err;
  auto read = sktest::Run({"exiftool", "-s", "-s", "-IPTC:All", dir + "/b.jpg"});
  EXPECT_EQ(read.out,
            "CodedCharacterSet: UTF8\n"
            "ApplicationRecordVersion: 3\n"
            "DateCreated: 2024:02:29\n"
            "TimeCreated: 14:30:00+01:00\n"
            "City: Oslo\n"
            "Country-PrimaryLocationCode: NOR\n"
            "ObjectName: Title\n"
            "SupplementalCategories:  , two\n"
            "Keywords: a, b|c, d\n"
            "By-line: Me\n"
            "Caption-Abstract: \xC3\x9C" "ber\n"
            "Headline: Head\n");

  auto back = sktest::Run({sktest::SktoolPath(), "iptc", dir + "/b.iim"});
  ASSERT_EQ(back.exitCode, 0) << back.err;
  EXPECT_NE(back.out.find("keywords: a, b | c, d\n"), std::string::npos) << back.out;
  EXPECT_NE(back.out.find("supplementalCategory2: two\n"), std::string::npos);
}

// With the default settings non-ASCII text reads back in both peers unprompted.
TEST(IIMPeerTest, DefaultBlockReadsBackInExiftoolAndExiv2) {
  if (!HaveExiftool() || sktest::Run({"exiv2", "--version"}).exitCode != 0)
    GTEST_SKIP() << "exiftool or exiv2 not installed";
  IPTCCodingPrefs prefs;
  IPTCRec rec;
  rec.city = "Z\xC3\xBCrich";
  rec.caption = "le\xC3\xA7on \xE2\x82\xAC";
  uint8_t* out = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(IPTCPackRecToBinary(&prefs, &rec, &out, &length, false), 0);
  const std::string block(reinterpret_cast<char*>(out), length);
  std::free(out);
  const std::string path = sktest::MakeTempDir("utf8") + "/z.jpg";
  sktest::WriteFile(path, TinyJPEG(PhotoshopSegment(block)));
  EXPECT_EQ(sktest::Run({"exiftool", "-s3", "-IPTC:City", "-IPTC:Caption-Abstract", path}).out,
            rec.city + "\n" + rec.caption + "\n");
  EXPECT_EQ(sktest::Run({"exiv2", "-q", "-g", "Iptc.Application2.City", "-Pv", path}).out, rec.city + "\n");
  EXPECT_EQ(sktest::Run({"exiv2", "-q", "-g", "Iptc.Application2.Caption", "-Pv", path}).out,
            rec.caption + "\n");
}

// XMP keeps every value whole; only the IIM copy is cut to what IIM allows, at a
// character boundary, and the command says so. Text an older tool wrote into the
// IIM in Latin-1 never replaces the XMP's own.
TEST(IIMPeerTest, LongValuesAreCutOnlyInTheIIMCopy) {
  if (!HaveExiftool() || sktest::Run({"exiv2", "--version"}).exitCode != 0)
    GTEST_SKIP() << "exiftool or exiv2 not installed";
  const std::string dir = sktest::MakeTempDir("bound");
  const std::string path = dir + "/b.jpg";
  sktest::WriteFile(path, TinyJPEG());
  const std::string lecon = "le\xC3\xA7on";
  const std::string oldCredit = "Agence France-Presse photo service";  // 34 bytes
  // exiftool cuts the IIM Credit to 32 bytes and writes IIM in Latin-1 by default.
  auto w = sktest::Run({"exiftool", "-q", "-overwrite_original", "-XMP-photoshop:Credit=" + oldCredit,
                        "-IPTC:Credit=" + oldCredit, "-XMP-dc:Description=" + lecon, "-IPTC:Caption-Abstract=" + lecon,
                        path});
  ASSERT_EQ(w.exitCode, 0) << w.err;

  // 33 bytes whose last character straddles IIM's 32.
  const std::string credit = "\xC3\x89" "ditions du Monde, service pho" "\xC3\xA9";
  const std::string writer = "Picture desk of the Daily Gazette, evening edition";
  auto run = sktest::Run({sktest::SktoolPath(), "jpeg-write-iptc", path, "headline=Test", "2:122=" + writer});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  auto xmp = [&](const char* tag) {
    std::string v = sktest::Run({"exiftool", "-s3", std::string("-XMP:") + tag, path}).out;
    if (!v.empty() && v.back() == '\n') v.pop_back();
    return v;
  };
  EXPECT_EQ(xmp("Credit"), oldCredit);
  EXPECT_EQ(xmp("Description"), lecon);
  EXPECT_EQ(xmp("CaptionWriter").size(), writer.size()) << xmp("CaptionWriter");
  // Each Writer/Editor dataset fits the 32 bytes IIM gives it.
  const std::string writers = sktest::Run({"exiftool", "-s3", "-sep", "|", "-IPTC:Writer-Editor", path}).out;
  size_t start = 0;
  for (size_t bar = writers.find('|'); start < writers.size(); bar = writers.find('|', start)) {
    const size_t end = bar == std::string::npos ? writers.size() - 1 : bar;
    EXPECT_LE(end - start, 32u) << writers;
    start = end + 1;
  }

  run = sktest::Run({sktest::SktoolPath(), "jpeg-write-iptc", path, "credit=" + credit});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("note: credit is longer than the 32 bytes IIM allows"), std::string::npos) << run.out;
  EXPECT_EQ(xmp("Credit"), credit);
  EXPECT_EQ(sktest::Run({"exiv2", "-q", "-g", "Xmp.photoshop.Credit", "-Pv", path}).out, credit + "\n");
  const std::string cut = credit.substr(0, 31);
  EXPECT_EQ(sktest::Run({"exiftool", "-s3", "-IPTC:Credit", path}).out, cut + "\n");
  EXPECT_EQ(sktest::Run({"exiv2", "-q", "-g", "Iptc.Application2.Credit", "-Pv", path}).out, cut + "\n");
}

TEST(IIMPeerTest, SktoolRejectsBadInput) {
  std::string dir = sktest::MakeTempDir("bad");
  sktest::WriteFile(dir + "/rec.txt", "nosuchfield=1\n");
  auto r = sktest::Run({sktest::SktoolPath(), "iptc-pack", dir + "/rec.txt"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("unknown field 'nosuchfield'"), std::string::npos);
  sktest::WriteFile(dir + "/rec.txt", "caption\n");
  EXPECT_NE(sktest::Run({sktest::SktoolPath(), "iptc-pack", dir + "/rec.txt"}).exitCode, 0);

  sktest::WriteFile(dir + "/plain.jpg", TinyJPEG());
  r = sktest::Run({sktest::SktoolPath(), "iptc", dir + "/plain.jpg"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("no IPTC data"), std::string::npos);
  // A segment length that runs past the end of the file.
  std::string broken = TinyJPEG(PhotoshopSegment(std::string("\x1C\x02\x78\x00\x01x", 6)));
  sktest::WriteFile(dir + "/broken.jpg", broken.substr(0, 30));
  r = sktest::Run({sktest::SktoolPath(), "iptc", dir + "/broken.jpg"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("runs past the end"), std::string::npos) << r.err;
  EXPECT_NE(sktest::Run({sktest::SktoolPath(), "iptc", dir + "/missing.jpg"}).exitCode, 0);
}

}  // namespace
