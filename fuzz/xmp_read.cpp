// Parses arbitrary bytes as an XMP packet and maps it into a record and an image
// info, as a pad and as a photo. Camera files among the seeds are cut at their
// packet so the seeds reach the mapping, not only the parser's first error.
#include <cstdint>
#include <cstring>
#include <string>

#include "Records/KIVImageInfo.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/XMPRead.h"

namespace {

void ReadOnce(const char* data, size_t size) {
  for (bool setFlags : {false, true}) {
    IPTCRec rec;
    KIVLocalImageInfoRec info;
    IPTC_XMP_Utils::LoadXMPMetadata(data, size, &info, setFlags, setFlags, &rec);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data ? data : reinterpret_cast<const uint8_t*>(""));
  ReadOnce(text, size);
  const std::string bytes(text, size);
  size_t start = bytes.find("<x:xmpmeta");
  if (start == std::string::npos) start = bytes.find("<?xpacket begin");
  if (start != std::string::npos && start > 0) {
    size_t end = bytes.find("</x:xmpmeta>", start);
    size_t length = end == std::string::npos ? size - start : end + 12 - start;
    ReadOnce(text + start, length);
  }
  return 0;
}
