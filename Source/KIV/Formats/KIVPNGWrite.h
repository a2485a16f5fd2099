// Writing the program's metadata into PNG files: the image-preferences chunk, the
// IPTC chunk and the XMP chunk, and copies that carry fresh metadata chunks. Every
// rewrite of an existing file goes through FILEReplaceDataInFile, so the path holds
// the whole old file or the whole new one; image chunks are copied byte for byte.
// A write does not update the record's chunk places: read the image info again
// before another write to the same file.
//
// No state. Any thread, one record per caller; the caller holds the image load gate
// exclusively while a file is rewritten.
#pragma once

#include <cstdint>
#include <string>

class KIVPrefs;
class KIVImageInfoRec;
class IPTCRec;
struct KIVPNGRawProfile;
struct EXIFSegmentEdits;
struct KIVGPSInfo;

// The fixed 12 bytes of the IEND chunk.
extern const uint8_t kKIVPNGIENDChunk[12];

// A whole chunk (length, type, data, CRC-32 of type and data) of the given type.
std::string KIVPNGBuildChunk(const char* type, const std::string& data);
// iTXt "XML:com.vantrell.xip" holding the IMAGEPREFS text uncompressed.
std::string KIVPNGBuildXIPChunk(const std::string& xml);
// iTXt "XML:com.adobe.xmp" holding the packet uncompressed.
std::string KIVPNGBuildXMPChunk(const uint8_t* packet, uint32_t length);
// zTXt "Raw profile type iptc": the IIM bytes as a raw-profile hex text, deflated
// (the form other programs read and write). False when zlib fails.
bool KIVPNGBuildIPTCChunk(const uint8_t* iim, uint32_t length, std::string& out);
// The chunk of a raw profile read from the file, holding `payload` instead, stored
// as the profile was (chunk type, keyword, name, compression, hex or plain bytes).
// False when zlib fails or the chunk type is not a text chunk.
bool KIVPNGBuildRawProfileChunk(const KIVPNGRawProfile& profile, const std::string& payload, std::string& out);
// The same, compressed (where the profile is) at a level that gives a chunk of
// `size` bytes when one does, so that a rewrite can keep the file's layout.
bool KIVPNGBuildRawProfileChunkOfSize(const KIVPNGRawProfile& profile, const std::string& payload, uint64_t size,
                                      std::string& out);

// Writes the prefs chunk: over an earlier one of the same size, else just before
// "IEND". Keeps the file's dates and mode. 0, also when the file may not be changed,
// the XML cannot be made, the file cannot be opened or has no "IEND"; 1 without local
// part; 6 cannot be made writable; 5 or a file-rewrite code when writing fails.
int KIVPNGSaveImagePrefs(KIVPrefs* prefs, KIVImageInfoRec* rec);
// KIVPNGWriteMetadata with the record and no packet; the XMP arguments are not used.
int KIVPNGUpdateIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* iptc, const uint8_t* xmp, uint32_t xmpLength);
// Not supported: 1.
int KIVPNGUndoSaveIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, bool flag);
// Rebuilds the XMP packet from the image-info record and writes that chunk alone.
// 0; 1; 7; 10 when the packet cannot be rebuilt; the read and write codes.
int KIVPNGUpdateXMP(KIVPrefs* prefs, KIVImageInfoRec* rec, const uint8_t* xmp, uint32_t xmpLength);
// The GPS properties `asked` holds into the file's XMP chunk (the packet's other
// properties stay; a chunk of them alone where the file has none), nothing else of
// the file: its IIM and other chunks stay as they are. 0, also when the packet holds
// them already; 1; 7; 10 when the packet does not parse (nothing is written); the
// read and write codes.
int KIVPNGWriteGPSXMP(KIVPrefs* prefs, KIVImageInfoRec* rec, const KIVGPSInfo& asked);
// Copies or moves the file; with `applyIPTC` the copy gets the record's IPTC and XMP
// chunks, and it always gets a prefs chunk when it is rebuilt. An existing
// destination is replaced whole or left alone; on failure the source is kept and no
// partial copy is left. 0; 1; 5; 7; the IIM and file-copy codes.
int KIVPNGCopyFile(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* destinationPath, bool applyIPTC, IPTCRec* iptc,
                   bool move);
// Writes the record into the file's IIM and XMP (the packet given, else the file's
// own, merged with the record). The record's raw profile (the "iptc" one, else a
// Photoshop block's IPTC resource) takes only the fields the record changes against
// the file's as read, in the form and place it had; any other IIM block takes the
// same changes; the XMP chunk is replaced where it stands. A file without them gets
// new chunks before "IEND" (IIM only when the record holds fields). Keeps the
// creation date and mode. 0; 1 without local part or record; 6; 7; 5 also when an
// "iptc" profile cannot be read (nothing is written then), a file-rewrite code, the
// IIM packing code, or the error of reading the file's XMP packet (whose chunk then
// stays as it is while the IIM is written).
int KIVPNGWriteMetadata(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* iptc, const uint8_t* packet,
                        uint32_t packetLength);
// Writes the edits (the GPS position) into the TIFF block of every eXIf chunk, where
// readers take EXIF from, each chunk replaced where it stands in one rewrite of the
// file; `wrote` says whether it changed the file. 0 also when the file has none; 1;
// 6; 7; 5 when a chunk cannot be read or its block parsed (nothing is written then),
// or a file-rewrite code.
int KIVPNGWriteEXIF(KIVImageInfoRec* rec, const EXIFSegmentEdits& edits, bool* wrote = nullptr);
