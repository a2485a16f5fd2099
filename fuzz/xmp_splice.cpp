// Parses arbitrary bytes as an XMP packet, changes a few properties and splices the
// change into the packet's text, at its own size and free; a splice that answers
// success must hand back a packet that parses.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Metadata/XMPNamespaces.h"
#include "Metadata/XMPSplice.h"
#include "Metadata/XMPToolkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace IPTC_XMP_Utils;
  if (!InitXMP()) return 0;
  const std::string packet(reinterpret_cast<const char*>(data ? data : reinterpret_cast<const uint8_t*>("")), size);
  try {
    XMPMeta before, after;
    if (!XMPParsePacketText(before, packet.data(), packet.size()) ||
        !XMPParsePacketText(after, packet.data(), packet.size()))
      return 0;
    const char* dc = "http://purl.org/dc/elements/1.1/";
    after.SetProperty(kXMPNS_photoshop, XMPComposeQualifiedName(kXMPNS_photoshop, "City"), "Z\xC3\xBCrich & <Bern>");
    after.DeleteProperty(dc, "dc:title");
    after.AppendArrayItem(dc, "dc:subject", XMP_PROP_VALUE_IS_ARRAY, "one");
    after.DeleteProperty(kXMPNS_xmp, XMPComposeQualifiedName(kXMPNS_xmp, "Rating"));
    for (uint32_t target : {uint32_t(size), 0u}) {
      std::string out;
      if (!XMPSplicePacket(packet, before, after, target, out)) continue;
      XMPMeta check;
      if (!XMPParsePacketText(check, out.data(), out.size())) std::abort();
    }
  } catch (const XMPError&) {
  }
  return 0;
}
