// The JPEG module's writers of new files: the copy (or move) that writes the IPTC
// record and a colour profile into the copy's header on the way, and the saving of a
// bitmap as a JPEG file with EXIF, IPTC, XMP and ICC segments from a source image.
// Both write a hidden work file in the destination's folder and rename it over the
// destination when complete, so a failure leaves the source and any existing
// destination as they were. Any thread; one record per caller at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class KIVPrefs;
class KIVImageInfoRec;
class KIVBitmapBase;
class IPTCRec;

// Copies (or, with `move`, moves) the JPEG to `destination`; with `writeMetadata`
// the IPTC record goes into the copy's Photoshop and XMP segments as the in-place
// update would write it, and an ICC profile is embedded where the record asks for
// it. The image data is copied byte for byte. 0; 1 missing argument, local part or
// IPTC record, or a header that cannot take the blocks; 5 read, write or rename
// failure; 7 no memory or a segment above 64 KiB; FILECopyFile / FILEMoveFile and
// IIM packing codes pass through.
int KIVJPEGCopyFile(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* destination, bool writeMetadata,
                    IPTCRec* iptc, bool move);

// Encodes the bitmap as a JPEG file at `path` with the source's EXIF (its own segment
// for a JPEG source, else one built from the record with orientation normal),
// Photoshop and XMP segments from `iptc` and the profile of `profileKind` (2..5 a
// built-in one, else the source's). Optional blocks that cannot be made are left
// out. 0; 1 missing argument; 5 the work file cannot be written or renamed; the
// encoder's codes.
int KIVJPEGSaveBitmapAsFile(KIVPrefs* prefs, KIVImageInfoRec* source, KIVBitmapBase* bitmap,
                            KIVBitmapBase* thumbnail, const char* path, int quality, int32_t sizeLimit,
                            bool chroma2x2, IPTCRec* iptc, bool optionB, bool ignored, int16_t profileKind);

// The source JPEG's extended XMP named by `guid`: its segments as the file holds them
// (each whole, in the file's order) and the text their pieces make together. False
// when the source is no JPEG or holds none or not all of it.
bool KIVJPEGExtendedXMP(KIVImageInfoRec* source, const std::string& guid, std::string* segments, std::string* text);

// The APP segments of a JPEG's header (`header`: its bytes up to the image data) that
// a new file of its pixels carries as they are: they describe neither the old
// encoding nor a block the new file builds anew (the FlashPix extension, Kodak's
// "Meta" segment, whose directories count from its own TIFF header, Print Image
// Matching, Photoshop's "Ducky" save-for-web and "Adobe_CM" segments). Whole segments,
// in the order they stand; empty when there are none or the header is no JPEG's.
std::string KIVJPEGCarriedAPPSegments(const uint8_t* header, size_t size);
