/*
 * Tests XMLDocument, a wrapper over libxml2 trees, and the two file helpers used beside it. Names
 * that XML cannot hold are escaped on the way in and decoded on the way out, so callers look up
 * children by the plain name. Typed values are written as text or attributes and read back by
 * static getters that report failure through their return value. Several checks save a document
 * and load it into a second one, so that the parser also has to accept what was written.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Foundation/XMLDocument.h"
#include "TestSupport.h"

namespace {

TEST(XMLDocument, EscapedNames) {
  XMLDocument doc;
  ASSERT_TRUE(doc.NewDocument());
  xmlNodePtr root = doc.CreateRootElement("prefs");
  xmlNodePtr child = doc.AddTextChild(root, "My Pref.1", "v");
  ASSERT_NE(child, nullptr);
  // Each byte a name cannot hold becomes a dash and two hex digits: the space is 20 and the dot
  // 2E. The node stores this form, while GetNodeName and FindChild work with the plain one.
  EXPECT_STREQ(reinterpret_cast<const char*>(child->name), "My-20Pref-2E1");
  EXPECT_EQ(doc.GetNodeName(child), "My Pref.1");
  EXPECT_EQ(doc.FindChild(root, "My Pref.1"), child);

  // Escaping goes byte by byte, so the two UTF-8 bytes of one letter give two escapes.
  EXPECT_EQ(doc.EscapeName("caf\xC3\xA9"), "caf-C3-A9");
  EXPECT_EQ(doc.EscapeName("a_b9"), "a_b9");
  // Characters XML names cannot hold, and first bytes that cannot start one.
  EXPECT_EQ(doc.EscapeName("a(b)^\t"), "a-28b-29-5E-09");
  // A first byte that is legal later in a name but not at its start gets a leading underscore and
  // is then written in hex: 1 is 31, so 1st becomes _--31st.
  EXPECT_EQ(doc.EscapeName("-"), "_--2D");
  EXPECT_EQ(doc.EscapeName("1st"), "_--31st");
  EXPECT_EQ(doc.UnescapeName("_--31st"), "1st");
  // One digit after the dash is too short for an escape, so the text stays as it is.
  EXPECT_EQ(doc.UnescapeName("a-4"), "a-4");
  // G counts as zero: 3G is read as hex 30, the character 0, and the 1 after it is plain text.
  EXPECT_EQ(doc.UnescapeName("x-3G1"), "x01");
  // Every such name survives a save and a load.
  for (const std::string name : {"a b", "x/y:z", "{all}[]", "\xE2\x82\xAC-sign", "1st", "-x", "(a)", "^", "_--x", "9"}) {
    EXPECT_EQ(doc.UnescapeName(doc.EscapeName(name)), name);
    // The mapping alone could agree with itself and still give an illegal name; parsing the saved
    // text rules that out.
    XMLDocument out;
    out.NewDocument();
    out.AddTextChild(out.CreateRootElement("r"), name, "v");
    std::string text;
    ASSERT_TRUE(out.SaveToString(text));
    XMLDocument in;
    ASSERT_TRUE(in.LoadFromString(text)) << name;
    EXPECT_NE(in.FindChild(in.GetRootElement(), name), nullptr) << name;
  }

  // The comparison that lookups use agrees with UnescapeName, odd names included.
  for (const char* escaped : {"My-20Pref-2E1", "_--31st", "a-4", "x-3G1", "_--", "_--4", "-", "a--2D", "", "plain"}) {
    const std::string name = doc.UnescapeName(escaped);
    EXPECT_TRUE(doc.UnescapedNameEquals(escaped, name)) << escaped;
    // One byte more and one byte less must both differ, which catches a comparison that stops at
    // the shorter end.
    EXPECT_FALSE(doc.UnescapedNameEquals(escaped, name + "x")) << escaped;
    // An empty name has nothing to cut, and size() - 1 would wrap around.
    if (!name.empty()) {
      EXPECT_FALSE(doc.UnescapedNameEquals(escaped, name.substr(0, name.size() - 1))) << escaped;
    }
  }

  doc.escapeNames = false;
  EXPECT_EQ(doc.EscapeName("My-20Pref"), "My-20Pref");
  EXPECT_EQ(doc.UnescapeName("My-20Pref"), "My-20Pref");
}

TEST(XMLDocument, ValuesRoundTripThroughText) {
  XMLDocument doc;
  doc.NewDocument();
  xmlNodePtr root = doc.CreateRootElement("r");
  // Above 2147483647, so it survives only if written and read as unsigned.
  doc.AddUnsignedChild(root, "u", 4000000000u);
  doc.AddIntChild(root, "i", -12);
  doc.AddDoubleChild(root, "d", 1.5);
  doc.AddDateChild(root, "date", 2012, 5, 7);
  // The markup characters must be escaped in the text, and the empty last item must not be lost.
  doc.AddStringArray(root, "list", {"a", "b & <c>", ""});
  doc.AddTextChild(root, "blank", "   ");
  // Has a year and a month but no day, which GetDate must refuse.
  xmlNodePtr dateNoDay = doc.AddChild(root, "partial");
  doc.SetAttribute(dateNoDay, "Year", "2000");
  doc.SetAttribute(dateNoDay, "Month", "1");

  std::string text;
  ASSERT_TRUE(doc.SaveToString(text));
  EXPECT_NE(text.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), std::string::npos);
  EXPECT_NE(text.find("<d>1.500000</d>"), std::string::npos);
  EXPECT_NE(text.find("<item_00000002"), std::string::npos);

  XMLDocument back;
  ASSERT_TRUE(back.LoadFromString(text));
  xmlNodePtr r = back.GetRootElement();
  uint32_t u = 0;
  int32_t i = 0;
  double d = 0;
  EXPECT_TRUE(XMLDocument::GetUnsigned(back.FindChild(r, "u"), u));
  EXPECT_EQ(u, 4000000000u);
  EXPECT_TRUE(XMLDocument::GetInt(back.FindChild(r, "i"), i));
  EXPECT_EQ(i, -12);
  EXPECT_TRUE(XMLDocument::GetDouble(back.FindChild(r, "d"), d));
  EXPECT_EQ(d, 1.5);
  int32_t y = 0;
  uint8_t m = 0, day = 0;
  EXPECT_TRUE(XMLDocument::GetDate(back.FindChild(r, "date"), y, m, day));
  EXPECT_EQ(y, 2012);
  EXPECT_EQ(m, 5);
  EXPECT_EQ(day, 7);
  EXPECT_FALSE(XMLDocument::GetDate(back.FindChild(r, "partial"), y, m, day));
  std::vector<std::string> list;
  EXPECT_TRUE(XMLDocument::GetStringArray(back.FindChild(r, "list"), list));
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b & <c>", ""}));
  // Text made only of spaces reads back as empty.
  EXPECT_EQ(XMLDocument::GetContent(back.FindChild(r, "blank")), "");
  EXPECT_FALSE(XMLDocument::GetStringArray(nullptr, list));
  std::vector<std::string> names;
  // Of the children only list ends in t; date, blank and partial do not.
  back.FindChildNamesEndingWith(r, "t", names);
  EXPECT_EQ(names, (std::vector<std::string>{"list"}));
  back.RemoveChildren(r, "list");
  EXPECT_EQ(back.FindChild(r, "list"), nullptr);
}

TEST(XMLDocument, NumberParsingKeepsOutputOnFailure) {
  XMLDocument doc;
  ASSERT_TRUE(doc.LoadFromString("<r><a>12abc</a><b>abc</b><c>3.25</c></r>"));
  xmlNodePtr r = doc.GetRootElement();
  // 7 is a marker: a failed read must leave it alone, while 12abc succeeds with its leading
  // digits.
  int32_t v = 7;
  EXPECT_TRUE(XMLDocument::GetInt(doc.FindChild(r, "a"), v));
  EXPECT_EQ(v, 12);
  v = 7;
  EXPECT_FALSE(XMLDocument::GetInt(doc.FindChild(r, "b"), v));
  EXPECT_EQ(v, 7);
  EXPECT_FALSE(XMLDocument::GetInt(nullptr, v));
  double d = 0;
  EXPECT_TRUE(XMLDocument::GetDouble(doc.FindChild(r, "c"), d));
  EXPECT_EQ(d, 3.25);
}

TEST(XMLDocument, BadTextAndFiles) {
  XMLDocument doc;
  EXPECT_FALSE(doc.LoadFromString("this is not <xml"));
  EXPECT_NE(doc.CreateRootElement("fresh"), nullptr);  // an empty document was left

  std::string dir = sktest::MakeTempDir("xml");
  sktest::WriteFile(dir + "/bad.xml", "<a><b></a>");
  XMLDocument fromFile;
  EXPECT_FALSE(fromFile.LoadFromFile(dir + "/bad.xml"));
  // Unlike a failed string load, a failed file load leaves nothing to add a root to or to save.
  EXPECT_EQ(fromFile.CreateRootElement("x"), nullptr);  // no document
  EXPECT_FALSE(fromFile.SaveToFile(dir + "/out.xml"));

  // Saving creates the missing folders; the file reads back.
  std::string nested = dir + "/one/two/prefs.xml";
  // Saves the root named fresh that was created above, after the failed load.
  ASSERT_TRUE(doc.SaveToFile(nested));
  XMLDocument again;
  ASSERT_TRUE(again.LoadFromFile(nested));
  EXPECT_EQ(again.GetNodeName(again.GetRootElement()), "fresh");

  // External entities are not fetched.
  sktest::WriteFile(dir + "/secret.txt", "SECRET");
  std::string xxe = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + dir +
                    "/secret.txt\">]><r>&e;</r>";
  XMLDocument ent;
  // Refusing the text is accepted as well; if it loads, the file's content must not appear in it.
  if (ent.LoadFromString(xxe)) {
    EXPECT_EQ(XMLDocument::GetContent(ent.GetRootElement()).find("SECRET"), std::string::npos);
  }

  std::string bytes;
  EXPECT_FALSE(ReadFileToString(dir + "/missing", bytes));
  // The length is given because a plain C string would end at the zero byte.
  EXPECT_TRUE(WriteStringToFile(std::string("a\0b", 3), dir + "/bin"));
  EXPECT_TRUE(ReadFileToString(dir + "/bin", bytes));
  EXPECT_EQ(bytes, std::string("a\0b", 3));
}

}  // namespace
