// Reads arbitrary bytes as a classic resource fork, looking for the IIM block, and
// unpacks what it finds.
#include <cstdint>
#include <cstdlib>

#include "KIV/KIVMetadataLoad.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IPTCRec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t* block = nullptr;
  uint32_t length = 0;
  if (KIVParseResourceForkIPTC(data, size, &block, &length) == 0 && block) {
    IPTCCodingPrefs prefs;
    IPTCRec rec;
    IPTCUnpackRecFromBinary(&prefs, block, length, false, &rec);
  }
  std::free(block);
  return 0;
}
