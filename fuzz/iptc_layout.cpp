// A stored field layout comes from the preferences, a settings archive or a
// snapshot file: any bytes. Read under both keys, written back and read again, the
// second reading must give the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Foundation/XMLDocument.h"
#include "IPTCDialogs/CustomizedIPTCLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* key : {kCustomizedIPTCInfoSettings, kCustomizedIPTCStationerySettings}) {
    XMLDocument document;
    document.LoadFromString(text);
    IPTCFieldLayout layout;
    ReadIPTCLayoutFromXML(document, layout, key);
    // A stored count reads as stored (the laid-out height has its own cap); never negative.
    for (const CIPTCFieldInfo& field : layout)
      if (field.numRows < 0) abort();
    XMLDocument written;
    IPTCFieldLayout copy = layout;
    WriteIPTCLayoutToXML(written, copy, key);
    std::string serialised;
    written.SaveToString(serialised);
    XMLDocument again;
    again.LoadFromString(serialised);
    IPTCFieldLayout reread;
    ReadIPTCLayoutFromXML(again, reread, key);
    if (reread != copy) abort();
  }
  return 0;
}
