// Camera-raw modules with a structure of their maker's own: the Canon EOS-1D and
// Phase One raws that pose as TIFF, Panasonic and Leica RW2/RWL and RAW, Fuji RAF,
// Sigma X3F and Kodak DCS. Each registers itself (KIVPlugin.h); what is declared
// here is what the modules share with each other and with their tests.
//
// No state beyond the modules' registration flags, written once by KIVInit on the
// main thread. Any thread, one record per caller.
#pragma once

#include <cstdint>
#include <string>

class KIVPrefs;
class KIVImageInfoRec;
class KIVLocalImageInfoRec;
class KIVBitmapBase;
class VTFILE;

// The size of the placeholder card of a Panasonic file without an embedded JPEG,
// and its preview size then.
inline constexpr int32_t kKIVPanasonicCardWidth = 512;
inline constexpr int32_t kKIVPanasonicCardHeight = 341;

// Walks a Panasonic IFD0 at `ifdOffset`. With a record it stores the sensor, border,
// ISO, white-balance and raw-data tags and takes tag 46's JPEG (with its own EXIF
// block) as the preview; without one it only counts the tags a Panasonic file holds.
// 0; a read code; 8195 for more than 1000 entries; counting, 9 for fewer than 7 tags.
int KIVPanasonicReadRawIFD(VTFILE* file, KIVPrefs* prefs, uint32_t ifdOffset, bool bigEndian, KIVImageInfoRec* rec);
// Accepts a ".raw" file whose header and IFD0 are Panasonic's. 1 for null arguments;
// a read code; 9 when too few Panasonic tags (not accepted); else 0.
int KIVPanasonicRAWProbe(KIVPrefs* prefs, VTFILE* file, const char* path, bool* accepts);
// The record of a Panasonic-style file (".raw", RW2, RWL): IFD0, the raw IFD, the EXIF
// IFD, the preview or the card's size. `rawSensorData`: the sensor data is
// uncompressed 16-bit CFA (RW2, RWL). `listed`: the decoder's list holds the type.
int KIVPanasonicReadBody(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file, bool listed, bool rawSensorData);
int KIVPanasonicRAWGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file);
// The embedded JPEG, else a placeholder card captioned with the model. 0; 1 null
// arguments; the bitmap's code when the card cannot be made.
int KIVPanasonicRAWLoadThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize);
// The thumbnail of the Panasonic modules: the embedded JPEG, else the card captioned
// with the model and `suffix` (" RAW", " RW2", " RWL").
int KIVPanasonicLoadThumbnailOrCard(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap,
                                    int32_t targetSize, const char* suffix);
// The preview when there is one, else the system raw decoder, else 14.
int KIVPanasonicRAWLoadHighQualityThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap,
                                            int32_t targetSize);

int KIVRW2GetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file);
int KIVRWLGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file);
int KIVRW2LoadThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize);
int KIVRWLLoadThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize);
int KIVRW2LoadHighQualityThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize);
int KIVRWLLoadHighQualityThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize);

// Probes of the raws that share ".tif" with the TIFF module: accept only the files
// they recognise. 1 for null arguments; a read code; else 0.
int KIVCanon1DTIFProbeFile(KIVPrefs* prefs, VTFILE* file, const char* path, bool* accepts);
int KIVPhaseOneTIFProbeFile(KIVPrefs* prefs, VTFILE* file, const char* path, bool* accepts);
int KIVCanon1DTIFGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file);
int KIVPhaseOneTIFGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file);
// Whether IPTC can be written: the record's Exif IFD pointer is sound. 1 null
// arguments; 20 before the image info is read.
int KIVCanon1DTIFCanUpdateIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* can);

int KIVRAFGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file);
// Deletes the record's .XIP sidecar (RAF prefs travel in the metadata).
int KIVRAFSaveImagePrefs(KIVPrefs* prefs, KIVImageInfoRec* rec);

// Reads the X3F header and section directory. Read failures give 1 (5 for the start
// of the preview stream), 3 an unknown version, 9 not X3F or no raw size, 10 a
// preview that is not JPEG.
int KIVX3FGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file);
// The same reading of an open file for the EXIF reader of whole files; the position
// of the Exif IFD read (0 when none) goes to exifIFDPosition, and the record's byte
// order is then that IFD's.
int KIVX3FReadMetadata(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file, uint64_t* exifIFDPosition);
// Nothing to save in an X3F; 0.
int KIVX3FSaveImagePrefs(KIVPrefs* prefs, KIVImageInfoRec* rec);

int KIVKodakDCSProbe(KIVPrefs* prefs, VTFILE* file, const char* path, bool* accepts);
int KIVKodakDCSGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file);
// True when the model begins with the name of a Kodak (or Kodak-built Canon) DCS
// camera whose description carries capture settings.
bool KIVKodakDCSIsListedModel(const std::string& model);
