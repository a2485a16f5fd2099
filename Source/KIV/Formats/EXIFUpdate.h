// In-place EXIF edits of existing files: new GPS coordinates into the GPS entries a
// file already has, and the IFD0 texts Copyright, Artist and ImageDescription
// brought in line with the IPTC record just saved. Where the new data does not fit
// the space the file has, a JPEG's APP1 "Exif" segment is rewritten whole (the file
// is replaced in one step); nothing is ever deleted to make room. Synchronous, on the
// caller's thread, no lock of its own: the record and the file are the caller's.
#pragma once

#include <cstdint>
#include <string>

class VTFILE;
class KIVPrefs;
class KIVImageInfoRec;
class IPTCRec;

// The result codes and the edits of a segment rewrite, which the image library
// uses too.
#include "KIV/Formats/KIVExifEdits.h"

// Puts the record's GPS sub-record (latitude, longitude and, when it has one,
// altitude) into the file. True when the file's EXIF now holds them; the record is
// then read again from the file, and GPS properties the file's XMP has are set to
// what was asked, the others left as they were (kEXIFUpdateXMPLeft when that was not
// possible). What is not asked stays as the file has it. False, with the file
// untouched, without a record, local part or GPS sub-record, when the file's XMP
// packet or sidecar does not parse (kEXIFUpdateXMPUnparsable: the old position would
// stay beside the new), when the folder may not be changed (a camera card), when a
// file that is not a JPEG lacks the entries, or when the write failed (the file keeps
// its old values). *status, when given, gets 0 or one of the codes above; after
// kEXIFUpdateSyncFailed the file holds the new values but they may not be on disk.
bool UpdateGPSInExif(KIVPrefs* prefs, KIVImageInfoRec* record, int* status = nullptr);
// The same, and with `withTime` the sub-record's GPS date and time, with `withSpeed`
// its speed and unit, too. A JPEG then takes the segment rewrite (entries it lacks
// are added); other files get the position in place only.
bool UpdateGPSInExif(KIVPrefs* prefs, KIVImageInfoRec* record, bool withTime, bool withSpeed, int* status = nullptr);

// The GPS properties the file's XMP (and sidecar) already hold set to the record's
// GPS sub-record (what it holds; the packets' other GPS properties stay), each packet
// in its own place and size. 0, kEXIFUpdateXMPLeft or kEXIFUpdateSyncFailed.
int UpdateGPSInXMP(KIVPrefs* prefs, KIVImageInfoRec* record);

// Makes IFD0's Copyright, Artist and ImageDescription of a JPEG match the IPTC
// copyright notice, by-line and caption (an empty IPTC text removes the entry, unless
// the entry is blank already). 0 when done or nothing to do, else one of
// the codes above.
int EXIFSyncIFD0TextsWithIPTC(KIVPrefs* prefs, KIVImageInfoRec* record, IPTCRec* iptc);

// Writes exactly `count` bytes at the absolute offset: the text cut to count - 1
// bytes, then zero bytes up to `count`. 0 or 5.
int EXIFWriteTextPadded(const std::string& text, VTFILE* file, uint32_t count, uint64_t offset);


// Rewrites the JPEG's APP1 "Exif" segment (at the record's exifSegmentOffset) with the
// edits: the new IFD0 and GPS directory and their values are appended to the TIFF
// block, so every offset already in it (thumbnail, maker note, Exif IFD) stays valid.
// The file is replaced in one step by the JPEG module (KIVJPEGReplaceExifSegment).
// 0, 5 when the segment cannot be read or parsed, would exceed 64 KiB, or the file
// could not be replaced, 6, 7, 9.
int EXIFRewriteJPEGExifSegment(KIVImageInfoRec* record, const EXIFSegmentEdits& edits);

// The same rewrite of a bare TIFF block (a PNG's eXIf chunk), which has no 64 KiB
// bound: `out` is the new block. 0, 5 when it does not parse or a value past its end
// leaves no room, 7.
int EXIFRewriteTIFFBlock(const std::string& tiff, const EXIFSegmentEdits& edits, std::string& out);

// The whole APP1 "Exif" segment `segment` with the IFD0 texts that `texts` sets
// (setCopyright, setArtist, setDescription) brought in line with them, as
// EXIFSyncIFD0TextsWithIPTC does; the other texts and entries the segment lacks
// stay. Nothing is written: `out` is the new segment, equal to `segment` when nothing
// changes, the same size when every text fits its entry, else with a new IFD0
// appended. `applied`, when given, says which texts changed and to what (empty:
// removed). 0, 5 not an EXIF segment or above 64 KiB, 7, 8195.
int EXIFSyncTextsInSegment(const std::string& segment, const EXIFSegmentEdits& texts, std::string& out,
                           EXIFSegmentEdits* applied = nullptr);

// Takes IFD0's ImageDescription (270) and/or Artist (315) entries out of an Exif
// segment's TIFF block (`tiff`, `n` bytes) where they stand: the later entries and
// the next-IFD link move up, the freed entry and out-of-line texts become zeros,
// and nothing else moves, so every offset in the block stays true. False when the
// block's IFD0 cannot be read (nothing changed).
bool EXIFRemoveIFD0Texts(uint8_t* tiff, uint64_t n, bool description, bool artist);
