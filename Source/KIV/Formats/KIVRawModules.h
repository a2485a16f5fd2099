// What the camera-raw format modules share: the frame of their GetImageInfo
// procedures (file use, header and byte order, IFD walks through the EXIF parser,
// the system raw decoder check, crops and end-of-file prefs), their registration
// helper, and the entry points of the system raw decoder they hand full decoding to.
// None of these modules decodes sensor data.
//
// No state beyond the modules' registration flags, written once by KIVInit on the
// main thread before any file is read. Any thread, one record per caller.
#pragma once

#include <cstdint>

class KIVPrefs;
class KIVImageInfoRec;
class KIVLocalImageInfoRec;
class KIVBitmapBase;
class VTFILE;
struct KIVPluginInfo;
struct KIVPluginProcs;

// The system raw decoder (on LibRaw, KIVSystemRaw.cpp).
// True when the decoder is present and raw rendering is enabled.
bool KIVMacRawCanDecode();
// True when the decoder decoded the record's file into the bitmap at the target size
// (0 full size).
bool KIVMacRawLoadImage(KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize);
// True when the decoder lists the uniform type identifier.
bool KIVMacRawIsUTISupported(const char* uti);
// True, with the decoder's pixel size, when it decodes this camera at the record's
// image size.
bool ImageIOCheckModelAndMaxDim(KIVImageInfoRec* rec, const char* uti, int32_t* width, int32_t* height);

// Copies the record's embedded JPEG preview into a new file at `destination`, with
// `addExif` an EXIF segment built from the record put after its SOI/JFIF head. An
// existing destination is never replaced. 0; 1 without a preview or arguments; 5
// unreadable source, destination taken or not writable; 7 no memory; 10 the preview
// is not a JPEG (with `addExif`); 8 exception. A failure leaves no file behind.
int KIVExtractPreviewUtil(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* destination, bool addExif);

// Fills the descriptor from module `index`'s table row and the procedure slots every
// raw module shares; the module then sets its own. 1 when either pointer is null.
int KIVRawRegister(int index, KIVPluginInfo* info, KIVPluginProcs* procs);

// Runs a GetImageInfo body over the caller's open file (position kept) or the
// record's own file opened "rb" with retry. 1 without local part; 5 when the file
// cannot be opened; 8 after a caught exception (logged with `name`).
int KIVRawGetImageInfoFrame(const char* name, KIVImageInfoRec* rec, VTFILE* given,
                            int (*body)(KIVPrefs*, KIVLocalImageInfoRec*, VTFILE*), KIVPrefs* prefs);

// Header helpers. True when the bytes begin with the JPEG start-of-image mark; the
// record then becomes a JPEG record and GetImageInfo answers 40961.
bool KIVRawIsJPEGStart(const uint8_t* header);
int KIVRawHandToJPEG(KIVImageInfoRec* rec);
// Byte order of "II" + magic (little-endian) or "MM" + magic (big-endian); false for
// anything else. magic 0 compares only the two letters.
bool KIVRawByteOrder(const uint8_t* header, uint16_t magic, bool* bigEndian);

// One IFD through the EXIF parser, offsets relative to the file start.
int KIVRawParseIFD(KIVPrefs* prefs, VTFILE* file, uint32_t offset, bool bigEndian, KIVImageInfoRec* rec,
                   uint32_t* exifIFD, uint32_t* nextIFD, bool mainImage, bool thumbnail);

// The preview place and size, noted around a walk of several images.
struct KIVRawPreviewNote {
  uint32_t offset = 0, length = 0;
  int32_t width = 0, height = 0;
  bool found = false;
  void Take(const KIVLocalImageInfoRec* L);
  void PutBack(KIVLocalImageInfoRec* L) const;
};

// Notes where the sensor data starts (rawDataOffset) when exactly one of the
// record's sub-IFDs is a full-size image (new-subfile type 0), from its first strip
// offset; the decoder check then tells a file cut off before its sensor data
// without the decoder.
void KIVRawNoteSensorData(KIVLocalImageInfoRec* L, VTFILE* file);

// Asks the system raw decoder when the module's listed flag is set; on success marks
// the record decodable and takes the decoder's size as the image size. True then.
bool KIVRawCheckDecoder(KIVImageInfoRec* rec, const char* uti, bool listed);

// The Canon trailer: when the file ends with "CANON OPTIONAL DATA" blocks, the bytes
// they take are kept behind the prefs block. 0, or 5 when the last 64 bytes cannot be
// read.
int KIVRawCanonOptionalData(KIVLocalImageInfoRec* L, VTFILE* file);

// Ends a successful read: marks a found JPEG preview as one that may serve as
// thumbnail, sets both crops to the whole image and reads the end-of-file prefs
// (trimming a preview of inexact length with `trimPreview`).
// A thumbnail JPEG or preview whose place runs past the end of the file, or whose
// bytes are not a JPEG with a frame, is no image: its place is forgotten.
void KIVRawDropUnusableEmbeddedImages(KIVLocalImageInfoRec* L, VTFILE* file);
void KIVRawFinish(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file, bool trimPreview);

// A decoded JPEG's size at `offset`, true on success.
bool KIVRawJPEGSize(VTFILE* file, uint32_t offset, int32_t* width, int32_t* height);
