// Reads arbitrary bytes as an IPTC dialog snapshot, into IPTC Info and the Stationery Pad.
#include <cstdint>
#include <string>

#include "Foundation/XMLDocument.h"
#include "IPTCDialogs/CIPTCHeadlessDialog.h"
#include "Settings/SettingsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (bool pad : {false, true}) {
    XMLDocument document;
    if (!document.LoadFromString(text)) return 0;
    CIPTCHeadlessDialog dialog(SettingsStore::Current(), pad);
    dialog.OnInitDialog();
    dialog.LoadSnapshot(document);
    XMLDocument out;
    dialog.SaveSnapshot(out);
  }
  return 0;
}
