// The format module of plain TIFF files: recognises the header, describes the file
// through the EXIF IFD parser (main image, Exif IFD, IFD1 strip thumbnail), decodes
// the pixels row by row through libtiff, and leaves the metadata blocks to the TIFF
// structure layer (KIVTIFFStructure.h). KIVTIFFPluginInit (KIVPlugin.h) registers
// it. Writing TIFF files is KIVTIFFWrite.h, rewriting their metadata KIVTIFFRewrite.h.
//
// No state beyond the descriptor's enabled flag. Any thread, one record per caller;
// a decode holds KIVDecodeLock from start to end, so decodes run one at a time.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include <tiffio.h>

class KIVPrefs;
class KIVImageInfoRec;
class KIVBitmapBase;
class VTFILE;
struct KIVPluginInfo;

// TIFF bytes held in memory (the preview inside an EPS file); not owned.
struct KIVTIFFMemoryStream {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// Marks the module enabled and silences libtiff's warnings and errors. 1 without
// descriptor.
int KIVTIFFInitPlugin(KIVPrefs* prefs, KIVPluginInfo* info);
// Accepts "II*\0" and "MM\0*". 1 for missing arguments; a read code when the first
// four bytes cannot be read.
int KIVTIFFProbeFile(KIVPrefs* prefs, VTFILE* file, const char* path, bool* accepts);
// Describes the file (or `file`, whose position is kept). 0; 1 without local part;
// 5 unopenable or shorter than 64 bytes; 9 IFD0 unreadable or a variant the decoder
// refuses (YCbCr other than 1x1 or 2x1, CMYK in separate planes).
int KIVTIFFGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file);
// The whole image at its own size, 24 bits. 0, 1 or the decoder's code (the bitmap is
// disposed on failure).
int KIVTIFFLoadFullImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool flag);
// The image fitted to `targetSize` (longer side): reduced by a power of two while
// decoding, the rest resampled. A target of 0 or less loads the full image.
int KIVTIFFLoadImageScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize,
                           bool flag);
// Decodes into an already created bitmap of at least (imageWidth / factor) x
// (imageHeight / factor), factor 1, 2, 4, 8 or 16, from the record's file or from
// `stream`. 0; 1 missing argument, bad factor or a bitmap too small; 3 unsupported
// variant; 5 unopenable or no colour map; 7 no memory; 9 a row libtiff does not give
// (tiled images among them); or the bitmap's creation code.
int KIVTIFFLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, const KIVTIFFMemoryStream* stream,
                     KIVBitmapBase* bitmap, int factor);
// A libtiff handle over the file at `path` read through VTFILE; null on failure.
TIFF* KIVTIFFOpenFile(const char* path, const char* mode);
// libtiff's message handler of this program: drops every message.
void KIVTIFFIgnoreMessage(const char* module, const char* format, va_list args);
