// Serialising a tree for a file: the padding policy shared by every packet update.
//
// Threads: any thread, on a tree the caller owns.
#pragma once

#include <cstdint>
#include <string>

class XMPMeta;

namespace IPTC_XMP_Utils {

// Without usePadding: no packet wrapper, compact, no padding. With usePadding: a
// wrapped compact packet of exactly targetSize bytes when the text fits, otherwise
// (or when the toolkit refuses the exact size) one with 4096 bytes of padding.
// False with `out` empty after a logged failure; `caller` names the entry point in
// the log line.
bool SerializeWithPaddingPolicy(const XMPMeta& tree, bool usePadding, uint32_t targetSize, std::string& out,
                                const char* caller);

}  // namespace IPTC_XMP_Utils
