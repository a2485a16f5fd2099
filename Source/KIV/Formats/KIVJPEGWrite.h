// The JPEG module's writes into an existing file: the IPTC record as IIM data in the
// Photoshop segment and as XMP, the image settings into the XMP packet, an ICC
// profile, masking and unmasking of blocks, and deleting chosen metadata.
//
// Every write works from the block data the header scan recorded and builds the
// new header in memory first. A change that keeps the header's size is written in
// place; any other goes through FILEReplaceDataInFile, so the photo's path always
// holds either the whole old file or the whole new one. The image load gate is held
// exclusively while the file is written. Any thread; one record per caller at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Records/KIVPlugin.h"

class KIVPrefs;
class KIVImageInfoRec;
class KIVLocalImageInfoRec;
class IPTCRec;
struct EXIFSpanMove;

// Writes the IPTC record as IIM (Photoshop segment) and XMP, each when the preferences
// ask for it or the file holds it already. Only what the record changes against the
// record last read (the image info's cached one, else the file's IIM) is written;
// datasets and properties nobody changed keep their bytes. 0 also when the folder
// may not be changed; 10 when the IIM was written but the file's XMP packet does
// not parse and was left as it was;
// 1 no local part or record, no place for a block, block data that does not match the
// file; 5 I/O failure; 6 cannot make writable; 7 no memory or a segment above 64 KiB;
// IIM packing and FILEReplaceDataInFile codes pass through. The trailing arguments
// of the procedure slot are not used.
int KIVJPEGUpdateIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* iptc, const uint8_t* unusedXMP = nullptr,
                      uint32_t unusedLength = 0);
// Writes the record's image settings into the XMP packet (camera-raw settings
// removed). 0 also when the update is declined; codes as KIVJPEGUpdateIPTC.
int KIVJPEGUpdateXMP(KIVPrefs* prefs, KIVImageInfoRec* rec, const uint8_t* unusedXMP = nullptr,
                     uint32_t unusedLength = 0);
// Embeds the profile (replacing the present one only with `replace`). 0; 1 bad
// arguments or no insertion point; 16 a profile is present; 17 masked chunks exist;
// 5, 6, 7 and FILEReplaceDataInFile codes as above.
int KIVJPEGEmbedICCProfile(KIVPrefs* prefs, KIVImageInfoRec* rec, const uint8_t* data, uint32_t length,
                           bool replace);
// Masks (true) or unmasks the chosen blocks by changing the marker or resource id of
// every block of each kind (every Exif and XMP segment, extended XMP too, every ICC
// chunk, every IIM resource of every Photoshop segment), all or none. 0; 1 refused (a
// kind present in both forms, or block data that does not match the file); 5 open
// or write failure (the file is put back).
int KIVJPEGMaskUnmask(KIVPrefs* prefs, KIVImageInfoRec* rec, bool mask, bool exif, bool iptc, bool xmp, bool icc);
// What masking (true) or unmasking meets of each kind, read from the file's header.
// 0; 1 no local part or a record that no longer matches the file; 5; 7.
int KIVJPEGMaskStates(KIVPrefs* prefs, KIVImageInfoRec* rec, bool mask, KIVMaskState states[kMaskKindCount]);
// Rewrites the file without the chosen blocks; the TIFF flags take the Exif IFD0's
// ImageDescription and Artist out in place, nothing else moving. 0; 1 no
// local part; 6; 7; 9 a damaged segment; 20483 info or open failed; 20486 read failed;
// FILEReplaceDataInFile codes (20484 work file, 20487 write, 20491 rename).
int KIVJPEGDeleteMetadata(KIVPrefs* prefs, KIVImageInfoRec* rec, bool exif, bool iptc, bool xmp, bool tiffDescription,
                          bool tiffArtist, bool icc, bool imagePrefs);

// ---- Header editing shared with the copy ----

// The XMP packet to write for the IPTC record: the old packet (may be empty) updated
// in fixed-size mode, retried without camera-raw settings when it does not fit one
// segment. False (logged) when no packet fits; `packet` is then empty.
bool KIVJPEGPrepareIPTCPacket(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* iptc, const std::string& oldPacket,
                              std::string& packet);

// What KIVJPEGEditHeaderForIPTC writes: the IIM data and the packet, each when set.
struct KIVJPEGIPTCEdit {
  bool writeIPTC = false;
  bool writeXMP = false;
  std::string iim;
  std::string packet;
  bool copyrighted = false;
  bool copyrightChanged = true;  // an existing copyright flag is set only then
  // Any IIM block other than the record, in the new form; unset: kept as it is.
  std::function<std::string(const std::string&)> otherIIM;
  // The EXIF segment to put in place of the recorded one (its old bytes at their
  // places, grown only at its end); empty: kept.
  std::string exifSegment;
};

// The new header for the edit: `header` holds the file's bytes from 0 up to at least
// the recorded image-data offset (what follows is kept). On success `out` is the new
// header and *iccShift how far the ICC insertion point moved; `moves`, when given,
// where the header's size changed. 0; 1 no place or block data that does not match
// the bytes; 7 a segment above 64 KiB.
int KIVJPEGEditHeaderForIPTC(KIVPrefs* prefs, const KIVLocalImageInfoRec* rec, const std::vector<uint8_t>& header,
                             KIVJPEGIPTCEdit& edit, std::vector<uint8_t>& out, int64_t* iccShift,
                             std::vector<EXIFSpanMove>* moves = nullptr);

// Puts `segment`, a new form of the file's APP1 "Exif" segment at the record's
// exifSegmentOffset that keeps the old segment's bytes at their places and grows
// only at its end, into the file in one write: in place when the size stays, else
// through a replaced file. MPF image offsets and a maker-note preview behind the
// image data follow the move. 0; 1 the segment is not where the record says or the
// new one is shorter or above 64 KiB; 5; 6; 7; FILEReplaceDataInFile codes.
int KIVJPEGReplaceExifSegment(KIVImageInfoRec* rec, const std::string& segment);

// Every IIM block of the file's Photoshop segments in file order (some files hold a
// whole resource stream, each with its own block, in each of several segments), and
// in *record the index of the one the reader takes as the record (-1 when none is).
// 0 or ReadHeader's code.
int KIVJPEGIIMBlocks(KIVImageInfoRec* rec, bool readFirst, std::vector<std::string>& blocks, int* record);

// The APP2 segments of a profile: one below 65,520 bytes, else chunks of 65,000.
std::string KIVJPEGBuildICCSegments(const uint8_t* data, uint32_t length);
// Every ResolutionInfo of the header's Photoshop resources, the consecutive APP13
// segments that carry one stream read as one: the writes (file offset, bytes) that
// set its first bytes to `info`; a resource that runs on from one segment into the
// next gets a write in each. 0; 1 no local part or a header that does not match; 5; 7.
int KIVJPEGPhotoshopResolutionWrites(const KIVLocalImageInfoRec* L, const std::string& path, const std::string& info,
                                     std::vector<std::pair<uint64_t, std::string>>& writes);
