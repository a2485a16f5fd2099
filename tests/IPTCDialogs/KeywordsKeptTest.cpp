// sktool keywords-apply --add keeps every keyword a photo had: those of its IIM and
// of its XMP where the two disagree, a keyword of the file that holds the separator
// as one keyword, and those of a UTF-16 or UTF-32 packet. The photos are built with
// exiftool; exiftool lists the items and exiv2 counts them after the write.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using List = std::vector<std::string>;

// Between items for exiftool: no keyword here holds it.
const std::string kBetween = "<|>";

// exiftool's items of a list tag, one by one.
List Items(const std::string& path, const std::string& tag) {
  // The default separator of exiftool is a comma and a blank, which would make the single keyword
  // "a, b" look like two, hence the -sep with kBetween.
  std::string out = sktest::Run({"exiftool", "-s3", "-sep", kBetween, "-" + tag, path}).out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  List items;
  // No output means that the tag is absent. Without this return the loop would report one empty
  // item.
  if (out.empty()) return items;
  // For "a<|>b" the first pass finds the separator at 1, stores "a" and moves to 4. The second
  // finds none, stores the rest, "b", and ends.
  for (size_t at = 0;;) {
    const size_t end = out.find(kBetween, at);
    items.push_back(out.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + kBetween.size();
  }
  return items;
}

// How many items exiv2 reads: an XMP bag's count, or the number of IIM datasets.
size_t Exiv2Count(const std::string& path, const std::string& key) {
  const std::string out = sktest::Run({"exiv2", "-q", "-pa", "-K", key, path}).out;
  size_t lines = 0, count = 0;
  for (size_t at = 0; at < out.size();) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(at, end - at);
    // Counts a line only if it starts with the key.
    if (line.rfind(key, 0) == 0) {
      ++lines;
      char type[64] = {};
      unsigned long n = 0;
      // Reads the two columns after the key, the type and the count, so "XmpBag 3" sets count to
      // 3. The width 63 leaves room for the terminating zero in type.
      if (std::sscanf(line.c_str() + key.size(), " %63s %lu", type, &n) == 2) count = n;
    }
    at = end + 1;
  }
  // An XMP bag is one line with its size in the count column, while IIM keywords are repeated
  // datasets with a line apiece. The key's prefix therefore decides which number is the answer.
  return key.rfind("Xmp.", 0) == 0 ? count : lines;
}

// exiftool and sktool rewrite the photo in place, so the tests work on a copy and leave the
// fixture as it was. copy_file throws if it fails, which ends the test.
std::string Copy(const std::string& fixture, const std::string& name) {
  const std::string path = sktest::MakeTempDir("kw") + "/" + name;
  fs::copy_file(sktest::FixturePath(fixture), path);
  return path;
}

// exiftool's arguments that give the list tag these items.
void AddList(std::vector<std::string>& argv, const std::string& tag, const List& items) {
  for (const std::string& k : items) argv.push_back("-" + tag + "=" + k);
}

// Repeating a list tag's argument within one exiftool call gives the tag several items. An empty
// list adds no argument, so keywords already in the file stay; the PNG test relies on this to keep
// the IIM it starts with.
bool Build(const std::string& path, const List& iim, const List& xmp, const List& more = {}) {
  std::vector<std::string> argv = {"exiftool", "-q", "-overwrite_original"};
  argv.insert(argv.end(), more.begin(), more.end());
  AddList(argv, "IPTC:Keywords", iim);
  AddList(argv, "XMP-dc:Subject", xmp);
  argv.push_back(path);
  return sktest::Run(argv).exitCode == 0;
}

// The text goes over as a single argument, so splitting it at the separator is left to sktool.
sktest::RunResult Add(const std::string& text, const std::string& path) {
  return sktest::Run({sktest::SktoolPath(), "keywords-apply", "--add", text, path});
}

// The brackets show where an item ends in a failure message: {"a, b"} prints as [a, b], but {"a",
// "b"} as [a][b].
std::string Show(const List& l) {
  std::string s;
  for (const std::string& k : l) s += "[" + k + "]";
  return s;
}

// The expected order is the IIM's keywords, then those of the XMP that the IIM lacks, then the
// typed one. Case does not count in that comparison: "Sea" against "sea" and "b" gives Sea, b,
// New, with the IIM's spelling kept.
TEST(KeywordsKept, WhereTheIIMAndTheXMPDisagreeBothSidesAreKept) {
  for (const char* tool : {"exiftool", "exiv2"}) SK_SKIP_WITHOUT_PROGRAM(tool);
  struct Case {
    const char* what;
    List iim, xmp, after;
  } cases[] = {
      {"different keywords: the IIM's, then the XMP's", {"jambalaya"}, {"ExifTool", "Test", "XMP"},
       {"jambalaya", "ExifTool", "Test", "XMP", "New"}},
      {"the XMP has more", {"a"}, {"a", "b"}, {"a", "b", "New"}},
      {"the IIM has more", {"a", "b"}, {"b"}, {"a", "b", "New"}},
      {"the same in both", {"a", "b"}, {"a", "b"}, {"a", "b", "New"}},
      {"the same but for case: one", {"Sea"}, {"sea", "b"}, {"Sea", "b", "New"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Copy("jpeg/small.jpg", "photo.jpg");
    ASSERT_TRUE(Build(path, c.iim, c.xmp));
    // Confirms that the two sides really differ as the case says before sktool runs; otherwise a
    // case could pass without testing the merge.
    ASSERT_EQ(Items(path, "IPTC:Keywords"), c.iim);
    ASSERT_EQ(Items(path, "XMP-dc:Subject"), c.xmp);
    const sktest::RunResult r = Add("New", path);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    // Both sides must end up with the same merged list, whichever of them lacked a keyword before.
    EXPECT_EQ(Items(path, "IPTC:Keywords"), c.after) << Show(Items(path, "IPTC:Keywords"));
    EXPECT_EQ(Items(path, "XMP-dc:Subject"), c.after) << Show(Items(path, "XMP-dc:Subject"));
    EXPECT_EQ(Exiv2Count(path, "Iptc.Application2.Keywords"), c.after.size());
    EXPECT_EQ(Exiv2Count(path, "Xmp.dc.subject"), c.after.size());
  }
}

// Keywords read from the file stay whole even when they hold the separator, while typed text is
// split at it. So "a, b" in the file with "a, c" typed gives three keywords: "a, b", "a" and "c".
TEST(KeywordsKept, AKeywordOfTheFileHoldingTheSeparatorStaysOne) {
  for (const char* tool : {"exiftool", "exiv2"}) SK_SKIP_WITHOUT_PROGRAM(tool);
  struct Case {
    const char* what;
    const char* fixture;
    List iim, xmp;
    std::string typed;
    List after;
    List more = {};  // further exiftool arguments
  } cases[] = {
      {"one XMP item of ten words", "jpeg/small.jpg", {}, {"ronald reagan, reagan, cvn 76, carrier"}, "New",
       {"ronald reagan, reagan, cvn 76, carrier", "New"}},
      {"beside an IIM keyword it begins with", "jpeg/small.jpg", {"ronald reagan"}, {"ronald reagan, reagan, ship"},
       "New", {"ronald reagan", "ronald reagan, reagan, ship", "New"}},
      {"a name in the IIM and the XMP; the typed text is split", "jpeg/small.jpg", {"Smith, John", "x"},
       {"Smith, John", "x"}, "y, z", {"Smith, John", "x", "y", "z"}},
      {"a name in the IIM beside a packet without keywords", "jpeg/small.jpg", {"Smith, John"}, {}, "New",
       {"Smith, John", "New"}, {"-XMP-photoshop:City=Rome"}},
      {"without a blank after the separator", "jpeg/small.jpg", {}, {"a,b", "c"}, "New", {"a,b", "c", "New"}},
      {"an item that is also typed", "jpeg/small.jpg", {}, {"a, b"}, "a, c", {"a, b", "a", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Copy(c.fixture, fs::path(c.fixture).filename().string());
    ASSERT_TRUE(Build(path, c.iim, c.xmp, c.more));
    ASSERT_EQ(Items(path, "XMP-dc:Subject"), c.xmp);
    const sktest::RunResult r = Add(c.typed, path);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(Items(path, "XMP-dc:Subject"), c.after) << Show(Items(path, "XMP-dc:Subject"));
    EXPECT_EQ(Exiv2Count(path, "Xmp.dc.subject"), c.after.size());
    EXPECT_EQ(Items(path, "IPTC:Keywords"), c.after) << Show(Items(path, "IPTC:Keywords"));
    // The count from a second reader would show a keyword that had been split or joined on
    // writing: "a,b", "c" and "New" must count as 3.
    EXPECT_EQ(Exiv2Count(path, "Iptc.Application2.Keywords"), c.after.size());
  }
}

TEST(KeywordsKept, APNGsKeywordHoldingTheSeparatorStaysOne) {
  for (const char* tool : {"exiftool", "exiv2"}) SK_SKIP_WITHOUT_PROGRAM(tool);
  // The PNG's IIM has keywords of its own: they come first.
  const std::string path = Copy("png/imagemagick-raw-profile-iptc.png", "photo.png");
  // The empty IIM list leaves the PNG's own IIM keywords alone and adds just the XMP one.
  ASSERT_TRUE(Build(path, {}, {"ronald reagan, reagan, ship"}));
  List expected = Items(path, "IPTC:Keywords");
  ASSERT_EQ(expected, (List{"ExifTool", "Test", "IPTC"}));
  // The full list is the three IIM keywords, the XMP item as one, and the typed word: five items.
  expected.insert(expected.end(), {"ronald reagan, reagan, ship", "New"});
  const sktest::RunResult r = Add("New", path);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const List after = Items(path, "XMP-dc:Subject");
  EXPECT_EQ(after, expected) << Show(after);
  EXPECT_EQ(Exiv2Count(path, "Xmp.dc.subject"), expected.size());
}

// ---- A packet in UTF-16 or UTF-32 ----

std::vector<uint32_t> CodePoints(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length of the UTF-8 sequence, and each following byte adds six bits.
    // For "ü", bytes C3 BC, n is 2 and c starts as 3, then (3 << 6) | 0x3C gives 0xFC. The input
    // must be well-formed UTF-8, as nothing here checks the sequence.
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    uint32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(c);
    i += n;
  }
  return out;
}

enum class Wide { k16BE, k16LE, k32BE, k32LE };

std::string Encode(const std::string& utf8, Wide w, bool bom) {
  std::vector<uint32_t> points = CodePoints(utf8);
  // The mark is put in as an ordinary code point, so it comes out in the chosen width and byte
  // order: FE FF for k16BE, FF FE 00 00 for k32LE.
  if (bom) points.insert(points.begin(), 0xFEFF);
  std::string out;
  // Writes the low bytes of u in the chosen order. For 0x6771 in two bytes, big-endian shifts by 8
  // and then 0 and gives 67 71; little-endian gives 71 67.
  auto unit = [&](uint32_t u, int bytes) {
    const bool big = w == Wide::k16BE || w == Wide::k32BE;
    for (int k = 0; k < bytes; ++k) out += char((u >> (8 * (big ? bytes - 1 - k : k))) & 0xFF);
  };
  for (uint32_t c : points) {
    if (w == Wide::k32BE || w == Wide::k32LE) {
      unit(c, 4);
    } else if (c >= 0x10000) {
      // Code points above 0xFFFF need a surrogate pair in UTF-16. For 0x1F600 the remainder is
      // 0xF600; its upper ten bits give D83D and its lower ten DE00.
      unit(0xD800 + ((c - 0x10000) >> 10), 2);
      unit(0xDC00 + ((c - 0x10000) & 0x3FF), 2);
    } else {
      unit(c, 2);
    }
  }
  return out;
}

// The zero byte belongs to the segment's header and is added separately, because a string built
// from a literal stops at the first zero.
const std::string kXMPHeader = std::string("http://ns.adobe.com/xap/1.0/") + '\0';

// The JPEG with its XMP segment's packet replaced; empty without one (or too big).
std::string WithPacket(const std::string& jpeg, const std::string& packet) {
  // Starts behind the two-byte start marker and goes from segment to segment. The bound keeps the
  // marker and both length bytes inside the data.
  for (size_t at = 2; at + 4 <= jpeg.size();) {
    if (static_cast<unsigned char>(jpeg[at]) != 0xFF) return "";
    const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
    // The big-endian length counts its own two bytes but not the marker, so the next segment
    // begins at at + 2 + length.
    const size_t length = (static_cast<unsigned char>(jpeg[at + 2]) << 8) | static_cast<unsigned char>(jpeg[at + 3]);
    // Exif data uses the same marker 0xE1, so the header has to match as well.
    if (marker == 0xE1 && jpeg.compare(at + 4, kXMPHeader.size(), kXMPHeader) == 0) {
      const size_t n = 2 + kXMPHeader.size() + packet.size();
      // The length field has 16 bits. With its 2 bytes and the 29 of the header, a packet may have
      // at most 65504 bytes; since UTF-32 takes four bytes per character, that is 16376
      // characters.
      if (n > 0xFFFF) return "";
      std::string segment = "\xFF\xE1";
      segment += char(n >> 8);
      segment += char(n & 0xFF);
      return jpeg.substr(0, at) + segment + kXMPHeader + packet + jpeg.substr(at + 2 + length);
    }
    // Compressed image data follows this marker, where lengths can no longer be followed, so the
    // search ends.
    if (marker == 0xDA) return "";
    at += 2 + length;
  }
  return "";
}

std::string PacketOf(const std::string& jpeg) {
  const size_t at = jpeg.find(kXMPHeader);
  if (at == std::string::npos || at < 4) return "";
  // The segment's length sits in the two bytes just before the header. Taking off those two and
  // the header leaves the packet's size.
  const size_t length = (static_cast<unsigned char>(jpeg[at - 2]) << 8) | static_cast<unsigned char>(jpeg[at - 1]);
  return jpeg.substr(at + kXMPHeader.size(), length - 2 - kXMPHeader.size());
}

TEST(KeywordsKept, AWidePacketIsReadAndWrittenBackInUTF8WithEveryProperty) {
  for (const char* tool : {"exiftool", "exiv2"}) SK_SKIP_WITHOUT_PROGRAM(tool);
  const std::string made = Copy("jpeg/small.jpg", "made.jpg");
  ASSERT_TRUE(sktest::Run({"exiftool", "-q", "-overwrite_original", "-XMP-dc:Subject=ExifTool",
                           "-XMP-dc:Subject=Zürich 東京", "-XMP-dc:Creator=Phil", "-XMP-photoshop:City=Kingston",
                           "-XMP-dc:Description=UTF-16 encoded", made})
                  .exitCode == 0);
  const std::string jpeg = sktest::ReadFile(made);
  // Every case encodes this same packet again, so the cases differ in width, byte order and mark
  // alone.
  const std::string packet = PacketOf(jpeg);
  ASSERT_FALSE(packet.empty());
  struct Case {
    const char* what;
    Wide wide;
    bool bom;
  } cases[] = {
      {"UTF-16 big-endian", Wide::k16BE, false}, {"UTF-16 little-endian", Wide::k16LE, false},
      {"UTF-16 big-endian, marked", Wide::k16BE, true}, {"UTF-16 little-endian, marked", Wide::k16LE, true},
      {"UTF-32 big-endian", Wide::k32BE, false}, {"UTF-32 little-endian, marked", Wide::k32LE, true},
  };
  // (exiftool reads a UTF-16 surrogate pair as two characters: none here.)
  const List subject = {"ExifTool", "Zürich 東京"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = sktest::MakeTempDir("wide") + "/wide.jpg";
    const std::string wide = WithPacket(jpeg, Encode(packet, c.wide, c.bom));
    ASSERT_FALSE(wide.empty());
    sktest::WriteFile(path, wide);
    // Shows that exiftool can read the encoded packet before sktool touches it, so a mistake in
    // Encode or WithPacket fails here and is not blamed on sktool.
    ASSERT_EQ(Items(path, "XMP-dc:Subject"), subject);
    const sktest::RunResult r = Add("New", path);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    List after = subject;
    after.push_back("New");
    EXPECT_EQ(Items(path, "XMP-dc:Subject"), after) << Show(Items(path, "XMP-dc:Subject"));
    EXPECT_EQ(Items(path, "IPTC:Keywords"), after) << Show(Items(path, "IPTC:Keywords"));
    EXPECT_EQ(Exiv2Count(path, "Xmp.dc.subject"), after.size());
    // The other properties stay; the packet is written back in UTF-8.
    EXPECT_EQ(sktest::ExiftoolValue(path, "XMP-dc:Creator"), "Phil");
    EXPECT_EQ(sktest::ExiftoolValue(path, "XMP-photoshop:City"), "Kingston");
    EXPECT_EQ(sktest::ExiftoolValue(path, "XMP-dc:Description"), "UTF-16 encoded");
    // This matches only with one byte per character: a packet still in UTF-16 would have a zero
    // byte next to the "<", and a leading mark would shift the text.
    EXPECT_EQ(PacketOf(sktest::ReadFile(path)).rfind("<?xpacket begin=", 0), 0u);
  }
}

}  // namespace
