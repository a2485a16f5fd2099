// The image-info record: everything known about one image file. `KIVImageInfoRec`
// holds the portable part, `KIVLocalImageInfoRec` adds file attributes and the
// format module's per-file working data. Every record is a local one, made by
// KIVGetDescription.
//
// Threads: reading and re-initialisation are serialised by the record's lock
// (KIVGetImageInfo, KIVReloadImageInfo); the other fields are read and written by the
// holders of a reference without that lock. Interned texts are safe to share.
#pragma once

#include <cstdint>
#include <ctime>
#include <mutex>
#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "Foundation/VTDateTime.h"
#include "Records/InternedString.h"
#include "Records/KIVEmbeddedRuns.h"
#include "Records/KIVNormalizedCrop.h"
#include "Records/KIVOnDemandTable.h"
#include "Records/KIVStatus.h"

class IPTCRec;
class KIVPrefs;
class KIVLocalImageInfoRec;

constexpr int kKIVMaxAttachedFiles = 20;

// Colour-space data of the profile that applies; every value -1 when unknown.
struct KIVColorSpaceInfo {
  float gamma = -1.0f;
  float whiteX = -1.0f, whiteY = -1.0f;
  float redX = -1.0f, redY = -1.0f;
  float greenX = -1.0f, greenY = -1.0f;
  float blueX = -1.0f, blueY = -1.0f;
};

// A movie time: value in units of 1/scale seconds.
struct KIVMovieTime {
  int64_t value = 0;
  int32_t scale = 0;
};

// GPS sub-record; created empty on the first GetGPSInfo, freed with the record.
// `valid` is all KIVHasGPSInfo looks at.
struct KIVGPSInfo {
  bool valid = false;
  bool hasAltitude = false;
  bool hasTime = false;
  double latitude = 0, longitude = 0;  // degrees, positive north and east (a float is 0.5 m off)
  float altitude = 0;                 // metres
  char speedUnit = 0;                 // 'K', 'M', 'N'
  float speed = 0;
  int16_t gpsTime[6] = {0, 0, 0, 0, 0, 0};  // year, month, day, hour, minute, second
  // Further values the GPS readers and writers fill.
  char measureMode = 0, status = 0, imageDirectionRef = 0, trackRef = 0;
  uint8_t version[4] = {0, 0, 0, 0};
  float dop = 0, imageDirection = 0, track = 0;
  int16_t differential = 0;
  bool hasFraction = false;
  int16_t milliseconds = 0;
  std::string satellites;
  std::string mapDatum;
};

// Exposure data; the defaults mark a value as absent.
struct KIVCameraSettings {
  uint32_t isoSpeed = 0;
  std::string isoExpansion;
  uint16_t exifColorSpace = 0;
  bool makerISOFlag = false;
  bool reservedFlag = false;
  float exposureTime = 0;
  float fNumber = 0;
  float apertureValue = -9999;
  float shutterSpeedValue = 9999;
  float brightnessValue = -9999;
  float exposureBias = 9999;
  float flashCompensation = 9999;
  float focalLength = 0;
  float focalLength35mm = 0;
  float subjectDistance = 0;
  uint16_t lensTypeNumber = 0;
  std::string lensModel;
  std::string exposureProgramName;
  std::string cameraQuality;
  std::string whiteBalance;
  std::string whiteBalanceMode;
  std::string sharpness;
  std::string toneCompensation;
  std::string focusMode;
  std::string flashSetting;
  std::string colorMode;
  int16_t exposureProgram = 0;
  int16_t meteringMode = 0;
  int16_t lightSource = 0;
  uint16_t flash = 0x7FFF;
};

// The exposure values as the photo's EXIF directory states them, with the unset
// values of the camera settings; those may also hold a maker note's or a raw
// container's, which an EXIF directory made from the record does not state.
struct KIVExifExposure {
  float exposureTime = 0, fNumber = 0, exposureBias = 9999, subjectDistance = 0, focalLength = 0;
  uint32_t isoSpeed = 0;
  int16_t exposureProgram = 0, meteringMode = 0, lightSource = 0;
  uint16_t flash = 0x7FFF;
};

// The fields Clear resets, kept apart from the lock so a reset never touches it.
struct KIVImageInfoFields {
  bool infoRead = false;
  time_t lastCheckTime = 0;        // 0: validate before use
  time_t accessTime = 0;           // last load or stale-checked look-up by the image cache
  int32_t reservedInt = 0;
  std::string newFileName;
  KIVMovieTime reservedTime1;
  bool writtenByLibrary = false;
  bool embedProfileOnCopy = false;  // the JPEG copy embeds the record's profile
  std::string tempFilePath;        // deleted from disk with the record
  InternedString folderPath;       // ends in "/"
  InternedString altFolderPath;
  std::string fileName;
  uint32_t typeCode = kKIVUnknownType;
  uint64_t dataForkSize = 0;       // below 4 GiB for every record the library reads
  uint64_t resourceForkSize = 0;
  time_t fileCreationTime = 0;
  VTDateTime fileDate;             // modification, local time
  int32_t imageWidth = 0, imageHeight = 0;
  int32_t previewWidth = 0, previewHeight = 0;
  int16_t rotation = 0;            // quarter turns clockwise
  // The file's pixels are mirrored left to right before the quarter turns (EXIF
  // orientations 2, 4, 5 and 7); the stored turns go on top of the flip.
  bool mirrored = false;
  bool orientationFromEXIF = false;  // IFD0 gave it: XMP's tiff:Orientation stands in only without
  uint32_t exifVersion = 0;
  InternedString cameraMake, cameraModel, serialNumber, ownerName, artist, copyright,
      imageDescription, userComment, software;
  VTDateTime captureDate;
  bool captureZoneFromCamera = false;
  std::string imageUniqueID;
  bool isColor = false;
  uint16_t photometric = 0;
  KIVCameraSettings camera;
  KIVExifExposure exifExposure;
  int16_t profileKind = 0;
  InternedString profileDescription;
  KIVColorSpaceInfo colorSpaceInfo;
  // The white point, primaries and gamma as the photo's EXIF states them (-1 where
  // it states none): a profile's colorants are no EXIF values of the photo.
  KIVColorSpaceInfo exifColorants;
  KIVGPSInfo* gps = nullptr;       // owned
  int32_t imageNumber = -1;
  uint32_t shutterCount = 0;
  int16_t resolutionUnit = 1;      // 1 inch, 2 centimetre
  int16_t resolution = 72;
  bool resolutionStated = false;   // the photo states it; else `resolution` is only a default
  KIVMovieTime movieFrameTime;
  KIVMovieTime reservedTime2, reservedTime3;
  IPTCRec* iptc = nullptr;         // owned; loaded on demand
  bool tag = false;
  int16_t colorClass = 0;
  int16_t rating = 0;
  KIVNormalizedCrop crop;
  bool cropConstrainToWarp = false;
  KIVNormalizedCrop draftCrop;
  int16_t attachedCount = 0;
  int16_t soundCount = 0;
  std::vector<std::string> attachedNames;
  bool attachedAppended[kKIVMaxAttachedFiles] = {};
  bool hasXMPSidecar = false;
  char profileDigest[36] = {};
  uint8_t cropsUnlinked = 0;
  bool imageNumberFromName = false;
};

// The per-record lock. A std::mutex in place of a spin word; a thread that asks for
// the lock it already holds is refused (KIVRecordLock::Lock answers false) rather
// than waiting forever.
class KIVRecordLock {
 public:
  bool Lock();
  void Unlock();
  bool HeldByCaller() const;

 private:
  std::mutex mMutex;
  std::atomic<uint64_t> mOwner{0};
};

// The EXIF orientation (1-8) of quarter turns clockwise after an optional left-right
// flip: a write keeps the file's mirror under the turns it stores.
inline uint16_t KIVOrientationFor(int rotation, bool mirrored) {
  static const uint16_t kPlain[4] = {1, 6, 3, 8}, kMirrored[4] = {2, 7, 4, 5};
  return (mirrored ? kMirrored : kPlain)[rotation & 3];
}

// An EXIF orientation 1-8 as the record's quarter turns and mirror; false for others.
inline bool KIVSetFromOrientation(KIVImageInfoFields& info, int orientation) {
  if (orientation < 1 || orientation > 8) return false;
  static const int16_t kTurns[9] = {0, 0, 0, 2, 2, 3, 1, 1, 3};
  info.rotation = kTurns[orientation];
  info.mirrored = orientation == 2 || orientation == 4 || orientation == 5 || orientation == 7;
  return true;
}

class KIVImageInfoRec;
// What frees the parts of a record that the floors above attach to it: a module's
// hold on the file, an IIM record.
using KIVRecordModuleCloser = int (*)(KIVImageInfoRec* rec);
using KIVRecordIPTCDisposer = void (*)(IPTCRec** iptc);

// The portable part of an image-info record.
class KIVImageInfoRec : public KIVImageInfoFields {
 public:
  KIVImageInfoRec();
  virtual ~KIVImageInfoRec();
  KIVImageInfoRec(const KIVImageInfoRec&) = delete;
  KIVImageInfoRec& operator=(const KIVImageInfoRec&) = delete;

  virtual KIVLocalImageInfoRec* GetLocalInfo() { return nullptr; }
  virtual bool IsLocal() const { return false; }
  // True when the file changed (or vanished: missing true) since it was read.
  virtual bool IsStale(const std::string& path, bool* missing);
  // Hands the record's sort data to the sort cache (nothing when it is not running).
  virtual void StoreSortInfo();

  // Every field to its default; frees GPS and IPTC, empties the companion list.
  void Clear();
  virtual void SetPath(const std::string& path);
  std::string GetFullPath() const;
  std::string GetAltFullPath() const;
  std::string GetFolderPath() const { return folderPath.str(); }
  std::string GetAltFolderPath() const { return altFolderPath.str(); }
  std::string GetFileName() const { return fileName; }
  KIVGPSInfo* GetGPSInfo();
  void FreeGPSInfo();
  void GetCaptureDate(VTDateTime& out) const;

  // Gives the record `record` to own as its `iptc`, freed with `disposer` (the IIM
  // library's) when the record is cleared or deleted. A record held before is the
  // caller's to free first.
  void AttachIPTC(IPTCRec* record, KIVRecordIPTCDisposer disposer) {
    iptc = record;
    iptcDisposer = disposer;
  }

  KIVRecordLock lock;
  // Set by whoever attaches the part: the module registry when a module opens the
  // file for the record, AttachIPTC for the IIM record. Null leaves the part alone.
  KIVRecordModuleCloser moduleCloser = nullptr;
  KIVRecordIPTCDisposer iptcDisposer = nullptr;

 protected:
  // Frees what the record owns; the destructors call it.
  void ReleaseOwned();
};

// The format module's per-file working data: where it found the file's blocks.
// Zero after initialisation unless noted. Positions are absolute file offsets.
struct KIVModuleWorkData {
  // JPEG block data.
  uint32_t soiOffset = 0;
  uint32_t imageDataOffset = 0;
  uint32_t strayByteCount = 0;
  uint32_t jfifDataOffset = 0;
  uint32_t exifSegmentOffset = 0, exifSegmentSize = 0;
  uint32_t maskedExifSegmentOffset = 0;
  uint32_t photoshopSegmentOffset = 0, photoshopSegmentSize = 0;
  uint16_t photoshopSegmentCount = 0;
  uint32_t iptcResourceOffset = 0;
  uint16_t iptcResourceHeaderSize = 0;
  uint32_t iptcDataOffset = 0, iptcDataLength = 0;
  uint32_t maskedIPTCResourceOffset = 0;
  uint32_t copyrightFlagOffset = 0;
  uint32_t xmpSegmentOffset = 0, xmpSegmentSize = 0;
  uint32_t xmpPacketOffset = 0, xmpPacketLength = 0;
  uint32_t maskedXMPSegmentOffset = 0;
  // The ICC segments' places (held only for a file that has such segments).
  KIVOnDemandTable<uint32_t, 64> iccSegmentOffsets;
  uint16_t iccSegmentCount = 0;
  uint32_t iccProfileSize = 0;
  uint32_t iccSegmentBytes = 0;
  uint32_t iccInsertionOffset = 0;
  KIVOnDemandTable<uint32_t, 64> maskedICCSegmentOffsets;
  uint16_t maskedICCSegmentCount = 0;
  uint16_t componentCount = 0;
  uint16_t bitsPerSample = 0;

  // TIFF structure (IFD0 entries and blocks).
  uint32_t iptcOffset = 0, iptcLength = 0;
  uint32_t iptcEntryPos = 0, maskedIPTCEntryPos = 0;
  bool hasIPTCEntry = false;
  uint32_t xmpOffset = 0, xmpLength = 0;
  uint32_t xmpEntryPos = 0, maskedXMPEntryPos = 0;
  bool hasXMPEntry = false;
  uint32_t exifIFDEntryPos = 0, maskedExifIFDEntryPos = 0;
  bool hasExifIFD = false;
  uint32_t exifBlockOffset = 0, exifBlockLength = 0;
  uint32_t iccOffset = 0, iccLength = 0;
  int16_t hasICCEntry = 0;
  uint32_t iccEntryPos = 0, maskedICCEntryPos = 0;
  uint32_t descriptionPos = 0, descriptionCount = 0;
  bool hasDescriptionEntry = false;
  uint32_t artistPos = 0, artistCount = 0;
  bool hasArtistEntry = false;
  // IFD0 stated the camera's make or model (empty too): another IFD's does not replace it.
  bool makeFromIFD0 = false, modelFromIFD0 = false;
  // A TIFF's main IFD stated its own pixel size: the EXIF pixel size does not replace it.
  bool mainSizeFromImageWidth = false;
  // Where the EXIF thumbnail lies in an EXIF block the file holds encoded (a PNG's raw
  // profile): the place within the decoded block, thumbJPEGOffset being 0.
  uint32_t thumbInDecodedEXIF = 0;
  uint32_t dateTimeValuePositions[8] = {};
  uint16_t dateTimeValueCount = 0;
  // The sub-seconds and zone EXIF gives the last edit's date (0: SubSecTime,
  // OffsetTime) and the shot's (1: SubSecTimeOriginal, OffsetTimeOriginal), kept as
  // met so that they join their date in whichever order the IFD lists them.
  struct ExifDateParts {
    bool hasFraction = false, hasZone = false;
    // The date's text carried its own fraction ("…:09.978"), which SubSecTime does not replace.
    bool fractionInDate = false;
    uint16_t fraction = 0;
    int16_t zoneHours = 0, zoneMinutes = 0;
  };
  ExifDateParts exifDateParts[2];
  int16_t orientationEntryCount = 0;            // at most 4
  uint32_t orientationValuePositions[4] = {};
  bool orientationBigEndian[4] = {};
  uint32_t gpsIFDOffset = 0;
  // GPS places the in-place update writes to; each recorded only for an entry of the
  // expected type and count. Reference positions are of the 4-byte value field.
  bool gpsPositionValid = false;
  uint32_t gpsLatitudeRefPos = 0, gpsLatitudePos = 0;
  uint32_t gpsLongitudeRefPos = 0, gpsLongitudePos = 0;
  uint32_t gpsAltitudeRefPos = 0, gpsAltitudePos = 0;
  // IFD0 entry positions (the 12-byte entry) of Copyright, Artist and ImageDescription.
  uint32_t copyrightEntryPos = 0, artistEntryPos = 0, descriptionEntryPos = 0;
  uint32_t eofReservedSize = 0;
  bool hasEOFPrefs = false;
  bool iptcUnreadable = false, xmpUnreadable = false;
  // The resource fork's IIM block: -1 not looked at yet, 0 none, 1 present.
  int16_t resourceForkIPTCState = -1;
  // Photoshop layout; its channel count is samplesPerPixel, its compression
  // `compression`. Resource positions are of the "8BIM" signature.
  uint32_t psdResourceLengthPos = 0;    // the image-resource length word
  uint32_t psdResourceSectionSize = 0;  // that length plus 4
  uint32_t psdCompositeOffset = 0;      // just behind the compression word
  bool psdCannotDecode = false;
  uint32_t iccResourceOffset = 0, maskedICCResourceOffset = 0;
  uint32_t xmpResourceOffset = 0, maskedXMPResourceOffset = 0;

  // Main image, thumbnail and preview places.
  int32_t mainWidth = 0, mainHeight = 0;
  uint32_t mainWidthPos = 0, mainHeightPos = 0;  // PixelX/YDimension value places
  bool mainSizeIsShort = false;
  bool mainSizeBigEndian = false;
  uint16_t compression = 0;
  uint16_t samplesPerPixel = 0;
  // What the first extra sample of a TIFF's pixels is (its ExtraSamples): 1 alpha
  // premultiplied into the colours, 2 alpha apart from them, 0 none or unspecified.
  uint16_t extraSampleKind = 0;
  uint16_t planarConfiguration = 0;
  uint32_t rowsPerStrip = 0;
  uint16_t ycbcrSubsampling[2] = {};
  uint16_t ycbcrPositioning = 0;
  uint16_t ycbcrFactors[4] = {};
  int16_t thumbWidth = 0, thumbHeight = 0;
  int16_t thumbPhotometric = 0;
  uint32_t thumbJPEGOffset = 0, thumbJPEGLength = 0;
  // A JPEG's JFIF extension thumbnail (a JFXX segment), the thumbnail when the EXIF
  // offers none.
  uint32_t jfxxThumbOffset = 0, jfxxThumbLength = 0;
  uint32_t thumbJPEGLengthPos = 0;               // place of the thumbnail-length value
  uint32_t thumbStripOffset = 0, thumbStripLength = 0;
  uint32_t previewOffset = 0, previewLength = 0;
  int32_t previewJPEGWidth = 0, previewJPEGHeight = 0;
  bool previewFound = false;
  bool previewLengthExact = false;
  bool previewMayServeAsThumbnail = false;
  bool previewProportionsDiffer = false;
  // The thumbnail's and the preview's runs when either is not one run of the file.
  KIVEmbeddedRuns thumbRuns, previewRuns;
  uint16_t subIFDCount = 0;                      // at most 10
  uint32_t subIFDOffsets[10] = {};
  bool systemDecodable = false;
  bool applyEditRotation = false;
  int16_t editRotationAngle = 0;

  // EXIF places the in-place edits rewrite.
  uint32_t makerNoteOffset = 0, makerNoteLength = 0;
  uint32_t resolutionValuePositions[4][3] = {};  // X, Y, unit value places
  // Where each set's value offsets count from (its TIFF header): the start of the
  // file, of a JPEG's Exif segment data or of a Photoshop EXIF resource.
  uint32_t resolutionValueBase[4] = {};
  bool resolutionBigEndian[4] = {};
  uint16_t resolutionSlotCount = 0;
  // An IFD0 resolution entry whose value lies outside its block (a damaged offset):
  // the set is no place to write, and a new resolution is not written elsewhere alone.
  bool resolutionOutsideBlock = false;
  uint32_t photoshopResolutionDataPos = 0;
  uint32_t photoshopResolutionBlockPos = 0;     // its "8BIM", to check before a write
  bool hasGPSData = false;

  // Maker-note values the raw decoders use.
  uint32_t rawDataOffset = 0;
  int32_t sensorWidth = 0, sensorHeight = 0;     // Panasonic raw sensor size
  float whiteBalanceLevels[3] = {};
  uint8_t pictureControlData[58] = {};
  int16_t captureRotation = 0;                   // degrees
  // Nikon Capture keeps a copy of the IIM in its edit data: where the copy's bytes
  // start and how many its record holds (the rest zero-filled).
  uint32_t captureIIMOffset = 0, captureIIMCapacity = 0;
  // Maker-note offsets of previews (Minolta, Sony and Olympus notes), which may
  // point past the image data into the JPEG trailer: where each 32-bit value sits,
  // what it counts from and the file position it names. A write that moves the
  // trailer shifts them.
  struct TrailerPreviewPlace {
    uint32_t valuePos = 0, reference = 0, target = 0;
    bool bigEndian = false;
  };
  TrailerPreviewPlace trailerPreviewPlaces[2];
  uint16_t trailerPreviewPlaceCount = 0;
  // DNG DefaultCropSize (width, height); 0 when the file has none.
  int32_t dngDefaultCropWidth = 0, dngDefaultCropHeight = 0;

  // Per-image preferences state.
  bool prefsDirty = false;
};

// A record of a file on a local volume: file attributes and module working data.
class KIVLocalImageInfoRec : public KIVImageInfoRec, public KIVModuleWorkData {
 public:
  KIVLocalImageInfoRec();
  ~KIVLocalImageInfoRec() override;

  KIVLocalImageInfoRec* GetLocalInfo() override { return this; }
  bool IsLocal() const override { return true; }
  bool IsStale(const std::string& path, bool* missing) override;
  void SetPath(const std::string& path) override;

  // (Re)initialises the record for a file of the given type; the caller holds the lock.
  // The image library defines it (KIVDescribe.cpp): not virtual, so the record's
  // table of virtuals names nothing above the record.
  int InitImageInfo(KIVPrefs* prefs, uint32_t type, const std::string& path);

  // The module working data back to its defaults.
  void ResetModuleWorkData() { static_cast<KIVModuleWorkData&>(*this) = KIVModuleWorkData(); }

  bool isReadOnly = false;
  bool isLocked = false;
  uint32_t finderCreator = kKIVUnknownType;
  uint32_t finderType = kKIVUnknownType;
  bool captureDateFromExif = false;
  // The EXIF date is only IFD0 DateTime, the last edit's: a created date the file
  // states (IIM, XMP) goes before it.
  bool captureDateIsEditDate = false;
  time_t xmpSidecarDate = 0;
  uint64_t xmpSidecarSize = 0;
  bool hasImagePrefs = false;
  bool isUntouchedCameraFile = false;
  // A raw file whose decoded pixels have three 16-bit samples.
  bool rawThreeSamples = false;
  // The file is one half of a RAW + JPEG pair.
  bool isRawPlusJPEG = false;
  bool bigEndian = true;
  bool makerNoteBigEndian = true;
  // Bar heights 0..128 per channel (bitmap channel order), valid while the flag is set;
  // held only once counted.
  bool histogramComputed = false;
  KIVOnDemandTable<std::array<uint8_t, 256>, 3> histogram;
};

// The record's local part, or null (also for a null record).
KIVLocalImageInfoRec* KIVGetLocalImageInfo(KIVImageInfoRec* rec);
