// Fuzz target of the Photoshop resource-list parser that the metadata writers use:
// the input is taken as the bytes of an image-resource section; the list is parsed,
// given IPTC and XMP, written out, and the written section must parse back to the
// same resources.
#include <cstdint>
#include <cstdlib>

#include "KIV/Formats/KIVPSDWrite.h"
#include "Metadata/ImageResources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) return 0;
  PSDResourceList list;
  int iptc = -1, xmp = -1;
  if (PSDParseResourceList(uint32_t(size), size ? data : nullptr, &list, &iptc, &xmp) != 0) return 0;
  if (iptc == -1 && xmp != -1) ++xmp;
  const uint8_t iim[] = {0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x04};
  PSDSetResource(&iptc, &list, -1, kPSResIPTC, iim, sizeof iim);
  PSDSetResource(&xmp, &list, iptc, kPSResXMP, data, uint32_t(size < 64 ? size : 64));
  const std::string written = PSDWriteResourceList(list);
  PSDResourceList again;
  int i2 = -1, x2 = -1;
  if (written.size() > 4 &&
      PSDParseResourceList(uint32_t(written.size() - 4), reinterpret_cast<const uint8_t*>(written.data()) + 4,
                           &again, &i2, &x2) == 0) {
    if (again.entries.size() != list.entries.size()) std::abort();
    for (size_t k = 0; k < list.entries.size(); ++k)
      if (again.entries[k].id != list.entries[k].id || again.entries[k].data != list.entries[k].data) std::abort();
  }
  PSDFreeResourceList(&list);
  PSDFreeResourceList(&again);
  return 0;
}
