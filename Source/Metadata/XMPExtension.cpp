/*
 * Joins the two parts of an extended XMP packet into one, or splits one packet into two. Merging
 * first pastes the extension's RDF text into the main packet and keeps the result only if it
 * parses and holds every property of the extension; otherwise it copies properties between trees
 * and writes the tree out. Splitting moves properties out until the main packet fits, digests the
 * extension, then writes that digest into the main packet. Both parse the original text again for
 * a tree they edit, so an untouched tree remains as the base for splicing.
 */
#include "Metadata/XMPExtension.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <regex>
#include <set>
#include <utility>
#include <vector>

#include "Foundation/MD5.h"
#include "Metadata/IPTCInternal.h"
#include "Metadata/XMPNamespaces.h"
#include "Metadata/XMPSerialize.h"
#include "Metadata/XMPSplice.h"
#include "Metadata/XMPToolkit.h"

namespace {

constexpr char kXMPNoteNS[] = "http://ns.adobe.com/xmp/note/";

}  // namespace

// Tries each occurrence of the name in turn. One not followed by an equals sign and a quote, or by
// a closing angle bracket, is passed over, as is a value that is not 32 hex digits ended by a
// quote or an opening bracket. The digits keep their case.
std::string XMPExtensionGUID(const std::string& packet) {
  // As attribute (="GUID") or as element (>GUID<), with either quote.
  for (size_t at = packet.find("HasExtendedXMP"); at != std::string::npos;
       at = packet.find("HasExtendedXMP", at + 1)) {
    size_t p = at + std::strlen("HasExtendedXMP");
    while (p < packet.size() && std::isspace(static_cast<unsigned char>(packet[p]))) ++p;
    if (p < packet.size() && packet[p] == '=') {
      ++p;
      while (p < packet.size() && std::isspace(static_cast<unsigned char>(packet[p]))) ++p;
      if (p >= packet.size() || (packet[p] != '"' && packet[p] != '\'')) continue;
    } else if (p >= packet.size() || packet[p] != '>') {
      continue;
    }
    ++p;
    // A later occurrence would have even less text behind it, so the search can end here.
    if (p + 32 > packet.size()) return std::string();
    const std::string guid = packet.substr(p, 32);
    bool hex = true;
    for (char c : guid) hex = hex && std::isxdigit(static_cast<unsigned char>(c));
    const char after = p + 32 < packet.size() ? packet[p + 32] : '\0';
    if (hex && (after == '"' || after == '\'' || after == '<')) return guid;
  }
  return std::string();
}

namespace {

// The main packet's text with the extension's descriptions put into its rdf:RDF and
// the pointer to the extension taken out, each part as its own text has it (so that
// a property written under an alias stays under that name); empty where the texts do
// not allow it.
std::string MergedText(const std::string& packet, const std::string& extension) {
  // Takes what lies between the extension's opening rdf:RDF tag and its last closing one, and puts
  // it ahead of the main packet's last closing tag. Attributes of the extension's own opening tag
  // are not carried over, so a prefix declared only there is lost; the caller's checks on the
  // result catch that.
  const size_t open = extension.find("<rdf:RDF");
  const size_t body = open == std::string::npos ? open : extension.find('>', open);
  const size_t close = extension.rfind("</rdf:RDF>");
  const size_t into = packet.rfind("</rdf:RDF>");
  if (body == std::string::npos || close == std::string::npos || close <= body || into == std::string::npos)
    return std::string();
  static const std::regex attribute("\\s+[A-Za-z_][-A-Za-z0-9_.]*:HasExtendedXMP\\s*=\\s*(\"[0-9A-Fa-f]{32}\"|'[0-9A-Fa-f]{32}')");
  // The back-reference makes the closing tag carry the same prefix as the opening one.
  static const std::regex element("<([A-Za-z_][-A-Za-z0-9_.]*:HasExtendedXMP)>\\s*[0-9A-Fa-f]{32}\\s*</\\1>");
  std::string main = packet.substr(0, into);
  main = std::regex_replace(main, attribute, "", std::regex_constants::format_first_only);
  main = std::regex_replace(main, element, "", std::regex_constants::format_first_only);
  return main + extension.substr(body + 1, close - body - 1) + packet.substr(into);
}

}  // namespace

bool XMPMergeExtension(const std::string& packet, const std::string& extension, std::string& out) {
  using namespace IPTC_XMP_Utils;
  // Cleared before the inputs are read, so `out` must not be the same string as either of them.
  out.clear();
  try {
    if (!InitXMP()) return false;
    XMPMeta main, extended;
    if (!XMPParsePacketText(main, packet.data(), packet.size()) ||
        !XMPParsePacketText(extended, extension.data(), extension.size()))
      return false;
    // The merged text must read as both parts without the pointer.
    std::string text = MergedText(packet, extension);
    XMPMeta check;
    if (!text.empty() && XMPParsePacketText(check, text.data(), text.size()) &&
        !check.DoesPropertyExist(kXMPNoteNS, XMPComposeQualifiedName(kXMPNoteNS, "HasExtendedXMP"))) {
      bool whole = true;
      for (const XMPTopProperty& p : XMPTopProperties(extended))
        whole = whole && check.DoesPropertyExist(p.ns.c_str(), p.path);
      if (whole) {
        out.swap(text);
        return true;
      }
    }
    // Else the toolkit's tree of both, serialised.
    XMPMeta merged;
    // Parsed again because `main` has to stay as the packet has it: the splice below is given both
    // the old tree and the changed one.
    XMPParsePacketText(merged, packet.data(), packet.size());
    for (const XMPTopProperty& p : XMPTopProperties(extended)) {
      if (merged.DoesPropertyExist(p.ns.c_str(), p.path)) continue;
      XMPIterator it(extended, p.ns.c_str(), p.path.c_str(), 0);
      std::string ns, path, value;
      uint32_t options = 0;
      while (it.Next(&ns, &path, &value, &options)) {
        // A struct or array is created empty with its form flags, so that its members have a
        // parent when the iterator reaches them. A plain value has form 0 and is set with its
        // text.
        const uint32_t form = options & (XMP_PROP_COMPOSITE_MASK | XMP_PROP_ARRAY_FORM_MASK);
        if (!xmp_set_property(merged.edit(), ns.c_str(), path.c_str(), form ? "" : value.c_str(), form))
          throw XMPError(xmp_get_error(), "xmp_set_property");
      }
    }
    merged.DeleteProperty(kXMPNoteNS, XMPComposeQualifiedName(kXMPNoteNS, "HasExtendedXMP"));
    if (!XMPSplicePacket(packet, main, merged, 0, out) || out.empty())
      SerializeWithPaddingPolicy(merged, false, 0, out, "XMPMergeExtension");
    return !out.empty();
  } catch (...) {
    IPTC_LOG_UNEXPECTED("XMPMergeExtension()");
  }
  out.clear();
  return false;
}

std::string XMPWithPacketWrapper(const std::string& packet) {
  const size_t first = packet.find_first_not_of(" \t\r\n");
  if (first == std::string::npos || packet.compare(first, 9, "<?xpacket") == 0) return packet;
  return "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n" + packet + "\n<?xpacket end='w'?>";
}

bool XMPSplitExtension(const std::string& packet, size_t mainLimit, std::string& main, std::string& extension,
                       std::string& guid) {
  using namespace IPTC_XMP_Utils;
  main.clear();
  extension.clear();
  guid.clear();
  try {
    // A packet that already points to an extension is refused, since it has room for only one
    // pointer.
    if (!InitXMP() || !XMPExtensionGUID(packet).empty()) return false;
    XMPMeta whole;
    if (!XMPParsePacketText(whole, packet.data(), packet.size())) return false;
    const XMPPropertyTexts texts(whole);
    // The largest first: the fewest properties leave the main packet, which every
    // reader reads.
    std::vector<const XMPTopProperty*> order;
    for (const XMPTopProperty& p : texts.properties()) order.push_back(&p);
    // The sort is stable: properties of equal size keep their order, so the same packet is split
    // the same way each time.
    std::stable_sort(order.begin(), order.end(), [&](const XMPTopProperty* a, const XMPTopProperty* b) {
      return texts.text(*a).size() > texts.text(*b).size();
    });
    const std::string pointer = XMPComposeQualifiedName(kXMPNoteNS, "HasExtendedXMP");
    // (The digest is not known before the extension is: the main packet is measured
    // with a pointer of the same length.)
    const std::string placeholder(32, '0');
    // Builds the main packet as it looks with the first `moved` properties of `order` gone and
    // `id` as its pointer. It starts from the packet text on each call, so nothing is left over
    // from an earlier try, and it measures the text with its wrapper.
    auto mainText = [&](size_t moved, const std::string& id, std::string& out) {
      XMPMeta tree;
      XMPParsePacketText(tree, packet.data(), packet.size());
      for (size_t i = 0; i < moved; ++i) tree.DeleteProperty(order[i]->ns.c_str(), order[i]->path);
      tree.SetProperty(kXMPNoteNS, pointer, id);
      if (!XMPSplicePacket(packet, whole, tree, 0, out) || out.empty())
        SerializeWithPaddingPolicy(tree, false, 0, out, "XMPSplitExtension");
      out = XMPWithPacketWrapper(out);
      return !out.empty();
    };
    size_t moved = 0;
    std::string text;
    while (true) {
      // `moved` rises before the first measurement, so at least one property goes out, and a
      // packet without properties fails. If dropping the largest is not enough but dropping the
      // two largest is, the loop ends with `moved` at 2.
      if (moved == order.size()) return false;
      ++moved;
      if (!mainText(moved, placeholder, text)) return false;
      if (text.size() <= mainLimit) break;
    }
    XMPMeta rest;
    XMPParsePacketText(rest, packet.data(), packet.size());
    // The mirror image of mainText: what stayed in the main packet is deleted here, so each
    // property ends up in exactly one part.
    for (size_t i = moved; i < order.size(); ++i) rest.DeleteProperty(order[i]->ns.c_str(), order[i]->path);
    std::string ext;
    if (!SerializeWithPaddingPolicy(rest, false, 0, ext, "XMPSplitExtension") || ext.empty()) return false;
    // The digest covers the final bytes of `ext`; changing the text after this would make the GUID
    // wrong.
    std::string id = MD5Hex(ext);
    for (char& c : id) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (!mainText(moved, id, text) || text.size() > mainLimit) return false;
    main.swap(text);
    extension.swap(ext);
    guid.swap(id);
    return true;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("XMPSplitExtension()");
  }
  main.clear();
  extension.clear();
  guid.clear();
  return false;
}
