// The XML form of preference values: element names, value forms, the document's
// shape after rewrites, and numbers in the C locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Settings/CPreferences.h"
#include "PrefsTestSupport.h"
#include "TestSupport.h"

namespace {

using sktest::PrefsPtr;

PrefsPtr NewDoc() { return PrefsPtr(CPreferences::CreateXMLPreferences()); }

// The pointer is null when the text does not parse, so check it before use where the text may be
// bad.
PrefsPtr FromText(const std::string& text) { return PrefsPtr(CPreferences::CreateFromXMLString(text)); }

PrefsPtr FromFixture(const std::string& name) {
  return FromText(sktest::ReadFile(sktest::FixturePath("prefs/" + name)));
}

// A check with ASSERT needs a function that returns nothing, so a failed save is recorded with
// EXPECT and the text comes back anyway.
std::string Xml(CPreferences& p) {
  std::string out;
  EXPECT_TRUE(p.SaveToXMLString(out));
  return out;
}

// Element names of the root's children, in order.
std::vector<std::string> ChildKeys(CPreferences& p) {
  // Every key ends with the empty string, so this search lists all of them. The names come back
  // decoded, as keys and not as element names.
  std::vector<std::string> keys;
  p.FindKeysEndingWith("", keys);
  return keys;
}

}  // namespace

TEST(PreferencesXML, ElementNamesBothWays) {
  // A byte that may not stand in a name becomes a hyphen and two upper-case hex digits: the space
  // in "My Pref" gives "-20". A first character that cannot start a name is escaped too and gets
  // "_-" in front, so "1st_Size" becomes "_-" + "-31" + "st_Size". A real hyphen is itself escaped
  // as "-2D", so an ordinary key cannot produce the opening "_--".
  const struct {
    std::string key;
    std::string name;
  } cases[] = {
      {"StartupOperation", "StartupOperation"},
      {"a_b(c)^9", "a_b-28c-29-5E9"},  // brackets and caret cannot stand in a name
      {"My Pref", "My-20Pref"},
      {"caf\xC3\xA9", "caf-C3-A9"},
      {"x.y:z", "x-2Ey-3Az"},
      {"_lead", "_lead"},
      // First characters that cannot start an XML name.
      {"-", "_--2D"},
      {"-x-", "_--2Dx-2D"},
      {"1st_Size", "_--31st_Size"},
      {"9", "_--39"},
      {" a", "_--20a"},
      {"\xC3\xA9t\xC3\xA9", "_--C3-A9t-C3-A9"},
  };
  // Both directions are checked for each pair, since a key that does not decode to itself would be
  // lost after a save and load.
  for (const auto& c : cases) {
    EXPECT_EQ(CPreferences::KeyToElementName(c.key), c.name) << c.key;
    EXPECT_EQ(CPreferences::ElementNameToKey(c.name), c.key) << c.name;
  }
  // Names written the old way still read: lower-case escapes, a trailing hyphen.
  EXPECT_EQ(CPreferences::ElementNameToKey("caf-c3-a9"), "caf\xC3\xA9");
  // One digit does not make an escape, so the hyphen stands for itself.
  EXPECT_EQ(CPreferences::ElementNameToKey("a-4"), "a-4");
  // One hyphen after the underscore is an ordinary escape, not the opening mark: "_", then 20 as a
  // space, then "a".
  EXPECT_EQ(CPreferences::ElementNameToKey("_-20a"), "_ a");
}

TEST(PreferencesXML, KeysStartingWithHyphenOrDigitReadBackWhole) {
  PrefsPtr p = NewDoc();
  ASSERT_TRUE(p->SetStringToXML("-leading", "minus"));
  ASSERT_TRUE(p->SetIntToXML("2ndKey", 7));
  // An element name starting with a hyphen or digit would make the whole text unreadable, so an
  // ordinary key behind the odd ones has to survive as well.
  ASSERT_TRUE(p->SetStringToXML("After", "still here"));
  ASSERT_TRUE(p->SetStringArrayToXML("0list", {"x", "y"}));

  PrefsPtr back = FromText(Xml(*p));
  ASSERT_TRUE(back) << Xml(*p);
  EXPECT_EQ(back->GetString("-leading", "?"), "minus");
  EXPECT_EQ(back->GetInt("2ndKey", 0), 7);
  EXPECT_EQ(back->GetString("After", "?"), "still here");
  std::vector<std::string> list;
  EXPECT_TRUE(back->GetStringArray("0list", list));
  EXPECT_EQ(list, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(ChildKeys(*back), (std::vector<std::string>{"-leading", "2ndKey", "After", "0list"}));

  // The fixture holds names in both the mended and the plain form.
  PrefsPtr fixture = FromFixture("values.xml");
  ASSERT_TRUE(fixture);
  EXPECT_EQ(fixture->GetString("-leading", "?"), "minus");
  EXPECT_EQ(fixture->GetString("My Pref", "?"), "spaced");
  EXPECT_EQ(fixture->GetString("caf\xC3\xA9", "?"), "accent");
}

TEST(PreferencesXML, StringArraysAsNumberedItems) {
  PrefsPtr p = NewDoc();
  std::vector<std::string> eleven;
  // Eleven items take the index past 9 and show that it is written in hex: item 10 is 0000000a,
  // with eight lower-case digits.
  for (int i = 0; i < 11; ++i) eleven.push_back("v" + std::to_string(i));
  // Markup characters inside an item must be escaped on writing and restored on reading.
  eleven[3] = "a <b> & c";
  ASSERT_TRUE(p->SetStringArrayToXML("L", eleven));
  const std::string xml = Xml(*p);
  EXPECT_NE(xml.find("<item_00000000>v0</item_00000000>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<item_0000000a>v10</item_0000000a>"), std::string::npos) << xml;

  std::vector<std::string> back{"stale"};
  ASSERT_TRUE(FromText(xml)->GetStringArrayFromXML("L", back));
  EXPECT_EQ(back, eleven);

  // Children are read whatever they are named; the list is replaced, not appended.
  PrefsPtr fixture = FromFixture("values.xml");
  std::vector<std::string> list{"old"};
  ASSERT_TRUE(fixture->GetStringArray("List", list));
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b", "c <d>"}));
  // A list element read as a string gives all its text.
  EXPECT_EQ(fixture->GetString("List", "?"), "abc <d>");

  // An empty list: an element without children.
  ASSERT_TRUE(p->SetStringArrayToXML("Empty", {}));
  list = {"x"};
  // The element exists, so the read succeeds and empties the list.
  EXPECT_TRUE(p->GetStringArrayFromXML("Empty", list));
  EXPECT_TRUE(list.empty());
  // A missing key leaves the list alone.
  list = {"keep"};
  EXPECT_FALSE(p->GetStringArrayFromXML("Missing", list));
  EXPECT_EQ(list, (std::vector<std::string>{"keep"}));
}

TEST(PreferencesXML, TextValues) {
  PrefsPtr fixture = FromFixture("values.xml");
  ASSERT_TRUE(fixture);
  std::string s = "dflt";
  // Whitespace-only text is dropped on reading: the key exists and reads empty.
  EXPECT_TRUE(fixture->GetStringFromXML("Blank", s, "dflt"));
  EXPECT_EQ(s, "");
  EXPECT_EQ(fixture->GetString("Blank", "dflt"), "");
  EXPECT_FALSE(fixture->GetStringFromXML("Missing", s, "dflt"));
  EXPECT_EQ(s, "dflt");

  PrefsPtr p = NewDoc();
  ASSERT_TRUE(p->SetString("Amp", "Tom & Jerry <3>"));
  // XML text cannot hold a zero character, so the string ends at the first one.
  ASSERT_TRUE(p->SetString("Cut", std::string("before\0after", 12)));
  PrefsPtr back = FromText(Xml(*p));
  EXPECT_EQ(back->GetString("Amp", ""), "Tom & Jerry <3>");
  EXPECT_EQ(back->GetString("Cut", ""), "before");
}

TEST(PreferencesXML, IntegersAndBooleans) {
  PrefsPtr p = NewDoc();
  ASSERT_TRUE(p->SetIntToXML("I", -1));
  ASSERT_TRUE(p->SetBoolToXML("T", true));
  ASSERT_TRUE(p->SetBoolToXML("F", false));
  const std::string xml = Xml(*p);
  // The document uses the same unsigned form as the store, so -1 is written as 4294967295.
  EXPECT_NE(xml.find("<I>4294967295</I>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<T>1</T>"), std::string::npos);
  EXPECT_NE(xml.find("<F>0</F>"), std::string::npos);

  // Leading spaces and a sign are accepted and reading stops at the first character that is no
  // digit, so "12abc" is 12. Values wrap to 32 bits: 2147483648 is 2^31 and turns into INT32_MIN.
  // Text without a digit fails and leaves the default, 99.
  const struct {
    std::string text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"4294967295", true, -1}, {"-1", true, -1},     {"  42", true, 42},   {"+7", true, 7},
      {"12abc", true, 12},      {"2147483648", true, INT32_MIN},            {"abc", false, 99},
      {"", false, 99},          {"-", false, 99},
  };
  for (const auto& c : cases) {
    PrefsPtr d = FromText("<SKPreferencesRoot><K>" + c.text + "</K></SKPreferencesRoot>");
    ASSERT_TRUE(d);
    // Starting from 0 shows that a failed read really writes the default.
    int32_t v = 0;
    EXPECT_EQ(d->GetIntFromXML("K", v, 99), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }

  PrefsPtr d = FromText("<SKPreferencesRoot><B>2</B><Z>0</Z><X>yes</X></SKPreferencesRoot>");
  bool b = false;
  // A boolean is read as a number and anything but 0 is true. A word such as "yes" is no number,
  // so the read fails and gives the default.
  EXPECT_TRUE(d->GetBoolFromXML("B", b, false));
  EXPECT_TRUE(b);
  EXPECT_TRUE(d->GetBoolFromXML("Z", b, true));
  EXPECT_FALSE(b);
  EXPECT_FALSE(d->GetBoolFromXML("X", b, true));
  EXPECT_TRUE(b);
}

TEST(PreferencesXML, DoublesInTheCLocaleWhateverTheUserLocale) {
  // setlocale answers null when the system lacks this locale, and then the case cannot show
  // anything.
  const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
  if (!set) SK_MISSING("the de_DE.UTF-8 locale");
  char probe[32];
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  // German writes a decimal comma. Without this check the case could pass in a locale that uses
  // the point anyway.
  ASSERT_STREQ(probe, "0,5");  // the locale is really in force

  PrefsPtr p = NewDoc();
  ASSERT_TRUE(p->SetDoubleToXML("Half", 0.5));
  // Six digits are written behind the point, so 0.0000001 is stored as zero. Values smaller than
  // that do not survive a document.
  ASSERT_TRUE(p->SetDoubleToXML("Tiny", 0.0000001));
  ASSERT_TRUE(p->SetDoubleToXML("Neg", -1234.5));
  ASSERT_TRUE(p->SetColorToXML("C", 0xFF800000));
  const std::string xml = Xml(*p);
  EXPECT_NE(xml.find("<Half>0.500000</Half>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<Tiny>0.000000</Tiny>"), std::string::npos);
  EXPECT_NE(xml.find("<Neg>-1234.500000</Neg>"), std::string::npos);
  EXPECT_NE(xml.find("green=\"0.501961\""), std::string::npos);

  // Reading happens under the German locale too, where a parser that followed it would stop at the
  // point and read 0.500000 as 0.
  PrefsPtr back = FromText(xml);
  EXPECT_EQ(back->GetDouble("Half", 0), 0.5);
  EXPECT_EQ(back->GetDouble("Neg", 0), -1234.5);
  EXPECT_EQ(back->GetColor("C", 0), 0xFF800000u);
  double d = 7;
  EXPECT_FALSE(FromText("<SKPreferencesRoot><D>x</D></SKPreferencesRoot>")->GetDoubleFromXML("D", d, 3));
  EXPECT_EQ(d, 3);
  // The locale belongs to the whole process, so it is put back for the cases that follow.
  std::setlocale(LC_ALL, "C");
}

TEST(PreferencesXML, ColorAttributes) {
  PrefsPtr p = NewDoc();
  // Components are written as fractions of 255: the green byte 0x80 is 128, and 128 / 255 gives
  // 0.501961.
  ASSERT_TRUE(p->SetColorToXML("C", 0xFF800000));  // red 255, green 128, blue 0
  EXPECT_NE(Xml(*p).find("<C alpha=\"1.000000\" red=\"1.000000\" green=\"0.501961\" blue=\"0.000000\"/>"),
            std::string::npos)
      << Xml(*p);
  uint32_t c = 0;
  ASSERT_TRUE(p->GetColorFromXML("C", c));
  EXPECT_EQ(c, 0xFF800000u);

  // Every component value survives an export and import, also through the text.
  for (uint32_t v = 0; v < 256; ++v) {
    // Three bytes change with v, two rising and one falling: v = 16 gives 0x10EF0010.
    const uint32_t color = (v << 24) | (((255 - v) & 0xFF) << 16) | v;
    ASSERT_TRUE(p->SetColor("Round", color));
    uint32_t back = 0;
    ASSERT_TRUE(FromText(Xml(*p))->GetColorFromXML("Round", back));
    ASSERT_EQ(back, color) << v;
  }
  // The value 2 is written as 0.007843, and 0.007843 * 255 is slightly below 2. Reading has to
  // round, since cutting off would give 1.
  ASSERT_TRUE(p->SetColorToXML("Green2", 0x00020000));
  EXPECT_NE(Xml(*p).find("green=\"0.007843\""), std::string::npos);
  ASSERT_TRUE(p->GetColorFromXML("Green2", c));
  EXPECT_EQ(c, 0x00020000u);

  PrefsPtr d = FromText(
      "<SKPreferencesRoot><NoBlue red=\"1.0\" green=\"0.5\"/><Bad red=\"x\" green=\"0\" blue=\"0\"/>"
      "<Plain>16711935</Plain><Big red=\"1e300\" green=\"0\" blue=\"0\"/></SKPreferencesRoot>");
  // This getter takes no default, so a failed read must leave the caller's value alone. The marker
  // is checked after four kinds of failure: a missing component, one that is no number, one far
  // out of range and a missing key.
  c = 0x12345678;
  EXPECT_FALSE(d->GetColorFromXML("NoBlue", c));
  EXPECT_FALSE(d->GetColorFromXML("Bad", c));
  EXPECT_FALSE(d->GetColorFromXML("Big", c));
  EXPECT_FALSE(d->GetColorFromXML("Missing", c));
  EXPECT_EQ(c, 0x12345678u);
  // The typed getter accepts a colour kept as a plain integer.
  EXPECT_EQ(d->GetColor("Plain", 0), 0x00FF00FFu);
  EXPECT_EQ(d->GetColor("NoBlue", 0xABu), 0xABu);
}

TEST(PreferencesXML, ByteData) {
  PrefsPtr fixture = FromFixture("values.xml");
  ASSERT_TRUE(fixture);
  // The filler byte makes any write behind the reported length visible; buf[2] is checked for this
  // below.
  uint8_t buf[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  size_t length = 0;
  ASSERT_TRUE(fixture->GetBinaryDataFromXML("Bytes", nullptr, length));
  EXPECT_EQ(length, 2u);
  length = sizeof buf;
  ASSERT_TRUE(fixture->GetBinaryDataFromXML("Bytes", buf, length));
  EXPECT_EQ(length, 2u);
  EXPECT_EQ(buf[0], 0x0A);
  EXPECT_EQ(buf[1], 0x1B);
  EXPECT_EQ(buf[2], 0xEE);
  length = sizeof buf;
  EXPECT_FALSE(fixture->GetBinaryDataFromXML("Odd", buf, length));
  ASSERT_TRUE(fixture->GetBinaryDataFromXML("Junk", buf, length));
  EXPECT_EQ(length, 1u);
  EXPECT_EQ(buf[0], 0x00);
  length = 1;
  // With room for one of two bytes the read fails, and the length keeps the capacity that was
  // passed in.
  EXPECT_FALSE(fixture->GetBinaryDataFromXML("Bytes", buf, length));
  EXPECT_EQ(length, 1u);

  std::string bytes;
  // This variant sizes the string itself, so no capacity is needed. The expected value gives its
  // length as 3 because the literal starts with a zero byte.
  ASSERT_TRUE(fixture->GetBinaryStringFromXML("UploaderConnection_1", bytes));
  EXPECT_EQ(bytes, std::string("\x00\xFF\x7F", 3));
  ASSERT_TRUE(fixture->GetBinaryStringFromXML("Blank", bytes));
  EXPECT_EQ(bytes, "");

  PrefsPtr p = NewDoc();
  const uint8_t data[] = {0x00, 0x9F, 0xA0, 0xFF};
  ASSERT_TRUE(p->SetBinaryDataToXML("D", data, sizeof data));
  EXPECT_NE(Xml(*p).find("<D>009FA0FF</D>"), std::string::npos);
  // No bytes: refused, and the older element stays.
  EXPECT_FALSE(p->SetBinaryDataToXML("D", data, 0));
  EXPECT_FALSE(p->SetBinaryDataToXML("D", nullptr, 4));
  EXPECT_NE(Xml(*p).find("<D>009FA0FF</D>"), std::string::npos);
}

TEST(PreferencesXML, RewritingMovesTheKeyToTheEnd) {
  PrefsPtr p = NewDoc();
  ASSERT_TRUE(p->SetIntToXML("A", 1));
  ASSERT_TRUE(p->SetIntToXML("B", 2));
  // Setters remove the key's old element and append a new one, whatever kind it held before.
  // Writing A again turns the order A, B into B, A.
  ASSERT_TRUE(p->SetStringToXML("A", "again"));
  EXPECT_EQ(ChildKeys(*p), (std::vector<std::string>{"B", "A"}));
  ASSERT_TRUE(p->SetColorToXML("B", 1));
  EXPECT_EQ(ChildKeys(*p), (std::vector<std::string>{"A", "B"}));

  // Duplicates of a document made elsewhere: the first is read, all are replaced.
  PrefsPtr d = FromText("<SKPreferencesRoot><K>1</K><X>0</X><K>2</K></SKPreferencesRoot>");
  EXPECT_EQ(d->GetInt("K", 0), 1);
  ASSERT_TRUE(d->SetIntToXML("K", 3));
  // Both K elements are gone and one new K stands behind X, so a later read cannot meet an
  // outdated duplicate.
  EXPECT_EQ(ChildKeys(*d), (std::vector<std::string>{"X", "K"}));
}

TEST(PreferencesXML, AttributesAndKeyListing) {
  PrefsPtr fixture = FromFixture("values.xml");
  ASSERT_TRUE(fixture);
  std::string v = "dflt";
  ASSERT_TRUE(fixture->GetAttributeFromXML("UploaderConnection_1", "connection_name", v));
  EXPECT_EQ(v, "Agency");
  v = "dflt";
  // An absent attribute on an existing element answers true and leaves the caller's default in
  // place. Only a missing element answers false.
  ASSERT_TRUE(fixture->GetAttributeFromXML("UploaderConnection_1", "absent", v));
  EXPECT_EQ(v, "dflt");
  EXPECT_FALSE(fixture->GetAttributeFromXML("Missing", "x", v));

  // Setting an attribute does not create the element, as the next line confirms.
  EXPECT_FALSE(fixture->SetAttributeToXML("Missing", "x", "1"));
  EXPECT_EQ(fixture->GetString("Missing", "none"), "none");
  ASSERT_TRUE(fixture->SetAttributeToXML("Half", "builtin", "1"));
  ASSERT_TRUE(fixture->GetAttributeFromXML("Half", "builtin", v));
  EXPECT_EQ(v, "1");

  std::vector<std::string> keys{"stale"};
  ASSERT_TRUE(fixture->FindKeysEndingWith("_Size", keys));
  EXPECT_EQ(keys, (std::vector<std::string>{"1st_Size"}));
  ASSERT_TRUE(fixture->FindKeysEndingWith("_Position", keys));
  EXPECT_EQ(keys, (std::vector<std::string>{"Main_Position"}));
  // Without a match the answer is false and the list is emptied, whereas a failed read of a string
  // array leaves the list alone.
  EXPECT_FALSE(fixture->FindKeysEndingWith("_Nothing", keys));
  EXPECT_TRUE(keys.empty());
}

TEST(PreferencesXML, DocumentsThatDoNotParseOrHaveNoRoot) {
  // The pointer itself is the answer: it is null for text that is not well-formed and for empty
  // text.
  EXPECT_FALSE(FromText("<SKPreferencesRoot><open></SKPreferencesRoot>"));
  EXPECT_FALSE(FromText(""));
  // An external entity is never fetched nor expanded.
  const std::string secret = sktest::MakeTempDir("x") + "/secret.txt";
  // The file really exists, so a parser that did fetch the entity would bring its content into the
  // value.
  sktest::WriteFile(secret, "TOPSECRET");
  PrefsPtr e = FromText("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY s SYSTEM \"file://" + secret +
                        "\">]><SKPreferencesRoot><K>&s;</K></SKPreferencesRoot>");
  // Either outcome is accepted: the document is refused, or it loads without the file's text.
  if (e) {
    EXPECT_EQ(e->GetString("K", "").find("TOPSECRET"), std::string::npos);
  }

  // A read-only instance has no document: every XML accessor refuses.
  CPreferences readOnly(false);
  int32_t i = 5;
  EXPECT_FALSE(readOnly.GetIntFromXML("K", i, 1));
  EXPECT_FALSE(readOnly.SetIntToXML("K", 1));
  EXPECT_FALSE(readOnly.SetColorToXML("K", 1));
  std::string out;
  EXPECT_FALSE(readOnly.SaveToXMLString(out));
}
