// The IIM binary form: byte-exact blocks, reading back, the extended length form,
// kept datasets and damaged blocks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Foundation/StringUtils.h"
#include "Metadata/IIMMerge.h"
#include "Metadata/IPTCUtils.h"
#include "Metadata/XMPRead.h"
#include "TestSupport.h"

namespace {

// One dataset with the plain 16-bit length.
std::string DS(int record, int dataset, const std::string& data) {
  // The header is five bytes: the marker 0x1C, the record, the dataset and the length, high byte
  // first. DS(2, 90, "Paris") gives 1C 02 5A 00 05 and then the five letters.
  std::string s;
  s += '\x1C';
  s += static_cast<char>(record);
  s += static_cast<char>(dataset);
  // Data has to stay under 32768 bytes here. From that size on the top bit of this byte would be
  // set, and that bit announces the extended length form.
  s += static_cast<char>(data.size() >> 8);
  s += static_cast<char>(data.size() & 0xFF);
  return s + data;
}

// The explicit length of 2 is needed because the data starts with a zero byte; built from a plain
// literal the string would be empty. The result is 1C 02 00 00 02 00 03.
const std::string kVersion = DS(2, 0, std::string("\x00\x03", 2));
// Dataset 1:90 with three data bytes, ESC % G, the escape sequence that announces UTF-8. The
// length 8 is given because the fourth byte is zero and would otherwise end the string there.
const std::string kUTF8Lead("\x1C\x01\x5A\x00\x03\x1B\x25\x47", 8);

// The record is not const because packing may change it: with the colour class switch on, the
// packer writes into urgency. A failed call comes back as an empty string, so a test that cares
// about the reason passes status.
std::string Pack(IPTCRec& rec, const IPTCCodingPrefs& prefs, bool stationery = false, int* status = nullptr) {
  // Has to start as null or as a malloc block, since the packer frees what the pointer holds
  // before it sets its own result.
  uint8_t* out = nullptr;
  uint32_t length = 0;
  int s = IPTCPackRecToBinary(&prefs, &rec, &out, &length, stationery);
  if (status) *status = s;
  std::string block = out ? std::string(reinterpret_cast<char*>(out), length) : std::string();
  // The packed block belongs to the caller and comes from malloc. After a failure the pointer is
  // null, which free accepts.
  std::free(out);
  return block;
}

// Reads into the record as it stands, without resetting it first. Fields the block does not
// mention keep their values, and some tests depend on that.
int Unpack(const std::string& block, IPTCRec& rec, const IPTCCodingPrefs& prefs, bool stationery = false) {
  return IPTCUnpackRecFromBinary(&prefs, reinterpret_cast<const uint8_t*>(block.data()),
                                 static_cast<uint32_t>(block.size()), stationery, &rec);
}

// Takes the values from the packed record and not from the clock, so an expected block still
// matches when midnight or a new second falls between packing and comparing.
std::string DateTimeDataSets(const IPTCRec& rec) {
  const VTDateTime& d = rec.dateCreated;
  std::string date = StringPrintf("%04d%02d%02d", d.year, d.month, d.day);
  // The sign is printed with the zone hours and the minutes go without one. Hours -5 and minutes
  // 30 at 14:30:00 give "143000-0530"; "%+03d" is what turns 2 into "+02".
  std::string time = StringPrintf("%02d%02d%02d%+03d%02d", d.hour, d.minute, d.second, d.zoneHours,
                                  std::abs(d.zoneMinutes));
  return DS(2, 55, date) + DS(2, 60, time);
}

// Blocks are compared as hex so that a failure shows readable bytes. The loop variable is unsigned
// char because a negative char would print as FFFFFF9F instead of 9F.
std::string Hex(const std::string& bytes) {
  std::string s;
  for (unsigned char c : bytes) s += StringPrintf("%02X ", c);
  return s;
}

// One row of the table: the record is built by fill, packed with the encoding and mode given, and
// compared with the whole block, so an additional or misplaced dataset fails too.
struct PackCase {
  const char* name;
  std::string encoding;
  bool stationery;
  std::function<void(IPTCRec&)> fill;
  // The expected block, given the packed record (for today's date and zone).
  std::function<std::string(const IPTCRec&)> expected;
};

class PackTable : public ::testing::TestWithParam<PackCase> {};

TEST_P(PackTable, GivesTheExactBlock) {
  const PackCase& c = GetParam();
  IPTCCodingPrefs prefs;
  prefs.iptcWriteEncoding = c.encoding;
  IPTCRec rec;
  c.fill(rec);
  // Starts at a value that is not success, so a status that was left unset cannot pass the check.
  int status = -1;
  std::string block = Pack(rec, prefs, c.stationery, &status);
  ASSERT_EQ(status, 0);
  // The expectation is worked out after packing, from the same record, because the date and zone
  // in it are those the record was created with.
  EXPECT_EQ(Hex(block), Hex(c.expected(rec)));
}

IPTCRec WithExtras(int count) {
  IPTCRec rec;
  for (int i = 0; i < count; ++i) {
    std::string data = "x" + std::to_string(i);
    // Ids hold the record in the high byte and the dataset in the low one. Even entries go to
    // record 3 and odd ones to record 1: a count of 3 gives 3:0 "x0", 1:101 "x1" and 3:2 "x2". The
    // mix lets a test see how the packer sorts them around its own fields.
    rec.extraIDs[i] = static_cast<uint16_t>(i % 2 ? 0x0100 + 100 + i : 0x0300 + i);
    // The kept bytes have no terminating zero, so the length stored beside them is the one thing
    // that bounds them.
    rec.extraData[i] = static_cast<uint8_t*>(std::malloc(data.size()));
    std::memcpy(rec.extraData[i], data.data(), data.size());
    rec.extraLengths[i] = static_cast<uint32_t>(data.size());
  }
  // Set after the slots are filled. The reader test further down expects 20 kept datasets at most,
  // so larger counts are not for this helper.
  rec.extraCount = count;
  return rec;
}

// The rows fix the order of the datasets as well as their content. In the keyword row "a, b | c,
// A" is split at the commas, "A" falls away as a repeat of "a" in another case, and the blanks
// around the bar go, which leaves "a" and "b|c".
const PackCase kPackCases[] = {
    {"blank_macroman", "MACROMAN", false, [](IPTCRec&) {},
     [](const IPTCRec& r) { return kVersion + DateTimeDataSets(r); }},
    {"blank_utf8", "UTF-8", false, [](IPTCRec&) {},
     [](const IPTCRec& r) { return kUTF8Lead + kVersion + DateTimeDataSets(r); }},
    {"supplemental_placeholders", "MACROMAN", false,
     [](IPTCRec& r) { r.supplementalCategory3 = "third"; },
     [](const IPTCRec& r) {
       // The first two categories are empty but written as one blank each. Without these
       // placeholders "third" would be the first 2:20 dataset and would read back into the first
       // field.
       return kVersion + DateTimeDataSets(r) + DS(2, 20, " ") + DS(2, 20, " ") + DS(2, 20, "third");
     }},
    {"keyword_items", "MACROMAN", false, [](IPTCRec& r) { r.keywords = "a, b | c, A"; },
     [](const IPTCRec& r) { return kVersion + DateTimeDataSets(r) + DS(2, 25, "a") + DS(2, 25, "b|c"); }},
    // IIM repeats By-line, one photographer each.
    {"byline_items", "MACROMAN", false, [](IPTCRec& r) { r.byline = "Ann Lee, Bo Yu"; },
     [](const IPTCRec& r) { return kVersion + DateTimeDataSets(r) + DS(2, 80, "Ann Lee") + DS(2, 80, "Bo Yu"); }},
    {"invalid_urgency_and_country_code_dropped", "MACROMAN", false,
     [](IPTCRec& r) {
       // A two-digit urgency and a two-letter country code do not have the form the format asks
       // for, so both are left out. The country name beside them is still written.
       r.urgency = "10";
       r.countryCode = "DE";
       r.countryName = "Germany";
     },
     [](const IPTCRec& r) { return kVersion + DateTimeDataSets(r) + DS(2, 101, "Germany"); }},
    {"valid_urgency_and_country_code_kept", "MACROMAN", false,
     [](IPTCRec& r) {
       // Expected as 2:100 before 2:10: the packer follows its own field order and not the dataset
       // numbers, so the expectation must not be sorted.
       r.urgency = "5";
       r.countryCode = "DEU";
     },
     [](const IPTCRec& r) { return kVersion + DateTimeDataSets(r) + DS(2, 100, "DEU") + DS(2, 10, "5"); }},
    {"caption_in_macroman_with_cr", "MACROMAN", false, [](IPTCRec& r) { r.caption = "\xC3\x9C" "ber\nzwei"; },
     [](const IPTCRec& r) { return kVersion + DateTimeDataSets(r) + DS(2, 120, "\x86" "ber\rzwei"); }},
    {"labels", "MACROMAN", false,
     [](IPTCRec& r) {
       // Dataset 2:221 joins tag, colour class, rating and image number with colons, in that order
       // and not in the order the fields are set here. The number is padded to six digits, so 42
       // becomes 000042.
       r.colorClassText = "3";
       r.ratingText = "5";
       r.tagText = "1";
       r.imageNumber = 42;
     },
     [](const IPTCRec& r) { return kVersion + DateTimeDataSets(r) + DS(2, 221, "1:3:5:000042"); }},
    {"labels_without_image_number", "MACROMAN", false,
     [](IPTCRec& r) {
       // "0" is a valid value for these three and still gives a dataset. An image number that was
       // not set goes out as -1 padded to six characters, "-00001".
       r.colorClassText = "0";
       r.ratingText = "0";
       r.tagText = "0";
     },
     [](const IPTCRec& r) { return kVersion + DateTimeDataSets(r) + DS(2, 221, "0:0:0:-00001"); }},
    {"labels_incomplete_not_written", "MACROMAN", false,
     [](IPTCRec& r) {
       // A rating of "6" is out of range, and one bad part drops the whole 2:221 dataset although
       // the other two are valid.
       r.colorClassText = "3";
       r.ratingText = "6";
       r.tagText = "1";
     },
     [](const IPTCRec& r) { return kVersion + DateTimeDataSets(r); }},
    {"kept_datasets_around_the_fields", "MACROMAN", false,
     [](IPTCRec& r) {
       // This assignment replaces the whole record, so the city has to be set after it.
       r = WithExtras(3);
       r.city = "Paris";
     },
     [](const IPTCRec& r) {
       // Kept datasets of record 1 go before the version, those of record 3 after the fields.
       // Within record 3 they keep the order they had in the record, "x0" and then "x2".
       return DS(1, 101, "x1") + kVersion + DateTimeDataSets(r) + DS(2, 90, "Paris") + DS(3, 0, "x0") +
              DS(3, 2, "x2");
     }},
    {"stationery_empty_city", "MACROMAN", true, [](IPTCRec& r) { r.applyFlags[2] = true; },
     [](const IPTCRec&) { return kVersion + std::string("\x1C\x02\x5A\x00\x00", 5); }},
    {"stationery_skips_unflagged_and_extras", "MACROMAN", true,
     [](IPTCRec& r) {
       // The flags set below are 19 for the headline and 11 for the keywords. The keywords are
       // flagged and empty, so an empty 2:25 is written, while the caption, the labels, the date
       // and the kept datasets stay out for want of a flag.
       r = WithExtras(2);
       r.caption = "not flagged";
       r.headline = "flagged";
       r.keywords = "";
       r.colorClassText = "1";
       r.ratingText = "1";
       r.tagText = "1";
       r.applyFlags[19] = true;
       r.applyFlags[11] = true;
     },
     [](const IPTCRec&) { return kVersion + DS(2, 25, "") + DS(2, 105, "flagged"); }},
};

// The row's name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Blocks, PackTable, ::testing::ValuesIn(kPackCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IIMBinary, UnpacksWhatWasPacked) {
  IPTCCodingPrefs prefs;
  prefs.iptcWriteEncoding = "MACROMAN";  // the older form, still offered
  IPTCRec rec;
  rec.supplementalCategory3 = "third";
  // Comes back as "a, b | c": the bar of a path is written without blanks and read with them.
  // Comparing with the original text would therefore fail.
  rec.keywords = "a, b|c";
  // The comma here is plain text. This field is not a list, so it must return whole and not as two
  // items.
  rec.writerEditor = "me, you";
  rec.caption = "line one\nline two \xC3\xA9";
  // The literal is split because a hex escape takes in every hex digit that follows it:
  // "\xB8benhavn" would swallow the "be". The same split appears in many literals below.
  rec.city = "K\xC3\xB8" "benhavn";
  rec.colorClassText = "4";
  rec.ratingText = "2";
  rec.tagText = "0";
  rec.imageNumber = 1234;
  rec.dateCreated.year = 2021;
  rec.dateCreated.month = 7;
  rec.dateCreated.day = 9;
  rec.dateCreated.hour = 14;
  rec.dateCreated.minute = 30;
  rec.dateCreated.hasZone = true;
  rec.dateCreated.zoneHours = -5;
  // Positive although the zone lies west of UTC: the sign is carried by the hours alone, so -5 and
  // 30 mean -05:30.
  rec.dateCreated.zoneMinutes = 30;
  std::string block = Pack(rec, prefs);

  IPTCRec back;
  ASSERT_EQ(Unpack(block, back, prefs), 0);
  // The two placeholder blanks written ahead of "third" have to read as empty text, not as a
  // category named " ".
  EXPECT_EQ(back.supplementalCategory1, "");
  EXPECT_EQ(back.supplementalCategory2, "");
  EXPECT_EQ(back.supplementalCategory3, "third");
  EXPECT_EQ(back.keywords, "a, b | c");
  EXPECT_EQ(back.writerEditor, "me, you");
  // The line break went into the block as a carriage return and is a line feed again in the
  // record, so the texts compare equal.
  EXPECT_EQ(back.caption, rec.caption);
  EXPECT_EQ(back.city, rec.city);
  EXPECT_EQ(back.colorClassText, "4");
  EXPECT_EQ(back.ratingText, "2");
  EXPECT_EQ(back.tagText, "0");
  EXPECT_EQ(back.imageNumber, 1234);
  EXPECT_EQ(back.dateCreated.year, 2021);
  EXPECT_EQ(back.dateCreated.month, 7);
  EXPECT_EQ(back.dateCreated.day, 9);
  EXPECT_EQ(back.dateCreated.hour, 14);
  EXPECT_EQ(back.dateCreated.minute, 30);
  EXPECT_EQ(back.dateCreated.zoneHours, -5);
  EXPECT_EQ(back.dateCreated.zoneMinutes, 30);
  EXPECT_FALSE(back.isUTF8);
  // Datasets the reader knows, the version among them, must not also land among the kept ones, or
  // the next packing would write them twice.
  EXPECT_EQ(back.extraCount, 0u);
}

// Every By-line of a block is kept, not the last alone.
TEST(IIMBinary, RepeatedBylinesAllRead) {
  IPTCCodingPrefs prefs;
  IPTCRec rec;
  // The title stands between the two names on purpose: they are joined with ", " even when another
  // dataset comes between them.
  ASSERT_EQ(Unpack(kVersion + DS(2, 80, "Ann Lee") + DS(2, 85, "Staff") + DS(2, 80, "Bo Yu"), rec, prefs), 0);
  EXPECT_EQ(rec.byline, "Ann Lee, Bo Yu");
  EXPECT_EQ(rec.bylineTitle, "Staff");
}

TEST(IIMBinary, Utf8MarkOverridesTheReadEncoding) {
  IPTCCodingPrefs prefs;  // reads MACROMAN unless marked
  std::string block = kUTF8Lead + kVersion + DS(2, 120, "\xC3\x9C" "ber");
  IPTCRec rec;
  ASSERT_EQ(Unpack(block, rec, prefs), 0);
  EXPECT_TRUE(rec.isUTF8);
  EXPECT_EQ(rec.caption, "\xC3\x9C" "ber");

  // Without the mark the same bytes are Mac Roman.
  IPTCRec plain;
  // 0x86 is a capital U with umlaut in Mac Roman. One such byte gives the reader little to go by,
  // so the default setting decides.
  ASSERT_EQ(Unpack(kVersion + DS(2, 120, "\x86"), plain, prefs), 0);
  EXPECT_EQ(plain.caption, "\xC3\x9C");

  // A record read as UTF-8 is written as UTF-8 whatever the preferences say.
  std::string again = Pack(rec, prefs);
  // Comparing the first eight bytes is enough here: the mark has to be the first dataset, ahead of
  // the version.
  EXPECT_EQ(again.compare(0, kUTF8Lead.size(), kUTF8Lead), 0);
}

TEST(IIMBinary, OtherCharacterSetMarkIsDropped) {
  IPTCCodingPrefs prefs;
  IPTCRec rec;
  // The 1:90 dataset names a set that is neither UTF-8 nor Latin-1. The title's byte 0x8E is then
  // read as Mac Roman, an e with acute. The block has no version dataset, and the reader does
  // without it.
  ASSERT_EQ(Unpack(DS(1, 90, "\x1B(B") + DS(2, 5, "\x8E"), rec, prefs), 0);
  EXPECT_FALSE(rec.isUTF8);
  // The mark is not kept as an unknown dataset either. Packed again it would announce a character
  // set that the new block is not written in.
  EXPECT_EQ(rec.extraCount, 0u);
  EXPECT_EQ(rec.objectName, "\xC3\xA9");
}

// New records are UTF-8 with the 1:90 mark; records of older writers still read.
TEST(IIMBinary, WritesUTF8ByDefaultAndReadsMacRomanAndLatin1) {
  IPTCCodingPrefs prefs;
  IPTCRec rec;
  rec.city = "Z\xC3\xBCrich";
  const std::string block = Pack(rec, prefs);
  EXPECT_EQ(block.compare(0, kUTF8Lead.size(), kUTF8Lead), 0) << Hex(block);
  // Looks for the complete dataset, header included, so the length has to count the UTF-8 bytes:
  // seven for a name of six letters.
  EXPECT_NE(block.find(DS(2, 90, "Z\xC3\xBCrich")), std::string::npos) << Hex(block);

  // The same city in three encodings. The umlaut is 9F in Mac Roman, FC in Latin-1 and C3 BC in
  // UTF-8, and the record holds UTF-8 in each case.
  const struct {
    const char* name;
    std::string block;
  } reads[] = {
      {"unmarked Mac Roman", kVersion + DS(2, 90, "Z\x9Frich")},
      {"marked Latin-1", DS(1, 90, "\x1B.A") + kVersion + DS(2, 90, "Z\xFCrich")},
      {"marked UTF-8", kUTF8Lead + kVersion + DS(2, 90, "Z\xC3\xBCrich")},
  };
  for (const auto& r : reads) {
    IPTCRec back;
    ASSERT_EQ(Unpack(r.block, back, prefs), 0) << r.name;
    EXPECT_EQ(back.city, "Z\xC3\xBCrich") << r.name;
  }
}

// Text without a 1:90 mark is read in the encoding its bytes show, one decision for
// the whole block; the setting decides only where the bytes show none, and a named
// encoding (guessing off) is taken as it is.
TEST(IIMBinary, UnmarkedTextReadsInTheEncodingItShows) {
  const std::string zurich = "Z\xC3\xBCrich", gross = "Gr\xC3\xB6\xC3\x9F" "e";
  // Where the bytes decide, the setting names a different encoding, so a reader that merely
  // followed it would fail. With guessing off the setting rules even when the result looks odd: FC
  // in Mac Roman is a cedilla, and C3 BC becomes a root sign and an ordinal mark. The Latin-1 mark
  // likewise turns C3 BC into two characters.
  struct Case {
    const char* what;
    std::string block;
    const char* setting;
    bool guess;
    std::string city, headline;
    bool utf8;
  } cases[] = {
      {"UTF-8", kVersion + DS(2, 90, "Z\xC3\xBCrich") + DS(2, 105, "Gr\xC3\xB6\xC3\x9F" "e"), "MACROMAN", true,
       zurich, gross, true},
      {"Latin-1", kVersion + DS(2, 90, "Z\xFCrich") + DS(2, 105, "Gr\xF6\xDF" "e"), "MACROMAN", true, zurich, gross,
       false},
      {"Mac Roman", kVersion + DS(2, 90, "Z\x9Frich") + DS(2, 105, "Gr\x9A\xA7" "e"), "CP1252", true, zurich, gross,
       false},
      // "\x86" alone is Ü in Mac Roman, a dagger in Windows-1252: the city decides.
      {"one decision per block", kVersion + DS(2, 90, "Z\x9Frich") + DS(2, 105, "\x86"), "CP1252", true, zurich,
       "\xC3\x9C", false},
      {"no telling byte: the setting", kVersion + DS(2, 105, "\x86"), "CP1252", true, "", "\xE2\x80\xA0", false},
      {"a named encoding is taken as it is", kVersion + DS(2, 90, "Z\xFCrich"), "MACROMAN", false,
       "Z\xC2\xB8rich", "", false},
      {"a named encoding, valid UTF-8 too", kVersion + DS(2, 90, "Z\xC3\xBCrich"), "MACROMAN", false,
       "Z\xE2\x88\x9A\xC2\xBArich", "", false},
      {"a Latin-1 mark wins over the text", DS(1, 90, "\x1B.A") + kVersion + DS(2, 90, "Z\xC3\xBCrich"), "UTF-8",
       true, "Z\xC3\x83\xC2\xBCrich", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IPTCCodingPrefs prefs;
    prefs.iptcReadEncoding = c.setting;
    prefs.guessReadEncoding = c.guess;
    IPTCRec rec;
    ASSERT_EQ(Unpack(c.block, rec, prefs), 0);
    EXPECT_EQ(rec.city, c.city);
    EXPECT_EQ(rec.headline, c.headline);
    // True for the unmarked UTF-8 row as well: the flag tells how the text was read, not whether
    // the block carried a mark.
    EXPECT_EQ(rec.isUTF8, c.utf8);
  }
}

// Text bytes that are no character of the encoding read (a "?" or a control
// character stands for them) mark the record: text written from it would lose them.
TEST(IIMBinary, BytesThatAreNoCharactersMarkTheRecord) {
  // Under the name ISO-8859-1 the bytes 80, 84 and 93 count as readable, as they are characters in
  // Windows-1252. 81 has no character there, so it marks the record under both names, while in Mac
  // Roman it is an A with ring.
  const struct {
    std::string data;
    const char* encoding;
    bool unreadable;
  } cases[] = {
      {"1\x80 \x84Zitat\x93", "ISO-8859-1", false},
      {"Ko\x81ten", "ISO-8859-1", true},
      {"Ko\x81ten", "CP1252", true},
      {"Ko\x81ten", "MACROMAN", false},
      {"plain", "CP1252", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data + " in " + c.encoding);
    IPTCCodingPrefs prefs;
    prefs.iptcReadEncoding = c.encoding;
    // Guessing is off so that the encoding of the row is the one applied; a guess could pick
    // another in which the byte is a character.
    prefs.guessReadEncoding = false;
    IPTCRec rec;
    ASSERT_EQ(Unpack(kVersion + DS(2, 105, c.data), rec, prefs), 0);
    EXPECT_EQ(rec.iimTextUnreadable, c.unreadable);
    IPTCRec copy;
    // The mark has to travel with the binary state, or text written from the copy would lose the
    // bytes without notice.
    IPTCCopyBinaryState(&copy, &rec);
    EXPECT_EQ(copy.iimTextUnreadable, c.unreadable);
  }
}

// A packet holding the caption and the keywords as XMP writes them.
std::string TwinPacket(const std::string& caption, const std::vector<std::string>& keywords = {}) {
  // The texts go into the packet unescaped, so a caller has to pass valid XML text. A line break,
  // for one, is given as "&#xA;". An empty caption or list leaves its element out altogether.
  std::string p =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">";
  if (!caption.empty())
    p += "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" + caption + "</rdf:li></rdf:Alt></dc:description>";
  if (!keywords.empty()) {
    p += "<dc:subject><rdf:Bag>";
    for (const std::string& k : keywords) p += "<rdf:li>" + k + "</rdf:li>";
    p += "</rdf:Bag></dc:subject>";
  }
  return p + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// Unmarked bytes that read as well in Windows-1252 as in Mac Roman ("\x92" is an
// apostrophe in one, an i with acute in the other): the file's XMP twin of the field
// tells which, when it is there and the reader guesses; the recoder of an edit reads
// the kept text the same way.
TEST(IIMBinary, AnUnmarkedTextsXMPTwinTellsItsEncoding) {
  const std::string apostrophe = "It\xE2\x80\x99s", acute = "It\xC3\xADs";
  const std::string longStart(1992, 'x');  // with "It\x92s a t", 2,000 bytes
  // Several rows are built to mislead. The first has a CR in the block and an LF in the packet,
  // which must still count as the same text. In the long row the twin goes on past the 2,000 bytes
  // of the block, so a matching start has to do. In the last, the twin is what the UTF-8 bytes
  // would give if read as Windows-1252, and the mark must still win.
  struct Case {
    const char* what;
    std::string block;
    std::string packet;
    const char* setting;
    bool guess;
    std::string caption, keywords;
  } cases[] = {
      {"Windows-1252 where the setting says Mac Roman", kVersion + DS(2, 120, "It\x92s\ra test"),
       TwinPacket(apostrophe + "&#xA;a test"), "MACROMAN", true, apostrophe + "\na test", ""},
      {"Mac Roman where the setting says Windows-1252", kVersion + DS(2, 120, "It\x92s a test"),
       TwinPacket(acute + " a test"), "CP1252", true, acute + " a test", ""},
      {"a keyword's twin among the packet's", kVersion + DS(2, 25, "plain") + DS(2, 25, "l\x92" "eau"),
       TwinPacket("", {"plain", "l\xE2\x80\x99" "eau"}), "MACROMAN", true, "", "plain, l\xE2\x80\x99" "eau"},
      {"a caption cut to IIM's length", kVersion + DS(2, 120, longStart + "It\x92s a t"),
       TwinPacket(longStart + apostrophe + " a test, and more"), "MACROMAN", true, longStart + apostrophe + " a t", ""},
      {"a twin that says otherwise: the guess", kVersion + DS(2, 120, "It\x92s a test"),
       TwinPacket("Another caption"), "MACROMAN", true, acute + " a test", ""},
      {"a packet that does not parse: the guess", kVersion + DS(2, 120, "It\x92s a test"), "<x:xmpmeta", "MACROMAN",
       true, acute + " a test", ""},
      {"a named encoding is taken as it is", kVersion + DS(2, 120, "It\x92s a test"), TwinPacket(acute + " a test"),
       "CP1252", false, apostrophe + " a test", ""},
      {"a UTF-8 mark wins over the twin", kUTF8Lead + kVersion + DS(2, 120, "It\xE2\x80\x99s a test"),
       TwinPacket("It\xC3\xA2\xE2\x82\xAC\xE2\x84\xA2s a test"), "MACROMAN", true, apostrophe + " a test", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IPTCCodingPrefs prefs;
    prefs.iptcReadEncoding = c.setting;
    prefs.guessReadEncoding = c.guess;
    // The packet is handed over as a function, so the reader can ask for it when it needs it. The
    // row is captured by reference, which holds because prefs ends with this pass of the loop.
    prefs.xmpPacket = [&c] { return c.packet; };
    IPTCRec rec;
    ASSERT_EQ(Unpack(c.block, rec, prefs), 0);
    EXPECT_EQ(rec.caption, c.caption);
    EXPECT_EQ(rec.keywords, c.keywords);
    // An edit of another field keeps the text, in the encoding of the new block.
    rec.dateCreated = VTDateTime();
    // Copied after the date is cleared, so the city is the single difference between the two
    // packed blocks.
    IPTCRec edited(rec);
    edited.city = "Lyon";
    std::string merged;
    // The edit is given as two packed blocks, before and after. What they have in common is taken
    // from the photo's own block and recoded, and the preferences go along because reading that
    // block needs the same setting and packet.
    ASSERT_TRUE(IIMMergeChanges(c.block, Pack(rec, prefs), Pack(edited, prefs), merged, prefs));
    IPTCRec again;
    // Read with fresh preferences, which have no packet: the merged block has to tell its encoding
    // by itself.
    ASSERT_EQ(Unpack(merged, again, IPTCCodingPrefs()), 0);
    EXPECT_EQ(again.caption, c.caption);
    EXPECT_EQ(again.keywords, c.keywords);
    EXPECT_EQ(again.city, "Lyon");
  }
}

// An edit of one field: the kept datasets keep their bytes but for the encoding, which
// follows the new block (and its mark) whole; their line breaks stay as they were.
TEST(IIMBinary, AnEditRecodesTheKeptTextAndKeepsItsLineBreaks) {
  // Latin-1 bytes with mixed breaks: a lone CR in the headline and CR LF in the caption. Packing
  // the record anew would make these alike, so they show whether the kept bytes were used.
  const std::string old = kVersion + DS(2, 25, "K\xF6ln") + DS(2, 105, "a\rb") +
                          DS(2, 120, "Gr\xF6\xDF" "e\r\nzwei") + DS(2, 135, "d\xE9");
  // In the last row the old bytes are taken as Mac Roman although they are Latin-1. F6 is then a
  // circumflex, which Windows-1252 has as 88; DF is the "fl" ligature, which it lacks, so a "?" is
  // written; E9 is an E with grave, C8 in the new block.
  struct Case {
    const char* what;
    const char* readEncoding;
    bool guess;
    const char* writeEncoding;
    std::string expected;
  } cases[] = {
      {"to UTF-8", "MACROMAN", true, "UTF-8",
       kUTF8Lead + kVersion + DS(2, 25, "K\xC3\xB6ln") + DS(2, 90, "Lyon") + DS(2, 105, "a\rb") +
           DS(2, 120, "Gr\xC3\xB6\xC3\x9F" "e\r\nzwei") + DS(2, 135, "d\xC3\xA9")},
      {"to Mac Roman", "MACROMAN", true, "MACROMAN",
       kVersion + DS(2, 25, "K\x9Aln") + DS(2, 90, "Lyon") + DS(2, 105, "a\rb") + DS(2, 120, "Gr\x9A\xA7" "e\r\nzwei") +
           DS(2, 135, "d\x8E")},
      {"in the encoding it has", "MACROMAN", true, "CP1252",
       kVersion + DS(2, 25, "K\xF6ln") + DS(2, 90, "Lyon") + DS(2, 105, "a\rb") + DS(2, 120, "Gr\xF6\xDF" "e\r\nzwei") +
           DS(2, 135, "d\xE9")},
      // The conversion command names the old encoding: Mac Roman, whatever it looks
      // like (its "\xEF\xAC\x82" has no byte in Windows-1252).
      {"a named old encoding", "MACROMAN", false, "CP1252",
       kVersion + DS(2, 25, "K\x88ln") + DS(2, 90, "Lyon") + DS(2, 105, "a\rb") + DS(2, 120, "Gr\x88?e\r\nzwei") +
           DS(2, 135, "d\xC8")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IPTCCodingPrefs prefs;
    prefs.iptcReadEncoding = c.readEncoding;
    prefs.guessReadEncoding = c.guess;
    prefs.iptcWriteEncoding = c.writeEncoding;
    IPTCRec before;
    ASSERT_EQ(Unpack(old, before, prefs), 0);
    before.dateCreated = VTDateTime();  // the block has no date: neither copy gets one
    // The copy is made once the date is cleared; earlier, the old date would have stayed in one of
    // the two and looked like an edit.
    IPTCRec edited(before);
    edited.city = "Lyon";
    const std::string was = Pack(before, prefs), now = Pack(edited, prefs);
    std::string merged;
    ASSERT_TRUE(IIMMergeChanges(old, was, now, merged, prefs));
    // Dates the packer always writes are no edit and not in the old block.
    std::vector<IIMDataSetBytes> sets;
    ASSERT_TRUE(IIMSplitDataSets(merged, sets));
    std::string withoutDates;
    for (const IIMDataSetBytes& d : sets)
      if (!(d.record == 2 && (d.number == 55 || d.number == 60))) withoutDates += d.bytes;
    // The city's dataset has to stand in its place between 2:25 and 2:105 and not at the end of
    // the block.
    EXPECT_EQ(Hex(withoutDates), Hex(c.expected));
    // The recoder form for a new UTF-8 block reads the old text the same way.
    if (std::string(c.writeEncoding) == "UTF-8" && c.guess) {
      std::string viaRecoder;
      // This form gets a function for the text instead of the preferences. It is compared just for
      // the UTF-8 row with guessing on, because that is the target the function converts to.
      ASSERT_TRUE(IIMMergeChanges(old, was, now, viaRecoder, IIMTextToUTF8(old, c.readEncoding)));
      EXPECT_EQ(Hex(viaRecoder), Hex(merged));
    }
  }
}

TEST(IIMBinary, KeepsTwentyUnknownDataSetsInOrder) {
  IPTCCodingPrefs prefs;
  prefs.iptcWriteEncoding = "MACROMAN";  // the older form, still offered
  std::string block;
  // Gives 3:10, 1:11, 3:12 and so on up to 3:34, more than the record has room for. The "SCCU"
  // dataset added next comes too late as well.
  for (int i = 0; i < 25; ++i) block += DS(i % 2 ? 1 : 3, 10 + i, "u" + std::to_string(i));
  block += DS(0, 0, "SCCUxyz");
  IPTCRec rec;
  ASSERT_EQ(Unpack(block, rec, prefs), 0);
  // The reader keeps the first twenty and passes over the rest without an error.
  ASSERT_EQ(rec.extraCount, 20u);
  for (int i = 0; i < 20; ++i) {
    // The second dataset, 1:11, is stored as 0x0100 + 11, which is 0x010B.
    EXPECT_EQ(rec.extraIDs[i], (i % 2 ? 0x0100 : 0x0300) + 10 + i);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rec.extraData[i]), rec.extraLengths[i]), "u" + std::to_string(i));
  }

  std::string packed = Pack(rec, prefs);
  std::string recordOne, others;
  // Datasets of record 1 are gathered ahead of the version and those of record 3 after the fields.
  // Each group keeps its order, but the alternation of the input is gone.
  for (int i = 0; i < 20; ++i) (i % 2 ? recordOne : others) += DS(i % 2 ? 1 : 3, 10 + i, "u" + std::to_string(i));
  EXPECT_EQ(Hex(packed), Hex(recordOne + kVersion + DateTimeDataSets(rec) + others));
}

TEST(IIMBinary, SCCUDataSetIsKeptAs2_243) {
  IPTCCodingPrefs prefs;
  IPTCRec rec;
  // Both datasets are numbered 0:0, so the number cannot tell them apart; the first four data
  // bytes do.
  ASSERT_EQ(Unpack(DS(0, 0, "SCCUxyz") + DS(0, 0, "other"), rec, prefs), 0);
  ASSERT_EQ(rec.extraCount, 2u);
  // 0x02F3 is record 2, dataset 243. The other one keeps its number 0:0.
  EXPECT_EQ(rec.extraIDs[0], 0x02F3);
  EXPECT_EQ(rec.extraIDs[1], 0x0000);
}

TEST(IIMBinary, StationeryRoundTripSetsApplyFlags) {
  IPTCCodingPrefs prefs;
  prefs.iptcWriteEncoding = "MACROMAN";  // the older form, still offered
  IPTCRec pad;
  pad.headline = "Head";
  pad.applyFlags[19] = true;
  pad.applyFlags[2] = true;  // empty city: apply it empty
  // Flag 10 belongs to the third supplemental category, 8 and 9 to the first two. The flag on the
  // third alone still brings both placeholders into the block.
  pad.applyFlags[10] = true;
  pad.supplementalCategory3 = "s3";
  std::string block = Pack(pad, prefs, true);
  EXPECT_EQ(Hex(block),
            Hex(kVersion + DS(2, 90, "") + DS(2, 20, " ") + DS(2, 20, " ") + DS(2, 20, "s3") + DS(2, 105, "Head")));

  IPTCRec back;
  // Filled beforehand so that the test can tell an empty dataset that clears the field from one
  // that is passed over.
  back.city = "to be emptied";
  ASSERT_EQ(Unpack(block, back, prefs, true), 0);
  EXPECT_TRUE(back.applyFlags[2]);
  EXPECT_EQ(back.city, "");
  EXPECT_TRUE(back.applyFlags[19]);
  EXPECT_EQ(back.headline, "Head");
  // A placeholder blank must not set the flag of its field. Otherwise applying the stationery
  // would empty the first two categories of a photo.
  EXPECT_FALSE(back.applyFlags[8]);
  EXPECT_FALSE(back.applyFlags[9]);
  EXPECT_TRUE(back.applyFlags[10]);
  EXPECT_EQ(back.supplementalCategory3, "s3");
  EXPECT_FALSE(back.applyFlags[18]);
}

TEST(IIMBinary, StatusCodes) {
  IPTCCodingPrefs prefs;
  IPTCRec rec;
  uint8_t* out = nullptr;
  // A value that no call here would produce. It shows that a null argument returns before the
  // results are touched, whereas the later errors set the length to zero and the pointer to null.
  uint32_t length = 7;
  EXPECT_EQ(IPTCPackRecToBinary(nullptr, &rec, &out, &length, false), kIPTCErrNullArgument);
  EXPECT_EQ(length, 7u);
  // Stationery with no flag set would be a block without content, so the packer reports it instead
  // of writing the version alone.
  EXPECT_EQ(IPTCPackRecToBinary(&prefs, &rec, &out, &length, true), kIPTCErrNothingFlagged);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(length, 0u);

  IPTCCodingPrefs bogus;
  bogus.iptcWriteEncoding = "NO-SUCH-ENCODING";
  rec.caption = "x";
  out = static_cast<uint8_t*>(std::malloc(4));  // freed by the call
  EXPECT_EQ(IPTCPackRecToBinary(&bogus, &rec, &out, &length, false), kIPTCErrEncoding);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(length, 0u);

  const uint8_t byte = 0x1C;
  // A length of zero is refused like a null pointer, even with a good address. That is why the
  // truncation tests below start at one byte.
  EXPECT_EQ(IPTCUnpackRecFromBinary(&prefs, &byte, 0, false, &rec), kIPTCErrNullArgument);
  EXPECT_EQ(IPTCUnpackRecFromBinary(&prefs, nullptr, 1, false, &rec), kIPTCErrNullArgument);
}

TEST(IIMBinary, SynchColorClassCopiesIntoUrgency) {
  IPTCCodingPrefs prefs;
  IPTCRec rec;
  rec.colorClassText = "5";
  rec.urgency = "1";
  // The switch is not part of the preferences and holds for later calls too. It has to be turned
  // off again below, or other tests would find their urgency overwritten.
  IPTCSetSynchColorClassAndUrgency(true);
  // The block is not looked at; the call is made for its effect on the record.
  Pack(rec, prefs);
  IPTCSetSynchColorClassAndUrgency(false);
  EXPECT_EQ(rec.urgency, "5");
}

TEST(IIMBinary, LongDataUsesTheExtendedLength) {
  IPTCCodingPrefs prefs;
  prefs.iptcWriteEncoding = "UTF-8";
  // The sizes lie on both sides of the two limits: 32767 is the largest plain length, and 65535
  // the largest that sixteen bits could hold.
  for (size_t size : {32767u, 32768u, 65535u, 65536u, 200000u}) {
    IPTCRec rec;
    // Two-byte characters, so a cut would split one.
    std::string caption;
    while (caption.size() + 2 <= size) caption += "\xC3\xA9";
    // Odd sizes are filled up with a one-byte letter: 32767 is 16383 two-byte characters and one
    // "x".
    if (caption.size() < size) caption += "x";
    rec.caption = caption;
    std::string block = Pack(rec, prefs);
    // 1C 02 78 is the start of dataset 2:120. The search is needed because the mark, the version
    // and the date come before it.
    size_t at = block.find(std::string("\x1C\x02\x78", 3));
    ASSERT_NE(at, std::string::npos);
    const auto* b = reinterpret_cast<const unsigned char*>(block.data()) + at;
    if (size < 32768) {
      EXPECT_EQ((b[3] << 8) | b[4], static_cast<int>(size));
    } else {
      // The set top bit announces the extended form, and the rest of the two bytes says how many
      // length bytes follow, here four. The data then starts at offset 9 instead of 5.
      EXPECT_EQ(b[3], 0x80);
      EXPECT_EQ(b[4], 0x04);
      // High byte first, so 200000 is 00 03 0D 40. The first byte is widened to unsigned before
      // the shift, as a shift by 24 could overflow a signed int.
      EXPECT_EQ((uint32_t(b[5]) << 24) | (b[6] << 16) | (b[7] << 8) | b[8], size);
    }
    IPTCRec back;
    ASSERT_EQ(Unpack(block, back, prefs), 0);
    EXPECT_EQ(back.caption, caption) << size;
  }
}

TEST(IIMBinary, TextsOverTheirBoundAreCutToTheLongestWholeCharacterPrefix) {
  // In UTF-8 these are 80, 90 and 140 bytes long, so each is over 64. In Mac Roman the letters
  // take one byte each, which makes the first 40 bytes and the last 70.
  std::string e40, ae30, e70;
  for (int i = 0; i < 40; ++i) e40 += "\xC3\xA9";
  for (int i = 0; i < 30; ++i) ae30 += "a\xC3\xA9";
  for (int i = 0; i < 70; ++i) e70 += "\xC3\xA9";
  struct Case {
    const char* encoding;
    std::string title;
    std::string expected;
  };
  // Object name, 64 bytes at most.
  const Case cases[] = {
      {"UTF-8", e40, e40.substr(0, 64)},
      {"UTF-8", ae30, ae30.substr(0, 64)},
      {"UTF-8", std::string(100, 'x'), std::string(64, 'x')},
      {"MACROMAN", e70, e70.substr(0, 128)},
      {"MACROMAN", e40, e40},
  };
  // The bound counts the bytes written, not those of the record. In Mac Roman 64 bytes are 64
  // accented letters, which read back as 128 bytes of UTF-8, and the 40 letters pass uncut. In
  // UTF-8 the 64 bytes hold 32 of them.
  for (const Case& c : cases) {
    IPTCCodingPrefs prefs;
    prefs.iptcWriteEncoding = c.encoding;
    prefs.iptcReadEncoding = c.encoding;
    // Cutting has to be asked for: the test of the extended length leaves this unset and gets
    // 200,000 bytes back whole.
    prefs.boundToIIMLengths = true;
    IPTCRec rec;
    rec.objectName = c.title;
    const std::string block = Pack(rec, prefs);
    IPTCRec back;
    ASSERT_EQ(Unpack(block, back, prefs), 0) << c.encoding;
    EXPECT_EQ(back.objectName, c.expected) << c.encoding << " " << c.title.size();
  }
}

TEST(IIMBinary, DataSetRunningPastTheEndStopsTheReader) {
  IPTCCodingPrefs prefs;
  std::string good = DS(2, 5, "Title") + DS(2, 90, "City");
  // The header promises 16 bytes. After it come "short" and the ten bytes of the headline dataset,
  // 15 in all, so the data ends one byte past the block.
  std::string bad = std::string("\x1C\x02\x78\x00\x10", 5) + "short";
  IPTCRec rec;
  // Damage is not reported as an error: the status is 0 and what was read before it stays.
  ASSERT_EQ(Unpack(good + bad + DS(2, 105, "never"), rec, prefs), 0);
  EXPECT_EQ(rec.objectName, "Title");
  EXPECT_EQ(rec.city, "City");
  EXPECT_EQ(rec.caption, "");
  // The reader does not search for the next marker after the damage, so the intact headline
  // dataset behind it is not read.
  EXPECT_EQ(rec.headline, "");

  // Extended lengths that are absurd or run past the block.
  for (std::string header : {std::string("\x1C\x02\x78\x80\x00", 5), std::string("\x1C\x02\x78\x80\x09", 5),
                             std::string("\x1C\x02\x78\x80\x04\xFF\xFF\xFF\xFF", 9),
                             std::string("\x1C\x02\x78\x80\x04\x00\x00", 7)}) {
    // The headers announce no length bytes at all, nine of them, a length near 4 GB that could
    // wrap a 32-bit sum, and four of which two are there. In the last case "ab" completes the
    // number, 0x6162 or 24930, with one byte left to read.
    IPTCRec r;
    ASSERT_EQ(Unpack(good + header + "abc", r, prefs), 0);
    EXPECT_EQ(r.city, "City");
    EXPECT_EQ(r.caption, "");
  }
}

TEST(IIMBinary, NonMarkerStartAddsNothing) {
  IPTCCodingPrefs prefs;
  IPTCRec rec;
  rec.caption = "kept";
  // The first byte has to be the marker. The reader does not look further on for one, so the title
  // right behind the "X" is not found.
  ASSERT_EQ(Unpack("X" + DS(2, 5, "Title"), rec, prefs), 0);
  EXPECT_EQ(rec.objectName, "");
  EXPECT_EQ(rec.caption, "kept");
  // A marker whose header is cut short ends the reading in the same way, with status 0.
  ASSERT_EQ(Unpack("\x1C\x02", rec, prefs), 0);
}

TEST(IIMBinary, EveryTruncationOfAValidBlockReadsSafely) {
  IPTCCodingPrefs prefs;
  IPTCRec rec = WithExtras(4);
  rec.keywords = "a, b|c";
  // Long enough for the extended length form, so the cuts also fall inside its longer header.
  rec.caption = std::string(40000, 'c');
  rec.supplementalCategory2 = "two";
  rec.colorClassText = "1";
  rec.ratingText = "2";
  rec.tagText = "1";
  prefs.iptcWriteEncoding = "UTF-8";
  std::string block = Pack(rec, prefs);
  // Every cut in the small datasets, and a stride through the long caption.
  for (size_t n = 1; n < block.size(); n += (n > 200 && n < block.size() - 200) ? 97 : 1) {
    // A new record for each cut, so nothing read from a shorter piece can hide what the next one
    // does.
    IPTCRec r;
    EXPECT_EQ(Unpack(block.substr(0, n), r, prefs), 0);
  }
}

TEST(IIMBinary, EveryTruncationOfTheSeedBlocksReadsSafely) {
  IPTCCodingPrefs prefs;
  for (const char* name : {"blank_utf8.iim", "supplemental_placeholders.iim", "keywords_and_labels.iim",
                           "kept_datasets.iim", "stationery_city.iim", "other_charset.iim"}) {
    std::string block = sktest::ReadFile(sktest::FixturePath(std::string("iim/") + name));
    // An empty file would make the loop below run not once, and the test would pass without having
    // read anything.
    ASSERT_FALSE(block.empty()) << name;
    // Goes up to the full size, so the undamaged block is read as well, in both modes.
    for (size_t n = 1; n <= block.size(); ++n) {
      for (bool stationery : {false, true}) {
        IPTCRec r;
        EXPECT_EQ(Unpack(block.substr(0, n), r, prefs, stationery), 0);
      }
    }
  }
}

TEST(FixLineEndingsTest, EveryBreakBecomesTheStyle) {
  std::string out;
  // The text has the four kinds of break: CR LF, LF CR, CR and LF. The two-byte ones count as a
  // single break, in either order. Style 0 gives CR.
  FixLineEndings("a\r\nb\n\rc\rd\ne", out, 0);
  EXPECT_EQ(out, "a\rb\rc\rd\re");
  FixLineEndings("a\r\nb\n\rc\rd\ne", out, 1);
  EXPECT_EQ(out, "a\nb\nc\nd\ne");
  // Style 7 gives CR LF just as style 2 does below, so a value outside the usual ones still has a
  // defined result.
  FixLineEndings("a\r\nb\n\rc\rd\ne", out, 7);
  EXPECT_EQ(out, "a\r\nb\r\nc\r\nd\r\ne");
  // Two equal characters are two breaks. Pairing them as one would swallow an empty line.
  FixLineEndings("\n\n", out, 2);
  EXPECT_EQ(out, "\r\n\r\n");
}

}  // namespace

// A photo's block packs back to the date and time it holds: none made up for a block
// without them, no time for a date alone, and the zone (UTC included) as written.
TEST(IIMBinary, APhotosBlockPacksBackItsOwnDateAndTimeOnly) {
  struct Case {
    const char* name;
    std::string dateTime;  // the block's 2:55 and 2:60 datasets
    std::string packed;    // what packing the record read from it gives for them
  };
  // The packer writes the date first, whatever order the block had. A time without a date is
  // dropped, since the record would otherwise have to supply a day of its own.
  const Case cases[] = {
      {"no date", "", ""},
      {"date alone", DS(2, 55, "20040226"), DS(2, 55, "20040226")},
      {"date and time", DS(2, 55, "20190304") + DS(2, 60, "050607+0200"),
       DS(2, 55, "20190304") + DS(2, 60, "050607+0200")},
      {"time in UTC", DS(2, 55, "20110506") + DS(2, 60, "070809+0000"),
       DS(2, 55, "20110506") + DS(2, 60, "070809+0000")},
      {"zone west", DS(2, 55, "20110506") + DS(2, 60, "070809-0530"),
       DS(2, 55, "20110506") + DS(2, 60, "070809-0530")},
      {"time before date", DS(2, 60, "070809+0100") + DS(2, 55, "20110506"),
       DS(2, 55, "20110506") + DS(2, 60, "070809+0100")},
      {"time alone", DS(2, 60, "070809+0100"), ""},
  };
  IPTCCodingPrefs prefs;
  prefs.iptcReadEncoding = "UTF-8";
  prefs.iptcWriteEncoding = "UTF-8";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string block = kVersion + c.dateTime + DS(2, 105, "Alpha");
    IPTCRec rec;  // dated today, as every new record is
    // Unlike the plain reader, this one also takes over that the block has no date. After the
    // plain reader the record still holds today's date, and packing would write it.
    ASSERT_EQ(IPTCUnpackPhotoRecFromBinary(&prefs, reinterpret_cast<const uint8_t*>(block.data()),
                                           static_cast<uint32_t>(block.size()), &rec),
              0);
    EXPECT_EQ(Hex(Pack(rec, prefs)), Hex(kUTF8Lead + kVersion + c.packed + DS(2, 105, "Alpha")));
  }
  // The time a block gives without its zone reads too, with no zone.
  const std::string bare = kVersion + DS(2, 55, "20200630") + DS(2, 60, "042720");
  IPTCRec rec;
  ASSERT_EQ(IPTCUnpackPhotoRecFromBinary(&prefs, reinterpret_cast<const uint8_t*>(bare.data()),
                                         static_cast<uint32_t>(bare.size()), &rec),
            0);
  // "042720" is split into pairs: 4 hours, 27 minutes, 20 seconds.
  EXPECT_EQ(rec.dateCreated.hour, 4);
  EXPECT_EQ(rec.dateCreated.minute, 27);
  EXPECT_EQ(rec.dateCreated.second, 20);
  EXPECT_FALSE(rec.dateCreated.hasZone);
  // A missing zone must not be taken for a missing time; the two are noted separately.
  EXPECT_FALSE(rec.dateCreated.dateOnly);
}

namespace {

// A packet with dc:subject and lr:hierarchicalSubject bags (either may be left out).
std::string KeywordPacket(const std::vector<std::string>& subject, const std::vector<std::string>& hierarchy) {
  // An empty list gives no element at all, so the reader meets a packet without the property and
  // not one with an empty bag. Items go in unescaped and have to be valid XML text.
  auto bag = [](const char* name, const std::vector<std::string>& items) {
    if (items.empty()) return std::string();
    std::string s = std::string("<") + name + "><rdf:Bag>";
    for (const std::string& i : items) s += "<rdf:li>" + i + "</rdf:li>";
    return s + "</rdf:Bag></" + name + ">";
  };
  return "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
         "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'"
         " xmlns:lr='http://ns.adobe.com/lightroom/1.0/'>" +
         bag("dc:subject", subject) + bag("lr:hierarchicalSubject", hierarchy) +
         "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// The 2:25 datasets of a block, joined by "; ".
std::string KeywordDataSets(const std::string& block) {
  std::vector<IIMDataSetBytes> sets;
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that gives back a string.
  EXPECT_TRUE(IIMSplitDataSets(block, sets));
  std::string out;
  // The data is taken from the sixth byte on, past the plain header. This suits short keywords; a
  // dataset in the extended form has a longer header.
  for (const IIMDataSetBytes& d : sets)
    if (d.record == 2 && d.number == 25) out += (out.empty() ? "" : "; ") + d.bytes.substr(5);
  return out;
}

}  // namespace

// A photo read from its IIM and then its XMP, packed again: the IIM's keywords are
// the photo's own IIM keywords while the record's are as reading left them, else the
// record's; never a path that only XMP's hierarchical list gave. A keyword the user
// gives, hierarchical too, is written.
TEST(IIMBinary, KeywordsAreTheIIMsOwnAndNeverPathsOnlyXMPHierarchyGave) {
  // The edit rows show where a path comes from. With "p|q" known from the packet's hierarchy
  // alone, setting "a, p | q, r" writes "a; r". With no packet, "m | n" can only be the user's and
  // is written as "m|n".
  struct Case {
    const char* what;
    std::vector<std::string> iim, subject, hierarchy;
    const char* edit;  // the record's keywords set afterwards, or null
    const char* expected;
  } cases[] = {
      {"the subject, not the paths", {}, {"a", "b"}, {"x|y", "a"}, nullptr, "a; b"},
      {"the IIM's own over the subject", {"iim1", "iim2"}, {"x1", "x2"}, {}, nullptr, "iim1; iim2"},
      {"the IIM's own beside paths", {"Europe", "Turkey"}, {"Europe", "Turkey"}, {"Geo|Europe", "Geographic Keywords|Europe|Turkey|Mugla Province|Dalyan|Iztuzu Beach"},
       nullptr, "Europe; Turkey"},
      {"the IIM's own where only paths are in XMP", {"k"}, {}, {"p|q"}, nullptr, "k"},
      {"the IIM's own path", {"s|t"}, {"s|t"}, {"s|t"}, nullptr, "s|t"},
      {"an edit gives the record's list", {"iim1"}, {"x1"}, {}, "x1, new", "x1; new"},
      {"an edit keeps paths out", {}, {"a"}, {"p|q"}, "a, p | q, r", "a; r"},
      {"a path the user gives", {}, {}, {}, "m | n, o", "m|n; o"},
  };
  const IPTCCodingPrefs prefs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IPTCRec rec;
    std::string block;
    for (const std::string& k : c.iim) block += DS(2, 25, k);
    // Without keywords of its own the block is not read at all, so the record is a new one when
    // the packet comes.
    if (!block.empty()) ASSERT_EQ(Unpack(kVersion + block, rec, prefs), 0);
    if (!c.subject.empty() || !c.hierarchy.empty()) {
      const std::string packet = KeywordPacket(c.subject, c.hierarchy);
      // Has to come after the IIM is read, into the same record: the packet changes the keywords
      // shown, while the record still knows which ones the IIM gave.
      ASSERT_TRUE(IPTC_XMP_Utils::LoadXMPMetadata(packet.data(), packet.size(), nullptr, false, false, &rec));
    }
    // Set through the call a user's edit takes, which is how the packer can tell changed keywords
    // from those left by reading.
    if (c.edit) IPTCSetDataSet(&rec, kIPTCKeywords, 0, c.edit);
    EXPECT_EQ(KeywordDataSets(Pack(rec, prefs)), c.expected);
    // The fields the IIM would cut are counted over the same items (the path is longer than IIM allows).
    for (const IIMCut& cut : IPTCIIMCuts(&prefs, &rec)) EXPECT_NE(cut.id, kIPTCKeywords);
  }
}

// The same where the IIM and the packet are read apart and their keywords united
// (the record shows both sides'): the IIM written keeps its own until they change.
TEST(IIMBinary, UnitedKeywordsWriteTheIIMsOwn) {
  // In the edit row the record shows "k, x, p | q" before the change. Adding "new" ends the hold
  // of the IIM's own list, so "x" is written now too, while "p|q" is still left out as a path of
  // the hierarchy.
  struct Case {
    const char* what;
    std::vector<std::string> iim, subject, hierarchy;
    const char* edit;
    const char* shown;     // the record's keywords
    const char* expected;  // the IIM's
  } cases[] = {
      {"sides that disagree", {"jambalaya"}, {"ExifTool", "Test", "XMP"}, {}, nullptr,
       "jambalaya, ExifTool, Test, XMP", "jambalaya"},
      {"the IIM's own path", {"s|t"}, {}, {"s|t", "u|v"}, nullptr, "s | t, u | v", "s|t"},
      {"an edit", {"k"}, {"x"}, {"p|q"}, "k, x, p | q, new", "k, x, p | q, new", "k; x; new"},
  };
  const IPTCCodingPrefs prefs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IPTCRec block, xmp;
    std::string iim;
    for (const std::string& k : c.iim) iim += DS(2, 25, k);
    ASSERT_EQ(Unpack(kVersion + iim, block, prefs), 0);
    const std::string packet = KeywordPacket(c.subject, c.hierarchy);
    ASSERT_TRUE(IPTC_XMP_Utils::LoadXMPMetadata(packet.data(), packet.size(), nullptr, false, false, &xmp));
    // The packet's record is both a source and the target. The block's keywords come first, then
    // those of the packet that are not there yet: "s|t" is on both sides and is shown once.
    IPTCUniteKeywords(block, xmp, &xmp);
    if (c.edit) IPTCSetDataSet(&xmp, kIPTCKeywords, 0, c.edit);
    EXPECT_EQ(xmp.keywords, c.shown);
    EXPECT_EQ(KeywordDataSets(Pack(xmp, prefs)), c.expected);
  }
}

namespace {

// The caption dataset (2:120) of a block, or "" when it has none.
std::string CaptionOf(const std::string& block) {
  std::vector<IIMDataSetBytes> sets;
  // A text that matches no expected caption, so a damaged block fails the comparison and is not
  // taken for one without a caption.
  if (!IIMSplitDataSets(block, sets)) return "(does not split)";
  for (const IIMDataSetBytes& d : sets)
    if (d.record == 2 && d.number == 120) return d.bytes.substr(5);
  return std::string();
}

}  // namespace

TEST(IIMBinary, ATextIsWrittenBackWithThePhotosOwnLineBreak) {
  // In the first three rows the preference differs from the photo's break, so following the
  // preference would fail. In the last two the block has no break to go by, and 0 gives CR, 1
  // gives LF.
  const struct {
    const char* what;
    std::string photo;  // the photo's caption, "" for a record made without an IIM
    int16_t preference;
    std::string written;
  } cases[] = {
      {"line feed, preference CR", "one\ntwo", 0, "one\ntwo"},
      {"CR LF, preference CR", "one\r\ntwo\r\nthree", 0, "one\r\ntwo\r\nthree"},
      {"CR, preference LF", "one\rtwo", 1, "one\rtwo"},
      {"no break in the photo: the preference", "", 0, "one\rtwo"},
      {"no break in the photo, LF preferred", "", 1, "one\ntwo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IPTCCodingPrefs prefs;
    prefs.iptcLineEndings = c.preference;
    IPTCRec rec;
    if (!c.photo.empty()) {
      ASSERT_EQ(Unpack(kVersion + DS(2, 120, c.photo), rec, prefs), 0);
    } else {
      // Reads a block with a headline but no caption, so the record comes from a photo and still
      // has no line break style of its own.
      ASSERT_EQ(Unpack(kVersion + DS(2, 105, "a headline"), rec, prefs), 0);
      // Set with a line feed, the form the record uses; the packer turns it into the preferred
      // break.
      rec.caption = "one\ntwo";
    }
    EXPECT_EQ(Hex(CaptionOf(Pack(rec, prefs))), Hex(c.written));
    // A copy of the record (an edit in the dialog, the record a command writes) keeps it.
    IPTCRec copy(rec);
    // The style is not visible in the caption's text, so a copy that took over the fields alone
    // would fall back to the preference here.
    EXPECT_EQ(Hex(CaptionOf(Pack(copy, prefs))), Hex(c.written));
  }
}
