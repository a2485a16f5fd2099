// The character encoding of an XMP packet's bytes: XMP may be UTF-8, UTF-16 or
// UTF-32, big- or little-endian, with or without a byte order mark. The toolkit and
// the splice work on UTF-8, so a wide packet is read as its UTF-8 text.
//
// Threads: any thread.
#pragma once

#include <cstddef>
#include <string>

namespace IPTC_XMP_Utils {

enum class XMPTextEncoding { kUTF8, kUTF16BE, kUTF16LE, kUTF32BE, kUTF32LE };

// What the first bytes say, as XML tells an entity's encoding: a byte order mark,
// else where the zero bytes of the first two characters ('<' or blanks) fall.
XMPTextEncoding XMPPacketEncoding(const char* bytes, size_t length);

// The packet's text in UTF-8, without a byte order mark; an XML declaration that
// names another encoding names UTF-8. Zero bytes after a wide packet's last
// character are padding. UTF-8 bytes come back as they are. False (and `out`
// empty) when wide bytes are no whole characters: a cut unit, a lone surrogate, a
// code point past U+10FFFF.
bool XMPPacketToUTF8(const char* bytes, size_t length, std::string& out);

}  // namespace IPTC_XMP_Utils
