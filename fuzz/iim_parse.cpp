// Reads arbitrary bytes as an IIM block in both modes and both read encodings, then
// packs what was read and reads that again.
#include <cstdint>
#include <cstdlib>

#include "Metadata/IIMBinary.h"
#include "Metadata/IPTCRec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 0xFFFFFFFFu) return 0;
  for (const char* encoding : {"MACROMAN", "UTF-8", "MACGREEK", "SHIFT-JIS"}) {
    for (bool stationery : {false, true}) {
      IPTCCodingPrefs prefs;
      prefs.iptcReadEncoding = encoding;
      prefs.iptcWriteEncoding = encoding;
      IPTCRec rec;
      IPTCUnpackRecFromBinary(&prefs, data, static_cast<uint32_t>(size), stationery, &rec);
      uint8_t* block = nullptr;
      uint32_t length = 0;
      if (IPTCPackRecToBinary(&prefs, &rec, &block, &length, stationery) == 0 && block) {
        IPTCRec again;
        IPTCUnpackRecFromBinary(&prefs, block, length, stationery, &again);
      }
      std::free(block);
    }
  }
  return 0;
}
