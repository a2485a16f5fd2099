// Updating an XMP packet in its own text: only the top-level properties that differ
// between two trees are replaced, added or removed, and every other byte (the
// toolkit name, the rdf:about, properties the toolkit would fold or reorder, the
// layout) stays as it was. Also the tree helpers the packet updates share.
//
// Threads: any thread, on trees and texts the caller owns.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class XMPMeta;

namespace IPTC_XMP_Utils {

// One top-level property of a tree: its namespace and its path ("prefix:name").
struct XMPTopProperty {
  std::string ns;
  std::string path;
};

std::vector<XMPTopProperty> XMPTopProperties(const XMPMeta& tree);

// The property with all its items, members and qualifiers as one text; empty when
// absent. Two properties are the same when their texts are.
std::string XMPPropertyText(const XMPMeta& tree, const XMPTopProperty& p);

// Every top-level property of a tree (in XMPTopProperties' order) with its
// XMPPropertyText, from one walk of the tree: comparing two trees property by
// property costs no walk per property. A snapshot: later changes to the tree are
// not seen.
class XMPPropertyTexts {
 public:
  explicit XMPPropertyTexts(const XMPMeta& tree);
  const std::vector<XMPTopProperty>& properties() const { return mProperties; }
  // Empty when the tree had no such property.
  const std::string& text(const XMPTopProperty& p) const;

 private:
  // Looked up by views of a property's namespace and path, with no copy of either.
  struct KeyLess {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      return std::pair<std::string_view, std::string_view>(a.first, a.second) <
             std::pair<std::string_view, std::string_view>(b.first, b.second);
    }
  };
  std::vector<XMPTopProperty> mProperties;
  std::map<std::pair<std::string, std::string>, std::string, KeyLess> mTexts;
};

// The properties of `a`, then those of `b` that `a` lacks: each once, in order. The
// pointers are into `a` and `b`.
std::vector<const XMPTopProperty*> XMPPropertyUnion(const XMPPropertyTexts& a, const XMPPropertyTexts& b);

// Parses a packet as the updates read it: the toolkit's parse, with the items of
// language alternatives put back as the packet's own XML holds them. False, tree
// unchanged, when the packet does not parse.
bool XMPParsePacketText(XMPMeta& tree, const char* text, size_t length);

// Rewrites `packet` (which reads as `before`) so that it reads as `after`, touching
// only the properties that differ. With targetSize > 0 the packet keeps that size
// where its padding allows (else it gets 4096 bytes of fresh padding); a UTF-16
// packet comes back as UTF-8. The result is
// parsed back and compared with `after` before it is answered. False, `out` empty,
// where the text cannot be changed safely (the caller then serialises the tree).
bool XMPSplicePacket(const std::string& packet, const XMPMeta& before, const XMPMeta& after, uint32_t targetSize,
                     std::string& out);
// The same with `before` as the texts of its tree, for a caller that has them already.
bool XMPSplicePacket(const std::string& packet, const XMPPropertyTexts& before, const XMPMeta& after,
                     uint32_t targetSize, std::string& out);

}  // namespace IPTC_XMP_Utils
