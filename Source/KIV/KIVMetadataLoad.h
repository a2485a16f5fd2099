// Reading one image's IPTC metadata into an IPTCRec from the places it may live: the
// IIM block and the XMP packet inside the file, the XMP sidecar beside it and a
// classic Mac resource fork. The format module's metadata mode and the user's
// IPTC/XMP read order decide which places are read, in which order and how they are
// merged; a damaged place is skipped in favour of the next.
//
// Threads: any thread, on a record the caller holds. No lock of its own; the cached
// `iptc` and the unreadable flags are plain fields of the record.
#pragma once

#include <cstdint>
#include <string>

#include "Foundation/VTDateTime.h"
#include "Metadata/IIMBinary.h"

class DirCache;
class IPTCRec;
class KIVImageInfoRec;
class KIVLocalImageInfoRec;
class KIVPrefs;
class VTFILE;

// Fills `out` (cleared first) with the image's metadata; the record's cached `iptc`
// when it has one. With `reloadInfo` the image info is read deeply first. `file`, when
// given, is read instead of opening the image again and has its position put back.
// 0; 1 null argument, unknown type or missing module procedure; 5, 7, 10 or a
// module's code of the last source that failed (also when a later one filled `out`);
// 8 exception.
int KIVLoadIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* out, bool reloadInfo, VTFILE* file);
// KIVLoadIPTC with no open file.
int KIVLoadIPTCForImage(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* out, bool reloadInfo);
// The file's own IIM block alone into `out` (cleared first): no XMP, no EXIF date
// standing in, so its date created is set only where the block holds one. *present
// false (and 0) when the file has no block. 0; 1 null argument or unknown type; the
// module's code; 8 exception.
int KIVLoadFileIIM(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* out, bool* present);

// Caches the image's metadata in the record's `iptc` when it holds none yet (a failed
// load leaves it null). True when the caller should go on to read the per-image
// preferences from it: also after a failed load, false only for a null record or one
// that already had its `iptc`. Called by the image-info read with its file open.
bool PreloadIPTC(KIVImageInfoRec* rec, KIVPrefs* prefs, VTFILE* file);

// Whether the image has IPTC metadata (with `iimOnly`, an IIM block in the file or
// its resource fork). 0; 1 null argument, unknown type or a failed shallow read; the
// deep read's or module's code; 8 exception.
int KIVHaveIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, bool iimOnly, bool* out);

// True when the resource fork's IIM block was read into `out`.
bool LoadIPTCFromResource(KIVImageInfoRec* rec, KIVPrefs* prefs, IPTCRec* out);
// The bytes of the resource ANPA 10000 of the image's resource fork, in a block the
// caller frees (free), or null with 0 when there is none. 1 null argument; 5 read
// failure; 7 memory; 10 a fork that cannot be parsed. Once the fork was read without
// finding the block, the record's resource-fork size becomes 0 so it is not read again.
int KIVReadResourceIPTC(KIVLocalImageInfoRec* rec, uint8_t** data, uint32_t* length);
// The parser behind KIVReadResourceIPTC, on the whole fork in memory: 0 with the
// block (malloc'ed) or with null when there is none; 10 malformed; 7 memory.
int KIVParseResourceForkIPTC(const uint8_t* fork, uint64_t size, uint8_t** data, uint32_t* length);

// The IIM coding of `prefs` (the defaults when null) for the file of `rec`: its own
// XMP packet, read through its module when unmarked IIM text asks for it, is the
// twin that tells that text's encoding. `prefs`, `rec` and `file` must outlive the
// coding's use; with `readNow` the packet is read at once and kept in the coding (for
// a writer, which goes on to change the file).
IPTCCodingPrefs KIVIIMCodingForImage(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file, bool readNow = false);

// Reads one XMP packet (the sidecar at `sidecarPath`, or the file's own through the
// module) into `out`, or with `mergeOnly` only its XMP-only fields. 0 also when there
// is no packet; 1 null argument, unknown type or missing procedure; 5 sidecar
// unreadable, empty or absent; 7 memory; 10 a packet that does not parse (`out`
// unchanged); 8 exception.
int LoadXMPMetadataForIPTC(KIVImageInfoRec* rec, KIVPrefs* prefs, const char* sidecarPath, IPTCRec* out,
                           bool mergeOnly, VTFILE* file);
// The whole file at `path` (else with its extension in lower, then upper case) in a
// malloc'ed block the caller frees. 0; 1 cannot open; 5 absent, empty, 4 GiB or more,
// or unreadable; 7 memory.
int LoadXMPFile(const char* path, uint8_t** data, uint32_t* length);

// The path of the image's XMP sidecar, whether or not it exists yet: an attached
// ".xmp" that exists, else an existing companion named base + ".XMP" in either case,
// else base + ".XMP" (".xmp" when UseUppercaseExtensions is off). Empty for null.
std::string KIVGetXMPSidecarPath(KIVImageInfoRec* rec, DirCache* cache);

// Fills an empty file slot: the caller's file (its position saved in *savedPosition,
// rewound; answers true) or the image opened for reading (false; the slot stays null
// when it cannot be opened). A filled slot is left alone (false).
bool KIVOpenImageFileForIPTC(VTFILE* given, VTFILE** slot, KIVImageInfoRec* rec, int64_t* savedPosition);

// The date the dialogs show: the record's capture date, replaced by the IPTC date
// created when that is a valid date. 0 always.
int KIVGetImageDateTime(KIVImageInfoRec* rec, const IPTCRec* iptc, VTDateTime* out);
