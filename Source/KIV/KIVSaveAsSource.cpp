#include "KIV/KIVSaveAsSource.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "KIV/Records/KIVImageInfo.h"
#include "KIV/KIVInternal.h"
#include "KIV/Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"
#include "Foundation/VTFileIO.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/ImageResources.h"
#include "Metadata/XMPWrite.h"

std::string KIVNewFileXMPPacket(KIVPrefs* prefs, KIVImageInfoRec* source, const IPTCRec* iptc) {
  if (!source || !iptc) return std::string();
  KIVPrefs defaults;
  KIVPrefs& P = prefs ? *prefs : defaults;
  uint8_t* packet = nullptr;
  uint32_t length = 0;
  const KIVPluginInfo* info = nullptr;
  const KIVPluginProcs* procs = nullptr;
  // A failed load may still have left a block, so it is freed and the update starts from a null
  // packet.
  if (kiv_internal::FindModule(source->typeCode, nullptr, &info, &procs) && procs->LoadXMPPacket &&
      (procs->LoadXMPPacket(&P, source, &packet, &length, nullptr) != kKIVOK || !packet || !length)) {
    std::free(packet);
    packet = nullptr;
    length = 0;
  }
  std::string text;
  // (A packet that does not parse gives way to a new one.)
  bool ok = XMPUpdateIPTC(&P, &packet, &length, source, iptc, true, 0, true, true);
  // The update may replace the block, hence the pointers to packet and length; whichever block
  // remains is freed at the end.
  if (!ok && packet) {
    std::free(packet);
    packet = nullptr;
    length = 0;
    ok = XMPUpdateIPTC(&P, &packet, &length, source, iptc, true, 0, true, true);
  }
  if (ok && packet && length) {
    // The text stops at the first zero byte: a length of 10 with a zero at index 7 gives 7
    // characters.
    const void* zero = std::memchr(packet, 0, length);
    text.assign(reinterpret_cast<char*>(packet), zero ? size_t(static_cast<const uint8_t*>(zero) - packet) : length);
  }
  std::free(packet);
  return text;
}

int KIVNewFileCopyrightFlag(KIVImageInfoRec* source, const IPTCRec* iptc) {
  if (!source) return kPSDFlagNone;
  // An offset of 0 means no stored flag; a failed open, seek or read also falls through to the
  // notices.
  if (const KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(source); local && local->copyrightFlagOffset)
    if (VTFILE* f = vtfopen(source->GetFullPath().c_str(), "rb", false, true)) {
      uint8_t flag = 0;
      uint32_t got = 0;
      const bool read = vtfseek(f, local->copyrightFlagOffset, SEEK_SET) && vtfread(f, &flag, 1, &got) && got == 1;
      vtfclose(f);
      if (read) return flag ? 1 : 0;
    }
  const bool notice = iptc && !iptc->copyrightNotice.empty();
  // With a source notice "A", a new "B" gives 1, while "A" again or an empty one gives
  // kPSDFlagNone.
  const bool own = source->iptc && source->iptc->copyrightNotice == (iptc ? iptc->copyrightNotice : std::string());
  return notice && !own ? 1 : kPSDFlagNone;
}
