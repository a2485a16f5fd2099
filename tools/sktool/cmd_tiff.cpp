// TIFF commands: the chain of IFDs of a file and what the TIFF module reads from it,
// to compare with tiffinfo, exiftool and exiv2 on the same files.
#include <cstdio>
#include <set>
#include <string>

#include "Foundation/VTFileIO.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFParser.h"
#include "Sktool.h"

namespace {

// A chain longer than this is a damaged file's loop.
constexpr int kMaxListedIFDs = 64;

// Prints one line per IFD of the chain from IFD0; false when the header is not TIFF.
bool PrintIFDChain(const std::string& path) {
  VTFILE* file = vtfopen(path.c_str(), "rb", false, false);
  if (!file) return false;
  uint8_t head[8];
  // A TIFF header is 8 bytes: II or MM, the number 42 in that byte order, then the offset of IFD0.
  // When the read fails, the && keeps the unfilled bytes from being examined. BigTIFF, which
  // carries 43, is refused.
  bool ok = EXIFReadAt(file, 0, head, 8) == 0 &&
            ((head[0] == 'I' && head[1] == 'I' && head[2] == 0x2A && head[3] == 0) ||
             (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 0x2A));
  if (ok) {
    const bool be = head[0] == 'M';
    std::printf("byte-order: %s\n", be ? "MM" : "II");
    uint32_t offset = EXIFGetULong(head + 4, be);
    std::set<uint32_t> seen;
    // An offset of 0 ends the chain normally; the count limits a long chain whose offsets never
    // repeat.
    for (int n = 0; offset && n < kMaxListedIFDs; ++n) {
      // insert reports false for an offset already visited, which ends a chain that points back
      // into itself.
      if (!seen.insert(offset).second) {
        std::printf("ifd %d: %u loops back\n", n, offset);
        break;
      }
      uint16_t count = 0;
      // A nonzero answer means the read failed. An entry count above the limit is treated the same
      // way, as it would put the next offset at a meaningless place.
      if (EXIFReadUShortAt(file, offset, be, &count) || count > kEXIFMaxIFDEntries) {
        std::printf("ifd %d: %u unreadable\n", n, offset);
        break;
      }
      uint32_t next = 0;
      // The next offset follows the 2-byte count and the 12-byte entries: an IFD at 8 with 10
      // entries has it at 8 + 2 + 120 = 130. The 64-bit sum cannot wrap for offsets near 4 GB.
      const bool haveNext = EXIFReadULongAt(file, uint64_t(offset) + 2 + 12ull * count, be, &next) == 0;
      std::printf("ifd %d: %u entries %u next %u\n", n, offset, count, haveNext ? next : 0);
      // An unreadable next offset ends the chain like a stored 0, and the line above prints it as
      // 0 too.
      offset = haveNext ? next : 0;
    }
  }
  vtfclose(file);
  // Only the header decides the result; a damaged chain is reported in the listing and still gives
  // true.
  return ok;
}

}  // namespace

// Prints the chain straight from the file's bytes first, then what the TIFF module made of the
// same file, so the chain is listed even when the module fails.
SKTOOL_COMMAND(CmdTIFFInfo, "tiff-info", "tiff-info FILE  -- the IFD chain of a TIFF file and the TIFF module's image info") {
  const sktool::Args positional = sktool::Positional(args);
  if (positional.size() != 1) return sktool::Fail("usage: tiff-info FILE");
  const std::string& path = positional[0];
  if (int status = KIVInit()) return sktool::Fail("image library start failed: " + KIVStatusText(status));
  if (!PrintIFDChain(path)) return sktool::Fail(path + " is not a TIFF file");

  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  KIVImageInfoRec* rec = nullptr;
  int status = KIVGetDescription(&prefs, path.c_str(), kKIVTIFFType, &rec);
  // The image info is read only if the description succeeded; status then holds the first failure
  // for the message below.
  if (status == kKIVOK) status = KIVGetImageInfo(&prefs, rec, 1);
  if (status != kKIVOK) {
    KIVCloseImage(&rec);
    return sktool::Fail("cannot read " + path + ": " + KIVStatusText(status));
  }
  // Obtained from rec, so all reading through it has to come before KIVCloseImage.
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  std::printf("width: %d\nheight: %d\n", rec->imageWidth, rec->imageHeight);
  std::printf("photometric: %u\nbits-per-sample: %u\nsamples-per-pixel: %u\n", rec->photometric,
              L->bitsPerSample, L->samplesPerPixel);
  std::printf("compression: %u\nplanar-configuration: %u\n", L->compression, L->planarConfiguration);
  std::printf("rotation: %d\norientation-entries: %d\n", rec->rotation, L->orientationEntryCount);
  std::printf("thumbnail-strip: %u %u %dx%d\n", L->thumbStripOffset, L->thumbStripLength, L->thumbWidth,
              L->thumbHeight);
  std::printf("preview: %u %u\n", L->previewOffset, L->previewLength);
  std::printf("iptc: %u %u\n", L->iptcOffset, L->iptcLength);
  std::printf("xmp: %u %u\n", L->xmpOffset, L->xmpLength);
  std::printf("icc: %u %u\n", L->iccOffset, L->iccLength);
  std::printf("masked: exif %u iptc %u xmp %u icc %u\n", L->maskedExifIFDEntryPos, L->maskedIPTCEntryPos,
              L->maskedXMPEntryPos, L->maskedICCEntryPos);
  KIVCloseImage(&rec);
  return 0;
}
