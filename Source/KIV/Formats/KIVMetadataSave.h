// Writing an IPTCRec back to an image: into the file through its format module's
// UpdateIPTC/UpdateXMP procedures, into its XMP sidecar, or both, by the module's
// metadata mode and the user's IPTC/XMP settings; the undo of a save into a raw file;
// and the questions asked before saving. A sidecar is rewritten through a work file
// and a rename, so it always holds either its old or its whole new packet.
//
// Threads: any thread; the record and its file must be the caller's alone for the
// call. The writes hold the image-load gate exclusively, keeping bitmap loads out.
#pragma once

#include <cstdint>
#include <string>

class IPTCRec;
class KIVImageInfoRec;
class KIVPrefs;

// Saves `iptc` for the record, or for a record made from `path` for the call and
// released afterwards. `savePrefs` also writes the image prefs; `keepPrefs` reads the
// image info again first while keeping the prefs the record holds. In a folder that
// may not be changed, only the record's cached `iptc` takes the new values (0).
// 0; 1 null arguments, unknown type or missing procedure; the module's file-update
// code (it wins over that of the re-read that follows); the re-read's; 10 when the
// existing sidecar does not parse (left unchanged) and nothing else failed; 5 when a
// sidecar that was the save's only destination could not be written; 8 exception.
int DoSaveIPTC(KIVImageInfoRec* rec, KIVPrefs* prefs, const char* path, IPTCRec* iptc, bool savePrefs,
               bool keepPrefs);
// Before a save: an XMP packet the save would build on, the file's own where the file
// is written or the sidecar where there is one, that does not parse. DoSaveIPTC writes
// the rest and keeps such a packet as it was, so the user's commands refuse the whole
// save instead. 0 when each such packet parses or there is none; 10 with `what` naming
// the packet ("its XMP packet" or "its XMP sidecar NAME"); 1 null argument or unknown
// type; the deep read's or module's code; 8 exception.
int KIVCheckXMPBeforeSave(KIVPrefs* prefs, KIVImageInfoRec* rec, std::string* what);
// DoSaveIPTC with no path: what the rest of the program calls.
int KIVSaveIPTCForImage(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* iptc, bool savePrefs, bool keepPrefs);

// Undoes a save into a camera raw file (metadata mode 2; other modes: 0, nothing
// done). With `updateSidecar` the sidecar is first brought in line with the metadata
// loaded afresh. The module's undo code; 1 null record, unknown type or no procedure;
// 8 exception.
int KIVUndoSaveIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, bool updateSidecar);

// Writes the record's own settings (crop, GPS, EXIF and raw values) as XMP, into the
// file and/or its sidecar by metadata mode. Codes as DoSaveIPTC.
int KIVSaveXMP(KIVPrefs* prefs, KIVImageInfoRec* rec);

// Whether IPTC can be saved for this image at all. 0; 1 null argument, unknown type
// or missing procedure; the deep read's or module's code; 8 exception.
int KIVCanUpdateIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* out);
// Whether saving would change the image file itself, not only a sidecar. 0; 1 null
// argument or unknown type; the read's or module's code; 0 after an exception, with
// `out` as it stood.
int KIVWillUpdateIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* out);

// Writes the packet as the whole sidecar at `path` (created when missing) through a
// work file and a rename. 0, or 5 with the old sidecar (or no file) left in place.
int KIVWriteXMPSidecar(const std::string& path, const uint8_t* data, uint32_t length);
