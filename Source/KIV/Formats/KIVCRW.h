// The Canon CRW module ('CCRW'): reads the CIFF heap of the camera's older raw format
// for make, model, image size, rotation and the embedded JPEG, and the camera's .THM
// companion for the EXIF data; image prefs live in the companion's end-of-file block.
// Full decoding goes to the system raw decoder when it accepts the file; otherwise
// the embedded JPEG serves as thumbnail, preview and image. Any thread, one
// record per caller at a time; no state of its own.
#pragma once

#include <cstdint>

class KIVPrefs;
class KIVImageInfoRec;
class KIVBitmapBase;
class VTFILE;
class IPTCRec;
struct KIVPluginInfo;
struct KIVPluginProcs;

// Heaps nested deeper than this, or more directory entries than this in one file,
// are taken for a damaged file.
inline constexpr int kKIVCRWMaxHeapDepth = 8;
inline constexpr uint32_t kKIVCRWMaxEntries = 65536;

int KIVCRWPluginInit(KIVPrefs* prefs, KIVPluginInfo* info, KIVPluginProcs* procs);

// 0; 1 without local part; 40961 for a TIFF or JPEG under a .crw name (the record's
// type changed); 9 for a header that is not CIFF or a damaged heap; 5 or the file
// reader's codes when reading fails.
int KIVCRWGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file);
// The XMP packet Canon's editor keeps in the file's trailer (its recipe data), as a
// malloc'ed copy: 0; 1 for a null argument; 5 when the file cannot be read; 9 when it
// has no such trailer or packet.
int KIVCRWLoadXMPPacket(KIVPrefs* prefs, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE* file);
// Walks the heap of `length` bytes at `start`, sub-heaps included, into the record.
// 0; 1 without local part; 5 a failed seek or read; 9 a directory, count or
// sub-heap that does not fit its heap, nesting past kKIVCRWMaxHeapDepth or more
// than kKIVCRWMaxEntries entries.
int KIVCRWParseHeap(VTFILE* file, KIVImageInfoRec* rec, uint64_t start, uint64_t length, bool bigEndian);
// A 32-bit or 16-bit number at the file's current position; 0, or 5 on a short read.
int KIVCRWReadLong(VTFILE* file, bool bigEndian, uint32_t* out);
int KIVCRWReadShort(VTFILE* file, bool bigEndian, uint16_t* out);

// True when the embedded JPEG was found with offset and length. 1 for null arguments.
int KIVCRWHasPreview(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* has);
// The embedded JPEG at the target size: the decoder's status (a failure other than
// 7 forgets it); 13 without one; 1 without local part or bitmap.
int KIVCRWLoadThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize);
int KIVCRWCanPreview(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* can);
int KIVCRWCanRender(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* can);
// At the target size (full size for LoadImage): the system decoder's image when the
// file is decodable and no preview is preferred, else the embedded JPEG; 1 when
// neither serves.
int KIVCRWLoadImageScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize,
                          bool preferPreview);
int KIVCRWLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool preferPreview);
// Deletes the .XIP sidecar and rewrites the .THM companion's prefs block when there
// is a companion; 0 always.
int KIVCRWSaveImagePrefs(KIVPrefs* prefs, KIVImageInfoRec* rec);
// Moves or copies the CRW, then writes the prefs into the destination's .THM
// companion when they are unsaved or the source had a block. 1 without local part or
// path; the file operation's code; else 0.
int KIVCRWCopyFile(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* destinationPath, bool ignored, IPTCRec* iptc,
                   bool move);
