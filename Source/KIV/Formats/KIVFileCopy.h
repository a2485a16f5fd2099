// Copying or moving an image file as one unit with its companion files, the IPTC/XMP
// metadata written into the copy where the module does not write it itself.
//
// Threads: the calling thread (main thread or a batch worker); no lock of its own.
// The caller serialises operations on one record.
#pragma once

class IPTCRec;
class KIVImageInfoRec;
class KIVPrefs;

// Copies or moves the image to `destinationPath` with its companions (sounds only
// with `copySoundFiles`), writing `iptc` into the copy when `writeMetadata` is set.
// A failing companion or image step undoes the companion steps already done (moved
// ones go back, copies made here are deleted), so nothing is left half-moved. 0; 1
// null or non-local record, unknown type, no destination, metadata to write without
// a record, module without CopyFile; the codes of the re-read, of the copy and move
// functions and of the module; 8 exception. `sameBytes`, when given, tells whether the
// image file was copied unchanged (false when metadata, a colour profile or image
// prefs were written into it).
int KIVCopyFile(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* destinationPath, bool writeMetadata,
                IPTCRec* iptc, bool copySoundFiles, bool move, bool* sameBytes = nullptr);

// Called by a module's copy that writes into the file rather than only copying its
// bytes (a profile, metadata, image prefs); KIVCopyFile then answers sameBytes false.
void KIVNoteCopyRewritten();

// The check of a copy the library rewrote: 0 when the file at `path` reads as an
// image of the record's type and pixel size whose image data (where the module finds
// where it starts) runs to the end as long as the source's; else the reading's
// status, or 9.
int KIVCheckRewrittenCopy(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* path);
