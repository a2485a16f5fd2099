// Settings of the image-info record that travel in XMP: GPS position, the user's
// crop (shared with camera-raw converters through crs), the preview crop of RAW
// files, EXIF extras and the poster time of movies.
//
// Threads: any thread, on a tree the caller owns and an image info the caller holds
// (the image library's rules for the record apply).
#pragma once

#include <cstdint>
#include <string>

#include "Records/KIVNormalizedCrop.h"

class KIVImageInfoRec;
struct KIVGPSInfo;
class XMPMeta;

namespace IPTC_XMP_Utils {

// exif:GPS* into the image info's GPS sub-record; the sub-record is freed again
// when nothing was found. False when the image info is null or has no local part.
bool ReadGPSFromXMPTree(const XMPMeta* tree, KIVImageInfoRec* info);
// exif:GPS* from the image info; writes nothing unless it has a GPS position. A
// GPS date that is damaged or absent leaves the time stamp out.
void AddGPSToXMP(XMPMeta* tree, KIVImageInfoRec* info);
// Whether the GPS sub-record's date is a real one (a damaged EXIF date reads as 0).
bool GPSDateIsValid(const KIVGPSInfo& gps);

// The packet with the exif:GPS properties that the GPS sub-record `asked` holds (the
// position where it has one, the altitude, speed, time stamp, satellites and datum
// where it has them) replaced by its values, in the packet's own text (every other
// byte stays where the text allows); the packet's other GPS properties stay as they
// were. With keepSize at the packet's own size: when the new ones do not fit that
// size, they are removed, so the XMP never contradicts the EXIF; without it (a
// sidecar) the packet may grow. A packet without any GPS property is left alone
// (*changed false). False, packet untouched, when the packet does not parse or
// cannot be written at its size.
bool XMPReplaceGPSInPacket(std::string& packet, const KIVGPSInfo& asked, bool* changed, bool keepSize = true);
// The same with the image info's GPS sub-record.
bool XMPReplaceGPSInPacket(std::string& packet, KIVImageInfoRec* info, bool* changed, bool keepSize = true);
// The packet with the GPS properties that `asked` holds set to its values, added
// where the packet has none (a packet made anew where `packet` is empty); every other
// property stays. The packet may grow. False, packet untouched, when it does not parse.
bool XMPSetGPSInPacket(std::string& packet, const KIVGPSInfo& asked, bool* changed);
// The GPS of the image info into the tree. False when either is null or on a
// logged failure.
bool BuildMetaXMP(XMPMeta* tree, KIVImageInfoRec* info);

// "DDD,MM.mmmk" (minutes rounded to three decimals, carried into the degrees).
std::string FormatGPSCoordinate(double degrees, bool latitude);
// Reads "DDD,MM.mmmk" and "DDD,MM,SSk" (k: N, S, E or W); false for anything else
// or a value out of range.
bool ParseGPSCoordinate(const std::string& text, bool latitude, double* degrees);

// HasCrop, CropLeft.. CropAngle of `ns` (crs or skarda). True with the crop's
// sides and angle set when a valid crop is found (ratio untouched).
bool LoadNormalizedCropRectFromXMP(const char* ns, const XMPMeta* tree, KIVNormalizedCrop* crop);
// The crop, preview crop and constrain flag of the image info from the tree.
bool ReadCropFromXMPTree(const XMPMeta* tree, KIVImageInfoRec* info);
// The image info's crop into crs and skarda (dropCrop removes it). False after a
// logged failure.
bool WriteCropToXMPTree(XMPMeta* tree, KIVImageInfoRec* info, bool dropCrop);
// Deletes HasCrop and CropLeft.. CropBottom of `ns`.
void ClearBasicCrop(XMPMeta* tree, const char* ns);

// aux:ImageNumber, aux:Lens, aux:SerialNumber, and tiff:Make and tiff:Model where the
// record has no camera yet. False after a logged failure.
bool ReadExifFromXMPTree(const XMPMeta* tree, KIVImageInfoRec* info);
// skarda:PreferredTimeValue / PreferredTimeScale of movies.
bool ReadMoviePrefsFromXMPTree(const XMPMeta* tree, KIVImageInfoRec* info);
bool WriteMoviePrefsToXMPTree(XMPMeta* tree, KIVImageInfoRec* info);

// Rewrites a packet with the image info's GPS, optionally without camera-raw
// (crs, crss) or EXIF (exif, aux) properties. *packet is a malloc'ed block that is
// freed and replaced (*length updated) on success; on failure (false) both are
// unchanged. A packet that does not parse fails.
bool XMPUpdateXMP(uint8_t** packet, uint32_t* length, KIVImageInfoRec* info, bool usePadding, bool clearCameraRaw,
                  bool clearExif);

}  // namespace IPTC_XMP_Utils
