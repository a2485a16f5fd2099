// The JPEG format module: the header scan that records where a JPEG file keeps its
// blocks (EXIF, Photoshop/IPTC, XMP, ICC chunks, masked forms, insertion points) in
// the record's local part, and the procedures that read those blocks back or decode
// the image. The module has no state of its own; KIVJPEGPluginInit (KIVPlugin.h)
// registers it. Any thread, one record per caller at a time.
#pragma once

#include <cstdint>
#include <string>

class KIVPrefs;
class KIVImageInfoRec;
class KIVBitmapBase;
class VTFILE;
class IPTCRec;

// Answers true for any non-null arguments; 1 otherwise.
int KIVJPEGProbeFile(KIVPrefs* prefs, VTFILE* file, const char* path, bool* accepts);
// Scans the header of the record's file (or of `file`, whose position is kept).
// 0; 1 without local part; 5 unopenable; 9 no SOI in the first 511 bytes, a segment
// length below 2 or a frame of other than 1, 3 or 4 components; 4098/4099 a seek
// or short read (a header without scan); 0xA001 when the file is TIFF (the type
// code becomes TIFF).
int KIVJPEGGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file);
// The embedded profile in a malloc'ed buffer. 0; 1 absent, inconsistent or invalid
// (the record then forgets the profile); 5 a chunk overflows; 7 no memory or a
// chunk before the first.
int KIVJPEGLoadICCProfile(KIVPrefs* prefs, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE* file);
// The IIM data unpacked into *iptc (made when null). 0 also when there is none.
int KIVJPEGLoadIPTCBlock(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec** iptc, VTFILE* file);
// The same block's bytes as the file holds them (across continuing segments); empty
// when there is none. 0 or the read's code.
int KIVJPEGReadIIMBytes(KIVImageInfoRec* rec, std::string& out, VTFILE* file);
// The XMP packet in a malloc'ed buffer; 0 with the outputs untouched when absent.
int KIVJPEGLoadXMPPacket(KIVPrefs* prefs, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE* file);
// The embedded thumbnail; a card saying so for a file without a picture.
int KIVJPEGLoadThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize);
// Decodes from the SOI to the end of the file at the target size (0: full size);
// a file without a picture gets the card.
int KIVJPEGLoadImageScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize,
                           bool flag);
int KIVJPEGLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool flag);
// False when a wanted block exists both plain and masked.
int KIVJPEGCanMaskUnmask(KIVPrefs* prefs, KIVImageInfoRec* rec, bool iptc, bool xmp, bool icc, bool* can);
// Nothing to undo in a JPEG file: 0.
int KIVJPEGUndoSaveIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, bool flag);
