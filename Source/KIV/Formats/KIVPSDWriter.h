// The Photoshop module's bitmap writer: a flat, uncompressed RGB document (8 bits a
// channel, or 16 from a 48-bit bitmap) with the photo's IPTC, resolution, copyright
// flag, colour profile and a small EXIF block in its image resources. The file is
// written to a hidden work file beside the destination and renamed onto it only when
// complete.
//
// Any thread; the bitmap and records are the caller's for the call. No state.
#pragma once

#include <cstdint>
#include <string>

class KIVPrefs;
class KIVImageInfoRec;
class KIVBitmapBase;
class IPTCRec;

// The big-endian TIFF structure of the EXIF resource (1058) from the record, for a
// photo whose own EXIF cannot be carried: IFD0's camera, software, date and
// orientation (upright), the Exif directory's camera values, capture date and colour
// space, with the new image's size (`width` x `height`, 0 for none) and the
// resolution of `prefs` (may be null: none). Empty without a record or where the
// record knows nothing of the photo.
std::string KIVPSDBuildExifBlock(KIVImageInfoRec* rec, const KIVPrefs* prefs = nullptr, int32_t width = 0,
                                 int32_t height = 0);

// Writes `bitmap` to `path` with `iptc` (may be null) and the profile of
// `profileKind` (2..5 a built-in one, any other the image's own); `sixteenBits`
// keeps 16 bits a channel from a 48-bit bitmap. One-channel bitmaps are written as
// RGB with the grey value in all three planes. Thumbnail, quality, size limit and
// the two other options are not used. 0; 1 missing record, bitmap or path; 5 the
// file cannot be created, written or renamed into place; 7 no memory. A failure
// leaves no file behind.
int KIVPSDSaveBitmapAsFile(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, KIVBitmapBase* thumbnail,
                           const char* path, int quality, int32_t sizeLimit, bool optionA, IPTCRec* iptc,
                           bool sixteenBits, bool optionC, int16_t profileKind);
