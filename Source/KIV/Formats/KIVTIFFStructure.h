// The layer every TIFF-structured format shares (plain TIFF, the TIFF preview of EPS
// files, the TIFF-based camera raws). It parses no IFDs itself: the EXIF IFD parser
// run by a module's GetImageInfo records in the record's local part where blocks and
// entries lie, and this layer reads those blocks back (strip thumbnail, IPTC, XMP,
// ICC), hides and shows blocks by renaming their tags, keeps the in-memory IFD, undo
// header and scrambling forms the metadata rewrites use, and lets the system raw
// decoder see the camera's own IFD0 for a while.
//
// No state and no locks; any thread, as long as the record (and any open file passed
// in) is the caller's alone. An open file passed in keeps its position; without one
// the record's own file is opened ("rb" to read, "r+b" to write) and closed again.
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

// Metadata tags of IFD0 and their masked twins.
enum : uint16_t {
  kTIFFTagImageDescription = 270,
  kTIFFTagOrientation = 274,
  kTIFFTagArtist = 315,
  kTIFFTagXMP = 700,
  kTIFFTagMaskedXMP = 701,
  kTIFFTagIPTC = 33723,
  kTIFFTagMaskedIPTC = 33725,
  kTIFFTagExifIFD = 34665,
  kTIFFTagMaskedExifIFD = 34666,
  kTIFFTagICCProfile = 34675,
  kTIFFTagMaskedICCProfile = 34676,
  kTIFFTagGPSInfo = 34853,
};

// Result codes of the layer beyond the library's own, which the library names in words.
#include "KIV/KIVTIFFStatus.h"

// 'vttu': the tag that closes an undo header.
constexpr uint32_t kKIVTIFFUndoTag = 0x76747475;
// The key the undo header and the old blocks of a revertible rewrite are scrambled
// with; the writer and the reader must use the same bytes.
extern const uint8_t KIVTIFFScrambleKey[10];

// The 16 bytes a revertible rewrite writes in front of the new IFD0, unscrambled and
// in host numbers.
struct KIVTIFFUndoHeader {
  uint32_t formerIFD0Offset = 0;
  uint32_t formerImageEnd = 0;
  uint32_t flags = 0;  // bit 0 IPTC, 1 XMP, 2 ImageDescription, 3 Artist scrambled
  uint32_t tag = 0;
};

// The strip thumbnail of IFD1 at its own size, 24 bits (3 bytes a pixel for RGB, else
// 1 byte written to all channels). 0; 1 missing argument; 5 unreadable; 7 no memory;
// 13 no thumbnail; or the bitmap's creation code. Bytes the strip lacks stay black.
int KIVBasicTIFFLoadThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap);
// The IPTC block unpacked into *iptc (made when null). 0 also when there is none or
// an earlier read failed; 1, 5, 7, 4098, 4099 or the unpacker's code, which marks the
// record's block unreadable.
int KIVBasicTIFFLoadIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec** iptc, VTFILE* file);
// True when the record holds an XMP packet place. 0, or 1 for null arguments.
int KIVBasicTIFFHasXMP(KIVImageInfoRec* rec, bool* has);
// The XMP packet in a malloc'ed buffer the caller frees; 0 with the outputs untouched
// when there is none. 1, 5, 7, 4098, 4099 (the record's packet is then unreadable).
int KIVBasicTIFFLoadXMP(KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE* file);
// The embedded ICC profile in a malloc'ed buffer the caller frees. 0; 1 no embedded
// profile; 5 unreadable; 7 no memory; 10 the profile declares more than the file
// holds (the record then forgets it and falls back to the default profile).
int KIVBasicTIFFLoadICCProfile(KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE* file);
// Cuts a recorded IPTC block where the ICC profile or a date text starts inside it.
void KIVBasicTIFFClampIPTCLength(KIVImageInfoRec* rec);

// False when, for a wanted kind, IFD0 holds both the real and the masked entry. 0 or 1.
int KIVBasicTIFFCanMaskUnmask(KIVImageInfoRec* rec, bool iptc, bool xmp, bool unused, bool* can);
// Renames every entry of the asked kinds (in IFD0, the IFDs chained after it and the
// places the record holds) to its masked tag (mask) or back, in one write; kinds
// without an entry are skipped. 0; 1 no local part, or an asked kind present in both
// forms (nothing is written then); 5 the file cannot be read or written.
int KIVBasicTIFFMaskUnmask(KIVImageInfoRec* rec, bool mask, bool exif, bool iptc, bool xmp, bool icc);
// What masking (or unmasking) meets of each kind, read from the file; a raw file
// (raw) cannot hide its Exif info or profile (but can show them again), and a raw
// file that is not TIFF-structured nothing. 0, 1, 5.
int KIVBasicTIFFMaskStates(KIVImageInfoRec* rec, bool mask, bool raw, KIVMaskState states[kMaskKindCount]);

// Points the first-IFD link at the camera's own IFD0, through the undo headers of
// revertible rewrites. *changed tells whether the file was changed and *replaced the
// first-IFD offset it held. The file's modification date is kept. 0; 1 missing
// argument; 5 unreadable; 6 cannot be made writable.
int KIVBasicTIFFExposeCameraIFD(KIVImageInfoRec* rec, bool* changed, uint32_t* replaced);
// Writes `offset` as the first-IFD link, keeping the modification date. 0; 1 missing
// local part or offset outside 8 .. file size; 5; 6.
int KIVBasicTIFFSetFirstIFDOffset(KIVImageInfoRec* rec, uint32_t offset);

// In-memory IFD: the 16-bit count, the 12-byte entries in ascending tag order and the
// next-IFD offset, in the file's byte order, exactly as in the file. Sets an entry,
// inserting it in tag order when absent (the buffer grows by 12 bytes). True when an
// entry was inserted, false when one was overwritten or the buffer is malformed.
bool KIVBasicTIFFSetIFDEntry(std::vector<uint8_t>& ifd, uint16_t tag, uint16_t type, uint32_t count,
                             uint32_t value, bool bigEndian);
// Removes the entry of the tag; true when one was removed.
bool KIVBasicTIFFRemoveIFDEntry(std::vector<uint8_t>& ifd, uint16_t tag, bool bigEndian);
// Writes `tag` over the tag field of the entry at entryPos. 0 or 5.
int KIVBasicTIFFWriteEntryTag(VTFILE* file, uint32_t entryPos, uint16_t tag, bool bigEndian);
// Writes the data at `position`, then zeros up to oldLength when that is larger.
// Nothing when position or length is 0. 0 or 5.
int KIVBasicTIFFWriteBlock(const uint8_t* data, VTFILE* file, uint32_t position, uint32_t length,
                           uint32_t oldLength);

// Scrambles (or unscrambles: the same operation) the 16 header bytes stored at
// file position `position`.
void KIVBasicTIFFScrambleUndoHeader(uint8_t header[16], uint32_t position);
// Scrambles (or unscrambles) an old block with the key alone.
void KIVBasicTIFFUnscrambleBlock(uint8_t* data, uint32_t length);
// The header's 16 stored bytes as numbers; false unless it is unscrambled and tagged.
bool KIVBasicTIFFUnpackUndoHeader(const uint8_t stored[16], uint32_t position, bool bigEndian,
                                  KIVTIFFUndoHeader* out);
// The header as the 16 bytes to store at `position` (scrambled, tag set).
void KIVBasicTIFFPackUndoHeader(const KIVTIFFUndoHeader& header, uint32_t position, bool bigEndian,
                                uint8_t stored[16]);

// Records the IFD0 positions of the masked twins (34666, 33725, 701, 34676), which the
// EXIF IFD parser passes over. `ifdPos` is the absolute position of IFD0. 0 or a read
// code; counts above the parser's limit give 8195.
int KIVBasicTIFFRecordMaskedEntries(VTFILE* file, uint64_t ifdPos, bool bigEndian, KIVImageInfoRec* rec);

// The procedures the TIFF-based modules share. The first seven pass their arguments to
// the layer's operations above.
int KIVPluginTIFFLoadICCProfile(KIVPrefs* prefs, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length,
                                VTFILE* file);
int KIVPluginTIFFLoadIPTCBlock(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec** iptc, VTFILE* file);
// The bytes of the IPTC entry's block as the file holds them (a LONG entry's padding
// too); empty when there is none. 0 or the read's code.
int KIVBasicTIFFReadIIMBytes(KIVImageInfoRec* rec, std::string& out, VTFILE* file);
// The IIM blocks the Photoshop entry of IFD0 holds besides (a second copy of the
// record, or another), in their order. 0 or a read's code.
int KIVBasicTIFFPhotoshopIIMBlocks(KIVImageInfoRec* rec, std::vector<std::string>& blocks, VTFILE* file);
int KIVPluginTIFFLoadXMPPacket(KIVPrefs* prefs, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length,
                               VTFILE* file);
int KIVPluginTIFFCanMaskUnmask(KIVPrefs* prefs, KIVImageInfoRec* rec, bool iptc, bool xmp, bool icc, bool* can);
// (prefs, record, mask, EXIF, IPTC, XMP, ICC).
int KIVPluginTIFFMaskUnmask(KIVPrefs* prefs, KIVImageInfoRec* rec, bool mask, bool exif, bool iptc, bool xmp,
                            bool icc);
int KIVPluginTIFFMaskStates(KIVPrefs* prefs, KIVImageInfoRec* rec, bool mask, KIVMaskState states[kMaskKindCount]);
// The raw modules' forms: Exif info and ICC profiles stay as the camera wrote them,
// so a mask that asks for them is refused whole (1) and changes nothing; unmasking
// gives them back.
int KIVPluginRawCanMaskUnmask(KIVPrefs* prefs, KIVImageInfoRec* rec, bool iptc, bool xmp, bool icc, bool* can);
int KIVPluginRawMaskUnmask(KIVPrefs* prefs, KIVImageInfoRec* rec, bool mask, bool exif, bool iptc, bool xmp,
                           bool icc);
int KIVPluginRawMaskStates(KIVPrefs* prefs, KIVImageInfoRec* rec, bool mask, KIVMaskState states[kMaskKindCount]);
// IPTC present when the IFD0 IPTC block place is set, XMP when the packet place is.
// 1 for null arguments.
int KIVPluginTIFFHaveIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* iptcPresent, bool* xmpPresent);
// True when a found preview has offset and length, or the strip thumbnail has offset,
// size, width and height. 1 for null arguments.
int KIVPluginHavePreviewOrStripThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* have);
// The found preview decoded at the target size and turned, else the strip thumbnail
// (not turned). A failed preview decode forgets the preview unless memory ran out (7).
int KIVPluginLoadPreviewOrTIFFThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap,
                                        int32_t targetSize);
// The strip thumbnail turned by the record's edit angle.
int KIVPluginTIFFLoadThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t ignored);
