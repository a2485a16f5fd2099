// The EPS module ('EPSF'): shows DOS binary EPS files through the TIFF preview their
// header points at. PostScript is never interpreted. GetImageInfo runs the EXIF IFD
// parser over the TIFF section (positions recorded as absolute file offsets); the
// decoders read the section into memory and hand it to the TIFF decoder as a stream.
// Metadata inside the preview is readable, never written. KIVEPSPluginInit
// (KIVPlugin.h) registers it.
//
// No state of its own. Any thread, one record per caller; decoding holds
// KIVDecodeLock through the TIFF decoder.
#pragma once

#include <cstdint>
#include <string>

class KIVPrefs;
class KIVImageInfoRec;
class KIVBitmapBase;
class VTFILE;
class IPTCRec;

// The four magic bytes at the start of a DOS binary EPS file.
inline constexpr uint8_t kKIVEPSMagic[4] = {0xC5, 0xD0, 0xD3, 0xC6};

// Describes the file (or `file`, whose position is kept). 0; 1 without local part; 5
// the file cannot be opened or its first bytes read; 9 not a DOS EPS with a TIFF
// section (no magic, a zero or unreadable section place, no TIFF header there, or an
// IFD0 the parser refuses).
int KIVEPSGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file);
// The preview at its own size, 24 bits. 0; 1 without record or bitmap; the section
// reader's 5 or 10; or the TIFF decoder's and the bitmap's codes (the bitmap is
// disposed on failure).
int KIVEPSLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool flag);
// The preview fitted to `targetSize` (longer side): reduced by a power of two of at
// most 16 while decoding, the rest resampled. A target of 0 or less loads it whole.
// Codes as KIVEPSLoadImage.
int KIVEPSLoadImageScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize,
                          bool flag);
// The preview's IPTC block through the TIFF structure layer.
int KIVEPSLoadIPTCBlock(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec** iptc, VTFILE* file);
// The TIFF section's bytes (what the file holds of them when it ends early). 0; 1
// without local part or section length; 5 the file cannot be opened or positioned;
// 10 no byte of the section can be read.
int KIVEPSReadTIFFPreview(KIVImageInfoRec* rec, std::string& out);
