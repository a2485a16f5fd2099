// The TIFF module's bitmap writer: a new, uncompressed, big-endian RGB TIFF with the
// source image's metadata (IPTC, XMP, Photoshop resources, EXIF, GPS), a small RGB
// thumbnail in IFD1 and a colour profile. Every IFD and tag value sits at a fixed
// place in one header block of kKIVTIFFWriteHeaderSize bytes; the pixels follow as
// one strip, then the profile.
//
// Any thread; the bitmaps and records are the caller's for the call. No state.
#pragma once

#include <cstdint>

class KIVPrefs;
class KIVImageInfoRec;
class KIVBitmapBase;
class IPTCRec;

inline constexpr uint32_t kKIVTIFFWriteHeaderSize = 103968;

// Writes `bitmap` (8 bits a channel, or 16 from a 48-bit bitmap when `sixteenBits`)
// to `path` with the metadata of `rec` and `iptc` (may be null) and, with a
// thumbnail bitmap, its 160-pixel copy in IFD1 and its JPEG behind the header.
// Profile kind 2..5 embeds a built-in profile, any other the source's own. Quality,
// size limit and the two other options are not used. 0; 1 missing record, bitmap
// or path; 5 the file cannot be created or written; 7 no memory. A failed write
// never leaves a partial file behind.
int KIVTIFFSaveBitmapAsFile(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, KIVBitmapBase* thumbnail,
                            const char* path, int quality, int32_t sizeLimit, bool optionA, IPTCRec* iptc,
                            bool sixteenBits, bool optionC, int16_t profileKind);
