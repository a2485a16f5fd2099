// Decoding of the flattened composite image of a Photoshop file (raw or PackBits
// planes, 8 or 16 bits; greyscale, duotone, multichannel, indexed, RGB, CMYK and Lab)
// into a 24-bit bitmap, at full size or fitted to a target size. Layers are never
// read. Works from what KIVPSDGetImageInfo stored in the record's local part.
//
// Any thread: KIVDecodeLock is held only while the file is read.
#pragma once

#include <cstddef>
#include <cstdint>

class KIVPrefs;
class KIVImageInfoRec;
class KIVBitmapBase;
class VTFILE;

constexpr uint32_t kPSDPaletteSize = 768;

// KIVPSDLoadImageScaled at full size.
int KIVPSDLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool flag);

// Decodes the composite; with a target size the longer side becomes the target
// (enlarging too). 0; 1 no local part or bitmap; 3 a variant not decoded; 5 file
// error (also a composite the file is too short for); 7 no memory; 10 data that does
// not decode; or the bitmap's creation code. Failures are logged.
int KIVPSDLoadImageScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize,
                          bool flag);

// The 768-byte palette of an indexed file (malloc'd into *palette; the caller frees
// it, also after an error). 0; 1 without output; 5 a colour-mode length other than
// 768 or a read failure; 7 no memory.
int KIVPSDReadPalette(VTFILE* file, uint8_t** palette);

// Unpacks one PackBits row of `width` bytes from `packed`. False when a run would
// overflow the row, the packed bytes end early, or bytes are left over.
bool KIVPSDUnpackBitsRow(const uint8_t* packed, size_t packedLength, uint8_t* row, size_t width);

// Decodes the composite bytes (`length` of them) into the bitmap, which has the full
// size. RLE needs the per-row byte counts and offsets (height x channels entries, the
// offsets into `composite`); indexed images need the palette. True when every row
// was decoded and stored.
bool KIVPSDDecodeComposite(const uint8_t* composite, size_t length, KIVImageInfoRec* rec, const uint16_t* rowCounts,
                           const uint32_t* rowOffsets, const uint8_t* palette, KIVBitmapBase* bitmap, bool rle);

// Converts row `y` of interleaved samples (the used channels of every pixel, 16-bit
// samples big-endian) to RGB and stores it in the bitmap.
void KIVPSDStoreRow(int32_t y, KIVImageInfoRec* rec, const uint8_t* row, const uint8_t* palette,
                    KIVBitmapBase* bitmap);
