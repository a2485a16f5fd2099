// Reading an XMP packet into an IPTC record (and the image settings into an image
// info): the field map's sources, fallbacks and value rules.
//
// Threads: any thread. Each call makes its own tree; the record and image info
// belong to the caller for the duration of the call.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Metadata/IPTCRec.h"

class KIVImageInfoRec;
class XMPMeta;

namespace IPTC_XMP_Utils {

// Parses the packet (malformed UTF-8 first turned into "?") and fills the record
// and/or the image info. setFlags marks every field found in the record's apply
// flags (and skips the colour-class, rating, tag, label and urgency rules);
// readStationery also reads the pad's settings. False when text is null, both
// targets are null, or parsing fails (what was stored stays).
bool LoadXMPMetadata(const char* text, size_t length, KIVImageInfoRec* info, bool setFlags, bool readStationery,
                     IPTCRec* rec);
// The record part of LoadXMPMetadata on a parsed tree. False when tree or record is
// null, or after a logged failure outside the per-field guards.
bool ReadIPTCFromXMPTree(const XMPMeta* tree, bool setFlags, bool readStationery, IPTCRec* rec);
// The rating an `xmp:Rating` text gives: the property is a Real, so "3", "3.0" and
// "-1" (rejected) all read, as any whole number from -1 to 5 does; false for
// anything else (a fraction, another number, no number).
// A finite number in C-locale form that fills the text (blanks around it allowed).
bool XMPParseReal(const std::string& text, double* value, std::chars_format format = std::chars_format::general);
bool XMPParseRating(const std::string& text, int* rating);
// True when the simple property exists with a non-empty text (copied to `text`).
bool PropertyExistsInXMP(const XMPMeta* tree, const char* ns, const char* name, std::string* text);

// The field readers. Each catches and logs its own failures and leaves the record
// as it was at that point; `name` is the property name without prefix.
void CopyXMPFieldToIPTCRecord(const XMPMeta* tree, const char* ns, const char* name, IPTCRec* rec, IPTCFieldID field,
                              bool setFlags);
void CopyXMPAltDefaultFieldToIPTCRecord(const XMPMeta* tree, const char* ns, const char* name, IPTCRec* rec,
                                        IPTCFieldID field, bool setFlags);
void CopyXMPSuppCatFieldToIPTCRecord(const XMPMeta* tree, IPTCRec* rec, int n, bool setFlags);
void CopyXMPBagArrayToIPTCRecord(const XMPMeta* tree, const char* ns, const char* name, IPTCRec* rec,
                                 IPTCFieldID field, bool setFlags);
void CopyXMPStructFieldToIPTCRecord(const XMPMeta* tree, const char* ns, const char* structName, const char* fieldNS,
                                    const char* fieldName, IPTCRec* rec, IPTCFieldID field, bool setFlags);
// The text of a simple property for the caller's converter; the record is only
// flagged.
bool CopyXMPFieldToIPTCRecordReady(const XMPMeta* tree, const char* ns, const char* name, IPTCRec* rec,
                                   IPTCFieldID field, bool setFlags, std::string* text);
void CopyXMPLocationCreatedToIPTCRecord(const XMPMeta* tree, IPTCRec* rec, bool setFlags);
void CopyXMPLocationsShownToIPTCRecord(const XMPMeta* tree, IPTCRec* rec, bool setFlags);
void CopyXMPImageCreatorsToIPTCRecord(const XMPMeta* tree, IPTCRec* rec, bool setFlags);
void CopyXMPCopyrightOwnersToIPTCRecord(const XMPMeta* tree, IPTCRec* rec, bool setFlags);
void CopyXMPImageRegistryToIPTCRecord(const XMPMeta* tree, IPTCRec* rec, bool setFlags);
void CopyXMPArtworkOrObjectToIPTCRecord(const XMPMeta* tree, IPTCRec* rec, bool setFlags);
void CopyXMPImageSupplierToIPTCRecord(const XMPMeta* tree, IPTCRec* rec, bool setFlags);
void CopyXMPLicensorsToIPTCRecord(const XMPMeta* tree, IPTCRec* rec);
void CopyXMPMaxImageDimensionsToIPTCRecord(const XMPMeta* tree, IPTCRec* rec, bool setFlags);

}  // namespace IPTC_XMP_Utils
