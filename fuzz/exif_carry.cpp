// Fuzz target of the EXIF carried into a new file: the TIFF structure read from the
// input (as a TIFF, from the Exif segment where the input is a JPEG that has one,
// and from the embedded JPEG of a raw file), its maker note with the bytes behind it
// (or a DNG's copy of it in its private data), and the tree laid out again far
// from its old place, where the maker note's offsets are moved. The reader works on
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
