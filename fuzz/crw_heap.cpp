// Fuzz target of the CRW module on arbitrary bytes: the header checks, the CIFF heap
// walk with its nested heaps, a small decode of whatever embedded JPEG it finds, and
// the packet of the editor's trailer.
// The module reads files, so each input goes to one scratch file per process.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "KIV/Formats/KIVCRW.h"
#include "KIV/Formats/KIVSystemRaw.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "fuzz/FuzzScratchImage.h"

namespace {

// LibRaw's budget ends a runaway decode well inside libFuzzer's timeout, as the
// program's longer one does for a cache worker.
void ShortenRawBudget() { KIVMacRawSetDecodeBudget(std::chrono::seconds(3)); }

const std::string& ScratchPath() { return skfuzz::ScratchPath("crw", ".crw", ShortenRawBudget); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KIVPrefs prefs;
  KIVLocalImageInfoRec rec;
  if (!skfuzz::WriteScratchImage(ScratchPath(), data, size, KIVFourCC("CCRW"), rec)) return 0;
  if (KIVCRWGetImageInfo(&prefs, &rec, nullptr) != 0) return 0;
  KIVMacBitmap bitmap;
  KIVCRWLoadThumbnail(&prefs, &rec, &bitmap, 64);
  // The editor's trailer and the packet in it, read from the end.
  uint8_t* packet = nullptr;
  uint32_t length = 0;
  if (KIVCRWLoadXMPPacket(&prefs, &rec, &packet, &length, nullptr) == 0 && (!packet || length == 0 || length > size))
    __builtin_trap();
  std::free(packet);
  return 0;
}
