// The encoding table, our Mac tables and the round-trip check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Metadata/IPTCEncodings.h"
#include "Metadata/IPTCRoundTrip.h"
#include "Metadata/MacEncodings.h"

namespace {

// The 43 rows are numbered 0 to 42, so 43 is the first index past the end. Both it and -1 give an
// empty string instead of failing, which means a caller has to test the name, not expect an error.
TEST(IPTCEncodingsTest, Table) {
  EXPECT_EQ(IPTCGetEncodingCount(), 43);
  EXPECT_EQ(IPTCGetEncodingName(0), "UTF-8");
  EXPECT_EQ(IPTCGetEncodingDisplayName(0), "Unicode (UTF-8)");
  EXPECT_EQ(IPTCGetEncodingName(9), "MACTHAI");
  EXPECT_EQ(IPTCGetEncodingDisplayName(9), "Thai (Mac Thai)");
  EXPECT_EQ(IPTCGetEncodingName(31), "ANSI_X3.4-1986");
  EXPECT_EQ(IPTCGetEncodingName(42), "ISO-8859-13");
  EXPECT_EQ(IPTCGetEncodingDisplayName(42), "Baltic (ISO-8859-13)");
  EXPECT_EQ(IPTCGetEncodingName(43), "");
  EXPECT_EQ(IPTCGetEncodingName(-1), "");
  EXPECT_EQ(IPTCGetEncodingDisplayName(43), "");
  EXPECT_EQ(IPTCFindEncoding("MACROMAN"), 7);
  // The lookup is case-sensitive: MACROMAN is row 7, but the same name in lower case is not found
  // and gives -1.
  EXPECT_EQ(IPTCFindEncoding("macroman"), -1);
  EXPECT_EQ(IPTCFindEncoding(""), -1);
}

// Every name of the table converts, one sample character each way.
TEST(IPTCEncodingsTest, EveryRowConverts) {
  // The rows stand in the order of the encoding table, because the loop pairs cases[i] with table
  // index i. An encoding added to or moved in the table needs the same change here.
  struct Case {
    const char* name;
    const char* utf8;
    const char* bytes;
  } cases[] = {
      {"UTF-8", "\xC3\xA9", "\xC3\xA9"},
      {"MACARABIC", "\xD8\xA8", "\xC8"},            // beh
      {"MACCENTRALEUROPE", "\xC4\x8D", "\x8B"},     // c caron
      {"MACCROATIAN", "\xC5\xA0", "\xA9"},          // S caron
      {"MACCYRILLIC", "\xD0\x96", "\x86"},          // Zhe
      {"MACGREEK", "\xCE\xA9", "\xBF"},             // Omega
      {"MACICELAND", "\xC3\x9E", "\xDE"},           // Thorn
      {"MACROMAN", "\xC3\xA9", "\x8E"},
      {"MACROMANIA", "\xC8\x98", "\xAF"},           // S comma below
      {"MACTHAI", "\xE0\xB8\x81", "\xA1"},          // ko kai
      {"MACTURKISH", "\xC4\x9E", "\xDA"},           // G breve
      {"MACUKRAINE", "\xD2\x90", "\xA2"},           // Ghe with upturn
      {"CP932", "\xE3\x81\x82", "\x82\xA0"},
      {"CP936", "\xE4\xB8\xAD", "\xD6\xD0"},
      {"CP949", "\xED\x95\x9C", "\xC7\xD1"},
      {"CP950", "\xE4\xB8\xAD", "\xA4\xA4"},
      {"CP1250", "\xC5\x91", "\xF5"},
      {"CP1251", "\xD0\x96", "\xC6"},
      {"CP1252", "\xE2\x82\xAC", "\x80"},
      {"CP1253", "\xCE\xA9", "\xD9"},
      {"CP1254", "\xC4\x9E", "\xD0"},
      {"CP1255", "\xD7\x90", "\xE0"},
      {"CP1256", "\xD8\xA8", "\xC8"},
      {"CP1257", "\xC4\x81", "\xE2"},
      {"CP1258", "\xC4\x91", "\xF0"},
      {"BIG-5", "\xE4\xB8\xAD", "\xA4\xA4"},
      {"EUC-CN", "\xE4\xB8\xAD", "\xD6\xD0"},
      {"EUC-JP", "\xE3\x81\x82", "\xA4\xA2"},
      {"EUC-KR", "\xED\x95\x9C", "\xC7\xD1"},
      {"EUC-TW", "\xE4\xB8\xAD", "\xC4\xE3"},
      {"SHIFT-JIS", "\xE3\x81\x82", "\x82\xA0"},
      {"ANSI_X3.4-1986", "A", "A"},
      {"ISO-8859-1", "\xC3\xA9", "\xE9"},
      {"ISO-8859-2", "\xC5\x91", "\xF5"},
      {"ISO-8859-3", "\xC4\x9F", "\xBB"},
      {"ISO-8859-4", "\xC4\x81", "\xE0"},
      {"ISO-8859-5", "\xD0\x96", "\xB6"},
      {"ISO-8859-6", "\xD8\xA8", "\xC8"},
      {"ISO-8859-7", "\xCE\xA9", "\xD9"},
      {"ISO-8859-8", "\xD7\x90", "\xE0"},
      {"ISO-8859-9", "\xC4\x9E", "\xD0"},
      {"ISO-8859-10", "\xC4\x81", "\xE0"},
      {"ISO-8859-13", "\xC4\x81", "\xE2"},
  };
  // The loop runs to IPTCGetEncodingCount(), which the Table test holds at 43. With fewer rows
  // here, cases[i] would read past the end of the array, so a mismatch stops the test first.
  ASSERT_EQ(sizeof cases / sizeof cases[0], 43u);
  for (int i = 0; i < IPTCGetEncodingCount(); ++i) {
    const Case& c = cases[i];
    ASSERT_EQ(IPTCGetEncodingName(i), c.name);
    std::string text = c.utf8;
    // The conversion rewrites text in place. For MACROMAN the two bytes C3 A9 become the single
    // byte 8E, and the call back to UTF-8 starts from that result, not from c.utf8.
    ASSERT_TRUE(IPTCConvertEncoding(text, "UTF-8", c.name)) << c.name;
    EXPECT_EQ(text, c.bytes) << c.name;
    ASSERT_TRUE(IPTCConvertEncoding(text, c.name, "UTF-8")) << c.name;
    EXPECT_EQ(text, c.utf8) << c.name;
  }
}

TEST(IPTCEncodingsTest, MacTables) {
  // These seven names have tables behind MacTableEncodingKnown. Other Mac names of the encoding
  // table need not: MACROMAN is row 7 there, yet the check further down expects it to be unknown
  // here.
  for (const char* name : {"MACARABIC", "MACCROATIAN", "MACGREEK", "MACICELAND", "MACROMANIA", "MACTHAI",
                           "MACTURKISH"}) {
    ASSERT_TRUE(MacTableEncodingKnown(name));
    // Every defined byte reads as one character that writes back as the same byte,
    // except the Thai presentation forms, which write as the plain letter.
    for (int b = 0x80; b <= 0xFF; ++b) {
      std::string text(1, static_cast<char>(b));
      ASSERT_TRUE(MacTableToUTF8(text, name));
      // A byte the table leaves undefined reads as "?". There is no character to write back, so
      // the byte is skipped.
      if (text == "?") continue;
      ASSERT_TRUE(UTF8ToMacTable(text, name));
      // The bytes between these ranges, such as 0x8D and 0x8E, are not exempt: if they are
      // defined, they must come back unchanged.
      bool thaiVariant = std::string(name) == "MACTHAI" && ((b >= 0x83 && b <= 0x8C) || b == 0x8F ||
                                                            (b >= 0x92 && b <= 0x9C));
      // By now text holds the byte written back, not the UTF-8. Some high bytes of Mac Arabic read
      // as plain ASCII characters, and those write back as the ASCII byte: one that reads as a
      // space returns as 0x20. A result below 0x80 is therefore accepted for this encoding.
      bool arabicPunctuation = std::string(name) == "MACARABIC" && text.size() == 1 &&
                               static_cast<unsigned char>(text[0]) < 0x80;
      if (!thaiVariant && !arabicPunctuation) {
        // The cast is needed where char is signed: there the byte 0x80 would compare as -128 and
        // never equal b.
        EXPECT_EQ(static_cast<unsigned char>(text[0]), b) << name;
      }
    }
  }
  // The literal is cut before the B because B is a hex digit and would otherwise be taken into the
  // \xFF escape.
  std::string text = "A\xE4\xB8\xAD\xFF" "B";  // a CJK character and a stray byte
  // Replacement goes by character: the three bytes of the CJK character give one "?", the stray FF
  // another. Text that does not fit is no failure, so the call still returns true.
  ASSERT_TRUE(UTF8ToMacTable(text, "MACGREEK"));
  EXPECT_EQ(text, "A??B");
  EXPECT_FALSE(MacTableEncodingKnown("MACROMAN"));
  EXPECT_FALSE(MacTableToUTF8(text, "NONE"));

  // Between two of our names the text passes through UTF-8.
  text = "\xAE";  // A breve in Mac Romanian
  // AE is read as A breve, which is C4 82 in UTF-8, and that is written as C3 in ISO-8859-2.
  ASSERT_TRUE(IPTCConvertEncoding(text, "MACROMANIA", "ISO-8859-2"));
  EXPECT_EQ(text, "\xC3");
  text = "keep";
  // An unknown encoding name is a real failure: the result is false and the text keeps its old
  // content, so a caller can go on using it.
  EXPECT_FALSE(IPTCConvertEncoding(text, "UTF-8", "NO-SUCH-ENCODING"));
  EXPECT_EQ(text, "keep");
}

// Latin-1 as photos carry it: Windows-1252's characters at 0x80..0x9F, both ways;
// the five bytes Windows-1252 leaves undefined stay control characters.
TEST(IPTCEncodingsTest, Latin1HoldsWindowsPunctuation) {
  // Some literals are cut after an escape because the next letter is a hex digit: \x92 followed
  // directly by "eau" would be read as one longer escape.
  const struct {
    std::string bytes, utf8;
  } cases[] = {
      {"1\x80", "1\xE2\x82\xAC"},
      {"\x84Zitat\x93 \x96 l\x92" "eau", "\xE2\x80\x9EZitat\xE2\x80\x9C \xE2\x80\x93 l\xE2\x80\x99" "eau"},
      {"Gr\xF6\xDF" "e \xA0\xFF", "Gr\xC3\xB6\xC3\x9F" "e \xC2\xA0\xC3\xBF"},
      {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
  };
  for (const auto& c : cases) {
    std::string text = c.bytes;
    ASSERT_TRUE(IPTCConvertEncoding(text, "ISO-8859-1", "UTF-8"));
    EXPECT_EQ(text, c.utf8);
    ASSERT_TRUE(IPTCConvertEncoding(text, "UTF-8", "ISO-8859-1"));
    EXPECT_EQ(text, c.bytes);
  }
  // Three bytes, a space and four bytes shrink to three characters, so the text can get shorter
  // while the call still reports success.
  std::string text = "\xE4\xB8\xAD \xF0\x9F\x98\x80";  // beyond it: one "?" per character
  ASSERT_TRUE(IPTCConvertEncoding(text, "UTF-8", "ISO-8859-1"));
  EXPECT_EQ(text, "? ?");
}

TEST(RoundTripTest, SingleTexts) {
  EXPECT_TRUE(validateRoundTripEncoding("MACROMAN", "caf\xC3\xA9", "MACROMAN"));
  // Mac Roman has no place for this character, so whatever comes back differs from the original.
  EXPECT_FALSE(validateRoundTripEncoding("MACROMAN", "\xE4\xB8\xAD", "MACROMAN"));
  EXPECT_TRUE(validateRoundTripEncoding("UTF-8", "\xE4\xB8\xAD\xF0\x9F\x98\x80", "UTF-8"));
  EXPECT_TRUE(validateRoundTripEncoding("MACGREEK", "\xCE\xA9", "MACGREEK"));
  // Mac Greek has Omega at BF, where Mac Roman has a different character, so the pair of encodings
  // cannot give the text back.
  EXPECT_FALSE(validateRoundTripEncoding("MACGREEK", "\xCE\xA9", "MACROMAN"));
  // A plain ASCII "x" would survive any of the known encodings, so the false here comes from the
  // unknown name alone.
  EXPECT_FALSE(validateRoundTripEncoding("MACROMAN", "x", "NO-SUCH-ENCODING"));
  EXPECT_TRUE(validateRoundTripEncoding("ISO-8859-1", "", "ISO-8859-1"));
}

TEST(RoundTripTest, Record) {
  IPTCRec rec;
  rec.caption = "caf\xC3\xA9";
  rec.qwCustomFields = {"F|\xE4\xB8\xAD|1"};  // not tested
  // Mac Roman cannot hold this text either. The record still passes, which shows that the check
  // skips colorClassText as it does the custom fields.
  rec.colorClassText = "\xE4\xB8\xAD";
  EXPECT_TRUE(rec.validateRoundTripEncoding("MACROMAN", "MACROMAN"));

  // Each row puts the character into one field of an otherwise empty record, so a false result
  // proves that this field is visited. For locationShown the second of two items is filled, so a
  // check that stopped at the first item would miss it.
  struct Case {
    const char* name;
    void (*set)(IPTCRec&);
  } cases[] = {
      {"headline", [](IPTCRec& r) { r.headline = "\xE4\xB8\xAD"; }},
      {"personInImage", [](IPTCRec& r) { r.personInImage = "\xE4\xB8\xAD"; }},
      {"locationShown", [](IPTCRec& r) { r.locationsShown.resize(2), r.locationsShown[1].worldRegion = "\xE4\xB8\xAD"; }},
      {"imageCreator", [](IPTCRec& r) { r.imageCreators.resize(1), r.imageCreators[0].identifier = "\xE4\xB8\xAD"; }},
      {"imageSupplier", [](IPTCRec& r) { r.imageSupplier.name = "\xE4\xB8\xAD"; }},
      {"registry", [](IPTCRec& r) { r.imageRegistry.resize(1), r.imageRegistry[0].itemID = "\xE4\xB8\xAD"; }},
      {"artwork", [](IPTCRec& r) { r.artworkOrObjects.resize(1), r.artworkOrObjects[0].creator = "\xE4\xB8\xAD"; }},
      {"routingExclusions", [](IPTCRec& r) { r.routingExclusions = "\xE4\xB8\xAD"; }},
  };
  for (const Case& c : cases) {
    IPTCRec r;
    c.set(r);
    EXPECT_FALSE(r.validateRoundTripEncoding("MACROMAN", "MACROMAN")) << c.name;
    // UTF-8 and CP936 can both hold the character (D6 D0 in CP936). The same record passes there,
    // so the failure in Mac Roman is due to the character and not to the way the record is filled.
    EXPECT_TRUE(r.validateRoundTripEncoding("UTF-8", "UTF-8")) << c.name;
    EXPECT_TRUE(r.validateRoundTripEncoding("CP936", "CP936")) << c.name;
  }
}

// Unmarked IIM text: the encoding its bytes show, judged over all texts of a block.
TEST(IPTCEncodingsTest, GuessesTheEncodingOfUnmarkedText) {
  // Where setting and expected differ, the answer has to come from the bytes. 9F in "Z\x9Frich" is
  // u umlaut in Mac Roman but a capital Y with diaeresis in Windows-1252, so Mac Roman wins. A
  // lone E0 is a letter in both and leaves the choice to the setting, unless that is UTF-8, in
  // which a lone E0 is not valid. The row padded with a zero passes its length, 8, because a plain
  // literal would end before the zero.
  struct Case {
    const char* what;
    std::vector<std::string> texts;
    const char* setting;
    const char* expected;
  } cases[] = {
      {"UTF-8", {"Sais-tu ta le\xC3\xA7on?", "Gr\xC3\xB6\xC3\x9F" "e"}, "MACROMAN", "UTF-8"},
      {"UTF-8 padded with a zero", {std::string("Z\xC3\xBCrich\0", 8)}, "MACROMAN", "UTF-8"},
      {"UTF-8 under a Cyrillic setting", {"\xD0\x9F\xD1\x80\xD0\xB8"}, "CP1251", "UTF-8"},
      {"Latin-1 umlauts", {"Dateigr\xF6\xDF" "e"}, "MACROMAN", "CP1252"},
      {"Latin-1 cedilla", {"le\xE7on"}, "MACROMAN", "CP1252"},
      {"Latin-1 word end", {"Caf\xE9"}, "MACROMAN", "CP1252"},
      {"Windows-1252 quotes and euro", {"\x93quoted\x94 \x80" "5"}, "MACROMAN", "CP1252"},
      {"Windows-1252 apostrophes", {"C\x92" "est l\x92\xE9t\xE9"}, "MACROMAN", "CP1252"},
      {"Mac Roman apostrophe", {"l\xD5" "eau"}, "CP1252", "MACROMAN"},
      {"capitals", {"ZUR\xDC" "CK", "\xC9" "COLE"}, "MACROMAN", "CP1252"},
      {"Mac Roman u umlaut", {"Z\x9Frich"}, "CP1252", "MACROMAN"},
      {"Mac Roman umlauts", {"Dateigr\x9A\xA7" "e"}, "CP1252", "MACROMAN"},
      {"Mac Roman cedilla (undefined in Windows-1252)", {"le\x8Don"}, "ISO-8859-1", "MACROMAN"},
      {"Mac Roman quotes and euro", {"\xD2quoted\xD3 \xDB" "5"}, "CP1252", "MACROMAN"},
      {"Mac Roman i diaeresis", {"na\x95ve"}, "CP1252", "MACROMAN"},
      {"one block: the telling field decides", {"\xE0", "Z\x9Frich", "Oslo"}, "CP1252", "MACROMAN"},
      {"no letter either way: the setting", {"\xE0"}, "MACROMAN", "MACROMAN"},
      {"no letter either way: the setting", {"\xE0"}, "ISO-8859-1", "ISO-8859-1"},
      {"no letter, a setting that holds none", {"\xE0"}, "UTF-8", "CP1252"},
      {"ASCII: the setting", {"Oslo", "line\r\nbreak"}, "MACROMAN", "MACROMAN"},
      {"a script of its own stays", {"\xCF\xF0\xE8\xE2\xE5\xF2"}, "CP1251", "CP1251"},
      {"a Mac script stays", {"\x8B"}, "MACCENTRALEUROPE", "MACCENTRALEUROPE"},
  };
  // The setting is printed beside the description because two rows share the same description.
  for (const Case& c : cases)
    EXPECT_EQ(IPTCGuessTextEncoding(c.texts, c.setting), c.expected) << c.what << " / " << c.setting;
}

}  // namespace
