// Fuzz target of the EXIF carried into a new file: the TIFF structure read from the
// input (as a TIFF, from memory, from the Exif segment where the input is a JPEG that
// has one, from the embedded JPEG of a raw file, from a Photoshop file's EXIF resource,
// from the first JPEG inside the input and from a Canon CIFF heap's records), its maker note with the bytes
// behind it (or a DNG's copy of it in its private data), and the tree laid out again
// far from its old place, where the maker note's offsets are moved. The reader works on
// files, so each input goes to one scratch file per process.
#include <cstdint>
#include <cstring>
#include <string>

#include "Metadata/EXIFCarry.h"
#include "fuzz/FuzzScratch.h"

namespace {

const std::string& ScratchPath() { return skfuzz::ScratchPath("exif_carry", ".bin", nullptr); }

void Carry(uint64_t base, uint64_t end) {
  EXIFCarriedTree tree;
  if (!EXIFReadCarriedTree(ScratchPath(), base, end, tree)) return;
  EXIFCarriedUpright(tree);
  EXIFBuildCarriedBlock(tree);
  EXIFLayOutTree(tree, tree.ifd0, 300001);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!skfuzz::WriteScratch(ScratchPath(), data, size)) return 0;
  Carry(0, 0);
  uint64_t base = 0, end = 0;
  if (EXIFEmbeddedJPEGExif(ScratchPath(), &base, &end)) Carry(base, end);
  std::string printIM;
  EXIFJPEGPrintIM(ScratchPath(), printIM);
  // The input as a TIFF block copied whole, its note's outer preview taken out.
  {
    std::string block(reinterpret_cast<const char*>(data), size);
    EXIFDropOuterNotePreview(block);
  }
  // The same structure read from memory, as a decoded text profile hands it over.
  {
    EXIFCarriedTree tree;
    if (EXIFReadCarriedTreeBytes(std::string(reinterpret_cast<const char*>(data), size), tree))
      EXIFBuildCarriedBlock(tree);
  }
  // A Canon raw file of CIFF heaps: the TIFF block of its records, read from the file
  // and from memory, carried as any tree is.
  {
    std::string block, again;
    if (EXIFCIFFBlock(ScratchPath(), block)) {
      EXIFCarriedTree tree;
      if (EXIFReadCarriedTreeBytes(block, tree)) EXIFLayOutTree(tree, tree.ifd0, 300001);
    }
    EXIFCIFFBlockBytes(std::string(reinterpret_cast<const char*>(data), size), again);
  }
  // A Photoshop file's EXIF resource, in the resource section its header sizes.
  if (size >= 30 && std::memcmp(data, "8BPS", 4) == 0) {
    auto big = [&](size_t at) { return (uint64_t(data[at]) << 24) | (data[at + 1] << 16) | (data[at + 2] << 8) | data[at + 3]; };
    const uint64_t resources = 26 + 4 + big(26);
    if (resources + 4 <= size && EXIFPhotoshopExifResource(ScratchPath(), resources + 4, resources + 4 + big(resources),
                                                           &base, &end))
      Carry(base, end);
  }
  // The Exif segment of a JPEG standing anywhere in the file (a Sigma raw file's rendering).
  for (size_t at = 0; at + 4 <= size && at < 65536; ++at)
    if (data[at] == 0xFF && data[at + 1] == 0xD8 && data[at + 2] == 0xFF) {
      if (EXIFJPEGExifSegment(ScratchPath(), at, size - at, &base, &end)) Carry(base, end);
      break;
    }
  // The first Exif segment of a JPEG.
  for (size_t at = 2; size >= 2 && data[0] == 0xFF && data[1] == 0xD8 && at + 10 <= size && data[at] == 0xFF;) {
    const size_t length = (size_t(data[at + 2]) << 8) | data[at + 3];
    if (data[at + 1] == 0xE1 && std::memcmp(data + at + 4, "Exif\0\0", 6) == 0) {
      Carry(at + 10, at + 2 + length);
      // The segment copied as it is into a file where it stands elsewhere.
      if (at + 2 + length <= size) {
        std::string block(reinterpret_cast<const char*>(data) + at + 10, length > 8 ? length - 8 : 0);
        EXIFShiftNoteFilePlaces(block, at + 10, 30);
      }
      break;
    }
    if (length < 2) break;
    at += 2 + length;
  }
  return 0;
}
