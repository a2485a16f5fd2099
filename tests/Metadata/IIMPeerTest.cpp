// Our IIM blocks against exiftool, and the sktool iptc commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <filesystem>
#include <string>
#include <vector>

#include "Metadata/IPTCEncodings.h"
#include "Metadata/IPTCUtils.h"
#include "FidelitySupport.h"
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
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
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
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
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

// The references and the repeated By-line exiftool writes read back as it reads
// them, in a block marked UTF-8 and in an unmarked one.
TEST(IIMPeerTest, ReferencesAndRepeatedBylinesRead) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string dir = sktest::MakeTempDir("refs");
  for (bool marked : {true, false}) {
    SCOPED_TRACE(marked);
    const std::string path = dir + (marked ? "/marked.jpg" : "/plain.jpg");
    sktest::WriteFile(path, TinyJPEG());
    std::vector<std::string> argv{"exiftool", "-q", "-m", "-overwrite_original"};
    if (marked) argv.push_back("-codedcharacterset=utf8");
    for (const std::string& a : {std::string("-IPTC:ObjectAttributeReference=IPTC:001:Current"),
                                 std::string("-IPTC:ObjectAttributeReference=IPTC:010:Obituary"),
                                 std::string("-IPTC:SubjectReference=IPTC:15000000:Sport:Ski") + (marked ? "\xC3\xA9" : ""),
                                 std::string("-IPTC:By-line=Ann Lee"), std::string("-IPTC:By-line=Bo Yu")})
      argv.push_back(a);
    argv.push_back(path);
    auto w = sktest::Run(argv);
    ASSERT_EQ(w.exitCode, 0) << w.err;
    auto r = sktest::Run({sktest::SktoolPath(), "iptc", path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* tag : {"ObjectAttributeReference", "SubjectReference", "By-line"}) {
      const std::string theirs = sktest::ExiftoolValue(path, std::string("IPTC:") + tag, {"-sep", ", "});
      ASSERT_FALSE(theirs.empty()) << tag;
      const std::string name = std::string(tag) == "By-line" ? "byline"
                               : std::string(tag) == "SubjectReference" ? "subjectReference"
                                                                         : "objectAttributeReference";
      EXPECT_NE(r.out.find(name + ": " + theirs + "\n"), std::string::npos) << tag << "\n" << r.out;
    }
  }
}

// A photographer named "Doe, Jane" in the file is one photographer: a write of
// another field keeps the By-line and the XMP creator as they were, in the IIM alone,
// the XMP alone and both.
TEST(IIMPeerTest, ABylineHoldingTheSeparatorStaysOne) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string dir = sktest::MakeTempDir("byline");
  struct Case {
    const char* name;
    std::vector<std::string> tags;
  } cases[] = {
      {"iim", {"-IPTC:By-line=Doe, Jane", "-IPTC:By-line=Bo Yu"}},
      {"xmp", {"-XMP-dc:Creator=Doe, Jane", "-XMP-dc:Creator=Bo Yu"}},
      {"both", {"-IPTC:By-line=Doe, Jane", "-XMP-dc:Creator=Doe, Jane"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name + ".jpg";
    sktest::WriteFile(path, TinyJPEG());
    std::vector<std::string> argv{"exiftool", "-q", "-m", "-overwrite_original", "-sep", "|"};
    argv.insert(argv.end(), c.tags.begin(), c.tags.end());
    argv.push_back(path);
    auto w = sktest::Run(argv);
    ASSERT_EQ(w.exitCode, 0) << w.err;
    const std::string iim = sktest::ExiftoolValue(path, "IPTC:By-line", {"-sep", "|"});
    const std::string xmp = sktest::ExiftoolValue(path, "XMP-dc:Creator", {"-sep", "|"});
    auto r = sktest::Run({sktest::SktoolPath(), "jpeg-write-iptc", path, "headline=Ski"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    ASSERT_EQ(sktest::ExiftoolValue(path, "IPTC:Headline"), "Ski");
    EXPECT_EQ(sktest::ExiftoolValue(path, "IPTC:By-line", {"-sep", "|"}), iim);
    if (!xmp.empty()) EXPECT_EQ(sktest::ExiftoolValue(path, "XMP-dc:Creator", {"-sep", "|"}), xmp);
    // Save As writes the record anew: the photographers are the file's, one by one.
    const std::string in = dir + "/in-" + c.name, out = dir + "/out-" + c.name;
    std::filesystem::create_directories(in);
    std::filesystem::copy_file(path, in + "/p.jpg");
    auto saved = sktest::Run({sktest::SktoolPath(), "save-as", in, out, "--type", "jpeg"});
    ASSERT_EQ(saved.exitCode, 0) << saved.out << saved.err;
    EXPECT_EQ(sktest::ExiftoolValue(out + "/p.JPG", "IPTC:By-line", {"-sep", "|"}), iim.empty() ? xmp : iim);
  }
}

TEST(IIMPeerTest, PackedTextRecordReadsBackFieldForField) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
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
  SK_SKIP_WITHOUT_PEERS();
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
  SK_SKIP_WITHOUT_PEERS();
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

// What the peers read of a whole file, entry by entry: exiftool's "Group:Tag": value
// (reading unmarked IIM text in `charset`), exiv2's "key type value" with IIM text
// that the block does not mark UTF-8 taken from `encoding`; an entry's further
// lines stay with it.
struct PeerReading {
  std::multiset<std::string> exiftool, exiv2;
};

std::multiset<std::string> Entries(const std::string& text, const std::function<bool(const std::string&)>& starts) {
  std::multiset<std::string> out;
  std::istringstream in(text);
  std::string line, entry;
  bool open = false;
  while (std::getline(in, line)) {
    if (starts(line)) {
      if (open) out.insert(entry);
      entry = line;
      open = true;
    } else {
      entry += "\n" + line;
    }
  }
  if (open) out.insert(entry);
  return out;
}

PeerReading ReadByPeers(const std::string& path, const std::string& charset, const std::string& encoding) {
  PeerReading r;
  // exiftool's JSON puts each tag on a line of its own, its text escaped.
  std::istringstream json(
      sktest::ExiftoolOutput({"-j", "-a", "-G1", "-n", "-struct", "-charset", "iptc=" + charset, path}));
  for (std::string line; std::getline(json, line);) {
    if (line.rfind("  \"", 0) != 0) continue;
    if (line.back() == ',') line.pop_back();
    r.exiftool.insert(line.substr(2));
  }
  const std::string dump = sktest::Run({"exiv2", "-q", "-PEIXkyv", path}).out;
  const bool marked = dump.find("Iptc.Envelope.CharacterSet") != std::string::npos;
  for (std::string e : Entries(dump, [](const std::string& l) {
         return l.rfind("Exif.", 0) == 0 || l.rfind("Iptc.", 0) == 0 || l.rfind("Xmp.", 0) == 0;
       })) {
    if (!marked && e.rfind("Iptc.", 0) == 0) IPTCConvertEncoding(e, encoding, "UTF-8");
    r.exiv2.insert(e);
  }
  return r;
}

// "Group:Tag" of an exiftool entry, the key of an exiv2 one.
std::string KeyOf(const std::string& entry) {
  if (entry[0] == '"') return entry.substr(1, entry.find('"', 1) - 1);
  return entry.substr(0, entry.find(' '));
}

// Every entry that came, went or changed between two readings has a key `allowed` takes.
void ExpectOnlyChanged(const std::multiset<std::string>& was, const std::multiset<std::string>& now,
                       const std::function<bool(const std::string&)>& allowed, const char* peer) {
  std::vector<std::string> lost, gained;
  std::set_difference(was.begin(), was.end(), now.begin(), now.end(), std::back_inserter(lost));
  std::set_difference(now.begin(), now.end(), was.begin(), was.end(), std::back_inserter(gained));
  for (const std::string& e : lost) EXPECT_TRUE(allowed(KeyOf(e))) << peer << " changed or lost: " << e;
  for (const std::string& e : gained) EXPECT_TRUE(allowed(KeyOf(e))) << peer << " new: " << e;
}

// What the decoder reads: the bytes from the first SOS on (the tiny JPEG's segments
// before it are its tables and metadata).
std::string ScanData(const std::string& path) {
  const std::string bytes = sktest::ReadFile(path);
  const size_t sos = bytes.find("\xFF\xDA");
  return sos == std::string::npos ? std::string() : bytes.substr(sos);
}

std::string PixelDigest(const std::string& path) {
  return sktest::Run({"identify", "-quiet", "-format", "%#", path}).out;
}

// IIM text another program wrote without a 1:90 mark, in each of the encodings such
// programs use: after a write of one field (by each command that writes one) both
// peers read every other field, line breaks included, as before, and the named one
// as written; the pixels stay.
TEST(IIMPeerTest, UnmarkedTextOfOtherProgramsSurvivesAnEdit) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("exiv2");
  SK_SKIP_WITHOUT_PROGRAM("identify");
  setenv("XDG_CONFIG_HOME", sktest::MakeTempDir("config").c_str(), 1);
  ASSERT_EQ(sktest::Run({sktest::SktoolPath(), "stationery", "set", "City=Lyon"}).exitCode, 0);
  struct Fixture {
    const char* charset;   // exiftool's name
    const char* encoding;  // ours
    std::string caption, headline, keywords;
  } fixtures[] = {
      {"UTF8", "UTF-8", "Sais-tu ta le\xC3\xA7on? Gr\xC3\xB6\xC3\x9F" "e\r\nzweite Zeile", "K\xC3\xB8" "benhavn",
       "\xC3\xA9t\xC3\xA9"},
      {"Latin", "CP1252", "Dateigr\xC3\xB6\xC3\x9F" "e\r\nK\xC3\xB6ln", "Caf\xC3\xA9", "na\xC3\xAFve"},
      {"cp1252", "CP1252", "\xE2\x80\x9CZitat\xE2\x80\x9D kostet \xE2\x82\xAC" "5\rna\xC3\xAFve", "l\xE2\x80\x99" "eau",
       "Fran\xC3\xA7" "ais"},
      {"MacRoman", "MACROMAN", "Z\xC3\xBCrich \xE2\x80\x93 Gr\xC3\xB6\xC3\x9F" "e\r\nna\xC3\xAFve", "\xC3\x89" "cole",
       "K\xC3\xB6ln"},
  };
  struct Command {
    const char* name;
    std::function<std::vector<std::string>(const std::string& file, const std::string& encoding)> args;
    std::string city;  // the named field's new value; empty: none
  } commands[] = {
      {"jpeg-write-iptc", [](auto& file, auto&) { return std::vector<std::string>{"jpeg-write-iptc", file, "city=X"}; },
       "X"},
      {"stationery apply", [](auto& file, auto&) { return std::vector<std::string>{"stationery", "apply", file}; },
       "Lyon"},
      {"iptc-convert",
       [](auto& file, auto& encoding) {
         return std::vector<std::string>{"iptc-convert", "--from", encoding, "--to", "UTF-8", file};
       },
       ""},
  };
  const std::string dir = sktest::MakeTempDir("unmarked");
  for (const Fixture& f : fixtures) {
    const std::string original = dir + "/" + f.charset + ".jpg";
    sktest::WriteFile(original, TinyJPEG());
    auto made = sktest::Run({"exiftool", "-q", "-overwrite_original", "-charset", std::string("iptc=") + f.charset,
                             "-IPTC:Caption-Abstract=" + f.caption, "-IPTC:Headline=" + f.headline,
                             "-IPTC:Keywords=" + f.keywords, "-IPTC:Keywords=plain", original});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ASSERT_EQ(sktest::ReadFile(original).find("\x1C\x01\x5A"), std::string::npos) << "the fixture has a 1:90 mark";
    const PeerReading before = ReadByPeers(original, f.charset, f.encoding);
    ASSERT_EQ(sktest::ExiftoolOutput({"-b", "-charset", std::string("iptc=") + f.charset, "-IPTC:Caption-Abstract",
                                      original}),
              f.caption);
    for (const Command& c : commands) {
      SCOPED_TRACE(std::string(f.charset) + " / " + c.name);
      const std::string copy = sktest::MakeTempDir("copy") + "/photo.jpg";
      sktest::WriteFile(copy, sktest::ReadFile(original));
      std::vector<std::string> argv = c.args(copy, f.encoding);
      argv.insert(argv.begin(), sktest::SktoolPath());
      const sktest::RunResult run = sktest::Run(argv);
      ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
      const PeerReading after = ReadByPeers(copy, f.charset, f.encoding);
      ExpectOnlyChanged(before.exiftool, after.exiftool, [&](const std::string& key) {
        return key == "SourceFile" || (!c.city.empty() && key == "IPTC:City") || key == "IPTC:CodedCharacterSet" ||
               key.rfind("XMP-", 0) == 0 || key.rfind("Photoshop:", 0) == 0 || key.rfind("File:", 0) == 0 ||
               key.rfind("System:", 0) == 0 || key == "ExifTool:ExifToolVersion";
      }, "exiftool");
      ExpectOnlyChanged(before.exiv2, after.exiv2, [&](const std::string& key) {
        return (!c.city.empty() && key == "Iptc.Application2.City") || key == "Iptc.Envelope.CharacterSet" ||
               key.rfind("Xmp.", 0) == 0;
      }, "exiv2");
      if (!c.city.empty()) {
        EXPECT_EQ(sktest::ExiftoolValue(copy, "IPTC:City"), c.city);
        EXPECT_EQ(sktest::ExiftoolValue(copy, "XMP-photoshop:City"), c.city);
        EXPECT_EQ(sktest::Exiv2Value(copy, "Iptc.Application2.City"), c.city);
      }
      EXPECT_TRUE(ScanData(copy) == ScanData(original)) << "the image data changed";
      EXPECT_EQ(PixelDigest(copy), PixelDigest(original));
    }
  }
}

// Camera files' captions written by another program as Windows-1252 without a 1:90
// mark, with their XMP twins: "\x92" reads as well as Mac Roman's "i" with acute, so
// the twin tells what it is. The program reads the twin's text, and a write of
// another field (by each command that writes one) keeps the texts as both peers read
// them, every other entry of their full dumps and the pixels as they were.
TEST(IIMPeerTest, UnmarkedPunctuationReadsAsItsXMPTwinSays) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("exiv2");
  SK_SKIP_WITHOUT_PROGRAM("identify");
  setenv("XDG_CONFIG_HOME", sktest::MakeTempDir("config").c_str(), 1);
  ASSERT_EQ(sktest::Run({sktest::SktoolPath(), "stationery", "set", "City=Lyon"}).exitCode, 0);
  const std::string caption = "It\xE2\x80\x99s a test", headline = "\xE2\x80\x9EZitat\xE2\x80\x9C";
  struct Command {
    std::vector<std::string> args;  // the file goes after them, the field before
    std::string field, city;
  };
  const Command jpegWrite{{"jpeg-write-iptc"}, "city=X", "X"}, stationery{{"stationery", "apply"}, "", "Lyon"};
  const struct {
    const char* relative;
    std::vector<Command> commands;
  } files[] = {
      {"jpeg/exif/Nikon_D40.jpg", {jpegWrite, stationery}},
      {"tiff/Canon_5D3_iptc_icc_xmp.tif", {stationery}},
      {"psd/exiv2-photoshop.psd", {stationery}},
      {"png/Reagan_small_iTXt_xmp.png", {stationery}},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.relative);
    const std::string original =
        sktest::CopyTestData(file.relative, std::string("twin") + std::filesystem::path(file.relative).extension().string());
    SK_SKIP_WITHOUT_TESTDATA(original);
    const sktest::RunResult made =
        sktest::Run({"exiftool", "-q", "-overwrite_original", "-charset", "iptc=cp1252", "-IPTC:CodedCharacterSet=",
                     "-IPTC:Caption-Abstract=" + caption, "-XMP-dc:Description=" + caption,
                     "-IPTC:Headline=" + headline, "-XMP-photoshop:Headline=" + headline, original});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ASSERT_EQ(sktest::ExiftoolValue(original, "IPTC:CodedCharacterSet"), "") << "the fixture has a 1:90 mark";
    ASSERT_EQ(sktest::ExiftoolValue(original, "IPTC:Caption-Abstract", {"-charset", "iptc=MacRoman"}),
              "It\xC3\xADs a test")
        << "the caption is not the byte both encodings read";

    if (std::string(file.relative).rfind("jpeg/", 0) == 0) {
      const sktest::RunResult read = sktest::Run({sktest::SktoolPath(), "iptc", original});
      ASSERT_EQ(read.exitCode, 0) << read.err;
      EXPECT_NE(read.out.find("caption: " + caption + "\n"), std::string::npos) << read.out;
      EXPECT_NE(read.out.find("headline: " + headline + "\n"), std::string::npos) << read.out;
    }

    const PeerReading before = ReadByPeers(original, "cp1252", "CP1252");
    for (const Command& c : file.commands) {
      SCOPED_TRACE(c.args.back());
      const std::string copy =
          sktest::MakeTempDir("copy") + "/photo" + std::filesystem::path(file.relative).extension().string();
      sktest::WriteFile(copy, sktest::ReadFile(original));
      std::vector<std::string> argv{sktest::SktoolPath()};
      argv.insert(argv.end(), c.args.begin(), c.args.end());
      argv.push_back(copy);
      if (!c.field.empty()) argv.push_back(c.field);
      const sktest::RunResult run = sktest::Run(argv);
      ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
      const PeerReading after = ReadByPeers(copy, "cp1252", "CP1252");
      // (A warning may go, when the write brings the IPTC digest up to date; none may come.)
      for (const std::string& e : after.exiftool)
        if (KeyOf(e) == "ExifTool:Warning") EXPECT_EQ(before.exiftool.count(e), 1u) << "new: " << e;
      ExpectOnlyChanged(before.exiftool, after.exiftool, [&](const std::string& key) {
        return key == "IPTC:City" || key == "XMP-photoshop:City" || key == "IPTC:CodedCharacterSet" ||
               key == "SourceFile" || key == "XMP-xmp:MetadataDate" || key == "ExifTool:Warning" ||
               key.rfind("File:", 0) == 0 || key.rfind("PNG:XML", 0) == 0 || skfidelity::AlwaysCompanion(key);
      }, "exiftool");
      // (exiv2 shows a TIFF's IIM, resources and packet as the bytes of their tags.)
      ExpectOnlyChanged(before.exiv2, after.exiv2, [&](const std::string& key) {
        return key == "Iptc.Application2.City" || key == "Xmp.photoshop.City" || key == "Iptc.Envelope.CharacterSet" ||
               key == "Xmp.xmp.MetadataDate" || key.rfind("Xmp.skarda.", 0) == 0 || key == "Exif.Image.IPTCNAA" ||
               key == "Exif.Image.ImageResources" || key == "Exif.Image.XMLPacket";
      }, "exiv2");
      EXPECT_EQ(sktest::ExiftoolValue(copy, "IPTC:Caption-Abstract"), caption);
      EXPECT_EQ(sktest::ExiftoolValue(copy, "IPTC:Headline"), headline);
      EXPECT_EQ(sktest::Exiv2Value(copy, "Iptc.Application2.Caption"), caption);
      EXPECT_EQ(sktest::ExiftoolValue(copy, "IPTC:City"), c.city);
      EXPECT_EQ(PixelDigest(copy), PixelDigest(original));
    }
  }
}

// A JPEG exiftool made: the tiny one with exiftool's arguments applied.
std::string ExiftoolMade(const std::string& path, const std::vector<std::string>& args) {
  sktest::WriteFile(path, TinyJPEG());
  std::vector<std::string> argv{"exiftool", "-q", "-overwrite_original"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(path);
  const sktest::RunResult r = sktest::Run(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

bool AlwaysChanges(const std::string& key) {
  return key == "SourceFile" || key.rfind("System:", 0) == 0 || key.rfind("File:", 0) == 0 ||
         key == "ExifTool:ExifToolVersion" || key == "Photoshop:IPTCDigest" || key == "IPTC:CodedCharacterSet" ||
         key == "Iptc.Envelope.CharacterSet";
}

// The copyright flag (Photoshop resource 1034) says "copyrighted": a write adds it
// only with a copyright notice, keeps and updates one the file has, and leaves the
// file's other resources as they were.
TEST(IIMPeerTest, CopyrightFlagOnlyWithACopyright) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("exiv2");
  const std::string dir = sktest::MakeTempDir("flag");
  struct Step {
    std::string field;  // FIELD=VALUE for jpeg-write-iptc
    std::string flag;   // Photoshop:CopyrightFlag after it, as exiftool -n reads it; "" none
  };
  struct Case {
    const char* what;
    std::vector<std::string> fixture;  // exiftool's arguments
    std::vector<Step> steps;
    std::vector<std::string> mirrored = {};  // keys the new block copies from other metadata
  } cases[] = {
      {"no Photoshop segment", {}, {{"city=X", ""}, {"copyrightNotice=(c) Ada", "1"}, {"copyrightNotice=", "0"}}},
      // The record takes the EXIF notice; the photo is no more copyrighted than before.
      {"a notice from EXIF", {"-EXIF:Copyright=(c) Exif"}, {{"city=X", ""}},
       {"IPTC:CopyrightNotice", "Iptc.Application2.Copyright", "XMP-dc:Rights", "XMP-xmpRights:Marked",
        "Xmp.dc.rights", "Xmp.xmpRights.Marked"}},
      {"resources without a flag",
       {"-IPTC:City=Oslo", "-Photoshop:URL=http://example.com/a", "-Photoshop:XResolution=300",
        "-Photoshop:YResolution=300"},
       {{"city=X", ""}, {"headline=H", ""}, {"copyrightNotice=(c) Ada", "1"}, {"copyrightNotice=", "0"}}},
      {"a flag that is off", {"-IPTC:City=Oslo", "-Photoshop:CopyrightFlag=False"},
       {{"city=X", "0"}, {"copyrightNotice=(c) Ada", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = ExiftoolMade(dir + "/" + std::to_string(&c - cases) + ".jpg", c.fixture);
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.field);
      const PeerReading before = ReadByPeers(path, "UTF8", "UTF-8");
      const std::string name = step.field.substr(0, step.field.find('='));
      const sktest::RunResult run = sktest::Run({sktest::SktoolPath(), "jpeg-write-iptc", path, step.field});
      ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
      const PeerReading after = ReadByPeers(path, "UTF8", "UTF-8");
      const bool hadPhotoshop = std::any_of(before.exiftool.begin(), before.exiftool.end(), [](auto& e) {
        return KeyOf(e).rfind("Photoshop:", 0) == 0;
      });
      auto named = [&](const std::string& key) {
        if (name == "city") return key == "IPTC:City" || key == "XMP-photoshop:City" || key == "Xmp.photoshop.City" ||
                                   key == "Iptc.Application2.City";
        if (name == "headline")
          return key == "IPTC:Headline" || key == "XMP-photoshop:Headline" || key == "Xmp.photoshop.Headline" ||
                 key == "Iptc.Application2.Headline";
        return key == "IPTC:CopyrightNotice" || key == "XMP-dc:Rights" || key == "XMP-xmpRights:Marked" ||
               key == "Iptc.Application2.Copyright" || key.rfind("Xmp.dc.rights", 0) == 0 ||
               key == "Xmp.xmpRights.Marked" || key == "Photoshop:CopyrightFlag";
      };
      const bool hadIIM = std::any_of(before.exiftool.begin(), before.exiftool.end(), [](auto& e) {
        return KeyOf(e).rfind("IPTC:", 0) == 0;
      });
      auto allowed = [&](const std::string& key) {
        // A new segment brings its own resources, a new block its version.
        if (!hadPhotoshop && key.rfind("Photoshop:", 0) == 0 && key != "Photoshop:CopyrightFlag") return true;
        if (!hadIIM && (key == "IPTC:ApplicationRecordVersion" || key == "Iptc.Application2.RecordVersion"))
          return true;
        if (!hadIIM && std::count(c.mirrored.begin(), c.mirrored.end(), key)) return true;
        return named(key) || AlwaysChanges(key) || key.rfind("XMP-skarda:", 0) == 0 || key == "XMP-x:XMPToolkit" ||
               key.rfind("Xmp.skarda.", 0) == 0;
      };
      ExpectOnlyChanged(before.exiftool, after.exiftool, allowed, "exiftool");
      ExpectOnlyChanged(before.exiv2, after.exiv2, allowed, "exiv2");
      EXPECT_EQ(sktest::ExiftoolValue(path, "Photoshop:CopyrightFlag", {"-n"}), step.flag);
    }
  }
}

// xmp:Rating is an XMP Real: other programs write "1.0"; a rating the program cannot
// read stays as the file has it. An IPTC write leaves every spelling as it was.
TEST(IIMPeerTest, AnIPTCWriteLeavesTheRatingAsTheFileSpellsIt) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("exiv2");
  const std::string dir = sktest::MakeTempDir("rating");
  for (const char* rating : {"1.0", "3.0", "-1", "5", "2.5", "7"}) {
    SCOPED_TRACE(rating);
    const std::string path = ExiftoolMade(dir + "/r" + std::string(rating) + ".jpg",
                                          {std::string("-XMP-xmp:Rating#=") + rating, "-IPTC:City=Oslo"});
    const std::string spelled = std::string("<xmp:Rating>") + rating + "</xmp:Rating>";
    ASSERT_NE(sktest::ReadFile(path).find(spelled), std::string::npos) << "the fixture spells it otherwise";
    const PeerReading before = ReadByPeers(path, "UTF8", "UTF-8");
    const sktest::RunResult run = sktest::Run({sktest::SktoolPath(), "jpeg-write-iptc", path, "city=X"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(sktest::ReadFile(path).find(spelled), std::string::npos);
    const PeerReading after = ReadByPeers(path, "UTF8", "UTF-8");
    auto allowed = [](const std::string& key) {
      return key == "IPTC:City" || key == "XMP-photoshop:City" || key == "Iptc.Application2.City" ||
             key == "Xmp.photoshop.City" || key.rfind("XMP-skarda:", 0) == 0 || key.rfind("Xmp.skarda.", 0) == 0 ||
             AlwaysChanges(key);
    };
    ExpectOnlyChanged(before.exiftool, after.exiftool, allowed, "exiftool");
    ExpectOnlyChanged(before.exiv2, after.exiv2, allowed, "exiv2");
    EXPECT_EQ(sktest::ExiftoolValue(path, "IPTC:City"), "X");
  }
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
