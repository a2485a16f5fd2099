// What a new file made of a photo's pixels (Save As) takes of the photo's own XMP:
// its packet with the record's IPTC brought into it, as a copy keeps it, the camera
// raw settings left out (they are in the new pixels already). Any thread; the
// records are the caller's for the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class KIVPrefs;
class KIVImageInfoRec;
class IPTCRec;

// The packet's text (without a terminating zero), wrapped: the photo's embedded
// packet with `iptc` in it (one the toolkit cannot read as it is), else a new packet
// of `iptc`; empty when none can be made. withExtension merges a JPEG's extended XMP
// into it, for a file type that holds no extension of its own.
std::string KIVNewFileXMPPacket(KIVPrefs* prefs, KIVImageInfoRec* source, const IPTCRec* iptc,
                                bool withExtension = true);

// The Photoshop copyright flag of the new file: the photo's own where it has one; 1
// where the record gives a notice the photo did not have (the user's edit makes it
// copyrighted); else none (kPSDFlagNone), since a notice alone marks nothing.
int KIVNewFileCopyrightFlag(KIVImageInfoRec* source, const IPTCRec* iptc);

// The bytes of the photo's own IIM block as its file holds them; empty where it has
// none or its module keeps none in the file. 0 or the read's code.
int KIVSourceIIMBlock(KIVImageInfoRec* source, std::string& out);

// The IIM block of the new file: the photo's own block (every record and dataset in
// its order and bytes) with only the datasets in which `iptc` differs from the
// record as read from the photo merged in; a photo without a block gets `iptc`
// packed whole. `withXMP`: the new file holds the whole text in XMP too, so what is
// packed anew keeps to the IIM's lengths (what the photo held stays as it was).
// Empty when there is nothing to write; *photosOwn (may be null) tells whether the
// photo had a block.
std::string KIVNewFileIIM(KIVPrefs* prefs, KIVImageInfoRec* source, IPTCRec* iptc, bool withXMP,
                          bool* photosOwn = nullptr);

// Every IIM block of the photo, in its file's order (a JPEG's several Photoshop
// segments may each hold one; a TIFF's Photoshop entry a copy beside its IPTC entry),
// and in *record the index of the one the record was read from. 0 or a read's code.
int KIVSourceIIMBlocks(KIVPrefs* prefs, KIVImageInfoRec* source, std::vector<std::string>& blocks, size_t* record);

// The new file's IIM blocks: each of the photo's, with the record's changes merged
// into it as KIVNewFileIIM merges them (`record` is the index of that one), or the
// record's block alone for a photo without one.
struct KIVNewFileIIMBlocks {
  std::vector<std::string> blocks;
  size_t record = 0;
  bool photosOwn = false;
};
KIVNewFileIIMBlocks KIVNewFileIIMAll(KIVPrefs* prefs, KIVImageInfoRec* source, IPTCRec* iptc, bool withXMP);

// A Photoshop resource (1028) of the IIM block, with its padding.
std::string KIVNewFileIIMResource(const std::string& iim);
// A JPEG Photoshop segment that holds the block alone; empty when it does not fit one.
std::string KIVNewFileIIMSegment(const std::string& iim);

// The per-photo settings trailer at the end of the photo in its sized form (the IIM
// datasets of the tag, colour class, rating, rotation and crops, closed by their length
// and "cbipcbbl"; beside the fixed 2048-byte block of KIVImagePrefsTrailer.h), as the
// new file's trailer; empty where the photo has none.
// Without `samePixels` (the new image has another size, or the photo's turn was put
// into it) the datasets that describe the old pixels' geometry are left out.
std::string KIVNewFileTrailer(KIVImageInfoRec* source, bool samePixels);
// Whether the new image is the photo's own pixels: its size, not turned or mirrored.
bool KIVNewFileHasSamePixels(KIVImageInfoRec* source, int32_t width, int32_t height);
// Appends the trailer to the written file at `path`. True also for an empty trailer.
bool KIVAppendNewFileTrailer(const std::string& path, const std::string& trailer);
