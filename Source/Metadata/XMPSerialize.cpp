/*
 * Serialises a tree as compact RDF under one of two policies: bare text without a packet wrapper,
 * or a wrapped packet whose padding follows from a target size. A non-zero target is first
 * compared with a measured serialisation, and the exact length is asked for when that one is no
 * longer than the target.
 */
#include "Metadata/XMPSerialize.h"

#include "Metadata/IPTCInternal.h"
#include "Metadata/XMPToolkit.h"

namespace IPTC_XMP_Utils {

bool SerializeWithPaddingPolicy(const XMPMeta& tree, bool usePadding, uint32_t targetSize, std::string& out,
                                const char* caller) {
  out.clear();
  if (!usePadding) {
    try {
      tree.SerializeToBuffer(out, XMP_SERIAL_OMITPACKETWRAPPER | XMP_SERIAL_USECOMPACTFORMAT, 0);
      return true;
    } catch (...) {
      std::string where = std::string("IPTC_XMP_Utils::") + caller + "() call to SerializeToBuffer(kXMP_OmitPacketWrapper)";
      IPTC_LOG_UNEXPECTED(where.c_str());
      out.clear();
      return false;
    }
  }
  try {
    // No size to keep: the usual padding, without first measuring the packet.
    if (targetSize == 0) {
      tree.SerializeToBuffer(out, XMP_SERIAL_USECOMPACTFORMAT, 4096);
      return true;
    }
    std::string natural;
    tree.SerializeToBuffer(natural, XMP_SERIAL_USECOMPACTFORMAT, 0);
    // A measured size of 3000 with a target of 5000 asks for exactly 5000 bytes; a target of 2500
    // cannot hold the text and takes the 4096-byte padding.
    if (targetSize < natural.size()) {
      tree.SerializeToBuffer(out, XMP_SERIAL_USECOMPACTFORMAT, 4096);
      return true;
    }
    try {
      tree.SerializeToBuffer(out, XMP_SERIAL_USECOMPACTFORMAT | XMP_SERIAL_EXACTPACKETLENGTH, targetSize);
    } catch (const XMPError&) {
      // The exact size leaves too little room for the trailer: take the usual padding.
      tree.SerializeToBuffer(out, XMP_SERIAL_USECOMPACTFORMAT, 4096);
    }
    return true;
  } catch (...) {
    std::string where = std::string("IPTC_XMP_Utils::") + caller + "() call to SerializeToBuffer(kXMPPadSize)";
    IPTC_LOG_UNEXPECTED(where.c_str());
    out.clear();
    return false;
  }
}

}  // namespace IPTC_XMP_Utils
