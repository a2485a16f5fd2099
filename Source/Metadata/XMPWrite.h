// Writing an IPTC record into XMP: filling a tree from the record, updating an
// existing packet so that the program's own properties are replaced and every
// foreign one survives, and packets padded to an exact size for in-place rewrites.
//
// Threads: any thread. Each call works on a tree and a record the caller owns for
// the duration of the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Metadata/IPTCRec.h"

class KIVImageInfoRec;
class KIVPrefs;
class XMPMeta;

namespace IPTC_XMP_Utils {

// The record (and the image info's marks and GPS, when given) as wrapper-less
// compact XMP text. onlyFlagged writes only flagged fields (flagged empty ones as
// empty values); withStationery adds the pad's settings. False (logged) on failure.
bool BuildIPTCRecordAsXMP(const KIVPrefs* prefs, KIVImageInfoRec* info, const IPTCRec* rec, std::string& out,
                          bool onlyFlagged, bool withStationery);
// Fills the tree from the record. False when tree or record is null, or after a
// logged failure outside the per-field guards.
bool BuildMetaXMPWithIPTC(const KIVPrefs* prefs, XMPMeta* tree, KIVImageInfoRec* info, const IPTCRec* rec,
                          bool onlyFlagged, bool withStationery);

// Rewrites an existing packet with the record: only the properties whose values
// the record changes (against the image info's cached record, else the packet's
// own reading) are replaced; every other property stays. The marks and the
// program's namespace are compared with the packet itself. *packet is a malloc'ed
// block: on success it is freed and replaced and *length set; on failure before
// serialising (also a packet that does not parse) both are unchanged; an empty
// result gives false with *packet null and *length 0.
bool XMPUpdateIPTC(const KIVPrefs* prefs, uint8_t** packet, uint32_t* length, KIVImageInfoRec* info,
                   const IPTCRec* rec, bool usePadding, uint32_t paddedSize, bool clearCameraRaw, bool dropCrop);
// The same, but every property the packet does not hold as the record has it is
// written: for a packet meant to carry the whole record (a first sidecar, a backup).
bool XMPSyncIPTCIntoPacket(const KIVPrefs* prefs, uint8_t** packet, uint32_t* length, KIVImageInfoRec* info,
                           const IPTCRec* rec);

// A move of the packet's dates, each from its own value (capture-time adjustment):
// the XMP copies of the EXIF dates (exif:DateTimeOriginal, xmp:CreateDate and
// xmp:ModifyDate, which also stand for exif:DateTimeDigitized and tiff:DateTime)
// and, with creationDate, photoshop:DateCreated. While a ScopedXMPDateShift lives on a thread, the updaters
// above move those dates there instead of writing the record's date created into
// them (which would give them all one value), and write none the packet lacks. The
// IIM block is kept as the file has it unless iimDate: its own date created moved.
struct XMPDateShift {
  int64_t seconds = 0;
  bool creationDate = false;
  bool iimDate = false;
};
class ScopedXMPDateShift {
 public:
  explicit ScopedXMPDateShift(const XMPDateShift& shift);
  ~ScopedXMPDateShift();
  ScopedXMPDateShift(const ScopedXMPDateShift&) = delete;
  ScopedXMPDateShift& operator=(const ScopedXMPDateShift&) = delete;

 private:
  const XMPDateShift* mOuter;
  XMPDateShift mShift;
};
// The shift in force on this thread, or null.
const XMPDateShift* ActiveXMPDateShift();
// The dates of the tree that the shift moves; moved in place when `apply`.
int ShiftXMPTreeDates(XMPMeta& tree, const XMPDateShift& shift, bool apply);
// The same count for a packet; 0 for one that is empty or does not parse.
int CountXMPDatesToShift(const uint8_t* packet, uint32_t length, const XMPDateShift& shift);

// True when the packet parses (or is empty): XMPUpdateIPTC refuses one that does
// not, so that a caller can keep it byte for byte.
bool XMPPacketParses(const uint8_t* packet, uint32_t length);

// A complete packet of exactly `size` bytes in `buffer` (header, text, blank
// padding with a line feed every 100 bytes, trailer). False, buffer untouched, when
// info, record or buffer is null or the text does not fit.
bool BuildPaddedXMPPacket(const KIVPrefs* prefs, KIVImageInfoRec* info, const IPTCRec* rec, char* buffer,
                          size_t size);

// The field writers. Each guards itself (a failure is logged and skipped). `name`
// is the property name without prefix.
void AddFieldToXMP(const IPTCRec* rec, IPTCFieldID field, uint8_t item, bool onlyFlagged, XMPMeta* tree,
                   const char* ns, const char* name);
void AddFieldToXMPAltDefault(const IPTCRec* rec, IPTCFieldID field, bool onlyFlagged, XMPMeta* tree, const char* ns,
                             const char* name);
void AddFieldToXMPSingleSeq(const IPTCRec* rec, IPTCFieldID field, bool onlyFlagged, XMPMeta* tree, const char* ns,
                            const char* name);
void AddStructFieldToXMP(const IPTCRec* rec, IPTCFieldID field, bool onlyFlagged, XMPMeta* tree, const char* ns,
                         const char* structName, const char* fieldNS, const char* fieldName);
void AddBagArrayToXMP(const IPTCRec* rec, IPTCFieldID field, bool onlyFlagged, XMPMeta* tree, const char* ns,
                      const char* name);
void AddKeywordsAsBagArrayToXMP(const IPTCRec* rec, IPTCFieldID field, bool onlyFlagged, bool hierarchicalOnly,
                                bool flatOnly, XMPMeta* tree, const char* ns, const char* name);
void AddLocationCreatedToXMP(XMPMeta* tree, const IPTCRec* rec, bool onlyFlagged);
void AddImageSupplierToXMP(XMPMeta* tree, const IPTCRec* rec, bool onlyFlagged);
void AddMaxImageDimensionsToXMP(XMPMeta* tree, const IPTCRec* rec, bool onlyFlagged);
void AddLocationsShownToXMP(XMPMeta* tree, const IPTCRec* rec, bool onlyFlagged);
void AddImageCreatorsToXMP(XMPMeta* tree, const IPTCRec* rec, bool onlyFlagged);
void AddCopyrightOwnersToXMP(XMPMeta* tree, const IPTCRec* rec, bool onlyFlagged);
void AddImageRegistryToXMP(XMPMeta* tree, const IPTCRec* rec, bool onlyFlagged);
void AddArtworkOrObjectToXMP(XMPMeta* tree, const IPTCRec* rec, bool onlyFlagged);

}  // namespace IPTC_XMP_Utils

// Entries for the image library.
bool IPTCBuildRecordXMPText(const KIVPrefs* prefs, const IPTCRec* rec, std::string& out);
bool IPTCBuildPaddedXMPPacket(const KIVPrefs* prefs, KIVImageInfoRec* info, const IPTCRec* rec, char* buffer,
                              size_t size);
bool XMPUpdateIPTC(const KIVPrefs* prefs, uint8_t** packet, uint32_t* length, KIVImageInfoRec* info,
                   const IPTCRec* rec, bool usePadding, uint32_t paddedSize, bool clearCameraRaw, bool dropCrop);
bool XMPSyncIPTCIntoPacket(const KIVPrefs* prefs, uint8_t** packet, uint32_t* length, KIVImageInfoRec* info,
                           const IPTCRec* rec);
bool XMPUpdateXMP(uint8_t** packet, uint32_t* length, KIVImageInfoRec* info, bool usePadding, bool clearCameraRaw,
                  bool clearExif);
