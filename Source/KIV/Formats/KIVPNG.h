// The PNG format module: the header and pixels through libpng, the metadata chunks
// (image preferences, IPTC, XMP) through its own bounded chunk scan.
// KIVPNGPluginInit (KIVPlugin.h) registers it; the writers are in KIVPNGWrite.h.
//
// Per-file values live in the record's local part: the IPTC chunk in
// `iptcDataOffset`/`iptcDataLength` (offset of the chunk's length field, data length
// N), the XMP chunk in `xmpPacketOffset`/`xmpPacketLength` (the iTXt one, else an
// XMP raw profile), the read-failed flags in
// `iptcUnreadable`/`xmpUnreadable`, so the shared HaveIPTC procedure answers for it.
// The chunk the EXIF is read from (an eXIf chunk, else a "Raw profile type exif" or
// "APP1" text chunk) is in `exifBlockOffset`/`exifBlockLength` the same way; only the
// EXIF's values reach the record, never places of them, since no place inside such a
// chunk may be written in place (its CRC, its compression). A thumbnail that lies in
// the file as it is (an eXIf chunk) has its file place; one of a decoded profile has
// offset 0 and its length, which no shared loader takes for a place.
//
// No state of its own. Any thread, one record per caller at a time; a decode holds
// KIVDecodeLock from start to end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class KIVPrefs;
class KIVImageInfoRec;
class KIVBitmapBase;
class VTFILE;
class IPTCRec;

inline constexpr uint8_t kKIVPNGSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
inline constexpr char kKIVPNGPrefsKeyword[] = "XML:com.vantrell.xip";
inline constexpr char kKIVPNGXMPKeyword[] = "XML:com.adobe.xmp";
inline constexpr char kKIVPNGIPTCKeyword[] = "Raw profile type iptc";
// Photoshop image resources as a raw profile; its IPTC resource is read when the file
// has no "iptc" profile.
inline constexpr char kKIVPNGResourcesKeyword[] = "Raw profile type 8bim";
// The PNG standard's limit of a chunk's data length.
inline constexpr uint32_t kKIVPNGMaxChunkLength = 0x7FFFFFFFu;

// One chunk as the scan meets it: where its length field is, its data length, type.
struct KIVPNGChunk {
  uint64_t offset = 0;
  uint32_t length = 0;
  char type[5] = {};
  // Bytes the whole chunk takes (length, type, data, CRC).
  uint64_t Size() const { return uint64_t(length) + 12; }
  bool Is(const char* t) const;
};

// Reads the 8-byte chunk header at `offset`. 0; 5 when it cannot be read, its length
// is over the standard's limit, or the chunk reaches past `fileSize`.
int KIVPNGReadChunkHeader(VTFILE* file, uint64_t offset, uint64_t fileSize, KIVPNGChunk* chunk);
// The chunk's data bytes (bounded by the header check above). False when unreadable.
bool KIVPNGReadChunkData(VTFILE* file, const KIVPNGChunk& chunk, std::string& out);
// The file's size through its handle; false when it cannot be found.
bool KIVPNGFileSize(VTFILE* file, uint64_t* size);
// True when the data starts with the keyword's characters.
bool KIVPNGStartsWith(const std::string& data, const char* keyword);

// Inflates a zlib stream, at most 10 times its own size. 0 with a malloc'ed buffer
// (owned by the caller); 0 without output when the input ends before the stream
// does; 1 null argument; 7 no memory, a bigger expansion or any zlib error.
int KIVPNGInflate(const uint8_t* input, uint32_t length, uint8_t** out, uint32_t* outLength);
// The text of iTXt data: the keyword, flag, method, language and translated keyword
// skipped, inflated when the flag is set. 0; 10 flag set with a method other than 0;
// 5 a compressed text that ends early; the codes of KIVPNGInflate.
int KIVPNGExtractITXtText(const std::string& data, std::string& text);

// A "Raw profile type ..." text chunk as other programs write it (tEXt, zTXt or iTXt
// holding "\n<name>\n<length>\n<hex lines>"), or the program's older zTXt of IIM bytes
// deflated as they are: how it is stored, so that it can be written back the same way.
struct KIVPNGRawProfile {
  std::string type;         // chunk type: "tEXt", "zTXt" or "iTXt"
  std::string keyword;      // the chunk's keyword
  std::string name;         // the profile name in the text ("iptc", "8bim")
  bool compressed = false;  // the text is deflated (always for zTXt)
  bool hex = true;          // false: the older form of plain IIM bytes
  std::string payload;      // the profile's bytes: IIM datasets or Photoshop resources
};
// Decodes the raw profile of a text chunk whose data is `data`. 0; 5 not a raw
// profile or its text is damaged; 10 an iTXt method other than 0; the inflate codes.
int KIVPNGDecodeRawProfile(const KIVPNGChunk& chunk, const std::string& data, KIVPNGRawProfile& out);
// The IIM datasets a profile holds (its own bytes, or the IPTC resource of a
// Photoshop block); false when it holds none.
bool KIVPNGRawProfileIIM(const KIVPNGRawProfile& profile, std::string& iim);

// The keywords of the raw profiles that hold EXIF: "exif", and "APP1" when its bytes
// start with "Exif" (the XMP of an APP1 profile is not EXIF).
inline constexpr char kKIVPNGEXIFKeyword[] = "Raw profile type exif";
inline constexpr char kKIVPNGAPP1Keyword[] = "Raw profile type APP1";
// The TIFF block of a chunk that holds EXIF: an eXIf chunk's data, or the profile of a
// raw-profile text chunk of the keywords above, either without an "Exif\0\0" header in
// front. The profile's hex is taken whole whatever its length line claims. 0; 5 not
// such a chunk, hex with other characters among it, or no TIFF header; 10; the
// inflate codes.
int KIVPNGChunkEXIF(const KIVPNGChunk& chunk, const std::string& data, std::string& tiff);
// The keyword of the raw profile of an XMP packet; an "APP1" profile holds one after
// the XMP namespace of a JPEG segment.
inline constexpr char kKIVPNGXMPProfileKeyword[] = "Raw profile type xmp";
// The XMP packet of a raw-profile text chunk of those keywords, read as above. 0; 5
// not such a chunk, damaged hex or no packet in it; 10; the inflate codes.
int KIVPNGChunkRawXMP(const KIVPNGChunk& chunk, const std::string& data, std::string& packet);
// Reads the EXIF of the chunk the record's scan noted (see above) into the record's
// values: camera, exposure, dates, GPS, orientation, the thumbnail's size and place.
// 0, also when the file has no EXIF chunk; 1 without local part; 5 when the chunk
// cannot be read or holds no TIFF block (the record keeps what it had).
int KIVPNGReadEXIF(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file);

// Accepts the PNG signature. 1 null arguments; 5 the first 8 bytes are unreadable.
int KIVPNGProbeFile(KIVPrefs* prefs, VTFILE* file, const char* path, bool* accepts);
// Size, colour flag, profile, crops and the chunk places (or through `file`, whose
// position is kept). 0; 1 without local part; 5 unopenable, not PNG, a libpng error,
// or a chunk list that ends before "IEND" (the size is already filled then).
int KIVPNGGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file);
// The whole image at its own size.
int KIVPNGLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool flag);
// The image fitted to `targetSize` (longer side), or at its own size for 0. Alpha is
// composited over a grey checkerboard. 0; 1 no record or bitmap; 5 any failure.
int KIVPNGLoadImageScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize,
                          bool flag);
// The embedded profile, calloc'ed (the caller frees it). 0; 1 null argument or no
// "iCCP" chunk; 5 any failure.
int KIVPNGLoadICCProfile(KIVPrefs* prefs, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE* file);
// Unpacks the IPTC chunk (the "iptc" raw profile, else the IPTC resource of the
// "8bim" one) into *iptc (made when null). 0, also when an earlier read failed; 1 null
// argument; 5 no IPTC chunk, or a profile that cannot be decoded; the codes of
// KIVPNGDecodeRawProfile and of the IIM unpacking. A failure marks the block unusable.
int KIVPNGLoadIPTCBlock(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec** iptc, VTFILE* file);
// The IIM bytes that chunk's profile holds; empty when there is none. 0 or a code as above.
int KIVPNGReadIIMBytes(KIVImageInfoRec* rec, std::string& out, VTFILE* file);
// The XMP packet, malloc'ed (the caller frees it); outputs untouched unless 0 with
// data. 0, also when an earlier read failed; 1; 5; 7; 10 as KIVPNGExtractITXtText.
// A failure marks the block unusable.
int KIVPNGLoadXMPPacket(KIVPrefs* prefs, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE* file);
