// Packet updates in the packet's own text: only the changed properties are
// rewritten, in element and attribute form, with their namespaces declared once and
// the padding taking up the change; where the text cannot be changed safely the
// splice says so and leaves it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Metadata/XMPNamespaces.h"
#include "Metadata/XMPSplice.h"
#include "Metadata/XMPToolkit.h"
#include "TestSupport.h"
#include "XMPTestSupport.h"

namespace {

using namespace IPTC_XMP_Utils;

constexpr char kDC[] = "http://purl.org/dc/elements/1.1/";
constexpr char kPS[] = "http://ns.adobe.com/photoshop/1.0/";

// Places the descriptions inside rdf:RDF and the padding between the closing x:xmpmeta and the
// packet trailer. The begin attribute holds the UTF-8 byte order mark, so the text isn't pure
// ASCII. The trailer is the last 19 bytes, which the padding test relies on.
std::string Wrap(const std::string& descriptions, const std::string& padding = "") {
  return "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
         "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Other Tool 1.0'>\n"
         "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n" +
         descriptions + "\n</rdf:RDF>\n</x:xmpmeta>" + padding + "<?xpacket end='w'?>";
}

// Properties in element form with single-quoted attributes, so a rewritten element can be told by
// its double quotes. The padding is 202 bytes: a line feed, 200 blanks and a line feed. The sizes
// in the padding test are measured against it.
const std::string kElements = Wrap(
    " <rdf:Description rdf:about='uuid:0a1b2c3d'\n"
    "  xmlns:dc='http://purl.org/dc/elements/1.1/'\n"
    "  xmlns:exif='http://ns.adobe.com/exif/1.0/'\n"
    "  xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n"
    "  <dc:title>\n   <rdf:Alt>\n    <rdf:li xml:lang='x-default'>Title</rdf:li>\n"
    "    <rdf:li xml:lang='de'>Titel</rdf:li>\n   </rdf:Alt>\n  </dc:title>\n"
    "  <exif:DateTimeDigitized>2019-05-01T10:00:01</exif:DateTimeDigitized>\n"
    "  <xmp:CreateDate>2019-05-01T10:00:00</xmp:CreateDate>\n"
    "  <xmp:Rating>3</xmp:Rating>\n"
    " </rdf:Description>",
    "\n" + std::string(200, ' ') + "\n");

// Properties in attribute form on a self-closing description, with no padding and no dc namespace,
// so adding a dc element has to open the tag and declare the prefix. The escaped ampersand in
// Credit must come through an edit of City untouched.
const std::string kAttributes = Wrap(
    " <rdf:Description rdf:about='' xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/'\n"
    "   photoshop:City='Bern' photoshop:Credit='Agency &amp; Co'/>");

// The parse check is an EXPECT, as ASSERT can't be used in a constructor: a packet that doesn't
// parse is reported and the test runs on with whatever tree there is.
struct Parsed {
  XMPMeta tree;
  explicit Parsed(const std::string& text) { EXPECT_TRUE(XMPParsePacketText(tree, text.data(), text.size())); }
};

class XMPSplice : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp keeps the test body from running, so no test works on a toolkit that
  // didn't start.
  void SetUp() override { ASSERT_TRUE(InitXMP()); }

  // The packet spliced after `change`; the result reads as the changed tree.
  std::string Spliced(const std::string& packet, const std::function<void(XMPMeta&)>& change, uint32_t target = 0) {
    // The same text is parsed twice, so the two trees differ by the edit alone and the splice has
    // nothing else to find.
    Parsed before(packet), after(packet);
    change(after.tree);
    std::string out;
    EXPECT_TRUE(XMPSplicePacket(packet, before.tree, after.tree, target, out));
    return out;
  }
};

// Changes the first match only. A text that isn't found is reported, because the unchanged string
// would otherwise become an expectation that the edit does nothing.
std::string Replaced(std::string s, const std::string& from, const std::string& to) {
  const size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// Compares the whole output with the packet after one text replacement, so a stray change to a
// quote, a blank or the padding fails too. The target size is left at 0, and the padding then
// stays as it is: removing the rating makes the packet 29 bytes shorter.
TEST_F(XMPSplice, ChangesExactlyTheNamedPropertiesAndNothingElse) {
  // The packet is held by reference, so the table depends on the strings defined above staying
  // alive and unmodified while it is used.
  struct Case {
    const char* name;
    const std::string& packet;
    std::function<void(XMPMeta&)> change;
    std::string expected;
  };
  // The expected texts show two quoting rules. A property in element form is written anew as a
  // whole with double quotes, so changing the default title also turns the quotes of the German
  // one. An attribute keeps the packet's own single quotes, and a double quote within its value is
  // still escaped as &quot;.
  const Case cases[] = {
      {"element replaced", kElements, [](XMPMeta& t) { t.SetProperty(kXMPNS_xmp, sktest::QualifiedName(kXMPNS_xmp, "Rating"), "5"); },
       Replaced(kElements, "<xmp:Rating>3</xmp:Rating>", "<xmp:Rating>5</xmp:Rating>")},
      {"element removed", kElements, [](XMPMeta& t) { t.DeleteProperty(kXMPNS_xmp, sktest::QualifiedName(kXMPNS_xmp, "Rating")); },
       Replaced(kElements, "\n  <xmp:Rating>3</xmp:Rating>", "")},
      {"default language changed, the other kept", kElements,
       [](XMPMeta& t) { t.SetProperty(kDC, "dc:title[1]", "Neu & <alt>"); },
       Replaced(kElements, "<dc:title>\n   <rdf:Alt>\n    <rdf:li xml:lang='x-default'>Title</rdf:li>\n"
                           "    <rdf:li xml:lang='de'>Titel</rdf:li>\n   </rdf:Alt>\n  </dc:title>",
                "<dc:title>\n   <rdf:Alt>\n    <rdf:li xml:lang=\"x-default\">Neu &amp; &lt;alt&gt;</rdf:li>\n"
                "    <rdf:li xml:lang=\"de\">Titel</rdf:li>\n   </rdf:Alt>\n  </dc:title>")},
      {"new property of a declared namespace", kElements,
       [](XMPMeta& t) { t.SetProperty(kDC, sktest::QualifiedName(kDC, "source"), "Film"); },
       Replaced(kElements, "<xmp:Rating>3</xmp:Rating>\n", "<xmp:Rating>3</xmp:Rating>\n  <dc:source>Film</dc:source>\n")},
      {"attribute value replaced", kAttributes,
       [](XMPMeta& t) { t.SetProperty(kPS, sktest::QualifiedName(kPS, "City"), "Z\xC3\xBCrich \"alt\""); },
       Replaced(kAttributes, "'Bern'", "'Z\xC3\xBCrich &quot;alt&quot;'")},
      {"attribute removed", kAttributes, [](XMPMeta& t) { t.DeleteProperty(kPS, sktest::QualifiedName(kPS, "City")); },
       Replaced(kAttributes, "\n   photoshop:City='Bern'", "")},
      {"element into a self-closing description, namespaces declared once", kAttributes,
       [](XMPMeta& t) {
         // The first append creates the array and the second extends it. With dc:source that makes
         // two new dc properties, yet the expected text declares xmlns:dc a single time, on the
         // description's tag, which changes from self-closing to a start tag with its own end tag.
         t.AppendArrayItem(kDC, sktest::QualifiedName(kDC, "subject"), XMP_PROP_VALUE_IS_ARRAY, "one");
         t.AppendArrayItem(kDC, sktest::QualifiedName(kDC, "subject"), XMP_PROP_VALUE_IS_ARRAY, "two");
         t.SetProperty(kDC, sktest::QualifiedName(kDC, "source"), "Film");
       },
       Replaced(kAttributes, "photoshop:Credit='Agency &amp; Co'/>",
                "photoshop:Credit='Agency &amp; Co' xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                "  <dc:subject>\n   <rdf:Bag>\n    <rdf:li>one</rdf:li>\n    <rdf:li>two</rdf:li>\n"
                "   </rdf:Bag>\n  </dc:subject>\n  <dc:source>Film</dc:source>\n </rdf:Description>")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = Spliced(c.packet, c.change);
    EXPECT_EQ(out, c.expected);
  }
}

// Here the target is the packet's present size. The 100-character source adds 126 bytes with its
// tags, line feed and indent, which fit into the 202 bytes of padding. Removing the rating frees
// 29 bytes, which go back into the padding.
TEST_F(XMPSplice, PaddingTakesUpTheChangeAndRunsOutIntoFreshPadding) {
  const uint32_t size = uint32_t(kElements.size());
  const std::string longer = Spliced(
      kElements, [](XMPMeta& t) { t.SetProperty(kDC, sktest::QualifiedName(kDC, "source"), std::string(100, 'x')); }, size);
  EXPECT_EQ(longer.size(), size);
  // The right size alone would also be met by a packet returned without the edit.
  EXPECT_NE(longer.find(std::string(100, 'x')), std::string::npos);
  const std::string shorter =
      Spliced(kElements, [](XMPMeta& t) { t.DeleteProperty(kXMPNS_xmp, sktest::QualifiedName(kXMPNS_xmp, "Rating")); }, size);
  EXPECT_EQ(shorter.size(), size);
  // This edit adds 1026 bytes, more than the 202 of padding, so the target can't be kept. The
  // result has to grow by over 4000 bytes, far more than the text needs, which shows that new
  // padding was put in.
  const std::string grown = Spliced(
      kElements, [](XMPMeta& t) { t.SetProperty(kDC, sktest::QualifiedName(kDC, "source"), std::string(1000, 'x')); }, size);
  EXPECT_GT(grown.size(), size + 4000);
  // The trailer still has to be the very end of the packet, after the new padding.
  EXPECT_EQ(grown.compare(grown.size() - 19, 19, "<?xpacket end='w'?>"), 0);
}

// What the toolkit's own serialisation would change stays as the packet has it.
TEST_F(XMPSplice, KeepsWhatTheToolkitWouldRewrite) {
  // The path names the first item of the title array; indexes start at 1. The German item comes
  // back in double quotes because the whole title is rewritten, while the other kept texts retain
  // their single quotes.
  const std::string out = Spliced(kElements, [](XMPMeta& t) { t.SetProperty(kDC, "dc:title[1]", "New"); });
  for (const char* kept : {"x:xmptk='Other Tool 1.0'", "rdf:about='uuid:0a1b2c3d'",
                           "<exif:DateTimeDigitized>2019-05-01T10:00:01</exif:DateTimeDigitized>",
                           "<rdf:li xml:lang=\"de\">Titel</rdf:li>"})
    EXPECT_NE(out.find(kept), std::string::npos) << kept;
  // The splice adds no media management properties of its own to a packet that had none.
  EXPECT_EQ(out.find("xmpMM"), std::string::npos);
}

TEST_F(XMPSplice, UTF16PacketsComeBackAsUTF8) {
  // The byte order mark is taken out first: the loop below widens single bytes, and its three
  // bytes would become three wrong characters. What remains is ASCII.
  const std::string text = Replaced(kElements, "<?xpacket begin='\xEF\xBB\xBF'", "<?xpacket begin=''");
  std::string utf16;
  // Big-endian UTF-16: a zero byte ahead of each ASCII byte, so '<' becomes 00 3C.
  for (char c : text) utf16 += std::string{'\0', c};
  const std::string out = Spliced(utf16, [](XMPMeta& t) { t.SetProperty(kXMPNS_xmp, sktest::QualifiedName(kXMPNS_xmp, "Rating"), "1"); });
  EXPECT_EQ(out, Replaced(text, "<xmp:Rating>3</xmp:Rating>", "<xmp:Rating>1</xmp:Rating>"));
}

// Packets the splice does not take: the caller serialises the tree instead.
TEST_F(XMPSplice, RefusesWhatItCannotChangeSafely) {
  // Puts a document type with an entity declaration in place of the packet header and keeps the
  // rest from x:xmpmeta on.
  const std::string doctype = "<!DOCTYPE x [<!ENTITY e 'v'>]>" + kElements.substr(kElements.find("<x:xmpmeta"));
  // The second packet lacks the end tag of rdf:RDF. In the third, Replaced changes just the start
  // tag, so dc:Thing is closed by rdf:Description.
  for (const std::string& packet :
       {doctype, Replaced(kElements, "</rdf:RDF>", ""), Replaced(kElements, "rdf:Description", "dc:Thing")}) {
    // The trees aren't parsed from these packets, so the refusal has to come from the packet text.
    // The rating set in the second tree makes sure there is a change to write.
    XMPMeta before, after;
    after.SetProperty(kXMPNS_xmp, sktest::QualifiedName(kXMPNS_xmp, "Rating"), "1");
    // Filled beforehand to show that a refusal empties the output, so a caller can't take old text
    // for a spliced packet.
    std::string out = "unchanged";
    EXPECT_FALSE(XMPSplicePacket(packet, before, after, 0, out));
    EXPECT_TRUE(out.empty());
  }
  // A prefix the packet already gives another namespace.
  const std::string clash = Wrap(" <rdf:Description rdf:about='' xmlns:dc='urn:other' dc:x='1'/>");
  Parsed before(clash), after(clash);
  after.tree.SetProperty(kDC, sktest::QualifiedName(kDC, "source"), "Film");
  std::string out;
  EXPECT_FALSE(XMPSplicePacket(clash, before.tree, after.tree, 0, out));
}


// One walk of the tree gives each property the text its own walk gives, for packets
// with structures, arrays, languages and qualifiers, and for trees built or emptied
// by edits.
TEST_F(XMPSplice, PropertyTextsFromOneWalkAreThoseOfEachProperty) {
  std::vector<std::string> packets = {kElements, kAttributes};
  for (const char* name : {"xmp/full.xmp", "xmp/languages-and-attributes.xmp"})
    packets.push_back(sktest::ReadFile(sktest::FixturePath(name)));
  for (const std::string& packet : packets) {
    Parsed p(packet);
    const XMPPropertyTexts texts(p.tree);
    const std::vector<XMPTopProperty> each = XMPTopProperties(p.tree);
    // An ASSERT, because the loop indexes both lists by the same position. The order of the
    // properties has to agree too, not just their number.
    ASSERT_EQ(texts.properties().size(), each.size());
    for (size_t i = 0; i < each.size(); ++i) {
      EXPECT_EQ(texts.properties()[i].ns, each[i].ns);
      EXPECT_EQ(texts.properties()[i].path, each[i].path);
      EXPECT_EQ(texts.text(each[i]), XMPPropertyText(p.tree, each[i])) << each[i].path;
      // A property in the tree has a text that isn't empty, which keeps it apart from the empty
      // text given for one the tree lacks, as checked further down.
      EXPECT_FALSE(texts.text(each[i]).empty());
    }
  }

  XMPMeta built;
  // Asks the new tree for a property before anything is set: a lookup has to work on it and must
  // leave it without properties.
  EXPECT_FALSE(built.DoesPropertyExist(kDC, sktest::QualifiedName(kDC, "title")));
  EXPECT_TRUE(XMPPropertyTexts(built).properties().empty());
  built.SetLocalizedText(kDC, sktest::QualifiedName(kDC, "title"), "", "x-default", "T");
  // Goes through the toolkit's C function on the tree that edit() hands out, so the count below
  // shows that the wrapper sees changes made this way.
  ASSERT_TRUE(xmp_append_array_item(built.edit(), kDC, sktest::QualifiedName(kDC, "creator").c_str(), XMP_PROP_ARRAY_IS_ORDERED, "A", 0));
  built.SetProperty(kPS, sktest::QualifiedName(kPS, "City"), "Bern");
  EXPECT_EQ(built.CountArrayItems(kDC, sktest::QualifiedName(kDC, "creator")), 1);
  const XMPPropertyTexts texts(built);
  ASSERT_EQ(texts.properties().size(), 3u);
  for (const XMPTopProperty& p : texts.properties()) EXPECT_EQ(texts.text(p), XMPPropertyText(built, p)) << p.path;
  EXPECT_EQ(texts.text({kPS, sktest::QualifiedName(kPS, "Credit")}), "");

  // The names come from the list taken before the first deletion, so the loop doesn't walk
  // something it is changing.
  for (const XMPTopProperty& p : texts.properties()) built.DeleteProperty(p.ns.c_str(), p.path);
  EXPECT_TRUE(XMPPropertyTexts(built).properties().empty());
  // An emptied tree has to take new properties again, and the value read back must be the new one
  // rather than the deleted "Bern".
  built.SetProperty(kPS, sktest::QualifiedName(kPS, "City"), "Thun");
  std::string city;
  EXPECT_TRUE(built.GetSimpleProperty(kPS, sktest::QualifiedName(kPS, "City"), &city));
  EXPECT_EQ(city, "Thun");
}

}  // namespace
