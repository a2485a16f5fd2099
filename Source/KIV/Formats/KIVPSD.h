// The format module of Photoshop documents (".psd"): reads the header and the image
// resources into the image-info record, serves the resource thumbnail, the ICC
// profile, the IPTC block and the XMP packet, masks and unmasks those blocks by
// changing their resource ids in place, and says whether the composite image can be
// decoded (the decoding itself is KIVPSDComposite.h). KIVPSDPluginInit (KIVPlugin.h)
// registers it. Metadata is written back by KIVPSDWrite.h, new Photoshop files by
// KIVPSDWriter.h.
//
// No state of its own: everything it learns lives in the record's local part. Any
// thread, one record per caller at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Records/KIVPlugin.h"

class KIVPrefs;
class KIVImageInfoRec;
class KIVBitmapBase;
class VTFILE;
class IPTCRec;

// Colour modes of the header.
enum : uint16_t {
  kPSDModeBitmap = 0,
  kPSDModeGrayscale = 1,
  kPSDModeIndexed = 2,
  kPSDModeRGB = 3,
  kPSDModeCMYK = 4,
  kPSDModeMultichannel = 7,
  kPSDModeDuotone = 8,
  kPSDModeLab = 9,
};

constexpr uint32_t kKIVPSDType = 0x41505344;  // 'APSD'
constexpr uint32_t kPSDHeaderSize = 26;

// Describes the file (or `file`, whose position is kept). 0; 1 without local part;
// 5 unopenable; 9 not a Photoshop header or past its limits (version 1, 1..64
// channels, sides 1..65535, 1, 8 or 16 bits); or the read code (4098, 4099) of a
// header, length or compression word the file does not hold.
int KIVPSDGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file);

// Whether the composite of a described file can be decoded; false without local part.
bool KIVPSDIsDecodable(KIVImageInfoRec* rec);

// A malloc'd copy of the ICC resource. 0; 1 without profile or output; 7 no memory;
// a read code. On failure the record falls back to the default profile.
int KIVPSDLoadICCProfile(KIVPrefs* prefs, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE* file);

// The resource thumbnail decoded into the bitmap at the target size. 0; 1 null
// arguments; 3 the file cannot be decoded; 13 no thumbnail, or one that does not
// decode (then forgotten for the record).
int KIVPSDLoadThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize);

// Unpacks the IPTC resource into *iptc (made when null). 0 also without a block or
// after an earlier failure; 1 null arguments; 5, 7 or a read code, remembered so the
// file is not read again for this record.
int KIVPSDLoadIPTCBlock(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec** iptc, VTFILE* file);
// The bytes of the file's IIM resource; empty when there is none. 0 or the read's code.
int KIVPSDReadIIMBytes(KIVImageInfoRec* rec, std::string& out, VTFILE* file);
// Every IIM resource of the file in its order, and in *record the index of the one
// the reader takes (-1 when none). 0 or the read's code.
int KIVPSDIIMBlocks(KIVImageInfoRec* rec, std::vector<std::string>& blocks, int* record, VTFILE* file);

// A malloc'd copy of the XMP packet; outputs untouched without one. Codes as the IPTC
// block.
int KIVPSDLoadXMPPacket(KIVPrefs* prefs, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE* file);

// No when a wanted block exists both plain and masked. 1 null arguments.
int KIVPSDCanMaskUnmask(KIVPrefs* prefs, KIVImageInfoRec* rec, bool iptc, bool xmp, bool icc, bool* can);

// Masks (1028 to 1261, 1060 to 5156, 1039 to 5135) or unmasks the wanted blocks by
// rewriting the id of every resource of each kind in place, in one write. 0 (also
// with nothing wanted or nothing to change); 1 no local part, a block in both forms
// or EXIF asked (it is never masked here; nothing is written then); 5 the file
// cannot be read or written.
int KIVPSDMaskUnmask(KIVPrefs* prefs, KIVImageInfoRec* rec, bool mask, bool exif, bool iptc, bool xmp, bool icc);
// What masking (true) or unmasking meets of each kind, from the resource section.
int KIVPSDMaskStates(KIVPrefs* prefs, KIVImageInfoRec* rec, bool mask, KIVMaskState states[kMaskKindCount]);

// There is no earlier IPTC to restore: always 0.
int KIVPSDUndoSaveIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, bool flag);
