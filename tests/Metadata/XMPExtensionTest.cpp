// A JPEG's extended XMP as a new file carries it: the GUID the main packet names, the
// two parts merged into one packet for a file type without extensions (each part's
// own text kept, the pointer to the extension gone), and the packet wrapper.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "Foundation/MD5.h"
#include "Metadata/XMPExtension.h"
#include "Metadata/XMPNamespaces.h"
#include "Metadata/XMPSplice.h"
#include "Metadata/XMPToolkit.h"
#include "TestSupport.h"

namespace {

// Checks the extended-XMP helpers on packets built in memory: reading the extension's GUID out of
// a main packet, merging a main packet with its extension, adding the packet wrapper, and
// splitting a packet that is too large. Packet() supplies the xpacket, xmpmeta and RDF text around
// a description, so a test spells out only the properties it cares about. Merged and split results
// are parsed into an XMPMeta tree to check properties, and searched as text where the original
// spelling must survive. There is no fixture, so a test that builds a tree calls InitXMP before
// its first parse.
const std::string kGUID = "22971CCA47F8A8E11D0A48E790AF56C7";

// The toolkit name written here is looked for in the merged text by a later test, so the two have
// to change together.
std::string Packet(const std::string& description) {
  return "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
         "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Camera Toolkit 1.0'>\n"
         "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n" +
         description + "\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>";
}

// A GUID counts only as exactly 32 hex digits: 8 digits, 34 digits and 32 times 'G' all answer the
// empty string, just as a packet without the property does. The inputs are bare fragments with
// undeclared prefixes, so the reading can't depend on a namespace-aware parse.
TEST(XMPExtension, TheGUIDIsReadAsTheMainPacketNamesIt) {
  const struct {
    const char* what;
    std::string packet;
    std::string guid;
  } cases[] = {
      {"attribute", "<rdf:Description xmpNote:HasExtendedXMP=\"" + kGUID + "\"/>", kGUID},
      {"attribute in apostrophes", "<rdf:Description xmpNote:HasExtendedXMP = '" + kGUID + "'/>", kGUID},
      {"element", "<xmpNote:HasExtendedXMP>" + kGUID + "</xmpNote:HasExtendedXMP>", kGUID},
      {"another prefix", "<n:HasExtendedXMP>" + kGUID + "</n:HasExtendedXMP>", kGUID},
      {"none", "<rdf:Description dc:format='image/jpeg'/>", ""},
      {"too short", "<rdf:Description xmpNote:HasExtendedXMP=\"22971CCA\"/>", ""},
      {"too long", "<rdf:Description xmpNote:HasExtendedXMP=\"" + kGUID + "00\"/>", ""},
      {"not hex", "<rdf:Description xmpNote:HasExtendedXMP=\"" + std::string(32, 'G') + "\"/>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(XMPExtensionGUID(c.packet), c.guid) << c.what;
}

TEST(XMPExtension, BothPartsMakeOnePacketWithoutThePointer) {
  const std::string main = Packet(
      " <rdf:Description rdf:about='' xmlns:xmpNote='http://ns.adobe.com/xmp/note/'"
      " xmlns:dc='http://purl.org/dc/elements/1.1/' xmpNote:HasExtendedXMP='" + kGUID + "'>\n"
      "  <dc:format>image/jpeg</dc:format>\n </rdf:Description>");
  // Declares the GCamera and pdf prefixes, which the main packet lacks. The merge has to carry
  // these declarations over, or the merged text would not parse.
  const std::string extension =
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      "<rdf:Description rdf:about='' xmlns:GCamera='http://ns.google.com/photos/1.0/camera/'"
      " xmlns:pdf='http://ns.adobe.com/pdf/1.3/' GCamera:HdrPlusMakernote='SERSUAPvZDVt' pdf:Author='Phil'/>"
      "</rdf:RDF></x:xmpmeta>";
  std::string merged;
  ASSERT_TRUE(XMPMergeExtension(main, extension, merged));
  IPTC_XMP_Utils::InitXMP();
  XMPMeta tree;
  ASSERT_TRUE(IPTC_XMP_Utils::XMPParsePacketText(tree, merged.data(), merged.size())) << merged;
  std::string value;
  EXPECT_TRUE(tree.GetSimpleProperty("http://ns.google.com/photos/1.0/camera/", "GCamera:HdrPlusMakernote", &value));
  EXPECT_EQ(value, "SERSUAPvZDVt");
  EXPECT_TRUE(tree.GetSimpleProperty("http://purl.org/dc/elements/1.1/", "dc:format", &value));
  EXPECT_EQ(value, "image/jpeg");
  EXPECT_FALSE(tree.DoesPropertyExist("http://ns.adobe.com/xmp/note/", "xmpNote:HasExtendedXMP")) << merged;
  // Each part's own text: the toolkit name, and the alias under the name it was written as.
  EXPECT_NE(merged.find("x:xmptk='Camera Toolkit 1.0'"), std::string::npos) << merged;
  // The text is searched, not the tree, because a parse may file an alias under its base property
  // and hide the name it was written as.
  EXPECT_NE(merged.find("pdf:Author='Phil'"), std::string::npos) << merged;
  EXPECT_EQ(XMPExtensionGUID(merged), "");
}

TEST(XMPExtension, APartThatDoesNotParseMergesNothing) {
  const std::string main = Packet("<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' dc:format='image/jpeg'/>");
  // Starts out filled, so the empty result shows that a failed merge clears its output.
  std::string merged = "left over";
  EXPECT_FALSE(XMPMergeExtension(main, "<x:xmpmeta><rdf:RDF><unclosed", merged));
  EXPECT_TRUE(merged.empty());
  EXPECT_FALSE(XMPMergeExtension("<not xmp", main, merged));
  EXPECT_TRUE(merged.empty());
}

TEST(XMPExtension, APacketGetsTheWrapperReadersLookFor) {
  const std::string bare = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
  const std::string wrapped = XMPWithPacketWrapper(bare);
  EXPECT_EQ(wrapped.rfind("<?xpacket begin=", 0), 0u) << wrapped;
  EXPECT_NE(wrapped.find(bare), std::string::npos);
  // The closing instruction is 19 characters long, so this compares the very end of the text and
  // allows nothing after it.
  EXPECT_EQ(wrapped.substr(wrapped.size() - 19), "<?xpacket end='w'?>");
  // Wrapping twice changes nothing, so a caller need not know whether a packet has its wrapper
  // already. Empty text stays empty and gets no wrapper around nothing.
  EXPECT_EQ(XMPWithPacketWrapper(wrapped), wrapped);
  EXPECT_EQ(XMPWithPacketWrapper(""), "");
}

// A packet too large for one segment: its largest property goes into the extension,
// whose MD5 digest (in capitals) the main packet names; the small ones stay, and the
// two parts merged give the whole packet back. One that fits nowhere is refused.
TEST(XMPExtension, ALargePacketSplitsIntoAMainPacketAndItsExtension) {
  // Each item is 128 characters, as the number keeps seven digits from 1000000 on, so 400 items
  // make 51,200 in a single property. That is far beyond the limit of 8000 used below.
  std::string history;
  for (int i = 0; i < 400; ++i)
    history += "<rdf:li rdf:parseType='Resource'><stEvt:action>saved</stEvt:action><stEvt:instanceID>xmp.iid:" +
               std::to_string(1000000 + i) + "</stEvt:instanceID></rdf:li>";
  const std::string packet = Packet(
      " <rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'"
      " xmlns:xmpMM='http://ns.adobe.com/xap/1.0/mm/' xmlns:stEvt='http://ns.adobe.com/xap/1.0/sType/ResourceEvent#'>\n"
      "  <dc:format>image/jpeg</dc:format>\n"
      "  <xmpMM:History><rdf:Seq>" + history + "</rdf:Seq></xmpMM:History>\n </rdf:Description>");
  ASSERT_GT(packet.size(), 30000u);
  std::string main, extension, guid;
  ASSERT_TRUE(XMPSplitExtension(packet, 8000, main, extension, guid));
  EXPECT_LE(main.size(), 8000u);
  // The digest is taken over the extension exactly as returned. Changing even one byte of it after
  // the split would break its match with the GUID in the main packet.
  std::string digest = MD5Hex(extension);
  for (char& c : digest) c = char(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(guid, digest);
  EXPECT_EQ(XMPExtensionGUID(main), guid);
  IPTC_XMP_Utils::InitXMP();
  XMPMeta front, back;
  ASSERT_TRUE(IPTC_XMP_Utils::XMPParsePacketText(front, main.data(), main.size())) << main;
  ASSERT_TRUE(IPTC_XMP_Utils::XMPParsePacketText(back, extension.data(), extension.size())) << extension;
  std::string value;
  EXPECT_TRUE(front.GetSimpleProperty("http://purl.org/dc/elements/1.1/", "dc:format", &value));
  // Each property has to be in one part only: the history has left the main packet, and the format
  // isn't repeated in the extension.
  EXPECT_FALSE(front.DoesPropertyExist("http://ns.adobe.com/xap/1.0/mm/", "xmpMM:History"));
  EXPECT_EQ(back.CountArrayItems("http://ns.adobe.com/xap/1.0/mm/", "xmpMM:History"), 400);
  EXPECT_FALSE(back.DoesPropertyExist("http://purl.org/dc/elements/1.1/", "dc:format"));
  std::string merged;
  ASSERT_TRUE(XMPMergeExtension(main, extension, merged));
  XMPMeta whole;
  ASSERT_TRUE(IPTC_XMP_Utils::XMPParsePacketText(whole, merged.data(), merged.size()));
  EXPECT_EQ(whole.CountArrayItems("http://ns.adobe.com/xap/1.0/mm/", "xmpMM:History"), 400);
  EXPECT_TRUE(whole.GetSimpleProperty("http://purl.org/dc/elements/1.1/", "dc:format", &value));
  // No main packet that small can be made, nor a split of one that names an extension already.
  EXPECT_FALSE(XMPSplitExtension(packet, 100, main, extension, guid));
  // The three strings still held the results of the successful split, so the refusal itself must
  // have cleared them.
  EXPECT_TRUE(main.empty() && extension.empty() && guid.empty());
}

}  // namespace
