// Loads arbitrary bytes as an ".IPT" metadata file into IPTC Info, as the Load button does.
#include <cstdint>
#include <string>

#include "FuzzScratch.h"
#include "IPTCDialogs/CIPTCHeadlessDialog.h"
#include "IPTCDialogs/IPTCMetadataFileCheck.h"
#include "Settings/SettingsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IPTCBinaryFileIsWellFormed(data, size);
  IPTCXMPFileIsWellFormed(reinterpret_cast<const char*>(data), size);
  const std::string& path = skfuzz::ScratchPath("iptc_dialog_ipt", ".IPT", nullptr);
  if (!skfuzz::WriteScratch(path, data, size)) return 0;
  CIPTCHeadlessDialog dialog(SettingsStore::Current(), false);
  dialog.OnInitDialog();
  dialog.LoadMetadataFileAt(path);
  return 0;
}
