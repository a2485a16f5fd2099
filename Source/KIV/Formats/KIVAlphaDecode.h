// Decoders that keep a file's transparency, for logos drawn over photos: TIFF
// through libtiff's RGBA reader, and the composite of a Photoshop file whose layers
// left transparency in it. Pixels come out as Cairo's ARGB32 (premultiplied, native
// byte order), rows top to bottom without padding.
//
// Any thread; the caller holds KIVDecodeLock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct KIVAlphaPixels {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> argb;  // width x height, premultiplied
};

// The first image of a TIFF file with its alpha (opaque when it has none). False
// when libtiff cannot read it or it is larger than a bitmap can be.
bool KIVDecodeTIFFWithAlpha(const char* path, KIVAlphaPixels& out);

enum class KIVPSDAlphaResult {
  kDecoded,     // the composite with its transparency
  kNoAlpha,     // a readable file whose composite carries no transparency, or a
                // colour mode other than greyscale and RGB: read it as opaque
  kMalformed,   // the bytes end early or contradict themselves
};
// The flattened composite of a Photoshop file (version 1, 8 or 16 bits, greyscale or
// RGB, raw or PackBits) with its transparency: the first channel after the colours,
// which holds it only when the layer count is negative (stored in the layer info, or
// in the "Lr16"/"Lr32" block of 16- and 32-bit files). The composite is matted with
// white where it is transparent; that white is taken out again.
KIVPSDAlphaResult KIVDecodePSDWithAlpha(const uint8_t* data, size_t size, KIVAlphaPixels& out);
