// The small edits the batch tools make in many files: capture time, resolution,
// orientation, GPS position and masking of metadata. Each overwrites only the bytes
// the image-info reader recorded for the value, in the byte order found there, and
// updates the record first so the browser shows the new value at once. The file is
// made writable for the write and its mode and lock are put back afterwards; a folder
// that may not be changed is left alone.
//
// Threads: any; no lock of their own beyond the image load gate, which is held
// exclusively while bytes are written. One record and file per caller at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Records/KIVPlugin.h"

class KIVPrefs;
class KIVImageInfoRec;
class VTDateTime;
struct KIVGPSInfo;

// What a write did to one file, for a batch tool's report: an empty reason means the
// file was changed; otherwise it says, in words, why it was not, and `nothingToDo`
// whether that is because it already held what was asked.
struct KIVFileNote {
  std::string path;
  std::string reason;
  bool nothingToDo = false;
};

// One run of bytes to put at an absolute file offset.
struct KIVFilePatch {
  uint64_t offset = 0;
  std::string bytes;
};

// Writes every patch into the file under the exclusive load gate, as one span in one
// write (FILEWritePatches): the file is old or new, never between. 0, or 5 when the
// file cannot be opened, read, written or synced (a patch past the end counts as
// failed).
int KIVWritePatchesInPlace(const std::string& path, const std::vector<KIVFilePatch>& patches);

// New capture time: every EXIF date and the XMP copies of them move by what the
// capture date moves (from the record's to `when`), each from its own value; with
// updateIPTC the IPTC/XMP dates created too, where the file holds them (none is
// made up); then the file's dates. *moved (when given) counts the dates moved or
// set. A photo whose dates cannot all move is left whole: 0, nothing moved, and
// *why (when given) says why. 0; 1 no local part; 5 a failed write (nothing of it
// left); 6 not writable; 22 a folder that may not be changed; the codes of loading
// and saving the IPTC record pass through; 8 exception.
int KIVSetDateTime(KIVPrefs* prefs, KIVImageInfoRec* rec, const VTDateTime& when, bool setCreationDate,
                   bool setModificationDate, bool updateIPTC, int* moved = nullptr, std::string* why = nullptr);

// What KIVSetResolution did to the file when it answered 0.
enum class KIVResolutionOutcome {
  kWritten,
  kAlreadySet,           // every field already held the value: nothing written
  kNoFields,             // no resolution field the library writes: nothing written
  kDamagedFields,        // the EXIF resolution points outside its block: nothing written
  kFolderNotModifiable,  // answered with 22
};

// Resolution (unit 1 inch, 2 centimetre) into the JFIF header, the EXIF resolution
// entries and the Photoshop resolution resource; a Photoshop document without that
// resource gets one through a rewrite of its resource section. 0 also when there is
// nothing to write (*outcome says why; a file whose EXIF resolution entries point
// outside their block gets none of it); 1 no local part; 5 a failed write or a
// recorded place that no longer holds its entry (nothing written); 6; 8; 22.
int KIVSetResolution(KIVImageInfoRec* rec, unsigned short unit, unsigned short resolution,
                     KIVResolutionOutcome* outcome = nullptr);

// Quarter turns 0..3 as the EXIF orientation (1, 6, 3, 8) at every recorded place.
// 0; 1 no local part or rotation above 3; the deep read's code; 8. Write failures
// leave the file as it was and still answer 0.
int KIVSetRotation(KIVPrefs* prefs, KIVImageInfoRec* rec, unsigned short rotation);

// The record's GPS sub-record from the values (speed given in knots, stored in the
// distance unit of the settings), the valid flag last.
void KIVFillGPSRecord(KIVGPSInfo* gps, double latitude, double longitude, bool hasAltitude, float altitude,
                      bool hasSpeed, float speedKnots, bool hasTime, const VTDateTime& time);

// New GPS position into the file's EXIF (a file of the TIFF structure gets a GPS
// directory when it lacks one), and into the XMP that holds GPS already; a raw file
// whose own data may not change gets it in its sidecar. Nothing else of the metadata
// changes. 0 written; 1 no local part; 22 folder not writable or not to be changed; 6;
// 3 nothing written because the file has no EXIF place for it (a JPEG without EXIF or
// whose EXIF is full, a format without EXIF GPS); the rewrite's and re-read's codes; 8.
int KIVSetGPSInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, double latitude, double longitude, bool hasAltitude,
                  float altitude, bool hasSpeed, float speedKnots, bool hasTime, const VTDateTime& time);
// Why KIVSetGPSInfo wrote nothing, in words ("its folder may not be changed").
std::string KIVGPSRefusalText(const KIVImageInfoRec* rec, int status);

// Whether the module can mask (or unmask) the chosen blocks. 0 with *out false when
// the module has no mask procedures; 1 null record or unknown type; 8.
int KIVCanMaskUnmask(KIVPrefs* prefs, KIVImageInfoRec* rec, bool iptc, bool xmp, bool icc, bool* out);

// What a mask or unmask met in one file: each asked kind's state before the change
// and the status of the write (0 when every kind that could change did).
struct KIVMaskUnmaskReport {
  std::string fileName;
  uint32_t typeCode = 0;
  bool readable = false;  // the record and the file's blocks could be read
  bool asked[kMaskKindCount] = {};
  KIVMaskState states[kMaskKindCount] = {};
  int status = 0;
};

// What masking (doMask) or unmasking meets of each kind in the file, read from the
// file itself: every kind kMaskNotInFormat when the module cannot mask. 0; 1 null
// record or output, or unknown type; the module's read code; 8.
int KIVMaskUnmaskStates(KIVPrefs* prefs, KIVImageInfoRec* rec, bool doMask, KIVMaskState states[kMaskKindCount]);

// Masks (doMask) or unmasks the chosen blocks through the module, then reads the
// record again. 0 also when the folder may not be changed, the module cannot mask or
// the file cannot be made writable; 1 no local part or unknown type; the module's
// code, else the re-read's; 8.
int KIVMaskUnmask(KIVPrefs* prefs, KIVImageInfoRec* rec, bool doMask, bool exif, bool iptc, bool xmp, bool icc);
