// The news agency's custom fields in XMP: one Bag per field name directly under the
// agency's namespace, each item "identifier|value".
//
// Threads: any thread, on a tree and a record the caller owns.
#pragma once

#include <string>

#include "Metadata/IPTCRec.h"

class XMPMeta;

namespace IPTC_XMP_Utils {

// True when `name` is an XML NCName, so that prefix + ":" + name addresses exactly
// one top-level property (no "/", "[", "?", "@" or ":").
bool IsValidQWFieldName(const std::string& name);

// Appends every custom field of the record to the Bag of its name. In update mode
// (onlyFlagged) nothing is written unless the record's custom-field switch is set.
// Names that are not NCNames are logged and skipped. `prefix` is the toolkit's
// prefix of the agency namespace. A toolkit failure ends the write (logged), leaving
// what was appended.
void AddQWCustomBagsToXMP(const IPTCRec* rec, bool onlyFlagged, XMPMeta* tree, const std::string& prefix);
// Merges the Bags of the agency namespace into the record's list (entries already
// there are skipped); with setFlags the record's custom-field switch is set. On a
// failure (logged) the record's list stays as it was.
void CopyXMPQWCustomToIPTCRecord(const XMPMeta* tree, IPTCRec* rec, bool setFlags, const std::string& prefix);
// Deletes every top-level property of the agency namespace.
void DeleteQWCustomBagsFromXMP(XMPMeta* tree);

}  // namespace IPTC_XMP_Utils
