// The news agency's custom fields as Bags in their namespace.
#include <gtest/gtest.h>

#include <string>

#include "Metadata/IPTCQWCustom.h"
#include "Metadata/XMPNamespaces.h"
#include "Metadata/XMPQWCustom.h"
#include "Metadata/XMPRead.h"
#include "Metadata/XMPToolkit.h"

namespace {

using namespace IPTC_XMP_Utils;

// The toolkit has to be started before the namespaces can be asked for their prefixes. A fatal
// failure in SetUp keeps the test's body from running, so no test goes on with an empty prefix.
class XMPQWCustom : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitXMP());
    prefix = XMPGetNamespacePrefix(kXMPNS_theqw);
  }
  // Held without a colon, as "theqw". The property paths in the tests spell out "theqw:"
  // themselves.
  std::string prefix;
};

// Reads the list, appends and stores it back, so repeated calls add up: three calls give three
// entries. It does not touch applyQwCustom.
void Add(IPTCRec& rec, const char* name, const char* id, const char* value) {
  IPTCQWCustomList list;
  rec.getQwCustomField(list);
  IPTCAddQWCustomField(list, name, id, value);
  rec.setQwCustomField(list);
}

TEST_F(XMPQWCustom, TheProgramsPrefixes) {
  EXPECT_EQ(prefix, "theqw");
  EXPECT_EQ(XMPGetNamespacePrefix(kXMPNS_skarda), "skarda");
  EXPECT_EQ(XMPGetNamespacePrefix(kXMPNS_Iptc4xmpExt), "Iptc4xmpExt");
}

TEST_F(XMPQWCustom, BagsRoundTripAndReadingIsIdempotent) {
  IPTCRec rec;
  Add(rec, "Desk", "D1", "Sports");
  Add(rec, "Desk", "D2", "News");
  Add(rec, "Region", "R|9", "North");  // the identifier may hold "|"
  XMPMeta t;
  // Entries of one name share a bag and become its items as "id|value", so the two Desk entries
  // give a bag of 2.
  AddQWCustomBagsToXMP(&rec, false, &t, prefix);
  EXPECT_EQ(t.CountArrayItems(kXMPNS_theqw, "theqw:Desk"), 2);
  std::string item;
  ASSERT_TRUE(t.GetArrayItem(kXMPNS_theqw, "theqw:Region", 1, &item));
  EXPECT_EQ(item, "R|9|North");

  IPTCRec back;
  // The third argument asks for applyQwCustom to be set, as checked below.
  CopyXMPQWCustomToIPTCRecord(&t, &back, true, prefix);
  ASSERT_EQ(back.qwCustomFields.size(), 3u);
  EXPECT_FALSE(IPTCQWCustomDiffer(back.qwCustomFields, rec.qwCustomFields));
  EXPECT_TRUE(back.applyQwCustom);
  std::string name, id, value;
  // The fields are counted from 1, not 0.
  for (uint16_t n = 1; n <= 3; ++n) {
    ASSERT_EQ(IPTCGetNthQWCustomField(back.qwCustomFields, n, name, id, value), 0);
    if (name == "Region") {
      EXPECT_EQ(id, "R|9");  // split at the last "|"
      EXPECT_EQ(value, "North");
    }
  }
  // A second read into the same record leaves 3 entries, not 6.
  CopyXMPQWCustomToIPTCRecord(&t, &back, false, prefix);
  EXPECT_EQ(back.qwCustomFields.size(), 3u);

  DeleteQWCustomBagsFromXMP(&t);
  EXPECT_FALSE(t.DoesPropertyExist(kXMPNS_theqw, "theqw:Desk"));
  EXPECT_FALSE(t.DoesPropertyExist(kXMPNS_theqw, "theqw:Region"));
}

// The second argument of AddQWCustomBagsToXMP is the update mode. With it, a record whose
// applyQwCustom is off writes nothing; without it, as in the round trip above, the switch is not
// needed.
TEST_F(XMPQWCustom, UpdateModeWritesOnlyWhenSwitchedOn) {
  IPTCRec rec;
  Add(rec, "Desk", "D1", "Sports");
  XMPMeta t;
  AddQWCustomBagsToXMP(&rec, true, &t, prefix);
  EXPECT_FALSE(t.DoesPropertyExist(kXMPNS_theqw, "theqw:Desk"));
  rec.applyQwCustom = true;
  AddQWCustomBagsToXMP(&rec, true, &t, prefix);
  EXPECT_EQ(t.CountArrayItems(kXMPNS_theqw, "theqw:Desk"), 1);
}

// The name becomes part of a property path, where "/", "[", "?" and "@" lead to other nodes. The
// lone \xC3 is half a UTF-8 character, while the complete one in "Sj\xC3\xB8" is accepted.
TEST_F(XMPQWCustom, NamesThatAddressOtherNodesAreRefused) {
  for (const char* bad : {"", "a/b", "a[1]", "a?b", "a@b", "x:y", "1abc", "-a", "a b", "a\"b", "\xC3"})
    EXPECT_FALSE(IsValidQWFieldName(bad)) << bad;
  for (const char* good : {"Desk", "_x", "a.b-c_1", "Sj\xC3\xB8"}) EXPECT_TRUE(IsValidQWFieldName(good)) << good;

  IPTCRec rec;
  Add(rec, "Other/theqw:Desk", "X", "evil");
  Add(rec, "Desk[1]", "Y", "evil");
  Add(rec, "Desk", "D1", "Sports");
  XMPMeta t;
  // Stands where the path "Other/theqw:Desk" would begin. It must still be a simple value after
  // the call, and the valid Desk entry must still be written.
  t.SetProperty(kXMPNS_theqw, "theqw:Other", "simple");
  AddQWCustomBagsToXMP(&rec, false, &t, prefix);
  EXPECT_EQ(t.CountArrayItems(kXMPNS_theqw, "theqw:Desk"), 1);
  std::string v;
  ASSERT_TRUE(t.GetSimpleProperty(kXMPNS_theqw, "theqw:Other", &v));
  EXPECT_EQ(v, "simple");
}

TEST_F(XMPQWCustom, ReadingSkipsWhatIsNotAFieldBag) {
  // Holds a simple property with a bar, an empty bag, an item without a bar and a bag nested in a
  // structure. Just "D1|Sports", a barred item in a bag at the top level, counts as a field.
  const std::string p =
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      "<rdf:Description rdf:about='' xmlns:theqw='http://ns.quenbywire.com/theqw/1.0/' theqw:Simple='a|b'>"
      "<theqw:Empty><rdf:Bag/></theqw:Empty>"
      "<theqw:Desk><rdf:Bag><rdf:li>no bar</rdf:li><rdf:li>D1|Sports</rdf:li></rdf:Bag></theqw:Desk>"
      "<theqw:Nested rdf:parseType='Resource'><theqw:Inner><rdf:Bag><rdf:li>I|x</rdf:li></rdf:Bag></theqw:Inner>"
      "</theqw:Nested></rdf:Description></rdf:RDF></x:xmpmeta>";
  IPTCRec rec;
  ASSERT_TRUE(LoadXMPMetadata(p.data(), p.size(), nullptr, false, false, &rec));
  ASSERT_EQ(rec.qwCustomFields.size(), 1u);
  std::string name, id, value;
  ASSERT_EQ(IPTCGetNthQWCustomField(rec.qwCustomFields, 1, name, id, value), 0);
  EXPECT_EQ(name, "Desk");
  EXPECT_EQ(id, "D1");
  EXPECT_EQ(value, "Sports");
  EXPECT_FALSE(rec.applyQwCustom);
}

}  // namespace
