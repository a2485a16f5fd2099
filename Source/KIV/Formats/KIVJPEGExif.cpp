#include "KIV/Formats/KIVJPEGExif.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/SKLog.h"
#include "Foundation/VTDateTime.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/KIV.h"
#include "KIV/KIVCaptureDates.h"
#include "KIV/KIVGPS.h"
#include "Records/KIVImageInfo.h"
#include "KIV/Formats/KIVImagePrefsSave.h"
#include "KIV/Formats/KIVInPlaceEdits.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/EXIFByteOrder.h"
#include "KIV/Formats/EXIFUpdate.h"
#include "Metadata/EXIFCarry.h"

namespace {

// Segment offsets of the fixed layout; TIFF offsets are these minus 10.
constexpr size_t kTIFF = 10;
constexpr size_t kIFD0Count = 18, kIFD0Entries = 20, kIFD0Room = 13;
// (Bytes 324-355 are unused: the software has 64 at the end, as make and model have.)
constexpr size_t kMake = 180, kModel = 244, kXRes = 308, kYRes = 316, kDateTime = 356;
constexpr size_t kWhitePoint = 376, kPrimaries = 392;
constexpr size_t kExifCount = 440, kExifEntries = 442, kExifRoom = 21;
constexpr size_t kExposureTime = 698, kFNumber = 706, kDateOriginal = 714, kDateDigitized = 734;
constexpr size_t kBias = 754, kDistance = 762, kFocal = 770, kComment = 778, kGamma = 850;
constexpr size_t kGPSCount = 858, kGPSEntries = 860;
// 13 entries would put the next-directory word on the latitude: 12 leave room for it.
constexpr size_t kGPSRoom = 12;
constexpr size_t kLatitude = 1016, kLongitude = 1040, kAltitude = 1064, kSpeed = 1072, kTime = 1080;
constexpr size_t kDateStamp = 1104, kSatellites = 1116, kMapDatum = 1124, kSoftware = 1148;
static_assert(kIFD0Entries + 12 * kIFD0Room + 4 <= kMake, "IFD0 runs into its values");
static_assert(kExifEntries + 12 * kExifRoom + 4 <= kExposureTime, "the Exif directory runs into its values");
static_assert(kGPSEntries + 12 * kGPSRoom + 4 <= kLatitude, "the GPS directory runs into its values");
static_assert(kMapDatum + 24 == kSoftware && kSoftware + 64 == kKIVBuiltExifSize, "the segment ends after the software");

// One directory entry before packing: an offset value is a segment offset, inline
// bytes are stored as they stand.
struct Entry {
  uint16_t tag, type;
  uint32_t count;
  uint32_t value;       // number, or segment offset when `atOffset`
  bool atOffset = false;
  bool inlineBytes = false;
  char bytes[4] = {};
};

class Builder {
 public:
  Builder(uint8_t* seg, bool be) : mSeg(seg), mBE(be) {}

  void Rational(size_t at, uint32_t num, uint32_t den) {
    const uint32_t r[2] = {num, den};
    EXIFPutRational(mSeg + at, r, mBE);
  }
  void SRational(size_t at, int32_t num, int32_t den) {
    EXIFPutLong(mSeg + at, num, mBE);
    EXIFPutLong(mSeg + at + 4, den, mBE);
  }
  void Text(size_t at, const std::string& s) { std::memcpy(mSeg + at, s.data(), s.size()); }

  static Entry Number(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    return Entry{tag, type, count, value};
  }
  static Entry At(uint16_t tag, uint16_t type, uint32_t count, size_t at) {
    Entry e{tag, type, count, uint32_t(at)};
    e.atOffset = true;
    return e;
  }
  static Entry Inline(uint16_t tag, uint16_t type, const std::string& bytes, uint32_t count) {
    Entry e{tag, type, count, 0};
    e.inlineBytes = true;
    std::memcpy(e.bytes, bytes.data(), std::min<size_t>(4, bytes.size()));
    return e;
  }

  void Directory(size_t countAt, size_t entriesAt, const std::vector<Entry>& entries) {
    EXIFPutUShort(mSeg + countAt, uint16_t(entries.size()), mBE);
    size_t p = entriesAt;
    for (const Entry& e : entries) {
      const uint32_t value = e.atOffset ? uint32_t(e.value - kTIFF) : e.value;
      EXIFPackIFDEntry(mSeg + p, e.tag, e.type, e.count, e.inlineBytes ? 0 : value, mBE);
      if (e.inlineBytes) std::memcpy(mSeg + p + 8, e.bytes, 4);
      p += 12;
    }
    // The next-directory word stays zero (the segment is zero-filled).
  }

 private:
  uint8_t* mSeg;
  bool mBE;
};

uint32_t Tenths(double v) { return uint32_t(v * 10 + 0.5); }
uint32_t Thousandths(double v) { return uint32_t(v * 1000 + 0.5); }

// A text entry at its offset; 1..3 characters are padded with blanks to 4 so that
// the value never goes inline.
void AddText(std::vector<Entry>& dir, Builder& b, uint16_t tag, std::string text, size_t at) {
  if (text.size() < 4) text.resize(4, ' ');
  b.Text(at, text);
  dir.push_back(Builder::At(tag, kEXIFTypeASCII, uint32_t(text.size() + 1), at));
}

// A text that goes inline when it fits (count with its zero at most 4), else at `at`.
void AddShortText(std::vector<Entry>& dir, Builder& b, uint16_t tag, const std::string& text, size_t at) {
  if (text.size() <= 3) {
    dir.push_back(Builder::Inline(tag, kEXIFTypeASCII, text, uint32_t(text.size() + 1)));
  } else {
    b.Text(at, text);
    dir.push_back(Builder::At(tag, kEXIFTypeASCII, uint32_t(text.size() + 1), at));
  }
}

void BuildInto(uint8_t* seg, const KIVPrefs& prefs, KIVImageInfoRec* rec, const KIVLocalImageInfoRec* L) {
  const bool be = L->makerNoteBigEndian;
  Builder b(seg, be);
  seg[0] = 0xFF, seg[1] = 0xE1;
  seg[2] = uint8_t((kKIVBuiltExifSize - 2) >> 8), seg[3] = uint8_t((kKIVBuiltExifSize - 2) & 0xFF);
  std::memcpy(seg + 4, "Exif\0\0", 6);
  std::memcpy(seg + kTIFF, be ? "MM\0\x2A" : "II\x2A\0", 4);
  EXIFPutULong(seg + kTIFF + 4, 8, be);

  char date[24] = {};
  EXIFFormatDateTime(rec->captureDate, date);
  const std::string dateText(date, 19);
  // Without a date and time the photo states, none is written: the record's would be the file's, or 00:00:00.
  const bool dated = KIVCaptureTimeIsStated(rec);

  // IFD0.
  std::vector<Entry> ifd0;
  const std::string make = rec->cameraMake.str(), model = rec->cameraModel.str(), software = rec->software.str();
  if (!make.empty() && make.size() <= 63) AddText(ifd0, b, 271, make, kMake);
  if (!model.empty() && model.size() <= 63) AddText(ifd0, b, 272, model, kModel);
  ifd0.push_back(Builder::Number(274, kEXIFTypeShort, 1, KIVOrientationFor(rec->rotation, rec->mirrored)));
  b.Rational(kXRes, uint32_t(std::max<int>(0, prefs.saveAsResolution)), 1);
  b.Rational(kYRes, uint32_t(std::max<int>(0, prefs.saveAsResolution)), 1);
  ifd0.push_back(Builder::At(282, kEXIFTypeRational, 1, kXRes));
  ifd0.push_back(Builder::At(283, kEXIFTypeRational, 1, kYRes));
  ifd0.push_back(Builder::Number(296, kEXIFTypeShort, 1, uint32_t(prefs.saveAsResolutionUnit + 1)));
  if (!software.empty() && software.size() <= 63) AddText(ifd0, b, 305, software, kSoftware);
  if (dated) {
    b.Text(kDateTime, dateText);
    ifd0.push_back(Builder::At(306, kEXIFTypeASCII, 20, kDateTime));
  }
  // Only what the photo's EXIF states: the profile's colorants are told by the profile the file embeds.
  const KIVColorSpaceInfo& c = rec->exifColorants;
  if (c.whiteX >= 0 && c.whiteY >= 0) {
    b.Rational(kWhitePoint, Thousandths(c.whiteX), 1000);
    b.Rational(kWhitePoint + 8, Thousandths(c.whiteY), 1000);
    ifd0.push_back(Builder::At(318, kEXIFTypeRational, 2, kWhitePoint));
  }
  const float primaries[6] = {c.redX, c.redY, c.greenX, c.greenY, c.blueX, c.blueY};
  if (std::all_of(primaries, primaries + 6, [](float v) { return v >= 0; })) {
    for (int i = 0; i < 6; ++i) b.Rational(kPrimaries + 8 * i, Thousandths(primaries[i]), 1000);
    ifd0.push_back(Builder::At(319, kEXIFTypeRational, 6, kPrimaries));
  }
  ifd0.push_back(Builder::Number(34665, kEXIFTypeLong, 1, uint32_t(kExifCount - kTIFF)));
  // A GPS directory only for a position the photo states: a version alone would be one it never had.
  const KIVGPSInfo* g = rec->gps;
  const bool located = KIVHasGPSInfo(rec) && g;
  if (located) ifd0.push_back(Builder::Number(34853, kEXIFTypeLong, 1, uint32_t(kGPSCount - kTIFF)));
  // A JPEG's IFD0 must tell where its chroma samples sit (the encoder centres them):
  // the directory has room for it with every other entry present.
  const auto at = std::find_if(ifd0.begin(), ifd0.end(), [](const Entry& e) { return e.tag > 531; });
  ifd0.insert(at, Builder::Number(531, kEXIFTypeShort, 1, 1));
  b.Directory(kIFD0Count, kIFD0Entries, ifd0);

  // EXIF directory: the values the photo's EXIF states, not a maker note's or a raw container's.
  const KIVExifExposure& cam = rec->exifExposure;
  std::vector<Entry> exif;
  if (cam.exposureTime > 0) {
    const double t = cam.exposureTime;
    if (t < 1)
      b.Rational(kExposureTime, 10, uint32_t(10 / t + 0.5));
    else
      b.Rational(kExposureTime, Tenths(t), 10);
    exif.push_back(Builder::At(33434, kEXIFTypeRational, 1, kExposureTime));
  }
  if (cam.fNumber > 0) {
    b.Rational(kFNumber, Tenths(cam.fNumber), 10);
    exif.push_back(Builder::At(33437, kEXIFTypeRational, 1, kFNumber));
  }
  if (cam.exposureProgram) exif.push_back(Builder::Number(34850, kEXIFTypeShort, 1, uint16_t(cam.exposureProgram)));
  // ISOSpeed only where the speed does not fit ISO's SHORT: the photo stated one value.
  const bool highISO = cam.isoSpeed > 65535;
  if (cam.isoSpeed) exif.push_back(Builder::Number(34855, kEXIFTypeShort, 1, std::min<uint32_t>(cam.isoSpeed, 65535)));
  if (highISO) exif.push_back(Builder::Number(34867, kEXIFTypeLong, 1, cam.isoSpeed));
  exif.push_back(Builder::Inline(36864, kEXIFTypeUndefined, EXIFVersionText(rec->exifVersion, highISO), 4));
  if (dated) {
    b.Text(kDateOriginal, dateText);
    b.Text(kDateDigitized, dateText);
    exif.push_back(Builder::At(36867, kEXIFTypeASCII, 20, kDateOriginal));
    exif.push_back(Builder::At(36868, kEXIFTypeASCII, 20, kDateDigitized));
  }
  exif.push_back(Builder::Inline(37121, kEXIFTypeUndefined, std::string("\x01\x02\x03\x00", 4), 4));
  if (cam.exposureBias != 9999) {
    b.SRational(kBias, int32_t(std::round(double(cam.exposureBias) * 6)), 6);
    exif.push_back(Builder::At(37380, kEXIFTypeSRational, 1, kBias));
  }
  if (cam.subjectDistance > 0) {
    b.Rational(kDistance, Tenths(cam.subjectDistance), 10);
    exif.push_back(Builder::At(37382, kEXIFTypeRational, 1, kDistance));
  }
  if (cam.meteringMode) exif.push_back(Builder::Number(37383, kEXIFTypeShort, 1, uint16_t(cam.meteringMode)));
  if (cam.lightSource) exif.push_back(Builder::Number(37384, kEXIFTypeShort, 1, uint16_t(cam.lightSource)));
  if (cam.flash != 0x7FFF) exif.push_back(Builder::Number(37385, kEXIFTypeShort, 1, cam.flash));
  if (cam.focalLength > 0) {
    b.Rational(kFocal, Tenths(cam.focalLength), 10);
    exif.push_back(Builder::At(37386, kEXIFTypeRational, 1, kFocal));
  }
  const std::string comment = rec->userComment.str().substr(0, 63);
  if (!comment.empty()) {
    std::memcpy(seg + kComment, "ASCII\0\0\0", 8);
    b.Text(kComment + 8, comment);
    exif.push_back(Builder::At(37510, kEXIFTypeUndefined, uint32_t(comment.size() + 8), kComment));
  }
  if (rec->captureDate.hasFraction) {
    std::string fraction;
    rec->captureDate.GetFractionString(fraction);
    if (!fraction.empty() && fraction.size() <= 3)
      exif.push_back(Builder::Inline(37520, kEXIFTypeASCII, fraction, uint32_t(fraction.size() + 1)));
  }
  exif.push_back(Builder::Inline(40960, kEXIFTypeUndefined, "0100", 4));
  if (rec->camera.exifColorSpace)
    exif.push_back(Builder::Number(40961, kEXIFTypeShort, 1, rec->camera.exifColorSpace));
  else if (rec->profileKind == 2)
    exif.push_back(Builder::Number(40961, kEXIFTypeShort, 1, 1));
  else
    // A JPEG's Exif directory must state one: "uncalibrated" says the embedded profile tells.
    exif.push_back(Builder::Number(40961, kEXIFTypeShort, 1, 65535));
  exif.push_back(Builder::Number(40962, kEXIFTypeShort, 1, uint32_t(std::clamp(L->previewJPEGWidth, 0, 65535))));
  exif.push_back(Builder::Number(40963, kEXIFTypeShort, 1, uint32_t(std::clamp(L->previewJPEGHeight, 0, 65535))));
  // The area holds 21 entries; with every value present Gamma is the one left out.
  if (c.gamma >= 0 && exif.size() < kExifRoom) {
    b.Rational(kGamma, Tenths(c.gamma), 10);
    exif.push_back(Builder::At(42240, kEXIFTypeRational, 1, kGamma));
  }
  b.Directory(kExifCount, kExifEntries, exif);

  // GPS directory.
  if (!located) return;
  std::vector<Entry> gpsDir;
  gpsDir.push_back(Builder::Inline(0, kEXIFTypeByte, std::string("\x02\x02\x00\x00", 4), 4));
  {
    gpsDir.push_back(Builder::Inline(1, kEXIFTypeASCII, g->latitude >= 0 ? "N" : "S", 2));
    EXIFWriteGPSCoordinate(seg + kLatitude, std::fabs(g->latitude), be);
    gpsDir.push_back(Builder::At(2, kEXIFTypeRational, 3, kLatitude));
    gpsDir.push_back(Builder::Inline(3, kEXIFTypeASCII, g->longitude >= 0 ? "E" : "W", 2));
    EXIFWriteGPSCoordinate(seg + kLongitude, std::fabs(g->longitude), be);
    gpsDir.push_back(Builder::At(4, kEXIFTypeRational, 3, kLongitude));
    if (g->hasAltitude) {
      gpsDir.push_back(Builder::Inline(5, kEXIFTypeByte, std::string(1, char(g->altitude < 0 ? 1 : 0)), 1));
      // (In millimetres: a movie states its altitude to the centimetre or finer.)
      b.Rational(kAltitude, uint32_t(std::min(std::fabs(g->altitude) * 1000 + 0.5, 4.0e9)), 1000);
      gpsDir.push_back(Builder::At(6, kEXIFTypeRational, 1, kAltitude));
    }
    if (g->hasTime) {
      for (int i = 0; i < 3; ++i) b.Rational(kTime + 8 * i, uint32_t(std::max<int>(0, g->gpsTime[3 + i])), 1);
      gpsDir.push_back(Builder::At(7, kEXIFTypeRational, 3, kTime));
    }
    const std::string satellites = g->satellites.substr(0, 7);
    if (!satellites.empty()) AddShortText(gpsDir, b, 8, satellites, kSatellites);
    if (g->speedUnit) {
      gpsDir.push_back(Builder::Inline(12, kEXIFTypeASCII, std::string(1, g->speedUnit), 2));
      b.Rational(kSpeed, Tenths(std::max(0.0f, g->speed)), 10);
      gpsDir.push_back(Builder::At(13, kEXIFTypeRational, 1, kSpeed));
    }
    const bool hasDate = g->gpsTime[0] && g->gpsTime[1] && g->gpsTime[2];
    // The map datum is the entry left out when all thirteen would be present.
    const std::string datum = g->mapDatum.substr(0, 23);
    if (!datum.empty() && gpsDir.size() + (hasDate ? 1 : 0) < kGPSRoom) AddShortText(gpsDir, b, 18, datum, kMapDatum);
    if (hasDate) {
      char text[16] = {};
      std::snprintf(text, sizeof text, "%4d:%02d:%02d", g->gpsTime[0] % 10000, std::clamp<int>(g->gpsTime[1], 0, 99),
                    std::clamp<int>(g->gpsTime[2], 0, 99));
      b.Text(kDateStamp, std::string(text, 10));
      gpsDir.push_back(Builder::At(29, kEXIFTypeASCII, 11, kDateStamp));
    }
  }
  b.Directory(kGPSCount, kGPSEntries, gpsDir);
}

// The written file described afresh, still as one the library wrote.
bool RereadWritten(KIVPrefs& prefs, KIVImageInfoRec* rec) {
  if (KIVReloadImageInfo(&prefs, rec, kKIVJPEGType) != kKIVOK) return false;
  rec->writtenByLibrary = true;
  return KIVGetImageInfo(&prefs, rec, 1) == kKIVOK;
}

}  // namespace

int KIVBasicJPEGBuildExif(KIVPrefs* prefs, KIVImageInfoRec* source, uint8_t** block, size_t* length) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(source);
  if (!L || !block || !length) return kKIVBadArgument;
  uint8_t* seg = static_cast<uint8_t*>(std::calloc(1, kKIVBuiltExifSize));
  if (!seg) return kKIVOutOfMemory;
  KIVPrefs defaults;
  BuildInto(seg, prefs ? *prefs : defaults, source, L);
  *block = seg;
  *length = kKIVBuiltExifSize;
  return kKIVOK;
}

int KIVBasicJPEGUpdateWrittenFile(KIVPrefs* prefs, const char* path, KIVImageInfoRec* source,
                                  KIVBitmapBase* thumbnail, bool copyCrop, bool alsoIPTC) {
  if (!path) return kKIVBadArgument;
  KIVPrefs defaults;
  KIVPrefs& P = prefs ? *prefs : defaults;
  KIVImageInfoRec* rec = nullptr;
  int status = KIVGetDescription(&P, path, kKIVJPEGType, &rec);
  if (status == kKIVOK && rec) {
    rec->writtenByLibrary = true;
    status = KIVGetImageInfo(&P, rec, 1);
  } else if (status == kKIVOK) {
    status = kKIVBadArgument;
  }
  KIVLocalImageInfoRec* L = status == kKIVOK ? KIVGetLocalImageInfo(rec) : nullptr;
  if (status == kKIVOK && !L) status = kKIVBadArgument;
  if (L) {
    // The written pixels are upright and unmirrored: orientation 1.
    rec->mirrored = false;
    KIVSetRotation(&P, rec, 0);
    // The orientation write changed the file; read it again so the prefs save below
    // does not re-initialise the record and lose the crop set here.
    RereadWritten(P, rec);
    if (copyCrop && source) {
      rec->crop = source->crop;
    } else {
      rec->crop = KIVNormalizedCrop::Identity();
    }
    KIVSaveImagePrefs(&P, rec, alsoIPTC);
    // Saving prefs may have moved blocks: the places written below come from a fresh scan.
    if (!RereadWritten(P, rec)) L->mainWidthPos = L->mainHeightPos = L->thumbJPEGOffset = 0;

    if (L->mainWidthPos && L->mainHeightPos) {
      const bool be = L->mainSizeBigEndian;
      std::vector<KIVFilePatch> patches(2);
      patches[0].offset = L->mainWidthPos;
      patches[1].offset = L->mainHeightPos;
      const uint32_t dims[2] = {uint32_t(std::max(0, rec->imageWidth)), uint32_t(std::max(0, rec->imageHeight))};
      for (int i = 0; i < 2; ++i) {
        char b[4];
        if (L->mainSizeIsShort)
          EXIFPutUShort(b, uint16_t(std::min<uint32_t>(dims[i], 65535)), be);
        else
          EXIFPutULong(b, dims[i], be);
        patches[i].bytes.assign(b, L->mainSizeIsShort ? 2 : 4);
      }
      KIVWritePatchesInPlace(path, patches);
    }

    if (thumbnail && L->thumbJPEGOffset && L->thumbJPEGLength && L->thumbJPEGLengthPos) {
      {
        uint8_t* thumb = nullptr;
        size_t thumbSize = 0;
        if (KIVBasicJPEGMakeThumbnail(L->thumbJPEGLength, thumbnail, &thumb, &thumbSize) && thumb &&
            thumbSize <= L->thumbJPEGLength) {
          char len[4];
          EXIFPutULong(len, uint32_t(thumbSize), L->bigEndian);
          KIVWritePatchesInPlace(path, {{L->thumbJPEGOffset, std::string(reinterpret_cast<char*>(thumb), thumbSize)},
                                        {L->thumbJPEGLengthPos, std::string(len, 4)}});
        }
        std::free(thumb);
      }
    }
  }
  if (rec) {
    KIVSetResolution(rec, uint16_t(P.saveAsResolutionUnit), uint16_t(P.saveAsResolution));
    KIVCloseImage(&rec);
  }
  return status;
}

int KIVBasicJPEGReplaceExif(KIVImageInfoRec* rec, VTFILE* file) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !file || !L->exifSegmentOffset || !L->exifSegmentSize || !KIVHasGPSInfo(rec)) return kKIVBadArgument;
  const KIVGPSInfo& g = *rec->gps;
  EXIFSegmentEdits edits;
  edits.setGPS = true;
  edits.latitude = g.latitude;
  edits.longitude = g.longitude;
  edits.hasAltitude = g.hasAltitude;
  edits.altitude = g.altitude;
  const int status = EXIFRewriteJPEGExifSegment(rec, edits);
  return status == 0 ? kKIVOK : status == kEXIFUpdateNoMemory ? kKIVOutOfMemory : kKIVFileError;
}
