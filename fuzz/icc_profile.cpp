// Profile bytes from images: our own header and description parsing, and the path an
// embedded profile takes into a colour conversion (lcms2 opening it and converting a
// few pixels).
#include <lcms2.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "KIV/CColorManagement.h"
#include "KIV/KIVICCProfiles.h"
#include "KIV/KIVMacBitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string description;
  KIVICCProfileHeader header;
  KIVParseICCProfileHeader(data, size, &header, description);
  KIVParseICCProfileHeader(data, size, nullptr, description);
  KIVIsValidICCProfile(data, size);
  KIVColorSpaceInfo info;
  ICCGetProfileColorants(info, data, size);

  if (size > 0 && size < (1u << 20)) {
    cmsHPROFILE source = cmsOpenProfileFromMem(data, cmsUInt32Number(size));
    if (source) {
      static cmsHPROFILE srgb = CColorManagement::OpenBuiltInProfile(2);
      KIVMacBitmap bitmap(4, 2, 32, 0);
      KIVTranslateBitmapBits(&bitmap, source, srgb, 0xFFFFFFFF);
      cmsCloseProfile(source);
    }
  }
  return 0;
}
