// A JPEG's extended XMP (the part of a packet too large for one segment, kept in
// segments of its own and named from the main packet by its GUID) and how a new file
// carries it: a JPEG keeps the segments as they are, a file type without extended XMP
// gets one packet that holds both parts.
//
// Threads: any thread, on texts the caller owns.
#pragma once

#include <string>

// The GUID the packet names as its extension's (xmpNote:HasExtendedXMP, 32 hex
// digits); empty when it names none.
std::string XMPExtensionGUID(const std::string& packet);

// The packet with the properties of its extension merged in (a property both hold
// keeps the main packet's value) and its pointer to the extension removed. False,
// `out` empty, when either text does not parse.
bool XMPMergeExtension(const std::string& packet, const std::string& extension, std::string& out);

// A packet text wrapped in the xpacket header and trailer readers look for, where it
// has none; a wrapped one is returned as it is.
std::string XMPWithPacketWrapper(const std::string& packet);

// A packet too large for one JPEG segment split as a JPEG holds it: the largest
// top-level properties go into the extension (a packet of its own, without wrapper)
// until the main packet, which then names the extension's GUID (the MD5 digest of its
// text, in capitals), is at most `mainLimit` bytes. False, the outputs empty, when the
// packet does not parse, already names an extension or cannot be made to fit.
bool XMPSplitExtension(const std::string& packet, size_t mainLimit, std::string& main, std::string& extension,
                       std::string& guid);
