// The image library's JPEG codec over libjpeg-turbo: frame size without decoding,
// completeness of a file, decoding at a requested size (DCT scaling, then the
// two-pass scaler for the rest) straight into the bitmap layout, and encoding at a
// quality step or under a byte limit. Every call keeps its library objects to
// itself, so any number of threads may decode and encode at once; only the file
// reading of KIVBasicJPEGLoadImage is serialised, by KIVDecodeLock.
#pragma once

#include <cstddef>
#include <cstdint>

#include <boost/thread/recursive_mutex.hpp>

#include "Metadata/JPEGFrameSize.h"

class VTFILE;
class KIVBitmapBase;

// Libjpeg linear scale factors (percent of the standard tables) for qualities 0..100.
extern const int16_t KIVJPEGQualityTable[101];

// Held while a JPEG is read from its file for decoding, and by the TIFF decoder.
boost::recursive_mutex& KIVDecodeLock();

// The frame size without decoding: Metadata/JPEGFrameSize.h.

// Whether the file ends with an end-of-image marker. 1 for null arguments, 5 when it
// cannot be opened or read.
int KIVBasicJPEGIsComplete(const char* path, bool* complete);

// Decodes `length` bytes at `offset` of the file (the rest of the file from offset
// when length is 0) into the bitmap; target size 0 is full size, else the longer side
// becomes the target. A negative target -N decodes at the coarsest DCT scale (1/2,
// 1/4, 1/8) that still covers the size a box of N gives on both sides, and scales no
// further. 0, 1, 5, 7, 9, 10 or the bitmap's status.
int KIVBasicJPEGLoadImage(const char* path, uint64_t offset, uint64_t length, KIVBitmapBase* bitmap,
                          int32_t targetSize);
// Decodes JPEG bytes into the bitmap, which it (re)creates. Truncated data decodes as
// far as it goes. 0, 1, 7, 9, 10 or the bitmap's status.
// A baseline JPEG with restart markers at MCU rows is decoded in bands between them at
// once, on helpers of KIVJPEGBandThreads.h, where the cores are free and the image
// big; the pixels are those of the single decode.
// A baseline JPEG decoded at 1/8 takes its DC coefficients alone (KIVJPEGEighth.h),
// its entropy data shared among the free cores, before the banded decode.
int DecompressJPEG(const uint8_t* data, size_t length, KIVBitmapBase* bitmap, int32_t targetSize);
// The two ways DecompressJPEG decodes, for holding one against the other: the single
// decode, and the banded one in `bands` bands (fewer where the file has fewer cuts),
// false where the file does not suit it.
int KIVJPEGDecodeWhole(const uint8_t* data, size_t length, KIVBitmapBase* bitmap, int32_t targetSize);
bool KIVJPEGDecodeInBands(const uint8_t* data, size_t length, KIVBitmapBase* bitmap, int32_t targetSize,
                          int bands);
// And the 1/8 decode from DC coefficients in `shares` shares, all on this thread;
// false where the file or the size does not suit it or the decode doubts the data.
bool KIVJPEGDecodeEighth(const uint8_t* data, size_t length, KIVBitmapBase* bitmap, int32_t targetSize, int shares);

// Complete marker segments (each FF, code, big-endian length, payload), one after
// another, to write after the frame's tables; absent when data or length is 0.
struct KIVJPEGMarkerSegment {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
};

// Encodes the bitmap. quality 0..100 uses the quality table, -s the scale factor s,
// above 100 the library's own quality 100. With a path the file is written (5 when
// it cannot be, nothing left behind); without, *outBlock (malloc'ed, the caller
// frees) and *outSize are set. 0, 1, 5, 7 or 11.
int KIVBasicJPEGCompress(const char* path, KIVBitmapBase* bitmap, uint8_t** outBlock, size_t* outSize, int quality,
                         bool arithmetic, bool chroma2x2, bool optimise, const KIVJPEGMarkerSegment markers[4]);
int KIVBasicJPEGCompressToMemory(KIVBitmapBase* bitmap, uint8_t** outBlock, size_t* outSize, int quality,
                                 bool arithmetic, bool chroma2x2, bool optimise);
// Writes the bitmap as a JPEG file at a quality 0..100, under `byteLimit` bytes
// when that is above 0. 0, or 1, 5, 7, 11. The JPEG module's SaveBitmap procedure,
// which the library's KIVBitmapBase::SaveJPEG calls.
int KIVBasicJPEGSaveBitmap(const char* path, KIVBitmapBase* bitmap, int quality, int32_t byteLimit, bool arithmetic,
                           bool chroma2x2, bool optimise);
// Writes the finest quality at or above `quality` whose file fits `byteLimit` (no
// limit when 0); when even `quality` does not fit, the file is written at it. 0, 1,
// 5, 7 or 11. The form without markers is the one above.
int KIVBasicJPEGSaveBitmap(KIVBitmapBase* bitmap, const char* path, int quality, int32_t byteLimit, bool arithmetic,
                           bool chroma2x2, bool optimise, const KIVJPEGMarkerSegment markers[4]);
// The first of ever coarser quantisations (scale 4, 8 ... 4096) of the bitmap that
// fits `byteLimit`; false (null block, size 0) when none does or an argument is null.
bool KIVBasicJPEGMakeThumbnail(size_t byteLimit, KIVBitmapBase* bitmap, uint8_t** outBlock, size_t* outSize);
// Bytes from the start of the data to the end of its JFIF segment: 0 for data that is
// not JPEG, 2 when the first segment is not JFIF. Needs at least `length` readable
// bytes; answers 2 when the JFIF segment does not fit in them.
size_t KIVBasicJPEGGetJFIFLength(const uint8_t* data, size_t length);
