// Fuzz target of the PNG module on arbitrary bytes: describing the file (libpng
// header, chunk scan, prefs chunks, the EXIF of an eXIf or raw-profile chunk), reading
// its IPTC (also from a raw-profile text chunk), XMP (also from one) and ICC chunks, a
// reduced decode, a metadata rewrite of the scratch file (chunk copy and
// replacement) and a turn set in its EXIF's orientation.
// The readers work on files, so each input goes to one scratch file per process.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "KIV/Formats/KIVPNG.h"
#include "KIV/Formats/KIVPNGWrite.h"
#include "KIV/Formats/KIVExifEdits.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "fuzz/FuzzScratchImage.h"

namespace {

const std::string& ScratchPath() { return skfuzz::ScratchPath("png", ".png", nullptr); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The text extraction on the raw bytes, as if they were one iTXt chunk's data.
  std::string text;
  const std::string raw(reinterpret_cast<const char*>(data), size);
  KIVPNGExtractITXtText(raw, text);
  // The raw-profile decoder (a profile's name, length and hex lines) on the bytes as
  // the data of each kind of text chunk.
  for (const char* type : {"tEXt", "zTXt", "iTXt", "eXIf"}) {
    KIVPNGChunk chunk;
    std::memcpy(chunk.type, type, 4);
    chunk.length = uint32_t(size);
    KIVPNGRawProfile profile;
    std::string iim, tiff;
    if (KIVPNGDecodeRawProfile(chunk, raw, profile) == 0) KIVPNGRawProfileIIM(profile, iim);
    // The EXIF or XMP of such a chunk (a TIFF block is walked by the file read below).
    KIVPNGChunkEXIF(chunk, raw, tiff);
    KIVPNGChunkRawXMP(chunk, raw, tiff);
  }

  KIVPrefs prefs;
  KIVLocalImageInfoRec rec;
  if (!skfuzz::WriteScratchImage(ScratchPath(), data, size, KIVFourCC("PNGf"), rec)) return 0;
  const int info = KIVPNGGetImageInfo(&prefs, &rec, nullptr);
  IPTCRec* iptc = nullptr;
  KIVPNGLoadIPTCBlock(&prefs, &rec, &iptc, nullptr);
  uint8_t* block = nullptr;
  uint32_t length = 0;
  if (KIVPNGLoadXMPPacket(&prefs, &rec, &block, &length, nullptr) == 0) std::free(block);
  block = nullptr;
  if (KIVPNGLoadICCProfile(&prefs, &rec, &block, &length, nullptr) == 0) std::free(block);
  // Pixels past a thumbnail's size only cost the fuzzer time, not coverage.
  if (int64_t(rec.imageWidth) * rec.imageHeight <= 1024 * 1024) {
    KIVMacBitmap bitmap;
    KIVPNGLoadImageScaled(&prefs, &rec, &bitmap, 64, false);
  }
  if (info == 0) {
    IPTCRec blank;
    blank.headline = "fuzz";
    KIVPNGWriteMetadata(&prefs, &rec, iptc ? iptc : &blank, nullptr, 0);
    EXIFSegmentEdits turn;
    turn.orientation = 6;
    KIVPNGWriteEXIF(&rec, turn);
  }
  delete iptc;
  return 0;
}
