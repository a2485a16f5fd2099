// A packet with control bytes, stray high bytes or references to controls reads as
// the same tree as the toolkit makes of the very same bytes on its own, or fails as
// it does; and a packet full of them reads at once.
#include <gtest/gtest.h>

#include <string>

#include "Metadata/XMPToolkit.h"

namespace {

constexpr char kDC[] = "http://purl.org/dc/elements/1.1/";

// A packet whose title, description and one attribute carry `text`.
std::string ToolkitPacket(const std::string& text, const std::string& lead = "<?xpacket begin='' id='W5M0'?>") {
  return lead +
         "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
         "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
         "xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' photoshop:City='a" +
         text + "b'><dc:title><rdf:Alt><rdf:li xml:lang='x-default'>T" + text +
         "</rdf:li></rdf:Alt></dc:title><dc:source>" + text +
         "</dc:source></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
}

// The toolkit's own reading of the bytes, serialised; "fails" when it refuses them.
std::string ToolkitTree(const std::string& text) {
  XmpPtr x = xmp_new(text.data(), text.size());
  if (!x) return "fails";
  XmpStringPtr s = xmp_string_new();
  std::string out = xmp_serialize_and_format(x, s, XMP_SERIAL_OMITPACKETWRAPPER, 0, "", "", 0) ? xmp_string_cstr(s) : "no text";
  xmp_string_free(s);
  xmp_free(x);
  return out;
}

std::string OurTree(const std::string& text) {
  XMPMeta tree;
  try {
    tree.ParseFromBuffer(text.data(), text.size());
  } catch (const XMPError&) {
    return "fails";
  }
  std::string out;
  tree.SerializeToBuffer(out, XMP_SERIAL_OMITPACKETWRAPPER, 0);
  return out;
}

TEST(XMPToolkit, ReadsBadBytesAsTheToolkitDoes) {
  ASSERT_TRUE(XMPToolkitInit());
  const std::string kCases[] = {
      ToolkitPacket("\x01\x1F\x7F"),
      ToolkitPacket(std::string("x\0y", 3)),
      ToolkitPacket("\t\n\r"),
      ToolkitPacket("\x80\x81\x8D\x8F\x90\x9D\x9F\xA0\xC3\xFF"),
      ToolkitPacket("caf\xC3\xA9 \xE2\x82\xAC"),           // whole UTF-8 characters stay
      ToolkitPacket("\xC3(\xE2\x82(\xF0\x9F\x98"),         // cut ones are Latin-1
      ToolkitPacket("\xC0\x80\xFE\x80\x80\x80\x80\x80\x80"),  // taken whole by their lead byte's bits
      ToolkitPacket("&#x1;&#x1f;&#x41;&#x7F;&#x00;"),      // all but tab, LF and CR become spaces
      ToolkitPacket("&#x9;&#xA;&#x0d;&#65;&#x123;&amp;"),  // kept
      ToolkitPacket("&#X41;&#x;&#xg;"),
      ToolkitPacket("&#x&#x01;41;&#x4\x01;"),
      ToolkitPacket("\xEF(x", "\xEF<?xpacket begin='' id='W5M0'?>"),  // a lead 0xEF keeps the text UTF-8
      ToolkitPacket("\x01", "\x01\x02<?xpacket begin='' id='W5M0'?>"),
      ToolkitPacket("\x01", std::string("<\0?xpacket", 10)),  // read as UTF-16: nothing replaced
      ToolkitPacket("<\x01") + "\x80",
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>&#x4",
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>\xC3",
      "<?xpacket \x01\x80 &#x1;",
      "\x01\x80x",  // too short to be read as a whole
  };
  for (const std::string& text : kCases) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_EQ(OurTree(text), ToolkitTree(text));
  }
  XMPMeta tree;
  tree.ParseFromBuffer(kCases[5].data(), kCases[5].size());
  std::string value;
  ASSERT_TRUE(tree.GetProperty(kDC, "source", &value));
  EXPECT_EQ(value, "\xC3\x83(\xC3\xA2\xE2\x80\x9A(\xC3\xB0\xC5\xB8\xCB\x9C");
}

// A processing instruction that never ends, run through with control bytes: the
// toolkit's parser used to start it over at every one of them.
TEST(XMPToolkit, PacketFullOfControlBytesFailsAtOnce) {
  ASSERT_TRUE(XMPToolkitInit());
  std::string text = "<?xpacket b";
  for (int i = 0; text.size() < 200000; ++i) text += i % 3 ? "\x01x" : "\x90\xC0";
  XMPMeta tree;
  EXPECT_THROW(tree.ParseFromBuffer(text.data(), text.size()), XMPError);
}

}  // namespace
