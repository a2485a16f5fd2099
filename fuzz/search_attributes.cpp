// The search attribute store's blobs over arbitrary bytes: decoded or refused, and
// what decodes encodes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Search/SKMetadataAttributes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string blob(reinterpret_cast<const char*>(data), size);
  SKItemAttributes attributes;
  if (!SKDecodeAttributes(blob, attributes)) return 0;
  // Names are unique in the map: a blob naming one twice re-encodes shorter.
  const std::string again = SKEncodeAttributes(attributes);
  SKItemAttributes back;
  if (!SKDecodeAttributes(again, back) || SKEncodeAttributes(back) != again) __builtin_trap();
  return 0;
}
